/*
 * Tells the user, before the run is started, which gamma, colour temperature, black level and
 * picture mode the displays will have. On entry ReadFinishStates asks the displays for what the
 * notice depends on, and the text builders then combine those answers with the target held by
 * CAutoAdjustment. The answers are remembered in m_asked and are asked for again only when the
 * displays or the target change; a cancelled question sends the wizard back a page. Codes become
 * words through tables that pair a UI text key with a fallback.
 */
#include "view/autoadjust/autoadjustnotify.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/textsubstitution.h"
#include "app/valuenames.h"
#include "model/displaydevice.h"
#include "model/displayinfovalues.h"
#include "model/autoadjustment.h"
#include "model/command/wallreader.h"
#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/common/dialogtemplate.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/autoadjust/wizarddialog.h"

#include <QLabel>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAutoAdjustNotify::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

// One row of a code-to-text table. Several codes may share a text, as 4 and 257 both do for gamma
// 2.2.
struct KeyedText {
    int code;
    const char* key;  // null: the fallback only
    const char* fallback;
};

constexpr KeyedText kGammaTexts[] = {
    {1, "OSD.PICTURE.GAMMANATIVE", "_Native"}, {260, "OSD.PICTURE.GAMMANATIVE", "_Native"},
    {4, "OSD.PICTURE.GAMMA22", "_2.2"},        {257, "OSD.PICTURE.GAMMA22", "_2.2"},
    {7, "OSD.PICTURE.GAMMAS", "_S Gamma"},     {8, "OSD.PICTURE.GAMMA24", "_2.4"},
    {258, "OSD.PICTURE.GAMMA24", "_2.4"},      {256, "OSD.PICTURE.GAMMA20", "2.0"},
    {259, "OSD.PICTURE.GAMMA26", "_2.6"},      {9, nullptr, "0"},
    {10, nullptr, "1"},                        {11, nullptr, "2"},
    {12, nullptr, "3"},                        {13, nullptr, "4"},
};

constexpr KeyedText kColorTemperatureTexts[] = {
    {0, "OSD.PICTURE.TEMPUSER", "_User"},         {1, "OSD.PICTURE.TEMP3000K", "_3000K"},
    {2, "OSD.PICTURE.TEMP4000K", "_4000K"},       {257, "OSD.PICTURE.TEMP4000K", "_4000K"},
    {3, "OSD.PICTURE.TEMP5000K", "_5000K"},       {258, "OSD.PICTURE.TEMP5000K", "_5000K"},
    {4, "OSD.PICTURE.TEMP6500K", "_6500K"},       {259, "OSD.PICTURE.TEMP6500K", "_6500K"},
    {5, "OSD.PICTURE.TEMP7500K", "_7500K"},       {260, "OSD.PICTURE.TEMP7500K", "_7500K"},
    {6, "OSD.PICTURE.TEMP9300K", "_9300K"},       {261, "OSD.PICTURE.TEMP9300K", "_9300K"},
    {7, "OSD.PICTURE.TEMP10000K", "_10000K"},     {8, "OSD.PICTURE.TEMPNATIVE", "_Native"},
    {263, "OSD.PICTURE.TEMPNATIVE", "_Native"},   {9, "OSD.PICTURE.Tint_Custom", "_Custom"},
    {10, "OSD.PICTURE.Tint_Cool", "_Cool"},       {11, "OSD.PICTURE.Tint_Normal", "_Normal"},
    {12, "OSD.PICTURE.Tint_Warm", "_Warm"},       {256, "OSD.PICTURE.TEMP3200K", "_3200K"},
    {262, "OSD.PICTURE.TEMP10700K", "_10700K"},   {264, "OSD.PICTURE.TEMPUSER1", "_User1"},
    {265, "OSD.PICTURE.TEMPUSER2", "_User2"},
};

// The second generation's picture modes as its own pages name them.
constexpr KeyedText kPictureModeTexts[] = {
    {100, "OSD.PICTURETYPE.STANDERD", "STANDARD"}, {101, "OSD.PICTURETYPE.DINAMIC", "DYNAMIC"},
    {102, "OSD.PICTURETYPE.CINEMA", "CINEMA"},     {200, "OSD.PICTURETYPE.STANDERD", "STANDARD"},
    {201, "OSD.PICTURETYPE.DINAMIC", "DYNAMIC"},   {202, "OSD.PICTURETYPE.CINEMA", "CINEMA"},
    {300, "OSD.PICTURETYPE.SIG1", "SIG1"},         {301, "OSD.PICTURETYPE.SIG2", "SIG2"},
    {302, "OSD.PICTURETYPE.STANDERD", "STANDARD"}, {303, "OSD.PICTURETYPE.SURVEILLANCE", "SURVEILLANCE"},
    {304, "OSD.PICTURETYPE.GRAPHIC", "GRAPHIC"},   {305, "OSD.PICTURETYPE.DICOM", "DICOM"},
};

