#pragma once
// What a colour meter held to a simulated wall reads: every display has its own photometric model,
// which takes the display's current settings (picture, white balance, pattern, gamma tables)
// before each reading. The meter is on the display under measurement: the one whose pattern
// generator was turned on or changed last, in the order the displays received those changes (the
// calibration run shows its patches there); a pattern turned off moves it nowhere; the first
// display until any shows one.

#include "sim/simphotometricdisplay.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSimDisplay;
class CSimPhotometricBridge;

class CSimWallMeter {
public:
    explicit CSimWallMeter(const std::vector<CSimDisplay*>& displays);
    ~CSimWallMeter();
    CSimWallMeter(const CSimWallMeter&) = delete;
    CSimWallMeter& operator=(const CSimWallMeter&) = delete;

    // One reading (X, Y, Z in cd/m2) of the display under measurement; thread-safe.
    SimXyz Measure();
    // The index of the display the last reading came from.
    size_t MeasuredIndex() const;

private:
    struct Spot;
    // Moves the meter to the display whose pattern came on or changed last.
    void FollowPattern();

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Spot>> m_spots;
    size_t m_measured = 0;
};
