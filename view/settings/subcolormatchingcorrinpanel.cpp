/*
 * Builds and runs a colour page with two six-by-three grids of numeric edits, a function list, a
 * test pattern list and one reset button per colour. The constructor creates and binds the
 * controls, OnInitDialog gives them texts and ranges, and UpdateFromDevice fills them from the
 * edit copy or the current display. A typed value goes through its binding into the edit copy and
 * into a fresh settings object, which ApplyEditedSettings may queue. Resets take the same path by
 * way of hidden trigger edits. In the twelve-segment layout the selected function decides which
 * device values both grids read and write, so the function list is refreshed before the grids.
 */
#include "view/settings/subcolormatchingcorrinpanel.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/appmessages.h"
#include "view/common/appmessage.h"
#include "view/common/comboex.h"
#include "view/common/dialogids.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Item data of the third entry of the function list. While it is selected, both grids read and
// write the twelve-segment values instead of the six-segment and colour-matching ones.
constexpr int kTwelveSegmentFunction = 2;
// Upper limit of a primary component in the standard lower grid, and also the number such an edit
// shows after a reset.
constexpr int kNeutral = CPellarDisplayDevice::kColorMatchingNeutral;

// The cast is unchecked, so the caller must know the series. It holds for the edit copy, which the
// constructor creates as this type, for settings objects made from it, and for the current display
// once UpdateFromDevice has tested it.
const CPellarDisplayDevice& AsPellar(const CDisplayDevice& device)
{
    return static_cast<const CPellarDisplayDevice&>(device);
}

CPellarDisplayDevice& AsPellar(CDisplayDevice& device)
{
    return static_cast<CPellarDisplayDevice&>(device);
}

// The model type is loaded once, so the whole list is compared with the same value even if the
// global changes meanwhile.
bool IsModel(std::initializer_list<int> types)
{
    const int model = ModelType.load();
    return std::find(types.begin(), types.end(), model) != types.end();
}

// The models whose six-colour group needs "Enable Editing" and whose colour-matching group does not.
bool HasNotedSixSegmentGroup()
{
    return IsModel({10, 11, 29, 30, 31});
}

// The upper grid's column labels and the row labels of both grids.
constexpr std::array<int, 6> kHsvColumnLabels{1273, 1274, 1275, 1276, 1277, 1278};
constexpr std::array<int, 6> kColorMatchingColumnLabels{1317, 1318, 1319, 1320, 1321, 1322};
constexpr std::array<int, 3> kHsvRowLabels{1268, 1271, 1272};
constexpr std::array<int, 3> kColorMatchingRowLabels{1269, 1315, 1316};
// The two reset tables are not consecutive runs: the sixth upper button is 1368 while 1367 is the
// first lower one. Ids must therefore be looked up by colour and not computed.
constexpr std::array<int, 6> kHsvResetIds{1362, 1363, 1364, 1365, 1366, 1368};
constexpr std::array<int, 6> kColorMatchingResetIds{1367, 1369, 1370, 1371, 1372, 1373};

// The position in this table is the colour index c used throughout the page and in the device
// calls: 0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow.
constexpr std::array<const char*, 6> kColorKeys{"OSD.PICTURE.Red",  "OSD.PICTURE.Green",   "OSD.PICTURE.Blue",
                                                "OSD.PICTURE.Cyan", "OSD.PICTURE.Magenta", "OSD.PICTURE.Yellow"};
constexpr std::array<const char*, 6> kResetKeys{"OSD.PICTURE.ResetRed",     "OSD.PICTURE.ResetGreen",
                                                "OSD.PICTURE.ResetBlue",    "OSD.PICTURE.ResetCyan",
                                                "OSD.PICTURE.ResetMagenta", "OSD.PICTURE.ResetYellow"};
// These follow the colour circle and not the order of kColorKeys. Entry c belongs to
// twelve-segment axis 6 + c, so "GreenishCyan" at index 2 is axis 8.
constexpr std::array<const char*, 6> kIntermediateKeys{
    "OSD.PICTURE.ReddishYellow", "OSD.PICTURE.GreenishYellow", "OSD.PICTURE.GreenishCyan",
    "OSD.PICTURE.BluishCyan",    "OSD.PICTURE.BluishMagenta",  "OSD.PICTURE.ReddishMagenta"};
constexpr std::array<const char*, 6> kIntermediateResetKeys{
    "OSD.PICTURE.ResetReddishYellow", "OSD.PICTURE.ResetGreenishYellow", "OSD.PICTURE.ResetGreenishCyan",
    "OSD.PICTURE.ResetBluishCyan",    "OSD.PICTURE.ResetBluishMagenta",  "OSD.PICTURE.ResetReddishMagenta"};
constexpr std::array<const char*, 3> kHsvRowKeys{"OSD.PICTURE.Hue", "OSD.PICTURE.Saturation", "OSD.PICTURE.Value"};

// The operation-log text of reset index 1 to 12.
constexpr std::array<const char*, 12> kResetLogTexts{
    "Click Reset HSV_RED",  "Click Reset HSV_GREEN",   "Click Reset HSV_BLUE",  "Click Reset HSV_CYAN",
    "Click Reset HSV_MAGENTA", "Click Reset HSV_YELLOW", "Click Reset RGB_RED",   "Click Reset RGB_GREEN",
    "Click Reset RGB_BLUE", "Click Reset RGB_CYAN",    "Click Reset RGB_MAGENTA", "Click Reset RGB_YELLOW"};

// The components that make up colour c itself (red: R; cyan: G and B; ...).
constexpr std::array<std::array<bool, 3>, 6> kPrimaryComponents{{{true, false, false},
                                                                 {false, true, false},
                                                                 {false, false, true},
                                                                 {false, true, true},
                                                                 {true, false, true},
                                                                 {true, true, false}}};

