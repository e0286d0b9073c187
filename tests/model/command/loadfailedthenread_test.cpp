// A Load all whose link failed leaves the program holding only what the display showed it: the
// values the load's open brackets would have put back (eco mode, the on-screen display, the colour
// temperature) are not held, so that Save all without a Reload asks the display for them and
// writes what a save after a Reload writes, or names the display with what it was left in. The
// table is generated over the request at which the link fails, from the first request on (before
// most brackets open: no closing value of a bracket the load never opened may be held either).
// The next Load all of a display whose link failed is whole (LoadHeldEco). The rows run displays
// of the second generation (type 5 with its backup-input group) and of the first (binary frames,
// the colour temperature its bracket). The file's eco mode and backup-input group are none of the
// display's, so that a closing value of a bracket the load never opened shows in the next file.
// Simulated displays on the loopback blocks 127.0.107.x and 127.0.143.x.

#include "tests/model/command/savetablesupport.h"

#include "model/command/wallload.h"
#include "model/command/wallreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace savetest;

struct FailRow {
    std::string name;
    int modelType;
    std::string address;
    // The failing requests of one row: request first, then every step-th after it.
    size_t first;
    size_t step;
    // The user looks at the picture page before the Save all: its read files what it asks under
    // the input and picture mode the display shows.
    bool pageRead = false;
    // The display is switched at its remote to another input, and there to another picture mode
    // (on the first generation another colour temperature too), and Load all runs again whole
    // instead of the save: it ends on what the display showed as it began, not on what the
    // program holds. A row from request 0 starts with a load that did not fail.
    bool loadAgain = false;
};

void PrintTo(const FailRow& row, std::ostream* out)
{
    *out << row.name;
}

// The values of an entry whose key ends one of keys ("…/EcoMode=ON").
std::multiset<std::string> ValuesOf(const std::string& file, const std::set<std::string>& keys)
{
    std::multiset<std::string> kept;
    for (const std::string& value : Values(OnlyEntry(file))) {
        const size_t slash = value.rfind('/');
        const std::string key = value.substr(slash + 1, value.find('=', slash) - slash - 1);
        if (keys.count(key) != 0)
            kept.insert(value);
    }
    return kept;
}

// The keys a load's brackets switch and put back (with the power-management values its eco-off
// switch lets it set), as the file writes them.
const std::set<std::string> kBracketKeys = {
    "EcoMode",   "OSDONOFF", "ColorTemperature", "NoSignalPowerOff", "HDMI",       "HDMI2",
    "DVI1",      "DVI2",     "PC",               "PowerSave",        "InputChangeMode",
    "PrimaryBackupInput", "SecondaryBackupInput"};

class LoadThenRead : public SessionFixture {
protected:
    // The file's entry loaded onto device as Load all loads it, the link closed as request
    // failAt (1 on; 0: never) arrives, or cancelled as the first request holding cancelOn does.
    CWallReader::Outcome Load(CDisplayDevice* device, const CDisplayDevice* entry, size_t failAt,
                              const std::string& cancelOn = "")
    {
        CSimDisplay& display = m_wall->Display(0);
        display.ClearReceived();
        if (failAt != 0) {
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.times = 1;
            fault.afterRequests = static_cast<int>(failAt - 1);
            display.SetFault(fault);
        }
        // Load all clears the on-screen menu with a text request, which only the second
        // generation takes: a first-generation display drops a link that sends it one.
        const bool clearMenu = !IsFirstGenerationModel();
        CWallReader reader;
        if (!cancelOn.empty()) {
            display.SetRequestObserver([&](const std::vector<uint8_t>& frame) {
                if (std::string(frame.begin(), frame.end()).find(cancelOn) != std::string::npos)
                    reader.Cancel();
            });
        }
        const CWallReader::Outcome outcome =
            reader
                .Run({device},
                     [&](CDisplayDevice* target, const std::function<void(double)>& progress) {
                         return SendLoadEntries(target, {const_cast<CDisplayDevice*>(entry)}, {}, clearMenu,
                                                progress);
                     })
                .front();
        display.SetRequestObserver(nullptr);
        display.ClearFault();
        return outcome;
    }

