// The wizard frame with test pages: button placement by flags, consent to every move, skipped
// pages, closing from the first and the last page, jumps, notifications and step labels.

#include "view/common/appmessage.h"
#include "view/common/wizardsteplabel.h"
#include "tests/view/common/userinput.h"
#include "view/autoadjust/wizarddialog.h"
#include "view/autoadjust/wizardpanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a wizard dialog through simulated clicks and page requests and checks what is left on
// screen. Wizard builds the frame, adding the step labels and then the pages, and shows it; a
// TestPage answers each consent question from its switches and logs the message. A typical test
// flips a switch, clicks or requests a page, calls Pump where the effect may still be queued, then
// compares visibility, current page and logged messages. Pages are indexed in the order of the
// pairs given to Wizard, while the first number of a pair is the step, which several pages may
// share. The anchor test stands apart and checks plain rectangle arithmetic.
class TestPage : public CWizardPanel {
public:
    TestPage(int step, int flags, CDialogBase* parent = nullptr) : CWizardPanel(step, 900, parent)
    {
        // The flags are set before the wizard receives the page through AddPage, so the first page
        // already has its button layout when the dialog is shown.
        SetButtonFlags(flags);
        new QLabel(QStringLiteral("page of step %1").arg(step), this);
    }
    int GetDialogId() const override { return 900; }

    bool allowNext = true;
    bool allowBack = true;
    bool allowClose = true;
    bool allowEnter = true;
    // Messages in order of arrival, refused ones included, so back() names the question that
    // stopped the last action. It is not cleared between actions, and back() needs at least one
    // entry.
    std::vector<uint32_t> asked;

    void OnWizardNext(bool& consent) override { Ask(WM_WIZARD_NEXT, allowNext, consent); }
    void OnWizardBack(bool& consent) override { Ask(WM_WIZARD_BACK, allowBack, consent); }
    void OnWizardClose(bool& consent) override { Ask(WM_WIZARD_CLOSE, allowClose, consent); }
    void OnWizardEnter(bool& consent) override { Ask(WM_WIZARD_ENTER, allowEnter, consent); }

private:
    // Logs first, then answers. Consent is only ever lowered to false; an allowing page leaves the
    // caller's value as it came, so the caller has to start from true.
    void Ask(uint32_t message, bool allow, bool& consent)
    {
        asked.push_back(message);
        if (!allow) {
            consent = false;
        }
    }
};

// A shown dialog with its pages. The step labels are added before the pages, and the caption is
// set before show(). Switches changed by a test afterwards affect only questions asked from then
// on, since the first page has been entered by the time the constructor returns.
struct Wizard {
    CWizardDialog dialog;
    std::vector<TestPage*> pages;

    Wizard(const std::vector<std::pair<int, int>>& stepsAndFlags, int labels = 3)
    {
        for (int i = 0; i < labels; ++i) {
            dialog.AddStepLabel(QStringLiteral("Step %1").arg(i + 1));
        }
        for (const auto& [step, flags] : stepsAndFlags) {
            // The dialog is the page's parent; the vector keeps plain pointers for the tests to
            // reach the pages and never deletes them.
            auto* page = new TestPage(step, flags, &dialog);
            pages.push_back(page);
            dialog.AddPage(page);
        }
        dialog.caption = QStringLiteral("Test wizard");
        dialog.show();
    }
    QPushButton* Button(int id) const { return dialog.GetDlgItemAs<QPushButton>(id); }
    QString Message() const { return dialog.GetDlgItemAs<QLabel>(CWizardDialog::kMessageId)->text(); }
    // Delivers queued events without running an event loop. The second pass picks up anything that
    // handlers of the first pass left posted. Tests call it also where nothing should happen, so
    // that a close still in the queue would show.
    void Pump() const
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
    // Qt reports a child as visible only while its parents are visible too, so a closed dialog
    // also counts 0. Tests that expect 0 therefore check first that the dialog itself is still
    // open.
    int VisiblePages() const
    {
        int count = 0;
        for (TestPage* page : pages) {
            count += page->isVisible() ? 1 : 0;
        }
        return count;
    }
};

}  // namespace

