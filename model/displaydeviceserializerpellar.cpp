/*
 * Writes the second generation's sections of a display's entry, choosing keys by the current
 * model's type, group and features, so the global model must fit the device being written.
 * WritePictureAdjustment covers one input: its tiling, its picture modes through
 * WritePictureSetting, then its white balances, noting each colour temperature in
 * m_writtenColorTemperatures so that later inputs do not repeat it. WriteOther strings together
 * the display-wide sections, and WriteColorMatching stands apart from both. A missing value is
 * reported as unfilled where the model's entry should hold it, or merely named where its absence
 * is normal.
 */
#include "model/displaydeviceserializerpellar.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/displayinfovalues.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureadjustment.h"
#include "model/pictureplaces.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

// The position is the colour index passed to GetColorMatchingValue and SixColorPlace, and the name
// is the stem of the "RGB" and "HSV" keys. Reordering would file values under another colour.
constexpr const char* kColorNames[] = {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow"};
// Indexed by the segment number given to TwelveSegmentPlace, so the order must stay in step with
// those places.
constexpr const char* kSegmentKeys[] = {
    "RedHSV12Seg",      "GreenHSV12Seg",     "BlueHSV12Seg",     "CyanHSV12Seg",
    "MagentaHSV12Seg",  "YellowHSV12Seg",    "ReddishYellowHSV", "GreenishYellowHSV",
    "GreenishCyanHSV",  "BluishCyanHSV",     "BluishMagentaHSV", "ReddishMagentaHSV",
};

bool IsOneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Both ends are included: for 5 and 28, types 5 and 28 themselves match.
bool IsModelIn(int low, int high)
{
    const int type = ModelType;
    return type >= low && type <= high;
}

}  // namespace

CDisplayDeviceSerializerPellar::CDisplayDeviceSerializerPellar() = default;

CDisplayDeviceSerializerPellar::~CDisplayDeviceSerializerPellar() = default;

// Packs three numbers into one text of four-digit, zero-padded fields: 5, 120 and 30 give
// "000501200030". One missing number leaves the whole key out and reports it, since a partial text
// could not be split back into its fields.
void CDisplayDeviceSerializerPellar::WriteTriple(const char* key, const std::optional<int>& first,
                                                 const std::optional<int>& second, const std::optional<int>& third)
{
    if (!first || !second || !third) {
        ReportUnfilled(key);
        return;
    }
    // Three ints of at most 11 characters each and the terminator need 34 bytes, so even extreme
    // values fit.
    char text[48];
    std::snprintf(text, sizeof(text), "%04d%04d%04d", *first, *second, *third);
    WriteText(key, text);
}

// Models outside group 4 return 0 with nothing written or reported: the section is no part of
// their entry.
int CDisplayDeviceSerializerPellar::WriteColorMatching(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_POINTER;
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    if (pellar == nullptr || GetModelGroup() != 4)
        return 0;
    BeginSection("ColorMatching");
    for (int color = 0; color < 6; ++color) {
        const std::string key = std::string(kColorNames[color]) + "RGB";
        WriteTriple(key.c_str(), pellar->GetColorMatchingValue(color, 0), pellar->GetColorMatchingValue(color, 1),
                    pellar->GetColorMatchingValue(color, 2));
    }
    EndSection("ColorMatching");
    return 0;
}

