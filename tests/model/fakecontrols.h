/*
 * Stands in for both control interfaces so that a test can script what a call returns and later
 * check which calls were made on which device. The fakes inherit a shared recorder, and nearly all
 * their overrides do nothing but pass their own name and device to it. A test sets its answers
 * first, runs the code under test, then reads the log. Each fake object has its own log and
 * answers, so the order of calls between two fakes cannot be told from them. A scope object at the
 * end owns four fakes and keeps them registered for as long as it lives.
 */
#pragma once
// Recording fakes of a generation's command control and cache control. Every call is logged by
// name; a getter answers the result and value configured for its name (default: result 0, value
// untouched, so out values stay as the caller initialised them).

#include <map>
#include <string>
#include <vector>

#include "model/cachecontrol.h"
#include "model/displaycommandcontrol.h"

// Holds the log and the scripted answers that a fake mixes in beside its interface. Nothing here
// takes a lock, so calls on one fake must not overlap between threads.
class CallRecorder {
public:
    // An empty value means that the out parameter is left alone, which differs from a configured
    // 0, which is written.
    struct Answer {
        int result = 0;
        std::optional<int> value;
    };

    // Replaces the whole entry for the name, and the entry then serves every later call until it
    // is replaced again. After Answer("GetVolume", 0, 30), GetVolume returns 0 and writes 30; a
    // following Answer("GetVolume", 0) drops the 30, so the out value is no longer written. The
    // name must match the method's spelling exactly, since a mistyped one is stored without
    // complaint and never looked up.
    void Answer(const std::string& name, int result, std::optional<int> value = std::nullopt)
    {
        m_answers[name] = {result, value};
    }
    // Compares whole names, so counting "GetInput" does not include "GetInputChangeMode". A name
    // that was never logged gives 0.
    int Count(const std::string& name) const
    {
        int count = 0;
        for (const std::string& call : calls)
            count += call == name ? 1 : 0;
        return count;
    }

    // Names in call order, with repeats kept. Being public, it can also be cleared between the
    // phases of a test, but then devices has to be cleared with it to keep the indexes aligned.
    std::vector<std::string> calls;
    // Runs parallel to calls: devices[i] is the device of calls[i]. Methods that have no device
    // add a null entry, which keeps the two the same length. The pointers are stored and never
    // dereferenced or owned here.
    std::vector<CDisplayDevice*> devices;

protected:
    // The common path of the recorded overrides. Logging comes before the answer is looked up, so
    // a call scripted to fail is counted too. An override that does not pass its out pointer on
    // gets the default null, and then just the result of its answer takes effect.
    int Record(const char* name, CDisplayDevice* device, int* out = nullptr)
    {
        calls.emplace_back(name);
        devices.push_back(device);
        const auto found = m_answers.find(name);
        if (found == m_answers.end())
            return 0;
        // A negative result suppresses the write even when a value is configured: with
        // Answer("GetGamma", -1, 5) the caller gets -1 and its variable keeps what it held. Zero
        // and positive results both let the value through.
        if (found->second.result >= 0 && found->second.value && out != nullptr)
            *out = *found->second.value;
        return found->second.result;
    }

private:
    // The struct keyword is required here, because the method called Answer hides the type of the
    // same name inside the class.
    std::map<std::string, struct Answer> m_answers;
};

