#include "app/appglobals.h"
#include "app/monitortable.h"
#include "tests/view/common/qtenvironment.h"
#include "tests/view/common/userinput.h"
#include "view/common/aboutdlg.h"
#include "view/common/editex.h"
#include "view/common/finishdialog.h"
#include "view/common/messagebox.h"
#include "view/common/messageboxbykey.h"
#include "view/common/progressdialog.h"
#include "view/common/renamedialog.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <future>

namespace {

QString LabelText(const CDialogBase& dialog, int id)
{
    auto* label = dialog.GetDlgItemAs<QLabel>(id);
    return label ? label->text() : QString();
}

// Counts the moves the window system reports to a window.
class SpontaneousMoves : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Move && event->spontaneous() ? 1 : 0;
        return false;
    }
};

// Runs action on the user-interface thread once the modal loop has started.
void WhenModal(std::function<void()> action)
{
    QTimer::singleShot(0, std::move(action));
}

}  // namespace

TEST(WaitDialog, RunsItsJobClosesItselfAndRunsTheCancelJob)
{
    CWaitDialog dialog;
    int cancelCalls = 0;
    dialog.job = [](int argument) { return argument * 2; };
    dialog.jobArgument = 21;
    dialog.cancelJob = [&](int argument) {
        cancelCalls += 1;
        EXPECT_EQ(argument, 5);
    };
    dialog.cancelArgument = 5;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.Result(), 42);
    EXPECT_TRUE(dialog.IsDone());
    EXPECT_EQ(cancelCalls, 1);

    // A second show runs no second job.
    dialog.jobArgument = 50;
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Result(), 42);
    dialog.hide();
}

TEST(WaitDialog, ShowsTheCreatorsTitleAndMessageElseTheTableTexts)
{
    CWaitDialog own;
    own.title = "Reading";
    own.message = "Reading display 3";
    own.InitDialog();
    EXPECT_EQ(own.windowTitle(), "Reading");
    EXPECT_EQ(LabelText(own, CWaitDialog::kMessageLabelId), "Reading display 3");

    CWaitDialog plain;
    plain.InitDialog();
    EXPECT_EQ(plain.windowTitle(), UiTextByKey("Wait.Title"));
    EXPECT_FALSE(plain.windowTitle().isEmpty());
    EXPECT_EQ(LabelText(plain, CWaitDialog::kMessageLabelId), UiTextByKey("Wait.WaitMessage"));
}

TEST(WaitDialog, WithoutCancelNeitherEscNorCloseEndsItWhileTheJobRuns)
{
    CWaitDialog dialog;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dialog.job = [released](int) {
        released.wait();
        return 1;
    };
    bool stillOpen = false;
    bool cancelHidden = false;
    WhenModal([&] {
        cancelHidden = dialog.GetDlgItem(IDCANCEL)->isHidden();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
        dialog.close();
        QCoreApplication::processEvents();
        stillOpen = dialog.isVisible();
        release.set_value();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelHidden);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialog.Result(), 1);
}

