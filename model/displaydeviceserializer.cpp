#include "model/displaydeviceserializer.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/displaydevice.h"
#include "model/displaydeviceserializerorvel.h"
#include "model/displaydeviceserializerpellar.h"
#include "model/displayinfovalues.h"
#include "model/modelcodetable.h"
#include "model/pellardisplaydevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

CDisplayDeviceSerializer::CDisplayDeviceSerializer() = default;

CDisplayDeviceSerializer::~CDisplayDeviceSerializer() = default;

int CDisplayDeviceSerializer::WritePictureAdjustment(const PictureAdjustment*) { return 0; }
int CDisplayDeviceSerializer::WriteOther(CDisplayDevice*) { return 0; }
int CDisplayDeviceSerializer::WriteTiling(const PictureAdjustment*) { return 0; }
int CDisplayDeviceSerializer::WriteColorMatching(CDisplayDevice*) { return 0; }

void CDisplayDeviceSerializer::ReportUnfilled(const char* key)
{
    ReportUnfilledSection(OpenSections(), key);
}

void CDisplayDeviceSerializer::ReportUnlisted(const char* key)
{
    const size_t reported = m_unfilled.empty() ? 0 : m_unfilled.back().size();
    ReportUnfilled(key);
    if (!m_unfilled.empty() && m_unfilled.back().size() > reported)
        m_unfilled.back().back().unlisted = true;
}

void CDisplayDeviceSerializer::ReportUnfilledSection(std::vector<std::string> sections, const char* key)
{
    if (key != nullptr && *key != '\0')
        m_keysNamed.emplace_back(key);
    if (!m_checking || m_unfilled.empty())
        return;
    // A key is placed within its entry: the sections around the entry ([DisplayInfos]) are no
    // part of it, and an entry read back on its own has none of them.
    sections.erase(sections.begin(),
                   sections.begin() + static_cast<std::ptrdiff_t>(std::min(m_entryDepth, sections.size())));
    m_unfilled.back().push_back(UnfilledKey{std::move(sections), key});
}

void CDisplayDeviceSerializer::NameKey(const char* key)
{
    m_keysNamed.emplace_back(key);
}

void CDisplayDeviceSerializer::WriteKnownInt(const char* key, const std::optional<int>& value)
{
    if (value)
        WriteInt(key, *value);
    else
        ReportUnfilled(key);
}

void CDisplayDeviceSerializer::WriteOnOff(const char* key, const std::optional<int>& value)
{
    if (value)
        WriteText(key, *value != 0 ? "ON" : "OFF");
    else
        ReportUnfilled(key);
}

void CDisplayDeviceSerializer::WriteEnableDisable(const char* key, const std::optional<int>& value)
{
    if (value)
        WriteText(key, *value != 0 ? "Enable" : "Disable");
    else
        ReportUnfilled(key);
}

int CDisplayDeviceSerializer::WriteVideoInput(int inputCode)
{
    WriteText("VideoInput", GetInputText(inputCode));
    return 0;
}

int CDisplayDeviceSerializer::WritePictureMode(int pictureModeCode)
{
    WriteText("PictureMode", GetPictureModeText(pictureModeCode));
    return 0;
}

int CDisplayDeviceSerializer::WriteColorTemperature(int colorTemperatureCode)
{
    WriteText("ColorTemperature", GetColorTemperatureText(colorTemperatureCode));
    return 0;
}

int CDisplayDeviceSerializer::WriteGammaSelection(int gammaCode)
{
    WriteText("GammaSelection", GetGammaText(gammaCode));
    return 0;
}

int CDisplayDeviceSerializer::WriteHeader(const std::vector<CDisplayDevice*>& devices)
{
    if (!IsOpen() || devices.empty())
        return E_ACCESSDENIED;
    if (devices.front() != nullptr) {
        BeginSection("FileInfo");
        WriteText("Version", "1.0");
        WriteText("StringCode", "UTF-8");
        WriteText("FileType", IsFirstGenerationModel() ? "DisplayInformationOrvel" : "DisplayInformationPellar");
        EndSection("FileInfo");
    }
    BeginSection("DisplayInfos");
    for (CDisplayDevice* device : devices)
        WriteDisplayInfo(device);
    EndSection("DisplayInfos");
    return 0;
}

