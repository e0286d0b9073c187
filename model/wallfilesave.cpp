#include "model/wallfilesave.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/serializer.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/displaydevicedeserializerorvel.h"
#include "model/displaydevicedeserializerpellar.h"
#include "model/displayinfovalues.h"
#include "model/modelcodetable.h"
#include "model/multiinputinfo.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureadjustment.h"
#include "platform/atomicfilewriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

bool IsOffline()
{
    return ConnectionMode.load() == kConnectionModeOffline;
}

// A reload clears the inputs' tiling values but keeps the display's tiling record, which then
// goes unread: when no input holds the values any more, the record is read again and applied.
void RereadClearedTiling(CDisplayDevice* device)
{
    CDisplayCommandControl* control = device->GetCommandControl();
    {
        const auto lock = device->Lock();
        if (control == nullptr || IsOffline() || !device->GetTilingInfo() || device->GetCurrentInput() == nullptr)
            return;
        for (int i = 0; i < device->GetInputCount(); ++i) {
            if (device->GetInputAt(i)->tilingEnable)
                return;
        }
    }
    tagTilingInfo tiling{};
    if (control->GetMultiDisplaySetup(device, &tiling) >= 0) {
        const auto lock = device->Lock();
        device->SetTilingInfo(&tiling);
        device->ApplyTilingInfo(tiling);
    }
}

// The multi-input setting is asked apart from the settings pages' reads, as the layout dialog
// asks it when it opens: a file written without it would switch the display's multi-input off
// when loaded. False when the display did not give it.
bool ReadMultiInput(CDisplayDevice* device)
{
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(device->GetCommandControl());
    if (pellar == nullptr || control == nullptr || IsOffline() || !ModelHasMultiInput() ||
        device->TransportGivenUp() != 0)
        return true;
    MultiInputInfo info;
    if (control->GetMultiInput(device, &info) < 0)
        return false;
    pellar->SetMultiInputInfo(info);
    return true;
}

// A display-information file as text: what comes before its display entries, each entry
// ("[DisplayInfo]" to "[/DisplayInfo]" and its line end) and what follows them.
struct WallFileText {
    std::string head;
    std::vector<std::string> entries;
    std::string tail;
};

std::optional<WallFileText> SplitWallFile(const std::string& text)
{
    static constexpr std::string_view kOpen = "[DisplayInfo]\r\n";
    static constexpr std::string_view kClose = "[/DisplayInfo]\r\n";
    static constexpr std::string_view kEnd = "[/DisplayInfos]";
    WallFileText file;
    size_t at = text.find(kOpen);
    const size_t end = text.find(kEnd);
    if (end == std::string::npos)
        return std::nullopt;
    file.head = text.substr(0, std::min(at, end));
    while (at != std::string::npos && at < end) {
        const size_t close = text.find(kClose, at);
        if (close == std::string::npos || close > end)
            return std::nullopt;
        file.entries.push_back(text.substr(at, close + kClose.size() - at));
        at = text.find(kOpen, close);
    }
    file.tail = text.substr(end);
    return file;
}

// The value of a key line of an entry's own lines (before its first inner section); empty when
// it has none.
std::string EntryValue(const std::string& entry, std::string_view key)
{
    const std::string start = "\r\n" + std::string(key) + "=\"";
    const size_t inner = entry.find("\r\n[", 1);
    const size_t at = entry.find(start);
    if (at == std::string::npos || (inner != std::string::npos && at > inner))
        return {};
    const size_t from = at + start.size();
    const size_t quote = entry.find('"', from);
    return quote == std::string::npos ? std::string() : entry.substr(from, quote - from);
}

// Whether a file is of the wall's generation ("FileType=..." in its head).
bool IsOfThisGeneration(const std::string& head)
{
    const std::string type = IsFirstGenerationModel() ? "FileType=\"DisplayInformationOrvel\""
                                                      : "FileType=\"DisplayInformationPellar\"";
    return head.find(type) != std::string::npos;
}

// The entry an earlier file holds for the display: the one at its address on a LAN, else the
// one with its display ID.
const std::string* FindEarlierEntry(const WallFileText& earlier, const CDisplayDevice& display)
{
    for (const std::string& entry : earlier.entries) {
        if (display.GetLanSettings()) {
            if (!display.GetIpAddressText().empty() && EntryValue(entry, "IPAddress") == display.GetIpAddressText())
                return &entry;
        } else if (const std::optional<int> id = display.GetDisplayId()) {
            if (EntryValue(entry, "DisplayID") == std::to_string(*id))
                return &entry;
        }
    }
    return nullptr;
}

