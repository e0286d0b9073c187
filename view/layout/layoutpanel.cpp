/*
 * Shows the wall as a grid of display tiles under a set of layout controls and hands edits to
 * CLayoutJobs. Reading runs from the displays' tiling records through PlaceLayoutTiles to tile
 * positions and the two counts, after which ArrangeItems turns positions into rectangles. Editing
 * runs the other way: control handlers update members, and those are copied into a job object
 * before it starts, so the job needs no widget. The cell list made by ArrangeItems serves tile
 * placement, hit testing and painting alike. OnInitDialog has to fill the controls first, and the
 * first read waits until the panel is visible, because it may open a wait dialog.
 */
#include "view/layout/layoutpanel.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "view/common/appmessage.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/layout/layoutitem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// PlaceControls treats the row height and the label, combo and button widths as minimums; a longer
// text or larger font gets more room.
constexpr int kRowHeight = 25;
constexpr int kRowGap = 12;
constexpr int kLabelWidth = 120;
constexpr int kComboWidth = 80;
constexpr int kButtonWidth = 72;

// For model types not listed here UpdateReverseScanEnable leaves the combo as it is.
bool HasReverseScanControl()
{
    const int type = ModelType;
    return type == 10 || type == 11 || type == 20 || (type >= 23 && type <= 27) || (type >= 29 && type <= 31);
}

// The parent passed to Qt owns the label and deletes it with the panel. The same holds for the
// other controls made in BuildControls.
QLabel* MakeLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    SetControlId(label, id);
    return label;
}

QComboBox* MakeCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    SetControlId(combo, id);
    return combo;
}

// Each item carries a number next to its translated text, so selecting and reading back do not
// depend on the language.
void AddKeyed(QComboBox* combo, std::initializer_list<std::pair<const char*, int>> items)
{
    for (const auto& [key, data] : items) {
        AddComboItem(combo, UiLabelByKey(key), data);
    }
}

// Falls back to the first item when the number is not in the list: asking for 7 in a list of 0 to
// 5 selects 0. An empty combo ends with no selection. The selected value can therefore differ from
// the one asked for, and ShowRecord reads combos back for its members.
void SelectByData(QComboBox* combo, int data)
{
    const QSignalBlocker block(combo);
    const int index = combo->findData(QVariant::fromValue<qint64>(data));
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

}  // namespace

CLayoutPanel::CLayoutPanel(CDialogBase* owner) : CPanelBase(kTemplateId, owner)
{
    setParent(owner);
    // The plain widget flag makes the panel a child area inside its owner and not a window of its
    // own.
    setWindowFlags(Qt::Widget);
    // The default runs a job behind a modal wait dialog and returns the job's result. Replacing
    // this function changes how every job of the panel runs.
    runWaitJob = [](QWidget* parent, std::function<int()> job) {
        CWaitDialog wait(parent);
        wait.job = [job = std::move(job)](int) { return job(); };
        wait.DoModal();
        return wait.Result();
    };
    BuildControls();
}

CLayoutPanel::~CLayoutPanel()
{
    DestroyItems();
}

// Creates the controls of all feature sets at once. PlaceControls later decides which are shown,
// so other methods can use any of these pointers without a null check.
void CLayoutPanel::BuildControls()
{
    m_hLabel = MakeLabel(this, kHLabelId);
    m_hCombo = MakeCombo(this, kHComboId);
    m_vLabel = MakeLabel(this, kVLabelId);
    m_vCombo = MakeCombo(this, kVComboId);
    m_orientationLabel = MakeLabel(this, kOrientationLabelId);
    m_orientationCombo = MakeCombo(this, kOrientationComboId);
    m_bezelHLabel = MakeLabel(this, kBezelHLabelId);
    m_frameCompCombo = MakeCombo(this, kFrameCompComboId);
    m_bezelH = new CEditEx(this);
    SetControlId(m_bezelH, kBezelHEditId);
    m_bezelHSpin = new CSpinButtonCtrl(this);
    SetControlId(m_bezelHSpin, kBezelHSpinId);
    m_bezelVLabel = MakeLabel(this, kBezelVLabelId);
    m_bezelV = new CEditEx(this);
    SetControlId(m_bezelV, kBezelVEditId);
    m_bezelVSpin = new CSpinButtonCtrl(this);
    SetControlId(m_bezelVSpin, kBezelVSpinId);
    m_frameControlLabel = MakeLabel(this, kFrameControlLabelId);
    m_frameControlCombo = MakeCombo(this, kFrameControlComboId);
    m_frameControlAuto = new QPushButton(this);
    SetControlId(m_frameControlAuto, kFrameControlAutoId);
    m_reverseScanLabel = MakeLabel(this, kReverseScanLabelId);
    m_reverseScanCombo = MakeCombo(this, kReverseScanComboId);
    m_reverseScanAuto = new QPushButton(this);
    SetControlId(m_reverseScanAuto, kReverseScanAutoId);
    m_multiLabel = MakeLabel(this, kMultiLabelId);
    m_multiCombo = MakeCombo(this, kMultiComboId);
    m_frameControlNote = MakeLabel(this, kFrameControlNoteId);
    m_reverseScanNote = MakeLabel(this, kReverseScanNoteId);

    // QComboBox emits activated only when the user picks an item, not when code changes the index.
    // Code that selects a value must therefore update the member or call the handler itself.
    connect(m_hCombo, &QComboBox::activated, this, [this] { OnHCountChanged(); });
    connect(m_vCombo, &QComboBox::activated, this, [this] { OnVCountChanged(); });
    connect(m_orientationCombo, &QComboBox::activated, this, [this] { OnOrientationChanged(); });
    connect(m_frameCompCombo, &QComboBox::activated, this,
            [this] { m_frameCompensation = ComboValue(m_frameCompCombo); });
    connect(m_frameControlCombo, &QComboBox::activated, this, [this] { OnFrameControlChanged(); });
    connect(m_reverseScanCombo, &QComboBox::activated, this, [this] { m_reverseScan = ComboValue(m_reverseScanCombo); });
    connect(m_multiCombo, &QComboBox::activated, this, [this] { m_multiDisplay = ComboValue(m_multiCombo); });
    connect(m_frameControlAuto, &QPushButton::clicked, this, [this] { OnFrameControlAutoSetup(); });
    connect(m_reverseScanAuto, &QPushButton::clicked, this, [this] { OnReverseScanAutoSetup(); });
}

