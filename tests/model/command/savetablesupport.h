#pragma once
// What the save tables share: a simulated display started on loopback, the program's devices
// read and saved as the saves read and save them, and the file's entry and the display's state
// compared value by value.

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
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
#include "model/command/displaycommandmanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/wallreader.h"
#include "model/displaydevicedeserializerorvel.h"
#include "model/displaydevicedeserializerpellar.h"
#include "model/displaydeviceserializer.h"
#include "model/multiinputinfo.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/tilinginfo.h"
#include "model/wallfilesave.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "sim/simorvelsettings.h"
#include "sim/simsettinghandlers.h"
#include "sim/simstrictsettings.h"
#include "tests/model/dsitestwalls.h"
#include "tests/simstatecompare.h"
#include "tests/simwallstart.h"

namespace savetest {

using dsitest::ReadBytes;
using dsitest::WriteBytes;

// The file's one entry: "[DisplayInfo]" to "[/DisplayInfo]".
inline std::string OnlyEntry(const std::string& file)
{
    const size_t at = file.find("[DisplayInfo]");
    const size_t end = file.find("[/DisplayInfo]");
    return at == std::string::npos || end == std::string::npos ? std::string() : file.substr(at, end - at);
}

// Each value of an entry as "section/section/key=value".
inline std::multiset<std::string> Values(const std::string& entry)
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
            // What the display keeps for all its inputs is its own, under whichever input the
            // entry holds it: the second generation's white balances, the first generation's tiling.
            const std::string wide = IsFirstGenerationModel() ? "Tiling" : "WhiteBalanceSetting";
            std::string place;
            for (size_t i = 0; i < path.size(); ++i) {
                const bool inputOfWide = path[i].rfind("PictureAdjustment{", 0) == 0 && i + 1 < path.size() &&
                                         path[i + 1].rfind(wide, 0) == 0;
                place += (inputOfWide ? std::string("PictureAdjustment{*}") : path[i]) + "/";
            }
            values.insert(place + key + "=" + value);
        }
    }
    return values;
}

// The query a request frame carries: a text query's command with its sub-command ("QWB:RGN"),
// a binary query's code ("bin:31"), with the label it selects for the label query ("bin:A2/01");
// empty for anything else. A binary query has an odd code, but for the label and frequency
// queries.
inline std::string QueryOf(const std::vector<uint8_t>& frame)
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

inline std::vector<std::string> DistinctQueries(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<std::string> queries;
    for (const auto& frame : frames) {
        const std::string query = QueryOf(frame);
        if (!query.empty() && std::find(queries.begin(), queries.end(), query) == queries.end())
            queries.push_back(query);
    }
    return queries;
}

inline bool IsBinary(const std::string& query)
{
    return query.rfind("bin:", 0) == 0;
}

inline uint8_t BinaryCode(const std::string& query)
{
    return static_cast<uint8_t>(std::stoi(query.substr(4, 2), nullptr, 16));
}

