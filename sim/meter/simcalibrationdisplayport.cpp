/*
 * Carries out calibration commands on a simulated display. A command first becomes a line in
 * m_commands and is checked against the planned failures, and only then changes the display or the
 * port's own state, so a failed command is recorded but has no effect. LogCommandResult and
 * AddressCommand stand outside that check. Gamma tables pass through m_receiving and m_table: a
 * start frame opens the transfer, data fills the entries, and the end frame loads them into the
 * display. The device argument matters only to AddressCommand.
 */
#include "sim/meter/simcalibrationdisplayport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "control/textframe.h"
#include "model/displaydevice.h"

// Joins name and arguments with single spaces, as in "SetPattern 1 255 0 0". A failure planned for
// one exact call has to be spelled the same way.
int CSimCalibrationDisplayPort::Record(const std::string& operation, std::initializer_list<int> arguments)
{
    std::string line = operation;
    for (int argument : arguments) {
        line += ' ';
        line += std::to_string(argument);
    }
    return RecordLine(operation, line);
}

// Records first, so failed calls show up in Commands too. A failure planned for the exact line
// wins over one for the operation name, and then the name's entry is neither consulted nor counted
// down.
int CSimCalibrationDisplayPort::RecordLine(const std::string& operation, const std::string& line)
{
    m_commands.push_back(line);
    auto failure = m_failures.find(line);
    if (failure == m_failures.end())
        failure = m_failures.find(operation);
    if (failure == m_failures.end())
        return 0;
    // With successes at 2, the first two matching calls return 0 and bring it to 0; the third and
    // later ones return the planned result. The entry stays until it is replaced or ClearFailures
    // is called.
    if (failure->second.successes > 0) {
        --failure->second.successes;
        return 0;
    }
    return failure->second.result;
}

size_t CSimCalibrationDisplayPort::CountOf(const std::string& operation) const
{
    // The added space keeps "SetGamma" from counting "SetGammaTable 3", while the equality test
    // catches commands without arguments. Calls that were made to fail count as well.
    return static_cast<size_t>(std::count_if(m_commands.begin(), m_commands.end(), [&](const std::string& line) {
        return line == operation || line.rfind(operation + " ", 0) == 0;
    }));
}

int CSimCalibrationDisplayPort::GetVideoParameters(CDisplayDevice*, int* brightness, int* contrast, int* sharpness,
                                                   int* tint, int* colour)
{
    if (const int failure = Record("GetVideoParameters", {}))
        return failure;
    // Brightness is read afresh because SetBackLight moves the display's luminance control without
    // touching m_video. The other four are the values last set, or 50 at the start.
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
    // The order must match outs in GetVideoParameters, which reads m_video back by index.
    // sendOption goes only into the recorded line.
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
    // The recorded line gives the colour temperature, then the gains, then the offsets, each as R,
    // G, B.
    if (const int failure = Record("SendColorTempRgb", {colourTemperature, gains.R, gains.G, gains.B, offsets.R,
                                                        offsets.G, offsets.B}))
        return failure;
    // The first generation shows the colour temperature whose white balance is being written.
    m_display.SetWhiteBalance(colourTemperature, {gains.R, gains.G, gains.B}, {offsets.R, offsets.G, offsets.B});
    m_display.SetColorTemperature(colourTemperature);
    return 0;
}

// Has the same effect on the display as SetGamma, but is recorded under its own name, so each can
// be counted or made to fail separately.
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
    // This is the control that SetVideoParameters sets as brightness, so the later of the two
    // calls wins.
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
    // Drives and cutoffs number the channels 0 red, 1 green, 2 blue, the order ReceiveTableFrame
    // also uses for the letters r, g, b.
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

int CSimCalibrationDisplayPort::GetVideoParameters2(CDisplayDevice*, int* colourTemperature, int* gammaCode,
                                                    int* blackLevel)
{
    if (const int failure = Record("GetVideoParameters2", {}))
        return failure;
    if (colourTemperature)
        *colourTemperature = m_display.GetColorTemperature();
    if (gammaCode)
        *gammaCode = m_display.GetGammaCode();
    if (blackLevel)
        *blackLevel = m_blackLevel;
    return 0;
}

