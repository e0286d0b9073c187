/*
 * Reads the picture, white-balance, screen and sound settings of a first-generation wall from a
 * text file into a COrvelDisplayDevice. The two section readers hand each nested section they
 * recognise to a method of its own. Such a method collects the keys as text in a KeyHolders, and
 * converts them and calls the device's setters only once the section has been read without error.
 * Reading comes before the device check there, so a null device still gets the section's lines
 * consumed.
 */
#include "model/displaydevicedeserializerorvel.h"

#include "model/displayinfovalues.h"
#include "model/orveldisplaydevice.h"

#include <array>
#include <optional>
#include <span>

namespace {

// The device is dereferenced as soon as there is a value to store, so callers rule out null first.
// An absent number and a literal -1 are treated alike: 40 reaches the setter, -1 leaves the
// current setting alone.
void StoreIfKnown(COrvelDisplayDevice* device, void (COrvelDisplayDevice::*setter)(int), const std::optional<int>& value)
{
    if (value && *value != -1)
        (device->*setter)(*value);
}

}  // namespace

CDisplayDeviceDeserializerOrvel::CDisplayDeviceDeserializerOrvel() = default;

CDisplayDeviceDeserializerOrvel::~CDisplayDeviceDeserializerOrvel() = default;

int CDisplayDeviceDeserializerOrvel::ReadPictureAdjustment(CDisplayDevice* device)
{
    // A device of the other generation is read through but gets none of these values.
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    // orvel may be null here and is still passed to the nested readers, so that their lines are
    // consumed. Their status goes back from the handler unchanged.
    return ReadInputSection(
        [&](std::string_view token) -> HRESULT {
            if (Opens(token, "Tiling"))
                return ReadTiling(orvel);
            if (Opens(token, "PictureSetting"))
                return ReadPictureSetting(orvel);
            if (Opens(token, "WhiteBalanceSetting"))
                return ReadWhiteBalanceSetting(orvel);
            return S_OK;
        },
        [&](std::string_view key, const std::string& value) {
            if (orvel == nullptr || !IsKey(key, "VideoInput"))
                return;
            // A result of -1 means the name gave no input, and the selection stays as it was.
            const int input = ParseInputName(value);
            if (input != -1)
                orvel->SelectInput(input);
        });
}

int CDisplayDeviceDeserializerOrvel::ReadPictureSetting(CDisplayDevice* device)
{
    // The enumerators are positions in the key list below, so both must keep the same order: kTint
    // is 5 and has to meet "Tint".
    enum { kMode, kBrightness, kContrast, kSharpness, kBlackLevel, kTint, kColor, kTemperature, kGamma, kBackLight };
    KeyHolders<10> holders({"PictureMode", "Brightness", "Contrast", "Sharpness", "BlackLevel", "Tint", "Color",
                         "ColorTemperature", "GammaSelection", "BackLight"});
    const HRESULT result = ReadKeys("PictureSetting", holders);
    if (result != S_OK)
        return result;
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    if (orvel == nullptr)
        return 0;
    // Taken after the file has been read and held until return, so that the whole group of
    // settings is written under one lock.
    const auto lock = orvel->Lock();
    // The mode goes first, and its text is passed on even when empty. A failure here ends the
    // method before any other value is stored.
    int status = ParsePictureModeName(orvel, holders.Text(kMode));
    if (Failed(status))
        return status;
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetBrightness, holders.Number(kBrightness));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetContrast, holders.Number(kContrast));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetSharpness, holders.Number(kSharpness));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetBlackLevel, holders.Number(kBlackLevel));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetTint, holders.Number(kTint));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetColor, holders.Number(kColor));
    // A failure in this step keeps the mode and the six numbers already handled, but skips gamma
    // and backlight.
    if (!holders.Text(kTemperature).empty()) {
        status = ParseColorTemperatureName(orvel, holders.Text(kTemperature));
        if (Failed(status))
            return status;
    }
    if (!holders.Text(kGamma).empty()) {
        status = ParseGammaName(orvel, holders.Text(kGamma));
        if (Failed(status))
            return status;
    }
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetBackLight, holders.Number(kBackLight));
    return 0;
}

