// A job the user cancels part-way leaves the display as it found it (a save's read), or holding
// for each setting its own value or the file's (a Load all), and never in calibration mode. The
// table is generated over the request at which the Cancel comes: a display of each generation (and
// type 5, which walks every picture mode of an input), the save's read of the current inputs and of
// every input, both again of a display read before (as after a Reload), and the load of a file,
// cancelled as each request of the job arrives at the display, and between each request and the
// one before it. Each row then compares what the display holds with what it held before and with
// what a whole load leaves, and asks it over its own protocol for its calibration mode, on-screen
// display, eco mode, colour temperature and picture mode. The file gives every input a picture mode
// and colour temperature of its own, none the display's, eco mode on (where the display has it on at
// another level) and another input-change mode: a closing request sent to another input than the
// one it is for, or a bracket left open, leaves a value of neither. Load all also runs on a display
// of each command family with a list of its own: type 24 in a picture in picture, and type 33.
// Simulated displays on the loopback block 127.0.249.x.

#include "tests/model/command/savetablesupport.h"
#include "tests/simwallstart.h"

#include "model/command/wallload.h"
#include "model/command/wallreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace savetest;

// Save all's read of the current inputs, the exit save's of every input, the same two of a
// display the program read before (after a Reload), Save all after a Reload and a visit to the
// set-up page (the program holds the power-management values, one of them on, which the save asks
// the display again with eco mode off), and Load all.
enum class Job { SaveRead, SaveReadEveryInput, SaveReadAgain, SaveReadAgainEveryInput, SaveAfterSetupPage, Load };

bool ReadsAgain(Job job)
{
    return job == Job::SaveReadAgain || job == Job::SaveReadAgainEveryInput || job == Job::SaveAfterSetupPage;
}

// When the Cancel comes: as request k arrives at the display (the program takes its answer and
// stops after it), or between request k-1's answer and request k, after the job's own checks.
enum class Moment { Arrives, Between };

struct CancelRow {
    std::string name;
    int modelType;
    Job job;
    Moment moment;
    // The rows of one test: the requests whose number leaves remainder part divided by parts.
    size_t part;
    size_t parts;
    // The multi-input type the display shows when the job comes (and, the next one, when the file
    // was saved); 0: none.
    int multiInput = 0;
};

void PrintTo(const CancelRow& row, std::ostream* out)
{
    *out << row.name;
}

// What the display of device says over its own protocol of its colour temperature and picture
// mode, on the second generation also of its on-screen display and eco mode, and when withInput
// of its input, as "name=value" lines; device is closed afterwards.
std::string AskedOver(CDisplayDevice* device, bool withInput)
{
    CDisplayCommandControl& control = *device->GetCommandControl();
    std::string text;
    const auto line = [&](const char* name, const std::function<int(int*)>& ask) {
        int value = -1;
        text += std::string(name) + "=" + std::to_string(ask(&value) >= 0 ? value : -1) + "\n";
    };
    line("temperature", [&](int* value) { return control.GetColorTemperature(device, value); });
    line("picture mode", [&](int* value) { return control.GetPictureMode(device, value); });
    if (!IsFirstGenerationModel()) {
        CDisplayCommandControlPellarEx& pellar = theDisplayCommandControlPellar;
        line("osd", [&](int* value) { return pellar.GetOnScreenDisplay(device, value); });
        line("eco", [&](int* value) { return pellar.GetEcoMode(device, value); });
    }
    if (withInput)
        line("input", [&](int* value) { return control.GetInput(device, value); });
    device->Close();
    return text;
}