// Where colour c stands in the upper grid of the twelve-segment layout: red, yellow, green, cyan,
// blue, magenta around the colour circle.
constexpr std::array<int, 6> kTwelveSegmentPosition{0, 2, 4, 3, 5, 1};

int TruncateTowardZero(float value)
{
    return static_cast<int>(value);
}

}  // namespace

// Called while the base class is still being constructed, so the choice may rest on global model
// data but not on members of the page.
int CSubColorMatchingCorrinPanel::TemplateForModel()
{
    return ModelHasColorMatching() ? kTwelveSegmentTemplateId : kStandardTemplateId;
}

CSubColorMatchingCorrinPanel::CSubColorMatchingCorrinPanel(IDisplayCommands& commands, int pageCode,
                                                           CDialogBase* owner)
    : CSettingsPageBase(commands, TemplateForModel(), pageCode, StringKey("Sub.ColorMatching"),
                        std::make_unique<CPellarDisplayDevice>(ModelType.load(), -1), owner)
{
    // The order matters: BindEdits looks the edits up in the registry that BuildControls fills,
    // and uses them without a null check.
    BuildControls();
    BindEdits();
}

CSubColorMatchingCorrinPanel::~CSubColorMatchingCorrinPanel() = default;

// The reference is to the object the base class owns; it must not be kept beyond the page's life.
CPellarDisplayDevice& CSubColorMatchingCorrinPanel::EditCopy() const
{
    return AsPellar(*GetEditDevice());
}

// Gives -1 while nothing is selected. OnTestPatternChanged stores nothing for that value, because
// it lies outside 0 to 6.
int CSubColorMatchingCorrinPanel::GetSelectedTestPattern() const
{
    return SelectedData(kTestPatternComboId);
}

// Gives -1 while nothing is selected, which the setters and readers treat like any function other
// than the twelve-segment one.
int CSubColorMatchingCorrinPanel::GetSelectedFunction() const
{
    return SelectedData(kFunctionComboId);
}

// --- controls ------------------------------------------------------------------------------

void CSubColorMatchingCorrinPanel::BuildGrid(QGridLayout* grid, QWidget* box, int first,
                                             const std::array<int, 3>& rowLabels,
                                             const std::array<int, 6>& columnLabels,
                                             const std::array<std::array<int, 3>, 6>& editIds,
                                             const std::array<int, 6>& resetIds, bool halfColumnOffset)
{
    // One call fills five grid rows from "first" on: column labels, three rows of edits and the
    // reset buttons. A second grid in the same layout must start five rows further down.
    const bool twelve = IsTwelveSegmentLayout();
    // Each colour column spans two grid columns, so that the lower grid of the twelve-segment
    // layout can stand half a column to the right, between its two neighbours.
    for (int c = 0; c < 6; ++c) {
        const size_t colour = static_cast<size_t>(c);
        // Only the upper grid of the twelve-segment layout is reordered. The lower one already has
        // its colours in circle order, and the standard layout keeps the order of the colour
        // index.
        const int position = twelve && !halfColumnOffset ? kTwelveSegmentPosition[colour] : c;
        // Grid column 0 is left for the row labels. In the twelve-segment layout red (position 0)
        // covers columns 1 and 2, yellow (position 1) covers 3 and 4, and the first lower colour,
        // reddish yellow, covers 2 and 3, halfway between them.
        const int column = 1 + 2 * position + (halfColumnOffset ? 1 : 0);
        auto* label = Register(columnLabels[colour], new QLabel(box));
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, first, column, 1, 2);
        for (int k = 0; k < 3; ++k) {
            const int id = editIds[colour][static_cast<size_t>(k)];
            auto* cell = new QHBoxLayout;
            cell->setSpacing(0);
            auto* edit = Register(id, new CEditEx(box));
            edit->setMaximumWidth(52);
            cell->addWidget(edit);
            // A spin has the id of its edit plus one. SetupEdits relies on this when it joins the
            // two, so the ids in the edit tables must leave that gap.
            cell->addWidget(Register(id + 1, new CSpinButtonCtrl(box)));
            grid->addLayout(cell, first + 1 + k, column, 1, 2);
        }
        grid->addWidget(Register(resetIds[colour], new QPushButton(box)), first + 4, column, 1, 2);
    }
    for (int k = 0; k < 3; ++k) {
        grid->addWidget(Register(rowLabels[static_cast<size_t>(k)], new QLabel(box)), first + 1 + k, 0);
    }
}

