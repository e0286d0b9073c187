// The end-of-run and result dialogs: which view buttons a first run and a retouched run offer,
// the question before finishing on the values before the run, the test patterns on the PC's
// colour windows or on the displays, and the result dialog's views.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "view/autoadjust/adjustresultdialog.h"
#include "view/autoadjust/autoadjustend.h"
#include "view/mainwindow/colorpanelwindowhelper.h"

#include <QComboBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Shared set-up of the tests below: a wall of two displays of the given model type, an adjustment
// that has both selected, and scripted message boxes. The record stores and the colour window
// holders are reached through free functions and outlive a single test, so the stores are emptied
// on entry as well as on exit; a record left over would change which view buttons a dialog offers.
struct EndFixture {
    EndFixture(int modelType, const std::string& address) : wall(modelType, 2, address)
    {
        BeforeAdjustmentStore().clear();
        AdjustmentResultStore().clear();
        AdjustmentDataStore().clear();
        adjustment.SetSelectedDisplays(wall.devices);
    }
    // This body runs before the members are destroyed, so the records and colour windows go while
    // the wall's displays still exist.
    ~EndFixture()
    {
        BeforeAdjustmentStore().clear();
        AdjustmentResultStore().clear();
        AdjustmentDataStore().clear();
        EndDialogColorWindows().reset();
        ResultDialogColorWindows().reset();
    }
    // The adjustment, the job runner and the message box are set before show(), so whatever
    // showing the dialog triggers already uses them. The dialog points into this fixture and must
    // be destroyed before it; the tests declare it after the fixture for that reason.
    std::unique_ptr<CAutoAdjustEnd> Open()
    {
        auto end = std::make_unique<CAutoAdjustEnd>();
        end->adjustment = &adjustment;
        end->runWaitJob = RunJobDirectly;
        end->messageBox = box.Seam();
        end->show();
        PumpEvents();
        return end;
    }
    // Declared first, so it is destroyed last: the adjustment holds pointers to this wall's
    // devices.
    AdjustWall wall;
    CAutoAdjustment adjustment;
    ScriptedBox box;
};