// Falls back both when there is no key and when the key has no text, so a missing translation
// still shows something readable.
QString TextOrFallback(const char* key, const char* fallback)
{
    const QString text = key != nullptr ? UiTextByKey(key) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// Returns an empty string for a code without a row, which PictureModeText uses to try another
// source. The first matching row wins.
template <size_t N>
QString LookUp(const KeyedText (&table)[N], int code)
{
    for (const KeyedText& row : table) {
        if (row.code == code) {
            return TextOrFallback(row.key, row.fallback);
        }
    }
    return QString();
}

bool IsOrvelModel()
{
    const int type = ModelType.load();
    return type >= 1 && type <= 3;
}

// The key's text with its "%s" filled in order; a text without a second "%s" leaves out the second.
QString Substituted(const char* key, const QString& first, const QString& second = QString())
{
    const std::string one = first.toStdString();
    const std::string two = second.toStdString();
    // Both values are passed even when the second is empty.
    return QString::fromStdString(SubstituteText(UiTextByKey(key).toStdString(), {one, two}));
}

// The texts of several displays, each once, in display order.
void AddOnce(std::vector<QString>& texts, const QString& text)
{
    // A linear search keeps the order of first appearance, which a sorted set would lose: three
    // displays giving A, B, A leave A, B.
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
        texts.push_back(text);
    }
}

QString Joined(const std::vector<QString>& texts, const QString& separator)
{
    QString joined;
    for (const QString& text : texts) {
        // The separator goes in once there is text before it, so leading empty entries leave no
        // stray separator.
        joined += (joined.isEmpty() ? QString() : separator) + text;
    }
    return joined;
}

}  // namespace

CAutoAdjustNotify::CAutoAdjustNotify(int step, CAutoAdjustment* adjustment, CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), m_adjustment(adjustment)
{
    (void)kTemplateRegistered;
    // The labels are created without text; OnInitDialog sets the fixed captions and OnWizardEnter
    // the values.
    for (int id : {1340, 1058, 1341, 1332, 1115, 1109, kPictureModeLabelId, 1421, 1420, 1419, kPictureModeEqualsId,
                   1375, 1376, 1377, kPictureModeId}) {
        auto* label = new QLabel(this);
        label->setWordWrap(id == 1058 || id == 1341 || id == 1376 || id == kPictureModeId);
        // The rows' texts start on one line with their names, also where a field has room for two.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        SetControlId(label, id);
    }
}

bool CAutoAdjustNotify::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    PlaceControlDlu(*this, 1340, 7, 4, 300, 10);
    PlaceControlDlu(*this, 1058, 7, 20, 300, 20);
    PlaceControlDlu(*this, 1341, 7, 42, 300, 20);
    const int rows[4][3] = {{1332, 1421, 1375},
                            {1115, 1420, 1376},
                            {1109, 1419, 1377},
                            {kPictureModeLabelId, kPictureModeEqualsId, kPictureModeId}};
    // The colour temperature may name the presets the run changes: two lines of room. The
    // picture mode, which only the second generation's end changes, takes the black level's
    // place, which only the first generation shows, with the rest of the page: it says what the
    // end resets, for displays in different modes, and names displays left switched.
    const int top[4] = {66, 80, 106, 106};
    const int height[4] = {10, 22, 10, 74};
    for (int r = 0; r < 4; ++r) {
        PlaceControlDlu(*this, rows[r][0], 30, top[r], 90, 10);
        PlaceControlDlu(*this, rows[r][1], 124, top[r], 10, 10);
        PlaceControlDlu(*this, rows[r][2], 138, top[r], 170, height[r]);
        // Gamma and colour temperature are shown for all models. Black level depends on the model
        // type and picture mode on the command set, and each hidden row loses its name, equals
        // sign and value together.
        const bool shown = r < 2 || (r == 2 ? IsOrvelModel() : !UsesBinaryCommandSet());
        if (!shown) {
            for (int id : rows[r]) {
                GetDlgItem(id)->hide();
            }
        }
    }
    for (int id : {1421, 1420, 1419, kPictureModeEqualsId}) {
        GetDlgItemAs<QLabel>(id)->setText(QStringLiteral("="));
    }
    const int type = ModelType.load();
    SetItemTextByKey(1340, "AutoAdjust.Notify.Title");
    SetItemTextByKey(1058, "AutoAdjust.Notify.Message1");
    // Types 33 and 34 take this wording too, though IsOrvelModel excludes them and their black
    // level row stays hidden.
    SetItemTextByKey(1341, (type >= 1 && type <= 3) || type == 33 || type == 34 ? "AutoAdjust.Notify.Orvel_Message2"
                                                                                   : "AutoAdjust.Notify.Pellar_Message2");
    SetItemTextByKey(1332, "AutoAdjust.Notify.Gamma");
    SetItemTextByKey(1115, "AutoAdjust.Notify.ColorTemp");
    SetItemTextByKey(1109, "AutoAdjust.Notify.BlackLevel");
    SetItemTextByKey(kPictureModeLabelId, "AutoAdjust.Notify.PictureMode");
    return true;
}

