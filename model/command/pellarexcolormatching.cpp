// White balance (drive and cutoff) and colour matching of the second-generation controller.

#include "model/command/displaycommandcontrolpellarex.h"

#include <array>
#include <cstdio>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/textcolormatching.h"
#include "control/textframe.h"
#include "control/textpicturecommands.h"
#include "model/optionalvalue.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

// Reads and writes single white-balance components and whole colour triples of one display. The
// named drive and cutoff methods just choose a component and pass it to GetWhiteBalance or
// SetWhiteBalance, while the three colour getters share GetColorTriple. A read supplies a getter
// on the device object and a parser for the reply; a write supplies a frame builder and a function
// that stores the new value in the device object. CheckColorMatchingValues sends nothing: it
// judges whether a merged triple may go into a batch.
constexpr int kDriveMax = 511;
constexpr int kCutoffMax = 255;
// Taken off a fine cutoff before it is sent, which turns 0..255 into -127..128.
constexpr int kCutoffFineOffset = 127;
constexpr int kColorCount = 6;
constexpr int kAxisCount = 12;
// Limits the hue of the six-segment values; that of the twelve-segment values is held to
// kComponentLimit.
constexpr int kHueLimit = 511;
constexpr int kComponentLimit = 127;
// Inclusive: 2048 itself is accepted.
constexpr int kColorMatchingMax = 2048;
constexpr int kWhiteBalanceFormDrive = 1;

using Getter = std::optional<int> (CDisplayDevice::*)() const;
using Setter = void (CDisplayDevice::*)(int);

// This table and the three after it are indexed by channel, 0 red, 1 green and 2 blue. The word
// tables in WhiteBalanceItem use the same order, so they have to change together.
constexpr std::array<Getter, 3> kGainGetters{&CDisplayDevice::GetGainR, &CDisplayDevice::GetGainG,
                                             &CDisplayDevice::GetGainB};
constexpr std::array<Getter, 3> kOffsetGetters{&CDisplayDevice::GetOffsetR, &CDisplayDevice::GetOffsetG,
                                               &CDisplayDevice::GetOffsetB};
constexpr std::array<Setter, 3> kGainSetters{&CDisplayDevice::SetGainR, &CDisplayDevice::SetGainG,
                                             &CDisplayDevice::SetGainB};
constexpr std::array<Setter, 3> kOffsetSetters{&CDisplayDevice::SetOffsetR, &CDisplayDevice::SetOffsetG,
                                               &CDisplayDevice::SetOffsetB};

// The white-balance sub-item of the model's command form.
std::string_view WhiteBalanceItem(bool drive, int channel)
{
    // The words are string literals, so the view returned stays valid after the call.
    static constexpr std::array<std::string_view, 3> driveWords{"RDR", "GDR", "BDR"};
    static constexpr std::array<std::string_view, 3> cutoffWords{"RCT", "GCT", "BCT"};
    static constexpr std::array<std::string_view, 3> gainWords{"RGN", "GGN", "BGN"};
    static constexpr std::array<std::string_view, 3> biasWords{"RBS", "GBS", "BBS"};
    const bool driveForm = GetWhiteBalanceCommandForm() == kWhiteBalanceFormDrive;
    // For channel 1 with drive false this gives GCT in the drive form and GBS in the other.
    const auto& words = drive ? (driveForm ? driveWords : gainWords) : (driveForm ? cutoffWords : biasWords);
    return words[static_cast<size_t>(channel)];
}

// The width of four includes a minus sign: 5 becomes 0005, -5 becomes -005 and -127 stays -127.
// Sixteen characters are enough for any 32-bit int.
std::string FourDigits(int value)
{
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04d", value);
    return text.data();
}

// The first value within -first..first, the other two within -127..127, the index below count.
bool ColorValuesInRange(int index, int count, int first, int a, int b, int c)
{
    // With first at 511, as for six segments, a first value of -511 passes, while 128 in either of
    // the other two is refused.
    return InRange(index, 0, count - 1) && InRange(a, -first, first) && InRange(b, -kComponentLimit, kComponentLimit) &&
           InRange(c, -kComponentLimit, kComponentLimit);
}

// Stores three components; the device ignores one outside its range.
auto StoreTriple(void (CPellarDisplayDevice::*set)(int, int, int), int index, std::array<int, 3> values)
{
    // Captures by value, because the function is handed on and used after StoreTriple has
    // returned.
    return [=](CPellarDisplayDevice& device) {
        for (int component = 0; component < 3; ++component)
            (device.*set)(index, component, values[static_cast<size_t>(component)]);
    };
}

