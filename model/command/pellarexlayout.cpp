// Tiling, multi input, input, picture mode, colour temperature and aspect of the
// second-generation controller.

#include <array>
#include <cstdint>

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "control/textcommands.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "control/textpicturecommands.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/pellardisplaydevice.h"
#include "model/optionalvalue.h"
#include "model/pictureadjustment.h"
#include "platform/clock.h"
#include "platform/hresult.h"

namespace {

// A word's place in this table is its code, so "OFF" is 0, "IN1" is 7 and "AI2" is 10. Both
// directions of the name conversion use the same table, so moving an entry changes the meaning of
// codes already held, and slot 0 has to stay the fallback word.
constexpr std::array<std::string_view, 11> kSubScreenPositionWords{"OFF", "UPL", "UPR", "LOL", "LOR", "MAN",
                                                                   "SUB", "IN1", "IN2", "AI1", "AI2"};
constexpr std::array<std::string_view, 7> kAspectWords{"FULL", "NORM", "ZOOM", "ZOM2", "NATV", "HFIT", "VFIT"};
// The index of a word plus 256 is the code used outside this file: "032" is 256, "065" is 259 and
// "U02" is 265. New words go at the end, or the existing codes shift.
constexpr std::array<std::string_view, 10> kColorTemperatureWords{"032", "040", "050", "065", "075",
                                                                  "093", "107", "NTV", "U01", "U02"};
constexpr int kColorTemperatureBase = 256;
// Shortest expansion parameter that may be handed on to the parser, which reads at fixed places.
constexpr size_t kTilingParameterLength = 14;
constexpr uint32_t kExpansionSettleMs = 1000;
// Index of "VFIT", the last aspect word; it has to grow together with that table.
constexpr int kAspectLast = 6;
// The type numbers from here on are one scale: 1 is four inputs, 2 to 5 are picture in picture
// with place '0' to '3', and 6 and 7 are picture by picture with place '0' and '1'. 0 stands for
// switched off. Reading and framing both rely on the ranges staying contiguous, because they add
// or subtract the place digit.
constexpr int kMultiInputFour = 1;
constexpr int kPictureInPictureFirst = 2;
constexpr int kPictureInPictureLast = 5;
constexpr int kPictureByPictureFirst = 6;
constexpr int kPictureByPictureLast = 7;

// Type -1 marks that no multi input mode is known, which is different from 0, a known mode that is
// switched off.
void ResetMultiInput(MultiInputInfo* info)
{
    info->type = -1;
    info->sources.clear();
    info->sound = 0;
}

// The returned builder copies the two views, not the characters behind them. Literals are fine,
// but a std::string passed here must outlive the exchange that calls the builder.
auto Frame(std::string_view command, std::string_view subItem)
{
    return [=](uint8_t* frame, int* length) { return FrameTextCommand(command, subItem, {}, frame, length); };
}

// Accepts a code of any known family, not just the current model's; SetInput makes the narrower
// check itself before it sends.
bool IsAcceptedInputCode(int code) { return GetInputFamilyOfCode(code) >= 0; }

// A picture-mode code of the current model's own family; a code of another family has no word
// on this model (and offline would leave a mode the display does not have in the cache).
bool IsOwnPictureModeCode(int code)
{
    // A family without a case here has no picture modes to set, so every code is refused. With
    // family 4, 305 passes and 306 does not.
    switch (GetPictureModeFamily()) {
    case 1: return InRange(code, 100, 102);
    case 2: return InRange(code, 200, 202);
    case 4: return InRange(code, 300, 305);
    default: return false;
    }
}

constexpr int kColorTemperatureLast = 265;

// A code of the model's family: the family base plus the index the parser found.
int FamilyCode(int (*parse)(const uint8_t*, int, int*), int base, const uint8_t* reply, int length, int* code)
{
    int index = 0;
    // A parser error wins over a missing family base, and in both cases the caller's code is left
    // unwritten. With a base of 200, an index of 1 would give 201.
    const int parsed = parse(reply, length, &index);
    if (parsed < 0)
        return parsed;
    if (base < 0)
        return kCommandTextMalformed;
    *code = base + index;
    return 0;
}

}  // namespace

// A code outside 0 to 10 becomes "OFF" instead of an error, so the table is never indexed out of
// bounds. Code 8 gives "IN2", and MultiInputNameToCode turns that back into 8.
std::string CDisplayCommandControlPellar::MultiInputCodeToName(int code)
{
    return std::string(InRange(code, 0, static_cast<int>(kSubScreenPositionWords.size()) - 1)
                           ? kSubScreenPositionWords[static_cast<size_t>(code)]
                           : kSubScreenPositionWords[0]);
}

