#include "model/cachecontrolpellar.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/displaycommandcontrol.h"
#include "model/displayinfovalues.h"
#include "model/pellardisplaydevice.h"

namespace {

using Control = CDisplayCommandControl;
using Device = CPellarDisplayDevice;
using IntGetter = int (Control::*)(CDisplayDevice*, int*);
using IntSetter = void (Device::*)(int);

constexpr int kDicomPictureMode = 305;
constexpr int kColorTemperature6500 = 259;
constexpr int kColorTemperature9300 = 261;

bool IsOneOf(int value, std::initializer_list<int> values)
{
    for (const int candidate : values)
        if (value == candidate)
            return true;
    return false;
}

bool InTypes(int low, int high)
{
    const int type = ModelType;
    return type >= low && type <= high;
}

bool TypeIs(std::initializer_list<int> types) { return IsOneOf(ModelType, types); }

// "key=value" as the display-information file writes the value (the code where it has no text).
std::string FileValue(const char* key, const char* text, int code)
{
    return std::string(key) + "=" + (text != nullptr ? std::string(text) : std::to_string(code));
}

// The eco mode as the file writes it.
const char* EcoModeText(int eco)
{
    return eco == 1 ? "ON" : eco == 2 ? "InputDetection" : "Custom";
}

// Asks one int getter and stores the answer when it lies in [low, high]; true when the query
// succeeded (an answer out of range still counts as read).
bool Query(Control* control, Device* device, IntGetter getter, IntSetter setter, int start = 0, int low = INT_MIN,
           int high = INT_MAX)
{
    int value = start;
    if ((control->*getter)(device, &value) < 0)
        return false;
    if (value >= low && value <= high)
        (device->*setter)(value);
    return true;
}

// USB, media-viewer, whiteboard and casting inputs: they have no dynamic backlight to ask.
bool IsInternalMediaInput(int code)
{
    return IsOneOf(code, {306, 407, 507, 607, 706, 805, 907, 928, 967, 987, 707, 806, 908, 929, 968, 988, 989, 986});
}

std::optional<int> CurrentInputCode(const Device* device)
{
    const auto lock = device->Lock();
    const PictureAdjustment* input = device->GetCurrentInput();
    return input != nullptr ? std::optional<int>(input->code) : std::nullopt;
}

std::optional<int> CurrentPictureMode(const Device* device)
{
    const auto lock = device->Lock();
    const PictureSetting* setting = device->GetCurrentPictureSetting();
    return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
}

// A picture mode's value the display shows, named by the input and picture mode it belongs to.
std::string PictureValueLeft(const Device* device, const char* key, const std::string& value)
{
    std::string what = std::string(key) + "=" + value;
    const std::optional<int> input = CurrentInputCode(device);
    const std::optional<int> mode = CurrentPictureMode(device);
    if (input && mode) {
        const char* inputText = GetInputText(*input);
        const char* modeText = GetPictureModeText(*mode);
        what += " (" + (inputText != nullptr ? std::string(inputText) : std::to_string(*input)) + ", " +
                (modeText != nullptr ? std::string(modeText) : std::to_string(*mode)) + ")";
    }
    return what;
}

// The dynamic backlight control of the current input: internal-media inputs (and no input) get 0
// without a query. Read: only when unknown; reload: only when known.
bool ReadDynamicBacklight(Control* control, Device* device, bool reload)
{
    if (!ModelHasDynamicBacklightControl() || device->GetDynamicBacklight().has_value() != reload)
        return false;
    const std::optional<int> input = CurrentInputCode(device);
    if (!input || IsInternalMediaInput(*input)) {
        device->SetDynamicBacklight(0);
        return false;
    }
    return Query(control, device, &Control::GetDynamicBacklight, &Device::SetDynamicBacklight);
}

// Asks a value when its knowledge matches what the operation wants: unknown values for a read,
// known ones for a reload.
bool AskIf(bool known, bool reload, Control* control, Device* device, IntGetter getter, IntSetter setter,
           int start = 0, int low = INT_MIN, int high = INT_MAX)
{
    return known == reload && Query(control, device, getter, setter, start, low, high);
}

// Dynamic contrast and the model-dependent enhancement values of the current picture setting.
bool ReadEnhancementValues(Control* c, Device* d, bool reload)
{
    bool read = AskIf(d->GetDynamicContrast().has_value(), reload, c, d, &Control::GetDynamicContrast,
                      &Device::SetDynamicContrast, 0, 0, 10);
    const int group = GetModelGroup();
    if (group == 1)
        return read | AskIf(d->GetColorEnhancementSwitch().has_value(), reload, c, d, &Control::GetColorEnhancement,
                            &Device::SetColorEnhancementSwitch);
    if (group != 4)
        return read;
    read |= AskIf(d->GetColorEnhancement().has_value(), reload, c, d, &Control::GetColorEnhancementLevel,
                  &Device::SetColorEnhancement, -1);
    read |= AskIf(d->GetRefineEnhancer().has_value(), reload, c, d, &Control::GetRefineEnhancer,
                  &Device::SetRefineEnhancer, -1);
    read |= AskIf(d->GetGradationSmoother().has_value(), reload, c, d, &Control::GetGradationSmoother,
                  &Device::SetGradationSmoother);
    read |= AskIf(d->GetEnhanceLevel().has_value(), reload, c, d, &Control::GetEnhanceLevel,
                  &Device::SetEnhanceLevel, -1);
    read |= ReadDynamicBacklight(c, d, reload);
    if (ModelHasBeamtag()) {
        read |= AskIf(d->GetBeamtagFunction().has_value(), reload, c, d, &Control::GetBeamtagFunction,
                      &Device::SetBeamtagFunction);
        const std::optional<int> beamtag = d->GetBeamtagFunction();
        if (beamtag && *beamtag != 0)
            read |= AskIf(d->GetBeamtagBacklight().has_value(), reload, c, d, &Control::GetBeamtagBacklight,
                          &Device::SetBeamtagBacklight);
    }
    if (InTypes(23, 27))
        read |= AskIf(d->GetAmbientLightSensor().has_value(), reload, c, d, &Control::GetAmbientLightSensor,
                      &Device::SetAmbientLightSensor);
    return read;
}

// --- white balance ---------------------------------------------------------------------------

struct WhiteBalanceValue {
    std::optional<int> WhiteBalanceSetting::*field;
    IntGetter getter;
    void (CDisplayDevice::*setter)(int);
};

constexpr WhiteBalanceValue kWhiteBalanceValues[] = {
    {&WhiteBalanceSetting::gainR, &Control::GetRedDrive, &CDisplayDevice::SetGainR},
    {&WhiteBalanceSetting::gainG, &Control::GetGreenDrive, &CDisplayDevice::SetGainG},
    {&WhiteBalanceSetting::gainB, &Control::GetBlueDrive, &CDisplayDevice::SetGainB},
    {&WhiteBalanceSetting::offsetR, &Control::GetRedCutoff, &CDisplayDevice::SetOffsetR},
    {&WhiteBalanceSetting::offsetG, &Control::GetGreenCutoff, &CDisplayDevice::SetOffsetG},
    {&WhiteBalanceSetting::offsetB, &Control::GetBlueCutoff, &CDisplayDevice::SetOffsetB},
};

// The white balance of the colour temperature in the current input, created by selecting the
// colour temperature when missing. False when there is none even then.
bool EnsureWhiteBalance(Device* device, int code)
{
    const auto lock = device->Lock();
    if (device->GetCurrentWhiteBalanceSetting(code) != nullptr)
        return true;
    device->SetColorTemperature(code);
    return device->GetCurrentWhiteBalanceSetting(code) != nullptr;
}

bool WhiteBalanceComplete(Device* device, int code)
{
    const auto lock = device->Lock();
    const WhiteBalanceSetting* balance = device->GetCurrentWhiteBalanceSetting(code);
    return balance != nullptr && balance->IsComplete();
}

bool WhiteBalanceHasAnyValue(Device* device, int code)
{
    const auto lock = device->Lock();
    const WhiteBalanceSetting* balance = device->GetCurrentWhiteBalanceSetting(code);
    return balance != nullptr && balance->HasAnyValue();
}

// Reads the values of the colour temperature's white balance that are unknown (or, reloading,
// known) and stores them in the current white balance. True when any was read.
bool ReadWhiteBalanceValues(Control* control, Device* device, int code, bool reload)
{
    bool any = false;
    for (const WhiteBalanceValue& entry : kWhiteBalanceValues) {
        bool known = false;
        {
            const auto lock = device->Lock();
            const WhiteBalanceSetting* balance = device->GetCurrentWhiteBalanceSetting(code);
            if (balance == nullptr)
                return any;
            known = (balance->*entry.field).has_value();
        }
        if (known != reload)
            continue;
        int value = 0;
        if ((control->*entry.getter)(device, &value) < 0)
            continue;
        (device->*entry.setter)(value);
        any = true;
    }
    return any;
}

// A read's brackets switch the eco mode and the on-screen display off and put them back. During a
// bulk read (a save's) or a settings page's read (a shown scope) they put back what the display
// shows, asked once a job where this job has not asked it yet: the value held may be older than
// the display's (a remote changed it since it was read), and a read leaves a display as it found
// it. For the bracket the device is lent the shown values; afterwards it holds its own again,
// which the file keeps as the README says. A display that does not answer is put back to the
// value held, as before.
class ShownValues {
public:
    // power: the power-management values too (the white-balance bracket switches them off).
    ShownValues(CCacheControl* cache, Control* control, Device* device, bool eco, bool power = false)
        : m_device(device)
    {
        if (!cache->KeepsShownValues(device))
            return;
        if (eco)
            Lend(cache, control, CCacheControl::Shown::EcoMode, &Control::GetEcoMode, &Device::GetEcoMode,
                 &Device::SetEcoMode);
        Lend(cache, control, CCacheControl::Shown::OnScreenDisplay, &Control::GetOnScreenDisplay,
             &Device::GetOnScreenDisplay, &Device::SetOnScreenDisplay);
        if (power)
            LendPowerValues(cache, control);
    }
    ~ShownValues()
    {
        // A value the bracket changed on its way (forgot after a failed link) is left as it is.
        for (const Lent& lent : m_lent)
            if ((m_device->*lent.getter)() == lent.shown)
                (m_device->*lent.setter)(lent.held);
    }
    ShownValues(const ShownValues&) = delete;
    ShownValues& operator=(const ShownValues&) = delete;

private:
    using Getter = std::optional<int> (Device::*)() const;
    struct Lent {
        Getter getter;
        IntSetter setter;
        int held;
        int shown;
    };

