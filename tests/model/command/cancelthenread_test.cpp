// A read that a Cancel or a failed link stopped part-way leaves nothing assumed: the next read of
// the same device without a Reload between (a second click of Save all) asks the display again for
// what the stopped one did not get, so the file it writes is the one a save after a Reload writes,
// and it names whom that save names (nobody, for a healthy display). The table is generated over
// the request at which the read stops: Save all's read of the current input on a display of each
// command family (type 5 walks every picture mode of an input, type 24 keeps a date with its
// clock), the exit save's read of every input, a Cancel and a link that drops. The other side of
// the rule is a display that refuses its clock query: the fall-back its read holds for the clock
// stays as it does today, named as a save after a Reload names it and not asked again.
// The exit save's read of every input on types 5 and 24 (the picture-mode walk of each input) is
// stopped by a dropped link with each picture mode of each input given a colour temperature of
// its own at the display first: the next Save all writes each mode's own value or the one held
// before, never another mode's, puts back all it switches, and the stopped save names what it left
// the display switched to. The exit save's read of the current input on types 5, 24 and 20 is
// stopped by a dropped link at each picture-mode switch and at the mode's first question; the
// window then selects the display, whose page read files what it reads under the input and picture
// mode the display shows, not under the mode the program held before the stop. Simulated displays
// on the loopback blocks 127.0.233.x and 127.0.146.x.

#include "tests/model/command/savetablesupport.h"

#include "model/command/wallreader.h"
#include "sim/simframes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace savetest;

// Save all's read of the current input, or the exit save's of the current or of every input (from
// an emptied device).
enum class Job { SaveAll, ExitCurrent, ExitEveryInput };

// Where a row stops the read: at a spread of its requests, at the switches of the walk (WalkStops)
// or at each picture-mode switch and the question after it (ModeStops).
enum class At { Requests, Walk, ModeSwitches };

// What stops the read at request k: a Cancel given just before it goes out, or the display
// closing the connection when it arrives.
enum class Stop { Cancel, LinkFails };

struct StopRow {
    std::string name;
    int modelType;
    Job job;
    Stop stop;
    // The display refuses every query of its clock (a healthy display that does not tell it).
    bool refusesClock;
    // The stops of one test: request first, then every step-th after it.
    size_t first;
    size_t step;
    // Each picture mode of each input has its own colour temperature at the display; the stopped
    // save's names and the next save's put-back are checked too.
    bool modeTemperatures = false;
    At at = At::Requests;
    // Once the message of the stopped save is closed the window selects the display again, which
    // asks its input and reads what its page shows; the Save all after that reads on.
    bool selectRead = false;
};

void PrintTo(const StopRow& row, std::ostream* out)
{
    *out << row.name;
}

// What one file's entry holds and the other's does not, one value a line.
std::string Difference(const std::string& expected, const std::string& written)
{
    return ValueDifference(Values(OnlyEntry(expected)), Values(OnlyEntry(written)));
}

// For a display a dropped link left switched: the values the file holds that are neither the
// display's own before the read nor what a save after a Reload finds on it now, and the keys it
// lacks that the display's own entry holds.
std::string NeitherValue(const std::string& own, const std::string& now, const std::string& written)
{
    const std::multiset<std::string> ownValues = Values(OnlyEntry(own));
    const std::multiset<std::string> nowValues = Values(OnlyEntry(now));
    const std::multiset<std::string> have = Values(OnlyEntry(written));
    const auto keys = [](const std::multiset<std::string>& values) {
        std::multiset<std::string> keys;
        for (const std::string& value : values)
            keys.insert(value.substr(0, value.rfind('=')));
        return keys;
    };
    std::string text;
    for (const std::string& value : have) {
        if (ownValues.count(value) == 0 && nowValues.count(value) == 0)
            text += "  neither: " + value + "\n";
    }
    const std::multiset<std::string> ownKeys = keys(ownValues);
    const std::multiset<std::string> haveKeys = keys(have);
    for (const std::string& key : ownKeys) {
        if (haveKeys.count(key) < ownKeys.count(key))
            text += "  not written: " + key + "\n";
    }
    return text;
}

