// The other-settings batch of the second-generation controller and its list builders: backup
// input, eco and power management, signal and set-up items, clock, position and size, mute.

#include "model/command/displaycommandcontrolpellarex.h"

#include <array>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/textcommands.h"
#include "control/textframe.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"
#include "model/command/pellarexlist.h"
#include "model/optionalvalue.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

// The code between quick and on, 2, has no name here: AppendInputChangeModeCommands accepts the
// range from quick to on and sends 2 with the normal builder.
constexpr int kInputChangeOff = 0;
constexpr int kInputChangeQuick = 1;
constexpr int kInputChangeOn = 3;

// Makes a frame builder for one on/off item of the "SSU" command. Any non-zero value is sent as
// "1", so a held 2 goes out as "1".
auto SetupSwitch(std::string_view item, int value)
{
    // The capture copies the view, not its characters: the item text must outlive the builder. The
    // callers here pass string literals.
    return [=](uint8_t* frame, int* length) {
        return FrameTextCommand("SSU", item, value != 0 ? "1" : "0", frame, length);
    };
}

}  // namespace

// Runs the list builders below in a fixed order: input change modes, power management, signal
// set-up, clock, position and size, mute. The first negative result ends the run, but frames
// appended before it stay in the list. The source is not merely read: its input change mode is
// switched during the loop and put back.
int CDisplayCommandControlPellarEx::AppendOtherCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                       CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* from = pair.source;
    // The model ranges are tested against ModelType, not against a type asked of either device.
    const int modelType = ModelType.load();
    int result = 0;

    const std::optional<int> mode = OptionalInt(from->GetInputChangeMode());
    if (mode) {
        std::vector<int> modes;
        from->ListInputChangeModes(modes);
        // Each other mode's inputs are set with the display switched to that mode; the source's
        // own mode puts it back.
        const int otherModes = NewBracketId(list);
        // The source's own mode is left out here and appended after the loop, so it is the last
        // one the display gets. With modes 0 to 3 listed and the source at 1, the order is 0, 2,
        // 3, then 1.
        for (const int other : modes) {
            if (other == *mode)
                continue;
            // The other mode's inputs are visible only while it is the source's mode.
            from->SetInputChangeMode(other);
            // These are optionals, so an input with code 0 still counts as held. One of the two is
            // enough, as the missing one may come from the target's entry. A mode with neither
            // adds no frames.
            const bool holdsInputs = from->GetPrimaryBackupInput() || from->GetSecondaryBackupInput();
            if (holdsInputs) {
                // Taken before the append, so that the mark lands on this mode's first record, the
                // frame that switches the display to it.
                const size_t at = list.size();
                result = AppendInputChangeModeCommands(target, source, list);
                MarkBracket(list, at, kBracketOpens, otherModes);
                if (result >= 0 && ModelHasBackupChangingMode() && other == kInputChangeQuick)
                    result = AppendChangingModeCommand(target, source, list);
            }
            // Put back before the result is looked at, so a failure returned below still leaves
            // the source in its own mode.
            from->SetInputChangeMode(*mode);
            if (result < 0)
                return result;
        }
        // Appended even when no other mode held inputs; this mode's frame then sets the source's
        // mode with nothing to put back.
        const size_t at = list.size();
        result = AppendInputChangeModeCommands(target, source, list);
        MarkBracket(list, at, kBracketCloses, otherModes);
        // The changing mode goes out only with quick mode, after its inputs. Types 14 to 18, 20
        // and 25 lie between the ranges and get none here.
        if (result >= 0 && *mode == kInputChangeQuick &&
            IsModelIn(modelType, {{5, 13}, {19, 19}, {21, 24}, {26, 31}}))
            result = AppendChangingModeCommand(target, source, list);
        if (result < 0)
            return result;
    }
    result = AppendPowerManagementCommands(target, source, list);
    if (result >= 0)
        result = AppendSignalSetupCommands(target, source, list);
    if (result >= 0 && modelType != 13)
        result = AppendPresentTimeCommands(target, source, list);
    if (result >= 0)
        result = AppendPositionSizeCommands(target, source, list);
    if (result < 0)
        return result;
    // Mute goes last. An unknown state adds no frame and counts as success; any non-zero state is
    // sent as 1.
    if (const std::optional<int> mute = from->GetAudioMute())
        return AppendPellarFrame(target, list, BindValue(BuildSetAudioMuteCommand, *mute != 0 ? 1 : 0));
    return 0;
}