bool CLayoutPanel::IsSecondGenerationLayout() const
{
    return !UsesBinaryCommandSet();
}

// Gives the number stored with the selected item, or 0 when nothing is selected.
int CLayoutPanel::ComboValue(const QComboBox* combo)
{
    return combo->currentIndex() >= 0 ? static_cast<int>(combo->currentData().toLongLong()) : 0;
}

// Reads the visible text, which for the two count combos is the number itself. An empty combo
// gives 0, and ArrangeItems takes that as no layout yet.
int CLayoutPanel::ComboTextValue(const QComboBox* combo)
{
    return combo->currentText().toInt();
}

bool CLayoutPanel::OnInitDialog()
{
    CaptureDpi();
    // The feature set read here decides the rows shown, the record fields used and the delay
    // range, so it must be set before the controls are filled.
    m_featureSet = GetLayoutFeatureSet();
    const bool scaleTexts = m_fullEditor && IsSecondGenerationLayout();
    m_hLabel->setText(UiLabelByKey(scaleTexts ? "Layout.Hscale" : "Layout.HDISPLAYS"));
    m_vLabel->setText(UiLabelByKey(scaleTexts ? "Layout.Vscale" : "Layout.VDISPLAYS"));
    m_orientationLabel->setText(UiLabelByKey("Layout.DISPLAYORIENTATION"));
    m_bezelHLabel->setText(UiLabelByKey(m_featureSet == 0 ? "Layout.FrameComp" : "Layout.BezelHAdjustment"));
    m_bezelVLabel->setText(UiLabelByKey("Layout.BezelVAdjustment"));
    m_frameControlLabel->setText(UiLabelByKey("Layout.FrameControl"));
    m_frameControlAuto->setText(UiLabelByKey("Layout.FrameControlAutoSetup"));
    m_reverseScanLabel->setText(UiLabelByKey("Layout.ReverseScan"));
    m_reverseScanAuto->setText(UiLabelByKey("Layout.ReverseScanAutoSetup"));
    m_multiLabel->setText(UiLabelByKey(m_featureSet == 16 ? "Layout.MultiScreenSetting" : "Layout.MultiDisplaySetting"));
    m_frameControlNote->setText(UiLabelByKey("Layout.NoteFrameControl"));
    m_reverseScanNote->setText(UiLabelByKey("Layout.NoteReverseScan"));
    m_frameControlNote->setWordWrap(true);
    m_reverseScanNote->setWordWrap(true);

    AddKeyed(m_orientationCombo, {{"Layout.LANDSCAPE", 0}, {"Layout.PORTRAIT", 1}});
    AddKeyed(m_frameCompCombo, {{"OSD.On1", 1}, {"OSD.Off1", 0}});
    // Feature set 16 offers delays 0 to 4, the others 0 to 5. The value indexes the table below,
    // so a larger limit needs more keys there.
    const int delays = m_featureSet == 16 ? 4 : 5;
    static const char* const kDelayKeys[] = {"Layout.FrameDelay0", "Layout.FrameDelay1", "Layout.FrameDelay2",
                                             "Layout.FrameDelay3", "Layout.FrameDelay4", "Layout.FrameDelay5"};
    for (int delay = 0; delay <= delays; ++delay) {
        AddComboItem(m_frameControlCombo, UiLabelByKey(kDelayKeys[delay]), delay);
    }
    AddKeyed(m_reverseScanCombo, {{"Layout.ReverseScanOFF", 0}, {"Layout.ReverseScanON", 1}});
    AddKeyed(m_multiCombo, {{"Layout.MultiEnableOFF", 0}, {"Layout.MultiEnableON", 1}});

    tagTilingInfo record;
    // Without a current display, or when its record cannot be read, the controls start from a
    // default record.
    if (GetTilingInfoOf(GetDisplayDeviceManager().GetCurrentDevice(), &record) < 0) {
        record = {};
    }
    // Feature set 0 uses one frame compensation switch and keeps orientation at 0. The other sets
    // take the orientation and two bezel values from 0 to 100.
    if (m_featureSet == 0) {
        m_orientation = 0;
        SelectByData(m_orientationCombo, 0);
        m_frameCompensation = record.frameCompensation;
        SelectByData(m_frameCompCombo, record.frameCompensation);
    } else {
        m_orientation = record.orientation;
        SelectByData(m_orientationCombo, record.orientation);
        SetupIntegerSpin(*m_bezelH, kBezelHSpinId, 0, 100);
        SetupIntegerSpin(*m_bezelV, kBezelVSpinId, 0, 100);
        // The cast reads the stored field as an unsigned 16-bit number, so -1 would be passed on
        // as 65535.
        m_bezelH->SetValue(static_cast<float>(static_cast<uint16_t>(record.bezelH)), 0);
        m_bezelV->SetValue(static_cast<float>(static_cast<uint16_t>(record.bezelV)), 0);
    }
    if (m_fullEditor && m_controlsShown && (m_featureSet == 5 || m_featureSet == 16)) {
        m_frameControl = record.frameControl;
        SelectByData(m_frameControlCombo, record.frameControl);
        if (m_featureSet == 5) {
            m_reverseScan = record.reverseScan;
            SelectByData(m_reverseScanCombo, record.reverseScan);
        }
        m_multiDisplay = record.enable;
        SelectByData(m_multiCombo, record.enable);
        // Moves the grid down to leave room for the extra rows and notes of these feature sets.
        // GridTop goes lower still if the controls need it.
        m_topMargin = 105;
    }
    if (!m_controlsShown) {
        m_topMargin = 10;
    }
    PlaceControls();
    UpdateReverseScanEnable();
    // The read itself is left to showEvent, since the panel may not be visible yet.
    m_needsFirstRead = true;
    return false;
}