TEST(WizardDialog, ButtonFlagsPlaceAndShowTheButtons)
{
    Wizard wizard({{0, 0x64}, {0, 0x121}, {0, 0x109}});
    CWizardDialog& dialog = wizard.dialog;
    QPushButton* next = wizard.Button(CWizardDialog::kNextId);
    QPushButton* back = wizard.Button(CWizardDialog::kBackId);
    QPushButton* cancel = wizard.Button(CWizardDialog::kCancelId);
    ASSERT_TRUE(next && back && cancel);
    // Slot 0 is the rightmost position, slot 2 the leftmost.
    EXPECT_GT(dialog.ButtonSlot(0).x(), dialog.ButtonSlot(1).x());
    EXPECT_GT(dialog.ButtonSlot(1).x(), dialog.ButtonSlot(2).x());

    // 0x64: Cancel alone, in the rightmost slot.
    EXPECT_FALSE(next->isVisible());
    EXPECT_FALSE(back->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->geometry(), dialog.ButtonSlot(0));

    // Page 0 shows no Next: only a page's own request leads on, which is this call of the wizard.
    dialog.OnJumpToPage(1);  // 0x121: Next alone
    EXPECT_TRUE(next->isVisible());
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(cancel->isVisible());

    EXPECT_TRUE(quilvane::test::UserClick(next));  // 0x109: Next and Back, Back in the middle
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(back->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(back->geometry(), dialog.ButtonSlot(1));
    EXPECT_EQ(next->geometry(), dialog.ButtonSlot(0));
    // After a jump and a click, both earlier pages must be hidden; a page left showing under the
    // new one would make this 2.
    EXPECT_EQ(wizard.VisiblePages(), 1);

    // The step-label row ends 10 pixels from the right edge with three labels.
    CWizardStepLabel* last = dialog.StepLabel(2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(dialog.width() - (last->x() + last->width()), 10);
    EXPECT_EQ(last->y(), 10);
    EXPECT_EQ(last->height(), 38);
    // The page area starts at 60, which is 12 below the labels (10 + 38 = 48), and 115 - 60 = 55
    // pixels stay free under it for the buttons. Page 0 is hidden by now but still has this
    // geometry.
    EXPECT_EQ(wizard.pages[0]->geometry(), QRect(10, 60, dialog.width() - 20, dialog.height() - 115));
}

TEST(WizardDialog, RefusedEnterSkipsToTheNextPageWithItsButtonsMessageAndStep)
{
    Wizard wizard({{0, 0x109}, {1, 0x109}, {2, 0x64}});
    // Set after the dialog is shown but before page 1 is first asked, so the refusal meets the
    // click on Next.
    wizard.pages[1]->allowEnter = false;
    wizard.pages[2]->SetWizardMessage(QStringLiteral("third"));
    EXPECT_EQ(wizard.dialog.StepLabel(0)->active, 1);

    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kNextId)));
    EXPECT_EQ(wizard.dialog.CurrentPage(), 2);
    EXPECT_FALSE(wizard.pages[1]->isVisible());
    EXPECT_TRUE(wizard.pages[2]->isVisible());
    EXPECT_EQ(wizard.Message(), QStringLiteral("third"));
    EXPECT_TRUE(wizard.Button(CWizardDialog::kCancelId)->isVisible());
    EXPECT_FALSE(wizard.Button(CWizardDialog::kNextId)->isVisible());
    EXPECT_EQ(wizard.dialog.StepLabel(0)->active, 0);
    EXPECT_EQ(wizard.dialog.StepLabel(1)->active, 0);
    EXPECT_EQ(wizard.dialog.StepLabel(2)->active, 1);
}

TEST(WizardDialog, BackOnTheFirstPageClosesOnlyWithTheCloseConsent)
{
    Wizard wizard({{0, 0x109}, {0, 0x109}});
    // Back stays enabled on the first page because it is a way out of the wizard there.
    EXPECT_TRUE(wizard.Button(CWizardDialog::kBackId)->isEnabled());

    wizard.pages[0]->allowBack = false;
    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kBackId)));
    wizard.Pump();
    EXPECT_TRUE(wizard.dialog.isVisible());
    // The last question is the one about Back, so a refusal ends the action before the close
    // consent is asked for.
    EXPECT_EQ(wizard.pages[0]->asked.back(), WM_WIZARD_BACK);

    wizard.pages[0]->allowBack = true;
    // Now Back is granted and the second question refuses. The page stays visible here, unlike
    // after a refused close from the last page.
    wizard.pages[0]->allowClose = false;
    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kBackId)));
    wizard.Pump();
    EXPECT_TRUE(wizard.dialog.isVisible());
    EXPECT_TRUE(wizard.pages[0]->isVisible());
    EXPECT_EQ(wizard.pages[0]->asked.back(), WM_WIZARD_CLOSE);

    wizard.pages[0]->allowClose = true;
    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kBackId)));
    wizard.Pump();
    EXPECT_FALSE(wizard.dialog.isVisible());
    EXPECT_EQ(wizard.dialog.result(), IDCANCEL);
}

