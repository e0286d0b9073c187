// Sent second-generation set commands outside the picture applied back to the device model.

#include "tests/model/command/pellartestsupport.h"

#include <cstring>
#include <optional>

#include "model/multiinputinfo.h"

namespace {

// Files the set command text into device as the command manager does once the display took it.
int ApplySent(CDisplayDevice& device, const std::string& text)
{
    // The record takes the request in its framed form, and requestLength carries its size because
    // the text is copied into the buffer without a terminator.
    _CommandInfo record;
    const std::string framed = Framed(text);
    std::memcpy(record.request.data(), framed.data(), framed.size());
    record.requestLength = static_cast<int>(framed.size());
    // CheckCommandInfo gets the record by pointer and runs before ApplyCommandInfo reads it, the
    // same order the loopback test uses for the frame of Load all. What comes back to the test is
    // the result of ApplyCommandInfo alone.
    theDisplayCommandControlPellar.CheckCommandInfo(&record);
    return theDisplayCommandControlPellar.ApplyCommandInfo(&device, record);
}

// Keeps one device per test, so the set commands of a test build on each other's state. A derived
// fixture passes another model type to run the same helper on it.
class PellarApplyOther : public ::testing::Test {
protected:
    explicit PellarApplyOther(int modelType = 5) : m_modelType(modelType), m_device(modelType, 3) {}

    int Apply(const std::string& text) { return ApplySent(m_device, text); }

    using Backup = std::pair<std::optional<int>, std::optional<int>>;