// The label a binary label query selects; -1 for any other query.
inline int BinarySelector(const std::string& query)
{
    return query.size() > 7 && query[6] == '/' ? std::stoi(query.substr(7), nullptr, 16) : -1;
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
        for (const auto& device : m_devices)
            device->Close();
        SetGenerationCommandControls(nullptr, nullptr);
        std::remove(m_path.c_str());
    }

    // A wall of count displays from address on; the devices opened next are of the first.
    void StartDisplay(int modelType, const std::string& address, size_t count = 1)
    {
        SimWallStart start;
        start.modelType = modelType;
        start.firstAddress = address;
        start.count = count;
        std::string error;
        m_wall = StartSimDisplayWall(start, error);
        ASSERT_NE(m_wall, nullptr) << error;
        UseDisplay(0);
        // Values that no default of the device model gives.
        for (size_t i = 0; i < count; ++i) {
            CSimDisplay& display = m_wall->Display(i);
            if (!display.UsesBinaryFrames()) {
                display.UpdateState([](SimDisplayState& s) {
                    s.values["QGE:HPO"] = "0012";
                    s.values["QSP:POD"] = "07";
                });
            }
        }
    }

    // The devices opened next are of display index of the wall.
    void UseDisplay(size_t index)
    {
        m_settings.SetLan(m_wall->Endpoint(index).Address(), m_wall->Endpoint(index).Port(), "", "",
                          kDisplayReplyTimeoutMs);
    }

    // The request as the display's own keys give it, past the program.
    void AtRemote(const std::string& text)
    {
        SimTextRequest request;
        request.text = text;
        request.command = text.substr(0, 3);
        request.parameter = text.substr(4);
        m_wall->Display(0).RespondText(request, true);
    }

    // How many requests the display received that hold the text.
    int Received(const std::string& text) const
    {
        int count = 0;
        for (const std::vector<uint8_t>& frame : m_wall->Display(0).Received()) {
            if (std::string(frame.begin(), frame.end()).find(text) != std::string::npos)
                ++count;
        }
        return count;
    }

    // A device of the display, opened as a connect by its address opens it. The devices stay
    // until the test ends.
    CDisplayDevice* OpenDevice()
    {
        std::unique_ptr<CDisplayDevice> made;
        if (IsFirstGenerationModel())
            made = std::make_unique<COrvelDisplayDevice>(ModelType.load(), 0);
        else
            made = std::make_unique<CPellarDisplayDevice>(ModelType.load(), 0);
        CDisplayDevice* device = m_devices.emplace_back(std::move(made)).get();
        EXPECT_EQ(device->OpenLan(m_settings), 0);
        return device;
    }

    // Reads the devices as a save reads them and saves them onto path.
    WallSaveResult ReadAndSave(const std::vector<CDisplayDevice*>& devices, bool everyInput, const std::string& path)
    {
        std::vector<SaveRead> reads;
        for (CDisplayDevice* device : devices) {
            const int read = ReadDisplayForSave(device, everyInput, [](double) {});
            reads.push_back(device->TransportGivenUp() != 0 ? SaveRead::NotRead
                            : read == 1                       ? SaveRead::Whole
                                                              : SaveRead::NotWhole);
        }
        return SaveWallFile(path, devices, reads, everyInput);
    }
    WallSaveResult ReadAndSave(CDisplayDevice* device, bool everyInput, const std::string& path)
    {
        return ReadAndSave(std::vector<CDisplayDevice*>{device}, everyInput, path);
    }

    // A fresh device of the display read as the save reads it, and the file saved from it.
    WallSaveResult Save(bool everyInput)
    {
        CDisplayDevice* device = OpenDevice();
        const WallSaveResult result = ReadAndSave(device, everyInput, m_path);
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

inline std::string Named(const WallSaveResult& result)
{
    std::string text;
    for (const WallSaveNote& note : result.notSaved) {
        for (const auto* keys : {&note.kept, &note.missing, &note.unlisted}) {
            for (const UnfilledKey& key : *keys) {
                for (const std::string& section : key.sections)
                    text += section + "/";
                text += key.key + (keys == &note.kept      ? " (kept)\n"
                                   : keys == &note.missing ? " (missing)\n"
                                                           : " (unlisted)\n");
            }
        }
    }
    return text;
}

// The values the earlier entry held that the file does not hold any more, one a line.
inline std::string Lost(const std::multiset<std::string>& held, const std::string& file)
{
    const std::multiset<std::string> now = Values(OnlyEntry(file));
    std::string lost;
    for (const std::string& value : held) {
        if (now.count(value) < held.count(value))
            lost += value + "\n";
    }
    return lost;
}

// Each value one set holds that the other does not, one a line.
inline std::string ValueDifference(const std::multiset<std::string>& expected,
                                   const std::multiset<std::string>& written)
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

// Each value the display holds differently that a closing request puts back, as the job names
// the setting ("WhiteBalanceCalibration"), one line each in order.
inline std::string SwitchedKeys(const std::string& changed)
{
    static const std::map<std::string, std::string> kNames{
        {"QWB:CAL", "WhiteBalanceCalibration"}, {"QSP:OSD", "OSDONOFF"},  {"QSU:ECS", "EcoMode"},
        {"QPC:TMP", "ColorTemperature"},        {"bin:52", "ColorTemperature"}, {"bin:34", "ColorTemperature"},
        {"QPC:MEN", "PictureMode"},             {"QMI", "VideoInput"},          {"bin:50", "PictureMode"},
        {"bin:AC", "VideoInput"},               {"bin:64", "PictureMode"},      {"QDC:MSC", "MultiInputType"},
        {"input source", "VideoInput"}};
    std::set<std::string> keys;
    std::istringstream lines(changed);
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [store, key] : kNames) {
            if (line.rfind(store, 0) == 0)
                keys.insert(key);
        }
    }
    std::string text;
    for (const std::string& key : keys)
        text += key + "\n";
    return text;
}

