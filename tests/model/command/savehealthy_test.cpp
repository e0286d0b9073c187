// A save of a display that answers everything writes what the display holds. For each generation
// (model types 4, 10 and 1) and each save (Save all, which completes what the session's device
// holds; the exit save of the current inputs and the exit save of every input, which empty the
// device and read it again), the display is changed between two saves through the program's own
// commands, as a user changes it. The file held an every-input save of the display before. After
// the second save the display is saved whole, the file is what the same save writes into an empty
// file, and a Load all of that file changes nothing on the display. Simulated displays on the
// loopback block 127.0.67.x.

#include "tests/model/command/savetablesupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicedeserializerorvel.h"
#include "model/displaydevicedeserializerpellar.h"
#include "model/tilinginfo.h"

namespace {

using namespace savetest;

enum class SaveKind { SaveAll, ExitCurrent, ExitEvery };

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
};

struct HealthyRow {
    std::string name;
    int modelType;
    SaveKind save;
    Change change;
    int address;  // the display's own address in the block
    // The save before the change, when it is another than the row's.
    std::optional<SaveKind> earlier = std::nullopt;
};

// A device object holding only what the user changed, for the display's current input and
// picture mode, as a settings page holds it.
std::unique_ptr<CDisplayDevice> EditCopy(CDisplayDevice& device)
{
    std::unique_ptr<CDisplayDevice> edit;
    if (IsFirstGenerationModel())
        edit = std::make_unique<COrvelDisplayDevice>(device.GetModelType(), -1);
    else
        edit = std::make_unique<CPellarDisplayDevice>(device.GetModelType(), -1);
    const auto lock = device.Lock();
    if (const PictureAdjustment* input = device.GetCurrentInput())
        edit->SelectInput(input->code);
    if (const PictureSetting* mode = device.GetCurrentPictureSetting())
        edit->SelectPictureMode(mode->code);
    return edit;
}

// Sends records to the display one by one as the program's command manager does, and files what
// each one set into the device.
void SendRecords(CDisplayDevice& device, CommandInfoList& list)
{
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    for (_CommandInfo& record : list) {
        record.replyLength = kCommandFrameCapacity;
        ASSERT_EQ(manager.SendCommand(&record, &device, true), 0);
        ASSERT_GE(record.result, 0);
        manager.ApplyCompletedCommand(&device, record);
    }
}

// A page's transfer: everything the edit copy holds goes to the display.
void Transfer(CDisplayDevice& device, CDisplayDevice& edit)
{
    CommandInfoList list;
    ASSERT_GE(device.GetCommandControl()->AppendAllSettingCommands(&device, &edit, list, false), 0);
    ASSERT_FALSE(list.empty());
    SendRecords(device, list);
}

// Another value of a list than the one held (the next one).
int Other(const std::vector<int>& codes, int held)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == held)
            return codes[(i + 1) % codes.size()];
    }
    return codes.empty() ? held : codes.front();
}

void PrintTo(const HealthyRow& row, std::ostream* out)
{
    *out << row.name;
}

class HealthySave : public SaveFixture, public ::testing::WithParamInterface<HealthyRow> {
protected:
    // The save of the row onto path with the session's device.
    WallSaveResult SaveOnto(SaveKind kind, const std::string& path)
    {
        if (kind != SaveKind::SaveAll) {
            m_session->ClearAllSettings();
            m_session->ClearDeviceInfo();
        }
        return ReadAndSave(m_session, kind == SaveKind::ExitEvery, path);
    }

    CDisplayCommandControl& Control() { return *m_session->GetCommandControl(); }

    int CurrentInput()
    {
        int input = -1;
        EXPECT_GE(Control().GetInput(m_session, &input), 0);
        return input;
    }

    // The input selector of the main window: another input of the display.
    void SwitchInput()
    {
        std::vector<int> inputs;
        m_session->ListInputCodes(inputs);
        const int to = Other(inputs, CurrentInput());
        ASSERT_GE(Control().SetInput(m_session, to, true), 0);
    }

    // The picture-mode selector of the main window: another mode of the input shown.
    void SwitchPictureMode()
    {
        const int input = CurrentInput();
        int mode = -1;
        ASSERT_GE(Control().GetPictureMode(m_session, &mode), 0);
        std::vector<int> modes;
        m_session->ListPictureModes(input, modes);
        ASSERT_GE(Control().SetPictureMode(m_session, Other(modes, mode)), 0);
    }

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
    void ChangeContrast()
    {
        ASSERT_GE(GetCacheManager().ReadAllSettings(m_session, 0), 0);
        auto edit = EditCopy(*m_session);
        if (auto* orvel = dynamic_cast<COrvelDisplayDevice*>(edit.get()))
            orvel->SetContrast(77);
        else
            dynamic_cast<CPellarDisplayDevice&>(*edit).SetContrast(77);
        Transfer(*m_session, *edit);
    }

