#pragma once
// The main-window fixture of the wall tests that save or load a file: the messages scripted, the
// file in a folder of the test's own, the program's clock faked.

#include "platform/clock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/checklistboxex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QTemporaryDir>

#include <string>

// Save all's message when the file cannot be written.
inline constexpr const char* kCouldNotBeSaved =
    "The file could not be saved.\nCheck that the disk has enough free space.\nCheck that you may write to the "
    "folder.\nCheck that the file is not write-protected or open in another program.";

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

    // Unticks row of the main panel's display list as a user does: a click on its tick box.
    static ::testing::AssertionResult Untick(CMainControlPanel* panel, int row)
    {
        CCheckListBoxEx* list = panel->DisplayList();
        const QRect rect = list->visualItemRect(list->item(row));
        ::testing::AssertionResult clicked = quilvane::test::UserClick(
            list->viewport(), QPoint(CCheckListBoxEx::kCheckBoxWidth / 2, rect.center().y()));
        if (!clicked) {
            return clicked;
        }
        const CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(row);
        if (!ProcessEventsUntil([&] { return device->GetSelectionWord() == 0 && list->GetCheck(row) == Qt::Unchecked; })) {
            return ::testing::AssertionFailure() << "row " << row << " is still ticked";
        }
        return ::testing::AssertionSuccess();
    }

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
    std::string m_path = m_folder.path().toStdString() + "/wall.dsi";
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
};
