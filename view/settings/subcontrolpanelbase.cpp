/*
 * Runs a tab strip over a set of settings pages, with the display's name beside the strip and a
 * log view below. Derived panels add pages first; OnInitDialog then makes one tab per page, so a
 * tab index is also an index into m_pages. A tab click goes through OnTabSelected, which may
 * refuse it while the page being left has unsent edits, and then ShowSelectedPage, which records
 * the new page as the shown one. Queries about edits and page data are passed to the page of the
 * current tab, and messages from pages are relayed to the main panel.
 */
#include "view/settings/subcontrolpanelbase.h"

#include "app/stringtable.h"
#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "app/operationlog.h"
#include "app/valuenames.h"
#include "model/command/displaycommands.h"
#include "model/displaydevicemanager.h"
#include "view/common/appmessage.h"
#include "view/common/dialogids.h"
#include "view/common/messageboxbykey.h"
#include "view/common/tabctrlex.h"
#include "view/common/uitext.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/messageedit.h"
#include "view/settings/subpanelbase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// These codes must match the ones CSubControlPanel gives out: 21 is the second page of group 4, 12
// the third of group 1 and 23 the fourth of group 4.
constexpr int kColorMatchingCode = 21;
constexpr int kRemoteCodes[] = {12, 23};

bool IsRemoteCode(int code)
{
    return std::find(std::begin(kRemoteCodes), std::end(kRemoteCodes), code) != std::end(kRemoteCodes);
}

}  // namespace

CSubControlPanelBase::CSubControlPanelBase(IDisplayCommands& commands, CDialogBase* owner)
    : CPanelBase(kTemplateId, owner), m_commands(commands), m_logView(new CMessageEdit(this)),
      m_tabs(new CTabCtrlEx(this)), m_nameText(new QLabel(this))
{
    SetControlId(m_logView, kLogViewId);
    SetControlId(m_tabs, kTabId);
    SetControlId(m_nameText, kNameTextId);
    m_tabs->setExpanding(false);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabSelected(index); });
}

CSubControlPanelBase::~CSubControlPanelBase()
{
    // No thread may post to the log view once it is gone.
    theMessageManager.SetTargetWindow(nullptr);
}

// Call this before OnInitDialog, which creates the tabs; a page added later would get none. The
// page stays hidden until its tab is shown.
void CSubControlPanelBase::AddPage(CSubPanelBase* page)
{
    page->hide();
    m_pages.push_back(page);
}

bool CSubControlPanelBase::OnInitDialog()
{
    CPanelBase::OnInitDialog();
    theMessageManager.SetTargetWindow(m_logView);
    {
        // QTabBar makes the first added tab current and signals it, which would run the tab-change
        // path halfway through the setup. The signal is blocked and the first page shown
        // explicitly below, without a log line or messages to the main panel.
        const QSignalBlocker blocker(m_tabs);
        for (CSubPanelBase* page : m_pages) {
            SetControlId(page, page->TemplateId());
            m_tabs->addTab(UiLabelByKey(page->TitleKey()));
        }
        if (!m_pages.empty()) {
            m_tabs->setCurrentIndex(0);
        }
    }
    LayoutChildren();
    ShowSelectedPage(false);
    return true;
}

void CSubControlPanelBase::resizeEvent(QResizeEvent* event)
{
    CPanelBase::resizeEvent(event);
    LayoutChildren();
}

void CSubControlPanelBase::LayoutChildren()
{
    const int width = this->width();
    const int height = this->height();
    m_logView->setGeometry(0, height - kLogHeight, width - 4, kLogHeight);
    m_tabs->adjustSize();
    const int tabHeight = m_tabs->sizeHint().height();
    m_tabs->setGeometry(0, 0, std::min(m_tabs->sizeHint().width(), width), tabHeight);
    if (m_tabs->count() == 0) {
        m_nameText->setGeometry(25, 9, std::max(0, width - 4 - 25), 20);
        return;
    }
    const QRect last = m_tabs->tabRect(m_tabs->count() - 1);
    // QRect::right() is the last column inside the rectangle, hence the + 1 before the gap of 25.
    const int x = last.right() + 1 + 25;
    m_nameText->setGeometry(x, 9, std::max(0, width - 4 - x), std::max(16, tabHeight - 9));
    // The pages sit below the strip and above the log view.
    const int top = 55 - last.height();
    for (CSubPanelBase* page : m_pages) {
        // The larger of the two offsets wins, so pages never overlap the strip: tabs 24 high give
        // max(31, 24) = 31, tabs 30 high give max(25, 30) = 30.
        page->setGeometry(0, std::max(top, tabHeight), width - 2, (height - kLogHeight) - std::max(top, tabHeight));
    }
}

CSubPanelBase* CSubControlPanelBase::GetCurrentPage() const
{
    const int index = m_tabs->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_pages.size())) {
        return nullptr;
    }
    return m_pages[static_cast<size_t>(index)];
}

CSubPanelBase* CSubControlPanelBase::FindPage(int pageCode) const
{
    for (CSubPanelBase* page : m_pages) {
        if (page->GetPageCode() == pageCode) {
            return page;
        }
    }
    return nullptr;
}

int CSubControlPanelBase::GetPageCode() const
{
    const CSubPanelBase* page = GetCurrentPage();
    return page ? page->GetPageCode() : -1;
}

CDisplayDevice* CSubControlPanelBase::GetEditDevice() const
{
    const CSubPanelBase* page = GetCurrentPage();
    return page ? page->GetEditDevice() : nullptr;
}

bool CSubControlPanelBase::HasEditData() const
{
    const CSubPanelBase* page = GetCurrentPage();
    return page && page->HasEditData();
}

void CSubControlPanelBase::ClearEditData()
{
    if (CSubPanelBase* page = GetCurrentPage()) {
        page->ClearEditData();
    }
}

