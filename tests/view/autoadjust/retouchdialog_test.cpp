// The retouch dialog over the checked displays of a simulated second-generation 3 x 2 wall on
// loopback (block 127.0.94.x): on-screen display off while it is open, the reduced layout
// editor, tile selection that leaves the main window's current display alone, and Finish that
// keeps the corrections on the displays.

#include "model/autoadjustment.h"
#include "model/displayretoucher.h"
#include "tests/view/common/userinput.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/autoadjust/retouchdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace {

// Matches a whole frame exactly, wherever it stands in the batch, so a check on "VWB:RGN300" says
// nothing about other gain values.
bool Holds(const Frames& frames, const std::string& frame)
{
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// Delivers posted events only. Handling one event may post another, hence the three rounds.
void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
    }
}

// Both counts are padded to two digits and the position to three: 3, 2 and position 2 give
// "10302000000002".
std::string ExpansionRecord(int h, int v, int position)
{
    char text[32];
    std::snprintf(text, sizeof text, "1%02d%02d000000%03d", h, v, position);
    return text;
}

}  // namespace

TEST(RetouchDialog, ChecksDisplaysKeepsTheCurrentOneAndFinishKeepsTheCorrections)
{
    AdjustWall wall(5, 6, "127.0.94.21");
    const int input = GetInputFamilyBase(GetInputFamily());
    for (size_t i = 0; i < wall.devices.size(); ++i) {
        // The gain of 300 is the starting point for the later checks: the retouch click must move
        // it, and Finish must not send it again.
        wall.SetWhiteBalance(i, "300", "400", "200");
        // Positions count from 1, so the six displays get 1 to 6 of the 3 x 2 wall that the page's
        // layout is expected to show.
        wall.SetValue(i, "QDC:EXP", ExpansionRecord(3, 2, static_cast<int>(i) + 1));
        ASSERT_EQ(theDisplayCommandControlPellar.SetInput(wall.devices[i], input, false), 0);
        wall.devices[i]->SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        wall.devices[i]->SetSelected(true);
    }
    // Display 0 is made current so that the later click on tile 1 can show the page's selection
    // and the current device differing.
    GetDisplayDeviceManager().SetCurrentDevice(wall.devices[0]);
    // Drops the frames caused by the setup, so that the next checks see only what the dialog
    // sends.
    wall.TakeAll();

    // Declared outside the block because the dialog's message callback holds a reference to it and
    // must not outlive it.
    std::vector<std::string> asked;
    {
        auto dialog = std::make_unique<CRetouchDialog>();
        // Checked before show(): constructing the dialog is enough to send this frame.
        EXPECT_TRUE(Holds(wall.Take(0), "OSP:OSD0"));
        // Runs the job on the calling thread, so its result is there as soon as the call returns.
        dialog->runWaitJob = [](QWidget*, std::function<int()> job) { return job(); };
        dialog->messageBox = [&asked](QWidget*, std::string_view, std::string_view text, unsigned) {
            asked.emplace_back(text);
            return IDOK;
        };
        dialog->show();
        Pump();
        EXPECT_EQ(dialog->Adjustment().GetSelectedDisplays(), wall.devices);
        EXPECT_TRUE(Holds(wall.Take(1), "VWB:CAL1"));
        CAutoAdjustRetouchPanel& page = dialog->Page();
        EXPECT_TRUE(page.isVisible());
        EXPECT_EQ(page.Layout().HCount(), 3);
        EXPECT_EQ(page.Layout().VCount(), 2);
        EXPECT_TRUE(page.Layout().GetDlgItem(CLayoutPanel::kHComboId)->isVisible());
        EXPECT_TRUE(page.Layout().GetDlgItem(CLayoutPanel::kOrientationComboId)->isVisible());

        // The tile of another display selects it for the page only.
        EXPECT_TRUE(quilvane::test::UserClick(page.Layout().Items().at(1)));
        Pump();
        EXPECT_EQ(page.Layout().SelectedDisplay(), wall.devices[1]);
        EXPECT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), wall.devices[0]);
        EXPECT_TRUE(quilvane::test::UserClick(page.GetDlgItemAs<QPushButton>(1362)));
        // One click lowers the gain by 6, from 300 to 294.
        EXPECT_TRUE(Holds(wall.Take(1), "VWB:RGN294"));

        // Pump() sends posted events only; this full pass lets pending window work finish before
        // the picture is taken.
        QCoreApplication::processEvents();
        const QString path = QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("retouch-dialog-3x2.png");
        EXPECT_TRUE(dialog->grab().save(path));

        EXPECT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(CRetouchDialog::kFinishId)));
        EXPECT_EQ(asked, (std::vector<std::string>{"Retouch.FinishMessage"}));
        EXPECT_EQ(dialog->result(), IDOK);
        // Taken once and kept, since both checks below must look at the same batch.
        const Frames frames = wall.Take(1);
        EXPECT_TRUE(Holds(frames, "VWB:CAL0"));
        EXPECT_FALSE(Holds(frames, "VWB:RGN300"));
        // Empties the record before the dialog is destroyed at the end of the block, so the frames
        // read afterwards come from its teardown.
        wall.TakeAll();
    }
    // The on-screen display comes back with the dialog's adjustment; the correction stays.
    const Frames after = wall.Take(1);
    EXPECT_TRUE(Holds(after, "OSP:OSD1")) << after.size();
    EXPECT_FALSE(Holds(after, "VWB:RGN300"));
}
