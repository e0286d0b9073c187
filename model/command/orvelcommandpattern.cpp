/*
 * Builds, sends and checks binary commands for first-generation displays. The builders turn a
 * setting into a frame inside a record, choosing its form by model family, model type or white
 * balance form, and OrvelSendBuilt sends the result. OrvelQuery does the whole round trip for a
 * read and hands back a view of the reply. Failures travel as negative codes; OrvelFail is where
 * they are stored in the record and logged.
 */
#include "model/command/orvelcommandpattern.h"

#include <array>

#include "app/modelcatalog.h"
#include "control/binarycommands.h"
#include "model/cachecontrol.h"

std::optional<int> CurrentInputCodeOf(const COrvelDisplayDevice& device)
{
    const auto lock = device.Lock();
    // The pointer is used only under the lock; the caller gets a copy of the code and can keep it
    // after the lock is gone.
    const PictureAdjustment* input = device.GetCurrentInput();
    return input != nullptr ? std::optional<int>(input->code) : std::nullopt;
}

std::optional<int> CurrentPictureModeOf(const COrvelDisplayDevice& device)
{
    const auto lock = device.Lock();
    const PictureSetting* setting = device.GetCurrentPictureSetting();
    return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
}

// reply is filled only after every check has passed. Its data points into record.reply, so the
// record must outlive it and must not be reused while the reply is being decoded.
int OrvelQuery(COrvelDisplayDevice& device, _CommandInfo& record, uint8_t code, const uint8_t* data, int count,
               OrvelReply& reply, bool verify)
{
    PrepareCommandInfo(record);
    const uint8_t id = OrvelDisplayIdByte(device);
    if (BuildBinaryFrame(id, code, data, count, record.request.data(), &record.requestLength) != 0)
        return kCommandInvalidArgument;
    const int sent = SendOrvelRecord(record, device, 1);
    if (sent < 0)
        return sent;
    bool isData = false;
    // The result has two meanings: the length byte for a data reply, the status byte for an
    // acknowledgement. isData tells which one applies.
    const int parsed = ParseBinaryReply(id, record.reply.data(), record.replyLength, &isData, verify);
    if (parsed < 0)
        return parsed;
    if (isData && record.reply[6] != code)
        return kCommandWrongCode;
    if (!isData && parsed != kBinaryStatusAccepted)
        return BinaryStatusToResult(static_cast<uint8_t>(parsed));
    reply.isData = isData;
    reply.lengthByte = isData ? parsed : 0;
    reply.data = record.reply.data() + 7;
    // A length byte of 5 therefore means two data bytes, at reply bytes 7 and 8.
    reply.dataCount = isData ? parsed - 3 : 0;
    return 0;
}

int OrvelFail(const CDisplayDevice& device, _CommandInfo& record, int code)
{
    // Set before the two calls below, because both are given the record.
    record.result = code;
    // What the display answered may be why a read of it came to nothing.
    device.NoteRefusal(record, code);
    LogOrvelFailure(device, record);
    return code;
}

int OrvelSendBuilt(COrvelDisplayDevice& device, _CommandInfo& record, int buildResult, int refresh)
{
    if (buildResult < 0)
        return OrvelFail(device, record, buildResult);
    const int sent = SendOrvelRecord(record, device, refresh);
    return sent < 0 ? OrvelFail(device, record, sent) : sent;
}

// At most 16 values fit. A value outside 0..high ends the build before any frame is made, so the
// narrowing to a byte never wraps as long as high is at most 255: 256 is refused instead of going
// out as 0.
int OrvelBuildValuesFrame(uint8_t displayId, uint8_t code, std::initializer_list<int> values, int high,
                          _CommandInfo& record)
{
    PrepareCommandInfo(record);
    std::array<uint8_t, 16> data{};
    if (values.size() > data.size())
        return kCommandInvalidArgument;
    size_t count = 0;
    for (const int value : values) {
        if (value < 0 || value > high)
            return kCommandInvalidArgument;
        data[count++] = static_cast<uint8_t>(value);
    }
    return BuildBinaryFrame(displayId, code, data.data(), static_cast<int>(count), record.request.data(),
                            &record.requestLength);
}

int OrvelBuildPictureModeFrame(uint8_t displayId, int inputCode, int pictureModeCode, _CommandInfo& record)
{
    PrepareCommandInfo(record);
    // On the Orvel family the mapped byte is not sent, but the lookup still rejects codes that
    // have no mapping.
    const std::optional<uint8_t> mapped = PictureModeByte(pictureModeCode);
    if (!mapped)
        return E_INVALIDARG;
    if (IsOrvelFamily())
        return OrvelBuildValuesFrame(displayId, kBinarySetPictureMode, {pictureModeCode}, 255, record);
    // On these two model types, inputs with code 5 or 3 get no picture mode command, which is a
    // normal outcome and not a failure.
    const int model = ModelType.load();
    if ((model == 33 || model == 34) && (inputCode == 5 || inputCode == 3))
        return kOrvelNoFrame;
    return OrvelBuildValuesFrame(displayId, kBinarySetPictureStyle, {*mapped}, 255, record);
}

