#pragma once
// The read-through cache of the text command set (every model type but 1-3, 33 and 34): fills or
// refreshes one group of a CPellarDisplayDevice's values through the second-generation command
// control. Readers that switch the display (colour temperature, colour-management function,
// input-change mode, eco mode, on-screen display) put it back as they found it.

#include "model/cachecontrol.h"
#include "platform/hresult.h"

class CPellarDisplayDevice;

// Also the eco reader the second-generation controller looks for before it switches the
// disturbing features off.
class CCacheControlPellar : public CCacheControl {
public:
    CDisplayCommandControl* GetCommandControl() const override;

    int ReadPictureValues(CDisplayDevice* device) override;
    int ReadColorTemperature(CDisplayDevice* device);
    int ReadWhiteBalance(CDisplayDevice* device) override;
    int ReadAllWhiteBalances(CDisplayDevice* device) override;
    int ReadColorMatching(CDisplayDevice* device) override;
    int ReadSegmentColorValues(CDisplayDevice* device);
    // functionJustAsked: the colour-matching function held was just asked of the display.
    int ReadSegmentColorValues(CDisplayDevice* device, bool functionJustAsked);
    int ReadColorMatchingValues(CDisplayDevice* device);
    int ReadOtherSettings(CDisplayDevice* device) override;
    int ReadBackupInputSettings(CDisplayDevice* device);
    int ReadEcoSettings(CDisplayDevice* device) override;
    int ReadDateAndTime(CDisplayDevice* device);
    int ReadPositionSize(CDisplayDevice* device) override;
    int ReadOnScreenDisplay(CDisplayDevice* device) override;
    int ReadNoSignalImageFunction(CDisplayDevice* device) override;
    int ReadLongLifeMode(CDisplayDevice* device) override;
    int ReloadPictureSettings(CDisplayDevice* device) override;
    int ReloadColorMatching(CDisplayDevice* device) override;
    int ReloadOtherSettings(CDisplayDevice* device) override;
    int ReloadBackupInputSettings(CDisplayDevice* device);
    int ReloadEcoSettings(CDisplayDevice* device);
    int ReloadPositionSize(CDisplayDevice* device);

    // First-generation groups: nothing to read here.
    int ReadColorTemperatureAndGamma(CDisplayDevice*) override { return 0; }
    int SelectColorTemperature(CDisplayDevice*, int) override { return E_NOTIMPL; }

private:
    bool Resolve(CDisplayDevice* device, CPellarDisplayDevice*& pellar, CDisplayCommandControl*& control) const;
};
