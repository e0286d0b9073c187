// Display preparation before a run and restoration after it, against simulated second- and
// first-generation walls.

#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"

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
                                    {"OSP:OSD0", "SSU:ECS0", "SSU:AOF0", "QWB:CAL", "VWB:CAL1"}});
    EXPECT_EQ(wall.Take(0), prepared);
    EXPECT_EQ(wall.Take(1), prepared);
    const SavedDisplaySettings& saved = adjustment.GetSavedDisplaySettings().at(wall.devices[0]);
    EXPECT_EQ(saved.ecoMode, 1);
    EXPECT_EQ(saved.noSignalPowerOff, 1);
    EXPECT_EQ(saved.hdmiPowerManagement, 0);

    ASSERT_EQ(adjustment.RestoreDisplays(map), 1);
    // Eco mode goes back last; the display whose on-screen display was off keeps it off.
    EXPECT_EQ(wall.Take(0), (Frames{"VWB:CAL0", "OSP:OSD0", "SSU:AOF1", "SSU:ECS1", "OSP:OSD1", "VDO", "$SM:QXR0"}));
    EXPECT_EQ(wall.Take(1), (Frames{"VWB:CAL0", "OSP:OSD0", "SSU:AOF1", "SSU:ECS1", "VDO", "$SM:QXR0"}));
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
