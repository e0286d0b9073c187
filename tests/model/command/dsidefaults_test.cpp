// A save never writes a value the display did not give. A display refuses one request of the
// read a save runs (in process, loopback block 127.0.166.x); where the program then holds a
// fall-back so that it can go on (Sunday, 00:00, the first of January) or a value one of its own
// switches left behind, the written entry leaves that key out and the writer names it unfilled,
// so that the earlier entry's value comes back; the fall-back itself stays in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydeviceserializer.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/simstrictsettings.h"
#include "tests/model/command/simlantesting.h"
#include "tests/model/dsitestwalls.h"

namespace {

// The one display entry of a written file.
std::string EntryOf(const std::string& text)
{
    const std::string close = "[/DisplayInfo]\r\n";
    const size_t at = text.find("[DisplayInfo]\r\n");
    const size_t end = text.find(close, at);
    return at == std::string::npos || end == std::string::npos ? std::string()
                                                               : text.substr(at, end + close.size() - at);
}

// How many unfilled keys of that name lie in a section whose label starts with the prefix.
int CountUnfilled(const std::vector<UnfilledKey>& keys, const std::string& key, const std::string& section)
{
    return static_cast<int>(std::count_if(keys.begin(), keys.end(), [&](const UnfilledKey& unfilled) {
        return unfilled.key == key && !unfilled.sections.empty() && unfilled.sections.back().rfind(section, 0) == 0;
    }));
}

int CountLines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

struct Refusal {
    const char* name;
    int modelType;
    const char* command;    // the command refused ...
    const char* parameter;  // ... when its parameter starts with this
    const char* word;       // the display's answer
    const char* held;       // the colour-management function the display holds ("QWB:CMF") ...
    const char* heldAfter;  // ... and afterwards: a reader puts back what it knows it found
    std::vector<const char*> keys;  // the keys that must be left unfilled ...
    const char* section;            // ... in the sections whose label starts with this
    int perMode;                    // 1: once in every picture mode of the current input, else 0
    // What the program still holds afterwards.
    std::function<void(const CPellarDisplayDevice&)> fallBack;
};

class DefaultsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar);
        // The refused requests go to no command-result log: one another test connected may be
        // left naming a device list that is gone.
        theMessageManager.SetDeviceLookup(nullptr);
    }
    void TearDown() override { SetGenerationCommandControls(nullptr, nullptr); }

    // Reads a fresh device as a save of the current input does and writes its entry; the keys
    // the writer left unfilled.
    std::string ReadAndWrite(CPellarDisplayDevice& device, std::vector<UnfilledKey>& unfilled)
    {
        m_manager.ReadAllSettings(&device, 0);
        const std::string path = ::testing::TempDir() + "dsidefaults-" + std::to_string(::getpid()) + ".dsi";
        std::vector<std::vector<UnfilledKey>> keys;
        EXPECT_EQ(SaveDisplayInformationFile(path, {&device}, &keys, false), 0);
        const std::string text = dsitest::ReadBytes(path);
        std::remove(path.c_str());
        unfilled = keys.empty() ? std::vector<UnfilledKey>{} : keys.front();
        return EntryOf(text);
    }

    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    CDisplayCommandControlOrvelEx m_orvel;
    // Registers the caches the devices read through.
    CCacheManager m_manager;
};

class SaveWithOneRefusal : public DefaultsFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaveWithOneRefusal, TheFallBackIsNotWrittenAndTheEarlierValueComesBack)
{
    const Refusal& refusal = GetParam();
    const ScopedModelType model(refusal.modelType);
    const std::string address = "127.0.166." + std::to_string(refusal.modelType);
    CPellarDisplayDevice healthy(refusal.modelType, 0);
    const std::unique_ptr<CSimDisplayWall> wall = ConnectToSimDisplay(healthy, address, refusal.modelType);
    ASSERT_TRUE(wall);
    CSimDisplay& display = wall->Display(0);
    display.UpdateState([&](SimDisplayState& s) { s.values["QWB:CMF"] = refusal.held; });

