// A save never loses what the file held: for each generation and each save's read (the current
// inputs, as Save all and the exit save of the current inputs read them, and every input, as the
// exit save of every input does), a simulated display (loopback block 127.0.66.x) refuses each
// of the distinct queries a healthy display receives in that read, one at a time, in each form
// its generation refuses in. The file held the healthy save of the same display; after the save
// every key of that entry is there with its value, the display is named as not saved whole
// wherever a query was refused, and the display holds what it held.
// Also a display that refuses or garbles only one of its identity queries, or refuses only its
// multi-input query: its earlier entry stays as it was. And why a display a save could not read
// was not read (loopback block 127.0.142.x).

#include "tests/model/command/savetablesupport.h"
#include "tests/model/command/simlantesting.h"
#include "model/command/wallreader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace savetest;

// How a display turns a query down. The second generation answers with an error word: "ERR2"
// and "ERRA" come back as two results (-711, -715) through the reply check's error-word table,
// "ER401" as -701 through a branch of its own, which any unframed reply takes too. The first
// generation acknowledges with a status: 1 comes back as -501, 2 as -502 (4 takes the same case as
// 2, so it has no row of its own), 3 (standby) as -503. The save's read compares none of these
// results with another; each still has its row, so that a path that did would be met.
struct Refusal {
    const char* word;    // second generation
    uint8_t status;      // first generation
};
constexpr Refusal kTextRefusals[] = {{"ERR2", 0}, {"ERRA", 0}, {"ER401", 0}};
constexpr Refusal kBinaryRefusals[] = {{"status 1", 1}, {"status 2", 2}, {"status 3", 3}};

// The display's own handler of a query, put back when the row ends.
class ScopedHandler {
public:
    ScopedHandler(CSimDisplay& display, const std::string& query) : m_display(display), m_query(query)
    {
        if (IsBinary(query))
            m_binary = display.BinaryHandler(BinaryCode(query));
        else
            m_text = display.TextHandler(query.substr(0, 3));
    }
    ~ScopedHandler()
    {
        if (IsBinary(m_query))
            m_display.SetBinaryHandler(BinaryCode(m_query), m_binary);
        else
            m_display.SetTextHandler(m_query.substr(0, 3), m_text);
    }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

private:
    CSimDisplay& m_display;
    std::string m_query;
    SimTextHandler m_text;
    SimBinaryHandler m_binary;
};

// Makes the display refuse one query and answer everything else as before. The count of
// refusals goes to refused.
void Refuse(CSimDisplay& display, const std::string& query, const Refusal& refusal,
            const std::shared_ptr<std::atomic<int>>& refused)
{
    if (IsBinary(query)) {
        const int selector = BinarySelector(query);
        const SimBinaryHandler own = display.BinaryHandler(BinaryCode(query));
        display.SetBinaryHandler(BinaryCode(query), [=](SimDisplayState& s, const SimBinaryRequest& r) {
            if (selector >= 0 && (r.data.size() != 1 || r.data[0] != selector))
                return own(s, r);
            ++*refused;
            SimBinaryResult result;
            result.status = refusal.status;
            return result;
        });
        return;
    }
    const std::string sub = query.size() > 4 ? query.substr(4) : std::string();
    const SimTextHandler own = display.TextHandler(query.substr(0, 3));
    display.SetTextHandler(query.substr(0, 3), [=](SimDisplayState& s, const SimTextRequest& r) {
        if (!sub.empty() && r.parameter.rfind(sub, 0) != 0)
            return own(s, r);
        ++*refused;
        SimTextResult result;
        result.error = refusal.word;
        return result;
    });
}

struct SaveRun {
    std::string name;
    int modelType;
    bool everyInput;  // the exit save of every input; else the current inputs
    int address;      // the display's own address in the block
    // The colour-matching function the display's current picture mode holds (second generation;
    // the others hold 0). "0" is unlike what a read that fell back would store after switching
    // to the six-colour values ("1"); "1" is unlike what a read that did not learn it assumes
    // and puts back ("0").
    const char* colorMatchingFunction;
    // The row's share of the refused queries: every parts-th of them from the part-th on, so
    // that a long read's refusals run as rows side by side.
    size_t part = 0;
    size_t parts = 1;
};

// The rows of a table, each run cut into as many rows as it names parts (the longer reads). The
// parts run side by side, so each has a display address of its own: 100 + 10 x part + the run's
// (runs cut into parts have addresses below 10).
std::vector<SaveRun> Rows(std::initializer_list<std::pair<SaveRun, size_t>> runs)
{
    std::vector<SaveRun> rows;
    for (const auto& [run, parts] : runs) {
        for (size_t part = 0; part < parts; ++part) {
            SaveRun row = run;
            if (parts > 1) {
                row.name += "Part" + std::to_string(part + 1);
                row.address += 100 + 10 * static_cast<int>(part);
            }
            row.part = part;
            row.parts = parts;
            rows.push_back(row);
        }
    }
    return rows;
}

class SaveRunFixture : public SaveFixture, public ::testing::WithParamInterface<SaveRun> {
protected:
    // The row's display started and saved healthy: the file it wrote and the queries it sent.
    void StartAndSaveHealthy(const SaveRun& run, std::string& healthy, std::vector<std::string>& queries)
    {
        ASSERT_NO_FATAL_FAILURE(StartDisplay(run.modelType, "127.0.66." + std::to_string(run.address)));
        if (run.colorMatchingFunction != nullptr) {
            m_wall->Display(0).UpdateState(
                [&](SimDisplayState& s) { s.values["QWB:CMF"] = run.colorMatchingFunction; });
        }
        ASSERT_NO_FATAL_FAILURE(SaveHealthy(run.everyInput, healthy, queries));
    }
};

class SaveTable : public SaveRunFixture {};

