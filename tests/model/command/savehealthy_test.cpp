// A save of a display that answers everything writes what the display holds. For each generation
// (model types 4, 10 and 1) and each save (Save all, which completes what the session's device
// holds; the exit save of the current inputs and the exit save of every input, which empty the
// device and read it again), the display is changed between two saves through the program's own
// commands, as a user changes it, or by a Load all of its own file or of another wall's; and every
// save follows every save with nothing changed between. The file held an every-input save of the
// display before. After the second save the display is saved whole, the file is what the same save
// writes into an empty file, every input's tiling in it is the one tiling the display has, and a
// Load all of that file changes nothing on the display. A wall of two saves both displays so.
// On models with multi input, each save of each mode is loaded back after the mode changed.
// Simulated displays on the loopback blocks 127.0.67.x, 127.0.17.x, 127.0.200.x and 127.0.241.x.

#include "tests/model/command/savetablesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicedeserializerorvel.h"
#include "model/displaydevicedeserializerpellar.h"
#include "model/multiinputinfo.h"
#include "model/tilinginfo.h"

// A multi-input setting as the file names it, for failure messages.
static void PrintTo(const MultiInputInfo& info, std::ostream* out)
{
    *out << "type " << info.type << " sound " << info.sound << " sources";
    for (const int source : info.sources)
        *out << ' ' << source;
}

namespace {

using namespace savetest;

enum class Change {
    Input,
    PictureMode,
    ColorTemperature,
    Gain,
    Contrast,
    TilingOn,
    TilingOff,
    TilingMatrix,
    Osd,
    EcoMode,
    Language,
    BackupInput,
    InputChangeMode,
    LocalDimming,
    InputThenGain,
    UnitReplaced,
    None,
    // The file saved with tiling 2x2 and contrast 77; then tiling off and contrast 50; then Load
    // all of the file, of the display's own or of another wall's display of the same model type.
    LoadOwn,
    LoadOther,
};

struct HealthyRow {
    std::string name;
    int modelType;
    SaveKind save;
    Change change;
    std::string address;  // the (first) display's own address
    // The save before the change, when it is another than the row's.
    std::optional<SaveKind> earlier = std::nullopt;
    size_t displays = 1;  // the wall's displays, from address on
    std::string other = {};  // the other wall's display of LoadOther
    // The device is told an input not known (code -1) before the first save, as the window tests'
    // registration of a display does on the first generation.
    bool unknownInput = false;
    // The load rows' values include a multi-input setting of this type, set in the layout dialog:
    // the four inputs' window (1), or that window switched off (0).
    std::optional<int> multiInput = std::nullopt;
    // The other wall's display differs from the display in every value it keeps for all inputs.
    bool otherDiffers = false;
};

// Values of a display that differ from a fresh one's in everything it keeps for all its inputs
// and in the picture it shows: the energy, set-up, language, power-on delay, geometry, sound,
// backup-input and tiling values of the second generation, with the aspect and the picture values
// of the input and mode shown; the locks, backlight, video values, zoom, sound, screen position
// and initial input of the first.
void DifferInEveryValue(CSimDisplay& display)
{
    if (display.UsesBinaryFrames()) {
        display.UpdateState([](SimDisplayState& s) {
            for (const auto& [key, bytes] : std::initializer_list<std::pair<const char*, std::string>>{
                     {"bin:1C", {char{2}}},
                     {"bin:30", {char{60}}},
                     {"bin:32", {char{40}, char{60}, char{70}, char{30}, char{45}}},
                     {"bin:3A", {char{2}}},
                     {"bin:42", {char{30}, char{70}}},
                     {"bin:44", {char{20}}},
                     {"bin:58", {char{40}}},
                     {"bin:5A", {char{60}}},
                     {"bin:5C", {char{1}}}})
                s.values[key] = bytes;
        });
        return;
    }
    display.UpdateState([](SimDisplayState& s) {
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"QSU:ECS", "0"},       {"QSU:AOF", "1"},   {"QSU:D1H", "1"},   {"QSU:D2H", "1"},   {"QSU:D3H", "1"},
                 {"QSU:D1C", "1"},       {"QSU:D1L", "1"},   {"QSU:D1V", "1"},   {"QSU:D2V", "1"},   {"QSU:DPM", "1"},
                 {"QSU:D1P", "1"},       {"QSU:D1S", "1"},   {"QSU:ECO", "1"},   {"QSU:ESM", "1"},   {"QSU:LNG", "FRA"},
                 {"QSU:VKO", "ALL"},     {"QSU:DYR", "RGB"}, {"QSU:PCM", "1"},   {"QSU:ALS", "2"},   {"QSP:POD", "05"},
                 {"QGE:HPO", "0020"},    {"QGE:VPO", "0005"}, {"QGE:CLK", "10"}, {"QGE:DBD", "1"},   {"QGE:OVS", "1"},
                 {"QAM", "1"},           {"QBI:MODE", "QIC"}, {"QBI:QIC", "DV1HM11"}, {"QBI:CHM", "2"},
                 {"QDC:FCT", "2"},       {"QDC:RVS", "1"},   {"QAS", "ZOOM"},    {"QSG:DBC", "0"},   {"QPC:BLT", "040"},
                 {"QPC:BLK", "045"},     {"QPC:COL", "055"}, {"QPC:TIN", "048"}, {"QPC:SHP", "060"}, {"QPC:DCO", "05"},
                 {"QWB:GMM", "24"},      {"QPC:GRS", "0"},   {"QPC:SHE", "2"}})
            s.values[key] = value;
    });
}

