// Display preparation and restoration around a camera adjustment: power features and on-screen
// display off, white-balance calibration mode and a white field before; everything back after.

#include <mutex>
#include <optional>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/tracelog.h"
#include "model/autoadjustment.h"
#include "control/commandresult.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/messagesink.h"

namespace {

using Control = CDisplayCommandControlPellarEx;

// The colour temperature's place in a second-generation picture setting and its defaults.
constexpr int kColorTemperaturePlace = 8;

// One power feature the preparation reads, switches off and the restoration writes back.
struct PowerFeature {
    // The loops in PrepareDisplay and RestoreDisplay ask this first, so a feature the model lacks
    // is neither read, switched off nor written back.
    bool (*present)();
    int (Control::*get)(CDisplayDevice*, int*);
    int (Control::*set)(CDisplayDevice*, int);
    // Where PrepareDisplay puts the value it has read. Its switch-off loop reads it back through
    // cached instead of asking the display again.
    void (CPellarDisplayDevice::*cache)(int);
    std::optional<int> (CPellarDisplayDevice::*cached)() const;
    // Doubles as the row's identity: PrepareDisplay compares it with the eco mode member to pick
    // that row's own test for being on.
    int SavedDisplaySettings::*saved;
    bool veltrunk;
};

// Stands in for a model check in rows that have none, so the loops can call present without
// testing for null.
bool Always() { return true; }

// Read order: eco mode, no-signal power off, the inputs' power management, power save.
const PowerFeature kPowerFeatures[] = {
    {Always, &Control::GetEcoMode, &Control::SetEcoMode, &CPellarDisplayDevice::SetEcoMode,
     &CPellarDisplayDevice::GetEcoMode, &SavedDisplaySettings::ecoMode, false},
    {Always, &Control::GetNoSignalPowerOff, &Control::SetNoSignalPowerOff, &CPellarDisplayDevice::SetNoSignalPowerOff,
     &CPellarDisplayDevice::GetNoSignalPowerOff, &SavedDisplaySettings::noSignalPowerOff, false},
    {Always, &Control::GetHDMIPowerManagement, &Control::SetHDMIPowerManagement,
     &CPellarDisplayDevice::SetHDMIPowerManagement, &CPellarDisplayDevice::GetHDMIPowerManagement,
     &SavedDisplaySettings::hdmiPowerManagement, false},
    {ModelHasHdmi2Input, &Control::GetHDMI2PowerManagement, &Control::SetHDMI2PowerManagement,
     &CPellarDisplayDevice::SetHDMI2PowerManagement, &CPellarDisplayDevice::GetHDMI2PowerManagement,
     &SavedDisplaySettings::hdmi2PowerManagement, false},
    {ModelHasHdmi3AndUsbCInputs, &Control::GetHDMI3PowerManagement, &Control::SetHDMI3PowerManagement,
     &CPellarDisplayDevice::SetHDMI3PowerManagement, &CPellarDisplayDevice::GetHDMI3PowerManagement,
     &SavedDisplaySettings::hdmi3PowerManagement, false},
    {ModelHasHdmi3AndUsbCInputs, &Control::GetUSBCPowerManagement, &Control::SetUSBCPowerManagement,
     &CPellarDisplayDevice::SetUSBCPowerManagement, &CPellarDisplayDevice::GetUSBCPowerManagement,
     &SavedDisplaySettings::usbcPowerManagement, false},
    {ModelHasVeltrunkInput, &Control::GetVeltrunkPowerManagement, &Control::SetVeltrunkPowerManagement,
     &CPellarDisplayDevice::SetVELTRUNKPowerManagement, &CPellarDisplayDevice::GetVELTRUNKPowerManagement,
     &SavedDisplaySettings::veltrunkPowerManagement, true},
    {ModelHasDviInput, &Control::GetDVI1PowerManagement, &Control::SetDVI1PowerManagement,
     &CPellarDisplayDevice::SetDVI1PowerManagement, &CPellarDisplayDevice::GetDVI1PowerManagement,
     &SavedDisplaySettings::dvi1PowerManagement, false},
    {ModelHasSecondDviInput, &Control::GetDVI2PowerManagement, &Control::SetDVI2PowerManagement,
     &CPellarDisplayDevice::SetDVI2PowerManagement, &CPellarDisplayDevice::GetDVI2PowerManagement,
     &SavedDisplaySettings::dvi2PowerManagement, false},
    {ModelHasPcInput, &Control::GetPCPowerManagement, &Control::SetPCPowerManagement,
     &CPellarDisplayDevice::SetPCPowerManagement, &CPellarDisplayDevice::GetPCPowerManagement,
     &SavedDisplaySettings::pcPowerManagement, false},
    {ModelHasDisplayPortInput, &Control::GetDisplayPortPowerManagement, &Control::SetDisplayPortPowerManagement,
     &CPellarDisplayDevice::SetDisplayPortPowerManagement, &CPellarDisplayDevice::GetDisplayPortPowerManagement,
     &SavedDisplaySettings::displayPortPowerManagement, false},
    {ModelHasSlotInput, &Control::GetSLOTPowerManagement, &Control::SetSLOTPowerManagement,
     &CPellarDisplayDevice::SetSLOTPowerManagement, &CPellarDisplayDevice::GetSLOTPowerManagement,
     &SavedDisplaySettings::slotPowerManagement, false},
    {Always, &Control::GetPowerSave, &Control::SetPowerSave, &CPellarDisplayDevice::SetPowerSave,
     &CPellarDisplayDevice::GetPowerSave, &SavedDisplaySettings::powerSave, false},
};

// Model type 8 reports no long-reach link: its failures there are expected.
bool Tolerated(const PowerFeature& feature) { return feature.veltrunk && ModelType == 8; }

}  // namespace