int CDisplayDeviceDeserializerOrvel::ReadWhiteBalanceSetting(CDisplayDevice* device)
{
    KeyHolders<7> holders({"ColorTemperature", "GainR", "GainG", "GainB", "OffsetR", "OffsetG", "OffsetB"});
    const HRESULT result = ReadKeys("WhiteBalanceSetting", holders);
    if (result != S_OK)
        return result;
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    if (orvel == nullptr)
        return 0;
    // Holder 0 is the temperature name, 1 to 3 are the gains and 4 to 6 the offsets. All six
    // numbers go out in one call, so a missing one is passed as -1 instead of being left out.
    const auto number = [&](size_t index) { return holders.Number(index).value_or(-1); };
    const int status = ApplyWhiteBalanceSetting(orvel, holders.Text(0), number(1), number(2), number(3), number(4),
                                                number(5), number(6));
    return Failed(status) ? status : 0;
}

int CDisplayDeviceDeserializerOrvel::ReadOther(CDisplayDevice* device)
{
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    if (orvel == nullptr)
        return E_DSI_WRONG_DEVICE_CLASS;
    enum { kRemote, kConsole, kInitialInput };
    KeyHolders<3> holders({"RemoteControl", "ConsoleButtonControl", "InitialInput"});
    // Nested sections store their values while this call runs, whereas the three keys held here
    // are applied only after it succeeds. A late failure therefore drops these keys but not what
    // the nested readers have stored.
    const HRESULT result = ReadSection(
        "Other",
        [&](std::string_view token) -> HRESULT {
            if (Opens(token, "ScreenSetting"))
                return ReadScreenSetting(orvel);
            if (Opens(token, "SoundSetting"))
                return ReadSoundSetting(orvel);
            return S_OK;
        },
        [&](std::string_view key, const std::string& value) { holders.Take(key, value); });
    if (result != S_OK)
        return result;
    static constexpr CodeText kLocks[] = {{0, "Normal"}, {1, "Lock"}};
    // "Lock" gives 1 and "Normal" 0; a text that matches neither leaves the lock unchanged.
    if (const auto lock = FindCodeOfText(kLocks, holders.Text(kRemote)))
        orvel->SetRemoteControlLock(*lock);
    if (const auto lock = FindCodeOfText(kLocks, holders.Text(kConsole)))
        orvel->SetConsoleButtonLock(*lock);
    if (!holders.Text(kInitialInput).empty())
        ParseInitialInputName(orvel, holders.Text(kInitialInput));
    return 0;
}

int CDisplayDeviceDeserializerOrvel::ReadScreenSetting(CDisplayDevice* device)
{
    KeyHolders<3> holders({"HPosition", "VPosition", "ZoomMode"});
    const HRESULT result = ReadKeys("ScreenSetting", holders);
    if (result != S_OK)
        return result;
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    if (orvel == nullptr)
        return 0;
    // The holder numbers follow the key list above. A position of -1 counts as absent here.
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetHPosition, holders.Number(0));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetVPosition, holders.Number(1));
    if (!holders.Text(2).empty())
        ParseZoomModeName(orvel, holders.Text(2));
    return 0;
}

int CDisplayDeviceDeserializerOrvel::ReadSoundSetting(CDisplayDevice* device)
{
    KeyHolders<3> holders({"Volume", "Treble", "Bass"});
    const HRESULT result = ReadKeys("SoundSetting", holders);
    if (result != S_OK)
        return result;
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    if (orvel == nullptr)
        return 0;
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetVolume, holders.Number(0));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetTreble, holders.Number(1));
    StoreIfKnown(orvel, &COrvelDisplayDevice::SetBass, holders.Number(2));
    return 0;
}