    // Each value of keys the save wrote (written, naming leftIn) that a save after a Reload
    // (expected) does not, and each it lacks, whose key nobody was named with.
    static std::string Unnamed(const std::string& expected, const std::string& written, const std::string& leftIn,
                               const std::set<std::string>& keys)
    {
        const std::multiset<std::string> want = ValuesOf(expected, keys);
        const std::multiset<std::string> have = ValuesOf(written, keys);
        const auto named = [&leftIn](const std::string& value) {
            const std::string keyed = value.substr(value.rfind('/') + 1);
            return leftIn.find(keyed.substr(0, keyed.find('=') + 1)) != std::string::npos;
        };
        std::string text;
        for (const std::string& value : have) {
            if (want.count(value) < have.count(value) && !named(value))
                text += "  written, not the display's, nobody named: " + value + "\n";
        }
        for (const std::string& value : want) {
            if (have.count(value) < want.count(value) && !named(value))
                text += "  the display's, not written, nobody named: " + value + "\n";
        }
        return text.empty() ? text : text + ValueDifference(want, have);
    }

    // Makes the display show values, by the query that asks each.
    void Shows(const std::map<std::string, std::string>& values)
    {
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) {
            for (const auto& [query, value] : values)
                s.values[query] = value;
        });
    }

    // The file: the session's device of the display saved (kind) once the display shows values
    // (besides another contrast), read before Save all as a connect reads them; the display then
    // shows what it showed before again.
    void SaveFile(SaveKind kind, const std::map<std::string, std::string>& values)
    {
        CSimDisplay& display = m_wall->Display(0);
        const SimDisplayState found = display.State();
        m_sessions.push_back(OpenDevice());
        m_session = m_sessions.back();
        Shows(values);
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(61));
        const WallSaveResult saved = SaveWallOnto(kind, m_path);
        ASSERT_TRUE(saved.result == 0 && saved.savedWhole == 1U) << saved.result << Named(saved);
        m_file = OpenReader(m_path);
        ASSERT_TRUE(m_file->Read() == 0 && m_file->GetDeviceCount() == 1);
        m_entry = m_file->GetDevice(0);
        display.UpdateState([&](SimDisplayState& s) { s = found; });
    }

    // Save all of device after a stopped load, without a Reload, and a save after a Reload of the
    // display as the load left it: each value of keys written that is not the display's, or not
    // written, whose key the save did not name.
    std::string SaveAllWithoutReload(CDisplayDevice* device, const std::set<std::string>& keys)
    {
        CSimDisplay& display = m_wall->Display(0);
        device->TakeLeftSwitched();
        const SimDisplayState left = display.State();
        std::string leftIn;
        const std::string written = SaveAll(device, leftIn);
        device->Close();
        display.UpdateState([&](SimDisplayState& s) { s = left; });
        CDisplayDevice* reloaded = OpenDevice();
        std::string reloadedLeftIn;
        const std::string expected = SaveAll(reloaded, reloadedLeftIn);
        reloaded->Close();
        EXPECT_NE(OnlyEntry(expected), "");
        const std::string unnamed = Unnamed(expected, written, leftIn, keys);
        return unnamed.empty() ? unnamed : unnamed + "named:\n" + leftIn;
    }

    // The keys of keys whose values the file's entry and a save of the display as it shows now
    // write alike, one a line: a load that files closing values of brackets it never opened
    // would leave those unnoticed.
    std::string SameAsTheDisplay(const std::set<std::string>& keys)
    {
        const std::string file = ReadBytes(m_path);
        const std::string path = m_path + ".shown";
        CDisplayDevice* device = OpenDevice();
        const WallSaveResult saved = ReadAndSave(device, false, path);
        device->Close();
        EXPECT_EQ(saved.result, 0);
        const std::string shown = ReadBytes(path);
        std::remove(path.c_str());
        std::string same;
        for (const std::string& key : keys) {
            // A key the model has none of is in neither file.
            if (!ValuesOf(shown, {key}).empty() && ValuesOf(file, {key}) == ValuesOf(shown, {key}))
                same += key + "\n";
        }
        return same;
    }

    std::unique_ptr<CDisplayDeviceDeserializer> m_file;
    const CDisplayDevice* m_entry = nullptr;

