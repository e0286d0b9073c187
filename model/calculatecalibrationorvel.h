#pragma once
// The calibration calculator of first-generation displays: patches are painted by the PC in its
// colour windows, the luminance control is the brightness video parameter, the gamma tables hold
// 1024 big-endian entries and the white balance is a gain and an offset per channel.

#include <array>
#include <optional>
#include <utility>

#include "model/calculatecalibration.h"

class CCalculateCalibrationOrvel : public CCalculateCalibration {
public:
    using CCalculateCalibration::CCalculateCalibration;

    static constexpr int kTableEntries = 1024;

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
    int SendSGammaRed(double* share) override;
    int SendSGammaGreen(double* share) override;
    int SendSGammaBlue(double* share) override;
    int SendDicomRed(double* share) override;
    int SendDicomGreen(double* share) override;
    int SendDicomBlue(double* share) override;
    int WriteWhiteBalance(int colorTemperatureMask, double* share) override;
    int WriteUserWhiteBalance(int sourceCode, int destinationCode) override;
    int ComputeGammaAxis(int kind, double* axis) override;
    int ScaleTo12Bit(const double* in, double* out) override;
    // The table of a gamma (1 native, 4 2.2, 8 2.4, 7 S) and channel ('r', 'g', 'b') between its start
    // and end frames in 24 pieces; the first failing piece ends the pieces, the end frame still goes.
    int SendGammaTable(int gammaCode, char channel, const uint16_t* table, double* share) override;

protected:
    // Native colour temperature and gamma, neutral video parameters and white balance, then the
    // calibration mode; a failed calibration mode is ended again.
    int PrepareDisplay() override;
    // The video parameters 2 sent again as they are, and the calibration mode ended; every step
    // runs, the first failure is the result.
    int RestoreDisplay() override;
    int BeginLuminanceControl() override;
    int SetLuminanceControl(int value) override;
    void ResetLuminanceAfterFailure() override;

private:
    // Gains (truncated) and offsets of target t.
    void TargetValues(int t, WhiteBalanceValues& gains, WhiteBalanceValues& offsets) const;
    // Adjusts the white of target t, sent under the colour-temperature code.
    int AdjustTarget(int t, int code);

    // Puts back what the preparation sent, as the display showed it before; a step that fails is
    // named.
    void PutBackSetUp();
    // A failed preparation: what it sent goes back (and the calibration mode ends when it was
    // sent); the result passes through.
    int Abandon(int result, bool calibrationSent);

    int m_video[5] = {0, 0, 0, 0, 0};  // brightness, contrast, sharpness, tint, colour
    // What the preparation changes, as the display showed it just before (empty when it did not
    // answer), and whether the preparation sent its own value: video parameters 2 (colour
    // temperature, gamma byte, black level), the video parameters, and the native colour
    // temperature's gains and offsets.
    std::optional<std::array<int, 3>> m_shownVideo2;
    std::optional<std::array<int, 5>> m_shownVideo;
    std::optional<std::pair<WhiteBalanceValues, WhiteBalanceValues>> m_shownNative;
    int m_setUpSent = 0;  // how many of the three were sent
    // The local dimming before the run (the calibration switch's state), put back at its end.
    std::optional<int> m_localDimming;
};