    // The earlier entry: a read that nothing refused. The display's clock is none of the
    // program's fall-backs.
    std::vector<UnfilledKey> earlierGaps;
    const std::string earlier = ReadAndWrite(healthy, earlierGaps);
    healthy.Close();
    ASSERT_FALSE(earlier.empty());
    EXPECT_TRUE(earlierGaps.empty());
    const bool withDay = GetPresentTimeVariant() == 1;
    for (const char* line : {withDay ? "Day=\"MON\"" : "Year=\"2024\"", "Hour=\"12\""})
        ASSERT_NE(earlier.find(line), std::string::npos) << line << "\n" << earlier;

    std::map<std::string, SimTextHandler> table = CSimDisplay::DefaultTextHandlers();
    AddSimStrictSettingRules(table, refusal.modelType);
    display.SetTextHandler(refusal.command, [refusal, pass = table.at(refusal.command)](SimDisplayState& s,
                                                                                       const SimTextRequest& r) {
        if (r.parameter.rfind(refusal.parameter, 0) != 0)
            return pass(s, r);
        SimTextResult refused;
        refused.error = refusal.word;
        return refused;
    });
    CPellarDisplayDevice device(refusal.modelType, 0);
    ConnectionSettings settings;
    settings.SetLan(address, wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device.OpenLan(settings), 0);
    std::vector<UnfilledKey> unfilled;
    const std::string fresh = ReadAndWrite(device, unfilled);
    device.Close();
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(display.State().values["QWB:CMF"], refusal.heldAfter);

    std::vector<int> modes;
    {
        const auto lock = device.Lock();
        ASSERT_NE(device.GetCurrentInput(), nullptr);
        device.ListPictureModes(device.GetCurrentInput()->code, modes);
    }
    const int times = refusal.perMode != 0 ? static_cast<int>(modes.size()) : 1;
    for (const char* key : refusal.keys) {
        EXPECT_EQ(CountLines(fresh, std::string("\r\n") + key + "="), 0) << key << "\n" << fresh;
        EXPECT_EQ(CountUnfilled(unfilled, key, refusal.section), times) << key;
        EXPECT_EQ(CountLines(earlier, std::string("\r\n") + key + "="), times) << key;
    }
    // What the fresh entry leaves out comes back from the earlier one, and nothing else differs.
    EXPECT_EQ(KeepEarlierValues(fresh, earlier, unfilled), earlier);
    refusal.fallBack(device);
}

// The fall-back lasts only until the display tells its clock: the reload of the page's values
// asks the day again, and the next save writes it as read.
TEST_F(SaveWithOneRefusal, AFallBackIsReplacedByTheDayTheDisplayTellsLater)
{
    const ScopedModelType model(4);
    CPellarDisplayDevice device(4, 0);
    const std::unique_ptr<CSimDisplayWall> wall = ConnectToSimDisplay(device, "127.0.166.100", 4);
    ASSERT_TRUE(wall);
    std::map<std::string, SimTextHandler> table = CSimDisplay::DefaultTextHandlers();
    AddSimStrictSettingRules(table, 4);
    const SimTextHandler answer = table.at("QIM");
    wall->Display(0).SetTextHandler("QIM", [answer](SimDisplayState& s, const SimTextRequest& r) {
        SimTextResult refused;
        refused.error = "ERR2";
        return r.parameter == "DAY" ? refused : answer(s, r);
    });
    std::vector<UnfilledKey> unfilled;
    EXPECT_EQ(ReadAndWrite(device, unfilled).find("Day="), std::string::npos);
    EXPECT_EQ(CountUnfilled(unfilled, "Day", "PresentTimeSetting"), 1);
    EXPECT_EQ(device.GetPresentDay(), WeekDays{6});

    wall->Display(0).SetTextHandler("QIM", answer);
    EXPECT_EQ(device.ReloadOtherSettings(), 1);
    EXPECT_EQ(device.GetPresentDay(), WeekDays{0});
    EXPECT_NE(ReadAndWrite(device, unfilled).find("\r\nDay=\"MON\"\r\n"), std::string::npos);
    EXPECT_EQ(CountUnfilled(unfilled, "Day", "PresentTimeSetting"), 0);
    device.Close();
}

