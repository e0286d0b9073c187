// The notice page's question to the displays, entered and left as a user does (Next, Back, the
// wait's Cancel) against simulated displays on loopback: the displays are asked side by side,
// once per run of the wizard, a cancelled question puts every display back, and a display that
// refuses to go back is named with what it was left in.

#include "control/commandsendmgr.h"
#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/common/userinput.h"
#include "view/autoadjust/autoadjustnotify.h"
#include "view/autoadjust/wizarddialog.h"
#include "view/common/waitdialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A stand-in page, then the notice: Next enters the notice as from the camera set-up page.
struct NoticeWizard {
    explicit NoticeWizard(CAutoAdjustment& adjustment)
    {
        DressAsTheProgram(wizard);
        wizard.AddPage(new StandInPage(&wizard));
        notice = new CAutoAdjustNotify(2, &adjustment, &wizard);
        wizard.AddPage(notice);
        wizard.show();
        PumpEvents();
    }
    void Click(int id)
    {
        auto* button = wizard.GetDlgItemAs<QPushButton>(id);
        ASSERT_TRUE(button->isEnabled()) << "page " << wizard.CurrentPage();
        EXPECT_TRUE(quilvane::test::UserClick(button));
        PumpEvents();
    }
    QString PictureMode() const { return notice->GetDlgItemAs<QLabel>(CAutoAdjustNotify::kPictureModeId)->text(); }

    CWizardDialog wizard;
    CAutoAdjustNotify* notice;
};

// A wall of type 4 with every display at CINEMA, the mode the notice's question switches away
// from (to STANDARD), and an adjustment of all its displays without a target display.
struct CinemaWall {
    CinemaWall(size_t count, const std::string& firstAddress) : wall(4, static_cast<int>(count), firstAddress)
    {
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(wall.Ask(i, "VPC:MENCNM"), "VPC:MENCNM");
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.SetTargetDefaults(nullptr);
    }
    AdjustWall wall;
    CAutoAdjustment adjustment;
};

// Holds every display's colour-temperature query (the question proper, asked while the display
// shows the adjustment mode) unanswered on the display's own thread until released, counting
// the displays that wait at once.
class HeldQuestions {
public:
    void Hold(CSimDisplay& display)
    {
        const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("QPC");
        display.SetTextHandler("QPC", [state = m_state, answer](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter == "TMP") {
                std::unique_lock lock(state->lock);
                state->most = std::max(state->most, ++state->waiting);
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
                --state->waiting;
            }
            return answer(s, r);
        });
    }
    // Any thread: true once count displays wait at once; false when they did not within the
    // limit (a question that runs display after display never gets there).
    bool WaitForWaiting(int count, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_state->lock);
        return m_state->changed.wait_for(lock, limit, [&] { return m_state->waiting >= count; });
    }
    // The most displays that waited at once.
    int Most() const
    {
        const std::lock_guard lock(m_state->lock);
        return m_state->most;
    }
    void Release()
    {
        const std::lock_guard lock(m_state->lock);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    ~HeldQuestions() { Release(); }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int waiting = 0;
        int most = 0;
        bool released = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

int CountWith(const Frames& frames, const std::string& text)
{
    return static_cast<int>(std::count_if(frames.begin(), frames.end(),
                                          [&](const std::string& frame) { return frame.find(text) != std::string::npos; }));
}

}  // namespace

// A wall of 25 at CINEMA: the question's colour-temperature queries wait at every display at
// once, not one after another. A wall larger than the connections the program keeps open at once
// waits at that many, and the others are asked as connections come free. Once answered, every
// display shows CINEMA again and the notice tells what the end does.
TEST(AutoAdjustNotifyQuestion, TheDisplaysAreAskedSideBySide)
{
    constexpr int kBound = CCommandSendMgr::kMaxConnectionsAtOnce;
    static_assert(kBound >= 25, "a wall of 25 is asked all at once");
    const struct {
        int count;
        const char* firstAddress;
    } walls[] = {{25, "127.0.34.1"}, {kBound + 5, "127.0.207.101"}};
    for (const auto& w : walls) {
        SCOPED_TRACE(w.count);
        const auto count = static_cast<size_t>(w.count);
        CinemaWall cinema(count, w.firstAddress);
        AdjustWall& wall = cinema.wall;
        HeldQuestions held;
        for (size_t i = 0; i < count; ++i)
            held.Hold(wall.Display(i));
        NoticeWizard notice(cinema.adjustment);

        const int atOnce = std::min(w.count, kBound);
        bool allWaited = false;
        std::thread releaser([&] {
            allWaited = held.WaitForWaiting(atOnce);
            // Only a broken bound lets one more display in; it is given a moment to show up.
            if (allWaited && w.count > kBound)
                held.WaitForWaiting(kBound + 1, std::chrono::seconds(1));
            held.Release();
        });
        notice.Click(CWizardDialog::kNextId);
        releaser.join();
        EXPECT_TRUE(allWaited) << "displays asked at once: at most " << held.Most();
        EXPECT_EQ(held.Most(), atOnce);
        EXPECT_EQ(notice.wizard.CurrentPage(), 1);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(wall.Ask(i, "QPC:MEN"), "CNM") << i;
            EXPECT_EQ(CountWith(wall.Take(i), "QPC:TMP"), 1) << i;
        }
        EXPECT_EQ(notice.PictureMode(),
                  "changes to STANDARD after the backlight, colour temperature and gamma of CINEMA "
                  "are reset to factory values; its other values are kept");
    }
}

