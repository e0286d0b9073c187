/*
 * Stands between calibration logic and the program's command controllers, so that logic can depend
 * on the port interface alone. A call arrives with the target device, a controller is looked up
 * through the private accessors, and the outcome comes back as an int status or, for reads, also
 * through pointer arguments. The adapter holds no calibration state, just two optional controller
 * pointers, so the order of calls such as start, adjust and end is up to the caller.
 */
#pragma once
// The calibration's display commands on the command controls of the program: first-generation
// operations go to the first generation's controller, the others to the second generation's.
// Every command is sent synchronously through the display command manager. An operation the
// display's generation does not have answers E_NOTIMPL.

#include "model/calibrationdisplayport.h"

// Forward declarations are enough because the class holds and returns these types by pointer; code
// that includes this header is spared their definitions.
class CDisplayCommandControl;
class CDisplayCommandControlOrvelEx;
class CDisplayCommandControlPellarEx;

class CCalibrationDisplayPortAdapter final : public ICalibrationDisplayPort {
public:
    // Null controllers: the ones registered with the command manager at the time of each call.
    explicit CCalibrationDisplayPortAdapter(CDisplayCommandControlOrvelEx* orvel = nullptr,
                                            CDisplayCommandControlPellarEx* pellar = nullptr)
        : m_orvel(orvel), m_pellar(pellar)
    {
    }

    int GetVideoParameters(CDisplayDevice* device, int* brightness, int* contrast, int* sharpness, int* tint,
                           int* colour) override;
    int SetVideoParameters(CDisplayDevice* device, int brightness, int contrast, int sharpness, int tint, int colour,
                           int sendOption) override;
    int SetVideoParameters2(CDisplayDevice* device, int colourTemperature, int gammaCode, int blackLevel) override;
    int SendColorTempRgb(CDisplayDevice* device, int colourTemperature, const WhiteBalanceValues& gains,
                         const WhiteBalanceValues& offsets) override;
    int SetGammaTable(CDisplayDevice* device, int gammaCode) override;
    int GetVideoParameters2(CDisplayDevice* device, int* colourTemperature, int* gammaCode, int* blackLevel) override;
    // The pointer carries no length, so count has to match the number of 16-bit entries readable
    // at values.
    int SendGammaTableData(CDisplayDevice* device, uint16_t position, uint16_t count, const uint16_t* values) override;
    int GetColorTempRgb(CDisplayDevice* device, WhiteBalanceValues* gains, WhiteBalanceValues* offsets) override;
    int PutBackVideoParameters2(CDisplayDevice* device, int colourTemperature, int gammaByte, int blackLevel) override;
    int StartCalibration(CDisplayDevice* device) override;
    int EndCalibration(CDisplayDevice* device) override;
    int SendCommand(CDisplayDevice* device, const std::vector<uint8_t>& request) override;
    void LogCommandResult(CDisplayDevice* device, const std::vector<uint8_t>& request, int result) override;
    int SetBackLight(CDisplayDevice* device, int value) override;
    int SetPattern(CDisplayDevice* device, int on, int r, int g, int b) override;
    int SetGamma(CDisplayDevice* device, int gammaCode) override;
    int SetColorTemperature(CDisplayDevice* device, int colourTemperature) override;
    int SetRedDrive(CDisplayDevice* device, int value) override;
    int SetGreenDrive(CDisplayDevice* device, int value) override;
    int SetBlueDrive(CDisplayDevice* device, int value) override;
    int SetRedCutoff(CDisplayDevice* device, int value) override;
    int SetGreenCutoff(CDisplayDevice* device, int value) override;
    int SetBlueCutoff(CDisplayDevice* device, int value) override;
    int GetWhiteBalance(CDisplayDevice* device, WhiteBalanceValues* drives, WhiteBalanceValues* cutoffs) override;
    int SetQXRBeginEnd(CDisplayDevice* device, int begin) override;
    int SuspendDisturbingFeatures(CDisplayDevice* device, int* switched) override;
    // Answers bool, unlike the int methods around it: an E_NOTIMPL returned here would convert to
    // true, so no error code can pass through it.
    bool AskShownBeforeMeasurement(CDisplayDevice* device) override;
    // Takes nothing but the device, and the class has no member recording what was switched off,
    // so the caller cannot expect this object to remember it.
    int RestoreDisturbingFeatures(CDisplayDevice* device) override;
    int SetTestPattern(CDisplayDevice* device, int on, int pattern, float level) override;
    int GetPictureMode(CDisplayDevice* device, int* pictureMode) override;
    int SetPictureMode(CDisplayDevice* device, int pictureMode) override;
    int SetInput(CDisplayDevice* device, int inputCode, int readBack) override;
    int GetGamma(CDisplayDevice* device, int* gammaCode) override;
    int GetColorTemperature(CDisplayDevice* device, int* colourTemperature) override;
    int SetLocalDimming(CDisplayDevice* device, int on) override;
    int GetLocalDimming(CDisplayDevice* device, int* on) override;
    int SetOnScreenDisplay(CDisplayDevice* device, int value) override;
    int GetBackLight(CDisplayDevice* device, int* value) override;
    int ClearOnScreenDisplay(CDisplayDevice* device) override;
    // The request is a mutable reference, unlike in SendCommand, so the caller's own frame can be
    // altered and should be passed on after this call, not before.
    int AddressCommand(CDisplayDevice* device, std::vector<uint8_t>& request) override;

private:
    CDisplayCommandControlOrvelEx* Orvel() const;
    CDisplayCommandControlPellarEx* Pellar() const;
    // The controller of the current model's generation.
    CDisplayCommandControl* Current() const;

    // Not owned: the class declares no destructor and deletes neither, so controllers passed in
    // must outlive the adapter.
    CDisplayCommandControlOrvelEx* m_orvel;
    CDisplayCommandControlPellarEx* m_pellar;
};
