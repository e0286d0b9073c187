/*
 * Fills and refreshes the held values of a first-generation display by asking the display through
 * its command control. The read methods ask for a group when a value in it is missing, while the
 * reload methods ask again for what is already held. Both go through shared query helpers, which
 * send one command and store its answers on the device only if the command succeeded. One command
 * often answers several values, so a single missing one causes its whole group to be overwritten.
 * Gains and offsets belong to a colour temperature, so on model types 1-3 the one the display
 * shows has to be established before they are stored.
 */
#include "model/cachecontrolorvel.h"

#include <cstdint>
#include <optional>

#include "app/appglobals.h"
#include "control/binaryframe.h"
#include "model/displaycommandcontrol.h"
#include "model/orveldisplaydevice.h"
#include "model/tilinginfo.h"

namespace {

// Model types 1-3 speak the full first-generation set; 33 and 34 a reduced one.
bool IsOrvelSeries()
{
    // Copied once so that both comparisons test the same value even if ModelType changes in
    // between.
    const int type = ModelType;
    return type >= 1 && type <= 3;
}

// True for an empty list. The callers' list elements are all evaluated before the call, so they
// should stay plain getters: a display query placed in the list would run even when an earlier
// element is false.
bool AllKnown(std::initializer_list<bool> known)
{
    for (const bool value : known)
        if (!value)
            return false;
    return true;
}

// False for an empty list. A single held value is enough: {false, true, false} gives true here and
// false in AllKnown.
bool AnyKnown(std::initializer_list<bool> known)
{
    for (const bool value : known)
        if (value)
            return true;
    return false;
}

// Asks one int getter and stores the answer; true on success.
template <typename Getter, typename Setter>
bool ReadInt(CDisplayCommandControl* control, COrvelDisplayDevice* device, Getter getter, Setter setter,
             int start = 0)
{
    // If the getter reports success without writing a value, start is what gets stored. The
    // initial-input queries therefore pass -1 instead of the default 0.
    int value = start;
    // Only a negative result is a failure; 0 counts as success. On failure the setter is not
    // called and the device keeps what it held.
    if ((control->*getter)(device, &value) < 0)
        return false;
    (device->*setter)(value);
    return true;
}

// Red, green and blue sit at indexes 1 to 3 of the record; index 0 is not used here. Callers hold
// the device lock, so the three setters act as one update.
void StoreGains(CDisplayDevice* device, const ColorRecord& gains)
{
    device->SetGainR(gains[1]);
    device->SetGainG(gains[2]);
    device->SetGainB(gains[3]);
}

// Same index layout as StoreGains, and it likewise relies on the caller holding the device lock.
void StoreOffsets(CDisplayDevice* device, const ColorRecord& offsets)
{
    device->SetOffsetR(offsets[1]);
    device->SetOffsetG(offsets[2]);
    device->SetOffsetB(offsets[3]);
}

}  // namespace

CDisplayCommandControl* CCacheControlOrvel::GetCommandControl() const { return GetOrvelCommandControl(); }

bool CCacheControlOrvel::Resolve(CDisplayDevice* device, COrvelDisplayDevice*& orvel,
                                 CDisplayCommandControl*& control) const
{
    // A null device also ends up here as a null orvel, because dynamic_cast passes null through.
    // Callers therefore need no null check of their own, but must not use either output after a
    // false result.
    orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    control = GetCommandControl();
    return orvel != nullptr && control != nullptr;
}

bool CCacheControlOrvel::QueryVideoParameters(COrvelDisplayDevice* device, CDisplayCommandControl* control)
{
    int brightness = 0;
    int contrast = 0;
    int sharpness = 0;
    int tint = 0;
    int color = 0;
    if (control->GetVideoParameters(device, &brightness, &contrast, &sharpness, &tint, &color) < 0)
        return false;
    // Taken after the answer has arrived, so the lock is not held while the display is being
    // asked. Code taking the same lock sees the five values either all old or all new.
    const auto lock = device->Lock();
    device->SetBrightness(brightness);
    device->SetContrast(contrast);
    device->SetSharpness(sharpness);
    device->SetTint(tint);
    device->SetColor(color);
    return true;
}