TEST(WaitDialog, CancelSignalsTheJobAndServesItsMessagesWhileWaiting)
{
    CWaitDialog dialog;
    std::atomic<bool> stop{false};
    std::promise<void> started;
    std::future<void> startedFuture = started.get_future();
    dialog.cancellable = 1;
    dialog.job = [&](int) {
        started.set_value();
        while (!stop) {
            std::this_thread::yield();
        }
        // Reports once more after the cancel: the waiting user interface must still serve it.
        dialog.SendSetMessage("stopping");
        return -1;
    };
    dialog.cancelJob = [&](int) { stop = true; };
    WhenModal([&] {
        startedFuture.wait();
        auto* cancel = dialog.GetDlgItemAs<QPushButton>(IDCANCEL);
        ASSERT_TRUE(cancel && !cancel->isHidden());
        cancel->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.Result(), -1);
    EXPECT_EQ(LabelText(dialog, CWaitDialog::kMessageLabelId), "stopping");
}

TEST(ProgressDialog, ShowsThePercentOfItsRangeAndEndsWhenTheJobReturns)
{
    CProgressDialog dialog;
    dialog.cancelDisabled = 1;
    std::vector<QString> counts;
    auto count = [&] { return LabelText(dialog, CProgressDialog::kCountTextId); };
    dialog.job = [&] {
        dialog.ResetProgress(200);
        dialog.SendSetPos(50);
        QMetaObject::invokeMethod(&dialog, [&] { counts.push_back(count()); }, Qt::BlockingQueuedConnection);
        dialog.SendSetPos(0);  // ignored
        QMetaObject::invokeMethod(&dialog, [&] { counts.push_back(count()); }, Qt::BlockingQueuedConnection);
        dialog.SendSetMessage("saving");
        dialog.SendSetPos(200);
        return 7;
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.Result(), 7);
    EXPECT_EQ(counts, (std::vector<QString>{"25", "25"}));
    EXPECT_EQ(count(), "100");
    EXPECT_EQ(LabelText(dialog, CProgressDialog::kMessageLabelId), "saving");
}

TEST(ProgressDialog, AnEmptyRangeNeverDividesByZero)
{
    CProgressDialog dialog;
    dialog.cancelDisabled = 1;
    dialog.job = [&] {
        dialog.ResetProgress(0);
        dialog.SendSetPos(5);
        return 0;
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(LabelText(dialog, CProgressDialog::kCountTextId), "100");
    EXPECT_EQ(dialog.Upper(), 0);
}

TEST(ProgressDialog, CancelWhileTheJobRunsWaitsForIt)
{
    CProgressDialog dialog;  // cancel not disabled
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> jobReturned{false};
    dialog.job = [&, released] {
        released.wait();
        dialog.SendSetPos(10);
        jobReturned = true;
        return 3;
    };
    WhenModal([&] {
        QTimer::singleShot(0, [&] { release.set_value(); });
        dialog.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(jobReturned);
    EXPECT_EQ(dialog.Result(), 3);
}

// The message names a wall's displays on lines of their own: however many there are, the dialog
// stays on the screen (also over an owner low on it) with Cancel where a user clicks it, and the
// lines past the cap scroll. A few lines show whole without a scroll bar, as before.
TEST(ProgressDialog, AnyNumberOfMessageLinesKeepsTheDialogOnTheScreenAndCancelClickable)
{
    const struct {
        const char* name;
        int lines;
        int ownerTop;  // -1: no owner
        bool scrolls;
    } cases[] = {
        {"one line", 1, -1, false},
        {"a wall of three", 4, -1, false},
        {"a wall of three over an owner low on the screen", 4, 520, false},
        {"a wall of forty", 41, -1, true},
        {"a wall of forty over an owner low on the screen", 41, 520, true},
        {"four hundred lines", 400, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        if (c.ownerTop >= 0) {
            owner.setGeometry(100, c.ownerTop, 800, 240);
            owner.show();
        }
        CProgressDialog dialog(c.ownerTop >= 0 ? &owner : nullptr);
        QStringList lines{QStringLiteral("Displays done: 0 of %1").arg(c.lines - 1)};
        for (int i = 1; i < c.lines; ++i) {
            lines << QStringLiteral("127.0.206.%1: 0 %").arg(i);
        }
        const QString message = lines.join(QLatin1Char('\n'));
        std::promise<void> stop;
        std::shared_future<void> stopped = stop.get_future().share();
        dialog.stopJob = [&stop] { stop.set_value(); };
        dialog.job = [&dialog, message, stopped] {
            dialog.SendSetMessage(message);
            stopped.wait();
            return 5;
        };
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* label = dialog.GetDlgItemAs<QLabel>(CProgressDialog::kMessageLabelId);
            if (clicked || label->text() != message) {
                return;
            }
            clicked = true;
            watch.stop();
            // The layout the new text asked for.
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents();
            }
            EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()))
                << dialog.frameGeometry().y() << " + " << dialog.frameGeometry().height();
            auto* area = qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget());
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.scrolls);
            EXPECT_LE(area->height(), CProgressDialog::kMostMessageLines * label->fontMetrics().lineSpacing());
            // Every line is laid out: shown whole, or reached by scrolling.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            if (!c.scrolls) {
                EXPECT_EQ(area->height(), label->height());
            }
            auto* cancel = dialog.GetDlgItemAs<QPushButton>(IDCANCEL);
            if (!quilvane::test::UserClick(cancel)) {
                ADD_FAILURE() << quilvane::test::UnreachableReason(cancel);
                cancel->click();  // ends the dialog all the same
            }
        });
        watch.start(5);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(dialog.Result(), 5);
    }
}