void CSubColorMatchingCorrinPanel::BuildControls()
{
    const bool twelve = IsTwelveSegmentLayout();
    auto* page = new QVBoxLayout(this);
    // Appends a wrapped label at the current end of the page, so the order of these calls is the
    // order on the screen.
    const auto text = [this, page](int id) {
        auto* label = Register(id, new QLabel(this));
        label->setWordWrap(true);
        page->addWidget(label);
        return label;
    };
    text(1183);
    text(1184);
    text(1186);

    auto* hsvBox = Register(kHsvGroupId, new QGroupBox(this));
    page->addWidget(hsvBox);
    auto* hsvRows = new QVBoxLayout(hsvBox);
    auto* functionRow = new QHBoxLayout;
    functionRow->addWidget(Register(1182, new QLabel(hsvBox)));
    auto* function = Register(kFunctionComboId, new CComboEx(hsvBox));
    function->setMinimumWidth(140);
    functionRow->addWidget(function);
    functionRow->addStretch(1);
    functionRow->addWidget(Register(kSixSegmentEnableId, new QCheckBox(hsvBox)));
    hsvRows->addLayout(functionRow);
    auto* hsvGrid = new QGridLayout;
    hsvGrid->setVerticalSpacing(3);
    hsvRows->addLayout(hsvGrid);
    BuildGrid(hsvGrid, hsvBox, 0, kHsvRowLabels, kHsvColumnLabels, kHsvEditIds, kHsvResetIds, false);

    text(1185);
    text(1188);
    auto* matchingBox = Register(kColorMatchingGroupId, new QGroupBox(this));
    page->addWidget(matchingBox);
    auto* matchingRows = new QVBoxLayout(matchingBox);
    auto* patternRow = new QHBoxLayout;
    patternRow->addWidget(Register(1049, new QLabel(matchingBox)));
    auto* pattern = Register(kTestPatternComboId, new CComboEx(matchingBox));
    pattern->setMinimumWidth(120);
    patternRow->addWidget(pattern);
    patternRow->addWidget(Register(kTransferId, new QPushButton(matchingBox)));
    patternRow->addStretch(1);
    patternRow->addWidget(Register(kColorMatchingEnableId, new QCheckBox(matchingBox)));
    matchingRows->addLayout(patternRow);
    // The twelve-segment layout puts the intermediate colours into the upper group, under the
    // colours they lie between.
    if (twelve) {
        // Row 5 is the first free one, as the upper grid took rows 0 to 4. The edits get hsvBox as
        // parent, so they stay visible when the colour-matching group box is hidden below.
        BuildGrid(hsvGrid, hsvBox, 5, kColorMatchingRowLabels, kColorMatchingColumnLabels, kColorMatchingEditIds,
                  kColorMatchingResetIds, true);
    } else {
        auto* matchingGrid = new QGridLayout;
        matchingGrid->setVerticalSpacing(3);
        matchingRows->addLayout(matchingGrid);
        BuildGrid(matchingGrid, matchingBox, 0, kColorMatchingRowLabels, kColorMatchingColumnLabels, kColorMatchingEditIds,
                  kColorMatchingResetIds, false);
    }

    // The reset triggers are never shown.
    for (size_t i = 0; i < kTriggerEditIds.size(); ++i) {
        // Each trigger belongs to no layout and is hidden but not disabled. It has to stay
        // enabled, because OnEditValueChanged stores nothing for a disabled edit and the reset
        // would be lost.
        Register(kTriggerEditIds[i], new CEditEx(this))->hide();
        Register(kTriggerSpinIds[i], new CSpinButtonCtrl(this))->hide();
    }
    page->addStretch(1);

    if (twelve) {
        // These controls are hidden, not left out, so the registry is the same in both layouts and
        // shared code can still look them up. Hiding the group box also hides the pattern list,
        // transfer button and check box inside it.
        for (int id : {1183, 1185, 1188, kColorMatchingGroupId, kSixSegmentEnableId}) {
            Control(id)->hide();
        }
    }

    // The activated signal comes from a choice by the user, not from a selection set in code. A
    // refresh can therefore change the lists without running these handlers again.
    connect(function, &QComboBox::activated, this, [this] { OnFunctionChanged(); });
    connect(pattern, &QComboBox::activated, this, [this] { OnTestPatternChanged(); });
    for (int id : kResetButtonIds) {
        connect(ControlAs<QPushButton>(id), &QPushButton::clicked, this, [this, id] { OnResetColor(id); });
    }
    connect(ControlAs<QPushButton>(kTransferId), &QPushButton::clicked, this, [this] { OnMultiTransfer(); });
    for (int id : {kSixSegmentEnableId, kColorMatchingEnableId}) {
        // The clicked signal is not raised by setChecked, so OnEnableEditingClicked can put a box
        // back without calling itself.
        connect(ControlAs<QCheckBox>(id), &QCheckBox::clicked, this, [this] { OnEnableEditingClicked(); });
    }
}

void CSubColorMatchingCorrinPanel::BindEdits()
{
    // Binds one edit and then sets this page's own change callback, which leads to
    // OnEditValueChanged. The label stays empty because nothing here logs it.
    const auto bind = [this](int id, SettingSetter setter) {
        CEditEx* edit = Edit(id);
        ControlBinding& binding = BindEdit(edit, std::move(setter), {}, TruncateTowardZero);
        // The raw pointer stays valid in the callback: the page owns each binding through a
        // unique_ptr, so its address does not move when further bindings are added.
        ControlBinding* raw = &binding;
        // This page logs no change of a value.
        edit->SetChangeCallback([this, raw](int, CEditEx* changed) { OnEditValueChanged(raw, changed); }, 0);
    };
    // All twelve triggers get the same setter. The reset is chosen by the number the trigger
    // holds, 1 to 12, and not by which trigger changed.
    for (int index = 1; index <= 12; ++index) {
        bind(kTriggerEditIds[static_cast<size_t>(index - 1)],
             [this](CDisplayDevice& device, int value) { ResetColorByIndex(AsPellar(device), value); });
    }
    for (int c = 0; c < 6; ++c) {
        for (int k = 0; k < 3; ++k) {
            // The target follows the function shown at the moment of the change.
            bind(kHsvEditIds[static_cast<size_t>(c)][static_cast<size_t>(k)], [this, c, k](CDisplayDevice& device, int value) {
                // Asked when the value is stored and not when the edit is bound, since the user
                // can switch the function while the page is open.
                if (GetSelectedFunction() == kTwelveSegmentFunction) {
                    AsPellar(device).Set12SegmentColorValue(c, k, value);
                } else {
                    AsPellar(device).Set6SegmentColorValue(c, k, value);
                }
            });
            bind(kColorMatchingEditIds[static_cast<size_t>(c)][static_cast<size_t>(k)],
                 [this, c, k](CDisplayDevice& device, int value) {
                     if (GetSelectedFunction() == kTwelveSegmentFunction) {
                         // The lower grid holds the axes after the six main colours. The
                         // saturation edit of greenish cyan (c = 2, k = 1) is stored as axis 8,
                         // component 1.
                         AsPellar(device).Set12SegmentColorValue(6 + c, k, value);
                     } else {
                         AsPellar(device).SetColorMatchingValue(c, k, value);
                     }
                 });
        }
    }
}

