// Application of sent second-generation set commands outside the picture: backup input,
// energy and set-up items, power-on delay and on-screen display, the clock, the picture
// geometry, the tiling, the multi-input setting and audio mute. A record that does not convert
// leaves the device as it was.

#include <algorithm>
#include <array>

#include "app/modelcatalog.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"
#include "model/command/pellarsettingwords.h"
#include "model/command/displaycommandcontrolpellar.h"
#include "model/multiinputinfo.h"
#include "model/optionalvalue.h"
#include "model/pellardisplaydevice.h"
#include "model/tilinginfo.h"

namespace {

using Setter = void (CPellarDisplayDevice::*)(int);

constexpr std::array<std::string_view, 2> kOnOffWords{"0", "1"};
// The position of a word is the value filed on the device, so "1" files 0 and "2" files 1.
constexpr std::array<std::string_view, 2> kChangingModeWords{"1", "2"};
constexpr int kLastBackupInputSource = 17;

// A sub-item whose value is the first character of its parameter, accepted from low to high, both
// included.
struct DigitRow {
    std::string_view subItem;
    int low;
    int high;
    Setter setter;
};

// "SSU" and "OSP" items of one digit. Local dimming is kept as sent, so that the calibration and
// the measurements find what the user set.
constexpr std::array<DigitRow, 7> kDigitRows{{
    {"ECS", 0, 2, &CPellarDisplayDevice::SetEcoMode},
    {"ECO", 0, 1, &CPellarDisplayDevice::SetPowerSave},
    {"ESM", 0, 2, &CPellarDisplayDevice::SetStandbyPowerExtended},
    {"PCM", 0, 1, &CPellarDisplayDevice::SetPcInputMode},
    {"ALS", 0, 3, &CPellarDisplayDevice::SetAmbientLightSensor},
    {"OSD", 0, 2, &CPellarDisplayDevice::SetOnScreenDisplay},
    {"LDM", 0, 1, &CPellarDisplayDevice::RecordSentLocalDimming},
}};

// A sub-item whose value is the position of its word in the list. The words of one list must have
// the same width, because ApplySetupItem cuts the parameter to the width of the first one.
struct WordRow {
    std::string_view subItem;
    std::span<const std::string_view> words;
    Setter setter;
};

constexpr std::array<WordRow, 12> kWordRows{{
    {"D1H", kOnOffWords, &CPellarDisplayDevice::SetHDMIPowerManagement},
    {"D2H", kOnOffWords, &CPellarDisplayDevice::SetHDMI2PowerManagement},
    {"D3H", kOnOffWords, &CPellarDisplayDevice::SetHDMI3PowerManagement},
    {"D1C", kOnOffWords, &CPellarDisplayDevice::SetUSBCPowerManagement},
    {"D1L", kOnOffWords, &CPellarDisplayDevice::SetVELTRUNKPowerManagement},
    {"D1V", kOnOffWords, &CPellarDisplayDevice::SetDVI1PowerManagement},
    {"D2V", kOnOffWords, &CPellarDisplayDevice::SetDVI2PowerManagement},
    {"D1P", kOnOffWords, &CPellarDisplayDevice::SetDisplayPortPowerManagement},
    {"D1S", kOnOffWords, &CPellarDisplayDevice::SetSLOTPowerManagement},
    {"LNG", kOsdLanguageWords, &CPellarDisplayDevice::SetOsdLanguage},
    {"VKO", kVeltrunkOutWords, &CPellarDisplayDevice::SetVeltrunkOutSelect},
    {"DYR", kYuvRgbWords, &CPellarDisplayDevice::SetYUVRGBinSelect},
}};

// A sub-item read by a parser of its own, which takes the item number.
struct ItemRow {
    std::string_view subItem;
    int item;
    Setter setter;
};

constexpr std::array<ItemRow, 2> kItemRows{{
    {"AOF", kSetupNoSignalPowerOff, &CPellarDisplayDevice::SetNoSignalPowerOff},
    {"DPM", kSetupPcPowerManagement, &CPellarDisplayDevice::SetPCPowerManagement},
}};

constexpr std::array<ItemRow, 4> kPositionSizeRows{{
    {"HPO", kGeometryHorizontalPosition, &CPellarDisplayDevice::SetHorizontalPosition},
    {"VPO", kGeometryVerticalPosition, &CPellarDisplayDevice::SetVerticalPosition},
    {"HSZ", kGeometryHorizontalSize, &CPellarDisplayDevice::SetHorizontalSize},
    {"VSZ", kGeometryVerticalSize, &CPellarDisplayDevice::SetVerticalSize},
}};
constexpr std::array<ItemRow, 2> kClockRows{{
    {"CLK", kClockPhase, &CPellarDisplayDevice::SetClockPhase},
    {"DCL", kDotClock, &CPellarDisplayDevice::SetDotClock},
}};
constexpr std::array<ItemRow, 2> kScanRows{{
    {"DBD", kScanOneToOnePixel, &CPellarDisplayDevice::Set11PixelMode},
    {"OVS", kScanOverScan, &CPellarDisplayDevice::SetOverScan},
}};

// Works for any row type with a subItem and matches the whole name. The result points into the
// table passed in, so the table must outlive it; the tables here are static. Null means that the
// sub-item has no row.
template <typename Row, size_t N>
const Row* FindRow(const std::array<Row, N>& rows, const std::string& subItem)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.subItem == subItem; });
    return found == rows.end() ? nullptr : &*found;
}

