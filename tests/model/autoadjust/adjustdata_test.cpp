// Adjustment values: start values, copying the result to the other inputs, retouched values and
// the stores that keep them, against simulated displays of both generations.

#include "model/autoadjustment.h"
#include "model/orveldisplaydevice.h"
#include "control/binaryframe.h"
#include "sim/simfirstgenerationpicture.h"
#include "tests/model/autoadjust/adjustwall.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// Socket waits charge the fake clock in the transport's 10 ms slices for as long as a reply takes
// in real time, so the clock's total depends on how busy the machine is. The settle pauses are
// the longer sleeps; this clock, installed over the wall's for its lifetime, adds up only those.
class SettlePauses final : public IClock {
public:
    explicit SettlePauses(FakeClock& inner) : m_inner(inner) { SetClock(this); }
    ~SettlePauses() override { SetClock(&m_inner); }
    SettlePauses(const SettlePauses&) = delete;
    SettlePauses& operator=(const SettlePauses&) = delete;

    uint64_t TickCount64() override { return m_inner.TickCount64(); }
    LocalTime GetLocalTime() override { return m_inner.GetLocalTime(); }
    void Sleep(uint32_t milliseconds) override
    {
        m_inner.Sleep(milliseconds);
        if (milliseconds > kTransportSliceMs) {
            std::lock_guard lock(m_mutex);
            m_total += milliseconds;
        }
    }
    uint64_t Total() const
    {
        std::lock_guard lock(m_mutex);
        return m_total;
    }

private:
    static constexpr uint32_t kTransportSliceMs = 10;
    FakeClock& m_inner;
    mutable std::mutex m_mutex;
    uint64_t m_total = 0;
};

bool Holds(const Frames& frames, const std::string& frame)
{
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

int InputBase() { return GetInputFamilyBase(GetInputFamily()); }

// The program selects the input and picture mode each display of the wall shows.
void SelectShownInputsAndModes(AdjustWall& wall)
{
    for (CDisplayDevice* display : wall.devices) {
        CDisplayCommandControl* control = display->GetCommandControl();
        int input = 0;
        int mode = 0;
        ASSERT_EQ(control->GetInput(display, &input), 0);
        ASSERT_EQ(control->SetInput(display, input, false), 0);
        ASSERT_EQ(control->GetPictureMode(display, &mode), 0);
        ASSERT_EQ(control->SetPictureMode(display, mode), 0);
    }
}

int CurrentInput(const CDisplayDevice* display)
{
    const auto lock = display->Lock();
    const PictureAdjustment* input = display->GetCurrentInput();
    return input != nullptr ? input->code : -1;
}

struct DataWall {
    explicit DataWall(const std::string& firstAddress, int count = 2) : wall(5, count, firstAddress)
    {
        for (size_t i = 0; i < wall.devices.size(); ++i) {
            wall.SetWhiteBalance(i, "300", "400", "200");
            EXPECT_EQ(theDisplayCommandControlPellar.SetInput(wall.devices[i], InputBase(), false), 0);
            wall.devices[i]->SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        }
        adjustment.SetSelectedDisplays(wall.devices);
        wall.TakeAll();
    }
    AdjustWall wall;
    CAutoAdjustment adjustment;
};

TEST(AdjustData, StartValuesGoToEveryDisplayButTheTarget)
{
    {
        DataWall f("127.0.136.1");
        f.adjustment.SetBacklightStartValue(40);
        f.adjustment.SetTargetDefaults(nullptr);
        ASSERT_EQ(f.adjustment.SetTargetFromDisplay(nullptr), 0);
        f.wall.TakeAll();
        ASSERT_TRUE(f.adjustment.BackupAndApplyStartValues(IndexMap(f.wall.devices)));
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const AdjustmentRecord* before = FindAdjustmentRecord(BeforeAdjustmentStore(), f.wall.devices[i], InputBase());
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(before->gain, (ColorQuad{0, 300, 400, 200}));
            EXPECT_EQ(before->backlight, 50);
            const Frames frames = f.wall.Take(i);
            EXPECT_TRUE(Holds(frames, "VPC:BLT040"));
            EXPECT_TRUE(Holds(frames, "VWB:RGN511"));
            EXPECT_TRUE(Holds(frames, "VWB:BBS127"));
        }
    }
    {
        DataWall f("127.0.136.11");
        f.adjustment.SetTargetDisplay(f.wall.devices[1]);
        ASSERT_EQ(f.adjustment.SetTargetFromDisplay(f.wall.devices[1]), 0);
        f.wall.TakeAll();
        ASSERT_TRUE(f.adjustment.BackupAndApplyStartValues(IndexMap(f.wall.devices)));
        EXPECT_EQ(f.adjustment.GetStartValues().count(f.wall.devices[1]), 0u);
        const Frames target = f.wall.Take(1);
        EXPECT_TRUE(std::none_of(target.begin(), target.end(), [](const std::string& frame) {
            return frame.rfind("V", 0) == 0;  // no set command
        }));
        // The target's gains scaled so that the largest is 511.
        EXPECT_TRUE(Holds(f.wall.Take(0), "VWB:RGN383"));
    }
}