// Hides every control, then rebuilds the list of rows and shows only what the model and feature
// set call for. It can run again at any time, and resizeEvent does so because the wrapping depends
// on the panel's width.
void CLayoutPanel::PlaceControls()
{
    const std::vector<QWidget*> all = {m_hLabel,         m_hCombo,          m_vLabel,           m_vCombo,
                                       m_orientationLabel, m_orientationCombo, m_bezelHLabel,   m_frameCompCombo,
                                       m_bezelH,         m_bezelHSpin,      m_bezelVLabel,      m_bezelV,
                                       m_bezelVSpin,     m_frameControlLabel, m_frameControlCombo, m_frameControlAuto,
                                       m_reverseScanLabel, m_reverseScanCombo, m_reverseScanAuto, m_multiLabel,
                                       m_multiCombo,     m_frameControlNote, m_reverseScanNote};
    for (QWidget* widget : all) {
        widget->hide();
    }
    m_rows.clear();
    if (!m_controlsShown) {
        return;
    }
    // Model type 15 gets no orientation row, though the combo still exists and keeps its value.
    const bool orientationShown = ModelType != 15;
    m_rows.push_back({m_hLabel, m_hCombo});
    m_rows.push_back({m_vLabel, m_vCombo});
    if (orientationShown) {
        m_rows.push_back({m_orientationLabel, m_orientationCombo});
    }
    if (m_fullEditor) {
        if (m_featureSet == 0) {
            m_rows.push_back({m_bezelHLabel, m_frameCompCombo});
        } else {
            m_rows.push_back({m_bezelHLabel, m_bezelH, m_bezelHSpin});
            m_rows.push_back({m_bezelVLabel, m_bezelV, m_bezelVSpin});
        }
        if (m_featureSet == 5) {
            m_rows.push_back({m_frameControlLabel, m_frameControlCombo, m_frameControlAuto});
            m_rows.push_back({m_reverseScanLabel, m_reverseScanCombo, m_reverseScanAuto});
            m_rows.push_back({m_multiLabel, m_multiCombo});
        } else if (m_featureSet == 16) {
            m_rows.push_back({m_frameControlLabel, m_frameControlCombo});
            m_rows.push_back({m_multiLabel, m_multiCombo});
        }
    }
    // Rows flow left to right and wrap at the panel's width. Each control is as wide as the
    // design makes it, or as its text needs where that is more.
    const auto widthOf = [this](const std::vector<QWidget*>& row, QWidget* widget) {
        // The first widget of a row is its label and follows the label minimum, so a row has to be
        // listed label first.
        if (widget == row.front()) {
            return std::max(kLabelWidth, widget->sizeHint().width());
        }
        if (widget == m_bezelHSpin || widget == m_bezelVSpin) {
            return 16;
        }
        if (widget == m_frameControlAuto || widget == m_reverseScanAuto) {
            const QStyle* style = widget->style();
            // The button's own margins and frame are added to the text width, so a long translated
            // caption is not cut off.
            const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget) +
                                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
            return std::max(kButtonWidth, widget->fontMetrics().horizontalAdvance(
                                              static_cast<QPushButton*>(widget)->text()) + margins);
        }
        if (widget == m_bezelH || widget == m_bezelV) {
            return kComboWidth - 18;
        }
        return std::max(kComboWidth, widget->minimumSizeHint().width());
    };
    const int rowHeight = std::max(kRowHeight, m_hCombo->minimumSizeHint().height() + 3);
    int x = 10;
    int y = 5;
    for (const std::vector<QWidget*>& row : m_rows) {
        int rowWidth = 0;
        for (QWidget* widget : row) {
            rowWidth += widthOf(row, widget) + 4;
        }
        // The first test keeps a row that is wider than the panel on its line, where wrapping
        // would only leave a blank line above it. With minimum sizes in a 600 pixel panel, a label
        // and combo take 208: rows start at 10 and 230, and the third would reach 658, beyond 590,
        // so it moves to x 10 one row down.
        if (x > 10 && x + rowWidth > width() - 10) {
            x = 10;
            y += rowHeight;
        }
        for (QWidget* widget : row) {
            const int w = widthOf(row, widget);
            widget->setGeometry(x, y, w, rowHeight - 3);
            widget->show();
            // The gap after a bezel edit is smaller, so its spin button sits close to it.
            x += w + (widget == m_bezelH || widget == m_bezelV ? 2 : 4);
        }
        x += kRowGap;
    }
    m_controlsBottom = y + rowHeight - 3;
    if (m_fullEditor && (m_featureSet == 5 || m_featureSet == 16)) {
        y += rowHeight;
        // Feature set 5 shows two notes side by side. In a 620 pixel panel each is 295 wide; the
        // second starts at 315 and ends at 610, which leaves the same margin of 10 on both sides.
        const int noteWidth = m_featureSet == 5 ? (width() - 30) / 2 : width() - 20;
        // A note fills the space down to the top margin and grows beyond it when its wrapped text
        // needs more. Both labels are measured so that they share one height.
        int noteHeight = std::max(kRowHeight, m_topMargin - y - 2);
        for (const QLabel* note : {m_frameControlNote, m_reverseScanNote}) {
            noteHeight = std::max(noteHeight, note->heightForWidth(noteWidth));
        }
        m_frameControlNote->setGeometry(10, y, noteWidth, noteHeight);
        m_frameControlNote->show();
        if (m_featureSet == 5) {
            m_reverseScanNote->setGeometry(20 + noteWidth, y, noteWidth, noteHeight);
            m_reverseScanNote->show();
        }
        // GridTop reads this value, so the grid starts below the notes even when they have grown.
        m_controlsBottom = y + noteHeight;
    }
}

int CLayoutPanel::GridTop() const
{
    // The grid starts at the design's top margin, or lower when narrow rows wrapped further down.
    return m_controlsShown ? std::max(m_topMargin, m_controlsBottom + 5) : m_topMargin;
}

// With no runWaitJob set, the job runs directly on the calling thread. A replacement must return
// only after the job has ended, because callers pass lambdas that refer to their local variables.
int CLayoutPanel::RunJob(QWidget* parent, std::function<int()> job)
{
    return runWaitJob ? runWaitJob(parent, std::move(job)) : job();
}

// Replaces all tiles with one for each display in the list. The old tiles are deleted here, so
// pointers to them must not be kept across this call.
void CLayoutPanel::CreateItems(const std::vector<CDisplayDevice*>& displays, int mode)
{
    m_displays = displays;
    DestroyItems();
    const bool showFcRs = mode == 1 && ModelHasFrameControl();
    for (CDisplayDevice* device : displays) {
        auto* item = new CLayoutItem(this, device, mode == 1, m_selectByCurrent, m_draggable, showFcRs);
        m_items.push_back(item);
    }
    // The new tiles have no place in the grid until FirstRead has run.
    m_needsFirstRead = true;
    if (isVisible()) {
        // Already on screen: no show event will come to place the new tiles.
        ScheduleFirstRead();
    }
}

void CLayoutPanel::DestroyItems()
{
    for (CLayoutItem* item : m_items) {
        delete item;
    }
    m_items.clear();
}

// Prefers the record the program already holds and asks the display only when there is none,
// storing the answer for the next call. On a negative result the output record is left untouched,
// so the caller has to supply its own default or stop.
int CLayoutPanel::GetTilingInfoOf(CDisplayDevice* device, tagTilingInfo* tiling) const
{
    if (device == nullptr) {
        return -1;
    }
    if (const std::optional<tagTilingInfo> stored = device->GetTilingInfo()) {
        *tiling = *stored;
        return 0;
    }
    CDisplayCommandControl* control = device->GetCommandControl();
    if (control == nullptr) {
        return -1;
    }
    tagTilingInfo read;
    const int result = control->GetMultiDisplaySetup(device, &read);
    if (result >= 0) {
        device->SetTilingInfo(&read);
        *tiling = read;
    }
    return result;
}

// Gives every tile a position, either from the displays or, with fromDisplays false, from the
// stored records without any communication. It does not move the tiles on screen; ArrangeItems
// does that.
int CLayoutPanel::ReadLayout(bool force, bool fromDisplays, bool inWaitDialog)
{
    // After one complete read, a call without force keeps the current positions and counts.
    if (m_layoutRead && !force) {
        return 0;
    }
    const TilingMatrixLimit limit;
    CDisplayCommandControl* control =
        IsSecondGenerationLayout() ? GetPellarCommandControl() : GetOrvelCommandControl();
    std::vector<CDisplayDevice*> devices;
    for (const CLayoutItem* item : m_items) {
        devices.push_back(item->Device());
    }
    // The readings run parallel to m_items. A tile without a display, or one whose read failed,
    // keeps an empty entry so that the later ones do not shift.
    std::vector<LayoutReading> readings(devices.size());
    const auto read = [&]() {
        for (size_t i = 0; i < devices.size(); ++i) {
            CDisplayDevice* device = devices[i];
            if (device == nullptr) {
                continue;
            }
            if (!fromDisplays) {
                readings[i].record = device->GetTilingInfo();
                continue;
            }
            tagTilingInfo record;
            // A failed read keeps the display's earlier record: a zeroed one would be saved
            // into the wall file and applied again.
            if (control != nullptr && control->GetMultiDisplaySetup(device, &record) >= 0) {
                device->SetTilingInfo(&record);
                readings[i].record = record;
            }
        }
        return 0;
    };
    // While the wait dialog handles events a queued FirstRead can arrive, and this flag makes it
    // return without starting a second read.
    m_reading = true;
    if (inWaitDialog) {
        RunJob(this, read);
    } else {
        read();
    }
    m_reading = false;
    ApplyPlacement(PlaceLayoutTiles(readings, fromDisplays, limit.maxHorizontal, limit.maxVertical,
                                    IsSecondGenerationLayout()));
    SetLastLayoutSettings(CurrentSettings());
    // Set before the reschedule below, so that the FirstRead it queues skips the reading and goes
    // straight to arranging.
    m_layoutRead = true;
    if (m_needsFirstRead && isVisible()) {
        // Tiles that waited for this read are placed now.
        ScheduleFirstRead();
    }
    return 0;
}

// The placement must hold a position and a conflict mark for each tile, in the order of m_items.
void CLayoutPanel::ApplyPlacement(const LayoutPlacement& placement)
{
    const TilingMatrixLimit limit;
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->SetPosition(placement.positions[i]);
        m_items[i]->SetConflict(placement.conflicts[i]);
    }
    const int tiles = static_cast<int>(m_items.size());
    const std::vector<int> hItems = LayoutCountItems(tiles, limit.maxHorizontal, limit.maxVertical);
    // The limits are swapped for the vertical list, since the same function counts along the other
    // axis.
    const std::vector<int> vItems = LayoutCountItems(tiles, limit.maxVertical, limit.maxHorizontal);
    // An empty list leaves the combo's old items in place. Signals are blocked because clearing
    // and refilling would otherwise report index changes.
    const auto fill = [](QComboBox* combo, const std::vector<int>& items) {
        if (items.empty()) {
            return;
        }
        const QSignalBlocker block(combo);
        combo->clear();
        for (int value : items) {
            AddComboItem(combo, QString::number(value), value);
        }
    };
    fill(m_hCombo, hItems);
    fill(m_vCombo, vItems);
    m_h = placement.h;
    m_v = placement.v;
    SelectByData(m_hCombo, m_h);
    SelectByData(m_vCombo, m_v);
    // The auto-setup button depends on m_h, so this follows the new count.
    UpdateFrameControlAutoEnable();
}

void CLayoutPanel::UpdateFrameControlAutoEnable()
{
    m_frameControlAuto->setEnabled(LayoutFrameControlAutoSetupEnabled(static_cast<int>(m_displays.size()), m_h));
}

