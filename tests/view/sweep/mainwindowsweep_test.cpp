// The sweep over the main window's own controls (its panel, menus and toolbar) on a wall of two
// simulated displays over loopback, block 127.0.254.x, with the program's clock faked.

#include "platform/clock.h"
#include "tests/view/simwallwindowtest.h"
#include "tests/view/sweep/controlsweep.h"

#include <iostream>

namespace {

class MainWindowSweepTest : public SimWallWindowTest {
protected:
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    RecordingCommands m_commands;
    ScopedConnectionMode m_lan{kConnectionModeLan};
    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_F(MainWindowSweepTest, ListsControls)
{
    StartWall(4, 2, "127.0.254.1");
    CMainFrame frame(m_commands);
    OpenWindow(frame);
    for (const sweep::Found& f : sweep::FindControls(&frame, {frame.View()->SubControlPanel()}))
        std::cout << f.name << " " << f.widget->metaObject()->className() << " en=" << f.widget->isEnabled() << "\n";
    for (const sweep::Found& f : sweep::FindActions(&frame))
        std::cout << f.name << " action " << f.action->text().toStdString() << "\n";
    frame.close();
}
