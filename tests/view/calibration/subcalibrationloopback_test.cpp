// The calibration page against simulated displays, through the display port over the real command
// controls: a second-generation display on loopback LAN (block 127.0.97.x) and a first-generation
// one on an RS-232C chain over a pseudo-terminal. The simulated meter reads a photometric panel
// that follows what the display was told. The estimate and the target measurement leave the
// display's settings as they were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "model/cachemanager.h"
#include "model/calibrationsensorfactory.h"
#include "model/calibrationtargets.h"
#include "model/command/calibrationdisplayportadapter.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaycommandcontrol.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/simdisplaywall.h"
#include "sim/simphotometricbridge.h"
#include "sim/simphotometricdisplay.h"
#include "tests/model/calibrationsimfixture.h"
#include "tests/view/calibration/calibrationpagesupport.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "tests/view/onemonitor.h"
#include "view/calibration/calibrationpagemodel.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/progressdialog.h"
#include "view/calibration/subcalibrationpanel.h"

namespace {

std::string Value(const CSimDisplay& display, const char* key)
{
    const SimDisplayState state = display.State();
    const auto found = state.values.find(key);
    return found != state.values.end() ? found->second : std::string();
}

bool Received(CSimDisplay& display, const std::string& text)
{
    for (const std::vector<uint8_t>& request : display.Received()) {
        if (std::string(request.begin(), request.end()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// The page on the program's devices and real command controls, a meter reading a photometric
// panel bridged from the simulated display, scripted message boxes and the fake clock.
class CalibrationLoopbackFixture : public MainWindowTest {
protected:
    CalibrationLoopbackFixture(int modelType, int connectionMode, SimPhotometricDisplay::Generation generation,
                               const SimPhotometricDisplay::Panel& panel)
        : m_model(modelType), m_connection(connectionMode), m_light(generation, panel)
    {
    }
    void TearDown() override
    {
        m_page.reset();
        ClearDevices();
        if (m_wall)
            m_wall->Stop();
        MainWindowTest::TearDown();
    }

    void StartWall(const SimWallConfig& config)
    {
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        m_bridge = std::make_unique<CSimPhotometricBridge>(Display(), m_light);
        m_factory.SetBeforeReading([this] {
            if (beforeReading)
                beforeReading();
            m_bridge->Sync();
        });
    }
    CDisplayDevice* AppendCurrent(std::unique_ptr<CDisplayDevice> device)
    {
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        CDisplayDevice* added = devices.AppendDevice(std::move(device));
        devices.SetCurrentDevice(added);
        return added;
    }

    CSubCalibrationPanel& MakePage()
    {
        m_page = ShowCalibrationPage(m_boxes);
        return *m_page;
    }
    CSimDisplay& Display() { return m_wall->Display(0); }

    // Calibrates every colour-temperature row the page shows, then measures the display: every
    // colour temperature now shows its target, so the rows (emptied first) get back what they held.
    void CalibrateEveryRowAndMeasureTargetsBack()
    {
        CSubCalibrationPanel& page = MakePage();
        ASSERT_TRUE(quilvane::test::UserType(page.GetDlgItem(CSubCalibrationPanel::kLuminanceId), "300"));
        std::vector<std::pair<double, double>> targets;
        for (int i = 0; i < 7; ++i) {
            auto* row = page.GetDlgItemAs<QCheckBox>(CSubCalibrationPanel::kFirstRowId + i);
            if (row->isHidden() || !row->isEnabled())
                continue;
            if (!row->isChecked()) {
                ASSERT_TRUE(quilvane::test::UserClick(row));
            }
            const int edit = CSubCalibrationPanel::kFirstRowEditId + 2 * i;
            targets.emplace_back(page.GetDlgItemAs<QLineEdit>(edit)->text().toDouble(),
                                 page.GetDlgItemAs<QLineEdit>(edit + 1)->text().toDouble());
        }
        ASSERT_GT(targets.size(), 2u);
        ASSERT_TRUE(quilvane::test::UserClick(page.GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
        ASSERT_FALSE(m_boxes.shown.empty());
        ASSERT_EQ(m_boxes.shown.back(), "Calibration.CompletedCalibration");

        for (size_t i = 0; i < targets.size(); ++i) {
            ASSERT_TRUE(quilvane::test::UserType(page.GetDlgItem(CSubCalibrationPanel::kFirstRowEditId + 2 * int(i)), "0.3"));
            ASSERT_TRUE(quilvane::test::UserType(page.GetDlgItem(CSubCalibrationPanel::kFirstRowEditId + 2 * int(i) + 1), "0.3"));
        }
        m_boxes.shown.clear();
        ASSERT_TRUE(quilvane::test::UserClick(page.GetDlgItem(CSubCalibrationPanel::kMeasureTargetId)));
        QCoreApplication::processEvents();
        ASSERT_FALSE(m_boxes.shown.empty());
        EXPECT_EQ(m_boxes.shown.back(), "Calibration.CompletedMeasurePleaseTakeOut");
        for (size_t i = 0; i < targets.size(); ++i) {
            const int edit = CSubCalibrationPanel::kFirstRowEditId + 2 * int(i);
            EXPECT_NEAR(page.GetDlgItemAs<QLineEdit>(edit)->text().toDouble(), targets[i].first, 0.006) << i;
            EXPECT_NEAR(page.GetDlgItemAs<QLineEdit>(edit + 1)->text().toDouble(), targets[i].second, 0.006) << i;
        }
    }

    ScopedModelType m_model;
    ScopedConnectionMode m_connection;
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    SimPhotometricDisplay m_light;
    std::unique_ptr<CSimPhotometricBridge> m_bridge;
    // Runs on the meter's thread before the bridge copies the display into the panel.
    std::function<void()> beforeReading;
    CFakeMeterFactory m_factory{m_light};
    ScopedCalibrationSensorFactory m_useFactory{m_factory};
    ScriptedBoxes m_boxes;
    std::unique_ptr<CSubCalibrationPanel> m_page;
};

class SubCalibrationLoopbackTest : public CalibrationLoopbackFixture {
protected:
    explicit SubCalibrationLoopbackTest(const SimPhotometricDisplay::Panel& panel = SecondGenerationPanel())
        : CalibrationLoopbackFixture(10, kConnectionModeLan, SimPhotometricDisplay::Generation::Second, panel)
    {
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SimWallConfig config;
        config.modelType = 10;  // local dimming, luminance limit, picture-mode family 4
        config.count = 1;
        config.firstAddress = "127.0.97.1";
        config.port = 0;
        config.udpPort = -1;
        StartWall(config);
        std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(10);
        ConnectionSettings settings;
        settings.SetLan(m_wall->Endpoint(0).Address(), m_wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        ASSERT_EQ(device->OpenLan(settings), 0);
        device->SetDisplayId(1);
        device->SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_device = static_cast<CPellarDisplayDevice*>(AppendCurrent(std::move(device)));
    }

    CPellarDisplayDevice* m_device = nullptr;
};

TEST_F(SubCalibrationLoopbackTest, EstimateMeasuresTheDisplayAndLeavesItAsFound)
{
    Display().UpdateState([](SimDisplayState& s) {
        s.values["QPC:TMP"] = "065";
        s.values["QPC:BLT"] = "040";
        s.values["QSP:LDM"] = "0";
    });
    CSubCalibrationPanel& page = MakePage();
    EXPECT_TRUE(quilvane::test::UserClick(page.GetDlgItem(CSubCalibrationPanel::kEstimateButtonId)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::find(m_boxes.shown.begin(), m_boxes.shown.end(), "Calibration.CompletedMeasurePleaseTakeOut") !=
                m_boxes.shown.end())
        << (m_boxes.shown.empty() ? std::string() : m_boxes.shown.back());
    // The meter saw the display at full backlight and native white: the panel's own light.
    ASSERT_TRUE(m_device->GetEstimatedMaxLuminance().has_value());
    EXPECT_GT(*m_device->GetEstimatedMaxLuminance(), 0);
    EXPECT_EQ(page.GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kEstimateId)->text(),
              QString::number(*m_device->GetEstimatedMaxLuminance()));
    EXPECT_TRUE(Received(Display(), "VPC:TMPNTV"));
    EXPECT_TRUE(Received(Display(), "VPC:BLT100"));
    // Back as found.
    EXPECT_EQ(Value(Display(), "QPC:TMP"), "065");
    EXPECT_EQ(Value(Display(), "QPC:BLT"), "040");
    EXPECT_EQ(Value(Display(), "QSP:LDM"), "0");
    EXPECT_EQ(Value(Display(), "$SP").rfind("PTN1", 0), std::string::npos);
}

TEST_F(SubCalibrationLoopbackTest, TargetMeasurementOutOfRangeRestoresTheDisplay)
{
    // A display whose every colour temperature looks alike (each preset holds the same white
    // balance): the 9300K reading is not above the 10700K one.
    Display().UpdateState([](SimDisplayState& s) {
        const std::map<std::string, std::string> alike{{"QWB:RGN", "256"}, {"QWB:GGN", "256"}, {"QWB:BGN", "256"},
                                                       {"QWB:RBS", "128"}, {"QWB:GBS", "128"}, {"QWB:BBS", "128"}};
        for (const char* word : {"032", "040", "050", "065", "093", "107", "NTV", "U01", "U02"})
            s.scopedValues[std::string("temperature ") + word] = alike;
        for (const auto& [key, value] : alike)
            s.values[key] = value;
        s.values["QPC:TMP"] = "075";
    });
    CSubCalibrationPanel& page = MakePage();
    const QString before = page.GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kFirstRowEditId)->text();
    EXPECT_TRUE(quilvane::test::UserClick(page.GetDlgItem(CSubCalibrationPanel::kMeasureTargetId)));
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_boxes.shown.empty());
    std::string text;
    LoadStringByKey("Error.FailMeasureOutofRangeColorTemp", text);
    const std::string& last = m_boxes.shown.back();
    EXPECT_EQ(last, text);
    EXPECT_EQ(page.GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kFirstRowEditId)->text(), before);
    EXPECT_EQ(Value(Display(), "QPC:TMP"), "075");
    EXPECT_EQ(Value(Display(), "$SP").rfind("PTN1", 0), std::string::npos);
    // Local dimming back as the display had it (off).
    EXPECT_TRUE(Received(Display(), "OSP:LDM0"));
    EXPECT_EQ(Value(Display(), "QSP:LDM"), "0");
}

// The program read the display's local dimming, then the user switched it: the estimate and the
// target measurement switch it off while they measure and put back what the user set, not what
// the program had read before.
TEST_F(SubCalibrationLoopbackTest, MeasurementsPutBackTheLocalDimmingTheUserSetSinceTheRead)
{
    struct Case {
        const char* read;
        const char* userSets;
        int button;
    } const cases[] = {
        {"1", "0", CSubCalibrationPanel::kEstimateButtonId},
        {"0", "1", CSubCalibrationPanel::kEstimateButtonId},
        {"1", "0", CSubCalibrationPanel::kMeasureTargetId},
        {"0", "1", CSubCalibrationPanel::kMeasureTargetId},
    };
    CSubCalibrationPanel& page = MakePage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.read) + " read, " + c.userSets + " set, button " + std::to_string(c.button));
        Display().UpdateState([&](SimDisplayState& s) { s.values["QSP:LDM"] = c.read; });
        // Read afresh, as after Reload.
        m_device->ClearPictureSettings();
        m_device->RefreshPictureSettings();
        ASSERT_EQ(m_device->GetLocalDimmingState(), std::atoi(c.read));
        Display().UpdateState([&](SimDisplayState& s) { s.values["QSP:LDM"] = c.userSets; });
        Display().ClearReceived();
        m_boxes.shown.clear();
        EXPECT_TRUE(quilvane::test::UserClick(page.GetDlgItem(c.button)));
        QCoreApplication::processEvents();
        // It was off while measuring, and is back as the user set it.
        EXPECT_TRUE(Received(Display(), "OSP:LDM0"));
        EXPECT_EQ(Value(Display(), "QSP:LDM"), c.userSets);
    }
}

// The run's last step brings the luminance to the target at 9300K in the user's picture mode; the
// display stays there, with everything else as it was found.
TEST_F(SubCalibrationLoopbackTest, SecondGenerationRunKeepsTheReachedLuminanceInTheUsersMode)
{
    Display().UpdateState([](SimDisplayState& s) {
        s.values["QSP:LDM"] = "0";
        s.values["QPC:BLT"] = "045";
    });
    const SimDisplayState before = Display().State();
    CSubCalibrationPanel& page = MakePage();
    page.GetDlgItemAs<QLineEdit>(1072)->setText("300");
    // A picture of the progress dialog for a person to look at, taken while the run goes.
    QTimer shot;
    shot.setInterval(1);
    bool taken = false;
    QObject::connect(&shot, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<CProgressDialog*>(w);
            if (!taken && progress && progress->isVisible() && progress->Position() > 20) {
                taken = progress->grab().save(QCoreApplication::applicationDirPath() + "/../calibrationprogress.png");
            }
        }
    });
    shot.start();
    EXPECT_TRUE(quilvane::test::UserClick(page.GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
    shot.stop();
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_boxes.shown.empty());
    EXPECT_EQ(m_boxes.shown.back(), "Calibration.CompletedCalibration");
    EXPECT_TRUE(Received(Display(), "VWB:CAL1"));
    EXPECT_TRUE(Received(Display(), "VWB:CAL0"));
    for (const char* key : {"QPC:MEN", "QSP:LDM", "QMI"})
        EXPECT_EQ(Value(Display(), key), before.values.count(key) ? before.values.at(key) : std::string()) << key;
    EXPECT_EQ(Value(Display(), "$SP").rfind("PTN1", 0), std::string::npos);
    EXPECT_EQ(Value(Display(), "QPC:TMP"), "093");
    // The display gives the target luminance, as near as a backlight step allows: the backlight
    // the adjustment reached, not the one the user had.
    const int backlight = std::atoi(Value(Display(), "QPC:BLT").c_str());
    EXPECT_NE(backlight, 45);
    m_bridge->Sync();
    const double reached = m_light.CurrentLight().Y;
    EXPECT_NEAR(reached, 300.0, 3.0);
    for (const int neighbour : {backlight - 1, backlight + 1}) {
        m_light.SetLuminanceControl(neighbour);
        EXPECT_LE(std::abs(reached - 300.0), std::abs(m_light.CurrentLight().Y - 300.0)) << neighbour;
    }

    // The 2.2 table the display was sent shapes the panel: at 9300K a full white on it sits on
    // the target, which the native response misses.
    double targetX = 0.0, targetY = 0.0;
    GetTargetX(261, &targetX);
    GetTargetY(261, &targetY);
    const auto whiteAt = [&](int gammaCode) {
        m_light.SetColorTemperature(261);
        m_light.SetGammaCode(gammaCode);
        m_light.SetPattern(true, 1023, 1023, 1023);
        double x = 0.0, y = 0.0;
        SimPhotometricDisplay::ToChromaticity(m_light.CurrentLight(), x, y);
        return std::max(std::abs(x - targetX), std::abs(y - targetY));
    };
    EXPECT_TRUE(m_light.HasGammaTable(257));
    EXPECT_LT(whiteAt(257), 0.005);
    EXPECT_GT(whiteAt(260), 0.005);
}

TEST_F(SubCalibrationLoopbackTest, CalibratedDisplayMeasuresItsTargetsBack)
{
    Display().UpdateState([](SimDisplayState& s) { s.values["QSP:LDM"] = "0"; });
    CalibrateEveryRowAndMeasureTargetsBack();
}

}  // namespace

