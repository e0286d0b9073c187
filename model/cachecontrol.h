#pragma once
// What the device model needs of a generation's read-through cache control. Read operations ask
// the display only for values the device does not hold; Reload operations ask again only for
// values it holds. Each returns 1 when something was read, else 0, unless said otherwise. The
// one control of each generation is registered here by its owner.

class CDisplayDevice;
class CDisplayCommandControl;

class CCacheControl {
public:
    virtual ~CCacheControl() = default;

    virtual bool FillDeviceInfo(CDisplayDevice* device) = 0;
    virtual int ReadPictureValues(CDisplayDevice* device) = 0;
    virtual int ReadOtherSettings(CDisplayDevice* device) = 0;
    virtual int ReloadPictureSettings(CDisplayDevice* device) = 0;
    virtual int ReloadOtherSettings(CDisplayDevice* device) = 0;

    // First generation.
    virtual int ReadColorTemperatureAndGamma(CDisplayDevice* device) = 0;
    virtual int ReadWhiteBalance(CDisplayDevice* device) = 0;
    // The command's result: negative on failure.
    virtual int SelectColorTemperature(CDisplayDevice* device, int code) = 0;

    // Second generation.
    virtual int ReadColorMatching(CDisplayDevice* device) = 0;
    virtual int ReloadColorMatching(CDisplayDevice* device) = 0;
    virtual int ReadAllWhiteBalances(CDisplayDevice* device) = 0;
    virtual int ReadOnScreenDisplay(CDisplayDevice* device) = 0;
    virtual int ReadNoSignalImageFunction(CDisplayDevice* device) = 0;
    virtual int ReadLongLifeMode(CDisplayDevice* device) = 0;
    virtual int ReadPositionSize(CDisplayDevice* device) = 0;
};

// The one cache control of each generation; null until the cache manager registers them.
void SetGenerationCacheControls(CCacheControl* orvel, CCacheControl* pellar);
CCacheControl* GetOrvelCacheControl();
CCacheControl* GetPellarCacheControl();
