/*
 * Reads and changes the settings of a display by text command, or works on the values held in the
 * device model when IsOffline() holds. A plain setting goes through one of three helpers: GetValue
 * and GetText take a command word, a sub-item and a way to decode the reply, while SetValue takes
 * a frame builder and a store step. A reply with its own parser, such as power, model name or
 * frequency, goes through Exchange instead. Setters change the device model only after a send that
 * did not fail, so a later offline read answers with what was last sent. Negative results are
 * failures.
 */
#include "model/command/displaycommandcontrolpellarex.h"

#include <array>

#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "control/textcolormatching.h"
#include "control/textcommandkey.h"
#include "control/textcommands.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "control/textpicturecommands.h"
#include "control/textsetupcommands.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

using Pellar = CDisplayCommandControlPellar;

// The order is part of the contract: the gamma value handed to callers is kGammaBase plus the
// position here. "24" at position 2 is 258, and "DC" at position 5 must stay equal to kGammaDc,
// 261. A new word put in the middle would shift the values after it.
constexpr std::array<std::string_view, 6> kGammaWords{"20", "22", "24", "26", "NT", "DC"};
// The position is the value, so the display's "1" is level 0 and its "2" is level 1.
constexpr std::array<std::string_view, 2> kEnhanceLevelWords{"1", "2"};
constexpr int kGammaBase = 256;
constexpr int kGammaDc = 261;
// Limit for a name written to a live display. A name read back may be longer, since GetDisplayName
// keeps up to kDisplayNameMaxLength characters.
constexpr size_t kMaxDisplayNameBytes = 8;
constexpr size_t kModelCodePrefixLength = 2;
constexpr size_t kSerialNumberMaxLength = 15;
constexpr size_t kDisplayNameMaxLength = 20;
constexpr size_t kDisplayIdMaxLength = 19;
constexpr size_t kSoftVersionLength = 6;
constexpr const char* kBlankSerialNumber = "--------";
// Power states as the device model stores them. They are not the arguments of BuildPowerCommand,
// which takes 0 for off and 1 for on.
constexpr int kPowerStandby = 1;
constexpr int kPowerOn = 2;

// Brings a cached value of another type to int and keeps "unknown" as an empty optional, so that
// AnswerCached can still tell it from a real 0.
template <typename T>
std::optional<int> AsInt(const std::optional<T>& value)
{
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// The offline answer: the cached value, or E_UNEXPECTED (out-value untouched) when unknown.
template <typename T, typename Out>
int AnswerCached(const std::optional<T>& known, Out* out)
{
    if (!known)
        return E_UNEXPECTED;
    *out = static_cast<Out>(*known);
    return 0;
}

// Returns a decoder for a numeric reply of fixed width. With width 3 and the marker on, "050"
// gives 50 and "DEF" gives -1; with the marker off, "DEF" does not decode. The captures are by
// value because the lambda is used after this function has returned.
auto Number(int width, bool defaultMarker)
{
    return [=](const std::string& parameter, int* value) {
        return Pellar::DecodeNumber(parameter, width, defaultMarker, value);
    };
}

// Returns a decoder that takes one digit within the two bounds, both included. A digit outside
// them makes the read fail instead of being clamped.
auto Digit(int low, int high)
{
    return [=](const std::string& parameter, int* value) { return Pellar::DecodeDigit(parameter, low, high, value); };
}

// Builders of the "VPC" picture values (0-100 or -1 for "DEF").
using ValueBuilder = int (*)(int, uint8_t*, int*);

// Fixes the value of a three-argument builder so that it fits the two-argument FrameBuilder that
// SetValue expects. A value the builder refuses therefore shows up only when the frame is built,
// which does not happen offline.
auto Build(ValueBuilder builder, int value)
{
    return [=](uint8_t* frame, int* length) { return builder(value, frame, length); };
}

// The cut comes first, so the length counts raw reply characters and the result can be shorter
// than the limit. Starting at position 0 keeps substr from throwing, even on an empty reply.
std::string Cut(const std::string& text, size_t length) { return StripControlCharacters(text.substr(0, length)); }

}  // namespace

// One shared object can serve all devices, since the methods below keep their working data in
// locals and in the device passed in.
CDisplayCommandControlPellarEx theDisplayCommandControlPellar;

CDisplayCommandControlPellarEx::~CDisplayCommandControlPellarEx() = default;