private:
    // Save all of device, without a Reload: the file and whom it names with what they were left in.
    std::string SaveAll(CDisplayDevice* device, std::string& leftIn)
    {
        std::remove(m_path.c_str());
        const WallSaveResult saved = ReadAndSave(device, false, m_path);
        EXPECT_EQ(saved.result, 0);
        leftIn.clear();
        for (const WallSaveNote& note : saved.notSaved) {
            for (const auto* names : {&note.leftIn, &note.leftInLinkLost}) {
                for (const std::string& name : *names)
                    leftIn += name + "\n";
            }
        }
        return ReadBytes(m_path);
    }
};

// The input, picture mode and colour temperature a device holds as shown, as a page shows them.
std::string ShownOf(CDisplayDevice& device)
{
    const auto lock = device.Lock();
    const PictureAdjustment* input = device.GetCurrentInput();
    const PictureSetting* mode = device.GetCurrentPictureSetting();
    const std::optional<int> temperature = device.GetColorTemperature();
    return "input " + (input ? std::to_string(input->code) : std::string("-")) + ", picture mode " +
           (mode ? std::to_string(mode->code) : std::string("-")) + ", colour temperature " +
           (temperature ? std::to_string(*temperature) : std::string("-"));
}

// The backup-input group a device holds as the display's: the input-change mode, each mode's
// backup inputs, the auto switch back and the changing mode.
std::string BackupGroupOf(CDisplayDevice& device)
{
    const auto& pellar = dynamic_cast<const CPellarDisplayDevice&>(device);
    const auto text = [](const std::optional<int>& value) { return value ? std::to_string(*value) : std::string("-"); };
    const std::optional<InputChangeMode> mode = pellar.GetInputChangeMode();
    const std::optional<ChangingMode> changing = pellar.GetChangingMode();
    std::string group = "input-change mode " + text(mode ? std::optional<int>(static_cast<int>(*mode)) : std::nullopt);
    std::vector<int> modes;
    pellar.ListInputChangeModes(modes);
    for (const int each : modes) {
        const auto [primary, secondary] = pellar.GetBackupInputSetting(each);
        group += ", mode " + std::to_string(each) + ": " + text(primary) + "/" + text(secondary);
    }
    return group + ", switch back " + text(pellar.GetAutoSwitchBackMode()) + ", changing mode " +
           text(changing ? std::optional<int>(static_cast<int>(*changing)) : std::nullopt);
}

// A page's read of device as the window runs it once the job's message is closed, and the same
// read of a device made afresh: what the page then shows (shownOf) is the same.
void ExpectPageReadsAsAfresh(CDisplayDevice* device, CDisplayDevice* fresh, const std::function<void(CDisplayDevice&)>& read,
                             const std::function<std::string(CDisplayDevice&)>& shownOf, const char* page)
{
    if (device->IsDeviceInfoIncomplete())
        device->RefreshDeviceInfo();
    read(*device);
    fresh->RefreshDeviceInfo();
    read(*fresh);
    EXPECT_EQ(shownOf(*device), shownOf(*fresh)) << page;
    fresh->Close();
}

class LoadFailedThenRead : public LoadThenRead, public ::testing::WithParamInterface<FailRow> {
protected:
    // The input, picture mode and colour temperature the display shows, asked over its protocol.
    std::string ShownAsAsked()
    {
        CDisplayDevice* asking = OpenDevice();
        CDisplayCommandControl& control = *asking->GetCommandControl();
        int input = -1;
        int mode = -1;
        int temperature = -1;
        EXPECT_GE(control.GetInput(asking, &input), 0);
        EXPECT_GE(control.GetPictureMode(asking, &mode), 0);
        EXPECT_GE(control.GetColorTemperature(asking, &temperature), 0);
        asking->Close();
        return "input " + std::to_string(input) + ", picture mode " + std::to_string(mode) +
               ", colour temperature " + std::to_string(temperature);
    }

    // Switches the display at its remote (another session, which the program's device does not
    // hear of) to another input and another picture mode than that input showed, and on the first
    // generation to another colour temperature; what it then shows.
    std::string SwitchAtTheRemote()
    {
        m_session = OpenDevice();
        SwitchInput();
        SwitchPictureMode();
        if (IsFirstGenerationModel()) {
            int temperature = -1;
            EXPECT_GE(Control().GetColorTemperature(m_session, &temperature), 0);
            std::vector<int> temperatures;
            m_session->ListColorTemperatures(temperatures);
            EXPECT_GE(Control().SetColorTemperature(m_session, Other(temperatures, temperature)), 0);
        }
        m_session->Close();
        return ShownAsAsked();
    }
};