void PrintTo(const HealthyRow& row, std::ostream* out)
{
    *out << row.name;
}

class HealthySave : public SessionFixture, public ::testing::WithParamInterface<HealthyRow> {
protected:
    // The picture page: the colour temperature, or a gain of the one shown.
    void ChangeColorTemperature()
    {
        ASSERT_GE(GetCacheManager().ReadAllSettings(m_session, 0), 0);
        const std::optional<int> held = m_session->GetColorTemperature();
        ASSERT_TRUE(held);
        std::vector<int> codes;
        m_session->ListColorTemperatures(codes);
        auto edit = EditCopy(*m_session);
        edit->SetColorTemperature(Other(codes, *held));
        Transfer(*m_session, *edit);
    }
    void ChangeGain()
    {
        ASSERT_GE(GetCacheManager().ReadAllSettings(m_session, 0), 0);
        const std::optional<int> held = m_session->GetColorTemperature();
        const std::optional<int> gain = m_session->GetGainR();
        ASSERT_TRUE(held && gain);
        auto edit = EditCopy(*m_session);
        edit->SetColorTemperature(*held);
        edit->SetGainR(*gain > 100 ? *gain - 21 : *gain + 21);
        Transfer(*m_session, *edit);
    }
    // The other-settings page of the second generation.
    void ChangeOther(const std::function<void(CPellarDisplayDevice&, const CPellarDisplayDevice&)>& change)
    {
        ASSERT_GE(GetCacheManager().ReadAllSettings(m_session, 0), 0);
        auto* held = dynamic_cast<CPellarDisplayDevice*>(m_session);
        ASSERT_NE(held, nullptr);
        auto edit = EditCopy(*m_session);
        change(dynamic_cast<CPellarDisplayDevice&>(*edit), *held);
        Transfer(*m_session, *edit);
    }

    // The remote-control page switches the on-screen display on, the picture page off.
    void SwitchOsd()
    {
        ASSERT_GE(GetCacheManager().ReadAllSettings(m_session, 0), 0);
        auto& held = dynamic_cast<CPellarDisplayDevice&>(*m_session);
        const int to = held.GetOnScreenDisplay().value_or(1) == 1 ? 0 : 1;
        ASSERT_GE(theDisplayCommandControlPellar.SetOnScreenDisplay(m_session, to), 0);
        const auto lock = held.Lock();
        held.SetOnScreenDisplay(to);
    }