// Tests that each value is present, so a known 0 counts.
bool AllKnown(const std::array<std::optional<int>, 3>& values)
{
    return values[0] && values[1] && values[2];
}

}  // namespace

// White balance.

int CDisplayCommandControlPellarEx::GetRedDrive(CDisplayDevice* device, int* value)
{
    return GetWhiteBalance(device, value, true, 0);
}
int CDisplayCommandControlPellarEx::GetGreenDrive(CDisplayDevice* device, int* value)
{
    return GetWhiteBalance(device, value, true, 1);
}
int CDisplayCommandControlPellarEx::GetBlueDrive(CDisplayDevice* device, int* value)
{
    return GetWhiteBalance(device, value, true, 2);
}
int CDisplayCommandControlPellarEx::GetRedCutoff(CDisplayDevice* device, int* value)
{
    return GetWhiteBalance(device, value, false, 0);
}
int CDisplayCommandControlPellarEx::GetGreenCutoff(CDisplayDevice* device, int* value)
{
    return GetWhiteBalance(device, value, false, 1);
}
int CDisplayCommandControlPellarEx::GetBlueCutoff(CDisplayDevice* device, int* value)
{
    return GetWhiteBalance(device, value, false, 2);
}

// Gives GetValue the device's own getter, the command with its sub-item and a decoder for the
// reply. The flag drive chooses both the getter table and the upper limit, so the two cannot get
// out of step.
int CDisplayCommandControlPellarEx::GetWhiteBalance(CDisplayDevice* device, int* value, bool drive, int channel)
{
    const size_t index = static_cast<size_t>(channel);
    const int high = drive ? kDriveMax : kCutoffMax;
    return GetValue(
        device, value,
        [&](CPellarDisplayDevice& pellar) { return (pellar.*(drive ? kGainGetters : kOffsetGetters)[index])(); },
        "QWB", WhiteBalanceItem(drive, channel), [high](const std::string& parameter, int* decoded) {
            int number = 0;
            // The number is checked against the component's own limit: 300 is accepted for a drive
            // but malformed for a cutoff, and 600 for either. The output is written after the
            // check, so a refused reply leaves it alone.
            if (DecodeNumber(parameter, 3, false, &number) < 0 || number > high)
                return static_cast<int>(kCommandTextMalformed);
            *decoded = number;
            return 0;
        });
}

// Without fine the value goes unchanged to the builder of the model's command form. With fine it
// is range-checked here and rescaled for the VWB command.
int CDisplayCommandControlPellarEx::SetWhiteBalance(CDisplayDevice* device, int value, bool drive, int channel,
                                                    bool fine)
{
    const Setter store = (drive ? kGainSetters : kOffsetSetters)[static_cast<size_t>(channel)];
    const std::string_view item = WhiteBalanceItem(drive, channel);
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            if (!fine) {
                const bool driveForm = GetWhiteBalanceCommandForm() == kWhiteBalanceFormDrive;
                if (drive)
                    return driveForm ? BuildSetDriveCommand(channel, value, frame, length)
                                     : BuildSetGainCommand(channel, value, frame, length);
                return driveForm ? BuildSetCutoffCommand(channel, value, frame, length)
                                 : BuildSetBiasCommand(channel, value, frame, length);
            }
            if (!InRange(value, 0, drive ? kDriveMax : kCutoffMax))
                return static_cast<int>(kCommandInvalidArgument);
            // A drive is halved with the remainder dropped, so 510 and 511 both send 0255. A
            // cutoff is shifted: 0 sends -127, 127 sends 0000 and 255 sends 0128. The store
            // function below receives the value as given, not the rescaled one.
            const int sent = drive ? value / 2 : value - kCutoffFineOffset;
            return FrameTextCommand("VWB", item, FourDigits(sent), frame, length);
        },
        [=](CPellarDisplayDevice& pellar) { (pellar.*store)(value); });
}

// Each use defines one public setter that does nothing but forward to SetWhiteBalance with fixed
// arguments. A new setter also needs its declaration in the class.
#define QV_WHITE_BALANCE_SETTER(Name, drive, channel, fine)                  \
    int CDisplayCommandControlPellarEx::Name(CDisplayDevice* device, int value) \
    {                                                                           \
        return SetWhiteBalance(device, value, drive, channel, fine);            \
    }