bool IsClockQuery(const std::string& query)
{
    return query == "QIM:DAY" || query == "QIM:NOW" || query == "QIM:DAT";
}

class CancelThenRead : public SaveFixture, public ::testing::WithParamInterface<StopRow> {
protected:
    bool EveryInput() const { return GetParam().job == Job::ExitEveryInput; }
    bool Emptied() const { return GetParam().job != Job::SaveAll; }

    // The save's read of device through the wall reader, stopped as the row stops it at request
    // number stopAt (1 on; 0: never). emptied: the exit save's read, which forgets what the device
    // held first.
    CWallReader::Outcome Read(CDisplayDevice* device, size_t stopAt, bool emptied)
    {
        return Read(device, stopAt, emptied, EveryInput());
    }
    CWallReader::Outcome Read(CDisplayDevice* device, size_t stopAt, bool emptied, bool everyInput)
    {
        CSimDisplay& display = m_wall->Display(0);
        CWallReader reader;
        size_t attempts = 0;
        std::mutex mutex;
        display.ClearReceived();
        if (stopAt != 0 && GetParam().stop == Stop::LinkFails) {
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.afterRequests = static_cast<int>(stopAt - 1);
            fault.times = 1;
            display.SetFault(fault);
        }
        device->SetBeforeSendHook([&] {
            const std::lock_guard lock(mutex);
            if (++attempts == stopAt && GetParam().stop == Stop::Cancel)
                reader.Cancel();
        });
        const std::vector<CWallReader::Outcome> outcomes =
            reader.Run({device}, [&](CDisplayDevice* target, const std::function<void(double)>& progress) {
                if (emptied) {
                    target->ClearAllSettings();
                    target->ClearDeviceInfo();
                }
                return ReadDisplayForSave(target, everyInput, progress);
            });
        device->SetBeforeSendHook(nullptr);
        display.ClearFault();
        m_lastAttempts = attempts;
        return outcomes.front();
    }

    // The file Save all writes from device after a read with this outcome, onto a path that holds
    // no earlier file to complete it from.
    WallSaveResult SaveOnto(CDisplayDevice* device, const CWallReader::Outcome& outcome)
    {
        std::remove(m_path.c_str());
        const SaveRead read = outcome.failure != 0 ? SaveRead::NotRead
                              : outcome.result == 1 ? SaveRead::Whole
                                                    : SaveRead::NotWhole;
        return SaveWallFile(m_path, {device}, {read}, EveryInput());
    }

    // What Save all writes after a Reload of device: the file and whom it names.
    void SaveAfterReload(CDisplayDevice* device, std::string& file, std::string& named)
    {
        device->ClearAllSettings();
        device->ClearDeviceInfo();
        device->RefreshDeviceInfo();
        const CWallReader::Outcome outcome = Read(device, 0, false);
        ASSERT_EQ(outcome.failure, 0);
        const WallSaveResult saved = SaveOnto(device, outcome);
        ASSERT_EQ(saved.result, 0);
        file = ReadBytes(m_path);
        ASSERT_NE(OnlyEntry(file), "");
        named = Named(saved);
    }

