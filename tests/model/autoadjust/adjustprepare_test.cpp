// Display preparation before a run and restoration after it, against simulated second- and
// first-generation walls.

#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/simstatecompare.h"

namespace {

const Frames kPowerReads{"QSU:ECS", "QSU:AOF", "QSU:D1H", "QSU:D2H", "QSU:D1L", "QSU:D1V", "QSU:DPM", "QSU:ECO"};

Frames Concat(std::initializer_list<Frames> parts)
{
    Frames all;
    for (const Frames& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(AdjustPrepare, SecondGenerationSwitchesOffOnlyWhatIsOnAndPutsItBack)
{
    AdjustWall wall(5, 2, "127.0.135.41");
    for (size_t i = 0; i < 2; ++i) {
        wall.SetValue(i, "QSU:ECS", "1");
        wall.SetValue(i, "QSU:AOF", "1");
        wall.SetValue(i, "QSU:D1H", "0");
    }
    wall.SetValue(1, "QSP:OSD", "0");
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    wall.TakeAll();
    const DisplayIndexMap map = IndexMap(wall.devices);

    ASSERT_EQ(adjustment.InitializeDisplays(map), 1);
    const Frames prepared = Concat({{"QMI", "QPC:MEN", "$SM:QXR1"}, kPowerReads,
                                    {"QSP:OSD", "OSP:OSD0", "SSU:ECS0", "SSU:AOF0", "QWB:CAL", "VWB:CAL1"}});
    EXPECT_EQ(wall.Take(0), prepared);
    EXPECT_EQ(wall.Take(1), prepared);
    const SavedDisplaySettings& saved = adjustment.GetSavedDisplaySettings().at(wall.devices[0]);
    EXPECT_EQ(saved.ecoMode, 1);
    EXPECT_EQ(saved.noSignalPowerOff, 1);
    EXPECT_EQ(saved.hdmiPowerManagement, 0);

    ASSERT_EQ(adjustment.RestoreDisplays(map), 1);
    // Eco mode goes back last; the display whose on-screen display was off keeps it off. The end
    // asks the on-screen display first: one switched on at the remote meanwhile would be the user's.
    EXPECT_EQ(wall.Take(0),
              (Frames{"VWB:CAL0", "QSP:OSD", "OSP:OSD0", "SSU:AOF1", "SSU:ECS1", "OSP:OSD1", "VDO", "$SM:QXR0"}));
    EXPECT_EQ(wall.Take(1), (Frames{"VWB:CAL0", "QSP:OSD", "OSP:OSD0", "SSU:AOF1", "SSU:ECS1", "VDO", "$SM:QXR0"}));
}

TEST(AdjustPrepare, ADisplayRefusingItsSecondSwitchOffGetsTheFirstBack)
{
    AdjustWall wall(5, 2, "127.0.135.51");
    wall.SetValue(0, "QSU:ECS", "1");
    wall.SetValue(0, "QSU:AOF", "1");
    wall.RefuseCommand(0, "SSU", "AOF");
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    const DisplayIndexMap map = IndexMap(wall.devices);
    ASSERT_EQ(adjustment.InitializeDisplays(map), 1);  // the other display was prepared
    wall.TakeAll();
    ASSERT_EQ(adjustment.RestoreDisplays(map), 1);
    const Frames restored = wall.Take(0);
    EXPECT_NE(std::find(restored.begin(), restored.end(), "SSU:ECS1"), restored.end());
    EXPECT_EQ(restored.back(), "$SM:QXR0");
    EXPECT_EQ(wall.Pellar(0).GetEcoMode(), 1);
}

TEST(AdjustPrepare, DisplaysThatDoNotAnswer)
{
    AdjustWall wall(5, 3, "127.0.135.61");
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    const DisplayIndexMap map = IndexMap(wall.devices);
    wall.Refuse(1);
    EXPECT_EQ(adjustment.InitializeDisplays(map), 1);
    EXPECT_EQ(adjustment.GetSavedDisplaySettings().count(wall.devices[1]), 0u);
    EXPECT_EQ(adjustment.RestoreDisplays(map), 1);

    wall.Refuse(0);
    wall.Refuse(2);
    wall.StartTraceLog();
    EXPECT_EQ(adjustment.InitializeDisplays(map), 0);
    EXPECT_NE(wall.TraceLog().find("|Failed to initialize displays|"), std::string::npos);

    adjustment.Cancel();
    EXPECT_EQ(adjustment.InitializeDisplays(map), 0);
    EXPECT_NE(wall.TraceLog().find("|0|Pellar Model 5|0|It has been canceled.|"), std::string::npos);
}

TEST(AdjustPrepare, ModelEightWithoutLongReachAnswerIsPreparedAndRestored)
{
    AdjustWall wall(8, 1, "127.0.135.71");
    wall.RefuseCommand(0, "QSU", "D1L");
    wall.RefuseCommand(0, "SSU", "D1L");
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    const DisplayIndexMap map = IndexMap(wall.devices);
    wall.TakeAll();
    ASSERT_EQ(adjustment.InitializeDisplays(map), 1);
    EXPECT_EQ(wall.Take(0).back(), "VWB:CAL1");
    ASSERT_EQ(adjustment.RestoreDisplays(map), 1);
}

TEST(AdjustPrepare, WhiteBalancePreparationStopsAtTheDisplayWithoutColorTemperature)
{
    AdjustWall wall(5, 3, "127.0.135.81");
    for (size_t i = 0; i < 3; ++i)
        wall.SetWhiteBalance(i, "400", "400", "400");
    wall.RefuseCommand(1, "QPC", "TMP");
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    const DisplayIndexMap map = IndexMap(wall.devices);
    ASSERT_EQ(adjustment.InitializeDisplays(map), 1);
    wall.TakeAll();
    wall.StartTraceLog();
    EXPECT_EQ(adjustment.PrepareWhiteBalance(map), kAutoAdjustDisplayCommandFailed);
    const std::string log = wall.TraceLog();
    EXPECT_NE(log.find("|127.0.135.82|3|Pellar Model 5|0|Color Temperature is unknown.|"), std::string::npos) << log;
    EXPECT_EQ(log.find("127.0.135.81"), std::string::npos);
    EXPECT_TRUE(wall.Take(2).empty());
    // The first display got its white field and its own values back.
    const Frames first = wall.Take(0);
    EXPECT_NE(std::find(first.begin(), first.end(), "VWB:RGN400"), first.end());
}

// The white-balance preparation reads the backlight, colour temperature and white balance, shows
// white and writes them back. The program read the display on STD at 6500K with backlight 50; a
// row's remote then switched it to VIV at 9300K with backlight 80. The preparation works on what
// the display shows: the display keeps its mode and nothing stored of another mode or colour
// temperature changes (the white balance is kept per colour temperature). The healthy rows, the
// remote switching nothing, give the preparation's requests.
struct PrepareRow {
    const char* name;
    int modelType;
    const char* address;
    bool switchedAtRemote;
};

void PrintTo(const PrepareRow& row, std::ostream* os) { *os << row.name; }

class PrepareShown : public ::testing::TestWithParam<PrepareRow> {};

TEST_P(PrepareShown, TheWhiteBalanceGoesBackIntoTheModeTheDisplayShows)
{
    const PrepareRow& row = GetParam();
    AdjustWall wall(row.modelType, 1, row.address);
    for (const char* atRemote : {"VPC:BLT050", "VPC:TMP065"})
        wall.Ask(0, atRemote);
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    const DisplayIndexMap map = IndexMap(wall.devices);
    ASSERT_EQ(adjustment.InitializeDisplays(map), 1);
    ASSERT_EQ(adjustment.PrepareWhiteBalance(map), 0);
    // The program holds STD and its colour temperature.
    ASSERT_TRUE(wall.Pellar(0).GetColorTemperature().has_value());
    if (row.switchedAtRemote) {
        for (const char* atRemote : {"VPC:MENVIV", "VPC:TMP093", "VPC:BLT080"})
            wall.Ask(0, atRemote);
    }
    const SimDisplayState before = wall.Display(0).State();
    Frames written;
    for (const char* item : {"RGN", "GGN", "BGN", "RBS", "GBS", "BBS"})
        written.push_back(std::string("VWB:") + item + wall.Ask(0, std::string("QWB:") + item));
    wall.TakeAll();
    ASSERT_EQ(adjustment.PrepareWhiteBalance(map), 0);
    const Frames sent = wall.Take(0);
    // The white field is what the preparation is for.
    EXPECT_EQ(ChangedBesides(Changed(before, wall.Display(0).State()), {"$SP"}), "") << ::testing::PrintToString(sent);
    EXPECT_EQ(wall.Ask(0, "QPC:MEN"), row.switchedAtRemote ? "VIV" : "STD");
    if (row.switchedAtRemote)
        return;
    // The picture mode and colour temperature are asked; the rest is as it always was.
    Frames expected{"QPC:MEN", "QPC:BLT", "QPC:TMP", "QWB:RGN", "QWB:GGN", "QWB:BGN", "QWB:RBS", "QWB:GBS",
                    "QWB:BBS", "$SP:PTN1081808180818", "VPC:MENSTD", "VPC:BLT050", "VPC:TMP065"};
    expected.insert(expected.end(), written.begin(), written.end());
    EXPECT_EQ(sent, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PrepareShown,
                         ::testing::Values(PrepareRow{"Type5SwitchedAtRemote", 5, "127.0.135.101", true},
                                           PrepareRow{"Type24SwitchedAtRemote", 24, "127.0.135.111", true},
                                           PrepareRow{"Type5Unchanged", 5, "127.0.135.121", false},
                                           PrepareRow{"Type24Unchanged", 24, "127.0.135.131", false}),
                         [](const ::testing::TestParamInfo<PrepareRow>& info) { return info.param.name; });

TEST(AdjustPrepare, FirstGenerationWhiteComesFromThePcOnly)
{
    AdjustWall wall(1, 1, "127.0.135.91");
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    adjustment.SetProgressWindow(&wall.sink);
    const DisplayIndexMap map = IndexMap(wall.devices);
    EXPECT_EQ(adjustment.InitializeDisplays(map), 1);
    wall.TakeAll();
    EXPECT_EQ(adjustment.PrepareWhiteBalance(map), 0);
    EXPECT_EQ(adjustment.FinishDisplayAdjustment(map), 0);
    EXPECT_EQ(adjustment.RestoreDisplays(map), 1);
    EXPECT_TRUE(wall.Take(0).empty());
    EXPECT_EQ(wall.sink.posted, (std::vector<RecordingSink::Posted>{{WM_AUTOADJUST_PC_WHITE, 0, 0},
                                                                    {WM_AUTOADJUST_PC_CLOSE, 0, 0}}));
}

}  // namespace