int CDisplayDeviceSerializer::WriteDisplayInfo(CDisplayDevice* device)
{
    m_unfilled.emplace_back();
    if (device == nullptr)
        return E_POINTER;
    const auto lock = device->Lock();
    const int modelType = ModelType;
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);

    // The display's identity and the settings beside its inputs are the entry's in every save.
    m_checking = true;
    m_entryDepth = OpenSections().size();
    BeginSection("DisplayInfo");
    WriteText("ModelType", GetModelCode(device->GetModelType()));
    if (const auto name = device->GetDisplayName())
        WriteString("DisplayName", *name);
    if (const auto modelName = device->GetModelName())
        WriteString("ModelName", *modelName);
    else
        ReportUnfilled("ModelName");
    if (const auto version = device->GetVersion())
        WriteString("Version", *version);
    else
        ReportUnfilled("Version");
    if (const auto serialCode = device->GetSerialCode())
        WriteString("SerialCode", *serialCode);
    else
        ReportUnfilled("SerialCode");
    // Written only when the display reports them; a read that asked and got no usable answer
    // leaves them to the file.
    if (const auto frequency = device->GetHorizontalFrequency())
        WriteDouble("Horizontal_Frequency", *frequency);
    else if (device->IsFrequencyUnread())
        ReportUnfilled("Horizontal_Frequency");
    if (const auto frequency = device->GetVerticalFrequency())
        WriteDouble("Vertical_Frequency", *frequency);
    else if (device->IsFrequencyUnread())
        ReportUnfilled("Vertical_Frequency");
    // What the display reports of its use and its address on a chain restore nothing.
    m_checking = false;
    WriteKnownInt("AccumulatedTime", device->GetAccumulatedTime());
    if (const ConnectionSettings* lan = device->IsLan() ? device->GetLanSettings() : nullptr) {
        WriteString("IPAddress", std::string(lan->address, strnlen(lan->address, sizeof(lan->address))));
        WriteInt("PortNumber", lan->port);
    }
    WriteKnownInt("DisplayID", device->GetDisplayId());
    m_checking = true;
    if (const SerialPortSettings* serial = device->IsSerial() ? device->GetSerialSettings() : nullptr)
        WriteInt("ComPortNumber", serial->portNumber);

    if (ModelHasDisplayOrientation()) {
        if (const auto tiling = device->GetTilingInfo()) {
            BeginSection("DisplayOrientation");
            WriteText("DisplayOrientation", tiling->orientation != 0 ? "Portrait" : "Landscape");
            EndSection("DisplayOrientation");
        } else {
            std::vector<std::string> sections = OpenSections();
            sections.push_back(SectionLabel("DisplayOrientation", {}, {}));
            ReportUnfilledSection(std::move(sections));
        }
    }
    WriteColorMatching(device);
    // Written when the device holds a value. A read of a display of the fourth group asks both (the
    // sensor on types 23-27): there an entry without them lacks what the display gave.
    const auto writeSingle = [&](const char* section, const char* key, const std::optional<int>& value, bool read) {
        NameKey(key);
        if (value) {
            BeginSection(section);
            WriteInt(key, *value);
            EndSection(section);
        } else if (read) {
            std::vector<std::string> sections = OpenSections();
            sections.push_back(SectionLabel(section, {}, {}));
            ReportUnfilledSection(std::move(sections));
        }
    };
    if (pellar != nullptr && ModelHasBeamtag())
        writeSingle("BeamtagFunction", "Beamtag Function", pellar->GetBeamtagFunction(), GetModelGroup() == 4);
    if (pellar != nullptr && modelType >= 23 && modelType <= 27)
        writeSingle("AmbientLightSensor", "Ambient Light Sensor", pellar->GetAmbientLightSensor(),
                    GetModelGroup() == 4);
    if (pellar != nullptr && !IsFirstGenerationModel()) {
        if (const auto osd = pellar->GetOnScreenDisplay()) {
            BeginSection("OSD");
            if (pellar->IsLeftSwitched("OSDONOFF"))
                ReportUnfilled("OSDONOFF");
            else if (*osd >= 0 && *osd <= 2)
                WriteInt("OSDONOFF", *osd);
            EndSection("OSD");
        } else {
            std::vector<std::string> sections = OpenSections();
            sections.push_back(SectionLabel("OSD", {}, {}));
            ReportUnfilledSection(std::move(sections));
        }
    }

    m_tilingRead = device->GetTilingInfo().has_value();
    m_colorTemperatureLeft = device->IsLeftSwitched("ColorTemperature");
    BeginSection("PictureAdjustments");
    const PictureAdjustment* current = device->GetCurrentInput();
    m_currentInputCode = current != nullptr ? current->code : -1;
    const auto inputLabel = [](int code) {
        const char* text = GetInputText(code);
        return SectionLabel("PictureAdjustment", "VideoInput", text != nullptr ? text : std::to_string(code));
    };
    std::vector<int> required;
    if (everyInputRequired)
        device->ListInputCodes(required);
    else if (current != nullptr)
        required.push_back(current->code);
    for (int index = 0; heldInputsRequired && index < device->GetInputCount(); ++index) {
        const int code = device->GetInputAt(index)->code;
        if (std::find(required.begin(), required.end(), code) == required.end())
            required.push_back(code);
    }
    if (current != nullptr) {
        const int count = device->GetInputCount();
        for (int index = 0; index < count; ++index) {
            const PictureAdjustment* record = device->GetInputAt(index);
            // A record of a code that names no input is no setting of the display's: a section
            // without its input cannot be loaded into one.
            if (GetInputText(record->code) == nullptr)
                continue;
            const bool whole = std::find(required.begin(), required.end(), record->code) != required.end();
            m_checking = whole;
            WritePictureAdjustment(record);
            if (!whole)
                continue;
            // Every picture mode of the input has its setting.
            std::vector<int> modes;
            device->ListPictureModes(record->code, modes);
            for (const int mode : modes) {
                const bool held = std::any_of(record->pictureSettings.begin(), record->pictureSettings.end(),
                                              [mode](const PictureSetting& setting) { return setting.code == mode; });
                if (!held) {
                    const char* text = GetPictureModeText(mode);
                    std::vector<std::string> sections = OpenSections();
                    sections.push_back(inputLabel(record->code));
                    sections.push_back(
                        SectionLabel("PictureSetting", "PictureMode", text != nullptr ? text : std::to_string(mode)));
                    ReportUnfilledSection(std::move(sections));
                }
            }
        }
    }
    // The inputs required that the device holds no record of at all; with the current input not
    // known, the entry lacks the one input it must hold.
    m_checking = true;
    if (current == nullptr && !everyInputRequired) {
        std::vector<std::string> sections = OpenSections();
        sections.push_back(SectionLabel("PictureAdjustment", {}, {}));
        ReportUnfilledSection(std::move(sections));
    }
    for (const int code : required) {
        if (!device->HoldsInput(code)) {
            std::vector<std::string> sections = OpenSections();
            sections.push_back(inputLabel(code));
            ReportUnfilledSection(std::move(sections));
        }
    }
    EndSection("PictureAdjustments");
    m_writtenColorTemperatures.clear();
    WriteOther(device);
    EndSection("DisplayInfo");
    m_checking = false;
    return 0;
}

