// A calibration run that fails, at each moment a run fails, on a simulated display of types 4, 5
// and 1 on loopback (block 127.0.234.x) with the program's clock faked, run by the calibration
// page's model over the program's display port: the run gives back what it set up (gamma,
// backlight, colour temperature, native drives and cutoffs of the picture mode it measures in;
// on the first generation the video parameters 2, the video parameters and the native gains and
// offsets), as the display showed it before the run. The display's own state afterwards holds
// what it held before, key by key, and the run's message names only what did not go back. The
// healthy side: a run that succeeds leaves the display calibrated, as it always did. The link lost
// at every request of a whole run in turn (block 127.0.253.x): what a failed run left changed is
// named, and a run that went on over a link that came back leaves what a whole run leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "model/command/calibrationdisplayportadapter.h"
#include "model/displaycommandcontrol.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "tests/model/calibrationsimfixture.h"
#include "tests/simstatecompare.h"
#include "tests/view/calibration/calibrationpagesupport.h"
#include "tests/view/simwallsupport.h"
#include "tests/view/common/userinput.h"
#include "view/calibration/calibrationpagemodel.h"
#include "view/calibration/subcalibrationpanel.h"
#include "view/common/dialogids.h"
#include "view/common/progressdialog.h"

#include <QApplication>
#include <QTimer>

namespace {

enum class Moment {
    TargetTooHigh,    // the luminance adjustment cannot reach the target
    GammaTable,       // the readings give no gamma table
    LinkLost,         // the link is lost as a request of the run goes out (the display takes it)
    Refused,          // the display refuses a request of the run
    PutBackLinkLost,  // the run fails at its target; the link is lost at a put-back and at its resend
    Finished,         // the healthy side
};

struct Row {
    const char* name;
    int modelType;
    Moment moment;
    const char* luminance;  // empty: the page's own target
    int result;             // the run's result; 1: a failure of the link or the display's refusal
    // Where the fault comes: the nth request holding the text (second generation) or of the frame
    // code (first generation).
    const char* at;
    int code;
    int nth;
    // What the display is left with ("store key: before -> after" lines) and what the message
    // names as not put back.
    const char* left;
    std::vector<std::string> notPutBack;
    const char* address;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Meters that read the same light at every level: no gamma table can be made of their ramps.
class FlatMeters : public CCalibrationSensorFactory {
public:
    explicit FlatMeters(float luminance) : m_luminance(luminance) {}
    std::unique_ptr<CCalibrationSensorControl> CreateSensorControl(int) override
    {
        auto meter = std::make_unique<ScriptedMeter>();
        meter->Answer(m_luminance, 0.3127f, 0.3290f);
        return meter;
    }

private:
    float m_luminance;
};

// The lines of changed but the run's own markers (its measurement session, the pattern
// generator), which a run that ends leaves off, and the values the display fills as it is first
// asked.
std::string Left(const std::string& changed)
{
    return ChangedBesides(WithoutFirstFills(changed), {"$SM", "$SP"});
}

class CalibrationRunPutBack : public MainWindowTest, public ::testing::WithParamInterface<Row> {
protected:
    void TearDown() override
    {
        if (m_wall)
            Display().SetRequestObserver(nullptr);
        m_useFlat.reset();
        m_meters.reset();
        ClearDevices();
        if (m_wall)
            m_wall->Stop();
        MainWindowTest::TearDown();
        m_model.reset();
    }