    void Lend(CCacheControl* cache, Control* control, CCacheControl::Shown which, IntGetter ask, Getter getter,
              IntSetter setter)
    {
        // Not held, the bracket asks the display itself.
        const std::optional<int> held = (m_device->*getter)();
        if (!held || *held < 0)
            return;
        std::optional<int> shown = cache->ShownValue(m_device, which);
        if (!shown) {
            int value = -1;
            if ((control->*ask)(m_device, &value) < 0 || value < 0)
                return;
            cache->NoteShownValue(m_device, which, value);
            shown = value;
        }
        LendAsked(getter, setter, shown);
    }

    // The power-management values held, as the display shows them: asked once a job with eco
    // mode off (only then does the display answer them), unless this read asked them already.
    void LendPowerValues(CCacheControl* cache, Control* control);
    void LendAsked(Getter getter, IntSetter setter, std::optional<int> shown)
    {
        const std::optional<int> held = (m_device->*getter)();
        if (!held || *held < 0 || !shown || *shown == *held)
            return;
        (m_device->*setter)(*shown);
        m_lent.push_back({getter, setter, *held, *shown});
    }

    Device* m_device;
    std::vector<Lent> m_lent;
};

// Measurement-disturbing features off and white-balance calibration on while the white balance
// is read; closed on every path once opened. A display a read finds in calibration mode (switched
// on at the display) is left in it: the bracket neither starts nor ends it.
class CalibrationBracket {
public:
    CalibrationBracket(CCacheControl* cache, Control* control, Device* device)
        : m_shown(cache, control, device, true, true), m_control(control), m_device(device),
          m_alreadyOn(ShowsCalibration(cache, control, device)), m_sentBefore(device->SentCount())
    {
        const uint64_t suspendSent = m_device->SentCount();
        std::optional<std::vector<std::string>> wentOut;
        m_control->SuspendDisturbingFeaturesTelling(m_device, &m_switched, &wentOut);
        m_wentOutTold = wentOut.has_value();
        if (wentOut)
            m_wentOut = std::move(*wentOut);
        // A suspend whose link failed as its first switch went out may have been taken: what it
        // switches off is put back, or named.
        if (m_switched == 0 && m_device->SentCount() != suspendSent && m_device->TransportLinkFailed())
            m_switched = 1;
        if (m_alreadyOn)
            return;
        const uint64_t sent = m_device->SentCount();
        // A start whose link failed as it went out may have been taken.
        m_started = m_control->StartCalibration(m_device) >= 0 ||
                    (m_device->SentCount() != sent && m_device->TransportLinkFailed());
    }
    ~CalibrationBracket()
    {
        // Closed also after a cancel, once anything of it reached the display.
        const CDisplayProperty::PutBack putBack(*m_device, m_device->SentCount() != m_sentBefore);
        if (!m_alreadyOn) {
            // Taken, the display is out of calibration mode, whatever an earlier bracket's refused
            // end left noted.
            const uint64_t endSent = m_device->SentCount();
            if (m_control->EndCalibration(m_device) >= 0)
                m_device->ForgetLeftSwitched("WhiteBalanceCalibration");
            else if (m_started && m_device->SentCount() != endSent && m_device->TransportLinkFailed())
                m_device->NoteMaybeLeftSwitched("WhiteBalanceCalibration=ON");
            else if (m_started)
                m_device->NoteLeftSwitched("WhiteBalanceCalibration=ON");
            // Leaving calibration mode shows the on-screen display.
            const std::optional<int> osd = m_device->GetOnScreenDisplay();
            if (osd && *osd == 0)
                m_control->SetOnScreenDisplay(m_device, 0);
        }
        std::optional<std::vector<std::string>> untaken;
        const uint64_t restoreSent = m_device->SentCount();
        if (m_switched != 0 && m_control->RestoreDisturbingFeaturesTelling(m_device, &untaken) < 0)
            NotePowerValuesLeftOff(untaken, m_device->SentCount() != restoreSent && m_device->TransportLinkFailed());
    }
    CalibrationBracket(const CalibrationBracket&) = delete;
    CalibrationBracket& operator=(const CalibrationBracket&) = delete;

private:
    // The put-back stops at the frame the display refused: each value whose frame did not reach
    // the display (untaken: their command keys) is still off; without untaken, each value it was
    // to switch back on may be. lostGoingOut: the first untaken frame's link failed as it went
    // out; the value it was the last to put back may have been put back.
    void NotePowerValuesLeftOff(const std::optional<std::vector<std::string>>& untaken, bool lostGoingOut);