// --- initialisation ------------------------------------------------------------------------

bool CSubColorMatchingCorrinPanel::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    // Tested before the model group, so a twelve-segment page gets its texts and ranges whatever
    // GetModelGroup returns.
    if (IsTwelveSegmentLayout()) {
        InitTwelveSegmentLayout();
        return true;
    }
    // For a standard page outside group 4 the texts, lists and ranges are not set up.
    // UpdateFromDevice and UpdateGroupEnabling leave early for such models as well.
    if (GetModelGroup() != 4) {
        return true;
    }
    InitStandardLayout();
    return true;
}

// Does nothing when the id is unknown or belongs to something other than a group box.
void CSubColorMatchingCorrinPanel::SetGroupTitle(int id, const char* key)
{
    if (auto* box = ControlAs<QGroupBox>(id)) {
        box->setTitle(UiLabelByKey(key));
    }
}

// Changes the box alone. The click handler does not run and the two editing members keep their old
// values until ReadCheckBoxes is called.
void CSubColorMatchingCorrinPanel::SetChecked(int id, bool checked)
{
    if (auto* box = ControlAs<QCheckBox>(id)) {
        box->setChecked(checked);
    }
}

// Takes over the state of both boxes into the members that UpdateGroupEnabling works with. Between
// calls the members hold the last accepted state, from which OnEnableEditingClicked restores the
// boxes. A missing box counts as not ticked.
void CSubColorMatchingCorrinPanel::ReadCheckBoxes()
{
    const auto* six = ControlAs<QCheckBox>(kSixSegmentEnableId);
    const auto* matching = ControlAs<QCheckBox>(kColorMatchingEnableId);
    m_sixSegmentEditing = six != nullptr && six->isChecked();
    m_colorMatchingEditing = matching != nullptr && matching->isChecked();
}

void CSubColorMatchingCorrinPanel::InitStandardLayout()
{
    SetItemTextByKey(1183, StringKey("OSD.PICTURE.FUNCTIONEXPLAIN"));
    SetItemTextByKey(1184, StringKey("OSD.PICTURE.6SEGMENTCOLORMANAGEMENT"));
    SetItemTextByKey(1185, StringKey("OSD.PICTURE.COLORMATCHINGFUNCTION"));
    SetItemTextByKey(1186, StringKey("OSD.PICTURE.6SEGMENTCOLORMANAGEMENTEXPLAIN"));
    SetItemTextByKey(1188, StringKey("OSD.PICTURE.COLORMATCHINGFUNCTIONEXPLAIN"));

    // Where the six-colour group carries the note, it must be unlocked first; elsewhere the
    // colour-matching group must.
    const bool noted = HasNotedSixSegmentGroup();
    // Exactly one of the two groups starts locked. Its box is visible and not ticked, while the
    // box of the other group is ticked and hidden, so the user cannot lock that group.
    if (noted) {
        SetGroupTitle(kHsvGroupId, StringKey("OSD.PICTURE.6SEGMENTCOLORMANAGEMENTWITHNOTE"));
        SetChecked(kSixSegmentEnableId, false);
    } else {
        SetGroupTitle(kHsvGroupId, StringKey("OSD.PICTURE.6SEGMENTCOLORMANAGEMENT"));
        Control(kSixSegmentEnableId)->hide();
        SetChecked(kSixSegmentEnableId, true);
    }
    SetItemTextByKey(1182, StringKey("OSD.PICTURE.6SEGMENTFUNCTION"));
    if (auto* function = ControlAs<QComboBox>(kFunctionComboId)) {
        // Clearing and refilling would otherwise emit index changes for a list that is only half
        // built.
        const QSignalBlocker blocker(function);
        function->clear();
        // The data equals the position of the item. UpdateGroupEnabling depends on this, as it
        // tests the index where the setters use the data.
        AddComboItem(function, UiLabelByKey(StringKey("OSD.Off1")), 0);
        AddComboItem(function, UiLabelByKey(StringKey("OSD.On1")), 1);
        function->setCurrentIndex(0);
    }
    SetItemTextByKey(kSixSegmentEnableId, StringKey("OSD.PICTURE.ENABLEEDITING"));
    if (noted) {
        SetGroupTitle(kColorMatchingGroupId, StringKey("OSD.PICTURE.COLORMATCHINGFUNCTION"));
        Control(kColorMatchingEnableId)->hide();
        SetChecked(kColorMatchingEnableId, true);
    } else {
        SetGroupTitle(kColorMatchingGroupId, StringKey("OSD.PICTURE.COLORMATCHINGFUNCTIONWITHNOTE"));
        SetChecked(kColorMatchingEnableId, false);
    }
    SetItemTextByKey(1049, StringKey("OSD.PICTURE.COLORMATCHINGTESTPATTERN"));
    FillTestPatternCombo();
    SetItemTextByKey(kTransferId, StringKey("Common.MultiTransfer"));
    SetItemTextByKey(kColorMatchingEnableId, StringKey("OSD.PICTURE.ENABLEEDITING"));

    for (size_t c = 0; c < 6; ++c) {
        SetItemTextByKey(kHsvColumnLabels[c], kColorKeys[c]);
        SetItemTextByKey(kColorMatchingColumnLabels[c], kColorKeys[c]);
        SetItemTextByKey(kHsvResetIds[c], kResetKeys[c]);
        SetItemTextByKey(kColorMatchingResetIds[c], kResetKeys[c]);
    }
    constexpr std::array<const char*, 3> rgbRows{"OSD.PICTURE.Red", "OSD.PICTURE.Green", "OSD.PICTURE.Blue"};
    for (size_t k = 0; k < 3; ++k) {
        SetItemTextByKey(kHsvRowLabels[k], kHsvRowKeys[k]);
        SetItemTextByKey(kColorMatchingRowLabels[k], rgbRows[k]);
    }
    SetupEdits();

    // This model shows no colour-matching group. Its switch is left off, so UpdateGroupEnabling
    // also disables the pattern list, the transfer button and the lower edits.
    if (IsModel({19})) {
        for (int id : {1185, 1188, kColorMatchingGroupId}) {
            Control(id)->hide();
        }
        SetChecked(kColorMatchingEnableId, false);
    }
    // Must follow the last SetChecked, otherwise the members would keep an earlier state of the
    // boxes.
    ReadCheckBoxes();
}

