/*
 * Turns display operations such as power, identity, tiling, input, picture mode and test patterns
 * into binary request frames and decodes the replies. Many operations hand small functions to a
 * shared runner: a getter supplies one that answers from the device offline and one that decodes
 * the reply, a setter supplies one that builds the frame and one that stores the value. Operations
 * with extra rules, such as SetInput, prepare and send the record themselves. CheckCommandInfo
 * derives a key from a finished request, and that key must be filled before ApplyCommandInfo can
 * match the request to a device setting.
 */
#include "model/command/displaycommandcontrolorvelex.h"

#include <algorithm>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/binarycommands.h"
#include "model/command/orvelcommandpattern.h"

namespace {

// Stands in for a serial that is empty or consists of spaces, so GetSerialNumber succeeds with a
// visible text instead of an empty one.
constexpr const char* kBlankSerial = "--------";
constexpr size_t kMaxSerialLength = 63;

// Text of a label reply: up to the first zero byte.
std::string TextUntilZero(const uint8_t* bytes, int count)
{
    // A negative count is treated as zero, so a length computed from a short reply reads nothing.
    // Without a zero byte the text takes all count bytes.
    const uint8_t* end = std::find(bytes, bytes + std::max(count, 0), 0);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(end - bytes));
}

// The modes the picture mode command accepts, applied both to values about to be sent and to bytes
// read back. Code 2 is not among them.
bool IsOrvelPictureMode(int mode) { return mode == 1 || mode == 3 || mode == 4 || mode == 5; }

bool IsModelOneToThree()
{
    // Loaded once, so both comparisons see the same model even if another thread changes the type
    // in between.
    const int model = ModelType.load();
    return model >= 1 && model <= 3;
}

// Pattern byte of the test-pattern command of model types 33 and 34.
std::optional<uint8_t> DravinPatternByte(int pattern)
{
    // The codes do not run in parallel: pattern 3 is sent as 4 and pattern 12 as 1. A pattern
    // outside the table yields no value, which SetTestPattern turns into E_INVALIDARG before it
    // builds a frame.
    switch (pattern) {
    case 1: return 0;
    case 2: return 10;
    case 3: return 4;
    case 4: return 2;
    case 5: return 3;
    case 12: return 1;
    case 16: return 11;
    default: return std::nullopt;
    }
}

}  // namespace

// --- power and identity --------------------------------------------------------------------

int CDisplayCommandControlOrvelEx::GetPowerState(CDisplayDevice* device, int* state)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr || state == nullptr)
        return E_POINTER;
    // Offline the answer is the value held by the device; if it holds none the call fails with
    // E_UNEXPECTED and leaves the output alone.
    if (IsOfflineMode())
        return CopyCached(orvel->GetPowerState(), state) ? 0 : E_UNEXPECTED;
    _CommandInfo record;
    OrvelReply reply;
    int result = OrvelQuery(*orvel, record, kBinaryGetPowerState, nullptr, 0, reply);
    // An answer with the wrong code, or a successful one that carries no data, holds no power
    // state. Both become the same error here, before the data is touched.
    if (result == kCommandWrongCode || (result >= 0 && !reply.isData))
        result = kCommandOtherCommand;
    // The length check must come before data[0] is read below. It runs only on success, so that an
    // earlier error is kept.
    if (result >= 0)
        result = OrvelNeed(reply, 1);
    // From here on a record exists, so the failure goes through OrvelFail with that record rather
    // than being returned bare.
    if (result < 0)
        return OrvelFail(*orvel, record, result);
    *state = reply.data[0];
    return 0;
}

int CDisplayCommandControlOrvelEx::PowerOn(CDisplayDevice* device)
{
    // After a successful send the device holds state 2 for on; PowerOff stores 1. ApplyRequest
    // keeps the same two values when it applies a power request.
    return RunOrvelSetter(
        device,
        [](uint8_t id, _CommandInfo& record) {
            return OrvelBuildValuesFrame(id, kBinarySetPowerState, {kBinaryPowerOn}, 255, record);
        },
        [](COrvelDisplayDevice& d) { d.SetPowerState(2); });
}