namespace {

// The data bytes of the calibration-function frames (0xE0) the display received, in order.
std::vector<std::vector<uint8_t>> CalibrationFrames(CSimDisplay& display)
{
    std::vector<std::vector<uint8_t>> frames;
    for (const std::vector<uint8_t>& request : display.Received()) {
        if (request.size() > 9 && request[7] == 0xE0)
            frames.emplace_back(request.begin() + 8, request.end() - 1);
    }
    return frames;
}

// The last calibration-mode frame ("F" 8 with 0 start, 1 end); empty when none came.
std::vector<uint8_t> LastCalibrationMode(CSimDisplay& display)
{
    std::vector<uint8_t> last;
    for (const std::vector<uint8_t>& frame : CalibrationFrames(display))
        if (frame.size() == 3 && frame[0] == 'F' && frame[1] == 8)
            last = frame;
    return last;
}

// Records the colour windows painted on another thread than the one they belong to.
class OffThreadPaints : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<CColorPanelWindow*>(watched) &&
            QThread::currentThread() != watched->thread())
            ++count;
        return false;
    }
    std::atomic<int> count{0};
};

// A type-1 display on an RS-232C chain over a pseudo-terminal (COM71): the first generation
// shows the PC's picture, so the meter sees what the colour windows paint, on the panel the
// display's settings and gamma tables shape.
class SubCalibrationSerialTest : public CalibrationLoopbackFixture {
protected:
    explicit SubCalibrationSerialTest(const SimPhotometricDisplay::Panel& panel = FirstGenerationPanel())
        : CalibrationLoopbackFixture(1, kConnectionModeRs232c, SimPhotometricDisplay::Generation::First, panel)
    {
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SimWallConfig config;
        config.modelType = 1;
        config.count = 1;
        config.lan = false;
        config.serial = true;
        config.udpPort = -1;
        StartWall(config);
        setenv(kComVariable, m_wall->Chain()->SlavePath().c_str(), 1);
        std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(1);
        ASSERT_EQ(device->OpenSerial(SerialPortSettings{71, kDisplayReplyTimeoutMs}), 0);
        device->SetDisplayId(1);
        // HDMI in the standard picture mode, as the main panel reads it at selection: the
        // calibration button of the first generation waits for both.
        device->SelectInput(4);
        device->SelectPictureMode(4);
        AppendCurrent(std::move(device));
        // The display shows what the colour window paints.
        beforeReading = [this] {
            if (const std::optional<QRgb> pixel = WindowPixel()) {
                patches.insert(*pixel & 0xFFFFFFu);
                m_bridge->ShowPcColor(qRed(*pixel), qGreen(*pixel), qBlue(*pixel));
            }
        };
    }
    void TearDown() override
    {
        CalibrationLoopbackFixture::TearDown();
        unsetenv(kComVariable);
    }