    // Whether the display shows calibration mode on, asked before the bracket switches anything:
    // once a bulk read or page read, and by each bracket of any other read, which holds nothing
    // from an earlier question. Not answered, it is taken as off: the bracket starts and ends it.
    static bool ShowsCalibration(CCacheControl* cache, Control* control, Device* device)
    {
        std::optional<int> shown = cache->ShownValue(device, CCacheControl::Shown::Calibration);
        if (!shown) {
            int value = -1;
            if (control->GetCalibration(device, &value) < 0 || value < 0)
                value = -1;
            cache->NoteShownValue(device, CCacheControl::Shown::Calibration, value);
            shown = value;
        }
        return *shown == 1;
    }

    // First: its put-back of the device's own values comes after the bracket's put-back.
    const ShownValues m_shown;
    Control* m_control;
    Device* m_device;
    // Before m_sentBefore: its question switches nothing.
    bool m_alreadyOn;
    uint64_t m_sentBefore;
    int m_switched = 0;
    // The command keys of the suspend's frames that went out, where the controller told them.
    bool m_wentOutTold = false;
    std::vector<std::string> m_wentOut;
    bool m_started = false;
};

// The on-screen display off while a reader switches display modes; afterwards back to the
// device's value and the on-screen menu cleared. A display whose on-screen display is not known
// is left as it is: it could not be put back to a state nobody read.
class OsdBracket {
public:
    // withEcoMode: the bracketed reader switches the eco mode too.
    OsdBracket(CCacheControl* cache, Control* control, Device* device, bool withEcoMode = false)
        : m_shown(cache, control, device, withEcoMode), m_control(control), m_device(device),
          m_sentBefore(device->SentCount())
    {
        const std::optional<int> osd = device->GetOnScreenDisplay();
        if (osd && *osd >= 0)
            m_osd = osd;
        if (m_osd) {
            const uint64_t sent = m_device->SentCount();
            // A switch whose link failed as it went out may have been taken.
            m_switchedOff = m_control->SetOnScreenDisplay(m_device, 0) >= 0 ||
                            (m_device->SentCount() != sent && m_device->TransportLinkFailed());
        }
    }
    ~OsdBracket()
    {
        // Closed also after a cancel, once anything of it reached the display.
        const CDisplayProperty::PutBack putBack(*m_device, m_device->SentCount() != m_sentBefore);
        if (m_osd) {
            const bool on = *m_osd != 0;
            // Taken, the display shows its own value again, whatever an earlier put-back left.
            if (m_control->SetOnScreenDisplay(m_device, on ? 1 : 0) >= 0) {
                m_device->ForgetLeftSwitched("OSDONOFF");
            } else if (on && m_switchedOff) {
                m_device->NoteLeftSwitched("OSDONOFF=0");
                m_device->NoteOnScreenDisplayLeftByOwnJob(0, *m_osd);
            }
        }
        m_control->ClearOnScreenDisplay(m_device);
    }
    OsdBracket(const OsdBracket&) = delete;
    OsdBracket& operator=(const OsdBracket&) = delete;

private:
    // First: its put-back of the device's own value comes after the bracket's put-back.
    const ShownValues m_shown;
    Control* m_control;
    Device* m_device;
    uint64_t m_sentBefore;
    std::optional<int> m_osd;
    bool m_switchedOff = false;
};

// --- eco and power management ----------------------------------------------------------------

struct EcoValue {
    bool (*modelHas)();
    std::optional<int> (Device::*known)() const;
    IntGetter getter;
    IntSetter setter;
    int start;
    // DisplayPort and SLOT do not make the group incomplete.
    bool decidesCompleteness;
    const char* key;   // the file's key
    const char* word;  // the set-up item that sets it ("AOF" of "SSU:AOF")
};

const EcoValue kEcoValues[] = {
    {[] { return true; }, &Device::GetNoSignalPowerOff, &Control::GetNoSignalPowerOff, &Device::SetNoSignalPowerOff,
     0, true, "NoSignalPowerOff", "AOF"},
    {[] { return true; }, &Device::GetHDMIPowerManagement, &Control::GetHDMIPowerManagement,
     &Device::SetHDMIPowerManagement, 0, true, "HDMI", "D1H"},
    {[] { return !TypeIs({20, 25}); }, &Device::GetDVI1PowerManagement, &Control::GetDVI1PowerManagement,
     &Device::SetDVI1PowerManagement, 0, true, "DVI1", "D1V"},
    {[] { return !TypeIs({23, 24, 26, 27}); }, &Device::GetPCPowerManagement, &Control::GetPCPowerManagement,
     &Device::SetPCPowerManagement, 0, true, "PC", "DPM"},
    {[] { return InTypes(5, 28) || TypeIs({32}); }, &Device::GetHDMI2PowerManagement,
     &Control::GetHDMI2PowerManagement, &Device::SetHDMI2PowerManagement, 0, true, "HDMI2", "D2H"},
    {[] { return TypeIs({20, 25}); }, &Device::GetHDMI3PowerManagement, &Control::GetHDMI3PowerManagement,
     &Device::SetHDMI3PowerManagement, 0, true, "HDMI3", "D3H"},
    {[] { return TypeIs({20, 25}); }, &Device::GetUSBCPowerManagement, &Control::GetUSBCPowerManagement,
     &Device::SetUSBCPowerManagement, 0, true, "USB_C", "D1C"},
    {[] { return TypeIs({4, 29, 30, 31}); }, &Device::GetDVI2PowerManagement, &Control::GetDVI2PowerManagement,
     &Device::SetDVI2PowerManagement, 0, true, "DVI2", "D2V"},
    {[] { return ModelHasVeltrunkInput(); }, &Device::GetVELTRUNKPowerManagement,
     &Control::GetVeltrunkPowerManagement, &Device::SetVELTRUNKPowerManagement, 0, true, "VELTRUNK", "D1L"},
    {[] { return TypeIs({21, 22, 23, 24, 26, 27}); }, &Device::GetDisplayPortPowerManagement,
     &Control::GetDisplayPortPowerManagement, &Device::SetDisplayPortPowerManagement, 0, false, "DisplayPort", "D1P"},
    {[] { return TypeIs({20, 25}); }, &Device::GetSLOTPowerManagement, &Control::GetSLOTPowerManagement,
     &Device::SetSLOTPowerManagement, 0, false, "SLOT", "D1S"},
    {[] { return ModelHasPowerSave(); }, &Device::GetPowerSave, &Control::GetPowerSave, &Device::SetPowerSave, 0,
     true, "PowerSave", "ECO"},
    {[] { return ModelHasExtendedStandbyPower(); }, &Device::GetStandbyPowerExtended,
     &Control::GetStandbyPowerExtended, &Device::SetStandbyPowerExtended, -1, true, "StandbyPowerExtended", "ESM"},
};

void CalibrationBracket::NotePowerValuesLeftOff(const std::optional<std::vector<std::string>>& untaken,
                                                bool lostGoingOut)
{
    // Left off: its switch went out (or may have) and its put-back did not.
    const auto left = [&](std::string_view word) {
        const auto in = [word](const std::vector<std::string>& keys) {
            return std::find(keys.begin(), keys.end(), word) != keys.end();
        };
        return (!untaken || in(*untaken)) && (!m_wentOutTold || in(m_wentOut));
    };
    const auto note = [&](std::string_view word, const std::string& what) {
        if (lostGoingOut && untaken && !untaken->empty() && untaken->front() == word &&
            std::count(untaken->begin(), untaken->end(), word) == 1)
            m_device->NoteMaybeLeftSwitched(what);
        else
            m_device->NoteLeftSwitched(what);
    };
    const std::optional<int> eco = m_device->GetEcoMode();
    if (eco && *eco != 0 && left("SSU:ECS"))
        note("SSU:ECS", FileValue("EcoMode", EcoModeText(0), 0));
    for (const EcoValue& entry : kEcoValues) {
        const std::optional<int> value = (m_device->*entry.known)();
        const std::string word = std::string("SSU:") + entry.word;
        if (entry.modelHas() && value && *value != 0 && left(word))
            note(word, std::string(entry.key) + "=OFF");
    }
    const std::optional<int> osd = m_device->GetOnScreenDisplay();
    if (osd && *osd > 0 && left("OSP:OSD")) {
        note("OSP:OSD", "OSDONOFF=0");
        m_device->NoteOnScreenDisplayLeftByOwnJob(0, *osd);
    }
}

// Runs ask with the eco mode off (the display answers the power-management values only then)
// and puts the eco mode the device holds back afterwards, also after a Cancel. A put-back a failed
// link kept unanswered may have been taken: the eco mode the display holds is then no longer
// known, the eco group is forgotten (the next read asks it again) and the result is false.
bool AskWithEcoModeOff(Control* control, Device* device, const std::function<void()>& ask)
{
    const std::optional<int> eco = device->GetEcoMode();
    bool switched = false;
    if (eco && *eco != 0) {
        const uint64_t sent = device->SentCount();
        switched = control->SetEcoMode(device, 0) >= 0;
        // A switch whose link failed as it went out may have been taken: held as taken, so that
        // the put-back goes out.
        if (!switched && device->SentCount() != sent && device->TransportLinkFailed()) {
            device->SetEcoMode(0);
            switched = true;
        }
    }
    ask();
    const CDisplayProperty::PutBack putBack(*device, switched);
    if (!switched)
        return true;
    if (control->SetEcoMode(device, *eco) >= 0) {
        device->SetEcoMode(*eco);
        return true;
    }
    device->NoteLeftSwitched(FileValue("EcoMode", EcoModeText(0), 0));
    if (device->TransportGivenUp() == 0)
        return true;
    device->ClearEcoSettings();
    return false;
}

void ShownValues::LendPowerValues(CCacheControl* cache, Control* control)
{
    using Shown = CCacheControl::Shown;
    // Only a value held on is switched off and put back: a value held off the bracket leaves
    // alone, whatever the display shows.
    const auto heldOf = [this](const EcoValue& entry) -> std::optional<int> {
        const std::optional<int> held = (m_device->*entry.known)();
        return entry.modelHas() && held && *held > 0 ? held : std::nullopt;
    };
    bool unasked = false;
    for (size_t i = 0; i < std::size(kEcoValues); ++i)
        unasked |= heldOf(kEcoValues[i]) && !cache->ShownValue(m_device, CCacheControl::ShownPowerValue(int(i)));
    // Asked once a job: a display that refuses one is not asked again for it.
    if (unasked && !cache->ShownValue(m_device, Shown::PowerValuesAsked)) {
        cache->NoteShownValue(m_device, Shown::PowerValuesAsked, 1);
        // The eco mode here is the one the display shows (lent above).
        const std::optional<int> eco = m_device->GetEcoMode();
        if (!eco || *eco < 0)
            return;
        const OsdBracket osd(cache, control, m_device);
        const bool known = AskWithEcoModeOff(control, m_device, [&] {
            for (size_t i = 0; i < std::size(kEcoValues); ++i) {
                const EcoValue& entry = kEcoValues[i];
                if (!heldOf(entry) || cache->ShownValue(m_device, CCacheControl::ShownPowerValue(int(i))))
                    continue;
                int value = entry.start;
                if ((control->*entry.getter)(m_device, &value) >= 0 && value >= 0)
                    cache->NoteShownValue(m_device, CCacheControl::ShownPowerValue(int(i)), value);
            }
        });
        // Forgotten, nothing is lent for the group.
        if (!known)
            return;
    }
    for (size_t i = 0; i < std::size(kEcoValues); ++i)
        if (heldOf(kEcoValues[i]))
            LendAsked(kEcoValues[i].known, kEcoValues[i].setter,
                      cache->ShownValue(m_device, CCacheControl::ShownPowerValue(int(i))));
}

// The order in which a reload asks the eco group.
constexpr int kEcoReloadOrder[] = {0, 1, 4, 5, 6, 8, 2, 7, 3, 9, 10, 11, 12};

// --- colour matching -----------------------------------------------------------------------

bool AllSixSegmentKnown(const Device* device)
{
    for (int color = 0; color < 6; ++color)
        for (int component = 0; component < 3; ++component)
            if (!device->Get6SegmentColorValue(color, component))
                return false;
    return true;
}

bool AllTwelveSegmentKnown(const Device* device)
{
    for (int segment = 0; segment < 12; ++segment)
        for (int component = 0; component < 3; ++component)
            if (!device->Get12SegmentColorValue(segment, component))
                return false;
    return true;
}

bool AllColorMatchingKnown(const Device* device)
{
    for (int color = 0; color < 6; ++color)
        for (int component = 0; component < 3; ++component)
            if (!device->GetColorMatchingValue(color, component))
                return false;
    return true;
}

bool QuerySixSegment(Control* control, Device* device)
{
    bool any = false;
    for (int color = 0; color < 6; ++color) {
        int hue = 0;
        int saturation = 0;
        int value = 0;
        if (control->Get6SegmentColorValue(device, color, &hue, &saturation, &value) < 0)
            continue;
        any = true;
        const auto lock = device->Lock();
        if (hue >= -511 && hue <= 511)
            device->Set6SegmentColorValue(color, 0, hue);
        if (saturation >= -127 && saturation <= 127)
            device->Set6SegmentColorValue(color, 1, saturation);
        if (value >= -127 && value <= 127)
            device->Set6SegmentColorValue(color, 2, value);
    }
    return any;
}

bool QueryTwelveSegment(Control* control, Device* device)
{
    bool any = false;
    for (int segment = 0; segment < 12; ++segment) {
        int a = 0;
        int b = 0;
        int c = 0;
        if (control->Get12SegmentColorValue(device, segment, &a, &b, &c) < 0)
            continue;
        any = true;
        const auto lock = device->Lock();
        device->Set12SegmentColorValue(segment, 0, a);
        device->Set12SegmentColorValue(segment, 1, b);
        device->Set12SegmentColorValue(segment, 2, c);
    }
    return any;
}

bool QueryColorMatchingValues(Control* control, Device* device)
{
    bool any = false;
    for (int color = 0; color < 6; ++color) {
        int values[3] = {0, 0, 0};
        if (control->GetColorMatchingValue(device, color, &values[0], &values[1], &values[2]) < 0)
            continue;
        any = true;
        const auto lock = device->Lock();
        for (int component = 0; component < 3; ++component)
            if (values[component] >= 0 && values[component] <= 2048)
                device->SetColorMatchingValue(color, component, values[component]);
    }
    return any;
}

// --- backup input --------------------------------------------------------------------------

bool BackupInputsKnown(const Device* device)
{
    return device->GetPrimaryBackupInput() && device->GetSecondaryBackupInput() && device->GetAutoSwitchBackMode();
}

// Whether the device holds the backup inputs of every input-change mode of the model: only then
// was the walk that read them whole.
bool EveryModesBackupInputsKnown(const Device* device)
{
    if (!device->GetAutoSwitchBackMode())
        return false;
    std::vector<int> modes;
    device->ListInputChangeModes(modes);
    for (const int mode : modes) {
        const auto [primary, secondary] = device->GetBackupInputSetting(mode);
        if (!primary || !secondary)
            return false;
    }
    return true;
}

using BackupQuery = int (Control::*)(CDisplayDevice*, int*, int*, int*);

bool QueryBackupInputs(Control* control, Device* device, BackupQuery query)
{
    int primary = 0;
    int secondary = 0;
    int autoSwitchBack = 0;
    if ((control->*query)(device, &primary, &secondary, &autoSwitchBack) < 0)
        return false;
    const auto lock = device->Lock();
    device->SetPrimaryBackupInput(primary);
    device->SetSecondaryBackupInput(secondary);
    device->SetAutoSwitchBackMode(autoSwitchBack);
    return true;
}

bool QueryBackupOff(Control* control, Device* device)
{
    int autoSwitchBack = 0;
    if (control->GetInputChangeModeOff(device, &autoSwitchBack) < 0)
        return false;
    const auto lock = device->Lock();
    device->SetPrimaryBackupInput(0);
    device->SetSecondaryBackupInput(0);
    device->SetAutoSwitchBackMode(autoSwitchBack);
    return true;
}

// Switches the display's input-change mode and keeps the device's mode in step with it.
bool SwitchChangeMode(Control* control, Device* device, int mode)
{
    if (control->SetInputChangeMode(device, mode) < 0)
        return false;
    device->SetInputChangeMode(mode);
    return true;
}

// --- clock -----------------------------------------------------------------------------------

int DefaultYear(int variant)
{
    const int type = ModelType;
    if (IsOneOf(type, {8, 9, 17}))
        return 2017;
    if (IsOneOf(type, {19, 21}))
        return 2018;
    if (IsOneOf(type, {22, 30, 31}))
        return 2019;
    if (IsOneOf(type, {23, 24, 26, 27}))
        return 2020;
    if (IsOneOf(type, {18, 20, 25}))
        return 2022;
    return variant == 8 ? 2016 : 2015;
}

bool QueryDateAndTime(Control* control, Device* device, int year)
{
    int month = 1;
    int date = 1;
    int hour = 0;
    int minute = 0;
    if (control->GetDateAndTime(device, &year, &month, &date, &hour, &minute) < 0)
        return false;
    device->SetDateAndTime(year, month, date, hour, minute);
    return true;
}

bool QueryPresentTime(Control* control, Device* device)
{
    int hour = 99;
    int minute = 99;
    if (control->GetPresentTime(device, &hour, &minute) < 0)
        return false;
    device->SetPresentTime(hour, minute);
    return true;
}

// --- position and size -----------------------------------------------------------------------

struct PositionSizeValue {
    std::optional<int> (Device::*known)() const;
    IntGetter getter;
    IntSetter setter;
};

const PositionSizeValue kPositionSizeValues[] = {
    {&Device::GetHorizontalPosition, &Control::GetHorizontalPosition, &Device::SetHorizontalPosition},
    {&Device::GetVerticalPosition, &Control::GetVerticalPosition, &Device::SetVerticalPosition},
    {&Device::GetHorizontalSize, &Control::GetHorizontalSize, &Device::SetHorizontalSize},
    {&Device::GetVerticalSize, &Control::GetVerticalSize, &Device::SetVerticalSize},
    {&Device::GetClockPhase, &Control::GetClockPhase, &Device::SetClockPhase},
    {&Device::GetDotClock, &Control::GetDotClock, &Device::SetDotClock},
    {&Device::Get11PixelMode, &Control::Get11PixelMode, &Device::Set11PixelMode},
    {&Device::GetOverScan, &Control::GetOverScan, &Device::SetOverScan},
};

}  // namespace

