#pragma once
// What the settings-page tests against a simulated wall share: a fixture that starts a wall of
// three LAN displays on loopback for one model type, opens a device for each, and opens a page of
// the real main window as its tab.

#include "model/pellardisplaydevice.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/childview.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <functional>
#include <stdexcept>

class SettingsPageLoopbackTest : public SimWallWindowTest {
protected:
    // A wall of three LAN displays of modelType from firstAddress on.
    void StartWall(int modelType, const char* firstAddress)
    {
        SimWallWindowTest::StartWall(modelType, 3, firstAddress, SimWallSetup{});
    }

    // The main window up, the first display selected, the tab of the first page of type P shown;
    // then the events run until ready(page) holds.
    template <typename P>
    P& OpenPage(CMainFrame& frame, const std::function<bool(P&)>& ready = {})
    {
        frame.show();
        // The selection sequence has run once the information text shows.
        auto* info = frame.View()->MainControlPanel()->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !info->toPlainText().isEmpty(); }));
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        sub->messageBox = m_boxes.Box();
        for (size_t i = 0; i < sub->Pages().size(); ++i) {
            if (auto* page = dynamic_cast<P*>(sub->Pages()[i])) {
                sub->SelectTabAsUser(static_cast<int>(i));
                EXPECT_TRUE(ProcessEventsUntil([&] { return page->isVisible() && (!ready || ready(*page)); }));
                return *page;
            }
        }
        ADD_FAILURE() << "no such page";
        throw std::runtime_error("no page");
    }

    // The wall stopped and its devices forgotten, for a test that starts another.
    void StopWall()
    {
        ClearDevices();
        m_wall->Stop();
        m_wall.reset();
    }

    CPellarDisplayDevice& Device(int index)
    {
        return static_cast<CPellarDisplayDevice&>(*GetDisplayDeviceManager().GetDeviceAt(index));
    }

    ScopedConnectionMode m_lan{kConnectionModeLan};
    ScriptedBoxes m_boxes;
};
