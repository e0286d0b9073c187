#pragma once
// The right-hand part of the main window: a tab strip over the settings pages of the wall's
// series, one page shown at a time, and the command-result log view at the bottom. It tells the
// main control panel about page changes and relays the pages' requests to it. The variants
// (CSubControlPanel, CSubControlPanelDravin) only choose the pages.

#include "view/common/panelbase.h"
#include "view/connection/connectdialogmessagebox.h"

#include <string>
#include <vector>

class CDisplayDevice;
class CMainControlPanel;
class CMessageEdit;
class CSubPanelBase;
class CTabCtrlEx;
class IDisplayCommands;
class QLabel;

class CSubControlPanelBase : public CPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 317;
    static constexpr int kTabId = 1051;
    static constexpr int kNameTextId = 1426;
    static constexpr int kLogViewId = 1033;
    static constexpr int kLogHeight = 70;

    ~CSubControlPanelBase() override;

    // Shows a message box (scripted by tests).
    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    void SetMainControlPanel(CMainControlPanel* panel) { m_mainPanel = panel; }
    CMainControlPanel* MainControlPanel() const { return m_mainPanel; }

    // The current page's answers; -1, null, false without a page.
    int GetPageCode() const;
    CDisplayDevice* GetEditDevice() const;
    bool HasEditData() const;
    void ClearEditData();
    // The current page re-reads the display, then the name text.
    void UpdatePage();
    // Focus to the remote-control page when it shows.
    void FocusRemotePage();
    bool IsPageDataIncomplete() const;
    int RefreshPageData();
    // Model group 4: the calibration (4) and colour-matching (1) tabs.
    void EnableMeasurementTabs(bool enable);
    CSubPanelBase* GetCurrentPage() const;
    const std::vector<CSubPanelBase*>& Pages() const { return m_pages; }
    // The page of that code, null when none.
    CSubPanelBase* FindPage(int pageCode) const;

    // Before a page hands control to another window or another page: waits until the
    // completion thread is idle; when page holds edits, asks (unless AutoTransfer is on) and
    // drops them; empties the undo and redo history and greys Undo/Redo. False when the user
    // kept the edits.
    bool ConfirmDiscardPageEdits(CSubPanelBase* page);

    // A user's click on tab index: the leave-page guard, then the page change.
    void SelectTabAsUser(int index);
    // A page's WM_SUBPAGE_EDITED: the colour-matching tab rule, then the message goes to the
    // main control panel (sent).
    int RelayPageMessage(unsigned message);

    CTabCtrlEx* Tabs() const { return m_tabs; }
    CMessageEdit* LogView() const { return m_logView; }
    QLabel* NameText() const { return m_nameText; }

protected:
    CSubControlPanelBase(IDisplayCommands& commands, CDialogBase* owner);

    // Appends a page; it gets a tab when the panel is built.
    void AddPage(CSubPanelBase* page);

    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTabSelected(int index);
    // Result: true allows the change.
    bool OnTabChanging();
    void ShowSelectedPage(bool userChange);
    void UpdateNameText();
    void LayoutChildren();

    IDisplayCommands& m_commands;
    CMainControlPanel* m_mainPanel = nullptr;
    CMessageEdit* m_logView;
    CTabCtrlEx* m_tabs;
    QLabel* m_nameText;
    std::vector<CSubPanelBase*> m_pages;
    CSubPanelBase* m_shownPage = nullptr;
    int m_shownIndex = -1;
};