int CSimCalibrationDisplayPort::SendGammaTableData(CDisplayDevice*, uint16_t position, uint16_t count,
                                                   const uint16_t* values)
{
    // Only position and count are recorded; the values themselves don't appear in the command
    // line.
    if (const int failure = Record("SendGammaTableData", {position, count}))
        return failure;
    // Data is accepted but dropped when no transfer is open, or when the transfer names no single
    // channel. A transfer begun by "VWB:GMS1" leaves channel at -1 and takes its data from
    // "VWB:GMD" frames instead.
    if (!m_receiving || m_table.channel < 0 || !values)
        return 0;
    std::vector<uint16_t>& entries = m_table.entries[m_table.channel];
    // The table only grows, so blocks may come in any order and a gap holds zeros. Position 256
    // with count 256 makes it at least 512 entries long.
    if (entries.size() < static_cast<size_t>(position) + count)
        entries.resize(static_cast<size_t>(position) + count);
    // The entries travel in big-endian byte order.
    for (int i = 0; i < count; ++i) {
        uint8_t bytes[2];
        std::memcpy(bytes, &values[i], 2);
        // Works on the bytes as they lie in memory, so the result is the same on any host: 0x01
        // followed by 0x2C gives 300.
        entries[static_cast<size_t>(position + i)] = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    }
    return 0;
}

int CSimCalibrationDisplayPort::StartCalibration(CDisplayDevice*)
{
    if (const int failure = Record("StartCalibration", {}))
        return failure;
    // The mode is only kept for CalibrationMode; the other commands work the same with or without
    // it.
    m_calibrationMode = 1;
    return 0;
}

int CSimCalibrationDisplayPort::EndCalibration(CDisplayDevice*)
{
    if (const int failure = Record("EndCalibration", {}))
        return failure;
    m_calibrationMode = 0;
    return 0;
}

// A text frame starts with 0x02 and yields what stands before 0x03, or before the end if there is
// none. A binary frame of 13 bytes yields bytes 7 to 11; one of 8 bytes or fewer yields an empty
// text.
std::string CSimCalibrationDisplayPort::DescribeFrame(const std::vector<uint8_t>& frame)
{
    if (!frame.empty() && frame.front() == 0x02) {
        std::string text;
        for (size_t i = 1; i < frame.size() && frame[i] != 0x03; ++i)
            text += static_cast<char>(frame[i]);
        return text;
    }
    // Binary: the command code and the data between the 7-byte header and the checksum.
    std::string text;
    for (size_t i = 7; i + 1 < frame.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof(hex), i == 7 ? "%02X" : " %02X", frame[i]);
        text += hex;
    }
    return text;
}

int CSimCalibrationDisplayPort::SendCommand(CDisplayDevice*, const std::vector<uint8_t>& request)
{
    // Kept even if the command is then made to fail, so SentFrames shows what was attempted.
    m_sent.push_back(request);
    if (const int failure = RecordLine("SendCommand", "SendCommand " + DescribeFrame(request)))
        return failure;
    // Reached only by accepted frames: an end frame that is made to fail leaves the transfer open
    // and loads nothing. Frames that mean nothing to the table reception still count as success.
    ReceiveTableFrame(request);
    return 0;
}