// Defines a getter with a single int out value. #Name turns the method's name into the logged
// string, so the two cannot drift apart, and override makes the compiler reject a name that the
// base class does not declare with this signature.
#define QV_FAKE_INT_GETTER(Name) \
    int Name(CDisplayDevice* device, int* value) override { return Record(#Name, device, value); }

// Arguments other than the device are dropped, so a test can see that a command was issued and to
// which device, but not with which settings. Overrides written out by hand repeat their name as a
// string, which must be kept equal to the method name when either is changed.
class FakeCommandControl : public CDisplayCommandControl, public CallRecorder {
public:
    // There is no device to log, so a null is recorded in its place.
    int CheckCommandInfo(_CommandInfo*) override { return Record("CheckCommandInfo", nullptr); }
    int ApplyCommandInfo(CDisplayDevice* device, const _CommandInfo&) override
    {
        return Record("ApplyCommandInfo", device);
    }
    // Both strings stay as the caller passed them, even when the scripted result is a success.
    int SplitCommandFrame(const _CommandInfo&, std::string&, std::string&) override
    {
        return Record("SplitCommandFrame", nullptr);
    }
    // Leaves no trace in the log and ignores scripted answers: it is false for any frame, and
    // Count("IsInputChangeTo") stays 0.
    bool IsInputChangeTo(const uint8_t*, int, const std::string&) override { return false; }
    // Like the other Append methods with two devices, logs the first one and ignores the second.
    // The list is not touched, so code under test gets no commands from the fake even when the
    // result is 0.
    int AppendLayoutCommands(CDisplayDevice* target, CDisplayDevice*, CommandInfoList&) override
    {
        return Record("AppendLayoutCommands", target);
    }
    int AppendAllSettingCommands(CDisplayDevice* target, CDisplayDevice*, CommandInfoList&, bool) override
    {
        return Record("AppendAllSettingCommands", target);
    }
    int AppendPictureCommands(CDisplayDevice* target, CDisplayDevice*, CommandInfoList&, bool) override
    {
        return Record("AppendPictureCommands", target);
    }
    int AppendColorMatchingCommands(CDisplayDevice* target, CDisplayDevice*, CommandInfoList&, int) override
    {
        return Record("AppendColorMatchingCommands", target);
    }
    int AppendOtherCommands(CDisplayDevice* target, CDisplayDevice*, CommandInfoList&) override
    {
        return Record("AppendOtherCommands", target);
    }
    int AppendSuspendCommands(CDisplayDevice* device, CommandInfoList&) override
    {
        return Record("AppendSuspendCommands", device);
    }
    int AppendRestoreCommands(CDisplayDevice* device, CommandInfoList&) override
    {
        return Record("AppendRestoreCommands", device);
    }
    // Hands its out pointer to the recorder, so a scripted value reaches the caller here just as
    // in the macro-made getters.
    int SuspendDisturbingFeatures(CDisplayDevice* device, int* switched) override
    {
        return Record("SuspendDisturbingFeatures", device, switched);
    }
    int RestoreDisturbingFeatures(CDisplayDevice* device) override { return Record("RestoreDisturbingFeatures", device); }
    int StartCalibration(CDisplayDevice* device) override { return Record("StartCalibration", device); }
    int EndCalibration(CDisplayDevice* device) override { return Record("EndCalibration", device); }
    int ClearOnScreenDisplay(CDisplayDevice* device) override { return Record("ClearOnScreenDisplay", device); }
    int SetTestPattern(CDisplayDevice* device, int, int, float) override { return Record("SetTestPattern", device); }
    int PowerOn(CDisplayDevice* device) override { return Record("PowerOn", device); }
    int PowerOff(CDisplayDevice* device) override { return Record("PowerOff", device); }
    // The recorder writes ints alone, so a string result cannot be scripted and the caller's
    // string is unchanged.
    int GetDisplayId(CDisplayDevice* device, std::string*) override { return Record("GetDisplayId", device); }
    int SetMultiDisplaySetup(CDisplayDevice* device, const tagTilingInfo&) override
    {
        return Record("SetMultiDisplaySetup", device);
    }

    // From here on, each line expands to one getter whose result and value can both be scripted
    // under the name in brackets.
    QV_FAKE_INT_GETTER(GetPowerState)
    QV_FAKE_INT_GETTER(GetMonitorUsedTime)
    QV_FAKE_INT_GETTER(GetInput)
    QV_FAKE_INT_GETTER(GetPictureMode)
    QV_FAKE_INT_GETTER(GetColorTemperature)
    QV_FAKE_INT_GETTER(GetColorTemperatureCode)
    QV_FAKE_INT_GETTER(GetGamma)
    QV_FAKE_INT_GETTER(GetBacklightLevel)
    QV_FAKE_INT_GETTER(GetHPosition)
    QV_FAKE_INT_GETTER(GetVPosition)
    int GetPictureFormat(CDisplayDevice* device, uint8_t*) override { return Record("GetPictureFormat", device); }
    // The getter before this one is written out because its out parameter is a uint8_t, which
    // neither the macro nor the recorder's int pointer fits; it can be given a result but no
    // value.
    QV_FAKE_INT_GETTER(GetVolume)
    QV_FAKE_INT_GETTER(GetInitialInput)
    QV_FAKE_INT_GETTER(GetAspect)
    QV_FAKE_INT_GETTER(GetHorizontalPosition)
    QV_FAKE_INT_GETTER(GetBackLight)
    QV_FAKE_INT_GETTER(GetContrast)
    QV_FAKE_INT_GETTER(GetBrightness)
    QV_FAKE_INT_GETTER(GetColor)
    QV_FAKE_INT_GETTER(GetSharpness)
    QV_FAKE_INT_GETTER(GetTint)
    QV_FAKE_INT_GETTER(GetDynamicContrast)
    QV_FAKE_INT_GETTER(GetColorEnhancement)
    QV_FAKE_INT_GETTER(GetColorEnhancementLevel)
    QV_FAKE_INT_GETTER(GetRefineEnhancer)
    QV_FAKE_INT_GETTER(GetGradationSmoother)
    QV_FAKE_INT_GETTER(GetEnhanceLevel)
    QV_FAKE_INT_GETTER(GetColorManagementFunction)
    QV_FAKE_INT_GETTER(GetDynamicBacklight)
    QV_FAKE_INT_GETTER(GetBeamtagFunction)
    QV_FAKE_INT_GETTER(GetBeamtagBacklight)
    QV_FAKE_INT_GETTER(GetAmbientLightSensor)
    QV_FAKE_INT_GETTER(GetRedDrive)
    QV_FAKE_INT_GETTER(GetGreenDrive)
    QV_FAKE_INT_GETTER(GetBlueDrive)
    QV_FAKE_INT_GETTER(GetRedCutoff)
    QV_FAKE_INT_GETTER(GetGreenCutoff)
    QV_FAKE_INT_GETTER(GetBlueCutoff)
    QV_FAKE_INT_GETTER(GetColorMatchingTestPattern)
    QV_FAKE_INT_GETTER(GetInputChangeMode)
    QV_FAKE_INT_GETTER(GetChangingMode)
    QV_FAKE_INT_GETTER(GetEcoMode)
    QV_FAKE_INT_GETTER(GetLocalDimming)
    QV_FAKE_INT_GETTER(GetNoSignalPowerOff)
    QV_FAKE_INT_GETTER(GetHDMIPowerManagement)
    QV_FAKE_INT_GETTER(GetHDMI2PowerManagement)
    QV_FAKE_INT_GETTER(GetHDMI3PowerManagement)
    QV_FAKE_INT_GETTER(GetUSBCPowerManagement)
    QV_FAKE_INT_GETTER(GetVeltrunkPowerManagement)
    QV_FAKE_INT_GETTER(GetDVI1PowerManagement)
    QV_FAKE_INT_GETTER(GetDVI2PowerManagement)
    QV_FAKE_INT_GETTER(GetPCPowerManagement)
    QV_FAKE_INT_GETTER(GetDisplayPortPowerManagement)
    QV_FAKE_INT_GETTER(GetSLOTPowerManagement)
    QV_FAKE_INT_GETTER(GetPowerSave)
    QV_FAKE_INT_GETTER(GetStandbyPowerExtended)
    QV_FAKE_INT_GETTER(GetYUVRGBinSelect)
    QV_FAKE_INT_GETTER(GetVeltrunkOutSelect)
    QV_FAKE_INT_GETTER(GetPowerOnScreenDelay)
    QV_FAKE_INT_GETTER(GetOsdLanguage)
    QV_FAKE_INT_GETTER(GetPcInputMode)
    QV_FAKE_INT_GETTER(GetPresentDay)
    QV_FAKE_INT_GETTER(GetVerticalPosition)
    QV_FAKE_INT_GETTER(GetHorizontalSize)
    QV_FAKE_INT_GETTER(GetVerticalSize)
    QV_FAKE_INT_GETTER(GetClockPhase)
    QV_FAKE_INT_GETTER(GetDotClock)
    QV_FAKE_INT_GETTER(Get11PixelMode)
    QV_FAKE_INT_GETTER(GetOverScan)
    QV_FAKE_INT_GETTER(GetAudioMute)
    QV_FAKE_INT_GETTER(GetOnScreenDisplay)
    QV_FAKE_INT_GETTER(GetNoSignalImageFunction)
    QV_FAKE_INT_GETTER(GetLongLifeMode)

    int GetModelName(CDisplayDevice* device, std::string*) override { return Record("GetModelName", device); }
    int GetSerialNumber(CDisplayDevice* device, std::string*) override { return Record("GetSerialNumber", device); }
    int GetSoftVersion(CDisplayDevice* device, std::string*) override { return Record("GetSoftVersion", device); }
    // Getters with several out values, or with one that is not an int, have a scripted result and
    // leave those values alone, since an answer holds a single int.
    int GetFrequency(CDisplayDevice* device, double*, double*) override { return Record("GetFrequency", device); }
    int GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo*) override
    {
        return Record("GetMultiDisplaySetup", device);
    }
    int GetPresentTime(CDisplayDevice* device, int*, int*) override { return Record("GetPresentTime", device); }
    int GetDateAndTime(CDisplayDevice* device, int*, int*, int*, int*, int*) override
    {
        return Record("GetDateAndTime", device);
    }
    int GetInputChangeModeOff(CDisplayDevice* device, int*) override { return Record("GetInputChangeModeOff", device); }
    int GetInputChangeModeQuick(CDisplayDevice* device, int*, int*, int*) override
    {
        return Record("GetInputChangeModeQuick", device);
    }
    int GetInputChangeModeNormal(CDisplayDevice* device, int*, int*, int*) override
    {
        return Record("GetInputChangeModeNormal", device);
    }
    int GetInputChangeModeOn(CDisplayDevice* device, int*, int*, int*) override
    {
        return Record("GetInputChangeModeOn", device);
    }
    int Get6SegmentColorValue(CDisplayDevice* device, int, int*, int*, int*) override
    {
        return Record("Get6SegmentColorValue", device);
    }
    int Get12SegmentColorValue(CDisplayDevice* device, int, int*, int*, int*) override
    {
        return Record("Get12SegmentColorValue", device);
    }
    int GetColorMatchingValue(CDisplayDevice* device, int, int*, int*, int*) override
    {
        return Record("GetColorMatchingValue", device);
    }
    int GetVideoParameters(CDisplayDevice* device, int*, int*, int*, int*, int*) override
    {
        return Record("GetVideoParameters", device);
    }
    int GetVideoParameters2(CDisplayDevice* device, int*, int*, int*) override
    {
        return Record("GetVideoParameters2", device);
    }
    int GetAudioParameters(CDisplayDevice* device, int*, int*) override { return Record("GetAudioParameters", device); }
    int GetUserInputControl(CDisplayDevice* device, int*, int*) override
    {
        return Record("GetUserInputControl", device);
    }
    int GetColorTempRgb(CDisplayDevice* device, ColorRecord*, ColorRecord*) override
    {
        return Record("GetColorTempRgb", device);
    }
    int GetColorGain(CDisplayDevice* device, ColorRecord*) override { return Record("GetColorGain", device); }
    int GetColorCutoff(CDisplayDevice* device, ColorRecord*, ColorRecord*) override
    {
        return Record("GetColorCutoff", device);
    }

    // The setters keep no state: a value set here does not show up in the matching getter, which
    // goes on giving its scripted answer.
    int SetInput(CDisplayDevice* device, int, bool) override { return Record("SetInput", device); }
    int SetPictureMode(CDisplayDevice* device, int) override { return Record("SetPictureMode", device); }
    int SetColorTemperature(CDisplayDevice* device, int) override { return Record("SetColorTemperature", device); }
    int SetVideoParameters2(CDisplayDevice* device, int, int, int) override
    {
        return Record("SetVideoParameters2", device);
    }
    int SendColorTempRgb(CDisplayDevice* device, int, const ColorRecord&, const ColorRecord&) override
    {
        return Record("SendColorTempRgb", device);
    }
    int SetRedDrive(CDisplayDevice* device, int) override { return Record("SetRedDrive", device); }
    int SetGreenDrive(CDisplayDevice* device, int) override { return Record("SetGreenDrive", device); }
    int SetBlueDrive(CDisplayDevice* device, int) override { return Record("SetBlueDrive", device); }
    int SetColorManagementFunction(CDisplayDevice* device, int) override
    {
        return Record("SetColorManagementFunction", device);
    }
    int SetInputChangeMode(CDisplayDevice* device, int) override { return Record("SetInputChangeMode", device); }
    int SetEcoMode(CDisplayDevice* device, int) override { return Record("SetEcoMode", device); }
    int SetOnScreenDisplay(CDisplayDevice* device, int) override { return Record("SetOnScreenDisplay", device); }
};

#undef QV_FAKE_INT_GETTER

// The counterpart for cache methods that take just a device. There is no out value, so a value
// given to Answer has no effect on them.
#define QV_FAKE_READ(Name) \
    int Name(CDisplayDevice* device) override { return Record(#Name, device); }

// Fills nothing in on the device: a test that needs cached values has to put them there itself.
class FakeCacheControl : public CCacheControl, public CallRecorder {
public:
    // Turns the int answer into a bool, so without a scripted answer it reports false. Any nonzero
    // result gives true, including -1, so scripting a failure means 0 here and not a negative
    // number.
    bool FillDeviceInfo(CDisplayDevice* device) override { return Record("FillDeviceInfo", device) != 0; }
    QV_FAKE_READ(ReadPictureValues)
    QV_FAKE_READ(ReadOtherSettings)
    QV_FAKE_READ(ReloadPictureSettings)
    QV_FAKE_READ(ReloadOtherSettings)
    QV_FAKE_READ(ReadColorTemperatureAndGamma)
    QV_FAKE_READ(ReadWhiteBalance)
    int SelectColorTemperature(CDisplayDevice* device, int code) override
    {
        // Keeps the code, which the shared log has no room for. The entries follow the order of
        // the "SelectColorTemperature" calls, so the second code belongs to the second such call,
        // and a call scripted to fail adds its code as well.
        selectedTemperatures.push_back(code);
        return Record("SelectColorTemperature", device);
    }
    QV_FAKE_READ(ReadColorMatching)
    QV_FAKE_READ(ReloadColorMatching)
    QV_FAKE_READ(ReadAllWhiteBalances)
    QV_FAKE_READ(ReadOnScreenDisplay)
    QV_FAKE_READ(ReadNoSignalImageFunction)
    QV_FAKE_READ(ReadLongLifeMode)
    QV_FAKE_READ(ReadPositionSize)

    std::vector<int> selectedTemperatures;
};

#undef QV_FAKE_READ

// Registers fresh fakes of both generations for one test and removes them at its end.
struct ScopedFakeControls {
    // Runs after the four members are constructed, so the registered addresses already point to
    // complete objects. The argument order matters: orvel comes first and pellar second in both
    // calls.
    ScopedFakeControls()
    {
        SetGenerationCommandControls(&orvelCommands, &pellarCommands);
        SetGenerationCacheControls(&orvelCache, &pellarCache);
    }
    // The body runs before the members are destroyed, so the fakes are unregistered while they
    // still exist. It passes null and does not bring back an earlier registration, so two of these
    // objects should not overlap in one test.
    ~ScopedFakeControls()
    {
        SetGenerationCommandControls(nullptr, nullptr);
        SetGenerationCacheControls(nullptr, nullptr);
    }
    // Copying is ruled out because the registration holds the addresses of this object's own
    // members; a copy's destructor would unregister the fakes while the original is still in use.
    ScopedFakeControls(const ScopedFakeControls&) = delete;
    ScopedFakeControls& operator=(const ScopedFakeControls&) = delete;

    // Public so that a test can script answers and read logs for each generation separately, for
    // example to check that a call went to one and left the other's log empty.
    FakeCommandControl orvelCommands;
    FakeCommandControl pellarCommands;
    FakeCacheControl orvelCache;
    FakeCacheControl pellarCache;
};