// Whether the entry lacks what tells which display it is: such a read brought back nothing of
// the display worth keeping in place of an earlier entry.
bool LacksIdentity(const std::vector<UnfilledKey>& keys)
{
    return std::any_of(keys.begin(), keys.end(), [](const UnfilledKey& key) {
        return key.sections.size() == 1 && (key.key == "ModelName" || key.key == "SerialCode" || key.key == "Version");
    });
}

// Whether what the entry lacks of its identity is the serial code.
bool LacksSerialCode(const std::vector<UnfilledKey>& keys)
{
    return std::any_of(keys.begin(), keys.end(),
                       [](const UnfilledKey& key) { return key.sections.size() == 1 && key.key == "SerialCode"; });
}

// Whether an entry holds any input's settings: a read that brought back none of the display's
// inputs (the current one not even known) read nothing of its picture, and what it found of the
// display's identity in the same unreadable replies is no better.
bool HoldsAnInput(const std::string& entry)
{
    return entry.find("\r\n[PictureAdjustment]\r\n") != std::string::npos;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The displays read, written apart into a temporary file of their own: the writer tells what
// each entry lacks. The file's text, or a write error.
int WriteFreshEntries(const std::vector<CDisplayDevice*>& read, bool everyInput, std::string& text,
                      std::vector<std::vector<UnfilledKey>>& unfilled)
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "quilvane-save-XXXXXX").string();
    if (error)
        return E_DSI_WRITE_FAILED;
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return E_DSI_WRITE_FAILED;
    ::close(descriptor);
    const int result = SaveDisplayInformationFile(pattern, read, &unfilled, everyInput);
    if (result >= 0)
        text = ReadWholeFile(pattern);
    std::remove(pattern.c_str());
    return result;
}

// The inputs a save of the current inputs sets out to read: the input the display shows (none
// while it is not known). Null for a save of every input.
std::optional<std::vector<std::string>> InputsRead(const CDisplayDevice& device, bool everyInput)
{
    if (everyInput)
        return std::nullopt;
    std::vector<std::string> inputs;
    const auto lock = device.Lock();
    if (const PictureAdjustment* current = device.GetCurrentInput()) {
        const char* text = GetInputText(current->code);
        inputs.push_back(text != nullptr ? text : std::to_string(current->code));
    }
    return inputs;
}

// The inputs of a shared input group (model types 33 and 34) keep one record, written under the
// member the display showed last: an earlier entry's section of another member is that record
// under its former name, which the fresh entry holds under the new one, not an input the save left
// unread. Keys in such sections are left out.
std::vector<UnfilledKey> WithoutRenamedGroupInputs(CDisplayDevice& device, std::vector<UnfilledKey> keys)
{
    auto* orvel = dynamic_cast<COrvelDisplayDevice*>(&device);
    if (orvel == nullptr)
        return keys;
    std::vector<int> inputs;
    device.ListInputCodes(inputs);
    std::vector<std::string> renamed;
    {
        const auto lock = device.Lock();
        for (const int input : inputs) {
            const PictureAdjustment* record = orvel->ResolveInputCode(input);
            const char* text = GetInputText(input);
            if (record != nullptr && record->code != input && text != nullptr)
                renamed.push_back(CSerializer::SectionLabel("PictureAdjustment", "VideoInput", text));
        }
    }
    std::erase_if(keys, [&](const UnfilledKey& key) {
        return std::any_of(key.sections.begin(), key.sections.end(), [&](const std::string& section) {
            return std::find(renamed.begin(), renamed.end(), section) != renamed.end();
        });
    });
    return keys;
}

// The places of keys as they stand for what they are, as the messages name them.
std::vector<UnfilledKey> ByMeaning(std::vector<UnfilledKey> keys)
{
    for (UnfilledKey& key : keys) {
        for (std::string& section : key.sections)
            section = MeaningLabel(section);
    }
    return keys;
}

// The file just written read back as Load all reads it, entries its entry of each display in the
// order written (the display's index): a display whose entry that reader would not load whole is
// named with what it lacks, and is not saved whole. A file that does not read back entry for entry
// has every entry damaged.
void ReadBack(const std::string& path, const std::vector<size_t>& entries, WallSaveResult& save)
{
    const std::unique_ptr<CDisplayDeviceDeserializer> reader = MakeWallFileReader();
    const bool read = reader->Open(path, true) >= 0 && reader->Read() >= 0 &&
                      reader->GetDeviceCount() == static_cast<int>(entries.size());
    for (size_t e = 0; e < entries.size(); ++e) {
        EntryGaps gaps = read ? reader->GetEntryGaps(static_cast<int>(e)) : EntryGaps{EntryGaps::kLines, {}};
        if (!gaps.Any())
            continue;
        auto note = std::find_if(save.notSaved.begin(), save.notSaved.end(),
                                 [&](const WallSaveNote& noted) { return noted.display == entries[e]; });
        if (note == save.notSaved.end()) {
            WallSaveNote whole;
            whole.display = entries[e];
            whole.read = true;
            note = save.notSaved.insert(std::upper_bound(save.notSaved.begin(), save.notSaved.end(), whole,
                                                         [](const WallSaveNote& a, const WallSaveNote& b) {
                                                             return a.display < b.display;
                                                         }),
                                        std::move(whole));
            --save.savedWhole;
        }
        note->entryGaps = std::move(gaps);
    }
}

}  // namespace

std::unique_ptr<CDisplayDeviceDeserializer> MakeWallFileReader()
{
    if (IsFirstGenerationModel())
        return std::make_unique<CDisplayDeviceDeserializerOrvel>();
    return std::make_unique<CDisplayDeviceDeserializerPellar>();
}

int ReadDisplayForSave(CDisplayDevice* device, bool everyInput, const std::function<void(double)>& progress)
{
    device->TakeLeftSwitched();
    device->BeginReadNotes();
    const int read = GetCacheManager().ReadAllSettings(device, everyInput ? 1 : 0, progress);
    RereadClearedTiling(device);
    const int result = ReadMultiInput(device) ? read : 0;
    device->NoteGivenUp(device->TransportGivenUp());
    return result;
}

WallSaveResult SaveWallFile(const std::string& path, const std::vector<CDisplayDevice*>& displays,
                            const std::vector<SaveRead>& reads, bool everyInput)
{
    WallSaveResult save;
    const auto wasRead = [&](size_t i) { return i < reads.size() && reads[i] != SaveRead::NotRead; };
    std::vector<CDisplayDevice*> read;
    for (size_t i = 0; i < displays.size(); ++i) {
        if (wasRead(i))
            read.push_back(displays[i]);
    }
    std::optional<WallFileText> fresh;
    std::vector<std::vector<UnfilledKey>> unfilled;
    if (!read.empty()) {
        std::string text;
        const int result = WriteFreshEntries(read, everyInput, text, unfilled);
        if (result < 0) {
            save.result = result;
            return save;
        }
        fresh = SplitWallFile(text);
        if (!fresh || fresh->entries.size() != read.size() || unfilled.size() != read.size()) {
            save.result = E_DSI_WRITE_FAILED;
            return save;
        }
    }
    // An offline display is what the program holds of it: there is nothing to read, nothing to
    // complete from the file, and no read whose file to read back.
    if (IsOffline() && fresh) {
        save.savedWhole = read.size();
        save.result = SaveDisplayInformationFile(path, read);
        save.written = save.result >= 0;
        return save;
    }
    std::optional<WallFileText> earlier;
    if (std::error_code error; std::filesystem::exists(path, error))
        earlier = SplitWallFile(ReadWholeFile(path));
    const std::string modelCode = GetModelCode(ModelType.load());
    const bool sameKind = earlier && IsOfThisGeneration(earlier->head);
    // Each display read is written as read, completed from its earlier entry; the others keep
    // their earlier entry whole. An earlier entry of another model type would be loaded into a
    // display it does not fit: it is not kept.
    std::string text;
    std::vector<size_t> entries;  // the display of each entry of text
    bool completed = false;
    bool anyFresh = false;
    for (size_t i = 0, next = 0; i < displays.size(); ++i) {
        const std::string* entry = earlier ? FindEarlierEntry(*earlier, *displays[i]) : nullptr;
        bool fits = entry != nullptr && sameKind && EntryValue(*entry, "ModelType") == modelCode;
        WallSaveNote note;
        note.display = i;
        // Taken from every display, so that no reason outlives the save it was learnt for.
        const ReadFailure reason = displays[i]->TakeReadFailure();
        note.leftIn = displays[i]->TakeLeftSwitched(&note.leftInLinkLost, &note.leftInMaybe);
        note.earlier = fits ? WallSaveNote::Earlier::Kept
                       : entry == nullptr ? WallSaveNote::Earlier::None
                       : fresh ? WallSaveNote::Earlier::Dropped
                               : WallSaveNote::Earlier::Left;
        const std::string* freshEntry = nullptr;
        const std::vector<UnfilledKey>* gaps = nullptr;
        if (wasRead(i)) {
            const size_t at = next++;
            // A read that did not end whole and yet leaves no gap only found the values held
            // before (the display did not answer): nothing of it was read.
            const bool answered = reads[i] == SaveRead::Whole || !unfilled[at].empty();
            if (answered && !LacksIdentity(unfilled[at]) && HoldsAnInput(fresh->entries[at])) {
                freshEntry = &fresh->entries[at];
                gaps = &unfilled[at];
            } else if (answered && HoldsAnInput(fresh->entries[at])) {
                note.serialCodeUnread = LacksSerialCode(unfilled[at]);
            }
        }
        anyFresh = anyFresh || freshEntry != nullptr;
        // Another unit of the same model at the same place (a display replaced): nothing of the
        // earlier unit's entry belongs to this one.
        if (freshEntry != nullptr && fits) {
            const std::string before = EntryValue(*entry, "SerialCode");
            if (!before.empty() && before != EntryValue(*freshEntry, "SerialCode")) {
                fits = false;
                note.earlier = WallSaveNote::Earlier::OtherUnit;
                save.otherUnits.push_back(WallSaveResult::OtherUnit{i, before});
            }
        }
        if (freshEntry == nullptr) {
            if (!note.serialCodeUnread)
                note.notReadBecause = reason;
            completed = true;
            if (fits) {
                text += *entry;
                entries.push_back(i);
            }
            save.notSaved.push_back(std::move(note));
            continue;
        }
        // Nothing the file held is lost: a key the writer names as unfilled, or any other that
        // the earlier entry holds and the fresh one lacks (a key written only when the display
        // reports it), keeps its earlier value.
        std::string merged = *freshEntry;
        const auto keep = [&](const std::vector<UnfilledKey>& missing) {
            std::vector<bool> kept;
            merged = KeepEarlierValues(merged, *entry, missing, &kept);
            for (size_t k = 0; k < missing.size(); ++k)
                (k < kept.size() && kept[k] ? note.kept : note.missing).push_back(missing[k]);
        };
        std::vector<UnfilledKey> unread = ByMeaning(*gaps);
        const auto unlisted = std::stable_partition(unread.begin(), unread.end(),
                                                    [](const UnfilledKey& key) { return !key.unlisted; });
        note.unlisted.assign(unlisted, unread.end());
        unread.erase(unlisted, unread.end());
        if (fits) {
            keep(unread);
            // What the earlier entry holds of what this save read and the read did not give: a
            // key the display reports only when it answers its query. An input the save did not
            // read is written as the program holds it, not taken from the file.
            const std::optional<std::vector<std::string>> inputs = InputsRead(*displays[i], everyInput);
            std::vector<UnfilledKey> earlier = HeldOnlyEarlier(merged, *entry, inputs ? &*inputs : nullptr);
            // A display left on another member of the group (it refused the switch back, or the
            // link was lost first) has the record named after an input the user did not choose:
            // the file keeps the section it held under the user's.
            if (note.leftIn.empty() && note.leftInLinkLost.empty() && note.leftInMaybe.empty())
                earlier = WithoutRenamedGroupInputs(*displays[i], std::move(earlier));
            std::erase_if(earlier, [&](const UnfilledKey& key) {
                return std::any_of(note.unlisted.begin(), note.unlisted.end(), [&](const UnfilledKey& read) {
                    return read.sections == key.sections && read.key == key.key;
                });
            });
            keep(earlier);
        } else {
            note.missing = std::move(unread);
        }
        completed = completed || merged != *freshEntry;
        text += merged;
        entries.push_back(i);
        if (note.kept.empty() && note.missing.empty() && note.unlisted.empty() && note.leftIn.empty() &&
            note.leftInLinkLost.empty() && note.leftInMaybe.empty()) {
            ++save.savedWhole;
            continue;
        }
        note.read = true;
        save.notSaved.push_back(std::move(note));
    }
    // Nothing read, or nothing of what was read is worth an entry: the file stays as it was,
    // entries of another model type included.
    if (!fresh || !anyFresh) {
        for (WallSaveNote& note : save.notSaved) {
            if (note.earlier == WallSaveNote::Earlier::Dropped)
                note.earlier = WallSaveNote::Earlier::Left;
        }
        return save;
    }
    // The displays read are the file as read: written by the writer itself.
    if (!completed) {
        save.result = SaveDisplayInformationFile(path, read);
        save.written = save.result >= 0;
    } else {
        save.written = CAtomicFileWriter::WriteWholeFile(path, fresh->head + text + fresh->tail);
        save.result = save.written ? 0 : E_DSI_WRITE_FAILED;
    }
    if (save.written)
        ReadBack(path, entries, save);
    return save;
}
