/*
 * Searches for a camera by opening the library's device as one model after another, and reports
 * the outcome in the status line and the log. OnConnectCamera does all the work in one pass on the
 * calling thread: it releases a camera held from an earlier click, probes, then either locks and
 * configures the camera or reports the failure. Next follows the result of the latest click, so a
 * failed retry closes it again.
 */
#include "view/autoadjust/autoadjustcameraconnection.h"

#include "model/autoadjustment.h"
#include "model/cameralibrary.h"
#include "platform/devicefailure.h"
#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/common/dialogtemplate.h"
#include "view/common/uitext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(
        DialogTemplate{.id = CAutoAdjustCameraConnection::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

constexpr const char* kSource = "view/autoadjustcameraconnection";

// Models 4 and 3 share one text, and the default serves model 0, the last one probed.
const char* FoundKey(int model)
{
    switch (model) {
    case 4:
    case 3:
        return "AutoAdjust.CameraConnection.LogD5500OK";
    case 2:
        return "AutoAdjust.CameraConnection.LogD5300OK";
    case 1:
        return "AutoAdjust.CameraConnection.LogD5200OK";
    default:
        return "AutoAdjust.CameraConnection.LogD5100OK";
    }
}

}  // namespace

// The widgets get this page as parent, so Qt deletes them with it; m_status is also kept as a
// member because OnConnectCamera writes to it.
CAutoAdjustCameraConnection::CAutoAdjustCameraConnection(int step, CAutoAdjustment* adjustment, CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), m_adjustment(adjustment), m_status(new QLineEdit(this))
{
    (void)kTemplateRegistered;
    for (int id : {1340, 1058, 1424, 1425, 1552}) {
        auto* label = new QLabel(this);
        label->setWordWrap(true);
        SetControlId(label, id);
    }
    auto* connectButton = new QPushButton(this);
    SetControlId(connectButton, kConnectId);
    SetControlId(m_status, kStatusId);
    m_status->setReadOnly(true);
    connect(connectButton, &QPushButton::clicked, this, [this] { OnConnectCamera(); });
}

bool CAutoAdjustCameraConnection::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    PlaceControlDlu(*this, 1340, 7, 4, 300, 10);
    PlaceControlDlu(*this, 1058, 7, 20, 300, 20);
    PlaceControlDlu(*this, 1424, 17, 44, 290, 10);
    PlaceControlDlu(*this, 1425, 17, 56, 290, 10);
    PlaceControlDlu(*this, 1552, 17, 68, 290, 10);
    PlaceControlDlu(*this, kConnectId, 7, 90, 80, 14);
    PlaceControlDlu(*this, kStatusId, 7, 110, 300, 14);
    SetItemTextByKey(1340, "AutoAdjust.CameraConnection.Title");
    SetItemTextByKey(kConnectId, "AutoAdjust.CameraConnection.ConnectCamera");
    SetItemTextByKey(1058, "AutoAdjust.CameraConnection.Message");
    SetItemTextByKey(1424, "AutoAdjust.CameraConnection.ConnectedCorrectly");
    SetItemTextByKey(1425, "AutoAdjust.CameraConnection.PowerOn");
    SetItemTextByKey(1552, "AutoAdjust.CameraConnection.RemoveSDcard");
    return true;
}

void CAutoAdjustCameraConnection::OnWizardEnter(bool& /*consent*/)
{
    SetWizardMessage(UiTextByKey("AutoAdjust.CameraConnection.WizardMessage"));
}

void CAutoAdjustCameraConnection::OnConnectCamera()
{
    LogAdjustmentDisplays(*m_adjustment, 0, "Click Connect Camera", kSource, __LINE__);
    CCameraLibrary& library = m_adjustment->GetCameraLibrary();
    // A second click may find a camera still open and locked, so it is unlocked and closed before
    // the search starts over.
    if (library.IsBound()) {
        library.Call(&CCameraLibrary::DVT_SetLockCamera, 0);
        library.Call(&CCameraLibrary::DVT_CloseDevice);
    }
    int found = -1;
    TakeDeviceFailure();  // an older failure's reason is not this one's
    // An answer of 1 ends the search with a hit, 0 moves on to the next model, and any other
    // answer stops it with nothing found. With 0 for models 4 and 3 and then 1 for model 2, found
    // becomes 2 and FoundKey picks the D5300 text.
    for (int model : {4, 3, 2, 1, 0}) {
        if (!library.IsBound() && library.Load() != 1) {
            // A failed load is undone, and the next pass tries to load again, so loading gets up
            // to five attempts.
            library.Unload();
            continue;
        }
        const int opened = library.Call(&CCameraLibrary::DVT_OpenDevice, model);
        if (opened == 1) {
            found = model;
            break;
        }
        if (opened != 0) {
            break;
        }
    }
    if (found >= 0) {
        m_statusText = UiTextByKey(FoundKey(found));
        library.Call(&CCameraLibrary::DVT_SetLockCamera, 1);
        m_adjustment->ConfigureCamera();
        SetNextActive(true);
    } else {
        m_statusText = UiTextByKey("AutoAdjust.CameraConnection.LogNotFoundCamera");
        SetNextActive(false);
        // Logged before the reason is appended below, so the general message and the reason become
        // separate log entries.
        LogAdjustmentDisplays(*m_adjustment, 3, m_statusText.toStdString(), kSource, __LINE__);
        // The camera module's own reason (of the last model tried), on a line of its own.
        if (const std::string reason = TakeDeviceFailure(); !reason.empty()) {
            LogAdjustmentDisplays(*m_adjustment, 3, reason, kSource, __LINE__);
            m_statusText += QLatin1Char('\n') + QString::fromStdString(reason);
        }
    }
    m_status->setText(m_statusText);
}