// An unknown word gives 0, the same as "OFF", so a caller cannot tell the two apart from the
// result.
int CDisplayCommandControlPellar::MultiInputNameToCode(std::string_view word)
{
    const int index = FindWord(kSubScreenPositionWords, word);
    return index < 0 ? 0 : index;
}

// Turns the reply of one mode into a type, the input list and the sound code. Everything is parsed
// into locals first, so a parse error or an unknown mode word leaves info as it was. On success
// the inputs are appended to the sources already in info, while type and sound are replaced.
int CDisplayCommandControlPellar::ReadMultiInputParameter(std::string_view modeWord, const std::string& parameter,
                                                          MultiInputInfo* info)
{
    int digit = 0;
    std::string sound;
    std::vector<int> inputs;
    int type = 0;
    if (modeWord == "4IN") {
        const int parsed = ParseGet4InputReply(parameter, &digit, &sound, &inputs);
        if (parsed < 0)
            return parsed;
        // Any digit other than 0 counts as on, so the stored type is 1 and not the digit itself.
        type = digit != 0 ? kMultiInputFour : 0;
    } else if (modeWord == "PIP" || modeWord == "PBP") {
        char place = 0;
        const int parsed = ParseGetPictureInPictureReply(parameter, &digit, &place, &sound, &inputs);
        if (parsed < 0)
            return parsed;
        // The digit is tested before the place: a window that is off is type 0 wherever it would
        // sit. When on, picture in picture at place '2' becomes 2 + 2 = 4, and a place outside '0'
        // to '3' falls back to 2. Picture by picture gives 7 for place '1' and 6 for anything
        // else.
        if (digit == 0)
            type = 0;
        else if (modeWord == "PIP")
            type = InRange(place, '0', '3') ? kPictureInPictureFirst + (place - '0') : kPictureInPictureFirst;
        else
            type = place == '1' ? kPictureByPictureLast : kPictureByPictureFirst;
    } else {
        return kCommandInvalidArgument;
    }
    info->type = type;
    info->sources.insert(info->sources.end(), inputs.begin(), inputs.end());
    info->sound = MultiInputNameToCode(sound);
    return 0;
}

// Tiling is held in two places, on the device and with its held inputs. The online paths come
// through here so that both receive the same values.
void CDisplayCommandControlPellarEx::StoreTiling(CDisplayDevice* device, const tagTilingInfo& tiling)
{
    device->SetTilingInfo(&tiling);
    device->ApplyTilingInfoToHeldInputs(tiling);
}

// Online this takes up to four exchanges: expansion, orientation, frame control and reverse scan,
// the later ones depending on the model. On a model without frame control the last two fields of
// the caller's struct are not written, so whatever they held on entry survives.
int CDisplayCommandControlPellarEx::GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo* tiling)
{
    if (AsPellar(device) == nullptr || tiling == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        const std::optional<tagTilingInfo> cached = device->GetTilingInfo();
        if (!cached)
            return E_UNEXPECTED;
        *tiling = *cached;
        return 0;
    }
    _CommandInfo record;
    bool enable = false;
    int columns = 0, rows = 0, bezelH = 0, bezelV = 0, position = 0;
    int result = Exchange(device, record, Frame("QDC", "EXP"), [&](const uint8_t* reply, int length) {
        std::string parameter;
        // The parameter is extracted only to check the reply and measure its length; the parser
        // further down works on the whole reply again.
        const int read = ReadTextParameter("QDC", "EXP", reply, length, &parameter);
        if (read < 0)
            return read;
        // The parser reads fixed places; a short reply must not be read past its end.
        if (parameter.size() < kTilingParameterLength)
            return static_cast<int>(kCommandTextMalformed);
        return ParseGetMultiDisplaySetupReply(reply, length, &enable, &columns, &rows, &bezelH, &bezelV, &position);
    });
    if (result < 0)
        return result;
    // Stays 0 when the model has no orientation query, so such a model reports orientation 0
    // rather than an error.
    int orientation = 0;
    if (ModelHasDisplayOrientation()) {
        result = Exchange(
            device, record, [](uint8_t* frame, int* length) { return BuildGetDisplayOrientationCommand(frame, length); },
            [&](const uint8_t* reply, int length) { return ParseGetDisplayOrientationReply(reply, length, &orientation); });
        if (result < 0)
            return result;
    }
    // The struct is first touched here, after both expansion and orientation were read. An error
    // before this point leaves it unchanged; an error after it leaves these seven fields new and
    // the frame control and reverse scan fields old.
    tiling->enable = enable ? 1 : 0;
    tiling->hDisplays = columns;
    tiling->vDisplays = rows;
    tiling->bezelH = static_cast<int16_t>(bezelH);
    tiling->bezelV = static_cast<int16_t>(bezelV);
    tiling->position = position;
    tiling->orientation = orientation;
    if (!ModelHasFrameControl())
        return 0;
    int frameControl = 0;
    result = Exchange(device, record, Frame("QDC", "FCT"),
                      [&](const uint8_t* reply, int length) { return ParseGetFrameDelayReply(reply, length, &frameControl); });
    if (result < 0)
        return result;
    int reverseScan = 0;
    result = QueryValue(device, "QDC", "RVS", [](const std::string& parameter, int* value) {
        return DecodeDigit(parameter, 0, 1, value);
    }, &reverseScan);
    if (result < 0)
        return result;
    // Copied only once both reads have succeeded, so frame control and reverse scan always change
    // as a pair.
    tiling->frameControl = frameControl;
    tiling->reverseScan = reverseScan;
    return 0;
}