    // The row's display, the program's device on it, and the meters.
    void Start(const Row& row)
    {
        m_model.emplace(row.modelType);
        SimWallConfig config;
        config.modelType = row.modelType;
        config.count = 1;
        config.firstAddress = row.address;
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        const bool first = IsFirstGenerationModel();
        m_meters = std::make_unique<BridgedMeters>(
            Display(), first ? SimPhotometricDisplay::Generation::First : SimPhotometricDisplay::Generation::Second,
            first ? FirstGenerationPanel() : SecondGenerationPanel());
        if (row.moment == Moment::GammaTable)
            m_useFlat.emplace(m_flatMeters);
        std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(row.modelType);
        ConnectionSettings settings;
        settings.SetLan(m_wall->Endpoint(0).Address(), m_wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        ASSERT_EQ(device->OpenLan(settings), 0);
        device->SetDisplayId(1);
        if (first) {
            // HDMI in the standard picture mode, which the first generation's page asks for.
            device->SelectInput(4);
            device->SelectPictureMode(4);
        } else {
            device->SelectInput(GetInputFamilyBase(GetInputFamily()));
            SetUpAtTheRemote();
        }
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        devices.SetCurrentDevice(devices.AppendDevice(std::move(device)));
    }

    // The user's own settings, made at the display's keys: the standard picture mode, which the run
    // measures in, at gamma 2.2, backlight 50 and 6500K, the native colour temperature's white
    // balance of its own; the user watches another picture mode at 5000K and backlight 45.
    void SetUpAtTheRemote()
    {
        CSimDisplay& display = Display();
        for (const char* request : {"VPC:MENSTD", "VWB:GMM22", "VPC:BLT050", "VPC:TMPNTV"})
            AskText(display, request);
        for (const std::string& key : WhiteBalanceKeys()) {
            const bool drive = key.find("DR") != std::string::npos || key.find("GN") != std::string::npos;
            AskText(display, "V" + key.substr(1) + (drive ? "350" : "120"));
        }
        const char* other = ModelType.load() == 4 ? "VPC:MENDYN" : "VPC:MENVIV";
        for (const char* request : {"VPC:TMP065", other, "VPC:BLT045", "VPC:TMP050"})
            AskText(display, request);
    }

    CSimDisplay& Display() { return m_wall->Display(0); }

    // The targets the page shows for the model, at the row's luminance.
    static CalibrationPageTargets Targets(const Row& row)
    {
        CalibrationPageTargets shown;
        shown.gammaVisible = IsFirstGenerationModel()
                                 ? std::array<bool, kGammaBoxCount>{false, true, true, false, true, false}
                                 : std::array<bool, kGammaBoxCount>{true, true, true, true, false, true};
        shown.user1Visible = !IsFirstGenerationModel();
        shown.user2Visible = !IsFirstGenerationModel();
        CalibrationPageTargets targets = CCalibrationPageModel::DefaultTargets(shown);
        if (*row.luminance != '\0')
            targets.luminance = row.luminance;
        return targets;
    }

    // The row's fault, given to the request it names as that request arrives.
    void PlantFault(const Row& row)
    {
        if (row.nth == 0)
            return;
        SimFault fault;
        fault.kind = row.moment == Moment::Refused ? SimFaultKind::ErrorReply : SimFaultKind::Close;
        // A put-back whose link is lost goes once more: that one is lost too.
        fault.times = row.moment == Moment::PutBackLinkLost ? 2 : 1;
        const bool first = IsFirstGenerationModel();
        CSimDisplay& display = Display();
        display.SetRequestObserver([this, row, fault, first, &display](const std::vector<uint8_t>& request) {
            const bool match = first ? request.size() > 7 && request[7] == row.code
                                     : std::string(request.begin(), request.end()).find(row.at) != std::string::npos;
            if (match && ++m_seen == row.nth)
                display.SetFault(fault);
        });
    }

    // The fault planted and the request that brings it, taken off once the run has ended.
    void EndFault()
    {
        Display().SetRequestObserver(nullptr);
        Display().ClearFault();
    }

    std::optional<ScopedModelType> m_model;
    ScopedConnectionMode m_connection{kConnectionModeLan};
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::unique_ptr<BridgedMeters> m_meters;
    FlatMeters m_flatMeters{250.0f};
    std::optional<ScopedCalibrationSensorFactory> m_useFlat;
    int m_seen = 0;
};

TEST_P(CalibrationRunPutBack, TheDisplayHoldsWhatItShowedAndTheMessageNamesWhatDidNotGoBack)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(row));
    const SimDisplayState before = Display().State();
    CCalibrationDisplayPortAdapter port;
    CCalibrationPageModel page(&port, GetDisplayDeviceManager());
    BridgedColourWindows windows(m_meters->bridge);
    PlantFault(row);
    const int result =
        page.RunCalibration(SensorTypeCA410, Targets(row), IsFirstGenerationModel() ? &windows : nullptr);
    EndFault();
    SimDisplayState after = Display().State();
    // The gamma tables a finished run wrote are binary; what they hold is the calibration's own.
    std::erase_if(after.values, [](const auto& entry) { return entry.first.rfind("bin:gamma-table", 0) == 0; });
    if (row.nth != 0) {
        EXPECT_EQ(m_seen >= row.nth, true) << "the fault's request never came";
    }
    const std::string changed = Changed(before, after);
    if (row.moment == Moment::Finished) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(page.NotPutBack().empty());
        // What a run is for: gamma tables and white balances, and the user's picture mode at 9300K
        // with the backlight that gives the target.
        std::vector<std::string> meant = WhiteBalanceKeys();
        meant.insert(meant.end(), {"QPC:TMP", "QPC:BLT", "$SM", "$SP", "bin:32", "bin:56", "bin:E0"});
        EXPECT_EQ(ChangedBesides(WithoutFirstFills(changed), meant), "") << changed;
        if (!IsFirstGenerationModel()) {
            EXPECT_EQ(AskText(Display(), "QPC:TMP"), "093");
        }
        return;
    }
    if (row.result == 1) {
        EXPECT_LT(result, -6);
    } else {
        EXPECT_EQ(result, row.result);
    }
    EXPECT_EQ(Left(changed), row.left) << changed;
    EXPECT_EQ(page.NotPutBack(), row.notPutBack);
    std::string message = CalibrationFailureMessage(result, {});
    if (!row.notPutBack.empty()) {
        std::string names;
        for (const std::string& name : row.notPutBack)
            names += (names.empty() ? std::string() : std::string(", ")) + name;
        message += "\n" + SubstituteText(TextByKey("Calibration.NotPutBack"), {names});
    }
    EXPECT_EQ(CalibrationFailureMessage(result, page.NotPutBack()), message);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CalibrationRunPutBack,
    ::testing::Values(
        Row{"TargetTooHigh_Type4", 4, Moment::TargetTooHigh, "", -1, "", 0, 0, "", {}, "127.0.234.1"},
        Row{"TargetTooHigh_Type5", 5, Moment::TargetTooHigh, "", -1, "", 0, 0, "", {}, "127.0.234.2"},
        Row{"TargetTooHigh_Type1", 1, Moment::TargetTooHigh, "900", -1, "", 0, 0, "", {}, "127.0.234.3"},
        Row{"GammaTable_Type4", 4, Moment::GammaTable, "250", -5, "", 0, 0, "", {}, "127.0.234.4"},
        Row{"GammaTable_Type5", 5, Moment::GammaTable, "250", -5, "", 0, 0, "", {}, "127.0.234.5"},
        Row{"GammaTable_Type1", 1, Moment::GammaTable, "250", -5, "", 0, 0, "", {}, "127.0.234.6"},
        Row{"LinkLost_Type4", 4, Moment::LinkLost, "300", 1, "VPC:BLT", 0, 2, "", {}, "127.0.234.7"},
        Row{"LinkLost_Type5", 5, Moment::LinkLost, "300", 1, "VPC:BLT", 0, 2, "", {}, "127.0.234.8"},
        Row{"LinkLost_Type1", 1, Moment::LinkLost, "300", 1, "", 0x32, 3, "", {}, "127.0.234.9"},
        Row{"Refused_Type4", 4, Moment::Refused, "300", 1, "VPC:BLT", 0, 2, "", {}, "127.0.234.10"},
        Row{"Refused_Type5", 5, Moment::Refused, "300", 1, "VPC:BLT", 0, 2, "", {}, "127.0.234.11"},
        Row{"Refused_Type1", 1, Moment::Refused, "300", 1, "", 0x32, 3, "", {}, "127.0.234.12"},
        Row{"PutBackLinkLost_Type4", 4, Moment::PutBackLinkLost, "", -1, "VWB:GMM22", 0, 1, "", {"GammaSelection=2.2"},
            "127.0.234.13"},
        Row{"PutBackLinkLost_Type5", 5, Moment::PutBackLinkLost, "", -1, "VWB:GMM22", 0, 1, "", {"GammaSelection=2.2"},
            "127.0.234.14"},
        Row{"PutBackLinkLost_Type1", 1, Moment::PutBackLinkLost, "900", -1, "", 0x52, 2, "",
            {"ColorTemperature,Gamma,BlackLevel=6,4,50"}, "127.0.234.15"},
        Row{"Finished_Type4", 4, Moment::Finished, "300", 0, "", 0, 0, "", {}, "127.0.234.16"},
        Row{"Finished_Type5", 5, Moment::Finished, "300", 0, "", 0, 0, "", {}, "127.0.234.17"},
        Row{"Finished_Type1", 1, Moment::Finished, "300", 0, "", 0, 0, "", {}, "127.0.234.18"}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// The same through the calibration page, as a user runs it: the page's own target luminance (nothing
// typed), Calibration pressed and its question answered; the run cannot reach the target, and the
// link is lost as the picture mode's gamma is put back and again as it goes once more. While the
// run goes the user presses Escape and Cancel: the run cannot be cancelled (its Cancel stays off)
// and ends as it would. The message says what failed and names the one setting not put back; the
// display holds everything else as it showed it.
class CalibrationRunPutBackWindow : public CalibrationRunPutBack {};

TEST_P(CalibrationRunPutBackWindow, TheMessageNamesWhatDidNotGoBackAndCancelCannotStopTheRun)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(row));
    const SimDisplayState before = Display().State();
    ScriptedBoxes boxes;
    std::unique_ptr<CSubCalibrationPanel> page = ShowCalibrationPage(boxes);
    PlantFault(row);
    QTimer cancel;
    cancel.setInterval(1);
    int pressed = 0;
    bool cancelEnabled = false;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<CProgressDialog*>(window);
            if (pressed != 0 || progress == nullptr || !progress->isVisible())
                continue;
            QWidget* button = progress->GetDlgItem(IDCANCEL);
            cancelEnabled = button != nullptr && button->isEnabled();
            QTest::keyClick(progress, Qt::Key_Escape);
            if (button != nullptr)
                QTest::mouseClick(button, Qt::LeftButton);
            ++pressed;
        }
    });
    cancel.start();
    ASSERT_TRUE(quilvane::test::UserClick(page->GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
    cancel.stop();
    QCoreApplication::processEvents();
    EndFault();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(cancelEnabled);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(),
              "The target luminance is too high.\n"
              "The calibration changed these settings of the display, and they could not be put back: "
              "GammaSelection=2.2");
    EXPECT_EQ(Left(Changed(before, Display().State())), row.left);
    page.reset();
}

