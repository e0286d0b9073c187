// The layout jobs against a recording command control on a fake clock: which records go out, what
// is stored when a display refuses, the auto-setup rules, and the restart wait's shared budget.

#include "view/layout/layoutjobs.h"

#include "app/appglobals.h"
#include "model/displaycommandcontrol.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureadjustment.h"
#include "platform/clock.h"
#include "tests/model/fakecontrols.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Keeps the records that displays accept, in sending order. A refused call is still counted by
// Record, but returns -5 and leaves no entry in sent.
class TilingRecorder : public FakeCommandControl {
public:
    std::vector<std::pair<CDisplayDevice*, tagTilingInfo>> sent;
    std::set<CDisplayDevice*> refusing;

    int SetMultiDisplaySetup(CDisplayDevice* device, const tagTilingInfo& tiling) override
    {
        Record("SetMultiDisplaySetup", device);
        if (refusing.count(device) != 0) {
            return -5;
        }
        sent.emplace_back(device, tiling);
        return 0;
    }
};

// A wall of checked displays at positions 1, 2, 3 and on, with the recorder installed as the
// global command control. The control and the model type are process-wide, so only one Wall should
// live at a time.
struct Wall {
    explicit Wall(int modelType, int count) : model(modelType)
    {
        SetGenerationCommandControls(nullptr, &control);
        for (int i = 0; i < count; ++i) {
            devices.push_back(std::make_unique<CPellarDisplayDevice>(modelType, 100 + i));
            devices.back()->SetSelectionBits(CDisplayDevice::kSelectionChecked, true);
            tiles.push_back({devices.back().get(), i + 1, true});
        }
    }
    // The global pointer is cleared before the members go, so nothing can reach the recorder after
    // it is destroyed.
    ~Wall() { SetGenerationCommandControls(nullptr, nullptr); }

    // The jobs object holds plain pointers to the displays and must not outlive the Wall. The
    // first display becomes the current one, so count has to be at least 1.
    CLayoutJobs Jobs(int h, int v) const
    {
        LayoutPanelValues panel;
        panel.h = h;
        panel.v = v;
        panel.multiDisplay = 1;
        CLayoutJobs jobs(tiles, panel);
        jobs.SetCurrentDisplay(devices.front().get());
        return jobs;
    }

    ScopedModelType model;
    ScopedConnectionMode connection{kConnectionModeLan};
    TilingRecorder control;
    // Owns the displays. Each sits in its own allocation, so the pointers in tiles stay valid
    // while this vector grows.
    std::vector<std::unique_ptr<CPellarDisplayDevice>> devices;
    std::vector<LayoutJobTile> tiles;
};

}  // namespace

TEST(LayoutJobs, ApplySendsEachTileItsPositionWithTheWallCounts)
{
    Wall wall(4, 4);  // feature set 1
    CLayoutJobs jobs = wall.Jobs(2, 2);
    EXPECT_EQ(jobs.ApplyLayoutJob(true, true, false), 0);
    ASSERT_EQ(wall.control.sent.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const tagTilingInfo& record = wall.control.sent[i].second;
        EXPECT_EQ(record.position, i + 1);
        EXPECT_EQ(record.hDisplays, 2);
        EXPECT_EQ(record.vDisplays, 2);
        EXPECT_EQ(record.enable, 1);
        EXPECT_EQ(wall.devices[i]->GetTilingInfo(), record);
        EXPECT_FALSE(jobs.Tiles()[i].conflict);
    }
    // The last settings are global and outlive this test's wall.
    EXPECT_EQ(GetLastLayoutSettings().h, 2);
}

