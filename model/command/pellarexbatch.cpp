// Batch builders of the second-generation controller: layout, picture and colour matching.
// Nothing is sent (except reads of what the target lacks); every frame becomes one addressed
// record appended to the caller's list.

#include "model/command/displaycommandcontrolpellarex.h"

#include <mutex>
#include <set>
#include <vector>

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "control/textcalibration.h"
#include "control/textcolormatching.h"
#include "control/textcommands.h"
#include "control/textframe.h"
#include "control/textpicturecommands.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"
#include "model/command/pellarexlist.h"
#include "model/optionalvalue.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

// Turns the settings held for a source display into records for a target display. The layout batch
// walks the source's inputs and picture modes, selecting each one in the source so that the
// picture and colour-matching builders read that mode's values. White balance goes out between a
// start and an end of calibration, and a white-balance job must have questioned the display
// beforehand, because the block looks up its answer. Records that change the display for a while
// carry a bracket id or an undo flag, which ties them to the records that put the state back.
constexpr int kCodeBase = 256;
// With this colour temperature in force, AppendPictureRows leaves the gamma record out.
constexpr int kNativeColorTemperature = 263;
// In this picture mode PresetWhiteBalances keeps just the two colour temperatures below and drops
// every other code the model lists.
constexpr int kDicomPictureMode = 305;
constexpr int kDicomColorTemperatureA = 259;
constexpr int kDicomColorTemperatureB = 261;
// Compared with GetWhiteBalanceCommandForm; any other form selects the gain and bias builders
// instead of drive and cutoff.
constexpr int kWhiteBalanceFormDrive = 1;

// The code is copied out while the device lock is held, because the setting pointer refers to data
// inside the device. An empty result means there is no current picture setting.
std::optional<int> CurrentPictureModeCode(const CDisplayDevice& device)
{
    const auto lock = device.Lock();
    const PictureSetting* setting = device.GetCurrentPictureSetting();
    return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
}

// A copy of the source's white balance of the code in its current input; the current one
// when code is empty.
std::optional<WhiteBalanceSetting> WhiteBalanceOf(CDisplayDevice& device, std::optional<int> code)
{
    // Held until the return value has been copied, so the setting cannot change between the lookup
    // and the copy.
    const auto lock = device.Lock();
    const PictureAdjustment* input = device.GetCurrentInput();
    if (input == nullptr)
        return std::nullopt;
    // The test is for the presence of a code, not for a non-zero one: a code of 0 would still be
    // looked up.
    const WhiteBalanceSetting* setting =
        code ? device.FindWhiteBalanceSetting(input->code, *code) : input->currentWhiteBalance;
    return setting != nullptr ? std::optional<WhiteBalanceSetting>(*setting) : std::nullopt;
}

// The white balance of each preset colour temperature of the source's current input that holds a
// value, in the model's order (of a DICOM picture mode only its two presets), with its code.
std::vector<std::pair<int, WhiteBalanceSetting>> PresetWhiteBalances(CPellarDisplayDevice& source)
{
    std::vector<int> codes;
    source.ListColorTemperatures(codes);
    const bool dicom = CurrentPictureModeCode(source) == kDicomPictureMode;
    std::vector<std::pair<int, WhiteBalanceSetting>> presets;
    for (const int code : codes) {
        if (dicom && code != kDicomColorTemperatureA && code != kDicomColorTemperatureB)
            continue;
        // A preset without a value is dropped here, so the batch does not switch the display to a
        // colour temperature for which it has nothing to write.
        if (const std::optional<WhiteBalanceSetting> setting = WhiteBalanceOf(source, code);
            setting && setting->HasAnyValue())
            presets.emplace_back(code, *setting);
    }
    return presets;
}

// The displays whose white-balance job in progress found them in calibration mode.
std::mutex& KeptCalibrationMutex()
{
    // A local static is built on first use, and the language makes that first use thread-safe, so
    // no start-up order has to be kept.
    static std::mutex mutex;
    return mutex;
}

// A multiset, because two jobs may run for one display: each holds an entry of its own, and the
// end of one leaves the other's in place.
std::multiset<const CDisplayDevice*>& KeptCalibration()
{
    static std::multiset<const CDisplayDevice*> displays;
    return displays;
}