TEST_P(LoadFailedThenRead, SaveAllWithoutReloadWritesWhatTheDisplayShowsOrNamesIt)
{
    const FailRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address));
    CSimDisplay& display = m_wall->Display(0);
    // Found with the menu shown, eco mode on, 9300K: each is switched inside a bracket.
    Shows({{"QSP:OSD", "1"}, {"QSU:ECS", "1"}, {"QPC:TMP", "093"}, {"QWB:CAL", "0"}});
    const SimDisplayState found = display.State();
    // The file: eco mode at another level and another input-change mode, so that a closing value
    // of a bracket the load never opened is none of the display's.
    ASSERT_NO_FATAL_FAILURE(SaveFile(SaveKind::SaveAll, {{"QSU:ECS", "2"}, {"QBI:MODE", "NOR"}, {"QBI:NOR", "DV1HM11"}}));
    const CDisplayDevice* entry = m_entry;
    if (!IsFirstGenerationModel()) {
        EXPECT_EQ(SameAsTheDisplay({"EcoMode", "InputChangeMode", "PrimaryBackupInput"}), "")
            << "the file holds the display's own values";
    }

    // The whole load, of a device read as a connect reads it.
    CDisplayDevice* probe = OpenDevice();
    ASSERT_GE(GetCacheManager().ReadAllSettings(probe, 0), 0);
    ASSERT_EQ(Load(probe, entry, 0).failure, 0);
    const size_t requests = display.Received().size();
    ASSERT_GT(requests, 10U);
    probe->Close();

    for (size_t failAt = row.first; failAt <= requests; failAt += row.step) {
        SCOPED_TRACE("the link fails at request " + std::to_string(failAt) + " of " + std::to_string(requests));
        display.UpdateState([&](SimDisplayState& s) { s = found; });
        CDisplayDevice* device = OpenDevice();
        ASSERT_GE(GetCacheManager().ReadAllSettings(device, 0), 0);
        if (failAt != 0) {
            ASSERT_NE(Load(device, entry, failAt).failure, 0);
        } else {
            ASSERT_EQ(Load(device, entry, 0).failure, 0);
        }
        if (row.loadAgain) {
            const std::string atStart = SwitchAtTheRemote();
            ASSERT_FALSE(HasFailure());
            EXPECT_EQ(Load(device, entry, 0).failure, 0);
            const size_t sent = display.Received().size();
            EXPECT_EQ(ShownAsAsked(), atStart) << "where the load ended; its last requests:\n"
                                               << RequestsFrom(display.Received(), sent > 8 ? sent - 8 : 0);
            device->Close();
            if (HasFailure())
                break;
            continue;
        }
        if (row.pageRead) {
            // The picture page's read; what it shows is what a device made afresh reads.
            device->TakeLeftSwitched();
            ExpectPageReadsAsAfresh(
                device, OpenDevice(), [](CDisplayDevice& d) { d.RefreshPictureSettings(); }, ShownOf,
                "the picture page after the failed load");
        }
        // A value the save writes other than the display's is named: the display was left so.
        EXPECT_EQ(SaveAllWithoutReload(device, kBracketKeys), "");
    }
}

std::vector<FailRow> Rows()
{
    return {
        {"Type4", 4, "127.0.107.1", 1, 13},
        {"Type4Shifted", 4, "127.0.107.2", 7, 13},
        {"Type1", 1, "127.0.143.1", 1, 1},
        {"Type33", 33, "127.0.143.2", 1, 3},
        {"Type4PageRead", 4, "127.0.107.3", 4, 11, true},
        {"Type5", 5, "127.0.107.4", 1, 29},
        {"Type1PageRead", 1, "127.0.143.3", 2, 2, true},
        // Load all again after the display was switched at its remote.
        {"Type4LoadAgain", 4, "127.0.107.5", 0, 29, false, true},
        {"Type1LoadAgain", 1, "127.0.143.4", 0, 7, false, true},
        {"Type33LoadAgain", 33, "127.0.143.5", 0, 11, false, true},
    };
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, LoadFailedThenRead, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<FailRow>& info) { return info.param.name; });

