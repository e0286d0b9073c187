/*
 * Offers a check box for each input the connected model has and passes the codes of the ticked
 * ones to the adjustment. The constructor creates every possible box hidden; OnInitDialog then
 * shows the model's own boxes, words them for its input family and restores the ticks. The ticks
 * live twice, in the boxes and in m_checks, which runs parallel to kBoxIds, so an index into one
 * is valid in the other. Clicks refresh m_checks and the Next button, and OnWizardNext reads the
 * boxes once more before it translates them through m_inputMap.
 */
#include "view/autoadjust/autoadjustcopysettingpanel.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/textsubstitution.h"
#include "app/valuenames.h"
#include "model/autoadjustment.h"
#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/common/dialogtemplate.h"
#include "view/common/uitext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

#include <utility>

namespace {

// Runs during static initialisation, so the template is registered without a call from elsewhere.
const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(
        DialogTemplate{.id = CAutoAdjustCopySettingPanel::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

constexpr const char* kSource = "view/autoadjustcopysettingpanel";

// Control ids of the check boxes, not input codes; RowOfModel pairs the two.
enum Box : int {
    HDMI = 1353, DVI = 1354, PC = 1355, DVDHD = 1356, VIDEO = 1357, DP = 1362, VELTRUNK = 1363, DVI2 = 1364,
    COMPONENT = 1366, USB = 1365, USB2 = 1369, HDMI2 = 1367, SDI = 1368, QUARNET = 1370, CASTBRIDGE = 1371,
};

using Row = std::vector<std::pair<int, int>>;

// The boxes of the model's input family in stacking order, each with its input code.
Row RowOfModel()
{
    const int type = ModelType.load();
    // Tested before the family because OnInitDialog handles these two types inside family 0, whose
    // row below has neither HDMI2 nor DP.
    if (type == 33 || type == 34) {
        return {{HDMI, 4}, {HDMI2, 7}, {DP, 9}, {DVI, 5}, {DVDHD, 2}, {VIDEO, 1}, {PC, 3}};
    }
    // The same box stands for a different code in each family: HDMI is 4 in family 0, 100 in
    // family 1 and 200 in family 2. A code therefore means nothing without the row it came from.
    switch (GetInputFamily()) {
    case 0:
        return {{HDMI, 4}, {DVI, 5}, {PC, 3}, {DVDHD, 2}, {VIDEO, 1}};
    case 1:
        return {{HDMI, 100}, {DP, 101}, {VELTRUNK, 102}, {DVI, 103}, {DVI2, 104}, {PC, 105}, {COMPONENT, 106}, {VIDEO, 107}, {USB, 108}};
    case 2:
        return {{HDMI, 200}, {HDMI2, 201}, {DVI, 202}, {PC, 203}, {VIDEO, 204}, {USB, 205}};
    case 3:
        return {{HDMI, 300}, {HDMI2, 301}, {DVI, 302}, {PC, 303}, {COMPONENT, 304}, {VIDEO, 305}, {USB, 306}};
    case 4:
        return {{HDMI, 400}, {HDMI2, 401}, {VELTRUNK, 402}, {DVI, 403}, {PC, 404}, {COMPONENT, 405}, {VIDEO, 406}, {USB, 407}};
    case 6:
        return {{HDMI, 500}, {HDMI2, 501}, {SDI, 502}, {DVI, 503}, {PC, 504}, {COMPONENT, 505}, {VIDEO, 506}, {USB, 507}};
    case 7:
        return {{QUARNET, 600}, {HDMI, 601}, {HDMI2, 602}, {DVI, 603}, {PC, 604}, {COMPONENT, 605}, {VIDEO, 606}, {USB, 607}};
    case 11:
        return {{HDMI, 700}, {HDMI2, 701}, {VELTRUNK, 702}, {DVI, 703}, {PC, 704}, {VIDEO, 705}, {USB, 706}, {USB2, 707}};
    case 12:
        return {{HDMI, 800}, {HDMI2, 801}, {DVI, 802}, {PC, 803}, {VIDEO, 804}, {USB, 805}, {USB2, 806}};
    case 13:
        return {{HDMI, 900}, {HDMI2, 901}, {DP, 902}, {VELTRUNK, 903}, {DVI, 904}, {QUARNET, 905}, {PC, 906}, {USB, 907}, {USB2, 908}};
    case 14:
        return {{HDMI, 920}, {HDMI2, 921}, {DP, 922}, {VELTRUNK, 923}, {DVI, 924}, {QUARNET, 925}, {PC, 926}, {CASTBRIDGE, 927}, {USB, 928}, {USB2, 929}};
    case 15:
        return {{HDMI, 940}, {DP, 941}, {VELTRUNK, 942}, {DVI, 943}, {DVI2, 944}, {PC, 945}, {USB, 946}};
    case 16:
        return {{HDMI, 960}, {HDMI2, 961}, {DP, 962}, {VELTRUNK, 963}, {DVI, 964}, {QUARNET, 965}, {CASTBRIDGE, 966}, {USB, 967}, {USB2, 968}};
    default:
        // An unknown family gets no boxes and an empty map, so OnWizardNext passes on an empty
        // list.
        return {};
    }
}

}  // namespace

CAutoAdjustCopySettingPanel::CAutoAdjustCopySettingPanel(int step, CAutoAdjustment* adjustment, CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), m_adjustment(adjustment)
{
    (void)kTemplateRegistered;
    // Index 1 is the DVI box, as OnDviClicked shows. The tick is only noted here and reaches the
    // box in OnInitDialog.
    if (IsFirstGenerationSeries()) {
        m_checks[1] = 1;
    }
    for (int id : {1340, 1358, 1341}) {
        auto* label = new QLabel(this);
        label->setWordWrap(true);
        SetControlId(label, id);
    }
    for (size_t i = 0; i < kBoxIds.size(); ++i) {
        auto* box = new QCheckBox(this);
        SetControlId(box, kBoxIds[i]);
        box->hide();
        // Copied for the lambda, which runs long after the loop. The clicked signal comes from
        // user clicks and not from setChecked, so ticking boxes in code does not re-enter these
        // handlers.
        const int id = kBoxIds[i];
        connect(box, &QCheckBox::clicked, this, [this, id] {
            if (id == kDviId) {
                OnDviClicked();
            } else {
                UpdateNextState();
            }
        });
    }
    SetControlId(new QGroupBox(this), 1361);
    for (int id : {1359, 1388, 1389, 1390, 1391, 1392, 1162, 1115, 1360, 1332, 1109}) {
        SetControlId(new QLabel(this), id);
    }
}

QCheckBox* CAutoAdjustCopySettingPanel::Box(int id) const
{
    return GetDlgItemAs<QCheckBox>(id);
}

bool CAutoAdjustCopySettingPanel::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    PlaceControlDlu(*this, 1340, 7, 4, 300, 10);
    PlaceControlDlu(*this, 1358, 7, 18, 300, 20);
    PlaceControlDlu(*this, 1341, 7, 40, 300, 20);
    PlaceControlDlu(*this, 1361, 160, 64, 150, 100);
    PlaceControlDlu(*this, 1359, 166, 72, 140, 10);
    // Each pair is a bullet and its remark text. The rows are 14 dialog units apart, at 86, 100,
    // 114, 128 and 142.
    const int lines[5][2] = {{1388, 1162}, {1389, 1115}, {1390, 1360}, {1391, 1332}, {1392, 1109}};
    for (int i = 0; i < 5; ++i) {
        PlaceControlDlu(*this, lines[i][0], 168, 86 + i * 14, 8, 10);
        PlaceControlDlu(*this, lines[i][1], 178, 86 + i * 14, 128, 10);
        GetDlgItemAs<QLabel>(lines[i][0])->setText(QStringLiteral("\u2022"));
    }
    BuildInputMap();
    QFont underlined = GetDlgItem(1359)->font();
    underlined.setUnderline(true);
    GetDlgItem(1359)->setFont(underlined);

    const std::pair<int, const char*> common[] = {
        {1340, "AutoAdjust.CopySetting.Title"}, {1341, "AutoAdjust.CopySetting.Message2"},
        {1353, "AutoAdjust.CopySetting.HDMI"}, {1355, "AutoAdjust.CopySetting.PC"},
        {1356, "AutoAdjust.CopySetting.DVDHD"}, {1357, "AutoAdjust.CopySetting.VIDEO"},
        {1362, "AutoAdjust.CopySetting.DisplayPort"}, {1363, "AutoAdjust.CopySetting.Veltrunk"},
        {1364, "AutoAdjust.CopySetting.DVI2"}, {1366, "AutoAdjust.CopySetting.Component"},
        {1365, "AutoAdjust.CopySetting.USBDisplay"}, {1369, "AutoAdjust.CopySetting.USBDisplay2"},
        {1359, "AutoAdjust.CopySetting.RemarkMessage"}, {1115, "AutoAdjust.CopySetting.RemarkColorTemp"},
        {1332, "AutoAdjust.CopySetting.RemarkGamma"}, {1109, "AutoAdjust.CopySetting.RemarkBlackLevel"},
        {1367, "AutoAdjust.CopySetting.HDMI2"}, {1368, "AutoAdjust.CopySetting.SDI1"},
        {1370, "AutoAdjust.CopySetting.QN1"}, {1371, "AutoAdjust.CopySetting.Network1"}};
    for (const auto& [id, key] : common) {
        SetItemTextByKey(id, key);
    }
    // From here on the family's wording replaces some of the common texts, so this must stay after
    // the loop above. For type 33, for example, box 1353 is first named HDMI and then HDMI1.
    const int type = ModelType.load();
    const int family = GetInputFamily();
    if (family == 0) {
        SetItemTextByKey(1358, "AutoAdjust.CopySetting.Orvel_Message1");
        SetItemTextByKey(1354, "AutoAdjust.CopySetting.Orvel_DVI1");
        SetItemTextByKey(1162, "AutoAdjust.CopySetting.Orvel_RemarkBrightness");
        SetItemTextByKey(1360, "AutoAdjust.CopySetting.Orvel_RemarkWhiteBalance");
        if (type == 33 || type == 34) {
            SetItemTextByKey(1353, "AutoAdjust.CopySetting.HDMI1");
            SetItemTextByKey(1356, "AutoAdjust.CopySetting.Component");
            SetItemTextByKey(1162, "AutoAdjust.CopySetting.Pellar_RemarkBrightness");
        }
    } else if (family == 1 || family == 15 || family == 2 || family == 3 || family == 4 || family == 6 || family == 7 ||
               family == 11 || family == 12 || family == 13 || family == 14 || family == 16) {
        SetItemTextByKey(1358, "AutoAdjust.CopySetting.Pellar_Message1");
        // These two families have a second DVI box and a single HDMI box, so DVI gets the numbered
        // name. The other families in this branch have two HDMI boxes and one DVI box, so there
        // HDMI is numbered instead. A new family has to be worded to match its row in RowOfModel.
        if (family == 1 || family == 15) {
            SetItemTextByKey(1354, "AutoAdjust.CopySetting.Pellar_DVI1");
        } else {
            SetItemTextByKey(1353, "AutoAdjust.CopySetting.HDMI1");
            SetItemTextByKey(1354, "AutoAdjust.CopySetting.DVI");
        }
        // These families show the 1370 box under the slot name; family 7 also has that box but
        // keeps the common text.
        if (family == 13 || family == 14 || family == 16) {
            SetItemTextByKey(1370, "AutoAdjust.CopySetting.SLOT");
        }
        if (family == 14) {
            SetItemTextByKey(1371, "AutoAdjust.CopySetting.Network1");
        }
        SetItemTextByKey(1162, "AutoAdjust.CopySetting.Pellar_RemarkBrightness");
        SetItemTextByKey(1360, "AutoAdjust.CopySetting.Pellar_RemarkWhiteBalance");
    }
    // The black level remark applies to types 1 to 3 only. It is the bottom row, so hiding it
    // leaves no gap in the list.
    if (!(type >= 1 && type <= 3)) {
        GetDlgItem(1392)->hide();
        GetDlgItem(1109)->hide();
    }
    // Must come before UpdateNextState, which can read the boxes back into m_checks; boxes not yet
    // ticked would wipe the starting DVI tick.
    for (size_t i = 0; i < kBoxIds.size(); ++i) {
        Box(kBoxIds[i])->setChecked(m_checks[i] != 0);
    }
    UpdateNextState();
    return true;
}

void CAutoAdjustCopySettingPanel::BuildInputMap()
{
    m_inputMap.clear();
    const Row row = RowOfModel();
    for (size_t i = 0; i < row.size(); ++i) {
        QCheckBox* box = Box(row[i].first);
        // The position in the row sets the height in pixels: the third box (i = 2) sits at 127 +
        // 48 = 175. The scaled width and height are truncated, so a factor of 1.25 turns 122 into
        // 152.
        box->setGeometry(68, 127 + 24 * static_cast<int>(i), static_cast<int>(122 * DpiScaleX()),
                         static_cast<int>(16 * DpiScaleY()));
        box->show();
        m_inputMap[row[i].first] = row[i].second;
    }
}

void CAutoAdjustCopySettingPanel::ReadBoxes()
{
    for (size_t i = 0; i < kBoxIds.size(); ++i) {
        m_checks[i] = Box(kBoxIds[i])->isChecked() ? 1 : 0;
    }
}

void CAutoAdjustCopySettingPanel::UpdateNextState()
{
    // Before initialisation the boxes do not yet carry the ticks held in m_checks, so reading them
    // would lose those.
    if (IsInitialized()) {
        ReadBoxes();
    }
    // First-generation models need at least one ticked input to go on. On the others Next stays
    // active with nothing ticked, and an empty list is then a valid choice.
    if (IsFirstGenerationSeries()) {
        bool any = false;
        for (int check : m_checks) {
            any = any || check != 0;
        }
        SetNextActive(any);
    } else {
        SetNextActive(true);
    }
}

void CAutoAdjustCopySettingPanel::OnDviClicked()
{
    ReadBoxes();
    // Without a second DVI box the DVI tick cannot be removed: a click that clears it is undone at
    // once. isVisibleTo asks about the box relative to this page, so the answer does not depend on
    // whether the page itself is on screen.
    if (!Box(kDvi2Id)->isVisibleTo(this)) {
        m_checks[1] = 1;
        // The box has to be set as well as m_checks, because UpdateNextState reads the boxes
        // again.
        Box(kDviId)->setChecked(true);
    }
    UpdateNextState();
}

void CAutoAdjustCopySettingPanel::OnWizardEnter(bool& /*consent*/)
{
    SetWizardMessage(UiTextByKey("AutoAdjust.CopySetting.WizardMessage"));
}

// Leaves the consent flag alone, so this page never blocks the step itself; the state of the Next
// button is the only gate.
void CAutoAdjustCopySettingPanel::OnWizardNext(bool& /*consent*/)
{
    ReadBoxes();
    std::vector<int> inputs;
    std::string names;
    for (size_t i = 0; i < kBoxIds.size(); ++i) {
        const auto code = m_inputMap.find(kBoxIds[i]);
        // A tick counts only if the model's row contains the box. In family 2, ticks on HDMI and
        // USB yield the codes 200 and 205, while a tick on a box outside the row is dropped.
        if (m_checks[i] == 0 || code == m_inputMap.end()) {
            continue;
        }
        inputs.push_back(code->second);
        // The separator goes in front of every name but the first, so the logged text has no stray
        // colon at either end.
        if (!names.empty()) {
            names += ':';
        }
        names += GetInputName(code->second);
    }
    m_adjustment->SetCopyToInputs(inputs);
    LogAdjustmentDisplays(*m_adjustment, 0, SubstituteText("Set Adjustment data copy setting %s", {names}), kSource,
                          __LINE__);
}