// The arguments after the name are drive or cutoff, channel (0 red, 1 green, 2 blue) and whether
// the fine form is used.
QV_WHITE_BALANCE_SETTER(SetRedDrive, true, 0, false)
QV_WHITE_BALANCE_SETTER(SetGreenDrive, true, 1, false)
QV_WHITE_BALANCE_SETTER(SetBlueDrive, true, 2, false)
QV_WHITE_BALANCE_SETTER(SetRedCutoff, false, 0, false)
QV_WHITE_BALANCE_SETTER(SetGreenCutoff, false, 1, false)
QV_WHITE_BALANCE_SETTER(SetBlueCutoff, false, 2, false)
QV_WHITE_BALANCE_SETTER(SetRedDriveFine, true, 0, true)
QV_WHITE_BALANCE_SETTER(SetGreenDriveFine, true, 1, true)
QV_WHITE_BALANCE_SETTER(SetBlueDriveFine, true, 2, true)
QV_WHITE_BALANCE_SETTER(SetRedCutoffFine, false, 0, true)
QV_WHITE_BALANCE_SETTER(SetGreenCutoffFine, false, 1, true)
QV_WHITE_BALANCE_SETTER(SetBlueCutoffFine, false, 2, true)
#undef QV_WHITE_BALANCE_SETTER

// Colour matching.

int CDisplayCommandControlPellarEx::GetColorTriple(CDisplayDevice* device, int index,
                                                   std::span<const std::string_view> words, TripleReader read,
                                                   std::string_view command, std::string_view subItem,
                                                   TripleParser parse, int* a, int* b, int* c)
{
    // The word list serves twice: its size bounds the index, and the word at that index names the
    // colour or axis in the command.
    const int count = static_cast<int>(words.size());
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || a == nullptr || b == nullptr || c == nullptr)
        return E_POINTER;
    // Offline the answer comes from the device object. A bad index or a missing component gives
    // E_UNEXPECTED, and the three outputs are not touched.
    if (IsOffline()) {
        if (!InRange(index, 0, count - 1))
            return E_UNEXPECTED;
        const std::array<std::optional<int>, 3> values{(pellar->*read)(index, 0), (pellar->*read)(index, 1),
                                                       (pellar->*read)(index, 2)};
        // All three components must be known; a partly known triple is not handed out.
        if (!AllKnown(values))
            return E_UNEXPECTED;
        *a = *values[0];
        *b = *values[1];
        *c = *values[2];
        return 0;
    }
    _CommandInfo record;
    // Checked before the exchange, because the frame builder below uses the index on the word list
    // without a test. The record is prepared here for Fail, since no exchange has filled it.
    if (!InRange(index, 0, count - 1)) {
        PrepareCommandInfo(record);
        return Fail(device, record, kCommandInvalidArgument);
    }
    // The reply is parsed into a local array and copied out after success, so a failed exchange or
    // a malformed reply leaves the caller's values as they were.
    std::array<int, 3> answer{};
    const int result = Exchange(
        device, record,
        [&](uint8_t* frame, int* length) {
            return FrameTextCommand(command, subItem, words[static_cast<size_t>(index)], frame, length);
        },
        [&](const uint8_t* reply, int length) { return parse(reply, length, &answer[0], &answer[1], &answer[2]); });
    if (result < 0)
        return result;
    *a = answer[0];
    *b = answer[1];
    *c = answer[2];
    return 0;
}

// The range check applies online, where a frame will be sent. Offline it is skipped, and the
// limits of the device object decide what is stored.
int CDisplayCommandControlPellarEx::Set6SegmentColorValue(CDisplayDevice* device, int color, int hue,
                                                         int saturation, int value)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    // Colour 0 to 5, hue within -511..511, saturation and value within -127..127.
    if (!IsOffline() && !ColorValuesInRange(color, kColorCount, kHueLimit, hue, saturation, value))
        return E_INVALIDARG;
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            return BuildSet6SegmentColorValueCommand(color, hue, saturation, value, frame, length);
        },
        StoreTriple(&CPellarDisplayDevice::Set6SegmentColorValue, color, {hue, saturation, value}));
}

// The reader passed here serves the offline answer and the parser the online one, so both must
// deliver hue, saturation and value in the same order.
int CDisplayCommandControlPellarEx::Get6SegmentColorValue(CDisplayDevice* device, int color, int* hue,
                                                         int* saturation, int* value)
{
    return GetColorTriple(device, color, ColorLetterCodes, &CPellarDisplayDevice::Get6SegmentColorValue, "QWB", "CML",
                          ParseGet6SegmentColorValueReply, hue, saturation, value);
}