inline std::string NamedKeys(const std::string& names)
{
    std::set<std::string> keys;
    std::istringstream items(names);
    for (std::string item; std::getline(items, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        const std::string key = item.substr(0, item.find('='));
        if (key == "WhiteBalanceCalibration" || key == "OSDONOFF" || key == "EcoMode" || key == "ColorTemperature" ||
            key == "PictureMode" || key == "VideoInput" || key == "MultiInputType")
            keys.insert(key);
    }
    std::string text;
    for (const std::string& key : keys)
        text += key + "\n";
    return text;
}

enum class SaveKind { SaveAll, ExitCurrent, ExitEvery };

// A device object holding only what the user changed, for the display's current input and
// picture mode, as a settings page holds it.
inline std::unique_ptr<CDisplayDevice> EditCopy(CDisplayDevice& device)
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
inline void SendRecords(CDisplayDevice& device, CommandInfoList& list)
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
inline void Transfer(CDisplayDevice& device, CDisplayDevice& edit)
{
    CommandInfoList list;
    ASSERT_GE(device.GetCommandControl()->AppendAllSettingCommands(&device, &edit, list, false), 0);
    ASSERT_FALSE(list.empty());
    SendRecords(device, list);
}

// The requests from index from on, as text (the binary ones as hex).
inline std::string RequestsFrom(const std::vector<std::vector<uint8_t>>& frames, size_t from)
{
    std::string text;
    for (size_t i = from; i < frames.size(); ++i) {
        const std::vector<uint8_t>& frame = frames[i];
        text += "  " + std::to_string(i + 1) + ": ";
        if (!frame.empty() && frame[0] == 0xA6) {
            char hex[4];
            for (const uint8_t byte : frame) {
                std::snprintf(hex, sizeof hex, "%02X ", byte);
                text += hex;
            }
        } else {
            for (const uint8_t byte : frame)
                text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        }
        text += "\n";
    }
    return text;
}

// Another value of a list than the one held (the next one).
inline int Other(const std::vector<int>& codes, int held)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == held)
            return codes[(i + 1) % codes.size()];
    }
    return codes.empty() ? held : codes.front();
}

// The reader of the wall's generation, opened on the file.
inline std::unique_ptr<CDisplayDeviceDeserializer> OpenReader(const std::string& path)
{
    std::unique_ptr<CDisplayDeviceDeserializer> reader;
    if (IsFirstGenerationModel())
        reader = std::make_unique<CDisplayDeviceDeserializerOrvel>();
    else
        reader = std::make_unique<CDisplayDeviceDeserializerPellar>();
    EXPECT_GE(reader->Open(path, true), 0) << path;
    return reader;
}

// Runs job on device through the wall reader, as the window's jobs run. Given lostOn, the
// display's link is closed as the first request holding that text arrives (the display takes it).
inline CWallReader::Outcome RunLinkLostOn(CSimDisplay& display, CDisplayDevice* device, const char* lostOn,
                                          const CWallReader::Job& job)
{
    bool dropped = false;
    if (lostOn != nullptr) {
        display.SetRequestObserver([&display, &dropped, lostOn](const std::vector<uint8_t>& frame) {
            if (dropped || std::string(frame.begin(), frame.end()).find(lostOn) == std::string::npos)
                return;
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.times = 1;
            display.SetFault(fault);
            dropped = true;
        });
    }
    CWallReader reader;
    const CWallReader::Outcome outcome = reader.Run({device}, job).front();
    display.SetRequestObserver(nullptr);
    display.ClearFault();
    return outcome;
}