void CSubColorMatchingCorrinPanel::InitTwelveSegmentLayout()
{
    SetItemTextByKey(1184, StringKey("OSD.PICTURE.COLORMANAGEMENT"));
    SetGroupTitle(kHsvGroupId, StringKey("OSD.PICTURE.COLORMANAGEMENT"));
    SetItemTextByKey(1186, StringKey("OSD.PICTURE.6SEGMENTCOLORMANAGEMENTEXPLAIN"));
    // The box is hidden in this layout, so editing has to be switched on here. Without it
    // UpdateGroupEnabling would disable the function list for good.
    SetChecked(kSixSegmentEnableId, true);
    SetItemTextByKey(1182, StringKey("OSD.PICTURE.6SEGMENTFUNCTION"));
    FillFunctionCombo();
    for (size_t c = 0; c < 6; ++c) {
        SetItemTextByKey(kHsvColumnLabels[c], kColorKeys[c]);
        // The lower controls are reused for the intermediate colours, so their columns get other
        // names than in the standard layout, and their rows become hue, saturation and value
        // instead of red, green and blue.
        SetItemTextByKey(kColorMatchingColumnLabels[c], kIntermediateKeys[c]);
        SetItemTextByKey(kHsvResetIds[c], kResetKeys[c]);
        SetItemTextByKey(kColorMatchingResetIds[c], kIntermediateResetKeys[c]);
    }
    for (size_t k = 0; k < 3; ++k) {
        SetItemTextByKey(kHsvRowLabels[k], kHsvRowKeys[k]);
        SetItemTextByKey(kColorMatchingRowLabels[k], kHsvRowKeys[k]);
    }
    SetupEdits();
    // Has no effect on the lower grid in this layout: UpdateGroupEnabling opens it by the selected
    // function and not by this box.
    SetChecked(kColorMatchingEnableId, false);
    ReadCheckBoxes();
}

// Joins every edit with its spin and sets the range. The ranges depend on the layout, so the same
// lower edit is signed in the twelve-segment layout and unsigned in the standard one.
void CSubColorMatchingCorrinPanel::SetupEdits()
{
    const bool twelve = IsTwelveSegmentLayout();
    const bool narrowRed = IsModel({5, 6, 7});
    const auto setup = [this](int id, int minimum, int maximum) {
        if (CEditEx* edit = Edit(id)) {
            SetupIntegerSpin(*edit, id + 1, minimum, maximum);
        }
    };
    for (size_t c = 0; c < 6; ++c) {
        for (size_t k = 0; k < 3; ++k) {
            // Row 0 is the hue. It runs from -511 to 511 in the standard layout; saturation, value
            // and all twelve-segment rows run from -127 to 127.
            const int hsvLimit = !twelve && k == 0 ? 511 : 127;
            setup(kHsvEditIds[c][k], -hsvLimit, hsvLimit);
            if (twelve) {
                setup(kColorMatchingEditIds[c][k], -127, 127);
            } else if (kPrimaryComponents[c][k]) {
                // A component that makes up the colour has its range above that of the others. For
                // cyan, red runs from 0 to 1023, while green and blue run from 1024 to kNeutral.
                // On models 5, 6 and 7 the lower limit is 1025 for the primary components of all
                // six colours.
                setup(kColorMatchingEditIds[c][k], narrowRed ? 1025 : 1024, kNeutral);
            } else {
                setup(kColorMatchingEditIds[c][k], 0, 1023);
            }
        }
    }
    for (size_t i = 0; i < kTriggerEditIds.size(); ++i) {
        if (CEditEx* edit = Edit(kTriggerEditIds[i])) {
            // The range has to include 0, which clears a trigger, and the reset indices 1 to 12.
            SetupIntegerSpin(*edit, kTriggerSpinIds[i], -32, 32);
        }
    }
}

// Items are added in the order of their data, 0 to 2, because UpdateGroupEnabling compares the
// list index with these numbers. Selecting the first item leaves the function off until a refresh
// shows the real one.
void CSubColorMatchingCorrinPanel::FillFunctionCombo()
{
    auto* function = ControlAs<QComboBox>(kFunctionComboId);
    if (function == nullptr) {
        return;
    }
    const QSignalBlocker blocker(function);
    function->clear();
    AddComboItem(function, UiLabelByKey(StringKey("OSD.Off1")), 0);
    AddComboItem(function, UiLabelByKey(StringKey("OSD.PICTURE.ON_6Segment")), 1);
    AddComboItem(function, UiLabelByKey(StringKey("OSD.PICTURE.ON_12Segment")), kTwelveSegmentFunction);
    function->setCurrentIndex(0);
}