// Asks the display only for what the program does not hold yet. A failed query changes nothing and
// is not reported to the caller.
void CAutoAdjustment::EnsureCurrentInputAndMode(CDisplayDevice* display)
{
    CDisplayCommandControl* control = display->GetCommandControl();
    if (control == nullptr)
        return;
    // A negative code is taken to mean that no input is held yet.
    if (CurrentInputCode(display) < 0) {
        int input = 0;
        if (control->GetInput(display, &input) >= 0)
            display->SelectInput(input);
    }
    bool hasMode = false;
    {
        // The lock covers only the look at the current setting and is released before the display
        // is queried below.
        const auto lock = display->Lock();
        hasMode = display->GetCurrentPictureSetting() != nullptr;
    }
    if (!hasMode) {
        int mode = 0;
        if (control->GetPictureMode(display, &mode) >= 0)
            display->SelectPictureMode(mode);
    }
}

// Reads and saves first, then switches off, then enters calibration mode. True means the display
// is in calibration mode, whether found there or put there. The first failed feature command ends
// the preparation with false, unless Tolerated excuses it.
bool CAutoAdjustment::PrepareDisplay(CDisplayDevice* display)
{
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(display);
    Control* control = PellarControl(display);
    if (pellar == nullptr || control == nullptr)
        return false;
    // Opens the bracket that RestoreDisplay closes with 0 as its last command.
    control->SetQXRBeginEnd(display, 1);

    SavedDisplaySettings saved;
    for (const PowerFeature& feature : kPowerFeatures) {
        if (!feature.present())
            continue;
        int value = 0;
        // A failure here comes before anything was switched off and before m_savedSettings gets
        // its entry, so RestoreDisplay then has no power features to write back.
        if ((control->*feature.get)(display, &value) < 0) {
            if (Tolerated(feature))
                continue;
            return false;
        }
        (pellar->*feature.cache)(value);
        saved.*feature.saved = value;
    }
    // The on-screen display as the display shows it: one found on, or found at all once the
    // adjustment has given it back, was set at the display's remote since the program last asked,
    // and is what the restoration and the adjustment's end give back. One found off while the
    // adjustment keeps it off may be off by its own doing: what the display showed before stays.
    bool quiet = false;
    {
        const std::lock_guard lock(m_shownMutex);
        quiet = m_quietOnScreen.count(display) != 0;
    }
    // Accepts 0 to 2. A reading of 1 or 2 is recorded in either case; a reading of 0 is recorded
    // when the display is not marked quiet and ignored when it is.
    if (int osd = -1; control->GetOnScreenDisplay(display, &osd) >= 0 && osd >= 0 && osd <= 2 && (osd != 0 || !quiet)) {
        pellar->SetOnScreenDisplay(osd);
        pellar->SetSavedOnScreenDisplay(osd);
    }
    // Kept before anything is switched off, so that a display that fails half-way still gets
    // back what it had.
    m_savedSettings[display] = saved;

    control->SetOnScreenDisplay(display, 0);
    {
        const std::lock_guard lock(m_shownMutex);
        // Must come after the read above, which tests this mark. From here a reading of 0 no
        // longer counts as the user's choice, until RestoreDisplay takes the mark away.
        m_quietOnScreen.insert(display);
    }
    for (const PowerFeature& feature : kPowerFeatures) {
        if (!feature.present())
            continue;
        const std::optional<int> cached = (pellar->*feature.cached)();
        // Eco mode counts as on for any value but 0, the other features for exactly 1. A cached 2
        // therefore switches eco mode off but leaves, say, power save alone. An empty cache counts
        // as off in both tests.
        const bool on = feature.saved == &SavedDisplaySettings::ecoMode ? cached && *cached != 0 : cached == 1;
        if (!on)
            continue;
        // On this failure some features may already be off, but m_savedSettings holds the values
        // read, and RestoreDisplay writes them back.
        if ((control->*feature.set)(display, 0) < 0 && !Tolerated(feature))
            return false;
    }
    // A display found in calibration mode is left in it: the restoration does not end it. One this
    // adjustment put in it and did not take out is in it by the program's own doing, and is taken
    // out at the end as always.
    int calibration = -1;
    // A display that does not answer counts as not being in calibration mode and goes on to
    // StartCalibration.
    const bool on = control->GetCalibration(display, &calibration) >= 0 && calibration == 1;
    bool shownOn = false;
    {
        const std::lock_guard lock(m_shownMutex);
        // True only for a mode the adjustment did not start itself. If the display reports 1 but
        // is still listed in m_calibrationStarted, this is false, the start command is sent again,
        // and RestoreDisplay will end the mode. The erase below also drops a note left from an
        // earlier preparation.
        shownOn = on && m_calibrationStarted.count(display) == 0;
        if (shownOn)
            m_calibrationShown.insert(display);
        else
            m_calibrationShown.erase(display);
    }
    if (shownOn)
        return true;
    if (control->StartCalibration(display) < 0)
        return false;
    const std::lock_guard lock(m_shownMutex);
    // Noted only once the start has succeeded. RestoreDisplay removes the note when the display
    // has accepted the end of calibration.
    m_calibrationStarted.insert(display);
    return true;
}

