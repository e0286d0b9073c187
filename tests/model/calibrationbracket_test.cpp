/*
 * Pins down the commands that bracket a calibration run: what Attach sends to prepare a display,
 * what Finish sends to bring it back, and what a failed Attach undoes. The calculators talk to a
 * recording port in front of a simulated display, so tests compare command lists and can also look
 * at the state the simulation ends in. PellarBracket drives the second-generation calculator
 * directly, while ManagerRig goes through CCalibrationManager, which creates the calculator and
 * attaches it. Failures are planted on the port by operation name.
 */
#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/calculatecalibrationorvel.h"
#include "model/calculatecalibrationpellar.h"
#include "model/calibrationmanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeter.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/meter/simcalibrationdisplayport.h"
#include "sim/meter/simcolorpanelwindows.h"
#include "sim/simphotometricdisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;
using Generation = SimPhotometricDisplay::Generation;

namespace {

// A second-generation display under calibration: model type, device with display ID 5, the
// simulated panel behind the recording port, and an open meter.
struct PellarBracket {
    // Members are built in declaration order. calc comes last because it takes the port and the
    // device, and is therefore destroyed first, while both still exist.
    explicit PellarBracket(int modelType)
        : model(modelType), device(modelType, 1), display(Generation::Second), port(display),
          meter(SensorTypeCA410, display), calc(port, &device)
    {
        device.SetDisplayId(5);
        meter.Open();
        // The table is passed by address, so rows a test adds after construction still count. The
        // first index is the picture mode; in the second, 0 is backlight, 6 gamma and 7 color
        // temperature.
        calc.SetDefaultPictureValues(&defaults);
    }

    // The commands from the given one on.
    Lines From(size_t first) const { return Lines(port.Commands().begin() + static_cast<long>(first), port.Commands().end()); }

    FakeClock clock;
    ScopedClock useClock{clock};
    ScopedModelType model;
    CPellarDisplayDevice device;
    SimPhotometricDisplay display;
    CSimCalibrationDisplayPort port;
    CFakeMeter meter;
    CDisplayDeviceManager::DefaultPictureTable defaults;
    CCalculateCalibrationPellar calc;
};

}  // namespace

TEST(CalibrationBracketTest, SecondGenerationAttachPutsTheDisplayIntoItsCalibrationState)
{
    struct Case {
        int modelType;
        const char* pictureMode;  // null: no picture-mode command
        bool localDimming;
    };
    // Types 10 and 21 share picture mode 302 but differ in local dimming, so the mode alone does
    // not decide whether the dimming command is sent.
    for (const Case& c : {Case{10, "SetPictureMode 302", true}, Case{15, "SetPictureMode 200", true},
                          Case{21, "SetPictureMode 302", false}, Case{4, "SetPictureMode 100", true}}) {
        SCOPED_TRACE(c.modelType);
        PellarBracket b(c.modelType);
        ASSERT_EQ(b.calc.Attach(nullptr, &b.meter), 0);
        Lines expected{"SetQXRBeginEnd 1", "SuspendDisturbingFeatures", "StartCalibration", "SetTestPattern 1 2 1"};
        if (c.pictureMode)
            expected.push_back(c.pictureMode);
        // The values the run sets up are asked in the picture mode it measures in, before it
        // changes them.
        for (const char* line : {"GetColorTemperature", "GetGamma", "GetBackLight", "SetColorTemperature 262", "SetGamma 260", "SetColorTemperature 263",
                                 "SetRedDrive 511", "SetGreenDrive 511", "SetBlueDrive 511", "SetRedCutoff 127",
                                 "SetGreenCutoff 127", "SetBlueCutoff 127"})
            expected.push_back(line);
        if (c.localDimming)
            expected.push_back("SetLocalDimming 0");
        // Compares the whole list, so an extra or reordered command fails too. Color temperature
        // goes out twice, 262 before the gamma and 263 after it, which is why the simulated
        // display ends at 263.
        EXPECT_EQ(b.port.Commands(), expected);
        EXPECT_EQ(b.port.CalibrationMode(), 1);
        EXPECT_EQ(b.display.GetColorTemperature(), 263);
    }
}

