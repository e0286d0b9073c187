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
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "model/cachemanager.h"
#include "model/calibrationsensorfactory.h"
#include "model/calibrationtargets.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/simdisplaywall.h"
#include "sim/simphotometricbridge.h"
#include "sim/simphotometricdisplay.h"
#include "tests/model/calibrationsimfixture.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindowtestsupport.h"
#include "tests/view/onemonitor.h"
#include "view/colorpanelwindowhelper.h"
#include "view/common/progressdialog.h"
#include "view/subcalibrationpanel.h"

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
        m_page = std::make_unique<CSubCalibrationPanel>(24, nullptr);
        m_page->messageBox = m_boxes.Box();
        m_page->InitDialog();
        // The size the page has in the main window at 1024 x 768, shown so a user can press it.
        m_page->resize(765, 618);
        m_page->show();
        QCoreApplication::processEvents();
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
    SubCalibrationLoopbackTest()
        : CalibrationLoopbackFixture(10, kConnectionModeLan, SimPhotometricDisplay::Generation::Second,
                                     SecondGenerationPanel())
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
        settings.SetLan(m_wall->Endpoint(0).Address(), m_wall->Endpoint(0).Port(), "", "", 1000);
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
    m_device->SetLocalDimmingState(0);
    CSubCalibrationPanel& page = MakePage();
    page.OnEstimateMaxLuminance();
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
    Display().UpdateState([](SimDisplayState& s) { s.values["QPC:TMP"] = "075"; });
    CSubCalibrationPanel& page = MakePage();
    const QString before = page.GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kFirstRowEditId)->text();
    // A panel whose every colour temperature looks alike: the 9300K reading is not above the
    // 10700K one.
    page.OnMeasureTarget();
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_boxes.shown.empty());
    std::string text;
    LoadStringByKey("Error.FailMeasureOutofRangeColorTemp", text);
    const std::string& last = m_boxes.shown.back();
    EXPECT_EQ(last, text);
    EXPECT_EQ(page.GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kFirstRowEditId)->text(), before);
    EXPECT_EQ(Value(Display(), "QPC:TMP"), "075");
    EXPECT_EQ(Value(Display(), "$SP").rfind("PTN1", 0), std::string::npos);
    EXPECT_TRUE(Received(Display(), "OSP:LDM1"));
}

TEST_F(SubCalibrationLoopbackTest, SecondGenerationRunCompletesAndLeavesTheDisplayAsFound)
{
    Display().UpdateState([](SimDisplayState& s) {
        s.values["QSP:LDM"] = "0";
        s.values["QPC:BLT"] = "045";
    });
    m_device->SetLocalDimmingState(0);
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
    page.OnCalibration();
    shot.stop();
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_boxes.shown.empty());
    EXPECT_EQ(m_boxes.shown.back(), "Calibration.CompletedCalibration");
    EXPECT_TRUE(Received(Display(), "VWB:CAL1"));
    EXPECT_TRUE(Received(Display(), "VWB:CAL0"));
    for (const char* key : {"QPC:MEN", "QSP:LDM", "QPC:BLT", "QPC:TMP", "QMI"})
        EXPECT_EQ(Value(Display(), key), before.values.count(key) ? before.values.at(key) : std::string()) << key;
    EXPECT_EQ(Value(Display(), "$SP").rfind("PTN1", 0), std::string::npos);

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
    m_device->SetLocalDimmingState(0);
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
    SubCalibrationSerialTest()
        : CalibrationLoopbackFixture(1, kConnectionModeRs232c, SimPhotometricDisplay::Generation::First,
                                     FirstGenerationPanel())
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
        ASSERT_EQ(device->OpenSerial(SerialPortSettings{71, 500}), 0);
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

    // The centre pixel of the first colour window as it paints itself, taken on its own thread.
    std::optional<QRgb> WindowPixel()
    {
        std::optional<QRgb> pixel;
        const auto take = [&] {
            CColorPanelWindowHelper* windows = m_page ? m_page->ColorWindows() : nullptr;
            if (!windows || windows->Windows().empty())
                return;
            windowCount = windows->Windows().size();
            const QImage image = windows->Windows().front()->grab().toImage();
            pixel = image.pixel(image.width() / 2, image.height() / 2);
        };
        if (QThread::currentThread() == qApp->thread())
            take();
        else
            QMetaObject::invokeMethod(qApp, take, Qt::BlockingQueuedConnection);
        return pixel;
    }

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
    page.OnCalibration();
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

}  // namespace