    // Another unit of the same model takes the display's place: same address, another serial
    // code, its own values. The program connects to it anew.
    void ReplaceUnit(const HealthyRow& row)
    {
        m_session->Close();
        m_wall.reset();
        ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address));
        m_wall->Display(0).UpdateState([](SimDisplayState& s) {
            s.values["bin:serial"] = "SIM000000000777";
            s.values["QSN"] = "87654321";
            s.values["QPC:CON"] = "062";
            s.values["bin:32"] = std::string{char{50}, char{50}, char{62}, char{20}, char{50}};
        });
        m_session = OpenDevice();
        m_sessions = {m_session};
    }

    // What the file of the load rows was saved with, and what the user set after: with multi
    // input, the four inputs' window from the first input on with the upper left's sound (then
    // switched off, for type 0), then from the third input on with the lower right's sound, in a
    // picture in picture at the upper right (in the four inputs' window, for type 0: the window
    // switched off keeps the sub-windows of the mode it was in, which the panel holds all four
    // of only for this mode).
    void SetLoadedValues()
    {
        ASSERT_NO_FATAL_FAILURE(SetTiling(1, 2, 2, 1));
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(77));
        if (GetParam().multiInput) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(1, 0, 1));
        }
        if (GetParam().multiInput == 0) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(0, 0, 1));
        }
    }
    void SetLaterValues()
    {
        ASSERT_NO_FATAL_FAILURE(SetTiling(0, 1, 1, 1));
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(50));
        if (GetParam().multiInput) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(GetParam().multiInput == 0 ? 1 : 3, 2, 4));
        }
    }

    // Another wall's display of the model type, given the loaded values and saved alone (Save
    // all) into a file of its own; the file's path.
    std::string SaveOtherWall(const HealthyRow& row)
    {
        SimWallStart start;
        start.modelType = row.modelType;
        start.firstAddress = row.other;
        std::string error;
        m_otherWall = StartSimDisplayWall(start, error);
        EXPECT_NE(m_otherWall, nullptr) << error;
        if (m_otherWall == nullptr)
            return {};
        m_settings.SetLan(row.other, m_otherWall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        if (row.otherDiffers)
            DifferInEveryValue(m_otherWall->Display(0));
        CDisplayDevice* const own = m_session;
        m_session = OpenDevice();
        UseDisplay(0);
        SetLoadedValues();
        const std::string path = m_path + ".other.dsi";
        const WallSaveResult saved = ReadAndSave(m_session, false, path);
        EXPECT_EQ(saved.savedWhole, 1U) << Named(saved);
        m_session->Close();
        m_session = own;
        return path;
    }

    void Apply(const HealthyRow& row)
    {
        switch (row.change) {
        case Change::Input: return SwitchInput();
        case Change::PictureMode: return SwitchPictureMode();
        case Change::ColorTemperature: return ChangeColorTemperature();
        case Change::Gain: return ChangeGain();
        case Change::Contrast: return ChangeContrast();
        case Change::TilingOn:
        case Change::TilingMatrix: return SetTiling(1, 2, 2, row.change == Change::TilingOn ? 1 : 3);
        case Change::TilingOff: return SetTiling(0, 2, 2, 1);
        case Change::Osd: return SwitchOsd();
        case Change::EcoMode:
            return ChangeOther([](CPellarDisplayDevice& edit, const CPellarDisplayDevice& held) {
                edit.SetEcoMode(held.GetEcoMode().value_or(1) == 1 ? 0 : 1);
            });
        case Change::Language:
            return ChangeOther([](CPellarDisplayDevice& edit, const CPellarDisplayDevice& held) {
                edit.SetOsdLanguage(held.GetOsdLanguage() && EnumCode(*held.GetOsdLanguage()) == 3 ? 4 : 3);
            });
        case Change::BackupInput:
            return ChangeOther([](CPellarDisplayDevice& edit, const CPellarDisplayDevice& held) {
                const int mode = held.GetInputChangeMode() ? EnumCode(*held.GetInputChangeMode()) : 1;
                edit.SetInputChangeMode(mode == 0 ? 1 : mode);
                edit.SetPrimaryBackupInput(held.GetPrimaryBackupInput() && EnumCode(*held.GetPrimaryBackupInput()) == 2 ? 3 : 2);
            });
        case Change::InputChangeMode:
            return ChangeOther([](CPellarDisplayDevice& edit, const CPellarDisplayDevice& held) {
                const int mode = held.GetInputChangeMode() ? EnumCode(*held.GetInputChangeMode()) : 0;
                edit.SetInputChangeMode(mode == 1 ? 2 : 1);
            });
        case Change::LocalDimming: {
            const std::optional<int> held = m_session->GetLocalDimmingState();
            ASSERT_GE(theDisplayCommandControlPellar.SetLocalDimming(m_session, held.value_or(0) != 0 ? 0 : 1), 0);
            return;
        }
        case Change::InputThenGain:
            SwitchInput();
            return ChangeGain();
        case Change::UnitReplaced: return ReplaceUnit(row);
        case Change::None: return;
        case Change::LoadOwn:
            ASSERT_NO_FATAL_FAILURE(SetLaterValues());
            return LoadAll(m_path);
        case Change::LoadOther: {
            const std::string other = SaveOtherWall(row);
            ASSERT_FALSE(other.empty());
            ASSERT_NO_FATAL_FAILURE(SetLaterValues());
            LoadAll(other);
            std::remove(other.c_str());
            return;
        }
        }
    }

    // The change of the row on every display of the wall.
    void ApplyToWall(const HealthyRow& row)
    {
        // A copy: a unit replaced is a new device.
        const std::vector<CDisplayDevice*> sessions = m_sessions;
        for (CDisplayDevice* session : sessions) {
            m_session = session;
            ASSERT_NO_FATAL_FAILURE(Apply(row));
        }
        m_session = m_sessions.front();
    }

    std::unique_ptr<CSimDisplayWall> m_otherWall;
};

// How many input sections of a file do not name their input (as their first line).
int UnnamedInputs(const std::string& file)
{
    static const std::string kInput = "[PictureAdjustment]\r\n";
    int count = 0;
    for (size_t at = file.find(kInput); at != std::string::npos; at = file.find(kInput, at + 1))
        count += file.compare(at + kInput.size(), 11, "VideoInput=") != 0 ? 1 : 0;
    return count;
}

// The [Tiling] sections of each entry of a file that differ from the entry's first one.
std::string DifferentTilings(const std::string& file)
{
    std::string text;
    for (size_t at = file.find("[DisplayInfo]"); at != std::string::npos; at = file.find("[DisplayInfo]", at + 1)) {
        const std::string entry = file.substr(at, file.find("[/DisplayInfo]", at) - at);
        std::string first;
        for (size_t open = entry.find("[Tiling]"); open != std::string::npos; open = entry.find("[Tiling]", open + 1)) {
            const std::string tiling = entry.substr(open, entry.find("[/Tiling]", open) - open);
            if (first.empty())
                first = tiling;
            else if (tiling != first)
                text += tiling + "differs from\n" + first;
        }
    }
    return text;
}

// The [MultiInput] sections of a file, in order.
std::vector<std::string> MultiInputSections(const std::string& file)
{
    std::vector<std::string> sections;
    for (size_t at = file.find("[MultiInput]"); at != std::string::npos; at = file.find("[MultiInput]", at + 1))
        sections.push_back(file.substr(at, file.find("[/MultiInput]", at) - at));
    return sections;
}

// The [MultiInput] section the writer writes for a setting.
std::string MultiInputSection(const MultiInputInfo& info)
{
    const auto line = [](const std::string& key, int value) {
        return key + "=\"" + std::to_string(value) + "\"\r\n";
    };
    std::string text = "[MultiInput]\r\n" + line("MultiInputType", info.type) + line("MultiInputSound", info.sound);
    for (size_t i = 0; i < info.sources.size(); ++i)
        text += line("MultiInputSource" + std::to_string(i), info.sources[i]);
    return text;
}