    // Makes the display refuse each query of its clock and answer everything else as before.
    void RefuseClock()
    {
        CSimDisplay& display = m_wall->Display(0);
        const SimTextHandler answer = display.TextHandler("QIM");
        display.SetTextHandler("QIM", [answer](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind("DAY", 0) == 0 || r.parameter.rfind("NOW", 0) == 0 ||
                r.parameter.rfind("DAT", 0) == 0) {
                SimTextResult refused;
                refused.error = "ERR2";
                return refused;
            }
            return answer ? answer(s, r) : SimTextResult{};
        });
    }

    // Gives each picture mode of each input its own colour temperature at the display, the modes
    // of an input all different, and leaves the display on the input and mode it showed. The
    // inputs and modes are those the exit save's read switches to.
    void DistinctModeTemperatures()
    {
        CSimDisplay& display = m_wall->Display(0);
        CDisplayDevice* device = OpenDevice();
        ASSERT_EQ(Read(device, 0, true, true).failure, 0);
        device->Close();
        std::vector<std::string> inputs;
        std::vector<std::string> modes;
        for (const std::vector<uint8_t>& frame : display.Received()) {
            std::string text(frame.begin(), frame.end());
            text = text.substr(0, text.find_first_of("\r\x03"));
            for (auto [word, list] : {std::pair{"IMS:", &inputs}, std::pair{"VPC:MEN", &modes}}) {
                const size_t at = text.find(word);
                if (at != std::string::npos && std::find(list->begin(), list->end(), text.substr(at)) == list->end())
                    list->push_back(text.substr(at));
            }
        }
        ASSERT_GT(inputs.size(), 1U);
        ASSERT_GT(modes.size(), 1U);
        static constexpr const char* kWords[] = {"032", "040", "050", "065", "075", "093", "107", "NTV", "U01", "U02"};
        const SimDisplayState shown = Shown(display.State());
        const auto at = [&](const std::string& command) {
            SimTextRequest request;
            ASSERT_TRUE(SimSplitTextCommand(command, request)) << command;
            const SimTextHandler handler = display.TextHandler(request.command);
            ASSERT_TRUE(handler) << command;
            std::string error;
            display.UpdateState([&](SimDisplayState& s) { error = handler(s, request).error; });
            ASSERT_EQ(error, "") << command;
        };
        for (size_t i = 0; i < inputs.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(at(inputs[i]));
            for (size_t m = 0; m < modes.size(); ++m) {
                ASSERT_NO_FATAL_FAILURE(at(modes[m]));
                ASSERT_NO_FATAL_FAILURE(at(std::string("VPC:TMP") + kWords[(i + m) % std::size(kWords)]));
            }
        }
        ASSERT_NO_FATAL_FAILURE(at("IMS:" + shown.values.at("QMI")));
        ASSERT_NO_FATAL_FAILURE(at("VPC:MEN" + shown.values.at("QPC:MEN")));
    }

    // The names the save after a stopped read gives the display: what it was left in, refused
    // and lost together.
    std::string StoppedSaveNames(CDisplayDevice* device, const CWallReader::Outcome& stopped)
    {
        const WallSaveResult saved = SaveOnto(device, stopped);
        std::string names;
        for (const WallSaveNote& note : saved.notSaved) {
            for (const auto* list : {&note.leftIn, &note.leftInLinkLost}) {
                for (const std::string& name : *list)
                    names += (names.empty() ? "" : ", ") + name;
            }
        }
        return names;
    }

    size_t m_lastAttempts = 0;  // the requests the last read was about to send
};