bool CCacheControlOrvel::QueryVideoParameters2(COrvelDisplayDevice* device, CDisplayCommandControl* control)
{
    // A refusal noted earlier ends the query before anything is sent, and callers see the same
    // false as for a failed command.
    if (WasRefused(device, kBinaryGetVideoParameters2))
        return false;
    int code = -1;
    int gamma = -1;
    int blackLevel = 0;
    // The result has three cases: negative is a failure, 0 is an acknowledgement without data, and
    // a positive result carries data. Only the last stores a gamma.
    const int answer = control->GetVideoParameters2(device, &code, &gamma, &blackLevel);
    if (answer < 0) {
        NoteRefused(device, kBinaryGetVideoParameters2);
        return false;
    }
    const auto lock = device->Lock();
    NoteShownColorTemperature(device, code);
    device->SetColorTemperature(code);
    // An acknowledgement without data tells no gamma (not even one the program does not list).
    if (answer > 0) {
        NoteShownGamma(device, gamma);
        device->SetGamma(gamma);
    }
    device->SetBlackLevel(blackLevel);
    // A value the device does not take would come back the same when asked again in this input
    // and mode. A gamma the program does not list is the display's own all the same: noted as
    // shown, it is not asked again in this read, and a later read asks it (with the colour
    // temperature and black level it comes with) afresh.
    if (!device->GetColorTemperature() || !SwitchGamma(device) || !device->GetBlackLevel())
        NoteRefused(device, kBinaryGetVideoParameters2);
    // True means the display answered. It is returned even when the device did not take one of the
    // values and the command was just noted as refused.
    return true;
}

bool CCacheControlOrvel::QueryColorTempRgb(COrvelDisplayDevice* device, CDisplayCommandControl* control)
{
    // Gains and offsets are collected locally first, so a failed command leaves the device's white
    // balance untouched.
    ColorRecord gains{};
    ColorRecord offsets{};
    if (control->GetColorTempRgb(device, &gains, &offsets) < 0)
        return false;
    const auto lock = device->Lock();
    StoreGains(device, gains);
    StoreOffsets(device, offsets);
    return true;
}

bool CCacheControlOrvel::QueryColorCutoff(COrvelDisplayDevice* device, CDisplayCommandControl* control)
{
    ColorRecord gains{};
    ColorRecord offsets{};
    if (control->GetColorCutoff(device, &gains, &offsets) < 0)
        return false;
    const auto lock = device->Lock();
    StoreGains(device, gains);
    StoreOffsets(device, offsets);
    return true;
}

bool CCacheControlOrvel::QueryAudioParameters(COrvelDisplayDevice* device, CDisplayCommandControl* control)
{
    int treble = 0;
    int bass = 0;
    if (control->GetAudioParameters(device, &treble, &bass) < 0)
        return false;
    device->SetTreble(treble);
    device->SetBass(bass);
    return true;
}

bool CCacheControlOrvel::QueryUserInputControl(COrvelDisplayDevice* device, CDisplayCommandControl* control)
{
    int remote = 0;
    int console = 0;
    if (control->GetUserInputControl(device, &remote, &console) < 0)
        return false;
    device->SetRemoteControlLock(remote);
    device->SetConsoleButtonLock(console);
    return true;
}

bool CCacheControlOrvel::QueryTiling(COrvelDisplayDevice* device, CDisplayCommandControl* control)
{
    tagTilingInfo answer{};
    if (control->GetMultiDisplaySetup(device, &answer) < 0)
        return false;
    device->SetTilingInfo(&answer);
    return true;
}

std::optional<int> CCacheControlOrvel::SwitchGamma(COrvelDisplayDevice* device) const
{
    // The shown gamma comes first because it may be one the device does not hold. Sending the held
    // gamma in its place would change the display's gamma along with the colour temperature.
    if (const std::optional<int> shown = ShownGamma(device))
        return shown;
    return device->GetGamma();
}

int CCacheControlOrvel::ReadPictureValues(CDisplayDevice* device)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return 0;
    // One command answers all five values. If only tint is missing, brightness, contrast,
    // sharpness and colour are asked and overwritten too. A result of 0 means either that nothing
    // was missing or that the query failed.
    if (AllKnown({orvel->GetBrightness().has_value(), orvel->GetContrast().has_value(),
                  orvel->GetSharpness().has_value(), orvel->GetTint().has_value(), orvel->GetColor().has_value()}))
        return 0;
    return QueryVideoParameters(orvel, control) ? 1 : 0;
}

