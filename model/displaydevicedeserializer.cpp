#include "model/displaydevicedeserializer.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/utilities.h"
#include "model/displaydevice.h"
#include "model/displayinfovalues.h"
#include "model/pellardisplaydevice.h"
#include "model/tilinginfo.h"
#include "platform/textfile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

namespace {

// The keys of an entry's own lines, which tell which display it is. The writer writes them at the
// top of the entry and nowhere else: met inside the entry's sections, they are the next entry's,
// whose opening line was lost.
bool IsIdentityKey(std::string_view key)
{
    static constexpr std::string_view kKeys[] = {
        "ModelType",          "DisplayName",     "ModelName", "Version",     "SerialCode",  "Horizontal_Frequency",
        "Vertical_Frequency", "AccumulatedTime", "IPAddress", "PortNumber", "DisplayID",   "ComPortNumber"};
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [key](std::string_view name) { return EqualsIgnoreAsciiCase(key, name); });
}

// A value line as it is compared, into text: the key, "=", and the value with its letter case
// folded (the reader takes value texts in either case).
void ValueLineText(std::string_view key, std::string_view value, std::string& text)
{
    text.assign(key).push_back('=');
    const size_t start = text.size();
    text.append(value);
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
}

// How many times each value line stands in the sections of an entry the writer wrote (its own
// lines, the identity, not counted). The writer's lines are key="value", as ParseLine reads them.
std::unordered_map<std::string, int> ValueLinesInSections(std::string_view text)
{
    std::unordered_map<std::string, int> lines;
    int depth = 0;
    std::string compared;
    while (!text.empty()) {
        const size_t end = std::min(text.find("\r\n"), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 2, text.size()));
        if (!line.empty() && line.front() == '[') {
            depth += line.size() > 1 && line[1] == '/' ? -1 : 1;
            continue;
        }
        const size_t equals = line.find('=');
        if (depth < 2 || equals == std::string_view::npos)
            continue;
        std::string_view value = TrimWhiteSpace(line.substr(equals + 1));
        while (!value.empty() && value.back() == '"')
            value.remove_suffix(1);
        while (!value.empty() && value.front() == '"')
            value.remove_prefix(1);
        ValueLineText(TrimWhiteSpace(line.substr(0, equals)), value, compared);
        ++lines[compared];
    }
    return lines;
}

}  // namespace

bool CDisplayDeviceDeserializer::IsOpenSection(std::string_view name) const
{
    return std::any_of(m_readStack.begin(), m_readStack.end(),
                       [name](const std::string& open) { return EqualsIgnoreAsciiCase(open, name); });
}

HRESULT CDisplayDeviceDeserializer::ReadSection(std::string_view name, const SectionHandler& onSection,
                                                const ValueHandler& onValue)
{
    if (!IsOpen())
        return E_ACCESSDENIED;
    m_readStack.emplace_back(name);
    struct Closed {
        std::vector<std::string>& stack;
        ~Closed() { stack.pop_back(); }
    } closed{m_readStack};
    // A value line inside one of the entry's sections, counted to be compared with what the entry
    // gave the device.
    const bool inEntry = m_entryDepth != 0 && m_readStack.size() > m_entryDepth;
    std::string line;
    std::string token;
    std::string key;
    std::string value;
    for (;;) {
        if (!ReadLine(line))
            return E_FAIL;
        const int kind = ParseLine(line, token, key, value);
        if (kind == 1) {
            if (MatchSection(token, name) == 2)
                return S_OK;
            const bool closing = token.front() == '/';
            // A section line of this section or of one around it: this section's closing line was
            // lost. It ends here, and the section around it reads the line again.
            if (IsOpenSection(closing ? std::string_view(token).substr(1) : std::string_view(token))) {
                UnreadLine();
                ++m_damage;
                return S_OK;
            }
            // A closing line of a section not open: its opening line was lost, and its lines were
            // taken for this section's.
            if (closing) {
                ++m_damage;
                continue;
            }
            const size_t before = LinesRead();
            const HRESULT result = onSection(token);
            if (Failed(result))
                return result;
            // A section this one does not take is passed over whole: its keys are not this
            // section's.
            if (LinesRead() == before) {
                const HRESULT skipped = ReadSection(token, SkipSections, SkipValues);
                if (skipped != S_OK)
                    return skipped;
            }
        } else if (kind == 2) {
            if (m_entryBody && IsIdentityKey(key)) {
                UnreadLine();
                ++m_damage;
                return S_OK;
            }
            if (inEntry) {
                ValueLineText(key, value, m_valueLine);
                if (m_heldValueLines != nullptr)
                    m_heldValueLines->push_back(m_valueLine);
                else
                    ++m_entryValues[m_valueLine];
            }
            onValue(key, value);
            if (Failed(m_valueFailure))
                return std::exchange(m_valueFailure, S_OK);
        }
        // Any other line (blank, a comment, a note, noise) is no line of the format: ignored.
    }
}

