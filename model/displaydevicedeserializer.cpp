#include "model/displaydevicedeserializer.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/utilities.h"
#include "model/displaydevice.h"
#include "model/command/orvelcommandsupport.h"
#include "model/displayinfovalues.h"
#include "model/modelcodetable.h"
#include "model/pellardisplaydevice.h"
#include "model/tilinginfo.h"
#include "platform/textfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <cstdio>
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

// A value as the reader takes it: a number as the number it reads (leading zeros and blanks do not
// change it), any other text with its letter case folded (the reader takes value texts in either
// case).
void AppendTakenValue(std::string_view value, std::string& text)
{
    const std::string_view trimmed = TrimWhiteSpace(value);
    if (!trimmed.empty()) {
        int number = 0;
        const auto integer = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
        if (integer.ec == std::errc() && integer.ptr == trimmed.data() + trimmed.size()) {
            char digits[16];
            text.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof(digits), number).ptr - digits));
            return;
        }
        if (trimmed.find('.') != std::string_view::npos) {
            if (const std::optional<double> fraction = ParseFileFraction(trimmed)) {
                char buffer[64];
                std::snprintf(buffer, sizeof(buffer), "%.6f", *fraction);
                text.append(buffer);
                return;
            }
        }
    }
    const size_t start = text.size();
    text.append(value);
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
}

void AppendFolded(std::string_view text, std::string& out)
{
    const size_t start = out.size();
    out.append(text);
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
}

// Sections that stand for one of several things of a kind, told apart by the value of one key
// (the writer writes it first): an input, a picture mode, a colour temperature, an input-change
// mode. Empty for any other section.
std::string_view LabelKeyOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, std::string_view> kKeyed[] = {
        {"PictureAdjustment", "VideoInput"},
        {"PictureSetting", "PictureMode"},
        {"WhiteBalanceSetting", "ColorTemperature"},
        {"BackupInputSetting", "InputChangeMode"},
    };
    for (const auto& [section, key] : kKeyed) {
        if (EqualsIgnoreAsciiCase(name, section))
            return key;
    }
    return {};
}

// A value line as it is compared, into text: its key in lower case, the place it stands (the
// sections of the entry around it, a keyed one with its first value line; as the number the places
// are given by), and its value as the reader takes it. Letter case is folded throughout: the reader
// takes names and texts in either case.
void ValueLineText(std::string_view key, uint32_t place, std::string_view value, std::string& text)
{
    text.clear();
    AppendFolded(key, text);
    text.push_back('\x1f');
    text.append(reinterpret_cast<const char*>(&place), sizeof(place));
    AppendTakenValue(value, text);
}

// The number of a place: the places an entry's lines stand in, numbered as they are first met.
uint32_t PlaceNumber(std::unordered_map<std::string, uint32_t>& places, const std::string& place)
{
    return places.try_emplace(place, static_cast<uint32_t>(places.size())).first->second;
}

// The label a keyed section gains from its first value line, appended to a place.
void AppendSectionLabel(std::string_view key, std::string_view value, std::string& place)
{
    place.push_back('{');
    AppendFolded(key, place);
    place.push_back('=');
    AppendTakenValue(value, place);
    place.push_back('}');
}

// The key of a value line as ValueLineText gives it.
std::string_view KeyOfValueLine(std::string_view line)
{
    return line.substr(0, line.find('\x1f'));
}

// Whether a value line lost its closing quote: its value opens a quote that nothing closes, which is
// how a line cut short shows.
bool IsCutValueLine(std::string_view line)
{
    const std::string_view text = TrimWhiteSpace(line);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::string_view value = TrimWhiteSpace(text.substr(equals + 1));
    return !value.empty() && value.front() == '"' && (value.size() == 1 || value.back() != '"');
}

