// Application of sent first-generation set commands to the device model, and the calibration
// commands of model types 1-3.

#include "model/command/displaycommandcontrolorvelex.h"

#include <vector>

#include "app/appglobals.h"
#include "control/binarycommands.h"
#include "model/command/orvelcommandpattern.h"

namespace {

// Tells that a request was refused and that the device model was not changed by it.
constexpr int kNotApplied = -1;

// Data bytes of an accepted request: the frame starts with the request header, carries the
// key's code and holds at least count data bytes.
bool AcceptRequest(const _CommandInfo& record, int count)
{
    // A frame is eight bytes, then the data, then one closing byte, so a tiling request with four
    // data bytes needs at least 13. The upper limit keeps a corrupt length from passing. The key
    // is a char and is cast back, because codes above 0x7F could otherwise compare as negative.
    return record.requestLength >= 9 + count && record.requestLength <= kCommandFrameCapacity &&
           record.request[0] == kBinaryRequestHeader && record.request[7] == static_cast<uint8_t>(record.commandKey[0]);
}

// Gives one color component of a pattern; component must be 0, 1 or 2, as it indexes the array
// unchecked. An unlisted pattern yields no value, which is how SetPattern tests a code.
std::optional<uint8_t> CalibrationPatternComponent(int pattern, int component)
{
    // R, G, B on (1) or off (0) per pattern code.
    static constexpr struct {
        int code;
        int rgb[3];
    } kPatterns[] = {{2, {1, 1, 1}}, {3, {1, 0, 0}}, {4, {0, 1, 0}}, {5, {0, 0, 1}}, {16, {0, 0, 0}}};
    for (const auto& entry : kPatterns) {
        if (entry.code == pattern)
            return static_cast<uint8_t>(entry.rgb[component]);
    }
    return std::nullopt;
}

// The selector does not follow the order of the codes: 7 gives 3 while 8 gives 2. An unlisted code
// yields no value, and SetGammaTable reports it as an error.
std::optional<uint8_t> GammaTableSelector(int gammaCode)
{
    switch (gammaCode) {
    case 1: return 0;
    case 4: return 1;
    case 7: return 3;
    case 8: return 2;
    default: return std::nullopt;
    }
}

}  // namespace

int CDisplayCommandControlOrvelEx::ApplyCommandInfo(CDisplayDevice* device, const _CommandInfo& record)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    // The request is applied first in all cases. For the three commands below the display is then
    // asked for its actual values and that read decides the result; for the others this result is
    // returned.
    const int result = ApplyRequest(*orvel, record);
    switch (static_cast<uint8_t>(record.commandKey[0])) {
    case kBinarySetVideoParameters: {
        int brightness = 0;
        int contrast = 0;
        int sharpness = 0;
        int tint = 0;
        int color = 0;
        const int read = GetVideoParameters(orvel, &brightness, &contrast, &sharpness, &tint, &color);
        // The getter only hands the values back, so they are stored here. If the read fails, the
        // device keeps what the request carried, and the caller receives the read error.
        if (read >= 0) {
            orvel->SetBrightness(brightness);
            orvel->SetContrast(contrast);
            orvel->SetSharpness(sharpness);
            orvel->SetTint(tint);
            orvel->SetColor(color);
        }
        return read;
    }
    case kBinarySetAudioParameters: {
        int treble = 0;
        int bass = 0;
        // Same sequence as for the video parameters: treble and bass from the request are already
        // stored and are replaced only by a successful read.
        const int read = GetAudioParameters(orvel, &treble, &bass);
        if (read >= 0) {
            orvel->SetTreble(treble);
            orvel->SetBass(bass);
        }
        return read;
    }
    case kBinarySetVPosition: {
        int position = 0;
        // Only the vertical position is read back; a horizontal position request is settled by
        // ApplyRequest alone.
        const int read = GetVPosition(orvel, &position);
        if (read >= 0)
            orvel->SetVPosition(position);
        return read;
    }
    default: return result;
    }
}

