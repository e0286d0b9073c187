#pragma once
// The main-window fixture of the wall tests that save or load a file: the messages scripted, the
// file in a folder of the test's own, the program's clock faked.

#include "platform/clock.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QTemporaryDir>

#include <string>

class SimWallFileTest : public SimWallWindowTest {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
    }

    // Opens the window with every display checked; the saves and loads choose m_path, their
    // messages go to m_boxes.
    CMainFrameWallCommands* OpenFileWindow(CMainFrame& frame)
    {
        OpenWindow(frame);
        CMainFrameWallCommands* wall = frame.WallCommands();
        wall->messageBox = m_boxes.Box();
        wall->chooseFile = [this](bool, const std::string&) { return m_path; };
        return wall;
    }

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
    std::string m_path = m_folder.path().toStdString() + "/wall.dsi";
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
};
