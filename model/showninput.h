#pragma once
// The input a display shows, asked in the job that puts it back, and its selection again after a
// request (a test pattern, a calibration step) that may have moved the display off it. The program's
// held input need not be the one the display shows: a remote may have switched it since the
// program last asked.

#include <optional>

class CDisplayCommandControl;
class CDisplayDevice;

// The input the program holds for the device (locked while read); none when it holds none.
std::optional<int> HeldInput(CDisplayDevice* device);

// The input the display reports through the control; none when it does not answer or reports no
// input code.
std::optional<int> AskShownInput(CDisplayCommandControl& control, CDisplayDevice* device);

// The same through the display's own command control; none without one.
std::optional<int> AskShownInput(CDisplayDevice* device);

// Selects `shown` on the display again. Only the input the program holds (or, holding none, the one
// it then holds) takes what the selection reads back: a record of another input made here would
// hold a few values and no more, and a save would write it as an entry Load all refuses. The device
// keeps its input. The selection's result.
int SelectShownInput(CDisplayCommandControl& control, CDisplayDevice* device, int shown);

// Asks the input and selects it again; a display that does not answer is left as it is. First-
// generation displays (types 1 to 3) only where anyModel says so.
void ReselectShownInput(CDisplayCommandControl& control, CDisplayDevice* device, bool anyModel);
