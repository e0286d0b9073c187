// Every path of the model that switches a display for a while and puts it back, each run after the
// display was switched at its remote since the program last read it (simulated LAN displays on the
// loopback blocks 127.0.161.x, 127.0.24.x and 127.0.27.x): the display, asked over its own protocol
// afterwards, holds what it showed before the path, key by key, except what the path is meant to
// change. The rows are the path x the setting changed at the remote x the model type:
// - the calibration run's bracket (eco mode and on-screen display switched off, calibration mode)
//   and the input it selects again at its end;
// - the auto-adjustment object's on-screen display, the input it selects again after its test
//   patterns, its preparation's calibration mode and the picture mode its white-balance
//   preparation writes the values it read back into;
// - the white-balance bracket of a list of picture settings sent as the picture page sends its
//   edits;
// - Load all's on-screen display (switched on for the load and off around each white balance),
//   also after the program's own load whose link was lost with it switched off was made good, and
//   the input it ends on (also on the first generation, types 1 and 33, whose input the display's
//   own binary frame switches);
// - after such a lost load not made good, the calibration run's and the auto-adjustment object's
//   on-screen display, which put back the user's value from before the load, and the calibration
//   mode a load whose link was lost as it started it left on, which the calibration run ends (and,
//   after a whole load made good, the calibration mode then set at the remote, which it keeps);
//   also once the load's message took the list that named it, and so do the white-balance bracket
//   of sent picture settings and the measurement bracket as the picture page's white-balance
//   Transfer and Make All New open it;
// - a settings page's read outside a save: the picture page's read (its values unknown, as after
//   its picture mode or colour temperature was changed) and its reload bracket the white balance
//   with eco mode, on-screen display and power-management values off; the other-settings page's
//   read walks the backup inputs with the on-screen display off; the colour-matching page's read
//   switches the colour-matching function to read each segment set. Each of those values is asked
//   at most once in the read.
// The second table is the healthy side: nothing changed at the remote, and the path leaves the
// display as it was.

#include "tests/model/command/savetablesupport.h"
#include "tests/model/calibrationsimfixture.h"

#include "control/binaryframe.h"
#include "model/autoadjustment.h"
#include "model/calculatecalibrationpellar.h"
#include "model/calibrationsensorcontrol.h"
#include "model/colorpanelwindows.h"
#include "model/command/calibrationdisplayportadapter.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/wallload.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "model/showninput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace savetest;

enum class Path {
    CalibrationRun,
    AutoAdjustment,
    WhiteBalanceList,
    AutoAdjustmentPatterns,
    AutoAdjustmentPrepared,
    AutoAdjustmentWhiteBalance,
    LoadAll,
    LoadAllAfterALostLoadMadeGood,
    // The program's own load lost its link with the on-screen display switched off: the display
    // shows the load's value, not the user's, and the path puts back the user's (from before the
    // load).
    CalibrationRunAfterALostLoad,
    AutoAdjustmentAfterALostLoad,
    CalibrationRunAfterALostLoadMadeGood,
    // After such a lost load, the white-balance bracket of sent picture settings, and the
    // measurement bracket as the picture page's white-balance Transfer and Make All New open it.
    WhiteBalanceListAfterALostLoad,
    MeasurementBracketAfterALostLoad,
    // A settings page's read outside a save.
    PictureRead,
    PictureReload,
    OtherRead,
    // The other-settings page's read of a display whose power values the program does not hold
    // (as a load whose link was lost leaves them): it asks them with eco mode off.
    OtherReadPowerUnread,
    ColorMatchingRead,
};


struct Row {
    std::string name;
    Path path;
    int modelType;
    const char* atRemote;  // the setting as the display's own keys set it
    const char* key;       // the value it changes
    const char* shown;     // what the display then shows
    int heldOsd = 1;       // the on-screen display the display showed as the program read it
    std::string address = "127.0.161.1";
    const char* before = nullptr;  // set at the remote before the program reads the display
    const char* lostOn = "OSP:OSD0";  // the request on which the program's own load lost its link
    // Whether the lost load's message took the list of what the load left (the user closed it)
    // before the path runs.
    bool messageTaken = false;
};

