// The retouch page against a simulated second-generation wall of three on loopback (block
// 127.0.94.x): buttons follow the chosen tile and its correction, the colour buttons, the amount
// and Reset send the gains a user expects, and the wizard path prepares, finishes and goes back.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "model/displayretoucher.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/common/userinput.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/common/appmessage.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/autoadjust/wizarddialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>

namespace {

bool Holds(const Frames& frames, const std::string& frame)
{
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

int InputBase() { return GetInputFamilyBase(GetInputFamily()); }

int RunDirectly(QWidget*, std::function<int()> job) { return job(); }

void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
    }
}

struct RetouchWall {
    explicit RetouchWall(const std::string& firstAddress, int count = 3) : wall(5, count, firstAddress)
    {
        for (size_t i = 0; i < wall.devices.size(); ++i) {
            wall.SetWhiteBalance(i, "300", "400", "200");
            EXPECT_EQ(theDisplayCommandControlPellar.SetInput(wall.devices[i], InputBase(), false), 0);
            wall.devices[i]->SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        }
        AdjustmentDataStore().clear();
        adjustment = std::make_unique<CAutoAdjustment>();
        adjustment->SetSelectedDisplays(wall.devices);
        adjustment->SetProgressWindow(&wall.sink);
        adjustment->SaveTilingInfos(adjustment->GetTilingBackupA());
        adjustment->SaveTilingInfos(adjustment->GetTilingBackupB());
        wall.TakeAll();
    }
    ~RetouchWall() { AdjustmentDataStore().clear(); }

    // The page, for the wizard or the dialog that is its parent.
    CAutoAdjustRetouchPanel* MakePage(CDialogBase* parent)
    {
        auto* page = new CAutoAdjustRetouchPanel(2, adjustment.get(), parent);
        page->runWaitJob = RunDirectly;
        page->Layout().runWaitJob = RunDirectly;
        page->messageBox = [this](QWidget*, std::string_view, std::string_view text, unsigned) {
            asked.emplace_back(text);
            return answer;
        };
        return page;
    }
    // A click on the display's tile in the page's picture of the wall.
    static void Select(CAutoAdjustRetouchPanel& page, size_t index)
    {
        EXPECT_TRUE(quilvane::test::UserClick(page.Layout().Items().at(index))) << index;
        Pump();
    }

    AdjustWall wall;
    std::unique_ptr<CAutoAdjustment> adjustment;
    std::vector<std::string> asked;
    int answer = IDOK;
};

bool Enabled(CAutoAdjustRetouchPanel& page, int id) { return page.GetDlgItem(id)->isEnabled(); }

int ComboData(CAutoAdjustRetouchPanel& page)
{
    return page.GetDlgItemAs<QComboBox>(CAutoAdjustRetouchPanel::kAmountComboId)->currentData().toInt();
}

// The user picks the amount from the page's list.
void ChooseAmount(CAutoAdjustRetouchPanel& page, int amount)
{
    auto* combo = page.GetDlgItemAs<QComboBox>(CAutoAdjustRetouchPanel::kAmountComboId);
    EXPECT_TRUE(quilvane::test::UserChoose(combo, combo->findData(amount))) << amount;
    Pump();
}

// A wizard dressed as the program's with a page before the retouch page: Next on that page shows
// the retouch page as the end dialog's Retouch does in the program (both show the page after the
// run's page, asking it to prepare).
struct RetouchWizard {
    explicit RetouchWizard(RetouchWall& f)
    {
        DressAsTheProgram(wizard);
        wizard.AddPage(new StandInPage(&wizard, 1));
        page = f.MakePage(&wizard);
        wizard.AddPage(page);
        wizard.show();
        Pump();
    }
    QPushButton* Next() { return wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId); }
    // From the page before: Next.
    void GoToRetouch()
    {
        ASSERT_EQ(wizard.CurrentPage(), 0);
        EXPECT_TRUE(quilvane::test::UserClick(Next()));
        Pump();
    }
    CWizardDialog wizard;
    CAutoAdjustRetouchPanel* page;
};

}  // namespace

