/*
 * Reads the picture and device settings of a second-generation wall from a text file into a
 * CPellarDisplayDevice. The two section readers pass each nested section they recognise to its own
 * method, which gathers the keys as text and calls the device's setters only after the section has
 * been read without error. Small store helpers turn those texts into numbers, switches or table
 * codes, and skip the setter when there is nothing usable. Some keys depend on the wall's model,
 * which decides how a text is interpreted or which layout is read. Damage to a single entry is
 * counted in some places without failing the whole section.
 */
#include "model/displaydevicedeserializerpellar.h"

#include "app/modelcatalog.h"
#include "app/utilities.h"
#include "model/displayinfovalues.h"
#include "model/pellardisplaydevice.h"
#include "platform/textfile.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using Setter = void (CPellarDisplayDevice::*)(int);

// Absent and -1 both leave the current setting alone. There is no null check, so callers test the
// device first. Settings for which -1 is a real value must not go through here.
void StoreIfKnown(CPellarDisplayDevice* device, Setter setter, const std::optional<int>& value)
{
    if (value && *value != -1)
        (device->*setter)(*value);
}

// "ON" gives 1, any other non-empty text 0; an empty text stores nothing.
void StoreOnText(CPellarDisplayDevice* device, Setter setter, const std::string& text)
{
    if (!text.empty())
        (device->*setter)(IsOnText(text) ? 1 : 0);
}

// Works like StoreOnText but with another keyword: "enable" in any letter case gives 1, "DISABLE"
// or any other non-empty text gives 0, and an empty text keeps the current setting.
void StoreEnableText(CPellarDisplayDevice* device, Setter setter, const std::string& text)
{
    if (!text.empty())
        (device->*setter)(EqualsIgnoreAsciiCase(text, "ENABLE") ? 1 : 0);
}

// Unlike the helpers above, an unrecognised text stores nothing instead of 0, and a null device is
// accepted, which lets the free Parse functions at the end of the file pass theirs on unchecked.
void StoreCodeOfText(CPellarDisplayDevice* device, Setter setter, std::span<const CodeText> table,
                     std::string_view text)
{
    if (device == nullptr)
        return;
    if (const std::optional<int> code = FindCodeOfText(table, text))
        (device->*setter)(*code);
}

// The file holds (gain - 1) / 2; a text that is not a number, or one far outside any gain, is
// absent (-1).
int GainOfText(std::string_view text)
{
    const std::optional<double> fraction = ParseFileFraction(text);
    if (!fraction)
        return -1;
    // The inverse of the file's formula: "63.5" gives 63.5 * 2 + 1 = 128.
    const double gain = *fraction * 2.0 + 1.0;
    // The test is written as a negated range so that NaN, which fails both comparisons, is
    // rejected too. It also keeps the cast below within what an int can hold.
    if (!(gain > -1e6 && gain < 1e6))
        return -1;
    // Truncation is toward zero: a file value of 0.3 gives 1.6 and is returned as 1.
    return static_cast<int>(std::trunc(gain));
}