// The program read each display while it held eco mode 1, the row's on-screen display and no
// calibration mode; the remote then changed one of them.
const Row kRows[] = {
    {"CalibrationRun_Eco_Type4", Path::CalibrationRun, 4, "SSU:ECS0", "QSU:ECS", "0"},
    {"CalibrationRun_Eco_Type24", Path::CalibrationRun, 24, "SSU:ECS0", "QSU:ECS", "0"},
    {"CalibrationRun_Osd_Type4", Path::CalibrationRun, 4, "OSP:OSD0", "QSP:OSD", "0"},
    {"CalibrationRun_Osd_Type24", Path::CalibrationRun, 24, "OSP:OSD0", "QSP:OSD", "0"},
    {"CalibrationRun_CalibrationMode_Type4", Path::CalibrationRun, 4, "VWB:CAL1", "QWB:CAL", "1"},
    {"CalibrationRun_CalibrationMode_Type24", Path::CalibrationRun, 24, "VWB:CAL1", "QWB:CAL", "1"},
    {"AutoAdjustment_Osd_Type4", Path::AutoAdjustment, 4, "OSP:OSD0", "QSP:OSD", "0"},
    {"AutoAdjustment_Osd_Type24", Path::AutoAdjustment, 24, "OSP:OSD0", "QSP:OSD", "0"},
    {"WhiteBalanceList_Eco_Type4", Path::WhiteBalanceList, 4, "SSU:ECS0", "QSU:ECS", "0", 1, "127.0.24.1"},
    {"WhiteBalanceList_Eco_Type24", Path::WhiteBalanceList, 24, "SSU:ECS0", "QSU:ECS", "0", 1, "127.0.24.2"},
    {"WhiteBalanceList_Osd_Type4", Path::WhiteBalanceList, 4, "OSP:OSD0", "QSP:OSD", "0", 1, "127.0.24.3"},
    {"WhiteBalanceList_Osd_Type24", Path::WhiteBalanceList, 24, "OSP:OSD0", "QSP:OSD", "0", 1, "127.0.24.4"},
    {"WhiteBalanceList_CalibrationMode_Type4", Path::WhiteBalanceList, 4, "VWB:CAL1", "QWB:CAL", "1", 1, "127.0.24.5"},
    {"WhiteBalanceList_CalibrationMode_Type24", Path::WhiteBalanceList, 24, "VWB:CAL1", "QWB:CAL", "1", 1,
     "127.0.24.6"},
    {"AutoAdjustmentPatterns_Input_Type4", Path::AutoAdjustmentPatterns, 4, "IMS:DV1", "QMI", "DV1", 1, "127.0.24.7"},
    {"AutoAdjustmentPatterns_Input_Type24", Path::AutoAdjustmentPatterns, 24, "IMS:DV1", "QMI", "DV1", 1,
     "127.0.24.8"},
    {"AutoAdjustmentPrepared_CalibrationMode_Type4", Path::AutoAdjustmentPrepared, 4, "VWB:CAL1", "QWB:CAL", "1", 1,
     "127.0.24.9"},
    {"AutoAdjustmentPrepared_CalibrationMode_Type24", Path::AutoAdjustmentPrepared, 24, "VWB:CAL1", "QWB:CAL", "1", 1,
     "127.0.24.10"},
    {"LoadAll_OsdOff_Type4", Path::LoadAll, 4, "OSP:OSD0", "QSP:OSD", "0", 1},
    {"LoadAll_OsdOff_Type24", Path::LoadAll, 24, "OSP:OSD0", "QSP:OSD", "0", 1},
    {"LoadAll_OsdOn_Type4", Path::LoadAll, 4, "OSP:OSD1", "QSP:OSD", "1", 0},
    {"LoadAll_OsdOn_Type24", Path::LoadAll, 24, "OSP:OSD1", "QSP:OSD", "1", 0},
    {"LoadAllAfterALostLoadMadeGood_OsdOff_Type4", Path::LoadAllAfterALostLoadMadeGood, 4, "OSP:OSD0", "QSP:OSD", "0",
     1},
    {"LoadAllAfterALostLoadMadeGood_OsdOff_Type24", Path::LoadAllAfterALostLoadMadeGood, 24, "OSP:OSD0", "QSP:OSD",
     "0", 1},
    {"CalibrationRunAfterALostLoad_Osd_Type4", Path::CalibrationRunAfterALostLoad, 4, "", "QSP:OSD", "1", 1,
     "127.0.24.11"},
    {"CalibrationRunAfterALostLoad_Osd_Type24", Path::CalibrationRunAfterALostLoad, 24, "", "QSP:OSD", "1", 1,
     "127.0.24.12"},
    {"AutoAdjustmentAfterALostLoad_Osd_Type4", Path::AutoAdjustmentAfterALostLoad, 4, "", "QSP:OSD", "1", 1,
     "127.0.24.13"},
    {"AutoAdjustmentAfterALostLoad_Osd_Type24", Path::AutoAdjustmentAfterALostLoad, 24, "", "QSP:OSD", "1", 1,
     "127.0.24.14"},
    {"CalibrationRunAfterALostLoad_CalibrationMode_Type4", Path::CalibrationRunAfterALostLoad, 4, "", "QWB:CAL", "0",
     1, "127.0.24.22", nullptr, "VWB:CAL1"},
    {"CalibrationRunAfterALostLoad_CalibrationMode_Type24", Path::CalibrationRunAfterALostLoad, 24, "", "QWB:CAL", "0",
     1, "127.0.24.23", nullptr, "VWB:CAL1"},
    // The load that made good took the display out of calibration mode; the remote then put it in.
    {"CalibrationRunAfterALostLoadMadeGood_CalibrationMode_Type4", Path::CalibrationRunAfterALostLoadMadeGood, 4,
     "VWB:CAL1", "QWB:CAL", "1", 1, "127.0.24.24", nullptr, "VWB:CAL1"},
    {"CalibrationRunAfterALostLoadMadeGood_CalibrationMode_Type24", Path::CalibrationRunAfterALostLoadMadeGood, 24,
     "VWB:CAL1", "QWB:CAL", "1", 1, "127.0.24.25", nullptr, "VWB:CAL1"},
    // The lost load's message, closed before the next bracket, took the list that named the
    // calibration mode: the record that the load left it on outlives the message.
    {"CalibrationRunAfterALostLoadMessageTaken_CalibrationMode_Type4", Path::CalibrationRunAfterALostLoad, 4, "",
     "QWB:CAL", "0", 1, "127.0.24.26", nullptr, "VWB:CAL1", true},
    {"CalibrationRunAfterALostLoadMessageTaken_CalibrationMode_Type24", Path::CalibrationRunAfterALostLoad, 24, "",
     "QWB:CAL", "0", 1, "127.0.24.27", nullptr, "VWB:CAL1", true},
    {"WhiteBalanceListAfterALostLoadMessageTaken_CalibrationMode_Type4", Path::WhiteBalanceListAfterALostLoad, 4, "",
     "QWB:CAL", "0", 1, "127.0.24.28", nullptr, "VWB:CAL1", true},
    {"WhiteBalanceListAfterALostLoadMessageTaken_CalibrationMode_Type24", Path::WhiteBalanceListAfterALostLoad, 24,
     "", "QWB:CAL", "0", 1, "127.0.24.29", nullptr, "VWB:CAL1", true},
    {"MeasurementBracketAfterALostLoadMessageTaken_CalibrationMode_Type4", Path::MeasurementBracketAfterALostLoad, 4,
     "", "QWB:CAL", "0", 1, "127.0.24.30", nullptr, "VWB:CAL1", true},
    {"MeasurementBracketAfterALostLoadMessageTaken_CalibrationMode_Type24", Path::MeasurementBracketAfterALostLoad,
     24, "", "QWB:CAL", "0", 1, "127.0.24.31", nullptr, "VWB:CAL1", true},
    {"CalibrationRun_Input_Type4", Path::CalibrationRun, 4, "IMS:DV1", "QMI", "DV1", 1, "127.0.24.15"},
    {"CalibrationRun_Input_Type24", Path::CalibrationRun, 24, "IMS:DV1", "QMI", "DV1", 1, "127.0.24.16"},
    {"LoadAll_Input_Type4", Path::LoadAll, 4, "IMS:DV1", "QMI", "DV1", 1, "127.0.24.17"},
    {"LoadAll_Input_Type24", Path::LoadAll, 24, "IMS:DV1", "QMI", "DV1", 1, "127.0.24.18"},
    {"LoadAll_Input_Type1", Path::LoadAll, 1, "bin:AC 03", "input source", "03", 1, "127.0.24.19"},
    {"LoadAll_Input_Type33", Path::LoadAll, 33, "bin:AC 03", "input source", "03", 1, "127.0.24.20"},
    {"ColorMatchingRead_Function_Type20", Path::ColorMatchingRead, 20, "VWB:CMF1", "QWB:CMF", "1", 1, "127.0.27.18"},
    {"ColorMatchingRead_Function_Type24", Path::ColorMatchingRead, 24, "VWB:CMF1", "QWB:CMF", "1", 1, "127.0.27.19"},
    {"AutoAdjustmentWhiteBalance_PictureMode_Type5", Path::AutoAdjustmentWhiteBalance, 5, "VPC:MENVIV", "QPC:MEN",
     "VIV", 1, "127.0.27.29"},
    {"AutoAdjustmentWhiteBalance_PictureMode_Type24", Path::AutoAdjustmentWhiteBalance, 24, "VPC:MENVIV", "QPC:MEN",
     "VIV", 1, "127.0.27.30"},
};