class CancelTable : public SessionFixture, public ::testing::WithParamInterface<CancelRow> {
protected:
    // The display as the user found it: the menu shown, eco mode on, 9300K, not in
    // calibration mode. The first generation keeps the state the simulated display starts with.
    void PrepareDisplay()
    {
        if (IsFirstGenerationModel())
            return;
        const bool powerOn = GetParam().job == Job::SaveAfterSetupPage;
        m_wall->Display(0).UpdateState([powerOn](SimDisplayState& s) {
            s.values["QSP:OSD"] = "1";
            s.values["QSU:ECS"] = "1";
            s.values["QPC:TMP"] = "093";
            s.values["QWB:CAL"] = "0";
            if (powerOn)
                s.values["QSU:D1H"] = "1";
        });
    }

    // Runs the row's job through the wall reader on a fresh device of the display (or, for the
    // rows that read again, the one read before), cancelled at the row's moment of request
    // number cancelAt (1 on); 0: never. Returns the outcome.
    CWallReader::Outcome RunJob(size_t cancelAt)
    {
        CDisplayDevice* device = nullptr;
        if (!ReadsAgain(GetParam().job)) {
            device = OpenDevice();
        } else if (m_readBefore == nullptr) {
            device = m_readBefore = OpenDevice();
        } else {
            // As the window's Reload leaves it: the values forgotten, the display's input and
            // picture mode asked again; the next save reads the display as one it read before.
            device = m_readBefore;
            device->ClearAllSettings();
            device->ClearDeviceInfo();
            device->RefreshDeviceInfo();
            if (GetParam().job == Job::SaveAfterSetupPage && device->GetCacheControl()->ReadEcoSettings(device) < 0)
                ADD_FAILURE() << "the set-up page's read failed";
        }
        CWallReader reader;
        size_t arrived = 0;
        std::mutex mutex;
        m_wall->Display(0).ClearReceived();
        const auto count = [&] {
            const std::lock_guard lock(mutex);
            if (++arrived == cancelAt)
                reader.Cancel();
        };
        if (GetParam().moment == Moment::Arrives)
            m_wall->Display(0).SetRequestObserver([&](const std::vector<uint8_t>&) { count(); });
        else
            device->SetBeforeSendHook(count);
        const CDisplayDevice* entry = m_entry;
        const std::vector<CWallReader::Outcome> outcomes = reader.Run(
            {device}, [&](CDisplayDevice* display, const std::function<void(double)>& progress) {
                if (GetParam().job != Job::Load)
                    return ReadDisplayForSave(display,
                                              GetParam().job == Job::SaveReadEveryInput ||
                                                  GetParam().job == Job::SaveReadAgainEveryInput,
                                              progress);
                return SendLoadEntries(display, {const_cast<CDisplayDevice*>(entry)}, {}, false, progress);
            });
        m_wall->Display(0).SetRequestObserver(nullptr);
        device->SetBeforeSendHook(nullptr);
        m_lastAttempts = arrived;
        // A load whose closing requests the display took leaves it holding each value its own or
        // the file's: it names the display with nothing.
        if (GetParam().job == Job::Load) {
            for (const std::string& left : device->TakeLeftSwitched())
                ADD_FAILURE() << "cancelled at request " << cancelAt << ", named with " << left;
        }
        if (device != m_readBefore)
            device->Close();
        return outcomes.front();
    }

    // The five values the row asks the display for over its own protocol, as "name=value" lines.
    std::string Asked() { return AskedOver(OpenDevice(), false); }