    // The centre pixel of the first colour window as it paints itself.
    std::optional<QRgb> WindowPixel() { return ColourWindowPixel(m_page.get(), &windowCount); }

    static constexpr const char* kComVariable = "QUILVANE_COM71";
    ScopedOneMonitor m_monitor;  // for the colour window
    size_t windowCount = 0;
    std::set<QRgb> patches;  // the colours the meter saw painted
};

TEST_F(SubCalibrationSerialTest, FirstGenerationRunPaintsItsPatchesAndCalibratesThePanel)
{
    OffThreadPaints offThread;
    qApp->installEventFilter(&offThread);
    CSubCalibrationPanel& page = MakePage();
    page.GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("300");
    EXPECT_TRUE(quilvane::test::UserClick(page.GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
    qApp->removeEventFilter(&offThread);
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_boxes.shown.empty());
    EXPECT_EQ(m_boxes.shown.back(), "Calibration.CompletedCalibration");
    EXPECT_EQ(windowCount, 1u);
    EXPECT_GT(patches.size(), 8u);  // grey, red, green and blue ramps
    EXPECT_EQ(offThread.count.load(), 0);
    EXPECT_EQ(page.ColorWindows(), nullptr);

    const std::vector<std::vector<uint8_t>> frames = CalibrationFrames(Display());
    const auto sent = [&](std::vector<uint8_t> data) {
        return std::find(frames.begin(), frames.end(), data) != frames.end();
    };
    EXPECT_TRUE(sent({'F', 5, 1}));  // the 2.2 table selected for the white balance
    EXPECT_EQ(LastCalibrationMode(Display()), (std::vector<uint8_t>{'F', 8, 1}));  // calibration mode ended

    // The tables the display was sent shape the panel: at 9300K on the 2.2 table, neutral white
    // balance, full white sits on the 9300K target, which the native response misses.
    double targetX = 0.0, targetY = 0.0;
    GetTargetX(6, &targetX);
    GetTargetY(6, &targetY);
    const auto whiteAt = [&](int gammaCode) {
        m_light.SetColorTemperature(6);
        m_light.SetWhiteBalance(6, {128, 128, 128}, {128, 128, 128});
        m_light.SetGammaCode(gammaCode);
        m_light.ShowPcColor(255, 255, 255);
        double x = 0.0, y = 0.0;
        SimPhotometricDisplay::ToChromaticity(m_light.CurrentLight(), x, y);
        return std::max(std::abs(x - targetX), std::abs(y - targetY));
    };
    EXPECT_TRUE(m_light.HasGammaTable(4));  // the only gamma checked by default
    EXPECT_LT(whiteAt(4), 0.005);
    EXPECT_GT(whiteAt(1), 0.005);
}

TEST_F(SubCalibrationSerialTest, CalibratedPanelMeasuresItsTargetsBack)
{
    CalibrateEveryRowAndMeasureTargetsBack();
    EXPECT_EQ(LastCalibrationMode(Display()), (std::vector<uint8_t>{'F', 8, 1}));
}

// The first generation's local dimming is its calibration switch, which the display cannot be
// asked for: the program keeps what its own command set. The target measurement and the run end
// calibration, and put the user's Off back by starting it again; an On stays on.
TEST_F(SubCalibrationSerialTest, MeasurementAndRunLeaveLocalDimmingAsTheUserSetIt)
{
    struct Case {
        bool off;
        int button;
    } const cases[] = {
        {true, CSubCalibrationPanel::kMeasureTargetId},
        {false, CSubCalibrationPanel::kMeasureTargetId},
        {true, CSubCalibrationPanel::kCalibrationId},
        {false, CSubCalibrationPanel::kCalibrationId},
    };
    CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    ASSERT_NE(device, nullptr);
    CDisplayCommandControl* control = device->GetCommandControl();
    ASSERT_NE(control, nullptr);
    CSubCalibrationPanel& page = MakePage();
    page.GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("300");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.off ? "off" : "on") + ", button " + std::to_string(c.button));
        // The user's choice, as the picture page's local-dimming transfer sends it.
        ASSERT_EQ(c.off ? control->StartCalibration(device) : control->EndCalibration(device), 0);
        ASSERT_EQ(Value(Display(), "bin:local-dimming"), c.off ? "off" : "on");
        Display().ClearReceived();
        m_boxes.shown.clear();
        EXPECT_TRUE(quilvane::test::UserClick(page.GetDlgItem(c.button)));
        QCoreApplication::processEvents();
        ASSERT_FALSE(m_boxes.shown.empty());
        // Calibration was on while measuring, and local dimming is back as the user set it.
        EXPECT_FALSE(CalibrationFrames(Display()).empty());
        EXPECT_EQ(Value(Display(), "bin:local-dimming"), c.off ? "off" : "on");
    }
}

}  // namespace