void CSimCalibrationDisplayPort::ReceiveTableFrame(const std::vector<uint8_t>& frame)
{
    std::string text = DescribeFrame(frame);
    if (!frame.empty() && frame.front() == 0x02) {
        // Drops a 13-character prefix, "AD94;" and the 8 characters after it, so prefixed and
        // plain frames match the same commands below. The recorded line keeps the prefix.
        if (text.rfind("AD94;", 0) == 0 && text.size() >= 13)
            text.erase(0, 13);
        if (text == "VWB:GMS1") {
            m_receiving = true;
            // A new start discards whatever an unfinished transfer had collected. The gamma code
            // is fixed here, so changing the display's gamma during the transfer doesn't redirect
            // the table.
            m_table = TableTransfer{};
            m_table.gammaCode = m_display.GetGammaCode();
        } else if (text == "VWB:GMS0" && m_receiving) {
            m_receiving = false;
            for (int c = 0; c < 3; ++c) {
                // A channel that received no entries is skipped and keeps the table it had.
                const std::vector<uint16_t>& entries = m_table.entries[c];
                if (!entries.empty())
                    m_display.LoadGammaTable(m_table.gammaCode, c, entries, entries.size() > 256 ? 1025.0 : 255.0);
            }
        } else if (text.rfind("VWB:GMD", 0) == 0 && m_receiving && text.size() >= 7 + 8) {
            // After the 7-character command come count (2 digits), start (4), channel (2) and 4
            // digits per entry. "VWB:GMD0200160101000200" puts 100 and 200 into entries 16 and 17
            // of channel 1.
            const int count = std::stoi(text.substr(7, 2));
            const int start = std::stoi(text.substr(9, 4));
            const int channel = std::stoi(text.substr(13, 2));
            // Checked before anything is stored, so a frame with too few digits for its count
            // changes no entry.
            if (channel < 0 || channel > 2 || text.size() < static_cast<size_t>(15 + 4 * count))
                return;
            std::vector<uint16_t>& entries = m_table.entries[channel];
            if (entries.size() < static_cast<size_t>(start + count))
                entries.resize(static_cast<size_t>(start + count));
            for (int i = 0; i < count; ++i)
                entries[static_cast<size_t>(start + i)] =
                    static_cast<uint16_t>(std::stoi(text.substr(static_cast<size_t>(15 + 4 * i), 4)));
        }
        return;
    }
    // Binary E0 46 06|07 selector channel.
    if (frame.size() < 13 || frame[7] != 0xE0 || frame[8] != 0x46)
        return;
    // Maps the frame's selector to a gamma code of the display: selector 2 means code 8. Here the
    // frame chooses the table, whereas a text transfer takes the gamma shown at its start.
    static constexpr int kSelectedGamma[4] = {1, 4, 8, 7};
    const int selector = frame[10];
    const int channel = frame[11] == 'r' ? 0 : frame[11] == 'g' ? 1 : frame[11] == 'b' ? 2 : -1;
    // The selector comes from an unsigned byte, so only its upper end needs a check before it
    // indexes the table.
    if (selector > 3 || channel < 0)
        return;
    // "E0 46 06 01 72" opens a transfer for gamma code 4 and channel 0, 0x72 being the letter r.
    // The entries then arrive through SendGammaTableData.
    if (frame[9] == 0x06) {
        m_receiving = true;
        m_table = TableTransfer{};
        m_table.gammaCode = kSelectedGamma[selector];
        m_table.channel = channel;
    } else if (frame[9] == 0x07 && m_receiving) {
        m_receiving = false;
        // The gamma code is the one from the start frame, but the channel is read from the end
        // frame, so both frames must name the same channel for the table to load.
        if (!m_table.entries[channel].empty())
            m_display.LoadGammaTable(m_table.gammaCode, channel, m_table.entries[channel], 1023.0);
    }
}

void CSimCalibrationDisplayPort::LogCommandResult(CDisplayDevice*, const std::vector<uint8_t>& request, int result)
{
    // Kept apart from m_sent, so a frame that was both sent and logged appears once in each list.
    m_logged.push_back(request);
    m_commands.push_back("LogCommandResult " + std::to_string(result));
}

int CSimCalibrationDisplayPort::SetQXRBeginEnd(CDisplayDevice*, int begin)
{
    return Record("SetQXRBeginEnd", {begin});
}

int CSimCalibrationDisplayPort::SuspendDisturbingFeatures(CDisplayDevice*, int* switched)
{
    if (const int failure = Record("SuspendDisturbingFeatures", {}))
        return failure;
    // Reports the value given to SetFeaturesOn; neither suspending nor restoring changes it.
    if (switched)
        *switched = m_featuresOn;
    return 0;
}