QString CAutoAdjustNotify::GammaText(int gammaCode) const
{
    // With a target display the gamma is described as that display's own setting, and the code
    // passed in is not used.
    if (m_adjustment->GetTargetDisplay() != nullptr) {
        return TextOrFallback("AutoAdjust.Notify.SettingOfTargetDisplay", "**");
    }
    return LookUp(kGammaTexts, gammaCode);
}

QString CAutoAdjustNotify::ColorTemperatureText(int code)
{
    return LookUp(kColorTemperatureTexts, code);
}

QString CAutoAdjustNotify::PictureModeText(int code)
{
    const QString text = LookUp(kPictureModeTexts, code);
    // A code absent from the table gets the general name of the mode instead.
    return text.isEmpty() ? QString::fromStdString(GetPictureModeName(code)) : text;
}

// Gives the target's name alone when all displays end in it; otherwise lists the different end
// temperatures and adds the target. With target 4 and displays ending in 4 and 8, the list holds
// the texts for 6500K and Native, followed by 6500K as the target.
QString CAutoAdjustNotify::SetColorTemperatureText() const
{
    const int target = m_adjustment->GetTarget().colorTemperature;
    const QString targetName = ColorTemperatureText(target);
    // The names of the colour temperatures the displays end in, each once, in display order.
    std::vector<QString> ends;
    bool targetOverwritten = false;
    for (CDisplayDevice* display : m_adjustment->GetSelectedDisplays()) {
        if (display == nullptr) {
            continue;
        }
        // Every display but the target display starts the run in the target's colour temperature
        // with the target's white balance.
        targetOverwritten = targetOverwritten || display != m_adjustment->GetTargetDisplay();
        // No value means different things: with the binary command set the display counts as
        // ending in the target's temperature, otherwise the text says it is not known.
        const std::optional<int> end = m_adjustment->FinishColorTemperature(*display);
        AddOnce(ends, end                      ? ColorTemperatureText(*end)
                      : UsesBinaryCommandSet() ? targetName
                                               : UiTextByKey("AutoAdjust.Notify.ColorTempNotKnown"));
    }
    // The comparison is between names, so different codes with the same text, such as 4 and 259,
    // count as one temperature.
    if (ends.empty() || ends == std::vector<QString>{targetName}) {
        return targetName;
    }
    return Substituted(targetOverwritten ? "AutoAdjust.Notify.ColorTempFactoryReplacedAndTarget"
                                         : "AutoAdjust.Notify.ColorTempFactoryReplaced",
                       Joined(ends, QStringLiteral(", ")), targetName);
}

// Builds one sentence for each different outcome and names individual displays just where one was
// left switched. It relies on the states gathered by ReadFinishStates.
QString CAutoAdjustNotify::SetPictureModeText() const
{
    std::vector<QString> texts;
    std::vector<QString> left;
    for (CDisplayDevice* display : m_adjustment->GetSelectedDisplays()) {
        if (display == nullptr) {
            continue;
        }
        const AdjustmentFinish finish = m_adjustment->GetFinishState(display);
        if (finish.leftSwitchedInput && finish.shownMode) {
            // Named in a save's words for a display left so.
            const char* input = GetInputText(*finish.leftSwitchedInput);
            const QString what = QStringLiteral("PictureMode=") + PictureModeText(*finish.shownMode) + QStringLiteral(" (") +
                                 (input != nullptr ? QString::fromUtf8(input) : QString::number(*finish.leftSwitchedInput)) +
                                 QStringLiteral(")");
            left.push_back(QString::fromStdString(CAutoAdjustment::FormatDisplayLabel(*display)) + QStringLiteral(": ") +
                           Substituted("Save.LeftSwitched", what));
        }
        // Both modes are needed to say whether something changes. A display left switched can
        // reach this too, and then adds to both lists.
        if (!finish.shownMode || !finish.endMode) {
            AddOnce(texts, UiTextByKey("AutoAdjust.Notify.PictureModeNotKnown"));
            continue;
        }
        const QString end = PictureModeText(*finish.endMode);
        // If a display shows 300 and ends in 302, the text gets STANDARD as its first value and
        // SIG1 as its second; equal modes give the "stays" wording. resetsShown picks the variant
        // that mentions the reset.
        if (*finish.endMode != *finish.shownMode) {
            AddOnce(texts, Substituted(finish.resetsShown ? "AutoAdjust.Notify.PictureModeChangesAfterReset"
                                                          : "AutoAdjust.Notify.PictureModeChanges",
                                       end, PictureModeText(*finish.shownMode)));
        } else {
            AddOnce(texts, Substituted(finish.resetsShown ? "AutoAdjust.Notify.PictureModeStaysReset"
                                                          : "AutoAdjust.Notify.PictureModeStays",
                                       end));
        }
    }
    // Displays left switched come last, after the shared outcomes, and are not merged because each
    // names its display.
    texts.insert(texts.end(), left.begin(), left.end());
    return Joined(texts, QStringLiteral("; "));
}