// The values the layout walk needs from one input, held by copy. The walk changes the source's
// selected input and mode as it goes and does not hold the device lock, so it must not keep
// pointers into the device.
struct InputSnapshot {
    int code = 0;
    std::optional<int> aspect;
    std::optional<int> tilingEnable;
    std::optional<int> hDisplays;
    std::optional<int> vDisplays;
    std::optional<int> position;
    std::optional<int> bezelH;
    std::optional<int> bezelV;
    std::optional<int> frameControl;
    std::optional<int> reverseScan;
    std::vector<int> pictureModes;
};

std::vector<InputSnapshot> SnapshotInputs(const CDisplayDevice& device)
{
    std::vector<InputSnapshot> inputs;
    const auto lock = device.Lock();
    // The inputs are read by index until the device returns null, all under one lock, so the list
    // is consistent in itself.
    for (int index = 0; const PictureAdjustment* input = device.GetInputAt(index); ++index) {
        InputSnapshot snapshot;
        snapshot.code = input->code;
        snapshot.aspect = input->aspect;
        snapshot.tilingEnable = input->tilingEnable;
        snapshot.hDisplays = input->hDisplays;
        snapshot.vDisplays = input->vDisplays;
        snapshot.position = input->position;
        snapshot.bezelH = OptionalInt(input->bezelH);
        snapshot.bezelV = OptionalInt(input->bezelV);
        snapshot.frameControl = input->frameControl;
        snapshot.reverseScan = input->reverseScan;
        for (const PictureSetting& setting : input->pictureSettings)
            snapshot.pictureModes.push_back(setting.code);
        inputs.push_back(std::move(snapshot));
    }
    return inputs;
}

// The command takes the position within the current input family, not the code. If the family's
// base were 300, code 305 would give 5. The family is read at each call, so it has to be the right
// one while the batch is built.
int InputIndex(int code) { return code - GetInputFamilyBase(GetInputFamily()); }
// The same reckoning for picture modes, with the base of the current picture-mode family.
int PictureModeIndex(int code) { return code - GetPictureModeFamilyBase(GetPictureModeFamily()); }

}  // namespace

// Builds and addresses the frame in a local record and appends it last, so a refused frame leaves
// the list as it was. A builder's negative code is returned unchanged; a failed addressing becomes
// kCommandInvalidArgument. Callers rely on this: after a success the new record is the last one in
// the list.
int AppendPellarFrame(CDisplayDevice* target, CommandInfoList& list, const PellarFrameBuilder& build, int undoFlag)
{
    _CommandInfo record;
    PrepareCommandInfo(record);
    // Goes in as the room in the buffer and comes back as the length of the frame built.
    int length = kCommandFrameCapacity;
    const int built = build(record.request.data(), &length);
    if (built < 0)
        return built;
    record.requestLength = length;
    if (CDisplayCommandControlPellar::AddressCommand(target, record) < 0)
        return kCommandInvalidArgument;
    record.undoFlag = undoFlag;
    list.push_back(record);
    return 0;
}

// Copies each record and replaces its undo flag with the given one, leaving the caller's records
// untouched. The two lists must be different objects, since appending to the list being walked
// would invalidate the loop.
void AppendOwnUndoRecords(const CommandInfoList& records, CommandInfoList& list, int undoFlag)
{
    for (_CommandInfo record : records) {
        record.undoFlag = undoFlag;
        list.push_back(record);
    }
}

// Gives both displays or neither: if one is null or of another class, the pair stays empty, so a
// caller has a single test to make.
PellarPair AsPellarPair(CDisplayDevice* target, CDisplayDevice* source)
{
    auto* to = dynamic_cast<CPellarDisplayDevice*>(target);
    auto* from = dynamic_cast<CPellarDisplayDevice*>(source);
    return to != nullptr && from != nullptr ? PellarPair{to, from} : PellarPair{};
}

// Empty when the device has no current input. The layout batch takes that as "no inputs to walk"
// for the source and as "ask the display" for the target.
std::optional<int> CurrentInputCode(const CDisplayDevice& device)
{
    const auto lock = device.Lock();
    const PictureAdjustment* input = device.GetCurrentInput();
    return input != nullptr ? std::optional<int>(input->code) : std::nullopt;
}