// While the window system frames a new dialog it reports it, for a moment, at the screen's corner;
// the job's first message growing the dialog then must not leave it there (title bar off the
// screen): it stays over its owner. Once the dialog is the user's window, a move is the user's and
// the dialog keeps it as it grows, also one that leaves part of the title bar past the screen's
// edge or puts the dialog on another monitor; but a move of the active dialog that puts its whole
// title bar above the screen is the window system's own (seen under a real window manager), and the
// dialog goes back.
TEST(ProgressDialog, AGrowthWhileTheWindowSystemReportsTheCornerKeepsTheDialogWhereItWasPut)
{
    const struct {
        const char* name;
        bool userHasTheDialog;
        QPoint reported;  // where the window system reports the dialog's frame
        bool kept;        // else the dialog stays over its owner
        bool monitorOnTheLeft;
    } cases[] = {
        {"reported at the corner while framed", false, QPoint(0, 0), false, false},
        {"moved there by its user", true, QPoint(40, 30), true, false},
        {"moved by the window system, already active, with its title bar above the screen", true,
         QPoint(-1, -20), false, false},
        {"dragged by its user past the screen's left edge", true, QPoint(-150, 100), true, false},
        {"dragged by its user a little past the screen's top edge", true, QPoint(100, -5), true, false},
        {"dragged by its user onto a monitor on the left", true, QPoint(-900, 100), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The PC's monitors as the program enumerates them: the tests' screen, and one on its left.
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        SetMonitorEnumerator([&c, primary](MonitorTable& table) {
            MonitorInfo info;
            info.monitor = {primary.left(), primary.top(), primary.right() + 1, primary.bottom() + 1};
            info.workArea = info.monitor;
            info.flags = kMonitorPrimary;
            table.AddMonitorToTable(info);
            if (c.monitorOnTheLeft) {
                info.monitor = {primary.left() - 1366, primary.top(), primary.left(), primary.top() + 768};
                info.workArea = info.monitor;
                info.flags = 0;
                table.AddMonitorToTable(info);
            }
        });
        GetMonitorTable().Clear();
        QWidget owner;
        owner.setGeometry(300, 200, 700, 400);
        owner.show();
        CProgressDialog dialog(&owner);
        const QString message = QStringLiteral("Displays done: 0 of 4\n127.0.0.11: 0 %\n127.0.0.12: 0 %\n"
                                               "127.0.0.13: 0 %\n127.0.0.14: 0 %");
        std::promise<void> stop;
        std::shared_future<void> stopped = stop.get_future().share();
        dialog.stopJob = [&stop] { stop.set_value(); };
        QSize before;
        QPoint reportedAt;
        QPoint placeAfterMove;
        bool activeWhenMoved = false;
        dialog.job = [&] {
            QMetaObject::invokeMethod(
                &dialog,
                [&] {
                    // The window system activates a dialog it shows through its own queue; that
                    // activation must have come before the test decides which window is active,
                    // or it would make the dialog the user's window after all.
                    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
                    QApplication::setActiveWindow(c.userHasTheDialog ? static_cast<QWidget*>(&dialog) : &owner);
                    // A move the window system reports reaches the dialog as a spontaneous event.
                    SpontaneousMoves seen;
                    dialog.installEventFilter(&seen);
                    // The window system's own move, not one the dialog asked for.
                    dialog.windowHandle()->setFramePosition(c.reported);
                    // The dialog sees the move (and may answer it with its own).
                    bool moved = false;
                    for (int i = 0; i < 100 && !moved; ++i) {
                        QCoreApplication::processEvents();
                        moved = dialog.pos() == c.reported || seen.count > 0;
                    }
                    dialog.removeEventFilter(&seen);
                    activeWhenMoved = dialog.isActiveWindow();
                    reportedAt = moved ? c.reported : dialog.pos();
                    for (int i = 0; i < 5; ++i) {
                        QCoreApplication::processEvents();
                    }
                    placeAfterMove = dialog.frameGeometry().topLeft();
                    before = dialog.size();
                },
                Qt::BlockingQueuedConnection);
            dialog.SendSetMessage(message);
            stopped.wait();
            return 0;
        };
        QTimer::singleShot(0, [&] {
            auto* label = dialog.GetDlgItemAs<QLabel>(CProgressDialog::kMessageLabelId);
            QTimer* watch = new QTimer(&dialog);
            QObject::connect(watch, &QTimer::timeout, [&, label, watch] {
                if (label->text() != message) {
                    return;
                }
                watch->stop();
                for (int i = 0; i < 5; ++i) {
                    QCoreApplication::processEvents();
                }
                EXPECT_GT(dialog.height(), before.height()) << "the message did not grow the dialog";
                const QRect frame = dialog.frameGeometry();
                if (c.kept) {
                    EXPECT_EQ(placeAfterMove, c.reported);
                    // The growth keeps it there. The tests' platform itself pushes a window whose
                    // inside starts left of or above its 2-pixel frame margins by those margins when
                    // it resizes it: no window system of a user's does.
                    EXPECT_LE((frame.topLeft() - c.reported).manhattanLength(), 4)
                        << "dialog at " << frame.x() << "," << frame.y();
                } else {
                    EXPECT_TRUE(owner.frameGeometry().contains(frame.center()))
                        << "dialog at " << frame.x() << "," << frame.y() << ", owner at " << owner.x() << ","
                        << owner.y();
                }
                if (!dialog.screen()->availableGeometry().contains(dialog.frameGeometry())) {
                    // The user drags it back onto the screen to reach Cancel.
                    dialog.windowHandle()->setFramePosition(QPoint(40, 30));
                    for (int i = 0; i < 100 && dialog.frameGeometry().topLeft() != QPoint(40, 30); ++i) {
                        QCoreApplication::processEvents();
                    }
                }
                auto* cancel = dialog.GetDlgItemAs<QPushButton>(IDCANCEL);
                if (!quilvane::test::UserClick(cancel)) {
                    ADD_FAILURE() << quilvane::test::UnreachableReason(cancel);
                    cancel->click();  // ends the dialog all the same
                }
            });
            watch->start(5);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(reportedAt, c.reported) << "the window system's move did not reach the dialog";
        EXPECT_EQ(activeWhenMoved, c.userHasTheDialog)
            << "not the window the test made active when the window system moved the dialog";
        SetMonitorEnumerator(nullptr);
        GetMonitorTable().Clear();
    }
}

TEST(MessageBox, ButtonsAndResultsFollowTheType)
{
    struct Case {
        unsigned type;
        bool visible[3];
        QString texts[3];
        int results[3];
    };
    const Case cases[] = {
        {MB_OKCANCEL, {true, true, false}, {"OK", "Cancel", ""}, {IDOK, IDCANCEL, IDOK}},
        {MB_YESNO, {true, true, false}, {"Yes", "No", ""}, {IDYES, IDNO, IDOK}},
        {MB_RETRYCANCEL, {true, true, false}, {"Retry", "Cancel", ""}, {IDRETRY, IDCANCEL, IDOK}},
        {MB_OK, {false, false, true}, {"", "", "OK"}, {IDOK, IDCANCEL, IDOK}},
        {MB_YESNOCANCEL, {false, false, true}, {"", "", "OK"}, {IDOK, IDCANCEL, IDOK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CMessageBox box;
        box.type = c.type | MB_ICONQUESTION;
        box.caption = "Caption";
        box.text = "Body";
        box.InitDialog();
        EXPECT_EQ(box.windowTitle(), "Caption");
        for (int number = 1; number <= 3; ++number) {
            EXPECT_EQ(!box.Button(number)->isHidden(), c.visible[number - 1]) << "button " << number;
            if (c.visible[number - 1]) {
                EXPECT_EQ(box.Button(number)->text(), c.texts[number - 1]);
            }
            EXPECT_EQ(box.ResultOfButton(number), c.results[number - 1]);
        }
    }
}

TEST(MessageBox, PressingNoOfAYesNoBoxReturnsIdNo)
{
    CMessageBox box;
    box.type = MB_YESNO;
    WhenModal([&] { box.Button(2)->click(); });
    EXPECT_EQ(box.DoModal(), IDNO);
}

TEST(MessageBoxByKey, ShowsAKeyWithoutTextAsItStands)
{
    QString caption;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        ASSERT_EQ(box->buttons().size(), 2);
        box->buttons().at(1)->click();
    });
    const int pressed = ShowMessageBoxByKey(nullptr, "Word.ApplicationName", "A ready text, not a key", MB_YESNO);
    EXPECT_EQ(caption, UiTextByKey("Word.ApplicationName"));
    EXPECT_EQ(text, "A ready text, not a key");
    EXPECT_TRUE(pressed == IDYES || pressed == IDNO);
    EXPECT_EQ(MessageLanguageId.load(), 0x1033);
}

// A window manager elides a caption its title bar has no room for: a box of a short message
// ("Finished." after Make All New) came up titled "...". Each box is at least as wide as a title
// bar needs for its caption whole: the caption in a bold font half as large again as the box's,
// beside the window's icon and its three buttons (about 48 pixels each on a desktop at 96 dpi).
TEST(MessageBoxByKey, AShortMessageLeavesItsTitleBarRoomForTheCaptionWhole)
{
    for (const char* textKey : {"Success.Finished", "Word.OK"}) {
        SCOPED_TRACE(textKey);
        QString caption;
        int width = 0;
        int room = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            width = box->frameGeometry().width();
            QFont title = box->font();
            title.setBold(true);
            title.setPointSizeF(title.pointSizeF() * 1.5);
            room = QFontMetrics(title).horizontalAdvance(caption) + 4 * 48;
            ASSERT_EQ(box->buttons().size(), 1);
            EXPECT_TRUE(quilvane::test::UserClick(box->buttons().front()));
        });
        EXPECT_EQ(ShowMessageBoxByKey(nullptr, "Word.ApplicationName", textKey, MB_OK | MB_ICONASTERISK), IDOK);
        EXPECT_EQ(caption, UiTextByKey("Word.ApplicationName"));
        EXPECT_GE(width, room);
    }
}

TEST(RenameDialog, LimitsTheNameAndShowsTheAutoNameBoxByModel)
{
    struct Case {
        int modelType;
        int limit;
        bool autoNameShown;
    };
    for (const Case& c : {Case{13, 20, false}, Case{20, 8, true}, Case{7, 8, false}, Case{28, 8, false}, Case{31, 8, true}}) {
        SCOPED_TRACE(c.modelType);
        ScopedModelType model(c.modelType);
        CRenameDialog dialog;
        dialog.currentDisplayName = "Wall-01";
        dialog.InitDialog();
        EXPECT_EQ(dialog.NameEdit()->maxLength(), c.limit);
        EXPECT_EQ(!dialog.AutoNameCheck()->isHidden(), c.autoNameShown);
        EXPECT_EQ(dialog.NameEdit()->printableAsciiOnly, 1);
        EXPECT_EQ(dialog.windowTitle(), UiTextByKey("Rename.Title"));
    }
}

TEST(RenameDialog, AutomaticNameDisablesTheEditAndIsLogged)
{
    ScopedModelType model(20);
    CRenameDialog dialog;
    dialog.automaticName = 1;
    std::vector<std::string> logged;
    dialog.logAutoNameChange = [&](const char* state) { logged.emplace_back(state); };
    dialog.InitDialog();
    EXPECT_FALSE(dialog.NameEdit()->isEnabled());
    dialog.AutoNameCheck()->click();
    EXPECT_TRUE(dialog.NameEdit()->isEnabled());
    EXPECT_EQ(dialog.automaticName, 0);
    EXPECT_EQ(logged, (std::vector<std::string>{"True", "False"}));
}

TEST(AboutDlg, ShowsTheVersionTitleAndProductLine)
{
    CAboutDlg dialog;
    dialog.InitDialog();
    EXPECT_EQ(dialog.windowTitle(), UiTextByKey("Version.Title"));
    EXPECT_EQ(dialog.productLine, UiTextByKey("Word.ApplicationName") + " " + ProductVersion());
    EXPECT_FALSE(ProductVersion().isEmpty());
    EXPECT_EQ(LabelText(dialog, CAboutDlg::kProductLineId), dialog.productLine);
    EXPECT_EQ(LabelText(dialog, CAboutDlg::kLegalNoticeId), LegalNotice());
}

TEST(FinishDialog, OpensWithTheLastChoiceAndStoresTheChoiceOnEveryEnd)
{
    struct Case {
        const char* name;
        int before;
        int pick;  // radio id to click, 0 for none
        std::function<void(CFinishDialog&)> end;
        int expectedResult;
        int after;
    };
    const Case cases[] = {
        {"yes with all inputs", 0, CFinishDialog::kAllInputsId,
         [](CFinishDialog& d) { d.GetDlgItemAs<QPushButton>(IDOK)->click(); }, IDOK, 1},
        {"no keeps the choice too", 1, CFinishDialog::kCurrentInputId,
         [](CFinishDialog& d) { d.GetDlgItemAs<QPushButton>(IDCANCEL)->click(); }, IDCANCEL, 0},
        {"the close box acts like no", 0, CFinishDialog::kAllInputsId, [](CFinishDialog& d) { d.close(); }, IDCANCEL,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int finishSaveType = c.before;
        CFinishDialog dialog(finishSaveType);
        bool openedWithLastChoice = false;
        WhenModal([&] {
            const int lastId = c.before == 1 ? CFinishDialog::kAllInputsId : CFinishDialog::kCurrentInputId;
            openedWithLastChoice = dialog.GetDlgItemAs<QRadioButton>(lastId)->isChecked();
            dialog.GetDlgItemAs<QRadioButton>(c.pick)->click();
            c.end(dialog);
        });
        EXPECT_EQ(dialog.DoModal(), c.expectedResult);
        EXPECT_TRUE(openedWithLastChoice);
        EXPECT_EQ(finishSaveType, c.after);
    }
}

TEST(CommonDialogs, OpenAtTheirTemplateSize)
{
    ScopedModelType model(20);
    int finishSaveType = 1;
    CAboutDlg about;
    CFinishDialog finish(finishSaveType);
    CWaitDialog wait;
    wait.cancellable = 1;
    CProgressDialog progress;
    CRenameDialog rename;
    rename.currentDisplayName = "Lobby-3";
    CMessageBox box;
    box.type = MB_OKCANCEL;
    box.caption = "Quilvane";
    box.text = "Cancel the running adjustment?";
    const std::pair<CDialogBase*, const char*> dialogs[] = {
        {&about, "about"}, {&finish, "finish"}, {&wait, "wait"},
        {&progress, "progress"}, {&rename, "rename"}, {&box, "messagebox"},
    };
    for (const auto& [dialog, name] : dialogs) {
        SCOPED_TRACE(name);
        dialog->show();
        QCoreApplication::processEvents();
        const QSize designed = DialogDpiScaler::TemplateClientSize(dialog->TemplateId());
        ASSERT_TRUE(designed.isValid());
        EXPECT_EQ(dialog->size(), designed.expandedTo(dialog->minimumSizeHint()));
        const QImage image = dialog->grab().toImage();
        image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/../dialog-%1.png").arg(name));
        dialog->hide();
    }
    EXPECT_FALSE(rename.NameEdit()->hasSelectedText());
    EXPECT_EQ(rename.NameEdit()->cursorPosition(), 7);
}
