// A simulated Spyder meter library: the entry points of the Spyder4/5 ("DC_") and SpyderX
// ("DCX_") libraries over a light source that the test attaches through SimSpyderControl. With
// none attached, a program started with QUILVANE_SIM_SCENE has a meter of whichever model it asks
// for held to the simulated wall that the named quilvane-sim serves (sim/camera/simsceneclient.h).

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/camera/simsceneclient.h"
#include "sim/vendors/simspydercontrol.h"

// C linkage keeps the names unmangled so dlsym can find them, and default visibility exports them
// even from a build that hides its symbols.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A value in thousandths as the maker's library hands it over; none for what no meter reads
// (negative, not finite) or what an int cannot hold, which fails the reading.
std::optional<int> Thousandths(double value)
{
    // The range is checked after rounding and before the cast, since casting a double that an int
    // cannot hold is undefined. For example 0.1234 gives 123, -0.0006 rounds to -1 and fails, and
    // 2147483.648 is one thousandth too large.
    const double scaled = std::round(value * 1000.0);
    if (!std::isfinite(scaled) || scaled < 0.0 || scaled > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(scaled);
}

// One meter behind both sets of entry points, steered by the test through ISimSpyderControl. Every
// public method takes the same mutex, which is not recursive, so a light source must not call back
// into this object from Light(), which runs with the lock held.
class SimSpyder final : public ISimSpyderControl {
public:
    void Reset() override
    {
        std::lock_guard lock(m_mutex);
        // The source is only forgotten, not deleted; it belongs to whoever attached it.
        m_source = nullptr;
        m_model = 0;
        m_wall.reset();
        m_failEntry.clear();
        m_silent = false;
        m_script.clear();
        m_next = 0;
        m_calls.clear();
        m_started = false;
        m_led = false;
        m_sceneLimit.reset();
    }
    void Attach(ISimLightSource* source, int model) override
    {
        std::lock_guard lock(m_mutex);
        m_source = source;
        // The model is compared only at start-up, so attaching another one does not stop a meter
        // already started.
        m_model = model;
    }
    void FailEntry(const std::string& entry) override
    {
        std::lock_guard lock(m_mutex);
        m_failEntry = entry;
    }
    void SetSilent(bool silent) override
    {
        std::lock_guard lock(m_mutex);
        m_silent = silent;
    }
    void ScriptReadings(const std::vector<SimXyz>& readings) override
    {
        std::lock_guard lock(m_mutex);
        m_script = readings;
        m_next = 0;
    }
    void SetSceneAnswerLimit(std::chrono::milliseconds limit) override
    {
        std::lock_guard lock(m_mutex);
        // Kept as well as passed on, because the wall may not exist until a later start-up creates
        // it.
        m_sceneLimit = limit;
        if (m_wall)
            m_wall->SetAnswerLimit(limit);
    }
    std::vector<std::string> Calls() override
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool IsStarted() override
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    bool IsLedOn() override
    {
        std::lock_guard lock(m_mutex);
        return m_led;
    }

    // Start-up succeeds only with a block whose first 12 bytes are zero and a meter to answer. An
    // attached source must match the value asked for, while the wall accepts any value. The value
    // is logged in decimal, so 0x400 appears as "DC_Startup 1024".
    uint8_t Startup(const char* entry, const uint8_t* block, int value)
    {
        std::lock_guard lock(m_mutex);
        if (!Call(entry, std::to_string(value)) || !block)
            return 0;
        for (int i = 0; i < 12; ++i)
            if (block[i] != 0)
                return 0;
        // An attached source takes precedence. The wall is looked up only while there is none, and
        // once found it is kept until Reset, across shutdowns.
        if (!m_source && !m_wall)
            m_wall = CSimSceneClient::FromEnvironment();
        if (m_wall && m_sceneLimit)
            m_wall->SetAnswerLimit(*m_sceneLimit);
        // Absent, or a meter of another model than the library serves.
        if (m_source ? value != m_model : !m_wall)
            return 0;
        m_started = true;
        return 1;
    }
    uint8_t SetLed(int on, int level)
    {
        std::lock_guard lock(m_mutex);
        if (!Call("DC_SetLED", std::to_string(on) + " " + std::to_string(level)) || !m_started)
            return 0;
        // Any nonzero value switches the LED on; the level is logged and otherwise unused.
        m_led = on != 0;
        return 1;
    }
    uint8_t UseCalibration(const char* entry, int calibration)
    {
        std::lock_guard lock(m_mutex);
        // The calibration number is logged but not checked, and readings do not depend on it.
        return Call(entry, std::to_string(calibration)) && m_started ? 1 : 0;
    }
    uint8_t GetXyz(const std::string& entry, const std::string& argument, int* x, int* y, int* z)
    {
        std::lock_guard lock(m_mutex);
        // A silent meter answers 0 at once here; nothing blocks.
        if (!Call(entry, argument) || !m_started || m_silent || !x || !y || !z)
            return 0;
        SimXyz light;
        if (!m_script.empty()) {
            // A script overrides both source and wall. With three readings, m_next runs 0, 1, 2, 3
            // and the index stays at 2 from then on, so the third repeats.
            light = m_script[std::min(m_next, m_script.size() - 1)];
            ++m_next;
        } else if (m_source) {
            light = m_source->Light();
        } else {
            const std::optional<std::array<double, 3>> read = m_wall->Light();
            if (!read)
                return 0;
            light = {(*read)[0], (*read)[1], (*read)[2]};
        }
        // All three values are converted before any output is written, so a reading that fails on
        // Z leaves x and y untouched as well.
        const std::optional<int> X = Thousandths(light.X);
        const std::optional<int> Y = Thousandths(light.Y);
        const std::optional<int> Z = Thousandths(light.Z);
        if (!X || !Y || !Z)
            return 0;
        *x = *X;
        *y = *Y;
        *z = *Z;
        return 1;
    }
    // Succeeds even when nothing was started. Source, wall and script stay, so the meter can be
    // started again; a shutdown made to fail leaves it running with its LED as it was.
    uint8_t Shutdown(const char* entry)
    {
        std::lock_guard lock(m_mutex);
        if (!Call(entry, {}))
            return 0;
        m_started = false;
        m_led = false;
        return 1;
    }

private:
    // Records the call; false when the entry is made to fail.
    bool Call(const std::string& entry, const std::string& argument)
    {
        // Logged before the callers check their own conditions, so refused calls show up in
        // Calls() too.
        m_calls.push_back(argument.empty() ? entry : entry + " " + argument);
        // Compares the bare entry name, without arguments. An empty m_failEntry matches no entry
        // point, so nothing fails.
        return entry != m_failEntry;
    }

    std::mutex m_mutex;
    ISimLightSource* m_source = nullptr;
    int m_model = 0;
    std::optional<CSimSceneClient> m_wall;  // the served wall, when no source is attached
    std::optional<std::chrono::milliseconds> m_sceneLimit;
    std::string m_failEntry;
    bool m_silent = false;
    std::vector<SimXyz> m_script;
    size_t m_next = 0;
    std::vector<std::string> m_calls;
    bool m_started = false;
    bool m_led = false;
};

// Built on first use and shared by the control function and all entry points of this library file,
// so what a test sets is what the next call meets.
SimSpyder& Meter()
{
    static SimSpyder meter;
    return meter;
}

}  // namespace