// The clock's fall-back lasts only until a value replaces it, whichever way it comes: the display
// tells it at a later read, the user sets it, or a loaded file's entry sets it. The next save
// writes that value as read, names nothing, and the hour and minute are the new ones.
struct ClockReplacement {
    const char* name;
    int modelType;
    const char* refused;  // the clock query refused at the first read
    enum class Way { Reply, User, LoadedFile } way;
};

class ClockFallBackReplaced : public DefaultsFixture, public ::testing::WithParamInterface<ClockReplacement> {};

TEST_P(ClockFallBackReplaced, TheNextSaveWritesTheClockAsSetAndNamesNothing)
{
    const ClockReplacement row = GetParam();
    const ScopedModelType model(row.modelType);
    CPellarDisplayDevice device(row.modelType, 0);
    const std::unique_ptr<CSimDisplayWall> wall =
        ConnectToSimDisplay(device, "127.0.166." + std::to_string(110 + static_cast<int>(row.way) * 2 +
                                                                  (row.modelType == 20 ? 1 : 0)),
                            row.modelType);
    ASSERT_TRUE(wall);
    std::map<std::string, SimTextHandler> table = CSimDisplay::DefaultTextHandlers();
    AddSimStrictSettingRules(table, row.modelType);
    const SimTextHandler answer = table.at("QIM");
    const std::string refusedParameter = row.refused;
    wall->Display(0).SetTextHandler("QIM", [answer, refusedParameter](SimDisplayState& s, const SimTextRequest& r) {
        SimTextResult refused;
        refused.error = "ERR2";
        return r.parameter == refusedParameter ? refused : answer(s, r);
    });
    std::vector<UnfilledKey> unfilled;
    ReadAndWrite(device, unfilled);
    ASSERT_EQ(CountUnfilled(unfilled, "Minute", "PresentTimeSetting"), 1);
    wall->Display(0).SetTextHandler("QIM", answer);

    const bool date = row.modelType != 4;
    switch (row.way) {
    case ClockReplacement::Way::Reply:
        wall->Display(0).UpdateState([date](SimDisplayState& s) {
            if (date)
                s.values["QIM:DAT"] = "202503140905";
            else
                s.values["QIM:NOW"] = "00905";
        });
        ASSERT_EQ(device.ReloadOtherSettings(), 1);
        break;
    case ClockReplacement::Way::User:
        if (date)
            ASSERT_EQ(theDisplayCommandControlPellar.SetDateAndTime(&device, 2025, 3, 14, 9, 5), 0);
        else
            ASSERT_EQ(theDisplayCommandControlPellar.SetPresentTime(&device, 9, 5), 0);
        break;
    case ClockReplacement::Way::LoadedFile: {
        // A file's entry holds the clock; what its records set is filed into the device.
        CPellarDisplayDevice source(row.modelType, 1);
        source.SetPresentDay(0);
        if (date)
            source.SetDateAndTime(2025, 3, 14, 9, 5);
        else
            source.SetPresentTime(9, 5);
        CommandInfoList list;
        ASSERT_GE(theDisplayCommandControlPellar.AppendOtherCommands(&device, &source, list), 0);
        for (_CommandInfo& record : list) {
            record.replyLength = kCommandFrameCapacity;
            ASSERT_EQ(GetDisplayCommandManager().SendCommand(&record, &device, true), 0);
            GetDisplayCommandManager().ApplyCompletedCommand(&device, record);
        }
        break;
    }
    }
    const std::string entry = ReadAndWrite(device, unfilled);
    EXPECT_EQ(CountUnfilled(unfilled, "Hour", "PresentTimeSetting"), 0);
    EXPECT_EQ(CountUnfilled(unfilled, "Minute", "PresentTimeSetting"), 0);
    EXPECT_NE(entry.find("\r\nHour=\"9\"\r\nMinute=\"5\"\r\n"), std::string::npos) << entry;
    if (date) {
        EXPECT_EQ(CountUnfilled(unfilled, "Year", "PresentTimeSetting"), 0);
        EXPECT_NE(entry.find("\r\nYear=\"2025\"\r\nMonth=\"3\"\r\nDate=\"14\"\r\n"), std::string::npos) << entry;
    }
    device.Close();
}

