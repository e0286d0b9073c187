// The sweep over the main window's own controls (its panel, toolbar, menus, and the dialogs they
// open) on a wall of two simulated displays over loopback, block 127.0.254.x, with the program's
// clock faked. The settings pages inside the window, the layout window, the calibration page and
// the camera adjustment's pages have tables of their own.

#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "tests/view/sweep/controlsweep.h"
#include "tests/view/layout/layouttestsupport.h"
#include "view/autoadjust/wizarddialog.h"
#include "view/layout/layoutdialog.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using quilvane::test::UserClick;
using quilvane::test::UserKey;
using sweep::Press;
using Page = CSubPictureAdjustmentPellarPanel;
using sweep::Row;

namespace {

struct WindowRow {
    const char* name;
    int modelType;
    const char* address;
};

void PrintTo(const WindowRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string Ctl(int id)
{
    return "ctl" + std::to_string(id);
}

// The toolbar's button of a command, as FindControls names it.
std::string ToolButton(int commandId)
{
    return "toolbar:" + Ctl(commandId);
}

// Closes the next modal window that comes up (a dialog the row opens and leaves) as a user does:
// its Cancel (the dialogs take no Escape), else its Close or OK.
class CloseNextModal {
public:
    CloseNextModal()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            QWidget* leaver = dialog != nullptr ? Leaver(dialog) : nullptr;
            if (leaver == nullptr)
                return;
            m_poll.stop();
            shown = dialog->metaObject()->className();
            EXPECT_TRUE(UserClick(leaver)) << shown;
        });
        m_poll.start();
    }
    std::string shown;

private:
    static QWidget* Leaver(QWidget* dialog)
    {
        // The wizard leaves its first page by Back.
        for (const int id : {2, CWizardDialog::kCancelId, CWizardDialog::kBackId}) {
            auto* cancel = dialog->findChild<QPushButton*>(QString::fromStdString(Ctl(id)));
            if (cancel != nullptr && cancel->isVisible() && cancel->isEnabled())
                return cancel;
        }
        for (const char* text : {"Cancel", "Close", "OK"}) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->isVisible() && button->isEnabled() && button->text().remove(QLatin1Char('&')) == QLatin1String(text))
                    return button;
            }
        }
        return nullptr;
    }
    QTimer m_poll;
};

// The command chosen from its menu as a user does: a click on the menu bar's menu that holds it,
// then on the item.
void ChooseFromMenu(CMainFrame& frame, int commandId)
{
    QMenuBar* bar = frame.menuBar();
    QAction* item = frame.MenuAction(commandId);
    ASSERT_NE(item, nullptr) << commandId;
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        if (menu == nullptr || !menu->actions().contains(item))
            continue;
        ASSERT_TRUE(UserClick(bar, bar->actionGeometry(top).center()));
        ASSERT_TRUE(ProcessEventsUntil([&] { return menu->isVisible(); }));
        ASSERT_TRUE(UserClick(menu, menu->actionGeometry(item).center()));
        return;
    }
    FAIL() << "no menu holds " << commandId;
}

// Every value a display keeps: what Make All New and Load all are meant to write.
const std::vector<std::string> kEverySetting = {"Q", "$", "input source"};

// A Load all row: it writes what the file holds (the eco mode among it), leaves every display out
// of calibration mode, and leaves the on-screen display and the input the display shows as they are.
Row Loads(Row row)
{
    row.kept = {"QSP:OSD", "QMI", "input source"};
    return row;
}

class MainWindowSweepTest : public SimWallFileTest, public ::testing::WithParamInterface<WindowRow> {
protected:
    static constexpr size_t kDisplays = 2;
};

}  // namespace