TEST_P(SaveTable, ADisplayRefusingAnyOneQueryKeepsItsEarlierEntryAndIsNamed)
{
    const SaveRun run = GetParam();
    const ScopedModelType model(run.modelType);
    // The healthy save: the earlier file, saved whole; saved again onto it, still whole.
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(StartAndSaveHealthy(run, earlier, queries));
    CSimDisplay& display = m_wall->Display(0);
    // What a save of a newly connected first-generation display costs, a frame every 700 ms at
    // the display's own pace: its current input in its three picture modes, or every input.
    if (run.modelType == 1) {
        EXPECT_EQ(m_healthyFrames, run.everyInput ? 161U : 44U);
    }
    const WallSaveResult healthy = Save(run.everyInput);
    EXPECT_EQ(healthy.savedWhole, 1U) << Named(healthy);
    EXPECT_EQ(ReadBytes(m_path), earlier);
    ASSERT_GE(queries.size(), 5U);

    const std::multiset<std::string> held = Values(OnlyEntry(earlier));
    const auto& refusals = display.UsesBinaryFrames() ? kBinaryRefusals : kTextRefusals;
    // Each row starts from the display as the earlier save found it.
    const SimDisplayState start = display.State();
    for (size_t q = run.part; q < queries.size(); q += run.parts) {
        const std::string& query = queries[q];
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(query + " refused with " + refusal.word);
            WriteBytes(m_path, earlier);
            const auto refused = std::make_shared<std::atomic<int>>(0);
            WallSaveResult saved;
            {
                const ScopedHandler own(display, query);
                Refuse(display, query, refusal, refused);
                saved = Save(run.everyInput);
            }
            ASSERT_EQ(saved.result, 0);
            ASSERT_GT(*refused, 0);
            // The display holds what it held: a save reads, and puts back what it switched.
            EXPECT_EQ(Changed(start, display.State()), "") << "the save changed what the display holds";
            display.UpdateState([&](SimDisplayState& s) { s = start; });

            // (a) Every value the file held is there, as it was.
            const std::string file = ReadBytes(m_path);
            EXPECT_EQ(Lost(held, file), "") << "named:\n" << Named(saved);
            // (b) A display the save met a refusal of is named as not saved whole, unless what it
            // refused is no part of its entry: the entry is then the one the healthy save wrote.
            if (saved.notSaved.empty()) {
                EXPECT_EQ(saved.savedWhole, 1U);
                EXPECT_TRUE(file == earlier) << "not named, yet the entry changed";
            } else {
                EXPECT_EQ(saved.savedWhole, 0U);
                ASSERT_EQ(saved.notSaved.size(), 1U);
                EXPECT_TRUE(!saved.notSaved[0].read || !saved.notSaved[0].kept.empty() ||
                            !saved.notSaved[0].missing.empty());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveTable,
                         ::testing::ValuesIn(Rows({{SaveRun{"FirstCurrentInputs", 1, false, 1, nullptr}, 1},
                                                   {SaveRun{"FirstEveryInput", 1, true, 2, nullptr}, 2},
                                                   {SaveRun{"SecondCurrentInputs", 5, false, 3, "1"}, 2},
                                                   {SaveRun{"SecondEveryInput", 5, true, 4, "1"}, 8},
                                                   {SaveRun{"SlotCurrentInputs", 20, false, 5, "0"}, 2}})),
                         [](const ::testing::TestParamInfo<SaveRun>& info) { return info.param.name; });

// A first save, or a display new to the wall: no earlier entry to keep a value from. A display
// that refuses any one query of the read is named with what is missing from the file, unless what
// it refused is no part of its entry: the file is then what the healthy save wrote.
class FirstSaveTable : public SaveRunFixture {};

TEST_P(FirstSaveTable, ADisplayRefusingAnyOneQueryIsNamedWithWhatIsMissing)
{
    const SaveRun run = GetParam();
    const ScopedModelType model(run.modelType);
    std::string healthy;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(StartAndSaveHealthy(run, healthy, queries));
    CSimDisplay& display = m_wall->Display(0);
    const Refusal& refusal = display.UsesBinaryFrames() ? kBinaryRefusals[1] : kTextRefusals[0];
    const SimDisplayState start = display.State();
    for (size_t q = run.part; q < queries.size(); q += run.parts) {
        const std::string& query = queries[q];
        SCOPED_TRACE(query + " refused");
        std::remove(m_path.c_str());
        const auto refused = std::make_shared<std::atomic<int>>(0);
        WallSaveResult saved;
        {
            const ScopedHandler own(display, query);
            Refuse(display, query, refusal, refused);
            saved = Save(run.everyInput);
        }
        display.UpdateState([&](SimDisplayState& s) { s = start; });
        ASSERT_GT(*refused, 0);
        if (saved.notSaved.empty()) {
            // The display's hours of use restore nothing: the writer leaves them out unnamed.
            std::multiset<std::string> settings = Values(OnlyEntry(healthy));
            std::erase_if(settings, [](const std::string& value) { return value.rfind("DisplayInfo/AccumulatedTime=", 0) == 0; });
            EXPECT_EQ(Lost(settings, ReadBytes(m_path)), "") << "not named, yet the entry lacks these";
        } else {
            ASSERT_EQ(saved.notSaved.size(), 1U);
            EXPECT_EQ(saved.savedWhole, 0U);
            // A read that gave nothing worth an entry leaves the display unsaved; any other names
            // what the file lacks.
            EXPECT_TRUE(!saved.notSaved[0].read || !saved.notSaved[0].missing.empty()) << Named(saved);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FirstSaves, FirstSaveTable,
                         ::testing::Values(SaveRun{"FirstCurrentInputs", 1, false, 51, nullptr},
                                           SaveRun{"SecondCurrentInputs", 5, false, 52, "1"},
                                           SaveRun{"SlotCurrentInputs", 20, false, 53, "0"}),
                         [](const ::testing::TestParamInfo<SaveRun>& info) { return info.param.name; });

// A display that refuses or garbles one of its identity queries (model name, serial code,
// version), or refuses its multi-input query while in a multi-input mode, while every picture
// reply goes through: the file keeps its earlier entry byte for byte and the display is named as
// not saved.
enum class Answer {
    Refuse,
    // A reply the program cannot read: a binary reply whose checksum is spoilt, a text reply
    // without its framing.
    Garble,
    // A text reply that keeps its framing and carries "#?" for its value. Over the LAN a reply
    // carries no echo and no checksum: only the version has a form (six characters at least) that
    // tells such a value from a real one; a model name or serial code "#?" is taken as read.
    GarbleValue,
};

struct IdentityRow {
    const char* name;
    int modelType;
    const char* query;
    Answer answer;
    // The display's multi-screen mode and that mode's own answer; none: as the display starts.
    const char* multiScreen = nullptr;
    const char* mode = nullptr;
};

class IdentitySave : public SaveFixture, public ::testing::WithParamInterface<IdentityRow> {};

TEST_P(IdentitySave, KeepsTheEarlierEntryAndNamesTheDisplay)
{
    const IdentityRow row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.66." + std::to_string(10 + row.modelType)));
    CSimDisplay& display = m_wall->Display(0);
    if (row.multiScreen != nullptr) {
        display.UpdateState([&](SimDisplayState& s) {
            s.values["QDC:MSC"] = row.multiScreen;
            s.values["QDC:" + std::string(row.multiScreen + 1)] = row.mode;
        });
    }
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(false, earlier, queries));
    if (row.multiScreen != nullptr) {
        ASSERT_NE(earlier.find("[MultiInput]"), std::string::npos);
    }
    // Where the read asks the query: the display garbles its reply there, and only there.
    std::vector<size_t> asked;
    const std::vector<std::vector<uint8_t>> frames = display.Received();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (QueryOf(frames[i]) == row.query)
            asked.push_back(i);
    }
    ASSERT_EQ(asked.size(), 1U) << row.query;
    // The display's backlight (first generation: brightness) changed since the earlier save: a
    // save that took the picture replies for the entry would show.
    display.UpdateState([](SimDisplayState& s) {
        s.values["QPC:BLT"] = "037";
        s.values["bin:32"] = std::string{char{37}, char{50}, char{50}, char{20}, char{50}};
    });

    const auto refused = std::make_shared<std::atomic<int>>(0);
    WallSaveResult saved;
    {
        const ScopedHandler own(display, row.query);
        if (row.answer == Answer::Refuse) {
            Refuse(display, row.query, display.UsesBinaryFrames() ? kBinaryRefusals[1] : kTextRefusals[0], refused);
        } else {
            SimFault garble;
            garble.kind = row.answer == Answer::Garble && !display.UsesBinaryFrames() ? SimFaultKind::Raw
                                                                                     : SimFaultKind::Malformed;
            garble.rawReply = {'#', '?', '\r'};
            garble.afterRequests = static_cast<int>(asked[0]);
            garble.times = 1;
            display.SetFault(garble);
        }
        display.ClearReceived();
        saved = Save(false);
        display.ClearFault();
    }
    ASSERT_EQ(saved.result, 0);
    const std::vector<std::vector<uint8_t>> sent = display.Received();
    ASSERT_GT(sent.size(), asked[0]);
    EXPECT_EQ(QueryOf(sent[asked[0]]), row.query) << "the read asked in another order";
    EXPECT_TRUE(row.answer != Answer::Refuse || *refused > 0);
    const std::string file = ReadBytes(m_path);
    EXPECT_TRUE(file == earlier) << "lost:\n" << Lost(Values(OnlyEntry(earlier)), file);
    EXPECT_EQ(saved.savedWhole, 0U);
    ASSERT_EQ(saved.notSaved.size(), 1U) << Named(saved);
    EXPECT_EQ(saved.notSaved[0].display, 0U);
    EXPECT_EQ(saved.notSaved[0].earlier, WallSaveNote::Earlier::Kept);
    // Told apart from a display that could not be read: only a missing serial code says so.
    const bool serial = std::string(row.query) == "QSN" || std::string(row.query) == "bin:15";
    EXPECT_EQ(saved.notSaved[0].serialCodeUnread, serial);
}

INSTANTIATE_TEST_SUITE_P(Identity, IdentitySave,
                         ::testing::Values(IdentityRow{"FirstModelNameRefused", 1, "bin:A2/01", Answer::Refuse},
                                           IdentityRow{"FirstSerialRefused", 1, "bin:15", Answer::Refuse},
                                           IdentityRow{"FirstVersionRefused", 1, "bin:A2/00", Answer::Refuse},
                                           IdentityRow{"FirstModelNameGarbled", 1, "bin:A2/01", Answer::Garble},
                                           IdentityRow{"FirstSerialGarbled", 1, "bin:15", Answer::Garble},
                                           IdentityRow{"FirstVersionGarbled", 1, "bin:A2/00", Answer::Garble},
                                           IdentityRow{"SecondModelNameRefused", 5, "QMN", Answer::Refuse},
                                           IdentityRow{"SecondSerialRefused", 5, "QSN", Answer::Refuse},
                                           IdentityRow{"SecondVersionRefused", 5, "QRV", Answer::Refuse},
                                           IdentityRow{"SecondModelNameGarbled", 5, "QMN", Answer::Garble},
                                           IdentityRow{"SecondSerialGarbled", 5, "QSN", Answer::Garble},
                                           IdentityRow{"SecondVersionGarbled", 5, "QRV", Answer::Garble},
                                           IdentityRow{"SecondVersionValueGarbled", 5, "QRV", Answer::GarbleValue},
                                           IdentityRow{"MultiInputRefused", 21, "QDC:MSC", Answer::Refuse, "14IN",
                                                       "1HM1HM2DV1DP1MAN"}),
                         [](const ::testing::TestParamInfo<IdentityRow>& info) { return info.param.name; });


// --- the switch-backs a save's read makes --------------------------------------------------
// A save's read switches a display through modes and back: the input-change mode, the eco mode,
// the power values, the OSD, the colour temperature, the picture mode, the input and the
// white-balance calibration. Each distinct set a healthy read sends is refused alone, with the
// display started where every switch-back is needed: the display ends as it started, or the
// save names it with what it was left in; the file keeps every value it held.

// The set a request frame carries: a text command with its parameter ("SBI:OFF", "VDO"), a
// binary set's code with its data ("bin:52/06 04 32"); empty for a query.
std::string BinarySetOf(const SimBinaryRequest& request)
{
    char text[8];
    std::snprintf(text, sizeof text, "bin:%02X/", request.code);
    std::string set = text;
    for (size_t i = 0; i < request.data.size(); ++i) {
        std::snprintf(text, sizeof text, i == 0 ? "%02X" : " %02X", request.data[i]);
        set += text;
    }
    return set;
}

std::string SetOf(const std::vector<uint8_t>& frame)
{
    if (!frame.empty() && frame[0] == 0xA6) {
        SimBinaryRequest request;
        if (!SimParseBinaryRequest(frame, request) || !QueryOf(frame).empty())
            return {};
        return BinarySetOf(request);
    }
    if (!QueryOf(frame).empty())
        return {};
    std::string text(frame.begin(), frame.end());
    const size_t at = text.find("00");
    if (at == std::string::npos)
        return {};
    text = text.substr(at + 2);
    const size_t end = text.find_first_of("\r\x03");
    return end == std::string::npos ? text : text.substr(0, end);
}

std::vector<std::string> DistinctSets(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<std::string> sets;
    for (const auto& frame : frames) {
        const std::string set = SetOf(frame);
        if (!set.empty() && std::find(sets.begin(), sets.end(), set) == sets.end())
            sets.push_back(set);
    }
    return sets;
}

// Makes the display refuse one set, with exactly these parameters, and take every other.
void RefuseSet(CSimDisplay& display, const std::string& set, const std::shared_ptr<std::atomic<int>>& refused)
{
    if (IsBinary(set)) {
        const uint8_t code = BinaryCode(set);
        const SimBinaryHandler own = display.BinaryHandler(code);
        display.SetBinaryHandler(code, [=](SimDisplayState& s, const SimBinaryRequest& r) {
            if (BinarySetOf(r) != set)
                return own(s, r);
            ++*refused;
            SimBinaryResult result;
            result.status = 2;
            return result;
        });
        return;
    }
    const SimTextHandler own = display.TextHandler(set.substr(0, 3));
    display.SetTextHandler(set.substr(0, 3), [=](SimDisplayState& s, const SimTextRequest& r) {
        if (r.text != set)
            return own(s, r);
        ++*refused;
        SimTextResult result;
        result.error = "ERR2";
        return result;
    });
}

// The display's value each store key of the simulated display holds, as a save names what it
// left a display in ("InputChangeMode=..."); empty for a key no switch-back touches.
std::string NamedAs(const std::string& changedLine)
{
    static const std::map<std::string, std::string> kNames{
        {"QBI:MODE", "InputChangeMode"}, {"QSU:ECS", "EcoMode"},   {"QSU:AOF", "NoSignalPowerOff"},
        {"QSU:D1H", "HDMI"},            {"QSU:D2H", "HDMI2"},     {"QSU:D1V", "DVI1"},
        {"QSU:D2V", "DVI2"},            {"QSU:DPM", "PC"},        {"QSU:D1L", "VELTRUNK"},
        {"QSU:D1P", "DisplayPort"},     {"QSP:OSD", "OSDONOFF"},  {"QPC:TMP", "ColorTemperature"},
        {"QPC:MEN", "PictureMode"},     {"QWB:CAL", "WhiteBalanceCalibration"},
        {"QMI", "VideoInput"},          {"input source", "VideoInput"},
        {"QWB:CMF", "ColorMatchingFunction"},
        // The first generation keeps what it was last set to under the set's code.
        {"bin:52", "ColorTemperature"}, {"bin:34", "ColorTemperature"}, {"bin:50", "PictureMode"},
        {"bin:64", "PictureMode"},      {"bin:AC", "VideoInput"},
    };
    // The white balance the display shows is the one of the colour temperature it shows.
    static const std::set<std::string> kWhiteBalance{"QWB:RDR", "QWB:GDR", "QWB:BDR", "QWB:RCT", "QWB:GCT",
                                                      "QWB:BCT", "QWB:RGN", "QWB:GGN", "QWB:BGN", "QWB:RBS",
                                                      "QWB:GBS", "QWB:BBS", "bin:56"};
    std::string key = changedLine;
    if (const size_t scope = key.rfind(" / "); scope != std::string::npos)
        key = key.substr(scope + 3);
    key = key.substr(0, key.find(": "));
    if (kWhiteBalance.count(key) != 0)
        return "ColorTemperature";
    const auto name = kNames.find(key);
    return name == kNames.end() ? std::string() : name->second;
}

struct SwitchBackRun {
    const char* name;
    int modelType;
    bool everyInput;
    int address;
};

class SwitchBackTable : public SaveFixture, public ::testing::WithParamInterface<SwitchBackRun> {};

TEST_P(SwitchBackTable, ADisplayRefusingASwitchBackIsNamedWithWhatItWasLeftInAndTheFileKeepsItsValues)
{
    const SwitchBackRun run = GetParam();
    const ScopedModelType model(run.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(run.modelType, "127.0.68." + std::to_string(run.address)));
    CSimDisplay& display = m_wall->Display(0);
    // Started where each switch-back is needed: input-change mode off, eco mode on input
    // detection, every power value on.
    if (!display.UsesBinaryFrames()) {
        static const std::map<std::string, std::string> kStart{
            {"QBI:MODE", "OFF"}, {"QSU:ECS", "2"}, {"QSU:AOF", "1"}, {"QSU:D1H", "1"}, {"QSU:D2H", "1"},
            {"QSU:D1V", "1"},    {"QSU:D2V", "1"}, {"QSU:DPM", "1"}, {"QSU:D1L", "1"}, {"QSU:D1P", "1"}};
        display.UpdateState([](SimDisplayState& s) {
            for (const auto& [key, value] : kStart)
                s.values.insert_or_assign(key, value);
        });
    }
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(run.everyInput, earlier, queries));
    const std::vector<std::string> sets = DistinctSets(display.Received());
    ASSERT_GE(sets.size(), 3U);
    const std::multiset<std::string> held = Values(OnlyEntry(earlier));
    const SimDisplayState start = display.State();
    size_t leftRows = 0;
    for (const std::string& set : sets) {
        SCOPED_TRACE(set + " refused");
        WriteBytes(m_path, earlier);
        const auto refused = std::make_shared<std::atomic<int>>(0);
        WallSaveResult saved;
        {
            const ScopedHandler own(display, set.substr(0, IsBinary(set) ? 6 : 3));
            RefuseSet(display, set, refused);
            saved = Save(run.everyInput);
        }
        ASSERT_EQ(saved.result, 0);
        ASSERT_GT(*refused, 0) << "the save's read did not send the set";
        const std::string changed = Changed(start, display.State());
        display.UpdateState([&](SimDisplayState& s) { s = start; });
        std::vector<std::string> leftIn;
        for (const WallSaveNote& note : saved.notSaved)
            leftIn.insert(leftIn.end(), note.leftIn.begin(), note.leftIn.end());
        std::string named;
        for (const std::string& what : leftIn)
            named += what + "\n";
        // (a) Every value the file held is there, as it was: nothing the read switched to.
        EXPECT_EQ(Lost(held, ReadBytes(m_path)), "") << "left in:\n" << named;
        // (b) Whatever the display holds differently is named with what it was left in.
        std::istringstream lines(changed);
        for (std::string line; std::getline(lines, line);) {
            const std::string key = NamedAs(line);
            const bool isNamed = !key.empty() && std::any_of(leftIn.begin(), leftIn.end(), [&](const std::string& what) {
                return what.rfind(key + "=", 0) == 0;
            });
            EXPECT_TRUE(isNamed) << "changed and not named: " << line << "\nnamed:\n" << named;
        }
        // (c) A display left switched is not saved whole.
        if (!leftIn.empty()) {
            ++leftRows;
            EXPECT_EQ(saved.savedWhole, 0U);
        }
    }
    // The rows include refused switch-backs, not only refused switches.
    EXPECT_GT(leftRows, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    SwitchBacks, SwitchBackTable,
    ::testing::Values(SwitchBackRun{"Type4CurrentInputs", 4, false, 1}, SwitchBackRun{"Type4EveryInput", 4, true, 2},
                      SwitchBackRun{"Type15CurrentInputs", 15, false, 3}, SwitchBackRun{"Type15EveryInput", 15, true, 4},
                      SwitchBackRun{"Type24CurrentInputs", 24, false, 5}, SwitchBackRun{"Type24EveryInput", 24, true, 6},
                      SwitchBackRun{"Type29CurrentInputs", 29, false, 7}, SwitchBackRun{"Type29EveryInput", 29, true, 8},
                      SwitchBackRun{"Type3CurrentInputs", 3, false, 9}, SwitchBackRun{"Type3EveryInput", 3, true, 10},
                      SwitchBackRun{"Type2CurrentInputs", 2, false, 11}, SwitchBackRun{"Type2EveryInput", 2, true, 12},
                      SwitchBackRun{"Type33CurrentInputs", 33, false, 13},
                      SwitchBackRun{"Type33EveryInput", 33, true, 14}),
    [](const ::testing::TestParamInfo<SwitchBackRun>& info) { return info.param.name; });


// The put-back of the eco and power values after the white-balance read, refused at one of its
// frames: the display is named with exactly what it was left with, the values whose frames did not
// reach it, and nothing it took back. A refused menu clear at the put-back's end changes no value:
// the display is not named and the file is the healthy save's.
struct PutBackRun {
    const char* name;
    int modelType;
    bool everyInput;
    int address;  // in 127.0.25.x
    // What the display is named with when the put-back's eco mode set is refused, as the message
    // gives it. The put-back stops there: the OSD it was to switch on after it stays off, unless a
    // later step of the read puts it back.
    const char* ecoRefused;
};

class PutBackTable : public SaveFixture, public ::testing::WithParamInterface<PutBackRun> {
protected:
    // The display started with eco mode on input detection and every power value on, saved
    // healthy: the file and the sets the save sent, in order.
    void StartAndSaveHealthy(const PutBackRun& run, std::string& earlier, std::vector<std::string>& sets)
    {
        ASSERT_NO_FATAL_FAILURE(StartDisplay(run.modelType, "127.0.25." + std::to_string(run.address)));
        m_wall->Display(0).UpdateState([](SimDisplayState& s) {
            for (const char* key : {"QSU:AOF", "QSU:D1H", "QSU:D2H", "QSU:D1V", "QSU:D2V", "QSU:DPM", "QSU:D1L",
                                    "QSU:D1P"})
                s.values.insert_or_assign(key, "1");
            s.values.insert_or_assign("QSU:ECS", "2");
        });
        std::vector<std::string> queries;
        ASSERT_NO_FATAL_FAILURE(SaveHealthy(run.everyInput, earlier, queries));
        sets = DistinctSets(m_wall->Display(0).Received());
    }

    std::vector<std::string> LeftIn(const WallSaveResult& saved) const
    {
        std::vector<std::string> leftIn;
        for (const WallSaveNote& note : saved.notSaved)
            leftIn.insert(leftIn.end(), note.leftIn.begin(), note.leftIn.end());
        return leftIn;
    }
};

// Refuses the end of each put-back: the eco mode set back (its set after the power values went
// back on), or the menu clear that follows it. Other eco sets (a read of the eco group switches
// the eco mode off and straight back) and menu clears are taken.
void RefusePutBackEnd(CSimDisplay& display, bool menuClear, const std::shared_ptr<std::atomic<int>>& refused)
{
    const auto itemsBack = std::make_shared<std::atomic<bool>>(false);
    const auto ecoBack = std::make_shared<std::atomic<bool>>(false);
    const SimTextHandler setUp = display.TextHandler("SSU");
    const SimTextHandler clear = display.TextHandler("VDO");
    const auto refuse = [refused] {
        ++*refused;
        SimTextResult result;
        result.error = "ERR2";
        return result;
    };
    display.SetTextHandler("SSU", [=](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter.rfind("ECS", 0) != 0) {
            *itemsBack = r.parameter.size() == 4 && r.parameter.back() == '1';
            return setUp(s, r);
        }
        const bool last = itemsBack->exchange(false) && r.parameter != "ECS0";
        *ecoBack = last;
        return last && !menuClear ? refuse() : setUp(s, r);
    });
    display.SetTextHandler("VDO", [=](SimDisplayState& s, const SimTextRequest& r) {
        return menuClear && ecoBack->exchange(false) ? refuse() : clear(s, r);
    });
}

TEST_P(PutBackTable, ARefusedPutBackNamesOnlyWhatTheDisplayWasLeftWith)
{
    const PutBackRun run = GetParam();
    const ScopedModelType model(run.modelType);
    std::string earlier;
    std::vector<std::string> sets;
    ASSERT_NO_FATAL_FAILURE(StartAndSaveHealthy(run, earlier, sets));
    CSimDisplay& display = m_wall->Display(0);
    const SimDisplayState start = display.State();
    const std::multiset<std::string> held = Values(OnlyEntry(earlier));
    // The put-back's frames that switch a power value back on.
    std::vector<std::string> putBack;
    for (const std::string& set : sets) {
        if (set.rfind("SSU:", 0) == 0 && set.rfind("SSU:ECS", 0) != 0 && set.size() == 8 && set.back() == '1')
            putBack.push_back(set);
    }
    ASSERT_GE(putBack.size(), 3U);

    // A save of the display made to refuse (the refusals counted), from the earlier file: what it
    // names and what the display then holds differently; the display is then put back as it was.
    struct Refused {
        WallSaveResult saved;
        std::string changed;
    };
    const auto saveRefusing = [&](const std::function<void(const std::shared_ptr<std::atomic<int>>&)>& refuse) {
        WriteBytes(m_path, earlier);
        const auto refused = std::make_shared<std::atomic<int>>(0);
        Refused result;
        {
            const ScopedHandler ownSetUp(display, "SSU");
            const ScopedHandler ownClear(display, "VDO");
            refuse(refused);
            result.saved = Save(run.everyInput);
        }
        EXPECT_GT(*refused, 0);
        result.changed = Changed(start, display.State());
        display.UpdateState([&](SimDisplayState& s) { s = start; });
        return result;
    };

    // Refused at its last frame, the eco mode's: only the eco mode is left off.
    {
        const Refused eco = saveRefusing([&](const auto& refused) { RefusePutBackEnd(display, false, refused); });
        std::string leftIn;
        for (const std::string& what : LeftIn(eco.saved))
            leftIn += (leftIn.empty() ? "" : ", ") + what;
        EXPECT_EQ(leftIn, run.ecoRefused);
        const bool osdLeft = std::string(run.ecoRefused).find("OSDONOFF") != std::string::npos;
        EXPECT_EQ(eco.changed, std::string(osdLeft ? "QSP:OSD: 1 -> 0\n" : "") + "QSU:ECS: 2 -> 0\n")
            << "only the eco mode (and the OSD the put-back did not reach) changed";
        EXPECT_EQ(eco.saved.savedWhole, 0U);
        EXPECT_EQ(Lost(held, ReadBytes(m_path)), "");
    }

    // Refused at a power value's frame: what the display holds differently is what it is named
    // with, that value and those after it.
    for (const std::string& set : putBack) {
        SCOPED_TRACE(set + " refused");
        const Refused value = saveRefusing([&](const auto& refused) { RefuseSet(display, set, refused); });
        std::set<std::string> changedKeys;
        std::istringstream lines(value.changed);
        for (std::string line; std::getline(lines, line);)
            changedKeys.insert(NamedAs(line));
        std::set<std::string> namedKeys;
        for (const std::string& what : LeftIn(value.saved))
            namedKeys.insert(what.substr(0, what.find('=')));
        EXPECT_EQ(namedKeys, changedKeys) << value.changed;
        EXPECT_EQ(changedKeys.count("EcoMode"), 1U) << value.changed;
        EXPECT_EQ(Lost(held, ReadBytes(m_path)), "");
    }

    // The menu clear refused at the put-back's end: no value was left, the display is not named
    // and the file is the healthy save's.
    {
        const Refused clear = saveRefusing([&](const auto& refused) { RefusePutBackEnd(display, true, refused); });
        EXPECT_EQ(clear.changed, "");
        EXPECT_EQ(LeftIn(clear.saved), std::vector<std::string>{});
        EXPECT_EQ(clear.saved.savedWhole, 1U) << Named(clear.saved);
        EXPECT_TRUE(ReadBytes(m_path) == earlier);
    }

    // The healthy side: a put-back that goes through names nothing.
    WriteBytes(m_path, earlier);
    const WallSaveResult healthy = Save(run.everyInput);
    EXPECT_EQ(LeftIn(healthy), std::vector<std::string>{});
    EXPECT_EQ(healthy.savedWhole, 1U) << Named(healthy);
    EXPECT_EQ(Changed(start, display.State()), "");
}

INSTANTIATE_TEST_SUITE_P(PutBacks, PutBackTable,
                         ::testing::Values(PutBackRun{"Type4CurrentInputs", 4, false, 1, "EcoMode=Custom"},
                                           PutBackRun{"Type4EveryInput", 4, true, 2, "EcoMode=Custom, OSDONOFF=0"},
                                           PutBackRun{"Type15EveryInput", 15, true, 3, "EcoMode=Custom, OSDONOFF=0"},
                                           PutBackRun{"Type24CurrentInputs", 24, false, 4, "EcoMode=Custom"}),
                         [](const ::testing::TestParamInfo<PutBackRun>& info) { return info.param.name; });

// Single cases of the save tables' fixture.
class SaveCase : public SaveFixture, public ::testing::WithParamInterface<int> {};

// A display that refuses or garbles its OSD query keeps its OSD as it was: the save does not know
// what to put back, so it does not switch it.
TEST_P(SaveCase, ADisplayWhoseOsdCouldNotBeReadKeepsItsOsdAsItWas)
{
    for (const int type : {4, 24}) {
        for (const bool garble : {false, true}) {
            // Eco mode off: the calibration bracket switches nothing; on (as a display comes): the
            // bracket switches it off for the white balances and back.
            for (const bool eco : {false, true}) {
                SCOPED_TRACE(garble ? "garbled" : "refused");
                SCOPED_TRACE(eco ? "eco on" : "eco off");
                SCOPED_TRACE(type);
                const ScopedModelType model(type);
                char address[32];
                std::snprintf(address, sizeof address, "127.0.68.%d",
                              40 + type + (garble ? 1 : 0) + (eco ? 20 : 0));
                ASSERT_NO_FATAL_FAILURE(StartDisplay(type, address));
                CSimDisplay& display = m_wall->Display(0);
                display.UpdateState([eco](SimDisplayState& s) {
                    s.values.insert_or_assign("QSP:OSD", "0");
                    s.values.insert_or_assign("QSU:ECS", eco ? "1" : "0");
                });
                std::string earlier;
                std::vector<std::string> queries;
                ASSERT_NO_FATAL_FAILURE(SaveHealthy(false, earlier, queries));
                const auto refused = std::make_shared<std::atomic<int>>(0);
                {
                    const ScopedHandler own(display, "QSP:OSD");
                    display.SetTextHandler("QSP", RefusingSubItem(display.TextHandler("QSP"), "OSD", garble, refused));
                    Save(false);
                }
                EXPECT_GT(*refused, 0);
                EXPECT_EQ(display.State().values["QSP:OSD"], "0");
                m_devices.clear();
                m_wall.reset();
            }
        }
    }
}

// An every-input save whose read does not reach the last input (the display refuses to switch
// to it) keeps the position group the file held for that input: the group is not filed under
// another input.
TEST_P(SaveCase, AnEveryInputSaveThatDoesNotReachTheLastInputKeepsThePositionGroup)
{
    const ScopedModelType model(4);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(4, "127.0.68.60"));
    CSimDisplay& display = m_wall->Display(0);
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(true, earlier, queries));
    const std::vector<std::string> sets = DistinctSets(display.Received());
    ASSERT_FALSE(sets.empty());
    // The last input the read switches to, the one the file names for the group.
    std::string last;
    for (const std::string& set : sets) {
        if (set.rfind("IMS:", 0) == 0)
            last = set;
    }
    ASSERT_FALSE(last.empty());
    const std::multiset<std::string> held = Values(OnlyEntry(earlier));
    ASSERT_EQ(held.count("DisplayInfo/Other/PosSizeSetting/VideoInput=USB"), 1U) << last;
    // The display's position changed meanwhile: it must not show up under another input.
    display.UpdateState([](SimDisplayState& s) { s.values["QGE:HPO"] = "0033"; });
    const auto refused = std::make_shared<std::atomic<int>>(0);
    WallSaveResult saved;
    {
        const ScopedHandler own(display, "IMS");
        RefuseSet(display, last, refused);
        saved = Save(true);
    }
    ASSERT_GT(*refused, 0);
    const std::string file = ReadBytes(m_path);
    EXPECT_EQ(Lost(held, file), "");
    EXPECT_EQ(Values(OnlyEntry(file)).count("DisplayInfo/Other/PosSizeSetting/VideoInput=USB"), 1U);
    EXPECT_EQ(saved.savedWhole, 0U);
}