// The input code decides which keys apply, and a key that does not apply is neither written nor
// reported. The result is 0 even when values were missing.
int CDisplayDeviceSerializerPellar::WritePictureAdjustment(const PictureAdjustment* record)
{
    if (!IsOpen() || record == nullptr)
        return E_POINTER;
    const int input = record->code;
    BeginSection("PictureAdjustment");
    WriteVideoInput(input);
    // This list and the one for mediaInput differ on purpose of the keys they govern: input 600
    // gets no Aspect but may get DynamicBacklightControl, while 805 is the reverse.
    const bool hasAspect = !IsOneOf(input, {108, 205, 306, 407, 507, 600, 607, 706, 707, 986, 989});
    if (record->aspect && hasAspect)
        WriteText("Aspect", FindTextOfCode(kAspectTexts, *record->aspect));
    else if (hasAspect)
        ReportUnfilled("Aspect");
    // Naming the key lets a reader recognise it in another entry although its absence here is not
    // reported.
    NameKey("YUVRGBinSelect");
    if (record->yuvRgbInSelect)
        WriteText("YUVRGBinSelect", FindTextOfCode(kYuvRgbTexts, *record->yuvRgbInSelect));
    const bool mediaInput = IsOneOf(input, {108, 205, 306, 407, 507, 607, 706, 707, 805, 806, 907, 908, 928, 929, 967,
                                            968, 986, 987, 988, 989});
    if (!mediaInput)
        NameKey("DynamicBacklightControl");
    if (record->dynamicBacklight && !mediaInput) {
        // Only 0 and 1 have a text; another held value gives no line.
        if (*record->dynamicBacklight == 0 || *record->dynamicBacklight == 1)
            WriteText("DynamicBacklightControl", *record->dynamicBacklight != 0 ? "ON" : "OFF");
    } else if (!mediaInput && GetModelGroup() == 4 && ModelHasDynamicBacklightControl()) {
        // The read asks it of every input of these models: unknown, it was not given.
        ReportUnfilled("DynamicBacklightControl");
    }
    WriteTiling(record);
    for (const PictureSetting& setting : record->pictureSettings)
        WritePictureSetting(setting);
    for (const WhiteBalanceSetting& balance : record->whiteBalanceSettings) {
        // A white balance belongs to the display, not to the input, so the first input that holds
        // a colour temperature writes it and later inputs with the same code skip it. The list
        // must therefore start empty for each device.
        if (std::find(m_writtenColorTemperatures.begin(), m_writtenColorTemperatures.end(), balance.code) !=
            m_writtenColorTemperatures.end())
            continue;
        BeginSection("WhiteBalanceSetting");
        WriteColorTemperature(balance.code);
        for (const auto& [key, gain] : {std::pair{"GainR", balance.gainR}, std::pair{"GainG", balance.gainG},
                                        std::pair{"GainB", balance.gainB}}) {
            // The held gain counts half steps from 1, and the file takes the resulting decimal: 1
            // becomes 0, 2 becomes 0.5 and 201 becomes 100.
            if (gain)
                WriteDouble(key, (*gain - 1) * 0.5);
            else
                ReportUnfilled(key);
        }
        WriteKnownInt("OffsetR", balance.offsetR);
        WriteKnownInt("OffsetG", balance.offsetG);
        WriteKnownInt("OffsetB", balance.offsetB);
        EndSection("WhiteBalanceSetting");
        m_writtenColorTemperatures.push_back(balance.code);
    }
    EndSection("PictureAdjustment");
    return 0;
}

// Sorts the record into three cases: no value at all, some values missing, or complete. Only a
// complete record is written; the other two return 0 without a section.
int CDisplayDeviceSerializerPellar::WriteTiling(const PictureAdjustment* record)
{
    if (!IsOpen() || record == nullptr)
        return E_POINTER;
    const bool frameControl = ModelHasFrameControl();
    // The reverse scan and frame control values count only on models with frame control; elsewhere
    // a record holding just those is still treated as empty.
    const bool none = !record->tilingEnable && !record->hDisplays && !record->vDisplays && !record->position &&
                      !record->bezelH && !record->bezelV && (!frameControl || (!record->reverseScan && !record->frameControl));
    // With hDisplays held and the position missing, for example, this is true and the section is
    // reported even if m_tilingRead is set, because a partial tiling is a gap in either case.
    const bool some = !none && (!record->tilingEnable || !record->hDisplays || !record->vDisplays ||
                                !record->position || !record->bezelH || !record->bezelV ||
                                (frameControl && (!record->reverseScan || !record->frameControl)));
    // The section is written whole or not at all. An input without any value of it has no tiling
    // when the display's tiling was read; otherwise the tiling, which every model of the generation
    // has, was not read.
    if (some || (none && !m_tilingRead)) {
        std::vector<std::string> sections = OpenSections();
        sections.push_back(SectionLabel("Tiling", {}, {}));
        ReportUnfilledSection(std::move(sections));
    }
    // Past this point each optional dereferenced below is known to hold a value, the two frame
    // control ones included when frameControl is true.
    if (none || some)
        return 0;
    BeginSection("Tiling");
    WriteInt("H Displays", *record->hDisplays);
    WriteInt("V Displays", *record->vDisplays);
    WriteInt("Position", *record->position);
    WriteInt("BezelHAdjustment", *record->bezelH);
    WriteInt("BezelVAdjustment", *record->bezelV);
    WriteEnableDisable("Enable", record->tilingEnable);
    if (frameControl) {
        // A frame control value outside 0 to 5 gets no line, so the key is named up front to stay
        // known to readers.
        NameKey("FrameControl");
        WriteText("ReverseScan", *record->reverseScan == 1 ? "ON" : "OFF");
        if (*record->frameControl >= 0 && *record->frameControl <= 5)
            WriteInt("FrameControl", *record->frameControl);
    }
    EndSection("Tiling");
    return 0;
}