// Appends the frame that selects the source's mode and, when the details can be completed, a
// second one with the auto switch-back flag and the backup inputs. AppendOtherCommands calls it
// once per mode, each time with the source switched to that mode, since the getters answer for the
// current one.
int CDisplayCommandControlPellarEx::AppendInputChangeModeCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                                 CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* to = pair.target;
    CPellarDisplayDevice* from = pair.source;
    const std::optional<int> mode = OptionalInt(from->GetInputChangeMode());
    if (!mode)
        return 0;
    // Goes out before the details are looked at, so each later return of 0 leaves the mode
    // selected with its details unchanged.
    int result = AppendPellarFrame(target, list, BindValue(BuildSetInputChangeModeCommand, *mode));
    if (result < 0)
        return result;
    std::optional<int> primary = OptionalInt(from->GetPrimaryBackupInput());
    std::optional<int> secondary = OptionalInt(from->GetSecondaryBackupInput());
    std::optional<int> autoSwitchBack = from->GetAutoSwitchBackMode();
    // With nothing held by the source, filling the gaps would only send the target its own values
    // again.
    if (!primary && !secondary && !autoSwitchBack)
        return 0;
    // Missing inputs come from the target's entry of the same mode: the inputs of another mode
    // (the target's current one) would be sent as this mode's.
    const auto [targetPrimary, targetSecondary] = to->GetBackupInputSetting(*mode);
    if (!primary)
        primary = targetPrimary;
    if (!secondary)
        secondary = targetSecondary;
    // Unlike the inputs, this value is asked for without a mode, so the target's single setting
    // fills the gap.
    if (!autoSwitchBack)
        autoSwitchBack = to->GetAutoSwitchBackMode();
    // All three must be known, also for mode off, whose frame carries only the flag. A guessed
    // input is never sent.
    if (!primary || !secondary || !autoSwitchBack)
        return 0;
    const int flag = *autoSwitchBack != 0 ? 1 : 0;
    if (*mode == kInputChangeOff)
        return AppendPellarFrame(target, list, BindValue(BuildSetInputChangeModeOffCommand, flag));
    using DetailBuilder = int (*)(int, int, int, uint8_t*, int*);
    // Ordered by mode code, starting at 1: quick, normal, on. The index below relies on this
    // order.
    static constexpr std::array<DetailBuilder, 3> details{BuildSetInputChangeModeQuickCommand,
                                                          BuildSetInputChangeModeNormalCommand,
                                                          BuildSetInputChangeModeOnCommand};
    // Guards the table index: a mode of 4 would give index 3, past the last entry. Such a mode
    // keeps its mode frame and gets no details.
    if (!InRange(*mode, kInputChangeQuick, kInputChangeOn))
        return 0;
    // Mode 3 gives index 3 - 1 = 2, the builder for on.
    const DetailBuilder build = details[static_cast<size_t>(*mode - kInputChangeQuick)];
    const int first = *primary;
    const int second = *secondary;
    return AppendPellarFrame(target, list, [=](uint8_t* frame, int* length) {
        return build(flag, first, second, frame, length);
    });
}

// Does not check the input change mode or the model itself; AppendOtherCommands calls it only for
// quick mode on models that pass its tests.
int CDisplayCommandControlPellarEx::AppendChangingModeCommand(CDisplayDevice* target, CDisplayDevice* source,
                                                             CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* from = pair.source;
    const std::optional<int> mode = OptionalInt(from->GetChangingMode());
    return mode ? AppendPellarFrame(target, list, BindValue(BuildSetChangingModeCommand, *mode)) : 0;
}

