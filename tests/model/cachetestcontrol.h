/*
 * Passes the commands through the base's Record, whose result decides what happens next: at zero
 * or above a setter may change the device object and a getter may fill its outputs, while a
 * negative result leaves both as they were. The log entry is made before that decision, so refused
 * commands are logged as well. Tests preset values and inputModes, run the code under test and
 * then read calls, if need be through CallsWithout. ScopedDisplayControl registers one such
 * control for a single generation and takes it away again at the end of its scope.
 */
#pragma once
// A recording command control that also behaves like a display for the cache tests: setters
// that succeed change the device as the real controllers do, and the getters of several values
// answer the values configured for their name. Set calls are logged with their value, e.g.
// "SetEcoMode 0".

#include <map>
#include <string>
#include <vector>

#include "fakecontrols.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"

// Some setters cast the device to its concrete class and use the result directly:
// SetInputChangeMode, SetEcoMode and SetColorManagementFunction need a CPellarDisplayDevice,
// SetVideoParameters2 a COrvelDisplayDevice.
class DisplayLikeControl : public FakeCommandControl {
public:
    // Values of the getters of several values, by name, in argument order.
    std::map<std::string, std::vector<int>> values;
    // The picture mode each input reads back after SetInput; an input missing here reads back
    // none.
    std::map<int, int> inputModes;

    // The bool is neither used nor logged. With inputModes mapping 400 to 300, a successful call
    // for input 400 logs "SetInput 400", selects that input and then picture mode 300.
    int SetInput(CDisplayDevice* device, int input, bool) override
    {
        const int result = RecordSet("SetInput", device, input);
        if (result >= 0) {
            device->SelectInput(input);
            const auto mode = inputModes.find(input);
            if (mode != inputModes.end())
                device->SelectPictureMode(mode->second);
        }
        return result;
    }
    int SetPictureMode(CDisplayDevice* device, int mode) override
    {
        const int result = RecordSet("SetPictureMode", device, mode);
        if (result >= 0)
            device->SelectPictureMode(mode);
        return result;
    }
    int SetColorTemperature(CDisplayDevice* device, int code) override
    {
        const int result = RecordSet("SetColorTemperature", device, code);
        if (result >= 0)
            device->SetColorTemperature(code);
        return result;
    }
    int SetInputChangeMode(CDisplayDevice* device, int mode) override
    {
        const int result = RecordSet("SetInputChangeMode", device, mode);
        if (result >= 0)
            Pellar(device)->SetInputChangeMode(mode);
        return result;
    }
    int SetEcoMode(CDisplayDevice* device, int value) override
    {
        const int result = RecordSet("SetEcoMode", device, value);
        if (result >= 0)
            Pellar(device)->SetEcoMode(value);
        return result;
    }
    int SetColorManagementFunction(CDisplayDevice* device, int value) override
    {
        const int result = RecordSet("SetColorManagementFunction", device, value);
        // The value lands in the device's color matching function despite the command's name, so a
        // test has to look for it there.
        if (result >= 0)
            Pellar(device)->SetColorMatchingFunction(value);
        return result;
    }
    // Logs the value but leaves the device object alone, unlike the setters around it.
    int SetOnScreenDisplay(CDisplayDevice* device, int value) override
    {
        return RecordSet("SetOnScreenDisplay", device, value);
    }
    int SetRedDrive(CDisplayDevice* device, int value) override
    {
        return StoreGain(RecordSet("SetRedDrive", device, value), device, &CDisplayDevice::SetGainR, value);
    }
    int SetGreenDrive(CDisplayDevice* device, int value) override
    {
        return StoreGain(RecordSet("SetGreenDrive", device, value), device, &CDisplayDevice::SetGainG, value);
    }
    int SetBlueDrive(CDisplayDevice* device, int value) override
    {
        return StoreGain(RecordSet("SetBlueDrive", device, value), device, &CDisplayDevice::SetGainB, value);
    }
    // Index 1 is red, 2 green and 3 blue in both records. The entry reads like "SendColorTempRgb 8
    // 128,128,128 128,128,128", but only the gains reach the device; the offsets and the code are
    // just logged.
    int SendColorTempRgb(CDisplayDevice* device, int code, const ColorRecord& gains, const ColorRecord& offsets) override
    {
        const int result = Record("SendColorTempRgb", device);
        calls.back() += " " + std::to_string(code) + " " + Text(gains) + " " + Text(offsets);
        if (result >= 0) {
            device->SetGainR(gains[1]);
            device->SetGainG(gains[2]);
            device->SetGainB(gains[3]);
        }
        return result;
    }
    // The log shows the code alone: code 8, gamma 1 and black level 50 give "SetVideoParameters2
    // 8". The other two values can be checked only on the device.
    int SetVideoParameters2(CDisplayDevice* device, int code, int gamma, int blackLevel) override
    {
        const int result = RecordSet("SetVideoParameters2", device, code);
        if (result >= 0) {
            auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
            orvel->SetColorTemperature(code);
            orvel->SetGamma(gamma);
            orvel->SetBlackLevel(blackLevel);
        }
        return result;
    }