int CDisplayCommandControlOrvelEx::ApplyRequest(COrvelDisplayDevice& device, const _CommandInfo& record)
{
    const auto code = static_cast<uint8_t>(record.commandKey[0]);
    // Data starts right after the command code at byte 7. The pointer is formed before any length
    // check, so each case has to call AcceptRequest with its own byte count before reading through
    // it.
    const uint8_t* data = record.request.data() + 8;
    // Accepted as success without a change: the device model takes no value from this command
    // here.
    if (code == kBinarySetUserColor)
        return 0;
    // Only one calibration function can touch the device model. The others return success at this
    // point, before their frame is checked.
    if (code == kBinaryCalibration && static_cast<uint8_t>(record.commandKey[1]) != kCalibrationFunctionF)
        return 0;

    switch (code) {
    case kBinarySetPowerState:
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        // States 1 and 2 are kept as sent; any other byte is stored as 0.
        device.SetPowerState(data[0] == 1 || data[0] == 2 ? data[0] : 0);
        return 0;
    case kBinarySetUserInputControl:
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        // One byte codes both locks: 0 sets both, 1 only the console buttons, 2 only the remote
        // control, and any other value clears both. For byte 2 the remote lock becomes 1 and the
        // button lock 0.
        device.SetRemoteControlLock(data[0] == 0 || data[0] == 2 ? 1 : 0);
        device.SetConsoleButtonLock(data[0] == 0 || data[0] == 1 ? 1 : 0);
        return 0;
    case kBinarySetTiling: {
        if (!AcceptRequest(record, 4))
            return kNotApplied;
        tagTilingInfo tiling;
        tiling.enable = data[0];
        tiling.frameCompensation = data[1];
        tiling.position = data[2];
        // Splits the scale byte with the same column setting that SetMultiDisplaySetup used to
        // pack it.
        DecodeTilingScale(data[3], TilingColumns(), &tiling.vDisplays, &tiling.hDisplays);
        // The display has one tiling for all its inputs, and a save writes it from each input's
        // record: the records held take it too.
        device.SetTilingInfo(&tiling);
        device.ApplyTilingInfoToHeldInputs(tiling);
        return 0;
    }
    case kBinarySetBacklightLevel:
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        device.SetBackLight(data[0]);
        return 0;
    case kBinarySetVideoParameters:
        if (!AcceptRequest(record, 5))
            return kNotApplied;
        // The frame order is brightness, color, contrast, sharpness, tint. It differs from the
        // parameter order of GetVideoParameters, where color comes last, so the indexes must not
        // be rearranged to match.
        device.SetBrightness(data[0]);
        device.SetColor(data[1]);
        device.SetContrast(data[2]);
        device.SetSharpness(data[3]);
        device.SetTint(data[4]);
        return 0;
    case kBinarySetColorTemperature: {
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        // The byte is translated into the program's code before anything is stored; a byte without
        // a counterpart leaves the old temperature in place.
        const std::optional<int> temperature = ColorTemperatureFromByte(data[0]);
        if (!temperature)
            return kNotApplied;
        device.SetColorTemperature(*temperature);
        return 0;
    }
    case kBinarySetColorParameters: {
        // Only model type 34 sends offsets with the gains, so its request needs six data bytes and
        // a length of at least 15, the others three and 12. Without offsets in the frame the
        // stored ones are reset to 0.
        const bool withOffsets = ModelType.load() == 34;
        if (!AcceptRequest(record, withOffsets ? 6 : 3))
            return kNotApplied;
        device.SetGainR(data[0]);
        device.SetGainG(data[1]);
        device.SetGainB(data[2]);
        device.SetOffsetR(withOffsets ? data[3] : 0);
        device.SetOffsetG(withOffsets ? data[4] : 0);
        device.SetOffsetB(withOffsets ? data[5] : 0);
        return 0;
    }
    case kBinarySetPictureFormat: {
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        const std::optional<int> aspect = AspectFromByte(data[0]);
        if (!aspect)
            return kNotApplied;
        device.SetZoomMode(*aspect);
        return 0;
    }
    case kBinarySetAudioParameters:
        if (!AcceptRequest(record, 2))
            return kNotApplied;
        device.SetTreble(data[0]);
        device.SetBass(data[1]);
        return 0;
    case kBinarySetVolume:
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        device.SetVolume(data[0]);
        return 0;
    case kBinarySetPictureMode:
        // The same four modes that SetPictureMode accepts; another byte is refused so the device
        // cannot be given a mode outside this command's set.
        if (!AcceptRequest(record, 1) || !(data[0] == 1 || data[0] == 3 || data[0] == 4 || data[0] == 5))
            return kNotApplied;
        device.SelectPictureMode(data[0]);
        return 0;
    case kBinarySetVideoParameters2:
        if (!AcceptRequest(record, 3))
            return kNotApplied;
        // Stored as sent, without the translation used for the separate color temperature command.
        // GetColorTemperature likewise returns the raw byte for the matching query.
        device.SetColorTemperature(data[0]);
        device.SetGamma(data[1]);
        device.SetBlackLevel(data[2]);
        return 0;
    case kBinarySendColorTempRgb:
        if (!AcceptRequest(record, 7))
            return kNotApplied;
        // One frame carries the temperature code, three gains and three offsets, in that order.
        // All seven bytes are checked beforehand, so a short frame cannot leave a half-updated
        // white balance.
        device.SetColorTemperature(data[0]);
        device.SetGainR(data[1]);
        device.SetGainG(data[2]);
        device.SetGainB(data[3]);
        device.SetOffsetR(data[4]);
        device.SetOffsetG(data[5]);
        device.SetOffsetB(data[6]);
        return 0;
    case kBinarySetHPosition:
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        device.SetHPosition(data[0]);
        return 0;
    case kBinarySetVPosition:
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        device.SetVPosition(data[0]);
        return 0;
    case kBinarySetInitialInput:
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        device.SetInitialInput(data[0]);
        return 0;
    case kBinarySetPictureStyle: {
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        // This command codes modes differently from the picture mode command, so the byte is
        // translated, and an unknown one changes nothing.
        const std::optional<int> mode = PictureModeFromByte(data[0]);
        if (!mode)
            return kNotApplied;
        device.SelectPictureMode(*mode);
        return 0;
    }
    case kBinarySetGamma: {
        if (!AcceptRequest(record, 1))
            return kNotApplied;
        const std::optional<int> gamma = GammaFromByte(data[0]);
        if (!gamma)
            return kNotApplied;
        device.SetGamma(*gamma);
        return 0;
    }
    // Nothing in the device model is updated for these two; the frame is only checked for its
    // header, code and minimum length of nine bytes.
    case kBinarySetPowerStateAtColdStart:
    case kBinarySetVolumeLimits: return AcceptRequest(record, 0) ? 0 : kNotApplied;
    case kBinarySetInputSource: {
        if (!AcceptRequest(record, 2))
            return kNotApplied;
        // Both bytes together identify the input. A pair without a matching code is refused, and
        // the current selection stays.
        const std::optional<int> input = InputCodeFromInputSourceBytes(data[0], data[1]);
        if (!input)
            return kNotApplied;
        device.SelectInput(*input);
        return 0;
    }
    case kBinaryCalibration:
        // Three data bytes are required, and the second must name the calibration mode. Frames of
        // the same function with another second byte are reported as not applied.
        if (!AcceptRequest(record, 3) || data[0] != kCalibrationFunctionF || data[1] != kCalibrationSubCalibrationMode)
            return kNotApplied;
        // The sense is inverted: a third byte of 0 stores 1, the state StartCalibration sets, and
        // any other value stores 0, as EndCalibration does.
        device.SetLocalDimmingState(data[2] == 0 ? 1 : 0);
        return 0;
    default: return kNotApplied;
    }
}