int CCacheControlOrvel::ReadColorTemperatureAndGamma(CDisplayDevice* device)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return 0;
    // Gamma is tested through SwitchGamma, so one that is noted as shown but not held still counts
    // as known and does not trigger the query again.
    if (AllKnown({orvel->GetColorTemperature().has_value(), SwitchGamma(orvel).has_value(),
                  orvel->GetBlackLevel().has_value()}))
        return 0;
    return QueryVideoParameters2(orvel, control) ? 1 : 0;
}

int CCacheControlOrvel::ReadWhiteBalance(CDisplayDevice* device)
{
    if (device == nullptr)
        return 0;
    // Type 34 reads gains and offsets, type 33 gains only with offsets fixed at 0, and every other
    // type takes the path that first settles the colour temperature. The 0 passed as force means
    // "ask only if something is missing".
    switch (ModelType.load()) {
    case 34:
        return ReadColorGainAndCutoff(device, 0) ? 1 : 0;
    case 33:
        return ReadColorGain(device, 0) ? 1 : 0;
    default:
        return ReadColorTempRgb(device);
    }
}

int CCacheControlOrvel::ReadColorTempRgb(CDisplayDevice* device)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return 0;
    // The lock covers both the lookup and the test, since the setting is reached through a pointer
    // into the device's data. A colour temperature without a setting counts as incomplete.
    const auto complete = [orvel](int code) {
        const auto lock = orvel->Lock();
        const WhiteBalanceSetting* balance = orvel->GetCurrentWhiteBalanceSetting(code);
        return balance != nullptr && balance->IsComplete();
    };
    std::optional<int> code = orvel->GetColorTemperature();
    if (code && complete(*code))
        return 0;
    // The gains answered are those of the colour temperature the display shows: the one this read
    // noted as shown, else the one the display is asked for here. The one held may be older than
    // the display's (a remote changed it since it was read): switching to it would change the
    // display, and the gains would be filed under a colour temperature the display did not show.
    if (!code || !ShowsColorTemperature(orvel, *code)) {
        // Without a confirmed colour temperature the gains cannot be filed correctly, so a failed
        // or previously refused query ends the read here.
        if (!QueryVideoParameters2(orvel, control))
            return 0;
        // The query may have replaced the code. If 3 was held but the display answers 5,
        // completeness is judged again for 5; when 5 is already complete, no gains are asked and
        // the result is 0 although a command was sent.
        code = orvel->GetColorTemperature();
        if (!code || complete(*code))
            return 0;
    }
    // Success means the gains were read and stored.
    return QueryColorTempRgb(orvel, control) ? 1 : 0;
}

bool CCacheControlOrvel::ReadColorGain(CDisplayDevice* device, int force)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return false;
    // This model has no offsets to ask: they are always 0.
    {
        // Runs before the checks below, so the offsets are set to 0 even when no gain is asked for
        // and the method returns false.
        const auto lock = orvel->Lock();
        orvel->SetOffsetR(0);
        orvel->SetOffsetG(0);
        orvel->SetOffsetB(0);
    }
    const bool r = orvel->GetGainR().has_value();
    const bool g = orvel->GetGainG().has_value();
    const bool b = orvel->GetGainB().has_value();
    // With force, gains are refreshed if at least one is held; without it, they are asked if at
    // least one is missing. With only red known both modes ask, with all three known only force
    // asks, and with none known only the unforced read asks.
    if (force != 0) {
        bool hasInput = false;
        {
            // Only the result of the null test leaves the locked block; the pointer itself is not
            // used after the lock is released.
            const auto lock = orvel->Lock();
            hasInput = orvel->GetCurrentInput() != nullptr;
        }
        if (!hasInput || !AnyKnown({r, g, b}))
            return false;
    } else if (AllKnown({r, g, b})) {
        return false;
    }
    ColorRecord gains{};
    if (control->GetColorGain(orvel, &gains) < 0)
        return false;
    const auto lock = orvel->Lock();
    StoreGains(orvel, gains);
    return true;
}