TEST(AdjustData, AppliedRecordsAndRefusedCommands)
{
    DataWall f("127.0.136.21");
    AdjustmentRecord record;
    record.colorTemperature = 264;
    record.gamma = -1;
    record.gain = {0, 500, 501, 502};
    record.offset = {0, 1, 2, 3};
    record.backlight = 60;
    AdjustmentStore store;
    StoreAdjustmentRecord(f.wall.devices[0], InputBase(), record, store);
    EXPECT_EQ(f.adjustment.ApplyAdjustmentData(f.wall.devices, store, true), 0);
    EXPECT_EQ(f.wall.Pellar(0).GetGamma(), GammaType(257));
    EXPECT_TRUE(Holds(f.wall.Take(0), "VPC:BLT060"));
    EXPECT_TRUE(f.wall.Take(1).empty());  // not in the store

    f.wall.RefuseCommand(0, "VPC", "BLT");
    EXPECT_EQ(f.adjustment.ApplyAdjustmentData(f.wall.devices, store, true), kAutoAdjustDisplayCommandFailed);
    f.adjustment.SetTargetDefaults(nullptr);
    EXPECT_FALSE(f.adjustment.BackupAndApplyStartValues(IndexMap(f.wall.devices)));

    // A display that cannot be read leaves no half-filled before-values.
    f.wall.Refuse(1);
    EXPECT_FALSE(f.adjustment.BackupAndApplyStartValues(IndexMap(f.wall.devices)));
    EXPECT_TRUE(BeforeAdjustmentStore().empty());
}

TEST(AdjustData, CopyVisitsTheCurrentInputEvenWithoutCopyToInputs)
{
    DataWall f("127.0.136.31", 1);
    f.adjustment.ClearAdjustmentMaps();
    const SettlePauses pauses(f.wall.clock);
    EXPECT_EQ(f.adjustment.CopyAdjustmentData(IndexMap(f.wall.devices)), 0);
    EXPECT_EQ(pauses.Total(), 3000u);
    EXPECT_NE(FindAdjustmentRecord(AdjustmentResultStore(), f.wall.devices[0], InputBase()), nullptr);
    EXPECT_TRUE(BeforeAdjustmentStore().empty());
}

TEST(AdjustData, CopyPutsTheAdjustedValuesOnEveryCopyToInput)
{
    DataWall f("127.0.136.41", 1);
    f.adjustment.ClearAdjustmentMaps();
    const int hdmi = InputBase() + 1;
    const int video = InputBase() + 2;
    f.adjustment.SetCopyToInputs({hdmi, video});
    const SettlePauses pauses(f.wall.clock);
    EXPECT_EQ(f.adjustment.CopyAdjustmentData(IndexMap(f.wall.devices)), 0);
    EXPECT_EQ(pauses.Total(), 9000u);
    CDisplayDevice* display = f.wall.devices[0];
    for (const int input : {InputBase(), hdmi, video}) {
        SCOPED_TRACE(input);
        const AdjustmentRecord* result = FindAdjustmentRecord(AdjustmentResultStore(), display, input);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->gain, (ColorQuad{0, 300, 400, 200}));
        EXPECT_EQ(FindAdjustmentRecord(BeforeAdjustmentStore(), display, input) != nullptr, input != InputBase());
    }
    // Applied on each input, then back to the input it started on.
    EXPECT_EQ(CurrentInput(display), InputBase());

    // A display that refuses to switch input.
    f.wall.RefuseCommand(0, "IMS", "");
    EXPECT_EQ(f.adjustment.CopyAdjustmentData(IndexMap(f.wall.devices)), kAutoAdjustDisplayCommandFailed);
}

