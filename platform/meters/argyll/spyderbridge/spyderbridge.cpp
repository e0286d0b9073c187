// The Spyder4, Spyder5 and SpyderX library entries over one spotread session. spotread reads the
// generic LCD display type ("-y l"): the maker's own types need data its oeminst tool extracts from
// the maker's installer, which is not ours to ship.

#include "platform/devicefailure.h"
#include "platform/meters/argyll/spotreadsession.h"
#include "platform/meters/meterreading.h"
#include "platform/meters/spyderentries.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// C linkage keeps the entry names unmangled and default visibility keeps them exported, since
// callers look the entries up by name.
#define BRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Held for the whole of a startup, reading or shutdown, so a shutdown waits until a reading in
// progress has ended.
std::mutex g_mutex;
// Null before the first startup and after a failed one or a shutdown. Non-null does not mean open:
// a time-out ends the session but leaves the object here, hence the IsOpen checks.
std::unique_ptr<CSpotreadSession> g_session;

// The text serves twice: Startup searches the port names for it and puts it in its failure
// messages.
const char* ModelName(int value)
{
    switch (value) {
    case 0x400:
        return "Spyder4";
    case 0x500:
        return "Spyder5";
    case 0xA00:
        return "SpyderX";
    default:
        return nullptr;
    }
}

// The first port whose name contains the model decides: when it does not open or calibrate, no
// later port is tried. The block is only tested for null, its bytes are not read.
uint8_t Startup(const uint8_t* block, int value, bool blackCalibration)
{
    const char* model = ModelName(value);
    std::lock_guard lock(g_mutex);
    if (!block || !model) {
        return 0;
    }
    // A repeated startup keeps the running spotread, which takes seconds to start. A session whose
    // child has ended is replaced below.
    if (g_session && g_session->IsOpen()) {
        return 1;
    }
    g_session = std::make_unique<CSpotreadSession>(SpotreadProgram::FromEnvironment(), SpotreadBounds{});
    const std::vector<SpotreadPort> ports = g_session->ListPorts();
    std::string others;
    for (const SpotreadPort& port : ports) {
        if (port.name.find(model) == std::string::npos) {
            others += (others.empty() ? "" : ", ") + port.name;
            continue;
        }
        // SpyderX reads black while connecting, its sensor still covered.
        if (!g_session->Open(port.number, {"-y", "l"})) {
            ReportDeviceFailure(std::string("Meter busy or gone: spotread could not open the ") + model + " at " +
                                port.path + " (close other programs that use it, re-plug it).");
        } else if (blackCalibration && !g_session->Calibrate()) {
            ReportDeviceFailure(std::string("The ") + model +
                                " did not calibrate black: keep its sensor covered while it connects.");
        } else {
            return 1;
        }
        // Without this, a meter that opened but failed its black calibration would stay open, and
        // the next startup would answer 1 at the check above without calibrating.
        g_session.reset();
        return 0;
    }
    // ListPorts is also empty when spotread fails or cannot have meters, so the second message
    // covers those cases too.
    if (!others.empty()) {
        ReportDeviceFailure("Wrong model: spotread finds " + others + ", no " + model + ".");
    } else {
        ReportDeviceFailure(std::string("No instrument: spotread finds no meter (") + model +
                            " not plugged in, or no access to its USB device: join the group colord).");
    }
    g_session.reset();
    return 0;
}

uint8_t UseCalibration()
{
    std::lock_guard lock(g_mutex);
    return g_session && g_session->IsOpen() ? 1 : 0;
}

// A value in thousandths; none for what no meter reads (negative, not finite) or an int cannot
// hold.
std::optional<int> Thousandths(double value)
{
    // This check bounds the rounded thousandths, so the cast below cannot overflow: 120.3456 gives
    // 120346, -0.0004 rounds to zero and passes, and anything above 2147483.647 is refused.
    if (!IsMeterReading(value)) {
        return std::nullopt;
    }
    return static_cast<int>(std::round(value * 1000.0));
}

// The caller's three values are written only once all of them have converted, so a failed reading
// leaves them untouched.
uint8_t GetXyz(int* x, int* y, int* z)
{
    std::lock_guard lock(g_mutex);
    SpotreadXyz xyz;
    // The pointers are tested first, so no reading is started that could not be handed back.
    if (!x || !y || !z || !g_session || !g_session->Read(xyz)) {
        return 0;
    }
    const std::optional<int> X = Thousandths(xyz.X);
    const std::optional<int> Y = Thousandths(xyz.Y);
    const std::optional<int> Z = Thousandths(xyz.Z);
    if (!X || !Y || !Z) {
        return 0;
    }
    *x = *X;
    *y = *Y;
    *z = *Z;
    return 1;
}

uint8_t Shutdown()
{
    std::lock_guard lock(g_mutex);
    g_session.reset();
    return 1;
}

}  // namespace

// 0xA00 is refused here because that model needs the black calibration only DCX_Startup asks for.
BRIDGE_EXPORT uint8_t DC_Startup(uint8_t* block, int value)
{
    return value == 0xA00 ? 0 : Startup(block, value, false);
}

BRIDGE_EXPORT uint8_t DCX_Startup(uint8_t* block, int value)
{
    return value == 0xA00 ? Startup(block, value, true) : 0;
}

// spotread has no say over the LED.
BRIDGE_EXPORT uint8_t DC_SetLED(int, int)
{
    return 1;
}

// The calibration number is ignored; the answer only tells whether the session still runs.
BRIDGE_EXPORT uint8_t DC_UseCalibration(int)
{
    return UseCalibration();
}

BRIDGE_EXPORT uint8_t DCX_UseCalibration(int)
{
    return UseCalibration();
}

// spotread chooses its own integration time.
BRIDGE_EXPORT uint8_t DC_GetXYZ(uint16_t, int* x, int* y, int* z)
{
    return GetXyz(x, y, z);
}

BRIDGE_EXPORT uint8_t DCX_GetXYZ(int* x, int* y, int* z)
{
    return GetXyz(x, y, z);
}

BRIDGE_EXPORT uint8_t DC_Shutdown()
{
    return Shutdown();
}

BRIDGE_EXPORT uint8_t DCX_Shutdown()
{
    return Shutdown();
}

// A lookup by name checks no signature, so a mismatch with the callers' types has to stop the
// build here.
static_assert(std::is_same_v<decltype(&DC_Startup), SpyderStartupFunction> &&
              std::is_same_v<decltype(&DCX_Startup), SpyderStartupFunction> &&
              std::is_same_v<decltype(&DC_SetLED), SpyderSetLedFunction> &&
              std::is_same_v<decltype(&DC_UseCalibration), SpyderUseCalibrationFunction> &&
              std::is_same_v<decltype(&DCX_UseCalibration), SpyderUseCalibrationFunction> &&
              std::is_same_v<decltype(&DC_GetXYZ), SpyderGetXyzFunction> &&
              std::is_same_v<decltype(&DCX_GetXYZ), SpyderXGetXyzFunction> &&
              std::is_same_v<decltype(&DC_Shutdown), SpyderShutdownFunction> &&
              std::is_same_v<decltype(&DCX_Shutdown), SpyderShutdownFunction>,
              "the entries are called through these types");
