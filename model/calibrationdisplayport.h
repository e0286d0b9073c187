#pragma once
// The display commands that the calibration calculator sends, named and shaped as the
// generation's command control offers them. The calculator talks to the display only through
// this port; an adapter forwards each operation to the command control of the display's
// generation. Every operation sends synchronously and returns 0 or a negative result.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/whitebalancevalues.h"

class CDisplayDevice;
class ICalibrationDisplayPort;

// The local dimming to put back after a measurement switched it off: what the display reports
// (then kept in the device model), else the state the device model knows, else none.
std::optional<int> FormerLocalDimming(ICalibrationDisplayPort& port, CDisplayDevice* device);

// First generation: local dimming rides on the calibration switch, so ending calibration switches
// it on. `former` is the state the device model held before the calibration was started (1 while
// calibrating, local dimming off; recorded by the commands that went through, as the display
// cannot be asked). Calibration is ended; where the user had local dimming off, calibration is
// started again, as the page's "Off" does. The first failure is the result.
int EndCalibrationKeepingLocalDimming(ICalibrationDisplayPort& port, CDisplayDevice* device,
                                      std::optional<int> former);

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
    // Colour temperature, gamma code and black level (video parameters 2).
    virtual int GetVideoParameters2(CDisplayDevice* device, int* colourTemperature, int* gammaCode,
                                    int* blackLevel) = 0;
    // One piece of a gamma table: count 16-bit values from the table position, sent as they are.
    virtual int SendGammaTableData(CDisplayDevice* device, uint16_t position, uint16_t count,
                                   const uint16_t* values) = 0;
    // The gains and offsets of the colour temperature the display shows; ports without the
    // question refuse.
    virtual int GetColorTempRgb(CDisplayDevice* /*device*/, WhiteBalanceValues* /*gains*/,
                                WhiteBalanceValues* /*offsets*/)
    {
        return -1;
    }
    // Video parameters 2 as the display reported them: the gamma byte goes out as it came, also
    // one the program does not list.
    virtual int PutBackVideoParameters2(CDisplayDevice* device, int colourTemperature, int gammaByte, int blackLevel)
    {
        return SetVideoParameters2(device, colourTemperature, gammaByte, blackLevel);
    }

    // Both generations: the display's calibration mode on and off.
    virtual int StartCalibration(CDisplayDevice* device) = 0;
    virtual int EndCalibration(CDisplayDevice* device) = 0;
    // A ready frame sent synchronously through the display command manager; 0 or its negative
    // result. The caller logs a failure itself.
    virtual int SendCommand(CDisplayDevice* device, const std::vector<uint8_t>& request) = 0;
    // One failed command's line in the command-result log.
    virtual void LogCommandResult(CDisplayDevice* device, const std::vector<uint8_t>& request, int result) = 0;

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
    // The drives and cutoffs of the colour temperature the display shows; ports without the
    // questions refuse.
    virtual int GetWhiteBalance(CDisplayDevice* /*device*/, WhiteBalanceValues* /*drives*/,
                                WhiteBalanceValues* /*cutoffs*/)
    {
        return -1;
    }
    // The begin (1) and end (0) marker around a measurement session.
    virtual int SetQXRBeginEnd(CDisplayDevice* device, int begin) = 0;
    // Switches off the features that disturb measurement; *switched tells whether any was on.
    virtual int SuspendDisturbingFeatures(CDisplayDevice* device, int* switched) = 0;
    // Asked before the suspend: the display's eco mode and on-screen display, held as it shows
    // them, and whether it shows calibration mode on (the run then neither starts nor ends it).
    // A port without the questions asks nothing.
    virtual bool AskShownBeforeMeasurement(CDisplayDevice* /*device*/) { return false; }
    virtual int RestoreDisturbingFeatures(CDisplayDevice* device) = 0;
    // A full-field pattern (code 1 and 16 black, 2 white, 3-8 colours) at a level 0..1, or none.
    virtual int SetTestPattern(CDisplayDevice* device, int on, int pattern, float level) = 0;
    virtual int GetPictureMode(CDisplayDevice* device, int* pictureMode) = 0;
    virtual int SetPictureMode(CDisplayDevice* device, int pictureMode) = 0;
    // readBack 1: the picture mode is read back into the device model after the input change.
    virtual int SetInput(CDisplayDevice* device, int inputCode, int readBack) = 0;
    virtual int GetGamma(CDisplayDevice* device, int* gammaCode) = 0;
    virtual int GetColorTemperature(CDisplayDevice* device, int* colourTemperature) = 0;
    virtual int SetLocalDimming(CDisplayDevice* device, int on) = 0;
    // The local-dimming switch as the display reports it; ports without the query refuse.
    virtual int GetLocalDimming(CDisplayDevice* /*device*/, int* /*on*/) { return -1; }
    virtual int SetOnScreenDisplay(CDisplayDevice* device, int value) = 0;
    // The calibration page's measurements: the backlight read before it is changed, and the
    // on-screen display cleared so that the meter sees only the pattern.
    virtual int GetBackLight(CDisplayDevice* device, int* value) = 0;
    virtual int ClearOnScreenDisplay(CDisplayDevice* device) = 0;
    // Inserts the display-ID prefix into a text frame when the display's ID is 1 or more.
    virtual int AddressCommand(CDisplayDevice* device, std::vector<uint8_t>& request) = 0;
};
