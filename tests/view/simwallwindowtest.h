#pragma once
// The main-window fixture on a wall of simulated displays opened over loopback: each test names
// its own address block so that tests run side by side.

#include "model/command/displaycommandmanager.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "tests/view/simwallsupport.h"
#include "view/mainwindow/childview.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/mainwindow/mainframewallcommands.h"
#include "view/mainwindow/messageedit.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The File menu opened with a click on the menu bar and its item of the command clicked.
inline void ChooseFromFileMenu(CMainFrame& frame, int commandId)
{
    QMenuBar* bar = frame.menuBar();
    QAction* fileMenu = bar->actions().front();
    ASSERT_TRUE(quilvane::test::UserClick(bar, bar->actionGeometry(fileMenu).center()));
    QMenu* menu = fileMenu->menu();
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu->isVisible(); }));
    QAction* item = frame.MenuAction(commandId);
    ASSERT_NE(item, nullptr) << commandId;
    ASSERT_TRUE(quilvane::test::UserClick(menu, menu->actionGeometry(item).center()));
}

// File, Exit through the menu, askSave answering the exit's save question.
inline void ExitThroughMenu(CMainFrame& frame, CMainFrameWallCommands* wall, std::function<bool(int&)> askSave)
{
    frame.EnableExitConfirmation();
    wall->askSaveAtExit = std::move(askSave);
    ChooseFromFileMenu(frame, CMainFrame::kExitId);
}

// File, Exit, with the exit save of the current inputs (or of every input) into the fixture's path.
inline void ExitWithSave(CMainFrame& frame, CMainFrameWallCommands* wall, int finishSaveType)
{
    ExitThroughMenu(frame, wall, [finishSaveType](int& type) {
        type = finishSaveType;
        return true;
    });
}

// Opens the window on a first-generation wall and ticks every display. The first generation sends
// no input selection while the window opens: the current display's information is waited for.
inline void OpenFirstGenerationWindow(CMainFrame& frame)
{
    frame.show();
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    auto* info = panel->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !info->toPlainText().isEmpty(); }));
    ASSERT_TRUE(quilvane::test::UserClick(panel->GetDlgItem(CMainControlPanel::kAllOnId)));
    SettleEvents();
}

class SimWallWindowTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        ClearDevices();
        if (m_wall) {
            m_wall->Stop();
        }
        MainWindowTest::TearDown();
    }

    // A wall of count simulated displays of one model type from firstAddress on with the
    // simulator's defaults, every device opened over loopback and named from what its display
    // reports (the model type and the LAN connection mode are the test's own until it ends).
    void StartWall(int modelType, size_t count, const std::string& firstAddress, const SimWallSetup& setup)
    {
        ModelType.store(modelType);
        ConnectionMode.store(kConnectionModeLan);
        ConnectDisplayCommands(GetDisplayDeviceManager());
        StartSimWall(m_wall, modelType, count, firstAddress, setup);
    }
    void StartWall(int modelType, size_t count, const std::string& firstAddress,
                   int replyTimeoutMs = kDisplayReplyTimeoutMs)
    {
        SimWallSetup setup;
        setup.replyTimeoutMs = replyTimeoutMs;
        StartWall(modelType, count, firstAddress, setup);
    }

    // How the log and the messages tell display index of the wall apart from the others: its
    // address in brackets (its name is empty until a user names it).
    std::string AddressShown(size_t index) const { return "(" + m_wall->Endpoint(index).Address() + ")"; }

    // Opens the window, waits for the first display's selection, checks every display and
    // forgets what the displays received so far.
    CMainControlPanel* OpenWindow(CMainFrame& frame)
    {
        frame.show();
        CMainControlPanel* panel = frame.View()->MainControlPanel();
        EXPECT_TRUE(ProcessEventsUntil([&] { return CountReceived(m_wall->Display(0), "IMS") > 0; }));
        EXPECT_TRUE(quilvane::test::UserClick(panel->GetDlgItem(CMainControlPanel::kAllOnId)));
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            m_wall->Display(i).ClearReceived();
        }
        return panel;
    }

    // A click on the main window's toolbar button of the command.
    static ::testing::AssertionResult ClickToolBar(CMainFrame& frame, int commandId)
    {
        return quilvane::test::UserClick(frame.ToolBarButton(commandId));
    }

    static bool LogHas(CMainFrame& frame, const std::string& who, const std::string& what)
    {
        for (const std::string& line : frame.View()->SubControlPanel()->LogView()->Lines().Lines()) {
            if (line.find(who) != std::string::npos && line.find(what) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<CSimDisplayWall> m_wall;
};