// Succeeds with 1 as soon as one display is prepared: with three displays of which two fail, the
// result is still 1. A cancel or a null entry stops the loop with 0 and undoes nothing here; what
// was saved for the displays already handled stays in m_savedSettings for RestoreDisplays.
int CAutoAdjustment::InitializeDisplays(const DisplayIndexMap& indexMap)
{
    // Values from an earlier run must not be written back by this run's restoration, above all to
    // a display whose preparation fails before it saves anything new.
    m_savedSettings.clear();
    bool prepared = false;
    for (const auto& [index, display] : indexMap) {
        if (IsCanceled()) {
            LogSelected(kTraceUserOperation, "It has been canceled.", __LINE__);
            return 0;
        }
        if (display == nullptr)
            return 0;
        EnsureCurrentInputAndMode(display);
        // With the binary command set, knowing the input and picture mode is all the preparation
        // there is, so the display counts as prepared.
        if (UsesBinaryCommandSet()) {
            prepared = true;
            continue;
        }
        if (PrepareDisplay(display))
            prepared = true;
    }
    if (!prepared) {
        LogSelected(kTraceError, "Failed to initialize displays", __LINE__);
        return 0;
    }
    return 1;
}

// Runs the preparation backwards: calibration mode ended, power features written back, on-screen
// display returned. True means the whole sequence went through, up to and including the final
// ClearOnScreenDisplay.
bool CAutoAdjustment::RestoreDisplay(CDisplayDevice* display)
{
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(display);
    Control* control = PellarControl(display);
    if (pellar == nullptr || control == nullptr)
        return false;
    bool keepsCalibration = false;
    {
        const std::lock_guard lock(m_shownMutex);
        // The erase tests the note and removes it in one step under the lock: a count other than 0
        // means the display was found in calibration mode and is to stay in it.
        keepsCalibration = m_calibrationShown.erase(display) != 0;
    }
    bool restored = false;
    // Wrapped in a lambda so that a failing step can leave the sequence early while the closing
    // SetQXRBeginEnd below is still sent.
    [&] {
        if (!keepsCalibration) {
            // After a failure here the display stays in m_calibrationStarted, so a later
            // PrepareDisplay that finds it in calibration mode still knows the adjustment put it
            // there.
            if (control->EndCalibration(display) < 0)
                return;
            const std::lock_guard lock(m_shownMutex);
            m_calibrationStarted.erase(display);
        }
        // An on-screen display found on was switched on at the display's remote while the
        // adjustment kept it off: it is the user's, and what the end gives back. One found off
        // may be the adjustment's own doing: what the display showed before stays.
        if (int shown = -1; control->GetOnScreenDisplay(display, &shown) >= 0 && shown == 1) {
            pellar->SetOnScreenDisplay(shown);
            pellar->SetSavedOnScreenDisplay(shown);
        }
        control->SetOnScreenDisplay(display, 0);
        // There is no entry when PrepareDisplay failed while reading. Nothing had been switched
        // off then, so there is nothing to write back.
        if (const auto saved = m_savedSettings.find(display); saved != m_savedSettings.end()) {
            // Eco mode last: the table starts with it.
            for (size_t i = 1; i <= std::size(kPowerFeatures); ++i) {
                // The index wraps round: with the 13 rows of the table i runs from 1 to 13, and 13
                // % 13 = 0 brings eco mode, the first row, in last.
                const PowerFeature& feature = kPowerFeatures[i % std::size(kPowerFeatures)];
                if (!feature.present())
                    continue;
                // Features that were found off are written too, with their saved value. A failure
                // that is not tolerated also skips the steps after this loop, so the display stays
                // marked quiet.
                if ((control->*feature.set)(display, saved->second.*feature.saved) < 0 && !Tolerated(feature))
                    return;
            }
        }
        const std::optional<int> osd = pellar->GetOnScreenDisplay();
        const std::optional<int> savedOsd = pellar->GetSavedOnScreenDisplay();
        // An empty optional compares unequal to 0, so an unknown state counts as on. Only a
        // recorded 0 in either value keeps the on-screen display off.
        if (osd != 0 && savedOsd != 0) {
            if (control->SetOnScreenDisplay(display, 1) < 0)
                return;
        }
        {
            const std::lock_guard lock(m_shownMutex);
            // Reached only when the steps before succeeded. Until then the mark stays, and a
            // reading of 0 is still put down to the adjustment.
            m_quietOnScreen.erase(display);
        }
        restored = control->ClearOnScreenDisplay(display) >= 0;
    }();
    control->SetQXRBeginEnd(display, 0);
    return restored;
}