// A view of the request bytes of a record. It does not own them, so it may be used only while the
// record lives.
struct SentFrame {
    const uint8_t* bytes;
    int length;

    bool Parameter(std::string_view command, std::string_view subItem, std::string* parameter) const
    {
        return ReadTextParameter(command, subItem, bytes, length, parameter) >= 0;
    }
};

void ApplyBackupInput(CPellarDisplayDevice& device, const std::string& subItem, const SentFrame& frame)
{
    using DetailParser = int (*)(const uint8_t*, int, bool*, int*, int*);
    // One input change mode and the parser for its detail frame. A null parser marks the mode off,
    // whose frame carries the auto switch back flag but no inputs, and so has a parser with fewer
    // arguments.
    struct Mode {
        std::string_view subItem;
        int mode;
        DetailParser parse;
    };
    static constexpr std::array<Mode, 4> modes{{
        {"OFF", kInputChangeModeOff, nullptr},
        {"QIC", kInputChangeModeQuick, &ParseSetInputChangeModeQuickFrame},
        {"NOR", kInputChangeModeNormal, &ParseSetInputChangeModeNormalFrame},
        {"ON", kInputChangeModeOn, &ParseSetInputChangeModeOnFrame},
    }};
    const Mode* mode = FindRow(modes, subItem);
    if (mode == nullptr)
        return;
    bool autoSwitchBack = false;
    // Both start at -1, outside the accepted range, so an input that the parser does not fill in
    // is not filed.
    int primary = -1;
    int secondary = -1;
    const int parsed = mode->parse == nullptr
                           ? ParseSetInputChangeModeOffFrame(frame.bytes, frame.length, &autoSwitchBack)
                           : mode->parse(frame.bytes, frame.length, &autoSwitchBack, &primary, &secondary);
    // The parse result has three meanings: below 0 the frame is not valid and nothing is filed, 0
    // means that the details were read too, and above 0 only the mode was present.
    if (parsed < 0)
        return;
    device.SetInputChangeMode(mode->mode);
    // A request that only switched the mode keeps that mode's older backup inputs.
    if (parsed != 0)
        return;
    // The mode off has no backup inputs: a read of it files none (0) for both.
    if (mode->parse == nullptr)
        primary = secondary = 0;
    // Each input is checked by itself, so a primary outside 0 to 17 is skipped while a valid
    // secondary and the flag are still filed.
    if (InRange(primary, 0, kLastBackupInputSource))
        device.SetPrimaryBackupInput(primary);
    if (InRange(secondary, 0, kLastBackupInputSource))
        device.SetSecondaryBackupInput(secondary);
    device.SetAutoSwitchBackMode(autoSwitchBack ? 1 : 0);
}