void CSubColorMatchingCorrinPanel::FillTestPatternCombo()
{
    // Codes 1 to 6 follow the colour index plus one, with 0 for off. OnTestPatternChanged accepts
    // just this range, so a new row needs its check widened too.
    static constexpr OsdOption kPatterns[] = {
        {0, StringKey("OSD.Off1")},           {1, StringKey("Main.TestPatternRed")},
        {2, StringKey("Main.TestPatternGreen")}, {3, StringKey("Main.TestPatternBlue")},
        {4, StringKey("Main.TestPatternCyan")},  {5, StringKey("Main.TestPatternMagenta")},
        {6, StringKey("Main.TestPatternYellow")}};
    FillComboFromTable(ControlAs<QComboBox>(kTestPatternComboId), kPatterns);
}

// --- refresh -------------------------------------------------------------------------------

void CSubColorMatchingCorrinPanel::UpdateFromDevice()
{
    // The shared pointer keeps the display object alive for the whole refresh, even if another
    // display becomes current meanwhile.
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    // This test is what makes the unchecked AsPellar casts below valid for the current display.
    if (shared == nullptr || dynamic_cast<CPellarDisplayDevice*>(shared.get()) == nullptr) {
        return;
    }
    CopyCurrentInputAndPictureMode(GetEditDevice());
    if (GetModelGroup() != 4) {
        return;
    }
    // A refresh runs in three steps: enable everything, let the show methods disable what has no
    // known value, then let UpdateGroupEnabling lock whole groups. The last two only take away, so
    // enabling later would reopen controls they had closed.
    EnableControl(kFunctionComboId, true);
    EnableControl(kTestPatternComboId, true);
    EnableControl(kTransferId, true);
    EnableHsvGroup(true);
    EnableColorMatchingGroup(true);
    const CPellarDisplayDevice& current = AsPellar(*shared);
    if (IsTwelveSegmentLayout()) {
        ShowTwelveSegmentValues(current);
        UpdateGroupEnabling();
        return;
    }
    ShowSixSegmentValues(current);
    ShowColorMatchingValues(current);
    // Must stand between its neighbours: it reads the pattern list just refreshed and sets
    // m_testPatternShown, which UpdateGroupEnabling needs.
    ReportTestPattern();
    UpdateGroupEnabling();
}

void CSubColorMatchingCorrinPanel::EnableHsvGroup(bool enable)
{
    for (const auto& colour : kHsvEditIds) {
        for (int id : colour) {
            EnableControl(id, enable);
        }
    }
    for (int id : kHsvResetIds) {
        EnableControl(id, enable);
    }
}

void CSubColorMatchingCorrinPanel::EnableColorMatchingGroup(bool enable)
{
    for (const auto& colour : kColorMatchingEditIds) {
        for (int id : colour) {
            EnableControl(id, enable);
        }
    }
    for (int id : kColorMatchingResetIds) {
        EnableControl(id, enable);
    }
}

void CSubColorMatchingCorrinPanel::ShowCombo(const CPellarDisplayDevice& current, const QWidget* focus, int id,
                                             ComponentReader read)
{
    // The focused list is skipped so that a refresh does not change the selection under the user's
    // hands.
    auto* combo = ControlAs<QComboBox>(id);
    if (combo != nullptr && combo != focus) {
        // A list has one value per display object, so the reader shared with the grids gets 0, 0
        // as colour and component and its readers ignore both.
        ShowBoundComboValue(combo, &current, [read](const CDisplayDevice& device) { return read(AsPellar(device), 0, 0); });
    }
}

void CSubColorMatchingCorrinPanel::ShowGrid(const CPellarDisplayDevice& current, const QWidget* focus,
                                            const EditIdGrid& ids, ComponentReader read)
{
    // Each edit is decided separately: one cell without a known value is disabled while its
    // neighbours stay usable, and the focused edit keeps what the user is typing.
    for (int c = 0; c < 6; ++c) {
        for (int k = 0; k < 3; ++k) {
            CEditEx* edit = Edit(ids[static_cast<size_t>(c)][static_cast<size_t>(k)]);
            if (edit != nullptr && edit != focus) {
                ShowBoundEditValue(edit, &current,
                                   [read, c, k](const CDisplayDevice& device) { return read(AsPellar(device), c, k); });
            }
        }
    }
}

namespace {

std::optional<int> FunctionOf(const CPellarDisplayDevice& device, int, int)
{
    return device.GetColorMatchingFunction();
}

}  // namespace

void CSubColorMatchingCorrinPanel::ShowSixSegmentValues(const CPellarDisplayDevice& current)
{
    // The edit copy must stand on the same input and picture mode as the display before the two
    // are compared, or its pending values would be looked up for another mode.
    CopyCurrentInputAndPictureMode(GetEditDevice());
    // The completion thread writes the cached values meanwhile.
    const auto lock = current.Lock();
    const QWidget* focus = GetFocusAcrossThreads();
    ShowCombo(current, focus, kFunctionComboId, FunctionOf);
    ShowGrid(current, focus, kHsvEditIds,
             [](const CPellarDisplayDevice& device, int c, int k) { return device.Get6SegmentColorValue(c, k); });
}

void CSubColorMatchingCorrinPanel::ShowColorMatchingValues(const CPellarDisplayDevice& current)
{
    // Held over the list and the grid together, so that all values shown come from one state of
    // the display's cache.
    const auto lock = current.Lock();
    const QWidget* focus = GetFocusAcrossThreads();
    ShowCombo(current, focus, kTestPatternComboId,
              [](const CPellarDisplayDevice& device, int, int) { return device.GetColorMatchingTestPattern(); });
    ShowGrid(current, focus, kColorMatchingEditIds,
             [](const CPellarDisplayDevice& device, int c, int k) { return device.GetColorMatchingValue(c, k); });
}