// Goes on after a failure, so that one display that cannot be restored does not keep the others
// from getting their settings back.
int CAutoAdjustment::RestoreDisplays(const DisplayIndexMap& indexMap)
{
    int result = 0;
    for (const auto& [index, display] : indexMap) {
        if (display == nullptr) {
            result = 0;
            continue;
        }
        if (UsesBinaryCommandSet() || RestoreDisplay(display))
            result = 1;
    }
    return result;
}

// Reads backlight, colour temperature, gains and offsets, puts up the white field, then writes the
// same values into the picture mode on show. The first display that fails ends the loop with an
// error code; displays handled before it keep their white field.
int CAutoAdjustment::PrepareWhiteBalance(const DisplayIndexMap& indexMap)
{
    if (UsesBinaryCommandSet()) {
        // With the binary command set and a second argument of 1, ShowWhitePattern skips the
        // displays and just posts the message that makes the progress window show white.
        ShowWhitePattern(1, 1);
        return 0;
    }
    for (const auto& entry : indexMap) {
        CDisplayDevice* const display = entry.second;
        const char* failure = nullptr;
        // Each step that fails sets the text and returns, so logging and recording the failure
        // happen in one place below. A null text means that the display went through.
        [&] {
            CDisplayCommandControl* control = display != nullptr ? display->GetCommandControl() : nullptr;
            // The display may have been switched at its remote since the program last asked it:
            // what is read below belongs to the picture mode and colour temperature it shows, and
            // goes back into them, not into the ones the program holds. A display that does not
            // answer keeps what is held.
            std::optional<int> shownMode;
            if (int shown = -1; control != nullptr && control->GetPictureMode(display, &shown) >= 0 && shown >= 0) {
                display->SelectPictureMode(shown);
                shownMode = shown;
            }
            int backlight = 0;
            // A null display also ends up with a null control, so it is reported with this same
            // text, and GetBacklight is not called.
            if (control == nullptr || GetBacklight(display, backlight, nullptr) < 0) {
                failure = "Failed to get video param1";
                return;
            }
            RefreshColorTemperature(display);
            const std::optional<int> temperature = display->GetColorTemperature();
            // Both an empty value and -1 mean unknown. Going on would leave nothing valid to write
            // back after the picture mode is set.
            if (!temperature || *temperature == -1) {
                failure = "Color Temperature is unknown.";
                return;
            }
            ColorQuad gains{};
            ColorQuad offsets{};
            if (ReadWhiteBalance(display, gains, offsets) < 0) {
                failure = "Failed to get white blance RGB.";
                return;
            }
            // Sent only after everything has been read, with the same arguments ShowWhitePattern
            // uses outside the binary command set.
            control->SetTestPattern(display, 1, 2, 0.8F);
            std::optional<int> mode = shownMode;
            // Falls back to the mode the program holds. The lock ends with this block, before the
            // command is sent; if there is no held setting either, the mode command is skipped.
            if (!mode) {
                const auto lock = display->Lock();
                if (const PictureSetting* setting = display->GetCurrentPictureSetting())
                    mode = setting->code;
            }
            // The mode goes first, because the backlight, colour temperature and white balance
            // written after it land in the mode being shown.
            if (mode && control->SetPictureMode(display, *mode) < 0) {
                failure = "Failed to set current picturemode copy.";
                return;
            }
            if (SetBacklight(display, backlight, nullptr) < 0) {
                failure = "Failed to set video param1";
                return;
            }
            if (SetColorTemperature(display, *temperature) < 0) {
                failure = "Failed to set color temperature.";
                return;
            }
            // The test differs from the calls above: here 0 is the failure, not a negative result.
            if (SetWhiteBalance(display, &gains, &offsets) == 0)
                failure = "Failed to set white blance RGB.";
        }();
        if (failure != nullptr) {
            LogDisplay(display, kTraceError, failure, __LINE__);
            SetFailureDetail(display, failure);
            return kAutoAdjustDisplayCommandFailed;
        }
    }
    return 0;
}

