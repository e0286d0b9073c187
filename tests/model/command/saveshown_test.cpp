// A save's read starts from what the display shows. For each command family and each save path
// (after a connect, after a save, after File > Reload, the exit save of the current inputs and of
// every input), every setting a save switches is found by recording what a whole save sends;
// then, one setting at a time, the display is switched at the display itself (as its remote
// switches it) to another value than the one the program read, and the save of the path runs.
// Afterwards:
// - the display holds what it held before the save, value by value;
// - the save is whole and names nobody;
// - every value of the file is the display's own for its input and picture mode, or the one the
//   program held from before the change: never another input's or picture mode's;
// - the file loads whole onto a fresh display of the same type, every request taken.
// Each picture mode of each input of a second-generation display gets its own contrast first, so
// that a value filed under another input or mode than the one it was read in shows.
// The faulty side: the display refuses the save's first switch of each setting; the save then
// changes nothing on the display, files nothing of another input or mode, and is whole (its file
// loading whole) or names the display. The link lost on it: the display takes the save's first
// switch of each setting and the link closes before its reply; the save then names the display
// (and what it could not put back, as kept from it by the lost link) and files nothing of another
// input or mode (also after a Reload, whose read asks what the display shows only once it has to
// switch); with the link back, the next Save all (without Reload) changes nothing on the
// display, files only its own values (as they are, or as the lost save found them) or the
// program's held ones, and is whole (its file loading whole) or names the display. Simulated
// displays on loopback 127.0.191.x, the fresh display of the load on 127.0.192.x; for the lost
// link 127.0.171.x and 127.0.172.x.

#include "tests/model/command/savetablesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/simframes.h"