// ---- Accuracy ----
//
// The whole run on a panel as real ones are, through the page's model and the program's display
// port to the simulated display, and then the display measured as a user would check it: white
// at the target luminance and chromaticity, and a grey ramp on the 2.2 tone curve towards that
// white (CIEDE2000 against the target at each level).

namespace {

// Channels of their own gamma, a bluish black, a little crosstalk, and a meter with noise.
SimPhotometricDisplay::Panel Imperfect(SimPhotometricDisplay::Panel panel)
{
    panel.channelGamma = std::array<double, 3>{2.1, 2.3, 2.5};
    panel.blackLevel = 0.2;
    panel.crosstalk = 0.02;
    panel.noiseY = 0.002;
    panel.noiseXy = 0.0005;
    panel.noiseSeed = 20240611;
    return panel;
}

struct Lab {
    double L, a, b;
};

Lab ToLab(const SimXyz& colour, const SimXyz& white)
{
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(colour.X / white.X), fy = f(colour.Y / white.Y), fz = f(colour.Z / white.Z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double DeltaE2000(const Lab& one, const Lab& two)
{
    constexpr double kPi = 3.14159265358979323846;
    const auto rad = [](double degrees) { return degrees * kPi / 180.0; };
    const auto pow7 = [](double v) { return std::pow(v, 7.0); };
    const double meanC = (std::hypot(one.a, one.b) + std::hypot(two.a, two.b)) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(pow7(meanC) / (pow7(meanC) + pow7(25.0))));
    const double a1 = (1.0 + g) * one.a, a2 = (1.0 + g) * two.a;
    const double c1 = std::hypot(a1, one.b), c2 = std::hypot(a2, two.b);
    const auto hue = [&](double b, double a) {
        if (a == 0.0 && b == 0.0)
            return 0.0;
        const double h = std::atan2(b, a) * 180.0 / kPi;
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);
    double dh = 0.0;
    if (c1 * c2 != 0.0) {
        dh = h2 - h1;
        dh += dh > 180.0 ? -360.0 : dh < -180.0 ? 360.0 : 0.0;
    }
    const double dL = two.L - one.L, dC = c2 - c1;
    const double dH = 2.0 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2.0));
    const double meanL = (one.L + two.L) / 2.0, meanCp = (c1 + c2) / 2.0;
    double meanH = h1 + h2;
    if (c1 * c2 != 0.0)
        meanH = std::abs(h1 - h2) <= 180.0 ? meanH / 2.0 : meanH < 360.0 ? (meanH + 360.0) / 2.0 : (meanH - 360.0) / 2.0;
    const double t = 1.0 - 0.17 * std::cos(rad(meanH - 30.0)) + 0.24 * std::cos(rad(2.0 * meanH)) +
                     0.32 * std::cos(rad(3.0 * meanH + 6.0)) - 0.20 * std::cos(rad(4.0 * meanH - 63.0));
    const double theta = 30.0 * std::exp(-std::pow((meanH - 275.0) / 25.0, 2.0));
    const double rc = 2.0 * std::sqrt(pow7(meanCp) / (pow7(meanCp) + pow7(25.0)));
    const double sl = 1.0 + 0.015 * std::pow(meanL - 50.0, 2.0) / std::sqrt(20.0 + std::pow(meanL - 50.0, 2.0));
    const double sc = 1.0 + 0.045 * meanCp, sh = 1.0 + 0.015 * meanCp * t;
    const double rt = -std::sin(rad(2.0 * theta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2.0) + std::pow(dC / sc, 2.0) + std::pow(dH / sh, 2.0) +
                     rt * (dC / sc) * (dH / sh));
}

