// The calibration page against a simulated LAN display on loopback (block 127.0.97.x), through
// the display port over the real command controls: the simulated meter reads a photometric panel
// that follows what the display was told. The estimate and the target measurement leave the
// display's settings as they were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QLineEdit>

#include <algorithm>

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "model/cachemanager.h"
#include "model/calibrationsensorfactory.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/simdisplaywall.h"
#include "sim/simphotometricbridge.h"
#include "sim/simphotometricdisplay.h"
#include "tests/model/calibrationsimfixture.h"
#include "tests/view/mainwindowtestsupport.h"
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

class SubCalibrationLoopbackTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SimWallConfig config;
        config.modelType = 10;  // local dimming, luminance limit, picture-mode family 4
        config.count = 1;
        config.firstAddress = "127.0.97.1";
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        std::unique_ptr<CDisplayDevice> device = devices.CreateDevice(10);
        ConnectionSettings settings;
        settings.SetLan(m_wall->Endpoint(0).Address(), m_wall->Endpoint(0).Port(), "", "", 1000);
        ASSERT_EQ(device->OpenLan(settings), 0);
        device->SetDisplayId(1);
        device->SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_device = static_cast<CPellarDisplayDevice*>(devices.AppendDevice(std::move(device)));
        devices.SetCurrentDevice(m_device);
        m_bridge = std::make_unique<CSimPhotometricBridge>(Display(), m_light);
        m_factory.SetBeforeReading([this] { m_bridge->Sync(); });
    }
    void TearDown() override
    {
        m_page.reset();
        ClearDevices();
        if (m_wall)
            m_wall->Stop();
        MainWindowTest::TearDown();
    }

    CSubCalibrationPanel& MakePage()
    {
        m_page = std::make_unique<CSubCalibrationPanel>(24, nullptr);
        m_page->messageBox = m_boxes.Box();
        m_page->InitDialog();
        return *m_page;
    }
    CSimDisplay& Display() { return m_wall->Display(0); }

    ScopedModelType m_model{10};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    CPellarDisplayDevice* m_device = nullptr;
    SimPhotometricDisplay m_light{SimPhotometricDisplay::Generation::Second, SecondGenerationPanel()};
    std::unique_ptr<CSimPhotometricBridge> m_bridge;
    CFakeMeterFactory m_factory{m_light};
    ScopedCalibrationSensorFactory m_useFactory{m_factory};
    ScriptedBoxes m_boxes;
    std::unique_ptr<CSubCalibrationPanel> m_page;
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
}

}  // namespace
