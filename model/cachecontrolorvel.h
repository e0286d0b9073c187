#pragma once
// The read-through cache of the binary command set (model types 1-3 and 33, 34): fills or
// refreshes one group of a COrvelDisplayDevice's values through the first-generation command
// control.

#include "model/cachecontrol.h"

#include <optional>

class COrvelDisplayDevice;

class CCacheControlOrvel : public CCacheControl {
public:
    CDisplayCommandControl* GetCommandControl() const override;

    int ReadPictureValues(CDisplayDevice* device) override;
    int ReadColorTemperatureAndGamma(CDisplayDevice* device) override;
    int ReadWhiteBalance(CDisplayDevice* device) override;
    int ReadColorTempRgb(CDisplayDevice* device);
    bool ReadColorGain(CDisplayDevice* device, int force);
    bool ReadColorGainAndCutoff(CDisplayDevice* device, int force);
    int ReadOtherSettings(CDisplayDevice* device) override;
    int ReadSoundSettings(CDisplayDevice* device);
    int ReadLockSettings(CDisplayDevice* device);
    int ReloadPictureSettings(CDisplayDevice* device) override;
    int ReloadOtherSettings(CDisplayDevice* device) override;
    int SelectColorTemperature(CDisplayDevice* device, int code) override;

    // Second-generation groups: nothing to read here.
    int ReadColorMatching(CDisplayDevice*) override { return 0; }
    int ReloadColorMatching(CDisplayDevice*) override { return 0; }
    int ReadAllWhiteBalances(CDisplayDevice*) override { return 0; }
    int ReadOnScreenDisplay(CDisplayDevice*) override { return 0; }
    int ReadNoSignalImageFunction(CDisplayDevice*) override { return 0; }
    int ReadLongLifeMode(CDisplayDevice*) override { return 0; }
    int ReadPositionSize(CDisplayDevice*) override { return 0; }

private:
    // The device as a first-generation device together with the command control; false when
    // either is missing.
    bool Resolve(CDisplayDevice* device, COrvelDisplayDevice*& orvel, CDisplayCommandControl*& control) const;
    bool QueryVideoParameters(COrvelDisplayDevice* device, CDisplayCommandControl* control);
    bool QueryVideoParameters2(COrvelDisplayDevice* device, CDisplayCommandControl* control);
    // The gamma a switch of the colour temperature (types 1-3) carries: the byte the display
    // reported in this read, in the input and picture mode it shows, else the one held.
    std::optional<int> SwitchGamma(COrvelDisplayDevice* device) const;
    bool QueryColorTempRgb(COrvelDisplayDevice* device, CDisplayCommandControl* control);
    bool QueryColorCutoff(COrvelDisplayDevice* device, CDisplayCommandControl* control);
    bool QueryAudioParameters(COrvelDisplayDevice* device, CDisplayCommandControl* control);
    bool QueryUserInputControl(COrvelDisplayDevice* device, CDisplayCommandControl* control);
    bool QueryTiling(COrvelDisplayDevice* device, CDisplayCommandControl* control);
    using Query = bool (CCacheControlOrvel::*)(COrvelDisplayDevice*, CDisplayCommandControl*);
    // 1 when either value was unknown and the query stored both, else 0.
    int ReadPairWhenUnknown(CDisplayDevice* device, std::optional<int> (COrvelDisplayDevice::*first)() const,
                            std::optional<int> (COrvelDisplayDevice::*second)() const, Query query);
};
