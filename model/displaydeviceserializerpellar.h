#pragma once
// Display-information writer of a second-generation wall (every model type but 1-3, 33, 34).

#include "model/displaydeviceserializer.h"

class CPellarDisplayDevice;
struct PictureSetting;

class CDisplayDeviceSerializerPellar : public CDisplayDeviceSerializer {
public:
    CDisplayDeviceSerializerPellar();
    ~CDisplayDeviceSerializerPellar() override;

    int WritePictureAdjustment(const PictureAdjustment* record) override;
    int WriteOther(CDisplayDevice* device) override;
    int WriteTiling(const PictureAdjustment* record) override;
    int WriteColorMatching(CDisplayDevice* device) override;

    int WritePictureSetting(const PictureSetting& setting);
    int WriteBackupInputSettings(CPellarDisplayDevice* device);
    int WriteEcoModeSetting(CPellarDisplayDevice* device);
    int WritePresentTimeSetting(CPellarDisplayDevice* device);
    int WriteBackupInputName(const char* key, int backupInputSource);

private:
    // "%04d%04d%04d" of three values, written only when all three are known.
    void WriteTriple(const char* key, const std::optional<int>& first, const std::optional<int>& second,
                     const std::optional<int>& third);
};
