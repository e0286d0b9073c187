#pragma once
// The script and the record of the stand-in camera library: the test fills the lists, the
// exposure readings, the results of single exports and the files a capture delivers, and reads
// back every call in order.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Dovetal/dovetal.h"

struct FakeCameraState {
    std::vector<std::string> calls;                              // "DVT_SetISO 3", in order
    std::map<std::string, std::vector<CameraModeEntry>> lists;  // by the export that reads the list
    std::map<std::string, int> currents;                         // current value by that export
    std::map<std::string, int> results;                          // result of an export; 1 when absent
    std::deque<double> statuses;                                 // exposure readings; none: the read fails
    std::deque<std::string> captures;                            // files copied to the capture's name
    std::deque<int> openResults;  // results of DVT_OpenDevice in order, before results["DVT_OpenDevice"]
    int listsOut = 0;                                            // arrays handed out and not given back

    void Reset() { *this = FakeCameraState(); }
};

inline constexpr char kFakeCameraStateExport[] = "FakeDovetalState";
extern "C" {
using FakeCameraStateFunction = FakeCameraState* (*)();
}
