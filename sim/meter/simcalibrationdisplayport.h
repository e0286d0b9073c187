#pragma once
// The calibration's display commands carried out on a SimPhotometricDisplay. Every command is
// recorded as a line ("SetBackLight 70"); a command can be made to fail with a given result.

#include <map>
#include <string>
#include <vector>

#include "model/calibrationdisplayport.h"
#include "sim/simphotometricdisplay.h"

class CSimCalibrationDisplayPort : public ICalibrationDisplayPort {
public:
    explicit CSimCalibrationDisplayPort(SimPhotometricDisplay& display) : m_display(display) {}

    int GetVideoParameters(CDisplayDevice* device, int* brightness, int* contrast, int* sharpness, int* tint,
                           int* colour) override;
    int SetVideoParameters(CDisplayDevice* device, int brightness, int contrast, int sharpness, int tint, int colour,
                           int sendOption) override;
    int SetVideoParameters2(CDisplayDevice* device, int colourTemperature, int gammaCode, int blackLevel) override;
    int SendColorTempRgb(CDisplayDevice* device, int colourTemperature, const WhiteBalanceValues& gains,
                         const WhiteBalanceValues& offsets) override;
    int SetGammaTable(CDisplayDevice* device, int gammaCode) override;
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

    // The operation (by name) answers `result` from now on, without reaching the display.
    void FailOperation(const std::string& operation, int result) { m_failures[operation] = result; }
    const std::vector<std::string>& Commands() const { return m_commands; }
    size_t CountOf(const std::string& operation) const;
    void ClearCommands() { m_commands.clear(); }

private:
    // Records the command; the failure result of the operation, or 0 to go on.
    int Record(const std::string& operation, std::initializer_list<int> arguments);

    SimPhotometricDisplay& m_display;
    int m_video[5] = {50, 50, 50, 50, 50};
    std::map<std::string, int> m_failures;
    std::vector<std::string> m_commands;
};
