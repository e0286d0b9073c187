#pragma once
// The calibration calculator of second-generation displays: patches come from the display's own
// pattern generator, the luminance control is the backlight, the gamma tables hold 1025 or 256
// plain entries and the white balance is a drive and a cutoff per channel, with two user presets.

#include <optional>
#include <vector>

#include "model/calculatecalibration.h"
#include "model/displaydevicemanager.h"

class CCalculateCalibrationPellar : public CCalculateCalibration {
public:
    using CCalculateCalibration::CCalculateCalibration;

    int Attach(IColorPanelWindows* windows, CCalibrationSensorControl* meter) override;
    int Finish() override;
    int AdjustLuminance(double targetLuminance, double* share, int tolerancePercent) override;
    int BuildGammaTables() override;
    int ComputeWhiteBalanceTables() override;
    int SendGamma20Red(double* share) override;
    int SendGamma20Green(double* share) override;
    int SendGamma20Blue(double* share) override;
    int SendGamma22Red(double* share) override;
    int SendGamma22Green(double* share) override;
    int SendGamma22Blue(double* share) override;
    int SendGamma24Red(double* share) override;
    int SendGamma24Green(double* share) override;
    int SendGamma24Blue(double* share) override;
    int SendGamma26Red(double* share) override;
    int SendGamma26Green(double* share) override;
    int SendGamma26Blue(double* share) override;
    int SendDicomRed(double* share) override;
    int SendDicomGreen(double* share) override;
    int SendDicomBlue(double* share) override;
    int WriteWhiteBalance(int colorTemperatureMask, double* share) override;
    int WriteUserPreset(int code) override;
    int ComputeGammaAxis(int kind, double* axis) override;
    int ScaleTo12Bit(const double* in, double* out) override;
    int StepWhiteBalance(int code, WhiteBalanceValues& drives, WhiteBalanceValues& cutoffs) override;

    // Steps the drives by the code of CompareWithTargetAtLimits: 0, -4 when a drive would go
    // below 0 (the later channels unchanged), -10 for a bad mask.
    int StepDrives(int code, WhiteBalanceValues& drives);

    // Entries per gamma table and the table's input scale for the current model type.
    static int TableEntries();
    static double InputScale();

    // Sends the table through the open gamma-table write mode in pieces of 16 values: 0 and nothing
    // sent while no mode is open, -1 for another gamma than the open one.
    int SendGammaTable(int gammaCode, char channel, const uint16_t* table, double* share) override;
    // Opens the display's gamma-table write mode for the gamma: -700 while one is open.
    int OpenGammaTableWrite(int gammaCode);
    // Closes the mode when it is open for this gamma; 0 when it is not.
    int CloseGammaTableWrite(int gammaCode);
    // The backlight and colour temperature defaults of the display's picture mode, and with gamma
    // its gamma default (model groups 1 and 4; a default the table lacks is not sent).
    int RestoreAdjustmentPictureDefaults(bool withGamma);
    // The factory default picture values by picture mode (the device manager's table).
    void SetDefaultPictureValues(const CDisplayDeviceManager::DefaultPictureTable* table)
    {
        m_defaults = table;
    }

    // 10-bit levels the pattern generator shows, one per ramp level.
    const int* GetLevels10() const { return m_levels10; }
    // Gamma code whose table-write mode is open on the display, -1 when none.
    int GetOpenGammaCode() const { return m_openGammaCode; }
    void SetOpenGammaCode(int code) { m_openGammaCode = code; }

protected:
    int SetLuminanceControl(int value) override;
    int ShowRampPatch(int ramp, int level) override;
    double RampShare(int ramp) const override;
    int ReferenceTargetIndex() const override { return 6; }
    // The calibration state: measurement session, disturbing features off, calibration mode,
    // white test pattern, native colour temperature and gamma, neutral drives and cutoffs, local
    // dimming off. A failure undoes what was sent and returns the command's result.
    int PrepareDisplay() override;
    // Restores what the user had; every step runs and the first failure is the result.
    int RestoreDisplay() override;

    // Puts the values the run set up back as the display showed them (those it sent, in the
    // picture mode it measures in); a step that fails is named. inMeasuringMode: the display
    // still shows that picture mode, so it is not selected first.
    void PutBackSetUp(bool inMeasuringMode);

    int m_levels10[kRampLevels] = {};
    int m_openGammaCode = -1;
    int m_featuresSwitched = 0;  // Attach switched off features that Finish must restore
    // The display showed calibration mode on as Attach began: the run neither starts nor ends it.
    bool m_calibrationShown = false;
    std::optional<int> m_localDimming;  // the display's local dimming before Attach, when known
    std::optional<int> m_shownInput;    // the input the display reported before Attach, when it answered
    const CDisplayDeviceManager::DefaultPictureTable* m_defaults = nullptr;
    // What the run sets up in the picture mode it measures in, as the display showed it before
    // (asked just before the run changes it; empty when the display did not answer), and whether
    // the run sent its own value.
    struct SetUpValue {
        std::optional<int> shown;
        bool sent = false;
    };
    int m_measuringPictureMode = -1;  // the picture mode the run selected to measure in; -1 none
    SetUpValue m_colourTemperature;
    SetUpValue m_gamma;
    SetUpValue m_backlight;
    // The native colour temperature's drives and cutoffs.
    std::optional<std::pair<WhiteBalanceValues, WhiteBalanceValues>> m_nativeWhiteBalance;
    bool m_nativeWhiteBalanceSent = false;

private:
    // Undoes a failed Attach as far as it got.
    int AbandonAttach(int result, bool calibrationSent, bool patternSent);
    // VWB:GMS with the state, addressed; a failure is logged.
    int SendGammaTableState(const char* state);
    // Addresses, sends and on failure logs one text frame.
    int SendTextFrame(std::vector<uint8_t> frame);
    void SendValues(const WhiteBalanceValues& drives, const WhiteBalanceValues& cutoffs);
    void SendDrives(const WhiteBalanceValues& drives);
    // Records of one set of computed values, truncated and clamped to their ranges.
    static void ToRecords(const double (&drives)[3], const int (&cutoffs)[3], WhiteBalanceValues& driveRecord,
                          WhiteBalanceValues& cutoffRecord);
};