// Common path of the int getters. The cached accessor runs only offline and the decoder only on a
// live reply, so a getter must supply both in the same value range, or callers would see different
// numbers in the two modes.
int CDisplayCommandControlPellarEx::GetValue(CDisplayDevice* device, int* value, const CachedValue& cached,
                                             std::string_view command, std::string_view subItem,
                                             const ParameterDecoder& decode)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline())
        return AnswerCached(cached(*pellar), value);
    return QueryValue(device, command, subItem, decode, value);
}

// Common path of the setters. Pass the same value to the builder and the store step's cached form,
// because nothing here compares what was sent with what is kept.
int CDisplayCommandControlPellarEx::SetValue(CDisplayDevice* device, const FrameBuilder& build,
                                             const StoreValue& store)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    // Offline the builder is not called, so its range checks do not apply: the store step takes
    // the value as the caller gave it.
    if (IsOffline()) {
        store(*pellar);
        return 0;
    }
    _CommandInfo record;
    const int result = SendCommand(device, record, build);
    if (result < 0)
        return result;
    // Storing comes after the send, so a refused or failed command leaves the device model at its
    // previous value. The result is passed on as it is, since a non-negative code counts as
    // success.
    store(*pellar);
    return result;
}

// Text counterpart of GetValue. The shape function is applied to a live parameter only; a cached
// text is returned as stored. It must cope with an empty parameter, because only a negative query
// result stops the call before it.
int CDisplayCommandControlPellarEx::GetText(CDisplayDevice* device, std::string* text,
                                            CachedText cached,
                                            std::string_view command, std::string_view subItem,
                                            const std::function<std::string(const std::string&)>& shape)
{
    if (AsPellar(device) == nullptr || text == nullptr)
        return E_POINTER;
    if (IsOffline())
        return AnswerCached((device->*cached)(), text);
    _CommandInfo record;
    std::string parameter;
    const int result = Query(device, record, command, subItem, &parameter);
    if (result < 0)
        return result;
    *text = shape(parameter);
    return 0;
}

// Interface operations.

int CDisplayCommandControlPellarEx::GetPowerState(CDisplayDevice* device, int* value)
{
    if (AsPellar(device) == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline())
        return AnswerCached(device->GetPowerState(), value);
    // The reply is parsed into a local first, so the caller's value stays as it was when the
    // exchange fails.
    _CommandInfo record;
    int state = 0;
    const int result = Exchange(
        device, record, [](uint8_t* frame, int* length) { return BuildGetPowerStateCommand(frame, length); },
        [&](const uint8_t* reply, int length) { return ParseGetPowerStateReply(reply, length, &state); });
    if (result < 0)
        return result;
    *value = state;
    return 0;
}

int CDisplayCommandControlPellarEx::PowerOn(CDisplayDevice* device)
{
    // The frame is built with 1 while the model keeps 2 for "on". Mixing the two scales up would
    // make an offline GetPowerState report standby.
    return SetValue(
        device, [](uint8_t* frame, int* length) { return BuildPowerCommand(1, frame, length); },
        [](CPellarDisplayDevice& pellar) { pellar.SetPowerState(kPowerOn); });
}

int CDisplayCommandControlPellarEx::PowerOff(CDisplayDevice* device)
{
    return SetValue(
        device, [](uint8_t* frame, int* length) { return BuildPowerCommand(0, frame, length); },
        [](CPellarDisplayDevice& pellar) { pellar.SetPowerState(kPowerStandby); });
}

// Builds the model code from two answers: the first two characters of the model name, followed by
// the version text that the version parser extracts. A name "XY123" with an extracted version "4"
// gives "XY4", which NormalizeModelName then works on in place. If either exchange fails, the
// caller's text is left alone.
int CDisplayCommandControlPellarEx::GetModelName(CDisplayDevice* device, std::string* text)
{
    if (AsPellar(device) == nullptr || text == nullptr)
        return E_POINTER;
    if (IsOffline())
        return AnswerCached(device->GetModelName(), text);
    _CommandInfo record;
    std::string modelName;
    int result = Exchange(
        device, record, [](uint8_t* frame, int* length) { return BuildGetModelNameCommand(frame, length); },
        [&](const uint8_t* reply, int length) { return ParseGetModelNameReply(reply, length, &modelName); });
    if (result < 0)
        return result;
    std::string version;
    std::string versionParameter;
    result = Exchange(
        device, record, [](uint8_t* frame, int* length) { return BuildGetSoftVersionCommand(frame, length); },
        [&](const uint8_t* reply, int length) {
            // Two readings of one reply: the parser's version goes into the model code, while the
            // whole "QRV" parameter is kept for the device's version. The second reading is made
            // only when the first succeeded.
            const int parsed = ParseGetSoftVersionReply(reply, length, &version);
            if (parsed >= 0)
                ReadTextParameter("QRV", {}, reply, length, &versionParameter);
            return parsed;
        });
    if (result < 0)
        return result;
    // The same answer is the display's software version: it is not asked for again.
    if (!device->GetVersion())
        device->SetVersion(Cut(versionParameter, kSoftVersionLength));
    std::string code = StripControlCharacters(modelName.substr(0, kModelCodePrefixLength) + version);
    const int normalised = NormalizeModelName(&code);
    *text = code;
    // The text has already been assigned here, so a caller receives the code even when the
    // normalisation reports a negative result.
    return normalised;
}

