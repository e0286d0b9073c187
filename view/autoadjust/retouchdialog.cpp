/*
 * Runs the retouch page in a dialog of its own, around an adjustment it owns. The constructor
 * builds the parts, and OnInitDialog fills the adjustment with the selected displays before it
 * creates the page on it. The Finish button and the window's close event both go through
 * ConfirmFinish, which asks the user and then runs EndRetouchDisplay as a wait job. m_closing
 * marks a close that is already agreed, so closeEvent does not ask again.
 */
#include "view/autoadjust/retouchdialog.h"

#include "app/operationlog.h"
#include "model/autoadjustment.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/common/dialogdpiscaler.h"
#include "view/common/dialogtemplate.h"
#include "view/common/messageboxbykey.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"

#include <QCloseEvent>
#include <QPushButton>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CRetouchDialog::kTemplateId, .cx = 445, .cy = 294, .pointSize = 8});
    return true;
}();

}  // namespace

CRetouchDialog::CRetouchDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent), m_adjustment(std::make_unique<CAutoAdjustment>()),
      m_page(new CAutoAdjustRetouchPanel(0, m_adjustment.get(), this)), m_finish(new QPushButton(this))
{
    (void)kTemplateRegistered;
    SetControlId(m_finish, kFinishId);
    // The page is created (and entered) by OnInitDialog, not shown along with the dialog.
    m_page->inDialog = true;
    m_page->hide();
    // Taken from the page as defaults; OnInitDialog hands them back, so a replacement set in
    // between reaches the page as well.
    runWaitJob = m_page->runWaitJob;
    messageBox = m_page->messageBox;
    connect(m_finish, &QPushButton::clicked, this, [this] { OnFinish(); });
}

// Members are destroyed before the QWidget base deletes its children, so a page left to Qt would
// outlive m_adjustment.
CRetouchDialog::~CRetouchDialog()
{
    // The page goes before the adjustment it works on.
    delete m_page;
    m_page = nullptr;
}

bool CRetouchDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("Retouch.Title"));
    SetItemTextByKey(kFinishId, "Retouch.Finish");

    const DialogBaseUnits units = DialogDpiScaler::BaseUnitsOf(font());
    const QSize client = DialogDpiScaler::DialogUnitsToPixels(445, 294, units);
    resize(client);
    // A horizontal dialog unit is a quarter of bx and a vertical one an eighth of by. With bx 8
    // and by 16 the button lands at 776,548 and measures 100 by 28 pixels.
    m_finish->setGeometry(388 * units.bx / 4, 274 * units.by / 8, 50 * units.bx / 4, 14 * units.by / 8);

    // The selection and the tiling backup come before Create, because Create runs the page's own
    // initialisation on this adjustment.
    std::vector<CDisplayDevice*> checked;
    GetDisplayDeviceManager().GetSelectedDevices(checked);
    m_adjustment->SetSelectedDisplays(checked);
    m_adjustment->SaveTilingInfos(m_adjustment->GetTilingBackupA());

    m_page->runWaitJob = runWaitJob;
    m_page->messageBox = messageBox;
    m_page->inDialog = true;
    m_page->Create(m_page->GetDialogId(), 0, this);
    m_page->setFont(font());
    // The page ends 40 pixels above the client's bottom edge, which leaves the strip for the
    // Finish button.
    m_page->setGeometry(10, 10, client.width() - 20, client.height() - 50);
    m_page->show();
    return true;
}

void CRetouchDialog::OnFinish()
{
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        if (device != nullptr) {
            WriteOperationLog(*device, 0, "Click Finish", "retouchdialog", __LINE__);
        }
    }
    if (ConfirmFinish() == 1) {
        // Set around EndDialog so that a close event raised inside it goes straight to the base
        // class.
        m_closing = true;
        EndDialog(IDOK);
        m_closing = false;
    }
}

int CRetouchDialog::ConfirmFinish()
{
    // Any answer but OK leaves the retouch display running and the dialog open.
    if (messageBox(this, "Word.ApplicationName", "Retouch.FinishMessage", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return 0;
    }
    CAutoAdjustment* adjustment = m_adjustment.get();
    runWaitJob(this, [adjustment] {
        adjustment->EndRetouchDisplay();
        return 0;
    });
    return 1;
}

void CRetouchDialog::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        CDialogBase::closeEvent(event);
        return;
    }
    if (ConfirmFinish() == 1) {
        m_closing = true;
        CDialogBase::closeEvent(event);
        // The dialog ends only if the base class let the close through.
        if (event->isAccepted()) {
            EndDialog(IDCANCEL);
        }
        m_closing = false;
        return;
    }
    event->ignore();
}