// Cancel while the displays wait to answer, each switched to STANDARD for the question: the
// wizard returns to the page before and every display shows CINEMA again, asked over its own
// protocol; displays that showed STANDARD already stay there. Next then asks again.
TEST(AutoAdjustNotifyQuestion, CancelReturnsToThePageBeforeWithEveryDisplayAsItWas)
{
    constexpr size_t kCount = 4;
    CinemaWall cinema(kCount, "127.0.34.41");
    AdjustWall& wall = cinema.wall;
    ASSERT_EQ(wall.Ask(3, "VPC:MENSTD"), "VPC:MENSTD");
    HeldQuestions held;
    for (size_t i = 0; i < kCount; ++i)
        held.Hold(wall.Display(i));
    NoticeWizard notice(cinema.adjustment);

    // The three displays at CINEMA wait with STANDARD shown; Cancel then, and the answers come
    // only once the cancel has been taken (its button greys while it is).
    QPointer<QPushButton> cancel;
    bool clicked = false;
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (cancel != nullptr && !cancel->isEnabled())
            held.Release();
    });
    release.start(5);
    const WhenModalShown whenShown([] { return qobject_cast<CWaitDialog*>(QApplication::activeModalWidget()); },
                                   [&](QWidget* dialog) {
                                       // Asked only once the switch to STANDARD took.
                                       EXPECT_TRUE(held.WaitForWaiting(3));
                                       cancel = dialog->findChild<QPushButton*>();
                                       ASSERT_NE(cancel, nullptr);
                                       clicked = quilvane::test::UserClick(cancel);
                                   });
    notice.Click(CWizardDialog::kNextId);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(PumpUntil([&] { return notice.wizard.CurrentPage() == 0; }));
    EXPECT_TRUE(notice.wizard.Page(0)->isVisible());
    EXPECT_FALSE(notice.notice->isVisible());
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(wall.Ask(i, "QPC:MEN"), i < 3 ? "CNM" : "STD") << i;

    // The cancelled question is asked again.
    wall.TakeAll();
    notice.Click(CWizardDialog::kNextId);
    EXPECT_EQ(notice.wizard.CurrentPage(), 1);
    for (size_t i = 0; i < kCount; ++i) {
        const Frames frames = wall.Take(i);
        EXPECT_FALSE(frames.empty()) << i;
        EXPECT_EQ(CountWith(frames, "QPC:TMP"), i < 3 ? 1 : 0) << i;
        EXPECT_EQ(wall.Ask(i, "QPC:MEN"), i < 3 ? "CNM" : "STD") << i;
    }
}

