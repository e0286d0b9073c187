#pragma once
// Display-information reader of a first-generation wall (model types 1-3, 33, 34): the
// [PictureAdjustment] and [Other] sections of each [DisplayInfo].

#include "model/displaydevicedeserializer.h"

class CDisplayDeviceDeserializerOrvel : public CDisplayDeviceDeserializer {
public:
    CDisplayDeviceDeserializerOrvel();
    ~CDisplayDeviceDeserializerOrvel() override;

    int ReadPictureAdjustment(CDisplayDevice* device) override;
    // E_DSI_WRONG_DEVICE_CLASS, before reading a line, for a device of the second generation.
    int ReadOther(CDisplayDevice* device) override;

    int ReadPictureSetting(CDisplayDevice* device);
    int ReadWhiteBalanceSetting(CDisplayDevice* device);
    int ReadScreenSetting(CDisplayDevice* device);
    int ReadSoundSetting(CDisplayDevice* device);
};