// The settings the display shows switched from its own (one a line, as the save names them): the
// input, the picture mode against the own one of the input it shows, the colour temperature
// against the own one of the mode it shows (each mode keeps its own), and the display's own
// switches (eco mode, on-screen display, calibration).
std::string LeftSwitchedKeys(const SimDisplayState& before, const SimDisplayState& left)
{
    const SimDisplayState own = Shown(before);
    const SimDisplayState now = Shown(left);
    const auto value = [](const SimDisplayState& state, const std::string& store, const std::string& key) {
        const std::map<std::string, std::string>* values = &state.values;
        if (!store.empty()) {
            const auto found = state.scopedValues.find(store);
            if (found == state.scopedValues.end())
                return std::string();
            values = &found->second;
        }
        const auto found = values->find(key);
        return found == values->end() ? std::string() : found->second;
    };
    const std::string input = value(now, "", "QMI");
    const std::string mode = value(now, "", "QPC:MEN");
    const bool sameInput = input == value(own, "", "QMI");
    const bool sameMode = sameInput && mode == value(own, "", "QPC:MEN");
    const std::string ownMode = value(own, sameInput ? "" : "input " + input, "QPC:MEN");
    const std::string ownTemperature = value(own, sameMode ? "" : "input " + input + " mode " + mode, "QPC:TMP");
    std::string keys;
    std::istringstream lines(SwitchedKeys(Changed(before, left)));
    for (std::string key; std::getline(lines, key);) {
        if (key != "PictureMode" && key != "ColorTemperature")
            keys += key + "\n";
    }
    if (!ownMode.empty() && ownMode != mode)
        keys += "PictureMode\n";
    if (!ownTemperature.empty() && ownTemperature != value(now, "", "QPC:TMP"))
        keys += "ColorTemperature\n";
    return keys;
}

// The requests (1 on) of a whole read of every input that switch its input and the one after each
// (the display has taken the switch, the read does not know its picture mode yet), every set
// request of its first input's walk (each bracket the read of a picture mode opens) and the
// picture-mode switches of the second input's, in order. The walk of each further input repeats
// the second's.
std::vector<size_t> WalkStops(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<size_t> stops;
    size_t inputs = 0;
    bool afterSwitch = false;
    for (size_t k = 0; k < frames.size(); ++k) {
        const std::string text(frames[k].begin(), frames[k].end());
        const bool inputSwitch = text.find("IMS:") != std::string::npos;
        inputs += inputSwitch ? 1 : 0;
        const bool set = QueryOf(frames[k]).empty();
        if (inputSwitch || afterSwitch || (set && inputs < 2) ||
            (text.find("VPC:MEN") != std::string::npos && inputs < 3))
            stops.push_back(k + 1);
        afterSwitch = inputSwitch;
    }
    return stops;
}

// The requests (1 on) of a read that switch the picture mode, each with the one after it (the
// mode's first question, asked with the display in that mode).
std::vector<size_t> ModeStops(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<size_t> stops;
    for (size_t k = 0; k < frames.size(); ++k) {
        const std::string text(frames[k].begin(), frames[k].end());
        if (text.find("VPC:MEN") == std::string::npos)
            continue;
        stops.push_back(k + 1);
        if (k + 1 < frames.size())
            stops.push_back(k + 2);
    }
    return stops;
}

// The settings the display was switched in and not named with, one a line.
std::string Unnamed(const std::string& switched, const std::string& named)
{
    std::istringstream lines(switched);
    std::string text;
    for (std::string key; std::getline(lines, key);) {
        if (("\n" + named).find("\n" + key + "\n") == std::string::npos)
            text += key + "\n";
    }
    return text;
}