    // Gives each input of the session's display a picture mode of its own and that mode a colour
    // temperature of its own, neither the one the input shows now; the display shows its first
    // input again afterwards. Inputs or values the display does not take are left out.
    void GiveEveryInputValuesOfItsOwn()
    {
        CDisplayCommandControl& control = Control();
        const int start = CurrentInput();
        std::vector<int> inputs;
        m_session->ListInputCodes(inputs);
        std::vector<int> temperatures;
        m_session->ListColorTemperatures(temperatures);
        // The second generation's native and user colour temperatures have no gamma of their own.
        if (!IsFirstGenerationModel())
            std::erase_if(temperatures, [](int code) { return code >= 263; });
        size_t given = 0;
        for (const int input : inputs) {
            if (control.SetInput(m_session, input, true) < 0)
                continue;
            int shownMode = -1;
            int shownTemperature = -1;
            control.GetPictureMode(m_session, &shownMode);
            control.GetColorTemperature(m_session, &shownTemperature);
            std::vector<int> modes;
            m_session->ListPictureModes(input, modes);
            // Not the DICOM mode, whose colour temperatures are two.
            std::erase_if(modes, [shownMode](int mode) { return mode == shownMode || mode == 305; });
            if (!modes.empty() && control.SetPictureMode(m_session, modes[given % modes.size()]) >= 0) {
                std::vector<int> others = temperatures;
                std::erase_if(others, [shownTemperature](int code) { return code == shownTemperature; });
                if (!others.empty())
                    control.SetColorTemperature(m_session, others[given % others.size()]);
            }
            ++given;
        }
        ASSERT_GE(control.SetInput(m_session, start, true), 0);
    }

    const CDisplayDevice* m_entry = nullptr;
    // The device of the rows that read a display read before: kept from run to run.
    CDisplayDevice* m_readBefore = nullptr;
    // How many requests the last run counted at the row's moment.
    size_t m_lastAttempts = 0;
};

TEST_P(CancelTable, LeavesTheDisplayAsItFoundItOrHoldingTheFilesValues)
{
    const CancelRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.249.1"));
    PrepareDisplay();

    // The file: the display saved with other values than it holds when the load comes.
    std::unique_ptr<CDisplayDeviceDeserializer> file;
    if (row.job == Job::Load) {
        m_sessions.push_back(OpenDevice());
        m_session = m_sessions.back();
        if (row.multiInput != 0) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(row.multiInput, 0, 1));
        }
        const SimDisplayState found = m_wall->Display(0).State();
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(61));
        ASSERT_NO_FATAL_FAILURE(GiveEveryInputValuesOfItsOwn());
        if (!IsFirstGenerationModel()) {
            m_wall->Display(0).UpdateState([](SimDisplayState& s) {
                // Eco mode on, at another level than the display's.
                s.values["QSU:ECS"] = "2";
                s.values["QBI:MODE"] = "NOR";
                s.values["QBI:NOR"] = "DV1HM11";
            });
        }
        if (row.multiInput != 0) {
            ASSERT_NO_FATAL_FAILURE(SetMultiInput(row.multiInput + 1, 1, 2));
        }
        // The files of every input of types 5 and 24 load each input's every picture mode, at 50 s
        // a row: their rows load the file of the current input, whose picture modes are the same
        // walk. Either is read afresh, so that it holds what the display was given since.
        const bool currentInput = row.modelType == 5 || row.modelType == 24;
        const WallSaveResult saved =
            SaveWallOnto(currentInput ? SaveKind::ExitCurrent : SaveKind::ExitEvery, m_path);
        ASSERT_EQ(saved.result, 0);
        ASSERT_EQ(saved.savedWhole, 1U) << Named(saved);
        file = OpenReader(m_path);
        ASSERT_EQ(file->Read(), 0);
        ASSERT_EQ(file->GetDeviceCount(), 1);
        m_entry = file->GetDevice(0);
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) { s = found; });
        ChangeContrast(40);
    }
    const SimDisplayState prepared = m_wall->Display(0).State();
    // A first whole run makes the simulated display keep a value for each it was asked, which it
    // answers from its defaults until then: that is no change of the display's.
    ASSERT_EQ(RunJob(0).failure, 0);
    m_wall->Display(0).UpdateState([&](SimDisplayState& s) { s = Overlaid(s, prepared); });
    const SimDisplayState before = m_wall->Display(0).State();
    const std::string askedBefore = Asked();

    // The job whole: how many requests it sends and what it leaves.
    const CWallReader::Outcome whole = RunJob(0);
    ASSERT_EQ(whole.failure, 0);
    const size_t requests = m_wall->Display(0).Received().size();
    ASSERT_GT(requests, 10U);
    // Every request the display received was counted where the Cancel is given.
    ASSERT_EQ(m_lastAttempts, requests);
    const SimDisplayState afterWhole = m_wall->Display(0).State();
    const std::string askedWhole = Asked();
    if (row.job != Job::Load) {
        ASSERT_EQ(Changed(before, afterWhole), "") << "the whole read changed the display";
    }

    for (size_t cancelAt = 1 + row.part; cancelAt <= requests; cancelAt += row.parts) {
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) { s = before; });
        const CWallReader::Outcome outcome = RunJob(cancelAt);
        const std::vector<std::vector<uint8_t>> received = m_wall->Display(0).Received();
        const SimDisplayState now = m_wall->Display(0).State();
        SCOPED_TRACE("cancelled " + std::string(row.moment == Moment::Arrives ? "as request " : "before request ") +
                     std::to_string(cancelAt) + " of " + std::to_string(requests) +
                     (row.moment == Moment::Arrives ? " arrived" : " went out") + "; the requests from it on:\n" +
                     RequestsFrom(received, cancelAt - 1));
        // The job knows it was cancelled unless its last request was the one answered.
        if (cancelAt < requests) {
            EXPECT_EQ(outcome.failure, kCommandNotSent);
        }
        const auto calibration = now.values.find("QWB:CAL");
        EXPECT_TRUE(calibration == now.values.end() || calibration->second != "1") << "left in calibration mode";
        const std::string asked = Asked();
        if (row.job != Job::Load) {
            EXPECT_EQ(Changed(before, now), "");
            EXPECT_EQ(asked, askedBefore);
        } else {
            EXPECT_EQ(Neither(before, afterWhole, now), "");
            EXPECT_EQ(NeitherLine(askedBefore, askedWhole, asked), "")
                << "asked now:\n" << asked << "before:\n" << askedBefore << "after a whole load:\n" << askedWhole;
        }
        if (HasFailure())
            break;
    }

    // A cancel leaves nothing behind that makes the next run skip a request: a query it kept from
    // the display is no refusal of the display's. (A display read before is asked only what the
    // program lacks; a refusal noted there made the next save whole without the values.)
    m_wall->Display(0).UpdateState([&](SimDisplayState& s) { s = before; });
    EXPECT_EQ(RunJob(0).failure, 0);
    EXPECT_EQ(m_wall->Display(0).Received().size(), requests) << "requests of a whole run after the cancelled ones";
}

