#include "sim/meter/simcalibrationdisplayport.h"

#include <algorithm>

int CSimCalibrationDisplayPort::Record(const std::string& operation, std::initializer_list<int> arguments)
{
    std::string line = operation;
    for (int argument : arguments) {
        line += ' ';
        line += std::to_string(argument);
    }
    m_commands.push_back(line);
    const auto failure = m_failures.find(operation);
    return failure == m_failures.end() ? 0 : failure->second;
}

size_t CSimCalibrationDisplayPort::CountOf(const std::string& operation) const
{
    return static_cast<size_t>(std::count_if(m_commands.begin(), m_commands.end(), [&](const std::string& line) {
        return line == operation || line.rfind(operation + " ", 0) == 0;
    }));
}

int CSimCalibrationDisplayPort::GetVideoParameters(CDisplayDevice*, int* brightness, int* contrast, int* sharpness,
                                                   int* tint, int* colour)
{
    if (const int failure = Record("GetVideoParameters", {}))
        return failure;
    m_video[0] = m_display.GetLuminanceControl();
    int* outs[5] = {brightness, contrast, sharpness, tint, colour};
    for (int i = 0; i < 5; ++i)
        if (outs[i])
            *outs[i] = m_video[i];
    return 0;
}

int CSimCalibrationDisplayPort::SetVideoParameters(CDisplayDevice*, int brightness, int contrast, int sharpness,
                                                   int tint, int colour, int sendOption)
{
    if (const int failure = Record("SetVideoParameters", {brightness, contrast, sharpness, tint, colour, sendOption}))
        return failure;
    const int values[5] = {brightness, contrast, sharpness, tint, colour};
    std::copy(std::begin(values), std::end(values), m_video);
    m_display.SetLuminanceControl(brightness);
    return 0;
}

int CSimCalibrationDisplayPort::SetVideoParameters2(CDisplayDevice*, int colourTemperature, int gammaCode,
                                                    int blackLevel)
{
    if (const int failure = Record("SetVideoParameters2", {colourTemperature, gammaCode, blackLevel}))
        return failure;
    m_display.SetColorTemperature(colourTemperature);
    m_display.SetGammaCode(gammaCode);
    return 0;
}

int CSimCalibrationDisplayPort::SendColorTempRgb(CDisplayDevice*, int colourTemperature,
                                                 const WhiteBalanceValues& gains, const WhiteBalanceValues& offsets)
{
    if (const int failure = Record("SendColorTempRgb", {colourTemperature, gains.R, gains.G, gains.B, offsets.R,
                                                        offsets.G, offsets.B}))
        return failure;
    // The first generation shows the colour temperature whose white balance is being written.
    m_display.SetWhiteBalance(colourTemperature, {gains.R, gains.G, gains.B}, {offsets.R, offsets.G, offsets.B});
    m_display.SetColorTemperature(colourTemperature);
    return 0;
}

int CSimCalibrationDisplayPort::SetGammaTable(CDisplayDevice*, int gammaCode)
{
    if (const int failure = Record("SetGammaTable", {gammaCode}))
        return failure;
    m_display.SetGammaCode(gammaCode);
    return 0;
}

int CSimCalibrationDisplayPort::SetBackLight(CDisplayDevice*, int value)
{
    if (const int failure = Record("SetBackLight", {value}))
        return failure;
    m_display.SetLuminanceControl(value);
    return 0;
}

int CSimCalibrationDisplayPort::SetPattern(CDisplayDevice*, int on, int r, int g, int b)
{
    if (const int failure = Record("SetPattern", {on, r, g, b}))
        return failure;
    m_display.SetPattern(on != 0, r, g, b);
    return 0;
}

int CSimCalibrationDisplayPort::SetGamma(CDisplayDevice*, int gammaCode)
{
    if (const int failure = Record("SetGamma", {gammaCode}))
        return failure;
    m_display.SetGammaCode(gammaCode);
    return 0;
}

int CSimCalibrationDisplayPort::SetColorTemperature(CDisplayDevice*, int colourTemperature)
{
    if (const int failure = Record("SetColorTemperature", {colourTemperature}))
        return failure;
    m_display.SetColorTemperature(colourTemperature);
    return 0;
}

int CSimCalibrationDisplayPort::SetRedDrive(CDisplayDevice*, int value)
{
    if (const int failure = Record("SetRedDrive", {value}))
        return failure;
    m_display.SetDrive(0, value);
    return 0;
}

int CSimCalibrationDisplayPort::SetGreenDrive(CDisplayDevice*, int value)
{
    if (const int failure = Record("SetGreenDrive", {value}))
        return failure;
    m_display.SetDrive(1, value);
    return 0;
}

int CSimCalibrationDisplayPort::SetBlueDrive(CDisplayDevice*, int value)
{
    if (const int failure = Record("SetBlueDrive", {value}))
        return failure;
    m_display.SetDrive(2, value);
    return 0;
}

int CSimCalibrationDisplayPort::SetRedCutoff(CDisplayDevice*, int value)
{
    if (const int failure = Record("SetRedCutoff", {value}))
        return failure;
    m_display.SetCutoff(0, value);
    return 0;
}

int CSimCalibrationDisplayPort::SetGreenCutoff(CDisplayDevice*, int value)
{
    if (const int failure = Record("SetGreenCutoff", {value}))
        return failure;
    m_display.SetCutoff(1, value);
    return 0;
}

int CSimCalibrationDisplayPort::SetBlueCutoff(CDisplayDevice*, int value)
{
    if (const int failure = Record("SetBlueCutoff", {value}))
        return failure;
    m_display.SetCutoff(2, value);
    return 0;
}