TEST(CalibrationBracketTest, SecondGenerationFinishRestoresWhatTheUserHad)
{
    PellarBracket b(10);
    b.device.SelectInput(400);
    b.device.SelectPictureMode(300);
    b.device.SetBackLight(64);
    b.device.SetOnScreenDisplay(0);
    b.device.SetLocalDimmingState(0);
    // Defaults of the picture mode the display is in by then (Attach chose it); no gamma default.
    b.defaults[302][0] = 80;
    b.defaults[302][7] = 259;
    ASSERT_EQ(b.calc.Attach(nullptr, &b.meter), 0);
    const size_t attached = b.port.Commands().size();
    EXPECT_EQ(b.calc.Finish(), 0);
    // Backlight goes out twice: first the default 80 of mode 302, then the user's 64. Swapping the
    // two would leave the display at 80. The default color temperature 259 is not followed by
    // another one and stays.
    EXPECT_EQ(b.From(attached),
              (Lines{"GetPictureMode", "SetBackLight 80", "SetColorTemperature 259", "SetPictureMode 301",
                     "SetTestPattern 0 1 1", "SetInput 400 1", "SetBackLight 64", "GetGamma", "GetColorTemperature",
                     "SetLocalDimming 0", "EndCalibration", "SetOnScreenDisplay 0", "RestoreDisturbingFeatures",
                     "SetQXRBeginEnd 0"}));
    EXPECT_EQ(b.device.GetColorTemperature(), 259);
    EXPECT_EQ(b.port.CalibrationMode(), 0);
    EXPECT_EQ(b.calc.GetMeter(), nullptr);
}

TEST(CalibrationBracketTest, FinishWithUnknownBacklightAndDimmingRestoresTheDefaults)
{
    // Nothing but the display ID is put into the device object, so backlight falls back to 70 and
    // local dimming to 1. No input was selected, hence no SetInput, and the empty defaults table
    // adds no command after GetPictureMode.
    PellarBracket b(15);
    b.port.SetFeaturesOn(0);
    ASSERT_EQ(b.calc.Attach(nullptr, &b.meter), 0);
    const size_t attached = b.port.Commands().size();
    EXPECT_EQ(b.calc.Finish(), 0);
    EXPECT_EQ(b.From(attached), (Lines{"GetPictureMode", "SetPictureMode 201", "SetTestPattern 0 1 1", "SetBackLight 70",
                                       "GetGamma", "GetColorTemperature", "SetLocalDimming 1", "EndCalibration",
                                       "SetQXRBeginEnd 0"}));
}

TEST(CalibrationBracketTest, FailingFinishStepsDoNotStopTheRestAndTheFirstIsReported)
{
    PellarBracket b(10);
    ASSERT_EQ(b.calc.Attach(nullptr, &b.meter), 0);
    // Planted after Attach, which sends SetTestPattern itself. In the order Finish meets them the
    // errors are -102, -101 and -103, so reporting the last, the lowest or the highest one would
    // not give -102.
    b.port.FailOperation("SetTestPattern", -102);
    b.port.FailOperation("EndCalibration", -103);
    b.port.FailOperation("GetGamma", -101);
    const size_t attached = b.port.Commands().size();
    EXPECT_EQ(b.calc.Finish(), -102);
    const Lines after = b.From(attached);
    for (const char* line : {"SetBackLight 70", "SetLocalDimming 1", "EndCalibration", "RestoreDisturbingFeatures",
                             "SetQXRBeginEnd 0"})
        EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
}