namespace {

HRESULT MapCloseResult(HRESULT closed, int systemError)
{
    if (closed == E_ACCESSDENIED)
        return E_DSI_WRITE_ACCESS_DENIED;
    if (systemError == ENOSPC)
        return E_DSI_WRITE_DISK_FULL;
    return E_DSI_WRITE_FAILED;
}

}  // namespace

int SaveDisplayInformationFile(const std::string& path, const std::vector<CDisplayDevice*>& devices,
                               std::vector<std::vector<UnfilledKey>>* unfilled, bool everyInput)
{
    std::unique_ptr<CDisplayDeviceSerializer> writer;
    if (IsFirstGenerationModel())
        writer = std::make_unique<CDisplayDeviceSerializerOrvel>();
    else
        writer = std::make_unique<CDisplayDeviceSerializerPellar>();
    // Checked before the target is touched: an empty list must not replace a saved wall.
    if (devices.empty())
        return E_ACCESSDENIED;
    const HRESULT opened = writer->Open(path, false);
    if (Failed(opened))
        return opened;
    writer->everyInputRequired = everyInput;
    writer->WriteHeader(devices);
    if (unfilled != nullptr)
        *unfilled = writer->Unfilled();
    const HRESULT closed = writer->Close();
    return Failed(closed) ? MapCloseResult(closed, writer->LastError()) : S_OK;
}

std::string WriteEntryText(CDisplayDevice* device, std::vector<UnfilledKey>& unfilled,
                           std::vector<std::string>& keysNamed)
{
    std::unique_ptr<CDisplayDeviceSerializer> writer;
    if (IsFirstGenerationModel())
        writer = std::make_unique<CDisplayDeviceSerializerOrvel>();
    else
        writer = std::make_unique<CDisplayDeviceSerializerPellar>();
    unfilled.clear();
    keysNamed.clear();
    if (device == nullptr || Failed(writer->OpenInMemory()))
        return {};
    writer->everyInputRequired = false;
    writer->heldInputsRequired = true;
    writer->WriteDisplayInfo(device);
    if (!writer->Unfilled().empty())
        unfilled = writer->Unfilled().front();
    keysNamed = writer->UnfilledKeyNames();
    std::string text = writer->Written();
    writer->Close();
    return text;
}

