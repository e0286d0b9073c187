#pragma once
// A Load all's sending to one display: each entry the file holds for it, in file order, as the
// list of requests its entry builds when its turn comes. A job stopped part-way (the user's
// Cancel, a link that failed) ends between brackets: after a cancel the display still gets the
// requests that close each bracket a sent request opened (calibration mode left, on-screen
// display, eco mode, colour temperature, picture mode and input put back), and nothing else, so
// that every value it holds is its own or the file's.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "control/commandinfo.h"

class CDisplayDevice;

// Sends list to target as the program's command manager sends it, each record filed into the
// target once it is done; progress gets the share of the list sent (0-1). The records that failed
// or were not sent, logged as failures where the display refused them; a refused end of
// calibration mode that a later end, taken, made good is not among them. What a bracket left the
// display switched to (a closing request refused, or not sent after a cancel or a failed link) is
// noted in target (CDisplayDevice::NoteLeftSwitched). multiScreenShown: whether the display showed
// a multi-screen mode as the list began, where known; a list that switches it off leaves a display
// that showed none as it was, and does not name it with it.
size_t SendLoadList(CDisplayDevice* target, CommandInfoList& list, const std::function<void(double)>& progress,
                    std::optional<bool> multiScreenShown = std::nullopt);

// The entries of the file for target (devices of the file's reader), those that did not read
// whole in incomplete; clearMenu clears the on-screen menu afterwards. Before the first list is
// built the display is asked which input and picture mode it shows (the first generation also its
// colour temperature): the lists end on those. Where the first list switches the multi-screen mode
// off and puts the file's back, the display is asked whether it shows one. -1 when the display did
// not get everything the file holds for it, else 0.
int SendLoadEntries(CDisplayDevice* target, const std::vector<CDisplayDevice*>& entries,
                    const std::set<const CDisplayDevice*>& incomplete, bool clearMenu,
                    const std::function<void(double)>& progress);
