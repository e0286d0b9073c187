// Every file the program writes loads whole, on every model type. The table is generated: each
// model type 1-34, each save (Save all, the exit save of the current inputs, the exit save of
// every input), the tiling switched on and off, on the models with multi input each multi-input
// mode, and walls of one and two displays. The user changes each display through the program's
// own commands first: the layout dialog's tiling, on the second display of a wall of two the
// model's last input (on several models one whose tiling the display does not give), a contrast,
// and the multi-input page's mode. Each row: the save names nobody; the reader marks no entry; a
// Load all of the file changes nothing on any display (asked over its own protocol); and Save all
// after that Load all writes the same file.
// A second table reads every display-information file kept under tests/data: each reads with no
// entry marked, but the two walls of displays never read whole (the walls whose entries hold an
// input section that names its input and nothing else, as earlier saves wrote one, read whole).
// A third table is the faulty side of the save's read-back of the file it wrote: each kind of
// entry Load all would not load whole, planted alone, names that display and no other.
// Simulated displays on the loopback blocks 127.0.245.x and 127.0.246.x.

#include "tests/model/command/savetablesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace savetest;

struct RoundTripRow {
    std::string name;
    int modelType;
    SaveKind save;
    bool tiling;
    // The multi-input page's mode on a model with multi input: 1 four inputs, 3 picture in
    // picture at the upper right, 6 picture by picture, 0 the four inputs switched off.
    std::optional<int> multiInput;
    size_t displays;
};

void PrintTo(const RoundTripRow& row, std::ostream* out)
{
    *out << row.name;
}

// What the writer finds missing in a device the reader filled: why its entry was marked.
std::string Missing(CDisplayDevice* device)
{
    std::vector<UnfilledKey> unfilled;
    std::vector<std::string> named;
    WriteEntryText(device, unfilled, named);
    std::string text;
    for (const UnfilledKey& key : unfilled) {
        for (const std::string& section : key.sections)
            text += section + "/";
        text += key.key + "\n";
    }
    return text;
}

// The entries of a file, "[DisplayInfo]" to "[/DisplayInfo]" each.
std::vector<std::string> Entries(const std::string& file)
{
    std::vector<std::string> entries;
    for (size_t at = file.find("[DisplayInfo]"); at != std::string::npos; at = file.find("[DisplayInfo]", at + 1))
        entries.push_back(file.substr(at, file.find("[/DisplayInfo]", at) + 14 - at));
    return entries;
}

// What each entry of a file written again lost and gained against the file, value by value.
std::string Difference(const std::string& file, const std::string& again)
{
    const std::vector<std::string> was = Entries(file);
    const std::vector<std::string> is = Entries(again);
    std::string text = was.size() == is.size() ? "" : "the entries differ in number\n";
    for (size_t i = 0; i < std::min(was.size(), is.size()); ++i) {
        text += "entry " + std::to_string(i + 1) + " lost:\n" + Lost(Values(was[i]), is[i]) + "gained:\n" +
                Lost(Values(is[i]), was[i]);
    }
    return text;
}

bool HasMultiInput(int modelType)
{
    return modelType == 21 || modelType == 22 || modelType == 23 || modelType == 24 || modelType == 26 ||
           modelType == 27;
}

class RoundTrip : public SessionFixture, public ::testing::WithParamInterface<RoundTripRow> {
protected:
    // What a user sets on display index of the wall before the save.
    void ChangeAsAUser(size_t index)
    {
        const RoundTripRow& row = GetParam();
        const int position = static_cast<int>(index) + 1;
        ASSERT_NO_FATAL_FAILURE(SetTiling(row.tiling ? 1 : 0, 2, 1, position));
        if (index == 1) {
            std::vector<int> inputs;
            m_session->ListInputCodes(inputs);
            ASSERT_FALSE(inputs.empty());
            ASSERT_GE(Control().SetInput(m_session, inputs.back(), true), 0);
        }
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(61 + position));
        if (row.multiInput) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(*row.multiInput == 0 ? 1 : *row.multiInput, 0, 1));
            if (*row.multiInput == 0) {
                ASSERT_NO_FATAL_FAILURE(SetMultiInput(0, 1, 2));
            }
        }
    }
};