// The position of a key in this list is its holder number, and PictureSettingKey names those
// positions. Inserting, removing or moving a key means changing the enum in step.
constexpr std::array<const char*, 34> kPictureSettingKeys = {
    "PictureMode",       "BackLight",         "Contrast",          "Brightness",        "Color",
    "Tint",              "Sharpness",         "GammaSelection",    "ColorTemperature",  "DynamicContrast",
    "ColorEnhancement",  "RefineEnhancer",    "GradationSmoother", "EnhanceLevel",      "ColorMatchingFunction",
    "RedHSV",            "GreenHSV",          "BlueHSV",           "CyanHSV",           "MagentaHSV",
    "YellowHSV",         "RedHSV12Seg",       "GreenHSV12Seg",     "BlueHSV12Seg",      "CyanHSV12Seg",
    "MagentaHSV12Seg",   "YellowHSV12Seg",    "ReddishYellowHSV",  "GreenishYellowHSV", "GreenishCyanHSV",
    "BluishCyanHSV",     "BluishMagentaHSV",  "ReddishMagentaHSV", "BackLight at Beamtag",
};
enum PictureSettingKey : size_t {
    kMode,
    kBackLight,
    kContrast,
    kBrightness,
    kColor,
    kTint,
    kSharpness,
    kGamma,
    kTemperature,
    kDynamicContrast,
    kColorEnhancement,
    kRefineEnhancer,
    kGradationSmoother,
    kEnhanceLevel,
    kColorMatchingFunction,
    // The six colour keys start at 15 with "RedHSV" and run to 20, "YellowHSV"; they are reached
    // by adding the colour number.
    kFirstHsv,
    // 15 + 6 = 21, the position of "RedHSV12Seg". The twelve segments end at 32 with
    // "ReddishMagentaHSV", and only the first six carry the "12Seg" suffix.
    kFirstSegment = kFirstHsv + 6,
    // 21 + 12 = 33, the last of the 34 keys.
    kBeamtagBacklight = kFirstSegment + 12,
};

}  // namespace

CDisplayDeviceDeserializerPellar::CDisplayDeviceDeserializerPellar() = default;

CDisplayDeviceDeserializerPellar::~CDisplayDeviceDeserializerPellar() = default;

int CDisplayDeviceDeserializerPellar::ReadPictureAdjustment(CDisplayDevice* device)
{
    // A device of the other generation is read through but gets none of these values.
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    // The nested readers are called even when pellar is null, because each of them reads its
    // section before looking at the device.
    return ReadInputSection(
        [&](std::string_view token) -> HRESULT {
            if (Opens(token, "Tiling"))
                return ReadTiling(pellar);
            if (Opens(token, "PictureSetting"))
                return ReadPictureSetting(pellar);
            if (Opens(token, "WhiteBalanceSetting"))
                return ReadWhiteBalanceSetting(pellar);
            return S_OK;
        },
        [&](std::string_view key, const std::string& value) {
            // These keys are applied directly as they are met, so the null case has to be stopped
            // here, before SelectInput is called.
            if (pellar == nullptr)
                return;
            if (IsKey(key, "VideoInput")) {
                const int input = ParseInputName(value);
                if (input != -1)
                    pellar->SelectInput(input);
            } else if (IsKey(key, "Aspect")) {
                // For this key and the two below, a text missing from the table leaves the setting
                // as it was.
                StoreCodeOfText(pellar, &CPellarDisplayDevice::SetAspect, kAspectTexts, value);
            } else if (IsKey(key, "DynamicBacklightControl")) {
                static constexpr CodeText kOnOff[] = {{0, "OFF"}, {1, "ON"}};
                StoreCodeOfText(pellar, &CPellarDisplayDevice::SetDynamicBacklight, kOnOff, value);
            } else if (IsKey(key, "YUVRGBinSelect")) {
                StoreCodeOfText(pellar, &CPellarDisplayDevice::SetYUVRGBinSelect, kYuvRgbTexts, value);
            }
        });
}

