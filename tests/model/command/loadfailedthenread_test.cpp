// A Load all whose link failed leaves the program holding only what the display showed it: the
// values the load's open brackets would have put back (eco mode, the on-screen display, the colour
// temperature) are not held, so that Save all without a Reload asks the display for them and
// writes what a save after a Reload writes, or names the display with what it was left in. The
// table is generated over the request at which the link fails, from the first request on (before
// most brackets open: no closing value of a bracket the load never opened may be held either).
// The next Load all of a display whose link failed is whole (LoadHeldEco).
// Simulated displays on the loopback block 127.0.107.x.

#include "tests/model/command/savetablesupport.h"

#include "model/command/wallload.h"
#include "model/command/wallreader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace savetest;

struct FailRow {
    std::string name;
    int modelType;
    int address;  // in 127.0.107.x
    // The failing requests of one row: request first, then every step-th after it.
    size_t first;
    size_t step;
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

// Each value one holds that the other does not.
std::string Difference(const std::multiset<std::string>& expected, const std::multiset<std::string>& written)
{
    std::string text;
    for (const std::string& value : expected) {
        if (written.count(value) < expected.count(value))
            text += "  not written: " + value + "\n";
    }
    for (const std::string& value : written) {
        if (expected.count(value) < written.count(value))
            text += "  written instead: " + value + "\n";
    }
    return text;
}

// The keys a load's brackets switch and put back (with the power-management values its eco-off
// switch lets it set), as the file writes them.
const std::set<std::string> kBracketKeys = {
    "EcoMode",   "OSDONOFF", "ColorTemperature", "NoSignalPowerOff", "HDMI",       "HDMI2",
    "DVI1",      "DVI2",     "PC",               "PowerSave",        "InputChangeMode",
    "PrimaryBackupInput", "SecondaryBackupInput"};

class LoadFailedThenRead : public SessionFixture, public ::testing::WithParamInterface<FailRow> {
protected:
    // The file's entry loaded onto device as Load all loads it, the link closed as request
    // failAt (1 on; 0: never) arrives.
    CWallReader::Outcome Load(CDisplayDevice* device, const CDisplayDevice* entry, size_t failAt)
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
        CWallReader reader;
        const CWallReader::Outcome outcome =
            reader
                .Run({device},
                     [&](CDisplayDevice* target, const std::function<void(double)>& progress) {
                         return SendLoadEntries(target, {const_cast<CDisplayDevice*>(entry)}, {}, true, progress);
                     })
                .front();
        display.ClearFault();
        return outcome;
    }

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

TEST_P(LoadFailedThenRead, SaveAllWithoutReloadWritesWhatTheDisplayShowsOrNamesIt)
{
    const FailRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.107." + std::to_string(row.address)));
    CSimDisplay& display = m_wall->Display(0);
    const auto shows = [&display](const std::map<std::string, std::string>& values) {
        display.UpdateState([&](SimDisplayState& s) {
            for (const auto& [query, value] : values)
                s.values[query] = value;
        });
    };
    // Found with the menu shown, eco mode on, 9300K: each is switched inside a bracket.
    shows({{"QSP:OSD", "1"}, {"QSU:ECS", "1"}, {"QPC:TMP", "093"}, {"QWB:CAL", "0"}});
    const SimDisplayState found = display.State();
    // The file: the display saved with another contrast, eco mode at another level and another
    // input-change mode, so that a closing value of a bracket the load never opened is none of the
    // display's.
    m_sessions.push_back(OpenDevice());
    m_session = m_sessions.back();
    ASSERT_NO_FATAL_FAILURE(ChangeContrast(61));
    shows({{"QSU:ECS", "2"}, {"QBI:MODE", "NOR"}, {"QBI:NOR", "DV1HM11"}});
    const WallSaveResult saved = SaveWallOnto(SaveKind::SaveAll, m_path);
    ASSERT_TRUE(saved.result == 0 && saved.savedWhole == 1U) << saved.result << Named(saved);
    const std::unique_ptr<CDisplayDeviceDeserializer> file = OpenReader(m_path);
    ASSERT_TRUE(file->Read() == 0 && file->GetDeviceCount() == 1);
    const CDisplayDevice* entry = file->GetDevice(0);

    display.UpdateState([&](SimDisplayState& s) { s = found; });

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
        ASSERT_NE(Load(device, entry, failAt).failure, 0);
        device->TakeLeftSwitched();
        const SimDisplayState left = display.State();

        // Save all without a Reload, then a save after a Reload of the display as the load left it.
        std::string leftIn;
        const std::string written = SaveAll(device, leftIn);
        device->Close();
        display.UpdateState([&](SimDisplayState& s) { s = left; });
        CDisplayDevice* reloaded = OpenDevice();
        std::string reloadedLeftIn;
        const std::string expected = SaveAll(reloaded, reloadedLeftIn);
        reloaded->Close();
        ASSERT_NE(OnlyEntry(expected), "");
        // A value the save writes other than the display's is named: the display was left so.
        std::string unnamed;
        const std::multiset<std::string> want = ValuesOf(expected, kBracketKeys);
        const std::multiset<std::string> have = ValuesOf(written, kBracketKeys);
        for (const std::string& value : have) {
            if (want.count(value) >= have.count(value))
                continue;
            const std::string keyed = value.substr(value.rfind('/') + 1);
            if (leftIn.find(keyed.substr(0, keyed.find('=') + 1)) == std::string::npos)
                unnamed += "  written, not the display's, nobody named: " + value + "\n";
        }
        EXPECT_EQ(unnamed, "") << Difference(want, have) << "named:\n" << leftIn;
    }
}

std::vector<FailRow> Rows()
{
    return {
        {"Type4", 4, 1, 1, 13},
        {"Type4Shifted", 4, 2, 7, 13},
    };
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, LoadFailedThenRead, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<FailRow>& info) { return info.param.name; });

}  // namespace