TEST(WizardDialog, NextOnTheLastPageClosesAndARefusalLeavesNoPageShown)
{
    Wizard wizard({{0, 0x109}, {1, 0x121}});
    // The first click moves to page 1, whose close consent is refused; the second click is a Next
    // with no page after it and so becomes a close.
    wizard.pages[1]->allowClose = false;
    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kNextId)));
    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kNextId)));
    wizard.Pump();
    EXPECT_TRUE(wizard.dialog.isVisible());
    // The dialog stays open but the last page has already been hidden, and the refusal does not
    // bring it back.
    EXPECT_EQ(wizard.VisiblePages(), 0);
    EXPECT_EQ(wizard.pages[1]->asked.back(), WM_WIZARD_CLOSE);

    // A refused Next changes nothing.
    Wizard refusing({{0, 0x109}, {1, 0x109}});
    refusing.pages[0]->allowNext = false;
    EXPECT_TRUE(quilvane::test::UserClick(refusing.Button(CWizardDialog::kNextId)));
    EXPECT_EQ(refusing.dialog.CurrentPage(), 0);
    EXPECT_TRUE(refusing.pages[0]->isVisible());
    // Page 1 was not even asked to be entered: the current page's consent comes before any
    // question to the next one.
    EXPECT_TRUE(refusing.pages[1]->asked.empty());
}

TEST(WizardDialog, JumpsGoWithoutConsentAndOutOfRangeCloses)
{
    Wizard wizard({{0, 0x109}, {1, 0x109}, {2, 0x109}});
    wizard.pages[0]->RequestPage(2);
    wizard.Pump();
    EXPECT_EQ(wizard.dialog.CurrentPage(), 2);
    EXPECT_FALSE(wizard.pages[0]->isVisible());
    // The single entry dates from showing the first page. A jump that asked for consent would have
    // added WM_WIZARD_NEXT behind it.
    EXPECT_EQ(wizard.pages[0]->asked, (std::vector<uint32_t>{WM_WIZARD_ENTER}));

    // A jump past the end closes with the current page's consent.
    wizard.pages[2]->RequestPage(3);
    wizard.Pump();
    EXPECT_FALSE(wizard.dialog.isVisible());
    EXPECT_EQ(wizard.pages[2]->asked.back(), WM_WIZARD_CLOSE);

    Wizard below({{0, 0x109}});
    // Index -1 lies below the range and is treated as a close, like 3 in a wizard of three pages.
    // With the consent refused, the frame stays open without a page.
    below.pages[0]->allowClose = false;
    below.pages[0]->RequestPage(-1);
    below.Pump();
    EXPECT_TRUE(below.dialog.isVisible());
    EXPECT_EQ(below.VisiblePages(), 0);
}