// The settings pages' reads x what the remote changed x types 4 and 24, on 127.0.27.1-14.
std::vector<Row> PageReadRows()
{
    struct Setting {
        const char* name;
        const char* atRemote;
        const char* key;
        const char* before;
    };
    static const Setting kEco{"Eco", "SSU:ECS0", "QSU:ECS", nullptr};
    static const Setting kOsd{"Osd", "OSP:OSD0", "QSP:OSD", nullptr};
    // The HDMI power management is held on as the program reads the display.
    static const Setting kHdmiPower{"HdmiPower", "SSU:D1H0", "QSU:D1H", "SSU:D1H1"};
    const struct {
        const char* name;
        Path path;
        std::vector<Setting> settings;
    } pages[] = {{"PictureRead", Path::PictureRead, {kEco, kOsd, kHdmiPower}},
                 {"PictureReload", Path::PictureReload, {kEco, kOsd, kHdmiPower}},
                 {"OtherRead", Path::OtherRead, {kOsd}}};
    std::vector<Row> rows;
    for (const auto& page : pages) {
        for (const Setting& setting : page.settings) {
            for (const int type : {4, 24}) {
                rows.push_back({std::string(page.name) + "_" + setting.name + "_Type" + std::to_string(type), page.path,
                                type, setting.atRemote, setting.key, "0", 1,
                                "127.0.27." + std::to_string(rows.size() + 1), setting.before});
            }
        }
    }
    return rows;
}

