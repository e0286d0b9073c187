// The calibration page against the wall the run command plays: second-generation displays of
// model type 4 on loopback LAN, served to the simulated Spyder meter through the scene server, as
// quilvane-sim does for the program. The meter sees the light the display shows from its own
// settings: the estimate must promise what a calibration then reaches, the target measurement
// must find every preset where a real display has it, and the meter must read the display whose
// pattern came on last.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "sim/simphotometricdisplay.h"
#include "sim/simsceneserver.h"
#include "tests/view/calibration/calibrationpagesupport.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/calibration/subcalibrationpanel.h"

namespace {

using quilvane::test::UserClick;
using quilvane::test::UserType;

class CalibrationDemoWallTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SimWallConfig config;
        config.modelType = 4;
        config.count = 2;
        config.firstAddress = "127.0.214.1";
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        m_scene = std::make_unique<CSimSceneServer>("127.0.214.10", 0,
                                                    std::vector<CSimDisplay*>{&m_wall->Display(0), &m_wall->Display(1)});
        ASSERT_TRUE(m_scene->Start(error)) << error;
        setenv("QUILVANE_SIM_SCENE", (m_scene->Address() + ":" + std::to_string(m_scene->Port())).c_str(), 1);
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(4);
            ConnectionSettings settings;
            settings.SetLan(m_wall->Endpoint(i).Address(), m_wall->Endpoint(i).Port(), "", "", kDisplayReplyTimeoutMs);
            ASSERT_EQ(device->OpenLan(settings), 0);
            device->SelectInput(GetInputFamilyBase(GetInputFamily()));
            m_devices.push_back(static_cast<CPellarDisplayDevice*>(GetDisplayDeviceManager().AppendDevice(std::move(device))));
        }
        GetDisplayDeviceManager().SetCurrentDevice(m_devices[0]);
    }
    void TearDown() override
    {
        m_page.reset();
        ClearDevices();
        unsetenv("QUILVANE_SIM_SCENE");
        if (m_scene)
            m_scene->Stop();
        if (m_wall)
            m_wall->Stop();
        MainWindowTest::TearDown();
    }

    CSubCalibrationPanel& MakePage()
    {
        m_page = ShowCalibrationPage(m_boxes);
        return *m_page;
    }
    // Sends text commands to a display as its LAN endpoint hands them over, expecting each echoed.
    void Tell(size_t index, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            SimTextRequest request;
            ASSERT_TRUE(SimSplitTextCommand(text, request)) << text;
            const SimResponse response = m_wall->Display(index).RespondText(request, true);
            ASSERT_EQ(std::string(response.bytes.begin(), response.bytes.end()), "00" + std::string(text) + "\r");
        }
    }
    QString Text(int id) { return m_page->GetDlgItemAs<QLineEdit>(id)->text(); }
    std::string LastBox() const { return m_boxes.shown.empty() ? std::string() : m_boxes.shown.back(); }

    ScopedModelType m_model{4};
    ScopedConnectionMode m_connection{kConnectionModeLan};
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::unique_ptr<CSimSceneServer> m_scene;
    std::vector<CPellarDisplayDevice*> m_devices;
    ScriptedBoxes m_boxes;
    std::unique_ptr<CSubCalibrationPanel> m_page;
};

TEST_F(CalibrationDemoWallTest, EstimateReadsTheDisplayJustPatternedAndPromisesWhatACalibrationReaches)
{
    // The other display shows a white pattern from before (its pattern came on first) and a
    // native white of its own, so that a reading of it would give another estimate.
    Tell(1, {"VPC:TMPNTV", "VWB:RDR200", "VPC:TMP065", "$SP:PTN1102310231023"});
    CSubCalibrationPanel& page = MakePage();
    ASSERT_TRUE(UserClick(page.GetDlgItem(CSubCalibrationPanel::kEstimateButtonId)));
    QCoreApplication::processEvents();
    ASSERT_EQ(LastBox(), "Calibration.CompletedMeasurePleaseTakeOut");
    EXPECT_EQ(m_scene->Meter().MeasuredIndex(), 0u);
    const int estimate = Text(CSubCalibrationPanel::kEstimateId).toInt();

    // A calibration to 300 cd/m2 at 9300K, then its white at full backlight: the most a
    // calibration gives this display, which the estimate must promise to within a tenth.
    ASSERT_GT(estimate, 0);
    ASSERT_TRUE(UserType(page.GetDlgItem(CSubCalibrationPanel::kLuminanceId), "300"));
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(page.GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
    QCoreApplication::processEvents();
    ASSERT_EQ(LastBox(), "Calibration.CompletedCalibration");
    Tell(0, {"$SP:PTN1102310231023"});
    const double reached = m_scene->Meter().Measure().Y;
    Tell(0, {"VPC:BLT100"});
    const double most = m_scene->Meter().Measure().Y;
    ASSERT_EQ(m_scene->Meter().MeasuredIndex(), 0u);
    std::printf("estimate %d cd/m2; calibration reached %.1f cd/m2, %.1f cd/m2 at full backlight\n", estimate, reached,
                most);
    EXPECT_NEAR(reached, 300.0, 6.0);
    EXPECT_NEAR(estimate, most, 0.10 * most);
}

TEST_F(CalibrationDemoWallTest, ByMeasuringTheSelectedDisplayFindsEveryPresetWhereARealDisplayHasIt)
{
    CSubCalibrationPanel& page = MakePage();
    ASSERT_TRUE(UserClick(page.GetDlgItem(CSubCalibrationPanel::kMeasureTargetId)));
    QCoreApplication::processEvents();
    ASSERT_EQ(LastBox(), "Calibration.CompletedMeasurePleaseTakeOut");
    // Rows from 10700K down to 3200K: on the daylight locus, the last on the Planckian locus.
    const double expected[7][2] = {{0.2751, 0.2875}, {0.2831, 0.2971}, {0.2991, 0.3150}, {0.3128, 0.3292},
                                   {0.3457, 0.3587}, {0.3823, 0.3838}, {0.4232, 0.3974}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Text(CSubCalibrationPanel::kFirstRowEditId + 2 * i).toDouble(), expected[i][0], 0.002);
        EXPECT_NEAR(Text(CSubCalibrationPanel::kFirstRowEditId + 2 * i + 1).toDouble(), expected[i][1], 0.002);
    }
    // The 9300K white at the display's own backlight of 50.
    const int luminance = Text(CSubCalibrationPanel::kLuminanceId).toInt();
    EXPECT_GT(luminance, 150);
    EXPECT_LT(luminance, 300);
    EXPECT_EQ(m_scene->Meter().MeasuredIndex(), 0u);
}

}  // namespace
