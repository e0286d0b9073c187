// A display that did not take back what a job had switched is named with what it was left in,
// and with why: it refused the closing request, or its link was lost before. The table runs Load
// all and Save all's read on a display of each generation (type 4 and type 1), cancelled or not,
// with the link dropped inside a bracket, with the display refusing the bracket's closing request
// (leaving calibration mode; the first generation's closing colour temperature), refusing only
// the first and taking a later bracket's, and with neither; each row compares the names the job gives, refused and lost apart, and checks that
// what the display holds differently is what it is named with. The exit save's read of every
// input is stopped by a dropped link after each input switch it sends.
// Simulated displays on the loopback blocks 127.0.193.x and 127.0.143.x.

#include "tests/model/command/savetablesupport.h"

#include "model/command/orvelcommandsupport.h"
#include "model/command/wallload.h"
#include "model/command/wallreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace savetest;

// SaveReadEveryInput: the exit save's read of every input, of a device that holds nothing yet.
enum class Job { Load, SaveRead, SaveReadEveryInput };
// DropOnModeSwitch: a row each picture-mode switch of the job, the link dropped as it arrives;
// DropOnRestoredEco: the same at each eco mode a restore list after a white balance puts back.
// DropOnMultiScreenSwitch: the same at each switch of the multi-screen mode off, on a display
// found in one (the file's multi-input setting puts it back). DropAfterInputSwitch: the same at
// the request after each input switch, which the display took. RefuseOnce: the display refuses
// the bracket's first closing request only, and takes the next bracket's. LostBeforePutBack: the
// Cancel comes as the request after the bracket's opening arrives, and the display's link is lost
// before the first closing request goes out (it takes no connection any more): nothing is put back.
// DropAfterColorMatchingSwitch: the link dropped at the request after each switch of the colour-matching
// function. DropOnInputPutBack: the link dropped as the read's last input switch, its put-back of
// the display's own, arrives: the display takes it. DropOnSwitch: the link dropped as each request
// of the row's kind (LeftRow::dropOn) arrives: the display takes that switch. LostBeforePutBackAtEach:
// as LostBeforePutBack, the Cancel coming as each request from the bracket's opening on arrives.
enum class Fault {
    None,
    Drop,
    Refuse,
    RefuseOnce,
    DropOnModeSwitch,
    DropOnRestoredEco,
    DropOnMultiScreenSwitch,
    DropAfterInputSwitch,
    LostBeforePutBack,
    DropAfterColorMatchingSwitch,
    DropOnInputPutBack,
    DropOnSwitch,
    LostBeforePutBackAtEach
};

struct LeftRow {
    std::string name;
    int modelType;
    Job job;
    bool cancelled;
    Fault fault;
    int address;  // in block
    // What the job names the display with: refused by the display, kept from it by the lost link.
    std::string refused;
    std::string lost;
    // The display ID the program addresses each request with (0: none).
    int displayId = 0;
    std::string block = "127.0.193.";
    // What the job names the display with as perhaps left: the link failed as the request that
    // put it back went out.
    std::string maybe = {};
    // DropOnSwitch: the text of the requests the link drops on, or kColorTemperatureSwitch for
    // the first generation's switches to another colour temperature than the display's own.
    std::string dropOn = {};
    // DropOnSwitch: the display's store of the value the rows' switches change; the request that
    // puts the value it held back (dropOn followed by that value) is no switch and is left out.
    std::string putBackOf = {};
    // BracketLinkLost: what the save names the display with as its link is lost at each request
    // of its first calibration bracket in turn.
    std::vector<std::string> namedAtEach = {};
};

constexpr const char* kColorTemperatureSwitch = "first-generation colour temperature";

