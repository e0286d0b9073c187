#pragma once
// What the layout window tests share.

#include "model/command/displaycommandmanager.h"
#include "model/displaycommandcontrol.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/layout/layoutdialog.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <algorithm>
#include <utility>

// Undoes ConnectDisplayCommands, so that later tests in the same process start without the
// program's command controls, as a fresh process does.
inline void ReleaseDisplayCommands()
{
    DisconnectDisplayCommands();
    GetDisplayCommandManager().SetCommandControls(nullptr, nullptr);
    SetGenerationCommandControls(nullptr, nullptr);
}

// Tiling pressed in the main panel; the layout window once its tiles are placed, its messages going
// to `box`. None when it does not come up.
inline CLayoutDialog* OpenLayoutWindow(CMainControlPanel* main, ConnectMessageBox box)
{
    EXPECT_TRUE(quilvane::test::UserClick(main->GetDlgItem(CMainControlPanel::kTilingId)));
    CLayoutDialog* dialog = nullptr;
    const bool ready = ProcessEventsUntil([&] {
        dialog = qobject_cast<CLayoutDialog*>(main->layoutDialog.data());
        if (dialog == nullptr || !dialog->isVisible()) {
            return false;
        }
        const auto& items = dialog->LayoutPanel()->Items();
        return !items.empty() &&
               std::all_of(items.begin(), items.end(), [](CLayoutItem* item) { return item->isVisible(); });
    });
    if (dialog != nullptr) {
        dialog->SetMessageBox(std::move(box));
    }
    return ready ? dialog : nullptr;
}