// A frequency reply whose framing is intact but whose fields are no frequency (no number, "nan",
// "inf", a negative number) is a failed read: the file keeps the frequencies it held and the
// display is named with them, while every other value is saved as read. A frequency the display
// gives anew is saved.
TEST_P(SaveCase, AFrequencyThatIsNoNumberKeepsTheEarlierFrequenciesAndIsNamed)
{
    const ScopedModelType model(5);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(5, "127.0.68.90"));
    CSimDisplay& display = m_wall->Display(0);
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(false, earlier, queries));
    ASSERT_NE(earlier.find("Horizontal_Frequency=\"67.500000\""), std::string::npos) << OnlyEntry(earlier);
    for (const char* reply : {"#?..  #?..  ", "Hnan000 inf000", "H-67.43 059.940", "H067.43 -59.94", "Hinf000 059.940"}) {
        SCOPED_TRACE(reply);
        WriteBytes(m_path, earlier);
        display.UpdateState([&](SimDisplayState& s) { s.values["QFR"] = reply; });
        const WallSaveResult saved = Save(false);
        ASSERT_EQ(saved.result, 0);
        EXPECT_EQ(ReadBytes(m_path), earlier);
        EXPECT_EQ(saved.savedWhole, 0U);
        ASSERT_EQ(saved.notSaved.size(), 1U);
        std::vector<std::string> kept;
        for (const UnfilledKey& key : saved.notSaved[0].kept)
            kept.push_back(key.key);
        EXPECT_EQ(kept, (std::vector<std::string>{"Horizontal_Frequency", "Vertical_Frequency"})) << Named(saved);
        EXPECT_TRUE(saved.notSaved[0].missing.empty()) << Named(saved);
    }
    // The healthy side: a frequency the display gives is saved.
    WriteBytes(m_path, earlier);
    display.UpdateState([](SimDisplayState& s) { s.values["QFR"] = "H031.47 060.010"; });
    const WallSaveResult saved = Save(false);
    EXPECT_EQ(saved.savedWhole, 1U) << Named(saved);
    const std::string file = ReadBytes(m_path);
    EXPECT_NE(file.find("Horizontal_Frequency=\"31.470000\""), std::string::npos) << OnlyEntry(file);
    EXPECT_NE(file.find("Vertical_Frequency=\"60.010000\""), std::string::npos) << OnlyEntry(file);
}