int CDisplayCommandControlOrvelEx::PowerOff(CDisplayDevice* device)
{
    return RunOrvelSetter(
        device,
        [](uint8_t id, _CommandInfo& record) {
            return OrvelBuildValuesFrame(id, kBinarySetPowerState, {kBinaryPowerStandby}, 255, record);
        },
        [](COrvelDisplayDevice& d) { d.SetPowerState(1); });
}

namespace {

// GetModelName and GetSoftVersion: a label query whose data byte selects the label.
template <typename Offline>
int GetLabel(CDisplayDevice* device, std::string* text, uint8_t which, Offline offline)
{
    // The selector byte is passed by address. It is this function's own parameter, so it lives
    // until the runner has returned.
    return RunOrvelGetter(
        device, text != nullptr, kBinaryGetLabel, offline,
        [text](const OrvelReply& reply) {
            // An answer without data counts as success with an empty label; only an overlong label
            // is refused, and then the caller's text stays as it was.
            if (!reply.isData) {
                text->clear();
                return 0;
            }
            if (reply.dataCount > kBinaryPlatformLabelMaxLength)
                return kCommandInvalidArgument;
            *text = TextUntilZero(reply.data, reply.dataCount);
            return 0;
        },
        &which, 1);
}

}  // namespace

int CDisplayCommandControlOrvelEx::GetModelName(CDisplayDevice* device, std::string* text)
{
    // Selector 1 asks for the model name; GetSoftVersion sends 0 with the same command.
    return GetLabel(device, text, 1, [text](COrvelDisplayDevice& d) { return CopyCached(d.GetModelName(), text); });
}

int CDisplayCommandControlOrvelEx::GetDisplayId(CDisplayDevice* device, std::string* /*text*/)
{
    // Sends no query and leaves the text untouched: success only means that the device pointer was
    // not null.
    return device != nullptr ? 0 : E_POINTER;
}

int CDisplayCommandControlOrvelEx::GetSerialNumber(CDisplayDevice* device, std::string* text)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr || text == nullptr)
        return E_POINTER;
    if (IsOfflineMode())
        return CopyCached(orvel->GetSerialCode(), text) ? 0 : E_UNEXPECTED;
    const bool orvelFamily = IsOrvelFamily();
    _CommandInfo record;
    OrvelReply reply;
    int result = OrvelQuery(*orvel, record, kBinaryGetSerialCode, nullptr, 0, reply, !orvelFamily);
    std::string serial;
    if (result >= 0 && reply.isData) {
        // The two families differ in how far the length byte can be relied on, so each branch
        // finds the number of serial bytes in its own way.
        if (orvelFamily) {
            if (reply.lengthByte < 15)
                result = kCommandInvalidArgument;
            else  // these displays send 15 serial bytes whatever their length byte says
                serial = TextUntilZero(reply.data, std::min(15, record.replyLength - 7));
        } else if (reply.dataCount > 0) {
            serial = TextUntilZero(reply.data, reply.dataCount);
        }
    }
    if (result < 0)
        return OrvelFail(*orvel, record, result);
    if (serial.size() > kMaxSerialLength)
        serial.resize(kMaxSerialLength);
    // all_of is true for an empty range, so a reply without data, or one that starts with a zero
    // byte, also ends up as the placeholder.
    const bool blank = std::all_of(serial.begin(), serial.end(), [](char c) { return c == ' '; });
    *text = blank ? kBlankSerial : serial;
    return 0;
}

int CDisplayCommandControlOrvelEx::GetSoftVersion(CDisplayDevice* device, std::string* text)
{
    return GetLabel(device, text, 0, [text](COrvelDisplayDevice& d) { return CopyCached(d.GetVersion(), text); });
}

