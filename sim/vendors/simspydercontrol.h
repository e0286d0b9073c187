#pragma once
// Control of the simulated Spyder library, looked up by tests with dlsym in the library file the
// meter class loads (each of the three files beside the program is its own simulated meter).

#include <chrono>
#include <string>
#include <vector>

#include "sim/simphotometricdisplay.h"

// Where a simulated meter's light comes from; implemented in the test's process.
class ISimLightSource {
public:
    virtual ~ISimLightSource() = default;
    virtual SimXyz Light() = 0;
};

class ISimSpyderControl {
public:
    virtual ~ISimSpyderControl() = default;
    // No meter attached, no faults, calls forgotten.
    virtual void Reset() = 0;
    // A meter of the model (its start-up value: 0x400, 0x500 or 0xA00) reading the source; a null
    // source detaches it.
    virtual void Attach(ISimLightSource* source, int model) = 0;
    // The entry answers 0 from now on.
    virtual void FailEntry(const std::string& entry) = 0;
    // The meter stops answering its readings (the library gives up and answers 0).
    virtual void SetSilent(bool silent) = 0;
    // Readings in order, in place of the light source, the last one repeating (X, Y, Z in cd/m2).
    virtual void ScriptReadings(const std::vector<SimXyz>& readings) = 0;
    // The time one reading of the served wall may take (the wall's server is named by the
    // environment; see sim/camera/simsceneclient.h); applies from the next start-up.
    virtual void SetSceneAnswerLimit(std::chrono::milliseconds limit) = 0;
    // Every call with its arguments, "DC_GetXYZ 120".
    virtual std::vector<std::string> Calls() = 0;
    virtual bool IsStarted() = 0;
    virtual bool IsLedOn() = 0;
};

inline constexpr char kSimSpyderControlSymbol[] = "SimSpyderControl";
using SimSpyderControlFunction = ISimSpyderControl* (*)();