// An earlier entry that names no serial code is no other unit's: the save takes it as the
// display's own and says nothing of a replaced unit.
TEST_P(SaveCase, AnEarlierEntryWithoutASerialCodeIsTheDisplaysOwn)
{
    const ScopedModelType model(5);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(5, "127.0.68.91"));
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(false, earlier, queries));
    const size_t line = earlier.find("SerialCode=");
    ASSERT_NE(line, std::string::npos);
    WriteBytes(m_path, earlier.substr(0, line) + earlier.substr(earlier.find("\r\n", line) + 2));
    const WallSaveResult saved = Save(false);
    EXPECT_TRUE(saved.otherUnits.empty());
    EXPECT_EQ(saved.savedWhole, 1U) << Named(saved);
    EXPECT_EQ(ReadBytes(m_path), earlier);
}

// A display replaced by another unit of its model (the earlier entry names another serial code)
// whose first save has one query refused: nothing of the earlier unit's entry is kept for it, the
// refused key is named as missing and the earlier unit as replaced. The same refusal onto the
// display's own earlier entry keeps the earlier value: the keep rule's healthy side.
TEST_P(SaveCase, AnotherUnitAtThePlaceKeepsNothingOfTheEarlierUnitsEntry)
{
    const ScopedModelType model(5);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(5, "127.0.25.20"));
    CSimDisplay& display = m_wall->Display(0);
    std::string healthy;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(false, healthy, queries));
    // The earlier entry's contrast is one the display does not hold.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string own = replaced(healthy, "Contrast=\"50\"", "Contrast=\"77\"");
    ASSERT_NE(own, healthy);
    ASSERT_NE(own.find("SerialCode=\"12345678\""), std::string::npos);
    const std::string other = replaced(own, "SerialCode=\"12345678\"", "SerialCode=\"OLDUNIT1\"");
    for (const bool otherUnit : {true, false}) {
        SCOPED_TRACE(otherUnit ? "another unit" : "the display's own entry");
        WriteBytes(m_path, otherUnit ? other : own);
        const auto refused = std::make_shared<std::atomic<int>>(0);
        WallSaveResult saved;
        {
            const ScopedHandler handler(display, "QPC:PIC");
            Refuse(display, "QPC:PIC", kTextRefusals[0], refused);
            saved = Save(false);
        }
        ASSERT_GT(*refused, 0);
        ASSERT_EQ(saved.result, 0);
        const std::string file = ReadBytes(m_path);
        EXPECT_EQ(saved.savedWhole, 0U);
        ASSERT_EQ(saved.notSaved.size(), 1U);
        const WallSaveNote& note = saved.notSaved[0];
        EXPECT_TRUE(note.read);
        if (otherUnit) {
            EXPECT_EQ(file.find("Contrast=\"77\""), std::string::npos) << OnlyEntry(file);
            EXPECT_EQ(file.find("OLDUNIT1"), std::string::npos);
            EXPECT_EQ(note.earlier, WallSaveNote::Earlier::OtherUnit);
            EXPECT_TRUE(note.kept.empty()) << Named(saved);
            EXPECT_FALSE(note.missing.empty());
            ASSERT_EQ(saved.otherUnits.size(), 1U);
            EXPECT_EQ(saved.otherUnits[0].serialCode, "OLDUNIT1");
        } else {
            EXPECT_EQ(Lost(Values(OnlyEntry(own)), file), "");
            EXPECT_EQ(note.earlier, WallSaveNote::Earlier::Kept);
            EXPECT_FALSE(note.kept.empty());
            EXPECT_TRUE(note.missing.empty()) << Named(saved);
            EXPECT_TRUE(saved.otherUnits.empty());
        }
    }
}

