/*
 * Writes the picture, tiling and display-wide sections of one display's entry from the values its
 * device object holds. WritePictureAdjustment takes one input's record and calls WriteTiling
 * itself, so the tiling lands inside that input's section; WriteOther handles the settings that
 * belong to no input. A value the device does not hold gives a report instead of a line, which
 * tells the caller what the entry lacks. The inherited state about the device in hand (tiling
 * read, current input, colour temperature left) and the global ModelType must be right before
 * these methods run.
 */
#include "model/displaydeviceserializerorvel.h"

#include <algorithm>
#include <vector>

#include "app/appglobals.h"
#include "model/displayinfovalues.h"
#include "model/orveldisplaydevice.h"
#include "model/pictureadjustment.h"
#include "model/pictureplaces.h"

CDisplayDeviceSerializerOrvel::CDisplayDeviceSerializerOrvel() = default;

CDisplayDeviceSerializerOrvel::~CDisplayDeviceSerializerOrvel() = default;

// Returns E_POINTER before writing anything when no file is open or the record is null. Otherwise
// the result is 0 even when keys were left out; such gaps show only in the unfilled reports.
int CDisplayDeviceSerializerOrvel::WritePictureAdjustment(const PictureAdjustment* record)
{
    if (!IsOpen() || record == nullptr)
        return E_POINTER;
    namespace place = OrvelPicturePlace;
    const int modelType = ModelType;
    // A picture mode the input does not have is no setting of the display's: it is not written.
    std::vector<int> modes;
    CDisplayDevice::ListPictureModes(modelType, record->code, modes);
    BeginSection("PictureAdjustment");
    // The input goes first because a keyed section is matched by its first value; the same holds
    // for the picture mode and the colour temperature that open the sections below.
    WriteVideoInput(record->code);
    WriteTiling(record);
    for (const PictureSetting& setting : record->pictureSettings) {
        // Skipping before BeginSection leaves neither an empty section nor unfilled reports for a
        // mode the input lacks.
        if (std::find(modes.begin(), modes.end(), setting.code) == modes.end())
            continue;
        BeginSection("PictureSetting");
        WritePictureMode(setting.code);
        WriteKnownInt("Brightness", setting.Place(place::kBrightness));
        WriteKnownInt("Contrast", setting.Place(place::kContrast));
        WriteKnownInt("Sharpness", setting.Place(place::kSharpness));
        // The later models (33, 34) have no black level.
        if (modelType == 33 || modelType == 34)
            WithoutReporting([&] { WriteKnownInt("BlackLevel", setting.Place(place::kBlackLevel)); });
        else
            WriteKnownInt("BlackLevel", setting.Place(place::kBlackLevel));
        WriteKnownInt("Tint", setting.Place(place::kTint));
        WriteKnownInt("Color", setting.Place(place::kColor));
        // While m_colorTemperatureLeft is set, a held colour temperature counts as unfilled, since
        // it is what the read left behind and not the display's own.
        if (const auto& temperature = setting.Place(place::kColorTemperature); temperature && !m_colorTemperatureLeft)
            WriteColorTemperature(*temperature);
        else
            ReportUnfilled("ColorTemperature");
        // A gamma read since the one held that the program does not list is the display's: the
        // one held is not written for it.
        if (setting.gammaUnlisted)
            ReportUnlisted("GammaSelection");
        else if (const auto& gamma = setting.Place(place::kGamma))
            WriteGammaSelection(*gamma);
        else
            ReportUnfilled("GammaSelection");
        // Types 1 to 3 get neither the key nor a report of it; 33 and 34 get one or the other.
        if (modelType < 1 || modelType > 3)
            WriteKnownInt("BackLight", setting.Place(place::kBackLight));
        EndSection("PictureSetting");
    }
    for (const WhiteBalanceSetting& balance : record->whiteBalanceSettings) {
        BeginSection("WhiteBalanceSetting");
        WriteColorTemperature(balance.code);
        WriteKnownInt("GainR", balance.gainR);
        WriteKnownInt("GainG", balance.gainG);
        WriteKnownInt("GainB", balance.gainB);
        WriteKnownInt("OffsetR", balance.offsetR);
        WriteKnownInt("OffsetG", balance.offsetG);
        WriteKnownInt("OffsetB", balance.offsetB);
        EndSection("WhiteBalanceSetting");
    }
    EndSection("PictureAdjustment");
    return 0;
}

