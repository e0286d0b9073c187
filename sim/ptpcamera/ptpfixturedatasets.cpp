/*
 * Converts a fixture to PTP bytes and back through PtpDataset. The datasets carry no field names
 * or offsets, so each pack function and its unpack partner must name the same fields in the same
 * order and widths. The unpack functions read straight through and test Short() at the end,
 * relying on reads past the end giving 0. Device information lists property codes only; each
 * property's values travel in a description of its own.
 */
#include "sim/ptpcamera/ptpfixturedatasets.h"

#include "sim/ptpcamera/ptpdataset.h"

namespace {

constexpr uint8_t kFormNone = 0;
constexpr uint8_t kFormRange = 1;
constexpr uint8_t kFormEnumeration = 2;

// Guards the reader against types whose width PtpDataset would take for 8 bytes, which would put
// every later field out of step.
bool IsFixtureType(uint16_t dataType)
{
    return (dataType >= 1 && dataType <= 8) || dataType == PtpPropertyFixture::kString;
}

// Only one of number and text is used, chosen by the data type, so callers may pass a dummy for
// the other.
void PutPropertyValue(PtpDataset& data, const PtpPropertyFixture& property, int64_t number, const std::string& text)
{
    if (property.dataType == PtpPropertyFixture::kString) {
        data.PutString(text);
    } else {
        data.PutValue(property.dataType, number);
    }
}

}  // namespace

std::vector<uint8_t> PackDeviceInfo(const PtpCameraFixture& camera)
{
    std::vector<uint16_t> properties;
    for (const PtpPropertyFixture& property : camera.properties) {
        properties.push_back(property.code);
    }
    PtpDataset info;
    info.Put16(100);
    info.Put32(camera.vendorExtension);
    info.Put16(100);
    info.PutString("");
    info.Put16(0);
    info.PutArray16(camera.operations);
    info.PutArray16(camera.events);
    info.PutArray16(properties);
    info.PutArray16({0x3801});
    info.PutArray16({0x3801, 0x3000});
    info.PutString(camera.manufacturer);
    info.PutString(camera.model);
    info.PutString(camera.deviceVersion);
    info.PutString(camera.serialNumber);
    return info.Bytes();
}

// Property 0x500E of type 4 with current 2 and the list 1 to 4 becomes 0E 50, 04 00, 01 for
// settable, 02 00 twice, 02 for the form, 04 00 for the count, then 01 00 02 00 03 00 04 00.
std::vector<uint8_t> PackPropertyDescription(const PtpPropertyFixture& property)
{
    PtpDataset desc;
    desc.Put16(property.code);
    desc.Put16(property.dataType);
    desc.Put8(property.settable ? 1 : 0);
    // A fixture holds no factory default, so the current value stands in both places the format
    // requires.
    for (int i = 0; i < 2; ++i) {  // factory default, then current
        PutPropertyValue(desc, property, property.current, property.currentText);
    }
    // A range takes precedence over lists, which are then not written.
    if (property.range) {
        desc.Put8(kFormRange);
        desc.PutValue(property.dataType, property.rangeMin);
        desc.PutValue(property.dataType, property.rangeMax);
        desc.PutValue(property.dataType, property.rangeStep);
        return desc.Bytes();
    }
    const bool text = property.dataType == PtpPropertyFixture::kString;
    const size_t count = text ? property.texts.size() : property.values.size();
    // Without a range or a list the description ends at the form byte; no count follows.
    if (count == 0) {
        desc.Put8(kFormNone);
        return desc.Bytes();
    }
    desc.Put8(kFormEnumeration);
    desc.Put16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        PutPropertyValue(desc, property, text ? 0 : property.values[i], text ? property.texts[i] : std::string());
    }
    return desc.Bytes();
}

std::optional<std::vector<uint16_t>> UnpackDeviceInfo(const std::vector<uint8_t>& bytes, PtpCameraFixture& camera)
{
    PtpDataset info(bytes);
    info.Get16();  // standard version
    const uint32_t vendorExtension = info.Get32();
    info.Get16();  // extension version
    info.GetString();  // extension description
    info.Get16();  // functional mode
    std::vector<uint16_t> operations = info.GetArray16();
    std::vector<uint16_t> events = info.GetArray16();
    std::vector<uint16_t> properties = info.GetArray16();
    info.GetArray16();  // capture formats
    info.GetArray16();  // image formats
    std::string manufacturer = info.GetString();
    std::string model = info.GetString();
    std::string version = info.GetString();
    std::string serial = info.GetString();
    // One test covers all reads above. The camera is changed only after it, so a dataset that ends
    // early leaves the caller's fixture as it was.
    if (info.Short()) {
        return std::nullopt;
    }
    camera.vendorExtension = vendorExtension;
    camera.operations = std::move(operations);
    camera.events = std::move(events);
    camera.manufacturer = std::move(manufacturer);
    camera.model = std::move(model);
    camera.deviceVersion = std::move(version);
    camera.serialNumber = std::move(serial);
    return properties;
}

std::optional<PtpPropertyFixture> UnpackPropertyDescription(const std::vector<uint8_t>& bytes)
{
    PtpDataset desc(bytes);
    PtpPropertyFixture property;
    property.code = desc.Get16();
    property.dataType = desc.Get16();
    if (!IsFixtureType(property.dataType)) {
        return std::nullopt;
    }
    property.settable = desc.Get8() != 0;
    const bool text = property.dataType == PtpPropertyFixture::kString;
    if (text) {
        // The factory default is read only to step over it, as a fixture has no field for it.
        desc.GetString();
        property.currentText = desc.GetString();
    } else {
        desc.GetValue(property.dataType);
        property.current = desc.GetValue(property.dataType);
    }
    // If the bytes end before this one, form reads as 0 and passes as no form; the test for
    // Short() below still rejects the description.
    const uint8_t form = desc.Get8();
    if (form == kFormRange && !text) {
        property.range = true;
        property.rangeMin = desc.GetValue(property.dataType);
        property.rangeMax = desc.GetValue(property.dataType);
        property.rangeStep = desc.GetValue(property.dataType);
    } else if (form == kFormEnumeration) {
        const uint16_t count = desc.Get16();
        // The short flag stops the loop when the count promises more entries than the bytes hold.
        for (uint16_t i = 0; i < count && !desc.Short(); ++i) {
            if (text) {
                property.texts.push_back(desc.GetString());
            } else {
                property.values.push_back(desc.GetValue(property.dataType));
            }
        }
    } else if (form != kFormNone) {
        return std::nullopt;
    }
    if (desc.Short()) {
        return std::nullopt;
    }
    return property;
}