TEST(CalibrationBracketTest, FailedAttachUndoesWhatItSent)
{
    struct Case {
        const char* failing;
        Lines undo;
        Lines notPutBack;
    };
    // The display showed gamma 2.6 at 6500K in the picture mode the run measures in; a put-back
    // the port refuses is named, and so is the native white balance, which this port cannot be
    // asked for.
    const Lines nativeUnknown{"RedDrive (Native)",  "GreenDrive (Native)", "BlueDrive (Native)",
                              "RedCutoff (Native)", "GreenCutoff (Native)", "BlueCutoff (Native)"};
    // The undo runs backwards through the steps that were tried. EndCalibration is sent even when
    // StartCalibration itself failed, whereas a failed SuspendDisturbingFeatures gets no restore.
    // When SetGamma fails, the put-back "SetGamma 259" is refused as well and is named as 2.6;
    // drives and cutoffs are not listed there because the run had not reached them.
    for (const Case& c :
         {Case{"SuspendDisturbingFeatures", {"SetQXRBeginEnd 0"}, {}},
          Case{"StartCalibration", {"EndCalibration", "RestoreDisturbingFeatures", "SetQXRBeginEnd 0"}, {}},
          Case{"SetGamma",
               {"SetGamma 259", "SetColorTemperature 259", "SetTestPattern 0 1 1", "EndCalibration",
                "RestoreDisturbingFeatures", "SetQXRBeginEnd 0"},
               {"GammaSelection=2.6"}},
          Case{"SetLocalDimming",
               {"SetGamma 259", "SetColorTemperature 259", "SetTestPattern 0 1 1", "EndCalibration",
                "RestoreDisturbingFeatures", "SetQXRBeginEnd 0"},
               nativeUnknown}}) {
        SCOPED_TRACE(c.failing);
        PellarBracket b(10);
        // Attach reads gamma and color temperature before changing them, so both must be in place
        // first; 259 is then what the undo sends.
        b.display.SetGammaCode(259);
        b.display.SetColorTemperature(259);
        b.port.FailOperation(c.failing, -712);
        EXPECT_EQ(b.calc.Attach(nullptr, &b.meter), -712);
        const Lines& all = b.port.Commands();
        // A refused command is logged with its value, hence the prefix search: "SetGamma" finds
        // "SetGamma 260". Whatever follows that entry is the undo, and the assertion below keeps
        // failed + 1 valid.
        const auto failed = std::find_if(all.begin(), all.end(),
                                         [&](const std::string& l) { return l.rfind(c.failing, 0) == 0; });
        ASSERT_NE(failed, all.end());
        EXPECT_EQ(Lines(failed + 1, all.end()), c.undo);
        EXPECT_EQ(b.calc.NotPutBack(), c.notPutBack);
    }
}

// The calibration page's model over a simulated display of a model type: one current device
// (display ID 5) and a meter made by the simulated factory.
struct ManagerRig {
    // model is declared before display because IsFirstGenerationModel() depends on the model type
    // set there. manager comes last, so it is destroyed before the port, the devices and the
    // factory it works with.
    explicit ManagerRig(int modelType)
        : model(modelType),
          display(IsFirstGenerationModel() ? Generation::First : Generation::Second), port(display),
          windows(display), factory(display)
    {
        device = devices.AppendDevice(devices.CreateDevice(modelType));
        device->SetDisplayId(5);
        devices.SetCurrentDevice(device);
        manager.SetDisplay(&port, &devices);
        // An ASSERT cannot stand in a constructor because it returns from the function, so a
        // failed sensor creation is reported and the test goes on.
        EXPECT_EQ(manager.CreateSensor(SensorTypeCA410), S_OK);
    }

    FakeClock clock;
    ScopedClock useClock{clock};
    ScopedModelType model;
    SimPhotometricDisplay display;
    CSimCalibrationDisplayPort port;
    CSimColorPanelWindows windows;
    CFakeMeterFactory factory;
    ScopedCalibrationSensorFactory useFactory{factory};
    CDisplayDeviceManager devices;
    CDisplayDevice* device = nullptr;
    CCalibrationManager manager;
};

TEST(CalibrationBracketTest, ManagerDeletesTheCalculatorWhoseAttachFailsAtStartCalibration)
{
    ManagerRig rig(10);
    rig.port.FailOperation("StartCalibration", -715);
    EXPECT_EQ(rig.manager.CreateCalculator(nullptr), -715);
    EXPECT_EQ(rig.manager.GetCalculator(), nullptr);
    EXPECT_EQ(rig.port.CalibrationMode(), 0);
    EXPECT_EQ(rig.port.Commands().back(), "SetQXRBeginEnd 0");

    // The retry uses the same manager, which shows that the failed attempt left nothing in its
    // way. An open gamma code of -1 means that no table write mode is open.
    rig.port.ClearFailures();
    ASSERT_EQ(rig.manager.CreateCalculator(nullptr), 0);
    auto* pellar = dynamic_cast<CCalculateCalibrationPellar*>(rig.manager.GetCalculator());
    ASSERT_NE(pellar, nullptr);
    EXPECT_EQ(pellar->GetOpenGammaCode(), -1);
    EXPECT_EQ(pellar->GetMeter(), rig.manager.GetSensor());
}

TEST(CalibrationBracketTest, ManagerWithoutDisplayOrMeterMakesNoCalculator)
{
    ScopedModelType model(10);
    CCalibrationManager manager;
    EXPECT_EQ(manager.CreateCalculator(nullptr), -1);
    EXPECT_EQ(manager.OpenGammaTableWrite(257), -1);
    EXPECT_EQ(manager.SendGamma22Channel('r', nullptr), -1);
    EXPECT_EQ(manager.SendGamma24Channel('r', nullptr, 1), -1);

    // This manager has its display but loses its meter. The empty command list shows that the
    // refusal comes before anything is sent.
    ManagerRig rig(10);
    rig.manager.ReleaseSensor();
    EXPECT_EQ(rig.manager.CreateCalculator(nullptr), -1);
    EXPECT_TRUE(rig.port.Commands().empty());
}

