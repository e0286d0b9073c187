/*
 * Lets the user pick a split-screen mode, a sound source and an input per sub-window, and shows
 * where those windows fall. The selected mode drives the rest: it decides which sound entries
 * exist, whether the controls are enabled and which areas the preview shows, so it has to be set
 * first. The initial values come from the current display's stored record. For sending, the combos
 * are copied into a plain value, so the job that talks to the displays reads no widget.
 */
#include "view/layout/multiinputpanel.h"

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "view/common/uitext.h"
#include "view/layout/layoutgeometry.h"
#include "view/layout/multiinputarea.h"

#include <QComboBox>
#include <QLabel>

namespace {

constexpr std::pair<const char*, int> kModes[] = {
    {"Layout.MultiInput_Off", 0},           {"Layout.MultiInput_4IN", 1},
    {"Layout.MultiInput_PIP_UpperLeft", 2}, {"Layout.MultiInput_PIP_UpperRight", 3},
    {"Layout.MultiInput_PIP_LowerLeft", 4}, {"Layout.MultiInput_PIP_LowerRight", 5},
    {"Layout.MultiInput_PBP_UpDown", 6},    {"Layout.MultiInput_PBP_LeftRight", 7},
};

// Selects without emitting signals. A value that is not listed lands on the first entry, and an
// empty combo gets index -1. Passing -1 is therefore the way to ask for the first input.
void SelectData(QComboBox* combo, int data)
{
    const QSignalBlocker block(combo);
    const int index = combo->findData(QVariant::fromValue<qint64>(data));
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

// Gives -1 when nothing is selected; callers treat that like mode 0, or pass it on as "no input".
int SelectedData(const QComboBox* combo)
{
    return combo->currentIndex() >= 0 ? static_cast<int>(combo->currentData().toLongLong()) : -1;
}

}  // namespace

CMultiInputPanel::CMultiInputPanel(CDialogBase* owner) : CPanelBase(kTemplateId, owner)
{
    setParent(owner);
    setWindowFlags(Qt::Widget);
    m_modeLabel = new QLabel(this);
    SetControlId(m_modeLabel, kModeLabelId);
    m_mode = new QComboBox(this);
    SetControlId(m_mode, kModeId);
    m_soundLabel = new QLabel(this);
    SetControlId(m_soundLabel, kSoundLabelId);
    m_sound = new QComboBox(this);
    SetControlId(m_sound, kSoundId);
    for (int i = 0; i < 4; ++i) {
        m_areas[i] = new CMultiInputArea(this);
        SetControlId(m_areas[i], kAreaIds[i]);
    }
    // The combos lie over the areas, so they are created after them.
    for (int i = 0; i < 4; ++i) {
        m_inputs[i] = new QComboBox(this);
        SetControlId(m_inputs[i], kInputIds[i]);
    }
    connect(m_mode, &QComboBox::activated, this, [this] { OnModeChanged(); });
}

CMultiInputPanel::~CMultiInputPanel() = default;

std::vector<std::pair<const char*, int>> CMultiInputPanel::InputEntries()
{
    const int family = GetInputFamily();
    if (family == 13 || family == 14) {
        // The two families share the first seven inputs, each numbered from its own base
        // (900 and 920): a code of the other family has no word on the display.
        const int base = GetInputFamilyBase(family);
        // Offset 3 is left out: with base 900 the codes are 900, 901, 902, 904, 905 and 906.
        return {{"OSD.INPUT.HDMI1", base},   {"OSD.INPUT.HDMI2", base + 1}, {"OSD.INPUT.DISPLAYPORT", base + 2},
                {"OSD.INPUT.DVI", base + 4}, {"OSD.INPUT.SLOT", base + 5},  {"OSD.INPUT.PC", base + 6}};
    }
    // The entries are not in code order here, DVI (964) comes before DisplayPort (962); the first
    // one is what SelectData falls back to.
    if (family == 16) {
        return {{"OSD.INPUT.HDMI1", 960}, {"OSD.INPUT.HDMI2", 961}, {"OSD.INPUT.DVI", 964},
                {"OSD.INPUT.DISPLAYPORT", 962}, {"OSD.INPUT.SLOT", 965}};
    }
    // Other families leave the input combos empty, so Choice reports -1 for each source.
    return {};
}

// Codes 7 and 8 serve both two-window modes and differ just in their labels. Mode 0 or -1 returns
// before the audio inputs are added, which leaves the list with the Off entry from FillSoundCombo.
std::vector<std::pair<const char*, int>> CMultiInputPanel::SoundEntries(int mode)
{
    std::vector<std::pair<const char*, int>> entries;
    switch (mode) {
    case 1:
        entries = {{"Layout.Sound_UpperLeft", 1}, {"Layout.Sound_UpperRight", 2}, {"Layout.Sound_LowerLeft", 3},
                   {"Layout.Sound_LowerRight", 4}};
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        entries = {{"Layout.Sound_Main", 5}, {"Layout.Sound_Sub", 6}};
        break;
    case 6:
        entries = {{"Layout.Sound_Up", 7}, {"Layout.Sound_Down", 8}};
        break;
    case 7:
        entries = {{"Layout.Sound_Left", 7}, {"Layout.Sound_Right", 8}};
        break;
    default:
        return entries;
    }
    entries.push_back({"Layout.Sound_AudioIn1", 9});
    entries.push_back({"Layout.Sound_AudioIn2", 10});
    return entries;
}

// No current display, a display of another class and a display without a record all give the same
// empty result, which callers show as mode 0.
std::optional<MultiInputInfo> CMultiInputPanel::CurrentInfo()
{
    const auto* device = dynamic_cast<const CPellarDisplayDevice*>(GetDisplayDeviceManager().GetCurrentDevice());
    return device ? device->GetMultiInputInfo() : std::nullopt;
}

bool CMultiInputPanel::OnInitDialog()
{
    CaptureDpi();
    m_modeLabel->setText(UiLabelByKey("Layout.MultiInput"));
    m_soundLabel->setText(UiLabelByKey("Layout.Sound"));
    for (const auto& [key, code] : kModes) {
        AddComboItem(m_mode, UiLabelByKey(key), code);
    }
    for (QComboBox* combo : m_inputs) {
        for (const auto& [key, code] : InputEntries()) {
            AddComboItem(combo, UiLabelByKey(key), code);
        }
    }
    const std::optional<MultiInputInfo> info = CurrentInfo();
    // The order matters: FillSoundCombo reads the selected mode, and the stored sound can be
    // selected only once its entry is in the list.
    SelectData(m_mode, info ? info->type : 0);
    FillSoundCombo();
    SelectFrom(info);
    UpdateEnables();
    ArrangePreview();
    return false;
}

void CMultiInputPanel::FillSoundCombo()
{
    const QSignalBlocker block(m_sound);
    m_sound->clear();
    AddComboItem(m_sound, UiLabelByKey("Layout.MultiInput_Off"), 0);
    for (const auto& [key, code] : SoundEntries(SelectedData(m_mode))) {
        AddComboItem(m_sound, UiLabelByKey(key), code);
    }
}

// A missing record, or one with fewer than four sources, passes -1 for the gaps, so those combos
// show their first entry.
void CMultiInputPanel::SelectFrom(const std::optional<MultiInputInfo>& info)
{
    SelectData(m_sound, info ? info->sound : 0);
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        SelectData(m_inputs[i], info && i < info->sources.size() ? info->sources[i] : -1);
    }
}