// Looks the sub-item up in three tables, one for each way of reading a value: a parser of its own,
// a digit or a word. The first table that knows the sub-item decides, and a value that fails there
// is dropped without trying the next table. A sub-item in none of them changes nothing.
void ApplySetupItem(CPellarDisplayDevice& device, const std::string& command, const std::string& subItem,
                    const SentFrame& frame)
{
    std::string parameter;
    int value = 0;
    // These rows come first because their parser reads the whole frame; the other two tables need
    // the parameter text cut out below.
    if (const ItemRow* row = FindRow(kItemRows, subItem)) {
        bool on = false;
        if (ParseSetSetupItemFrame(row->item, frame.bytes, frame.length, &on) >= 0)
            (device.*row->setter)(on ? 1 : 0);
        return;
    }
    if (!frame.Parameter(command, subItem, &parameter))
        return;
    if (const DigitRow* row = FindRow(kDigitRows, subItem)) {
        // The range belongs to the row: "2" is filed for "ESM", which goes up to 2, but dropped
        // for "ECO", which ends at 1.
        if (CheckNumericField(1, 0, CutField(parameter, 0, 1), &value) && InRange(value, row->low, row->high))
            (device.*row->setter)(value);
        return;
    }
    if (const WordRow* row = FindRow(kWordRows, subItem)) {
        const size_t width = row->words.front().size();
        // FindWord gives the position of the word, or a negative number for an unknown one, which
        // is not filed.
        value = FindWord(row->words, CutField(parameter, 0, width));
        if (value >= 0)
            (device.*row->setter)(value);
    }
}

// The model's time variant decides which clock commands count. Variant 1 sends the weekday and the
// time separately, variants 4 and 8 send date and time in one frame, and for other variants
// nothing is filed.
void ApplyClock(CPellarDisplayDevice& device, const std::string& subItem, const SentFrame& frame)
{
    const int variant = GetPresentTimeVariant();
    std::string parameter;
    if (variant == 1 && subItem == "DAY") {
        // An unreadable parameter becomes -1, which the range check below drops together with
        // unknown day words.
        const int day = frame.Parameter("TIM", "DAY", &parameter) ? FindWord(kPresentDayWords, CutField(parameter, 0, 3)) : -1;
        if (InRange(day, 0, 6))
            device.SetPresentDay(day);
    } else if (variant == 1 && subItem == "NOW") {
        int time = 0;
        // The sub-item is read as "NOW0", with its 0, so that the parameter starts at the four
        // time digits. 1345 is then split into hour 13 and minute 45.
        if (frame.Parameter("TIM", "NOW0", &parameter) && CheckNumericField(4, 0, CutField(parameter, 0, 4), &time))
            device.SetPresentTime(time / 100, time % 100);
    } else if ((variant == 4 || variant == 8) && subItem == "DAT") {
        int year = 0, monthDay = 0, hourMinute = 0;
        // Month and day share one number, as do hour and minute: 1231 gives month 12 and day 31,
        // and 905 gives 9:05.
        if (ParseSetDateAndTimeFrame(frame.bytes, frame.length, &year, &monthDay, &hourMinute) >= 0)
            device.SetDateAndTime(year, monthDay / 100, monthDay % 100, hourMinute / 100, hourMinute % 100);
    }
}

// The three tables differ in their parsers and checks. Positions and sizes are limited here to
// -100 to 100, clock values are taken as the parser accepts them, and scan items are filed as 1 or
// 0.
void ApplyGeometry(CPellarDisplayDevice& device, const std::string& subItem, const SentFrame& frame)
{
    int value = 0;
    if (const ItemRow* row = FindRow(kPositionSizeRows, subItem)) {
        if (ParseSetPositionSizeFrame(row->item, frame.bytes, frame.length, &value) >= 0 && InRange(value, -100, 100))
            (device.*row->setter)(value);
    } else if (const ItemRow* clock = FindRow(kClockRows, subItem)) {
        if (ParseSetClockFrame(clock->item, frame.bytes, frame.length, &value) >= 0)
            (device.*clock->setter)(value);
    } else if (const ItemRow* scan = FindRow(kScanRows, subItem)) {
        bool on = false;
        if (ParseSetScanModeFrame(scan->item, frame.bytes, frame.length, &on) >= 0)
            (device.*scan->setter)(on ? 1 : 0);
    }
}