void CSubControlPanelBase::UpdatePage()
{
    if (CSubPanelBase* page = GetCurrentPage()) {
        page->UpdateFromDevice();
    }
    UpdateNameText();
}

// Without a current device the old text stays.
void CSubControlPanelBase::UpdateNameText()
{
    const CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    if (device == nullptr) {
        return;
    }
    // A display without a name is called as its list line calls it, never by the name of the
    // display shown before.
    m_nameText->setText(QString::fromStdString(CMainControlPanel::DisplayCaption(*device)));
}

void CSubControlPanelBase::FocusRemotePage()
{
    CSubPanelBase* page = GetCurrentPage();
    if (page && IsRemoteCode(page->GetPageCode())) {
        page->setFocus();
    }
}

bool CSubControlPanelBase::IsPageDataIncomplete() const
{
    const CSubPanelBase* page = GetCurrentPage();
    return page && page->IsPageDataIncomplete();
}

int CSubControlPanelBase::RefreshPageData()
{
    CSubPanelBase* page = GetCurrentPage();
    return page ? page->RefreshPageData() : 0;
}

// Switches the colour-matching tab (1) and, where the model has a calibration page, its tab (4).
// The other tabs keep their state.
void CSubControlPanelBase::EnableMeasurementTabs(bool enable)
{
    if (FindPage(kColorMatchingCode) == nullptr) {
        return;  // only model group 4 has these tabs
    }
    if (m_tabs->count() > 4) {
        m_tabs->EnableTab(4, enable);
    }
    m_tabs->EnableTab(1, enable);
}

void CSubControlPanelBase::SelectTabAsUser(int index)
{
    m_tabs->setCurrentIndex(index);
}

// The strip has already moved to the new tab when this runs, so a refusal has to move it back,
// with signals blocked to keep this handler from running again.
void CSubControlPanelBase::OnTabSelected(int index)
{
    if (index == m_shownIndex) {
        return;
    }
    if (!OnTabChanging()) {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_shownIndex);
        return;
    }
    ShowSelectedPage(true);
}

bool CSubControlPanelBase::OnTabChanging()
{
    // m_shownPage is still the page being left; GetCurrentPage() would already return the new one.
    return ConfirmDiscardPageEdits(m_shownPage);
}

// Returns false only if the user declines to drop the edits, and then leaves both edits and undo
// history as they were. With AutoTransfer at 1 the edits are dropped without a question. On
// success the history is cleared even when the page had no edits, and the main panel is told to
// refresh its undo and redo state.
bool CSubControlPanelBase::ConfirmDiscardPageEdits(CSubPanelBase* page)
{
    CMainControlPanel::WaitForCompletionIdle(m_commands);
    if (page && page->HasEditData()) {
        if (AutoTransfer.load() != 1 &&
            messageBox(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"), MB_YESNO | MB_ICONQUESTION) !=
                IDYES) {
            return false;
        }
        page->ClearEditData();
        page->UpdateFromDevice();
        UpdateNameText();
    }
    m_commands.History().Clear();
    PostAppMessage(m_mainPanel, WM_UPDATE_UNDO_REDO);
    return true;
}

void CSubControlPanelBase::ShowSelectedPage(bool userChange)
{
    CSubPanelBase* page = GetCurrentPage();
    CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    if (userChange && device && page) {
        WriteOperationLog(*device, 0, "Change TabPage %s", {GetSettingsPageName(page->GetPageCode())}, __FILE__,
                          __LINE__);
    }
    // Leaving the remote-control page after it changed display settings: the caches may be stale.
    if (m_shownPage && m_shownPage != page && IsRemoteCode(m_shownPage->GetPageCode()) &&
        m_shownPage->TakeReCacheFlag() &&
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("Remote.ReCache"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        GetDisplayDeviceManager().InvalidateAllDevices(m_mainPanel);
    }
    for (CSubPanelBase* other : m_pages) {
        other->setVisible(other == page);
    }
    // Set only after the check above, which needs the page being left.
    m_shownPage = page;
    m_shownIndex = m_tabs->currentIndex();
    if (page) {
        // A newly shown page starts without pending edits.
        page->ClearEditData();
    }
    if (userChange && m_mainPanel) {
        const bool remote = page && IsRemoteCode(page->GetPageCode());
        PostAppMessage(m_mainPanel, WM_SUBPAGE_SHOWN, 0, remote ? 1 : 0);
        PostAppMessage(m_mainPanel, WM_SUBPAGE_CHANGED);
    }
}

// While a test pattern is selected on the colour-matching page, the other tabs are disabled so
// that the user can't leave it. Pattern 3 disables tabs 0, 2, 3 and 4; 0 (off) and -1 (nothing
// selected, as in the twelve-segment layout) enable them again. The message then goes on to the
// main panel.
int CSubControlPanelBase::RelayPageMessage(unsigned message)
{
    if (GetPageCode() == kColorMatchingCode) {
        // The page can't be null here, since GetPageCode() gives -1 without one.
        const bool on = GetCurrentPage()->GetColorMatchingFunction() > 0;
        for (int index : {0, 2, 3, 4}) {
            if (index < m_tabs->count()) {
                m_tabs->EnableTab(index, !on);
            }
        }
    }
    if (m_mainPanel) {
        m_mainPanel->SendAppMessage(message, 0, 0);
    }
    return 0;
}

bool CSubControlPanelBase::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (message == WM_SUBPAGE_EDITED) {
        // wParam holds the message to pass on, not a parameter of it; the main panel receives it
        // with both parameters zero.
        RelayPageMessage(static_cast<unsigned>(wParam));
        return true;
    }
    return CPanelBase::OnAppMessage(message, wParam, lParam);
}