// Writes one picture mode of the input whose section is open. The model group decides which
// missing values are reported; many values outside the group's own set are still written when the
// device holds them.
int CDisplayDeviceSerializerPellar::WritePictureSetting(const PictureSetting& setting)
{
    namespace place = PellarPicturePlace;
    const int group = GetModelGroup();
    const bool colorMatching = ModelHasColorMatching();
    BeginSection("PictureSetting");
    WritePictureMode(setting.code);
    WriteKnownInt("BackLight", setting.Place(place::kBackLight));
    WriteKnownInt("Contrast", setting.Place(place::kContrast));
    WriteKnownInt("Brightness", setting.Place(place::kBrightness));
    WriteKnownInt("Color", setting.Place(place::kColor));
    WriteKnownInt("Tint", setting.Place(place::kTint));
    WriteKnownInt("Sharpness", setting.Place(place::kSharpness));
    if (const auto& gamma = setting.Place(place::kGamma))
        WriteGammaSelection(*gamma);
    else
        ReportUnfilled("GammaSelection");
    // A colour temperature left behind by a read is treated as missing, so the file does not take
    // it for this mode's setting.
    if (const auto& temperature = setting.Place(place::kColorTemperature); temperature && !m_colorTemperatureLeft)
        WriteColorTemperature(*temperature);
    else
        ReportUnfilled("ColorTemperature");
    WriteKnownInt("DynamicContrast", setting.Place(place::kDynamicContrast));
    // The fourth group's read asks its enhancement levels in every picture mode.
    if (group == 4) {
        if (const auto& level = setting.Place(place::kColorEnhancement))
            WriteText("ColorEnhancement", FindTextOfCode(kLevelTexts, *level));
        else
            ReportUnfilled("ColorEnhancement");
    } else if (group == 1) {
        // Group 1 keeps this key as a switch in a place of its own and writes ON or OFF, where
        // group 4 writes a level text. Other groups neither write nor report it.
        WriteOnOff("ColorEnhancement", setting.Place(place::kColorEnhancementSwitch));
    }
    // Written for whichever group holds it, but missed only in group 4; RefineEnhancer below
    // follows the same rule.
    if (const auto& level = setting.Place(place::kEnhanceLevel))
        WriteText("EnhanceLevel", FindTextOfCode(kEnhanceLevelTexts, *level));
    else if (group == 4)
        ReportUnfilled("EnhanceLevel");
    if (const auto& level = setting.Place(place::kRefineEnhancer))
        WriteText("RefineEnhancer", FindTextOfCode(kLevelTexts, *level));
    else if (group == 4)
        ReportUnfilled("RefineEnhancer");
    // The gradation smoother and the six-colour adjustment belong to the fourth group's entry.
    const auto colorSettings = [&] {
        // The lambda lets the same writes run with or without reporting. Each HSV key packs three
        // places of one colour, so "RedHSV" takes those of colour 0.
        WriteOnOff("GradationSmoother", setting.Place(place::kGradationSmoother));
        if (const auto& function = setting.Place(place::kColorMatchingFunction))
            WriteText("ColorMatchingFunction", GetColorMatchingFunctionText(*function).c_str());
        else
            ReportUnfilled("ColorMatchingFunction");
        for (int color = 0; color < 6; ++color) {
            const std::string key = std::string(kColorNames[color]) + "HSV";
            WriteTriple(key.c_str(), setting.Place(place::SixColorPlace(color, 0)),
                        setting.Place(place::SixColorPlace(color, 1)), setting.Place(place::SixColorPlace(color, 2)));
        }
    };
    // Other groups still get the values they hold, but an absent one does not make their entry
    // incomplete.
    if (group == 4)
        colorSettings();
    else
        WithoutReporting(colorSettings);
    // Twelve keys of three places each, 36 values in all; a segment with one of its three missing
    // is reported as a whole.
    if (colorMatching) {
        for (int segment = 0; segment < 12; ++segment) {
            WriteTriple(kSegmentKeys[segment], setting.Place(place::TwelveSegmentPlace(segment, 0)),
                        setting.Place(place::TwelveSegmentPlace(segment, 1)),
                        setting.Place(place::TwelveSegmentPlace(segment, 2)));
        }
    }
    // The whole read does not ask the beamtag backlight of each picture mode: a save does not
    // wait for it.
    if (ModelHasBeamtag())
        WithoutReporting([&] { WriteKnownInt("BackLight at Beamtag", setting.Place(place::kBeamtagBacklight)); });
    EndSection("PictureSetting");
    return 0;
}

