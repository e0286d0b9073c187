/*
 * Runs the modeless layout window, which switches between a tile page and, on models that have it,
 * a multi-input page. OnInitDialog reads the current display's state, fills the pages and restores
 * the last bounds; ShowPageForMode and PlaceControls then keep visibility and geometry in step.
 * Checks and selection belong to the main panel: requests are posted to it, and the tiles follow
 * its answers in OnAppMessage. Closing goes through CloseLayout, which does its work once, saving
 * the bounds and telling the main panel.
 */
#include "view/layout/layoutdialog.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/usersettings.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "view/common/appmessage.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/layout/multiinputpanel.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <mutex>

std::atomic<int> LayoutDialogOpen{0};

namespace {

std::mutex g_boundsLock;
std::optional<ScreenRect> g_bounds;

constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
constexpr int kRestartingModelType = 13;

}  // namespace

// Bounds set during this run win; until then, and after a reset, the user settings supply them.
ScreenRect GetLayoutDialogBounds()
{
    const std::lock_guard lock(g_boundsLock);
    return g_bounds ? *g_bounds : GetUserSettings().layoutWindowBounds;
}

void SetLayoutDialogBounds(const ScreenRect& bounds)
{
    const std::lock_guard lock(g_boundsLock);
    g_bounds = bounds;
    // Written back to the user settings file at exit.
    GetUserSettings().layoutWindowBounds = bounds;
}

void ResetLayoutDialogBounds()
{
    const std::lock_guard lock(g_boundsLock);
    g_bounds.reset();
}

CLayoutDialog::CLayoutDialog(QWidget* mainPanel) : CDialogBase(kTemplateId, mainPanel), m_mainPanel(mainPanel)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setModal(false);
    m_panel = new CLayoutPanel(this);
    m_modeLabel = new QLabel(this);
    SetControlId(m_modeLabel, kModeLabelId);
    m_mode = new QComboBox(this);
    SetControlId(m_mode, kModeId);
    m_pageFrame = new QFrame(this);
    SetControlId(m_pageFrame, kPageFrameId);
    m_pageFrame->lower();
    m_initialize = new QPushButton(this);
    SetControlId(m_initialize, kInitializeId);
    m_close = new QPushButton(this);
    SetControlId(m_close, IDCANCEL);
    m_apply = new QPushButton(this);
    SetControlId(m_apply, kApplyId);
    m_checkAll = new QPushButton(this);
    SetControlId(m_checkAll, kCheckAllId);
    m_uncheckAll = new QPushButton(this);
    SetControlId(m_uncheckAll, kUncheckAllId);
    if (IsMultiInputModel()) {
        m_multiInput = new CMultiInputPanel(this);
        // Shown with the dialog, the page would initialise before the dialog has read the
        // current display's multi-input settings; the mode decides when it shows.
        m_multiInput->hide();
    }
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_initialize, &QPushButton::clicked, this, [this] { OnInitialize(); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_checkAll, &QPushButton::clicked, this, [this] { OnCheckAll(); });
    connect(m_uncheckAll, &QPushButton::clicked, this, [this] { OnUncheckAll(); });
    // activated fires on the user's choice only, not when code selects an item, so OnInitDialog
    // calls ShowPageForMode itself.
    connect(m_mode, &QComboBox::activated, this, [this] { ShowPageForMode(); });
}

// The child widgets are deleted by QWidget after this body, so CloseLayout can still use m_panel.
CLayoutDialog::~CLayoutDialog()
{
    // Destroyed without Close (with the main window, say): the close still happens.
    CloseLayout();
}

bool CLayoutDialog::IsMultiInputModel()
{
    return ModelHasMultiInput();
}

void CLayoutDialog::SetMessageBox(ConnectMessageBox box)
{
    // Copied here before the move below; the other way round this would copy a moved-from box.
    m_messageBox = box;
    m_panel->messageBox = std::move(box);
}

bool CLayoutDialog::OnInitDialog()
{
    CaptureDpi();
    std::string title;
    LoadLayoutTitle(title);
    setWindowTitle(QString::fromStdString(title));
    m_modeLabel->setText(UiLabelByKey("Layout.MultiMode"));
    AddComboItem(m_mode, UiLabelByKey("Layout.MultiDisplay"), 0);
    int mode = 0;
    if (IsMultiInputModel()) {
        AddComboItem(m_mode, UiLabelByKey("Layout.MultiInput"), 1);
        // The mode stays 0, the tile page, when either cast gives null or the query fails; an
        // answered type of -1 keeps it too. A successful answer is stored in the device before
        // m_multiInput is initialised below.
        auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(GetPellarCommandControl());
        auto* current = dynamic_cast<CPellarDisplayDevice*>(GetDisplayDeviceManager().GetCurrentDevice());
        MultiInputInfo info;
        if (control != nullptr && current != nullptr && control->GetMultiInput(current, &info) >= 0) {
            current->SetMultiInputInfo(info);
            mode = info.type != -1 ? 1 : 0;
        }
    } else {
        m_modeLabel->hide();
        m_mode->hide();
    }
    SelectComboItemByData(m_mode, mode, false);
    std::vector<CDisplayDevice*> checked;
    GetDisplayDeviceManager().GetSelectedDevices(checked);
    m_panel->CreateItems(checked, 1);
    m_panel->InitDialog();
    if (m_multiInput != nullptr) {
        m_multiInput->InitDialog();
    }
    m_initialize->setText(UiLabelByKey("Word.Initialize"));
    m_close->setText(UiLabelByKey("Word.Close"));
    m_apply->setText(UiLabelByKey("Word.Apply"));
    m_checkAll->setText(UiLabelByKey("Main.AllOn"));
    m_uncheckAll->setText(UiLabelByKey("Main.AllOff"));

    setMinimumSize(kMinWidth, MinimumHeight());
    const ScreenRect bounds = GetLayoutDialogBounds();
    // A rectangle without area, such as all zeros, holds no usable bounds, so the default size
    // applies.
    if (bounds.right - bounds.left < 1 || bounds.bottom - bounds.top < 1) {
        resize(kDefaultWidth, kDefaultHeight);
    } else {
        setGeometry(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    }
    PlaceControls();
    ShowPageForMode();
    LayoutDialogOpen = 1;
    return false;
}

int CLayoutDialog::MinimumHeight() const
{
    return m_panel->Orientation() == 1 ? kMinHeightPortrait : kMinHeightLandscape;
}

// The multi-input page shows only when it exists and the combo's item data is 1. Visibility is
// changed before PlaceControls, which sizes the frame after the page shown.
void CLayoutDialog::ShowPageForMode()
{
    const bool multiInput = m_multiInput != nullptr && m_mode->currentData().toLongLong() == 1;
    m_initialize->setVisible(!multiInput);
    m_checkAll->setVisible(!multiInput);
    m_uncheckAll->setVisible(!multiInput);
    m_panel->setVisible(!multiInput);
    if (m_multiInput != nullptr) {
        m_multiInput->setVisible(multiInput);
    }
    PlaceControls();
}

// Lays the controls out from the bottom edge up. At 800 x 600, Apply sits at (690, 555), Close at
// x = 595 and the check buttons at y = 525. Without multi-input the frame is 520 high; with it the
// frame starts at 40 and is 480 high for the tiles or 510 for the multi-input page.
void CLayoutDialog::PlaceControls()
{
    const int w = width();
    const int h = height();
    const int applyX = w - 20 - kButtonWidth;
    const int buttonY = h - 20 - kButtonHeight;
    m_apply->setGeometry(applyX, buttonY, kButtonWidth, kButtonHeight);
    m_close->setGeometry(applyX - 5 - kButtonWidth, buttonY, kButtonWidth, kButtonHeight);
    m_initialize->setGeometry(20, buttonY, kButtonWidth, kButtonHeight);
    const int frameTop = m_multiInput != nullptr ? 40 : 0;
    if (m_multiInput != nullptr) {
        m_modeLabel->setGeometry(20, 10, 80, kButtonHeight);
        m_mode->setGeometry(105, 10, 160, kButtonHeight);
    }
    const int checkY = buttonY - 5 - kButtonHeight;
    const QRect frame(0, frameTop, w, std::max(1, checkY - 5 - frameTop));
    m_panel->setGeometry(frame);
    QRect page = frame;
    if (m_multiInput != nullptr) {
        // The multi-input page also takes the row of the check buttons, which it hides.
        const QRect multi(frame.x(), frame.y(), frame.width(), std::max(1, buttonY - 5 - frame.y()));
        m_multiInput->setGeometry(multi);
        // isHidden tells whether the page itself was hidden; isVisible would also be false while
        // the dialog is not on screen yet.
        if (!m_multiInput->isHidden()) {
            page = multi;
        }
    }
    // The frame is the area of the page shown.
    m_pageFrame->setGeometry(page);
    m_checkAll->setGeometry(20, checkY, kButtonWidth, kButtonHeight);
    m_uncheckAll->setGeometry(20 + kButtonWidth + 5, checkY, kButtonWidth, kButtonHeight);
    update();
}

void CLayoutDialog::resizeEvent(QResizeEvent* event)
{
    CDialogBase::resizeEvent(event);
    PlaceControls();
}

// Asks each checked display for its tiling record through the current display's control. A failed
// read or a missing control counts as a difference, so in doubt the user is asked; with nothing
// checked the result is false.
bool CLayoutDialog::AnyOrientationDiffers(int orientation) const
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    CDisplayCommandControl* control = current ? current->GetCommandControl() : nullptr;
    std::vector<CDisplayDevice*> checked;
    GetDisplayDeviceManager().GetSelectedDevices(checked);
    for (CDisplayDevice* device : checked) {
        tagTilingInfo record;
        if (control == nullptr || control->GetMultiDisplaySetup(device, &record) < 0 ||
            record.orientation != orientation) {
            return true;
        }
    }
    return false;
}

// Only model type 13 is asked about; other models pass without any display being read.
bool CLayoutDialog::ConfirmRestart(int orientation)
{
    if (ModelType != kRestartingModelType || !AnyOrientationDiffers(orientation)) {
        return true;
    }
    return m_messageBox(this, "Layout.Title_Pellar", "Layout.Question_RebootQuarnet", MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void CLayoutDialog::OnApply()
{
    if (!ConfirmRestart(m_panel->Orientation())) {
        return;
    }
    if (m_panel->isVisible() || m_multiInput == nullptr || !m_multiInput->isVisible()) {
        m_panel->ApplyLayout(true, true, false);
    } else {
        // Read from the controls before the wait dialog starts and captured by value, so the job
        // works on its own copy and not on the widgets.
        const MultiInputChoice choice = m_multiInput->Choice();
        CWaitDialog wait(nullptr);
        wait.job = [choice](int) { return CMultiInputPanel::ApplyMultiInputJob(choice); };
        wait.DoModal();
        if (wait.Result() == -1) {
            m_messageBox(m_multiInput, "Word.ApplicationName", "Error.FailMultiInputSetup",
                         MB_OK | MB_ICONEXCLAMATION);
        }
    }
    PostAppMessage(m_mainPanel, WM_DISPLAYLIST_REFRESH);
    update();
}

// Asks up to two questions, and a refusal of either leaves the layout untouched. The restart
// question is checked against orientation 0 rather than the panel's present one. After the
// attempt, failed or not, the dialog closes with a request to be opened again.
void CLayoutDialog::OnInitialize()
{
    if (!ConfirmRestart(0)) {
        return;
    }
    if (m_messageBox(this, std::string(GetLayoutTitleKey()), "Layout.Question_InitTilingInfo",
                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    const int result = m_panel->InitializeLayout();
    if (result == -2) {
        m_messageBox(m_panel, "Word.ApplicationName", "Error.FailCheckCommunication", MB_OK | MB_ICONEXCLAMATION);
    } else if (result == -1) {
        m_messageBox(m_panel, "Word.ApplicationName", "Error.FailLayoutSetup", MB_OK | MB_ICONEXCLAMATION);
    }
    m_panel->update();
    // Has to be set before the close, because CloseLayout sends it to the main panel in
    // WM_LAYOUT_CLOSED.
    m_reopen = true;
    PostAppMessage(m_mainPanel, WM_DISPLAYLIST_REFRESH);
    // Queued so that the dialog closes from the event loop, after this click handler has returned.
    QMetaObject::invokeMethod(this, [this] { OnCancel(); }, Qt::QueuedConnection);
}

// The main panel tells the tiles of its checks and selection (WM_LAYOUT_REFRESH,
// WM_LAYOUT_SELECTION_CHANGED) once it has made them.
void CLayoutDialog::OnCheckAll()
{
    PostAppMessage(m_mainPanel, WM_LAYOUT_CHECK_ALL);
}

void CLayoutDialog::OnUncheckAll()
{
    PostAppMessage(m_mainPanel, WM_LAYOUT_UNCHECK_ALL);
}

bool CLayoutDialog::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_LAYOUT_CHECK_DISPLAY:
        PostAppMessage(m_mainPanel, message, wParam, lParam);
        // The main panel handles its message first; the tiles then follow its checks.
        PostAppMessage(this, WM_LAYOUT_REFRESH);
        return true;
    case WM_LAYOUT_SELECT_DISPLAY:
        PostAppMessage(m_mainPanel, message, wParam, lParam);
        return true;
    case WM_LAYOUT_REFRESH:
    case WM_LAYOUT_SELECTION_CHANGED:
        for (CLayoutItem* item : m_panel->Items()) {
            item->SyncCheck();
            item->update();
        }
        if (message == WM_LAYOUT_SELECTION_CHANGED && m_multiInput != nullptr) {
            m_multiInput->ReloadFromCurrentDisplay();
        }
        update();
        return true;
    case WM_LAYOUT_ORIENTATION_CHANGED: {
        // The window grows only where it is below the new minimum; a side that is already larger
        // keeps its size, and a smaller minimum shrinks nothing.
        const int minimum = MinimumHeight();
        setMinimumSize(kMinWidth, minimum);
        if (width() < kMinWidth || height() < minimum) {
            resize(std::max(width(), kMinWidth), std::max(height(), minimum));
        }
        return true;
    }
    case WM_LAYOUT_MAINPANEL_NOTIFY:
        OnCancel();
        return true;
    default:
        return CDialogBase::OnAppMessage(message, wParam, lParam);
    }
}

// Runs once: OnCancel calls it first and the destructor again after deleteLater, when m_closed
// stops it. A dialog that was never initialised has no bounds to keep and nothing to report.
void CLayoutDialog::CloseLayout()
{
    if (m_closed || !IsInitialized()) {
        return;
    }
    m_closed = true;
    const QRect rect = geometry();
    // Right and bottom are stored as left + width and top + height, because OnInitDialog subtracts
    // them again. QRect::right() is one less: left 100 and width 800 give 900 here but 899 there,
    // and the window would shrink by a pixel at each opening.
    SetLayoutDialogBounds({rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
    m_panel->DestroyItems();
    if (m_mainPanel != nullptr) {
        PostAppMessage(m_mainPanel, WM_LAYOUT_CLOSED, 0, m_reopen ? 1 : 0);
    }
    LayoutDialogOpen = 0;
}

void CLayoutDialog::OnCancel()
{
    CloseLayout();
    hide();
    // Deferred deletion lets a caller still running in this object, such as OnAppMessage, return
    // before it is destroyed.
    deleteLater();
}