void CMultiInputPanel::OnModeChanged()
{
    FillSoundCombo();
    std::optional<MultiInputInfo> info = CurrentInfo();
    // The stored sound and sources belong to the stored mode. With a record of mode 2 and sound 5,
    // choosing mode 6 drops the record, so sound goes to Off and the inputs to their first
    // entries; going back to mode 2 shows the record again.
    if (info && info->type != SelectedData(m_mode)) {
        info.reset();
    }
    SelectFrom(info);
    UpdateEnables();
    ArrangePreview();
}

void CMultiInputPanel::ReloadFromCurrentDisplay()
{
    const std::optional<MultiInputInfo> info = CurrentInfo();
    SelectData(m_mode, info ? info->type : 0);
    SelectFrom(info);
    UpdateEnables();
    ArrangePreview();
}

void CMultiInputPanel::UpdateEnables()
{
    const bool on = SelectedData(m_mode) > 0;
    m_sound->setEnabled(on);
    for (int i = 0; i < 4; ++i) {
        m_areas[i]->setEnabled(on);
        m_inputs[i]->setEnabled(on);
    }
}

void CMultiInputPanel::ArrangePreview()
{
    const int rowHeight = 24;
    m_modeLabel->setGeometry(10, 5, 80, rowHeight);
    m_mode->setGeometry(95, 5, 170, rowHeight);
    m_soundLabel->setGeometry(285, 5, 60, rowHeight);
    m_sound->setGeometry(350, 5, 140, rowHeight);
    // Hidden first and shown again below for the windows the mode has, so a change from four
    // windows to two leaves no old ones behind.
    for (int i = 1; i < 4; ++i) {
        m_areas[i]->hide();
        m_inputs[i]->hide();
    }
    // QRect::bottom() is one less than the real lower edge, hence the 1: 28 + 1 + 10 puts the
    // preview at 39.
    const int top = m_mode->geometry().bottom() + 1 + 10;
    const LayoutRect preview = MultiInputPreview({10, top, width() - 20, height() - 5 - top});
    m_preview = QRect(preview.x, preview.y, preview.width, preview.height);
    const int mode = std::max(0, SelectedData(m_mode));
    const std::vector<LayoutRect> windows = MultiInputSubWindows(preview, mode);
    for (size_t i = 0; i < windows.size() && i < 4; ++i) {
        const LayoutRect& window = windows[i];
        m_areas[i]->setGeometry(window.x, window.y, window.width, window.height);
        QSize size = m_inputs[i]->sizeHint();
        // In modes 2 to 5 the second window may be smaller than its combo. A combo 100 wide in a
        // window 80 wide is cut to 78 and centred, which leaves one pixel of frame on either side.
        if (mode >= 2 && mode <= 5 && i == 1) {
            size.setWidth(size.width() < window.width ? size.width() : window.width - 2);
            size.setHeight(size.height() < window.height ? size.height() : window.height - 2);
        }
        m_inputs[i]->setGeometry(window.x + (window.width - size.width()) / 2,
                                 window.y + (window.height - size.height()) / 2, size.width(), size.height());
        m_areas[i]->show();
        m_inputs[i]->show();
        m_inputs[i]->raise();
    }
    update();
}