void PrintTo(const LeftRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string FrameText(const std::vector<uint8_t>& frame)
{
    return std::string(frame.begin(), frame.end());
}

// The colour temperature a first-generation request sets (the family's video parameters, or the
// colour temperature of its own), as the frame's byte.
std::optional<uint8_t> ColorTemperatureSet(const std::vector<uint8_t>& frame)
{
    SimBinaryRequest request;
    if (frame.empty() || frame[0] != 0xA6 || !SimParseBinaryRequest(frame, request) || request.data.empty() ||
        (request.code != kBinarySetVideoParameters2 && request.code != kBinarySetColorTemperature))
        return std::nullopt;
    return request.data[0];
}

class LeftSwitchedTable : public SessionFixture, public ::testing::WithParamInterface<LeftRow> {
protected:
    // The request that opens the bracket the rows drop the link in: calibration mode switched on,
    // or on the first generation a switch to another colour temperature than the display's own,
    // to read or write that one's white balance.
    bool OpensTheBracket(const std::vector<uint8_t>& frame) const
    {
        const std::optional<uint8_t> set = ColorTemperatureSet(frame);
        return (set && *set != m_ownTemperature) || FrameText(frame).find("VWB:CAL1") != std::string::npos;
    }

    // The first generation's colour temperature when the row begins, as its frames carry it.
    void AskOwnTemperature()
    {
        int shown = -1;
        CDisplayDevice* device = OpenDevice();
        ASSERT_GE(device->GetCommandControl()->GetColorTemperature(device, &shown), 0);
        device->Close();
        m_ownTemperature = static_cast<uint8_t>(shown);
    }

    // Refuses the closing request of the row's bracket from now on (once: only the first time):
    // leaving calibration mode, or on the first generation any switch to the colour temperature
    // the display shows now (a white balance frame of it switches to it too).
    void Refuse(const std::shared_ptr<std::atomic<int>>& refused, bool once = false)
    {
        CSimDisplay& display = m_wall->Display(0);
        if (!display.UsesBinaryFrames()) {
            const SimTextHandler own = display.TextHandler("VWB");
            display.SetTextHandler("VWB", [=](SimDisplayState& s, const SimTextRequest& r) {
                if (r.parameter != "CAL0" || (once && *refused > 0))
                    return own(s, r);
                ++*refused;
                SimTextResult result;
                result.error = "ERR2";
                return result;
            });
            return;
        }
        const int shown = m_ownTemperature;
        for (const uint8_t code : {kBinarySetVideoParameters2, kBinarySetColorTemperature, kBinarySendColorTempRgb}) {
            const SimBinaryHandler own = display.BinaryHandler(code);
            if (!own)
                continue;
            const std::optional<uint8_t> byte =
                code == kBinarySetColorTemperature ? ColorTemperatureByte(shown) : std::optional<uint8_t>(shown);
            display.SetBinaryHandler(code, [=](SimDisplayState& s, const SimBinaryRequest& r) {
                if (r.data.empty() || !byte || r.data[0] != *byte || (once && *refused > 0))
                    return own(s, r);
                ++*refused;
                SimBinaryResult result;
                result.status = 2;
                return result;
            });
        }
    }

    // Runs the row's job on a fresh device through the wall reader. At request number dropAt (1
    // on, 0: never) the display takes the request and closes the link; at cancelAt the Cancel
    // comes; a cancelled refusing row's comes as the request after the first refused one arrives.
    // The names the job gives, refused and lost apart.
    CWallReader::Outcome RunJob(size_t dropAt, size_t cancelAt, const std::shared_ptr<std::atomic<int>>& refused,
                                std::vector<std::string>& namedRefused, std::vector<std::string>& namedLost)
    {
        const LeftRow& row = GetParam();
        CSimDisplay& display = m_wall->Display(0);
        CDisplayDevice* device = OpenDevice();
        if (row.displayId != 0)
            device->SetDisplayId(row.displayId);
        CWallReader reader;
        size_t arrived = 0;
        std::mutex mutex;
        // The refusals before the bracket's opening (a switch to the display's own colour
        // temperature that changes nothing): a refusing row is cancelled after a later one.
        std::optional<int> refusedBefore;
        // The link lost after the Cancel: the display's endpoint stops taking connections as the
        // next request is about to go out.
        bool cancelGiven = false;
        bool linkLost = false;
        const bool lostBeforePutBack =
            (row.fault == Fault::LostBeforePutBack || row.fault == Fault::LostBeforePutBackAtEach) && cancelAt != 0;
        if (lostBeforePutBack) {
            device->SetBeforeSendHook([&] {
                {
                    const std::lock_guard lock(mutex);
                    if (!cancelGiven || linkLost)
                        return;
                    linkLost = true;
                }
                m_wall->Endpoint(0).Stop();
            });
        }
        display.ClearReceived();
        display.SetRequestObserver([&](const std::vector<uint8_t>& frame) {
            const std::lock_guard lock(mutex);
            ++arrived;
            if (!refusedBefore && OpensTheBracket(frame))
                refusedBefore = refused->load();
            if (arrived == dropAt) {
                SimFault fault;
                fault.kind = SimFaultKind::Close;
                fault.times = 1;
                display.SetFault(fault);
            }
            if (arrived == cancelAt || (row.cancelled && row.fault == Fault::Refuse && refusedBefore &&
                                        *refused > *refusedBefore)) {
                reader.Cancel();
                cancelGiven = true;
            }
        });
        const CDisplayDevice* entry = m_entry;
        const std::vector<CWallReader::Outcome> outcomes =
            reader.Run({device}, [&](CDisplayDevice* target, const std::function<void(double)>& progress) {
                if (row.job == Job::SaveReadEveryInput) {
                    target->ClearAllSettings();
                    target->ClearDeviceInfo();
                }
                if (row.job != Job::Load)
                    return ReadDisplayForSave(target, row.job == Job::SaveReadEveryInput, progress);
                return SendLoadEntries(target, {const_cast<CDisplayDevice*>(entry)}, {}, false, progress);
            });
        display.SetRequestObserver(nullptr);
        device->SetBeforeSendHook(nullptr);
        display.ClearFault();
        if (row.fault == Fault::LostBeforePutBack && cancelAt != 0) {
            EXPECT_TRUE(linkLost) << "no request went out after the Cancel";
        }
        namedRefused.clear();
        namedLost.clear();
        m_namedMaybe.clear();
        // An uncancelled save takes the names as it writes the file; the others from the display.
        if (row.job != Job::Load && cancelAt == 0 && !row.cancelled) {
            const CWallReader::Outcome& read = outcomes.front();
            const SaveRead how = read.failure != 0 ? SaveRead::NotRead
                                 : read.result == 1 ? SaveRead::Whole
                                                    : SaveRead::NotWhole;
            const WallSaveResult saved = SaveWallFile(m_path, {device}, {how}, row.job == Job::SaveReadEveryInput);
            for (const WallSaveNote& note : saved.notSaved) {
                namedRefused.insert(namedRefused.end(), note.leftIn.begin(), note.leftIn.end());
                namedLost.insert(namedLost.end(), note.leftInLinkLost.begin(), note.leftInLinkLost.end());
            }
            for (const WallSaveNote& note : saved.notSaved)
                m_namedMaybe.insert(m_namedMaybe.end(), note.leftInMaybe.begin(), note.leftInMaybe.end());
        } else {
            namedRefused = device->TakeLeftSwitched(&namedLost, &m_namedMaybe);
        }
        device->Close();
        return outcomes.front();
    }

    // The request after the bracket's opening, in a whole run of the job.
    size_t AfterOpening()
    {
        const SimDisplayState before = m_wall->Display(0).State();
        std::vector<std::string> refused;
        std::vector<std::string> lost;
        EXPECT_EQ(RunJob(0, 0, std::make_shared<std::atomic<int>>(0), refused, lost).failure, 0);
        const std::vector<std::vector<uint8_t>> whole = m_wall->Display(0).Received();
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) { s = before; });
        const auto opening = std::find_if(whole.begin(), whole.end(), [this](const auto& frame) { return OpensTheBracket(frame); });
        EXPECT_NE(opening, whole.end()) << "the job opens no bracket";
        const size_t after = static_cast<size_t>(opening - whole.begin()) + 2;
        EXPECT_LT(after, whole.size());
        return after;
    }

    // A request that switches the picture mode.
    static bool IsModeSwitch(const std::vector<uint8_t>& frame)
    {
        SimBinaryRequest request;
        if (!frame.empty() && frame[0] == 0xA6)
            return SimParseBinaryRequest(frame, request) &&
                   (request.code == kBinarySetPictureMode || request.code == kBinarySetPictureStyle);
        return FrameText(frame).find("VPC:MEN") != std::string::npos;
    }

    // A request that switches the input.
    static bool IsInputSwitch(const std::vector<uint8_t>& frame)
    {
        SimBinaryRequest request;
        if (!frame.empty() && frame[0] == 0xA6)
            return SimParseBinaryRequest(frame, request) && request.code == kBinarySetInputSource;
        return FrameText(frame).find("IMS:") != std::string::npos;
    }

    const CDisplayDevice* m_entry = nullptr;
    uint8_t m_ownTemperature = 0xFF;
    // What the last job named the display with as perhaps left (RunJob).
    std::vector<std::string> m_namedMaybe;
};