TEST_P(HealthySave, SavesTheDisplayWholeAsItStandsAndLoadAllChangesNothing)
{
    const HealthyRow row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address, row.displays));
    for (size_t i = 0; i < row.displays; ++i) {
        UseDisplay(i);
        m_sessions.push_back(OpenDevice());
    }
    UseDisplay(0);
    m_session = m_sessions.front();
    for (CDisplayDevice* session : m_sessions) {
        m_session = session;
        // The tiling is switched on before it is switched off or its matrix changed.
        if (row.change == Change::TilingOff || row.change == Change::TilingMatrix) {
            ASSERT_NO_FATAL_FAILURE(SetTiling(1, 2, 2, 1));
        }
        if (row.change == Change::LoadOwn) {
            ASSERT_NO_FATAL_FAILURE(SetLoadedValues());
        }

    }
    m_session = m_sessions.front();

    // The file holds every input, as an earlier session's exit save left it; then the row's save
    // of the display as it stands.
    {
        std::vector<CDisplayDevice*> fresh;
        for (size_t i = 0; i < row.displays; ++i) {
            UseDisplay(i);
            fresh.push_back(OpenDevice());
        }
        UseDisplay(0);
        const WallSaveResult every = ReadAndSave(fresh, true, m_path);
        ASSERT_EQ(every.savedWhole, row.displays) << Named(every);
        for (CDisplayDevice* device : fresh)
            device->Close();
    }
    for (CDisplayDevice* session : m_sessions) {
        session->ClearAllSettings();
        session->ClearDeviceInfo();
        if (row.unknownInput)
            session->SelectInput(-1);
    }
    const WallSaveResult first = SaveWallOnto(row.earlier.value_or(row.save), m_path);
    EXPECT_EQ(first.savedWhole, row.displays) << Named(first);
    EXPECT_TRUE(first.notSaved.empty()) << Named(first);
    EXPECT_EQ(UnnamedInputs(ReadBytes(m_path)), 0);

    ASSERT_NO_FATAL_FAILURE(ApplyToWall(row));

    const WallSaveResult second = SaveWallOnto(row.save, m_path);
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(second.savedWhole, row.displays) << Named(second);
    EXPECT_TRUE(second.notSaved.empty()) << Named(second);
    EXPECT_EQ(second.otherUnits.size(), row.change == Change::UnitReplaced ? 1U : 0U);
    const std::string saved = ReadBytes(m_path);
    if (std::getenv("HEALTHY_DUMP") != nullptr)
        WriteBytes(std::string(std::getenv("HEALTHY_DUMP")) + "/" + row.name + ".dsi", saved);
    // The display has one tiling, which every input's record holds.
    EXPECT_EQ(DifferentTilings(saved), "");
    EXPECT_EQ(UnnamedInputs(saved), 0);
    // Each entry's multi-input setting is what the display reports, the loaded one.
    if (row.multiInput) {
        const std::vector<std::string> multiInputs = MultiInputSections(saved);
        ASSERT_EQ(multiInputs.size(), row.displays) << saved;
        for (size_t i = 0; i < row.displays; ++i) {
            MultiInputInfo held;
            ASSERT_GE(theDisplayCommandControlPellar.GetMultiInput(m_sessions[i], &held), 0);
            EXPECT_EQ(held.type, *row.multiInput);
            EXPECT_EQ(multiInputs[i], MultiInputSection(held)) << "display " << i + 1;
        }
    }

    // The same save of the display as it stands, into an empty file.
    const std::string empty = m_path + ".empty.dsi";
    const WallSaveResult alone = SaveWallOnto(row.save, empty);
    ASSERT_EQ(alone.savedWhole, row.displays) << Named(alone);
    EXPECT_EQ(saved, ReadBytes(empty)) << "lost:\n"
                                       << Lost(Values(OnlyEntry(ReadBytes(empty))), saved) << "added:\n"
                                       << Lost(Values(OnlyEntry(saved)), ReadBytes(empty));
    std::remove(empty.c_str());

    // Load all of the file puts back what the displays hold.
    ExpectLoadAllChangesNothing(m_path);
}