// The pointer refers to a static object, so the caller must not delete it.
SIM_EXPORT ISimSpyderControl* SimSpyderControl()
{
    return &Meter();
}

SIM_EXPORT uint8_t DC_Startup(uint8_t* block, int value)
{
    return Meter().Startup("DC_Startup", block, value);
}

// Same meter as DC_Startup. Only the logged name differs, which lets a test fail one family's
// entry and not the other's.
SIM_EXPORT uint8_t DCX_Startup(uint8_t* block, int value)
{
    return Meter().Startup("DCX_Startup", block, value);
}

SIM_EXPORT uint8_t DC_SetLED(int on, int level)
{
    return Meter().SetLed(on, level);
}

SIM_EXPORT uint8_t DC_UseCalibration(int calibration)
{
    return Meter().UseCalibration("DC_UseCalibration", calibration);
}

SIM_EXPORT uint8_t DCX_UseCalibration(int calibration)
{
    return Meter().UseCalibration("DCX_UseCalibration", calibration);
}

// The integration value goes into the log, as in "DC_GetXYZ 120", and does not change the reading.
SIM_EXPORT uint8_t DC_GetXYZ(uint16_t integration, int* x, int* y, int* z)
{
    return Meter().GetXyz("DC_GetXYZ", std::to_string(integration), x, y, z);
}

// Has no argument to log, so its entry is the bare name.
SIM_EXPORT uint8_t DCX_GetXYZ(int* x, int* y, int* z)
{
    return Meter().GetXyz("DCX_GetXYZ", {}, x, y, z);
}

SIM_EXPORT uint8_t DC_Shutdown()
{
    return Meter().Shutdown("DC_Shutdown");
}

SIM_EXPORT uint8_t DCX_Shutdown()
{
    return Meter().Shutdown("DCX_Shutdown");
}