// Sends only what the source holds, so a nearly empty device can serve as a list of changes: the
// suspend and restore lists pass one with just the values to switch off or put back. The appender
// keeps the first failure and ignores later frames, which is why no step checks a result.
int CDisplayCommandControlPellarEx::AppendPowerManagementCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                                 CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* to = pair.target;
    CPellarDisplayDevice* from = pair.source;
    const int modelType = ModelType.load();
    const bool slotModel = modelType == 20 || modelType == 25;
    const std::optional<int> eco = from->GetEcoMode();
    const std::optional<int> targetEco = to->GetEcoMode();

    PellarListAppender frames(target, list);
    // Drops an item the model lacks as well as one whose value is unknown.
    const auto item = [&](bool modelHas, std::optional<int> value, std::string_view word) {
        if (modelHas && value)
            frames.Add(SetupSwitch(word, *value));
    };
    // The display goes to eco mode 0 first so that the items below can be set; the source's own
    // eco mode at the end puts it back.
    const int ecoOff = NewBracketId(list);
    // Index of the eco frame if one is appended next, and the mark for telling later whether this
    // call added anything.
    const size_t first = list.size();
    // Source 0: the 0 is the final value. Source 2 and target 1: 0 goes first, 2 last. Source 2
    // and target 0 or unknown: no leading frame, only the 2 at the end.
    if (eco && (*eco == 0 || (targetEco && *targetEco != 0))) {
        frames.Add(BindValue(BuildSetEcoModeCommand, 0));
        // A source value of 0 opens no bracket, because no eco frame follows to close it.
        if (*eco != 0)
            MarkBracket(list, first, kBracketOpens, ecoOff);
    }
    item(true, from->GetNoSignalPowerOff(), "AOF");
    item(true, from->GetHDMIPowerManagement(), "D1H");
    // CollectDisturbingFeatures repeats these type ranges. Keep both in step: a feature collected
    // there but dropped here would be reported as switched off without a frame being sent.
    item(IsModelIn(modelType, {{5, 28}, {32, 32}}), from->GetHDMI2PowerManagement(), "D2H");
    item(slotModel, from->GetHDMI3PowerManagement(), "D3H");
    item(slotModel, from->GetUSBCPowerManagement(), "D1C");
    item(ModelHasVeltrunkInput(), from->GetVELTRUNKPowerManagement(), "D1L");
    item(!slotModel, from->GetDVI1PowerManagement(), "D1V");
    item(IsModelIn(modelType, {{4, 4}, {29, 31}}), from->GetDVI2PowerManagement(), "D2V");
    item(ModelHasPcInput(), from->GetPCPowerManagement(), "DPM");
    item(ModelHasDisplayPortInput(), from->GetDisplayPortPowerManagement(), "D1P");
    item(slotModel, from->GetSLOTPowerManagement(), "D1S");
    // Power save and standby have builders of their own and get the value as held, not reduced to
    // 0 or 1 as SetupSwitch does.
    if (ModelHasPowerSave())
        frames.AddKnown(from->GetPowerSave(), BuildSetPowerSaveCommand);
    if (ModelHasExtendedStandbyPower())
        frames.AddKnown(from->GetStandbyPowerExtended(), BuildSetStandbyPowerExtendedCommand);
    if (eco && *eco != 0) {
        frames.Add(BindValue(BuildSetEcoModeCommand, *eco));
        // A failed build appends nothing, so the last record need not be the eco frame. The size
        // test keeps the mark off records from before this call, the id test off one already in a
        // bracket, such as the opening eco frame.
        if (list.size() > first && list.back().bracketId == 0)
            MarkBracket(list, list.size() - 1, kBracketCloses, ecoOff);
    }
    return frames.Result();
}

// Each value stands alone: an unknown one is skipped, while a refused one stops those after it.
// The PC input mode is sent for types 19, 20 and 25 only.
int CDisplayCommandControlPellarEx::AppendSignalSetupCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                             CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* from = pair.source;
    PellarListAppender frames(target, list);
    frames.AddKnown(from->GetYUVRGBinSelect(), BuildSetYUVRGBinSelectCommand);
    frames.AddKnown(OptionalInt(from->GetVeltrunkOutSelect()), BuildSetVeltrunkOutSelectCommand);
    frames.AddKnown(from->GetPowerOnScreenDelay(), BuildSetPowerOnScreenDelayCommand);
    frames.AddKnown(OptionalInt(from->GetOsdLanguage()), BuildSetOsdLanguageCommand);
    const int modelType = ModelType.load();
    if (modelType == 19 || modelType == 20 || modelType == 25)
        frames.AddKnown(from->GetPcInputMode(), BuildSetPcInputModeCommand);
    return frames.Result();
}

