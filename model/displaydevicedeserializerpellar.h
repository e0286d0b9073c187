#pragma once
// Display-information reader of a second-generation wall (every model type but 1-3, 33, 34): the
// [PictureAdjustment] and [Other] sections of each [DisplayInfo].

#include "model/displaydevicedeserializer.h"

#include <string_view>

class CPellarDisplayDevice;

class CDisplayDeviceDeserializerPellar : public CDisplayDeviceDeserializer {
public:
    CDisplayDeviceDeserializerPellar();
    ~CDisplayDeviceDeserializerPellar() override;

    int ReadPictureAdjustment(CDisplayDevice* device) override;
    // E_DSI_WRONG_DEVICE_CLASS, before reading a line, for a device of the first generation.
    int ReadOther(CDisplayDevice* device) override;

    int ReadPictureSetting(CPellarDisplayDevice* device);
    int ReadWhiteBalanceSetting(CPellarDisplayDevice* device);
    // Twelve characters: hue, saturation, value in four characters each ("0005-0100000"); any
    // other length is skipped. Always 0.
    int Parse6ColorHsv(CPellarDisplayDevice* device, int color, std::string_view text);
    int Parse12SegmentHsv(CPellarDisplayDevice* device, int segment, std::string_view text);

    int ReadBackupInputSettings(CPellarDisplayDevice* device);
    int ReadBackupInputSetting(CPellarDisplayDevice* device);
    int ReadEcoModeSetting(CPellarDisplayDevice* device);
    int ReadLanguageSetting(CPellarDisplayDevice* device);
    int ReadPresentTime(CPellarDisplayDevice* device);
    int ReadPresentDateTime(CPellarDisplayDevice* device);
    int ReadPosSizeSetting(CPellarDisplayDevice* device);
    int ReadSoundSetting(CPellarDisplayDevice* device);
    int ReadMultiInput(CPellarDisplayDevice* device);
};

int ParseVeltrunkOutSelectName(CPellarDisplayDevice* device, std::string_view text);
// "Auto" -1, "OFF" 0, else a strict number; E_UNEXPECTED for a text that is not one.
int ParsePowerOnDelayText(CPellarDisplayDevice* device, std::string_view text);
int ParseInputChangeModeName(CPellarDisplayDevice* device, std::string_view text);
int ParseBackupInputName(CPellarDisplayDevice* device, std::string_view text, bool primary);