// Sends orientation, expansion, frame control and reverse scan in that order, and stops at the
// first failure. Commands already accepted are not undone on the display, and the cached tiling
// keeps its former value in that case.
int CDisplayCommandControlPellarEx::SetMultiDisplaySetup(CDisplayDevice* device, const tagTilingInfo& tiling)
{
    if (AsPellar(device) == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        device->SetTilingInfo(&tiling);
        return 0;
    }
    // Refused before anything is sent, so the display is not left half configured. Other
    // orientation values pass on such a model, but the orientation command is skipped.
    if (!ModelHasDisplayOrientation() && tiling.orientation == 1)
        return E_POINTER;
    // A copy, because what is cached can differ from what was asked for: reverse scan is cleared
    // below when the model lacks it.
    tagTilingInfo stored = tiling;
    _CommandInfo record;
    int result = 0;
    if (ModelHasDisplayOrientation()) {
        result = SendCommand(device, record, [&](uint8_t* frame, int* length) {
            return BuildSetDisplayOrientationCommand(tiling.orientation, frame, length);
        });
        if (result < 0)
            return result;
    }
    result = SendCommand(device, record, [&](uint8_t* frame, int* length) {
        return BuildSetMultiDisplaySetupCommand(tiling.enable != 0 ? 1 : 0, tiling.hDisplays, tiling.vDisplays,
                                                static_cast<uint16_t>(tiling.bezelH),
                                                static_cast<uint16_t>(tiling.bezelV), tiling.position, frame, length);
    });
    if (result < 0)
        return result;
    if (ModelHasFrameControl()) {
        result = SendCommand(device, record, [&](uint8_t* frame, int* length) {
            return BuildSetFrameDelayCommand(tiling.frameControl, frame, length);
        });
        if (result < 0)
            return result;
        // Three outcomes: a model without reverse scan caches 0; with frame control at 0 the
        // command is not sent and the requested value is cached as given; otherwise it is sent and
        // a failure ends the call.
        if (!ModelHasReverseScan()) {
            stored.reverseScan = 0;
        } else if (tiling.frameControl != 0) {
            result = SendCommand(device, record, [&](uint8_t* frame, int* length) {
                return BuildSetReverseScanCommand(tiling.reverseScan, frame, length);
            });
            if (result < 0)
                return result;
        }
    }
    StoreTiling(device, stored);
    return result;
}