TEST_P(LeftSwitchedTable, NamesWhatTheDisplayWasLeftInAndWhy)
{
    const LeftRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.block + std::to_string(row.address)));
    CSimDisplay& display = m_wall->Display(0);
    if (display.UsesBinaryFrames()) {
        ASSERT_NO_FATAL_FAILURE(AskOwnTemperature());
    }
    // Found with the menu shown, eco mode on, 9300K: each is switched inside the bracket.
    if (!display.UsesBinaryFrames()) {
        display.UpdateState([](SimDisplayState& s) {
            s.values["QSP:OSD"] = "1";
            s.values["QSU:ECS"] = "1";
            s.values["QPC:TMP"] = "093";
            s.values["QWB:CAL"] = "0";
        });
    }
    // The file: the display saved with another contrast. It holds the display's own eco mode and
    // colour temperature, so that a value a bracket left switched shows as a change.
    std::unique_ptr<CDisplayDeviceDeserializer> file;
    if (row.job == Job::Load) {
        const SimDisplayState found = display.State();
        m_sessions.push_back(OpenDevice());
        m_session = m_sessions.back();
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(61));
        // Saved in a multi-screen mode, which the file holds: the load switches it off first.
        if (row.fault == Fault::DropOnMultiScreenSwitch) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(1, 1, 0));
        }
        // Saved in another picture mode than the display shows when the load comes: the load
        // switches to it.
        if (row.fault == Fault::DropOnModeSwitch) {
            int shown = -1;
            ASSERT_GE(Control().GetPictureMode(m_session, &shown), 0);
            std::vector<int> modes;
            m_session->ListPictureModes(CurrentInput(), modes);
            ASSERT_GE(Control().SetPictureMode(m_session, Other(modes, shown)), 0);
        }
        const WallSaveResult saved =
            SaveWallOnto(row.fault == Fault::DropOnModeSwitch ? SaveKind::ExitCurrent : SaveKind::SaveAll, m_path);
        ASSERT_TRUE(saved.result == 0 && saved.savedWhole == 1U) << saved.result << Named(saved);
        file = OpenReader(m_path);
        ASSERT_TRUE(file->Read() == 0 && file->GetDeviceCount() == 1);
        m_entry = file->GetDevice(0);
        display.UpdateState([&](SimDisplayState& s) { s = found; });
        // In another multi-screen mode when the load comes.
        if (row.fault == Fault::DropOnMultiScreenSwitch) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(2, 0, 0));
        }
    }
    const SimDisplayState before = display.State();

    if (row.fault == Fault::DropOnModeSwitch || row.fault == Fault::DropOnRestoredEco ||
        row.fault == Fault::DropOnMultiScreenSwitch || row.fault == Fault::DropAfterInputSwitch ||
        row.fault == Fault::DropAfterColorMatchingSwitch || row.fault == Fault::DropOnInputPutBack ||
        row.fault == Fault::DropOnSwitch || row.fault == Fault::LostBeforePutBackAtEach) {
        std::vector<std::string> refusedNames;
        std::vector<std::string> lostNames;
        const auto none = std::make_shared<std::atomic<int>>(0);
        ASSERT_EQ(RunJob(0, 0, none, refusedNames, lostNames).failure, 0);
        const std::vector<std::vector<uint8_t>> whole = display.Received();
        std::vector<size_t> switches;
        for (size_t k = 0; k < whole.size(); ++k) {
            const bool restored = k >= 3 && FrameText(whole[k]).find("SSU:ECS1") != std::string::npos &&
                                  FrameText(whole[k - 3]).find("VWB:CAL0") != std::string::npos;
            const bool multiScreenOff = FrameText(whole[k]).find("MDC:0\r") != std::string::npos;
            // A display never given an input-change mode shows Off.
            std::string own = row.putBackOf.empty() ? std::string() : Shown(before).values[row.putBackOf];
            if (own.empty() && row.putBackOf == "QBI:MODE")
                own = "OFF";
            const std::string putBack = own.empty() ? std::string() : row.dropOn + own;
            if (row.fault == Fault::LostBeforePutBackAtEach) {
                // Up to the list's last request but one: a request must still go out after the Cancel.
                const bool opened = !switches.empty() || OpensTheBracket(whole[k]);
                if (opened && k + 2 < whole.size())
                    switches.push_back(k + 1);
            } else if (row.fault == Fault::DropOnSwitch) {
                const std::optional<uint8_t> set = ColorTemperatureSet(whole[k]);
                const std::string text = FrameText(whole[k]);
                if (row.dropOn == kColorTemperatureSwitch
                        ? set && *set != m_ownTemperature
                        : text.find(row.dropOn) != std::string::npos &&
                              (putBack.empty() || text.find(putBack) == std::string::npos))
                    switches.push_back(k + 1);
            } else if (row.fault == Fault::DropAfterInputSwitch) {
                if (k >= 1 && IsInputSwitch(whole[k - 1]))
                    switches.push_back(k + 1);
            } else if (row.fault == Fault::DropAfterColorMatchingSwitch) {
                if (k >= 1 && FrameText(whole[k - 1]).find("VWB:CMF") != std::string::npos)
                    switches.push_back(k + 1);
            } else if (row.fault == Fault::DropOnInputPutBack) {
                if (IsInputSwitch(whole[k]))
                    switches.assign(1, k + 1);
            } else if (row.fault == Fault::DropOnModeSwitch          ? IsModeSwitch(whole[k])
                       : row.fault == Fault::DropOnMultiScreenSwitch ? multiScreenOff
                                                                     : restored) {
                switches.push_back(k + 1);
            }
        }
        ASSERT_GT(switches.size(), 0U);
        for (const size_t dropAt : switches) {
            const bool lostLater = row.fault == Fault::LostBeforePutBackAtEach;
            SCOPED_TRACE(lostLater ? "the Cancel comes as request " + std::to_string(dropAt) + " arrives"
                                   : "the link drops as request " + std::to_string(dropAt) + " arrives");
            display.UpdateState([&](SimDisplayState& s) { s = before; });
            EXPECT_NE(RunJob(lostLater ? 0 : dropAt, row.cancelled ? dropAt : 0, none, refusedNames, lostNames).failure, 0);
            const std::string changed = Changed(before, display.State());
            SCOPED_TRACE("the display holds differently:\n" + changed);
            EXPECT_EQ(Joined(refusedNames), "");
            // Every setting the display was left in is named, as the file names it. In another
            // picture mode the display shows that mode's colour temperature, which may be its own
            // or one a bracket left: either side may name it.
            std::string switched = SwitchedKeys(changed);
            std::string named = NamedKeys(Joined(lostNames));
            if (switched.find("PictureMode\n") != std::string::npos) {
                for (std::string* keys : {&switched, &named}) {
                    if (keys->rfind("ColorTemperature\n", 0) == 0)
                        keys->erase(0, std::strlen("ColorTemperature\n"));
                }
            }
            // On another input the display shows that input's own picture mode and colour
            // temperature, or ones the walk left: either side may name them.
            if (switched.find("VideoInput\n") != std::string::npos) {
                for (std::string* keys : {&switched, &named}) {
                    for (const char* key : {"ColorTemperature\n", "PictureMode\n"}) {
                        if (const size_t at = keys->find(key); at != std::string::npos)
                            keys->erase(at, std::strlen(key));
                    }
                }
            }
            EXPECT_EQ(named, switched) << "named: " << Joined(lostNames);
            for (const std::string& name : lostNames)
                EXPECT_EQ(name.find_first_of(":;"), std::string::npos) << "named by a request: " << name;
            EXPECT_EQ(Joined(m_namedMaybe), row.maybe);
            // A colour-matching function left switched is named as the file words it, in the
            // input and picture mode it belongs to; one put back is not named.
            if (row.fault == Fault::DropAfterColorMatchingSwitch || row.dropOn == "VWB:CMF") {
                const std::string function = Shown(display.State()).values["QWB:CMF"];
                const bool byNumber = row.modelType >= 20 && row.modelType <= 27;
                const std::string word = byNumber ? function : function != "0" ? "ON" : "OFF";
                std::vector<std::string> named;
                std::copy_if(lostNames.begin(), lostNames.end(), std::back_inserter(named),
                             [](const std::string& name) { return name.rfind("ColorMatchingFunction", 0) == 0; });
                if (function == Shown(before).values["QWB:CMF"]) {
                    EXPECT_EQ(Joined(named), "");
                } else {
                    ASSERT_EQ(named.size(), 1U) << "named: " << Joined(lostNames);
                    EXPECT_EQ(named.front().rfind("ColorMatchingFunction=" + word + " (", 0), 0U)
                        << "named: " << Joined(lostNames);
                }
            }
            // An input-change mode left switched is named as the file words it; one put back is not.
            if (row.dropOn == "SBI:") {
                // The display starts in no input-change mode of its own.
                const auto modeOf = [](const SimDisplayState& state) {
                    const std::string mode = Shown(state).values["QBI:MODE"];
                    return mode.empty() ? std::string("OFF") : mode;
                };
                const std::string mode = modeOf(display.State());
                std::vector<std::string> named;
                std::copy_if(lostNames.begin(), lostNames.end(), std::back_inserter(named),
                             [](const std::string& name) { return name.rfind("InputChangeMode", 0) == 0; });
                if (mode == modeOf(before)) {
                    EXPECT_EQ(Joined(named), "");
                } else {
                    const std::map<std::string, std::string> words{
                        {"OFF", "Off"}, {"QIC", "Quick"}, {"NOR", "Normal"}, {"ON ", "On"}};
                    const auto word = words.find(mode);
                    EXPECT_EQ(Joined(named), "InputChangeMode=" + (word != words.end() ? word->second : mode))
                        << "named: " << Joined(lostNames);
                }
            }
            // The multi-screen mode is named by the file's key and the value the display shows.
            if (row.fault == Fault::DropOnMultiScreenSwitch) {
                EXPECT_NE(std::find(lostNames.begin(), lostNames.end(), "MultiInputType=0"), lostNames.end())
                    << "named: " << Joined(lostNames);
            }
        }
        return;
    }

    // The link drops, and a cancelled row's Cancel comes, at the request after the bracket's
    // opening; a refusing row's Cancel after the first refusal.
    const auto refused = std::make_shared<std::atomic<int>>(0);
    size_t dropAt = 0;
    size_t cancelAt = 0;
    if (row.fault == Fault::Drop)
        dropAt = AfterOpening();
    if (row.cancelled && row.fault != Fault::Refuse)
        cancelAt = row.fault == Fault::Drop ? dropAt : AfterOpening();
    ASSERT_FALSE(HasFailure());
    if (row.fault == Fault::Refuse || row.fault == Fault::RefuseOnce) {
        ASSERT_NO_FATAL_FAILURE(Refuse(refused, row.fault == Fault::RefuseOnce));
    }
    std::vector<std::string> namedRefused;
    std::vector<std::string> namedLost;
    const CWallReader::Outcome outcome = RunJob(dropAt, cancelAt, refused, namedRefused, namedLost);
    const std::string changed = Changed(before, display.State());
    SCOPED_TRACE("the display holds differently:\n" + changed);
    if (row.fault == Fault::Refuse || row.fault == Fault::RefuseOnce) {
        EXPECT_GT(*refused, 0) << "nothing was refused";
    }
    if (row.cancelled && row.fault != Fault::Drop) {
        // The Cancel came first: it is the job's failure, also where the link was lost after it.
        EXPECT_EQ(outcome.failure, kCommandNotSent);
    } else if (row.fault == Fault::Drop) {
        // The Cancel that came as the link dropped gives the display up as the closed link does:
        // either is the job's failure, and nothing reaches the display after the dropped request.
        EXPECT_TRUE(outcome.failure == kCommandConnectionClosed ||
                    (row.cancelled && outcome.failure == kCommandNotSent))
            << outcome.failure;
        EXPECT_EQ(display.Received().size(), dropAt);
    } else if (row.fault == Fault::None || row.fault == Fault::RefuseOnce) {
        // A refusal a later bracket made good leaves the display lacking nothing: the load
        // reports it whole, and Load all's message does not name it.
        EXPECT_EQ(outcome.failure, 0);
        if (row.job == Job::Load) {
            EXPECT_EQ(outcome.result, 0);
        }
    }
    EXPECT_EQ(Joined(namedRefused), row.refused);
    EXPECT_EQ(Joined(namedLost), row.lost);
    EXPECT_EQ(Joined(m_namedMaybe), row.maybe);
    // What the display holds differently of what a closing request puts back is what it is named
    // with, and nothing else.
    EXPECT_EQ(NamedKeys(Joined(namedRefused) + ", " + Joined(namedLost)), SwitchedKeys(changed));
}