TEST(WizardDialog, NotificationsTextsAndStepLabels)
{
    Wizard wizard({{0, 0x109}, {0, 0x109}, {1, 0x109}});
    // A hidden page's message still reaches the label; the same message twice notifies once.
    wizard.pages[2]->SetWizardMessage(QStringLiteral("from hidden"));
    EXPECT_EQ(wizard.Message(), QStringLiteral("from hidden"));
    // Clears the label behind the page's back, so that a second notification would be seen: the
    // text would return. The label staying empty proves that none came.
    wizard.dialog.GetDlgItemAs<QLabel>(CWizardDialog::kMessageId)->setText(QString());
    wizard.pages[2]->SetWizardMessage(QStringLiteral("from hidden"));
    EXPECT_EQ(wizard.Message(), QString());
    // A change of case alone counts as a new message.
    wizard.pages[2]->SetWizardMessage(QStringLiteral("From hidden"));
    EXPECT_EQ(wizard.Message(), QStringLiteral("From hidden"));

    wizard.pages[0]->SetNextActive(false);
    EXPECT_FALSE(wizard.Button(CWizardDialog::kNextId)->isEnabled());
    // Next has to be enabled again, or the clicks further down would not get through.
    wizard.pages[0]->SetNextActive(true);

    // A Next text stays for later pages. Button texts and the close box are set by pages through
    // the wizard's interface, not by a user: the calls are the pages'.
    wizard.dialog.OnSetButtonText(1, QStringLiteral("Go"));
    // 7 names no button, so the call must pass without effect; the Next text is checked after the
    // following click.
    wizard.dialog.OnSetButtonText(7, QStringLiteral("ignored"));
    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kNextId)));
    EXPECT_EQ(wizard.Button(CWizardDialog::kNextId)->text(), QStringLiteral("Go"));
    // Pages of one step keep its label active.
    EXPECT_EQ(wizard.dialog.CurrentStep(), 0);
    EXPECT_EQ(wizard.dialog.StepLabel(0)->active, 1);
    // Leads from the second page of step 0 to the only page of step 1, so this move changes the
    // active label while the previous one did not.
    EXPECT_TRUE(quilvane::test::UserClick(wizard.Button(CWizardDialog::kNextId)));
    EXPECT_EQ(wizard.Button(CWizardDialog::kNextId)->text(), QStringLiteral("Go"));
    EXPECT_EQ(wizard.dialog.StepLabel(0)->active, 0);
    EXPECT_EQ(wizard.dialog.StepLabel(1)->active, 1);

    wizard.dialog.OnEnableClose(false);
    EXPECT_FALSE(wizard.dialog.CloseEnabled());
    EXPECT_FALSE(wizard.dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // The same switch as OnEnableClose, this time as a posted message with 1 for on; it takes
    // effect only when Pump delivers it.
    PostAppMessage(&wizard.dialog, WM_WIZARD_ENABLECLOSE, 1, 0);
    wizard.Pump();
    EXPECT_TRUE(wizard.dialog.CloseEnabled());
    EXPECT_TRUE(wizard.dialog.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(WizardDialog, AnchorsFollowTheSizeChange)
{
    const QRect reference(0, 0, 200, 100);
    const QRect client(0, 0, 400, 200);
    // Both ratios are 2. The right gap is 200 - 70 = 130 and the bottom gap 100 - 30 = 70.
    // Stretching gives widths of 400 - 130 - 20 = 250 and heights of 200 - 70 - 10 = 120; moving
    // gives x = 400 - 130 - 50 = 220. For 89, x and width double to 40 and 100, and y is 200 - 70
    // - 20 = 110.
    const QRect control(20, 10, 50, 20);
    // Left and right: stretches, keeping the right gap.
    EXPECT_EQ(WizardAnchorRect(control, 0x03, reference, client), QRect(20, 10, 250, 20));
    // Right alone: keeps its width and moves.
    EXPECT_EQ(WizardAnchorRect(control, 0x02, reference, client), QRect(220, 10, 50, 20));
    // Top and bottom: stretches, bottom gap kept unscaled.
    EXPECT_EQ(WizardAnchorRect(control, 0x0C, reference, client), QRect(20, 10, 50, 120));
    // Bottom alone with everything scaled horizontally (89: left, bottom, x and width scaled).
    EXPECT_EQ(WizardAnchorRect(control, 89, reference, client), QRect(40, 110, 100, 20));
    // No reference: ratios of 1.
    EXPECT_EQ(WizardAnchorRect(control, 0x70, QRect(), client), control);
}

TEST(WizardDialog, ScreenshotOfTwoTestPages)
{
    Wizard wizard({{0, 0x109}, {1, 0x109}}, 2);
    wizard.pages[0]->SetWizardMessage(QStringLiteral("Choose the displays to adjust."));
    // Lets pending layout and paint work finish before the grab. The picture goes to the directory
    // above the test program, and save() returns false if it cannot be written there.
    QCoreApplication::processEvents();
    const QString path = QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("wizard-two-pages.png");
    EXPECT_TRUE(wizard.dialog.grab().save(path));
}