int CDisplayDeviceSerializerPellar::WriteBackupInputName(const char* key, int backupInputSource)
{
    WriteText(key, FindTextOfCode(kBackupInputTexts, backupInputSource));
    return 0;
}

// Reads the backup inputs by switching the device object's input-change mode to each listed mode
// in turn, so the object is changed while this runs and put back before the section closes. The
// device must not be null; WriteOther checks that before calling.
int CDisplayDeviceSerializerPellar::WriteBackupInputSettings(CPellarDisplayDevice* device)
{
    BeginSection("BackupInputSettings");
    // This copy is what the restore after the loop relies on, since the device's own value changes
    // inside it.
    const std::optional<InputChangeMode> current = device->GetInputChangeMode();
    // A mode the display was left in by a read is not the display's own.
    if (current && !device->IsLeftSwitched("InputChangeMode"))
        WriteText("InputChangeMode", FindTextOfCode(kInputChangeModeTexts, EnumCode(*current)));
    else
        ReportUnfilled("InputChangeMode");
    // The backup inputs are kept per input-change mode and read through the current one; they
    // exist only while a mode is known, and the current mode is restored afterwards.
    if (current) {
        // Both values are fetched before the loop changes the mode, so they come from the
        // display's current mode and are the same for each section written.
        const std::optional<int> autoSwitchBack = device->GetAutoSwitchBackMode();
        const std::optional<ChangingMode> changingMode = device->GetChangingMode();
        std::vector<int> modes;
        device->ListInputChangeModes(modes);
        for (const int mode : modes) {
            // The two getters that follow answer for the mode set here, so this call has to come
            // first.
            device->SetInputChangeMode(mode);
            const auto primary = device->GetPrimaryBackupInput();
            const auto secondary = device->GetSecondaryBackupInput();
            // A mode with nothing to tell gets no section and no report. A known auto switch back
            // setting alone is enough to write one.
            if (!primary && !secondary && !autoSwitchBack)
                continue;
            BeginSection("BackupInputSetting");
            WriteText("InputChangeMode", FindTextOfCode(kBackupSettingModeTexts, mode));
            // ChangingMode belongs to mode 1 only. A held value is written on any model, but a
            // missing one is reported only where the model has the feature.
            if (mode == 1 && changingMode)
                WriteText("ChangingMode", FindTextOfCode(kChangingModeTexts, EnumCode(*changingMode)));
            else if (mode == 1 && ModelHasBackupChangingMode())
                ReportUnfilled("ChangingMode");
            NameKey("PrimaryBackupInput");
            NameKey("SecondaryBackupInput");
            if (primary)
                WriteBackupInputName("PrimaryBackupInput", EnumCode(*primary));
            if (secondary)
                WriteBackupInputName("SecondaryBackupInput", EnumCode(*secondary));
            WriteEnableDisable("AutoSwitchBackMode", autoSwitchBack);
            EndSection("BackupInputSetting");
        }
        // Without this the device would stay on the last listed mode, and later readers would take
        // that for the display's setting.
        device->SetInputChangeMode(EnumCode(*current));
    } else {
        // Unknown backup inputs of every mode are unknown sections, not sections the display lacks.
        std::vector<int> modes;
        device->ListInputChangeModes(modes);
        for (const int mode : modes) {
            const char* text = FindTextOfCode(kBackupSettingModeTexts, mode);
            std::vector<std::string> sections = OpenSections();
            // The label is built from the same name, first key and text as the section written
            // above, so that the two can be matched; a mode without a text is labelled by its
            // number.
            sections.push_back(
                SectionLabel("BackupInputSetting", "InputChangeMode", text != nullptr ? text : std::to_string(mode)));
            ReportUnfilledSection(std::move(sections));
        }
    }
    EndSection("BackupInputSettings");
    return 0;
}