TEST(AdjustData, RetouchParametersAndForgottenDevices)
{
    DataWall f("127.0.136.51");
    f.adjustment.ClearAdjustmentMaps();
    f.adjustment.SetCopyToInputs({InputBase() + 1});
    EXPECT_EQ(f.adjustment.StoreRetouchParameters(0, 1), 1);
    EXPECT_TRUE(AdjustmentDataStore().empty());  // nothing stored: nothing copied

    EXPECT_EQ(f.adjustment.StoreRetouchParameters(1, 0), 1);
    for (CDisplayDevice* display : f.wall.devices) {
        ASSERT_EQ(AdjustmentDataStore().at(display).size(), 1u);
        EXPECT_EQ(AdjustmentDataStore().at(display).begin()->first, InputBase());
    }
    EXPECT_EQ(f.adjustment.StoreRetouchParameters(0, 1), 1);
    EXPECT_EQ(AdjustmentDataStore().at(f.wall.devices[0]).size(), 2u);

    StoreAdjustmentRecord(f.wall.devices[0], InputBase(), {}, BeforeAdjustmentStore());
    StoreAdjustmentRecord(f.wall.devices[0], InputBase(), {}, AdjustmentResultStore());
    LastAdjustedDisplays() = f.wall.devices;
    CDisplayDevice* gone = f.wall.devices[0];
    f.adjustment.SetSelectedDisplays({f.wall.devices[1]});
    ASSERT_TRUE(GetDisplayDeviceManager().DeleteDevice(gone));
    for (AdjustmentStore* store : {&BeforeAdjustmentStore(), &AdjustmentResultStore(), &AdjustmentDataStore()})
        EXPECT_EQ(store->count(gone), 0u);
    EXPECT_EQ(LastAdjustedDisplays(), (std::vector<CDisplayDevice*>{f.wall.devices[1]}));
    EXPECT_EQ(AdjustmentDataStore().count(f.wall.devices[1]), 1u);
    f.wall.devices.erase(f.wall.devices.begin());
}

TEST(AdjustData, RetouchBeginsOnTheDisplaysThatAnswer)
{
    DataWall f("127.0.136.61", 3);
    f.wall.Refuse(1);
    f.wall.StartTraceLog();
    EXPECT_EQ(f.adjustment.BeginRetouchDisplay(), 0);
    EXPECT_EQ(f.wall.Take(0).back(), "VWB:CAL1");
    EXPECT_EQ(f.wall.Take(2).back(), "VWB:CAL1");
    const std::string log = f.wall.TraceLog();
    EXPECT_NE(log.find("|127.0.136.62|3|Pellar Model 5|0|Failed to begin retouch display|"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("127.0.136.61|3"), std::string::npos);
    f.wall.Refuse(1, SimFaultKind::None);
    EXPECT_EQ(f.adjustment.EndRetouchDisplay(), 1);
}

TEST(AdjustData, TilingBackupsSurviveAndComeBack)
{
    DataWall f("127.0.136.71", 1);
    CDisplayDevice* display = f.wall.devices[0];
    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.position = 2;
    tiling.hDisplays = 2;
    tiling.vDisplays = 1;
    display->SetTilingInfo(&tiling);
    f.adjustment.SaveTilingInfos(f.adjustment.GetTilingBackupA());
    tagTilingInfo other = tiling;
    other.position = 1;
    display->SetTilingInfo(&other);
    f.adjustment.RestoreTilingInfos(1);
    EXPECT_EQ(display->GetTilingInfo(), tiling);
}

}  // namespace