void CDisplayDeviceDeserializer::CountEntryValues(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        ++m_entryValues[line];
}

bool CDisplayDeviceDeserializer::IsEntryWhole(CDisplayDevice* device) const
{
    std::vector<UnfilledKey> unfilled;
    std::vector<std::string> unfilledNames;
    const std::string written = WriteEntryText(device, unfilled, unfilledNames);
    // What the entry lacks, as a save names it. The display's own lines (model name, version,
    // serial code) tell which unit it is and are not read into the device.
    for (const UnfilledKey& missing : unfilled) {
        if (missing.sections.size() != 1 || missing.key.empty())
            return false;
    }
    // A value line of a key the writer knows that the device does not give back as the entry held
    // it: a value that failed its check, or that the reader took for another (a number cut at a
    // stray byte, one out of its range). Keys the writer does not know are ignored.
    const std::unordered_map<std::string, int> given = ValueLinesInSections(written);
    std::unordered_set<std::string_view> known;
    for (const auto& [line, count] : given)
        known.insert(std::string_view(line).substr(0, line.find('=')));
    for (const std::string& name : unfilledNames)
        known.insert(name);
    for (const auto& [line, count] : m_entryValues) {
        const auto held = given.find(line);
        if (count > (held != given.end() ? held->second : 0) && known.count(std::string_view(line).substr(0, line.find('='))) != 0)
            return false;
    }
    return true;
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

bool CDisplayDeviceDeserializer::IsIncomplete(int index) const
{
    const auto& marks = LastReader().m_incompleteEntries;
    return index >= 0 && static_cast<size_t>(index) < marks.size() && marks[static_cast<size_t>(index)];
}

void CDisplayDeviceDeserializer::ClearDevices()
{
    m_devices.clear();
    m_incompleteEntries.clear();
    m_entryIdentities.clear();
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
        m_damage = 0;
        m_readStack.clear();
        m_entryDepth = 0;
        m_entryBody = false;
        m_valueFailure = S_OK;
        m_heldValueLines = nullptr;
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
    const size_t before = m_damage;
    size_t inEntries = 0;
    const auto readEntry = [this, &inEntries](bool headless) {
        const size_t entryBefore = m_damage;
        const HRESULT entry = ReadDisplayInfo(headless);
        inEntries += m_damage - entryBefore;
        return entry;
    };
    const HRESULT result = ReadSection(
        "DisplayInfos",
        [this, &readEntry](std::string_view token) -> HRESULT {
            if (Opens(token, "DisplayInfo"))
                return readEntry(false);
            // Another section between entries: it may be an entry whose opening line was damaged.
            ++m_damage;
            return S_OK;
        },
        [this, &readEntry](std::string_view key, const std::string&) {
            // An entry's own line between entries: the entry's opening line was lost, and the
            // entry begins here.
            if (IsIdentityKey(key)) {
                UnreadLine();
                m_valueFailure = readEntry(true);
            }
        });
    if (result != S_OK)
        return result;
    // Damage between entries may have hidden an entry's start: its lines were read as no display's.
    if (m_damage - before != inEntries)
        return E_DSI_READ_EXCEPTION;
    // An entry that lacks what tells its display while others hold it lost that line: which
    // display it is for is not known. A display is told by its address on a LAN, by its display ID
    // on an RS-232C chain (its entry holds the COM port instead of an address).
    const auto any = [this](auto held) { return std::any_of(m_entryIdentities.begin(), m_entryIdentities.end(), held); };
    const bool connected = any([](const EntryIdentity& entry) { return entry.address || entry.comPort; });
    const bool numbered = any([](const EntryIdentity& entry) { return entry.displayId; });
    if (any([&](const EntryIdentity& entry) {
            return (connected && !entry.address && !entry.comPort) || (numbered && entry.comPort && !entry.displayId);
        }))
        return E_DSI_READ_EXCEPTION;
    return result;
}

int CDisplayDeviceDeserializer::ReadDisplayInfo(bool headless)
{
    std::string modelCode;
    std::optional<std::string> displayName;
    int displayId = -1;
    std::string address;
    bool comPort = false;
    CDisplayDevice* device = nullptr;
    const size_t damageBefore = m_damage;
    m_entryValues.clear();

    // The device is made at the first section line; identity keys after it no longer count.
    const auto create = [&]() -> HRESULT {
        auto made = CreateDeviceFromModelCode(modelCode, address, displayId, displayName ? &*displayName : nullptr);
        if (!made)
            return E_FAIL;
        device = made.get();
        m_devices.push_back(std::move(made));
        m_incompleteEntries.push_back(false);
        m_entryIdentities.push_back(EntryIdentity{!address.empty(), comPort, displayId != -1});
        m_entryBody = true;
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
        } else if (IsKey(key, "ComPortNumber")) {
            comPort = true;
        }
    };
    m_entryDepth = m_readStack.size() + 1;
    const HRESULT result = ReadSection("DisplayInfo", onSection, onValue);
    m_entryDepth = 0;
    m_entryBody = false;
    if (result != S_OK)
        return result;
    if (device == nullptr) {
        const HRESULT created = create();
        m_entryBody = false;
        if (Failed(created))
            return created;
    }
    // An entry whose section lines were damaged (its own opening or closing line included), that
    // lacks what the writer writes for the display, or holds a value that failed its check, did
    // not give the device all it held.
    m_incompleteEntries.back() = headless || m_damage != damageBefore || !IsEntryWhole(device);
    return S_OK;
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

HRESULT CDisplayDeviceDeserializer::ReadInputSection(const SectionHandler& onSection, const ValueHandler& onValue)
{
    // Earlier versions wrote, for an input not known, an input section that names no input and
    // holds only the display's tiling (the same as every input's): a stored file with one is
    // whole, so its lines are not counted among the entry's values. A section that lost its input
    // line but holds values of its own is counted, and so judged as damaged.
    std::vector<std::string> lines;
    std::vector<std::string>* const outer = std::exchange(m_heldValueLines, &lines);
    bool named = false;
    bool ownValues = false;
    const HRESULT result = ReadSection(
        "PictureAdjustment",
        [&](std::string_view token) -> HRESULT {
            if (!Opens(token, "Tiling"))
                ownValues = true;
            return onSection(token);
        },
        [&](std::string_view key, const std::string& value) {
            if (IsKey(key, "VideoInput"))
                named = true;
            else
                ownValues = true;
            onValue(key, value);
        });
    m_heldValueLines = outer;
    if (named || ownValues) {
        if (outer != nullptr)
            outer->insert(outer->end(), lines.begin(), lines.end());
        else
            CountEntryValues(lines);
    }
    return result;
}

int CDisplayDeviceDeserializer::ReadPictureAdjustments(CDisplayDevice* device)
{
    const HRESULT result = ReadSection(
        "PictureAdjustments",
        [&](std::string_view token) -> HRESULT {
            return Opens(token, "PictureAdjustment") ? ReadPictureAdjustment(device) : S_OK;
        },
        SkipValues);
    // The first generation's read gives the display's tiling record, but files the tiling only
    // under the input the display showed, and a bulk read under none: an entry may hold no tiling
    // of the record it was written with. Its inputs read, the device holds the record as that read
    // gave it; the entry's own tiling is the record's when it holds one.
    if (result == S_OK && device != nullptr && IsFirstGenerationModel() && !device->GetTilingInfo()) {
        const tagTilingInfo unwritten;
        device->SetTilingInfo(&unwritten);
    }
    return result;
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
    // The first generation writes its tiling's keys all together or not at all: a tiling that
    // lacks one lost it, and damages its entry. It is not given to the device, rather than given
    // with 0 for what it lost.
    if (IsFirstGenerationModel() &&
        std::any_of(values.begin(), values.begin() + kBezelH, [](const std::string& value) { return value.empty(); })) {
        ++m_damage;
        return 0;
    }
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
    // A display has one tiling, which a read gives the device as its tiling record besides filing
    // it under the inputs that have it: the entry gives it so too, and the writer then judges the
    // entry as the save judged it. The record's orientation is its own section's: on a model that
    // has one, a record its entry did not give stays unread, as the entry lost it.
    const std::optional<tagTilingInfo> held = device->GetTilingInfo();
    if (held || IsFirstGenerationModel() || !ModelHasDisplayOrientation()) {
        tiling.orientation = held ? held->orientation : 0;
        device->SetTilingInfo(&tiling);
    }
    return 0;
}