std::vector<LeftRow> Rows()
{
    return {
        // Type 4: Load all.
        {"Type4Load", 4, Job::Load, false, Fault::None, 1, "", ""},
        {"Type4LoadCancelled", 4, Job::Load, true, Fault::None, 2, "", ""},
        {"Type4LoadDropped", 4, Job::Load, false, Fault::Drop, 3, "", "ColorTemperature=3200 (HDMI, STANDERD), OSDONOFF=0, EcoMode=Custom, WhiteBalanceCalibration=ON"},
        {"Type4LoadCancelledDropped", 4, Job::Load, true, Fault::Drop, 4, "", "ColorTemperature=3200 (HDMI, STANDERD), OSDONOFF=0, EcoMode=Custom, WhiteBalanceCalibration=ON"},
        {"Type4LoadRefused", 4, Job::Load, false, Fault::Refuse, 5, "WhiteBalanceCalibration=ON", ""},
        // Each request carries the display ID's prefix: the names carry none of it.
        {"Type4LoadDroppedAddressedById", 4, Job::Load, false, Fault::Drop, 7, "",
         "ColorTemperature=3200 (HDMI, STANDERD), OSDONOFF=0, EcoMode=Custom, WhiteBalanceCalibration=ON", 11},
        {"Type4LoadCancelledRefused", 4, Job::Load, true, Fault::Refuse, 6, "WhiteBalanceCalibration=ON", ""},
        {"Type4LoadCancelledLostBeforePutBack", 4, Job::Load, true, Fault::LostBeforePutBack, 8, "",
         "ColorTemperature=3200 (HDMI, STANDERD), OSDONOFF=0, EcoMode=Custom, WhiteBalanceCalibration=ON"},
        // The first white balance's end of calibration mode refused, a later one's taken: the
        // display is out of the mode and named with nothing.
        {"Type4LoadRefusedOnce", 4, Job::Load, false, Fault::RefuseOnce, 9, "", ""},
        {"Type22LoadRefusedOnce", 22, Job::Load, false, Fault::RefuseOnce, 15, "", "", 0, "127.0.143."},
        // Type 4: Save all's read.
        {"Type4Save", 4, Job::SaveRead, false, Fault::None, 11, "", ""},
        {"Type4SaveCancelled", 4, Job::SaveRead, true, Fault::None, 12, "", ""},
        {"Type4SaveDropped", 4, Job::SaveRead, false, Fault::Drop, 13, "", "WhiteBalanceCalibration=ON, EcoMode=Custom, OSDONOFF=0"},
        {"Type4SaveCancelledDropped", 4, Job::SaveRead, true, Fault::Drop, 14, "", "WhiteBalanceCalibration=ON, EcoMode=Custom, OSDONOFF=0"},
        {"Type4SaveRefused", 4, Job::SaveRead, false, Fault::Refuse, 15, "WhiteBalanceCalibration=ON", ""},
        {"Type4SaveCancelledRefused", 4, Job::SaveRead, true, Fault::Refuse, 16, "WhiteBalanceCalibration=ON", ""},
        {"Type4SaveRefusedOnce", 4, Job::SaveRead, false, Fault::RefuseOnce, 17, "", ""},
        // Type 1: Load all.
        {"Type1Load", 1, Job::Load, false, Fault::None, 21, "", ""},
        {"Type1LoadCancelled", 1, Job::Load, true, Fault::None, 22, "", ""},
        {"Type1LoadDropped", 1, Job::Load, false, Fault::Drop, 23, "", "ColorTemperature=USER (HDMI, STANDERD)"},
        {"Type1LoadCancelledDropped", 1, Job::Load, true, Fault::Drop, 24, "", "ColorTemperature=USER (HDMI, STANDERD)"},
        {"Type1LoadRefused", 1, Job::Load, false, Fault::Refuse, 25,
         "ColorTemperature=NATIVE (HDMI, STANDERD), ColorTemperature=NATIVE (HDMI, CINEMA), ColorTemperature=NATIVE (HDMI, HIGH BRIGHT)", ""},
        {"Type1LoadCancelledRefused", 1, Job::Load, true, Fault::Refuse, 26, "ColorTemperature=7500 (HDMI, STANDERD)", ""},
        // Cancelled inside the colour-temperature walk, the link lost before the put-back.
        {"Type1LoadCancelledLostBeforePutBack", 1, Job::Load, true, Fault::LostBeforePutBack, 27, "", "ColorTemperature=USER (HDMI, STANDERD)"},
        // The same with the Cancel as each request of the load arrives, from the walk's first
        // switch of the colour temperature on.
        {"Type1LoadCancelledLostBeforePutBackAtEach", 1, Job::Load, true, Fault::LostBeforePutBackAtEach, 28, "", ""},
        // Type 1: Save all's read.
        {"Type1Save", 1, Job::SaveRead, false, Fault::None, 31, "", ""},
        {"Type1SaveCancelled", 1, Job::SaveRead, true, Fault::None, 32, "", ""},
        {"Type1SaveDropped", 1, Job::SaveRead, false, Fault::Drop, 33, "", "ColorTemperature=USER"},
        {"Type1SaveCancelledDropped", 1, Job::SaveRead, true, Fault::Drop, 34, "", "ColorTemperature=USER"},
        {"Type1SaveRefused", 1, Job::SaveRead, false, Fault::Refuse, 35, "ColorTemperature=NATIVE", ""},
        {"Type1SaveCancelledRefused", 1, Job::SaveRead, true, Fault::Refuse, 36, "ColorTemperature=NATIVE", ""},
        // The link lost as each picture-mode switch of a load of a file saved in another mode.
        {"Type4LoadDroppedOnModeSwitch", 4, Job::Load, false, Fault::DropOnModeSwitch, 41, "", ""},
        {"Type4LoadCancelledDroppedOnModeSwitch", 4, Job::Load, true, Fault::DropOnModeSwitch, 42, "", ""},
        {"Type1LoadDroppedOnModeSwitch", 1, Job::Load, false, Fault::DropOnModeSwitch, 43, "", ""},
        {"Type33LoadDroppedOnModeSwitch", 33, Job::Load, false, Fault::DropOnModeSwitch, 44, "", ""},
        // The link lost as a restore list after a white balance puts the eco mode back: the
        // on-screen display it switched off first stays off.
        {"Type4LoadDroppedOnRestoredEco", 4, Job::Load, false, Fault::DropOnRestoredEco, 45, "", ""},
        // The exit save's read of every input, the link dropped as it asks what an input it just
        // switched to shows.
        {"Type4ExitSaveDroppedAfterInputSwitch", 4, Job::SaveReadEveryInput, false, Fault::DropAfterInputSwitch, 51, "", ""},
        {"Type1ExitSaveDroppedAfterInputSwitch", 1, Job::SaveReadEveryInput, false, Fault::DropAfterInputSwitch, 52, "", ""},
        {"Type33ExitSaveDroppedAfterInputSwitch", 33, Job::SaveReadEveryInput, false, Fault::DropAfterInputSwitch, 53, "", ""},
        // The link lost as each switch of the multi-screen mode off of a load reaches the display,
        // the requests addressed by display ID or not.
        {"Type24LoadDroppedOnMultiScreenSwitch", 24, Job::Load, false, Fault::DropOnMultiScreenSwitch, 11, "", "", 0,
         "127.0.143."},
        {"Type24LoadDroppedOnMultiScreenSwitchAddressedById", 24, Job::Load, false, Fault::DropOnMultiScreenSwitch, 12,
         "", "", 11, "127.0.143."},
        // The link lost after each switch of the colour-matching function, which the display took.
        {"Type5LoadDroppedAfterColorMatchingSwitch", 5, Job::Load, false, Fault::DropAfterColorMatchingSwitch, 61, "", ""},
        {"Type5SaveDroppedAfterColorMatchingSwitch", 5, Job::SaveRead, false, Fault::DropAfterColorMatchingSwitch, 62, "", ""},
        {"Type24LoadDroppedAfterColorMatchingSwitch", 24, Job::Load, false, Fault::DropAfterColorMatchingSwitch, 13, "", "",
         0, "127.0.143."},
        {"Type24SaveDroppedAfterColorMatchingSwitch", 24, Job::SaveRead, false, Fault::DropAfterColorMatchingSwitch, 14, "",
         "", 0, "127.0.143."},
        // The link lost as the exit save's read of every input puts the display's own input back:
        // the display may have taken it.
        {"Type4ExitSaveDroppedOnInputPutBack", 4, Job::SaveReadEveryInput, false, Fault::DropOnInputPutBack, 63, "", "",
         0, "127.0.193.", "VideoInput=USB"},
        {"Type1ExitSaveDroppedOnInputPutBack", 1, Job::SaveReadEveryInput, false, Fault::DropOnInputPutBack, 64, "", "",
         0, "127.0.193.", "VideoInput=PC"},
        // The link lost as each switch of a save's read of each kind arrives: the display took it,
        // and is named with what it was left in.
        {"Type4SaveDroppedOnCalibrationSwitch", 4, Job::SaveRead, false, Fault::DropOnSwitch, 70, "", "", 0,
         "127.0.193.", "", "VWB:CAL1"},
        {"Type4SaveDroppedOnEcoSwitch", 4, Job::SaveRead, false, Fault::DropOnSwitch, 71, "", "", 0, "127.0.193.", "",
         "SSU:ECS0"},
        {"Type4SaveDroppedOnColourTemperatureSwitch", 4, Job::SaveRead, false, Fault::DropOnSwitch, 73, "", "", 0,
         "127.0.193.", "", "VPC:TMP", "QPC:TMP"},
        {"Type4SaveDroppedOnInputChangeModeSwitch", 4, Job::SaveRead, false, Fault::DropOnSwitch, 74, "", "", 0,
         "127.0.193.", "", "SBI:", "QBI:MODE"},
        {"Type4ExitSaveDroppedOnInputSwitch", 4, Job::SaveReadEveryInput, false, Fault::DropOnSwitch, 75, "", "", 0,
         "127.0.193.", "", "IMS:", "QMI"},
        {"Type5SaveDroppedOnModeSwitch", 5, Job::SaveRead, false, Fault::DropOnSwitch, 76, "", "", 0, "127.0.193.", "",
         "VPC:MEN", "QPC:MEN"},
        {"Type5SaveDroppedOnColorMatchingSwitch", 5, Job::SaveRead, false, Fault::DropOnSwitch, 77, "", "", 0,
         "127.0.193.", "", "VWB:CMF", "QWB:CMF"},
        {"Type24SaveDroppedOnColorMatchingSwitch", 24, Job::SaveRead, false, Fault::DropOnSwitch, 20, "", "", 0,
         "127.0.143.", "", "VWB:CMF", "QWB:CMF"},
        {"Type1SaveDroppedOnColourTemperatureSwitch", 1, Job::SaveRead, false, Fault::DropOnSwitch, 78, "", "", 0,
         "127.0.193.", "", kColorTemperatureSwitch},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, LeftSwitchedTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<LeftRow>& info) { return info.param.name; });