void CMultiInputPanel::resizeEvent(QResizeEvent* event)
{
    CPanelBase::resizeEvent(event);
    // A resize can arrive before OnInitDialog has filled the combos that the arrangement depends
    // on.
    if (IsInitialized()) {
        ArrangePreview();
    }
}

MultiInputChoice CMultiInputPanel::Choice() const
{
    MultiInputChoice choice;
    choice.type = SelectedData(m_mode);
    choice.sound = SelectedData(m_sound);
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        choice.sources[i] = SelectedData(m_inputs[i]);
    }
    return choice;
}

int CMultiInputPanel::ApplyMultiInputJob(const MultiInputChoice& choice)
{
    auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(GetPellarCommandControl());
    std::vector<CDisplayDevice*> displays;
    GetDisplayDeviceManager().GetSelectedDevices(displays);
    MultiInputInfo info;
    info.type = choice.type;
    info.sound = choice.sound;
    info.sources.assign(choice.sources.begin(), choice.sources.end());
    int result = 0;
    // A refusal does not stop the loop: the remaining displays still get the settings and the
    // result stays -1. Without the extended control each selected display counts as refused; with
    // no display selected the result is 0.
    for (CDisplayDevice* device : displays) {
        if (control == nullptr || control->SetMultiInput(device, info) < 0) {
            result = -1;
        }
    }
    return result;
}