    int GetModelName(CDisplayDevice* device, std::string* text) override
    {
        return Text("GetModelName", device, text);
    }
    int GetSerialNumber(CDisplayDevice* device, std::string* text) override
    {
        return Text("GetSerialNumber", device, text);
    }
    int GetSoftVersion(CDisplayDevice* device, std::string* text) override
    {
        return Text("GetSoftVersion", device, text);
    }
    int GetFrequency(CDisplayDevice* device, double* h, double* v) override
    {
        const int result = Record("GetFrequency", device);
        if (result >= 0) {
            *h = 31.5;
            *v = 60.0;
        }
        return result;
    }
    int GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo* tiling) override
    {
        const int result = Record("GetMultiDisplaySetup", device);
        if (result >= 0)
            tiling->hDisplays = 2;
        return result;
    }
    int GetVideoParameters(CDisplayDevice* device, int* a, int* b, int* c, int* d, int* e) override
    {
        return Fill("GetVideoParameters", device, {a, b, c, d, e});
    }
    int GetVideoParameters2(CDisplayDevice* device, int* a, int* b, int* c) override
    {
        return Fill("GetVideoParameters2", device, {a, b, c});
    }
    int GetAudioParameters(CDisplayDevice* device, int* a, int* b) override
    {
        return Fill("GetAudioParameters", device, {a, b});
    }
    int GetUserInputControl(CDisplayDevice* device, int* a, int* b) override
    {
        return Fill("GetUserInputControl", device, {a, b});
    }
    int GetColorTempRgb(CDisplayDevice* device, ColorRecord* gains, ColorRecord* offsets) override
    {
        // The configured list holds the red, green and blue gains, then the offsets in the same
        // order: with 1 to 6 configured, gains[1] becomes 1 and offsets[1] becomes 4. Index 0 of
        // both records stays untouched.
        return Fill("GetColorTempRgb", device, {&(*gains)[1], &(*gains)[2], &(*gains)[3], &(*offsets)[1],
                                                 &(*offsets)[2], &(*offsets)[3]});
    }
    int GetColorGain(CDisplayDevice* device, ColorRecord* gains) override
    {
        return Fill("GetColorGain", device, {&(*gains)[1], &(*gains)[2], &(*gains)[3]});
    }
    int GetColorCutoff(CDisplayDevice* device, ColorRecord* gains, ColorRecord* offsets) override
    {
        return Fill("GetColorCutoff", device, {&(*gains)[1], &(*gains)[2], &(*gains)[3], &(*offsets)[1],
                                                &(*offsets)[2], &(*offsets)[3]});
    }
    int GetPresentTime(CDisplayDevice* device, int* h, int* m) override { return Fill("GetPresentTime", device, {h, m}); }
    int GetDateAndTime(CDisplayDevice* device, int* y, int* mo, int* d, int* h, int* mi) override
    {
        return Fill("GetDateAndTime", device, {y, mo, d, h, mi});
    }
    int GetInputChangeModeOff(CDisplayDevice* device, int* a) override
    {
        return Fill("GetInputChangeModeOff", device, {a});
    }
    int GetInputChangeModeQuick(CDisplayDevice* device, int* a, int* b, int* c) override
    {
        return Fill("GetInputChangeModeQuick", device, {a, b, c});
    }
    int GetInputChangeModeNormal(CDisplayDevice* device, int* a, int* b, int* c) override
    {
        return Fill("GetInputChangeModeNormal", device, {a, b, c});
    }
    int GetInputChangeModeOn(CDisplayDevice* device, int* a, int* b, int* c) override
    {
        return Fill("GetInputChangeModeOn", device, {a, b, c});
    }
    // The unnamed index is ignored, so different segments read the same three values. The
    // 12-segment and color matching getters do likewise.
    int Get6SegmentColorValue(CDisplayDevice* device, int, int* a, int* b, int* c) override
    {
        return Fill("Get6SegmentColorValue", device, {a, b, c});
    }
    int Get12SegmentColorValue(CDisplayDevice* device, int, int* a, int* b, int* c) override
    {
        return Fill("Get12SegmentColorValue", device, {a, b, c});
    }
    int GetColorMatchingValue(CDisplayDevice* device, int, int* a, int* b, int* c) override
    {
        return Fill("GetColorMatchingValue", device, {a, b, c});
    }

    // The calls without the given names.
    std::vector<std::string> CallsWithout(std::initializer_list<std::string> names) const
    {
        // Names match as prefixes because entries carry their values: "SetEcoMode" drops
        // "SetEcoMode 0". By the same rule "SetVideoParameters" also drops "SetVideoParameters2
        // 8". The order of the remaining calls is kept.
        std::vector<std::string> kept;
        for (const std::string& call : calls) {
            bool drop = false;
            for (const std::string& name : names)
                drop |= call.rfind(name, 0) == 0;
            if (!drop)
                kept.push_back(call);
        }
        return kept;
    }