// Which power-management keys appear depends on the model type, and a key the type does not have
// is not reported either.
int CDisplayDeviceSerializerPellar::WriteEcoModeSetting(CPellarDisplayDevice* device)
{
    const int type = ModelType;
    BeginSection("EcoModeSetting");
    // A value a read switched and could not put back is not the display's own.
    const auto own = [&](const char* key, const std::optional<int>& value) {
        // The file key also serves as the name IsLeftSwitched knows the setting by, so renaming
        // one means renaming both. An empty result makes the callers report the key as unfilled.
        return device->IsLeftSwitched(key) ? std::nullopt : value;
    };
    // 1 is written as ON and 2 as InputDetection; any other held value becomes Custom.
    if (const auto eco = own("EcoMode", device->GetEcoMode()))
        WriteText("EcoMode", *eco == 1 ? "ON" : *eco == 2 ? "InputDetection" : "Custom");
    else
        ReportUnfilled("EcoMode");
    WriteEnableDisable("NoSignalPowerOff", own("NoSignalPowerOff", device->GetNoSignalPowerOff()));
    // Traced through the type tests below, type 20 gets HDMI, HDMI2, HDMI3, USB_C, PC and SLOT but
    // no DVI1, while type 23 gets HDMI, HDMI2, DVI1 and DisplayPort but no PC.
    const bool slotModel = type == 20 || type == 25;
    WriteOnOff("HDMI", own("HDMI", device->GetHDMIPowerManagement()));
    if (IsModelIn(5, 28) || type == 32)
        WriteOnOff("HDMI2", own("HDMI2", device->GetHDMI2PowerManagement()));
    if (slotModel) {
        WriteOnOff("HDMI3", own("HDMI3", device->GetHDMI3PowerManagement()));
        WriteOnOff("USB_C", own("USB_C", device->GetUSBCPowerManagement()));
    }
    if (ModelHasVeltrunkInput())
        WriteOnOff("VELTRUNK", own("VELTRUNK", device->GetVELTRUNKPowerManagement()));
    if (!slotModel)
        WriteOnOff("DVI1", own("DVI1", device->GetDVI1PowerManagement()));
    if (type == 4 || IsModelIn(29, 31))
        WriteOnOff("DVI2", own("DVI2", device->GetDVI2PowerManagement()));
    if (!IsOneOf(type, {23, 24, 26, 27}))
        WriteOnOff("PC", own("PC", device->GetPCPowerManagement()));
    if (IsOneOf(type, {21, 22, 23, 24, 26, 27}))
        WriteOnOff("DisplayPort", own("DisplayPort", device->GetDisplayPortPowerManagement()));
    if (slotModel)
        WriteOnOff("SLOT", own("SLOT", device->GetSLOTPowerManagement()));
    if (ModelHasPowerSave())
        WriteOnOff("PowerSave", own("PowerSave", device->GetPowerSave()));
    if (ModelHasExtendedStandbyPower())
        WriteOnOff("StandbyPowerExtended", own("StandbyPowerExtended", device->GetStandbyPowerExtended()));
    EndSection("EcoModeSetting");
    return 0;
}

// Type 13 has no such section at all, whereas a variant other than 1, 4 or 8 leaves an empty one.
int CDisplayDeviceSerializerPellar::WritePresentTimeSetting(CPellarDisplayDevice* device)
{
    if (ModelType == 13)
        return 0;
    const int variant = GetPresentTimeVariant();
    // A fall-back held because the display did not tell its clock is no value read: unfilled.
    const auto read = [](const std::optional<int>& value, bool assumed) {
        return assumed ? std::nullopt : value;
    };
    // Time and date are judged separately: with only the date assumed, the year, month and date
    // are reported while the hour and minute are still written.
    const bool timeAssumed = device->IsPresentTimeAssumed();
    const bool dateAssumed = device->IsPresentDateAssumed();
    BeginSection("PresentTimeSetting");
    if (variant == 1 || variant == 4 || variant == 8) {
        // Variant 1 keeps a weekday; variants 4 and 8 keep a calendar date. The hour and minute
        // are common to all three.
        if (variant == 1) {
            const auto day = device->GetPresentDay();
            if (day && !device->IsPresentDayAssumed())
                WriteText("Day", FindTextOfCode(kWeekDayTexts, EnumCode(*day)));
            else
                ReportUnfilled("Day");
        } else {
            WriteKnownInt("Year", read(device->GetPresentYear(), dateAssumed));
            WriteKnownInt("Month", read(device->GetPresentMonth(), dateAssumed));
            WriteKnownInt("Date", read(device->GetPresentDate(), dateAssumed));
        }
        WriteKnownInt("Hour", read(device->GetPresentHour(), timeAssumed));
        WriteKnownInt("Minute", read(device->GetPresentMinute(), timeAssumed));
    }
    EndSection("PresentTimeSetting");
    return 0;
}

