#pragma once
// Control of the simulated camera module, looked up by tests with dlsym in the module file the
// library loads. Faults are a setting of the simulated camera.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How an image's blocks come out of order: each still describes where it belongs.
enum class SimBlockOrder { InOrder, SecondAndThirdSwapped, SecondTwice, SecondLeftOut };

struct SimCameraBehaviour {
    bool failModuleOpen = false;
    bool failSourceOpen = false;
    bool noCamera = false;            // the module offers no camera
    int capabilitySizeChanges = 0;    // times the capability table changes between count and infos
    bool neverComplete = false;       // asynchronous commands do not report completion
    int failIdleCalls = 0;            // idle calls that answer a failure, holding back completions
    bool cutTransferShort = false;    // image data stops after its first block
    bool extraBlockAfterLast = false; // one more block follows the image's last one
    SimBlockOrder blockOrder = SimBlockOrder::InOrder;
    bool refuseCapture = false;
    bool captureWithoutImage = false; // the shutter releases but no image item appears
    uint32_t refuseSetOf = 0;         // a capability whose set the camera refuses
    uint32_t jpegBytes = 10000;
    uint32_t rawBytes = 24000;
    uint32_t blockBytes = 4096;
    // Sizes the module reports instead of the true ones (0: the true one): the capability count,
    // every enumeration's element count and element size, and an image's total length.
    uint32_t reportedCapabilityCount = 0;
    uint32_t reportedListElements = 0;
    int16_t reportedElementBytes = 0;
    uint32_t reportedImageBytes = 0;
};

// The camera settings of one shot, as a scene needs them to expose its picture.
struct SimCameraShot {
    double fNumber = 5.6;
    double iso = 100.0;
    double shutterSeconds = 1.0 / 125.0;
    bool raw = false;  // the raw file (a 16-bit PPM) rather than the JPEG
};
// The bytes of one image file of the shot; empty: the camera's own patterned bytes.
using SimCameraRenderer = std::function<std::vector<uint8_t>(const SimCameraShot&)>;
// The exposure status (EV from the metering's aim) a scene reads for the current settings.
using SimCameraMeter = std::function<double(const SimCameraShot&)>;

class ISimCameraControl {
public:
    virtual ~ISimCameraControl() = default;
    // The default camera, no faults, counters cleared.
    virtual void Reset() = 0;
    virtual SimCameraBehaviour& Behaviour() = 0;
    virtual void SetTexts(uint32_t capability, const std::vector<std::string>& texts, uint32_t current) = 0;
    virtual void RemoveCapability(uint32_t capability) = 0;
    virtual void SetOperations(uint32_t capability, uint32_t operations) = 0;
    virtual void SetRange(uint32_t capability, double lower, double upper, uint32_t steps) = 0;
    virtual void SetValue(uint32_t capability, uint32_t value) = 0;
    virtual void SetExposureStatus(double ev) = 0;

    // Current item of an enumeration, value index of a range.
    virtual uint32_t CurrentIndex(uint32_t capability) = 0;
    virtual double RangeValue(uint32_t capability) = 0;
    // Value of a boolean (1 on, 2 off) or unsigned capability.
    virtual uint32_t Value(uint32_t capability) = 0;
    // Set commands the camera received for a capability, accepted or not.
    virtual int SetRequests(uint32_t capability) = 0;
    virtual int OpenObjects() = 0;
    // Most threads seen inside the entry point at once.
    virtual int MaxConcurrentCallers() = 0;
    // The largest buffer the library has handed the module to fill, in bytes, since the reset.
    virtual uint64_t LargestBuffer() = 0;
    // The bytes the camera transfers for an image of that file data type.
    virtual std::vector<uint8_t> ImageBytes(uint32_t fileType) = 0;
    // A scene that draws the pictures from now on (null: the patterned bytes again); kept across
    // Reset.
    virtual void SetRenderer(SimCameraRenderer renderer) = 0;
    // A scene that meters from now on, in place of the value SetExposureStatus gave (null: that
    // value again); kept across Reset.
    virtual void SetMeter(SimCameraMeter meter) = 0;
};

inline constexpr char kSimCameraControlSymbol[] = "SimCameraControl";
using SimCameraControlFunction = ISimCameraControl* (*)();