// On the Orvel family one frame carries colour temperature, gamma and black level together, so
// changing the first needs the other two as well. Other models take the mapped code alone, and
// source is then ignored.
int OrvelBuildColorTemperatureFrame(COrvelDisplayDevice& target, int code, COrvelDisplayDevice* source,
                                    _CommandInfo& record)
{
    PrepareCommandInfo(record);
    const uint8_t id = OrvelDisplayIdByte(target);
    const std::optional<uint8_t> mapped = ColorTemperatureByte(code);
    if (!mapped)
        return E_INVALIDARG;
    if (!IsOrvelFamily())
        return OrvelBuildValuesFrame(id, kBinarySetColorTemperature, {*mapped}, 255, record);
    // Reads from the display through its cache control only when the target lacks one of the three
    // values; what is still unknown afterwards is caught below.
    if (!target.GetColorTemperature() || !target.GetGamma() || !target.GetBlackLevel()) {
        if (CCacheControl* cache = target.GetCacheControl())
            cache->ReadColorTemperatureAndGamma(&target);
    }
    // The source's values win; the target fills what the source lacks.
    const std::optional<int> sourceGamma = source != nullptr ? source->GetGamma() : std::nullopt;
    const std::optional<int> sourceBlackLevel = source != nullptr ? source->GetBlackLevel() : std::nullopt;
    // Each value is chosen separately, with -1 for unknown. If the source has gamma 3 but no black
    // level and the target has gamma 2 and black level 50, the frame carries 3 and 50.
    const int gamma = sourceGamma.value_or(target.GetGamma().value_or(-1));
    const int blackLevel = sourceBlackLevel.value_or(target.GetBlackLevel().value_or(-1));
    if (gamma < 0 || blackLevel < 0)
        return E_INVALIDARG;
    if (code > 8 || gamma > 8 || blackLevel > 100)
        return kCommandInvalidArgument;
    return BuildSetVideoParameters2Frame(id, static_cast<uint8_t>(code), static_cast<uint8_t>(gamma),
                                         static_cast<uint8_t>(blackLevel), record.request.data(), &record.requestLength);
}

int OrvelBuildGammaFrame(uint8_t displayId, int gamma, _CommandInfo& record)
{
    PrepareCommandInfo(record);
    const std::optional<uint8_t> mapped = GammaByte(gamma);
    if (!mapped)
        return E_INVALIDARG;
    // Gamma has no frame of its own here; on this family it travels in the colour temperature
    // frame.
    if (IsOrvelFamily())
        return kOrvelNoFrame;
    return OrvelBuildValuesFrame(displayId, kBinarySetGamma, {*mapped}, 255, record);
}

int OrvelBuildBacklightFrame(uint8_t displayId, int level, _CommandInfo& record)
{
    PrepareCommandInfo(record);
    // Checked here so that a bad level gives E_INVALIDARG; the values builder would answer
    // kCommandInvalidArgument.
    if (level < 0 || level > 100)
        return E_INVALIDARG;
    return OrvelBuildValuesFrame(displayId, kBinarySetBacklightLevel, {level}, 100, record);
}

// Form 0 sends seven bytes, the colour temperature code followed by all six values. The other
// forms send no code: model type 34 gets gains and offsets, the rest only the three gains.
int OrvelBuildWhiteBalanceFrame(COrvelDisplayDevice& target, const int values[6], const int* colorTemperature,
                                _CommandInfo& record)
{
    PrepareCommandInfo(record);
    const uint8_t id = OrvelDisplayIdByte(target);
    if (GetWhiteBalanceCommandForm() == 0) {
        std::optional<int> code = colorTemperature != nullptr ? std::optional<int>(*colorTemperature)
                                                              : target.GetColorTemperature();
        // The code comes from the caller, then from the target's stored value, then from a fresh
        // read. Without one the frame cannot be built.
        if (!code) {
            if (CCacheControl* cache = target.GetCacheControl())
                cache->ReadColorTemperatureAndGamma(&target);
            code = target.GetColorTemperature();
        }
        if (!code)
            return E_INVALIDARG;
        const int built = OrvelBuildValuesFrame(
            id, kBinarySendColorTempRgb, {*code, values[0], values[1], values[2], values[3], values[4], values[5]},
            255, record);
        // A failed build is reported as malformed in this form, for example for a gain of 300,
        // whereas the forms below return the builder's own code.
        return built == 0 ? 0 : kCommandBinaryMalformed;
    }
    if (ModelType.load() == 34) {
        return OrvelBuildValuesFrame(id, kBinarySetColorParameters,
                                     {values[0], values[1], values[2], values[3], values[4], values[5]}, 255, record);
    }
    return OrvelBuildValuesFrame(id, kBinarySetColorParameters, {values[0], values[1], values[2]}, 255, record);
}

int OrvelBuildAspectFrame(uint8_t displayId, int aspect, _CommandInfo& record)
{
    PrepareCommandInfo(record);
    const std::optional<uint8_t> mapped = AspectByte(aspect);
    if (!mapped)
        return E_INVALIDARG;
    return OrvelBuildValuesFrame(displayId, kBinarySetPictureFormat, {*mapped}, 255, record);
}