TEST(RetouchPanel, ButtonsAmountAndResetOnASecondGenerationWall)
{
    RetouchWall f("127.0.94.1");
    RetouchWizard w(f);
    w.GoToRetouch();
    CAutoAdjustRetouchPanel* page = w.page;
    ASSERT_EQ(w.wizard.CurrentPage(), 1);
    ASSERT_TRUE(page->isVisible());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Holds(f.wall.Take(i), "VWB:CAL1"));
    }

    // Before a tile is chosen nothing can be pressed.
    for (int id = 1362; id <= 1367; ++id) {
        EXPECT_FALSE(Enabled(*page, id));
    }
    EXPECT_FALSE(Enabled(*page, CAutoAdjustRetouchPanel::kResetId));
    EXPECT_FALSE(Enabled(*page, CAutoAdjustRetouchPanel::kAmountComboId));

    f.Select(*page, 0);
    ASSERT_EQ(page->Layout().SelectedDisplay(), f.wall.devices[0]);
    for (int id = 1362; id <= 1367; ++id) {
        EXPECT_TRUE(Enabled(*page, id));
    }
    EXPECT_FALSE(Enabled(*page, CAutoAdjustRetouchPanel::kResetId));
    EXPECT_FALSE(Enabled(*page, CAutoAdjustRetouchPanel::kAmountComboId));
    EXPECT_EQ(ComboData(*page), 3);

    // Red, then blue: the red gain goes back, blue is 6 lower (twice the amount).
    EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItemAs<QPushButton>(1362)));
    EXPECT_TRUE(Holds(f.wall.Take(0), "VWB:RGN294"));
    EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItemAs<QPushButton>(1364)));
    Frames frames = f.wall.Take(0);
    EXPECT_TRUE(Holds(frames, "VWB:RGN300"));
    EXPECT_TRUE(Holds(frames, "VWB:BGN194"));
    EXPECT_FALSE(Enabled(*page, 1364));
    EXPECT_TRUE(Enabled(*page, 1362));
    EXPECT_TRUE(Enabled(*page, CAutoAdjustRetouchPanel::kResetId));

    // Mid to High re-applies 10 lower; the same amount again sends nothing.
    ChooseAmount(*page, 5);
    EXPECT_TRUE(Holds(f.wall.Take(0), "VWB:BGN190"));
    ChooseAmount(*page, 5);
    EXPECT_TRUE(f.wall.Take(0).empty());

    EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItemAs<QPushButton>(CAutoAdjustRetouchPanel::kResetId)));
    frames = f.wall.Take(0);
    EXPECT_TRUE(Holds(frames, "VWB:BGN200"));
    EXPECT_EQ(page->PressedButton(), 0);
    EXPECT_EQ(ComboData(*page), 3);
    EXPECT_FALSE(Enabled(*page, CAutoAdjustRetouchPanel::kResetId));
    // Reset without a correction sends nothing. Its button is disabled then, so no click leads
    // here: the page's handler is asked directly.
    page->OnReset();
    EXPECT_TRUE(f.wall.Take(0).empty());

    // A display carrying red and blue at Low shows that button disabled and its amount.
    ASSERT_EQ(f.adjustment->GetDisplayRetoucher().Retouch(f.wall.devices[1], 0x010001, 1), 1);
    f.Select(*page, 1);
    EXPECT_EQ(page->PressedButton(), 1365);
    EXPECT_FALSE(Enabled(*page, 1365));
    EXPECT_EQ(ComboData(*page), 1);

    // An amount change refused at its first gain keeps the entry's amount.
    f.Select(*page, 2);
    EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItemAs<QPushButton>(1362)));
    f.wall.RefuseCommand(2, "VWB", "RGN");
    ChooseAmount(*page, 5);
    EXPECT_EQ(f.adjustment->GetDisplayRetoucher().FindEntry(f.wall.devices[2])->amount, 3);
    f.Select(*page, 0);
    f.Select(*page, 2);
    EXPECT_EQ(ComboData(*page), 3);
    EXPECT_EQ(page->PressedButton(), 1362);
}