bool CCacheControlOrvel::ReadColorGainAndCutoff(CDisplayDevice* device, int force)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return false;
    // Six flags, gains then offsets, all answered by one command. With four of them held, both a
    // forced and an unforced call send it; with all six held, only a forced one does.
    const std::initializer_list<bool> known = {
        orvel->GetGainR().has_value(),   orvel->GetGainG().has_value(),   orvel->GetGainB().has_value(),
        orvel->GetOffsetR().has_value(), orvel->GetOffsetG().has_value(), orvel->GetOffsetB().has_value()};
    if (force != 0 ? !AnyKnown(known) : AllKnown(known))
        return false;
    return QueryColorCutoff(orvel, control);
}

int CCacheControlOrvel::ReadPairWhenUnknown(CDisplayDevice* device,
                                            std::optional<int> (COrvelDisplayDevice::*first)() const,
                                            std::optional<int> (COrvelDisplayDevice::*second)() const, Query query)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return 0;
    // Tests whether a value is held, not what it is: a stored 0 counts as known. The query is
    // skipped only when both halves are held.
    if ((orvel->*first)() && (orvel->*second)())
        return 0;
    return (this->*query)(orvel, control) ? 1 : 0;
}

int CCacheControlOrvel::ReadSoundSettings(CDisplayDevice* device)
{
    return ReadPairWhenUnknown(device, &COrvelDisplayDevice::GetTreble, &COrvelDisplayDevice::GetBass,
                               &CCacheControlOrvel::QueryAudioParameters);
}

int CCacheControlOrvel::ReadLockSettings(CDisplayDevice* device)
{
    return ReadPairWhenUnknown(device, &COrvelDisplayDevice::GetRemoteControlLock,
                               &COrvelDisplayDevice::GetConsoleButtonLock, &CCacheControlOrvel::QueryUserInputControl);
}

int CCacheControlOrvel::ReadOtherSettings(CDisplayDevice* device)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return 0;
    using C = CDisplayCommandControl;
    using D = COrvelDisplayDevice;
    // The position and initial-input commands are sent only to types 1-3; on other types those
    // values stay as they are.
    const bool series = IsOrvelSeries();
    bool hPosition = false;
    bool vPosition = false;
    bool zoom = false;
    bool volume = false;
    bool initialInput = false;
    bool tiling = false;
    if (series && !orvel->GetHPosition())
        hPosition = ReadInt(control, orvel, &C::GetHPosition, &D::SetHPosition);
    if (series && !orvel->GetVPosition())
        vPosition = ReadInt(control, orvel, &C::GetVPosition, &D::SetVPosition);
    if (!orvel->GetZoomMode()) {
        uint8_t format = 0xFF;
        if (control->GetPictureFormat(orvel, &format) >= 0) {
            orvel->SetZoomMode(format);
            zoom = true;
        }
    }
    if (!orvel->GetVolume())
        volume = ReadInt(control, orvel, &C::GetVolume, &D::SetVolume);
    // These helpers return 1 only if their query ran and succeeded. A pair that was already known
    // gives false here, just like one that failed.
    const bool sound = ReadSoundSettings(orvel) == 1;
    const bool locks = ReadLockSettings(orvel) == 1;
    if (series && !orvel->GetInitialInput())
        initialInput = ReadInt(control, orvel, &C::GetInitialInput, &D::SetInitialInput, -1);
    if (!orvel->GetTilingInfo())
        tiling = QueryTiling(orvel, control);
    return AllKnown({hPosition, vPosition, zoom, volume, sound, locks, initialInput, tiling}) ? 1 : 0;
}

