#pragma once
// The process-wide stores of adjustment records, display -> (input code -> record), that the
// adjustment run, the retouch step and the end and result dialogs share, and the list of the
// displays of the last successful run. The displays are the device manager's (not owned): when
// the manager deletes a device, every store forgets it. Not locked: only one thread works on them
// at a time (the run's worker, or a modal dialog's job).

#include <map>
#include <vector>

#include "model/adjustmentrecord.h"

class CDisplayDevice;

using AdjustmentInputMap = std::map<int, AdjustmentRecord>;
using AdjustmentStore = std::map<CDisplayDevice*, AdjustmentInputMap>;

// Values before the last run, per display and input.
AdjustmentStore& BeforeAdjustmentStore();
// Values after the last run on every input it was copied to, before retouch.
AdjustmentStore& AdjustmentResultStore();
// Values after retouch.
AdjustmentStore& AdjustmentDataStore();
// The displays of the last run that completed successfully.
std::vector<CDisplayDevice*>& LastAdjustedDisplays();

// Stores the record under (display, input), replacing what was there.
void StoreAdjustmentRecord(CDisplayDevice* display, int inputCode, const AdjustmentRecord& record,
                           AdjustmentStore& store);
// The record under (display, input); null when none is stored.
const AdjustmentRecord* FindAdjustmentRecord(const AdjustmentStore& store, CDisplayDevice* display, int inputCode);

// Removes the display from the three stores and the last-adjusted list.
void ForgetAdjustedDisplay(const CDisplayDevice* display);