namespace {

TEST(AdjustData, CachedRecordReadsOnlyTheGroupsTheCacheDoesNotKnow)
{
    DataWall f("127.0.136.81", 1);
    CPellarDisplayDevice& display = f.wall.Pellar(0);
    display.SetBackLight(45);
    display.SetColorTemperature(264);
    display.SetGamma(258);
    display.SetGainR(100);
    display.SetGainG(110);
    display.SetOffsetR(1);
    display.SetOffsetG(2);
    display.SetOffsetB(3);  // blue gain unknown
    AdjustmentRecord record;
    ASSERT_EQ(f.adjustment.ReadCachedAdjustmentRecord(&display, record), 0);
    EXPECT_EQ(record.backlight, 45);
    EXPECT_EQ(record.gamma, 258);
    EXPECT_EQ(record.gain, (ColorQuad{0, 300, 400, 200}));  // read from the display
    EXPECT_EQ(record.offset, (ColorQuad{0, 10, 20, 30}));
    const Frames frames = f.wall.Take(0);
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(),
                             [](const std::string& frame) { return frame.rfind("QPC", 0) == 0; }));
    EXPECT_TRUE(Holds(frames, "QWB:BGN"));

    std::vector<int> red, green, blue, backlight;
    ASSERT_EQ(f.adjustment.ReadPassValues(IndexMap(f.wall.devices), red, green, blue, backlight), 1);
    EXPECT_EQ(red, (std::vector<int>{300}));
    EXPECT_EQ(blue, (std::vector<int>{200}));
    EXPECT_EQ(backlight, (std::vector<int>{50}));
    f.wall.Refuse(0);
    EXPECT_EQ(f.adjustment.ReadPassValues(IndexMap(f.wall.devices), red, green, blue, backlight), 0);
}

TEST(AdjustData, FinishingARunPutsTheAdjustedValuesOnTheAdjustmentPictureMode)
{
    DataWall f("127.0.136.91", 1);
    f.wall.SetValue(0, "QPC:BLT", "066");
    const DisplayIndexMap map = IndexMap(f.wall.devices);
    EXPECT_EQ(f.adjustment.FinishDisplayAdjustment(map), 0);
    // Read, the picture mode's defaults, the adjustment picture mode, pattern off, the cache
    // refreshed, then the values read at the start written back.
    EXPECT_EQ(f.wall.Take(0),
              (Frames{"QPC:BLT", "QWB:RGN", "QWB:GGN", "QWB:BGN", "QWB:RBS", "QWB:GBS", "QWB:BBS", "QPC:MEN",
                      "VPC:BLT070", "VPC:TMP065", "VWB:GMM22", "VPC:MENSTD", "$SP:PTN0", "QPC:MEN", "QPC:TMP",
                      "QWB:GMM", "VPC:BLT066", "VWB:RGN300", "VWB:GGN400", "VWB:BGN200", "VWB:RBS010",
                      "VWB:GBS020", "VWB:BBS030"}));
}

// First generation: the backlight is the first video value and travels with the other four.
TEST(AdjustData, FirstGenerationBacklightKeepsTheOtherVideoValues)
{
    AdjustWall wall(1, 1, "127.0.136.101");
    CAutoAdjustment adjustment;
    CDisplayDevice* display = wall.devices[0];
    int backlight = 0;
    CAutoAdjustment::VideoCompanions companions{};
    ASSERT_GE(adjustment.GetBacklight(display, backlight, &companions), 0);
    ASSERT_TRUE(std::all_of(companions.begin(), companions.end(), [](const auto& v) { return v.has_value(); }));
    ASSERT_GE(adjustment.SetBacklight(display, 33, nullptr), 0);
    CAutoAdjustment::VideoCompanions after{};
    ASSERT_GE(adjustment.GetBacklight(display, backlight, &after), 0);
    EXPECT_EQ(backlight, 33);
    EXPECT_EQ(after, companions);
    EXPECT_EQ(adjustment.SetBacklight(nullptr, 33, nullptr), -1);
}

}  // namespace