namespace {

// One section of an entry's text: its name and label, the lines that open and close it, the
// last of its own value lines (its opening line when it has none) and the sections in it.
struct EntrySection {
    std::string name;
    std::string label;
    size_t open = 0;
    size_t close = 0;
    size_t lastValue = 0;
    std::vector<size_t> children;
    std::vector<std::pair<std::string, size_t>> values;  // key, line
};

struct EntryText {
    std::vector<std::string> lines;
    std::vector<EntrySection> sections;  // [0] stands for the text around the entry
};

EntryText ParseEntry(const std::string& text)
{
    EntryText entry;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        entry.lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    entry.sections.emplace_back();
    std::vector<size_t> open{0};
    for (size_t i = 0; i < entry.lines.size(); ++i) {
        std::string token;
        std::string key;
        std::string value;
        const int kind = CSerializer::ParseLine(entry.lines[i], token, key, value);
        if (kind == 1 && !token.empty() && token.front() == '/') {
            if (open.size() > 1) {
                entry.sections[open.back()].close = i;
                open.pop_back();
            }
        } else if (kind == 1) {
            EntrySection section;
            section.name = token;
            section.label = token;
            section.open = i;
            section.close = i;
            section.lastValue = i;
            entry.sections[open.back()].children.push_back(entry.sections.size());
            open.push_back(entry.sections.size());
            entry.sections.push_back(std::move(section));
        } else if (kind == 2) {
            EntrySection& section = entry.sections[open.back()];
            if (section.values.empty() && section.children.empty())
                section.label = CSerializer::SectionLabel(section.name, key, value);
            if (section.children.empty())
                section.lastValue = i;
            section.values.emplace_back(key, i);
        }
    }
    return entry;
}

std::string NameOfLabel(const std::string& label)
{
    return label.substr(0, label.find('{'));
}

// Sections that stand for one of several things of a kind, told apart by their first value: an
// input, a picture mode, a colour temperature, an input-change mode. Any other section is one
// thing, whatever its first value.
bool IsKeyedSection(const std::string& name)
{
    return name == "PictureAdjustment" || name == "PictureSetting" || name == "WhiteBalanceSetting" ||
           name == "BackupInputSetting";
}

// Sections written under one input that hold what the display keeps for all of them: the second
// generation's white balances (one per colour temperature, written with the first input that
// holds them), the first generation's tiling.
bool IsDisplayWideSection(const std::string& name)
{
    return IsFirstGenerationModel() ? name == "Tiling" : name == "WhiteBalanceSetting";
}

}  // namespace

std::string MeaningLabel(const std::string& label)
{
    const std::string name = NameOfLabel(label);
    return IsKeyedSection(name) ? label : name;
}