CDisplayCommandControl* CCacheControlPellar::GetCommandControl() const { return GetPellarCommandControl(); }

bool CCacheControlPellar::Resolve(CDisplayDevice* device, CPellarDisplayDevice*& pellar,
                                  CDisplayCommandControl*& control) const
{
    pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    control = GetCommandControl();
    return pellar != nullptr && control != nullptr;
}

// --- picture ---------------------------------------------------------------------------------

int CCacheControlPellar::ReadPictureValues(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    bool read = false;
    read |= AskIf(d->GetBackLight().has_value(), false, c, d, &Control::GetBackLight, &Device::SetBackLight, 0, 0, 100);
    read |= AskIf(d->GetContrast().has_value(), false, c, d, &Control::GetContrast, &Device::SetContrast, 0, 0, 100);
    read |= AskIf(d->GetBrightness().has_value(), false, c, d, &Control::GetBrightness, &Device::SetBrightness, 0, 0, 100);
    read |= AskIf(d->GetColor().has_value(), false, c, d, &Control::GetColor, &Device::SetColor, 0, 0, 100);
    read |= AskIf(d->GetSharpness().has_value(), false, c, d, &Control::GetSharpness, &Device::SetSharpness, 0, 0, 100);
    read |= AskIf(d->GetGamma().has_value(), false, c, d, &Control::GetGamma, &Device::SetGamma, -1);
    read |= ReadColorTemperature(d) == 1;
    read |= AskIf(d->GetTint().has_value(), false, c, d, &Control::GetTint, &Device::SetTint, 0, 0, 100);
    read |= ReadEnhancementValues(c, d, false);
    read |= ReadWhiteBalance(d) == 1;
    read |= ReadEcoSettings(d) == 1;
    // Where the display reports its local dimming, its own answer is kept: the calibration and
    // the luminance estimate put this state back afterwards, and a user's "off" must stay off.
    // A display that does not answer leaves it unknown rather than "on": sent back from the page,
    // a guessed "on" would turn a user's "off" on. What the program itself sent is asked again
    // too, and stays where the display does not answer.
    if (ModelHasLocalDimming()) {
        if (d->LocalDimmingNeedsAsking())
            read |= Query(c, d, &Control::GetLocalDimming, &Device::SetReadLocalDimming, 0, 0, 1);
    } else if (!d->GetLocalDimmingState()) {
        d->SetLocalDimmingState(1);
    }
    return read ? 1 : 0;
}