TEST(CalibrationBracketTest, FirstGenerationAttachAndFinish)
{
    ManagerRig rig(2);
    EXPECT_EQ(rig.manager.CreateCalculator(nullptr), -1);  // the first generation paints with the PC
    ASSERT_EQ(rig.manager.CreateCalculator(&rig.windows), 0);
    // Each value the preparation changes is asked just before.
    EXPECT_EQ(rig.port.Commands(), (Lines{"GetVideoParameters2", "SetVideoParameters2 8 1 50", "GetVideoParameters",
                                          "SetVideoParameters 100 50 50 50 50 0",
                                          "SendColorTempRgb 8 128 128 128 128 128 128", "StartCalibration"}));
    EXPECT_EQ(rig.manager.OpenGammaTableWrite(4), 0);
    rig.port.ClearCommands();
    EXPECT_EQ(rig.manager.GetCalculator()->Finish(), 0);
    EXPECT_EQ(rig.port.Commands(), (Lines{"GetVideoParameters2", "SetVideoParameters2 8 1 50", "EndCalibration"}));

    // Finish can run again on the same calculator. When the reading fails, SetVideoParameters2 is
    // left out, yet EndCalibration still goes out and the error is returned.
    rig.port.ClearCommands();
    rig.port.FailOperation("GetVideoParameters2", -102);
    EXPECT_EQ(rig.manager.GetCalculator()->Finish(), -102);
    EXPECT_EQ(rig.port.Commands(), (Lines{"GetVideoParameters2", "EndCalibration"}));
}

TEST(CalibrationBracketTest, FirstGenerationAttachFailingAtCalibrationModeEndsIt)
{
    ManagerRig rig(1);
    rig.port.FailOperation("StartCalibration", -503);
    EXPECT_EQ(rig.manager.CreateCalculator(&rig.windows), -503);
    EXPECT_EQ(rig.port.Commands().back(), "EndCalibration");
    EXPECT_EQ(rig.manager.GetCalculator(), nullptr);

    // SetVideoParameters comes before StartCalibration, so a failure there must not touch
    // calibration mode; EndCalibration is sent only once a start has been tried.
    ManagerRig other(1);
    other.port.FailOperation("SetVideoParameters", -502);
    EXPECT_EQ(other.manager.CreateCalculator(&other.windows), -502);
    EXPECT_EQ(other.port.CountOf("StartCalibration"), 0u);
    EXPECT_EQ(other.port.CountOf("EndCalibration"), 0u);
}

TEST(CalibrationBracketTest, RestoringPictureDefaultsSkipsWhatTheTableLacks)
{
    PellarBracket b(10);
    // The mode the port answers picks the table row. This row has no color temperature, so no
    // command is sent for one.
    b.port.SetPictureModeValue(302);
    b.defaults[302][0] = 90;
    b.defaults[302][6] = 258;  // gamma
    EXPECT_EQ(b.calc.RestoreAdjustmentPictureDefaults(true), 0);
    EXPECT_EQ(b.port.Commands(), (Lines{"GetPictureMode", "SetBackLight 90", "SetGamma 258"}));

    b.port.ClearCommands();
    // Unlike Finish, this method stops at the first failure: with backlight refused, gamma 258 is
    // not sent.
    b.port.FailOperation("SetBackLight", -710);
    EXPECT_EQ(b.calc.RestoreAdjustmentPictureDefaults(true), -710);
    EXPECT_EQ(b.port.Commands(), (Lines{"GetPictureMode", "SetBackLight 90"}));

    b.port.ClearCommands();
    b.port.FailOperation("GetPictureMode", -102);
    EXPECT_EQ(b.calc.RestoreAdjustmentPictureDefaults(false), -102);

    // Outside the second-generation groups only the picture mode is read.
    PellarBracket other(5);
    // Type 33 is in force during the call, although the bracket was built for type 5. Row 0 holds
    // a backlight of 90, and still no SetBackLight follows.
    ScopedModelType outside(33);
    other.defaults[0][0] = 90;
    EXPECT_EQ(other.calc.RestoreAdjustmentPictureDefaults(true), 0);
    EXPECT_EQ(other.port.Commands(), (Lines{"GetPictureMode"}));
}
