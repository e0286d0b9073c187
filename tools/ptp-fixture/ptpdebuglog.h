#pragma once
// Takes a camera fixture out of the debug log a real camera leaves with
//   gphoto2 --summary --debug --debug-logfile camera.log
// The log holds every PTP transaction as hex dumps of what went over the wire. The device
// information (0x1001) and each property description (0x1014) that the camera answered with OK
// become the fixture; over USB the dumps are PTP containers, over PTP/IP the packets of the
// command channel. Anything else in the log is passed over.

#include "sim/ptpcamera/ptpcamerafixture.h"

#include <istream>
#include <optional>
#include <string>
#include <vector>

// Nothing when the log holds no complete device information. notes gets one line per thing
// left out (a cut dump, a refused description, a property listed but never described).
std::optional<PtpCameraFixture> ReadPtpDebugLog(std::istream& log, std::vector<std::string>& notes);