// Appends the known gains and offsets, leaving out unknown ones. With bracket set, they stand
// between a suspend list and start of calibration on one side and end of calibration, on-screen
// display and restore list on the other. The target must then be a Pellar display, which
// AppendPictureCommands has already checked. The first failure is returned, and a refused value
// ranks before a failed closing.
int CDisplayCommandControlPellarEx::AppendWhiteBalanceBlock(CDisplayDevice* target, const WhiteBalanceSetting& values,
                                                           bool bracket, CommandInfoList& list)
{
    CPellarDisplayDevice* to = AsPellar(target);
    int switched = 0;
    int result = 0;
    // Remembers where this block starts, so that the marking at the end leaves alone what the
    // caller had in the list before.
    const size_t from = list.size();
    // The restore list's own result is not the batch's: what matters is that it was tried.
    const auto restore = [&]() {
        if (switched == 1)
            AppendRestoreCommands(target, list);
        return 0;
    };
    if (bracket) {
        // Its failure only means there is nothing to restore afterwards.
        if (AppendSuspendCommands(target, &switched, list) < 0)
            switched = 0;
        // If the start is refused no value is appended, but the restore list still follows,
        // because the suspend list before it may have switched things off.
        result = AppendPellarFrame(target, list, BuildStartCalibrationCommand, kUndoOpensBracket);
        if (result < 0)
            return FirstFailure(result, restore());
    }
    const bool driveForm = GetWhiteBalanceCommandForm() == kWhiteBalanceFormDrive;
    const std::array<std::optional<int>, 6> sent{values.gainR,   values.gainG,   values.gainB,
                                                 values.offsetR, values.offsetG, values.offsetB};
    // The first refused value ends the loop. The closing part below still runs for a bracketed
    // block.
    for (size_t index = 0; index < sent.size() && result >= 0; ++index) {
        if (!sent[index])
            continue;
        // The array holds red, green and blue gain, then red, green and blue offset. Index 4 gives
        // channel 1 and, being 3 or more, an offset: the green one.
        const int channel = static_cast<int>(index % 3);
        const bool gain = index < 3;
        const int value = *sent[index];
        result = AppendPellarFrame(target, list, [=](uint8_t* frame, int* length) {
            if (gain)
                return driveForm ? BuildSetDriveCommand(channel, value, frame, length)
                                 : BuildSetGainCommand(channel, value, frame, length);
            return driveForm ? BuildSetCutoffCommand(channel, value, frame, length)
                             : BuildSetBiasCommand(channel, value, frame, length);
        });
    }
    // Without a bracket this call has changed no mode of the display, so there is nothing to
    // close.
    if (!bracket)
        return result;
    // The bracket is closed even after a refused value, so the display leaves calibration mode;
    // one that its job found in it stays there (the start was harmless to it).
    int closing = CWhiteBalanceBracketJob::KeepsCalibration(target)
                      ? 0
                      : AppendPellarFrame(target, list, BuildEndCalibrationCommand, kUndoClosesBracket);
    // The suspend list switched the on-screen display off; only a restore list puts it back on,
    // and there is none when nothing else was switched off. The user's setting goes back either way.
    // One whose state the display did not tell was left as it was, and stays so.
    const std::optional<int> osd = to->GetOnScreenDisplay();
    // An unknown state equals neither 0 nor any other value, so it falls through both branches. A
    // known 0 is sent as 0; a known non-zero state is sent as 1 unless switched is 1, in which
    // case the restore list takes care of it.
    if (osd == 0)
        closing = FirstFailure(closing, AppendPellarFrame(target, list, BindValue(BuildSetOnScreenDisplayCommand, 0),
                                                          kUndoClosesBracket));
    else if (osd && switched != 1)
        closing = FirstFailure(closing, AppendPellarFrame(target, list, BindValue(BuildSetOnScreenDisplayCommand, 1),
                                                          kUndoClosesBracket));
    closing = FirstFailure(closing, restore());
    // Done after the last closing record has been appended, so that the range from the block's
    // first record includes its closing ones.
    MarkUndoBracket(list, from);
    return FirstFailure(result, closing);
}

// Foretells whether AppendPictureCommands, given the same flag, will build a bracketed
// white-balance block. It repeats that method's conditions: some preset with a value when flag is
// set, otherwise a known colour temperature and a current white balance with a value. A change to
// the conditions there has to be made here as well.
bool CDisplayCommandControlPellarEx::BracketsWhiteBalance(CDisplayDevice* source, bool flag)
{
    auto* from = dynamic_cast<CPellarDisplayDevice*>(source);
    if (from == nullptr)
        return false;
    if (flag)
        return !PresetWhiteBalances(*from).empty();
    const std::optional<WhiteBalanceSetting> current = WhiteBalanceOf(*from, std::nullopt);
    return from->GetColorTemperature().has_value() && current && current->HasAnyValue();
}

