// A save never loses what the file held: for each generation and each save's read (the current
// inputs, as Save all and the exit save of the current inputs read them, and every input, as the
// exit save of every input does), a simulated display (loopback block 127.0.66.x) refuses each
// of the distinct queries a healthy display receives in that read, one at a time, in each form
// its generation refuses in. The file held the healthy save of the same display; after the save
// every key of that entry is there with its value, the display is named as not saved whole
// wherever a query was refused, and the display holds what it held.
// Also a display that refuses or garbles only one of its identity queries: its earlier entry
// stays as it was.

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/serializer.h"
#include "control/binaryframe.h"
#include "model/cachecontrol.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydeviceserializer.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/wallfilesave.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/model/dsitestwalls.h"
#include "tests/simwallstart.h"

namespace {

using dsitest::ReadBytes;
using dsitest::WriteBytes;

// The file's one entry: "[DisplayInfo]" to "[/DisplayInfo]".
std::string OnlyEntry(const std::string& file)
{
    const size_t at = file.find("[DisplayInfo]");
    const size_t end = file.find("[/DisplayInfo]");
    return at == std::string::npos || end == std::string::npos ? std::string() : file.substr(at, end - at);
}

// Each value of an entry as "section/section/key=value".
std::multiset<std::string> Values(const std::string& entry)
{
    std::multiset<std::string> values;
    std::vector<std::string> path;
    std::vector<bool> named;
    std::istringstream in(entry);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string token;
        std::string key;
        std::string value;
        const int kind = CSerializer::ParseLine(line, token, key, value);
        if (kind == 1 && !token.empty() && token.front() == '/') {
            if (!path.empty()) {
                path.pop_back();
                named.pop_back();
            }
        } else if (kind == 1) {
            // Only a section that repeats is named by its first value (the input, picture mode,
            // colour temperature or backup mode it is of).
            static const std::set<std::string> kRepeated = {"PictureAdjustment", "PictureSetting",
                                                            "WhiteBalanceSetting", "BackupInputSetting"};
            path.push_back(token);
            named.push_back(kRepeated.count(token) == 0);
        } else if (kind == 2) {
            if (!named.empty() && !named.back()) {
                path.back() += "{" + key + "=" + value + "}";
                named.back() = true;
            }
            std::string place;
            for (const std::string& section : path)
                place += section + "/";
            values.insert(place + key + "=" + value);
        }
    }
    return values;
}

// The query a request frame carries: a text query's command with its sub-command ("QWB:RGN"),
// a binary query's code ("bin:31"), with the label it selects for the label query ("bin:A2/01");
// empty for anything else. A binary query has an odd code, but for the label and frequency
// queries.
std::string QueryOf(const std::vector<uint8_t>& frame)
{
    if (!frame.empty() && frame[0] == 0xA6) {
        SimBinaryRequest request;
        if (!SimParseBinaryRequest(frame, request))
            return {};
        const bool query =
            (request.code & 1) != 0 || request.code == kBinaryGetLabel || request.code == kBinaryGetHVFreq;
        if (!query)
            return {};
        char name[16];
        if (request.code == kBinaryGetLabel && request.data.size() == 1)
            std::snprintf(name, sizeof name, "bin:%02X/%02X", request.code, request.data[0]);
        else
            std::snprintf(name, sizeof name, "bin:%02X", request.code);
        return name;
    }
    std::string text(frame.begin(), frame.end());
    const size_t at = text.find("00Q");
    if (at == std::string::npos)
        return {};
    text = text.substr(at + 2);
    text = text.substr(0, text.find('\r'));
    return text.size() > 3 && text[3] == ':' ? text.substr(0, 7) : text.substr(0, 3);
}

std::vector<std::string> DistinctQueries(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<std::string> queries;
    for (const auto& frame : frames) {
        const std::string query = QueryOf(frame);
        if (!query.empty() && std::find(queries.begin(), queries.end(), query) == queries.end())
            queries.push_back(query);
    }
    return queries;
}

bool IsBinary(const std::string& query)
{
    return query.rfind("bin:", 0) == 0;
}

uint8_t BinaryCode(const std::string& query)
{
    return static_cast<uint8_t>(std::stoi(query.substr(4, 2), nullptr, 16));
}