TEST(CalibrationAccuracyMeasure, DeltaE2000OfKnownPairs)
{
    // Pairs 1, 7 and 17 of the published CIEDE2000 test data.
    EXPECT_NEAR(DeltaE2000({50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}), 2.0425, 1e-4);
    EXPECT_NEAR(DeltaE2000({50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}), 2.3669, 1e-4);
    EXPECT_NEAR(DeltaE2000({50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}), 27.1492, 1e-4);
}

struct Accuracy {
    double luminance = 0.0;  // relative error of white
    double dx = 0.0;
    double dy = 0.0;
    std::array<double, 8> deltaE{};
    double worstDeltaE = 0.0;
};

constexpr std::array<int, 8> kGreyLevels{32, 64, 96, 128, 160, 192, 224, 255};

// Reads the display through the page's meter: `white` shows the picture the display is left
// with, `grey` a full-field grey of an 8-bit level.
Accuracy MeasureAccuracy(CCalibrationSensorControl& meter, const std::function<void()>& white,
                         const std::function<void(int)>& grey, double luminance, double tx, double ty)
{
    // The mean of a few readings, so that the figures tell the display's error rather than the
    // meter's noise.
    const auto read = [&] {
        constexpr int kReadings = 8;
        SimXyz sum;
        for (int i = 0; i < kReadings; ++i) {
            SensorMeasurement m{};
            EXPECT_EQ(meter.Measure(&m), 0);
            sum.X += m.x / m.y * m.Lv / kReadings;
            sum.Y += m.Lv / kReadings;
            sum.Z += (1.0 - m.x - m.y) / m.y * m.Lv / kReadings;
        }
        return sum;
    };
    Accuracy result;
    white();
    const SimXyz shown = read();
    result.luminance = shown.Y / luminance - 1.0;
    double x = 0.0, y = 0.0;
    SimPhotometricDisplay::ToChromaticity(shown, x, y);
    result.dx = x - tx;
    result.dy = y - ty;
    grey(0);
    const double black = read().Y;
    const SimXyz reference{tx / ty * luminance, luminance, (1.0 - tx - ty) / ty * luminance};
    for (size_t i = 0; i < kGreyLevels.size(); ++i) {
        grey(kGreyLevels[i]);
        const SimXyz measured = read();
        const double level = black + (luminance - black) * std::pow(kGreyLevels[i] / 255.0, 2.2);
        const SimXyz target{tx / ty * level, level, (1.0 - tx - ty) / ty * level};
        result.deltaE[i] = DeltaE2000(ToLab(measured, reference), ToLab(target, reference));
        result.worstDeltaE = std::max(result.worstDeltaE, result.deltaE[i]);
    }
    std::printf("calibration accuracy, %s generation: white %+.2f %% of the target luminance, x %+.4f, y %+.4f; "
                "grey ramp CIEDE2000",
                IsFirstGenerationModel() ? "first" : "second", 100.0 * result.luminance, result.dx, result.dy);
    for (size_t i = 0; i < kGreyLevels.size(); ++i)
        std::printf(" %d:%.2f", kGreyLevels[i], result.deltaE[i]);
    std::printf(" (worst %.2f)\n", result.worstDeltaE);
    return result;
}