// With a controller of another class m_control is null, and Ask then does nothing.
CWhiteBalanceBracketJob::CWhiteBalanceBracketJob(CDisplayCommandControl* control, CDisplayDevice* target)
    : m_control(dynamic_cast<CDisplayCommandControlPellarEx*>(control)), m_target(target)
{
}

CWhiteBalanceBracketJob::~CWhiteBalanceBracketJob()
{
    if (!m_keeps)
        return;
    const std::lock_guard lock(KeptCalibrationMutex());
    // Erases by iterator, which removes one entry; erasing by key would also remove those of other
    // jobs on this display. The find succeeds because m_keeps is set together with the insertion.
    KeptCalibration().erase(KeptCalibration().find(m_target));
}

// Puts the question to the display at most once per job, and not at all when no bracketed block
// would be built. It has to run before the batch is built, because AppendWhiteBalanceBlock
// consults KeepsCalibration when it decides whether to append the end of calibration.
void CWhiteBalanceBracketJob::Ask(CDisplayDevice* source, bool flag)
{
    if (m_asked || m_control == nullptr || m_target == nullptr ||
        !CDisplayCommandControlPellarEx::BracketsWhiteBalance(source, flag))
        return;
    // Set before the question, so that a negative answer is not asked for again by a later call.
    m_asked = true;
    m_keeps = m_control->AskShownBeforeMeasurement(m_target);
    if (m_keeps) {
        // Taken after the display has answered, so other jobs do not wait on this mutex during the
        // exchange.
        const std::lock_guard lock(KeptCalibrationMutex());
        KeptCalibration().insert(m_target);
    }
}

// Looks the display up by address among the entries of all running jobs, without using the object
// itself. That is how a static builder method learns what a job found out.
bool CWhiteBalanceBracketJob::KeepsCalibration(const CDisplayDevice* target)
{
    const std::lock_guard lock(KeptCalibrationMutex());
    return KeptCalibration().count(target) != 0;
}

// Appends one record for each picture value the source knows, in an order that matters for back
// light, gamma and the beamtag function. The helpers return nothing; success or failure is taken
// from the appender at the end.
int CDisplayCommandControlPellarEx::AppendPictureRows(CDisplayDevice* target, CPellarDisplayDevice& source,
                                                     CommandInfoList& list)
{
    CPellarDisplayDevice* to = AsPellar(target);
    const int modelType = ModelType.load();
    const bool beamtag = ModelHasBeamtag();
    PellarListAppender frames(target, list);
    const auto append = [&](const PellarFrameBuilder& build) { frames.Add(build); };
    const auto row = [&](std::optional<int> value, int (*builder)(int, uint8_t*, int*)) {
        frames.AddKnown(value, builder);
    };

    if (const std::optional<int> backLight = source.GetBackLight()) {
        // On these models the beamtag function is set to 0 before the back light is written. Where
        // ModelHasBeamtag holds, the source's own function is sent further down.
        if (modelType == 9 || modelType == 24 || modelType == 27 || modelType == 28)
            append(BindValue(BuildSetBeamtagFunctionCommand, 0));
        append(BindValue(BuildSetBackLightCommand, *backLight));
    }
    row(source.GetContrast(), BuildSetContrastCommand);
    row(source.GetBrightness(), BuildSetBrightnessCommand);
    row(source.GetColor(), BuildSetColorCommand);
    row(source.GetTint(), BuildSetTintCommand);
    row(source.GetSharpness(), BuildSetSharpnessCommand);
    // Kept for the gamma decision below. The code is sent relative to 256, so 263 goes out as 7.
    const std::optional<int> colorTemperature = source.GetColorTemperature();
    if (colorTemperature)
        append(BindValue(BuildSetColorTemperatureCommand, *colorTemperature - kCodeBase));
    if (const std::optional<int> gamma = OptionalInt(source.GetGamma())) {
        // The source's colour temperature decides when known, because the record above has just
        // put it in force; otherwise the one the target is known to have. If neither is known,
        // gamma is not sent.
        const std::optional<int> deciding = colorTemperature ? colorTemperature : to->GetColorTemperature();
        // The native colour temperature has no gamma of its own.
        if (deciding && *deciding != kNativeColorTemperature)
            append(BindValue(BuildSetGammaCommand, *gamma - kCodeBase));
    }
    row(source.GetDynamicContrast(), BuildSetDynamicContrastCommand);
    // Any non-zero state is sent as 1.
    if (const std::optional<int> enhancement = source.GetColorEnhancementSwitch())
        append(BindValue(BuildSetColorEnhancementCommand, *enhancement != 0 ? 1 : 0));
    row(OptionalInt(source.GetColorEnhancement()), BuildSetColorEnhancementCheckedCommand);
    row(OptionalInt(source.GetRefineEnhancer()), BuildSetRefineEnhancerCommand);
    if (const std::optional<int> smoother = source.GetGradationSmoother())
        append(BindValue(BuildSetGradationSmootherCommand, *smoother != 0 ? 1 : 0));
    row(OptionalInt(source.GetEnhanceLevel()), BuildSetEnhanceLevelCommand);
    if (const std::optional<int> dynamicBacklight = source.GetDynamicBacklight()) {
        // The function is set to 0 before the dynamic backlight is written, as it was for the back
        // light.
        if (beamtag)
            append(BindValue(BuildSetBeamtagFunctionCommand, 0));
        append(BindValue(BuildSetDynamicBacklightCommand, *dynamicBacklight != 0 ? 1 : 0));
    }
    // The level is written with the function set to 1. The source's own function has to follow it,
    // since the records above may have left either 0 or 1.
    if (beamtag) {
        if (const std::optional<int> level = source.GetBeamtagBacklight()) {
            append(BindValue(BuildSetBeamtagFunctionCommand, 1));
            append(BindValue(BuildSetBeamtagBacklightCommand, *level));
        }
        row(source.GetBeamtagFunction(), BuildSetBeamtagFunctionCommand);
    }
    if (InRange(modelType, 23, 27))
        row(source.GetAmbientLightSensor(), BuildSetAmbientLightSensorCommand);
    return frames.Result();
}