int CDisplayCommandControlOrvelEx::GetFrequency(CDisplayDevice* device, double* horizontal, double* vertical)
{
    return RunOrvelGetter(
        device, horizontal != nullptr && vertical != nullptr, kBinaryGetHVFreq,
        [=](COrvelDisplayDevice& d) {
            // Both frequencies come from one query, so both pointers must be given, and offline
            // the pair is likewise copied in one call.
            return CopyCachedPair(d.GetHorizontalFrequency(), d.GetVerticalFrequency(), horizontal, vertical);
        },
        [=](const OrvelReply& reply) { return DecodeTwoBytes(reply, horizontal, vertical);         });
}

int CDisplayCommandControlOrvelEx::GetMonitorUsedTime(CDisplayDevice* device, int* hours)
{
    const uint8_t selector = 2;
    return RunOrvelGetter(
        device, hours != nullptr, kBinaryGetMiscellaneousInfo,
        [=](COrvelDisplayDevice& d) { return CopyCached(d.GetAccumulatedTime(), hours); },
        [=](const OrvelReply& reply) {
            // Has to pass before the two bytes are combined. A reply that passes without being
            // data leaves hours unchanged.
            if (const int bad = OrvelNeed(reply, 2))
                return bad;
            if (reply.isData)
                *hours = reply.data[0] * 256 + reply.data[1];
            return 0;
        },
        &selector, 1);
}

// --- tiling --------------------------------------------------------------------------------

int CDisplayCommandControlOrvelEx::GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo* tiling)
{
    return RunOrvelGetter(
        device, tiling != nullptr, kBinaryGetTiling,
        [=](COrvelDisplayDevice& d) { return CopyCached(d.GetTilingInfo(), tiling); },
        [=](const OrvelReply& reply) {
            if (const int bad = OrvelNeed(reply, 4))
                return bad;
            // Zeros replace the four bytes when the reply carries no data, so the caller's
            // structure is still filled completely instead of keeping old values.
            const uint8_t zero[4] = {};
            const uint8_t* data = reply.isData ? reply.data : zero;
            tiling->enable = data[0];
            tiling->frameCompensation = data[1];
            tiling->position = data[2];
            // One byte holds both wall dimensions. TilingColumns supplies the packing, and
            // SetMultiDisplaySetup passes the same value when encoding, so the two must stay
            // matched.
            DecodeTilingScale(data[3], TilingColumns(), &tiling->vDisplays, &tiling->hDisplays);
            return 0;
        });
}

int CDisplayCommandControlOrvelEx::SetMultiDisplaySetup(CDisplayDevice* device, const tagTilingInfo& tilingInfo)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    const tagTilingInfo* tiling = &tilingInfo;
    // Encoded before the offline test, so that a wall size the scale byte cannot express is
    // refused offline too, although no frame is built there.
    const std::optional<uint8_t> scale = EncodeTilingScale(tiling->vDisplays, tiling->hDisplays, TilingColumns());
    if (IsOfflineMode()) {
        if (!scale)
            return kCommandInvalidArgument;
        orvel->SetTilingInfo(tiling);
        // The tiling belongs to the whole display, so the records held for its inputs are brought
        // in line with it as well.
        orvel->ApplyTilingInfoToHeldInputs(*tiling);
        return 0;
    }
    _CommandInfo record;
    PrepareCommandInfo(record);
    // Stays an error if no scale was found. OrvelSendBuilt then receives it with the prepared
    // record, so the bad size is handled as a failed command, not as a plain argument error.
    int built = kCommandInvalidArgument;
    if (scale) {
        built = BuildSetTilingFrame(OrvelDisplayIdByte(*orvel), static_cast<uint8_t>(tiling->enable),
                                    static_cast<uint8_t>(tiling->frameCompensation),
                                    static_cast<uint8_t>(tiling->position), *scale, record.request.data(),
                                    &record.requestLength);
    }
    return OrvelSendBuilt(*orvel, record, built);
}