// Save all's read, its link lost at each request of its first calibration bracket in turn (from
// the on-screen display switched off to the put-back's clearing of the menu; the display takes
// the request): the save names only what went out, or what was going out as the link was lost,
// and was not put back; exactly the row's names.
class BracketLinkLost : public LeftSwitchedTable {};

TEST_P(BracketLinkLost, NamesOnlyWhatWentOut)
{
    const LeftRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.block + std::to_string(row.address)));
    CSimDisplay& display = m_wall->Display(0);
    display.UpdateState([](SimDisplayState& s) {
        s.values["QSP:OSD"] = "1";
        s.values["QSU:ECS"] = "1";
        s.values["QWB:CAL"] = "0";
    });
    const SimDisplayState before = display.State();
    std::vector<std::string> refused;
    std::vector<std::string> lost;
    const auto none = std::make_shared<std::atomic<int>>(0);
    ASSERT_EQ(RunJob(0, 0, none, refused, lost).failure, 0);
    const std::vector<std::vector<uint8_t>> whole = display.Received();
    const auto has = [&](size_t k, const char* text) { return FrameText(whole[k]).find(text) != std::string::npos; };
    size_t opening = 0;
    while (opening < whole.size() && !has(opening, "VWB:CAL1"))
        ++opening;
    size_t start = opening;
    while (start > 0 && !has(start, "OSP:OSD0"))
        --start;
    size_t end = opening;
    while (end < whole.size() && !has(end, "VWB:CAL0"))
        ++end;
    while (end < whole.size() && !has(end, "VDO"))
        ++end;
    ASSERT_LT(end, whole.size());
    ASSERT_EQ(end - start + 1, row.namedAtEach.size()) << RequestsFrom(whole, start);
    for (size_t k = start; k <= end; ++k) {
        SCOPED_TRACE("the link drops as request " + std::to_string(k + 1) + " (" + FrameText(whole[k]) + ") arrives");
        display.UpdateState([&](SimDisplayState& s) { s = before; });
        EXPECT_NE(RunJob(k + 1, 0, none, refused, lost).failure, 0);
        EXPECT_EQ(Joined(refused), "");
        EXPECT_EQ(Joined(lost) + (m_namedMaybe.empty() ? "" : " | maybe " + Joined(m_namedMaybe)),
                  row.namedAtEach[k - start]);
        EXPECT_EQ(NamedKeys(Joined(lost)), SwitchedKeys(Changed(before, display.State())));
    }
}

