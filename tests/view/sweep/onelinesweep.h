#pragma once
// A row of the sweep run as sweep::Sweeper::RunRow runs it, on displays whose values may hold line
// feeds: the first generation's gamma tables are binary, and Changed's text of such a value spans
// lines that name no key, which Undeclared then reports as undeclared. Each value's line feeds are
// written as "\n" before the states are compared, so that every change is one line again.

#include "tests/view/sweep/controlsweep.h"

#include <string>
#include <vector>

namespace sweep {

// state with each value's line feeds written as "\n".
inline SimDisplayState OneLinePerValue(SimDisplayState state)
{
    const auto escape = [](std::map<std::string, std::string>& values) {
        for (auto& [key, value] : values) {
            std::string::size_type at = 0;
            while ((at = value.find('\n', at)) != std::string::npos) {
                value.replace(at, 1, "\\n");
                at += 2;
            }
        }
    };
    escape(state.values);
    for (auto& [store, values] : state.scopedValues)
        escape(values);
    return state;
}

// Sweeper::RunRow with each display's values compared one line per value.
inline void RunRowOneLinePerValue(Sweeper& sweeper, const Row& row, const std::vector<Found>& found)
{
    const std::string title = row.control + (row.label.empty() ? "" : " (" + row.label + ")");
    SCOPED_TRACE(title);
    if (row.press == Press::NotPressed) {
        EXPECT_FALSE(row.reason.empty()) << title << ": a control not pressed says why";
        ++sweeper.notPressed;
        return;
    }
    CSimDisplayWall& wall = sweeper.wall;
    ChangeAtRemote(wall, sweeper.modelType, sweeper.round++);
    std::vector<SimDisplayState> before;
    for (size_t i = 0; i < wall.Count(); ++i) {
        before.push_back(OneLinePerValue(wall.Display(i).State()));
        wall.Display(i).ClearReceived();
    }
    sweeper.boxes.answers = row.answers;
    ASSERT_NO_FATAL_FAILURE(sweeper.PressControl(row, Sweeper::Locate(found, row.control)));
    EXPECT_TRUE(ProcessEventsUntil(Quiet)) << title << ": its job did not end";
    SettleEvents();
    EXPECT_TRUE(ProcessEventsUntil(Quiet)) << title << ": its job did not end";
    ++sweeper.pressed;
    for (size_t i = 0; i < wall.Count(); ++i) {
        const SimDisplayState after = OneLinePerValue(wall.Display(i).State());
        EXPECT_EQ(Undeclared(WithoutFirstFills(Changed(before[i], after)), row.declared), "")
            << title << ", display " << i;
    }
}

}  // namespace sweep