int CCacheControlPellar::ReadColorTemperature(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c) || d->GetColorTemperature())
        return 0;
    int code = -1;
    if (c->GetColorTemperature(d, &code) < 0)
        return 0;
    d->SetColorTemperature(code);
    NoteShownColorTemperature(d, code);
    return 1;
}

int CCacheControlPellar::ReadWhiteBalance(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    if (!d->GetColorTemperature() && ReadColorTemperature(d) == 0)
        return 0;
    const std::optional<int> code = d->GetColorTemperature();
    if (!code || !EnsureWhiteBalance(d, *code) || WhiteBalanceComplete(d, *code))
        return 0;
    const CalibrationBracket bracket(this, c, d);
    return ReadWhiteBalanceValues(c, d, *code, false) ? 1 : 0;
}

int CCacheControlPellar::ReadAllWhiteBalances(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    std::vector<int> codes;
    d->ListColorTemperatures(codes);
    if (!d->GetColorTemperature())
        ReadColorTemperature(d);
    const std::optional<int> remembered = d->GetColorTemperature();
    if (!remembered)
        return 0;
    // Only the colour temperatures with something to read are visited: a display whose white
    // balances are all known is not switched at all.
    std::vector<int> wanted;
    const bool dicom = CurrentPictureMode(d) == kDicomPictureMode;
    for (const int code : codes) {
        if (dicom && code != kColorTemperature6500 && code != kColorTemperature9300)
            continue;
        if (EnsureWhiteBalance(d, code) && !WhiteBalanceComplete(d, code))
            wanted.push_back(code);
    }
    d->SetColorTemperature(*remembered);
    if (wanted.empty())
        return 0;
    // The walk ends on the colour temperature the display shows. The one held may be older than
    // the display's (a remote changed it since it was read): unless this read asked it here, the
    // display is asked. What the device holds stays as read. Not answered, nothing is switched.
    int displayed = *remembered;
    if (!ShowsColorTemperature(d, *remembered) && c->GetColorTemperature(d, &displayed) < 0)
        return 0;
    bool read = false;
    int shown = displayed;
    {
        const CalibrationBracket bracket(this, c, d);
        for (const int code : wanted) {
            const uint64_t sent = d->SentCount();
            if (c->SetColorTemperature(d, code) < 0) {
                // A switch whose link failed as it went out may have been taken: the display is
                // named with it.
                if (d->SentCount() != sent && d->TransportLinkFailed())
                    shown = code;
                continue;
            }
            shown = code;
            // The stores below go to the current white balance: make sure it is this one.
            d->SetColorTemperature(code);
            read |= ReadWhiteBalanceValues(c, d, code, false);
        }
    }
    d->SetColorTemperature(*remembered);
    const CDisplayProperty::PutBack putBack(*d, shown != displayed);
    // Refused back: the display shows a colour temperature the read chose, which the save names
    // and does not write as the picture mode's own.
    if (c->SetColorTemperature(d, displayed) >= 0) {
        NoteShownColorTemperature(d, displayed);
    } else if (shown != displayed) {
        const char* text = GetColorTemperatureText(shown);
        d->NoteLeftSwitched(
            PictureValueLeft(d, "ColorTemperature", text != nullptr ? std::string(text) : std::to_string(shown)));
    }
    return read ? 1 : 0;
}