// The label a binary label query selects; -1 for any other query.
int BinarySelector(const std::string& query)
{
    return query.size() > 7 && query[6] == '/' ? std::stoi(query.substr(7), nullptr, 16) : -1;
}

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

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar);
        // The save reads through the program's cache readers, which their manager registers only
        // when it is made: a test before this one may have made it and left others, or none.
        CCacheManager& cache = GetCacheManager();
        SetGenerationCacheControls(&cache.orvelCache, &cache.pellarCache);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        m_path = ::testing::TempDir() + "savetable-" + name + "-" + std::to_string(::getpid()) + ".dsi";
    }
    void TearDown() override
    {
        SetGenerationCommandControls(nullptr, nullptr);
        std::remove(m_path.c_str());
    }

    void StartDisplay(int modelType, const std::string& address)
    {
        SimWallStart start;
        start.modelType = modelType;
        start.firstAddress = address;
        std::string error;
        m_wall = StartSimDisplayWall(start, error);
        ASSERT_NE(m_wall, nullptr) << error;
        m_settings.SetLan(address, m_wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        // Values that no default of the device model gives.
        CSimDisplay& display = m_wall->Display(0);
        if (!display.UsesBinaryFrames()) {
            display.UpdateState([](SimDisplayState& s) {
                s.values["QGE:HPO"] = "0012";
                s.values["QSP:POD"] = "07";
            });
        }
    }

    // A fresh device of the display read as the save reads it, and the file saved from it. The
    // devices stay until the test ends: the program's cache manager knows the devices it has read
    // by their address, and one made where another was would be taken for it.
    WallSaveResult Save(bool everyInput)
    {
        std::unique_ptr<CDisplayDevice> made;
        if (IsFirstGenerationModel())
            made = std::make_unique<COrvelDisplayDevice>(ModelType.load(), 0);
        else
            made = std::make_unique<CPellarDisplayDevice>(ModelType.load(), 0);
        CDisplayDevice* device = m_devices.emplace_back(std::move(made)).get();
        EXPECT_EQ(device->OpenLan(m_settings), 0);
        const int read = ReadDisplayForSave(device, everyInput, [](double) {});
        const SaveRead how = device->TransportGivenUp() != 0 ? SaveRead::NotRead
                             : read == 1                       ? SaveRead::Whole
                                                               : SaveRead::NotWhole;
        const WallSaveResult result = SaveWallFile(m_path, {device}, {how}, everyInput);
        device->Close();
        return result;
    }

    // The healthy save: the earlier file, saved whole, and the distinct queries its read sent.
    void SaveHealthy(bool everyInput, std::string& earlier, std::vector<std::string>& queries)
    {
        m_wall->Display(0).ClearReceived();
        const WallSaveResult healthy = Save(everyInput);
        ASSERT_EQ(healthy.result, 0);
        ASSERT_EQ(healthy.savedWhole, 1U);
        m_healthyFrames = m_wall->Display(0).Received().size();
        queries = DistinctQueries(m_wall->Display(0).Received());
        earlier = ReadBytes(m_path);
        ASSERT_NE(OnlyEntry(earlier), "");
    }

    size_t m_healthyFrames = 0;  // the frames the healthy save sent
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    CDisplayCommandControlOrvelEx m_orvel;
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::vector<std::unique_ptr<CDisplayDevice>> m_devices;
    ConnectionSettings m_settings;
    std::string m_path;
};

std::string Named(const WallSaveResult& result)
{
    std::string text;
    for (const WallSaveNote& note : result.notSaved) {
        for (const auto* keys : {&note.kept, &note.missing}) {
            for (const UnfilledKey& key : *keys) {
                for (const std::string& section : key.sections)
                    text += section + "/";
                text += key.key + (keys == &note.kept ? " (kept)\n" : " (missing)\n");
            }
        }
    }
    return text;
}

// The values the earlier entry held that the file does not hold any more, one a line.
std::string Lost(const std::multiset<std::string>& held, const std::string& file)
{
    const std::multiset<std::string> now = Values(OnlyEntry(file));
    std::string lost;
    for (const std::string& value : held) {
        if (now.count(value) < held.count(value))
            lost += value + "\n";
    }
    return lost;
}