// Appends the picture rows, then white balance, then local dimming. Without flag, just the current
// white balance is sent; with it, that of every preset that holds a value, as the layout batch
// needs for each picture mode.
int CDisplayCommandControlPellarEx::AppendPictureCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                         CommandInfoList& list, bool flag)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* from = pair.source;
    int result = AppendPictureRows(target, *from, list);
    if (result < 0)
        return result;

    const std::optional<int> colorTemperature = from->GetColorTemperature();
    if (!flag) {
        const std::optional<WhiteBalanceSetting> current = WhiteBalanceOf(*from, std::nullopt);
        // The block is bracketed when the source's colour temperature is known.
        // BracketsWhiteBalance tests the same thing.
        if (current && current->HasAnyValue())
            result = AppendWhiteBalanceBlock(target, *current, colorTemperature.has_value(), list);
    } else {
        // Each preset's colour temperature switches the display away from the source's own, which
        // the last record puts back.
        const int presets = NewBracketId(list);
        // Each round selects the preset first, so the values that follow belong to it; codes 259
        // and 261 go out as 3 and 5. All the switches open one shared bracket, which the single
        // record after the loop closes.
        for (const auto& [code, setting] : PresetWhiteBalances(*from)) {
            result = AppendPellarFrame(target, list, BindValue(BuildSetColorTemperatureCommand, code - kCodeBase));
            MarkBracket(list, list.size() - 1, kBracketOpens, presets);
            if (result >= 0)
                result = AppendWhiteBalanceBlock(target, setting, true, list);
            if (result < 0)
                return result;
        }
        // The display ends on the source's own colour temperature.
        if (colorTemperature) {
            result = AppendPellarFrame(target, list,
                                       BindValue(BuildSetColorTemperatureCommand, *colorTemperature - kCodeBase));
            if (result >= 0)
                MarkBracket(list, list.size() - 1, kBracketCloses, presets);
        }
    }
    if (result < 0)
        return result;
    // Local dimming is sent in service mode 1 on models that have it, and any non-zero state goes
    // out as 1.
    if (ModelHasLocalDimming() && ServiceMode.load() == 1) {
        if (const std::optional<int> dimming = from->GetLocalDimmingState())
            return AppendPellarFrame(target, list, [=](uint8_t* frame, int* length) {
                return BuildSetLocalDimmingCommand(0, *dimming != 0 ? 1 : 0, frame, length);
            });
    }
    return 0;
}