int CDisplayCommandControlPellarEx::GetDisplayId(CDisplayDevice* device, std::string* text)
{
    if (AsPellar(device) == nullptr || text == nullptr)
        return E_POINTER;
    // Unlike the other text getters, this one has no cached value to offer: offline it succeeds
    // with an empty text, not E_UNEXPECTED.
    if (IsOffline()) {
        text->clear();
        return 0;
    }
    _CommandInfo record;
    std::string parameter;
    const int result = Query(device, record, "QID", {}, &parameter);
    if (result < 0)
        return result;
    // Only the last character within the first 19 is kept, so "ABC7" gives "7". The empty test is
    // needed because size() - 1 would wrap around on an empty string and substr would throw.
    parameter = parameter.substr(0, kDisplayIdMaxLength);
    *text = parameter.empty() ? std::string() : StripControlCharacters(parameter.substr(parameter.size() - 1));
    return 0;
}

int CDisplayCommandControlPellarEx::GetSerialNumber(CDisplayDevice* device, std::string* text)
{
    return GetText(device, text, &CDisplayDevice::GetSerialCode, "QSN", {}, [](const std::string& parameter) {
        // A serial number that is empty or all spaces becomes the dashes of kBlankSerialNumber, so
        // a live read never returns a blank text. find_first_not_of gives npos in both cases.
        const std::string serial = Cut(parameter, kSerialNumberMaxLength);
        return serial.find_first_not_of(' ') == std::string::npos ? std::string(kBlankSerialNumber) : serial;
    });
}

int CDisplayCommandControlPellarEx::GetSoftVersion(CDisplayDevice* device, std::string* text)
{
    return GetText(device, text, &CDisplayDevice::GetVersion, "QRV", {},
                   [](const std::string& parameter) { return Cut(parameter, kSoftVersionLength); });
}

int CDisplayCommandControlPellarEx::GetFrequency(CDisplayDevice* device, double* horizontal, double* vertical)
{
    if (AsPellar(device) == nullptr || horizontal == nullptr || vertical == nullptr)
        return E_POINTER;
    // The two frequencies are answered as a pair: if either is unknown, neither out-value is
    // written. The live path keeps to this too by parsing into locals.
    if (IsOffline()) {
        const std::optional<double> h = device->GetHorizontalFrequency();
        const std::optional<double> v = device->GetVerticalFrequency();
        if (!h || !v)
            return E_UNEXPECTED;
        *horizontal = *h;
        *vertical = *v;
        return 0;
    }
    _CommandInfo record;
    double h = 0;
    double v = 0;
    const int result = Exchange(
        device, record, [](uint8_t* frame, int* length) { return FrameTextCommand("QFR", {}, {}, frame, length); },
        [&](const uint8_t* reply, int length) { return ParseGetFrequencyReply(reply, length, &h, &v); });
    if (result < 0)
        return result;
    *horizontal = h;
    *vertical = v;
    return 0;
}

// The time is read from the first five characters of the parameter, so "00123" gives 123. There is
// no default marker here, so a result of -1 cannot come from "DEF".
int CDisplayCommandControlPellarEx::GetMonitorUsedTime(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetAccumulatedTime(); }, "QST", "PT",
        Number(5, false));
}

// Appends in a fixed order: picture, colour matching, then the rest. Each step runs only while the
// result is not negative, and the first failure is what the caller gets. Entries appended before a
// failure stay in the list, as nothing is removed here.
int CDisplayCommandControlPellarEx::AppendAllSettingCommands(CDisplayDevice* target, CDisplayDevice* source,
                                                             CommandInfoList& list, bool flag)
{
    if (target == nullptr || source == nullptr)
        return E_POINTER;
    int result = AppendPictureCommands(target, source, list, flag);
    // Every model of group 4 has the colour-matching page, not only those with the 12 segments.
    if (result >= 0 && GetModelGroup() == 4)
        result = AppendColorMatchingCommands(target, source, list, 0);
    if (result >= 0)
        result = AppendOtherCommands(target, source, list);
    return result;
}


