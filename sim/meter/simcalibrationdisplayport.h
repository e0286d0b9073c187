#pragma once
// The calibration's display commands carried out on a SimPhotometricDisplay. Every command is
// recorded as a line ("SetBackLight 70"; a sent frame as "SendCommand VWB:GMS1" or, binary, its
// code and data in hex, "SendCommand E0 46 06 01 72"); a command can be made to fail with a given
// result, from its first call or after a number of good ones. Gamma tables sent between their
// start and end frames are loaded into the display when the end frame arrives.

#include <cstdint>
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
    int GetVideoParameters2(CDisplayDevice* device, int* colourTemperature, int* gammaCode, int* blackLevel) override;
    int SendGammaTableData(CDisplayDevice* device, uint16_t position, uint16_t count, const uint16_t* values) override;
    int StartCalibration(CDisplayDevice* device) override;
    int EndCalibration(CDisplayDevice* device) override;
    int SendCommand(CDisplayDevice* device, const std::vector<uint8_t>& request) override;
    void LogCommandResult(CDisplayDevice* device, const std::vector<uint8_t>& request, int result) override;
    int SetQXRBeginEnd(CDisplayDevice* device, int begin) override;
    int SuspendDisturbingFeatures(CDisplayDevice* device, int* switched) override;
    int RestoreDisturbingFeatures(CDisplayDevice* device) override;
    int SetTestPattern(CDisplayDevice* device, int on, int pattern, float level) override;
    int GetPictureMode(CDisplayDevice* device, int* pictureMode) override;
    int SetPictureMode(CDisplayDevice* device, int pictureMode) override;
    int SetInput(CDisplayDevice* device, int inputCode, int readBack) override;
    int GetGamma(CDisplayDevice* device, int* gammaCode) override;
    int GetColorTemperature(CDisplayDevice* device, int* colourTemperature) override;
    int SetLocalDimming(CDisplayDevice* device, int on) override;
    int SetOnScreenDisplay(CDisplayDevice* device, int value) override;
    int GetBackLight(CDisplayDevice* device, int* value) override;
    int ClearOnScreenDisplay(CDisplayDevice* device) override;
    int AddressCommand(CDisplayDevice* device, std::vector<uint8_t>& request) override;

    // The operation (by name) answers `result` from now on, without reaching the display.
    // The operation, or one exact command line, answers `result` after `successes` good calls.
    void FailOperation(const std::string& operation, int result, int successes = 0)
    {
        m_failures[operation] = {result, successes};
    }
    void ClearFailures() { m_failures.clear(); }
    // Frames given to SendCommand and to LogCommandResult, in order.
    const std::vector<std::vector<uint8_t>>& SentFrames() const { return m_sent; }
    const std::vector<std::vector<uint8_t>>& LoggedFrames() const { return m_logged; }
    void SetPictureModeValue(int mode) { m_pictureMode = mode; }
    // What SuspendDisturbingFeatures reports as switched.
    void SetFeaturesOn(int on) { m_featuresOn = on; }
    int CalibrationMode() const { return m_calibrationMode; }
    // The text of a sent frame, or its code and data in hex.
    static std::string DescribeFrame(const std::vector<uint8_t>& frame);
    const std::vector<std::string>& Commands() const { return m_commands; }
    size_t CountOf(const std::string& operation) const;
    void ClearCommands() { m_commands.clear(); }

private:
    // Records the command; the failure result of the operation, or 0 to go on.
    int Record(const std::string& operation, std::initializer_list<int> arguments);
    int RecordLine(const std::string& operation, const std::string& line);
    void ReceiveTableFrame(const std::vector<uint8_t>& frame);

    struct Failure {
        int result = 0;
        int successes = 0;
    };
    // A table being received: gamma code, and entries per channel.
    struct TableTransfer {
        int gammaCode = -1;
        int channel = -1;  // first generation: the one channel of the transfer
        std::vector<uint16_t> entries[3];
    };

    SimPhotometricDisplay& m_display;
    int m_video[5] = {50, 50, 50, 50, 50};
    std::map<std::string, Failure> m_failures;
    std::vector<std::string> m_commands;
    std::vector<std::vector<uint8_t>> m_sent;
    std::vector<std::vector<uint8_t>> m_logged;
    int m_blackLevel = 50;
    int m_pictureMode = 0;
    int m_featuresOn = 1;
    int m_calibrationMode = 0;
    bool m_receiving = false;
    TableTransfer m_table;
};