// With flag 0 the six-segment and twelve-segment values are sent first, each under its own
// colour-management function. The colour-matching values and the test pattern follow for every
// flag. Components missing in the source are filled in from the target, because a command carries
// three at once.
int CDisplayCommandControlPellarEx::AppendColorMatchingCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                               CommandInfoList& list, int flag)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* to = pair.target;
    CPellarDisplayDevice* from = pair.source;
    using Reader = std::optional<int> (CPellarDisplayDevice::*)(int, int) const;
    // The three components of one colour or axis, each the source's when known, else the target's;
    // empty when one is unknown in both or the source knows none.
    const auto merged = [&](Reader read, int index) -> std::optional<std::array<int, 3>> {
        std::array<int, 3> values{};
        bool sourceKnows = false;
        for (int component = 0; component < 3; ++component) {
            // If the source knows 10 for the first component alone and the target holds 1, 2 and
            // 3, the result is 10, 2, 3.
            const std::optional<int> own = (from->*read)(index, component);
            const std::optional<int> other = own ? own : (to->*read)(index, component);
            if (!other)
                return std::nullopt;
            // Without this a triple known just to the target would be written back to it for
            // nothing.
            sourceKnows = sourceKnows || own.has_value();
            values[static_cast<size_t>(component)] = *other;
        }
        return sourceKnows ? std::optional<std::array<int, 3>>(values) : std::nullopt;
    };

    int result = 0;
    if (flag == 0) {
        // The function switches the segment values are written under open a bracket that the
        // source's own function closes: a load stopped between them still ends on that function.
        const int function = NewBracketId(list);
        // Becomes true once a record that changes the function is due, which is what makes a
        // closing function necessary.
        bool switched = false;
        for (int color = 0; color < 6 && result >= 0; ++color) {
            const auto values = merged(&CPellarDisplayDevice::Get6SegmentColorValue, color);
            if (!values)
                continue;
            switched = true;
            // Function 1 is sent again before each colour, so each value record directly follows
            // the function it needs.
            result = AppendPellarFrame(target, list, BindValue(BuildSetColorManagementFunctionCommand, 1));
            MarkBracket(list, list.size() - 1, kBracketOpens, function);
            if (result >= 0)
                result = AppendPellarFrame(target, list, [=](uint8_t* frame, int* length) {
                    return BuildSet6SegmentColorValueCommand(color, (*values)[0], (*values)[1], (*values)[2], frame,
                                                             length);
                });
        }
        if (result < 0)
            return result;
        const int modelType = ModelType.load();
        if (InRange(modelType, 20, 27)) {
            // Function 2 has to come before the axis values, yet whether there are any is known
            // after the loop. The records are therefore gathered apart and dropped when no axis
            // has a value, so the display is not switched needlessly.
            CommandInfoList segments;
            result = AppendPellarFrame(target, segments, BindValue(BuildSetColorManagementFunctionCommand, 2));
            bool any = false;
            for (int axis = 0; axis < 12 && result >= 0; ++axis) {
                const auto values = merged(&CPellarDisplayDevice::Get12SegmentColorValue, axis);
                if (!values)
                    continue;
                any = true;
                result = AppendPellarFrame(target, segments, [=](uint8_t* frame, int* length) {
                    return BuildSet12SegmentColorValueCommand(axis, (*values)[0], (*values)[1], (*values)[2], frame,
                                                              length);
                });
            }
            if (result < 0)
                return result;
            if (any) {
                switched = true;
                // Index 0 is the switch to function 2, the one record in this list that changes
                // the function.
                MarkBracket(segments, 0, kBracketOpens, function);
                list.insert(list.end(), segments.begin(), segments.end());
            }
        }
        // A source without a function of its own (a segment edited on the page) closes the bracket
        // with the function the display shows, asked now: the one the program holds may be stale.
        std::optional<int> closing = from->GetColorMatchingFunction();
        if (!closing && switched) {
            int shown = 0;
            // The target's held function is used when the display does not answer.
            closing = GetColorManagementFunction(target, &shown) >= 0 ? std::optional<int>(shown)
                                                                     : to->GetColorMatchingFunction();
        }
        // A function known to the source is sent even if no segment value was, since it is a
        // setting in its own right.
        if (closing) {
            result = AppendPellarFrame(target, list, BindValue(BuildSetColorManagementFunctionCommand, *closing));
            MarkBracket(list, list.size() - 1, kBracketCloses, function);
        }
        if (result < 0)
            return result;
    }
    for (int color = 0; color < 6 && result >= 0; ++color) {
        const auto value = [color](CPellarDisplayDevice* device, int component) {
            return device->GetColorMatchingValue(color, component);
        };
        // The merged triple is checked here with the band test on, so an incomplete triple, one
        // without a source value or one outside its bands is skipped without ending the batch.
        if (!CheckColorMatchingValues(value(from, 0), value(from, 1), value(from, 2), value(to, 0), value(to, 1),
                                      value(to, 2), 1, color))
            continue;
        // The check above has already turned down the triples for which merged gives nothing,
        // which is why the result is used without a test.
        const auto values = merged(&CPellarDisplayDevice::GetColorMatchingValue, color);
        result = AppendPellarFrame(target, list, [=](uint8_t* frame, int* length) {
            return BuildSetColorMatchingValueCommand(color, (*values)[0], (*values)[1], (*values)[2], frame, length);
        });
    }
    if (result < 0)
        return result;
    if (const std::optional<int> pattern = from->GetColorMatchingTestPattern())
        return AppendPellarFrame(target, list, BindValue(BuildSetColorMatchingTestPatternCommand, *pattern));
    return 0;
}