// Derives the record's command key from its request bytes. The key is replaced whenever the
// extraction yields characters, even if its result is negative; when it yields none, the previous
// key stays.
int CDisplayCommandControlPellarEx::CheckCommandInfo(_CommandInfo* record)
{
    if (record == nullptr)
        return E_POINTER;
    std::array<char, kCommandKeyCapacity> key{};
    int keyLength = 0;
    // The length is clamped to the frame capacity before it is used, so that a negative or
    // oversized requestLength in the record is not passed on to the extraction.
    const int result = ExtractTextCommandKey(record->request.data(),
                                             std::clamp(record->requestLength, 0, kCommandFrameCapacity), key.data(),
                                             &keyLength);
    if (keyLength > 0) {
        // At most 11 characters, so that the key always ends with a zero byte.
        record->commandKey.fill('\0');
        const size_t kept = std::min<size_t>(static_cast<size_t>(keyLength), record->commandKey.size() - 1);
        std::copy_n(key.begin(), kept, record->commandKey.begin());
    }
    return result;
}

// Identity.

int CDisplayCommandControlPellarEx::GetDisplayName(CDisplayDevice* device, std::string* text)
{
    return GetText(device, text, &CDisplayDevice::GetDisplayName, "QSU", "LDN",
                   [](const std::string& parameter) { return Cut(parameter, kDisplayNameMaxLength); });
}

int CDisplayCommandControlPellarEx::SetDisplayName(CDisplayDevice* device, const std::string& name)
{
    if (AsPellar(device) == nullptr)
        return E_POINTER;
    // A control byte could end the frame early and smuggle in another command.
    if (!IsSafeFrameText(name))
        return E_INVALIDARG;
    // The content check above applies offline as well, but the 8-byte limit below is for live
    // sends only. A name that is too long is logged through Fail with an empty record, because no
    // frame has been built at that point.
    if (IsOffline()) {
        device->SetDisplayName(name);
        return 0;
    }
    if (name.size() > kMaxDisplayNameBytes) {
        _CommandInfo record;
        return Fail(device, record, kCommandInvalidArgument);
    }
    return SetValue(
        device, [&](uint8_t* frame, int* length) { return FrameTextCommand("SSU", "LDN", name, frame, length); },
        [&](CPellarDisplayDevice& pellar) { pellar.SetDisplayName(name); });
}

// The device model keeps no value for this setting, so the offline answer is a constant 1. For the
// same reason the store step of SetAutoDisplayName is empty, and an offline set has no effect on a
// later read.
int CDisplayCommandControlPellarEx::GetAutoDisplayName(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice&) { return std::optional<int>(1); }, "QSU", "ADN", Digit(0, 1));
}

int CDisplayCommandControlPellarEx::SetAutoDisplayName(CDisplayDevice* device, int flag)
{
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) { return BuildDigitCommand("SSU", "ADN", flag != 0 ? 1 : 0, 1, frame, length); },
        [](CPellarDisplayDevice&) {});
}

// Picture values.