// --- colour matching -------------------------------------------------------------------------

int CCacheControlPellar::ReadColorMatching(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c) || GetModelGroup() != 4)
        return 0;
    bool read = false;
    const bool functionHeld = d->GetColorMatchingFunction().has_value();
    if (!functionHeld)
        read |= Query(c, d, &Control::GetColorManagementFunction, &Device::SetColorMatchingFunction);
    if (!d->GetColorMatchingTestPattern())
        read |= Query(c, d, &Control::GetColorMatchingTestPattern, &Device::SetColorMatchingTestPattern);
    read |= ReadSegmentColorValues(d, !functionHeld) == 1;
    read |= ReadColorMatchingValues(d) == 1;
    return read ? 1 : 0;
}

int CCacheControlPellar::ReadSegmentColorValues(CDisplayDevice* device)
{
    return ReadSegmentColorValues(device, false);
}

int CCacheControlPellar::ReadSegmentColorValues(CDisplayDevice* device, bool functionJustAsked)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    const bool sixMissing = !AllSixSegmentKnown(d);
    const bool twelveMissing = InTypes(20, 27) && !AllTwelveSegmentKnown(d);
    if (!sixMissing && !twelveMissing)
        return 0;
    // The display shows the values of the function that is on: switch to each in turn. With the
    // function the display has unknown it could not be put back: the values stay unread.
    const std::optional<int> known = d->GetColorMatchingFunction();
    if (!known)
        return 0;
    int function = *known;
    // A save puts back the function the display shows: the one held may be older (a remote
    // changed it since it was read). The device keeps the value it held.
    if (InBulkRead(d) && !functionJustAsked) {
        int shown = -1;
        if (c->GetColorManagementFunction(d, &shown) >= 0 && shown >= 0 && shown <= 2)
            function = shown;
    }
    int displayFunction = function;
    const auto switchTo = [&](int wanted) {
        if (displayFunction == wanted)
            return true;
        const uint64_t sent = d->SentCount();
        if (c->SetColorManagementFunction(d, wanted) < 0) {
            // A switch whose link failed as it went out may have been taken: it is put back, or
            // the display is named with it.
            if (d->SentCount() != sent && d->TransportLinkFailed())
                displayFunction = wanted;
            return false;
        }
        displayFunction = wanted;
        return true;
    };
    // Back to the function the display had, also when a switch failed part-way. Where that fails
    // the function the display holds is no longer known: the switch it took is no value read.
    const auto restore = [&] {
        const CDisplayProperty::PutBack putBack(*d, displayFunction != function);
        if (displayFunction != function && c->SetColorManagementFunction(d, function) < 0) {
            d->ClearColorMatchingFunction();
            d->NoteLeftSwitched(PictureValueLeft(d, "ColorMatchingFunction", GetColorMatchingFunctionText(displayFunction)));
            return;
        }
        if (function != *known)
            d->SetColorMatchingFunction(*known);
    };
    bool read = false;
    if (sixMissing) {
        if (!switchTo(1)) {
            restore();
            return 0;
        }
        read |= QuerySixSegment(c, d);
    }
    if (twelveMissing) {
        if (!switchTo(2)) {
            restore();
            return 0;
        }
        read |= QueryTwelveSegment(c, d);
    }
    restore();
    c->ClearOnScreenDisplay(d);
    return read ? 1 : 0;
}

int CCacheControlPellar::ReadColorMatchingValues(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c) || AllColorMatchingKnown(d))
        return 0;
    return QueryColorMatchingValues(c, d) ? 1 : 0;
}

// --- other settings --------------------------------------------------------------------------

int CCacheControlPellar::ReadOtherSettings(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    const int r1 = ReadBackupInputSettings(d);
    const int r2 = ReadEcoSettings(d);
    bool f = false;
    if (!d->GetYUVRGBinSelect())
        f |= Query(c, d, &Control::GetYUVRGBinSelect, &Device::SetYUVRGBinSelect, 0, 0, 2);
    if (TypeIs({4, 29, 30, 31}) && !d->GetVeltrunkOutSelect())
        f |= Query(c, d, &Control::GetVeltrunkOutSelect, &Device::SetVeltrunkOutSelect);
    if (!d->GetPowerOnScreenDelay())
        f |= Query(c, d, &Control::GetPowerOnScreenDelay, &Device::SetPowerOnScreenDelay);
    if (!d->GetOsdLanguage())
        f |= Query(c, d, &Control::GetOsdLanguage, &Device::SetOsdLanguage);
    if (TypeIs({19, 20, 25}) && !d->GetPcInputMode())
        f |= Query(c, d, &Control::GetPcInputMode, &Device::SetPcInputMode);
    const int r3 = ReadDateAndTime(d);
    const int r4 = ReadPositionSize(d);
    bool m = false;
    if (!d->GetAudioMute())
        m = Query(c, d, &Control::GetAudioMute, &Device::SetAudioMute);
    const int r5 = FillTilingInfoFrom(d, c);
    return r1 == 1 && r2 == 1 && f && r3 == 1 && r4 == 1 && m && r5 == 1 ? 1 : 0;
}