// --- input and picture mode ----------------------------------------------------------------

int CDisplayCommandControlOrvelEx::GetInput(CDisplayDevice* device, int* inputCode)
{
    return RunOrvelGetter(
        device, inputCode != nullptr, kBinaryGetCurrentSource,
        [=](COrvelDisplayDevice& d) { return CopyCached(CurrentInputCodeOf(d), inputCode); },
        [=](const OrvelReply& reply) {
            // 255 reports that the reply named no input; the call itself still succeeds.
            if (!reply.isData) {
                *inputCode = 255;
                return 0;
            }
            // The first data byte must be 0xFD and the source follows it, so two bytes are needed.
            // The length is tested first because data[0] is read in the same condition.
            if (!reply.Has(2) || reply.data[0] != 0xFD)
                return kCommandWrongCode;
            *inputCode = InputCodeFromCurrentSource(reply.data[1]);
            return 0;
        });
}

int CDisplayCommandControlOrvelEx::SetInput(CDisplayDevice* device, int inputCode, bool refresh)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    std::vector<int> codes;
    orvel->ListInputCodes(codes);
    // Only inputs the device lists are accepted, offline as well; an unknown code is refused
    // before anything is sent or stored.
    if (std::find(codes.begin(), codes.end(), inputCode) == codes.end())
        return E_INVALIDARG;
    if (IsOfflineMode()) {
        orvel->SelectInput(inputCode);
        int mode = 0;
        // The input is selected first, so the mode is read with the new input current. A device
        // that holds no mode does not make the offline change fail.
        if (refresh && GetPictureMode(orvel, &mode) >= 0)
            orvel->SelectPictureMode(mode);
        return 0;
    }
    _CommandInfo record;
    PrepareCommandInfo(record);
    const int built =
        BuildSetInputSourceFrame(OrvelDisplayIdByte(*orvel), inputCode, record.request.data(), &record.requestLength);
    const int result = OrvelSendBuilt(*orvel, record, built);
    // Sending can succeed while the record carries a failure of its own, so both are tested before
    // the device is told of the new input.
    if (result < 0 || record.result < 0)
        return result < 0 ? result : record.result;
    // Stored as soon as the display has accepted the input. If the picture mode read below fails,
    // the new input stays selected and the caller gets the read error.
    orvel->SelectInput(inputCode);
    if (!refresh)
        return result;
    int mode = 0;
    const int read = GetPictureMode(orvel, &mode);
    if (read < 0)
        return read;
    // Each input has picture modes of its own: a mode this input lacks does not tell which one
    // the display shows, and would give the input a setting it cannot hold.
    std::vector<int> modes;
    orvel->ListPictureModes(inputCode, modes);
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        return kCommandInvalidArgument;
    orvel->SelectPictureMode(mode);
    return read;
}

int CDisplayCommandControlOrvelEx::GetPictureMode(CDisplayDevice* device, int* pictureModeCode)
{
    // Displays outside this family use the picture style command instead, so callers need not know
    // which of the two applies.
    if (!IsOrvelFamily())
        return GetPictureStyle(device, pictureModeCode);
    return RunOrvelGetter(
        device, pictureModeCode != nullptr, kBinaryGetPictureMode,
        [=](COrvelDisplayDevice& d) { return CopyCached(CurrentPictureModeOf(d), pictureModeCode); },
        [=](const OrvelReply& reply) {
            if (!reply.isData) {
                *pictureModeCode = 255;
                return 0;
            }
            // A byte outside the accepted modes is an error rather than being passed on, so the
            // caller cannot store a mode that SetPictureMode would refuse.
            if (!reply.Has(1) || !IsOrvelPictureMode(reply.data[0]))
                return kCommandInvalidArgument;
            *pictureModeCode = reply.data[0];
            return 0;
        });
}