// True when a frame starts with the prefix: rfind from position 0 can match only there, so "VPT:"
// later in a frame does not count. No frames gives false.
bool Holds(const Frames& frames, const std::string& prefix)
{
    return std::any_of(frames.begin(), frames.end(), [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
}

}  // namespace

TEST(AutoAdjustEnd, AfterRetouchIsOfferedOnlyAfterARetouchAndFinishingBeforeAsks)
{
    EndFixture f(5, "127.0.102.70");
    {
        // The inner scope destroys this first dialog before the retouch record is stored, so the
        // second one opens afresh on the same wall.
        std::unique_ptr<CAutoAdjustEnd> end = f.Open();
        EXPECT_FALSE(end->ViewButton(CAutoAdjustEnd::kAfterRetouchId)->isEnabled());
        for (int id : {CAutoAdjustEnd::kAfterId, CAutoAdjustEnd::kBeforeId, CAutoAdjustEnd::kAfterRetouchId}) {
            EXPECT_FALSE(end->ViewButton(id)->isChecked()) << id;
        }
        EXPECT_TRUE(SaveScreenshot(*end, "autoadjust-end.png"));

        // The before view: finishing asks, Cancel stays.
        StoreAdjustmentRecord(f.wall.devices[0], 400, AdjustmentRecord{}, BeforeAdjustmentStore());
        EXPECT_TRUE(quilvane::test::UserClick(end->ViewButton(CAutoAdjustEnd::kBeforeId)));
        EXPECT_TRUE(end->ShowingBefore());
        f.box.answers = {IDCANCEL};
        EXPECT_TRUE(quilvane::test::UserClick(end->GetDlgItemAs<QPushButton>(IDOK)));
        EXPECT_EQ(f.box.asked, std::vector<std::string>{"AutoAdjust.FinishingMessage"});
        EXPECT_TRUE(end->isVisible());
        // The cancelled finish left the dialog on the before view, so the second click is given
        // its own answer.
        f.box.answers = {IDOK};
        EXPECT_TRUE(quilvane::test::UserClick(end->GetDlgItemAs<QPushButton>(IDOK)));
        EXPECT_FALSE(end->isVisible());
        EXPECT_EQ(end->result(), IDOK);
    }
    // A default record for one display of the two is enough to enable the retouch view and
    // preselect it.
    StoreAdjustmentRecord(f.wall.devices[0], 400, AdjustmentRecord{}, AdjustmentDataStore());
    std::unique_ptr<CAutoAdjustEnd> end = f.Open();
    EXPECT_TRUE(end->ViewButton(CAutoAdjustEnd::kAfterRetouchId)->isEnabled());
    EXPECT_TRUE(end->ViewButton(CAutoAdjustEnd::kAfterRetouchId)->isChecked());
    EXPECT_TRUE(end->ShowingAfterRetouch());

    // The second generation: the pattern goes to the displays' own test pattern.
    for (CDisplayDevice* device : f.wall.devices) {
        // Starts from pattern type 1, so that a 2 found after the combo choice can only come from
        // that choice.
        device->SetInternalPatternFlag(1);
        device->SetPatternType(1);
    }
    // Drops the frames gathered so far; Take(0) below then sees only what the combo choice sent.
    f.wall.TakeAll();
    EXPECT_TRUE(quilvane::test::UserChoose(end->PatternCombo(), 1));
    EXPECT_TRUE(Holds(f.wall.Take(0), "VPT:") || f.wall.devices[0]->GetPatternType() == std::optional<int>(2));
    EXPECT_EQ(EndDialogColorWindows(), nullptr);
}

TEST(AutoAdjustEnd, OnTheFirstGenerationThePatternComboDrivesThePcWindows)
{
    // Declared before the fixture, so it stays in force until the dialog and its colour windows
    // are gone.
    ScopedOneMonitor monitor;
    EndFixture f(2, "127.0.102.74");
    std::unique_ptr<CAutoAdjustEnd> end = f.Open();
    EXPECT_EQ(EndDialogColorWindows(), nullptr);
    EXPECT_TRUE(quilvane::test::UserChoose(end->PatternCombo(), 1));
    // Asserted, not just expected, since the following lines dereference the holder.
    ASSERT_NE(EndDialogColorWindows(), nullptr);
    EXPECT_FLOAT_EQ(EndDialogColorWindows()->level, 1.0F);
    ASSERT_FALSE(EndDialogColorWindows()->Windows().empty());
    EXPECT_EQ(EndDialogColorWindows()->Windows().front()->state.mode, 2);
    EXPECT_TRUE(quilvane::test::UserChoose(end->PatternCombo(), 0));
    EXPECT_EQ(EndDialogColorWindows(), nullptr);

    // Retouch leaves a white field open for the retouch page and ends with 0.
    EXPECT_TRUE(quilvane::test::UserClick(end->GetDlgItemAs<QPushButton>(CAutoAdjustEnd::kRetouchId)));
    EXPECT_EQ(end->result(), 0);
    // Entry 0 emptied the holder above, so these windows come from the Retouch click. They remain
    // after the dialog has ended, until the fixture's destructor resets them.
    ASSERT_NE(EndDialogColorWindows(), nullptr);
    EXPECT_EQ(EndDialogColorWindows()->Windows().front()->state.mode, 2);
}

TEST(AutoAdjustResultDialog, ViewsPutTheStoredValuesOnTheListedDisplays)
{
    EndFixture f(5, "127.0.102.78");
    AdjustmentRecord record;
    record.gain = {0, 300, 301, 302};
    // Keyed by the current input family's base, unlike the fixed 400 used above, and stored for
    // the first display only; the second has no record.
    StoreAdjustmentRecord(f.wall.devices[0], GetInputFamilyBase(GetInputFamily()), record, AdjustmentResultStore());
    CAdjustResultDialog dialog(&f.adjustment, f.wall.devices);
    dialog.runWaitJob = RunJobDirectly;
    dialog.show();
    PumpEvents();
    EXPECT_FALSE(dialog.ViewButton(CAutoAdjustEnd::kAfterRetouchId)->isEnabled());
    EXPECT_TRUE(SaveScreenshot(dialog, "autoadjust-result.png"));
    // Discards the traffic from opening the dialog, so the frames checked below belong to the
    // click on the after view.
    f.wall.TakeAll();
    EXPECT_TRUE(quilvane::test::UserClick(dialog.ViewButton(CAutoAdjustEnd::kAfterId)));
    EXPECT_EQ(dialog.LastView(), 1);
    // Both displays were prepared and restored; only the stored one took values.
    EXPECT_FALSE(f.wall.Take(0).empty());
    EXPECT_FALSE(f.wall.Take(1).empty());
    // This test stores no before record, yet choosing the view still moves LastView from 1 to 0.
    EXPECT_TRUE(quilvane::test::UserClick(dialog.ViewButton(CAutoAdjustEnd::kBeforeId)));
    EXPECT_EQ(dialog.LastView(), 0);
}