// A session of the program on the wall: the devices the user works with, changed through the
// program's own commands as its pages and dialogs change them, saved and loaded as its saves and
// Load all do.
class SessionFixture : public SaveFixture {
protected:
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

    void ChangeContrast(int contrast = 77)
    {
        ASSERT_GE(GetCacheManager().ReadAllSettings(m_session, 0), 0);
        auto edit = EditCopy(*m_session);
        if (auto* orvel = dynamic_cast<COrvelDisplayDevice*>(edit.get()))
            orvel->SetContrast(contrast);
        else
            dynamic_cast<CPellarDisplayDevice&>(*edit).SetContrast(contrast);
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

    // The layout dialog opened: it reads the display's multi-input setting into the device.
    void OpenLayoutDialog()
    {
        MultiInputInfo held;
        ASSERT_GE(theDisplayCommandControlPellar.GetMultiInput(m_session, &held), 0);
        dynamic_cast<CPellarDisplayDevice&>(*m_session).SetMultiInputInfo(held);
    }

    // The layout dialog's multi-input panel: the chosen setting sent to the display and filed as
    // the panel files it. The sub-windows show the display's inputs from the one at first on.
    void SetMultiInput(int type, size_t first, int sound)
    {
        ASSERT_NO_FATAL_FAILURE(OpenLayoutDialog());
        std::vector<int> inputs;
        m_session->ListInputCodes(inputs);
        ASSERT_FALSE(inputs.empty());
        MultiInputInfo info;
        info.type = type;
        info.sound = sound;
        for (size_t i = 0; i < 4; ++i)
            info.sources.push_back(inputs[(first + i) % inputs.size()]);
        ASSERT_GE(theDisplayCommandControlPellar.SetMultiInput(m_session, info), 0);
    }

    // The save of the row onto path with the session's devices.
    WallSaveResult SaveWallOnto(SaveKind kind, const std::string& path)
    {
        if (kind != SaveKind::SaveAll) {
            for (CDisplayDevice* session : m_sessions) {
                session->ClearAllSettings();
                session->ClearDeviceInfo();
            }
        }
        return ReadAndSave(m_sessions, kind == SaveKind::ExitEvery, path);
    }

    // What a Load all of the file sends the display: every record of its entry, in order. A file
    // of the wall holds an entry for each display, in the wall's order.
    void LoadAll(const std::string& path)
    {
        const std::unique_ptr<CDisplayDeviceDeserializer> reader = OpenReader(path);
        ASSERT_GE(reader->Read(), 0);
        const int count = reader->GetDeviceCount();
        const auto index = std::find(m_sessions.begin(), m_sessions.end(), m_session) - m_sessions.begin();
        ASSERT_TRUE(count == 1 || count == static_cast<int>(m_sessions.size())) << count;
        // A whole save reads back whole: Load all would not name the display.
        EXPECT_FALSE(reader->IsIncomplete(count == 1 ? 0 : static_cast<int>(index)));
        CommandInfoList list;
        ASSERT_GE(Control().AppendLayoutCommands(m_session, reader->GetDevice(count == 1 ? 0 : static_cast<int>(index)), list),
                  0);
        SendRecords(*m_session, list);
    }

    // The Load all of the whole wall.
    void LoadAllOfWall(const std::string& path)
    {
        for (CDisplayDevice* session : m_sessions) {
            m_session = session;
            ASSERT_NO_FATAL_FAILURE(LoadAll(path));
        }
        m_session = m_sessions.front();
    }

    // A Load all of the file changes nothing the displays hold, each asked over its own protocol.
    void ExpectLoadAllChangesNothing(const std::string& path)
    {
        std::vector<SimDisplayState> before;
        for (size_t i = 0; i < m_sessions.size(); ++i)
            before.push_back(m_wall->Display(i).State());
        ASSERT_NO_FATAL_FAILURE(LoadAllOfWall(path));
        for (size_t i = 0; i < m_sessions.size(); ++i)
            EXPECT_EQ(Changed(before[i], m_wall->Display(i).State()), "") << "display " << i + 1;
    }

    CDisplayDevice* m_session = nullptr;
    std::vector<CDisplayDevice*> m_sessions;
};

}  // namespace savetest