std::vector<Row> ChangedRows()
{
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    const std::vector<Row> pages = PageReadRows();
    rows.insert(rows.end(), pages.begin(), pages.end());
    return rows;
}

// Nothing changed at the remote (atRemote empty): the path leaves the display as it was.
const Row kHealthyRows[] = {
    {"PictureRead_Type4", Path::PictureRead, 4, "", "QSU:ECS", "1", 1, "127.0.27.15"},
    {"PictureReload_HdmiPowerOn_Type24", Path::PictureReload, 24, "", "QSU:D1H", "1", 1, "127.0.27.16", "SSU:D1H1"},
    {"OtherRead_Type24", Path::OtherRead, 24, "", "QSP:OSD", "1", 1, "127.0.27.17"},
    {"ColorMatchingRead_Type24", Path::ColorMatchingRead, 24, "", "QWB:CMF", "0", 1, "127.0.27.20"},
    {"LoadAll_Type1", Path::LoadAll, 1, "", "input source", "09", 1, "127.0.24.21"},
    {"AutoAdjustmentWhiteBalance_Type5", Path::AutoAdjustmentWhiteBalance, 5, "", "QPC:MEN", "STD", 1, "127.0.27.31"},
};

// A first-generation display's input, as a row names it.
constexpr const char* kBinaryInputSwitch = "bin:AC ";
constexpr const char* kInputSource = "input source";

// The values a bracket of a page's read switches and puts back, asked at most once in the read.
const char* const kBracketed[] = {"QSU:ECS", "QSP:OSD", "QSU:D1H", "QWB:CMF"};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class NoWindows final : public IColorPanelWindows {
public:
    void SetColorMode(int, COLORREF) override {}
};

class PutBackShown : public SaveFixture, public ::testing::WithParamInterface<Row> {
protected:
    void TearDown() override
    {
        GetDisplayDeviceManager().DeleteAllDevices();
        SaveFixture::TearDown();
    }

    // A device of the program's device manager on the display (the auto-adjustment works on the
    // wall of the manager).
    CDisplayDevice* ManagedDevice()
    {
        CDisplayDeviceManager& manager = GetDisplayDeviceManager();
        CDisplayDevice* device = manager.AppendDevice(manager.CreateDevice(ModelType.load()));
        EXPECT_EQ(device->OpenLan(m_settings), 0);
        return device;
    }

    void RunCalibration(CDisplayDevice* device)
    {
        // A meter that reads a fixed white.
        ScriptedMeter meter;
        meter.Answer(100.0f, 0.3127f, 0.329f);
        NoWindows windows;
        CCalibrationDisplayPortAdapter port(&m_orvel, &theDisplayCommandControlPellar);
        CCalculateCalibrationPellar calc(port, device);
        ASSERT_EQ(calc.Attach(&windows, &meter), 0);
        EXPECT_EQ(calc.Finish(), 0);
    }

    // The measurement bracket as the picture page's white-balance Transfer and Make All New open
    // and close it around what they write (a red drive here): a display found in calibration mode
    // is left in it, any other is taken into it and out again.
    void RunMeasurementBracket(CDisplayDevice* device)
    {
        CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
        int switched = 0;
        const bool calibrationShown = control.AskShownBeforeMeasurement(device);
        ASSERT_GE(control.SuspendDisturbingFeatures(device, &switched), 0);
        if (!calibrationShown) {
            ASSERT_GE(control.StartCalibration(device), 0);
        }
        ASSERT_GE(control.SetRedDrive(device, 300), 0);
        if (!calibrationShown) {
            ASSERT_GE(control.EndCalibration(device), 0);
        }
        if (switched != 0) {
            CommandInfoList list;
            ASSERT_GE(control.AppendRestoreCommands(device, list), 0);
            EXPECT_EQ(GetDisplayCommandManager().SendCommandList(&list, device), 0);
        }
    }