    // The layout dialog: a tiling sent to the display and filed as it files it.
    void SetTiling(int enable, int columns, int rows, int position)
    {
        tagTilingInfo tiling = m_session->GetTilingInfo().value_or(tagTilingInfo{});
        tiling.enable = enable;
        tiling.hDisplays = columns;
        tiling.vDisplays = rows;
        tiling.position = position;
        ASSERT_GE(Control().SetMultiDisplaySetup(m_session, tiling), 0);
        m_session->SetTilingInfo(&tiling);
        m_session->ApplyTilingInfoToHeldInputs(tiling);
        if (!IsFirstGenerationModel())
            m_session->ReloadPositionSize();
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
        ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.67." + std::to_string(row.address)));
        m_wall->Display(0).UpdateState([](SimDisplayState& s) {
            s.values["bin:serial"] = "SIM000000000777";
            s.values["QSN"] = "87654321";
            s.values["QPC:CON"] = "062";
            s.values["bin:32"] = std::string{char{50}, char{50}, char{62}, char{20}, char{50}};
        });
        m_session = OpenDevice();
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
        }
    }

    // What a Load all of the file sends the display: every record of its one entry, in order.
    void LoadAll(const std::string& path)
    {
        std::unique_ptr<CDisplayDeviceDeserializer> reader;
        if (IsFirstGenerationModel())
            reader = std::make_unique<CDisplayDeviceDeserializerOrvel>();
        else
            reader = std::make_unique<CDisplayDeviceDeserializerPellar>();
        ASSERT_GE(reader->Open(path, true), 0);
        ASSERT_GE(reader->Read(), 0);
        ASSERT_EQ(reader->GetDeviceCount(), 1);
        // A whole save reads back whole: Load all would not name the display.
        EXPECT_FALSE(reader->IsIncomplete(0));
        CommandInfoList list;
        ASSERT_GE(Control().AppendLayoutCommands(m_session, reader->GetDevice(0), list), 0);
        SendRecords(*m_session, list);
    }

    CDisplayDevice* m_session = nullptr;
};

TEST_P(HealthySave, SavesTheDisplayWholeAsItStandsAndLoadAllChangesNothing)
{
    const HealthyRow row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.67." + std::to_string(row.address)));
    m_session = OpenDevice();
    // The tiling is switched on before it is switched off or its matrix changed.
    if (row.change == Change::TilingOff || row.change == Change::TilingMatrix) {
        ASSERT_NO_FATAL_FAILURE(SetTiling(1, 2, 2, 1));
    }

    // The file holds every input, as an earlier session's exit save left it; then the row's save
    // of the display as it stands.
    const WallSaveResult every = Save(true);
    ASSERT_EQ(every.savedWhole, 1U) << Named(every);
    m_session->ClearAllSettings();
    m_session->ClearDeviceInfo();
    const WallSaveResult first = SaveOnto(row.earlier.value_or(row.save), m_path);
    EXPECT_EQ(first.savedWhole, 1U) << Named(first);
    EXPECT_TRUE(first.notSaved.empty()) << Named(first);

    ASSERT_NO_FATAL_FAILURE(Apply(row));

    const WallSaveResult second = SaveOnto(row.save, m_path);
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(second.savedWhole, 1U) << Named(second);
    EXPECT_TRUE(second.notSaved.empty()) << Named(second);
    EXPECT_EQ(second.otherUnits.size(), row.change == Change::UnitReplaced ? 1U : 0U);
    const std::string saved = ReadBytes(m_path);
    if (std::getenv("HEALTHY_DUMP") != nullptr)
        WriteBytes(std::string(std::getenv("HEALTHY_DUMP")) + "/" + row.name + ".dsi", saved);

    // The same save of the display as it stands, into an empty file.
    const std::string empty = m_path + ".empty.dsi";
    const WallSaveResult alone = SaveOnto(row.save, empty);
    ASSERT_EQ(alone.savedWhole, 1U) << Named(alone);
    EXPECT_EQ(saved, ReadBytes(empty)) << "lost:\n"
                                       << Lost(Values(OnlyEntry(ReadBytes(empty))), saved) << "added:\n"
                                       << Lost(Values(OnlyEntry(saved)), ReadBytes(empty));
    std::remove(empty.c_str());

    // Load all of the file puts back what the display holds.
    const SimDisplayState before = m_wall->Display(0).State();
    ASSERT_NO_FATAL_FAILURE(LoadAll(m_path));
    EXPECT_EQ(Changed(before, m_wall->Display(0).State()), "");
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
    for (const int type : {4, 10, 1}) {
        for (const auto& [saveName, save] : kSaves) {
            for (const Named& change : kChanges) {
                if (change.secondOnly && type == 1)
                    continue;
                rows.push_back(HealthyRow{"Type" + std::to_string(type) + saveName + change.name, type, save,
                                          change.change, address++});
            }
        }
    }
    // A save of every input onto a file of the current inputs, and the other way round, after the
    // input was switched.
    for (const int type : {4, 10, 1}) {
        rows.push_back(HealthyRow{"Type" + std::to_string(type) + "ExitEveryAfterSaveAllInput", type, SaveKind::ExitEvery,
                                  Change::Input, address++, SaveKind::SaveAll});
        rows.push_back(HealthyRow{"Type" + std::to_string(type) + "SaveAllAfterExitEveryInput", type, SaveKind::SaveAll,
                                  Change::Input, address++, SaveKind::ExitEvery});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Healthy, HealthySave, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<HealthyRow>& info) { return info.param.name; });

}  // namespace
