// A second-generation layout batch sent to the simulated display over loopback LAN (block
// 127.0.64.x) record by record, as the display-information file load sends it: every record is
// taken, and the display then holds each input's picture mode, values and aspect apart.

#include "tests/model/command/pellartestsupport.h"

#include "model/command/displaycommandmanager.h"
#include "tests/model/command/simlantesting.h"

#include <memory>

namespace {

constexpr int kModelType = 10;

TEST(LayoutOverLan, EveryRecordIsTakenAndEachInputKeepsItsOwnSettings)
{
    ScopedModelType model(kModelType);
    ScopedConnectionMode mode(kConnectionModeLan);
    FakeClock clock{100000};
    ScopedClock scopedClock{clock};
    CPellarDisplayDevice target(kModelType, 41);
    CapturedLog log({&target});
    const auto wall = ConnectToSimDisplay(target, "127.0.64.1", kModelType);
    ASSERT_TRUE(wall);

    // The source: two inputs, the first with two picture modes, each with its own values.
    const int hm1 = GetInputFamilyBase(GetInputFamily());
    const int hm2 = hm1 + 1;
    CPellarDisplayDevice source(kModelType, 42);
    source.SelectInput(hm1);
    source.SetAspect(3);
    source.SelectPictureMode(301);
    source.SetContrast(11);
    source.SetColorTemperature(261);
    source.SetGainR(400);
    source.SelectPictureMode(303);
    source.SetContrast(22);
    source.SelectInput(hm2);
    source.SelectPictureMode(300);
    source.SetContrast(33);
    source.SetBackLight(-1);
    source.SelectInput(hm1);

    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    CommandInfoList list;
    ASSERT_EQ(control.AppendLayoutCommands(&target, &source, list), 0);
    ASSERT_FALSE(list.empty());
    for (_CommandInfo& record : list) {
        record.replyLength = kCommandFrameCapacity;
        EXPECT_EQ(GetDisplayCommandManager().SendCommand(&record, &target, true), 0)
            << std::string(record.request.begin(), record.request.begin() + record.requestLength);
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});

    // The display ends on the input and picture mode it had (its defaults), as the batch restores.
    int value = 0;
    EXPECT_EQ(control.GetInput(&target, &value), 0);
    EXPECT_EQ(value, hm1);
    EXPECT_EQ(control.GetPictureMode(&target, &value), 0);
    EXPECT_EQ(value, 302);

    struct Expected {
        int input;
        int pictureMode;
        int contrast;
    } const expected[] = {{hm1, 301, 11}, {hm1, 303, 22}, {hm2, 300, 33}, {hm2, 302, 50}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::to_string(e.input) + " " + std::to_string(e.pictureMode));
        ASSERT_EQ(control.SetInput(&target, e.input, false), 0);
        ASSERT_EQ(control.SetPictureMode(&target, e.pictureMode), 0);
        EXPECT_EQ(control.GetContrast(&target, &value), 0);
        EXPECT_EQ(value, e.contrast);
    }
    // Per input: the aspect; per mode: the backlight default ("DEF" read back as its number).
    ASSERT_EQ(control.SetInput(&target, hm1, false), 0);
    EXPECT_EQ(control.GetAspect(&target, &value), 0);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(control.SetInput(&target, hm2, false), 0);
    EXPECT_EQ(control.GetAspect(&target, &value), 0);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(control.SetPictureMode(&target, 300), 0);
    EXPECT_EQ(control.GetBackLight(&target, &value), 0);
    EXPECT_EQ(value, 50);
    // The white balance went to its colour temperature inside the mode that selects it.
    ASSERT_EQ(control.SetInput(&target, hm1, false), 0);
    ASSERT_EQ(control.SetPictureMode(&target, 301), 0);
    EXPECT_EQ(control.GetColorTemperature(&target, &value), 0);
    EXPECT_EQ(value, 261);
    EXPECT_EQ(control.GetRedDrive(&target, &value), 0);
    EXPECT_EQ(value, 400);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
    target.Close();
}

}  // namespace