int CDisplayCommandControlOrvelEx::SetPictureMode(CDisplayDevice* device, int pictureModeCode)
{
    if (!IsOrvelFamily())
        return SetPictureStyle(device, pictureModeCode);
    if (device == nullptr)
        return E_POINTER;
    if (!IsOrvelPictureMode(pictureModeCode))
        return E_INVALIDARG;
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            return OrvelBuildValuesFrame(id, kBinarySetPictureMode, {pictureModeCode}, 255, record);
        },
        [=](COrvelDisplayDevice& d) { d.SelectPictureMode(pictureModeCode); });
}

int CDisplayCommandControlOrvelEx::GetColorTemperature(CDisplayDevice* device, int* code)
{
    if (!IsOrvelFamily())
        return GetColorTemperatureCode(device, code);
    return RunOrvelGetter(
        device, code != nullptr, kBinaryGetVideoParameters2,
        [=](COrvelDisplayDevice& d) { return CopyCached(d.GetColorTemperature(), code); },
        [=](const OrvelReply& reply) {
            if (!reply.isData) {
                *code = 0;
                return 0;
            }
            if (!reply.Has(1))
                return kCommandBinaryMalformed;
            *code = reply.data[0];
            // The success value is the length byte, not 0. As an unsigned byte it cannot be
            // negative, so the sign alone tells success from failure.
            return reply.lengthByte;
        });
}

// --- test pattern --------------------------------------------------------------------------

int CDisplayCommandControlOrvelEx::SetTestPattern(CDisplayDevice* device, int on, int pattern, float /*level*/)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    // Model types 1 to 3 show patterns through calibration frames, the others through one test
    // pattern command. That command carries only the pattern byte, so there the on argument has no
    // effect.
    if (!IsModelOneToThree()) {
        const std::optional<uint8_t> patternByte = DravinPatternByte(pattern);
        if (!patternByte)
            return E_INVALIDARG;
        return RunOrvelSetter(
            device,
            [=](uint8_t id, _CommandInfo& record) {
                return OrvelBuildValuesFrame(id, kBinaryTestPattern, {*patternByte}, 255, record);
            },
            [](COrvelDisplayDevice&) {});
    }
    // Pattern 1 has no entry in SetPattern's table and goes straight to the on/off frame. Another
    // pattern, such as 3 for red, is sent in its own frame first, then the on/off frame follows.
    if (pattern != 1)
        SetPattern(device, pattern);
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            // Only the value 1 switches on; any other number, 2 for example, is sent as 0.
            const int built = OrvelBuildValuesFrame(id, kBinaryCalibration,
                                                    {kCalibrationFunctionF, on == 1 ? 1 : 0}, 255, record);
            return built == 0 ? 0 : kCommandBinaryMalformed;
        },
        [](COrvelDisplayDevice&) {});
}

// --- command key ---------------------------------------------------------------------------

int CDisplayCommandControlOrvelEx::CheckCommandInfo(_CommandInfo* record)
{
    if (record == nullptr)
        return E_POINTER;
    // Nine bytes is the length of a frame without data: eight bytes ending in the command code,
    // and one after the data. The test also guards the read of request[7] below.
    if (record->requestLength < 9 || record->requestLength > kCommandFrameCapacity)
        return kCommandInvalidArgument;
    // Cleared first, so bytes from an earlier, longer key do not remain behind the new one.
    record->commandKey.fill(0);
    record->commandKey[0] = static_cast<char>(record->request[7]);
    // Calibration requests share one command code, so the first three data bytes join the key to
    // tell them apart. ApplyRequest reads the first of them to pick out the function.
    if (record->request[7] == kBinaryCalibration) {
        for (size_t i = 1; i <= 3; ++i)
            record->commandKey[i] = static_cast<char>(record->request[7 + i]);
    }
    return 0;
}

CDisplayCommandControlOrvelEx theDisplayCommandControlOrvel;
