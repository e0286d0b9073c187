#include "model/displaydevicedeserializer.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/utilities.h"
#include "model/displaydevice.h"
#include "model/displayinfovalues.h"
#include "model/pellardisplaydevice.h"
#include "model/tilinginfo.h"
#include "platform/textfile.h"

#include <array>
#include <cstdint>
#include <exception>
#include <optional>

CDisplayDeviceDeserializer::CDisplayDeviceDeserializer() = default;

CDisplayDeviceDeserializer::~CDisplayDeviceDeserializer() = default;

int CDisplayDeviceDeserializer::ReadPictureAdjustment(CDisplayDevice*) { return 0; }
int CDisplayDeviceDeserializer::ReadOther(CDisplayDevice*) { return 0; }

bool CDisplayDeviceDeserializer::IsKey(std::string_view key, std::string_view name)
{
    return EqualsIgnoreAsciiCase(key, name);
}

HRESULT CDisplayDeviceDeserializer::SkipSections(std::string_view)
{
    return S_OK;
}

void CDisplayDeviceDeserializer::SkipValues(std::string_view, const std::string&) {}

bool CDisplayDeviceDeserializer::Opens(std::string_view token, std::string_view name)
{
    return MatchSection(token, name) == 1;
}

HRESULT CDisplayDeviceDeserializer::ReadSection(std::string_view name, const SectionHandler& onSection,
                                                const ValueHandler& onValue)
{
    if (!IsOpen())
        return E_ACCESSDENIED;
    // An entry's own lines hold its identity, with the texts its display gave (name, model name,
    // version, serial code) written as they came: their values may hold any byte but NUL.
    const bool identity = EqualsIgnoreAsciiCase(name, "DisplayInfo");
    std::string line;
    std::string token;
    std::string key;
    std::string value;
    for (;;) {
        if (!ReadLine(line))
            return E_FAIL;
        if (!IsReadableLine(line, identity)) {
            ++m_unreadableLines;
            continue;
        }
        const int kind = ParseLine(line, token, key, value);
        if (kind == 1) {
            if (MatchSection(token, name) == 2)
                return S_OK;
            const HRESULT result = onSection(token);
            if (Failed(result))
                return result;
        } else if (kind == 2) {
            onValue(key, value);
        }
    }
}

const CDisplayDeviceDeserializer& CDisplayDeviceDeserializer::LastReader() const
{
    const CDisplayDeviceDeserializer* reader = this;
    while (reader->m_generationReader)
        reader = reader->m_generationReader.get();
    return *reader;
}

int CDisplayDeviceDeserializer::GetDeviceCount() const
{
    return static_cast<int>(LastReader().m_devices.size());
}

CDisplayDevice* CDisplayDeviceDeserializer::GetDevice(int index) const
{
    const auto& devices = LastReader().m_devices;
    if (index < 0 || static_cast<size_t>(index) >= devices.size())
        return nullptr;
    return devices[static_cast<size_t>(index)].get();
}

int CDisplayDeviceDeserializer::GetFileGeneration() const
{
    return LastReader().m_fileGeneration;
}

bool CDisplayDeviceDeserializer::HasUnreadableLines(int index) const
{
    const auto& marks = LastReader().m_unreadableEntries;
    return index >= 0 && static_cast<size_t>(index) < marks.size() && marks[static_cast<size_t>(index)];
}

void CDisplayDeviceDeserializer::ClearDevices()
{
    m_devices.clear();
    m_unreadableEntries.clear();
}

void CDisplayDeviceDeserializer::SetGenerationReader(std::unique_ptr<CDisplayDeviceDeserializer> reader)
{
    if (reader.get() != this)
        m_generationReader = std::move(reader);
}

int CDisplayDeviceDeserializer::Read()
{
    if (!IsOpen())
        return E_ACCESSDENIED;
    try {
        ClearDevices();
        m_fileGeneration = 0;
        m_unreadableLines = 0;
        std::string line;
        std::string token;
        std::string key;
        std::string value;
        while (ReadLine(line)) {
            if (ParseLine(line, token, key, value) != 1)
                continue;
            HRESULT result = S_OK;
            if (Opens(token, "FileInfo"))
                result = ReadFileInfo();
            else if (Opens(token, "DisplayInfos"))
                result = ReadDisplayInfos();
            if (Failed(result))
                return result;
        }
        return 0;
    } catch (const std::exception&) {
        return E_DSI_READ_EXCEPTION;
    }
}