// An every-input save whose read breaks off after the first input's reads (the display answers
// only garbage from then on, or goes silent), at the switch to the second input or just after it:
// the position group the file held for the last input stays, and nothing read on the first input
// is filed as the group.
TEST_P(SaveCase, AnEveryInputSaveThatBreaksOffAfterTheFirstInputKeepsThePositionGroup)
{
    const ScopedModelType model(4);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(4, "127.0.25.30"));
    CSimDisplay& display = m_wall->Display(0);
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(true, earlier, queries));
    const std::multiset<std::string> held = Values(OnlyEntry(earlier));
    ASSERT_EQ(held.count("DisplayInfo/Other/PosSizeSetting/VideoInput=USB"), 1U) << OnlyEntry(earlier);
    // Where the read leaves the first input: its first switch of input, unless that switch was
    // to the first input (the display did not show it), then its second.
    const std::vector<std::vector<uint8_t>> frames = display.Received();
    std::vector<size_t> switches;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (SetOf(frames[i]).rfind("IMS:", 0) == 0)
            switches.push_back(i);
    }
    ASSERT_GE(switches.size(), 2U);
    const bool firstShown = std::any_of(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(switches[0]),
                                        [](const std::vector<uint8_t>& frame) { return QueryOf(frame) == "QPC:PIC"; });
    const size_t leaves = switches[firstShown ? 0 : 1];
    // The display's position changed meanwhile: it must not show up under another input.
    display.UpdateState([](SimDisplayState& s) { s.values["QGE:HPO"] = "0033"; });
    const SimDisplayState start = display.State();
    // A silent display costs a reply timeout for each request left: one row of it, just after the
    // switch.
    for (const SimFaultKind kind : {SimFaultKind::Malformed, SimFaultKind::Silent}) {
        for (const size_t at : {leaves, leaves + 1}) {
            if (kind == SimFaultKind::Silent && at == leaves)
                continue;
            SCOPED_TRACE(std::string(kind == SimFaultKind::Silent ? "silent" : "garbage") + " from request " +
                         std::to_string(at));
            WriteBytes(m_path, earlier);
            SimFault fault;
            fault.kind = kind;
            fault.afterRequests = static_cast<int>(at);
            display.ClearReceived();
            display.SetFault(fault);
            const WallSaveResult saved = Save(true);
            display.ClearFault();
            display.UpdateState([&](SimDisplayState& s) { s = start; });
            ASSERT_EQ(saved.result, 0);
            ASSERT_GT(display.Received().size(), at) << "the read did not get there";
            const std::string file = ReadBytes(m_path);
            EXPECT_EQ(Lost(held, file), "") << Named(saved);
            const std::multiset<std::string> now = Values(OnlyEntry(file));
            EXPECT_EQ(now.count("DisplayInfo/Other/PosSizeSetting/VideoInput=USB"), 1U) << OnlyEntry(file);
            EXPECT_EQ(now.count("DisplayInfo/Other/PosSizeSetting/HPosition=33"), 0U) << OnlyEntry(file);
            EXPECT_EQ(saved.savedWhole, 0U);
        }
    }
}