int CDisplayDeviceDeserializerPellar::ReadPictureSetting(CPellarDisplayDevice* device)
{
    KeyHolders<kPictureSettingKeys.size()> holders(kPictureSettingKeys);
    const HRESULT result = ReadKeys("PictureSetting", holders);
    // With a null device the section has been consumed and S_OK is returned, so the caller carries
    // on reading.
    if (result != S_OK || device == nullptr)
        return result;
    // Taken after the file has been read, so the lock is not held during input. It is released on
    // every return below.
    const auto lock = device->Lock();
    const auto text = [&](size_t key) -> const std::string& { return holders.Text(key); };
    int status = 0;
    // The assignment sits behind the empty test, so a missing mode skips the parser and leaves
    // status at 0. The same pattern is used below. A failure ends the method at once: a bad gamma
    // name keeps the mode and the six numbers before it, and nothing later is stored.
    if (!text(kMode).empty() && Failed(status = ParsePictureModeName(device, text(kMode))))
        return status;
    StoreIfKnown(device, &CPellarDisplayDevice::SetBackLight, holders.Number(kBackLight));
    StoreIfKnown(device, &CPellarDisplayDevice::SetContrast, holders.Number(kContrast));
    StoreIfKnown(device, &CPellarDisplayDevice::SetBrightness, holders.Number(kBrightness));
    StoreIfKnown(device, &CPellarDisplayDevice::SetColor, holders.Number(kColor));
    StoreIfKnown(device, &CPellarDisplayDevice::SetTint, holders.Number(kTint));
    StoreIfKnown(device, &CPellarDisplayDevice::SetSharpness, holders.Number(kSharpness));
    if (!text(kGamma).empty() && Failed(status = ParseGammaName(device, text(kGamma))))
        return status;
    if (!text(kTemperature).empty() && Failed(status = ParseColorTemperatureName(device, text(kTemperature))))
        return status;
    StoreIfKnown(device, &CPellarDisplayDevice::SetDynamicContrast, holders.Number(kDynamicContrast));
    if (!text(kColorEnhancement).empty()) {
        // The key has two meanings: group 4 holds a level name, group 1 an ON/OFF switch. For any
        // other group the text is ignored.
        const int group = GetModelGroup();
        if (group == 4 && Failed(status = ParseColorEnhancementName(device, text(kColorEnhancement))))
            return status;
        if (group == 1)
            StoreOnText(device, &CPellarDisplayDevice::SetColorEnhancementSwitch, text(kColorEnhancement));
    }
    if (!text(kRefineEnhancer).empty() && Failed(status = ParseRefineEnhancerName(device, text(kRefineEnhancer))))
        return status;
    StoreOnText(device, &CPellarDisplayDevice::SetGradationSmoother, text(kGradationSmoother));
    if (!text(kEnhanceLevel).empty() && Failed(status = ParseEnhanceLevelName(device, text(kEnhanceLevel))))
        return status;
    // Models with colour matching hold a number under this key, the rest a switch text. Both end
    // in the same setter, where "ON" becomes 1.
    if (ModelHasColorMatching())
        StoreIfKnown(device, &CPellarDisplayDevice::SetColorMatchingFunction, holders.Number(kColorMatchingFunction));
    else
        StoreOnText(device, &CPellarDisplayDevice::SetColorMatchingFunction, text(kColorMatchingFunction));
    // Colour 0 is read from holder 15 and colour 5 from holder 20. Malformed values are passed
    // over by the parser, which returns 0 in every case, so its result is not examined.
    for (int color = 0; color < 6; ++color) {
        const std::string& value = text(kFirstHsv + static_cast<size_t>(color));
        if (!value.empty())
            Parse6ColorHsv(device, color, value);
    }
    // Segment 0 is holder 21 and segment 6 is holder 27, "ReddishYellowHSV".
    for (int segment = 0; segment < 12; ++segment) {
        const std::string& value = text(kFirstSegment + static_cast<size_t>(segment));
        if (!value.empty())
            Parse12SegmentHsv(device, segment, value);
    }
    StoreIfKnown(device, &CPellarDisplayDevice::SetBeamtagBacklight, holders.Number(kBeamtagBacklight));
    return 0;
}

int CDisplayDeviceDeserializerPellar::Parse6ColorHsv(CPellarDisplayDevice* device, int color, std::string_view text)
{
    std::array<std::optional<int>, 3> fields;
    // The colour number is checked along with the text, so only 0 to 5 reach the setter. All these
    // cases return 0, as a success does.
    if (!SplitTwelveCharacterValue(text, fields) || device == nullptr || color < 0 || color > 5)
        return 0;
    // The limits apply to each component by itself, in the order hue, saturation, value, and are
    // inclusive on both sides. A hue of 600 is dropped because it is above 511, while a saturation
    // of -10 in the same text is still stored.
    static constexpr int kLimits[] = {511, 127, 127};
    for (int component = 0; component < 3; ++component) {
        const std::optional<int>& value = fields[static_cast<size_t>(component)];
        if (value && *value >= -kLimits[component] && *value <= kLimits[component])
            device->Set6SegmentColorValue(color, component, *value);
    }
    return 0;
}

