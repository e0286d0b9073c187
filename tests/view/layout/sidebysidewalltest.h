#pragma once
// The main-window fixture on a wall of two displays side by side, as their tiling records say and
// the layout window shows them, for the tests that open the layout window (or the calibration page)
// from the main window.

#include "tests/view/common/userinput.h"
#include "tests/view/layout/layouttestsupport.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"

#include <QComboBox>

#include <cstdio>
#include <string>

class SideBySideWallTest : public SimWallFileTest {
protected:
    static constexpr size_t kDisplays = 2;

    void TearDown() override
    {
        SimWallFileTest::TearDown();
        ResetLayoutDialogBounds();
        ReleaseDisplayCommands();
    }

    // The wall of modelType from address on, each display's tiling record its place in one row.
    void StartSideBySide(int modelType, const std::string& address)
    {
        SimWallSetup setup;
        setup.prepare = [](size_t i, CSimDisplay& display) {
            char record[32];
            std::snprintf(record, sizeof record, "1%02d%02d000000%03d", static_cast<int>(kDisplays), 1,
                          static_cast<int>(i) + 1);
            display.UpdateState([&](SimDisplayState& s) { s.values["QDC:EXP"] = record; });
        };
        StartWall(modelType, kDisplays, address, setup);
        ResetLayoutDialogBounds();
    }

    // Chooses the item with that code in the main panel's combo box as a user does.
    static void Choose(CMainControlPanel* panel, int id, int code)
    {
        auto* combo = panel->GetDlgItemAs<QComboBox>(id);
        ASSERT_NE(combo, nullptr);
        const int index = combo->findData(QVariant::fromValue<qint64>(code));
        ASSERT_GE(index, 0) << code;
        ASSERT_TRUE(quilvane::test::UserChoose(combo, index));
        SettleEvents();
    }
};