    // Declared ahead of m_device because members are constructed in this order: the model type is
    // in force before the device is built, and stays so until the device is gone.
    ScopedModelType m_modelType;
    ScriptedPellarDevice m_device;
};

// All steps share one device, so their order matters: several expectations check what an earlier
// command left behind.
TEST_F(PellarApplyOther, BackupInputRowsSetTheModeThenItsEntry)
{
    // The parameter splits into "QIC" for mode 1, "HM1" for primary input 1, "DV1" for secondary
    // input 7 and a final 1 for the switch-back flag.
    EXPECT_EQ(Apply("SBI:QICHM1DV11"), 0);
    EXPECT_EQ(m_device.GetInputChangeMode(), InputChangeMode(1));
    EXPECT_EQ(m_device.GetBackupInputSetting(1), Backup(1, 7));
    EXPECT_EQ(m_device.GetAutoSwitchBackMode(), 1);

    // Mode 2 gets a secondary input of 9 first, so that the next command can show a partial
    // update: "SL1" writes 17 as primary, "XYZ" names no input and leaves the 9, and the final 0
    // still reaches the flag.
    m_device.SetInputChangeMode(2);
    m_device.SetSecondaryBackupInput(9);
    EXPECT_EQ(Apply("SBI:NORSL1XYZ0"), 0);
    EXPECT_EQ(m_device.GetBackupInputSetting(2), Backup(17, 9));
    EXPECT_EQ(m_device.GetAutoSwitchBackMode(), 0);

    // Switching the mode alone keeps the older backup inputs of that mode.
    EXPECT_EQ(Apply("SBI:QIC"), 0);
    EXPECT_EQ(m_device.GetInputChangeMode(), InputChangeMode(1));
    EXPECT_EQ(m_device.GetBackupInputSetting(1), Backup(1, 7));
    // The flag is still the 0 from the "NOR" command and not the 1 sent with the first "QIC":
    // unlike the backup inputs, it is not kept per mode.
    EXPECT_EQ(m_device.GetAutoSwitchBackMode(), 0);

    EXPECT_EQ(Apply("SBI:OFF"), 0);
    EXPECT_EQ(m_device.GetInputChangeMode(), InputChangeMode(0));
    EXPECT_EQ(m_device.GetAutoSwitchBackMode(), 0);
    EXPECT_EQ(Apply("SBI:OFFNONNON1"), 0);
    EXPECT_EQ(m_device.GetAutoSwitchBackMode(), 1);
    // The mode off has no backup inputs, as its read files them.
    EXPECT_EQ(m_device.GetBackupInputSetting(0), Backup(0, 0));
    // A flag of 2 is neither off nor on, so the 1 from the command before stays, and the call
    // still returns 0.
    EXPECT_EQ(Apply("SBI:OFFNONNON2"), 0);
    EXPECT_EQ(m_device.GetAutoSwitchBackMode(), 1);

    // The digit in the text is one above the stored value: "CHM2" files 1. "CHM3" would be 2,
    // which is not filed, so the 1 remains.
    EXPECT_EQ(Apply("SBI:CHM2"), 0);
    EXPECT_EQ(m_device.GetChangingMode(), ChangingMode(1));
    EXPECT_EQ(Apply("SBI:CHM3"), 0);
    EXPECT_EQ(m_device.GetChangingMode(), ChangingMode(1));

    // "ON" is a sub-item of its own only on model types 20 and 25.
    EXPECT_EQ(Apply("SBI:ONHM1HM21"), 0);
    // The mode is still 0 from the "OFF" commands although the call returned 0: a command that
    // does not fit the model is passed over, not reported as an error.
    EXPECT_EQ(m_device.GetInputChangeMode(), InputChangeMode(0));
}

class PellarApplyOtherModel20 : public PellarApplyOther {
protected:
    // Hands 20 to the base, which uses it both for the scoped model type and for the device, so
    // the two cannot differ.
    PellarApplyOtherModel20() : PellarApplyOther(20) {}
};

TEST_F(PellarApplyOtherModel20, OnModeRowAppliesOnItsModel)
{
    // With "ON" recognised, the rest is read from the third character: "HM1" gives 1, "HM2" gives
    // 2, and the last 1 is the flag. The mode becomes 3.
    EXPECT_EQ(Apply("SBI:ONHM1HM21"), 0);
    EXPECT_EQ(m_device.GetInputChangeMode(), InputChangeMode(3));
    EXPECT_EQ(m_device.GetBackupInputSetting(3), Backup(1, 2));
}

// The rows run in order on one device. "ECS3" and "ESM3" come before "ECS2" and "ESM2", so an
// empty getter proves that nothing was stored; "POD31" comes after "POD15" and must leave the 15.
// Moving a row can change what it proves.
TEST_F(PellarApplyOther, SetupRowsStoreOnlyWhatConverts)
{
    m_device.SelectFirstInputAndMode();
    struct Case {
        const char* request;
        std::optional<int> (CPellarDisplayDevice::*get)() const;
        // An empty value means the device must hold nothing for this setting after the request.
        std::optional<int> expected;
    } const cases[] = {
        {"SSU:D2H1", &CPellarDisplayDevice::GetHDMI2PowerManagement, 1},
        {"SSU:D2Hx", &CPellarDisplayDevice::GetHDMI2PowerManagement, 1},
        {"SSU:D1L0", &CPellarDisplayDevice::GetVELTRUNKPowerManagement, 0},
        {"SSU:D1S1", &CPellarDisplayDevice::GetSLOTPowerManagement, 1},
        {"SSU:AOF1", &CPellarDisplayDevice::GetNoSignalPowerOff, 1},
        {"SSU:DPM1", &CPellarDisplayDevice::GetPCPowerManagement, 1},
        {"SSU:ECS3", &CPellarDisplayDevice::GetEcoMode, std::nullopt},
        {"SSU:ECS2", &CPellarDisplayDevice::GetEcoMode, 2},
        {"SSU:ESM3", &CPellarDisplayDevice::GetStandbyPowerExtended, std::nullopt},
        {"SSU:ESM2", &CPellarDisplayDevice::GetStandbyPowerExtended, 2},
        {"SSU:ECO1", &CPellarDisplayDevice::GetPowerSave, 1},
        {"SSU:PCM1", &CPellarDisplayDevice::GetPcInputMode, 1},
        {"SSU:ALS3", &CPellarDisplayDevice::GetAmbientLightSensor, 3},
        {"SSU:DYRRGB", &CPellarDisplayDevice::GetYUVRGBinSelect, 1},
        {"OSP:PODAT", &CPellarDisplayDevice::GetPowerOnScreenDelay, -1},
        {"OSP:POD15", &CPellarDisplayDevice::GetPowerOnScreenDelay, 15},
        {"OSP:POD31", &CPellarDisplayDevice::GetPowerOnScreenDelay, 15},
        {"OSP:OSD2", &CPellarDisplayDevice::GetOnScreenDisplay, 2},
        {"DGE:DCL06", &CPellarDisplayDevice::GetDotClock, std::nullopt},
        {"DGE:DCL-5", &CPellarDisplayDevice::GetDotClock, -5},
        {"DGE:CLK30", &CPellarDisplayDevice::GetClockPhase, 30},
        {"DGE:HPO-100", &CPellarDisplayDevice::GetHorizontalPosition, -100},
        {"DGE:VSZ0110", &CPellarDisplayDevice::GetVerticalSize, std::nullopt},
        {"DGE:OVS1", &CPellarDisplayDevice::GetOverScan, 1},
        {"DGE:DBD1", &CPellarDisplayDevice::Get11PixelMode, 1},
        {"AMT:1", &CPellarDisplayDevice::GetAudioMute, 1},
        {"AMT:10", &CPellarDisplayDevice::GetAudioMute, 1},
        {"AMT:0", &CPellarDisplayDevice::GetAudioMute, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Rows that store nothing return 0 as well, so the result cannot tell them apart; the
        // getter on the next line does.
        EXPECT_EQ(Apply(c.request), 0);
        EXPECT_EQ((m_device.*c.get)(), c.expected);
    }
    // These two stand outside the table because their getters give enum values, which do not fit
    // the table's pointer to a getter of optional int.
    EXPECT_EQ(Apply("SSU:VKODP1"), 0);
    EXPECT_EQ(m_device.GetVeltrunkOutSelect(), VeltrunkOutSelect(3));
    EXPECT_EQ(Apply("SSU:LNGJPN"), 0);
    EXPECT_EQ(m_device.GetOsdLanguage(), OSDLanguage(7));
}

TEST(PellarApplyClock, RowsFollowTheModelsClockVariant)
{
    struct Case {
        int modelType;
        const char* request;
        // An empty field means the device must not hold that part. The month has no field: for
        // "DAT202402291305" the row checks year 2024, date 29, hour 13 and minute 5.
        std::optional<int> day, hour, minute, year, date;
    } const cases[] = {
        {4, "TIM:DAYSUN", 6, {}, {}, {}, {}},
        {4, "TIM:DAYEVD", {}, {}, {}, {}, {}},
        {5, "TIM:DAYSUN", {}, {}, {}, {}, {}},
        {4, "TIM:NOW02359", {}, 23, 59, {}, {}},
        {4, "TIM:NOW02460", {}, {}, {}, {}, {}},
        {8, "TIM:DAT202402291305", {}, 13, 5, 2024, 29},
        {8, "TIM:DAT202413011305", {}, {}, {}, {}, {}},
        {13, "TIM:DAT202402291305", {}, {}, {}, {}, {}},
    };
    // A new device per row keeps a value from one row from passing for the result of the next.
    // This matters for the rejected rows: "NOW02460" and the date with month 13 must leave all
    // parts empty, including those that would be valid alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.modelType) + " " + c.request);
        ScopedModelType model(c.modelType);
        ScriptedPellarDevice device(c.modelType);
        EXPECT_EQ(ApplySent(device, c.request), 0);
        const std::optional<WeekDays> day = device.GetPresentDay();
        // The day is an enum, so it is turned into an optional int to compare with the row, with
        // an unset day kept as empty.
        EXPECT_EQ(day ? std::optional<int>(static_cast<int>(*day)) : std::nullopt, c.day);
        EXPECT_EQ(device.GetPresentHour(), c.hour);
        EXPECT_EQ(device.GetPresentMinute(), c.minute);
        EXPECT_EQ(device.GetPresentYear(), c.year);
        EXPECT_EQ(device.GetPresentDate(), c.date);
    }
}

}  // namespace