// Moves the result into the adjustment picture mode: it reads the adjusted values, resets the mode
// they were made in to its defaults, switches over and writes them there. Failures on one display
// do not stop the others, and the result is 0 in any case.
int CAutoAdjustment::FinishDisplayAdjustment(const DisplayIndexMap& indexMap)
{
    if (UsesBinaryCommandSet()) {
        // As in PrepareWhiteBalance, the 1 makes this skip the displays and post just the window
        // message.
        HideTestPattern(0, 1);
        return 0;
    }
    for (const auto& [index, display] : indexMap) {
        CDisplayCommandControl* control = display != nullptr ? display->GetCommandControl() : nullptr;
        if (control == nullptr)
            continue;
        int backlight = 0;
        ColorQuad gains{};
        ColorQuad offsets{};
        // Must come before the reset below, which can overwrite the backlight and the colour
        // temperature the gains belong to. If either read fails, the display is still reset,
        // switched and rid of its pattern, but no values are written.
        const bool read = GetBacklight(display, backlight, nullptr) >= 0 && ReadWhiteBalance(display, gains, offsets) >= 0;
        ResetPictureModeDefaults(display);
        // -1 stands for no adjustment mode: the display stays in the mode it shows, and the values
        // read go back into that mode on top of its defaults.
        if (const int mode = display->GetAdjustmentPictureMode(); mode != -1)
            control->SetPictureMode(display, mode);
        control->SetTestPattern(display, 0, 1, 1.0F);
        if (!read)
            continue;
        int mode = 0;
        // The result of the mode switch above was not checked, so the display is asked which mode
        // it is really in before the held settings are refreshed and written.
        if (control->GetPictureMode(display, &mode) >= 0)
            display->SelectPictureMode(mode);
        RefreshPictureSettings(display);
        // The white balance is written only if the backlight was accepted.
        if (SetBacklight(display, backlight, nullptr) >= 0)
            SetWhiteBalance(display, &gains, &offsets);
    }
    return 0;
}