int CDisplayCommandControlPellarEx::Set12SegmentColorValue(CDisplayDevice* device, int axis, int hue,
                                                          int saturation, int value)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    // Here the hue has the same limit as the other two components: 200 is refused, though the
    // six-segment setter takes it. The axis runs from 0 to 11.
    if (!IsOffline() && !ColorValuesInRange(axis, kAxisCount, kComponentLimit, hue, saturation, value))
        return E_INVALIDARG;
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            return BuildSet12SegmentColorValueCommand(axis, hue, saturation, value, frame, length);
        },
        StoreTriple(&CPellarDisplayDevice::Set12SegmentColorValue, axis, {hue, saturation, value}));
}

int CDisplayCommandControlPellarEx::Get12SegmentColorValue(CDisplayDevice* device, int axis, int* hue,
                                                          int* saturation, int* value)
{
    return GetColorTriple(device, axis, ColorAxisCodes, &CPellarDisplayDevice::Get12SegmentColorValue, "QWB", "CWL",
                          ParseGet12SegmentColorValueReply, hue, saturation, value);
}

int CDisplayCommandControlPellarEx::SetColorMatchingValue(CDisplayDevice* device, int color, int red, int green,
                                                         int blue)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    // The conversion to unsigned turns a negative number into a very large one, so a single
    // comparison refuses both ends: -1 fails like 2049, while 0 and 2048 pass.
    if (!IsOffline() && (static_cast<unsigned>(color) >= kColorCount ||
                         static_cast<unsigned>(red) > kColorMatchingMax ||
                         static_cast<unsigned>(green) > kColorMatchingMax ||
                         static_cast<unsigned>(blue) > kColorMatchingMax))
        return E_INVALIDARG;
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            return BuildSetColorMatchingValueCommand(color, red, green, blue, frame, length);
        },
        StoreTriple(&CPellarDisplayDevice::SetColorMatchingValue, color, {red, green, blue}));
}

int CDisplayCommandControlPellarEx::GetColorMatchingValue(CDisplayDevice* device, int color, int* red, int* green,
                                                         int* blue)
{
    // The device answers these only while it has a current picture setting.
    return GetColorTriple(device, color, ColorLetterCodes, &CPellarDisplayDevice::GetColorMatchingValue, "QTP", "CMG",
                          ParseGetColorMatchingValueReply, red, green, blue);
}

// Tells whether the source's values, completed from the target's, form a triple worth sending.
// False means a component is unknown on both sides, the source contributes nothing, or, with check
// set, a component lies outside its band. The batch builder passes check as 1 and skips a colour
// that fails.
bool CDisplayCommandControlPellarEx::CheckColorMatchingValues(std::optional<int> sourceRed,
                                                              std::optional<int> sourceGreen,
                                                              std::optional<int> sourceBlue,
                                                              std::optional<int> targetRed,
                                                              std::optional<int> targetGreen,
                                                              std::optional<int> targetBlue, int check, int color)
{
    const std::array<std::optional<int>, 3> source{sourceRed, sourceGreen, sourceBlue};
    const std::array<std::optional<int>, 3> target{targetRed, targetGreen, targetBlue};
    std::array<int, 3> merged{};
    for (size_t component = 0; component < 3; ++component) {
        // The source's component goes first and the target's fills the gap, the same rule by which
        // the batch builder merges the triple it sends.
        const std::optional<int>& known = source[component] ? source[component] : target[component];
        if (!known)
            return false;
        merged[component] = *known;
    }
    // With nothing from the source, the triple would just repeat what the target already has.
    if (!sourceRed && !sourceGreen && !sourceBlue)
        return false;
    // The band test is left out when check is 0, and also for a colour outside 0..5, for which the
    // table below has no row.
    if (check == 0 || !InRange(color, 0, kColorCount - 1))
        return true;
    // The components of the colour's own primaries sit high, the others low.
    static constexpr std::array<std::array<bool, 3>, kColorCount> own{{
        {true, false, false}, {false, true, false}, {false, false, true},
        {false, true, true}, {true, false, true}, {true, true, false},
    }};
    const int modelType = ModelType.load();
    // On models 5 to 7 the high band starts one step later, so 1024 fits neither band there; on
    // other models it is the lowest high value.
    const int low = modelType >= 5 && modelType <= 7 ? 1025 : 1024;
    for (size_t component = 0; component < 3; ++component) {
        const bool high = own[static_cast<size_t>(color)][component];
        // Colour 3 has green and blue high: 500, 1500, 1600 passes, whereas 1024, 1500, 1600 fails
        // because red may not go above 1023.
        if (!InRange(merged[component], high ? low : 0, high ? kColorMatchingMax : 1023))
            return false;
    }
    return true;
}