// --- calibration commands ------------------------------------------------------------------

namespace {

// The calibration commands: a frame that cannot be built is reported as a malformed frame.
// Offline nothing is sent, but the store still runs: start and end of calibration keep the
// calibration flag (the local-dimming state) on the device; the pattern and gamma-table
// commands store nothing.
template <typename Build, typename Store>
int RunCalibration(CDisplayDevice* device, Build build, Store store)
{
    return RunOrvelSetter(
        device,
        [&](uint8_t id, _CommandInfo& record) {
            const int built = build(id, record);
            // Only the invalid argument error is renamed; other build errors and non-negative
            // results pass through unchanged.
            return built >= 0 ? built : (built == kCommandInvalidArgument ? kCommandBinaryMalformed : built);
        },
        store);
}

}  // namespace

int CDisplayCommandControlOrvelEx::StartCalibration(CDisplayDevice* device)
{
    return RunCalibration(
        device,
        [](uint8_t id, _CommandInfo& record) {
            PrepareCommandInfo(record);
            return BuildStartCalibrationFrame(id, record.request.data(), &record.requestLength);
        },
        [](COrvelDisplayDevice& d) { d.SetLocalDimmingState(1); });
}

int CDisplayCommandControlOrvelEx::EndCalibration(CDisplayDevice* device)
{
    return RunCalibration(
        device,
        [](uint8_t id, _CommandInfo& record) {
            PrepareCommandInfo(record);
            return BuildEndCalibrationFrame(id, record.request.data(), &record.requestLength);
        },
        [](COrvelDisplayDevice& d) { d.SetLocalDimmingState(0); });
}