// Writes the defaults for backlight, colour temperature and gamma into the mode being shown. 0 can
// also mean that there was nothing to reset; a negative result is that of the first step that
// failed, and later steps are then skipped.
int CAutoAdjustment::ResetPictureModeDefaults(CDisplayDevice* display)
{
    if (display == nullptr)
        return -1;
    if (UsesBinaryCommandSet())
        return 0;
    Control* control = PellarControl(display);
    // E_POINTER is negative, so callers that test for a result below 0 see it as a failure.
    if (control == nullptr)
        return E_POINTER;
    int mode = 0;
    if (const int result = control->GetPictureMode(display, &mode); result < 0)
        return result;
    if (GetModelGroup() != 1 && GetModelGroup() != 4)
        return 0;
    const CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    // Place 1 is written as the backlight and place 7 as the gamma; the colour temperature comes
    // from kColorTemperaturePlace. A place without a default leaves the display's own value
    // untouched.
    if (const auto backlight = manager.GetDefaultPictureValue(mode, 1))
        if (const int result = SetBacklight(display, *backlight, nullptr); result < 0)
            return result;
    if (const auto temperature = DefaultColorTemperature(mode))
        if (const int result = SetColorTemperature(display, *temperature); result < 0)
            return result;
    if (const auto gamma = manager.GetDefaultPictureValue(mode, 7))
        if (const int result = control->SetGamma(display, *gamma); result < 0)
            return result;
    return 0;
}

// Applies the same conditions as ResetPictureModeDefaults, so the answer is the temperature that
// reset would write, or empty if it would write none.
std::optional<int> CAutoAdjustment::DefaultColorTemperature(int pictureMode)
{
    if (UsesBinaryCommandSet() || (GetModelGroup() != 1 && GetModelGroup() != 4))
        return std::nullopt;
    return GetDisplayDeviceManager().GetDefaultPictureValue(pictureMode, kColorTemperaturePlace);
}

