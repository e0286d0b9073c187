#pragma once
// The display commands that the calibration calculator sends, named and shaped as the
// generation's command control offers them. The calculator talks to the display only through
// this port; an adapter forwards each operation to the command control of the display's
// generation. Every operation sends synchronously and returns 0 or a negative result.

#include "model/whitebalancevalues.h"

class CDisplayDevice;

class ICalibrationDisplayPort {
public:
    virtual ~ICalibrationDisplayPort() = default;

    // First generation.
    virtual int GetVideoParameters(CDisplayDevice* device, int* brightness, int* contrast, int* sharpness,
                                   int* tint, int* colour) = 0;
    virtual int SetVideoParameters(CDisplayDevice* device, int brightness, int contrast, int sharpness,
                                   int tint, int colour, int sendOption) = 0;
    virtual int SetVideoParameters2(CDisplayDevice* device, int colourTemperature, int gammaCode,
                                    int blackLevel) = 0;
    virtual int SendColorTempRgb(CDisplayDevice* device, int colourTemperature, const WhiteBalanceValues& gains,
                                 const WhiteBalanceValues& offsets) = 0;
    virtual int SetGammaTable(CDisplayDevice* device, int gammaCode) = 0;

    // Second generation.
    virtual int SetBackLight(CDisplayDevice* device, int value) = 0;
    virtual int SetPattern(CDisplayDevice* device, int on, int r, int g, int b) = 0;  // 10-bit components
    virtual int SetGamma(CDisplayDevice* device, int gammaCode) = 0;
    virtual int SetColorTemperature(CDisplayDevice* device, int colourTemperature) = 0;
    virtual int SetRedDrive(CDisplayDevice* device, int value) = 0;
    virtual int SetGreenDrive(CDisplayDevice* device, int value) = 0;
    virtual int SetBlueDrive(CDisplayDevice* device, int value) = 0;
    virtual int SetRedCutoff(CDisplayDevice* device, int value) = 0;
    virtual int SetGreenCutoff(CDisplayDevice* device, int value) = 0;
    virtual int SetBlueCutoff(CDisplayDevice* device, int value) = 0;
};