// Back, then Next, asks nothing again; the displays chosen in another order, or others, are
// asked again, and so is the same choice with another target display.
TEST(AutoAdjustNotifyQuestion, AskedOncePerWizardUnlessTheChoiceChanged)
{
    constexpr size_t kCount = 3;
    CinemaWall cinema(kCount, "127.0.34.61");
    AdjustWall& wall = cinema.wall;
    CAutoAdjustment& adjustment = cinema.adjustment;
    NoticeWizard notice(adjustment);
    wall.TakeAll();
    notice.Click(CWizardDialog::kNextId);
    ASSERT_EQ(notice.wizard.CurrentPage(), 1);
    const QString said = notice.PictureMode();
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(CountWith(wall.Take(i), "QPC:TMP"), 1) << i;

    const std::vector<CDisplayDevice*> reversed(wall.devices.rbegin(), wall.devices.rend());
    const struct {
        const char* name;
        std::vector<CDisplayDevice*> chosen;
        CDisplayDevice* target;
        std::vector<int> asked;  // per display
    } steps[] = {
        {"Back, Next", wall.devices, nullptr, {0, 0, 0}},
        {"Back, Next again", wall.devices, nullptr, {0, 0, 0}},
        {"the same in another order", reversed, nullptr, {1, 1, 1}},
        {"Back, Next after that", reversed, nullptr, {0, 0, 0}},
        {"two of them", {wall.devices[0], wall.devices[2]}, nullptr, {1, 0, 1}},
        {"the same two with a target display", {wall.devices[0], wall.devices[2]}, wall.devices[0], {1, 0, 1}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        notice.Click(CWizardDialog::kBackId);
        ASSERT_EQ(notice.wizard.CurrentPage(), 0);
        adjustment.SetSelectedDisplays(step.chosen);
        adjustment.SetTargetDisplay(step.target);
        notice.Click(CWizardDialog::kNextId);
        ASSERT_EQ(notice.wizard.CurrentPage(), 1);
        for (size_t i = 0; i < kCount; ++i) {
            const Frames frames = wall.Take(i);
            EXPECT_EQ(CountWith(frames, "QPC:TMP"), step.asked[i]) << i;
            if (step.asked[i] == 0) {
                EXPECT_TRUE(frames.empty()) << i << ": " << frames.front();
            }
            EXPECT_EQ(wall.Ask(i, "QPC:MEN"), "CNM") << i;
        }
        EXPECT_EQ(notice.PictureMode(), said);
    }
}

// Each step of the question refused alone by one display of two, both at CINEMA: a display that
// refuses the switch back stays at STANDARD and is named with what it was left in, in a save's
// words; the others go back or never left, and the notice says it does not know them. The healthy
// display beside it is told as always.
TEST(AutoAdjustNotifyQuestion, ADisplayThatRefusesToGoBackIsNamedWithWhatItWasLeftIn)
{
    const QString changes = "changes to STANDARD after the backlight, colour temperature and gamma of CINEMA are reset "
                            "to factory values; its other values are kept";
    const QString stays = "stays STANDARD: gamma and colour temperature reset to factory values, backlight and white "
                          "balance adjusted, other values kept";
    const QString notKnown = "not known: a display did not answer";
    const struct {
        const char* name;
        const char* command;
        const char* refused;  // the parameter's start
        const char* shownAfter;
        bool namedLeft;
        const char* temperature;  // the colour temperature row
    } cases[] = {
        {"the switch to STANDARD", "VPC", "MENSTD", "CNM", false,
         "6500K, not known (factory white balance replaced by the adjustment; User1 is overwritten too)"},
        {"the colour-temperature query", "QPC", "TMP", "CNM", false,
         "6500K, not known (factory white balance replaced by the adjustment; User1 is overwritten too)"},
        {"the switch back to CINEMA", "VPC", "MENCNM", "STD", true,
         "6500K, 9300K (factory white balance replaced by the adjustment; User1 is overwritten too)"},
    };
    int address = 81;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CinemaWall cinema(2, "127.0.34." + std::to_string(address));
        address += 2;
        AdjustWall& wall = cinema.wall;
        wall.RefuseCommand(1, c.command, c.refused);
        NoticeWizard notice(cinema.adjustment);
        notice.Click(CWizardDialog::kNextId);
        ASSERT_EQ(notice.wizard.CurrentPage(), 1);
        EXPECT_EQ(wall.Ask(0, "QPC:MEN"), "CNM");
        EXPECT_EQ(wall.Ask(1, "QPC:MEN"), c.shownAfter);
        const QString left = QString::fromStdString(CAutoAdjustment::FormatDisplayLabel(*wall.devices[1])) +
                             ": Refused to be switched back after the read and was left with: PictureMode=STANDARD "
                             "(HDMI)";
        EXPECT_EQ(notice.PictureMode(), c.namedLeft ? changes + "; " + stays + "; " + left : changes + "; " + notKnown);
        EXPECT_EQ(notice.notice->GetDlgItemAs<QLabel>(1376)->text().toStdString(), c.temperature);
        // Shown whole, not cut at the field's edge.
        const QLabel* field = notice.notice->GetDlgItemAs<QLabel>(CAutoAdjustNotify::kPictureModeId);
        EXPECT_LE(field->heightForWidth(field->width()), field->height()) << field->text().toStdString();
        EXPECT_LE(field->geometry().bottom(), notice.notice->height());
        if (c.namedLeft) {
            EXPECT_TRUE(SaveScreenshot(notice.wizard, "autoadjust-notify-leftswitched.png"));
        }
    }
}

// Not a test: how long the notice takes to show with every reply 50 ms late, on walls of 1, 4, 16
// and 25 displays at CINEMA (25: the connections the program opens at once; run with
// --gtest_also_run_disabled_tests).
TEST(AutoAdjustNotifyQuestion, DISABLED_MeasureTheQuestionWithRepliesHeld50ms)
{
    int address = 101;
    for (const int count : {1, 4, 16, 25}) {
        CinemaWall cinema(static_cast<size_t>(count), "127.0.35." + std::to_string(address));
        address += count;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            SimFault slow;
            slow.kind = SimFaultKind::Slow;
            slow.delayMs = 50;
            cinema.wall.Display(i).SetFault(slow);
        }
        NoticeWizard notice(cinema.adjustment);
        const auto start = std::chrono::steady_clock::now();
        notice.Click(CWizardDialog::kNextId);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("notice shown after %.2f s on %d display(s)\n", seconds, count);
        EXPECT_EQ(notice.wizard.CurrentPage(), 1);
    }
}