// The section needs all five values: with only the position missing, for instance, no Tiling
// section is written and the result is still 0.
int CDisplayDeviceSerializerOrvel::WriteTiling(const PictureAdjustment* record)
{
    if (!IsOpen() || record == nullptr)
        return E_POINTER;
    if (!record->tilingEnable || !record->frameCompensation || !record->position || !record->vDisplays ||
        !record->hDisplays) {
        // The read files the display's tiling with the input it shows: a display whose tiling
        // could not be read lacks it there.
        if (!m_tilingRead && record->code == m_currentInputCode) {
            // The section was never opened, so its label is appended by hand to those of the open
            // ones; the report takes the last label as the missing section.
            std::vector<std::string> sections = OpenSections();
            sections.push_back(SectionLabel("Tiling", {}, {}));
            ReportUnfilledSection(std::move(sections));
        }
        return 0;
    }
    BeginSection("Tiling");
    WriteInt("H Displays", *record->hDisplays);
    WriteInt("V Displays", *record->vDisplays);
    WriteInt("Position", *record->position);
    WriteText("Frame Comp", *record->frameCompensation != 0 ? "ON" : "OFF");
    WriteEnableDisable("Enable", record->tilingEnable);
    EndSection("Tiling");
    return 0;
}

// A device of another class still gets the Other section with empty ScreenSetting and SoundSetting
// sections inside, and no reports.
int CDisplayDeviceSerializerOrvel::WriteOther(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_POINTER;
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
    const bool late = ModelType == 33 || ModelType == 34;
    BeginSection("Other");
    if (orvel != nullptr) {
        if (const auto lock = orvel->GetRemoteControlLock())
            WriteText("RemoteControl", *lock != 0 ? "Lock" : "Normal");
        else
            ReportUnfilled("RemoteControl");
        if (const auto lock = orvel->GetConsoleButtonLock())
            WriteText("ConsoleButtonControl", *lock != 0 ? "Lock" : "Normal");
        else
            ReportUnfilled("ConsoleButtonControl");
        // A later model that does hold an initial input has it written all the same; only the
        // report of a missing one is dropped.
        if (const auto input = orvel->GetInitialInput())
            WriteText("InitialInput", FindTextOfCode(kInitialInputTexts, *input));
        else if (!late)
            ReportUnfilled("InitialInput");
    }
    BeginSection("ScreenSetting");
    if (orvel != nullptr) {
        // The later models (33, 34) have no initial input or screen position.
        const auto position = [&] {
            WriteKnownInt("HPosition", orvel->GetHPosition());
            WriteKnownInt("VPosition", orvel->GetVPosition());
        };
        if (late)
            WithoutReporting(position);
        else
            position();
        // The code is looked up as a signed byte, so a held 255 would be searched for as -1.
        if (const auto zoom = orvel->GetZoomMode())
            WriteText("ZoomMode", FindTextOfCode(kZoomModeTexts, static_cast<int8_t>(*zoom)));
        else
            ReportUnfilled("ZoomMode");
    }
    EndSection("ScreenSetting");
    BeginSection("SoundSetting");
    if (orvel != nullptr) {
        WriteKnownInt("Volume", orvel->GetVolume());
        WriteKnownInt("Treble", orvel->GetTreble());
        WriteKnownInt("Bass", orvel->GetBass());
    }
    EndSection("SoundSetting");
    EndSection("Other");
    return 0;
}