std::vector<HealthyRow> Rows()
{
    struct Named {
        const char* name;
        Change change;
        bool secondOnly;
    };
    static const Named kChanges[] = {
        {"Input", Change::Input, false},
        {"PictureMode", Change::PictureMode, false},
        {"ColorTemperature", Change::ColorTemperature, false},
        {"Gain", Change::Gain, false},
        {"Contrast", Change::Contrast, false},
        {"TilingOn", Change::TilingOn, false},
        {"TilingOff", Change::TilingOff, false},
        {"TilingMatrix", Change::TilingMatrix, false},
        {"Osd", Change::Osd, true},
        {"EcoMode", Change::EcoMode, true},
        {"Language", Change::Language, true},
        {"BackupInput", Change::BackupInput, true},
        {"InputChangeMode", Change::InputChangeMode, true},
        {"LocalDimming", Change::LocalDimming, true},
        {"InputThenGain", Change::InputThenGain, false},
        {"UnitReplaced", Change::UnitReplaced, false},
    };
    static const std::pair<const char*, SaveKind> kSaves[] = {
        {"SaveAll", SaveKind::SaveAll}, {"ExitCurrent", SaveKind::ExitCurrent}, {"ExitEvery", SaveKind::ExitEvery}};
    std::vector<HealthyRow> rows;
    int address = 1;
    const auto old = [&address] { return "127.0.67." + std::to_string(address++); };
    for (const int type : {4, 10, 1}) {
        for (const auto& [saveName, save] : kSaves) {
            for (const Named& change : kChanges) {
                if (change.secondOnly && type == 1)
                    continue;
                rows.push_back(HealthyRow{"Type" + std::to_string(type) + saveName + change.name, type, save,
                                          change.change, old()});
            }
        }
    }
    // A save of every input onto a file of the current inputs, and the other way round, after the
    // input was switched.
    for (const int type : {4, 10, 1}) {
        rows.push_back(HealthyRow{"Type" + std::to_string(type) + "ExitEveryAfterSaveAllInput", type, SaveKind::ExitEvery,
                                  Change::Input, old(), SaveKind::SaveAll});
        rows.push_back(HealthyRow{"Type" + std::to_string(type) + "SaveAllAfterExitEveryInput", type, SaveKind::SaveAll,
                                  Change::Input, old(), SaveKind::ExitEvery});
    }
    // The rows below are on the block 127.0.17.x on.
    int next = 17 * 256 + 1;
    const auto fresh = [&next](size_t count = 1) {
        if (next % 256 + static_cast<int>(count) > 255)
            next = (next / 256 + 1) * 256 + 1;
        const std::string text = "127.0." + std::to_string(next / 256) + "." + std::to_string(next % 256);
        next += static_cast<int>(count);
        return text;
    };
    for (const int type : {4, 10, 1}) {
        const std::string name = "Type" + std::to_string(type);
        // Each save after each save, nothing changed between.
        for (const auto& [earlierName, earlier] : kSaves) {
            for (const auto& [saveName, save] : kSaves)
                rows.push_back(HealthyRow{name + saveName + "After" + earlierName, type, save, Change::None, fresh(),
                                          earlier});
        }
        // Each save after a Load all of the display's own file and of another wall's file.
        for (const auto& [saveName, save] : kSaves) {
            rows.push_back(HealthyRow{name + saveName + "AfterLoadAllOwn", type, save, Change::LoadOwn, fresh()});
            const std::string address = fresh();
            rows.push_back(
                HealthyRow{name + saveName + "AfterLoadAllOther", type, save, Change::LoadOther, address, {}, 1, fresh()});
        }
        // Save all, then every input, of a device told an input not known.
        rows.push_back(HealthyRow{name + "ExitEveryAfterSaveAllOfAnInputNotKnown", type, SaveKind::ExitEvery,
                                  Change::None, fresh(), SaveKind::SaveAll, 1, {}, true});
        // A wall of two: the second display is not the one a window shows.
        rows.push_back(
            HealthyRow{name + "WallOfTwoSaveAllAfterLoadAllOwn", type, SaveKind::SaveAll, Change::LoadOwn, fresh(2), {}, 2});
        // The layout dialog's tiling onto a device that holds every input.
        rows.push_back(HealthyRow{name + "SaveAllAfterExitEveryTilingMatrix", type, SaveKind::SaveAll, Change::TilingMatrix,
                                  fresh(), SaveKind::ExitEvery});
    }
    // The rows below are on the block 127.0.200.x.
    int own = 200 * 256 + 1;
    const auto block = [&own](size_t count = 1) {
        const std::string text = "127.0." + std::to_string(own / 256) + "." + std::to_string(own % 256);
        own += static_cast<int>(count);
        return text;
    };
    // Save all after a Load all of another wall's display that differs in every value the
    // display keeps for all its inputs and in the picture it shows: what each sent record set is
    // filed where the writer takes it, or the file would put the display's earlier value back.
    for (const int type : {4, 10, 20, 24, 13, 29, 1, 33}) {
        const std::string address = block();
        rows.push_back(HealthyRow{"Type" + std::to_string(type) + "SaveAllAfterLoadAllOfAnotherInEveryValue", type,
                                  SaveKind::SaveAll, Change::LoadOther, address, SaveKind::SaveAll, 1, block(), false,
                                  {}, true});
    }
    // Models with multi input: Save all after a Load all of the display's own file or of another
    // wall's, with a multi-input setting among the loaded values; the session knew the setting
    // at the earlier Save all.
    for (const int type : {24, 21}) {
        for (const int loaded : {1, 0}) {
            const std::string name = "Type" + std::to_string(type) + (loaded == 1 ? "MultiInput" : "MultiInputOff");
            for (const size_t displays : {size_t{1}, size_t{2}}) {
                const std::string wall = displays == 1 ? "" : "WallOfTwo";
                rows.push_back(HealthyRow{name + wall + "SaveAllAfterLoadAllOwn", type, SaveKind::SaveAll,
                                          Change::LoadOwn, block(displays), SaveKind::SaveAll, displays, {}, false,
                                          loaded});
                const std::string address = block(displays);
                rows.push_back(HealthyRow{name + wall + "SaveAllAfterLoadAllOther", type, SaveKind::SaveAll,
                                          Change::LoadOther, address, SaveKind::SaveAll, displays, block(), false,
                                          loaded});
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Healthy, HealthySave, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<HealthyRow>& info) { return info.param.name; });

// The multi-input setting a save finds on the display, in a session that never opened the layout
// dialog, is the one a later Load all of the file puts back: the rows' multiInput is the type the
// user set (1 four inputs, 3 picture in picture at the upper right, 6 picture by picture, 0 the
// four inputs switched off), always from four sub-windows as the page offers them.
class MultiInputSave : public HealthySave {
protected:
    // A session of its own: a device connected anew, knowing nothing of the display.
    CDisplayDevice* NewSession()
    {
        if (m_session != nullptr)
            m_session->Close();
        m_session = OpenDevice();
        m_sessions = {m_session};
        return m_session;
    }

    // The display's multi-input setting, asked by a device of its own.
    MultiInputInfo Asked()
    {
        CDisplayDevice* asking = OpenDevice();
        MultiInputInfo info;
        EXPECT_GE(theDisplayCommandControlPellar.GetMultiInput(asking, &info), 0);
        asking->Close();
        return info;
    }
};

TEST_P(MultiInputSave, TheSavedModeIsWhatLoadAllPutsBack)
{
    const HealthyRow row = GetParam();
    const int saved = *row.multiInput;
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address));

    // One session sets the mode in the layout dialog's multi-input page.
    NewSession();
    ASSERT_NO_FATAL_FAILURE(SetMultiInput(saved == 0 ? 1 : saved, 0, 1));
    if (saved == 0) {
        ASSERT_NO_FATAL_FAILURE(SetMultiInput(0, 1, 2));
    }
    const MultiInputInfo shown = Asked();
    ASSERT_EQ(shown.type, saved);

    // The next saves it, without opening the layout dialog.
    NewSession();
    const WallSaveResult first = SaveWallOnto(row.save, m_path);
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(first.savedWhole, 1U) << Named(first);
    EXPECT_TRUE(first.notSaved.empty()) << Named(first);
    const std::string file = ReadBytes(m_path);
    EXPECT_EQ(MultiInputSections(file), std::vector<std::string>{MultiInputSection(shown)}) << file;

    // The one after that changes the mode or switches it off, then loads the file. A mode
    // switched off is saved with its sub-windows but not which mode it was: the file can switch
    // the display off, not choose the sub-windows of the mode it switches off, so that row
    // switches the same mode on again.
    NewSession();
    switch (saved) {
    case 1: ASSERT_NO_FATAL_FAILURE(SetMultiInput(0, 0, 0)); break;
    case 3: ASSERT_NO_FATAL_FAILURE(SetMultiInput(7, 2, 4)); break;
    case 6: ASSERT_NO_FATAL_FAILURE(SetMultiInput(0, 0, 0)); break;
    default: ASSERT_NO_FATAL_FAILURE(SetMultiInput(1, 0, 1)); break;
    }
    ASSERT_NE(Asked(), shown);
    ASSERT_NO_FATAL_FAILURE(LoadAll(m_path));
    EXPECT_EQ(Asked(), shown);
    const auto* held = dynamic_cast<CPellarDisplayDevice*>(m_session);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetMultiInputInfo(), shown);

    // Its Save all names nobody and writes the same file. (After a save of every input, Save all
    // files the position settings under the input shown: the same save of every input does.)
    const WallSaveResult again = SaveWallOnto(SaveKind::SaveAll, m_path);
    ASSERT_EQ(again.result, 0);
    EXPECT_EQ(again.savedWhole, 1U) << Named(again);
    EXPECT_TRUE(again.notSaved.empty()) << Named(again);
    EXPECT_EQ(MultiInputSections(ReadBytes(m_path)), MultiInputSections(file));
    if (row.save == SaveKind::ExitEvery) {
        const WallSaveResult every = SaveWallOnto(SaveKind::ExitEvery, m_path);
        EXPECT_TRUE(every.notSaved.empty()) << Named(every);
    }
    EXPECT_EQ(ReadBytes(m_path), file) << "lost:\n"
                                       << Lost(Values(OnlyEntry(file)), ReadBytes(m_path)) << "added:\n"
                                       << Lost(Values(OnlyEntry(ReadBytes(m_path))), file);
}