// Whether the text is a dotted IPv4 address: four numbers of 0-255, one to three digits each.
bool IsDottedAddress(std::string_view text)
{
    int parts = 0;
    while (true) {
        const size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return parts == 4;
}

// The sections of an entry's own level that the reader reads, each written once an entry.
constexpr std::string_view kEntrySections[] = {"DisplayOrientation", "ColorMatching", "BeamtagFunction",
                                               "AmbientLightSensor", "OSD",           "PictureAdjustments",
                                               "Other"};

std::optional<std::string_view> EntrySectionOf(std::string_view token)
{
    for (const std::string_view name : kEntrySections) {
        if (CSerializer::MatchSection(token, name) == 1)
            return name;
    }
    return std::nullopt;
}

// How the writer names the places and keys of an entry it wrote: the sections around each place
// by the place's number (each labelled by its first value line, as CSerializer::SectionLabel
// gives it, the entry's own section first), and each key as it spells it, by the key compared.
struct WrittenNames {
    std::unordered_map<uint32_t, std::vector<std::string>> sections;
    std::unordered_map<std::string, std::string> keys;
};

// The value lines in the sections of an entry the writer wrote (its own lines, the identity, not
// counted), as they are compared; with names, how the writer names their places and keys. The
// writer's lines are key="value", as ParseLine reads them.
std::unordered_set<std::string> ValueLinesInSections(std::string_view text,
                                                     std::unordered_map<std::string, uint32_t>& places,
                                                     WrittenNames* names = nullptr)
{
    std::unordered_set<std::string> lines;
    // The place of the innermost open section, and for each open section where its place begins
    // and the key whose value labels it, while it has no label yet.
    std::string place;
    uint32_t number = 0;
    bool numbered = false;
    std::vector<std::pair<size_t, std::string_view>> open;
    std::string compared;
    // For names: the open sections as the writer labels them, and whether the innermost one may
    // still take its label (no value line or inner section came in it yet).
    std::vector<std::string> labels;
    bool unlabelled = false;
    while (!text.empty()) {
        const size_t end = std::min(text.find("\r\n"), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 2, text.size()));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view token = line.substr(1, line.size() - 2);
            numbered = false;
            if (!token.empty() && token.front() == '/') {
                if (!open.empty()) {
                    place.resize(open.back().first);
                    open.pop_back();
                }
                if (!labels.empty())
                    labels.pop_back();
                unlabelled = false;
                continue;
            }
            open.emplace_back(place.size(), LabelKeyOf(token));
            if (names != nullptr) {
                labels.emplace_back(token);
                unlabelled = true;
            }
            // The entry's own section is no place within it.
            if (open.size() > 1) {
                place.push_back('/');
                AppendFolded(token, place);
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (open.size() < 2 || equals == std::string_view::npos)
            continue;
        const std::string_view key = TrimWhiteSpace(line.substr(0, equals));
        std::string_view value = TrimWhiteSpace(line.substr(equals + 1));
        while (!value.empty() && value.back() == '"')
            value.remove_suffix(1);
        while (!value.empty() && value.front() == '"')
            value.remove_prefix(1);
        if (!open.back().second.empty() && EqualsIgnoreAsciiCase(key, open.back().second)) {
            AppendSectionLabel(key, value, place);
            open.back().second = {};
            numbered = false;
        }
        if (!numbered) {
            number = PlaceNumber(places, place);
            numbered = true;
        }
        ValueLineText(key, number, value, compared);
        lines.insert(compared);
        if (names != nullptr) {
            if (unlabelled && !labels.empty())
                labels.back() = CSerializer::SectionLabel(labels.back(), key, value);
            unlabelled = false;
            names->sections.try_emplace(number, labels);
            names->keys.try_emplace(std::string(KeyOfValueLine(compared)), key);
        }
    }
    return lines;
}

// The place number of a value line as ValueLineText gives it.
uint32_t PlaceOfValueLine(std::string_view line)
{
    uint32_t place = 0;
    const size_t at = line.find('\x1f') + 1;
    if (at + sizeof(place) <= line.size())
        std::memcpy(&place, line.data() + at, sizeof(place));
    return place;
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
    // On the way out the place is that of the section around again.
    struct Closed {
        std::vector<std::string>& stack;
        std::string& place;
        size_t placeLength;
        bool& numbered;
        ~Closed()
        {
            stack.pop_back();
            place.resize(placeLength);
            numbered = false;
        }
    } closed{m_readStack, m_place, m_place.size(), m_placeNumbered};
    m_placeNumbered = false;
    // A value line inside one of the entry's sections, counted to be compared with what the entry
    // gave the device, at its place.
    const bool inEntry = m_entryDepth != 0 && m_readStack.size() > m_entryDepth;
    // The key whose value labels this section, while it has no label yet.
    std::string_view labelKey;
    if (inEntry) {
        m_place.push_back('/');
        AppendFolded(name, m_place);
        labelKey = LabelKeyOf(name);
    }
    const bool entryLevel = m_entryDepth != 0 && m_readStack.size() == m_entryDepth;
    const bool listLevel = EqualsIgnoreAsciiCase(name, "DisplayInfos");
    // A section between entries that is none of them: an entry's opening line in it shows that its
    // closing line was lost.
    const bool betweenEntries = m_entryDepth == 0 && !listLevel && IsOpenSection("DisplayInfos");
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
            // A section line of this section or of one around it, or an entry's opening line
            // inside anything but the list of entries: this section's closing line was lost. It
            // ends here, and the section around it reads the line again.
            if (IsOpenSection(closing ? std::string_view(token).substr(1) : std::string_view(token)) ||
                (!closing && !listLevel && Opens(token, "DisplayInfo"))) {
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
            // The handler found the section ends before this line.
            if (result == S_FALSE)
                return S_OK;
            // A section this one does not take is passed over whole: its keys are not this
            // section's.
            if (LinesRead() == before) {
                const HRESULT skipped = ReadSection(token, SkipSections, SkipValues);
                if (skipped != S_OK)
                    return skipped;
            }
        } else if (kind == 2) {
            // Every entry begins with its model code and its other own lines: met so inside an
            // entry's sections or between entries, the next entry begins here, and the lines that
            // ended what was open were lost.
            if (IsKey(key, "ModelType") && (betweenEntries || (m_entryBody && NextLineIsIdentity()))) {
                UnreadLine();
                ++m_damage;
                return S_OK;
            }
            // Any other of an entry's own lines out of place damages the entry it stands in, and is
            // not taken. At the entry's own level it may be the first line of the next entry, whose
            // opening lines were lost: that shows when a section the entry has read comes again.
            if (m_entryBody && IsIdentityKey(key)) {
                ++m_damage;
                if (entryLevel && m_strayLine == kNoLine)
                    m_strayLine = LinesRead() - 1;
                continue;
            }
            m_valueCut = IsCutValueLine(line);
            if (m_valueCut && m_entryDepth != 0)
                ++m_damage;
            if (inEntry) {
                if (!labelKey.empty() && IsKey(key, labelKey)) {
                    AppendSectionLabel(key, value, m_place);
                    labelKey = {};
                    m_placeNumbered = false;
                }
                if (!m_placeNumbered) {
                    m_placeNumber = PlaceNumber(m_places, m_place);
                    m_placeNumbered = true;
                }
                ValueLineText(key, m_placeNumber, value, m_valueLine);
                if (m_heldValueLines != nullptr)
                    m_heldValueLines->push_back(m_valueLine);
                else
                    m_entryValues.insert(m_valueLine);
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
    m_entryValues.insert(lines.begin(), lines.end());
}

std::vector<UnfilledKey> CDisplayDeviceDeserializer::EntryLacks(CDisplayDevice* device) const
{
    std::vector<UnfilledKey> unfilled;
    std::vector<std::string> unfilledNames;
    const std::string written = WriteEntryText(device, unfilled, unfilledNames);
    // What the entry lacks, as a save names it. The display's own lines (model name, version,
    // serial code) tell which unit it is and are not read into the device.
    std::vector<UnfilledKey> lacks;
    for (UnfilledKey& missing : unfilled) {
        if (missing.sections.size() != 1 || missing.key.empty())
            lacks.push_back(std::move(missing));
    }
    // A value line of a key the writer knows whose value the device does not give back as the
    // reader takes it: a value the reader could not take, or took as out of its range. A value is
    // compared as the reader takes it, so a number written with leading zeros or blanks, a text in
    // another letter case and a line given twice are whole. Keys the writer does not know are
    // ignored.
    const std::unordered_set<std::string> given = ValueLinesInSections(written, m_places);
    // The keys the writer knows, gathered only when a line is not given back.
    std::unordered_set<std::string_view> known;
    std::vector<std::string> names;
    const auto isKnown = [&](std::string_view key) {
        if (known.empty()) {
            for (const std::string& line : given)
                known.insert(KeyOfValueLine(line));
            for (const std::string& unfilledName : unfilledNames) {
                names.emplace_back();
                AppendFolded(unfilledName, names.back());
            }
            known.insert(names.begin(), names.end());
        }
        return known.count(key) != 0;
    };
    std::vector<std::string_view> differing;
    for (const std::string& line : m_entryValues) {
        if (given.count(line) == 0 && isKnown(KeyOfValueLine(line)))
            differing.push_back(line);
    }
    // A value line the device gives that the entry does not hold at its place: the reader filled it
    // from elsewhere (a default, another section), as when the entry lost the line.
    for (const std::string& line : given) {
        if (m_entryValues.count(line) == 0)
            differing.push_back(line);
    }
    if (differing.empty())
        return lacks;
    // Each such key is named once, at its place, in the file's order, as the writer names it; a
    // place or key the writer does not write is named as the entry holds it.
    std::sort(differing.begin(), differing.end(), [](std::string_view a, std::string_view b) {
        const uint32_t placeA = PlaceOfValueLine(a);
        const uint32_t placeB = PlaceOfValueLine(b);
        return placeA != placeB ? placeA < placeB : KeyOfValueLine(a) < KeyOfValueLine(b);
    });
    WrittenNames writtenNames;
    ValueLinesInSections(written, m_places, &writtenNames);
    for (const std::string_view line : differing) {
        UnfilledKey named;
        const std::string folded(KeyOfValueLine(line));
        const auto key = writtenNames.keys.find(folded);
        named.key = key != writtenNames.keys.end() ? key->second : folded;
        const uint32_t place = PlaceOfValueLine(line);
        if (const auto sections = writtenNames.sections.find(place); sections != writtenNames.sections.end()) {
            named.sections = sections->second;
        } else {
            named.sections.emplace_back("DisplayInfo");
            for (const auto& [text, number] : m_places) {
                if (number != place)
                    continue;
                for (size_t at = text.find('/'); at != std::string::npos;) {
                    const size_t next = text.find('/', at + 1);
                    named.sections.push_back(text.substr(at + 1, next == std::string::npos ? next : next - at - 1));
                    at = next;
                }
                break;
            }
        }
        // Named as the entry holds it, a key may be one the writer found unfilled.
        const auto same = [&named](const UnfilledKey& lacked) {
            return EqualsIgnoreAsciiCase(lacked.key, named.key) && !lacked.sections.empty() &&
                   lacked.sections.size() == named.sections.size() &&
                   std::equal(lacked.sections.begin() + 1, lacked.sections.end(), named.sections.begin() + 1,
                              [](const std::string& a, const std::string& b) { return EqualsIgnoreAsciiCase(a, b); });
        };
        if (std::none_of(lacks.begin(), lacks.end(), same))
            lacks.push_back(std::move(named));
    }
    return lacks;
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
    const auto& gaps = LastReader().m_entryGaps;
    return index >= 0 && static_cast<size_t>(index) < gaps.size() && gaps[static_cast<size_t>(index)].Any();
}

EntryGaps CDisplayDeviceDeserializer::GetEntryGaps(int index) const
{
    const auto& gaps = LastReader().m_entryGaps;
    return index >= 0 && static_cast<size_t>(index) < gaps.size() ? gaps[static_cast<size_t>(index)] : EntryGaps{};
}

bool CDisplayDeviceDeserializer::IsUnplaced(int index) const
{
    const auto& identities = LastReader().m_entryIdentities;
    return index >= 0 && static_cast<size_t>(index) < identities.size() && identities[static_cast<size_t>(index)].unplaced;
}

void CDisplayDeviceDeserializer::ClearDevices()
{
    m_devices.clear();
    m_entryGaps.clear();
    m_entryIdentities.clear();
    m_knownModelRead = false;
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
        m_strayLine = kNoLine;
        m_place.clear();
        m_places.clear();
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
        // No entry names a model the program knows: the file is no wall of its displays, rather
        // than one whose entries were damaged.
        if (!m_devices.empty() && !m_knownModelRead) {
            ClearDevices();
            return E_FAIL;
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
    const HRESULT result = ReadSection(
        "DisplayInfos",
        [this](std::string_view token) -> HRESULT {
            if (Opens(token, "DisplayInfo"))
                return ReadDisplayInfo(false);
            // A section of an entry's own level between entries: the entry's opening lines were
            // lost, and it begins here.
            if (EntrySectionOf(token)) {
                UnreadLine();
                return ReadDisplayInfo(true);
            }
            // A section line followed by an entry's own line: the entry's opening line, damaged.
            if (NextLineIsIdentity())
                return ReadDisplayInfo(true);
            // Any other section is skipped whole, as inside an entry.
            return S_OK;
        },
        [this](std::string_view key, const std::string&) {
            // An entry's own line between entries: the entry's opening line was lost, and the
            // entry begins here.
            if (IsIdentityKey(key)) {
                UnreadLine();
                m_valueFailure = ReadDisplayInfo(true);
            }
        });
    if (result != S_OK)
        return result;
    // An entry that lacks what tells its display while others hold it lost that line, or holds one
    // that is none: which display it is for is not known. It is marked, and the others are read. A
    // display is told by its address on a LAN, by its display ID on an RS-232C chain (its entry
    // holds the COM port instead of an address).
    const auto any = [this](auto held) { return std::any_of(m_entryIdentities.begin(), m_entryIdentities.end(), held); };
    const bool connected = any([](const EntryIdentity& entry) { return entry.address || entry.comPort; });
    const bool numbered = any([](const EntryIdentity& entry) { return entry.displayId; });
    for (size_t index = 0; index < m_entryIdentities.size(); ++index) {
        EntryIdentity& entry = m_entryIdentities[index];
        const bool noAddress = connected && !entry.address && !entry.comPort;
        if (noAddress || (numbered && entry.comPort && !entry.displayId)) {
            entry.unplaced = true;
            m_entryGaps[index].damage |= noAddress ? EntryGaps::kAddress : EntryGaps::kDisplayId;
        }
    }
    return result;
}

bool CDisplayDeviceDeserializer::NextLineIsIdentity()
{
    const size_t at = LinesRead();
    std::string line;
    std::string token;
    std::string key;
    std::string value;
    int kind = 0;
    while (kind == 0 && ReadLine(line))
        kind = ParseLine(line, token, key, value);
    ReturnToLine(at);
    return kind == 2 && IsIdentityKey(key);
}

int CDisplayDeviceDeserializer::ReadDisplayInfo(bool headless)
{
    std::string modelCode;
    std::optional<std::string> displayName;
    std::optional<int> displayId;
    std::string address;
    bool comPort = false;
    // An identity value that is none: an address, a display ID.
    bool addressDamaged = false;
    bool displayIdDamaged = false;
    bool modelKnown = false;
    CDisplayDevice* device = nullptr;
    const size_t damageBefore = m_damage;
    const size_t linesBefore = LinesRead();
    m_entryValues.clear();
    m_strayLine = kNoLine;
    std::vector<std::string_view> sectionsRead;

    // The device is made at the first section line; identity keys after it no longer count. An
    // entry that lost its model code, or holds one not known, is read as a display of the wall's
    // model type: what it still holds tells which display it is for, and it is marked.
    const auto create = [&]() -> HRESULT {
        modelKnown = FindModelTypeByCode(modelCode) != 0;
        const char* wallCode = GetModelCode(ModelType.load());
        const std::string_view code = modelKnown ? std::string_view(modelCode) : wallCode != nullptr ? wallCode : "";
        auto made = CreateDeviceFromModelCode(code, address, displayId.value_or(-1), displayName ? &*displayName : nullptr);
        if (!made)
            return E_FAIL;
        // A display ID out of the range of display IDs is none.
        if (displayId && !made->GetDisplayId())
            displayIdDamaged = true;
        m_knownModelRead = m_knownModelRead || modelKnown;
        device = made.get();
        m_devices.push_back(std::move(made));
        m_entryGaps.emplace_back();
        m_entryIdentities.push_back(EntryIdentity{!address.empty(), comPort, device->GetDisplayId().has_value()});
        m_entryBody = true;
        return S_OK;
    };
    const auto onSection = [&](std::string_view token) -> HRESULT {
        if (device == nullptr) {
            const HRESULT created = create();
            if (Failed(created))
                return created;
        }
        if (const std::optional<std::string_view> section = EntrySectionOf(token)) {
            // The writer writes each of these once an entry: met again, the next entry begins
            // here, from its first own line met out of place, and its opening lines were lost.
            if (std::find(sectionsRead.begin(), sectionsRead.end(), *section) != sectionsRead.end()) {
                ++m_damage;
                ReturnToLine(m_strayLine != kNoLine ? m_strayLine : LinesRead() - 1);
                return S_FALSE;
            }
            sectionsRead.push_back(*section);
        }
        // Own lines out of place before this section were this entry's damage, no other entry's.
        m_strayLine = kNoLine;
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
        // A value cut short is not taken: what is left of an address or display ID may be
        // another display's.
        if (IsKey(key, "ModelType")) {
            modelCode = value;
        } else if (IsKey(key, "DisplayName")) {
            displayName = value;
        } else if (IsKey(key, "DisplayID")) {
            displayId = m_valueCut ? std::nullopt : ParseFileNumber(value);
            displayIdDamaged = displayIdDamaged || !displayId;
        } else if (IsKey(key, "IPAddress")) {
            // Anything but a dotted IPv4 address is refused, never cut or taken for one.
            if (!m_valueCut && IsDottedAddress(value)) {
                address = value;
            } else {
                address.clear();
                addressDamaged = true;
            }
        } else if (IsKey(key, "ComPortNumber")) {
            comPort = true;
        }
    };
    m_entryDepth = m_readStack.size() + 1;
    const HRESULT result = ReadSection("DisplayInfo", onSection, onValue);
    m_entryDepth = 0;
    m_entryBody = false;
    m_strayLine = kNoLine;
    if (result != S_OK)
        return result;
    if (device == nullptr) {
        // Own lines between entries that hold no section and tell no display are stray lines, no
        // entry: nothing of any display was lost with them.
        if (headless && address.empty() && !displayId && !comPort && LinesRead() > linesBefore) {
            return S_OK;
        }
        const HRESULT created = create();
        m_entryBody = false;
        if (Failed(created))
            return created;
    }
    // An entry whose section lines were damaged (its own opening or closing line included), that
    // lost or holds no known model code, holds an identity value that is none, lacks what the
    // writer writes for the display, or holds a value that failed its check, did not give the
    // device all it held.
    EntryGaps& gaps = m_entryGaps.back();
    gaps.damage |= (headless ? EntryGaps::kOpeningLine : 0u) | (m_damage != damageBefore ? EntryGaps::kLines : 0u) |
                   (!modelKnown ? EntryGaps::kModelType : 0u) | (addressDamaged ? EntryGaps::kAddress : 0u) |
                   (displayIdDamaged ? EntryGaps::kDisplayId : 0u);
    // The damage tells what was lost; what the device lacks beside it follows from it.
    if (!gaps.Any())
        gaps.keys = EntryLacks(device);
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
    // Earlier versions also wrote, for an input the display was switched to and back, a section
    // that names the input and holds nothing else: it sets nothing, so the device is not switched
    // to the input (nor given a record of it) and its line is not counted either. The input line is
    // held back until the section shows something to set.
    std::vector<std::string> lines;
    std::vector<std::string>* const outer = std::exchange(m_heldValueLines, &lines);
    bool named = false;
    bool ownValues = false;
    bool anySection = false;
    std::optional<std::string> heldInput;
    const auto giveHeldInput = [&] {
        if (heldInput)
            onValue("VideoInput", *std::exchange(heldInput, std::nullopt));
    };
    const HRESULT result = ReadSection(
        "PictureAdjustment",
        [&](std::string_view token) -> HRESULT {
            anySection = true;
            if (!Opens(token, "Tiling"))
                ownValues = true;
            giveHeldInput();
            return onSection(token);
        },
        [&](std::string_view key, const std::string& value) {
            giveHeldInput();
            if (IsKey(key, "VideoInput")) {
                named = true;
                if (!ownValues && !anySection) {
                    heldInput = value;
                    return;
                }
            } else {
                ownValues = true;
            }
            onValue(key, value);
        });
    m_heldValueLines = outer;
    const bool setsNothing = named && !ownValues && !anySection;
    if (!setsNothing && (named || ownValues)) {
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
    // A tiling its display's tiling command cannot carry damages the entry; it is kept as read.
    const auto outside = [&](int index, int low, int high) {
        const std::optional<int> value = ParseFileNumber(values[static_cast<size_t>(index)]);
        return value && (*value < low || *value > high);
    };
    if (IsFirstGenerationModel() ? !EncodeTilingScale(number(kV), number(kH), TilingColumns()) || outside(kPosition, 0, 255)
                                 : outside(kH, 0, 99) || outside(kV, 0, 99) || outside(kPosition, 0, 999) ||
                                       outside(kBezelH, 0, 999) || outside(kBezelV, 0, 999))
        CountDamage();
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