TEST(RetouchPanel, WizardPathPreparesFinishesAndGoesBack)
{
    RetouchWall f("127.0.94.11", 2);
    RetouchWizard w(f);
    CWizardDialog& wizard = w.wizard;
    CAutoAdjustRetouchPanel* page = w.page;

    // A failed preparation goes back to the page before and shows the end-of-run dialog again.
    f.wall.Refuse(1);
    w.GoToRetouch();
    EXPECT_EQ(wizard.CurrentPage(), 0);
    EXPECT_FALSE(page->isVisible());
    ASSERT_FALSE(f.wall.sink.posted.empty());
    EXPECT_EQ(f.wall.sink.posted.back(), (RecordingSink::Posted{WM_AUTOADJUST_STATUS, 1, 0}));
    f.wall.Refuse(1, SimFaultKind::None);
    f.wall.sink.posted.clear();

    w.GoToRetouch();
    ASSERT_EQ(wizard.CurrentPage(), 1);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId)->text(), QStringLiteral("Finish"));
    EXPECT_FALSE(wizard.GetDlgItem(CWizardDialog::kBackId)->isVisible());

    // Finish, then Cancel: the page stays.
    f.answer = IDCANCEL;
    EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId)));
    Pump();
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(f.asked, (std::vector<std::string>{"AutoAdjust.Retouch.FinishMessage"}));
    // Closing the wizard on this page asks the same question. The page shows no Cancel; the
    // window manager's close box posts this request, and a test has no window manager to press.
    wizard.close();
    PostAppMessage(&wizard, WM_CLOSE);
    Pump();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(f.asked.size(), 2u);

    // OK without corrections: nothing stored, the retouch display ends, back to the page before.
    f.answer = IDOK;
    f.wall.TakeAll();
    EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId)));
    Pump();
    EXPECT_TRUE(AdjustmentDataStore().empty());
    EXPECT_TRUE(Holds(f.wall.Take(0), "VWB:CAL0"));
    EXPECT_EQ(wizard.CurrentPage(), 0);
    EXPECT_EQ(f.wall.sink.posted.back(), (RecordingSink::Posted{WM_AUTOADJUST_STATUS, 1, 0}));

    // With a correction it is stored and stays on the display.
    w.GoToRetouch();
    f.Select(*page, 0);
    EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItemAs<QPushButton>(1363)));
    ASSERT_TRUE(Holds(f.wall.Take(0), "VWB:GGN394"));
    EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId)));
    Pump();
    EXPECT_EQ(AdjustmentDataStore().count(f.wall.devices[0]), 1u);
    EXPECT_EQ(f.adjustment->GetDisplayRetoucher().FindEntry(f.wall.devices[0]), nullptr);
    EXPECT_FALSE(Holds(f.wall.Take(0), "VWB:GGN400"));
}

TEST(RetouchPanel, FirstGenerationRedGainTwoGoesToZeroAtHighAndResetGivesItBack)
{
    AdjustWall wall(1, 1, "127.0.94.31");
    CDisplayDevice* display = wall.devices[0];
    display->SelectInput(4);
    display->SelectPictureMode(4);
    display->SetColorTemperature(2);
    display->SetGainR(2);
    display->SetGainG(150);
    display->SetGainB(100);
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    CWizardDialog wizard;
    DressAsTheProgram(wizard);
    wizard.AddPage(new StandInPage(&wizard, 1));
    auto* page = new CAutoAdjustRetouchPanel(2, &adjustment, &wizard);
    page->runWaitJob = RunDirectly;
    page->Layout().runWaitJob = RunDirectly;
    wizard.AddPage(page);
    wizard.show();
    EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItem(CWizardDialog::kNextId)));
    Pump();
    ASSERT_EQ(wizard.CurrentPage(), 1);
    RetouchWall::Select(*page, 0);
    ASSERT_EQ(page->Layout().SelectedDisplay(), display);

    // Red at Mid, then High: the gain of 2 stops at 0.
    EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItemAs<QPushButton>(1362)));
    ChooseAmount(*page, 5);
    EXPECT_EQ(page->Amount(), 5);
    EXPECT_EQ(display->GetGainR(), 0);
    EXPECT_EQ(display->GetGainG(), 150);
    EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItemAs<QPushButton>(CAutoAdjustRetouchPanel::kResetId)));
    EXPECT_EQ(display->GetGainR(), 2);
    EXPECT_EQ(page->PressedButton(), 0);
}