// Works out beforehand what FinishDisplayAdjustment will lead to: the mode it ends in, whether the
// shown mode gets reset, and the colour temperature. The old state is erased first, so after an
// early error GetFinishState gives a default one and not a stale one.
int CAutoAdjustment::ReadFinishState(CDisplayDevice* display)
{
    if (display == nullptr)
        return E_POINTER;
    {
        const std::lock_guard lock(m_finishMutex);
        m_finishStates.erase(display);
    }
    if (UsesBinaryCommandSet())
        return 0;
    CDisplayCommandControl* control = display->GetCommandControl();
    if (control == nullptr)
        return E_POINTER;
    // The display may have been switched at its own keys since the program last read it.
    int input = 0;
    if (const int result = control->GetInput(display, &input); result < 0)
        return result;
    display->SelectInput(input);
    int shown = 0;
    if (const int result = control->GetPictureMode(display, &shown); result < 0)
        return result;
    display->SelectPictureMode(shown);

    AdjustmentFinish finish;
    int result = 0;
    const int adjustmentMode = display->GetAdjustmentPictureMode();
    // With adjustment mode 5 and mode 3 on show, the display goes to 5, is asked for its
    // temperature and goes back to 3. With -1, or with both modes equal, no switch is needed.
    if (adjustmentMode != -1 && adjustmentMode != shown) {
        // Only the display knows the colour temperature its adjustment mode holds, and it
        // answers only for the mode it shows. From the switch on, until the display is seen to
        // go back, a cancel puts the mode shown back.
        NoteSwitchedFrom(display, shown);
        // The note is made before this command because a transport failure leaves open whether the
        // display switched; the note then stays for SwitchBackAfterRead. A refusal means it did
        // not switch, so the note goes.
        if (const int switched = control->SetPictureMode(display, adjustmentMode); switched < 0) {
            if (!IsTransportFailure(switched))
                NoteSwitchedBack(display);
            return switched;
        }
        int temperature = 0;
        const int read = control->GetColorTemperature(display, &temperature);
        if (read >= 0)
            display->SetColorTemperature(temperature);
        // Sent even if the temperature could not be read, so that a read error does not leave the
        // display in the adjustment mode. The read error is returned only after the switch back
        // has succeeded.
        const int back = control->SetPictureMode(display, shown);
        if (back >= 0) {
            NoteSwitchedBack(display);
            if (read < 0)
                return read;
            finish.colorTemperature = temperature;
        } else if (IsTransportFailure(back)) {
            // Whether it went back is not known.
            return back;
        } else {
            // It answered the switch back with a refusal: it shows the adjustment mode, and the
            // end starts from there.
            display->SelectPictureMode(adjustmentMode);
            finish.leftSwitchedInput = input;
            shown = adjustmentMode;
            // The refusal is returned, but the state is still completed and stored below. The note
            // from NoteSwitchedFrom also stays, so SwitchBackAfterRead can try again.
            result = back;
        }
    }
    finish.shownMode = shown;
    const CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    // Looks up the same three places ResetPictureModeDefaults writes, in the same model groups.
    // One default among them is enough to set the flag.
    if (GetModelGroup() == 1 || GetModelGroup() == 4)
        for (const int place : {1, kColorTemperaturePlace, 7})
            finish.resetsShown = finish.resetsShown || manager.GetDefaultPictureValue(shown, place).has_value();
    finish.endMode = adjustmentMode == -1 ? shown : adjustmentMode;
    // Still open when no switch was made or the switch back was refused. The mode's default comes
    // first because the reset would write it; next, a display other than the target takes the
    // target's temperature; the target itself is asked directly.
    if (!finish.colorTemperature) {
        if (const std::optional<int> defaults = DefaultColorTemperature(shown)) {
            finish.colorTemperature = defaults;
        } else if (display != m_targetDisplay) {
            finish.colorTemperature = m_target.colorTemperature;
        } else {
            int temperature = 0;
            if (const int read = control->GetColorTemperature(display, &temperature); read < 0)
                return read;
            display->SetColorTemperature(temperature);
            finish.colorTemperature = temperature;
        }
    }
    const std::lock_guard lock(m_finishMutex);
    m_finishStates[display] = finish;
    return result;
}

void CAutoAdjustment::NoteSwitchedFrom(const CDisplayDevice* display, int shownMode)
{
    const std::lock_guard lock(m_finishMutex);
    // A second note for the same display replaces the first, so the latest mode shown is the one
    // to go back to.
    m_switchedFrom.insert_or_assign(display, shownMode);
}

void CAutoAdjustment::NoteSwitchedBack(const CDisplayDevice* display)
{
    const std::lock_guard lock(m_finishMutex);
    m_switchedFrom.erase(display);
}