std::vector<CancelRow> Rows()
{
    // Type 4, the second generation's (text commands); type 5, which reads and loads every picture
    // mode of an input; type 1, the first generation's (binary). Type 5's reads of every input
    // walk the same picture modes on each input as its read of one, at 30 s a row: not repeated.
    static const std::pair<int, size_t> kTypes[] = {{4, 8}, {5, 8}, {1, 4}};
    std::vector<CancelRow> rows;
    for (const auto& [type, parts] : kTypes) {
        for (const auto& [jobName, job] : {std::pair{"SaveRead", Job::SaveRead},
                                           std::pair{"SaveReadEveryInput", Job::SaveReadEveryInput},
                                           std::pair{"SaveReadAgain", Job::SaveReadAgain},
                                           std::pair{"SaveReadAgainEveryInput", Job::SaveReadAgainEveryInput},
                                           std::pair{"SaveAfterSetupPage", Job::SaveAfterSetupPage},
                                           std::pair{"Load", Job::Load}}) {
            if (type == 5 && (job == Job::SaveReadEveryInput || job == Job::SaveReadAgainEveryInput))
                continue;
            if (type == 1 && job == Job::SaveAfterSetupPage)
                continue;
            for (const auto& [momentName, moment] :
                 {std::pair{"", Moment::Arrives}, std::pair{"Between", Moment::Between}}) {
                for (size_t part = 0; part < parts; ++part)
                    rows.push_back({"Type" + std::to_string(type) + jobName + momentName + "Part" +
                                        std::to_string(part + 1),
                                    type, job, moment, part, parts});
            }
        }
    }
    // Load all of the command families whose lists are their own: type 24 in a picture in picture
    // (the multi-input switch-off and the frame that puts the file's mode back), and type 33 (the
    // first generation's picture styles). Their reads walk what types 4 and 1 walk. Type 24's load
    // of 1,200 requests is cancelled as each arrives only, in parts of some 40 s in the sanitizer
    // build: the moment between two requests is the same path on every type.
    static const struct {
        int type;
        size_t parts;
        int multiInput;
        bool between;
    } kLoadTypes[] = {{24, 16, 2, false}, {33, 4, 0, true}};
    for (const auto& load : kLoadTypes) {
        for (const auto& [momentName, moment] : {std::pair{"", Moment::Arrives}, std::pair{"Between", Moment::Between}}) {
            if (moment == Moment::Between && !load.between)
                continue;
            for (size_t part = 0; part < load.parts; ++part)
                rows.push_back({"Type" + std::to_string(load.type) + "Load" + momentName + "Part" +
                                    std::to_string(part + 1),
                                load.type, Job::Load, moment, part, load.parts, load.multiInput});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, CancelTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<CancelRow>& info) { return info.param.name; });

// A Cancel reaches the displays of a wall wherever each stands: one as its request arrives, the
// others between two requests, waiting for a reply or on their way to the next. Four type-33
// displays (the first generation's picture styles, one bracket of them per input) load a Save all
// of their current inputs, whose picture style and contrast are not theirs (a whole load ends on the
// style each display showed, and keeps the file's for its records); the Cancel comes as
// every fifth request of the whole wall arrives, which with four displays side by side puts it at
// every place of each picture style's records on one display or another. Each display then
// holds, asked over its own protocol, its own picture style, colour temperature and input or the
// file's, and every value it keeps is one of the two.
class WallCancelTable : public SessionFixture {
protected:
    void TearDown() override
    {
        SessionFixture::TearDown();
        if (m_wall)
            m_wall->Stop();
    }

    CDisplayDevice* OpenOn(size_t index)
    {
        CDisplayDevice* device =
            m_devices.emplace_back(std::make_unique<COrvelDisplayDevice>(ModelType.load(), 0)).get();
        EXPECT_EQ(OpenSimWallDevice(*device, *m_wall, index, m_start), 0);
        return device;
    }

    std::string Asked(size_t index) { return AskedOver(OpenOn(index), true); }

    // Load all of the file onto fresh devices of the wall, cancelled as request cancelAt (1 on,
    // counted over every display) arrives; 0: never. Returns how many requests arrived.
    size_t Load(const CDisplayDeviceDeserializer& file, size_t cancelAt)
    {
        std::vector<CDisplayDevice*> devices;
        for (size_t i = 0; i < m_start.count; ++i)
            devices.push_back(OpenOn(i));
        CWallReader reader;
        std::mutex mutex;
        size_t arrived = 0;
        for (size_t i = 0; i < m_start.count; ++i) {
            m_wall->Display(i).ClearReceived();
            m_wall->Display(i).SetRequestObserver([&](const std::vector<uint8_t>&) {
                const std::lock_guard lock(mutex);
                if (++arrived == cancelAt)
                    reader.Cancel();
            });
        }
        reader.Run(devices, [&](CDisplayDevice* display, const std::function<void(double)>& progress) {
            const auto index = std::find(devices.begin(), devices.end(), display) - devices.begin();
            return SendLoadEntries(display, {file.GetDevice(static_cast<int>(index))}, {}, false, progress);
        });
        for (size_t i = 0; i < m_start.count; ++i) {
            m_wall->Display(i).SetRequestObserver(nullptr);
            devices[i]->Close();
        }
        return arrived;
    }

    SimWallStart m_start;
};

TEST_F(WallCancelTable, Type33WallLoadOfCurrentInputsLeavesEachValueItsOwnOrTheFiles)
{
    const ScopedModelType model(33);
    m_start.modelType = 33;
    m_start.count = 4;
    m_start.firstAddress = "127.0.249.11";
    // The four displays' jobs share the test's clock, each sleeping on it: a reply limit of the
    // program's own would pass on that clock while a display waits for its answer, and its link
    // would be taken for failed.
    m_start.replyTimeoutMs = 3600000;
    std::string error;
    m_wall = StartSimDisplayWall(m_start, error);
    ASSERT_NE(m_wall, nullptr) << error;
    std::vector<SimDisplayState> found;
    for (size_t i = 0; i < m_start.count; ++i) {
        m_sessions.push_back(OpenOn(i));
        found.push_back(m_wall->Display(i).State());
    }
    // The file: each display in another picture style and contrast than it holds.
    for (CDisplayDevice* session : m_sessions) {
        m_session = session;
        std::vector<int> modes;
        session->ListPictureModes(CurrentInput(), modes);
        int shown = -1;
        ASSERT_GE(Control().GetPictureMode(session, &shown), 0);
        ASSERT_NE(modes.back(), shown);
        ASSERT_GE(Control().SetPictureMode(session, modes.back()), 0);
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(62));
    }
    const WallSaveResult saved = SaveWallOnto(SaveKind::SaveAll, m_path);
    ASSERT_EQ(saved.result, 0);
    ASSERT_EQ(saved.savedWhole, m_start.count) << Named(saved);
    const std::unique_ptr<CDisplayDeviceDeserializer> file = OpenReader(m_path);
    ASSERT_EQ(file->Read(), 0);
    ASSERT_EQ(file->GetDeviceCount(), static_cast<int>(m_start.count));
    for (size_t i = 0; i < m_start.count; ++i) {
        m_wall->Display(i).UpdateState([&](SimDisplayState& s) { s = found[i]; });
        m_session = m_sessions[i];
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(40));
    }

    // A first whole load makes the simulated displays keep a value for each they were asked.
    ASSERT_GT(Load(*file, 0), 0U);
    std::vector<SimDisplayState> before;
    std::vector<std::string> askedBefore;
    for (size_t i = 0; i < m_start.count; ++i) {
        m_wall->Display(i).UpdateState([&](SimDisplayState& s) { s = Overlaid(s, found[i]); });
        before.push_back(m_wall->Display(i).State());
        askedBefore.push_back(Asked(i));
    }
    const size_t requests = Load(*file, 0);
    std::vector<SimDisplayState> whole;
    std::vector<std::string> askedWhole;
    for (size_t i = 0; i < m_start.count; ++i) {
        whole.push_back(m_wall->Display(i).State());
        askedWhole.push_back(Asked(i));
    }

    for (size_t cancelAt = 1; cancelAt <= requests; cancelAt += 5) {
        for (size_t i = 0; i < m_start.count; ++i)
            m_wall->Display(i).UpdateState([&](SimDisplayState& s) { s = before[i]; });
        Load(*file, cancelAt);
        for (size_t i = 0; i < m_start.count; ++i) {
            SCOPED_TRACE("cancelled as request " + std::to_string(cancelAt) + " of " + std::to_string(requests) +
                         " arrived; display " + std::to_string(i + 1) + " got " +
                         std::to_string(m_wall->Display(i).Received().size()));
            const std::string asked = Asked(i);
            EXPECT_EQ(NeitherLine(askedBefore[i], askedWhole[i], asked), "")
                << "asked now:\n" << asked << "before:\n" << askedBefore[i] << "after a whole load:\n" << askedWhole[i];
            EXPECT_EQ(Neither(before[i], whole[i], m_wall->Display(i).State()), "");
        }
        if (HasFailure())
            break;
    }
}

}  // namespace