// A save of the current inputs whose input query is refused only after the read began (the read
// asks it again for the position group), onto a file that holds the display's entry: every value
// the entry held stays, and the display is named with the position group kept.
TEST_P(SaveCase, AnInputQueryRefusedAfterTheReadBeganKeepsTheEarlierEntrysValues)
{
    int address = 40;
    for (const int type : {5, 20}) {
        SCOPED_TRACE(type);
        const ScopedModelType model(type);
        ASSERT_NO_FATAL_FAILURE(StartDisplay(type, "127.0.25." + std::to_string(address++)));
        CSimDisplay& display = m_wall->Display(0);
        std::string earlier;
        std::vector<std::string> queries;
        ASSERT_NO_FATAL_FAILURE(SaveHealthy(false, earlier, queries));
        const auto refused = std::make_shared<std::atomic<int>>(0);
        const auto answered = std::make_shared<std::atomic<int>>(0);
        WallSaveResult saved;
        {
            const ScopedHandler own(display, "QMI");
            const SimTextHandler answer = display.TextHandler("QMI");
            display.SetTextHandler("QMI", [=](SimDisplayState& s, const SimTextRequest& r) {
                if ((*answered)++ < 1)
                    return answer(s, r);
                ++*refused;
                SimTextResult result;
                result.error = "ERR2";
                return result;
            });
            saved = Save(false);
        }
        ASSERT_EQ(saved.result, 0);
        ASSERT_GT(*refused, 0);
        EXPECT_EQ(Lost(Values(OnlyEntry(earlier)), ReadBytes(m_path)), "") << Named(saved);
        EXPECT_EQ(saved.savedWhole, 0U);
        // Named with the position group's input (and, where the group was read with it, the
        // group's values) kept from the file, nothing else.
        const std::string named = Named(saved);
        EXPECT_EQ(named.rfind("DisplayInfo/Other/PosSizeSetting/VideoInput (kept)\n", 0), 0U) << named;
        std::istringstream lines(named);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.rfind("DisplayInfo/Other/PosSizeSetting/", 0), 0U) << line;
            EXPECT_TRUE(line.ends_with(" (kept)")) << line;
        }
        m_devices.clear();
        m_wall.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Once, SaveCase, ::testing::Values(0));