namespace {

TEST(AdjustData, StoredRetouchValuesGoBackOnTheDisplaysInsideARetouchBracket)
{
    DataWall f("127.0.136.111", 1);
    CPellarDisplayDevice& display = f.wall.Pellar(0);
    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.position = 3;
    display.SetTilingInfo(&tiling);
    display.SetPatternType(2);
    f.adjustment.ClearAdjustmentMaps();
    f.adjustment.SetCopyToInputs({InputBase() + 1});
    EXPECT_EQ(f.adjustment.StoreRetouchParameters(0, 0), 1);
    EXPECT_EQ(AdjustmentDataStore().at(&display).size(), 2u);
    const Frames frames = f.wall.Take(0);
    const auto at = [&](const std::string& frame) { return std::find(frames.begin(), frames.end(), frame); };
    ASSERT_TRUE(Holds(frames, "VWB:CAL1"));
    ASSERT_TRUE(Holds(frames, "VWB:RGN300"));
    ASSERT_TRUE(Holds(frames, "$SP:PTN0"));
    ASSERT_TRUE(Holds(frames, "VWB:CAL0"));
    EXPECT_LT(at("VWB:CAL1"), at("VWB:RGN300"));
    EXPECT_LT(at("VWB:RGN300"), at("$SP:PTN0"));
    EXPECT_LT(at("$SP:PTN0"), at("VWB:CAL0"));
    EXPECT_EQ(display.GetPatternType(), 1);
    EXPECT_EQ(display.GetTilingInfo(), tiling);  // input switches kept the wall's tiling
    EXPECT_EQ(CurrentInput(&display), InputBase());
}

}  // namespace

namespace {

// The program's device manager still holds displays when the program ends; deleting them then
// must not reach stores or listeners that are already gone.
TEST(AdjustStoresDeathTest, DisplaysDeletedDuringExitAreForgottenSafely)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScopedModelType model(5);
            CDisplayDeviceManager& manager = GetDisplayDeviceManager();
            CDisplayDevice* display = manager.AppendDevice(manager.CreateDevice(5));
            StoreAdjustmentRecord(display, InputBase(), {}, AdjustmentDataStore());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The display's word of a second-generation colour-temperature code (256 3200K ... 265 User2).
std::string TemperatureWord(int code)
{
    static const char* const kWords[] = {"032", "040", "050", "065", "075", "093", "107", "NTV", "U01", "U02"};
    return code >= 256 && code < 256 + 10 ? kWords[code - 256] : "?";
}

}  // namespace