// A sent multi-input setting is filed as the read of the display gives it back, a switch-off
// ("MDC:MSC0KEP", or Load all's bare "MDC:0") as type 0 with the held mode's sub-windows; a frame
// that does not parse, or a mode switch whose outcome the device does not know, leaves the setting.
TEST(PellarApplyMultiInput, FilesWhatTheReadGivesBack)
{
    ScopedModelType model(21);
    // Input codes depend on the model's input family, so the expected sources are counted from its
    // base: "HM1" is the base and "HM2" the next code.
    const int hm1 = GetInputFamilyBase(GetInputFamily());
    const MultiInputInfo four{1, {hm1, hm1 + 1, hm1, hm1 + 1}, 4};
    // Type -1 is a setting that was filed without a known mode. A switch-off must leave it at -1
    // and not turn it into type 0.
    const MultiInputInfo neverRead{-1, {}, 0};
    struct Case {
        const char* request;
        // Empty means no setting is put into the device before the request, which is a different
        // start from holding type -1.
        std::optional<MultiInputInfo> held;
        std::optional<MultiInputInfo> filed;
    } const cases[] = {
        // Healthy: each mode as its reply reads.
        {"MDC:4IN1HM1HM2HM1HM2LOR", std::nullopt, four},
        {"MDC:PIP11HM2HM1OFF", four, MultiInputInfo{3, {hm1 + 1, hm1}, 0}},
        {"MDC:PIP17HM2HM1OFF", four, MultiInputInfo{2, {hm1 + 1, hm1}, 0}},
        {"MDC:PBP11HM1HM2IN1", four, MultiInputInfo{7, {hm1, hm1 + 1}, 7}},
        {"MDC:PBP10HM1HM2IN1", four, MultiInputInfo{6, {hm1, hm1 + 1}, 7}},
        {"MDC:4IN0HM1HM2HM1HM2LOR", neverRead, MultiInputInfo{0, four.sources, 4}},
        // Switched off: the mode keeps its sub-windows and sound.
        {"MDC:MSC0KEP", four, MultiInputInfo{0, four.sources, 4}},
        {"MDC:MSC0KEP", MultiInputInfo{0, four.sources, 4}, MultiInputInfo{0, four.sources, 4}},
        {"MDC:MSC0KEP", neverRead, neverRead},
        {"MDC:MSC0KEP", std::nullopt, std::nullopt},
        {"MDC:0", four, MultiInputInfo{0, four.sources, 4}},
        {"MDC:0", MultiInputInfo{7, {hm1, hm1 + 1}, 7}, MultiInputInfo{0, {hm1, hm1 + 1}, 7}},
        {"MDC:0", neverRead, neverRead},
        {"MDC:0", std::nullopt, std::nullopt},
        // Faulty: nothing filed.
        {"MDC:MSC1KEP", MultiInputInfo{0, four.sources, 4}, MultiInputInfo{0, four.sources, 4}},
        {"MDC:MSC0KE", four, four},
        {"MDC:4IN1HM1HM2HM1LOR", neverRead, neverRead},
        {"MDC:PIP11HM2HM1OF", four, four},
        {"MDC:4INXHM1HM2HM1HM2LOR", std::nullopt, std::nullopt},
        {"MDC:00", four, four},
        {"MDC:1", four, four},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        ScriptedPellarDevice device(21);
        if (c.held)
            device.SetMultiInputInfo(*c.held);
        // Frames that do not parse return 0 too, so the comparison of the whole setting below is
        // what shows whether something was filed.
        EXPECT_EQ(ApplySent(device, c.request), 0);
        EXPECT_EQ(device.GetMultiInputInfo(), c.filed);
    }
}