// What the display holds differently after than before, as "store key: before -> after" lines:
// the values of its current input, picture mode and colour temperature, and those it keeps for the
// others. A store the simulated display makes when the read switches away from an input or mode
// holds what that input or mode showed: it is new bookkeeping, not a changed value.
std::string Changed(const SimDisplayState& before, const SimDisplayState& after)
{
    std::string text;
    const auto compare = [&](const std::string& store, const std::map<std::string, std::string>& a,
                             const std::map<std::string, std::string>& b) {
        std::set<std::string> keys;
        for (const auto& entry : a)
            keys.insert(entry.first);
        for (const auto& entry : b)
            keys.insert(entry.first);
        for (const std::string& key : keys) {
            const auto was = a.find(key);
            const auto is = b.find(key);
            const std::string from = was == a.end() ? "<none>" : was->second;
            const std::string to = is == b.end() ? "<none>" : is->second;
            if (from != to)
                text += store + key + ": " + from + " -> " + to + "\n";
        }
    };
    compare("", before.values, after.values);
    static const std::map<std::string, std::string> kNone;
    for (const auto& [store, values] : before.scopedValues) {
        const auto now = after.scopedValues.find(store);
        compare(store + " / ", values, now == after.scopedValues.end() ? kNone : now->second);
    }
    if (before.inputSource != after.inputSource)
        text += "input source\n";
    return text;
}

struct SaveRun {
    const char* name;
    int modelType;
    bool everyInput;  // the exit save of every input; else the current inputs
    int address;      // the display's own address in the block
    // The colour-matching function the display's current picture mode holds (second generation;
    // the others hold 0). "0" is unlike what a read that fell back would store after switching
    // to the six-colour values ("1"); "1" is unlike what a read that did not learn it assumes
    // and puts back ("0").
    const char* colorMatchingFunction;
};

class SaveTable : public SaveFixture, public ::testing::WithParamInterface<SaveRun> {};

TEST_P(SaveTable, ADisplayRefusingAnyOneQueryKeepsItsEarlierEntryAndIsNamed)
{
    const SaveRun run = GetParam();
    const ScopedModelType model(run.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(run.modelType, "127.0.66." + std::to_string(run.address)));
    CSimDisplay& display = m_wall->Display(0);
    if (run.colorMatchingFunction != nullptr)
        display.UpdateState([&](SimDisplayState& s) { s.values["QWB:CMF"] = run.colorMatchingFunction; });

    // The healthy save: the earlier file, saved whole; saved again onto it, still whole.
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(run.everyInput, earlier, queries));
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
    for (const std::string& query : queries) {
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
                         ::testing::Values(SaveRun{"FirstCurrentInputs", 1, false, 1, nullptr},
                                           SaveRun{"FirstEveryInput", 1, true, 2, nullptr},
                                           SaveRun{"SecondCurrentInputs", 5, false, 3, "1"},
                                           SaveRun{"SecondEveryInput", 5, true, 4, "1"},
                                           SaveRun{"SlotCurrentInputs", 20, false, 5, "0"}),
                         [](const ::testing::TestParamInfo<SaveRun>& info) { return info.param.name; });

// A display that refuses or garbles one of its identity queries (model name, serial code,
// version) while every picture reply goes through: the file keeps its earlier entry byte for byte
// and the display is named as not saved.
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
};

class IdentitySave : public SaveFixture, public ::testing::WithParamInterface<IdentityRow> {};

TEST_P(IdentitySave, KeepsTheEarlierEntryAndNamesTheDisplay)
{
    const IdentityRow row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.66." + std::to_string(10 + row.modelType)));
    CSimDisplay& display = m_wall->Display(0);
    std::string earlier;
    std::vector<std::string> queries;
    ASSERT_NO_FATAL_FAILURE(SaveHealthy(false, earlier, queries));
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
                                           IdentityRow{"SecondVersionValueGarbled", 5, "QRV", Answer::GarbleValue}),
                         [](const ::testing::TestParamInfo<IdentityRow>& info) { return info.param.name; });

}  // namespace