int CDisplayDeviceDeserializer::ReadFileInfo()
{
    std::string fileType;
    const HRESULT result = ReadSection("FileInfo", SkipSections, [&](std::string_view key, const std::string& value) {
        if (IsKey(key, "FileType"))
            fileType = value;
    });
    if (result != S_OK)
        return result;
    if (EqualsIgnoreAsciiCase(fileType, "DisplayInformationOrvel"))
        m_fileGeneration = 1;
    else if (EqualsIgnoreAsciiCase(fileType, "DisplayInformationPellar"))
        m_fileGeneration = 2;
    return 0;
}

int CDisplayDeviceDeserializer::ReadDisplayInfos()
{
    const size_t before = m_unreadableLines;
    size_t inEntries = 0;
    const HRESULT result = ReadSection(
        "DisplayInfos",
        [this, &inEntries](std::string_view token) -> HRESULT {
            if (!Opens(token, "DisplayInfo"))
                return S_OK;
            const size_t entryBefore = m_unreadableLines;
            const HRESULT entry = ReadDisplayInfo();
            inEntries += m_unreadableLines - entryBefore;
            return entry;
        },
        SkipValues);
    // A damaged line between entries may have been an entry's opening line: that entry's lines
    // were skipped as if they belonged to no display.
    if (result == S_OK && m_unreadableLines - before != inEntries)
        return E_DSI_READ_EXCEPTION;
    return result;
}

int CDisplayDeviceDeserializer::ReadDisplayInfo()
{
    std::string modelCode;
    std::optional<std::string> displayName;
    int displayId = -1;
    std::string address;
    CDisplayDevice* device = nullptr;
    const size_t unreadableBefore = m_unreadableLines;

    // The device is made at the first section line; identity keys after it no longer count.
    const auto create = [&]() -> HRESULT {
        // A damaged identity line may have held the display ID or the address: the entry could
        // reach another display than its own, or none without a word.
        if (m_unreadableLines != unreadableBefore)
            return E_DSI_READ_EXCEPTION;
        auto made = CreateDeviceFromModelCode(modelCode, address, displayId, displayName ? &*displayName : nullptr);
        if (!made)
            return E_FAIL;
        device = made.get();
        m_devices.push_back(std::move(made));
        m_unreadableEntries.push_back(false);
        return S_OK;
    };
    const auto onSection = [&](std::string_view token) -> HRESULT {
        if (device == nullptr) {
            const HRESULT created = create();
            if (Failed(created))
                return created;
        }
        if (Opens(token, "DisplayOrientation"))
            return ReadDisplayOrientation(device);
        if (Opens(token, "ColorMatching"))
            return ReadColorMatching(device);
        if (Opens(token, "BeamtagFunction"))
            return ReadBeamtagFunction(device);
        if (Opens(token, "AmbientLightSensor"))
            return ReadAmbientLightSensor(device);
        if (Opens(token, "OSD"))
            return ReadOsd(device);
        if (Opens(token, "PictureAdjustments"))
            return ReadPictureAdjustments(device);
        if (Opens(token, "Other"))
            return ReadOther(device);
        return S_OK;
    };
    const auto onValue = [&](std::string_view key, const std::string& value) {
        if (device != nullptr)
            return;
        if (IsKey(key, "ModelType")) {
            modelCode = value;
        } else if (IsKey(key, "DisplayName")) {
            displayName = value;
        } else if (IsKey(key, "DisplayID")) {
            displayId = ParseFileNumber(value).value_or(-1);
        } else if (IsKey(key, "IPAddress")) {
            // Longer than any dotted IPv4 address: refused rather than cut.
            if (value.size() <= kMaxAddressLength)
                address = value;
        }
    };
    const HRESULT result = ReadSection("DisplayInfo", onSection, onValue);
    if (device != nullptr && m_unreadableLines != unreadableBefore)
        m_unreadableEntries.back() = true;
    if (result != S_OK)
        return result;
    return device == nullptr ? create() : S_OK;
}

int CDisplayDeviceDeserializer::ReadDisplayOrientation(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_ACCESSDENIED;
    std::string orientation;
    const HRESULT result =
        ReadSection("DisplayOrientation", SkipSections, [&](std::string_view key, const std::string& value) {
            if (IsKey(key, "DisplayOrientation"))
                orientation = value;
        });
    if (result != S_OK)
        return result;
    tagTilingInfo tiling;
    if (!IsFirstGenerationModel() && EqualsIgnoreAsciiCase(orientation, "Portrait"))
        tiling.orientation = 1;
    device->SetTilingInfo(&tiling);
    return 0;
}

