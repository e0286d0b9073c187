/*
 * Puts the questions that can still stop the command first: unsaved edit data, then the model
 * type. Only when both let it through does Run change the main panel's test pattern and create the
 * adjustment. BuildWizard needs no command object; it wires eight pages to the adjustment that the
 * caller owns, and Run hands wizard and adjustment to the runWizard callback. The adjustment has
 * to outlive the wizard, since each page keeps working with it.
 */
#include "view/autoadjust/autoadjustcommand.h"

#include "app/appglobals.h"
#include "model/autoadjustment.h"
#include "platform/appmessages.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/autoadjust/autoadjustcopysettingpanel.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/autoadjust/autoadjustnotify.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/common/uitext.h"
#include "view/common/wizardsteplabel.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/autoadjust/wizarddialog.h"

#include <QColor>

namespace {

struct Anchor {
    int id;
    int flags;
};

void SetAnchors(CWizardPanel& page, std::initializer_list<Anchor> anchors)
{
    for (const Anchor& anchor : anchors) {
        page.SetAnchor(anchor.id, anchor.flags);
    }
}

}  // namespace

CAutoAdjustCommand::CAutoAdjustCommand(QWidget* frame, CMainControlPanel& panel)
    : messageBox(panel.messageBox), m_frame(frame), m_panel(panel)
{
    // The result of DoModal is dropped, so Run carries on in the same way whether the wizard was
    // finished or cancelled.
    runWizard = [](CWizardDialog& wizard, CAutoAdjustment&) { wizard.DoModal(); };
}

std::unique_ptr<CWizardDialog> CAutoAdjustCommand::BuildWizard(QWidget* parent, CAutoAdjustment& adjustment)
{
    auto wizard = std::make_unique<CWizardDialog>(parent);
    wizard->caption = UiTextByKey("AutoAdjust.Title");
    wizard->SetNextText(UiTextByKey("AutoAdjust.Next"));
    wizard->SetBackText(UiTextByKey("AutoAdjust.Back"));
    wizard->SetCancelText(UiTextByKey("AutoAdjust.Cancel"));
    for (const char* key : {"AutoAdjust.TargetSetting", "AutoAdjust.CameraSetting", "AutoAdjust.DisplaySetting"}) {
        wizard->AddStepLabel(UiTextByKey(key));
    }
    // The pages need a plain pointer to their parent while the unique_ptr keeps ownership until
    // the return.
    CWizardDialog* owner = wizard.get();

    auto* selection = new CAutoAdjustDisplaySelectionPanel(0, &adjustment, owner);
    selection->SetNextActive(false);
    SetAnchors(*selection, {{1344, 0x0A}, {1342, 0x4D}, {1385, 0x58}, {1345, 0x46}, {1346, 0x4E}, {1343, 0x50},
                            {1035, 0x50}, {1036, 0x50}});
    auto* layout = new CAutoAdjustLayoutPanel(0, &adjustment, owner);
    layout->SetNextActive(false);
    SetAnchors(*layout, {{1394, 0x4D}, {1385, 0x18}, {1296, 0x58}, {1517, 0x54}, {1348, 0x34}, {1349, 0x34},
                         {1343, 0x52}, {1399, 0x52}, {1342, 0x52}, {1163, 0x52}, {1164, 0x52}});
    auto* copy = new CAutoAdjustCopySettingPanel(0, &adjustment, owner);
    copy->SetAnchor(1361, 0x50);
    for (int id : {1359, 1388, 1389, 1390, 1391, 1392, 1162, 1115, 1360, 1332, 1109}) {
        copy->SetAnchor(id, 0x10);
    }
    auto* connection = new CAutoAdjustCameraConnection(1, &adjustment, owner);
    connection->SetNextActive(false);
    auto* setup = new CAutoAdjustCameraSetup(1, &adjustment, owner);
    auto* notify = new CAutoAdjustNotify(2, &adjustment, owner);
    auto* progress = new CAutoAdjustProgress(2, &adjustment, owner);
    auto* retouch = new CAutoAdjustRetouchPanel(2, &adjustment, owner);
    // The list order is the page order. It has to agree with the step numbers given to the
    // constructors (0, 0, 0, 1, 1, 2, 2, 2), which follow the three step labels added above.
    for (CWizardPanel* page : std::initializer_list<CWizardPanel*>{selection, layout, copy, connection, setup, notify,
                                                                   progress, retouch}) {
        wizard->AddPage(page);
    }
    return wizard;
}

bool CAutoAdjustCommand::Run()
{
    if (!m_panel.ConfirmClearEditData()) {
        return false;
    }
    const int type = ModelType.load();
    // Three outcomes: type 20 ends here with a message, type 19 goes on only after a Yes, and a
    // type not listed, such as 33, goes on without a question.
    switch (type) {
    case 18:
    case 20:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
        messageBox(m_frame, "Word.ApplicationName", "Error.AutoAdjustmentUnsupported", MB_OK | MB_ICONEXCLAMATION);
        return false;
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
        // Anything but Yes counts as a refusal, and the main panel's test pattern is still
        // untouched at this point.
        if (messageBox(m_frame, "Word.ApplicationName", "AutoAdjust.NotSupportedDisplay", MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            return false;
        }
        break;
    default:
        break;
    }
    if (m_panel.GetSelectedTestMode() == 2) {
        m_panel.SelectTestPatternItem(1);
        m_panel.CloseColorWindows();
    } else {
        // The test-pattern list is the panel's own: the patterns go off on this thread.
        m_panel.ResetTestPatterns();
    }

    // Declared before the wizard, so that an early exit by exception also destroys the wizard
    // first.
    auto adjustment = std::make_unique<CAutoAdjustment>();
    std::unique_ptr<CWizardDialog> wizard = BuildWizard(m_frame, *adjustment);
    wizard->InitDialog();
    // The count matches the three label keys in BuildWizard; a fourth label would keep its default
    // colour unless this grows too.
    for (int i = 0; i < 3; ++i) {
        if (CWizardStepLabel* label = wizard->StepLabel(i)) {
            label->activeColor = QColor(0x00, 0x70, 0xC0);
        }
    }
    runWizard(*wizard, *adjustment);
    m_panel.PostMessage(WM_DISPLAYINFO_REFRESH, 0, 0);
    // The pages use the adjustment until they are gone: the wizard goes first.
    wizard.reset();
    adjustment.reset();
    return true;
}