#define QV_PICTURE_VALUE(Name, Sub)                                                                            \
    int CDisplayCommandControlPellarEx::Get##Name(CDisplayDevice* device, int* value)                          \
    {                                                                                                          \
        return GetValue(                                                                                       \
            device, value, [](CPellarDisplayDevice& pellar) { return pellar.Get##Name(); }, "QPC", Sub,        \
            Number(3, true));                                                                                  \
    }                                                                                                          \
    int CDisplayCommandControlPellarEx::Set##Name(CDisplayDevice* device, int value)                           \
    {                                                                                                          \
        return SetValue(device, Build(&BuildSet##Name##Command, value),                                        \
                        [=](CPellarDisplayDevice& pellar) { pellar.Set##Name(value); });                       \
    }

// Each line generates a getter and a setter. The name must match four functions at once: Get and
// Set on the device, BuildSet...Command and the class's own declarations. Values are three digits,
// so "075" reads as 75, and the default setting is -1 in both directions.
QV_PICTURE_VALUE(BackLight, "BLT")
QV_PICTURE_VALUE(Contrast, "PIC")
QV_PICTURE_VALUE(Brightness, "BLK")
QV_PICTURE_VALUE(Color, "COL")
QV_PICTURE_VALUE(Sharpness, "SHP")
QV_PICTURE_VALUE(Tint, "TIN")
#undef QV_PICTURE_VALUE

int CDisplayCommandControlPellarEx::GetGamma(CDisplayDevice* device, int* value)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline())
        return AnswerCached(AsInt(pellar->GetGamma()), value);
    // Written out instead of using GetValue because the record is still needed after the query, to
    // log a decoding failure, and because "DC" depends on the model group.
    _CommandInfo record;
    std::string parameter;
    const int result = Query(device, record, "QWB", "GMM", &parameter);
    if (result < 0)
        return result;
    int index = 0;
    // Compares the first two characters with the table: "26" gives index 3 and so the value 259.
    // Query reports its own failures, so only the decoding failure is logged here.
    if (DecodeWord(parameter, kGammaWords, 2, &index) < 0)
        return Fail(device, record, kCommandTextMalformed);
    // Only this case writes the out-value together with an error code; the other failures leave it
    // untouched. A caller must therefore check the result before using the value.
    if (kGammaBase + index == kGammaDc && GetModelGroup() != 4) {
        // A model outside group 4 has no "DC" to offer: unreadable, but not worth a log line.
        *value = -1;
        return kCommandTextMalformed;
    }
    *value = kGammaBase + index;
    return 0;
}

int CDisplayCommandControlPellarEx::SetGamma(CDisplayDevice* device, int code)
{
    if ((code & kGammaBase) == 0)
        return E_POINTER;
    // "DC" (261) exists only on model group 4; elsewhere the frame builder refuses it, which
    // is logged like any refused value.
    if (code < kGammaBase || code > kGammaDc)
        return E_INVALIDARG;
    // The builder takes the table position, not the public code: 258 is sent as 2, the position of
    // "24". The model stores the full code, so that the offline GetGamma returns the same scale as
    // a live read.
    return SetValue(device, Build(&BuildSetGammaCommand, code - kGammaBase),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetGamma(code); });
}

// Reads two digits, so "07" gives 7. "DEF" is not accepted for this setting, unlike the picture
// values above.
int CDisplayCommandControlPellarEx::GetDynamicContrast(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetDynamicContrast(); }, "QPC", "DCO",
        Number(2, false));
}

int CDisplayCommandControlPellarEx::SetDynamicContrast(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetDynamicContrastCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetDynamicContrast(value); });
}

int CDisplayCommandControlPellarEx::GetColorEnhancement(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetColorEnhancementSwitch(); }, "QPC",
        "PAJ", Digit(0, 1));
}

int CDisplayCommandControlPellarEx::SetColorEnhancement(CDisplayDevice* device, int value)
{
    const int onOff = value != 0 ? 1 : 0;
    return SetValue(device, Build(&BuildSetColorEnhancementCommand, onOff),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetColorEnhancementSwitch(value); });
}

// Sends the same "QPC" query with "PAJ" as GetColorEnhancement. The two differ in the digits they
// accept, 0 to 3 here against 0 to 1 there, and in the cached field that answers offline.
int CDisplayCommandControlPellarEx::GetColorEnhancementLevel(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return AsInt(pellar.GetColorEnhancement()); }, "QPC",
        "PAJ", Digit(0, 3));
}

int CDisplayCommandControlPellarEx::SetColorEnhancementLevel(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetColorEnhancementCheckedCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetColorEnhancement(value); });
}

int CDisplayCommandControlPellarEx::GetRefineEnhancer(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return AsInt(pellar.GetRefineEnhancer()); }, "QPC", "SRC",
        Digit(0, 3));
}

int CDisplayCommandControlPellarEx::SetRefineEnhancer(CDisplayDevice* device, int value)
{
    // Refuses a too large value for a live display before a frame is built, and so without a log
    // entry. A null device skips this test on purpose of the order: SetValue then answers
    // E_POINTER.
    if (device != nullptr && !IsOffline() && value > 3)
        return E_INVALIDARG;
    return SetValue(device, Build(&BuildSetRefineEnhancerCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetRefineEnhancer(value); });
}

int CDisplayCommandControlPellarEx::GetGradationSmoother(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetGradationSmoother(); }, "QPC", "GRS",
        Digit(0, 1));
}

int CDisplayCommandControlPellarEx::SetGradationSmoother(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetGradationSmootherCommand, value != 0 ? 1 : 0),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetGradationSmoother(value); });
}