TEST_P(CancelThenRead, TheNextReadWithoutReloadWritesWhatASaveAfterAReloadWrites)
{
    const StopRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.modeTemperatures ? "127.0.146.1" : "127.0.233.1"));
    CSimDisplay& display = m_wall->Display(0);
    if (row.refusesClock)
        RefuseClock();
    if (row.modeTemperatures) {
        ASSERT_NO_FATAL_FAILURE(DistinctModeTemperatures());
    }

    // A first whole read makes the simulated display keep a value for each it was asked, which it
    // answers from its defaults until then.
    CDisplayDevice* reloaded = OpenDevice();
    ASSERT_EQ(Read(reloaded, 0, false).failure, 0);
    const SimDisplayState before = display.State();
    std::string expected;
    std::string expectedNamed;
    ASSERT_NO_FATAL_FAILURE(SaveAfterReload(reloaded, expected, expectedNamed));
    if (!row.refusesClock) {
        ASSERT_EQ(expectedNamed, "") << "a healthy display's save after a Reload names it";
    } else {
        ASSERT_NE(expectedNamed, "") << "the refused clock is not named";
        // Today's behaviour for a refusal: what the read assumed for the clock is held, and the next
        // read without a Reload does not ask again.
        ASSERT_EQ(Read(reloaded, 0, false).failure, 0);
        for (const std::string& query : DistinctQueries(display.Received()))
            EXPECT_FALSE(IsClockQuery(query)) << query << " asked again of a display that refused it";
    }

    // The read that is stopped: of a device that holds nothing yet, as when the user connected.
    CDisplayDevice* probe = OpenDevice();
    ASSERT_EQ(Read(probe, 0, Emptied()).failure, 0);
    const size_t requests = display.Received().size();
    ASSERT_GT(requests, 10U);
    ASSERT_EQ(m_lastAttempts, requests);
    probe->Close();

    std::vector<size_t> stops;
    if (row.at != At::Requests) {
        // Stopped at the switches of the walk: every step-th of them.
        const std::vector<size_t> walk =
            row.at == At::Walk ? WalkStops(display.Received()) : ModeStops(display.Received());
        ASSERT_FALSE(walk.empty());
        for (size_t i = row.first - 1; i < walk.size(); i += row.step)
            stops.push_back(walk[i]);
    } else {
        for (size_t stopAt = row.first; stopAt <= requests; stopAt += row.step)
            stops.push_back(stopAt);
    }
    for (const size_t stopAt : stops) {
        SCOPED_TRACE(std::string(row.stop == Stop::Cancel ? "cancelled before request " : "link dropped at request ") +
                     std::to_string(stopAt) + " of " + std::to_string(requests));
        display.UpdateState([&](SimDisplayState& s) { s = before; });
        CDisplayDevice* device = OpenDevice();
        const CWallReader::Outcome stopped = Read(device, stopAt, Emptied());
        if (stopAt < requests) {
            EXPECT_NE(stopped.failure, 0) << "the read was not stopped";
        }
        const SimDisplayState left = display.State();
        if (row.modeTemperatures) {
            const std::string names = StoppedSaveNames(device, stopped);
            EXPECT_EQ(Unnamed(LeftSwitchedKeys(before, left), NamedKeys(names)), "")
                << "the stopped save does not name what it left the display switched to; it names: " << names
                << "\nthe display holds:\n" << Changed(before, left);
        }
        if (row.selectRead) {
            // The window selects the display once the message is closed: it asks the input the
            // display shows, and the picture page reads what it lacks.
            CCacheControl* cache = device->GetCacheControl();
            ASSERT_NE(cache, nullptr);
            cache->FillCurrentInputForced(device, 1);
            if (device->IsDeviceInfoIncomplete())
                device->RefreshDeviceInfo();
            device->RefreshPictureSettings();
        }
        const CWallReader::Outcome whole = Read(device, 0, false);
        EXPECT_EQ(whole.failure, 0);
        if (row.modeTemperatures) {
            // Each value the display holds is its own or what the stop left; a value the save
            // switched to and did not put back is neither.
            EXPECT_EQ(Neither(before, left, display.State()), "") << "the save did not put back what it switched";
        }
        const WallSaveResult saved = SaveOnto(device, whole);
        EXPECT_EQ(saved.result, 0);
        const std::string written = ReadBytes(m_path);
        device->Close();
        EXPECT_EQ(Named(saved), expectedNamed);
        const std::string switched = Changed(before, left);
        if (switched.empty()) {
            EXPECT_EQ(Difference(expected, written), "");
        } else {
            // A link that dropped inside a bracket took no put-back: the display shows what the
            // read switched it to, which a save after a Reload writes, while the device may still
            // hold the display's own value (what the save says of a display left switched is
            // another table's). Either is no assumption; a value of neither, or a gap, is. (What a
            // cancelled read leaves on the display is the cancel table's concern.)
            std::string now;
            std::string nowNamed;
            ASSERT_NO_FATAL_FAILURE(SaveAfterReload(reloaded, now, nowNamed));
            EXPECT_EQ(NeitherValue(expected, now, written), "") << "the stop left the display switched:\n" << switched;
        }
        if (HasFailure())
            break;
    }
}

