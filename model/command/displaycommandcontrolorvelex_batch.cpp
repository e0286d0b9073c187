// Batches of first-generation set commands built from a settings container, and the key that
// names a command record.

#include "model/command/displaycommandcontrolorvelex.h"

#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/binarycommands.h"
#include "model/cachecontrol.h"
#include "model/command/orvelcommandpattern.h"

namespace {

// True for the model codes 33 and 34, the ones whose backlight level AppendPictureCommands copies;
// for other models a backlight held by the source is passed over.
bool IsDravinModel()
{
    // Loaded once, so both comparisons see the same value even if the model changes between them.
    const int model = ModelType.load();
    return model == 33 || model == 34;
}

// Appends the record a builder filled; kOrvelNoFrame appends nothing.
int AppendBuilt(CommandInfoList& list, const _CommandInfo& record, int built)
{
    // This test relies on kOrvelNoFrame not being negative, or it would be returned here as a
    // failure. Callers see 0 both for an appended record and for one that needed no frame.
    if (built < 0)
        return built;
    if (built != kOrvelNoFrame)
        list.push_back(record);
    return 0;
}

// The same, the record (where one was appended) opening or closing bracket id; an id of 0 takes a
// new one as its first record is marked, so that no builder in between can take the same.
int AppendBuilt(CommandInfoList& list, const _CommandInfo& record, int built, int role, int& id)
{
    // The list's size is the only sign of whether a record went in, since the plain overload
    // returns 0 for kOrvelNoFrame too. Without a new record id stays as it was, so a walk whose
    // first frame is not needed takes its id from a later record.
    const size_t before = list.size();
    const int result = AppendBuilt(list, record, built);
    if (list.size() > before) {
        if (id == 0)
            id = NewBracketId(list);
        MarkBracket(list, before, role, id);
    }
    return result;
}

// The record is local and copied into the list, so a caller that wants to set more on it has to go
// through list.back(), as AppendPictureCommands does. One high is passed for the whole frame, not
// one per value.
int AppendValues(CommandInfoList& list, uint8_t displayId, uint8_t code, std::initializer_list<int> values,
                 int high)
{
    _CommandInfo record;
    const int built = OrvelBuildValuesFrame(displayId, code, values, high, record);
    return AppendBuilt(list, record, built);
}

// Ignores both a missing cache control and the reader's result. Callers therefore fetch the
// target's values again afterwards and leave it to Complete to report what is still unknown.
void ReadFromCache(COrvelDisplayDevice& target, int (CCacheControl::*read)(CDisplayDevice*))
{
    if (CCacheControl* cache = target.GetCacheControl())
        (cache->*read)(&target);
}

// Each value the source holds, else the target's (read from the display first when any of the
// target's is missing); false when one stays unknown.
bool Complete(std::vector<std::optional<int>>& values, const std::vector<std::optional<int>>& targetValues,
              int out[])
{
    // Expects targetValues in the same order as values and at least as long, and room in out for
    // one int per value. Source {50, none} with target {10, 20} gives {50, 20}. On a false return
    // the elements before the unknown one are already written, so out must not be used then.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::optional<int>& value = values[i] ? values[i] : targetValues[i];
        if (!value)
            return false;
        out[i] = *value;
    }
    return true;
}

// The values of a frame that the source does not set, one bit per data byte: the sender takes
// those from what the display shows as the frame goes out, since the target's values the frame
// was completed with are only what the program last read (the display may have been switched to
// another input or picture mode at its remote since).
uint32_t UnknownBytes(const std::vector<std::optional<int>>& values)
{
    // Bit i stands for data byte i, so the values must come in frame order. With contrast (index
    // 2) and tint (index 4) missing from the five video values the result is 4 | 16 = 20; a source
    // that sets everything gives 0.
    uint32_t bytes = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i])
            bytes |= 1U << i;
    }
    return bytes;
}

// Decides whether the source has anything to contribute to a frame. Where it is false the callers
// leave the frame out, so the target is not sent its own values back.
bool AnyKnown(const std::vector<std::optional<int>>& values)
{
    for (const std::optional<int>& value : values) {
        if (value)
            return true;
    }
    return false;
}

// Tells whether one side alone can fill a frame, in which case no gap has to be closed from the
// other.
bool AllKnown(const std::vector<std::optional<int>>& values)
{
    for (const std::optional<int>& value : values) {
        if (!value)
            return false;
    }
    return true;
}