void CSubColorMatchingCorrinPanel::ShowTwelveSegmentValues(const CPellarDisplayDevice& current)
{
    {
        // The inner block ends the lock before ShowSixSegmentValues takes it again for itself.
        const auto lock = current.Lock();
        const QWidget* focus = GetFocusAcrossThreads();
        ShowCombo(current, focus, kFunctionComboId, FunctionOf);
        // Reads the list that was refreshed one line above; the other order would choose the grid
        // values by the previous function.
        if (GetSelectedFunction() == kTwelveSegmentFunction) {
            // Upper grid: axes 0 to 5; lower grid: the intermediate axes 6 to 11.
            ShowGrid(current, focus, kHsvEditIds,
                     [](const CPellarDisplayDevice& device, int c, int k) { return device.Get12SegmentColorValue(c, k); });
            ShowGrid(current, focus, kColorMatchingEditIds, [](const CPellarDisplayDevice& device, int c, int k) {
                return device.Get12SegmentColorValue(6 + c, k);
            });
            return;
        }
    }
    // For off or six segments just the upper grid is refilled. The lower one keeps its old
    // numbers, but UpdateGroupEnabling disables it because the function index is not 2.
    ShowSixSegmentValues(current);
}

void CSubColorMatchingCorrinPanel::ReportTestPattern()
{
    m_testPatternShown = GetSelectedTestPattern() != 0;
    if (Owner() != nullptr) {
        // Sent: the sub-control panel locks its tabs and tells the main control panel before
        // this returns.
        CAppMessage message(WM_SUBPAGE_EDITED, m_testPatternShown ? WM_COLORMATCH_PATTERN_ON : WM_COLORMATCH_PATTERN_OFF,
                            0);
        // sendEvent delivers at once and does not take ownership, so the message can live on the
        // stack. Posting it instead would need a heap object.
        QCoreApplication::sendEvent(Owner(), &message);
    }
}

void CSubColorMatchingCorrinPanel::UpdateGroupEnabling()
{
    if (GetModelGroup() != 4) {
        return;
    }
    const bool twelve = IsTwelveSegmentLayout();
    // The twelve-segment layout has no test pattern.
    const bool patternShown = !twelve && m_testPatternShown;
    // While a test pattern is shown or the six-colour group is locked, the function must not be
    // changed.
    if (patternShown || !m_sixSegmentEditing) {
        EnableControl(kFunctionComboId, false);
    }
    const auto* function = ControlAs<QComboBox>(kFunctionComboId);
    const int index = function != nullptr ? function->currentIndex() : -1;
    // Index 0 means off, so there is nothing to adjust. Index 1 leaves the upper grid open only
    // when no pattern is shown and editing is switched on. With index 2 the grid stays as the show
    // methods left it.
    if (index == 0 || (index == 1 && (patternShown || !m_sixSegmentEditing))) {
        EnableHsvGroup(false);
    }
    // The lower controls open by different conditions: in the twelve-segment layout by the
    // selected function, in the standard layout by the user's editing switch.
    const bool matchingOpen = twelve ? index == 2 : m_colorMatchingEditing;
    if (!matchingOpen) {
        EnableControl(kTestPatternComboId, false);
        EnableControl(kTransferId, false);
        EnableColorMatchingGroup(false);
    }
}

// --- changes -------------------------------------------------------------------------------

void CSubColorMatchingCorrinPanel::OnEditValueChanged(ControlBinding* binding, CEditEx* edit)
{
    if (binding == nullptr || edit == nullptr) {
        return;
    }
    CDisplayDevice* editCopy = GetEditDevice();
    CopyCurrentInputAndPictureMode(editCopy);
    // A fresh object carries this one change. Handing over the edit copy itself would queue every
    // other pending value again.
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(*editCopy);
    CopyCurrentInputAndPictureMode(settings.get());
    // A disabled edit stands for a value that is unknown or locked, so its number is not stored.
    if (edit->isEnabled()) {
        const int value = binding->backConverter(edit->GetFloatValue());
        // Both objects get the value: the settings object for an immediate transfer, the edit copy
        // so that a refresh shows the new value and a manual transfer can send it later. For a
        // trigger the setter performs the reset on both.
        binding->setter(*settings, value);
        binding->setter(*editCopy, value);
    }
    ApplyEditedSettings(Commands(), settings.get());
}

void CSubColorMatchingCorrinPanel::OnFunctionChanged()
{
    const int value = GetSelectedFunction();
    CommitChange(
        [value](CDisplayDevice& device) {
            // With nothing selected the value is -1, and neither object is changed.
            if (value >= 0 && value <= kTwelveSegmentFunction) {
                AsPellar(device).SetColorMatchingFunction(value);
            }
        },
        true);
    // The function decides which values the grids show and which controls are open, so the whole
    // page is refreshed. The edit copy comes first there, so the new choice counts before the
    // display has answered.
    UpdateFromDevice();
}

void CSubColorMatchingCorrinPanel::OnTestPatternChanged()
{
    const int pattern = GetSelectedTestPattern();
    // The pattern is held per display: the edit copy's input and picture mode stay as they are.
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(EditCopy());
    CopyCurrentInputAndPictureMode(settings.get());
    if (pattern >= 0 && pattern <= 6) {
        AsPellar(*settings).SetColorMatchingTestPattern(pattern);
        EditCopy().SetColorMatchingTestPattern(pattern);
    }
    ApplyEditedSettings(Commands(), settings.get());
    // The refresh also reports the new pattern to the owner and locks or unlocks the function list
    // and the upper grid to match.
    UpdateFromDevice();
}