// Why a display could not be read. Each row gives the display one failure alone, reads it as a
// save's wall reader does (its link watched, given up at its first transport failure) and saves:
// the note of a display not read says why, the request turned down with the display's answer
// where it turned one down. The healthy side: a whole read, a read with a gap and a display whose
// serial code alone was not read (told by a line of its own) carry no reason. Block 127.0.142.x.
enum class ReadFault {
    None,
    Silent,               // answers nothing at all
    NoListener,           // nothing listens at the display's address: the connect is refused
    CloseAtConnect,       // takes the connection and closes it at once
    RefuseQuery,          // turns one query down
    UnknownInputSource,   // first generation: shows an input source the program has no input for
    CloseMidRead,         // closes the link after answering part of the read
};

struct ReasonRow {
    const char* name;
    int host;  // the display's own address in the block
    int modelType;
    ReadFault fault;
    ReadFailure::Kind kind;
    const char* query = nullptr;  // RefuseQuery: the query turned down
    int answer = 0;               // RefuseQuery: the result the note carries
    bool named = true;            // the display is named as not saved whole
};

void PrintTo(const ReasonRow& row, std::ostream* out)
{
    *out << row.name;
}

// The query a request the program built carries: "QMI", "QSU:LNG", or "bin:AD" as QueryOf names
// a binary one.
std::string RequestQuery(const _CommandInfo& record)
{
    const std::vector<uint8_t> frame(record.request.begin(),
                                     record.request.begin() + std::clamp(record.requestLength, 0, kCommandFrameCapacity));
    if (!frame.empty() && frame[0] == 0xA6)
        return QueryOf(frame);
    std::string text(frame.begin(), frame.end());
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\x02' || c == '\x03'; }), text.end());
    return text.size() > 3 && text[3] == ':' ? text.substr(0, 7) : text.substr(0, 3);
}