private:
    static CPellarDisplayDevice* Pellar(CDisplayDevice* device) { return dynamic_cast<CPellarDisplayDevice*>(device); }
    static std::string Text(const ColorRecord& record)
    {
        return std::to_string(record[1]) + "," + std::to_string(record[2]) + "," + std::to_string(record[3]);
    }
    // Relies on Record having added its entry to calls, since the value is appended to the last
    // one. That happens whatever the result, so failed and successful calls read alike.
    int RecordSet(const char* name, CDisplayDevice* device, int value)
    {
        const int result = Record(name, device);
        calls.back() += " " + std::to_string(value);
        return result;
    }
    static int StoreGain(int result, CDisplayDevice* device, void (CDisplayDevice::*setter)(int), int value)
    {
        if (result >= 0)
            (device->*setter)(value);
        return result;
    }
    int Text(const char* name, CDisplayDevice* device, std::string* text)
    {
        const int result = Record(name, device);
        if (result >= 0)
            *text = name;
        return result;
    }
    // A name missing from values still returns the recorded result but writes nothing, so the
    // caller's initial values show through.
    int Fill(const char* name, CDisplayDevice* device, std::initializer_list<int*> outs)
    {
        const int result = Record(name, device);
        const auto found = values.find(name);
        if (result >= 0 && found != values.end()) {
            // The index moves on only when a value is stored. With {7, 9} configured for three
            // outputs, the first two get 7 and 9 and the third keeps its value; surplus configured
            // values are ignored.
            size_t i = 0;
            for (int* out : outs)
                if (i < found->second.size())
                    *out = found->second[i++];
        }
        return result;
    }
};

// Registers a display-like control for one generation and nothing for the other.
struct ScopedDisplayControl {
    // The slot of the other generation is set to null, so a command routed there finds no control.
    // The registered address is that of the member, which ties the registration to this object's
    // lifetime.
    explicit ScopedDisplayControl(bool firstGeneration)
    {
        if (firstGeneration)
            SetGenerationCommandControls(&control, nullptr);
        else
            SetGenerationCommandControls(nullptr, &control);
    }
    // Clears both slots instead of bringing back earlier controls, so once an inner scope ends, an
    // outer one is no longer registered.
    ~ScopedDisplayControl() { SetGenerationCommandControls(nullptr, nullptr); }
    // A copy's destructor would clear the registration while the first object still relies on it.
    ScopedDisplayControl(const ScopedDisplayControl&) = delete;
    ScopedDisplayControl& operator=(const ScopedDisplayControl&) = delete;

    DisplayLikeControl control;
};