int CCacheControlPellar::ReadBackupInputSettings(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    // The mode held tells the next read the walk was done. A save's read walks again where a
    // mode's query went unanswered, once (it reads other settings in every input and picture
    // mode): the file holds what the display gave, not what an earlier read did not get.
    if (d->GetInputChangeMode() &&
        (!InBulkRead(d) || EveryModesBackupInputsKnown(d) || ShownValue(d, Shown::BackupInputsWalked)))
        return 0;
    NoteShownValue(d, Shown::BackupInputsWalked, 1);
    bool read = Query(c, d, &Control::GetInputChangeMode, &Device::SetInputChangeMode, -1);
    const std::optional<InputChangeMode> start = d->GetInputChangeMode();
    if (!start)
        return read ? 1 : 0;
    {
        const OsdBracket osd(this, c, d);
        // The mode the display shows: a switch it refused left it where it was.
        int shown = static_cast<int>(*start);
        const auto switchTo = [&](int mode) {
            const uint64_t sent = d->SentCount();
            if (!SwitchChangeMode(c, d, mode)) {
                // A switch whose link failed as it went out may have been taken.
                if (d->SentCount() != sent && d->TransportLinkFailed())
                    shown = mode;
                return false;
            }
            shown = mode;
            return true;
        };
        if (switchTo(0) && (!BackupInputsKnown(d)))
            read |= QueryBackupOff(c, d);
        if (TypeIs({20, 25})) {
            if (switchTo(3) && !BackupInputsKnown(d))
                read |= QueryBackupInputs(c, d, &Control::GetInputChangeModeOn);
        } else {
            if (switchTo(1)) {
                if (ModelHasBackupChangingMode()) {
                    if (!BackupInputsKnown(d) || !d->GetChangingMode()) {
                        read |= QueryBackupInputs(c, d, &Control::GetInputChangeModeQuick);
                        read |= Query(c, d, &Control::GetChangingMode, &Device::SetChangingMode);
                    }
                } else if (!BackupInputsKnown(d)) {
                    read |= QueryBackupInputs(c, d, &Control::GetInputChangeModeQuick);
                }
            }
            if (switchTo(2) && !BackupInputsKnown(d))
                read |= QueryBackupInputs(c, d, &Control::GetInputChangeModeNormal);
        }
        // Refused back: the device holds the mode the display was left in, which the save names
        // and does not write as the display's own.
        const CDisplayProperty::PutBack putBack(*d, shown != static_cast<int>(*start));
        if (!SwitchChangeMode(c, d, static_cast<int>(*start)) && shown != static_cast<int>(*start))
            d->NoteLeftSwitched(FileValue("InputChangeMode", FindTextOfCode(kInputChangeModeTexts, shown), shown));
    }
    // A mode whose backup inputs the display did not give is not in the file as the display holds
    // it: the read is not whole, whatever the writer finds of the mode shown.
    if (!EveryModesBackupInputsKnown(d))
        NoteShownValue(d, Shown::BackupInputsUnread, 1);
    // The mode held tells the next read the walk was done. One a cancel or a failed link stopped
    // may have left modes unasked: forgotten, the next read walks again rather than find the
    // group held without them.
    if (d->TransportGivenUp() != 0) {
        d->ClearBackupInputSettings();
        return 0;
    }
    return read ? 1 : 0;
}

int CCacheControlPellar::ReadEcoSettings(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    bool complete = d->GetEcoMode().has_value();
    for (const EcoValue& entry : kEcoValues)
        if (entry.decidesCompleteness && entry.modelHas() && !(d->*entry.known)())
            complete = false;
    if (complete)
        return 0;

    bool read = false;
    {
        const OsdBracket osd(this, c, d, true);
        if (!d->GetEcoMode() && Query(c, d, &Control::GetEcoMode, &Device::SetEcoMode, -1)) {
            read = true;
            if (const std::optional<int> asked = d->GetEcoMode(); asked && *asked >= 0)
                NoteShownValue(d, Shown::EcoMode, *asked);
        }
        AskWithEcoModeOff(c, d, [&] {
            for (size_t i = 0; i < std::size(kEcoValues); ++i) {
                const EcoValue& entry = kEcoValues[i];
                if (!entry.modelHas() || (d->*entry.known)())
                    continue;
                read |= Query(c, d, entry.getter, entry.setter, entry.start);
                // What a save's read just asked is what the display shows.
                if (const std::optional<int> asked = (d->*entry.known)(); asked && *asked >= 0)
                    NoteShownValue(d, ShownPowerValue(int(i)), *asked);
            }
        });
    }
    return read ? 1 : 0;
}

int CCacheControlPellar::ReadDateAndTime(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    const int variant = GetPresentTimeVariant();
    // A query a cancel or a failed link kept from the display is no answer of the display's:
    // nothing is assumed for it, so that the next read asks the display again rather than find
    // the fall-back held.
    const auto stopped = [d] { return d->TransportGivenUp() != 0; };
    if (variant == 1) {
        int result = 0;
        // Sunday and 00:00 when the display does not answer: the day and time must be known
        // afterwards, but they are no values the display gave.
        if (!d->GetPresentDay()) {
            int day = 0;
            if (c->GetPresentDay(d, &day) >= 0)
                d->SetPresentDay(day);
            else if (stopped())
                return 0;
            else
                d->AssumePresentDay(6);
            result = 1;
        }
        if (d->GetPresentHour() && d->GetPresentMinute())
            return result;
        if (!QueryPresentTime(c, d)) {
            if (stopped())
                return 0;
            d->AssumePresentTime(0, 0);
        }
        return 1;
    }
    const bool dateAndTimeKnown = d->GetPresentYear() && d->GetPresentMonth() && d->GetPresentDate() &&
                                  d->GetPresentHour() && d->GetPresentMinute();
    if (variant == 4 || variant == 8) {
        if (dateAndTimeKnown)
            return 0;
        const int year = DefaultYear(variant);
        if (!QueryDateAndTime(c, d, year)) {
            if (stopped())
                return 0;
            d->AssumeDateAndTime(year, 1, 1, 0, 0);
        }
        return 1;
    }
    if (variant == 7)
        return !dateAndTimeKnown && QueryDateAndTime(c, d, 2015) ? 1 : 0;
    return 0;
}

int CCacheControlPellar::ReadPositionSize(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    bool read = false;
    for (const PositionSizeValue& entry : kPositionSizeValues)
        if (!(d->*entry.known)())
            read |= Query(c, d, entry.getter, entry.setter);
    // The group belongs to the input it was read on: without that input it is no value of any.
    if (read && (!Query(c, d, &Control::GetInput, &Device::SetPosSizeInput, -1) || !d->GetPosSizeInput()))
        d->ClearPosSizeSettings();
    return read ? 1 : 0;
}