// The display has one tiling for all its inputs, and a save writes it from each input's record:
// a tiling value sent changes the display's tiling record and every input record that holds the
// tiling. Without a tiling record the rest of the tiling is not known; the save reads it then.
template <typename Change>
void FileTiling(CPellarDisplayDevice& device, Change change)
{
    // Held from the read to the last write, so that a change made by another thread under the same
    // lock cannot fall between them and be overwritten by the older copy.
    const auto lock = device.Lock();
    std::optional<tagTilingInfo> tiling = device.GetTilingInfo();
    if (!tiling)
        return;
    // Works on a copy of the whole record, so the fields that the command does not carry are
    // written back with their held values.
    change(*tiling);
    device.SetTilingInfo(&*tiling);
    device.ApplyTilingInfoToHeldInputs(*tiling);
}

void ApplyTiling(CPellarDisplayDevice& device, const std::string& subItem, const SentFrame& frame)
{
    std::string parameter;
    // "EXP" carries the whole matrix in one frame, so its six fields are filed together or, if the
    // frame does not parse, not at all. Orientation, frame control and reverse scan are not part
    // of it and stay as held.
    if (subItem == "EXP") {
        bool enable = false;
        int columns = 0, rows = 0, bezelH = 0, bezelV = 0, position = 0;
        if (ParseSetMultiDisplaySetupFrame(frame.bytes, frame.length, &enable, &columns, &rows, &bezelH, &bezelV,
                                           &position) < 0)
            return;
        // Capturing by reference is fine because FileTiling calls the change before it returns and
        // does not keep it.
        FileTiling(device, [&](tagTilingInfo& tiling) {
            tiling.enable = enable ? 1 : 0;
            tiling.hDisplays = columns;
            tiling.vDisplays = rows;
            tiling.bezelH = static_cast<int16_t>(bezelH);
            tiling.bezelV = static_cast<int16_t>(bezelV);
            tiling.position = position;
        });
        return;
    }
    int value = 0;
    // The highest digit of the sub-item: 5 for "FCT" and 1 for "RVS". The -1 marks any other
    // sub-item and is tested first, so such a frame is dropped before its parameter is read.
    const int high = subItem == "FCT" ? 5 : subItem == "RVS" ? 1 : -1;
    if (high < 0 || !frame.Parameter("MDC", subItem, &parameter) ||
        !CheckNumericField(1, 0, CutField(parameter, 0, 1), &value) || !InRange(value, 0, high))
        return;
    // The conditional picks the field itself, not a copy, so the assignment writes into the
    // record. This needs both fields to have the same type.
    FileTiling(device, [&](tagTilingInfo& tiling) { (subItem == "FCT" ? tiling.frameControl : tiling.reverseScan) = value; });
}

// A multi-input setting sent is what a read of the display gives back, parsed as the read parses
// it. Switching the multi-screen mode off ("MSC" with "0", or "MDC" with "0" alone, which Load all
// sends before each input's aspect) keeps the mode's sub-windows and sound, and a read then gives
// type 0 for a mode that has them; without a setting held, what the display keeps is not known,
// and nothing is filed.
void ApplyMultiInput(CPellarDisplayDevice& device, const std::string& subItem, const SentFrame& frame)
{
    // Tested on the frame and not on the sub-item, because the bare form of "MDC" carries only the
    // "0".
    const bool bareOff = IsSetMultiScreenOffFrame(frame.bytes, frame.length);
    if (subItem == "MSC" || bareOff) {
        int digit = -1;
        std::string modeWord;
        // Only a mode digit of 0 goes on. An "MSC" frame that switches a mode on is not filed
        // here, and the bare form skips this parser, as it has already been recognised as off.
        if (!bareOff &&
            (ParseSetMultiSettingCurrentFrame(frame.bytes, frame.length, &digit, &modeWord) < 0 || digit != 0))
            return;
        // Covers the read and the write back, since the setting is changed through a copy.
        const auto lock = device.Lock();
        std::optional<MultiInputInfo> held = device.GetMultiInputInfo();
        // Only the type is cleared, so the sub-windows and the sound in the copy are written back
        // unchanged. A setting whose type is already 0 is not written again.
        if (held && held->type > 0) {
            held->type = 0;
            device.SetMultiInputInfo(*held);
        }
        return;
    }
    std::string parameter;
    MultiInputInfo sent;
    // Parsed into a fresh setting that is filed only on success, so a parameter that fails halfway
    // leaves the held setting whole.
    if (frame.Parameter("MDC", subItem, &parameter) &&
        CDisplayCommandControlPellar::ReadMultiInputParameter(subItem, parameter, &sent) >= 0)
        device.SetMultiInputInfo(sent);
}

}  // namespace