// The display shows the on-screen display and eco mode 1; the bracket switches both off, starts
// calibration mode, reads the six white-balance values and puts all back. A put-back whose link was
// lost as it went out may have been taken: its value is named apart ("maybe").
std::vector<LeftRow> BracketRows()
{
    const std::string eco = "EcoMode=Custom, OSDONOFF=0";
    const std::string calibration = "WhiteBalanceCalibration=ON, " + eco;
    const std::vector<std::string> named{
        "OSDONOFF=0",                                              // OSP:OSD0
        eco,                                                       // SSU:ECS0
        eco,                                                       // VDO
        calibration,                                               // VWB:CAL1
        calibration, calibration, calibration, calibration, calibration, calibration,  // six questions
        eco + " | maybe WhiteBalanceCalibration=ON",               // VWB:CAL0
        eco,                                                       // OSP:OSD0
        eco,                                                       // SSU:ECS0
        "OSDONOFF=0 | maybe EcoMode=Custom",                       // SSU:ECS1
        " | maybe OSDONOFF=0",                                     // OSP:OSD1
        "",                                                        // VDO
    };
    // Type 24's save reads the white balance in a picture mode it switched to: the display is
    // left in it too.
    std::vector<std::string> inMode;
    for (const std::string& names : named) {
        const size_t maybe = names.find(" | ");
        const std::string lost = names.substr(0, maybe);
        inMode.push_back((lost.empty() ? "" : lost + ", ") + "PictureMode=SIGNAGE1 (HDMI1)" +
                         (maybe == std::string::npos ? "" : names.substr(maybe)));
    }
    return {
        {"Type4Save", 4, Job::SaveRead, false, Fault::None, 79, "", "", 0, "127.0.193.", "", "", "", named},
        {"Type24Save", 24, Job::SaveRead, false, Fault::None, 21, "", "", 0, "127.0.143.", "", "", "", inMode},
    };
}

INSTANTIATE_TEST_SUITE_P(Save, BracketLinkLost, ::testing::ValuesIn(BracketRows()),
                         [](const ::testing::TestParamInfo<LeftRow>& info) { return info.param.name; });

}  // namespace