    // The picture page's send of its edits: a white-balance value of the current colour temperature,
    // built into one list after the job's questions and sent.
    void SendWhiteBalance(CDisplayDevice* device)
    {
        CPellarDisplayDevice edits(ModelType.load(), -1);
        const std::optional<int> input = HeldInput(device);
        ASSERT_TRUE(input.has_value());
        edits.SelectInput(*input);
        {
            const auto lock = device->Lock();
            ASSERT_NE(device->GetCurrentPictureSetting(), nullptr);
            edits.SelectPictureMode(device->GetCurrentPictureSetting()->code);
        }
        std::optional<int> temperature = dynamic_cast<CPellarDisplayDevice&>(*device).GetColorTemperature();
        // A load whose link was lost left it unknown: the page shows the one the display reports.
        int shown = -1;
        if (!temperature && device->GetCommandControl()->GetColorTemperature(device, &shown) >= 0)
            temperature = shown;
        ASSERT_TRUE(temperature.has_value());
        edits.SetColorTemperature(*temperature);
        edits.SetGainR(300);
        CDisplayCommandControl* control = device->GetCommandControl();
        CommandInfoList list;
        {
            CWhiteBalanceBracketJob bracket(control, device);
            bracket.Ask(&edits, false);
            ASSERT_EQ(control->AppendAllSettingCommands(device, &edits, list, false), 0);
        }
        for (_CommandInfo& record : list)
            record.replyLength = kCommandFrameCapacity;
        EXPECT_EQ(GetDisplayCommandManager().SendCommandList(&list, device), 0);
    }

    // The file's entry loaded onto the device as Load all loads it; with lostOn the link is closed
    // as the first request holding it arrives (the display takes it). Load all clears the
    // on-screen menu with a text request, which only the second generation takes.
    CWallReader::Outcome Load(CDisplayDevice* device, const CDisplayDevice* entry, const char* lostOn = nullptr)
    {
        return RunLinkLostOn(m_wall->Display(0), device, lostOn,
                             [entry](CDisplayDevice* target, const std::function<void(double)>& progress) {
                                 return SendLoadEntries(target, {const_cast<CDisplayDevice*>(entry)}, {},
                                                        !IsFirstGenerationModel(), progress);
                             });
    }

    // The setting changed at the display's own keys: a text command, or a first-generation input
    // switch "bin:AC <source byte>".
    void AtTheDisplay(const std::string& text)
    {
        if (text.rfind(kBinaryInputSwitch, 0) != 0) {
            AtRemote(text);
            return;
        }
        SimBinaryRequest request;
        request.code = kBinarySetInputSource;
        request.data = {static_cast<uint8_t>(std::stoi(text.substr(std::strlen(kBinaryInputSwitch)), nullptr, 16)), 0,
                        0x01, 0x00};
        m_wall->Display(0).RespondBinary(request);
    }

    // The value of key the display shows ("input source": a first-generation display's source
    // byte, in hex).
    static std::string Shown(const SimDisplayState& state, const std::string& key)
    {
        if (key == kInputSource) {
            char text[8];
            std::snprintf(text, sizeof text, "%02X", state.inputSource[0]);
            return text;
        }
        return state.values.at(key);
    }

    // The display read as the row's page reads it; the read must have reached its bracket (where
    // checked: a read whose link was lost may stop short of it).
    void ReadAsThePage(Path path, CDisplayDevice* device, bool checked = true)
    {
        auto& pellar = dynamic_cast<CPellarDisplayDevice&>(*device);
        m_wall->Display(0).ClearReceived();
        switch (path) {
        case Path::PictureRead:
        case Path::ColorMatchingRead: {
            // The page finds the values of the picture mode shown unknown; the main panel selects
            // the input and picture mode before it reads them.
            const std::optional<int> input = HeldInput(device);
            ASSERT_TRUE(input.has_value());
            int mode = -1;
            {
                const auto lock = pellar.Lock();
                ASSERT_NE(pellar.GetCurrentPictureSetting(), nullptr);
                mode = pellar.GetCurrentPictureSetting()->code;
            }
            pellar.ClearPictureSettings();
            pellar.SelectInput(*input);
            pellar.SelectPictureMode(mode);
            if (path == Path::ColorMatchingRead) {
                pellar.RefreshColorMatching();
                // The segment values were read with the function switched.
                EXPECT_TRUE(!checked || Received("VWB:CMF") >= 1) << RequestsFrom(m_wall->Display(0).Received(), 0);
                break;
            }
            pellar.RefreshPictureSettings();
            // The white balance was read in calibration mode.
            EXPECT_TRUE(!checked || Received("VWB:CAL1") >= 1) << RequestsFrom(m_wall->Display(0).Received(), 0);
            break;
        }
        case Path::PictureReload:
            pellar.ReloadPictureSettings();
            EXPECT_TRUE(!checked || Received("VWB:CAL1") >= 1);
            break;
        case Path::OtherRead:
            // The page finds the backup inputs unknown (as a load whose link was lost leaves them).
            pellar.ClearBackupInputSettings();
            pellar.RefreshOtherSettings();
            // The backup inputs were walked with the on-screen display off.
            EXPECT_TRUE(!checked || Received("OSP:OSD0") >= 1);
            break;
        case Path::OtherReadPowerUnread:
            pellar.ClearEcoSettings();
            pellar.RefreshOtherSettings();
            // The power values were asked with eco mode off.
            EXPECT_TRUE(!checked || Received("SSU:ECS0") >= 1) << RequestsFrom(m_wall->Display(0).Received(), 0);
            break;
        default:
            FAIL() << "not a page's read";
        }
        for (const char* query : kBracketed)
            EXPECT_TRUE(!checked || Received(query) <= 1) << query;
    }