// Sends one row of a sent request to the function that files it. The order of the tests matters:
// "DOR" is taken out before the other "SSU" items because it belongs to the tiling record, and the
// multi-input forms of "MDC" are taken out before the rest go to the tiling. A command or sub-item
// that no branch knows changes nothing.
void CDisplayCommandControlPellar::ApplyOtherRow(CPellarDisplayDevice& device, const std::string& command,
                                                 const std::string& subItem, const _CommandInfo& record)
{
    // The length comes from the record and is clamped to the buffer, so the parsers cannot be sent
    // past its end. A negative length becomes 0.
    const SentFrame frame{record.request.data(), std::clamp(record.requestLength, 0, kCommandFrameCapacity)};
    std::string parameter;
    int value = 0;
    if (EqualsCommandName(command, "SBI")) {
        if (subItem == "CHM") {
            // An unreadable parameter and an unknown word both end as a negative value and are not
            // filed.
            value = frame.Parameter("SBI", "CHM", &parameter) ? FindWord(kChangingModeWords, CutField(parameter, 0, 1))
                                                               : -1;
            if (value >= 0)
                device.SetChangingMode(value);
        } else {
            ApplyBackupInput(device, subItem, frame);
        }
    } else if (EqualsCommandName(command, "SSU") && subItem == "DOR") {
        // Landscape and landscape turned are both "0".
        if (frame.Parameter("SSU", "DOR", &parameter) && CheckNumericField(1, 0, CutField(parameter, 0, 1), &value) &&
            InRange(value, 0, 1))
            FileTiling(device, [value](tagTilingInfo& tiling) {
                // The sent digit tells only whether the orientation is 1. A held value other than
                // 0 and 1 therefore survives a sent "0", since both sides of the test are false; a
                // held 1 becomes 0, and a sent "1" replaces any other value.
                if ((tiling.orientation == 1) != (value == 1))
                    tiling.orientation = value;
            });
    } else if (EqualsCommandName(command, "SSU")) {
        ApplySetupItem(device, command, subItem, frame);
    } else if (EqualsCommandName(command, "MDC") &&
               (subItem == "MSC" || subItem == "4IN" || subItem == "PIP" || subItem == "PBP" ||
                IsSetMultiScreenOffFrame(frame.bytes, frame.length))) {
        ApplyMultiInput(device, subItem, frame);
    } else if (EqualsCommandName(command, "MDC")) {
        ApplyTiling(device, subItem, frame);
    } else if (EqualsCommandName(command, "OSP")) {
        if (subItem == "POD" && frame.Parameter("OSP", "POD", &parameter)) {
            // The digits first; only a parameter that is not two digits can be "AT".
            if (CheckNumericField(2, 0, CutField(parameter, 0, 2), &value)) {
                // A number above 30 is dropped here and does not reach the "AT" test.
                if (InRange(value, 0, 30))
                    device.SetPowerOnScreenDelay(value);
            } else if (CutField(parameter, 0, 2) == "AT") {
                // -1 stands for "AT"; it lies outside the 0 to 30 of real delays, so the two
                // cannot be confused.
                device.SetPowerOnScreenDelay(-1);
            }
        } else if (subItem == "OSD" || subItem == "LDM") {
            // Only these two "OSP" items share the set-up tables. The check keeps other "OSP"
            // sub-items from matching a row meant for "SSU".
            ApplySetupItem(device, command, subItem, frame);
        }
    } else if (EqualsCommandName(command, "TIM")) {
        ApplyClock(device, subItem, frame);
    } else if (EqualsCommandName(command, "DGE")) {
        ApplyGeometry(device, subItem, frame);
    } else if (EqualsCommandName(command, "AMT")) {
        // This command has no sub-item, and the whole parameter must be "0" or "1"; longer text
        // starting with one of these is not accepted.
        if (frame.Parameter("AMT", {}, &parameter) && (parameter == "0" || parameter == "1"))
            device.SetAudioMute(parameter == "1" ? 1 : 0);
    }
}