int CDisplayDeviceDeserializer::ReadColorMatching(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_ACCESSDENIED;
    static constexpr const char* kKeys[] = {"RedRGB", "GreenRGB", "BlueRGB", "CyanRGB", "MagentaRGB", "YellowRGB"};
    std::array<std::string, 6> values;
    const HRESULT result =
        ReadSection("ColorMatching", SkipSections, [&](std::string_view key, const std::string& value) {
            for (size_t color = 0; color < values.size(); ++color) {
                if (IsKey(key, kKeys[color])) {
                    values[color] = value;
                    break;
                }
            }
        });
    if (result != S_OK)
        return result;
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    for (size_t color = 0; color < values.size(); ++color) {
        if (!values[color].empty())
            ParseColorMatchingValue(pellar, static_cast<int>(color), values[color]);
    }
    return 0;
}

namespace {

// The one number of a single-key section, stored through a setter of the second generation.
template <typename Setter>
HRESULT StoreSingleNumber(CDisplayDevice* device, const std::optional<int>& value, Setter setter)
{
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    if (pellar != nullptr && value && *value != -1)
        (pellar->*setter)(*value);
    return S_OK;
}

}  // namespace

int CDisplayDeviceDeserializer::ReadBeamtagFunction(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_ACCESSDENIED;
    if (!ModelHasBeamtag())
        return 0;
    std::optional<int> mode;
    const HRESULT result =
        ReadSection("BeamtagFunction", SkipSections, [&](std::string_view key, const std::string& value) {
            if (IsKey(key, "Beamtag Function"))
                mode = ParseFileNumber(value);
        });
    if (result != S_OK)
        return result;
    return StoreSingleNumber(device, mode, &CPellarDisplayDevice::SetBeamtagFunction);
}

int CDisplayDeviceDeserializer::ReadAmbientLightSensor(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_ACCESSDENIED;
    const int type = ModelType;
    if (type < 23 || type > 27)
        return 0;
    std::optional<int> mode;
    const HRESULT result =
        ReadSection("AmbientLightSensor", SkipSections, [&](std::string_view key, const std::string& value) {
            if (IsKey(key, "Ambient Light Sensor"))
                mode = ParseFileNumber(value);
        });
    if (result != S_OK)
        return result;
    return StoreSingleNumber(device, mode, &CPellarDisplayDevice::SetAmbientLightSensor);
}

int CDisplayDeviceDeserializer::ReadOsd(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_ACCESSDENIED;
    if (IsFirstGenerationModel())
        return 0;
    std::optional<int> osd;
    const HRESULT result = ReadSection("OSD", SkipSections, [&](std::string_view key, const std::string& value) {
        if (IsKey(key, "OSDONOFF"))
            osd = ParseFileNumber(value);
    });
    if (result != S_OK)
        return result;
    return StoreSingleNumber(device, osd, &CPellarDisplayDevice::SetOnScreenDisplay);
}

int CDisplayDeviceDeserializer::ReadPictureAdjustments(CDisplayDevice* device)
{
    return ReadSection(
        "PictureAdjustments",
        [&](std::string_view token) -> HRESULT {
            return Opens(token, "PictureAdjustment") ? ReadPictureAdjustment(device) : S_OK;
        },
        SkipValues);
}

int CDisplayDeviceDeserializer::ReadTiling(CDisplayDevice* device)
{
    if (!IsOpen() || device == nullptr)
        return E_ACCESSDENIED;
    static constexpr const char* kKeys[] = {"H Displays",       "V Displays",       "Position",
                                            "Frame Comp",       "Enable",           "BezelHAdjustment",
                                            "BezelVAdjustment", "ReverseScan",      "FrameControl"};
    enum { kH, kV, kPosition, kFrameComp, kEnable, kBezelH, kBezelV, kReverseScan, kFrameControl, kCount };
    std::array<std::string, kCount> values;
    const HRESULT result = ReadSection("Tiling", SkipSections, [&](std::string_view key, const std::string& value) {
        for (size_t index = 0; index < values.size(); ++index) {
            if (IsKey(key, kKeys[index])) {
                values[index] = value;
                break;
            }
        }
    });
    if (result != S_OK)
        return result;
    const auto number = [&](int index) { return ParseFileNumber(values[static_cast<size_t>(index)]).value_or(0); };
    tagTilingInfo tiling;
    tiling.hDisplays = number(kH);
    tiling.vDisplays = number(kV);
    tiling.position = number(kPosition);
    if (IsFirstGenerationModel()) {
        tiling.frameCompensation = IsOnText(values[kFrameComp]) ? 1 : 0;
    } else {
        tiling.bezelH = static_cast<int16_t>(number(kBezelH));
        tiling.bezelV = static_cast<int16_t>(number(kBezelV));
    }
    tiling.enable = EqualsIgnoreAsciiCase(values[kEnable], "ENABLE") ? 1 : 0;
    if (ModelHasFrameControl()) {
        tiling.reverseScan = IsOnText(values[kReverseScan]) ? 1 : 0;
        tiling.frameControl = number(kFrameControl);
    }
    device->ApplyTilingInfo(tiling);
    return 0;
}