// Listed in the byte order of the kBinarySetVideoParameters frame, with color ahead of contrast.
// The position here also picks the bit in UnknownBytes, so a change of order has to be made in the
// frame as well.
std::vector<std::optional<int>> VideoValues(const COrvelDisplayDevice& d)
{
    return {d.GetBrightness(), d.GetColor(), d.GetContrast(), d.GetSharpness(), d.GetTint()};
}

// Gains first, then offsets, each as R, G, B: the order of CurrentWhiteBalanceValues, so that
// Complete can pair the two lists by index.
std::vector<std::optional<int>> WhiteBalanceValues(const WhiteBalanceSetting* balance)
{
    // No stored setting counts as six unknown values. The parentheses matter: with braces the 6
    // would become a single known element.
    if (balance == nullptr)
        return std::vector<std::optional<int>>(6);
    return {balance->gainR, balance->gainG, balance->gainB, balance->offsetR, balance->offsetG, balance->offsetB};
}

// Returns a copy that does not follow the device, which is why AppendWhiteBalance calls it again
// after reading from the display.
std::vector<std::optional<int>> CurrentWhiteBalanceValues(const COrvelDisplayDevice& d)
{
    return {d.GetGainR(), d.GetGainG(), d.GetGainB(), d.GetOffsetR(), d.GetOffsetG(), d.GetOffsetB()};
}

// The white-balance frame with the source's values, completed from the target's current white
// balance (read from the display first where it lacks one).
int AppendWhiteBalance(CommandInfoList& list, COrvelDisplayDevice& target,
                       std::vector<std::optional<int>> sourceValues, const int* colorTemperature)
{
    // The display is asked only when neither side is complete by itself.
    if (!AllKnown(sourceValues) && !AllKnown(CurrentWhiteBalanceValues(target)))
        ReadFromCache(target, &CCacheControl::ReadWhiteBalance);
    int values[6];
    // The target's values are fetched anew, because the read above may have filled them.
    if (!Complete(sourceValues, CurrentWhiteBalanceValues(target), values))
        return E_INVALIDARG;
    _CommandInfo record;
    const int built = OrvelBuildWhiteBalanceFrame(target, values, colorTemperature, record);
    return AppendBuilt(list, record, built);
}

// The form without a bracket, used where the colour temperature is itself one of the settings
// being copied and nothing is to be put back.
int AppendColorTemperature(CommandInfoList& list, COrvelDisplayDevice& target, int code,
                           COrvelDisplayDevice* source)
{
    _CommandInfo record;
    // AppendBuilt takes the record by reference, so the builder, run as an argument, has filled it
    // by the time it is copied into the list.
    return AppendBuilt(list, record, OrvelBuildColorTemperatureFrame(target, code, source, record));
}

// The form for a record that moves the display to a preset or brings it back; id is the caller's
// variable and stays 0 until a first record is appended.
int AppendColorTemperature(CommandInfoList& list, COrvelDisplayDevice& target, int code,
                           COrvelDisplayDevice* source, int role, int& id)
{
    _CommandInfo record;
    const int built = OrvelBuildColorTemperatureFrame(target, code, source, record);
    return AppendBuilt(list, record, built, role, id);
}

using OptionalPair = std::vector<std::optional<int>>;

OptionalPair Pair(std::optional<int> a, std::optional<int> b) { return {a, b}; }

// Two values that travel in one frame: none known in the source, kOrvelNoFrame; otherwise 0
// with both written, the source's completed from the target (read first when it lacks one),
// or E_INVALIDARG when one stays unknown.
template <typename TargetValues, typename ReadTarget>
int CompletePair(OptionalPair source, TargetValues target, ReadTarget read, int out[2])
{
    // The source decides alone whether there is a frame: values known only in the target are not a
    // reason to send one.
    if (!AnyKnown(source))
        return kOrvelNoFrame;
    // The target's values come from a callable because they are evaluated again after read has
    // stored new ones. A source that holds both values causes no read.
    if (!AllKnown(source) && !AllKnown(target()))
        read();
    return Complete(source, target(), out) ? 0 : E_INVALIDARG;
}

}  // namespace