// A device of another class gets an empty Other section and 0. The helpers called here do not
// check for an open file or a null device, so the tests at the top cover them too.
int CDisplayDeviceSerializerPellar::WriteOther(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_POINTER;
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    BeginSection("Other");
    if (pellar == nullptr) {
        EndSection("Other");
        return 0;
    }
    WriteBackupInputSettings(pellar);
    WriteEcoModeSetting(pellar);
    NameKey("VeltrunkOutSelect");
    if (const auto out = pellar->GetVeltrunkOutSelect())
        WriteText("VeltrunkOutSelect", FindTextOfCode(kVeltrunkOutTexts, EnumCode(*out)));
    if (const auto delay = pellar->GetPowerOnScreenDelay()) {
        // Negative means automatic and 0 means off; a positive delay is written as its number, so
        // 5 gives 5.
        if (*delay < 0)
            WriteText("PowerOnDelaySetting", "Auto");
        else if (*delay == 0)
            WriteText("PowerOnDelaySetting", "OFF");
        else
            WriteInt("PowerOnDelaySetting", *delay);
    } else {
        ReportUnfilled("PowerOnDelaySetting");
    }
    BeginSection("LanguageSetting");
    if (const auto language = pellar->GetOsdLanguage())
        WriteText("Language", FindTextOfCode(kLanguageTexts, EnumCode(*language)));
    else
        ReportUnfilled("Language");
    EndSection("LanguageSetting");
    WritePresentTimeSetting(pellar);
    BeginSection("PosSizeSetting");
    // The position and size values below belong to this input, so its code opens the section.
    if (const auto input = pellar->GetPosSizeInput())
        WriteVideoInput(*input);
    else
        ReportUnfilled("VideoInput");
    WriteKnownInt("HPosition", pellar->GetHorizontalPosition());
    WriteKnownInt("VPosition", pellar->GetVerticalPosition());
    WriteKnownInt("HSize", pellar->GetHorizontalSize());
    WriteKnownInt("VSize", pellar->GetVerticalSize());
    WriteKnownInt("ClockPhase", pellar->GetClockPhase());
    WriteKnownInt("DotClock", pellar->GetDotClock());
    WriteOnOff("1:1PixelMode", pellar->Get11PixelMode());
    WriteOnOff("OverScan", pellar->GetOverScan());
    EndSection("PosSizeSetting");
    BeginSection("SoundSetting");
    WriteOnOff("Mute", pellar->GetAudioMute());
    EndSection("SoundSetting");
    if (ModelHasPcInputMode())
        WriteKnownInt("PcInputMode", pellar->GetPcInputMode());
    // The MultiInput section is written only when the device holds the information, so its keys
    // are named beforehand and stay known without it.
    for (const char* key : {"MultiInputType", "MultiInputSound", "MultiInputSource0", "MultiInputSource1",
                            "MultiInputSource2", "MultiInputSource3"})
        NameKey(key);
    if (const auto multi = pellar->GetMultiInputInfo()) {
        BeginSection("MultiInput");
        WriteInt("MultiInputType", multi->type);
        WriteInt("MultiInputSound", multi->sound);
        for (size_t index = 0; index < multi->sources.size(); ++index) {
            // The digit is added to '0', so source 0 becomes "MultiInputSource0"; this holds for
            // indexes up to 9, and the names listed above cover the first four.
            const std::string key = "MultiInputSource" + std::string(1, static_cast<char>('0' + index));
            WriteInt(key.c_str(), multi->sources[index]);
        }
        EndSection("MultiInput");
    }
    EndSection("Other");
    return 0;
}