// Earlier versions saved a picture in picture chosen in the layout dialog with the four
// sub-windows the page shows; the display has two. A save onto such a file names nobody and
// writes what it writes into an empty file.
TEST_F(MultiInputSave, AnEarlierPictureInPictureOfFourSubWindowsNamesNobody)
{
    for (const int type : {24, 21}) {
        SCOPED_TRACE(type);
        const ScopedModelType model(type);
        ASSERT_NO_FATAL_FAILURE(StartDisplay(type, type == 24 ? "127.0.241.30" : "127.0.241.31"));
        NewSession();
        ASSERT_NO_FATAL_FAILURE(SetMultiInput(3, 0, 1));
        ASSERT_EQ(SaveWallOnto(SaveKind::SaveAll, m_path).savedWhole, 1U);
        const std::string whole = ReadBytes(m_path);
        std::string earlier = whole;
        const size_t at = earlier.find("MultiInputSource1=");
        ASSERT_NE(at, std::string::npos) << earlier;
        const size_t line = earlier.find("\r\n", at) + 2;
        earlier.insert(line, "MultiInputSource2=\"" + std::to_string(Asked().sources[0]) +
                                 "\"\r\nMultiInputSource3=\"" + std::to_string(Asked().sources[1]) + "\"\r\n");
        WriteBytes(m_path, earlier);

        const WallSaveResult again = SaveWallOnto(SaveKind::SaveAll, m_path);
        EXPECT_EQ(again.savedWhole, 1U) << Named(again);
        EXPECT_TRUE(again.notSaved.empty()) << Named(again);
        EXPECT_EQ(ReadBytes(m_path), whole);
        m_session->Close();
        m_session = nullptr;
        m_wall.reset();
    }
}