// Appends the source's picture settings, completed from the target where a frame needs more than
// the source holds. With flag set, the white balance of each preset the source has values for is
// written, otherwise only the current one. A failure returns at once and leaves the records
// appended so far in list, so a list from a failed call is not complete.
int CDisplayCommandControlOrvelEx::AppendPictureCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                         CommandInfoList& list, bool flag)
{
    COrvelDisplayDevice* to = AsOrvel(target);
    COrvelDisplayDevice* from = AsOrvel(source);
    if (to == nullptr || from == nullptr)
        return E_POINTER;
    const uint8_t id = OrvelDisplayIdByte(*to);
    int result = 0;

    std::vector<std::optional<int>> video = VideoValues(*from);
    if (AnyKnown(video)) {
        // A gap in the source is enough for this read; whether the target already holds the
        // missing value is not looked at first, unlike in AppendWhiteBalance.
        if (!AllKnown(video))
            ReadFromCache(*to, &CCacheControl::ReadPictureValues);
        int values[5];
        if (!Complete(video, VideoValues(*to), values))
            return E_INVALIDARG;
        const size_t before = list.size();
        result = AppendValues(list, id, kBinarySetVideoParameters,
                              {values[0], values[1], values[2], values[3], values[4]}, 100);
        if (result < 0)
            return result;
        // AppendValues returns 0 even when nothing was appended, so the size tells whether
        // list.back() is the new record and not an earlier one.
        if (list.size() > before)
            list.back().shownDataBytes = UnknownBytes(video);
    }

    // Outside the Orvel family colour temperature and gamma have frames of their own, so each is
    // sent without knowing the other. The family packs both with the black level into one frame,
    // which needs all three values.
    if (!IsOrvelFamily()) {
        if (const std::optional<int> code = from->GetColorTemperature()) {
            if ((result = AppendColorTemperature(list, *to, *code, nullptr)) < 0)
                return result;
        }
        if (const std::optional<int> gamma = from->GetGamma()) {
            _CommandInfo record;
            if ((result = AppendBuilt(list, record, OrvelBuildGammaFrame(id, *gamma, record))) < 0)
                return result;
        }
    } else {
        std::vector<std::optional<int>> ctGammaBlack = {from->GetColorTemperature(), from->GetGamma(),
                                                        from->GetBlackLevel()};
        if (AnyKnown(ctGammaBlack)) {
            if (!AllKnown(ctGammaBlack))
                ReadFromCache(*to, &CCacheControl::ReadColorTemperatureAndGamma);
            int values[3];
            if (!Complete(ctGammaBlack, {to->GetColorTemperature(), to->GetGamma(), to->GetBlackLevel()}, values))
                return E_INVALIDARG;
            _CommandInfo record;
            PrepareCommandInfo(record);
            // Starts as a failure, so that a value outside its range (0 to 8 for the first two, 0
            // to 100 for the black level) ends in an error and not in a narrowed byte: 256 cast to
            // uint8_t would go out as 0.
            int built = kCommandInvalidArgument;
            if (values[0] >= 0 && values[0] <= 8 && values[1] >= 0 && values[1] <= 8 && values[2] >= 0 &&
                values[2] <= 100) {
                built = BuildSetVideoParameters2Frame(id, static_cast<uint8_t>(values[0]),
                                                      static_cast<uint8_t>(values[1]),
                                                      static_cast<uint8_t>(values[2]), record.request.data(),
                                                      &record.requestLength);
            }
            // Has to be set before AppendBuilt copies the record into the list. If the source
            // knows only the gamma, the mask is 1 | 4 = 5, for the colour temperature and black
            // level bytes.
            record.shownDataBytes = UnknownBytes(ctGammaBlack);
            if ((result = AppendBuilt(list, record, built)) < 0)
                return result;
        }
    }

    if (IsDravinModel()) {
        if (const std::optional<int> level = from->GetBackLight()) {
            _CommandInfo record;
            if ((result = AppendBuilt(list, record, OrvelBuildBacklightFrame(id, *level, record))) < 0)
                return result;
        }
    }

    if (flag) {
        // The list of presets comes from the target, while the values written to them come from
        // the source.
        std::vector<int> codes;
        to->ListColorTemperatures(codes);
        const std::optional<int> inputCode = CurrentInputCodeOf(*from);
        // Each preset's colour temperature switches the display away from the source's own, which
        // the last record puts back.
        int presets = 0;
        for (const int code : codes) {
            std::vector<std::optional<int>> balance;
            {
                // The lock covers the lookup and the copy, because the setting is reached by
                // pointer; after this block only the copied values are used. Without an input code
                // there is nothing to look up and all six stay unknown.
                const auto lock = from->Lock();
                balance = WhiteBalanceValues(inputCode ? from->FindWhiteBalanceSetting(*inputCode, code) : nullptr);
            }
            if (!AnyKnown(balance))
                continue;
            // The switch goes ahead of the white balance, so that the values land on the preset
            // they belong to. The first such record gives presets its bracket id and the later
            // ones share it.
            if ((result = AppendColorTemperature(list, *to, code, from, kBracketOpens, presets)) < 0)
                return result;
            if ((result = AppendWhiteBalance(list, *to, balance, &code)) < 0)
                return result;
        }
        // The source's colour temperature comes first and the target's stands in for it. With
        // neither known, no closing record can be built and the call fails.
        std::optional<int> current = from->GetColorTemperature();
        if (!current)
            current = to->GetColorTemperature();
        if (!current)
            return E_INVALIDARG;
        if ((result = AppendColorTemperature(list, *to, *current, from, kBracketCloses, presets)) < 0)
            return result;
    } else {
        const std::vector<std::optional<int>> balance = CurrentWhiteBalanceValues(*from);
        if (AnyKnown(balance)) {
            // Kept in a local because its address is passed on; null tells the builder that the
            // source names no colour temperature.
            std::optional<int> code = from->GetColorTemperature();
            if ((result = AppendWhiteBalance(list, *to, balance, code ? &*code : nullptr)) < 0)
                return result;
        }
    }

    const std::optional<int> calibration = from->GetLocalDimmingState();
    if (calibration && ServiceMode.load() == 1 && ModelHasLocalDimming()) {
        // A stored state of 1 is sent as 0 and any other state as 1.
        const int end = *calibration == 1 ? 0 : 1;
        result = AppendValues(list, id, kBinaryCalibration, {kCalibrationFunctionF, kCalibrationSubCalibrationMode, end},
                              255);
    }
    return result;
}