namespace {

// The section among parent's that means what label means: a keyed section by its label (its input,
// picture mode, colour temperature), any other by its name. A keyed label without its value stands
// for the only section of that name. Such a label comes from an earlier entry's section that names
// none (an input section holding only the tiling, as earlier saves wrote it). The writer's gap for
// a current input not known never gets here: a read that learned no input writes no input section,
// and the save then keeps the display's earlier entry whole (HoldsAnInput, model/wallfilesave.cpp).
size_t FindChild(const EntryText& entry, size_t parent, const std::string& label)
{
    const std::string meaning = MeaningLabel(label);
    const std::string name = NameOfLabel(label);
    const bool bare = IsKeyedSection(name) && meaning == name;
    size_t sameName = 0;
    size_t sameNames = 0;
    for (const size_t child : entry.sections[parent].children) {
        if (MeaningLabel(entry.sections[child].label) == meaning && !bare)
            return child;
        if (entry.sections[child].name == name) {
            sameName = child;
            ++sameNames;
        }
    }
    return bare && sameNames == 1 ? sameName : 0;
}

// The section at the labels' place (the first count labels), by meaning; 0 when there is none. A
// display-wide section is found under whichever input holds it.
size_t FindSection(const EntryText& entry, const std::vector<std::string>& labels, size_t count)
{
    size_t at = 0;
    for (size_t level = 0; level < count; ++level) {
        if (level + 1 < count && NameOfLabel(labels[level]) == "PictureAdjustment" &&
            IsDisplayWideSection(NameOfLabel(labels[level + 1]))) {
            for (const size_t input : entry.sections[at].children) {
                if (entry.sections[input].name != "PictureAdjustment")
                    continue;
                size_t inner = input;
                for (size_t rest = level + 1; rest < count && inner != 0; ++rest)
                    inner = FindChild(entry, inner, labels[rest]);
                if (inner != 0)
                    return inner;
            }
            return 0;
        }
        at = FindChild(entry, at, labels[level]);
        if (at == 0)
            return 0;
    }
    return at;
}

// Where a display-wide section the fresh entry lacks goes: into the input that holds the others of
// its kind, else the first input. 0 when the entry holds no input.
size_t DisplayWideParent(const EntryText& entry, const std::vector<std::string>& labels, size_t depth)
{
    if (depth < 2 || NameOfLabel(labels[depth - 2]) != "PictureAdjustment" ||
        !IsDisplayWideSection(NameOfLabel(labels[depth - 1])))
        return 0;
    const size_t inputs = FindSection(entry, labels, depth - 2);
    if (inputs == 0 && depth > 2)
        return 0;
    size_t first = 0;
    for (const size_t input : entry.sections[inputs].children) {
        if (entry.sections[input].name != "PictureAdjustment")
            continue;
        if (first == 0)
            first = input;
        for (const size_t child : entry.sections[input].children) {
            if (entry.sections[child].name == NameOfLabel(labels[depth - 1]))
                return input;
        }
    }
    return first;
}

const std::pair<std::string, size_t>* FindValue(const EntrySection& section, const std::string& key)
{
    for (const auto& value : section.values) {
        if (value.first == key)
            return &value;
    }
    return nullptr;
}

// Where a line taken from the earlier section goes in the fresh one so that the fresh entry keeps
// the earlier order: after the last value line the earlier section has before it that the fresh
// one holds too, else right after the section's opening line.
size_t PlaceOfValue(const EntrySection& fresh, const EntrySection& earlier, const std::string& key)
{
    size_t place = fresh.open + 1;
    for (const auto& [name, line] : earlier.values) {
        if (name == key)
            break;
        if (const auto* held = FindValue(fresh, name))
            place = held->second + 1;
    }
    return place;
}

// Where a section taken from the earlier entry goes: after the last section before it in the
// earlier entry that the fresh one holds too, else before the fresh section's first section.
size_t PlaceOfSection(const EntryText& fresh, size_t freshParent, const EntryText& earlier, size_t earlierParent,
                      size_t earlierSection)
{
    size_t place = fresh.sections[freshParent].lastValue + 1;
    for (const size_t sibling : earlier.sections[earlierParent].children) {
        if (sibling == earlierSection)
            break;
        if (const size_t held = FindChild(fresh, freshParent, earlier.sections[sibling].label))
            place = fresh.sections[held].close + 1;
    }
    return place;
}

// Whether a section of the earlier entry is one the save set out to read: an input is, when every
// input is read or it is one of those read.
bool InScope(const EntrySection& section, const std::vector<std::string>* inputs)
{
    if (inputs == nullptr || section.name != "PictureAdjustment")
        return true;
    const std::string label = section.label;
    return std::any_of(inputs->begin(), inputs->end(), [&](const std::string& input) {
        return label == CSerializer::SectionLabel("PictureAdjustment", "VideoInput", input);
    });
}

void CollectHeldOnlyEarlier(const EntryText& fresh, const EntryText& old, size_t oldSection,
                            std::vector<std::string>& labels, const std::vector<std::string>* inputs,
                            bool inputInScope, std::vector<UnfilledKey>& missing)
{
    // Called for sections the fresh entry holds (the text around the entry is section 0 of both).
    const size_t freshSection = FindSection(fresh, labels, labels.size());
    // The multi-input setting is read whole: a sub-window it lacks is one the mode the display
    // shows does not have (earlier versions saved a picture in picture with four).
    if (inputInScope && old.sections[oldSection].name != "MultiInput") {
        for (const auto& [key, line] : old.sections[oldSection].values) {
            if (FindValue(fresh.sections[freshSection], key) == nullptr)
                missing.push_back(UnfilledKey{labels, key});
        }
    }
    for (const size_t child : old.sections[oldSection].children) {
        const EntrySection& section = old.sections[child];
        // An input section that names no input (an earlier save wrote one for an input not known)
        // is no input's settings: a save has nothing to read for it.
        if (section.name == "PictureAdjustment" && MeaningLabel(section.label) == section.name)
            continue;
        // An input outside the save is not read: only what it holds for the whole display counts.
        const bool childInScope = inputInScope && InScope(section, inputs);
        labels.push_back(MeaningLabel(section.label));
        const bool wide = IsDisplayWideSection(section.name) && labels.size() >= 2 &&
                          NameOfLabel(labels[labels.size() - 2]) == "PictureAdjustment";
        const bool counts = childInScope || wide;
        if (FindSection(fresh, labels, labels.size()) != 0) {
            if (counts || section.name == "PictureAdjustment")
                CollectHeldOnlyEarlier(fresh, old, child, labels, inputs, counts, missing);
        } else if (counts) {
            missing.push_back(UnfilledKey{labels, {}});
        } else if (section.name == "PictureAdjustment" || section.name == "PictureAdjustments") {
            // An input outside the save that the fresh entry lacks: its display-wide sections still
            // count.
            CollectHeldOnlyEarlier(fresh, old, child, labels, inputs, false, missing);
        }
        labels.pop_back();
    }
}

}  // namespace