// Appends orientation, on-screen display, every input of the source with its picture modes, the
// multi-input setting, and last the target's own input and mode. On the way it moves the source's
// selected input and mode, and leaves them on the target's, so a caller must not count on the
// source's earlier selection.
int CDisplayCommandControlPellarEx::AppendLayoutCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                        CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* to = pair.target;
    CPellarDisplayDevice* from = pair.source;
    const int modelType = ModelType.load();

    // Where the target stands now, to be restored at the end; asked only when not cached.
    std::optional<int> targetInput = CurrentInputCode(*to);
    if (!targetInput) {
        int code = 0;
        // If the display does not answer either, the input stays unknown and no record to restore
        // it is appended.
        if (GetInput(target, &code) >= 0)
            targetInput = code;
    }
    std::optional<int> targetMode = CurrentPictureModeCode(*to);
    if (!targetMode) {
        int code = 0;
        if (GetPictureMode(target, &code) >= 0)
            targetMode = code;
    }

    const std::optional<tagTilingInfo> tiling = from->GetTilingInfo();
    // The orientation goes only to a model that has the command: another refuses it.
    const bool sendsOrientation = tiling && ModelHasDisplayOrientation();
    // Reads tiling without a test, so it may be called just when sendsOrientation is true.
    const auto orientation = [&]() {
        const int value = tiling->orientation;
        return AppendPellarFrame(target, list, BindValue(BuildSetDisplayOrientationCommand, value));
    };
    int result = 0;
    // Model 13 gets its orientation as the last record of the batch; other models that have the
    // command get it first.
    if (modelType != 13 && sendsOrientation)
        result = orientation();
    const std::optional<int> osd = from->GetOnScreenDisplay();
    if (result >= 0 && (osd == 0 || osd == 1))
        result = AppendPellarFrame(target, list, BindValue(BuildSetOnScreenDisplayCommand, 1));
    if (result < 0)
        return result;

    // Kept apart from result, so that a failed other-settings list does not stop the restoring
    // records after the walk.
    int failure = 0;
    // The walk switches the display through the inputs and their picture modes (and the
    // multi-screen mode off where an aspect is sent); the records after it put back the target's
    // own input and picture mode, each input's picture mode and the file's multi-input setting.
    // Each bracket takes its id as its first record is marked, so that no builder in between (the
    // other settings' input-change-mode and eco brackets) can take the same id: a cancel would
    // then send one bracket's closing records for another's opening.
    int walk = 0;
    // An id of 0 means the bracket has not been opened yet.
    int multiScreen = 0;
    int modesOfInput = 0;
    const auto mark = [&list](int step, int role, int& id) {
        // A failed step has appended no record, so marking the last one would put an id on a
        // record that belongs to something else.
        if (step < 0)
            return step;
        if (id == 0)
            id = NewBracketId(list);
        MarkBracket(list, list.size() - 1, role, id);
        return step;
    };
    const auto opens = [&mark](int step, int& id) { return mark(step, kBracketOpens, id); };
    const auto closes = [&mark](int step, int& id) { return mark(step, kBracketCloses, id); };
    // A source without a current input has no input records to walk.
    const std::vector<InputSnapshot> inputs =
        CurrentInputCode(*from) ? SnapshotInputs(*from) : std::vector<InputSnapshot>{};
    for (const InputSnapshot& input : inputs) {
        // The builders called below read the source's current input, so the selection in the
        // source has to move along with the input record sent to the display.
        from->SelectInput(input.code);
        int step = opens(AppendPellarFrame(target, list, BindValue(BuildSetInputChangeCommand, InputIndex(input.code))),
                         walk);
        if (step >= 0 && input.aspect) {
            step = opens(AppendPellarFrame(target, list, BuildSetMultiScreenOffCommand), multiScreen);
            if (step >= 0)
                step = AppendPellarFrame(target, list, BindValue(BuildSetAspectChangeCommand, *input.aspect));
        }
        // One command carries all six values, so it is left out unless every one of them is known.
        if (step >= 0 && input.tilingEnable && input.hDisplays && input.vDisplays && input.position &&
            input.bezelH && input.bezelV) {
            const InputSnapshot copy = input;
            step = AppendPellarFrame(target, list, [copy](uint8_t* frame, int* length) {
                return BuildSetMultiDisplaySetupCommand(*copy.tilingEnable, *copy.hDisplays, *copy.vDisplays,
                                                        *copy.bezelH, *copy.bezelV, *copy.position, frame, length);
            });
        }
        if (step >= 0 && ModelHasFrameControl() && input.frameControl) {
            step = AppendPellarFrame(target, list, BindValue(BuildSetFrameDelayCommand, *input.frameControl));
            // Reverse scan is sent directly after the frame control it depends on, and not when
            // that is 0.
            if (step >= 0 && input.reverseScan && *input.frameControl != 0)
                step = AppendPellarFrame(target, list, BindValue(BuildSetReverseScanCommand, *input.reverseScan));
        }
        for (size_t index = 0; index < input.pictureModes.size() && step >= 0; ++index) {
            const int mode = input.pictureModes[index];
            // Has to come before AppendPictureCommands and AppendColorMatchingCommands, which take
            // their values from the source's current picture setting.
            from->SelectPictureMode(mode);
            step = opens(AppendPellarFrame(target, list, BindValue(BuildSetPictureModeCommand, PictureModeIndex(mode))),
                         modesOfInput);
            if (step >= 0)
                step = AppendPictureCommands(target, source, list, true);
            // In model group 4 the segment and matching values are sent for each picture mode.
            if (step >= 0 && GetModelGroup() == 4)
                step = AppendColorMatchingCommands(target, source, list, 0);
        }
        // The input is left on its first listed mode, the record that closes the bracket of its
        // modes. The test for an empty list also guards front().
        if (step >= 0 && !input.pictureModes.empty())
            step = closes(AppendPellarFrame(target, list,
                                            BindValue(BuildSetPictureModeCommand,
                                                      PictureModeIndex(input.pictureModes.front()))),
                          modesOfInput);
        // Every input's modes have a bracket of their own.
        modesOfInput = 0;
        // A refused frame returns at once, whereas a failed other-settings list goes on to the
        // restoring records. What was appended before stays in the list, so the result matters to
        // the caller.
        if (step < 0)
            return step;
        // A failed other-settings list ends the walk and skips the multi-input frame; the
        // target's state is still restored.
        failure = AppendOtherCommands(target, source, list);
        if (failure < 0)
            break;
    }

    result = 0;
    const std::optional<MultiInputInfo> multiInput = from->GetMultiInputInfo();
    // Model 25 lies between the two ranges and gets no multi-input record. Where it is sent, it
    // closes the bracket that switching off the multi-screen mode opened.
    if (failure >= 0 && multiInput && IsModelIn(modelType, {{21, 24}, {26, 27}})) {
        const MultiInputInfo info = *multiInput;
        result = closes(AppendPellarFrame(target, list,
                                          [info](uint8_t* frame, int* length) {
                                              return BuildMultiInputFrame(info, frame, length);
                                          }),
                        multiScreen);
    }
    // The input goes before the picture mode, because a mode belongs to the input that is current
    // when it is set. Both records close the bracket of the walk.
    if (result >= 0 && targetInput) {
        from->SelectInput(*targetInput);
        result = closes(
            AppendPellarFrame(target, list, BindValue(BuildSetInputChangeCommand, InputIndex(*targetInput))), walk);
    }
    if (result >= 0 && targetMode) {
        from->SelectPictureMode(*targetMode);
        result = closes(
            AppendPellarFrame(target, list, BindValue(BuildSetPictureModeCommand, PictureModeIndex(*targetMode))),
            walk);
    }
    if (result >= 0 && modelType == 13 && sendsOrientation)
        result = orientation();
    // A failure from the walk is reported ahead of one from the restoring records.
    return FirstFailure(failure, result);
}
