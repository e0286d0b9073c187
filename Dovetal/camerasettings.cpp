/*
 * Turns plain setting values into capability calls on the camera's source node and builds lists of
 * the choices it offers. The enumeration setters get the capability's record, pick an item by
 * index or by text, and set it; exposure compensation picks a value or step in a range instead.
 * The list builders read the items and return a new array of named values. White balance packs two
 * numbers into one value, and BuildWhiteBalanceList and SetWhiteBalance must agree on that layout.
 */
#include "Dovetal/camerasettings.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace maid;

namespace {

intptr_t Pointer(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

bool GetEnumRecord(CameraNode& source, uint32_t capability, EnumRecord& record)
{
    return HasCapabilityOf(source, capability, kCapTypeEnum, kOpGet) &&
           CallModule(source.object, kCommandCapGet, capability, kDataEnum, Pointer(&record)) == kResultOk;
}

void CopyName(char (&target)[32], const std::string& text)
{
    // Longer camera texts are cut to fit; the value, not the name, selects the item.
    const size_t length = std::min(text.size(), sizeof(target) - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// Item position in the high 16 bits, sub-value in the low bits.
int32_t PackWhiteBalance(int32_t position, uint32_t subValue)
{
    // Position 4 with sub-value 3 gives 0x00040003, which SetWhiteBalance splits again.
    return static_cast<int32_t>((static_cast<uint32_t>(position) << 16) | subValue);
}

// The array comes from new[] and ends up with the list's caller, so it has to be released with
// delete[]. A count of 0 still gives a pointer to release.
CameraModeEntry* NewEntries(size_t count)
{
    auto* entries = new CameraModeEntry[count];
    std::memset(entries, 0, count * sizeof(CameraModeEntry));
    return entries;
}

}  // namespace

// A quality outside 0 to 6 gives null, which the caller must check. SelectTextItemByName compares
// these texts with the camera's own, so their spelling matters but their case does not.
const char* CaptureQualityText(int quality)
{
    static const char* const kTexts[] = {"JPEG Basic",       "JPEG Normal",       "JPEG Fine",      "RAW",
                                         "RAW + JPEG Basic", "RAW + JPEG Normal", "RAW + JPEG Fine"};
    return quality >= 0 && quality <= 6 ? kTexts[quality] : nullptr;
}

int SetTextEnumIndex(CameraNode& source, uint32_t capability, int index)
{
    EnumRecord record{};
    return GetEnumRecord(source, capability, record) && SelectTextItem(source, capability, record, index) ? 1 : 0;
}

int SetValueEnumIndex(CameraNode& source, uint32_t capability, int index)
{
    EnumRecord record{};
    return GetEnumRecord(source, capability, record) && SelectValueItem(source, capability, record, index) ? 1 : 0;
}

// 0x00040003 selects item 4, then sets sub-value 3. The item goes first and stays selected when
// the sub-value is refused and the result is 0.
int SetWhiteBalance(CameraNode& source, int value)
{
    if (SetTextEnumIndex(source, kCapWhiteBalance, value >> 16) == 0) {
        return 0;
    }
    return SetUnsignedCapability(source, kCapWhiteBalanceSubValue, static_cast<uint32_t>(value) & 0xFF) ? 1 : 0;
}

// The camera is given either the value itself, when the range has 0 steps, or a step index. Values
// outside the range are refused, not clamped.
int SetExposureCompensation(CameraNode& source, double ev)
{
    if (!HasCapabilityOf(source, kCapExposureComp, kCapTypeRange, kOpGet) ||
        !HasCapabilityOperation(source, kCapExposureComp, kOpSet)) {
        return 0;
    }
    RangeRecord range{};
    if (CallModule(source.object, kCommandCapGet, kCapExposureComp, kDataRange, Pointer(&range)) != kResultOk) {
        return 0;
    }
    // A range that is not finite or upside down is no range the camera can mean.
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper) || !std::isfinite(range.upper - range.lower) ||
        range.upper < range.lower) {
        return 0;
    }
    // A value outside the camera's range has no step to stand for it.
    if (!std::isfinite(ev) || ev < range.lower || ev > range.upper) {
        return 0;
    }
    if (range.steps == 0) {
        range.value = ev;
    } else if (range.upper > range.lower) {
        // The range has steps - 1 intervals, and a value between two steps goes to the lower one.
        // For -5 to 5 in 31 steps, 1.0 gives 6 * 30 / 10 = 18, and 0.5 gives 16.5, cut to 16.
        const double index =
            std::trunc((ev - range.lower) * static_cast<double>(range.steps - 1) / (range.upper - range.lower));
        if (!std::isfinite(index) || index < 0.0 || index >= static_cast<double>(range.steps)) {
            return 0;  // a span too wide to divide into steps
        }
        range.valueIndex = static_cast<uint32_t>(index);
    } else {
        // Both ends are equal here, and dividing by the span would divide by zero.
        range.valueIndex = 0;
    }
    return CallModule(source.object, kCommandCapSet, kCapExposureComp, kDataRange, Pointer(&range)) == kResultOk ? 1
                                                                                                              : 0;
}

int GetExposureStatus(CameraNode& source, double& status)
{
    if (!HasCapabilityOf(source, kCapExposureStatus, kCapTypeFloat, kOpGet)) {
        return 0;
    }
    double value = 0.0;
    if (CallModule(source.object, kCommandCapGet, kCapExposureStatus, kDataDoublePtr, Pointer(&value)) != kResultOk) {
        return 0;
    }
    // Written on success alone, so the caller's value survives a failure.
    status = value;
    return 1;
}

// A quality without a text, or a text the camera does not list, selects nothing and gives 0.
int SetCompressionByQuality(CameraNode& source, int quality)
{
    EnumRecord record{};
    if (!GetEnumRecord(source, kCapCompressionLevel, record)) {
        return 0;
    }
    const char* text = CaptureQualityText(quality);
    return text != nullptr ? SelectTextItemByName(source, kCapCompressionLevel, record, text) : 0;
}

// The first text equal to the given one, ignoring case, wins, and its position goes into
// record.current for the set. Enumerations whose items are not packed texts of element size 1 are
// refused.
int SelectTextItemByName(CameraNode& source, uint32_t capability, EnumRecord& record, const char* text)
{
    size_t bytes = 0;
    if (FindCapability(source, capability) == nullptr || record.physicalBytes != 1 || record.elements == 0 ||
        !EnumListBytes(record, bytes)) {
        return 0;
    }
    // Asked before the module call, during which an event callback may replace the table.
    const bool canSet = HasCapabilityOperation(source, capability, kOpSet);
    std::vector<uint8_t> buffer(bytes);
    record.data = buffer.data();
    const int32_t read = CallModule(source.object, kCommandCapGetArray, capability, kDataEnum, Pointer(&record));
    record.data = nullptr;
    if (read != kResultOk || !canSet) {
        return 0;
    }
    const std::vector<std::string> texts = SplitTexts(buffer.data(), buffer.size());
    for (size_t index = 0; index < texts.size(); ++index) {
        if (strcasecmp(texts[index].c_str(), text) == 0) {
            record.current = static_cast<uint32_t>(index);
            return CallModule(source.object, kCommandCapSet, capability, kDataEnum, Pointer(&record)) == kResultOk
                       ? 1
                       : 0;
        }
    }
    return 0;
}

// The outputs are written after the reading has succeeded, and the caller then owns the array.
// Entry values are item positions, as SetTextEnumIndex takes them; an empty list succeeds with a
// count of 0.
int BuildModeList(CameraNode& source, uint32_t capability, CameraModeEntry** items, int* count, int* current)
{
    if (items == nullptr || count == nullptr) {
        return 0;
    }
    EnumRecord record{};
    std::vector<uint8_t> buffer;
    if (!ReadEnumList(source, capability, record, buffer)) {
        return 0;
    }
    const std::vector<std::string> texts = SplitTexts(buffer.data(), buffer.size());
    CameraModeEntry* entries = NewEntries(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        entries[i].value = static_cast<int32_t>(i);
        CopyName(entries[i].name, texts[i]);
    }
    *items = entries;
    *count = static_cast<int>(texts.size());
    if (current != nullptr) {
        *current = static_cast<int>(record.current);
    }
    return 1;
}

// The list runs Auto, then the colour temperatures, then Manual. The map sorts by name, and as its
// names are four digits and a K, that is also rising temperature: 2700K, 3000K, 4200K and on.
int BuildWhiteBalanceList(CameraNode& source, CameraModeEntry** items, int* count, int* current)
{
    if (items == nullptr || count == nullptr) {
        return 0;
    }
    EnumRecord record{};
    std::vector<uint8_t> buffer;
    if (!ReadEnumList(source, kCapWhiteBalance, record, buffer)) {
        return 0;
    }
    static const std::pair<const char*, const char*> kPresets[] = {
        {"Incandescent", "3000K"}, {"Sunny", "5200K"}, {"Flash", "5400K"}, {"Cloudy", "6000K"}, {"Shade", "8000K"},
    };
    static const std::pair<const char*, int32_t> kFluorescentKinds[] = {
        {"2700K", 0}, {"4200K", 3}, {"5000K", 4}, {"6500K", 5}, {"7200K", 6},
    };
    int32_t autoPosition = 0;
    int32_t fluorescentPosition = 0;
    int32_t manualPosition = 0;
    bool hasFluorescent = false;
    std::map<std::string, int32_t> entries;
    const std::vector<std::string> texts = SplitTexts(buffer.data(), buffer.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const char* text = texts[i].c_str();
        const auto position = static_cast<int32_t>(i);
        if (strcasecmp(text, "Auto") == 0) {
            autoPosition = position;
        } else if (strcasecmp(text, "Fluorescent") == 0) {
            fluorescentPosition = position;
            hasFluorescent = true;
        } else if (strcasecmp(text, "Measure") == 0) {
            manualPosition = position;
        }
        // A preset the camera does not list gets no entry.
        for (const auto& [cameraText, name] : kPresets) {
            if (strcasecmp(text, cameraText) == 0) {
                entries.emplace(name, PackWhiteBalance(position, 0));
            }
        }
    }
    // These entries share one item position and differ in the sub-value: with Fluorescent at
    // position 2, 4200K becomes 0x00020003.
    for (const auto& [name, subValue] : kFluorescentKinds) {
        entries.emplace(name, PackWhiteBalance(fluorescentPosition, static_cast<uint32_t>(subValue)));
    }
    // Two more than the map holds, for Auto and Manual.
    CameraModeEntry* list = NewEntries(entries.size() + 2);
    size_t n = 0;
    list[n].value = PackWhiteBalance(autoPosition, 0);
    CopyName(list[n++].name, "Auto");
    for (const auto& [name, value] : entries) {
        list[n].value = value;
        CopyName(list[n++].name, name);
    }
    list[n].value = PackWhiteBalance(manualPosition, 0);
    CopyName(list[n++].name, "Manual");
    *items = list;
    *count = static_cast<int>(n);
    if (current != nullptr) {
        const auto position = static_cast<int32_t>(record.current);
        uint32_t kind = 0;
        // The other items are listed with sub-value 0, so the kind is read for fluorescent light
        // alone. Position 2 with kind 3 gives 0x00020003, which matches the 4200K entry.
        if (hasFluorescent && position == fluorescentPosition &&
            HasCapabilityOf(source, kCapFluorescentType, kCapTypeUnsigned, kOpGet)) {
            CallModule(source.object, kCommandCapGet, kCapFluorescentType, kDataUnsignedPtr, Pointer(&kind));
        }
        *current = PackWhiteBalance(position, kind);
    }
    return 1;
}