    ScopedConnectionMode m_lan{kConnectionModeLan};
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
};

TEST_P(PutBackShown, TheDisplayHoldsWhatItShowedBefore)
{
    const Row& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address));
    CDisplayDevice* device = ManagedDevice();
    if (row.heldOsd == 0)
        AtRemote("OSP:OSD0");
    if (row.before != nullptr)
        AtRemote(row.before);
    // The program reads the display as a save does.
    const WallSaveResult saved = ReadAndSave(device, false, m_path);
    ASSERT_EQ(saved.savedWhole, 1U) << Named(saved);
    if (const auto* pellar = dynamic_cast<const CPellarDisplayDevice*>(device)) {
        ASSERT_EQ(pellar->GetEcoMode(), 1);
        ASSERT_EQ(pellar->GetOnScreenDisplay(), row.heldOsd);
        if (row.before != nullptr) {
            ASSERT_EQ(pellar->GetHDMIPowerManagement(), 1);
        }
    }
    const std::unique_ptr<CDisplayDeviceDeserializer> file = OpenReader(m_path);
    ASSERT_TRUE(file->Read() == 0 && file->GetDeviceCount() == 1);
    const CDisplayDevice* entry = file->GetDevice(0);

    if (row.path == Path::LoadAllAfterALostLoadMadeGood || row.path == Path::CalibrationRunAfterALostLoadMadeGood) {
        // The program's own load leaves the on-screen display off (or the display in calibration
        // mode), its link lost; the next load puts it back, and only then does the remote switch
        // it.
        ASSERT_NE(Load(device, entry, row.lostOn).failure, 0);
        ASSERT_EQ(Shown(m_wall->Display(0).State(), row.key), row.shown);
        const CWallReader::Outcome whole = Load(device, entry);
        ASSERT_EQ(whole.failure, 0);
        ASSERT_EQ(whole.result, 0);
        ASSERT_NE(Shown(m_wall->Display(0).State(), row.key), row.shown);
    }
    const bool afterALostLoad = row.path == Path::CalibrationRunAfterALostLoad ||
                                row.path == Path::AutoAdjustmentAfterALostLoad ||
                                row.path == Path::WhiteBalanceListAfterALostLoad ||
                                row.path == Path::MeasurementBracketAfterALostLoad;
    if (afterALostLoad) {
        ASSERT_NE(Load(device, entry, row.lostOn).failure, 0);
        if (row.messageTaken) {
            // The load's message names what the load left, as the window's message takes it.
            std::vector<std::string> lost;
            std::vector<std::string> maybe;
            const std::vector<std::string> refused = device->TakeLeftSwitched(&lost, &maybe);
            EXPECT_NE(std::find(lost.begin(), lost.end(), "WhiteBalanceCalibration=ON"), lost.end())
                << ::testing::PrintToString(refused) << ::testing::PrintToString(lost)
                << ::testing::PrintToString(maybe);
        }
        // The load left the on-screen display off (and where its link was lost in calibration
        // mode, the display in it).
        ASSERT_EQ(m_wall->Display(0).State().values.at("QSP:OSD"), "0");
        ASSERT_NE(Shown(m_wall->Display(0).State(), row.key), row.shown);
    } else if (*row.atRemote != '\0') {
        AtTheDisplay(row.atRemote);
    }
    const SimDisplayState before = m_wall->Display(0).State();
    if (!afterALostLoad) {
        ASSERT_EQ(Shown(before, row.key), row.shown);
    }

    std::vector<std::string> meant;
    switch (row.path) {
    case Path::CalibrationRun:
    case Path::CalibrationRunAfterALostLoad:
    case Path::CalibrationRunAfterALostLoadMadeGood:
        ASSERT_NO_FATAL_FAILURE(RunCalibration(device));
        // The run writes the drives and cutoffs it measured, leaves the display on the native
        // colour temperature and gamma it calibrated, and marks its begin and end ("$SM:QXR",
        // the pattern off).
        meant = WhiteBalanceKeys();
        meant.insert(meant.end(), {"QPC:TMP", "QWB:GMM", "$SM", "$SP"});
        break;
    case Path::AutoAdjustment:
    case Path::AutoAdjustmentAfterALostLoad: {
        const CAutoAdjustment adjustment;
        break;
    }
    case Path::WhiteBalanceList:
    case Path::WhiteBalanceListAfterALostLoad:
        ASSERT_NO_FATAL_FAILURE(SendWhiteBalance(device));
        meant = WhiteBalanceKeys();
        meant.push_back("QPC:TMP");
        break;
    case Path::MeasurementBracketAfterALostLoad:
        ASSERT_NO_FATAL_FAILURE(RunMeasurementBracket(device));
        meant = WhiteBalanceKeys();
        break;
    case Path::AutoAdjustmentPatterns: {
        // The wizard shows white, then takes the pattern off; the input is asked as each goes out
        // (a remote may switch it in between), and by the adjustment's start on type 24, which
        // takes its colour-matching pattern off.
        m_wall->Display(0).ClearReceived();
        CAutoAdjustment adjustment;
        const std::vector<CDisplayDevice*> wall{device};
        EXPECT_TRUE(adjustment.ShowTestPattern(0.8F, 2, &wall));
        EXPECT_TRUE(adjustment.ShowTestPattern(1.0F, 1, &wall));
        EXPECT_EQ(Received("QMI"), row.modelType == 24 ? 3 : 2);
        EXPECT_EQ(Received("IMS:"), 2);
        meant = {"$SP"};
        break;
    }
    case Path::LoadAll:
    case Path::LoadAllAfterALostLoadMadeGood: {
        // The file holds what the display held as the program read it: the load changes nothing
        // else.
        const CWallReader::Outcome loaded = Load(device, entry);
        EXPECT_EQ(loaded.failure, 0);
        EXPECT_EQ(loaded.result, 0);
        break;
    }
    case Path::AutoAdjustmentPrepared: {
        CAutoAdjustment adjustment;
        const std::vector<CDisplayDevice*> wall{device};
        EXPECT_EQ(adjustment.InitializeDisplayList(&wall), 1);
        EXPECT_EQ(adjustment.RestoreDisplayList(&wall), 1);
        // The preparation marks its begin and end.
        meant = {"$SM"};
        break;
    }
    case Path::AutoAdjustmentWhiteBalance: {
        // Prepared, the display shows white with the values it had; the white is taken off (which
        // shows the no-signal image again) and the display put back.
        CAutoAdjustment adjustment;
        adjustment.SetSelectedDisplays({device});
        const DisplayIndexMap map{{0, device}};
        EXPECT_EQ(adjustment.InitializeDisplays(map), 1);
        EXPECT_EQ(adjustment.PrepareWhiteBalance(map), 0);
        EXPECT_GE(device->GetCommandControl()->SetTestPattern(device, 0, 1, 1.0F), 0);
        EXPECT_EQ(adjustment.RestoreDisplays(map), 1);
        meant = {"$SM", "$SP"};
        break;
    }
    case Path::PictureRead:
    case Path::PictureReload:
    case Path::OtherRead:
    case Path::OtherReadPowerUnread:
    case Path::ColorMatchingRead:
        ASSERT_NO_FATAL_FAILURE(ReadAsThePage(row.path, device));
        break;
    }
    if (afterALostLoad) {
        // What the load left goes back to what the user had before it: the row's value and the
        // on-screen display.
        meant.insert(meant.end(), {row.key, "QSP:OSD"});
        EXPECT_EQ(m_wall->Display(0).State().values.at("QSP:OSD"), "1");
    }
    const std::string changed = Changed(before, m_wall->Display(0).State());
    EXPECT_EQ(ChangedBesides(changed, meant), "");
    EXPECT_EQ(Shown(m_wall->Display(0).State(), row.key), row.shown);
    if (row.path == Path::WhiteBalanceList) {
        // The value was written (in the form of the model's white-balance commands).
        EXPECT_NE(changed.find(row.modelType == 4 ? "QWB:RDR" : "QWB:RGN"), std::string::npos) << changed;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PutBackShown, ::testing::ValuesIn(ChangedRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Unchanged, PutBackShown, ::testing::ValuesIn(kHealthyRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace

namespace {

// A settings page's read outside a save whose link is lost at one request, each request of the
// read in turn (the display takes that request and closes the link unanswered; the next request
// opens it again): the display, asked over its own protocol afterwards, holds what it showed
// before the read, key by key. A switch whose link was lost may have been taken, and the put-back
// whose link was lost goes out again once the link is back. The display shows eco mode 1, on-screen
// display 1 and the HDMI power management on, so that every bracket has all to switch. The
// other-settings page's read of power values the program does not hold switches eco mode off to
// ask them.
class PageReadLinkLost : public PutBackShown {};

TEST_P(PageReadLinkLost, TheDisplayHoldsWhatItShowedBeforeWhereverTheLinkIsLost)
{
    const Row& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address));
    CDisplayDevice* device = ManagedDevice();
    AtRemote("SSU:D1H1");
    ASSERT_EQ(ReadAndSave(device, false, m_path).savedWhole, 1U);
    CSimDisplay& display = m_wall->Display(0);
    const SimDisplayState before = display.State();
    ASSERT_NO_FATAL_FAILURE(ReadAsThePage(row.path, device));
    ASSERT_EQ(Changed(before, display.State()), "");
    const size_t requests = display.Received().size();
    ASSERT_GT(requests, 3U);
    for (size_t at = 1; at <= requests; ++at) {
        SCOPED_TRACE("link lost at request " + std::to_string(at) + " of " + std::to_string(requests));
        SimFault fault;
        fault.kind = SimFaultKind::Close;
        fault.times = 1;
        fault.afterRequests = static_cast<int>(at - 1);
        display.SetFault(fault);
        ASSERT_NO_FATAL_FAILURE(ReadAsThePage(row.path, device, false));
        display.ClearFault();
        const std::string changed = Changed(before, display.State());
        EXPECT_EQ(changed, "") << RequestsFrom(display.Received(), 0);
        // Each request starts from what the display showed.
        if (!changed.empty())
            display.UpdateState([&before](SimDisplayState& s) { s = before; });
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRequest, PageReadLinkLost,
    ::testing::Values(Row{"PictureRead_Type4", Path::PictureRead, 4, "", "", "", 1, "127.0.27.21"},
                      Row{"PictureRead_Type24", Path::PictureRead, 24, "", "", "", 1, "127.0.27.22"},
                      Row{"PictureReload_Type4", Path::PictureReload, 4, "", "", "", 1, "127.0.27.23"},
                      Row{"PictureReload_Type24", Path::PictureReload, 24, "", "", "", 1, "127.0.27.24"},
                      Row{"OtherRead_Type4", Path::OtherRead, 4, "", "", "", 1, "127.0.27.25"},
                      Row{"OtherRead_Type24", Path::OtherRead, 24, "", "", "", 1, "127.0.27.26"},
                      Row{"OtherReadPowerUnread_Type4", Path::OtherReadPowerUnread, 4, "", "", "", 1, "127.0.27.32"},
                      Row{"OtherReadPowerUnread_Type24", Path::OtherReadPowerUnread, 24, "", "", "", 1,
                          "127.0.27.33"},
                      Row{"ColorMatchingRead_Type20", Path::ColorMatchingRead, 20, "", "", "", 1, "127.0.27.27"},
                      Row{"ColorMatchingRead_Type24", Path::ColorMatchingRead, 24, "", "", "", 1, "127.0.27.28"}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace

namespace {

// A page read's job ends with its scope: what the display reported in it is forgotten, so that the
// next job asks again. The picture page read twice on one device, the on-screen display and eco
// mode switched off at the remote between the reads, then a Save all: the second read puts back,
// and the save reads, puts back and writes, what the display shows then. The row needs no row
// before it to leave anything behind.
class ShownScopeEnds : public PutBackShown {};

TEST_P(ShownScopeEnds, TheNextReadAndTheSaveSeeWhatTheDisplayShowsNow)
{
    const Row& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address));
    CDisplayDevice* device = ManagedDevice();
    ASSERT_EQ(ReadAndSave(device, false, m_path).savedWhole, 1U);
    CSimDisplay& display = m_wall->Display(0);
    const SimDisplayState first = display.State();
    ASSERT_NO_FATAL_FAILURE(ReadAsThePage(Path::PictureRead, device));
    ASSERT_EQ(Changed(first, display.State()), "");
    ASSERT_EQ(display.State().values.at("QSP:OSD"), "1");
    ASSERT_EQ(display.State().values.at("QSU:ECS"), "1");

    AtRemote("OSP:OSD0");
    AtRemote("SSU:ECS0");
    const SimDisplayState before = display.State();
    ASSERT_NO_FATAL_FAILURE(ReadAsThePage(Path::PictureRead, device));
    EXPECT_EQ(Changed(before, display.State()), "") << RequestsFrom(display.Received(), 0);

    // Save all reads each display afresh.
    display.ClearReceived();
    device->ClearAllSettings();
    device->ClearDeviceInfo();
    const WallSaveResult saved = ReadAndSave(device, false, m_path);
    ASSERT_EQ(saved.savedWhole, 1U) << Named(saved);
    EXPECT_EQ(Changed(before, display.State()), "") << RequestsFrom(display.Received(), 0);
    const std::unique_ptr<CDisplayDeviceDeserializer> file = OpenReader(m_path);
    ASSERT_TRUE(file->Read() == 0 && file->GetDeviceCount() == 1);
    const auto* entry = dynamic_cast<const CPellarDisplayDevice*>(file->GetDevice(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetOnScreenDisplay(), 0);
    EXPECT_EQ(entry->GetEcoMode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Direct, ShownScopeEnds,
    ::testing::Values(Row{"PictureReadTwiceThenSave_Type4", Path::PictureRead, 4, "", "", "", 1, "127.0.27.29"},
                      Row{"PictureReadTwiceThenSave_Type24", Path::PictureRead, 24, "", "", "", 1, "127.0.27.30"}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