int CCacheControlOrvel::ReloadPictureSettings(CDisplayDevice* device)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return 0;
    int r = 0;
    // A reload needs at least one held value, where the read needs at least one missing. The
    // shared command then also fills in any of the five that were unknown.
    if (AnyKnown({orvel->GetBrightness().has_value(), orvel->GetContrast().has_value(),
                  orvel->GetSharpness().has_value(), orvel->GetTint().has_value(), orvel->GetColor().has_value()}) &&
        QueryVideoParameters(orvel, control))
        r = 1;

    const int type = ModelType;
    // Outside types 1-3, colour temperature and gamma are asked one by one, each only if held.
    // Types 1-3 get both, together with black level, from a single command.
    if (!IsOrvelSeries()) {
        int value = -1;
        if (orvel->GetColorTemperature() && control->GetColorTemperatureCode(orvel, &value) >= 0)
            orvel->SetColorTemperature(value);
        const bool gammaKnown = orvel->GetGamma().has_value();
        r = gammaKnown && ReadInt(control, orvel, &CDisplayCommandControl::GetGamma, &COrvelDisplayDevice::SetGamma)
                ? 1
                : 0;
    } else if (AnyKnown({orvel->GetColorTemperature().has_value(), orvel->GetGamma().has_value(),
                         orvel->GetBlackLevel().has_value()}) &&
               QueryVideoParameters2(orvel, control)) {
        r = 1;
    }

    // Tested after the refresh above, so it sees the colour temperature as just stored. Without
    // one, no gains are asked again.
    if (orvel->GetColorTemperature()) {
        if (type == 34)
            r = ReadColorGainAndCutoff(orvel, 1) ? 1 : 0;
        else if (type == 33)
            r = ReadColorGain(orvel, 1) ? 1 : 0;
        else
            QueryColorTempRgb(orvel, control);
    }

    if (!IsOrvelSeries() && orvel->GetBackLight() &&
        ReadInt(control, orvel, &CDisplayCommandControl::GetBacklightLevel, &COrvelDisplayDevice::SetBackLight))
        r = 1;
    return r;
}

int CCacheControlOrvel::ReloadOtherSettings(CDisplayDevice* device)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return 0;
    using C = CDisplayCommandControl;
    using D = COrvelDisplayDevice;
    const bool series = IsOrvelSeries();
    // Collected with |=, which does not short-circuit: each query still runs after an earlier one
    // has succeeded. The result is 1 as soon as one value was refreshed.
    bool any = false;
    if (series && orvel->GetHPosition())
        any |= ReadInt(control, orvel, &C::GetHPosition, &D::SetHPosition);
    if (series && orvel->GetVPosition())
        any |= ReadInt(control, orvel, &C::GetVPosition, &D::SetVPosition);
    if (orvel->GetZoomMode()) {
        uint8_t format = 0xFF;
        if (control->GetPictureFormat(orvel, &format) >= 0) {
            orvel->SetZoomMode(format);
            any = true;
        }
    }
    if (orvel->GetVolume())
        any |= ReadInt(control, orvel, &C::GetVolume, &D::SetVolume);
    // One held half is enough to ask again, and the answer stores both treble and bass. The two
    // locks below follow the same rule.
    if (orvel->GetTreble() || orvel->GetBass())
        any |= QueryAudioParameters(orvel, control);
    if (orvel->GetRemoteControlLock() || orvel->GetConsoleButtonLock())
        any |= QueryUserInputControl(orvel, control);
    if (series && orvel->GetInitialInput())
        any |= ReadInt(control, orvel, &C::GetInitialInput, &D::SetInitialInput, -1);
    if (orvel->GetTilingInfo())
        any |= QueryTiling(orvel, control);
    return any ? 1 : 0;
}

int CCacheControlOrvel::SelectColorTemperature(CDisplayDevice* device, int code)
{
    COrvelDisplayDevice* orvel = nullptr;
    CDisplayCommandControl* control = nullptr;
    if (!Resolve(device, orvel, control))
        return E_POINTER;
    // Outside types 1-3 the colour temperature has a command of its own, so no other value needs
    // to be known first.
    if (!IsOrvelSeries())
        return control->SetColorTemperature(orvel, code);
    // On types 1-3 the switch command also carries gamma and black level, so both must be known
    // before it is sent. The result is ignored because 0 can also mean everything was already
    // known; the check below decides.
    ReadColorTemperatureAndGamma(orvel);
    const std::optional<int> gamma = SwitchGamma(orvel);
    const std::optional<int> blackLevel = orvel->GetBlackLevel();
    if (!gamma || !blackLevel)
        return -1;
    const int result = control->SetVideoParameters2ShownGamma(orvel, code, *gamma, *blackLevel);
    // Noted only once the display has accepted the switch. The device's own held colour
    // temperature is not set here.
    if (result >= 0)
        NoteShownColorTemperature(orvel, code);
    return result;
}