int CSimCalibrationDisplayPort::RestoreDisturbingFeatures(CDisplayDevice*)
{
    return Record("RestoreDisturbingFeatures", {});
}

int CSimCalibrationDisplayPort::SetTestPattern(CDisplayDevice*, int on, int pattern, float level)
{
    char text[32];
    // %g drops trailing zeros, so level 50 is recorded as "50" and 0.5 as "0.5".
    std::snprintf(text, sizeof(text), " %g", static_cast<double>(level));
    if (const int failure = RecordLine("SetTestPattern",
                                       "SetTestPattern " + std::to_string(on) + " " + std::to_string(pattern) + text))
        return failure;
    // The display itself can refuse the pattern; the caller then gets -1 although no failure was
    // planned.
    return m_display.SetTestPattern(on != 0, pattern, level) ? 0 : -1;
}

int CSimCalibrationDisplayPort::GetPictureMode(CDisplayDevice*, int* pictureMode)
{
    if (const int failure = Record("GetPictureMode", {}))
        return failure;
    if (pictureMode)
        *pictureMode = m_pictureMode;
    return 0;
}

int CSimCalibrationDisplayPort::SetPictureMode(CDisplayDevice*, int pictureMode)
{
    if (const int failure = Record("SetPictureMode", {pictureMode}))
        return failure;
    // The mode lives only in the port and doesn't alter what the display shows.
    m_pictureMode = pictureMode;
    return 0;
}

int CSimCalibrationDisplayPort::SetInput(CDisplayDevice*, int inputCode, int readBack)
{
    // Only recorded: no input is kept, and readBack triggers no read.
    return Record("SetInput", {inputCode, readBack});
}

int CSimCalibrationDisplayPort::GetGamma(CDisplayDevice*, int* gammaCode)
{
    if (const int failure = Record("GetGamma", {}))
        return failure;
    // Read from the display, so it reflects SetGamma, SetGammaTable and SetVideoParameters2 alike.
    if (gammaCode)
        *gammaCode = m_display.GetGammaCode();
    return 0;
}

int CSimCalibrationDisplayPort::GetColorTemperature(CDisplayDevice*, int* colourTemperature)
{
    if (const int failure = Record("GetColorTemperature", {}))
        return failure;
    if (colourTemperature)
        *colourTemperature = m_display.GetColorTemperature();
    return 0;
}

int CSimCalibrationDisplayPort::SetLocalDimming(CDisplayDevice*, int on)
{
    if (const int failure = Record("SetLocalDimming", {on}))
        return failure;
    m_display.SetLocalDimming(on != 0);
    return 0;
}

int CSimCalibrationDisplayPort::SetOnScreenDisplay(CDisplayDevice*, int value)
{
    return Record("SetOnScreenDisplay", {value});
}

int CSimCalibrationDisplayPort::GetBackLight(CDisplayDevice*, int* value)
{
    if (const int failure = Record("GetBackLight", {}))
        return failure;
    if (value)
        *value = m_display.GetLuminanceControl();
    return 0;
}

int CSimCalibrationDisplayPort::ClearOnScreenDisplay(CDisplayDevice*)
{
    return Record("ClearOnScreenDisplay", {});
}

// Rewrites the request in place with the display's id. It isn't recorded, so FailOperation has no
// hold on it.
int CSimCalibrationDisplayPort::AddressCommand(CDisplayDevice* device, std::vector<uint8_t>& request)
{
    const std::optional<int> id = device ? device->GetDisplayId() : std::nullopt;
    // Without a device, or with an id that is missing or below 1, the request stays as it is and
    // the call succeeds.
    if (!id || *id < 1)
        return 0;
    uint8_t out[kCommandFrameCapacity];
    int length = 0;
    // Builds the new frame in a separate buffer, so on a negative result the caller's request is
    // unchanged.
    const int result = AddDisplayIdPrefix(*id, request.data(), static_cast<int>(request.size()), out, &length);
    if (result < 0)
        return result;
    request.assign(out, out + length);
    return 0;
}
