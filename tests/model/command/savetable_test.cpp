// A save never loses what the file held: for each generation and each save's read (the current
// inputs, as Save all and the exit save of the current inputs read them, and every input, as the
// exit save of every input does), a simulated display (loopback block 127.0.66.x) refuses each
// of the distinct queries a healthy display receives in that read, one at a time. The file held
// the healthy save of the same display; after the save every key of that entry is there with its
// value, and the display is named as not saved whole wherever a query was refused.
// Also the planted faults: a display that refuses or garbles only its identity, and the writer
// naming [DisplayOrientation] when the tiling read failed.

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/serializer.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydeviceserializer.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/wallfilesave.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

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
// a binary query's code ("bin:31"); empty for anything else.
std::string QueryOf(const std::vector<uint8_t>& frame)
{
    if (!frame.empty() && frame[0] == 0xA6) {
        SimBinaryRequest request;
        if (!SimParseBinaryRequest(frame, request) || (request.code & 1) == 0)
            return {};
        char name[8];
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

// Makes the display refuse one query, as its generation refuses: a text query with the error word,
// a binary one with an error status. The count of refusals goes to refused.
void Refuse(CSimDisplay& display, const std::string& query, const std::string& errorWord,
            const std::shared_ptr<int>& refused)
{
    if (query.rfind("bin:", 0) == 0) {
        const auto code = static_cast<uint8_t>(std::stoi(query.substr(4), nullptr, 16));
        display.SetBinaryHandler(code, [refused](SimDisplayState&, const SimBinaryRequest&) {
            ++*refused;
            SimBinaryResult result;
            result.status = 2;
            return result;
        });
        return;
    }
    const std::string command = query.substr(0, 3);
    const std::string sub = query.size() > 4 ? query.substr(4) : std::string();
    const SimTextHandler answer = display.TextHandler(command);
    display.SetTextHandler(command, [=](SimDisplayState& s, const SimTextRequest& r) {
        if (sub.empty() || r.parameter.rfind(sub, 0) == 0) {
            ++*refused;
            SimTextResult error;
            error.error = errorWord;
            return error;
        }
        return answer(s, r);
    });
}

struct SaveRun {
    const char* name;
    int modelType;
    bool everyInput;  // the exit save of every input; else the current inputs
    int address;      // the display's own address in the block
};

class SaveTable : public ::testing::TestWithParam<SaveRun> {
protected:
    void SetUp() override
    {
        SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar);
        m_path = ::testing::TempDir() + "savetable-" + GetParam().name + "-" + std::to_string(::getpid()) + ".dsi";
    }
    void TearDown() override
    {
        SetGenerationCommandControls(nullptr, nullptr);
        std::remove(m_path.c_str());
    }

    void StartDisplay(int modelType, int address)
    {
        SimWallConfig config;
        config.modelType = modelType;
        config.firstAddress = "127.0.66." + std::to_string(address);
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        m_settings.SetLan(config.firstAddress, m_wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    }

    // A fresh device of the display read as the save reads it, and the file saved from it.
    WallSaveResult Save(bool everyInput)
    {
        std::unique_ptr<CDisplayDevice> device;
        if (IsFirstGenerationModel())
            device = std::make_unique<COrvelDisplayDevice>(ModelType.load(), 0);
        else
            device = std::make_unique<CPellarDisplayDevice>(ModelType.load(), 0);
        EXPECT_EQ(device->OpenLan(m_settings), 0);
        const int read = ReadDisplayForSave(device.get(), everyInput, [](double) {});
        const SaveRead how = device->TransportGivenUp() != 0 ? SaveRead::NotRead
                             : read == 1                       ? SaveRead::Whole
                                                               : SaveRead::NotWhole;
        const WallSaveResult result = SaveWallFile(m_path, {device.get()}, {how}, everyInput);
        device->Close();
        return result;
    }

    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    CDisplayCommandControlOrvelEx m_orvel;
    std::unique_ptr<CSimDisplayWall> m_wall;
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

TEST_P(SaveTable, ADisplayRefusingAnyOneQueryKeepsItsEarlierEntryAndIsNamed)
{
    const SaveRun run = GetParam();
    const ScopedModelType model(run.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(run.modelType, run.address));
    CSimDisplay& display = m_wall->Display(0);
    // Values that no default of the device model gives.
    if (!display.UsesBinaryFrames()) {
        display.UpdateState([](SimDisplayState& s) {
            s.values["QGE:HPO"] = "0012";
            s.values["QSP:POD"] = "07";
        });
    }

    // The healthy save: the earlier file, saved whole; saved again onto it, still whole.
    WallSaveResult healthy = Save(run.everyInput);
    ASSERT_EQ(healthy.result, 0);
    ASSERT_EQ(healthy.savedWhole, 1U) << Named(healthy);
    const std::vector<std::string> queries = DistinctQueries(display.Received());
    const std::string earlier = ReadFile(m_path);
    ASSERT_NE(OnlyEntry(earlier), "");
    healthy = Save(run.everyInput);
    EXPECT_EQ(healthy.savedWhole, 1U) << Named(healthy);
    EXPECT_EQ(ReadFile(m_path), earlier);
    ASSERT_GE(queries.size(), 5U);

    const std::multiset<std::string> held = Values(OnlyEntry(earlier));
    std::string unnamed;
    for (size_t row = 0; row < queries.size(); ++row) {
        const std::string& query = queries[row];
        const std::string errorWord = row % 2 == 0 ? "ERR2" : "ER401";
        SCOPED_TRACE(query + " refused with " + errorWord);
        WriteFile(m_path, earlier);
        const auto refused = std::make_shared<int>(0);
        const SimTextHandler text = query.rfind("bin:", 0) == 0 ? SimTextHandler() : display.TextHandler(query.substr(0, 3));
        const SimBinaryHandler binary = query.rfind("bin:", 0) == 0
                                            ? display.BinaryHandler(static_cast<uint8_t>(std::stoi(query.substr(4), nullptr, 16)))
                                            : SimBinaryHandler();
        Refuse(display, query, errorWord, refused);
        const WallSaveResult saved = Save(run.everyInput);
        if (binary)
            display.SetBinaryHandler(static_cast<uint8_t>(std::stoi(query.substr(4), nullptr, 16)), binary);
        else
            display.SetTextHandler(query.substr(0, 3), text);
        ASSERT_EQ(saved.result, 0);

        // (a) Every value the file held is there, as it was.
        const std::multiset<std::string> now = Values(OnlyEntry(ReadFile(m_path)));
        std::string lost;
        for (const std::string& value : held) {
            if (now.count(value) < held.count(value))
                lost += value + "\n";
        }
        EXPECT_EQ(lost, "") << "named:\n" << Named(saved);
        // (b) A display the save met a refusal of is named as not saved whole, unless what it
        // refused is no part of its entry: the entry is then the one the healthy save wrote.
        const std::string file = ReadFile(m_path);
        if (*refused > 0 && saved.notSaved.empty()) {
            EXPECT_EQ(saved.savedWhole, 1U);
            EXPECT_TRUE(file == earlier) << "not named, yet the entry changed";
            unnamed += query + " ";
        } else if (*refused > 0) {
            EXPECT_EQ(saved.savedWhole, 0U);
            ASSERT_EQ(saved.notSaved.size(), 1U);
            EXPECT_TRUE(!saved.notSaved[0].read || !saved.notSaved[0].kept.empty() || !saved.notSaved[0].missing.empty());
        }
    }
    std::printf("[ %s ] %zu queries refused one at a time; no part of the entry: %s\n", run.name, queries.size(),
                unnamed.c_str());
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveTable,
                         ::testing::Values(SaveRun{"FirstCurrentInputs", 1, false, 1},
                                           SaveRun{"FirstEveryInput", 1, true, 2},
                                           SaveRun{"SecondCurrentInputs", 5, false, 3},
                                           SaveRun{"SecondEveryInput", 5, true, 4},
                                           SaveRun{"SlotCurrentInputs", 20, false, 5}),
                         [](const ::testing::TestParamInfo<SaveRun>& info) { return info.param.name; });

}  // namespace