// Shorter variant of SetMultiDisplaySetup: expansion goes first and orientation second, and frame
// control and reverse scan are not sent, although the whole struct is cached afterwards. Online, a
// successful call blocks its caller for kExpansionSettleMs before the tiling is stored.
int CDisplayCommandControlPellarEx::SetMultiDisplayExpansion(CDisplayDevice* device, const tagTilingInfo& tiling)
{
    if (AsPellar(device) == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        device->SetTilingInfo(&tiling);
        return 0;
    }
    _CommandInfo record;
    int result = SendCommand(device, record, [&](uint8_t* frame, int* length) {
        return BuildSetMultiDisplaySetupCommand(tiling.enable != 0 ? 1 : 0, tiling.hDisplays, tiling.vDisplays,
                                                static_cast<uint16_t>(tiling.bezelH),
                                                static_cast<uint16_t>(tiling.bezelV), tiling.position, frame, length);
    });
    if (result < 0)
        return result;
    result = SendCommand(device, record, [&](uint8_t* frame, int* length) {
        return BuildSetDisplayOrientationCommand(tiling.orientation, frame, length);
    });
    if (result < 0)
        return result;
    // The display rebuilds its picture before it takes the next command.
    GetClock().Sleep(kExpansionSettleMs);
    StoreTiling(device, tiling);
    return result;
}

// Orientation has no cache of its own; offline it comes out of the held tiling, and without one
// the call fails with E_UNEXPECTED. The caller's value is written only on success.
int CDisplayCommandControlPellarEx::GetDisplayOrientation(CDisplayDevice* device, int* value)
{
    if (AsPellar(device) == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        const std::optional<tagTilingInfo> cached = device->GetTilingInfo();
        if (!cached)
            return E_UNEXPECTED;
        *value = cached->orientation;
        return 0;
    }
    _CommandInfo record;
    int orientation = 0;
    const int result = Exchange(
        device, record, [](uint8_t* frame, int* length) { return BuildGetDisplayOrientationCommand(frame, length); },
        [&](const uint8_t* reply, int length) { return ParseGetDisplayOrientationReply(reply, length, &orientation); });
    if (result < 0)
        return result;
    *value = orientation;
    return 0;
}

// Second step of GetMultiInput: asks for the details of the mode whose word the first reply named.
// That word serves as the sub-item of the query, as the key to check the reply, and as the
// selector of the parser.
int CDisplayCommandControlPellarEx::ReadMultiInputMode(CDisplayDevice* device, const std::string& modeWord,
                                                       MultiInputInfo* info)
{
    _CommandInfo record;
    return Exchange(device, record, Frame("QDC", modeWord), [&](const uint8_t* reply, int length) {
        std::string parameter;
        const int read = ReadTextParameter("QDC", modeWord, reply, length, &parameter);
        return read < 0 ? read : ReadMultiInputParameter(modeWord, parameter, info);
    });
}

// Online this needs two queries: the first tells which mode is set and whether it is on, the
// second reads that mode's own windows. Offline the cached info is returned whole, or E_UNEXPECTED
// if there is none.
int CDisplayCommandControlPellarEx::GetMultiInput(CDisplayDevice* device, MultiInputInfo* info)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || info == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        const std::optional<MultiInputInfo> cached = pellar->GetMultiInputInfo();
        if (!cached)
            return E_UNEXPECTED;
        *info = *cached;
        return 0;
    }
    _CommandInfo record;
    int digit = 0;
    std::string modeWord;
    int result = Exchange(device, record, Frame("QDC", "MSC"), [&](const uint8_t* reply, int length) {
        return ParseGetMultiSettingCurrentReply(reply, length, &digit, &modeWord);
    });
    // A mode word outside these three is a valid answer, not an error: the call succeeds with type
    // -1, no sources and sound 0.
    if (result >= 0 && modeWord != "4IN" && modeWord != "PIP" && modeWord != "PBP") {
        ResetMultiInput(info);
        return 0;
    }
    if (result >= 0)
        result = ReadMultiInputMode(device, modeWord, info);
    // Covers a failure of either query, so a caller that ignores the result sees an empty setting
    // rather than a stale one.
    if (result < 0) {
        ResetMultiInput(info);
        return result;
    }
    // The multi-screen display switched off is off whatever the mode's own reply still says:
    // the mode's sub-windows are kept for when it is switched on again.
    if (digit == 0)
        info->type = 0;
    return 0;
}

// Uses only the first of GetMultiInput's two queries, so it is the cheaper way to learn whether
// several pictures are on screen. It has no cached answer and stores nothing. A non-zero digit
// with a mode word other than these three still gives false.
int CDisplayCommandControlPellarEx::GetMultiScreenShown(CDisplayDevice* device, bool* shown)
{
    if (AsPellar(device) == nullptr || shown == nullptr)
        return E_POINTER;
    _CommandInfo record;
    int digit = 0;
    std::string modeWord;
    const int result = Exchange(device, record, Frame("QDC", "MSC"), [&](const uint8_t* reply, int length) {
        return ParseGetMultiSettingCurrentReply(reply, length, &digit, &modeWord);
    });
    if (result < 0)
        return result;
    *shown = digit != 0 && (modeWord == "4IN" || modeWord == "PIP" || modeWord == "PBP");
    return 0;
}