int CDisplayCommandControlOrvelEx::SetPattern(CDisplayDevice* device, int patternCode)
{
    if (device == nullptr)
        return E_POINTER;
    // Testing component 0 is enough, because a listed pattern has all three. The unchecked
    // dereference in the loop below relies on this test.
    if (!CalibrationPatternComponent(patternCode, 0))
        return E_INVALIDARG;
    std::vector<int> values = {kCalibrationFunctionF, kCalibrationSubPattern};
    for (int component = 0; component < 3; ++component) {
        // A component that is on is sent as 0x03FF, high byte first, so it becomes 3 and 255.
        // Pattern 3, red, therefore ends in 3, 255, 0, 0, 0, 0 after the two function bytes.
        const int level = *CalibrationPatternComponent(patternCode, component) != 0 ? 0x03FF : 0;
        values.push_back(level >> 8);
        values.push_back(level & 0xFF);
    }
    return RunCalibration(
        device,
        [&](uint8_t id, _CommandInfo& record) {
            // The values are written out one by one and must stay in step with the vector: two
            // function bytes plus two for each of three components make eight.
            return OrvelBuildValuesFrame(id, kBinaryCalibration,
                                         {values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                                          values[7]},
                                         255, record);
        },
        [](COrvelDisplayDevice&) {});
}

int CDisplayCommandControlOrvelEx::SendGammaTableData(CDisplayDevice* device, uint16_t position, uint16_t count,
                                                      const uint16_t* values)
{
    if (device == nullptr || values == nullptr)
        return E_POINTER;
    return RunCalibration(
        device,
        [&](uint8_t id, _CommandInfo& record) {
            PrepareCommandInfo(record);
            // Position and count travel high byte first: a position of 300 is sent as 1 and 44.
            // With the function byte they make a header of five bytes.
            std::vector<uint8_t> data = {kCalibrationFunctionGammaData, static_cast<uint8_t>(position >> 8),
                                         static_cast<uint8_t>(position & 0xFF), static_cast<uint8_t>(count >> 8),
                                         static_cast<uint8_t>(count & 0xFF)};
            const auto* bytes = reinterpret_cast<const uint8_t*>(values);
            // The table is copied byte for byte as it lies in memory, so the byte order of each
            // value is that of the caller's array, which must hold count entries.
            data.insert(data.end(), bytes, bytes + 2 * static_cast<size_t>(count));
            // The five header bytes count too, so 5 + 2 * count must fit the frame limit. A larger
            // block is refused as a whole; the caller has to split it and advance position.
            if (data.size() > static_cast<size_t>(kBinaryMaxDataLength))
                return kCommandBinaryMalformed;
            return BuildBinaryFrame(id, kBinaryCalibration, data.data(), static_cast<int>(data.size()),
                                    record.request.data(), &record.requestLength);
        },
        [](COrvelDisplayDevice&) {});
}

int CDisplayCommandControlOrvelEx::SetGammaTable(CDisplayDevice* device, int gammaCode)
{
    const std::optional<uint8_t> selector = GammaTableSelector(gammaCode);
    if (device == nullptr)
        return E_POINTER;
    // No frame is built offline, so the check inside the builder would not run; the code is tested
    // here to give a bad one an error in that mode too.
    if (IsOfflineMode())
        return selector ? 0 : kCommandInvalidArgument;
    return RunOrvelSetter(
        device,
        [&](uint8_t id, _CommandInfo& record) {
            // Prepared before the selector is tested, so that an unlisted code leaves with an
            // initialized record and is treated as a failed command. SetPattern differs: it
            // refuses such a code before any record exists.
            PrepareCommandInfo(record);
            if (!selector)
                return kCommandInvalidArgument;
            const int built = OrvelBuildValuesFrame(
                id, kBinaryCalibration, {kCalibrationFunctionF, kCalibrationSubGammaTable, *selector}, 255, record);
            return built == 0 ? 0 : kCommandBinaryMalformed;
        },
        [](COrvelDisplayDevice&) {});
}