// What the end of a run does with a display's picture, foretold from what the display answers
// before the run, is what the display holds after the run's start values and its end, whatever
// picture mode it was switched to at its own keys after the program last read it: the preset its
// adjustment mode holds when the end changes to that mode, the defaults' preset when it shows that
// mode already (or the model has none), and the mode shown reset to its factory values.
TEST(AdjustData, TheForetoldEndIsWhatTheDisplayHoldsAfterTheRun)
{
    const struct {
        const char* name;
        int modelType;
        std::vector<const char*> atTheKeys;  // after the program's own STANDARD
        int shownMode;
        int endMode;
        int foretold;
    } cases[] = {
        {"type 4 STANDARD", 4, {}, 100, 100, 261},
        {"type 4 CINEMA", 4, {"VPC:MENCNM"}, 102, 100, 259},
        {"type 4 DYNAMIC", 4, {"VPC:MENDYN"}, 101, 100, 259},
        {"type 4 CINEMA, STANDARD at 5000K", 4, {"VPC:TMP050", "VPC:MENCNM"}, 102, 100, 258},
        {"type 4 CINEMA, STANDARD at User1", 4, {"VPC:TMPU01", "VPC:MENCNM"}, 102, 100, 264},
        {"type 5 STANDARD", 5, {}, 302, 302, 259},
        {"type 5 SIG1, STANDARD at 9300K", 5, {"VPC:TMP093", "VPC:MENVIV"}, 300, 302, 261},
        {"type 5 DICOM", 5, {"VPC:MENDCM"}, 305, 302, 259},
        {"type 21 SIG2, no adjustment mode", 21, {"VPC:MENNAT"}, 301, 301, 261},
    };
    int address = 121;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustWall wall(c.modelType, 1, "127.0.136." + std::to_string(address++));
        CDisplayDevice* display = wall.devices[0];
        CDisplayCommandControl* control = display->GetCommandControl();
        // The program last saw the display at STANDARD.
        const int standard = c.modelType == 4 ? 100 : 302;
        ASSERT_EQ(control->SetInput(display, InputBase(), false), 0);
        ASSERT_EQ(control->SetPictureMode(display, standard), 0);
        for (const char* change : c.atTheKeys)
            ASSERT_EQ(wall.Ask(0, change), change);

        CAutoAdjustment adjustment;
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.SetTargetDefaults(nullptr);
        ASSERT_EQ(adjustment.ReadFinishState(display), 0);
        const AdjustmentFinish finish = adjustment.GetFinishState(display);
        EXPECT_EQ(finish.shownMode, c.shownMode);
        EXPECT_EQ(finish.endMode, c.endMode);
        EXPECT_TRUE(finish.resetsShown);
        EXPECT_EQ(adjustment.FinishColorTemperature(*display), c.foretold);
        // Reading it left the display as it was.
        EXPECT_EQ(wall.Ask(0, "QPC:MEN"), std::string(c.atTheKeys.empty() ? "STD" : c.atTheKeys.back() + 7));

        // What the run does to the picture: its start values, then its end.
        ASSERT_TRUE(adjustment.BackupAndApplyStartValues(IndexMap(wall.devices)));
        EXPECT_EQ(adjustment.FinishDisplayAdjustment(IndexMap(wall.devices)), 0);
        int endMode = 0;
        ASSERT_EQ(control->GetPictureMode(display, &endMode), 0);
        EXPECT_EQ(endMode, c.endMode);
        EXPECT_EQ(wall.Ask(0, "QPC:TMP"), TemperatureWord(c.foretold));
        if (c.shownMode != c.endMode) {
            // The mode shown before holds its factory values.
            const CDisplayDeviceManager& manager = GetDisplayDeviceManager();
            ASSERT_EQ(control->SetPictureMode(display, c.shownMode), 0);
            char backlight[8];
            std::snprintf(backlight, sizeof backlight, "%03d", manager.GetDefaultPictureValue(c.shownMode, 1).value_or(-1));
            EXPECT_EQ(wall.Ask(0, "QPC:BLT"), backlight);
            EXPECT_EQ(wall.Ask(0, "QPC:TMP"), TemperatureWord(*CAutoAdjustment::DefaultColorTemperature(c.shownMode)));
        }
    }
}

// A display that does not answer gets nothing foretold.
TEST(AdjustData, NothingIsForetoldForADisplayThatDoesNotAnswer)
{
    AdjustWall wall(4, 1, "127.0.136.131");
    CDisplayDevice* display = wall.devices[0];
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    adjustment.SetTargetDefaults(nullptr);
    ASSERT_EQ(adjustment.ReadFinishState(display), 0);
    ASSERT_TRUE(adjustment.FinishColorTemperature(*display).has_value());
    // The adjustment mode answers its picture-mode change with an error.
    ASSERT_EQ(wall.Ask(0, "VPC:MENCNM"), "VPC:MENCNM");
    wall.RefuseCommand(0, "VPC", "MENSTD");
    EXPECT_LT(adjustment.ReadFinishState(display), 0);
    EXPECT_FALSE(adjustment.FinishColorTemperature(*display).has_value());
    EXPECT_FALSE(adjustment.GetFinishState(display).shownMode.has_value());
    EXPECT_EQ(wall.Ask(0, "QPC:MEN"), "CNM");
}