// Offline the info is cached exactly as passed. Online the cache is brought up to date from the
// record of the sent command instead, so the two paths can hold different sources for the same
// request.
int CDisplayCommandControlPellarEx::SetMultiInput(CDisplayDevice* device, const MultiInputInfo& info)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        pellar->SetMultiInputInfo(info);
        return 0;
    }
    // Filed as a read of the display gives it back, as Load all files the same frame: a picture
    // in picture or by picture keeps the two sources it sends, a switch-off the held mode's
    // sub-windows.
    _CommandInfo record;
    const int result = SendCommand(
        device, record, [&](uint8_t* frame, int* length) { return BuildMultiInputFrame(info, frame, length); });
    if (result < 0)
        return result;
    // Reached only after a successful send; a refused command must not change what is held for the
    // device.
    CheckCommandInfo(&record);
    ApplyCommandInfo(device, record);
    return result;
}

// Reverse of ReadMultiInputParameter: the type picks the command, and its distance from the first
// type of the range becomes the place character. Type 4 is sent as picture in picture at '2',
// since 4 - 2 = 2, and type 7 as picture by picture at '1'.
int CDisplayCommandControlPellarEx::BuildMultiInputFrame(const MultiInputInfo& info, uint8_t* frame, int* length)
{
    const std::string sound = MultiInputCodeToName(info.sound);
    if (info.type == kMultiInputFour)
        return BuildSet4InputCommand(info.type, sound, info.sources, frame, length);
    if (InRange(info.type, kPictureInPictureFirst, kPictureInPictureLast))
        return BuildSetPictureInPictureCommand(info.type, static_cast<char>('0' + info.type - kPictureInPictureFirst),
                                               sound, info.sources, frame, length);
    if (InRange(info.type, kPictureByPictureFirst, kPictureByPictureLast))
        return BuildSetPictureByPictureCommand(info.type, static_cast<char>('0' + info.type - kPictureByPictureFirst),
                                               sound, info.sources, frame, length);
    // Whatever matched no range ends here, which includes type 0, the switch-off. No sound or
    // sources are sent in this frame.
    return BuildSetMultiSettingCurrentCommand(info.type, "KEP", frame, length);
}

// Supplies GetParsed with two sources for the same code: the input currently held for the device,
// empty if there is none, and a query whose index is shifted by the family base. The base is
// captured by value, so it is fixed before the exchange begins.
int CDisplayCommandControlPellarEx::GetInput(CDisplayDevice* device, int* value)
{
    const int base = GetInputFamilyBase(GetInputFamily());
    return GetParsed(
        device, value,
        [](CPellarDisplayDevice& pellar) {
            const PictureAdjustment* input = pellar.GetCurrentInput();
            return input != nullptr ? std::optional<int>(input->code) : std::nullopt;
        },
        Frame("QMI", {}),
        [=](const uint8_t* reply, int length, int* code) { return FamilyCode(ParseGetInputChangeReply, base, reply, length, code); });
}

// Switches the input and, with readBack, refreshes what depends on it: picture mode, aspect and,
// for inputs that carry it, tiling. The code is checked before the device, so a bad code gives
// E_INVALIDARG even with a null device.
int CDisplayCommandControlPellarEx::SetInput(CDisplayDevice* device, int inputCode, bool readBack)
{
    if (!IsAcceptedInputCode(inputCode))
        return E_INVALIDARG;
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    int mode = 0;
    if (IsOffline()) {
        // The selection comes before the mode is read, because offline GetPictureMode answers from
        // the held state, which has to be that of the new input.
        pellar->SelectInput(inputCode);
        if (!readBack)
            return 0;
        const int read = GetPictureMode(device, &mode);
        if (read >= 0)
            pellar->SelectPictureMode(mode);
        return read;
    }
    // The display is sent an index within its own family, so a code of another family would
    // subtract the wrong base and select an unrelated input.
    const int family = GetInputFamily();
    if (GetInputFamilyOfCode(inputCode) != family)
        return E_INVALIDARG;
    _CommandInfo record;
    const int sent = SendCommand(device, record, [&](uint8_t* frame, int* length) {
        return BuildSetInputChangeCommand(inputCode - GetInputFamilyBase(family), frame, length);
    });
    if (sent < 0)
        return sent;
    // Recorded as soon as the display accepts the command; if a read below fails, the new input
    // stays selected.
    pellar->SelectInput(inputCode);
    if (!readBack)
        return sent;
    // A failed read of the picture mode is passed over and the held mode stays; the aspect is
    // still read.
    if (GetPictureMode(device, &mode) >= 0)
        pellar->SelectPictureMode(mode);
    int aspect = 0;
    const int aspectRead = GetAspect(device, &aspect);
    if (aspectRead >= 0)
        pellar->SetAspect(aspect);
    if (!pellar->InputHasTiling(inputCode))
        return aspectRead;
    // Tiling is refreshed only if some is already held. The held copy is also the starting value,
    // so fields that GetMultiDisplaySetup does not fill on this model are stored back unchanged.
    // If the read fails, the copy is dropped and the held tiling stays.
    std::optional<tagTilingInfo> tiling = device->GetTilingInfo();
    if (tiling && GetMultiDisplaySetup(device, &*tiling) >= 0)
        StoreTiling(device, *tiling);
    return 0;
}