void PrintTo(const ClockReplacement& row, std::ostream* out) { *out << row.name; }

INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockFallBackReplaced,
    ::testing::Values(ClockReplacement{"TimeByReply", 4, "NOW", ClockReplacement::Way::Reply},
                      ClockReplacement{"TimeByUser", 4, "NOW", ClockReplacement::Way::User},
                      ClockReplacement{"TimeByLoadedFile", 4, "NOW", ClockReplacement::Way::LoadedFile},
                      ClockReplacement{"DateAndTimeByReply", 20, "DAT", ClockReplacement::Way::Reply},
                      ClockReplacement{"DateAndTimeByUser", 20, "DAT", ClockReplacement::Way::User},
                      ClockReplacement{"DateAndTimeByLoadedFile", 20, "DAT", ClockReplacement::Way::LoadedFile}),
    [](const ::testing::TestParamInfo<ClockReplacement>& info) { return std::string(info.param.name); });

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

std::string PrintName(const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; }

const std::vector<const char*> kDateAndTime = {"Year", "Month", "Date", "Hour", "Minute"};

INSTANTIATE_TEST_SUITE_P(
    Refusals, SaveWithOneRefusal,
    ::testing::Values(
        // Model type 4 keeps the day of the week and the time; the day must be known afterwards.
        Refusal{"DayOfWeek", 4, "QIM", "DAY", "ERR2", "0", "0", {"Day"}, "PresentTimeSetting", 0,
                [](const CPellarDisplayDevice& d) {
                    EXPECT_EQ(d.GetPresentDay(), WeekDays{6});
                    EXPECT_EQ(d.GetPresentHour(), 12);
                }},
        Refusal{"TimeOfDay", 4, "QIM", "NOW", "ER401", "0", "0", {"Hour", "Minute"}, "PresentTimeSetting", 0,
                [](const CPellarDisplayDevice& d) {
                    EXPECT_EQ(d.GetPresentDay(), WeekDays{0});
                    EXPECT_EQ(d.GetPresentHour(), 0);
                    EXPECT_EQ(d.GetPresentMinute(), 0);
                }},
        // Model type 20 keeps the date and time; its fall-back is the first of January 2022.
        Refusal{"DateAndTime", 20, "QIM", "DAT", "ERR2", "0", "0", kDateAndTime, "PresentTimeSetting", 0,
                [](const CPellarDisplayDevice& d) {
                    EXPECT_EQ(d.GetPresentYear(), 2022);
                    EXPECT_EQ(d.GetPresentHour(), 0);
                }},
        Refusal{"DateAndTimeType5", 5, "QIM", "DAT", "ER401", "0", "0", kDateAndTime, "PresentTimeSetting", 0,
                [](const CPellarDisplayDevice& d) { EXPECT_EQ(d.GetPresentYear(), 2015); }},
        // Without the function the display has, the readers that switch it could not put it back.
        Refusal{"ColorMatchingFunctionErrA", 20, "QWB", "CMF", "ERRA", "0", "0", {"ColorMatchingFunction"},
                "PictureSetting", 1, [](const CPellarDisplayDevice& d) { EXPECT_FALSE(d.GetColorMatchingFunction()); }},
        Refusal{"ColorMatchingFunctionEr401", 5, "QWB", "CMF", "ER401", "1", "1", {"ColorMatchingFunction"},
                "PictureSetting", 1, [](const CPellarDisplayDevice& d) { EXPECT_FALSE(d.GetColorMatchingFunction()); }},
        // The switch back refused: the function the reader switched to is no value read.
        Refusal{"ColorMatchingFunctionNotPutBack", 5, "VWB", "CMF0", "ER401", "0", "1", {"ColorMatchingFunction"},
                "PictureSetting", 1, [](const CPellarDisplayDevice& d) { EXPECT_FALSE(d.GetColorMatchingFunction()); }},
        Refusal{"TwelveSegmentFunctionNotPutBack", 24, "VWB", "CMF0", "ERRA", "0", "2", {"ColorMatchingFunction"},
                "PictureSetting", 1, [](const CPellarDisplayDevice& d) { EXPECT_FALSE(d.GetColorMatchingFunction()); }}),
    PrintName);

}  // namespace