std::vector<StopRow> Rows()
{
    struct Kind {
        const char* name;
        int modelType;
        Job job;
        Stop stop;
        bool refusesClock;
        size_t parts;
        // 1: every request; n: every n-th (a spread over the read). Rows of distinct colour
        // temperatures count the walk's stops, not the requests.
        size_t spacing;
        bool modeTemperatures = false;
        At at = At::Requests;
        bool selectRead = false;
    };
    // Save all's read at every request on types 4 and 1. Each stop costs a whole read after it, at
    // 0.3 to 0.6 s a stop under the address sanitizer: the longer reads are stopped at a spread of
    // their requests, every n-th for a prime n, so that the stops fall at every place of a repeated
    // pattern (type 24's read sends about 390 requests, type 5's about 300, the exit save's read of
    // every input about 1,200). The exit save's read of every input on types 5 and 24 sends about
    // 2,000 and 3,000 requests: it is stopped at the switches of its walk, about 85 stops. The exit
    // save's read of the current input on types 5, 24 and 20 is stopped at each picture-mode switch
    // and the mode's first question, then the display is selected in the window before Save all.
    static const Kind kKinds[] = {
        {"Type4SaveAll", 4, Job::SaveAll, Stop::Cancel, false, 8, 1},
        {"Type4SaveAllLinkFails", 4, Job::SaveAll, Stop::LinkFails, false, 8, 1},
        {"Type4RefusesClockSaveAll", 4, Job::SaveAll, Stop::Cancel, true, 8, 1},
        {"Type4ExitEveryInput", 4, Job::ExitEveryInput, Stop::Cancel, false, 4, 13},
        {"Type24SaveAll", 24, Job::SaveAll, Stop::Cancel, false, 4, 5},
        {"Type24RefusesClockSaveAll", 24, Job::SaveAll, Stop::Cancel, true, 4, 5},
        {"Type5SaveAll", 5, Job::SaveAll, Stop::Cancel, false, 4, 3},
        {"Type1SaveAll", 1, Job::SaveAll, Stop::Cancel, false, 4, 1},
        {"Type1SaveAllLinkFails", 1, Job::SaveAll, Stop::LinkFails, false, 4, 1},
        {"Type5ExitEveryInputLinkFails", 5, Job::ExitEveryInput, Stop::LinkFails, false, 2, 1, true, At::Walk},
        {"Type24ExitEveryInputLinkFails", 24, Job::ExitEveryInput, Stop::LinkFails, false, 3, 1, true, At::Walk},
        {"Type5ExitCurrentLinkFailsThenSelected", 5, Job::ExitCurrent, Stop::LinkFails, false, 2, 1, true,
         At::ModeSwitches, true},
        {"Type24ExitCurrentLinkFailsThenSelected", 24, Job::ExitCurrent, Stop::LinkFails, false, 2, 1, true,
         At::ModeSwitches, true},
        {"Type20ExitCurrentLinkFailsThenSelected", 20, Job::ExitCurrent, Stop::LinkFails, false, 2, 1, true,
         At::ModeSwitches, true},
    };
    std::vector<StopRow> rows;
    for (const Kind& kind : kKinds) {
        for (size_t part = 0; part < kind.parts; ++part)
            rows.push_back({std::string(kind.name) + "Part" + std::to_string(part + 1), kind.modelType, kind.job,
                            kind.stop, kind.refusesClock, 1 + part * kind.spacing, kind.parts * kind.spacing,
                            kind.modeTemperatures, kind.at, kind.selectRead});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, CancelThenRead, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<StopRow>& info) { return info.param.name; });

}  // namespace