TEST(LayoutJobs, SingleDisplayAndUsbInputLimits)
{
    {
        // The inner scope ends this wall, and with it the global control, before the loop below
        // builds its own.
        Wall wall(4, 1);
        CLayoutJobs jobs = wall.Jobs(1, 1);
        EXPECT_EQ(jobs.ApplyLayoutJob(true, true, false), 0);
        ASSERT_EQ(wall.control.sent.size(), 1u);
        EXPECT_EQ(wall.control.sent[0].second.hDisplays, 2);
        EXPECT_EQ(wall.control.sent[0].second.vDisplays, 2);
        EXPECT_EQ(wall.control.sent[0].second.enable, 0);
    }
    // A display fed over USB gets each count capped at 2 on its own; the other keeps the wall's.
    const struct {
        int h, v, usbH, usbV;
    } walls[] = {{3, 3, 2, 2}, {3, 1, 2, 1}, {1, 3, 1, 2}, {2, 4, 2, 2}};
    for (const auto& c : walls) {
        SCOPED_TRACE(std::to_string(c.h) + "x" + std::to_string(c.v));
        Wall wall(4, 2);
        // The same code that IsUsbLayoutInput accepts. Only the second display gets it, so one run
        // shows both the capped and the uncapped record: on a 3x1 wall the first is sent 3x1 and
        // the second 2x1.
        wall.devices[1]->SelectInput(306);
        CLayoutJobs jobs = wall.Jobs(c.h, c.v);
        EXPECT_EQ(jobs.ApplyLayoutJob(true, true, false), 0);
        ASSERT_EQ(wall.control.sent.size(), 2u);
        EXPECT_EQ(wall.control.sent[0].second.hDisplays, c.h);
        EXPECT_EQ(wall.control.sent[0].second.vDisplays, c.v);
        EXPECT_EQ(wall.control.sent[1].second.hDisplays, c.usbH);
        EXPECT_EQ(wall.control.sent[1].second.vDisplays, c.usbV);
    }
}

TEST(LayoutJobs, ARefusingDisplayKeepsItsRecordAndIsLeftOutOfTheRefresh)
{
    // The third of four displays refuses, so the test also shows that the job goes on to the
    // fourth and still returns kRefused at the end.
    Wall wall(4, 4);
    tagTilingInfo earlier;
    earlier.hDisplays = 4;
    earlier.vDisplays = 1;
    earlier.position = 3;
    wall.devices[2]->SetTilingInfo(&earlier);
    for (auto& device : wall.devices) {
        // Gives every display a pattern to refresh, so the count below tells who was left out:
        // four displays less the refusing one is 3.
        device->SetPatternType(5);
    }
    wall.control.refusing.insert(wall.devices[2].get());
    CLayoutJobs jobs = wall.Jobs(2, 2);
    EXPECT_EQ(jobs.ApplyLayoutJob(true, true, false), CLayoutJobs::kRefused);
    EXPECT_EQ(wall.devices[2]->GetTilingInfo(), earlier);
    EXPECT_EQ(wall.devices[3]->GetTilingInfo()->position, 4);
    EXPECT_EQ(wall.control.Count("SetTestPattern"), 3);
    EXPECT_FALSE(jobs.Tiles()[2].conflict);  // cleared after a refusal too
}

TEST(LayoutJobs, StoreOnlyApplySendsNothingButRefreshesPatterns)
{
    Wall wall(4, 2);
    wall.devices[0]->SetPatternType(5);
    wall.devices[0]->SelectInput(300);
    wall.devices[1]->SetPatternType(1);
    wall.devices[1]->SetSelectionBits(CDisplayDevice::kSelectionChecked, false);
    CLayoutJobs jobs = wall.Jobs(2, 1);
    // With the second argument false the records are stored but not sent. The unchecked display
    // gets its position as well, while only one pattern call and one input call go out for the two
    // displays.
    EXPECT_EQ(jobs.ApplyLayoutJob(false, false, false), 0);
    EXPECT_TRUE(wall.control.sent.empty());
    EXPECT_EQ(wall.devices[1]->GetTilingInfo()->position, 2);
    EXPECT_EQ(wall.control.Count("SetTestPattern"), 1);
    EXPECT_EQ(wall.control.Count("SetInput"), 1);
}