// Works like GetInput, with the picture setting as the held value and the picture mode family as
// the base. SetInput relies on it both offline and after a switch.
int CDisplayCommandControlPellarEx::GetPictureMode(CDisplayDevice* device, int* value)
{
    const int base = GetPictureModeFamilyBase(GetPictureModeFamily());
    return GetParsed(
        device, value,
        [](CPellarDisplayDevice& pellar) {
            const PictureSetting* setting = pellar.GetCurrentPictureSetting();
            return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
        },
        Frame("QPC", "MEN"),
        [=](const uint8_t* reply, int length, int* code) { return FamilyCode(ParseGetPictureModeReply, base, reply, length, code); });
}

int CDisplayCommandControlPellarEx::SetPictureMode(CDisplayDevice* device, int pictureModeCode)
{
    if (!IsOwnPictureModeCode(pictureModeCode))
        return E_INVALIDARG;
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        pellar->SelectPictureMode(pictureModeCode);
        return 0;
    }
    // The range check above has already tied the code to the current family, so only the family's
    // base has to be taken off to get the index to send.
    const int index = pictureModeCode - GetPictureModeFamilyBase(GetPictureModeFamily());
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetPictureModeCommand(index, frame, length); },
        [=](CPellarDisplayDevice& target) { target.SelectPictureMode(pictureModeCode); });
}

int CDisplayCommandControlPellarEx::GetColorTemperature(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetColorTemperature(); }, "QPC", "TMP",
        [](const std::string& parameter, int* code) {
            // The base is added only after a successful decode; on an error the code gets 0 added
            // and so stays as it was. "093" has index 5 and becomes 261.
            const int result = DecodeWord(parameter, kColorTemperatureWords, 0, code);
            *code += result >= 0 ? kColorTemperatureBase : 0;
            return result;
        });
}

int CDisplayCommandControlPellarEx::SetColorTemperature(CDisplayDevice* device, int code)
{
    // Two checks with different results: a value without bit 256, such as 5 or 512, gives
    // E_POINTER, while one with the bit but outside 256 to 265 gives E_INVALIDARG. A code of 260
    // passes and is sent as index 4.
    if ((code & kColorTemperatureBase) == 0)
        return E_POINTER;
    // Bit 256 alone does not make a colour temperature: 300 has no word and must not be stored.
    if (code < kColorTemperatureBase || code > kColorTemperatureLast)
        return E_INVALIDARG;
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            return BuildSetColorTemperatureCommand(code - kColorTemperatureBase, frame, length);
        },
        [=](CPellarDisplayDevice& pellar) { pellar.SetColorTemperature(code); });
}

// Unlike colour temperature, the aspect needs no base: the index in the word table is the value
// itself, so "ZOOM" is 2.
int CDisplayCommandControlPellarEx::GetAspect(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetAspect(); }, "QAS", {},
        [](const std::string& parameter, int* aspect) { return DecodeWord(parameter, kAspectWords, 0, aspect); });
}

int CDisplayCommandControlPellarEx::SetAspect(CDisplayDevice* device, int aspect)
{
    if (aspect > kAspectLast)
        return E_INVALIDARG;
    // The same number is framed for the display and kept for the device, so a later offline
    // GetAspect returns it in the same form as a read of the display.
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetAspectChangeCommand(aspect, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetAspect(aspect); });
}