int CDisplayDeviceDeserializerPellar::Parse12SegmentHsv(CPellarDisplayDevice* device, int segment,
                                                        std::string_view text)
{
    std::array<std::optional<int>, 3> fields;
    if (!SplitTwelveCharacterValue(text, fields) || device == nullptr)
        return 0;
    for (int component = 0; component < 3; ++component) {
        // A component that gave no number is skipped alone; the other two are still stored.
        if (const std::optional<int>& value = fields[static_cast<size_t>(component)])
            device->Set12SegmentColorValue(segment, component, *value);
    }
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadWhiteBalanceSetting(CPellarDisplayDevice* device)
{
    KeyHolders<7> holders({"ColorTemperature", "GainR", "GainG", "GainB", "OffsetR", "OffsetG", "OffsetB"});
    const HRESULT result = ReadKeys("WhiteBalanceSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    // Offsets are plain numbers in the file, while gains need the conversion in GainOfText. In
    // both cases a missing value becomes -1, since all six are passed in one call: GainR "63.5"
    // arrives as 128, an absent OffsetG as -1.
    const auto offset = [&](size_t index) { return holders.Number(index).value_or(-1); };
    const int status = ApplyWhiteBalanceSetting(device, holders.Text(0), GainOfText(holders.Text(1)),
                                                GainOfText(holders.Text(2)), GainOfText(holders.Text(3)), offset(4),
                                                offset(5), offset(6));
    // A status that is not a failure is returned as 0, so the section handler sees plain success.
    return Failed(status) ? status : 0;
}

int CDisplayDeviceDeserializerPellar::ReadOther(CDisplayDevice* device)
{
    // The device class is settled before reading, so the nested readers called from here are given
    // a non-null device.
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    if (pellar == nullptr)
        return E_DSI_WRONG_DEVICE_CLASS;
    KeyHolders<3> holders({"VeltrunkOutSelect", "PowerOnDelaySetting", "PcInputMode"});
    const HRESULT result = ReadSection(
        "Other",
        [&](std::string_view token) -> HRESULT {
            if (Opens(token, "BackupInputSettings"))
                return ReadBackupInputSettings(pellar);
            if (Opens(token, "EcoModeSetting"))
                return ReadEcoModeSetting(pellar);
            if (Opens(token, "LanguageSetting"))
                return ReadLanguageSetting(pellar);
            if (Opens(token, "PresentTimeSetting")) {
                // One section name covers two layouts, and the model's variant picks the reader: 1
                // has a weekday with hour and minute, 4 and 8 have a full date with the time. For
                // other variants neither reader is called.
                const int variant = GetPresentTimeVariant();
                if (variant == 1)
                    return ReadPresentTime(pellar);
                if (variant == 4 || variant == 8)
                    return ReadPresentDateTime(pellar);
                return S_OK;
            }
            if (Opens(token, "PosSizeSetting"))
                return ReadPosSizeSetting(pellar);
            if (Opens(token, "SoundSetting"))
                return ReadSoundSetting(pellar);
            if (Opens(token, "MultiInput"))
                return ReadMultiInput(pellar);
            return S_OK;
        },
        [&](std::string_view key, const std::string& value) { holders.Take(key, value); });
    // On failure the three held keys are dropped, but values the nested readers have already
    // stored stay in the device.
    if (result != S_OK)
        return result;
    ParseVeltrunkOutSelectName(pellar, holders.Text(0));
    // A value that is no number damages this entry only: the setting is left unknown.
    if (!holders.Text(1).empty() && Failed(ParsePowerOnDelayText(pellar, holders.Text(1))))
        CountDamage();
    if (!holders.Text(2).empty()) {
        // Number is tested for presence only, so a -1 written in the file is stored here, unlike
        // with StoreIfKnown.
        if (const std::optional<int> mode = holders.Number(2))
            pellar->SetPcInputMode(*mode);
        else
            CountDamage();
    }
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadBackupInputSettings(CPellarDisplayDevice* device)
{
    // Kept aside until the section ends. The nested BackupInputSetting has an InputChangeMode of
    // its own, stored while the section is being read, so a recognised mode from this outer level
    // is applied last and wins.
    std::string mode;
    const HRESULT result = ReadSection(
        "BackupInputSettings",
        [&](std::string_view token) -> HRESULT {
            // Each nested section is applied as soon as it has been read; if it fails, its status
            // is returned from the handler.
            return Opens(token, "BackupInputSetting") ? ReadBackupInputSetting(device) : S_OK;
        },
        [&](std::string_view key, const std::string& value) {
            if (IsKey(key, "InputChangeMode"))
                mode = value;
        });
    if (result != S_OK)
        return result;
    ParseInputChangeModeName(device, mode);
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadBackupInputSetting(CPellarDisplayDevice* device)
{
    KeyHolders<5> holders({"InputChangeMode", "PrimaryBackupInput", "SecondaryBackupInput", "AutoSwitchBackMode",
                           "ChangingMode"});
    const HRESULT result = ReadKeys("BackupInputSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    // A display gives its primary and secondary backup inputs together: one without the other was
    // lost.
    if (holders.Text(1).empty() != holders.Text(2).empty())
        CountDamage();
    ParseInputChangeModeName(device, holders.Text(0));
    ParseBackupInputName(device, holders.Text(1), true);
    ParseBackupInputName(device, holders.Text(2), false);
    // This key uses ENABLE wording, so it must not go through StoreOnText, which would turn
    // "ENABLE" into 0 unless IsOnText accepted it.
    StoreEnableText(device, &CPellarDisplayDevice::SetAutoSwitchBackMode, holders.Text(3));
    StoreCodeOfText(device, &CPellarDisplayDevice::SetChangingMode, kChangingModeTexts, holders.Text(4));
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadEcoModeSetting(CPellarDisplayDevice* device)
{
    // The first two keys have their own handling below. The other twelve must stay in the order of
    // kSwitches, because the loop pairs them by position.
    KeyHolders<14> holders({"EcoMode", "NoSignalPowerOff", "HDMI", "HDMI2", "HDMI3", "USB_C", "VELTRUNK", "DVI1",
                            "DVI2", "PC", "DisplayPort", "SLOT", "PowerSave", "StandbyPowerExtended"});
    const HRESULT result = ReadKeys("EcoModeSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    // Entry n belongs to holder n + 2: entry 0 is "HDMI" in holder 2, entry 11 is
    // "StandbyPowerExtended" in holder 13. A new switch needs its key and its setter at matching
    // places.
    static constexpr Setter kSwitches[] = {
        &CPellarDisplayDevice::SetHDMIPowerManagement,        &CPellarDisplayDevice::SetHDMI2PowerManagement,
        &CPellarDisplayDevice::SetHDMI3PowerManagement,       &CPellarDisplayDevice::SetUSBCPowerManagement,
        &CPellarDisplayDevice::SetVELTRUNKPowerManagement,    &CPellarDisplayDevice::SetDVI1PowerManagement,
        &CPellarDisplayDevice::SetDVI2PowerManagement,        &CPellarDisplayDevice::SetPCPowerManagement,
        &CPellarDisplayDevice::SetDisplayPortPowerManagement, &CPellarDisplayDevice::SetSLOTPowerManagement,
        &CPellarDisplayDevice::SetPowerSave,                  &CPellarDisplayDevice::SetStandbyPowerExtended,
    };
    StoreCodeOfText(device, &CPellarDisplayDevice::SetEcoMode, kEcoModeTexts, holders.Text(0));
    StoreEnableText(device, &CPellarDisplayDevice::SetNoSignalPowerOff, holders.Text(1));
    // Each switch is handled alone, so a missing key keeps that one setting and does not disturb
    // the others.
    for (size_t index = 0; index < std::size(kSwitches); ++index)
        StoreOnText(device, kSwitches[index], holders.Text(index + 2));
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadLanguageSetting(CPellarDisplayDevice* device)
{
    KeyHolders<1> holders({"Language"});
    const HRESULT result = ReadKeys("LanguageSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    // A language not found in the table leaves the current one in place.
    StoreCodeOfText(device, &CPellarDisplayDevice::SetOsdLanguage, kLanguageTexts, holders.Text(0));
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadPresentTime(CPellarDisplayDevice* device)
{
    KeyHolders<3> holders({"Day", "Hour", "Minute"});
    const HRESULT result = ReadKeys("PresentTimeSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    StoreCodeOfText(device, &CPellarDisplayDevice::SetPresentDay, kWeekDayTexts, holders.Text(0));
    // The time is set even when both keys are missing, with 99 for each absent part: Hour "7"
    // without a Minute gives (7, 99). The weekday above is different, as an unknown text leaves it
    // untouched.
    device->SetPresentTime(holders.Number(1).value_or(99), holders.Number(2).value_or(99));
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadPresentDateTime(CPellarDisplayDevice* device)
{
    KeyHolders<5> holders({"Year", "Month", "Date", "Hour", "Minute"});
    // The section has the same name as in ReadPresentTime; only the keys differ.
    const HRESULT result = ReadKeys("PresentTimeSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    // All five parts go out in one call, so each missing one gets a substitute. An empty section
    // sets year 2015, month 1, date 1, and 99 for both hour and minute.
    device->SetDateAndTime(holders.Number(0).value_or(2015), holders.Number(1).value_or(1),
                           holders.Number(2).value_or(1), holders.Number(3).value_or(99),
                           holders.Number(4).value_or(99));
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadPosSizeSetting(CPellarDisplayDevice* device)
{
    KeyHolders<9> holders({"VideoInput", "HPosition", "VPosition", "HSize", "VSize", "ClockPhase", "DotClock",
                           "1:1PixelMode", "OverScan"});
    const HRESULT result = ReadKeys("PosSizeSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    // An unusable input name leaves the input unchanged but does not stop the method; the numbers
    // and switches below are still stored.
    const int input = ParseInputName(holders.Text(0));
    if (input != -1)
        device->SetPosSizeInput(input);
    static constexpr Setter kNumbers[] = {
        &CPellarDisplayDevice::SetHorizontalPosition, &CPellarDisplayDevice::SetVerticalPosition,
        &CPellarDisplayDevice::SetHorizontalSize,     &CPellarDisplayDevice::SetVerticalSize,
        &CPellarDisplayDevice::SetClockPhase,         &CPellarDisplayDevice::SetDotClock,
    };
    // -1 is a position, size and dot clock like any other: stored whenever the key holds a number.
    for (size_t index = 0; index < std::size(kNumbers); ++index) {
        const Setter setter = kNumbers[index];
        // Holder 0 is the video input, so the numbers start one later: entry 0 takes "HPosition"
        // from holder 1 and entry 5 takes "DotClock" from holder 6.
        if (const std::optional<int> value = holders.Number(index + 1))
            (device->*setter)(*value);
    }
    StoreOnText(device, &CPellarDisplayDevice::Set11PixelMode, holders.Text(7));
    StoreOnText(device, &CPellarDisplayDevice::SetOverScan, holders.Text(8));
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadSoundSetting(CPellarDisplayDevice* device)
{
    KeyHolders<1> holders({"Mute"});
    const HRESULT result = ReadKeys("SoundSetting", holders);
    if (result != S_OK || device == nullptr)
        return result;
    // The only sound key read for this generation: "ON" gives 1, other non-empty texts 0, and a
    // missing key keeps the current state.
    StoreOnText(device, &CPellarDisplayDevice::SetAudioMute, holders.Text(0));
    return 0;
}

int CDisplayDeviceDeserializerPellar::ReadMultiInput(CPellarDisplayDevice* device)
{
    // The limit also keeps the source number to one digit, which the key built in the handler
    // below relies on.
    constexpr size_t kMaxSources = 4;
    std::string type;
    std::string sound;
    std::array<std::string, kMaxSources> sources;
    size_t count = 0;
    const HRESULT result = ReadSection("MultiInput", SkipSections, [&](std::string_view key, const std::string& value) {
        if (IsKey(key, "MultiInputType")) {
            type = value;
        } else if (IsKey(key, "MultiInputSound")) {
            // Source keys are accepted only in rising order from 0, because count is both the next
            // free slot and the number expected in the key. After MultiInputSource0 only
            // MultiInputSource1 matches; if the file goes on with MultiInputSource2, that one is
            // ignored.
            sound = value;
        } else if (count < kMaxSources &&
                   IsKey(key, "MultiInputSource" + std::string(1, static_cast<char>('0' + count)))) {
            sources[count++] = value;
        }
    });
    if (result != S_OK || device == nullptr)
        return result;
    // A missing type or sound is stored as -1, the value of a display without multi-input mode.
    MultiInputInfo info;
    info.type = ParseFileNumber(type).value_or(-1);
    info.sound = ParseFileNumber(sound).value_or(-1);
    // Texts that are not numbers are left out, so the list closes up: with sources "3", "x" and
    // "5" it holds 3 and 5, and the 5 sits at index 1.
    for (const std::string& source : sources) {
        if (const std::optional<int> input = ParseFileNumber(source))
            info.sources.push_back(*input);
    }
    // The information is handed over as one object built from scratch, even when the section held
    // no usable key.
    device->SetMultiInputInfo(info);
    return 0;
}

// Returns 0 whether or not the text was recognised, so a caller cannot tell from the result that
// the setting was left unchanged.
int ParseVeltrunkOutSelectName(CPellarDisplayDevice* device, std::string_view text)
{
    StoreCodeOfText(device, &CPellarDisplayDevice::SetVeltrunkOutSelect, kVeltrunkOutTexts, text);
    return 0;
}

int ParsePowerOnDelayText(CPellarDisplayDevice* device, std::string_view text)
{
    // The null test comes before the text is looked at, so a bad text with a null device also
    // gives 0.
    if (device == nullptr)
        return 0;
    std::optional<int> delay;
    if (EqualsIgnoreAsciiCase(text, "Auto"))
        delay = -1;
    else if (EqualsIgnoreAsciiCase(text, "OFF"))
        delay = 0;
    else
        delay = ParseFileNumber(text);
    // Nothing has been stored at this point. ReadOther turns this failure into a damage count and
    // goes on with the next key.
    if (!delay)
        return E_UNEXPECTED;
    device->SetPowerOnScreenDelay(*delay);
    return 0;
}

// Serves both levels of the backup settings, the outer section and each nested one. The device may
// be null, since StoreCodeOfText checks it, and an unknown text changes nothing.
int ParseInputChangeModeName(CPellarDisplayDevice* device, std::string_view text)
{
    StoreCodeOfText(device, &CPellarDisplayDevice::SetInputChangeMode, kBackupSettingModeTexts, text);
    return 0;
}

int ParseBackupInputName(CPellarDisplayDevice* device, std::string_view text, bool primary)
{
    // Both inputs share one table of names; the flag only chooses which setter receives the code.
    StoreCodeOfText(device,
                    primary ? &CPellarDisplayDevice::SetPrimaryBackupInput : &CPellarDisplayDevice::SetSecondaryBackupInput,
                    kBackupInputTexts, text);
    return 0;
}
