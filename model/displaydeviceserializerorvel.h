/*
 * Overrides the three section writers whose keys are particular to this generation;
 * WriteColorMatching keeps the base behaviour, and the header and file handling are inherited.
 */
#pragma once
// Display-information writer of a first-generation wall (model types 1-3, 33, 34).

#include "model/displaydeviceserializer.h"

class CDisplayDeviceSerializerOrvel : public CDisplayDeviceSerializer {
public:
    CDisplayDeviceSerializerOrvel();
    ~CDisplayDeviceSerializerOrvel() override;

    int WritePictureAdjustment(const PictureAdjustment* record) override;
    int WriteOther(CDisplayDevice* device) override;
    int WriteTiling(const PictureAdjustment* record) override;
};