std::vector<UnfilledKey> HeldOnlyEarlier(const std::string& entry, const std::string& earlier,
                                        const std::vector<std::string>* inputs)
{
    const EntryText fresh = ParseEntry(entry);
    const EntryText old = ParseEntry(earlier);
    std::vector<UnfilledKey> missing;
    std::vector<std::string> labels;
    CollectHeldOnlyEarlier(fresh, old, 0, labels, inputs, true, missing);
    return missing;
}

std::string KeepEarlierValues(const std::string& entry, const std::string& earlier,
                              const std::vector<UnfilledKey>& unfilled, std::vector<bool>* kept)
{
    const EntryText fresh = ParseEntry(entry);
    const EntryText old = ParseEntry(earlier);
    // Lines to add before each line of the fresh entry, in the order they were found.
    std::map<size_t, std::vector<std::string>> added;
    if (kept != nullptr)
        kept->assign(unfilled.size(), false);
    for (size_t k = 0; k < unfilled.size(); ++k) {
        const UnfilledKey& missing = unfilled[k];
        bool found = false;
        if (missing.key.empty() && !missing.sections.empty()) {
            const size_t depth = missing.sections.size();
            size_t parent = FindSection(fresh, missing.sections, depth - 1);
            if (const size_t wide = DisplayWideParent(fresh, missing.sections, depth))
                parent = wide;
            const size_t source = FindSection(old, missing.sections, depth);
            size_t earlierParent = 0;
            for (size_t i = 0; i < old.sections.size() && source != 0; ++i) {
                const std::vector<size_t>& children = old.sections[i].children;
                if (std::find(children.begin(), children.end(), source) != children.end())
                    earlierParent = i;
            }
            if ((parent != 0 || depth == 1) && source != 0 && FindSection(fresh, missing.sections, depth) == 0) {
                std::vector<std::string>& lines = added[PlaceOfSection(fresh, parent, old, earlierParent, source)];
                lines.insert(lines.end(), old.lines.begin() + static_cast<std::ptrdiff_t>(old.sections[source].open),
                             old.lines.begin() + static_cast<std::ptrdiff_t>(old.sections[source].close + 1));
                found = true;
            }
        } else if (!missing.key.empty()) {
            const size_t section = FindSection(fresh, missing.sections, missing.sections.size());
            const size_t source = FindSection(old, missing.sections, missing.sections.size());
            if (section != 0 && source != 0 && FindValue(fresh.sections[section], missing.key) == nullptr) {
                if (const auto* value = FindValue(old.sections[source], missing.key)) {
                    added[PlaceOfValue(fresh.sections[section], old.sections[source], missing.key)].push_back(
                        old.lines[value->second]);
                    found = true;
                }
            }
        }
        if (kept != nullptr)
            (*kept)[k] = found;
    }
    std::string text;
    for (size_t i = 0; i <= fresh.lines.size(); ++i) {
        if (const auto lines = added.find(i); lines != added.end()) {
            for (const std::string& line : lines->second)
                text += line + "\r\n";
        }
        if (i < fresh.lines.size())
            text += fresh.lines[i] + (i + 1 < fresh.lines.size() || entry.ends_with("\r\n") ? "\r\n" : "");
    }
    return text;
}
