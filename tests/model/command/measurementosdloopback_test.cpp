// The on-screen display of a second-generation display while it is measured or its white balance
// written, through the real controller over loopback LAN (block 127.0.42.x): the meter
// calibration and the white-balance transfer switch the menu off first and put back what the
// display had, also when the program had not read the display's menu state before; a display
// that refuses or garbles the question keeps its menu as it is.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/commandresult.h"
#include "model/cachemanager.h"
#include "model/calculatecalibrationpellar.h"
#include "model/calibrationsensorcontrol.h"
#include "model/colorpanelwindows.h"
#include "model/command/calibrationdisplayportadapter.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/model/command/simlantesting.h"

namespace {

constexpr int kModelType = 10;

// What the display held for its menu each time it was measured or took a white-balance value.
class MenuSeen {
public:
    void Note(const std::string& osd)
    {
        const std::lock_guard lock(m_mutex);
        m_seen.push_back(osd);
    }
    std::vector<std::string> Seen()
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

// A meter that reads nothing but notes what the display's menu was at each reading.
class MenuNotingMeter final : public CCalibrationSensorControl {
public:
    MenuNotingMeter(CSimDisplay& display, MenuSeen& seen)
        : CCalibrationSensorControl(SensorTypeCA410), m_display(display), m_seen(seen)
    {
        m_opened = 1;
    }
    int Open() override { return 0; }
    int Close() override { return 0; }
    int NeedsZeroCalibration() override { return 1; }
    int IsZeroCalibrated() override { return 1; }
    int ZeroCalibrate() override { return 0; }
    int Measure(SensorMeasurement* measurement) override
    {
        m_seen.Note(m_display.State().values["QSP:OSD"]);
        if (measurement != nullptr)
            *measurement = SensorMeasurement{100.0f, 6500, 0.0f, 0.3127f, 0.329f};
        return 0;
    }

private:
    CSimDisplay& m_display;
    MenuSeen& m_seen;
};

class NoWindows final : public IColorPanelWindows {
public:
    void SetColorMode(int, COLORREF) override {}
};

// How the display answers the question of its menu state.
enum class Question { Answered, Refused, Garbled };

struct MenuCase {
    const char* name;
    std::optional<int> known;  // what the program holds of the menu; none: never read
    const char* display;       // what the display's menu is
    Question question;
    const char* during;  // the menu while the display is measured or takes its white balance
    const char* after;
};

// Each case alone on a display that comes with eco mode on. The program had not read the menu:
// the question is asked, the menu goes off, and what was read goes back. Known as before. A
// refused or garbled question leaves the menu as it is.
const MenuCase kMenuCases[] = {
    {"unknown, on", std::nullopt, "1", Question::Answered, "0", "1"},
    {"unknown, off", std::nullopt, "0", Question::Answered, "0", "0"},
    {"known on", 1, "1", Question::Answered, "0", "1"},
    {"known off", 0, "0", Question::Answered, "0", "0"},
    {"unknown, question refused, on", std::nullopt, "1", Question::Refused, "1", "1"},
    {"unknown, question garbled, on", std::nullopt, "1", Question::Garbled, "1", "1"},
    {"unknown, question refused, off", std::nullopt, "0", Question::Refused, "0", "0"},
};

class MeasurementMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar);
        // The suspend reads through the program's cache readers, which their manager registers
        // only when it is made: a test before this one may have made it and left others, or none.
        CCacheManager& cache = GetCacheManager();
        SetGenerationCacheControls(&cache.orvelCache, &cache.pellarCache);
    }
    void TearDown() override
    {
        Stop();
        SetGenerationCommandControls(nullptr, nullptr);
    }

    // One display at address with the case's menu and eco mode, and the program's device on it.
    void Start(const MenuCase& c, const std::string& address, const char* eco)
    {
        m_device = std::make_unique<CPellarDisplayDevice>(kModelType, 3);
        m_wall = ConnectToSimDisplay(*m_device, address, kModelType);
        ASSERT_TRUE(m_wall);
        CSimDisplay& display = m_wall->Display(0);
        display.UpdateState([&](SimDisplayState& s) {
            s.values["QSP:OSD"] = c.display;
            s.values["QSU:ECS"] = eco;
        });
        if (c.question != Question::Answered)
            display.SetTextHandler("QSP", RefusingSubItem(display.TextHandler("QSP"), "OSD",
                                                          c.question == Question::Garbled));
        // Every white-balance frame but the bracket's own notes the menu the display held.
        const SimTextHandler balance = display.TextHandler("VWB");
        display.SetTextHandler("VWB", [balance, seen = m_written](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind("CAL", 0) != 0)
                seen->Note(s.values["QSP:OSD"]);
            return balance(s, r);
        });

        m_device->SetDisplayId(1);
        m_device->SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_device->SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        if (c.known)
            m_device->SetOnScreenDisplay(*c.known);
    }

    // The device and the display gone, for the next case.
    void Stop()
    {
        if (m_device)
            m_device->Close();
        m_device.reset();
        m_wall.reset();
        m_written = std::make_shared<MenuSeen>();
    }

    std::string Menu() { return m_wall->Display(0).State().values["QSP:OSD"]; }

    // Each value the display held when it took a white-balance value (or was measured) is the
    // expected one.
    static void ExpectAll(const std::vector<std::string>& seen, const std::string& expected, const char* what)
    {
        ASSERT_FALSE(seen.empty()) << what;
        EXPECT_EQ(seen, std::vector<std::string>(seen.size(), expected)) << what;
    }

    ScopedModelType m_model{kModelType};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    CDisplayCommandControlOrvelEx m_orvel;
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::unique_ptr<CPellarDisplayDevice> m_device;
    std::shared_ptr<MenuSeen> m_written = std::make_shared<MenuSeen>();
};

}  // namespace