TEST(LayoutJobs, InitializeSendsTwoByOneAndReportsARefusal)
{
    Wall wall(4, 3);
    // An unchecked display is passed over: three displays give two records. The panel's 3x1 has no
    // influence on what is sent.
    wall.devices[1]->SetSelectionBits(CDisplayDevice::kSelectionChecked, false);
    CLayoutJobs jobs = wall.Jobs(3, 1);
    EXPECT_EQ(jobs.InitializeLayoutJob(), 0);
    ASSERT_EQ(wall.control.sent.size(), 2u);
    for (const auto& [device, record] : wall.control.sent) {
        EXPECT_EQ(record.hDisplays, 2);
        EXPECT_EQ(record.vDisplays, 1);
        EXPECT_EQ(record.position, 1);
        EXPECT_EQ(record.enable, 0);
    }
    // The recorder still holds the two earlier records, so this second run is judged by its return
    // value alone.
    wall.control.refusing.insert(wall.devices[2].get());
    EXPECT_EQ(wall.Jobs(3, 1).InitializeLayoutJob(), CLayoutJobs::kRefused);
}

TEST(LayoutJobs, AutoSetupKeepsEachDisplaysFrameControlAndReverseScan)
{
    // Each display is given its row's values beforehand. The panel made by Jobs sets neither frame
    // control nor reverse scan, so the values sent can only be right if they come from the
    // displays' own records.
    Wall wall(10, 6);  // feature set 5, reverse scan
    for (int i = 0; i < 6; ++i) {
        tagTilingInfo record;
        ReverseScanAutoSetup(record, i + 1, 2);
        wall.devices[i]->SetTilingInfo(&record);
    }
    CLayoutJobs jobs = wall.Jobs(2, 3);
    EXPECT_EQ(jobs.ApplyLayoutJob(false, true, true), 0);
    std::vector<int> scan;
    // Records are kept in tile order, so the list also proves that all six displays were sent one.
    for (const auto& [device, record] : wall.control.sent) {
        EXPECT_EQ(record.frameControl, 1);
        scan.push_back(record.reverseScan);
    }
    EXPECT_EQ(scan, (std::vector<int>{0, 0, 1, 1, 0, 0}));
}

TEST(LayoutJobs, RestartingModelSharesOneBudgetAcrossDisplays)
{
    // The job's wait moves this clock, so two minutes of waiting take no real time. It is declared
    // before the wall and stays in place until the wall is gone.
    FakeClock clock;
    ScopedClock useClock(clock);
    Wall wall(13, 3);
    CLayoutJobs jobs = wall.Jobs(3, 1);
    std::vector<CDisplayDevice*> checked;
    for (auto& device : wall.devices) {
        checked.push_back(device.get());
    }
    jobs.SetCheckedDisplays(checked);
    std::vector<tagTilingInfo> expansions;
    // This model's records go through the sender and not through the command control, which is why
    // sent stays empty below. The sender stores the record on the display itself.
    jobs.SetExpansionSender([&](CDisplayDevice* device, const tagTilingInfo& record) {
        device->SetTilingInfo(&record);
        expansions.push_back(record);
        return 0;
    });
    // The first two answer after 60 s, the last after 130 s of fake time.
    jobs.SetOrientationQuery([&](CDisplayDevice* device, int*) {
        const uint64_t ready = device == checked.back() ? 130000 : 60000;
        return clock.TickCount64() >= ready ? 0 : -1;
    });
    // Clears what an earlier test may have left in the global settings; otherwise the comparison
    // below could not show that the job wrote nothing.
    SetLastLayoutSettings({});
    EXPECT_EQ(jobs.ApplyLayoutJob(true, true, false), CLayoutJobs::kNoAnswer);
    EXPECT_EQ(expansions.size(), 3u);
    EXPECT_TRUE(wall.control.sent.empty());
    EXPECT_GE(clock.TickCount64(), 120000u);
    EXPECT_LT(clock.TickCount64(), 130000u);
    EXPECT_EQ(GetLastLayoutSettings(), LayoutSettings{});  // skipped on no answer
    EXPECT_EQ(wall.devices[2]->GetTilingInfo()->position, 3);
}