// A Load all cancelled as the switch to another input-change mode reaches the display: the
// closing request puts the display's own mode back, but the backup inputs the other mode's
// request set were never read back. Save all without a Reload writes each mode's backup inputs as
// a save after a Reload does; so it does after the page of other settings was looked at, whose
// read walks the group again and holds what a device made afresh reads.
TEST_F(LoadThenRead, ALoadCancelledAtAnotherInputChangeModeLeavesItsBackupInputsToTheNextRead)
{
    const ScopedModelType model(5);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(5, "127.0.107.20"));
    CSimDisplay& display = m_wall->Display(0);
    const SimDisplayState found = display.State();
    // The file: the display saved in another input-change mode, with backup inputs in another.
    ASSERT_NO_FATAL_FAILURE(SaveFile(SaveKind::ExitCurrent, {{"QBI:MODE", "NOR"}, {"QBI:NOR", "DV1HM11"}}));
    ASSERT_EQ(SameAsTheDisplay({"InputChangeMode", "PrimaryBackupInput"}), "") << "the file holds the display's own group";

    for (const bool pageRead : {false, true}) {
        SCOPED_TRACE(pageRead ? "the page read first" : "Save all at once");
        display.UpdateState([&](SimDisplayState& s) { s = found; });
        // A device as a connect leaves it: the backup inputs not read yet.
        CDisplayDevice* device = OpenDevice();
        ASSERT_EQ(Load(device, m_entry, 0, "SBI:NOR").failure, kCommandNotSent);
        const std::vector<std::vector<uint8_t>> sent = display.Received();
        ASSERT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::vector<uint8_t>& frame) {
            return std::string(frame.begin(), frame.end()).find("SBI:NOR") != std::string::npos;
        })) << "the load sent no other input-change mode";
        if (pageRead) {
            ExpectPageReadsAsAfresh(
                device, OpenDevice(), [](CDisplayDevice& d) { d.RefreshOtherSettings(); }, BackupGroupOf,
                "the page of other settings after the load");
        }
        EXPECT_EQ(SaveAllWithoutReload(device, {"InputChangeMode", "PrimaryBackupInput", "SecondaryBackupInput"}), "");
    }
}

// A first-generation display that acknowledges the question of its input without data (read as
// input 255, none of the model's) through Load all and the window's selection after it: the
// program keeps the input it held, and the Save all that comes next writes no input 255.
TEST_F(LoadThenRead, AnInputAnswerThatIsNoInputOfTheModelIsNoAnswer)
{
    const ScopedModelType model(1);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(1, "127.0.143.30"));
    CSimDisplay& display = m_wall->Display(0);
    ASSERT_NO_FATAL_FAILURE(SaveFile(SaveKind::SaveAll, {}));
    CDisplayDevice* device = OpenDevice();
    ASSERT_GE(GetCacheManager().ReadAllSettings(device, 0), 0);
    int shown = -1;
    ASSERT_GE(device->GetCommandControl()->GetInput(device, &shown), 0);
    const std::string held = ShownOf(*device);
    ASSERT_EQ(held.rfind("input " + std::to_string(shown) + ",", 0), 0U) << held;

    const SimBinaryHandler own = display.BinaryHandler(kBinaryGetCurrentSource);
    display.SetBinaryHandler(kBinaryGetCurrentSource,
                             [](SimDisplayState&, const SimBinaryRequest&) { return SimBinaryResult{}; });
    EXPECT_EQ(Load(device, m_entry, 0).failure, 0);
    // The window selects the display again once the load's message is closed, asking its input.
    device->GetCacheControl()->FillCurrentInputForced(device, 1);
    EXPECT_EQ(ShownOf(*device), held);
    EXPECT_FALSE(device->HoldsInput(255));
    const WallSaveResult saved = ReadAndSave(device, false, m_path);
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(ReadBytes(m_path).find("VideoInput=255"), std::string::npos) << ReadBytes(m_path);
    display.SetBinaryHandler(kBinaryGetCurrentSource, own);
    int after = -1;
    EXPECT_GE(device->GetCommandControl()->GetInput(device, &after), 0);
    EXPECT_EQ(after, shown);
}

}  // namespace