INSTANTIATE_TEST_SUITE_P(Page, CalibrationRunPutBackWindow,
                         ::testing::Values(Row{"PutBackLinkLost_Type4", 4, Moment::PutBackLinkLost, "", -1,
                                               "VWB:GMM22", 0, 1, "", {"GammaSelection=2.2"}, "127.0.234.19"}),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace

namespace {

// A run whose link is lost at each request in turn, from the first to the last of a whole run: the
// display, put back where it was before each run, takes the request and the connection closes.
// Each run starts from what the program holds after the one before (a later run asks less), and
// the walk ends with the first run that never reaches its request.
// Whatever the run changed and could not put back (its link lost, the put-back may not go out) is
// named by the run: a display left changed with nothing named is the fault.
class CalibrationRunEveryRequest : public CalibrationRunPutBack {};

}  // namespace

TEST_P(CalibrationRunEveryRequest, WhatTheRunLeftChangedIsNamed)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(row));
    CSimDisplay& display = Display();
    // Every preset shown once at the remote (in the measuring picture mode, put back after), so
    // that the display keeps a white balance of each that a run's write shows against.
    if (!IsFirstGenerationModel()) {
        const std::string mode = AskText(display, "QPC:MEN");
        AskText(display, "VPC:MENSTD");
        const std::string temperature = AskText(display, "QPC:TMP");
        for (const char* preset : {"032", "040", "050", "065", "075", "093", "107", "NTV", "U01", "U02"})
            AskText(display, std::string("VPC:TMP") + preset);
        AskText(display, "VPC:TMP" + temperature);
        AskText(display, "VPC:MEN" + mode);
    }
    const SimDisplayState before = display.State();
    CCalibrationDisplayPortAdapter port;
    CCalibrationPageModel page(&port, GetDisplayDeviceManager());
    BridgedColourWindows windows(m_meters->bridge);
    const auto run = [&] {
        return page.RunCalibration(SensorTypeCA410, Targets(row), IsFirstGenerationModel() ? &windows : nullptr);
    };
    // The whole run's requests.
    display.ClearReceived();
    ASSERT_EQ(run(), 0);
    const size_t whole = display.Received().size();
    ASSERT_GT(whole, 10U);
    SimDisplayState calibrated = display.State();
    std::erase_if(calibrated.values, [](const auto& entry) { return entry.first.rfind("bin:gamma-table", 0) == 0; });
    const std::string wholeRun = Left(Changed(before, calibrated));
    std::string findings;
    size_t failedRuns = 0;
    for (size_t lostAt = 1;; ++lostAt) {
        display.UpdateState([&](SimDisplayState& s) { s = before; });
        size_t seen = 0;
        SimFault fault;
        fault.kind = SimFaultKind::Close;
        display.SetRequestObserver([&](const std::vector<uint8_t>&) {
            if (++seen == lostAt)
                display.SetFault(fault);
        });
        const int result = run();
        EndFault();
        if (seen < lostAt) {
            EXPECT_EQ(result, 0);
            break;
        }
        SimDisplayState after = display.State();
        std::erase_if(after.values, [](const auto& entry) { return entry.first.rfind("bin:gamma-table", 0) == 0; });
        const std::string left = Left(Changed(before, after));
        // A link that came back in time for the run to go on: it succeeds as a whole run does.
        if (result == 0) {
            EXPECT_EQ(left, wholeRun) << "request " << lostAt;
            continue;
        }
        ++failedRuns;
        const std::vector<std::string>& named = page.NotPutBack();
        const auto isNamed = [&](const std::string& name) {
            return std::find(named.begin(), named.end(), name) != named.end();
        };
        std::string unnamed = left.empty() || !named.empty() ? std::string() : left;
        // A preset's white balance the run wrote is named as the run's result for that colour
        // temperature ("WhiteBalance (9300K)"): a changed value of a preset's store ("temperature
        // 093 / QWB:RDR: ...", the store of the preset shown brought up to what it shows).
        std::set<std::string> written;
        std::istringstream lines(left);
        for (std::string line; std::getline(lines, line);) {
            const std::string prefix = "temperature ";
            if (line.rfind(prefix, 0) == 0 && line.find(" / QWB:") != std::string::npos)
                written.insert(line.substr(prefix.size(), 3));
        }
        for (const std::string& code : written) {
            if (code.size() != 3 || code.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string name = "WhiteBalance (" + std::to_string(std::stoi(code) * 100) + "K)";
            if (!isNamed(name))
                unnamed += "the white balance of " + code + " written, no " + name + "\n";
        }
        if (!unnamed.empty())
            findings += "request " + std::to_string(lostAt) + " of " + std::to_string(whole) + ": left\n" + unnamed;
    }
    EXPECT_EQ(findings, "");
    EXPECT_GT(failedRuns, whole / 3);
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, CalibrationRunEveryRequest,
                         ::testing::Values(Row{"Type4", 4, Moment::LinkLost, "300", 1, "", 0, 0, "", {}, "127.0.253.1"},
                                           Row{"Type5", 5, Moment::LinkLost, "300", 1, "", 0, 0, "", {}, "127.0.253.2"},
                                           Row{"Type1", 1, Moment::LinkLost, "300", 1, "", 0, 0, "", {}, "127.0.253.3"}),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });
