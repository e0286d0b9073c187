// The adjustment object around a run: on-screen display kept and given back, questions to the
// user, targets, labels and operation-log lines.

#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"

#include <thread>

namespace {

// What a second-generation display is sent after the read of its on-screen display state, in this
// order. The read is kept out because it may fail, and these frames follow either way.
const Frames kQuietened{"VDO", "OSP:OSD0", "QMI", "CTP:CGPR0"};

TEST(AdjustObject, SecondGenerationWallKeepsItsOnScreenDisplayAcrossTheObject)
{
    AdjustWall wall(5, 4, "127.0.135.1");
    // Display 2's on-screen display was switched off at its remote; display 3's cannot be read and
    // is not held, display 4's cannot be read and is held on.
    wall.Pellar(1).SetOnScreenDisplay(1);
    wall.SetValue(1, "QSP:OSD", "0");
    // The error reply hits the state read alone: the frames expected of this display are the same
    // as those of the displays that answered.
    wall.Refuse(2, SimFaultKind::ErrorReply, 1);
    wall.Pellar(3).SetOnScreenDisplay(1);
    wall.Refuse(3, SimFaultKind::ErrorReply, 1);
    {
        // Construction alone quietens the wall and destruction gives it back, so the inner scope
        // lets the frames of each half be taken apart.
        CAutoAdjustment adjustment;
        Frames read{"QSP:OSD"};
        read.insert(read.end(), kQuietened.begin(), kQuietened.end());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(wall.Take(i), read) << i;
        EXPECT_EQ(wall.Pellar(0).GetSavedOnScreenDisplay(), 1);
        // The answer just read wins over the value held: 1 was held, the display said 0, and 0 is
        // what is saved.
        EXPECT_EQ(wall.Pellar(1).GetSavedOnScreenDisplay(), 0);
        EXPECT_EQ(wall.Pellar(2).GetSavedOnScreenDisplay(), std::nullopt);
        EXPECT_EQ(wall.Pellar(3).GetSavedOnScreenDisplay(), 1);
    }
    EXPECT_EQ(wall.Take(0), (Frames{"OSP:OSD1", "VDO"}));
    EXPECT_EQ(wall.Take(1), (Frames{"OSP:OSD0", "VDO"}));
    // With nothing saved there is no state to give back, so no OSP:OSD frame goes out, only the
    // closing VDO.
    EXPECT_EQ(wall.Take(2), (Frames{"VDO"}));
    // Not answered: the value held goes back.
    EXPECT_EQ(wall.Take(3), (Frames{"OSP:OSD1", "VDO"}));
}

TEST(AdjustObject, ColorMatchingInputsKeepTheirTestPattern)
{
    AdjustWall wall(8, 2, "127.0.135.11");
    // The input must be set before the object exists, because the constructor decides per display
    // whether to send CTP:CGPR0. Display 1 stays on its own input and still gets that frame.
    ASSERT_EQ(theDisplayCommandControlPellar.SetInput(wall.devices[0], 707, false), 0);
    wall.TakeAll();
    CAutoAdjustment adjustment;
    EXPECT_EQ(wall.Take(0), (Frames{"QSP:OSD", "VDO", "OSP:OSD0", "QMI"}));
    EXPECT_EQ(wall.Take(1), (Frames{"QSP:OSD", "VDO", "OSP:OSD0", "QMI", "CTP:CGPR0"}));
}

TEST(AdjustObject, FirstGenerationAndDravinWallsGetNothing)
{
    for (const int model : {1, 33}) {
        SCOPED_TRACE(model);
        AdjustWall wall(model, 1, "127.0.135.21");
        { CAutoAdjustment adjustment; }
        EXPECT_TRUE(wall.Take(0).empty());
    }
}

TEST(AdjustObject, QuestionsAndRepliesAcrossCancelAndThreads)
{
    ScopedModelType model(5);
    RecordingSink sink;
    CAutoAdjustment adjustment;
    adjustment.SetProgressWindow(&sink);

    adjustment.Cancel();
    EXPECT_EQ(adjustment.AskUser(-126), 0);
    EXPECT_TRUE(sink.posted.empty());
    adjustment.SetUserReply(1);  // stored as 0: the run was cancelled
    adjustment.ResetCancel();
    // This question is posted, yet the call does not block: the 0 stored while cancelled is
    // already waiting as its reply. The call also uses that reply up, or the worker below could
    // receive it instead of 1.
    EXPECT_EQ(adjustment.AskUser(-126), 0);
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0], (RecordingSink::Posted{WM_AUTOADJUST_STATUS, 2, -126}));

    int answer = -1;
    std::thread worker([&] { answer = adjustment.AskUser(-119); });
    // No ordering with the worker is needed. A reply stored before the question is asked is kept
    // for it, so the answer is 1 whichever thread comes first.
    adjustment.SetUserReply(1);
    worker.join();
    EXPECT_EQ(answer, 1);

    // A cancel releases a waiting question with 0.
    std::thread waiting([&] { answer = adjustment.AskUser(-119); });
    // The result is 0 in either order too: a cancel that comes first makes the question return at
    // once, as at the top of the test.
    adjustment.Cancel();
    waiting.join();
    EXPECT_EQ(answer, 0);
}