// The variant picks the form: 1 sends time and day as separate frames, 4 and 8 send one frame with
// the full date and time, and any other adds nothing and returns 0.
int CDisplayCommandControlPellarEx::AppendPresentTimeCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                             CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* from = pair.source;
    const std::optional<int> hour = from->GetPresentHour();
    const std::optional<int> minute = from->GetPresentMinute();
    const int variant = GetPresentTimeVariant();
    if (variant == 1) {
        int result = 0;
        // Hour and minute are packed into one number: 9:05 becomes 9 * 100 + 5 = 905. The day
        // below does not depend on them and goes out even when the time is unknown.
        if (hour && minute)
            result = AppendPellarFrame(target, list, BindValue(BuildSetPresentTimeCommand, *hour * 100 + *minute));
        const std::optional<int> day = OptionalInt(from->GetPresentDay());
        if (result >= 0 && day)
            result = AppendPellarFrame(target, list, BindValue(BuildSetPresentDayCommand, *day));
        return result;
    }
    if (variant == 4 || variant == 8) {
        const std::optional<int> year = from->GetPresentYear();
        const std::optional<int> month = from->GetPresentMonth();
        const std::optional<int> date = from->GetPresentDate();
        // One frame carries all five values, so a single missing one leaves out the whole clock
        // setting.
        if (!hour || !minute || !year || !month || !date)
            return 0;
        // Month 12 and date 31 become 1231; month 2 and date 3 become 203.
        const int monthDay = *month * 100 + *date;
        const int hourMinute = *hour * 100 + *minute;
        const int y = *year;
        return AppendPellarFrame(target, list, [=](uint8_t* frame, int* length) {
            return BuildSetDateAndTimeCommand(y, monthDay, hourMinute, frame, length);
        });
    }
    return 0;
}

int CDisplayCommandControlPellarEx::AppendPositionSizeCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                              CommandInfoList& list)
{
    const PellarPair pair = AsPellarPair(target, source);
    if (!pair.Valid())
        return E_POINTER;
    CPellarDisplayDevice* to = pair.target;
    CPellarDisplayDevice* from = pair.source;
    // Position and size values may be tied to the input they belong to. They are then appended
    // only if that is the source's current input; values without a recorded input skip this test.
    if (const std::optional<int> valuesInput = from->GetPosSizeInput()) {
        std::optional<int> current = CurrentInputCode(*from);
        if (!current) {
            // A failed read counts as another input.
            int read = 0;
            if (GetInput(source, &read) >= 0)
                current = read;
        }
        // An empty current input differs from any held one, so an unknown input also ends here,
        // with nothing appended and no error.
        if (current != valuesInput)
            return 0;
    }
    PellarListAppender frames(target, list);
    const auto append = [&](std::optional<int> value, const std::function<PellarFrameBuilder(int)>& build) {
        if (value)
            frames.Add(build(*value));
    };
    // Works in two steps: the item is fixed first, the value when append finds one. Both are
    // captured by copy, since the builder is used after the outer lambdas have returned.
    const auto geometry = [](int item) {
        return [=](int value) {
            return PellarFrameBuilder([=](uint8_t* frame, int* length) {
                return BuildSetPositionSizeCommand(item, value, frame, length);
            });
        };
    };
    const auto clock = [](int item) {
        return [=](int value) {
            return PellarFrameBuilder(
                [=](uint8_t* frame, int* length) { return BuildSetClockCommand(item, value, frame, length); });
        };
    };
    // Unlike the geometry and clock builders, this one reduces the value to 0 or 1.
    const auto scan = [](int item) {
        return [=](int value) {
            return PellarFrameBuilder([=](uint8_t* frame, int* length) {
                return BuildSetScanModeCommand(item, value != 0 ? 1 : 0, frame, length);
            });
        };
    };
    append(from->GetHorizontalPosition(), geometry(kGeometryHorizontalPosition));
    append(from->GetVerticalPosition(), geometry(kGeometryVerticalPosition));
    // The size only takes effect while the target scales the picture.
    if (to->Get11PixelMode() == 0 || to->GetOverScan() == 1) {
        // An empty optional equals neither 0 nor 1, so a target with both modes unknown gets no
        // size. The test looks at what the target holds now, not at the scan frames appended
        // below.
        append(from->GetHorizontalSize(), geometry(kGeometryHorizontalSize));
        append(from->GetVerticalSize(), geometry(kGeometryVerticalSize));
    }
    append(from->GetClockPhase(), clock(kClockPhase));
    append(from->GetDotClock(), clock(kDotClock));
    append(from->Get11PixelMode(), scan(kScanOneToOnePixel));
    append(from->GetOverScan(), scan(kScanOverScan));
    return frames.Result();
}