// The meter calibration: while the meter reads the display and the calibration writes its white
// balance the menu is off; afterwards the display has the menu it had.
TEST_F(MeasurementMenuTest, TheMeterCalibrationMeasuresWithTheMenuOffAndPutsBackWhatTheDisplayHad)
{
    int address = 1;
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c, "127.0.42." + std::to_string(address++), "1"));
        MenuSeen measured;
        MenuNotingMeter meter(m_wall->Display(0), measured);
        NoWindows windows;
        CCalibrationDisplayPortAdapter port(&m_orvel, &theDisplayCommandControlPellar);
        CCalculateCalibrationPellar calc(port, m_device.get());
        ASSERT_EQ(calc.Attach(&windows, &meter), 0);
        double share = 0.0;
        calc.MeasureGreyRamp(&share);
        ASSERT_NO_FATAL_FAILURE(ExpectAll(measured.Seen(), c.during, "measured"));
        ASSERT_NO_FATAL_FAILURE(ExpectAll(m_written->Seen(), c.during, "white balance written"));
        EXPECT_EQ(calc.Finish(), 0);
        EXPECT_EQ(Menu(), c.after);
        // The eco mode the suspend switched off is back too.
        EXPECT_EQ(m_wall->Display(0).State().values["QSU:ECS"], "1");
        Stop();
    }
}

// The white-balance transfer, with eco mode on (the suspend switches it off and the restore puts
// the menu back) and off (nothing else is switched: the bracket's end puts the menu back itself).
TEST_F(MeasurementMenuTest, TheWhiteBalanceTransferWritesWithTheMenuOffAndPutsBackWhatTheDisplayHad)
{
    int address = 21;
    for (const char* eco : {"1", "0"}) {
        for (const MenuCase& c : kMenuCases) {
            SCOPED_TRACE(std::string(c.name) + ", eco mode " + eco);
            ASSERT_NO_FATAL_FAILURE(Start(c, "127.0.42." + std::to_string(address++), eco));
            CPellarDisplayDevice source(kModelType, -1);
            source.SelectInput(GetInputFamilyBase(GetInputFamily()));
            source.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
            source.SetColorTemperature(259);
            source.SetGainR(300);
            CommandInfoList list;
            ASSERT_EQ(theDisplayCommandControlPellar.AppendPictureCommands(m_device.get(), &source, list, false), 0);
            for (_CommandInfo& record : list)
                record.replyLength = kCommandFrameCapacity;
            EXPECT_EQ(GetDisplayCommandManager().SendCommandList(&list, m_device.get()), 0);
            ASSERT_NO_FATAL_FAILURE(ExpectAll(m_written->Seen(), c.during, "white balance written"));
            EXPECT_EQ(Menu(), c.after);
            EXPECT_EQ(m_wall->Display(0).State().values["QSU:ECS"], eco);
            Stop();
        }
    }
}