namespace {

using namespace savetest;

enum class SavePath { AfterConnect, AfterSave, AfterReload, ExitCurrent, ExitEvery };

// The faulty side: the display refuses the save's first switch of the setting, or takes it and
// the link is lost before its reply.
enum class SwitchFault { None, Refused, LinkLost };

struct ShownRow {
    int modelType;
    SavePath path;
    SwitchFault fault;
    int address;  // 127.0.191.address, and 127.0.192.address for the load (the lost link: 171, 172)
};

std::string PathName(SavePath path)
{
    switch (path) {
    case SavePath::AfterConnect:
        return "AfterConnect";
    case SavePath::AfterSave:
        return "AfterSave";
    case SavePath::AfterReload:
        return "AfterReload";
    case SavePath::ExitCurrent:
        return "ExitSaveOfTheCurrentInputs";
    case SavePath::ExitEvery:
        return "ExitSaveOfEveryInput";
    }
    return "?";
}

std::string RowName(const ShownRow& row)
{
    const char* fault = row.fault == SwitchFault::Refused    ? "SwitchRefused"
                        : row.fault == SwitchFault::LinkLost ? "LinkLostOnSwitch"
                                                             : "";
    return "Type" + std::to_string(row.modelType) + PathName(row.path) + fault;
}

void PrintTo(const ShownRow& row, std::ostream* out)
{
    *out << RowName(row);
}

// A set request as the display reads it: the command text after the LAN address, or the binary
// request.
struct SetRequest {
    std::vector<uint8_t> wire;
    std::string text;  // text frames
    bool binary = false;
};

// The setting a set request switches: a text command with its sub-command ("VPC:MEN",
// "SSU:ECS"), a command whose parameter is the value alone ("IMS:"), a binary set code ("bin:52").
std::string SettingOf(const SetRequest& request)
{
    if (request.binary) {
        SimBinaryRequest parsed;
        if (!SimParseBinaryRequest(request.wire, parsed))
            return {};
        char name[8];
        std::snprintf(name, sizeof name, "bin:%02X", parsed.code);
        return name;
    }
    const std::string& text = request.text;
    if (text.size() > 7 && text[3] == ':')
        return text.substr(0, 7);
    return text.size() > 3 && text[3] == ':' ? text.substr(0, 4) : text.substr(0, 3);
}

// The set requests among the frames a display received (queries and the label and frequency
// requests left out), in order.
std::vector<SetRequest> SetRequests(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<SetRequest> requests;
    for (const auto& frame : frames) {
        if (!QueryOf(frame).empty())
            continue;
        SetRequest request;
        request.wire = frame;
        if (!frame.empty() && frame[0] == kSimBinaryRequestHeader) {
            SimBinaryRequest parsed;
            if (!SimParseBinaryRequest(frame, parsed) || parsed.code == kBinaryGetLabel ||
                parsed.code == kBinaryGetHVFreq)
                continue;
            request.binary = true;
        } else {
            std::string text(frame.begin(), frame.end());
            while (!text.empty() && (text.back() == '\r' || text.back() == '\x03'))
                text.pop_back();
            SimTextRequest parsed;
            if (text.size() < 2 || !SimSplitTextCommand(text.substr(2), parsed))
                continue;
            request.text = parsed.text;
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

class SaveShown : public SessionFixture, public ::testing::WithParamInterface<ShownRow> {
protected:
    // The row's display (load false) or the fresh display of the load.
    std::string Address(bool load) const
    {
        const bool lost = GetParam().fault == SwitchFault::LinkLost;
        const int block = lost ? (load ? 172 : 171) : (load ? 192 : 191);
        return "127.0." + std::to_string(block) + "." + std::to_string(GetParam().address);
    }

    // The request handled by the display as the same key of its remote: its own rules, nothing on
    // the wire. The display's refusal, or empty.
    std::string AtTheDisplay(const SetRequest& request)
    {
        CSimDisplay& display = m_wall->Display(0);
        if (request.binary) {
            SimBinaryRequest parsed;
            SimParseBinaryRequest(request.wire, parsed);
            const SimBinaryHandler handler = display.BinaryHandler(parsed.code);
            if (!handler)
                return "no handler";
            uint8_t status = 0xFF;
            display.UpdateState([&](SimDisplayState& s) { status = handler(s, parsed).status; });
            return status == 0 ? std::string() : "status " + std::to_string(status);
        }
        SimTextRequest parsed;
        SimSplitTextCommand(request.text, parsed);
        const SimTextHandler handler = display.TextHandler(parsed.command);
        if (!handler)
            return "no handler";
        std::string error;
        display.UpdateState([&](SimDisplayState& s) { error = handler(s, parsed).error; });
        return error;
    }

    // The read of a connect (and of File > Reload): the picture page's values of the input and
    // picture mode the display shows.
    void ReadAsConnect()
    {
        m_session->RefreshDeviceInfo();
        m_session->RefreshPictureSettings();
    }

    bool EveryInput() const { return GetParam().path == SavePath::ExitEvery; }
    SaveKind Kind() const
    {
        switch (GetParam().path) {
        case SavePath::ExitCurrent:
            return SaveKind::ExitCurrent;
        case SavePath::ExitEvery:
            return SaveKind::ExitEvery;
        default:
            return SaveKind::SaveAll;
        }
    }

    // A fresh device of the display saved onto path as the row's save saves it.
    WallSaveResult FreshSave(const std::string& path) { return FreshSave(path, EveryInput()); }
    WallSaveResult FreshSave(const std::string& path, bool everyInput)
    {
        CDisplayDevice* device = OpenDevice();
        const WallSaveResult result = ReadAndSave(device, everyInput, path);
        device->Close();
        return result;
    }

    // The settings a save of every input switches, each with the requests that switched it.
    std::map<std::string, std::vector<SetRequest>> SwitchedSettings()
    {
        m_wall->Display(0).ClearReceived();
        CDisplayDevice* device = OpenDevice();
        EXPECT_EQ(ReadAndSave(device, true, m_path).result, 0);
        device->Close();
        std::map<std::string, std::vector<SetRequest>> settings;
        for (SetRequest& request : SetRequests(m_wall->Display(0).Received())) {
            const std::string setting = SettingOf(request);
            if (!setting.empty())
                settings[setting].push_back(std::move(request));
        }
        return settings;
    }

    // Gives each picture mode of each input its own contrast at the display, so that a value
    // filed under another input or mode than the one it was read in shows (second generation,
    // whose picture values are kept per input and mode); the display is left as it was.
    void DistinctPictureValues(const std::map<std::string, std::vector<SetRequest>>& settings)
    {
        if (m_wall->Display(0).UsesBinaryFrames())
            return;
        const auto values = [&](const std::string& setting) {
            std::set<std::string> texts;
            const auto found = settings.find(setting);
            if (found == settings.end())
                return texts;
            for (const SetRequest& request : found->second)
                texts.insert(request.text);
            return texts;
        };
        const SimDisplayState shown = Shown(m_wall->Display(0).State());
        const auto at = [&](const std::string& text) {
            SetRequest request;
            request.text = text;
            ASSERT_EQ(AtTheDisplay(request), "") << text;
        };
        int contrast = 0;
        for (const std::string& input : values("IMS:")) {
            ASSERT_NO_FATAL_FAILURE(at(input));
            for (const std::string& mode : values("VPC:MEN")) {
                ASSERT_NO_FATAL_FAILURE(at(mode));
                char text[16];
                std::snprintf(text, sizeof text, "VPC:PIC%03d", 10 + contrast++ % 90);
                ASSERT_NO_FATAL_FAILURE(at(text));
            }
        }
        const auto value = [&](const char* key) {
            const auto found = shown.values.find(key);
            return found == shown.values.end() ? std::string() : found->second;
        };
        ASSERT_NO_FATAL_FAILURE(at("IMS:" + value("QMI")));
        ASSERT_NO_FATAL_FAILURE(at("VPC:MEN" + value("QPC:MEN")));
        ASSERT_EQ(Changed(shown, Shown(m_wall->Display(0).State())).find("QPC:MEN:"), std::string::npos);
    }

    // Switches the setting at the display to a value it does not show (one a save sends for it);
    // false when every value the save sends is the one it shows.
    bool SwitchAtTheDisplay(const std::vector<SetRequest>& requests, std::string& switched)
    {
        const SimDisplayState shown = m_wall->Display(0).State();
        for (const SetRequest& request : requests) {
            if (!AtTheDisplay(request).empty())
                continue;
            const std::string changed = Changed(shown, m_wall->Display(0).State());
            if (!changed.empty()) {
                switched = (request.binary ? SettingOf(request) : request.text) + " (" + changed + ")";
                for (char& c : switched)
                    c = c == '\n' || (c >= 0x20 && c < 0x7F) ? c : '?';
                return true;
            }
        }
        return false;
    }

    // The display refuses the first request of the setting that reaches it after this call; the
    // function returned gives the display its own handler back.
    std::function<void()> RefuseFirst(const std::string& setting, bool binary)
    {
        CSimDisplay& display = m_wall->Display(0);
        auto refused = std::make_shared<bool>(false);
        if (binary) {
            const uint8_t code = static_cast<uint8_t>(std::stoi(setting.substr(4), nullptr, 16));
            const SimBinaryHandler own = display.BinaryHandler(code);
            display.SetBinaryHandler(code, [=](SimDisplayState& s, const SimBinaryRequest& r) {
                if (*refused)
                    return own(s, r);
                *refused = true;
                SimBinaryResult result;
                result.status = 2;
                return result;
            });
            return [&display, code, own] { display.SetBinaryHandler(code, own); };
        }
        const std::string command = setting.substr(0, 3);
        const SimTextHandler own = display.TextHandler(command);
        display.SetTextHandler(command, [=](SimDisplayState& s, const SimTextRequest& r) {
            if (*refused || r.text.rfind(setting, 0) != 0)
                return own(s, r);
            *refused = true;
            SimTextResult result;
            result.error = "ERR2";
            return result;
        });
        return [&display, command, own] { display.SetTextHandler(command, own); };
    }

    // The link closes as the first request of the setting that reaches the display after this call
    // arrives: the display takes the request, and its reply never goes out. lost tells whether it
    // did; the function returned ends the watch.
    std::function<void()> LoseLinkOnFirst(const std::string& setting, const std::shared_ptr<std::atomic<bool>>& lost)
    {
        CSimDisplay& display = m_wall->Display(0);
        display.SetRequestObserver([&display, setting, lost](const std::vector<uint8_t>& frame) {
            const std::vector<SetRequest> requests = SetRequests({frame});
            if (*lost || requests.empty() || SettingOf(requests.front()) != setting)
                return;
            *lost = true;
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.times = 1;
            display.SetFault(fault);
        });
        return [&display] {
            display.SetRequestObserver(nullptr);
            display.ClearFault();
        };
    }

    // The save of the path as the program runs it: its read gives the display up at the first
    // failure of the link, and the next transaction connects afresh.
    WallSaveResult WatchedSave(SaveKind kind)
    {
        for (CDisplayDevice* session : m_sessions)
            session->WatchTransport();
        const WallSaveResult save = SaveWallOnto(kind, m_path);
        for (CDisplayDevice* session : m_sessions)
            session->EndTransportWatch();
        return save;
    }

    // Each value of the file that is neither the display's own nor the program's held one.
    static std::string Neither(const std::string& file, const std::multiset<std::string>& own,
                               const std::multiset<std::string>& held)
    {
        std::string neither;
        for (const std::string& value : Values(OnlyEntry(file))) {
            if (own.count(value) == 0 && held.count(value) == 0)
                neither += value + "\n";
        }
        return neither;
    }

    // Loads the file onto a fresh display of the type, as Load all after a connect does: the
    // entry reads back whole and the display takes every request.
    void ExpectLoadsWhole(const std::string& path)
    {
        SimWallStart start;
        start.modelType = GetParam().modelType;
        start.firstAddress = Address(true);
        std::string error;
        std::unique_ptr<CSimDisplayWall> fresh = StartSimDisplayWall(start, error);
        ASSERT_NE(fresh, nullptr) << error;
        ConnectionSettings settings = m_settings;
        m_settings.SetLan(fresh->Endpoint(0).Address(), fresh->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        CDisplayDevice* target = OpenDevice();
        m_settings = settings;
        target->RefreshDeviceInfo();
        target->RefreshPictureSettings();
        const std::unique_ptr<CDisplayDeviceDeserializer> reader = OpenReader(path);
        ASSERT_GE(reader->Read(), 0);
        ASSERT_EQ(reader->GetDeviceCount(), 1);
        EXPECT_FALSE(reader->IsIncomplete(0)) << ReadBytes(path);
        CommandInfoList list;
        ASSERT_GE(target->GetCommandControl()->AppendLayoutCommands(target, reader->GetDevice(0), list), 0);
        EXPECT_FALSE(list.empty());
        std::string refused;
        CDisplayCommandManager& manager = GetDisplayCommandManager();
        for (_CommandInfo& record : list) {
            record.replyLength = kCommandFrameCapacity;
            if (manager.SendCommand(&record, target, true) < 0 || record.result < 0)
                refused += SetRequests({std::vector<uint8_t>(record.request.begin(),
                                                             record.request.begin() + record.requestLength)})
                               .empty()
                               ? std::string("a query\n")
                               : "request " + std::to_string(&record - &list.front()) + "\n";
        }
        EXPECT_EQ(refused, "");
        target->Close();
    }
};

TEST_P(SaveShown, ASaveStartsFromWhatTheDisplayShowsAndWritesAFileThatLoadsWhole)
{
    const ShownRow& row = GetParam();
    ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, Address(false)));
    const std::map<std::string, std::vector<SetRequest>> settings = SwitchedSettings();
    ASSERT_FALSE(settings.empty());
    std::string tried;
    int triedCount = 0;
    for (const auto& [setting, requests] : settings) {
        SCOPED_TRACE("setting " + setting);
        // Each setting starts from a fresh display, as the one the settings were found on.
        for (const auto& device : m_devices)
            device->Close();
        m_devices.clear();
        m_wall.reset();
        ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, Address(false)));
        ASSERT_NO_FATAL_FAILURE(DistinctPictureValues(settings));
        // The display has answered every query of a save once: a value it fills on its first
        // asking is no change. That save is also what the program held before the change.
        ASSERT_EQ(FreshSave(m_path).result, 0);
        const std::string held = ReadBytes(m_path);
        m_session = OpenDevice();
        m_sessions = {m_session};
        ReadAsConnect();
        if (row.path == SavePath::AfterSave || row.path == SavePath::AfterReload) {
            ASSERT_EQ(SaveWallOnto(SaveKind::SaveAll, m_path).result, 0);
            if (row.path == SavePath::AfterReload) {
                m_session->ClearAllSettings();
                m_session->ClearDeviceInfo();
                ReadAsConnect();
            }
        }
        std::string switched;
        if (!SwitchAtTheDisplay(requests, switched))
            continue;
        tried += switched + "\n";
        ++triedCount;
        SCOPED_TRACE("switched at the display: " + switched);
        const std::string freshPath = m_path + ".fresh";
        // The display's own values of the current inputs as the save finds them: what its read
        // takes in before the link is lost is held by the program afterwards.
        std::multiset<std::string> ownBefore;
        if (row.fault == SwitchFault::LinkLost) {
            ASSERT_EQ(FreshSave(freshPath, false).result, 0);
            ownBefore = Values(OnlyEntry(ReadBytes(freshPath)));
            std::remove(freshPath.c_str());
        }
        std::function<void()> ownHandler = [] {};
        const auto lost = std::make_shared<std::atomic<bool>>(false);
        if (row.fault == SwitchFault::Refused)
            ownHandler = RefuseFirst(setting, requests.front().binary);
        else if (row.fault == SwitchFault::LinkLost)
            ownHandler = LoseLinkOnFirst(setting, lost);
        const SimDisplayState before = m_wall->Display(0).State();

        const WallSaveResult save = WatchedSave(Kind());
        const std::string file = ReadBytes(m_path);

        const std::string left = Changed(before, m_wall->Display(0).State());
        EXPECT_EQ(save.result, 0);
        if (*lost) {
            // Taken and left switched, the display is named as kept so by the lost link.
            EXPECT_NE(save.savedWhole, 1U);
            ASSERT_EQ(save.notSaved.size(), 1U);
            std::string named;
            for (const std::string& what : save.notSaved.front().leftInLinkLost)
                named += what + "\n";
            if (!left.empty()) {
                EXPECT_NE(named, "") << left;
            }
        } else {
            EXPECT_EQ(left, "");
        }
        if (row.fault == SwitchFault::None || (row.fault == SwitchFault::LinkLost && !*lost)) {
            EXPECT_EQ(save.savedWhole, 1U) << Named(save);
        } else if (save.savedWhole != 1U) {
            EXPECT_FALSE(save.notSaved.empty());
        }
        // The display's own values now, read by a fresh device as the same save reads them.
        ownHandler();
        ASSERT_EQ(FreshSave(freshPath).result, 0);
        const std::multiset<std::string> own = Values(OnlyEntry(ReadBytes(freshPath)));
        std::remove(freshPath.c_str());
        const std::multiset<std::string> heldValues = Values(OnlyEntry(held));
        EXPECT_EQ(Neither(file, own, heldValues), "")
            << "the display's own values and the program's are the only ones a file may hold";
        // A save that names the display may lack what the display did not give it.
        if (save.savedWhole == 1U) {
            ASSERT_NO_FATAL_FAILURE(ExpectLoadsWhole(m_path));
        }
        if (!*lost)
            continue;
        // The link back: the next Save all, without Reload, reads the display as it was left.
        SCOPED_TRACE("the next Save all with the link back");
        const SimDisplayState leftState = m_wall->Display(0).State();
        // A Save all reads the current inputs: the values the display holds for them are its own too.
        // The program holds what the lost save read before the link was lost.
        std::multiset<std::string> ownNow = own;
        ownNow.insert(ownBefore.begin(), ownBefore.end());
        if (EveryInput()) {
            ASSERT_EQ(FreshSave(freshPath, false).result, 0);
            const std::multiset<std::string> current = Values(OnlyEntry(ReadBytes(freshPath)));
            std::remove(freshPath.c_str());
            ownNow.insert(current.begin(), current.end());
        }
        const WallSaveResult again = WatchedSave(SaveKind::SaveAll);
        EXPECT_EQ(again.result, 0);
        EXPECT_EQ(Changed(leftState, m_wall->Display(0).State()), "");
        const std::string againFile = ReadBytes(m_path);
        EXPECT_EQ(Neither(againFile, ownNow, heldValues), "")
            << "the display's own values and the program's are the only ones a file may hold";
        if (again.savedWhole == 1U) {
            ASSERT_NO_FATAL_FAILURE(ExpectLoadsWhole(m_path));
        }
    }
    // Each family switches at least its input, picture mode and colour temperature.
    EXPECT_GE(triedCount, 3) << tried;
    RecordProperty("switched", tried);
}

std::vector<ShownRow> Rows()
{
    std::vector<ShownRow> rows;
    int address = 1;
    for (const int type : {4, 5, 20, 22, 24, 15, 33, 1}) {
        for (const SavePath path : {SavePath::AfterConnect, SavePath::AfterSave, SavePath::AfterReload,
                                    SavePath::ExitCurrent, SavePath::ExitEvery})
            rows.push_back({type, path, SwitchFault::None, address++});
        for (const SavePath path : {SavePath::AfterConnect, SavePath::AfterReload, SavePath::ExitCurrent})
            rows.push_back({type, path, SwitchFault::Refused, address++});
    }
    // The lost link, on a type of each command family and the paths that read the display once
    // (and the walk of every picture mode of a second-generation display), and the save after a
    // Reload, whose read asks the display what it shows only once it has to switch.
    int lostAddress = 1;
    for (const int type : {4, 5, 1, 33}) {
        for (const SavePath path : {SavePath::AfterConnect, SavePath::ExitCurrent, SavePath::AfterReload})
            rows.push_back({type, path, SwitchFault::LinkLost, lostAddress++});
        if (type == 5)
            rows.push_back({type, SavePath::ExitEvery, SwitchFault::LinkLost, lostAddress++});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Paths, SaveShown, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<ShownRow>& info) { return RowName(info.param); });

}  // namespace