// Returns false when the question was cancelled. With the binary command set nothing is asked and
// the answer is true at once.
bool CAutoAdjustNotify::ReadFinishStates()
{
    if (UsesBinaryCommandSet()) {
        return true;
    }
    CAutoAdjustment* adjustment = m_adjustment;
    // Serves as the key of the remembered answers: the displays in order, the target display and
    // its colour temperature. A change in any of them means asking again.
    Asked asked{.displays = {},
                .targetDisplay = adjustment->GetTargetDisplay(),
                .targetColorTemperature = adjustment->GetTarget().colorTemperature};
    for (CDisplayDevice* display : adjustment->GetSelectedDisplays()) {
        if (display != nullptr) {
            asked.displays.push_back(display);
        }
    }
    // Each question switches displays to and fro: the answers hold for the whole wizard.
    if (m_asked == asked) {
        return true;
    }
    // Cleared before asking, so a cancelled question leaves no key behind and the next entry asks
    // afresh.
    m_asked.reset();
    // What each display holds now decides the notice: it is asked, never taken from defaults. The
    // displays answer side by side, as the wall's reads do.
    CWallReader reader;
    // The jobs refer to the reader on this stack frame, which must outlive the modal dialog. The
    // display list is captured by copy, so asked can be moved into m_asked later.
    CWaitDialog wait(this);
    wait.cancellable = 1;
    wait.cancelJob = [&reader](int) { reader.Cancel(); };
    wait.job = [&reader, adjustment, displays = asked.displays](int) {
        reader.Run(displays, [adjustment](CDisplayDevice* display, const std::function<void(double)>&) {
            return adjustment->ReadFinishState(display);
        });
        // The job's result is 0 for a complete reading and 1 for a cancelled one, which is what
        // the check after DoModal tells apart.
        if (!reader.Cancelled()) {
            return 0;
        }
        // A display the question switched to the adjustment mode goes back to the mode it showed.
        CWallReader().Run(displays, [adjustment](CDisplayDevice* display, const std::function<void(double)>&) {
            return adjustment->SwitchBackAfterRead(display);
        });
        return 1;
    };
    wait.DoModal();
    if (wait.Result() != 0) {
        return false;
    }
    m_asked = std::move(asked);
    return true;
}

void CAutoAdjustNotify::OnWizardEnter(bool& /*consent*/)
{
    // Has to come first, since the texts below use the states it gathers. After a cancel the
    // labels are left alone and the previous page is requested.
    if (!ReadFinishStates()) {
        RequestPage(PageIndex() - 1);
        return;
    }
    const AutoAdjustTarget& target = m_adjustment->GetTarget();
    GetDlgItemAs<QLabel>(1375)->setText(GammaText(target.gamma));
    GetDlgItemAs<QLabel>(1376)->setText(SetColorTemperatureText());
    GetDlgItemAs<QLabel>(kPictureModeId)->setText(SetPictureModeText());
    // As for the gamma, a target display's own setting replaces the number.
    GetDlgItemAs<QLabel>(1377)->setText(m_adjustment->GetTargetDisplay() != nullptr
                                            ? TextOrFallback("AutoAdjust.Notify.SettingOfTargetDisplay", "**")
                                            : QString::number(target.blackLevel));
    // The caption changes only if the parent really is the wizard; with another parent the cast
    // gives null and the step is skipped.
    if (auto* wizard = qobject_cast<CWizardDialog*>(parentWidget())) {
        wizard->OnSetButtonText(1, UiTextByKey("Word.Start"));
    }
    SetWizardMessage(UiTextByKey("AutoAdjust.Notify.WizardMessage"));
}