TEST_P(MainWindowSweepTest, EveryControlLeavesWhatItIsNotMeantToChangeAsTheDisplayShowedIt)
{
    const WindowRow& param = GetParam();
    StartWall(param.modelType, kDisplays, param.address);
    CMainFrame frame(m_commands);
    if (IsFirstGenerationModel()) {
        ASSERT_NO_FATAL_FAILURE(OpenFirstGenerationWindow(frame));
        frame.WallCommands()->messageBox = m_boxes.Box();
        frame.WallCommands()->chooseFile = [this](bool, const std::string&) { return m_path; };
    } else {
        OpenFileWindow(frame);
    }
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    panel->messageBox = m_boxes.Box();
    frame.View()->SubControlPanel()->messageBox = m_boxes.Box();
    SettleEvents();

    // The dialog the opener brings up is left at once; a message in its place is answered.
    const auto escapeDialog = [this](QWidget* opener) {
        return [this, opener] {
            CloseNextModal close;
            m_boxes.shown.clear();
            ASSERT_TRUE(UserClick(opener));
            EXPECT_TRUE(!close.shown.empty() || !m_boxes.shown.empty());
        };
    };
    const auto menu = [&frame](int id) {
        return [&frame, id] { ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(frame, id)); };
    };
    const auto list = panel->DisplayList();
    const auto selectRow = [list](int row) {
        return [list, row] { ASSERT_TRUE(quilvane::test::UserClickRow(list, row)); };
    };
    const std::vector<std::string> power = {"QPW", "QPOWER"};
    using sweep::Pressed;
    using sweep::Steps;
    using sweep::Unpressed;
    const bool first = IsFirstGenerationModel();
    // The picture mode: the first generation's is its value 0x50.
    const std::vector<std::string> pictureMode = first ? std::vector<std::string>{"bin:50"}
                                                       : std::vector<std::string>{"QPC:MEN"};
    std::vector<Row> rows = {
        Pressed(Ctl(CMainControlPanel::kAllOffId), Press::Click),
        Pressed(Ctl(CMainControlPanel::kAllOnId), Press::Click),
        Steps(Ctl(CMainControlPanel::kListId), selectRow(1), {}, {}, "the second display"),
        Steps(Ctl(CMainControlPanel::kListId), selectRow(0), {}, {}, "the first display"),
        Steps(Ctl(CMainControlPanel::kAddId), escapeDialog(panel->GetDlgItem(CMainControlPanel::kAddId))),
        Steps(Ctl(CMainControlPanel::kRenameId), escapeDialog(panel->GetDlgItem(CMainControlPanel::kRenameId))),
        Pressed(Ctl(CMainControlPanel::kInputId), Press::ChooseOther, {"QMI", "QPC:MEN", "input "}),
        Pressed(Ctl(CMainControlPanel::kPictureId), Press::ChooseOther, pictureMode),
    };
    if (!first) {
        rows.push_back(Pressed(Ctl(CMainControlPanel::kAspectId), Press::ChooseOther, {"QAS"}));
        rows.push_back(Pressed(Ctl(CMainControlPanel::kOsdId), Press::ChooseOther, {"QSP:OSD"}));
    }
    const std::vector<Row> more = {
        Pressed(Ctl(CMainControlPanel::kTestModeId), Press::ChooseOther, {"$SP"}),
        Pressed(Ctl(CMainControlPanel::kTestPatternId), Press::ChooseOther, {"$SP"}),
        Pressed(Ctl(CMainControlPanel::kAutoTransferId), Press::Click, {}, {}, "off"),
        Pressed(Ctl(CMainControlPanel::kManualTransferId), Press::Click),
        Pressed(Ctl(CMainControlPanel::kAutoTransferId), Press::Click, {}, {}, "on again"),
        Pressed(Ctl(CMainControlPanel::kStandbyId), Press::Click, power),
        Pressed(Ctl(CMainControlPanel::kPowerOnId), Press::Click, power),
        // The layout window is no modal one: it is closed with its close box.
        Steps(Ctl(CMainControlPanel::kTilingId),
              [&] {
                  CLayoutDialog* layout = OpenLayoutWindow(panel, m_boxes.Box());
                  ASSERT_NE(layout, nullptr);
                  layout->close();
              }),
        Steps(Ctl(CMainFrame::kAutoAdjustId),
              escapeDialog(frame.findChild<QWidget*>(QString::fromStdString(Ctl(CMainFrame::kAutoAdjustId))))),
        Steps(Ctl(CMainFrame::kSaveAllId), menu(CMainFrame::kSaveAllId)),
        Pressed(ToolButton(CMainFrame::kSaveAllId), Press::Click),
        Loads(Steps(Ctl(CMainFrame::kLoadAllId), menu(CMainFrame::kLoadAllId), kEverySetting)),
        Loads(Pressed(ToolButton(CMainFrame::kLoadAllId), Press::Click, kEverySetting)),
        Steps(Ctl(CMainFrame::kReloadId), menu(CMainFrame::kReloadId)),
        Pressed(ToolButton(CMainFrame::kReloadId), Press::Click),
        Steps(Ctl(CMainFrame::kVersionId),
              [&] {
                  CloseNextModal close;
                  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(frame, CMainFrame::kVersionId));
                  EXPECT_NE(close.shown, "");
              }),
    };
    rows.insert(rows.end(), more.begin(), more.end());
    if (first) {
        // The first generation's pages put no edit in the history: Undo and Redo stay greyed.
        for (const int id : {CMainFrame::kUndoId, CMainFrame::kRedoId}) {
            rows.push_back(Unpressed(Ctl(id), "greyed: the first generation records no edit to undo"));
            rows.push_back(Unpressed(ToolButton(id), "greyed: the first generation records no edit to undo"));
        }
    } else {
        // An edit to undo: on the picture page, Enable Editing, the red typed 10 lower and Enter
        // (Auto Transfer sends it). Then Undo and Redo, each from the menu and the toolbar, each
        // after the displays were changed at their remotes again.
        const std::vector<std::string> whiteBalance = WhiteBalanceKeys();
        const auto edit = [&frame] {
            CSubControlPanelBase* sub = frame.View()->SubControlPanel();
            Page* page = nullptr;
            for (size_t i = 0; i < sub->Pages().size() && page == nullptr; ++i) {
                if ((page = dynamic_cast<Page*>(sub->Pages()[i])) != nullptr) {
                    ASSERT_TRUE(quilvane::test::UserClickTab(sub->Tabs(), static_cast<int>(i)));
                }
            }
            ASSERT_NE(page, nullptr);
            CEditEx* gain = page->Edit(Page::kGainRId);
            ASSERT_TRUE(ProcessEventsUntil([&] { return page->isVisible() && !gain->text().isEmpty(); }));
            ASSERT_TRUE(UserClick(page->Control(Page::kEnableEditingId)));
            ASSERT_TRUE(ProcessEventsUntil([&] { return gain->isEnabled(); }));
            const int typed = static_cast<int>(gain->GetFloatValue()) - 10;
            ASSERT_TRUE(quilvane::test::UserType(gain, QString::number(typed)));
            ASSERT_TRUE(UserKey(gain, Qt::Key_Return));
            QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
            ASSERT_TRUE(ProcessEventsUntil([&] { return undo->isEnabled(); }));
        };
        rows.push_back(Steps(Ctl(CMainFrame::kUndoId), edit, whiteBalance, {}, "the edit it undoes"));
        rows.push_back(Steps(Ctl(CMainFrame::kUndoId), menu(CMainFrame::kUndoId), whiteBalance));
        rows.push_back(Pressed(ToolButton(CMainFrame::kRedoId), Press::Click, whiteBalance));
        rows.push_back(Pressed(ToolButton(CMainFrame::kUndoId), Press::Click, whiteBalance));
        rows.push_back(Steps(Ctl(CMainFrame::kRedoId), menu(CMainFrame::kRedoId), whiteBalance));
    }
    if (!first) {
        rows.push_back(Steps(Ctl(CMainFrame::kAllNewId), menu(CMainFrame::kAllNewId), {}, {7}, "answered No"));
        // Make All New writes every picture value of each input and mode; the reset's bracket puts
        // back the eco mode, on-screen display and calibration mode the display showed, and the
        // input it showed.
        Row allNew = Pressed(ToolButton(CMainFrame::kAllNewId), Press::Click, kEverySetting, {6}, "answered Yes");
        allNew.kept = {"QSU:ECS", "QSP:OSD", "QWB:CAL", "QMI", "input source"};
        rows.push_back(allNew);
    }
    rows.push_back(Pressed(Ctl(CMainControlPanel::kDeleteId), Press::Click, {}, {7}, "answered No"));
    rows.push_back(Pressed(Ctl(CMainControlPanel::kDeleteId), Press::Click, {}, {6}, "answered Yes"));
    rows.push_back(Unpressed(Ctl(CMainFrame::kExitId), "ends the window: the exit saves have their own tests"));

    std::vector<sweep::Found> found = sweep::FindControls(&frame, {frame.View()->SubControlPanel()});
    const std::vector<sweep::Found> actions = sweep::FindActions(&frame);
    found.insert(found.end(), actions.begin(), actions.end());
    EXPECT_EQ(sweep::Unlisted(found, rows), "");

    sweep::Sweeper sweeper{*m_wall, m_boxes, param.modelType};
    for (const Row& row : rows) {
        ASSERT_NO_FATAL_FAILURE(sweeper.RunRow(row, found));
    }
    std::printf("%s: %zu controls, %zu rows, %d pressed, %d not pressed\n", param.name, found.size(), rows.size(),
                sweeper.pressed, sweeper.notPressed);
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Sweep, MainWindowSweepTest,
                         ::testing::Values(WindowRow{"Type4", 4, "127.0.254.1"}, WindowRow{"Type24", 24, "127.0.254.11"},
                                           WindowRow{"Type1", 1, "127.0.254.21"}),
                         [](const ::testing::TestParamInfo<WindowRow>& info) { return info.param.name; });