int CDisplayCommandControlOrvelEx::AppendColorMatchingCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                               CommandInfoList& /*list*/, int /*flag*/)
{
    // Leaves list as it is: two devices give 0, and only a null pointer is an error.
    return target != nullptr && source != nullptr ? 0 : E_POINTER;
}

// Appends position, zoom, volume, sound, locks and initial input, each only where the source holds
// it. As with the picture commands, a failure leaves the earlier records in list.
int CDisplayCommandControlOrvelEx::AppendOtherCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                       CommandInfoList& list)
{
    COrvelDisplayDevice* to = AsOrvel(target);
    COrvelDisplayDevice* from = AsOrvel(source);
    if (to == nullptr || from == nullptr)
        return E_POINTER;
    const uint8_t id = OrvelDisplayIdByte(*to);
    int result = 0;
    // The test is for a value being present, not for it being non-zero, so a position of 0 is sent
    // too.
    if (const auto h = from->GetHPosition(); h && (result = AppendValues(list, id, kBinarySetHPosition, {*h}, 100)) < 0)
        return result;
    if (const auto v = from->GetVPosition(); v && (result = AppendValues(list, id, kBinarySetVPosition, {*v}, 100)) < 0)
        return result;
    if (const auto zoom = from->GetZoomMode()) {
        _CommandInfo record;
        if ((result = AppendBuilt(list, record, OrvelBuildAspectFrame(id, *zoom, record))) < 0)
            return result;
    }
    if (const auto volume = from->GetVolume();
        volume && (result = AppendValues(list, id, kBinarySetVolume, {*volume}, 100)) < 0)
        return result;

    // Reads a pair the target lacks from its display and keeps it in the target.
    using PairGetter = int (CDisplayCommandControlOrvelEx::*)(CDisplayDevice*, int*, int*);
    using Store = void (COrvelDisplayDevice::*)(int);
    // Makes the read step for CompletePair from a getter and two setters. The values are stored
    // only if the getter succeeds; otherwise the target keeps its gap, and CompletePair gives
    // E_INVALIDARG if the source does not fill it.
    const auto readInto = [this, to](PairGetter get, Store storeFirst, Store storeSecond) {
        // Captures by copy, since the outer lambda's parameters are gone by the time CompletePair
        // runs this one.
        return [=, this] {
            int first = 0;
            int second = 0;
            if ((this->*get)(to, &first, &second) >= 0) {
                (to->*storeFirst)(first);
                (to->*storeSecond)(second);
            }
        };
    };
    // Shared by both pairs and read only after a result of 0, the one result for which
    // CompletePair has filled it.
    int values[2];
    result = CompletePair({from->GetTreble(), from->GetBass()}, [&] { return Pair(to->GetTreble(), to->GetBass()); },
                          readInto(&CDisplayCommandControlOrvelEx::GetAudioParameters, &COrvelDisplayDevice::SetTreble,
                                   &COrvelDisplayDevice::SetBass),
                          values);
    // A source without sound settings gives kOrvelNoFrame, which is neither 0 nor negative and so
    // passes both tests on to the next pair.
    if (result == 0)
        result = AppendValues(list, id, kBinarySetAudioParameters, {values[0], values[1]}, 100);
    if (result < 0)
        return result;

    result = CompletePair({from->GetRemoteControlLock(), from->GetConsoleButtonLock()},
                          [&] { return Pair(to->GetRemoteControlLock(), to->GetConsoleButtonLock()); },
                          readInto(&CDisplayCommandControlOrvelEx::GetUserInputControl,
                                   &COrvelDisplayDevice::SetRemoteControlLock,
                                   &COrvelDisplayDevice::SetConsoleButtonLock),
                          values);
    if (result == 0) {
        // A set bit means unlocked, bit 0 for the remote control and bit 1 for the console
        // buttons. Remote locked with buttons free gives 0 | 2 = 2; both locked gives 0 and both
        // free 3, hence the limit of 3.
        const int lockByte = (values[0] != 0 ? 0 : 1) | (values[1] != 0 ? 0 : 2);
        result = AppendValues(list, id, kBinarySetUserInputControl, {lockByte}, 3);
    }
    if (result < 0)
        return result;

    if (const auto initial = from->GetInitialInput())
        return AppendValues(list, id, kBinarySetInitialInput, {*initial}, 5);
    // A plain 0, because result may still hold kOrvelNoFrame from the lock pair.
    return 0;
}