void ExpectAccurate(const Accuracy& a)
{
    EXPECT_LT(std::abs(a.luminance), 0.01);
    EXPECT_LT(std::abs(a.dx), 0.003);
    EXPECT_LT(std::abs(a.dy), 0.003);
    EXPECT_LT(a.worstDeltaE, 1.5);
}

// The targets the page shows for the model, at a target luminance.
CalibrationPageTargets PageTargets(std::array<bool, kGammaBoxCount> visible, int luminance)
{
    CalibrationPageTargets shown;
    shown.gammaVisible = visible;
    shown.user1Visible = !IsFirstGenerationModel();
    shown.user2Visible = !IsFirstGenerationModel();
    CalibrationPageTargets targets = CCalibrationPageModel::DefaultTargets(shown);
    targets.luminance = std::to_string(luminance);
    return targets;
}

class CalibrationAccuracyLoopbackTest : public SubCalibrationLoopbackTest {
protected:
    CalibrationAccuracyLoopbackTest() : SubCalibrationLoopbackTest(Imperfect(SecondGenerationPanel())) {}
};

TEST_F(CalibrationAccuracyLoopbackTest, SecondGenerationDisplayMeetsItsTargets)
{
    // The user watches in another picture mode than the run measures in, at 6500K.
    Display().UpdateState([](SimDisplayState& s) {
        s.values["QPC:MEN"] = "VIV";
        s.values["QPC:BLT"] = "045";
        s.values["QPC:TMP"] = "065";
        s.values["QWB:GMM"] = "22";
        s.values["QSP:LDM"] = "0";
    });
    CCalibrationDisplayPortAdapter port;
    CCalibrationPageModel model(&port, GetDisplayDeviceManager());
    constexpr int kLuminance = 350;
    ASSERT_EQ(model.RunCalibration(SensorTypeCA410, PageTargets({true, true, true, true, false, true}, kLuminance),
                                   nullptr),
              0);
    EXPECT_EQ(Value(Display(), "QPC:MEN"), "VIV");
    double tx = 0.0, ty = 0.0;
    GetTargetX(261, &tx);
    GetTargetY(261, &ty);
    const auto grey = [&](int level) {
        const int v = (level * 1023 + 127) / 255;
        ASSERT_EQ(port.SetPattern(m_device, 1, v, v, v), 0);
    };
    const Accuracy accuracy = MeasureAccuracy(*model.Manager().GetSensor(), [] {}, grey, kLuminance, tx, ty);
    port.SetPattern(m_device, 0, 0, 0, 0);
    ExpectAccurate(accuracy);
}

class CalibrationAccuracySerialTest : public SubCalibrationSerialTest {
protected:
    CalibrationAccuracySerialTest() : SubCalibrationSerialTest(Imperfect(FirstGenerationPanel())) {}
};

TEST_F(CalibrationAccuracySerialTest, FirstGenerationDisplayMeetsItsTargets)
{
    CCalibrationDisplayPortAdapter port;
    CCalibrationPageModel model(&port, GetDisplayDeviceManager());
    BridgedColourWindows windows(*m_bridge);
    constexpr int kLuminance = 300;
    ASSERT_EQ(model.RunCalibration(SensorTypeCA410, PageTargets({false, true, true, false, true, false}, kLuminance),
                                   &windows),
              0);
    double tx = 0.0, ty = 0.0;
    GetTargetX(6, &tx);
    GetTargetY(6, &ty);
    const auto grey = [&](int level) { m_bridge->ShowPcColor(level, level, level); };
    ExpectAccurate(MeasureAccuracy(*model.Manager().GetSensor(), [&] { grey(255); }, grey, kLuminance, tx, ty));
}

}  // namespace