TEST_P(RoundTrip, TheSaveNamesNobodyReadsWholeAndLoadAllChangesNothing)
{
    const RoundTripRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.245.1", row.displays));
    for (size_t i = 0; i < row.displays; ++i) {
        UseDisplay(i);
        m_sessions.push_back(OpenDevice());
        m_session = m_sessions.back();
        ASSERT_NO_FATAL_FAILURE(ChangeAsAUser(i));
    }
    m_session = m_sessions.front();

    const WallSaveResult saved = SaveWallOnto(row.save, m_path);
    ASSERT_EQ(saved.result, 0);
    EXPECT_EQ(saved.savedWhole, row.displays) << Named(saved);
    EXPECT_TRUE(saved.notSaved.empty()) << Named(saved);
    const std::string file = ReadBytes(m_path);

    const std::unique_ptr<CDisplayDeviceDeserializer> reader = OpenReader(m_path);
    ASSERT_EQ(reader->Read(), 0);
    ASSERT_EQ(reader->GetDeviceCount(), static_cast<int>(row.displays));
    for (size_t i = 0; i < row.displays; ++i)
        EXPECT_FALSE(reader->IsIncomplete(static_cast<int>(i)))
            << "entry " << i + 1 << " lacks:\n" << Missing(reader->GetDevice(static_cast<int>(i)));

    ASSERT_NO_FATAL_FAILURE(ExpectLoadAllChangesNothing(m_path));

    const WallSaveResult again = SaveWallOnto(SaveKind::SaveAll, m_path);
    ASSERT_EQ(again.result, 0);
    EXPECT_EQ(again.savedWhole, row.displays) << Named(again);
    EXPECT_TRUE(again.notSaved.empty()) << Named(again);
    const std::string written = ReadBytes(m_path);
    EXPECT_TRUE(written == file) << Difference(file, written);
}

std::vector<RoundTripRow> Rows()
{
    static const std::pair<const char*, SaveKind> kSaves[] = {
        {"SaveAll", SaveKind::SaveAll}, {"ExitCurrent", SaveKind::ExitCurrent}, {"ExitEvery", SaveKind::ExitEvery}};
    static const std::pair<const char*, int> kModes[] = {
        {"FourInputs", 1}, {"PictureInPicture", 3}, {"PictureByPicture", 6}, {"MultiInputOff", 0}};
    std::vector<RoundTripRow> rows;
    for (int type = kModelTypeFirst; type <= kModelTypeLast; ++type) {
        std::vector<std::pair<std::string, std::optional<int>>> modes = {{"", std::nullopt}};
        if (HasMultiInput(type)) {
            modes.clear();
            for (const auto& [name, mode] : kModes)
                modes.emplace_back(name, mode);
        }
        for (const auto& [saveName, save] : kSaves) {
            for (const bool tiling : {true, false}) {
                for (const auto& [modeName, mode] : modes) {
                    for (const size_t displays : {size_t{1}, size_t{2}}) {
                        rows.push_back({"Type" + std::to_string(type) + saveName +
                                            (tiling ? "TilingOn" : "TilingOff") + modeName +
                                            (displays == 1 ? "" : "WallOfTwo"),
                                        type, save, tiling, mode, displays});
                    }
                }
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryModelType, RoundTrip, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<RoundTripRow>& info) { return info.param.name; });

// Every display-information file kept under tests/data, as earlier versions wrote it, reads with no
// entry marked; but the two walls the writer tests write from devices they fill by hand
// (dsitestwalls.h), whose displays were never read whole: each of their entries lacks values.
class StoredFile : public ::testing::TestWithParam<std::string> {};

bool HoldsDisplaysNeverReadWhole(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    return name == "orvel_wall.dsi" || name == "pellar_wall.dsi";
}

// The model type a kept file's entries are of: the bulk-read files are named by it, the walls'
// files hold its code.
int ModelTypeOfFile(const std::string& path)
{
    const std::string name = std::filesystem::path(path).stem().string();
    if (name.rfind("type", 0) == 0)
        return std::stoi(name.substr(4));
    return name.rfind("orvel", 0) == 0 ? 1 : 24;
}

TEST_P(StoredFile, ReadsWithNoEntryMarked)
{
    const std::string path = GetParam();
    const ScopedModelType model(ModelTypeOfFile(path));
    const std::unique_ptr<CDisplayDeviceDeserializer> reader = OpenReader(path);
    ASSERT_EQ(reader->Read(), 0);
    ASSERT_GT(reader->GetDeviceCount(), 0);
    for (int i = 0; i < reader->GetDeviceCount(); ++i) {
        EXPECT_EQ(reader->IsIncomplete(i), HoldsDisplaysNeverReadWhole(path))
            << "entry " << i + 1 << " lacks:\n" << Missing(reader->GetDevice(i));
    }
}

std::vector<std::string> StoredFiles()
{
    std::vector<std::string> files;
    for (const char* folder : {"bulkread", "dsi"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(QUILVANE_TEST_DATA) + "/" + folder)) {
            if (entry.path().extension() == ".dsi")
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(TestData, StoredFile, ::testing::ValuesIn(StoredFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             const std::filesystem::path path(info.param);
                             return path.parent_path().filename().string() + "_" + path.stem().string();
                         });

// The faulty side of a save's read-back. Display 2 of a wall of two is saved with one kind of entry
// Load all would not load whole, alone: its device holds what a faulty path filed after the save's
// read (a picture mode of another input holding nothing, as a selection filed under the wrong
// input leaves it; a tiling no tiling command carries), or it was not read and the file's earlier
// entry for it, kept, lost a line's closing quote. The save names display 2 with what its entry
// lacks, saves display 1 whole, writes the file, and sends neither display anything after its
// read; the file's reader (Load all's) marks entry 2 alone.
struct UnloadableRow {
    std::string name;
    int modelType;
    SaveKind save;
    // Plants the fault into display 2's device after its read and returns what the save must name;
    // null: display 2 is not read, and the earlier entry is damaged instead.
    std::function<std::string(CDisplayDevice&)> plant;
};

void PrintTo(const UnloadableRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string GapsText(const EntryGaps& gaps)
{
    std::string text = "damage " + std::to_string(gaps.damage) + "\n";
    for (const UnfilledKey& key : gaps.keys) {
        for (const std::string& section : key.sections)
            text += section + "/";
        text += key.key + "\n";
    }
    return text;
}

std::string PlantEmptyPictureModeOfAnotherInput(CDisplayDevice& device)
{
    std::vector<int> inputs;
    device.ListInputCodes(inputs);
    const auto lock = device.Lock();
    const int shown = device.GetCurrentInput()->code;
    const int other = Other(inputs, shown);
    std::vector<int> modes;
    device.ListPictureModes(other, modes);
    device.SelectInput(other);
    device.SelectPictureMode(modes.back());
    device.SelectInput(shown);
    return std::string("PictureAdjustment{VideoInput=") + GetInputText(other) + "}/PictureSetting{PictureMode=" +
           GetPictureModeText(modes.back()) + "}";
}

std::string PlantTilingNoCommandCarries(CDisplayDevice& device)
{
    tagTilingInfo tiling = device.GetTilingInfo().value_or(tagTilingInfo{});
    tiling.enable = 1;
    tiling.hDisplays = 150;
    tiling.vDisplays = 1;
    tiling.position = 1;
    device.SetTilingInfo(&tiling);
    device.ApplyTilingInfoToHeldInputs(tiling);
    return "damage 1\n";
}

class UnloadableEntry : public SessionFixture, public ::testing::WithParamInterface<UnloadableRow> {};

TEST_P(UnloadableEntry, NamesItsDisplayWithWhatItLacksAndSendsNothing)
{
    const UnloadableRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.246.1", 2));
    for (size_t i = 0; i < 2; ++i) {
        UseDisplay(i);
        m_sessions.push_back(OpenDevice());
    }
    m_session = m_sessions.front();
    const WallSaveResult healthy = SaveWallOnto(row.save, m_path);
    ASSERT_EQ(healthy.result, 0);
    ASSERT_TRUE(healthy.notSaved.empty()) << Named(healthy);

    const bool everyInput = row.save == SaveKind::ExitEvery;
    if (row.save != SaveKind::SaveAll) {
        for (CDisplayDevice* session : m_sessions) {
            session->ClearAllSettings();
            session->ClearDeviceInfo();
        }
    }
    std::vector<SaveRead> reads;
    std::string expected = "damage 1\n";
    for (size_t i = 0; i < 2; ++i) {
        if (i == 1 && !row.plant) {
            reads.push_back(SaveRead::NotRead);
            continue;
        }
        ASSERT_EQ(ReadDisplayForSave(m_sessions[i], everyInput, [](double) {}), 1);
        reads.push_back(SaveRead::Whole);
    }
    if (row.plant) {
        expected = row.plant(*m_sessions[1]);
    } else {
        // The earlier entry of display 2 loses the closing quote of its first contrast.
        std::string file = ReadBytes(m_path);
        const size_t second = file.find("[DisplayInfo]", file.find("[DisplayInfo]") + 1);
        const size_t contrast = file.find("\r\nContrast=\"", second);
        ASSERT_NE(contrast, std::string::npos);
        file.erase(file.find("\"\r\n", contrast + 12), 1);
        WriteBytes(m_path, file);
    }
    std::vector<size_t> frames;
    for (size_t i = 0; i < 2; ++i)
        frames.push_back(m_wall->Display(i).Received().size());

    const WallSaveResult saved = SaveWallFile(m_path, m_sessions, reads, everyInput);
    ASSERT_EQ(saved.result, 0);
    EXPECT_TRUE(saved.written);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(m_wall->Display(i).Received().size(), frames[i]) << "display " << i + 1;
    EXPECT_EQ(saved.savedWhole, 1U);
    ASSERT_EQ(saved.notSaved.size(), 1U) << Named(saved);
    const WallSaveNote& note = saved.notSaved.front();
    EXPECT_EQ(note.display, 1U);
    EXPECT_EQ(note.read, static_cast<bool>(row.plant));
    EXPECT_NE(GapsText(note.entryGaps).find(expected), std::string::npos)
        << "expected " << expected << " in:\n" << GapsText(note.entryGaps);

    const std::unique_ptr<CDisplayDeviceDeserializer> reader = OpenReader(m_path);
    ASSERT_EQ(reader->Read(), 0);
    ASSERT_EQ(reader->GetDeviceCount(), 2);
    EXPECT_FALSE(reader->IsIncomplete(0)) << GapsText(reader->GetEntryGaps(0));
    EXPECT_TRUE(reader->IsIncomplete(1));
}

std::vector<UnloadableRow> UnloadableRows()
{
    std::vector<UnloadableRow> rows;
    for (const int type : {4, 1}) {
        const std::string model = "Type" + std::to_string(type);
        rows.push_back({model + "SaveAllPictureModeHoldingNothing", type, SaveKind::SaveAll,
                        PlantEmptyPictureModeOfAnotherInput});
        rows.push_back({model + "ExitCurrentPictureModeHoldingNothing", type, SaveKind::ExitCurrent,
                        PlantEmptyPictureModeOfAnotherInput});
        rows.push_back({model + "SaveAllTilingNoCommandCarries", type, SaveKind::SaveAll, PlantTilingNoCommandCarries});
        rows.push_back({model + "SaveAllEarlierEntryKeptCutShort", type, SaveKind::SaveAll, nullptr});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(ReadBack, UnloadableEntry, ::testing::ValuesIn(UnloadableRows()),
                         [](const ::testing::TestParamInfo<UnloadableRow>& info) { return info.param.name; });

}  // namespace