class NotReadReason : public SaveFixture, public ::testing::WithParamInterface<ReasonRow> {};

TEST_P(NotReadReason, TheNoteOfADisplayNotReadSaysWhy)
{
    const ReasonRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.142." + std::to_string(row.host)));
    CSimDisplay& display = m_wall->Display(0);
    const auto refused = std::make_shared<std::atomic<int>>(0);
    SimFault fault;
    fault.afterRequests = 20;
    switch (row.fault) {
    case ReadFault::None:
        break;
    case ReadFault::Silent:
        fault.kind = SimFaultKind::Silent;
        fault.afterRequests = 0;
        display.SetFault(fault);
        // Nothing comes back, whatever the wait: a short one keeps the row cheap.
        m_settings.timeout = 300;
        break;
    case ReadFault::NoListener:
        m_settings.SetLan("127.0.142.250", m_wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        break;
    case ReadFault::CloseAtConnect:
        fault.kind = SimFaultKind::CloseAtConnect;
        fault.afterRequests = 0;
        display.SetFault(fault);
        break;
    case ReadFault::CloseMidRead:
        fault.kind = SimFaultKind::Close;
        display.SetFault(fault);
        break;
    case ReadFault::RefuseQuery:
        Refuse(display, row.query, display.UsesBinaryFrames() ? kBinaryRefusals[1] : kTextRefusals[0], refused);
        break;
    case ReadFault::UnknownInputSource:
        display.UpdateState([](SimDisplayState& s) { s.inputSource = {0x02, 0x00}; });
        break;
    }
    CDisplayDevice* device = OpenDevice();
    CWallReader reader;
    const std::vector<CWallReader::Outcome> outcomes =
        reader.Run({device}, [](CDisplayDevice* read, const std::function<void(double)>& progress) {
            return ReadDisplayForSave(read, false, progress) == 1 ? 0 : kSaveReadNotWhole;
        });
    ASSERT_EQ(outcomes.size(), 1U);
    const SaveRead read = outcomes[0].failure != 0 ? SaveRead::NotRead
                          : outcomes[0].result == 0 ? SaveRead::Whole
                                                    : SaveRead::NotWhole;
    const WallSaveResult saved = SaveWallFile(m_path, {device}, {read}, false);
    device->Close();
    ASSERT_EQ(saved.result, 0);
    EXPECT_TRUE(row.fault != ReadFault::RefuseQuery || *refused > 0);
    if (!row.named) {
        EXPECT_EQ(saved.savedWhole, 1U);
        EXPECT_TRUE(saved.notSaved.empty()) << Named(saved);
        return;
    }
    ASSERT_EQ(saved.notSaved.size(), 1U);
    const WallSaveNote& note = saved.notSaved[0];
    // A display read with a gap has its fresh entry in the file; one not read has not.
    EXPECT_TRUE(row.kind == ReadFailure::Kind::None || !note.read);
    EXPECT_EQ(note.notReadBecause.kind, row.kind);
    if (row.kind == ReadFailure::Kind::Refused) {
        EXPECT_EQ(RequestQuery(note.notReadBecause.refused), row.query);
        EXPECT_EQ(note.notReadBecause.refused.result, row.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, NotReadReason,
    ::testing::Values(
        ReasonRow{"SecondSilent", 1, 5, ReadFault::Silent, ReadFailure::Kind::NoAnswer},
        ReasonRow{"SecondNoListener", 2, 5, ReadFault::NoListener, ReadFailure::Kind::NotOpened},
        ReasonRow{"SecondClosedAtConnect", 3, 5, ReadFault::CloseAtConnect, ReadFailure::Kind::NotOpened},
        ReasonRow{"SecondInputRefused", 4, 5, ReadFault::RefuseQuery, ReadFailure::Kind::Refused, "QMI", kCommandErr2},
        ReasonRow{"SecondModelNameRefused", 5, 5, ReadFault::RefuseQuery, ReadFailure::Kind::Refused, "QMN", kCommandErr2},
        ReasonRow{"SecondClosedMidRead", 6, 5, ReadFault::CloseMidRead, ReadFailure::Kind::LinkLost},
        ReasonRow{"FirstSilent", 7, 1, ReadFault::Silent, ReadFailure::Kind::NoAnswer},
        ReasonRow{"FirstNoListener", 8, 1, ReadFault::NoListener, ReadFailure::Kind::NotOpened},
        ReasonRow{"FirstInputRefused", 9, 1, ReadFault::RefuseQuery, ReadFailure::Kind::Refused, "bin:AD",
                  kCommandInvalidCommand},
        ReasonRow{"FirstInputUnreadable", 10, 1, ReadFault::UnknownInputSource, ReadFailure::Kind::InputUnreadable},
        ReasonRow{"FirstClosedMidRead", 11, 1, ReadFault::CloseMidRead, ReadFailure::Kind::LinkLost},
        // The healthy side.
        ReasonRow{"SecondWhole", 12, 5, ReadFault::None, ReadFailure::Kind::None, nullptr, 0, false},
        ReasonRow{"FirstWhole", 13, 1, ReadFault::None, ReadFailure::Kind::None, nullptr, 0, false},
        ReasonRow{"SecondGapOnly", 14, 5, ReadFault::RefuseQuery, ReadFailure::Kind::None, "QPC:BLT"},
        ReasonRow{"FirstGapOnly", 15, 1, ReadFault::RefuseQuery, ReadFailure::Kind::None, "bin:33"},
        ReasonRow{"SecondSerialUnread", 16, 5, ReadFault::RefuseQuery, ReadFailure::Kind::None, "QSN"}),
    [](const ::testing::TestParamInfo<ReasonRow>& info) { return info.param.name; });

}  // namespace