TEST(AdjustObject, TargetDefaultsByModelType)
{
    struct Case {
        int model;
        AutoAdjustTarget expected;
        // The colour temperature left when a target display is given; the rest of the target then
        // stays as AutoAdjustTarget initialises it.
        int withTargetTemperature;
    } const cases[] = {
        {1, {0, 4, 50, 0, {0, 128, 128, 128}, {0, 128, 128, 128}}, 0},
        {33, {9, 9, 0, 0, {0, 128, 128, 128}, {0, 0, 0, 0}}, 9},
        {34, {9, 9, 0, 0, {0, 128, 128, 128}, {0, 128, 128, 128}}, 9},
        {5, {264, 257, 0, 0, {0, 511, 511, 511}, {0, 127, 127, 127}}, 264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ScopedModelType model(c.model);
        CAutoAdjustment adjustment;
        adjustment.SetTargetDefaults(nullptr);
        EXPECT_EQ(adjustment.GetTarget(), c.expected);
        CPellarDisplayDevice target(5, 0);
        // The device is a model 5 in every row, yet the expected temperature changes with the row,
        // so it follows the model type in force and not the device passed in.
        adjustment.SetTargetDefaults(&target);
        AutoAdjustTarget only;
        only.colorTemperature = c.withTargetTemperature;
        EXPECT_EQ(adjustment.GetTarget(), only);
    }
}

TEST(AdjustObject, TargetFromTheWallOrFromATargetDisplay)
{
    AdjustWall wall(5, 2, "127.0.135.31");
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    // A start value outside the range becomes 100 and is not clamped to the nearer end: -1 gives
    // 100, not 0.
    for (const auto& [start, expected] : {std::pair{-1, 100}, std::pair{30, 30}, std::pair{130, 100}}) {
        adjustment.SetBacklightStartValue(start);
        EXPECT_EQ(adjustment.SetTargetFromDisplay(nullptr), 0);
        EXPECT_EQ(adjustment.GetTarget().backlight, expected);
        EXPECT_EQ(adjustment.GetTarget().gamma, 257);
    }

    for (const auto& [key, value] : {std::pair{"RGN", "300"}, {"GGN", "400"}, {"BGN", "200"}, {"RBS", "010"},
                                     {"GBS", "020"}, {"BBS", "030"}})
        wall.SetValue(1, std::string("QWB:") + key, value);
    wall.SetValue(1, "QPC:BLT", "070");
    EXPECT_EQ(adjustment.SetTargetFromDisplay(wall.devices[1]), 0);
    const AutoAdjustTarget& target = adjustment.GetTarget();
    // Gains are scaled so that the largest becomes 511, then rounded: 300 * 511 / 400 = 383.25
    // gives 383, and 200 * 511 / 400 = 255.5 gives 256. Offsets are taken unscaled, and "010" is
    // read as decimal 10.
    EXPECT_EQ(target.gain, (ColorQuad{0, 383, 511, 256}));
    EXPECT_EQ(target.offset, (ColorQuad{0, 10, 20, 30}));
    EXPECT_EQ(target.colorTemperature, 264);
    EXPECT_EQ(target.backlight, 70);

    // A display that cannot tell its backlight stops the run before any start value goes out.
    wall.Refuse(0);
    // One refusing display out of the two is enough to fail the call.
    EXPECT_LT(adjustment.SetTargetFromDisplay(nullptr), 0);
}

// A display the operation log names by its ID, or by its addresses, or not at all.
class LabelledDisplay : public CPellarDisplayDevice {
public:
    // The link is 1 for serial and 2 for LAN; with any other value both queries answer false.
    LabelledDisplay(int link) : CPellarDisplayDevice(5, 0), m_link(link) {}
    bool IsSerial() const override { return m_link == 1; }
    bool IsLan() const override { return m_link == 2; }
    std::string GetIpAddressText() const override { return "127.0.0.3"; }
    std::string GetMacAddressText() const override { return "00:11:22:33:44:55"; }

private:
    int m_link;
};

TEST(AdjustObject, LabelsAndOperationLogLines)
{
    ScopedModelType model(5);
    LabelledDisplay serial(1);
    LabelledDisplay lan(2);
    LabelledDisplay offline(3);
    for (LabelledDisplay* display : {&serial, &lan, &offline}) {
        display->SetDisplayId(7);
        display->SetDisplayName("A");
    }
    EXPECT_EQ(CAutoAdjustment::FormatDisplayLabel(serial), "007 A");
    EXPECT_EQ(CAutoAdjustment::FormatDisplayLabel(lan), "007 A (127.0.0.3)");
    // A display with neither link, ID nor name gets an empty label.
    EXPECT_EQ(CAutoAdjustment::FormatDisplayLabel(LabelledDisplay(3)), "");

    TempFolder folder;
    ASSERT_TRUE(GetPendrelHelper().LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    ASSERT_TRUE(GetPendrelHelper().StartLogger(folder.Path()));
    {
        CAutoAdjustment adjustment;
        adjustment.SetSelectedDisplays({&serial, &lan, &offline});
        // Nothing to prepare: every display fails and the failure is logged for each.
        EXPECT_EQ(adjustment.InitializeDisplays({}), 0);
    }
    // The logger is released before its file is read, so the search and the count work on a
    // finished log.
    GetPendrelHelper().Release();
    const std::string log = TempFolder::ReadFile(folder / "trace.log");
    EXPECT_NE(log.find("SERIAL|7|3|Pellar Model 5|0|Failed to initialize displays|"), std::string::npos) << log;
    // The log writes the MAC address and IP address where the serial line has the display ID, and
    // that ID is not padded to three digits as it is in the label.
    EXPECT_NE(log.find("LAN|00:11:22:33:44:55|127.0.0.3|3|Pellar Model 5|0|Failed to initialize displays|"),
              std::string::npos)
        << log;
    size_t lines = 0;
    for (size_t at = log.find("Failed to initialize"); at != std::string::npos;
         at = log.find("Failed to initialize", at + 1))
        ++lines;
    // Three displays were selected but only two lines appear: the one that is neither serial nor
    // LAN has nothing to be named by.
    EXPECT_EQ(lines, 2u);
}

}  // namespace