// Positions count from 1. Anything outside the grid, 0 included, gives an empty rectangle, and
// ArrangeItems hides a tile that gets one.
LayoutRect CLayoutPanel::CellOf(int position) const
{
    return position >= 1 && position <= static_cast<int>(m_cells.size()) ? m_cells[position - 1] : LayoutRect{};
}

// Returns 0 when the point lies in no cell. The loop is limited by the cell list as well as by the
// counts, as the combos can already show a larger grid than the one last arranged.
int CLayoutPanel::PositionAt(const QPoint& point) const
{
    const int h = ComboTextValue(m_hCombo);
    const int v = ComboTextValue(m_vCombo);
    for (int p = 1; p <= h * v && p <= static_cast<int>(m_cells.size()); ++p) {
        if (m_cells[p - 1].Contains(point.x(), point.y())) {
            return p;
        }
    }
    return 0;
}

// Null means the cell is empty. If two tiles share a position, the one earlier in the list is
// returned.
CLayoutItem* CLayoutPanel::ItemAt(int position) const
{
    for (CLayoutItem* item : m_items) {
        if (item->Position() == position) {
            return item;
        }
    }
    return nullptr;
}

// Recomputes the cells from the panel's size, the counts and the orientation, then moves each tile
// to the cell of its position. Whatever changes one of these has to call it afterwards.
void CLayoutPanel::ArrangeItems()
{
    const int h = ComboTextValue(m_hCombo);
    const int v = ComboTextValue(m_vCombo);
    // Until ApplyPlacement has filled the combos both counts are 0, and there is no grid to
    // compute.
    if (h == 0 || v == 0) {
        return;
    }
    m_cells = LayoutCells(width(), height(), GridTop(), h, v, m_orientation);
    for (CLayoutItem* item : m_items) {
        const LayoutRect cell = CellOf(item->Position());
        item->setGeometry(cell.x, cell.y, cell.width, cell.height);
        item->setVisible(!cell.IsEmpty());
    }
    update();
}

bool CLayoutPanel::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    // Placing all tiles anew puts the dropped one exactly into the cell of its position.
    case WM_LAYOUT_ITEM_DROPPED:
        ArrangeItems();
        return true;
    case WM_LAYOUT_SELECT_DISPLAY:
        OnSelectDisplay(static_cast<int>(wParam), lParam);
        return true;
    // The panel keeps no check state of its own and passes the message on to its host unchanged.
    case WM_LAYOUT_CHECK_DISPLAY:
        if (parentWidget()) {
            PostAppMessage(parentWidget(), message, wParam, lParam);
        }
        return true;
    default:
        return CPanelBase::OnAppMessage(message, wParam, lParam);
    }
}

// Remembers the chosen display, tells the host and repaints the tiles before it looks for a
// record. If none can be had, the controls keep showing their earlier values.
void CLayoutPanel::OnSelectDisplay(int listPosition, intptr_t lParam)
{
    m_selected = GetDisplayDeviceManager().GetDeviceAt(listPosition);
    if (parentWidget()) {
        PostAppMessage(parentWidget(), WM_LAYOUT_SELECT_DISPLAY, static_cast<uintptr_t>(listPosition), lParam);
    }
    for (CLayoutItem* item : m_items) {
        item->update();
    }
    tagTilingInfo record;
    if (GetTilingInfoOf(m_selected, &record) < 0) {
        return;
    }
    ShowRecord(record);
}

// Loads one display's record into the controls. The two counts are not touched, since they belong
// to the whole wall.
void CLayoutPanel::ShowRecord(const tagTilingInfo& record)
{
    if (m_featureSet == 0) {
        m_frameCompensation = record.frameCompensation;
        SelectByData(m_frameCompCombo, record.frameCompensation);
        return;
    }
    SelectByData(m_orientationCombo, record.orientation);
    // SelectByData triggers no handler, so this call is what updates m_orientation, the grid and
    // the host.
    OnOrientationChanged();
    m_bezelH->SetValue(static_cast<float>(static_cast<uint16_t>(record.bezelH)), 0);
    m_bezelV->SetValue(static_cast<float>(static_cast<uint16_t>(record.bezelV)), 0);
    if ((m_featureSet == 5 || m_featureSet == 16) && m_fullEditor && m_controlsShown) {
        SelectByData(m_frameControlCombo, record.frameControl);
        OnFrameControlChanged();
        SelectByData(m_reverseScanCombo, record.reverseScan);
        m_reverseScan = ComboValue(m_reverseScanCombo);
        SelectByData(m_multiCombo, record.enable);
        m_multiDisplay = ComboValue(m_multiCombo);
    }
}

void CLayoutPanel::OnHCountChanged()
{
    OnCountChanged(true);
}

void CLayoutPanel::OnVCountChanged()
{
    OnCountChanged(false);
}