// Undoes a switch that ReadFinishState left open. Without a note it sends nothing and returns 0.
// If the command fails the note is kept, so the call can be repeated.
int CAutoAdjustment::SwitchBackAfterRead(CDisplayDevice* display)
{
    if (display == nullptr)
        return E_POINTER;
    std::optional<int> shown;
    {
        const std::lock_guard lock(m_finishMutex);
        if (const auto found = m_switchedFrom.find(display); found != m_switchedFrom.end())
            shown = found->second;
    }
    CDisplayCommandControl* control = display->GetCommandControl();
    if (!shown || control == nullptr)
        return 0;
    if (const int result = control->SetPictureMode(display, *shown); result < 0)
        return result;
    display->SelectPictureMode(*shown);
    // Called before the lock below is taken, since it locks m_finishMutex itself.
    NoteSwitchedBack(display);
    const std::lock_guard lock(m_finishMutex);
    // The stored state may describe an end that starts from the adjustment mode, which no longer
    // holds once the display is back in its earlier mode.
    m_finishStates.erase(display);
    return 0;
}

AdjustmentFinish CAutoAdjustment::GetFinishState(const CDisplayDevice* display) const
{
    const std::lock_guard lock(m_finishMutex);
    const auto found = m_finishStates.find(display);
    // Returned as a copy made under the lock, so the caller can use it while other calls change
    // the map. A display without a state gets a default one, whose fields say nothing about it.
    return found != m_finishStates.end() ? found->second : AdjustmentFinish{};
}

std::optional<int> CAutoAdjustment::FinishColorTemperature(const CDisplayDevice& display) const
{
    return GetFinishState(&display).colorTemperature;
}

// Returns 0 only on a cancel, in which case displays already handled keep their pattern and the
// progress window gets no message.
int CAutoAdjustment::ShowWhitePattern(int onPc, int skipSeries)
{
    const bool binary = UsesBinaryCommandSet();
    for (CDisplayDevice* display : m_selectedDisplays) {
        if (IsCanceled())
            return 0;
        if (display == nullptr || display->GetInternalPatternFlag() != 1)
            continue;
        const std::optional<int> current = display->GetPatternType();
        // Type 2 is the white field this function sets, so a display already recorded with it gets
        // no second command. A display whose type is unknown is left alone.
        if (!current || *current == 2 || (binary && skipSeries != 0))
            continue;
        CDisplayCommandControl* control = display->GetCommandControl();
        if (control == nullptr)
            continue;
        const float level = binary ? 1.0F : 0.8F;
        control->SetTestPattern(display, 1, 2, level);
        // Type and level are recorded for later calls: this is how the check above recognises the
        // white field and how HideTestPattern finds a display that needs it removed.
        display->SetPatternType(2);
        display->SetPatternLevel(level);
    }
    if (onPc == 1 && m_progressWindow != nullptr)
        m_progressWindow->PostMessage(WM_AUTOADJUST_PC_WHITE, 0, 0);
    return 1;
}

// Counterpart of ShowWhitePattern, recording type 1 where that records 2. It does not look at
// IsCanceled, so patterns are also taken down after a cancel.
int CAutoAdjustment::HideTestPattern(int /*ignored*/, int skipSeries)
{
    const bool binary = UsesBinaryCommandSet();
    for (CDisplayDevice* display : m_selectedDisplays) {
        if (display == nullptr || (binary && skipSeries != 0) || display->GetInternalPatternFlag() != 1)
            continue;
        const std::optional<int> current = display->GetPatternType();
        CDisplayCommandControl* control = display->GetCommandControl();
        // Type 1 is what this function records once the pattern is gone, so a repeated call sends
        // nothing more to that display.
        if (!current || *current == 1 || control == nullptr)
            continue;
        control->SetTestPattern(display, 0, 1, 1.0F);
        display->SetPatternType(1);
        display->SetPatternLevel(1.0F);
    }
    // Posted even when no display needed a command, since the white field on the PC may be the
    // only one there is.
    if (m_progressWindow != nullptr)
        m_progressWindow->PostMessage(WM_AUTOADJUST_PC_CLOSE, 0, 0);
    return 1;
}