int CCacheControlPellar::ReadOnScreenDisplay(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    const std::optional<int> known = d->GetOnScreenDisplay();
    if (known && *known != -1)
        return 0;
    int value = -1;
    c->GetOnScreenDisplay(d, &value);
    if (value == -1)
        return 0;
    d->SetOnScreenDisplay(value);
    NoteShownValue(d, Shown::OnScreenDisplay, value);
    return 1;
}

int CCacheControlPellar::ReadNoSignalImageFunction(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c) || !TypeIs({8, 9, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27}) ||
        d->GetNoSignalImageFunction())
        return 0;
    return Query(c, d, &Control::GetNoSignalImageFunction, &Device::SetNoSignalImageFunction) ? 1 : 0;
}

int CCacheControlPellar::ReadLongLifeMode(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c) || !TypeIs({23, 24, 26, 27, 29, 30, 31}) || d->GetLongLifeMode())
        return 0;
    return Query(c, d, &Control::GetLongLifeMode, &Device::SetLongLifeMode) ? 1 : 0;
}

// --- reload ----------------------------------------------------------------------------------

int CCacheControlPellar::ReloadPictureSettings(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    bool read = false;
    read |= AskIf(d->GetBackLight().has_value(), true, c, d, &Control::GetBackLight, &Device::SetBackLight, 0, 0, 100);
    read |= AskIf(d->GetContrast().has_value(), true, c, d, &Control::GetContrast, &Device::SetContrast, 0, 0, 100);
    read |= AskIf(d->GetBrightness().has_value(), true, c, d, &Control::GetBrightness, &Device::SetBrightness, 0, 0, 100);
    read |= AskIf(d->GetColor().has_value(), true, c, d, &Control::GetColor, &Device::SetColor, 0, 0, 100);
    read |= AskIf(d->GetTint().has_value(), true, c, d, &Control::GetTint, &Device::SetTint, 0, 0, 100);
    read |= AskIf(d->GetSharpness().has_value(), true, c, d, &Control::GetSharpness, &Device::SetSharpness, 0, 0, 100);
    if (d->GetColorTemperature()) {
        int code = -1;
        if (c->GetColorTemperature(d, &code) >= 0) {
            d->SetColorTemperature(code);
            read = true;
        }
    }
    read |= AskIf(d->GetGamma().has_value(), true, c, d, &Control::GetGamma, &Device::SetGamma, -1);
    read |= ReadEnhancementValues(c, d, true);
    // The calibration bracket only when there is a white-balance value to ask again.
    const std::optional<int> code = d->GetColorTemperature();
    if (code && WhiteBalanceHasAnyValue(d, *code)) {
        const CalibrationBracket bracket(this, c, d);
        read |= ReadWhiteBalanceValues(c, d, *code, true);
    }
    return read ? 1 : 0;
}

int CCacheControlPellar::ReloadColorMatching(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c) || GetModelGroup() != 4)
        return 0;
    bool read = false;
    if (d->GetColorMatchingFunction())
        read |= Query(c, d, &Control::GetColorManagementFunction, &Device::SetColorMatchingFunction);
    if (d->GetColorMatchingTestPattern())
        read |= Query(c, d, &Control::GetColorMatchingTestPattern, &Device::SetColorMatchingTestPattern);
    if (AllSixSegmentKnown(d))
        read |= QuerySixSegment(c, d);
    if (InTypes(20, 27) && AllTwelveSegmentKnown(d))
        read |= QueryTwelveSegment(c, d);
    if (AllColorMatchingKnown(d))
        read |= QueryColorMatchingValues(c, d);
    return read ? 1 : 0;
}

int CCacheControlPellar::ReloadOtherSettings(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    bool read = ReloadBackupInputSettings(d) == 1;
    read |= ReloadEcoSettings(d) == 1;
    if (d->GetYUVRGBinSelect())
        read |= Query(c, d, &Control::GetYUVRGBinSelect, &Device::SetYUVRGBinSelect, 0, 0, 2);
    if (TypeIs({4, 29, 30, 31}) && d->GetVeltrunkOutSelect())
        read |= Query(c, d, &Control::GetVeltrunkOutSelect, &Device::SetVeltrunkOutSelect);
    if (d->GetPowerOnScreenDelay())
        read |= Query(c, d, &Control::GetPowerOnScreenDelay, &Device::SetPowerOnScreenDelay);
    if (d->GetOsdLanguage())
        read |= Query(c, d, &Control::GetOsdLanguage, &Device::SetOsdLanguage);
    if (TypeIs({19, 20, 25}) && d->GetPcInputMode())
        read |= Query(c, d, &Control::GetPcInputMode, &Device::SetPcInputMode);

    const int variant = GetPresentTimeVariant();
    if (variant == 1) {
        if (d->GetPresentDay())
            read |= Query(c, d, &Control::GetPresentDay, &Device::SetPresentDay);
        if (d->GetPresentHour() || d->GetPresentMinute())
            read |= QueryPresentTime(c, d);
    } else if (variant == 4 || variant == 7 || variant == 8) {
        if (d->GetPresentYear() || d->GetPresentMonth() || d->GetPresentDate() || d->GetPresentHour() ||
            d->GetPresentMinute())
            read |= QueryDateAndTime(c, d, DefaultYear(variant));
    }
    read |= ReloadPositionSize(d) == 1;
    if (d->GetAudioMute())
        read |= Query(c, d, &Control::GetAudioMute, &Device::SetAudioMute);
    return read ? 1 : 0;
}

int CCacheControlPellar::ReloadBackupInputSettings(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c) || !d->GetInputChangeMode())
        return 0;
    bool read = Query(c, d, &Control::GetInputChangeMode, &Device::SetInputChangeMode, -1);
    const std::optional<InputChangeMode> mode = d->GetInputChangeMode();
    switch (mode ? static_cast<int>(*mode) : -1) {
    case 0:
        read |= QueryBackupOff(c, d);
        break;
    case 1:
        read |= QueryBackupInputs(c, d, &Control::GetInputChangeModeQuick);
        if (ModelHasBackupChangingMode() && d->GetChangingMode())
            read |= Query(c, d, &Control::GetChangingMode, &Device::SetChangingMode);
        break;
    case 2:
        read |= QueryBackupInputs(c, d, &Control::GetInputChangeModeNormal);
        break;
    case 3:
        read |= QueryBackupInputs(c, d, &Control::GetInputChangeModeOn);
        break;
    default:
        break;
    }
    return read ? 1 : 0;
}

int CCacheControlPellar::ReloadEcoSettings(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    bool read = false;
    if (d->GetEcoMode())
        read |= Query(c, d, &Control::GetEcoMode, &Device::SetEcoMode, -1);
    for (const int index : kEcoReloadOrder) {
        const EcoValue& entry = kEcoValues[index];
        if (entry.modelHas() && (d->*entry.known)())
            read |= Query(c, d, entry.getter, entry.setter, entry.start);
    }
    return read ? 1 : 0;
}

int CCacheControlPellar::ReloadPositionSize(CDisplayDevice* device)
{
    Device* d = nullptr;
    Control* c = nullptr;
    if (!Resolve(device, d, c))
        return 0;
    bool read = false;
    if (d->GetPosSizeInput())
        read |= Query(c, d, &Control::GetInput, &Device::SetPosSizeInput, -1);
    for (const PositionSizeValue& entry : kPositionSizeValues)
        if ((d->*entry.known)())
            read |= Query(c, d, entry.getter, entry.setter);
    return read ? 1 : 0;
}