// Handles both count combos: a is the count the user changed, b the other one, which may be raised
// to fit. The members m_h and m_v keep the old counts until the end, so the change can still be
// undone.
void CLayoutPanel::OnCountChanged(bool horizontal)
{
    QComboBox* changed = horizontal ? m_hCombo : m_vCombo;
    QComboBox* other = horizontal ? m_vCombo : m_hCombo;
    int a = ComboTextValue(changed);
    int b = ComboTextValue(other);
    const int newH = horizontal ? a : b;
    const int newV = horizontal ? b : a;
    std::vector<int> positions;
    for (const CLayoutItem* item : m_items) {
        positions.push_back(item->Position());
    }
    if (LayoutWouldMoveItems(positions, m_h, m_v, newH, newV)) {
        if (messageBox(this, "Word.ApplicationName", "Layout.QUESTION_INITPOSITION", MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            // On a refusal only the changed combo needs resetting, as neither the members nor the
            // tiles have been altered yet.
            SelectByData(changed, horizontal ? m_h : m_v);
            return;
        }
        // After consent the tiles are numbered 1, 2, 3 and so on in list order, which drops the
        // user's own arrangement.
        for (size_t i = 0; i < m_items.size(); ++i) {
            m_items[i]->SetPosition(static_cast<int>(i) + 1);
        }
    }
    // A second-generation layout is not left at 1x1; the other count becomes 2.
    if (IsSecondGenerationLayout() && a == 1 && b == 1) {
        b = 2;
        SelectByData(other, 2);
    }
    const int tiles = static_cast<int>(m_items.size());
    // Rounds up to the count that gives every tile a cell: 5 tiles with a = 2 need (5 + 2 - 1) / 2
    // = 3. The other count is raised to that when lower but not reduced when higher. The test of a
    // avoids a division by zero.
    const int needed = a > 0 ? (tiles + a - 1) / a : 0;
    if (b < needed) {
        b = needed;
        SelectByData(other, b);
    }
    m_h = horizontal ? a : b;
    m_v = horizontal ? b : a;
    ArrangeItems();
    UpdateFrameControlAutoEnable();
}

// The grid is arranged before the host is told. When the host resizes the panel in response,
// resizeEvent arranges it again for the new size.
void CLayoutPanel::OnOrientationChanged()
{
    m_orientation = ComboValue(m_orientationCombo);
    ArrangeItems();
    if (auto* owner = qobject_cast<CDialogBase*>(parentWidget())) {
        // Sent, not posted: the host resizes before anything else happens.
        CAppMessage message(WM_LAYOUT_ORIENTATION_CHANGED, 0, 0);
        QCoreApplication::sendEvent(owner, &message);
    }
}

void CLayoutPanel::OnFrameControlChanged()
{
    m_frameControl = ComboValue(m_frameControlCombo);
    UpdateReverseScanEnable();
}

// Reverse scan cannot be chosen while frame control is available and set to 0. It becomes
// available again only if the current display has a stored record; without one the combo keeps its
// state. No display is asked here.
void CLayoutPanel::UpdateReverseScanEnable()
{
    if (!HasReverseScanControl()) {
        return;
    }
    if (m_frameControlCombo->isEnabled() && ComboValue(m_frameControlCombo) == 0) {
        m_reverseScanCombo->setEnabled(false);
        return;
    }
    const CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    if (current != nullptr && current->GetTilingInfo()) {
        m_reverseScanCombo->setEnabled(true);
    }
}

// Takes a copy of the edited values for a job. Frame compensation counts only for feature set 0
// and is 0 otherwise, and the bezel values come straight from the edit fields because no member
// holds them.
LayoutPanelValues CLayoutPanel::Values() const
{
    LayoutPanelValues values;
    values.h = m_h;
    values.v = m_v;
    values.orientation = m_orientation;
    values.frameCompensation = m_featureSet == 0 ? ComboValue(m_frameCompCombo) : 0;
    values.bezelH = m_bezelH->GetIntValue();
    values.bezelV = m_bezelV->GetIntValue();
    values.frameControl = m_frameControl;
    values.reverseScan = m_reverseScan;
    values.multiDisplay = m_multiDisplay;
    return values;
}

// Collects all that a job needs while still on the calling thread. The tiles keep the order of
// m_items, and ApplyLayout relies on that order to hand the conflict marks back.
CLayoutJobs CLayoutPanel::MakeJobs() const
{
    std::vector<LayoutJobTile> tiles;
    for (const CLayoutItem* item : m_items) {
        tiles.push_back({item->Device(), item->Position(), item->Conflict()});
    }
    CLayoutJobs jobs(std::move(tiles), Values());
    std::vector<CDisplayDevice*> checked;
    // The displays the manager lists as selected are the ones polled after a restart.
    GetDisplayDeviceManager().GetSelectedDevices(checked);
    jobs.SetCheckedDisplays(checked);
    jobs.SetCurrentDisplay(GetDisplayDeviceManager().GetCurrentDevice());
    return jobs;
}

// Runs the job behind the wait dialog and touches the tiles and message boxes only after it has
// ended. Conflict marks come back by index, and the user is told of a refusal or a missing answer
// before the labels are renewed.
int CLayoutPanel::ApplyLayout(bool onlyChecked, bool send, bool autoSetup)
{
    CLayoutJobs jobs = MakeJobs();
    const int result = RunJob(nullptr, [&] { return jobs.ApplyLayoutJob(onlyChecked, send, autoSetup); });
    for (size_t i = 0; i < m_items.size() && i < jobs.Tiles().size(); ++i) {
        m_items[i]->SetConflict(jobs.Tiles()[i].conflict);
    }
    if (result == CLayoutJobs::kRefused) {
        messageBox(this, "Word.ApplicationName", "Error.FailLayoutSetup", MB_OK | MB_ICONEXCLAMATION);
    } else if (result == CLayoutJobs::kNoAnswer) {
        messageBox(this, "Word.ApplicationName", "Error.FailCheckCommunication", MB_OK | MB_ICONEXCLAMATION);
    }
    for (CLayoutItem* item : m_items) {
        item->UpdateLabels();
        item->update();
    }
    return result;
}

// Returns the result without a message, so telling the user about a failure is up to the caller.
int CLayoutPanel::InitializeLayout()
{
    CLayoutJobs jobs = MakeJobs();
    return RunJob(nullptr, [&] { return jobs.InitializeLayoutJob(); });
}

// Applies the rule to each occupied cell in position order, so a 3x2 wall visits 1 to 6 and passes
// 3 as the column count. A display without a record starts from a default one.
void CLayoutPanel::RunAutoSetup(void (*rule)(tagTilingInfo&, int, int))
{
    for (int p = 1; p <= m_h * m_v; ++p) {
        CLayoutItem* item = ItemAt(p);
        if (item == nullptr || item->Device() == nullptr) {
            continue;
        }
        tagTilingInfo record = item->Device()->GetTilingInfo().value_or(tagTilingInfo{});
        rule(record, p, m_h);
        // The new values must be stored before ApplyLayout runs, because the job builds each
        // record from the stored one.
        item->Device()->SetTilingInfo(&record);
        item->UpdateLabels();
    }
    // Goes to every tile's display, checked or not, and is logged as an auto-setup.
    ApplyLayout(false, true, true);
}

void CLayoutPanel::OnFrameControlAutoSetup()
{
    RunAutoSetup(&FrameControlAutoSetup);
}

void CLayoutPanel::OnReverseScanAutoSetup()
{
    RunAutoSetup(&ReverseScanAutoSetup);
}

// Runs at every show, but the flag lets only the first one after OnInitDialog or CreateItems start
// a read.
void CLayoutPanel::showEvent(QShowEvent* event)
{
    CPanelBase::showEvent(event);
    if (m_needsFirstRead) {
        ScheduleFirstRead();
    }
}

void CLayoutPanel::ScheduleFirstRead()
{
    // The first read runs once the panel is on screen (a wait dialog cannot open inside a paint).
    QTimer::singleShot(0, this, [this] { FirstRead(); });
}

void CLayoutPanel::FirstRead()
{
    // A host's read still running (its wait dialog serves events) places the tiles when it ends.
    if (!m_needsFirstRead || m_reading) {
        return;
    }
    // Cleared before the read, as its wait dialog handles events and a second queued call would
    // otherwise start over.
    m_needsFirstRead = false;
    // Without force, a layout the host has already read is kept and only the arranging below is
    // done.
    ReadLayout(false, true, true);
    ArrangeItems();
    for (CLayoutItem* item : m_items) {
        if (!CellOf(item->Position()).IsEmpty()) {
            item->show();
        }
    }
}

// The controls come first: a new width can wrap their rows differently, which changes where the
// grid starts.
void CLayoutPanel::resizeEvent(QResizeEvent* event)
{
    CPanelBase::resizeEvent(event);
    if (IsInitialized()) {
        PlaceControls();
    }
    ArrangeItems();
}

void CLayoutPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(palette().button());
    // ApplyPlacement changes the counts before ArrangeItems renews the cells, so a repaint in
    // between must stay within the smaller of the two.
    const int cells = std::min(static_cast<int>(m_cells.size()), m_h * m_v);
    for (int i = 0; i < cells; ++i) {
        const LayoutRect& cell = m_cells[i];
        // An outline drawn with a one pixel pen covers one pixel more than the given width. For a
        // 50 pixel cell, 49 is passed so the line stays inside it.
        painter.drawRect(cell.x, cell.y, cell.width - 1, cell.height - 1);
    }
}