std::vector<HealthyRow> MultiInputRows()
{
    static const std::pair<const char*, int> kModes[] = {
        {"FourInputs", 1}, {"PictureInPicture", 3}, {"PictureByPicture", 6}, {"Off", 0}};
    static const std::pair<const char*, SaveKind> kSaves[] = {
        {"SaveAll", SaveKind::SaveAll}, {"ExitCurrent", SaveKind::ExitCurrent}, {"ExitEvery", SaveKind::ExitEvery}};
    std::vector<HealthyRow> rows;
    int address = 1;
    for (const int type : {21, 24}) {
        for (const auto& [modeName, mode] : kModes) {
            for (const auto& [saveName, save] : kSaves) {
                HealthyRow row{"Type" + std::to_string(type) + modeName + saveName, type, save, Change::None,
                               "127.0.241." + std::to_string(address++)};
                row.multiInput = mode;
                rows.push_back(row);
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Healthy, MultiInputSave, ::testing::ValuesIn(MultiInputRows()),
                         [](const ::testing::TestParamInfo<HealthyRow>& info) { return info.param.name; });

}  // namespace

namespace {

using namespace savetest;

class StoredFileSave : public SaveFixture, public ::testing::WithParamInterface<int> {};

// An earlier save wrote an input section for an input not known, holding only the tiling. Such a
// file still loads, and a save of every input onto it names no display and writes what it writes
// into an empty file. Simulated displays on 127.0.19.x.
TEST_P(StoredFileSave, AnInputSectionWithoutItsInputInAnEarlierEntryNamesNoDisplay)
{
    const int type = GetParam();
    const ScopedModelType model(type);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(type, "127.0.19." + std::to_string(type)));
    const WallSaveResult all = Save(false);
    ASSERT_EQ(all.savedWhole, 1U) << Named(all);
    std::string file = ReadBytes(m_path);
    const std::string inputs = "[PictureAdjustments]\r\n";
    const size_t at = file.find(inputs);
    const size_t tiling = file.find("[Tiling]\r\n");
    const size_t end = file.find("[/Tiling]\r\n", tiling);
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    file.insert(at + inputs.size(),
                "[PictureAdjustment]\r\n" + file.substr(tiling, end + 11 - tiling) + "[/PictureAdjustment]\r\n");
    WriteBytes(m_path, file);

    const std::unique_ptr<CDisplayDeviceDeserializer> reader = OpenReader(m_path);
    EXPECT_GE(reader->Read(), 0);
    ASSERT_EQ(reader->GetDeviceCount(), 1);
    EXPECT_FALSE(reader->IsIncomplete(0));

    const WallSaveResult every = Save(true);
    EXPECT_EQ(every.savedWhole, 1U) << Named(every);
    EXPECT_TRUE(every.notSaved.empty()) << Named(every);
    const std::string saved = ReadBytes(m_path);
    const std::string stored = m_path;
    m_path += ".empty.dsi";
    ASSERT_EQ(Save(true).savedWhole, 1U);
    EXPECT_EQ(saved, ReadBytes(m_path));
    std::remove(m_path.c_str());
    m_path = stored;
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredFileSave, ::testing::Values(1, 4, 10),
                         [](const ::testing::TestParamInfo<int>& info) { return "Type" + std::to_string(info.param); });

}  // namespace

namespace {

using namespace savetest;

class FirstGenerationLoadAll : public SaveFixture {};

// The frames but the tiling sets.
std::vector<std::vector<uint8_t>> WithoutTilingFrames(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<std::vector<uint8_t>> kept;
    for (const auto& frame : frames) {
        SimBinaryRequest request;
        if (!SimParseBinaryRequest(frame, request) || request.code != kBinarySetTiling)
            kept.push_back(frame);
    }
    return kept;
}

// Load all of a saved wall of three model-type 1 displays (every input; simulated displays on
// 127.0.203.x), each damage alone in the first, the middle and the last entry: the entry that lost
// a key, a section or a value's check names its display, and no other; a note, a comment and an
// unknown key name no display. Every display not named gets, over its own link, exactly the
// requests the undamaged file sends it.
TEST_F(FirstGenerationLoadAll, AnEntryThatLostSomethingNamesItsDisplayAndEveryOtherGetsWhatTheCleanFileSends)
{
    const ScopedModelType model(1);
    constexpr size_t kDisplays = 3;
    ASSERT_NO_FATAL_FAILURE(StartDisplay(1, "127.0.203.1", kDisplays));
    std::vector<CDisplayDevice*> sessions;
    for (size_t d = 0; d < kDisplays; ++d) {
        UseDisplay(d);
        sessions.push_back(OpenDevice());
    }
    const WallSaveResult saved = ReadAndSave(sessions, true, m_path);
    ASSERT_EQ(saved.savedWhole, kDisplays) << Named(saved);
    const std::string clean = ReadBytes(m_path);
    std::vector<size_t> begins;
    for (size_t at = clean.find("[DisplayInfo]"); at != std::string::npos; at = clean.find("[DisplayInfo]", at + 1))
        begins.push_back(at);
    ASSERT_EQ(begins.size(), kDisplays);

    // Which displays the file names, and what each display not named received from its load.
    struct Loaded {
        std::vector<bool> named;
        std::vector<std::vector<std::vector<uint8_t>>> received;
    };
    const std::string path = m_path + ".load.dsi";
    const auto load = [&](const std::string& text) {
        WriteBytes(path, text);
        const std::unique_ptr<CDisplayDeviceDeserializer> reader = OpenReader(path);
        Loaded loaded;
        EXPECT_EQ(reader->Read(), 0);
        EXPECT_EQ(reader->GetDeviceCount(), static_cast<int>(kDisplays));
        for (size_t d = 0; d < kDisplays && static_cast<int>(d) < reader->GetDeviceCount(); ++d) {
            loaded.named.push_back(reader->IsIncomplete(static_cast<int>(d)));
            m_wall->Display(d).ClearReceived();
            if (!loaded.named.back()) {
                CommandInfoList list;
                EXPECT_GE(sessions[d]->GetCommandControl()->AppendLayoutCommands(
                              sessions[d], reader->GetDevice(static_cast<int>(d)), list),
                          0);
                SendRecords(*sessions[d], list);
            }
            loaded.received.push_back(m_wall->Display(d).Received());
        }
        std::remove(path.c_str());
        return loaded;
    };
    const Loaded reference = load(clean);
    ASSERT_EQ(reference.named, std::vector<bool>(kDisplays, false));
    for (size_t d = 0; d < kDisplays; ++d) {
        ASSERT_GT(reference.received[d].size(), 100U) << d;
    }

    // The first `from` of entry e replaced by `to`; a section of it taken out whole.
    const auto replaced = [&](size_t e, const std::string& from, const std::string& to) {
        std::string text = clean;
        const size_t at = text.find(from, begins[e]);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const auto without = [&](size_t e, const std::string& name) {
        std::string text = clean;
        const size_t open = text.find("[" + name + "]\r\n", begins[e]);
        const size_t close = text.find("[/" + name + "]\r\n", open);
        EXPECT_NE(close, std::string::npos) << name;
        return close == std::string::npos ? text : text.erase(open, close + name.size() + 5 - open);
    };
    struct Row {
        const char* name;
        std::function<std::string(size_t e)> damage;
        bool names;
        bool tilingUnseen = false;  // the damaged entry's display gets no tiling frame, and no other change
    };
    const Row rows[] = {
        {"a cut value", [&](size_t e) { return replaced(e, "ZoomMode=\"FULL\"", "ZoomMode=\"FU"); }, true},
        {"a key line lost", [&](size_t e) { return replaced(e, "\r\nContrast=\"50\"", ""); }, true},
        {"a tiling key line lost", [&](size_t e) { return replaced(e, "\r\nPosition=\"0\"", ""); }, true},
        // An entry without its one tiling section is one the writer writes whole (the display's
        // tiling read, but filed under no input, as a bulk read leaves it): its display gets all
        // the clean file sends it but the tiling.
        {"the tiling section lost", [&](size_t e) { return without(e, "Tiling"); }, false, true},
        {"a sound section lost", [&](size_t e) { return without(e, "SoundSetting"); }, true},
        {"a value failing its check", [&](size_t e) { return replaced(e, "InitialInput=\"HDMI\"", "InitialInput=\"HDMX\""); },
         true},
        {"a plain note line",
         [&](size_t e) { return replaced(e, "[PictureSetting]\r\n", "note by hand\r\n[PictureSetting]\r\n"); }, false},
        {"a Latin-1 comment", [&](size_t e) { return replaced(e, "[Tiling]\r\n", "[Tiling]\r\n; B\xFCro\r\n"); }, false},
        {"a UTF-8 comment",
         [&](size_t e) { return replaced(e, "[SoundSetting]\r\n", "[SoundSetting]\r\n# B\xC3\xBCro \xE2\x82\xAC\r\n"); },
         false},
        {"an unknown key",
         [&](size_t e) { return replaced(e, "[PictureSetting]\r\n", "[PictureSetting]\r\nRemark=\"B\xFCro\"\r\n"); }, false},
    };
    for (const Row& row : rows) {
        for (size_t e = 0; e < kDisplays; ++e) {
            SCOPED_TRACE(std::string(row.name) + " in entry " + std::to_string(e + 1));
            const std::string text = row.damage(e);
            ASSERT_NE(text, clean);
            const Loaded loaded = load(text);
            ASSERT_EQ(loaded.named.size(), kDisplays);
            for (size_t d = 0; d < kDisplays; ++d) {
                const bool named = row.names && d == e;
                EXPECT_EQ(loaded.named[d], named) << "display " << d + 1;
                if (!named) {
                    EXPECT_EQ(loaded.received[d],
                              row.tilingUnseen && d == e ? WithoutTilingFrames(reference.received[d]) : reference.received[d])
                        << "display " << d + 1;
                }
            }
        }
    }
}

}  // namespace