int CDisplayCommandControlOrvelEx::AppendAllSettingCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                            CommandInfoList& list, bool flag)
{
    if (target == nullptr || source == nullptr)
        return E_POINTER;
    // A failure here ends the batch before any of the other settings is built; flag only matters
    // to the picture part.
    const int result = AppendPictureCommands(target, source, list, flag);
    if (result < 0)
        return result;
    return AppendOtherCommands(target, source, list);
}

// Replays the whole source onto the target: a switch to each input, its tiling, then each of its
// picture modes with all settings. The source's own selection moves along and ends at the target's
// input and picture mode with the target's colour temperature, so callers cannot count on the
// source being unchanged.
int CDisplayCommandControlOrvelEx::AppendLayoutCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                        CommandInfoList& list)
{
    COrvelDisplayDevice* to = AsOrvel(target);
    COrvelDisplayDevice* from = AsOrvel(source);
    if (to == nullptr || from == nullptr)
        return E_POINTER;
    // Refreshed before anything is built, because the closing records put back what is read here.
    // If one of the three values is unknown the walk could not be undone, so the call ends with
    // list untouched.
    to->RefreshDeviceInfo();
    to->RefreshPictureSettings();
    const std::optional<int> targetInput = CurrentInputCodeOf(*to);
    const std::optional<int> targetMode = CurrentPictureModeOf(*to);
    const std::optional<int> targetTemperature = to->GetColorTemperature();
    if (!targetInput || !targetMode || !targetTemperature)
        return kCommandInvalidArgument;
    const uint8_t id = OrvelDisplayIdByte(*to);

    // A failed settings list ends the walk; the target's state is still restored and the
    // failure returned. The walk switches the display through the inputs and their picture
    // modes; the records after it put back each input's picture mode and the target's own input,
    // picture mode and colour temperature.
    int failure = 0;
    // Bracket ids, 0 until their first record: walk spans the inputs and the final restore,
    // modesOfInput the picture modes of a single input.
    int walk = 0;
    int modesOfInput = 0;
    if (CurrentInputCodeOf(*from)) {
        // Held for the whole walk, which works on pointers into the source. AppendPictureCommands
        // locks the source again on the same thread, so Lock has to be re-entrant.
        const auto sourceLock = from->Lock();
        const int inputCount = from->GetInputCount();
        bool stop = false;
        for (int index = 0; index < inputCount && !stop; ++index) {
            PictureAdjustment* input = from->GetInputAt(index);
            // A missing input ends the walk without an error, and the restoring records still
            // follow.
            if (input == nullptr)
                break;
            const int inputCode = input->code;
            // The selection has to move before the settings are collected:
            // AppendAllSettingCommands gets the same arguments on each pass, and what the source
            // has selected makes the difference.
            from->SelectInput(inputCode);
            _CommandInfo record;
            PrepareCommandInfo(record);
            int result =
                AppendBuilt(list, record,
                            BuildSetInputSourceFrame(id, inputCode, record.request.data(), &record.requestLength),
                            kBracketOpens, walk);
            if (result < 0)
                return result;
            // V = H = 0 (a display that reports scale 0) is written back as scale 0; a record
            // with only one of them 0 has no frame.
            if (input->tilingEnable && input->frameCompensation && input->position && input->vDisplays &&
                input->hDisplays &&
                ((*input->vDisplays > 0 && *input->hDisplays > 0) || (*input->vDisplays == 0 && *input->hDisplays == 0))) {
                // Both counts share a single byte of the frame, so a pair that cannot be encoded
                // fails the call.
                const std::optional<uint8_t> scale =
                    EncodeTilingScale(*input->vDisplays, *input->hDisplays, TilingColumns());
                if (!scale)
                    return kCommandInvalidArgument;
                result = AppendValues(list, id, kBinarySetTiling,
                                      {*input->tilingEnable & 0xFF, *input->frameCompensation & 0xFF,
                                       *input->position & 0xFF, *scale},
                                      255);
                if (result < 0)
                    return result;
            }
            const size_t modeCount = input->pictureSettings.size();
            for (size_t m = 0; m < modeCount; ++m) {
                const int mode = input->pictureSettings[m].code;
                from->SelectPictureMode(mode);
                result = AppendBuilt(list, record, OrvelBuildPictureModeFrame(id, inputCode, mode, record),
                                     kBracketOpens, modesOfInput);
                if (result < 0)
                    return result;
                // Asks for all presets. A failure is only noted, and stop ends the outer loop as
                // well, so no further input is switched to.
                failure = AppendAllSettingCommands(to, from, list, true);
                if (failure < 0) {
                    stop = true;
                    break;
                }
            }
            // The display keeps a picture mode per input: the input shows again the mode the file
            // holds first for it, the one it showed when it was read.
            if (!stop && modeCount > 1) {
                // With a single mode the display is already on the one to show, so only two or
                // more need this record: modes A, B, C end with a switch back to A.
                const int shown = input->pictureSettings.front().code;
                from->SelectPictureMode(shown);
                result = AppendBuilt(list, record, OrvelBuildPictureModeFrame(id, inputCode, shown, record),
                                     kBracketCloses, modesOfInput);
                if (result < 0)
                    return result;
            }
            // Every input's modes have a bracket of their own.
            modesOfInput = 0;
        }
    }

    // Input first, then picture mode, then colour temperature: the display keeps a mode per input,
    // so a mode sent earlier would land on the last input walked. These records are built even
    // when the source has no current input and the walk was skipped.
    from->SelectInput(*targetInput);
    _CommandInfo record;
    PrepareCommandInfo(record);
    int result = AppendBuilt(list, record,
                             BuildSetInputSourceFrame(id, *targetInput, record.request.data(), &record.requestLength),
                             kBracketCloses, walk);
    if (result < 0)
        return result;
    from->SelectPictureMode(*targetMode);
    result = AppendBuilt(list, record, OrvelBuildPictureModeFrame(id, *targetInput, *targetMode, record),
                         kBracketCloses, walk);
    if (result < 0)
        return result;
    // The source is given the target's value too, as the builder receives the source along with
    // the code.
    from->SetColorTemperature(*targetTemperature);
    result = AppendColorTemperature(list, *to, *targetTemperature, from, kBracketCloses, walk);
    // The walk's failure outranks the result of the last record, so a restore that went well does
    // not hide it.
    return failure < 0 ? failure : result;
}