// A first-generation target display whose cached brightness and backlight differ (both written
// through the program): the target backlight, which every other display starts from, is the one
// the target shows: the brightness on types 1-3, the backlight level on the Dravin types.
TEST(AdjustData, AFirstGenerationTargetGivesTheBacklightItShows)
{
    int address = 161;
    for (const int type : {2, 33}) {
        SCOPED_TRACE(type);
        AdjustWall wall(type, 2, "127.0.136." + std::to_string(address));
        address += 2;
        ASSERT_NO_FATAL_FAILURE(SelectShownInputsAndModes(wall));
        for (CDisplayDevice* display : wall.devices) {
            auto* control = dynamic_cast<CDisplayCommandControlOrvelEx*>(display->GetCommandControl());
            ASSERT_NE(control, nullptr);
            int video[5] = {};
            ASSERT_GE(control->GetVideoParameters(display, &video[0], &video[1], &video[2], &video[3], &video[4]), 0);
            ASSERT_EQ(control->SetVideoParameters(display, 40, video[1], video[2], video[3], video[4], 0), 0);
            ASSERT_EQ(control->SetBacklightLevel(display, 70), 0);
        }
        CDisplayDevice* target = wall.devices[0];
        const auto* orvel = dynamic_cast<const COrvelDisplayDevice*>(target);
        ASSERT_EQ(orvel->GetBrightness(), 40);
        ASSERT_EQ(orvel->GetBackLight(), 70);
        const auto shown = [&wall, type](size_t i) {
            return SimFirstGenerationPicture::Read(wall.Display(i).State(), type).brightness;
        };
        ASSERT_EQ(shown(0), type == 33 ? 70 : 40);

        CAutoAdjustment adjustment;
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.SetTargetDisplay(target);
        ASSERT_EQ(adjustment.SetTargetFromDisplay(target), 0);
        EXPECT_EQ(adjustment.GetTarget().backlight, shown(0));
        // The other display now shows a different backlight, then the target's as its start value.
        auto* other = dynamic_cast<CDisplayCommandControlOrvelEx*>(wall.devices[1]->GetCommandControl());
        ASSERT_EQ(type == 33 ? other->SetBacklightLevel(wall.devices[1], 20)
                             : adjustment.SetBacklight(wall.devices[1], 20, nullptr),
                  0);
        ASSERT_TRUE(adjustment.BackupAndApplyStartValues(IndexMap(wall.devices)));
        EXPECT_EQ(shown(1), shown(0));
    }
}

namespace {

// First generation: a display on a gamma the program does not list (the display's byte 03, set at
// its remote). The run's start values switch it to the target's colour temperature and gamma; the
// values from before the run go back with the gamma byte it showed, and a colour-temperature change
// of the run carries that byte too. Before, both were refused unsent (the program had no name for
// the gamma): the display was left on the target's values.
TEST(AdjustData, AFirstGenerationDisplayOnAGammaTheProgramDoesNotListGetsItBack)
{
    constexpr uint8_t kUnlistedGamma = 3;
    int address = 171;
    for (const int type : {1, 3}) {
        SCOPED_TRACE(type);
        AdjustWall wall(type, 2, "127.0.136." + std::to_string(address));
        address += 2;
        ASSERT_NO_FATAL_FAILURE(SelectShownInputsAndModes(wall));
        CDisplayDevice* display = wall.devices[1];
        CDisplayCommandControl* control = display->GetCommandControl();
        const auto shown = [&] {
            std::array<int, 3> values{-1, -1, -1};
            EXPECT_GE(control->GetVideoParameters2(display, &values[0], &values[1], &values[2]), 0);
            return values;
        };
        {
            const std::array<int, 3> before = shown();
            SimBinaryRequest request;
            request.code = kBinarySetVideoParameters2;
            request.data = {static_cast<uint8_t>(before[0]), kUnlistedGamma, static_cast<uint8_t>(before[2])};
            const SimBinaryHandler handler = wall.Display(1).BinaryHandler(request.code);
            ASSERT_TRUE(handler);
            uint8_t status = 0xFF;
            wall.Display(1).UpdateState([&](SimDisplayState& s) { status = handler(s, request).status; });
            ASSERT_EQ(status, 0);
        }
        const std::array<int, 3> before = shown();
        ASSERT_EQ(before[1], kUnlistedGamma);

        CAutoAdjustment adjustment;
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.SetTargetDisplay(wall.devices[0]);
        ASSERT_EQ(adjustment.SetTargetFromDisplay(wall.devices[0]), 0);
        ASSERT_TRUE(adjustment.BackupAndApplyStartValues(IndexMap(wall.devices)));
        ASSERT_NE(shown()[1], kUnlistedGamma);

        EXPECT_EQ(adjustment.ApplyAdjustmentData({display}, BeforeAdjustmentStore(), false), 0);
        EXPECT_EQ(shown(), before);
        const int other = before[0] == 2 ? 3 : 2;
        EXPECT_GE(adjustment.SetColorTemperature(display, other), 0);
        EXPECT_EQ(shown(), (std::array<int, 3>{other, kUnlistedGamma, before[2]}));
    }
}

}  // namespace