// Decodes by word, not by digit, because the display counts from 1 and callers count from 0: "2"
// gives 1. Digit(1, 2) would return the display's number and no longer agree with SetEnhanceLevel.
int CDisplayCommandControlPellarEx::GetEnhanceLevel(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return AsInt(pellar.GetEnhanceLevel()); }, "QPC", "SHE",
        [](const std::string& parameter, int* level) { return DecodeWord(parameter, kEnhanceLevelWords, 1, level); });
}

int CDisplayCommandControlPellarEx::SetEnhanceLevel(CDisplayDevice* device, int value)
{
    // The upper limit is 1 because levels are positions in kEnhanceLevelWords. If a word is added
    // there, this bound has to grow with it.
    if (device != nullptr && !IsOffline() && value > 1)
        return E_INVALIDARG;
    return SetValue(device, Build(&BuildSetEnhanceLevelCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetEnhanceLevel(value); });
}

// The device model holds this setting under the name ColorMatchingFunction; the getter and setter
// here must keep using the same pair. One digit is read, from 0 to 9.
int CDisplayCommandControlPellarEx::GetColorManagementFunction(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetColorMatchingFunction(); }, "QWB", "CMF",
        Digit(0, 9));
}

int CDisplayCommandControlPellarEx::SetColorManagementFunction(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetColorManagementFunctionCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetColorMatchingFunction(value); });
}

int CDisplayCommandControlPellarEx::GetDynamicBacklight(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetDynamicBacklight(); }, "QSG", "DBC",
        Digit(0, 1));
}

int CDisplayCommandControlPellarEx::SetDynamicBacklight(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetDynamicBacklightCommand, value != 0 ? 1 : 0),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetDynamicBacklight(value); });
}

int CDisplayCommandControlPellarEx::GetBeamtagFunction(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetBeamtagFunction(); }, "QBT", "MOD",
        Digit(0, 2));
}

int CDisplayCommandControlPellarEx::SetBeamtagFunction(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetBeamtagFunctionCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetBeamtagFunction(value); });
}

// The range starts at 1, so a reply of "0" is a decoding failure and not a level.
int CDisplayCommandControlPellarEx::GetBeamtagBacklight(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetBeamtagBacklight(); }, "QBT", "BLT",
        Digit(1, 3));
}

int CDisplayCommandControlPellarEx::SetBeamtagBacklight(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetBeamtagBacklightCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetBeamtagBacklight(value); });
}

int CDisplayCommandControlPellarEx::GetAmbientLightSensor(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetAmbientLightSensor(); }, "QSU", "ALS",
        Digit(0, 3));
}

int CDisplayCommandControlPellarEx::SetAmbientLightSensor(CDisplayDevice* device, int value)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    // Skips the command when the device model already holds this value. The comparison is with the
    // stored value, not with a fresh query, so the display is not contacted at all in that case. A
    // null device or offline mode falls through to SetValue, which handles both.
    if (pellar != nullptr && !IsOffline() && pellar->GetAmbientLightSensor() == value)
        return 0;
    return SetValue(device, Build(&BuildSetAmbientLightSensorCommand, value),
                    [=](CPellarDisplayDevice& target) { target.SetAmbientLightSensor(value); });
}

int CDisplayCommandControlPellarEx::GetColorMatchingTestPattern(CDisplayDevice* device, int* value)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline())
        return AnswerCached(pellar->GetColorMatchingTestPattern(), value);
    _CommandInfo record;
    int pattern = 0;
    // Goes through Exchange because this reply has its own parser instead of a digit or word
    // decoder. The result lands in a local, and the caller's value changes only on success.
    const int result = Exchange(
        device, record, [](uint8_t* frame, int* length) { return FrameTextCommand("QTP", "CGP", {}, frame, length); },
        [&](const uint8_t* reply, int length) { return ParseGetColorMatchingTestPatternReply(reply, length, &pattern); });
    if (result < 0)
        return result;
    *value = pattern;
    return 0;
}

// The range of the pattern is left to the frame builder. What is stored after the send is the
// value that GetColorMatchingTestPattern returns offline.
int CDisplayCommandControlPellarEx::SetColorMatchingTestPattern(CDisplayDevice* device, int value)
{
    return SetValue(device, Build(&BuildSetColorMatchingTestPatternCommand, value),
                    [=](CPellarDisplayDevice& pellar) { pellar.SetColorMatchingTestPattern(value); });
}