void CSubColorMatchingCorrinPanel::OnMultiTransfer()
{
    // Read once before the loop, so every checked display gets the same pattern. Afterwards the
    // pattern alone is removed from the edit copy; other pending values stay.
    const int pattern = GetSelectedTestPattern();
    TransferToCheckedDisplays(
        "Click Transfer Color Matching Test Pattern",
        [pattern](CDisplayDevice& display) { theDisplayCommandControlPellar.SetColorMatchingTestPattern(&display, pattern); },
        [](CDisplayDevice& editCopy) { AsPellar(editCopy).ClearColorMatchingTestPattern(); });
}

// --- resets and editing switches -----------------------------------------------------------

void CSubColorMatchingCorrinPanel::OnResetColor(int buttonId)
{
    const auto found = std::find(kResetButtonIds.begin(), kResetButtonIds.end(), buttonId);
    if (found == kResetButtonIds.end()) {
        return;
    }
    // The slot indexes the trigger and log tables, and the device counts resets from 1. Slots 0 to
    // 5 are the upper grid and 6 to 11 the lower one, so the order of kResetButtonIds must match.
    const size_t slot = static_cast<size_t>(found - kResetButtonIds.begin());
    const int index = static_cast<int>(slot) + 1;
    std::array<int, 3> ids{};
    std::array<int, 3> shown{};
    // The upper edits all go back to 0, which "shown" already holds.
    if (index <= 6) {
        ids = kHsvEditIds[slot];
    } else {
        const size_t colour = slot - 6;
        ids = kColorMatchingEditIds[colour];
        const int neutral = IsTwelveSegmentLayout() ? 0 : kNeutral;
        for (size_t k = 0; k < 3; ++k) {
            // Slot 9 is cyan in the lower grid: the standard layout shows 0, kNeutral, kNeutral
            // for red, green and blue. In the twelve-segment layout all three become 0.
            shown[k] = kPrimaryComponents[colour][k] ? neutral : 0;
        }
    }
    for (size_t k = 0; k < 3; ++k) {
        if (CEditEx* edit = Edit(ids[k])) {
            // The numbers are set silently, since the reset itself is sent through the trigger.
            // With notification each click would also store three separate values.
            edit->SetValue(static_cast<float>(shown[k]), 0);
        }
    }
    if (CEditEx* trigger = Edit(kTriggerEditIds[slot])) {
        // Setting the same text again would not count as a change: the trigger is cleared first
        // (silently), so every click re-arms its delay.
        trigger->SetValue(0.0F, 0);
        // This time the change is notified. It reaches OnEditValueChanged, whose setter passes the
        // index to ResetColorByIndex for the settings object and the edit copy.
        trigger->SetValue(static_cast<float>(index), 1);
    }
    LogAction(kResetLogTexts[slot], {}, __FILE__, __LINE__);
}

void CSubColorMatchingCorrinPanel::ResetColorByIndex(CPellarDisplayDevice& device, int index) const
{
    // The function is read when the trigger's change is handled, so it decides how the index is
    // understood at that moment.
    if (GetSelectedFunction() == kTwelveSegmentFunction) {
        if (index >= 1 && index <= 12) {
            // Component 3 lies beyond the rows 0 to 2 of the grids and stands for the reset of the
            // whole axis. Index 8, the second lower button, resets axis 7, greenish yellow.
            device.Set12SegmentColorValue(index - 1, 3, 0);
        }
        return;
    }
    device.ResetColorMatchingColor(index);
}

void CSubColorMatchingCorrinPanel::OnEnableEditingClicked()
{
    CPellarDisplayDevice& editCopy = EditCopy();
    // The question is needed only while edits wait for a manual transfer. With AutoTransfer on
    // they have been handed over as they were made.
    if (editCopy.HasAnySettings() && AutoTransfer.load() == 0) {
        if (MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"),
                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // The clicked box has already changed when the handler runs, so both are set back from
            // the members, which still hold the state before the click.
            SetChecked(kSixSegmentEnableId, m_sixSegmentEditing);
            SetChecked(kColorMatchingEnableId, m_colorMatchingEditing);
            return;
        }
        // Only the picture settings go: the display's colour-matching values and the test
        // pattern the edit copy holds stay.
        CopyCurrentInputAndPictureMode(&editCopy);
        // The values are saved before ClearPictureSettings and written back after it. They lie row
        // by row at c * 3 + k, so the green part of cyan (c = 3, k = 1) is entry 10.
        std::array<std::optional<int>, CPellarDisplayDevice::kColorMatchingValueCount> kept{};
        for (int c = 0; c < 6; ++c) {
            for (int k = 0; k < 3; ++k) {
                kept[static_cast<size_t>(c * 3 + k)] = editCopy.GetColorMatchingValue(c, k);
            }
        }
        const std::optional<int> pattern = editCopy.GetColorMatchingTestPattern();
        editCopy.ClearPictureSettings();
        for (int c = 0; c < 6; ++c) {
            for (int k = 0; k < 3; ++k) {
                // Entries that were unknown stay unknown. Writing a default for them would turn
                // values the user never touched into pending changes.
                if (const std::optional<int> value = kept[static_cast<size_t>(c * 3 + k)]) {
                    editCopy.SetColorMatchingValue(c, k, *value);
                }
            }
        }
        if (pattern) {
            editCopy.SetColorMatchingTestPattern(*pattern);
        }
    }
    // From here the click counts as accepted. The members must be updated before the refresh,
    // because UpdateGroupEnabling locks the groups by them.
    ReadCheckBoxes();
    UpdateFromDevice();
}
