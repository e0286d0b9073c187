// Every window and page the program shows, opened as the program opens it (same owner, same
// size; the settings pages inside the main window at 1024 x 768,
// the wizard's pages inside the wizard, the layout dialog at its default and least size) against
// simulated displays on loopback (block 127.0.155.x), and looked over as a user sees it: each
// visible control lies wholly inside its parent and its window, no two visible siblings overlap
// (a group box or frame and what lies on it aside), a click at its centre reaches it, no combo,
// edit or spin box is smaller than its minimum size hint, an edit holds the value it shows, and a
// label's, button's, check box's or wizard step's text fits, as many lines high as it has lines
// (the style's margins counted, not its wish for wider buttons), and a message box's message shows
// whole without scrolling. What each window must show is listed below: missing, hidden or blank
// fails. The wizard's run page is walked to with clicks against the simulated camera photographing
// the simulated wall. A fault names the window, the control's object name and the rule. A
// screenshot of each window is saved.

#include "model/autoadjustment.h"
#include "platform/clock.h"
#include "sim/simsceneserver.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/connection/lantabtestsupport.h"
#include "tests/view/common/userinput.h"
#include "tests/view/layout/layouttestsupport.h"
#include "tests/view/simwallwindowtest.h"
#include "view/autoadjust/adjustresultdialog.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/autoadjust/autoadjustcommand.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/autoadjust/autoadjustend.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/autoadjust/autoadjustmsgbox.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/mainwindow/childview.h"
#include "view/common/aboutdlg.h"
#include "view/common/finishdialog.h"
#include "view/common/messagebox.h"
#include "view/common/messageboxbykey.h"
#include "view/common/renamedialog.h"
#include "view/common/progressdialog.h"
#include "view/common/tabctrlex.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/common/wizardsteplabel.h"
#include "view/connection/connectsettingdialog.h"
#include "view/mainwindow/copyotherwbdialog.h"
#include "view/connection/displayidautosetupdialog.h"
#include "view/connection/lansetupbyrs232cdialog.h"
#include "view/connection/needpassworddialog.h"
#include "view/common/editex.h"
#include "view/connection/passworddialog.h"
#include "view/layout/layoutdialog.h"
#include "view/layout/layoutpanel.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/autoadjust/retouchdialog.h"
#include "view/settings/settingspagebase.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subpanelbase.h"
#include "view/autoadjust/wizarddialog.h"
#include "view/calibration/subcalibrationpanel.h"
#include "view/connection/connectpassdialog.h"
#include "view/connection/connecttablanpanel.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::string NameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty()) {
        return w->objectName().toStdString();
    }
    std::string name = w->metaObject()->className();
    if (const QWidget* parent = w->parentWidget(); parent != nullptr && !parent->objectName().isEmpty()) {
        name += " in " + parent->objectName().toStdString();
    }
    return name;
}

std::string SizeText(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

std::string RectText(const QRect& r)
{
    return std::string("(") + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + SizeText(r.size()) + ")";
}

// A control a user reads or presses as a whole; what lies inside it is the toolkit's own.
bool IsControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QLabel*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QAbstractScrollArea*>(w) != nullptr ||
           qobject_cast<const QTabBar*>(w) != nullptr || qobject_cast<const QAbstractSlider*>(w) != nullptr ||
           qobject_cast<const QProgressBar*>(w) != nullptr || qobject_cast<const QMenuBar*>(w) != nullptr ||
           qobject_cast<const CWizardStepLabel*>(w) != nullptr;
}

// A frame drawn around other controls: a group box, or a plain framed rectangle.
bool IsFrame(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w) != nullptr) {
        return true;
    }
    // A plain frame marks out an area for what is placed in it; a multi-input area pictures a
    // window of the screen, the inputs chosen for it and for a window inside it lie on it.
    const std::string kind = w->metaObject()->className();
    return kind == "QFrame" || kind == "CMultiInputArea";
}

QString PlainText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

// The message of a message box (a log or information view scrolls by design).
const QPlainTextEdit* MessageText(const QWidget* w)
{
    const QWidget* window = w->window();
    if (window == nullptr || !(window->inherits("CMessageBox") || window->inherits("CAutoAdjustMsgBox"))) {
        return nullptr;
    }
    return qobject_cast<const QPlainTextEdit*>(w);
}

// The text rules, and the minimum size hint of the controls whose hint is what they need to show.
void CheckControl(const QWidget* w, std::vector<std::string>& faults)
{
    const std::string name = NameOf(w);
    const QFontMetrics fm(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || Qt::mightBeRichText(label->text())) {
            return;
        }
        const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height()) {
                faults.push_back(name + ": text does not fit: \"" + label->text().toStdString() + "\" needs " +
                                 std::to_string(needed) + " px height, has " + std::to_string(label->height()));
            }
            return;
        }
        // As many lines high as the text has lines.
        const QSize needed = fm.size(0, label->text());
        if (needed.width() > area.width() || needed.height() > area.height()) {
            faults.push_back(name + ": text does not fit: \"" + label->text().toStdString() + "\" needs " +
                             SizeText(needed) + ", has " + SizeText(area.size()));
        }
        return;
    }
    // A wizard step's caption, drawn on one line above its bar.
    if (const auto* step = qobject_cast<const CWizardStepLabel*>(w)) {
        const int needed = fm.horizontalAdvance(step->caption);
        if (needed > step->width()) {
            faults.push_back(name + ": text does not fit: \"" + step->caption.toStdString() + "\" needs " +
                             std::to_string(needed) + " px, has " + std::to_string(step->width()));
        }
        return;
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty()) {
            return;
        }
        // The text and the style's own margins and frame; the style's wish for a wider button is not.
        const QStyle* style = button->style();
        const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                            2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
        const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const QSize needed(text.width() + iconWidth + margins, text.height() + 4);
        if (needed.width() > button->width() || needed.height() > button->height()) {
            faults.push_back(name + ": text does not fit: \"" + PlainText(button->text()).toStdString() + "\" needs " +
                             SizeText(needed) + ", has " + SizeText(button->size()));
        }
        return;
    }
    // A message box's message is read at once: its whole text without scrolling.
    if (const QPlainTextEdit* box = MessageText(w)) {
        if (box->verticalScrollBar()->maximum() > 0 || box->horizontalScrollBar()->maximum() > 0) {
            faults.push_back(name + ": text does not fit: \"" + box->toPlainText().toStdString() + "\" scrolls in " +
                             SizeText(box->viewport()->size()));
        }
        return;
    }
    if (qobject_cast<const QToolButton*>(w) != nullptr || qobject_cast<const QAbstractScrollArea*>(w) != nullptr ||
        qobject_cast<const QTabBar*>(w) != nullptr || qobject_cast<const QMenuBar*>(w) != nullptr) {
        return;
    }
    // An edit, read-only or not, and a spin box's edit hold the value they show now (the values
    // filled in: readings, addresses, names), not only what their size hint asks for an empty one.
    const auto* edit = qobject_cast<const QLineEdit*>(w);
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
        edit = spin->findChild<const QLineEdit*>();
    }
    if (edit != nullptr && !edit->displayText().isEmpty()) {
        const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        constexpr int kEditInnerMargins = 2 * 2;  // QLineEdit's own horizontal margin
        const QMargins text = edit->textMargins();
        const int room = edit->width() - frame - kEditInnerMargins - text.left() - text.right();
        const int needed = QFontMetrics(edit->font()).horizontalAdvance(edit->displayText());
        if (needed > room) {
            faults.push_back(name + ": value does not fit: \"" + edit->displayText().toStdString() + "\" needs " +
                             std::to_string(needed) + " px, has " + std::to_string(room));
        }
    }
    // A closed list shows its longest entry whole: entries cut to the same text ("English (U")
    // cannot be told apart. The style draws the text a pixel in from each side of its field.
    if (const auto* combo = qobject_cast<const QComboBox*>(w); combo != nullptr && !combo->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = combo->hasFrame();
        const int room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width() - 2;
        QString longest;
        for (int i = 0; i < combo->count(); ++i) {
            if (fm.horizontalAdvance(combo->itemText(i)) > fm.horizontalAdvance(longest)) {
                longest = combo->itemText(i);
            }
        }
        if (fm.horizontalAdvance(longest) > room) {
            faults.push_back(name + ": longest entry does not fit: \"" + longest.toStdString() + "\" needs " +
                             std::to_string(fm.horizontalAdvance(longest)) + " px, has " + std::to_string(room));
        }
    }
    // Check boxes and radio buttons (their text and indicator, and a line of text high), combos
    // (their widest item), edits, spin boxes.
    QSize minimum = w->minimumSizeHint();
    if (qobject_cast<const QAbstractButton*>(w) != nullptr) {
        minimum.setHeight(std::max(fm.height(), w->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w)));
    }
    if (minimum.isValid() && (w->width() < minimum.width() || w->height() < minimum.height())) {
        std::string what = "smaller than its minimum size hint";
        if (const auto* box = qobject_cast<const QAbstractButton*>(w)) {
            what = "text does not fit: \"" + PlainText(box->text()).toStdString() + "\"";
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            what = "smaller than its minimum size hint (shows \"" + combo->currentText().toStdString() + "\")";
        }
        faults.push_back(name + ": " + what + ": needs " + SizeText(minimum) + ", has " + SizeText(w->size()));
    }
}

// `area` is what the controls must lie in: their window, or the scrolled widget of a scroll area
// (a user scrolls to what lies beyond the area's view).
void CheckChildren(const QWidget* area, const QWidget* parent, std::vector<std::string>& faults)
{
    const QWidget* window = parent->window();
    std::vector<const QWidget*> shown;
    for (const QObject* object : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(object);
        if (w == nullptr || w->isWindow() || !w->isVisibleTo(window) || w->isHidden()) {
            continue;
        }
        shown.push_back(w);
        const std::string name = NameOf(w);
        const QRect own = w->geometry();
        if (own.width() <= 0 || own.height() <= 0) {
            faults.push_back(name + ": has no size " + RectText(own));
            continue;
        }
        if (!parent->rect().contains(own)) {
            faults.push_back(name + ": not inside its parent " + NameOf(parent) + ": " + RectText(own) + " in " +
                             SizeText(parent->size()));
        } else if (!area->rect().contains(QRect(w->mapTo(area, QPoint(0, 0)), w->size()))) {
            faults.push_back(name + ": not inside its window: " + RectText(QRect(w->mapTo(area, QPoint(0, 0)), w->size())) +
                             " in " + SizeText(area->size()));
        }
        if (const auto* scroller = qobject_cast<const QScrollArea*>(w); scroller != nullptr && scroller->widget()) {
            CheckChildren(scroller->widget(), scroller->widget(), faults);
        } else if (IsControl(w)) {
            CheckControl(w, faults);
            // What a click at its centre reaches (scrolled to, as a user would): the control
            // itself, not a sibling over it.
            quilvane::test::ScrollIntoView(w);
            const QWidget* hit = window->childAt(w->mapTo(window, w->rect().center()));
            if (hit != nullptr && hit != w && !w->isAncestorOf(hit)) {
                faults.push_back(name + ": covered by " + NameOf(hit));
            }
        } else {
            CheckChildren(area, w, faults);
        }
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const QRect a = shown[i]->geometry();
            const QRect b = shown[j]->geometry();
            if (!a.intersects(b)) {
                continue;
            }
            if ((IsFrame(shown[i]) && a.contains(b)) || (IsFrame(shown[j]) && b.contains(a))) {
                continue;
            }
            faults.push_back(NameOf(shown[i]) + ": overlaps its sibling " + NameOf(shown[j]) + ": " + RectText(a) +
                             " and " + RectText(b));
        }
    }
}

// What each kind of window must show whatever its page or state, by the window's class: object
// names, a name written "Class>name" being the control of that name placed on a widget of that
// class, "Class>>name" anywhere inside one (a name the window uses more than once, as the main
// window's information view, its log view and the calibration page's colour temperature do, is
// told apart so). A control missing or hidden fails, which the rules above, visiting only what is shown,
// would not notice.
const std::map<std::string, std::vector<std::string>> kMustShow = {
    // The toolbar, the Auto Adjust button, the tab strip, the display's name and the command log.
    {"CMainFrame",
     {"ctl59392", "ctl32794", "CSubControlPanelBase>ctl1051", "ctl1426", "CSubControlPanelBase>ctl1033"}},
    // The series, the model, the connection tabs, OK and Cancel.
    {"CConnectSettingDialog", {"ctl1005", "ctl1006", "ctl1007", "ctl1", "ctl2"}},
    // The tabs, the display ID and Start.
    {"CDisplayIdAutoSetupDialog", {"ctl1404", "ctl1352", "ctl1409"}},
    // The address asked for, user name, password, OK and Skip.
    {"CConnectPassDialog", {"ctl1289", "ctl1012", "ctl1003", "ctl1", "ctl2"}},
    // Apply.
    {"CLayoutDialog", {"CLayoutDialog>ctl1296"}},
    // The two ways to copy, Apply and Close.
    {"CCopyOtherWBDialog", {"ctl1443", "ctl1444", "ctl1296", "ctl1507"}},
    {"CRetouchDialog", {"ctl1507"}},
    // The message, the bar and Cancel.
    {"CProgressDialog", {"ctl1058", "ctl1059", "ctl2"}},
    // The password and OK.
    {"CPasswordDialog", {"ctl1003", "ctl1"}},
    // The message boxes' message (their buttons follow the kind of question: each state names them).
    {"CMessageBox", {"ctl1423"}},
    {"CAutoAdjustMsgBox", {"ctl1315"}},
    {"QMessageBox", {"qt_msgbox_label", "qt_msgbox_buttonbox"}},
};

// The controls of the window named name (the "Class>name" form as above).
std::vector<const QWidget*> NamedControls(const QWidget& window, const std::string& name)
{
    const size_t split = name.find('>');
    const bool anywhere = split != std::string::npos && name.compare(split, 2, ">>") == 0;
    const std::string container = split == std::string::npos ? std::string() : name.substr(0, split);
    const QString object =
        QString::fromStdString(split == std::string::npos ? name : name.substr(split + (anywhere ? 2 : 1)));
    std::vector<const QWidget*> found;
    for (const QWidget* w : window.findChildren<const QWidget*>(object)) {
        bool inside = container.empty() || w->parentWidget()->inherits(container.c_str());
        for (const QWidget* up = w->parentWidget(); anywhere && !inside && up != &window; up = up->parentWidget()) {
            inside = up->inherits(container.c_str());
        }
        if (inside) {
            found.push_back(w);
        }
    }
    return found;
}

// A button, label or message without text, or a row of buttons without one: there, but it says
// nothing.
bool ShowsNothing(const QWidget* w)
{
    if (const auto* row = qobject_cast<const QDialogButtonBox*>(w)) {
        return row->buttons().isEmpty();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        return button->text().isEmpty() && button->icon().isNull();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->text().isEmpty() && label->pixmap().isNull();
    }
    if (const QPlainTextEdit* box = MessageText(w)) {
        return box->toPlainText().isEmpty();
    }
    return false;
}

void CheckMustShow(const QWidget& window, const std::vector<std::string>& names, std::vector<std::string>& faults)
{
    for (const std::string& name : names) {
        const std::vector<const QWidget*> found = NamedControls(window, name);
        if (found.empty()) {
            faults.push_back(name + ": missing");
        } else if (found.size() > 1) {
            // Which one a user must see is not said: the table names it more closely.
            faults.push_back(name + ": names " + std::to_string(found.size()) + " controls");
        } else if (!found.front()->isVisibleTo(&window)) {
            faults.push_back(name + ": hidden");
        } else if (ShowsNothing(found.front())) {
            faults.push_back(name + ": shows nothing");
        }
    }
}

void CheckMustShow(const QWidget& window, std::vector<std::string>& faults)
{
    if (const auto wanted = kMustShow.find(window.metaObject()->className()); wanted != kMustShow.end()) {
        CheckMustShow(window, wanted->second, faults);
    }
}

class WindowLayoutTest;

struct WindowCase {
    const char* name;
    int modelType;
    std::function<void(WindowLayoutTest&)> open;
};

std::ostream& operator<<(std::ostream& out, const WindowCase& c)
{
    return out << c.name << " (model " << c.modelType << ")";
}

class WindowLayoutTest : public SimWallWindowTest, public ::testing::WithParamInterface<WindowCase> {
public:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        ResetLayoutDialogBounds();
        m_model = std::make_unique<ScopedModelType>(GetParam().modelType);
    }
    void TearDown() override
    {
        SimWallWindowTest::TearDown();
        ResetLayoutDialogBounds();
        ReleaseDisplayCommands();
        m_model.reset();
    }

    // Looks the window over as it is now and saves its picture; every fault fails the test.
    // mustShow: what this state of the window shows besides what every state of it shows.
    void Check(QWidget& window, const std::string& what, const std::vector<std::string>& mustShow = {})
    {
        SettleEvents();
        std::vector<std::string> faults;
        CheckChildren(&window, &window, faults);
        CheckMustShow(window, faults);
        CheckMustShow(window, mustShow, faults);
        std::string file = "layout-" + std::string(GetParam().name) + "-" + std::to_string(GetParam().modelType) +
                           "-" + what + ".png";
        for (char& c : file) {
            if (c == ' ' || c == '/' || c == ',') {
                c = '_';
            }
        }
        // A dialog may be narrow by design (the login prompt): the rules above say whether it is laid out.
        EXPECT_TRUE(window.grab().save(ScreenshotPath(QString::fromStdString(file)))) << file;
        for (const std::string& fault : faults) {
            ADD_FAILURE() << GetParam().name << " model " << GetParam().modelType << ", " << what << " ("
                          << SizeText(window.size()) << "): " << fault;
        }
        ++checked;
    }

    // A wall of count displays of the case's model type, each opened over loopback.
    void Wall(size_t count = 2) { StartWall(GetParam().modelType, count, "127.0.155.1"); }

    // The main window as the program opens it, once its first display has been read.
    std::unique_ptr<CMainFrame> OpenMainWindow()
    {
        auto frame = std::make_unique<CMainFrame>(m_commands);
        frame->show();
        EXPECT_TRUE(ProcessEventsUntil([&] { return !m_wall->Display(0).Received().empty(); }));
        EXPECT_TRUE(ProcessEventsUntil([&] { return GetDisplayCommands().IsCompletionIdle(); }));
        SettleEvents();
        return frame;
    }

    // Every settings page the wall's series shows, chosen by its tab as a user would.
    void CheckEveryPage(CMainFrame& frame, const std::string& size)
    {
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        CTabCtrlEx* tabs = sub->Tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i)) {
                continue;
            }
            EXPECT_TRUE(quilvane::test::UserClick(tabs, tabs->tabRect(i).center())) << tabs->tabText(i).toStdString();
            EXPECT_TRUE(ProcessEventsUntil([&] { return GetDisplayCommands().IsCompletionIdle(); }));
            Check(frame, size + " " + tabs->tabText(i).toStdString());
        }
    }

    // Opens the layout dialog with the main panel's Tiling button.
    CLayoutDialog* OpenLayoutDialog(CMainFrame& frame)
    {
        CMainControlPanel* main = frame.View()->MainControlPanel();
        main->GetDlgItemAs<QPushButton>(CMainControlPanel::kTilingId)->click();
        CLayoutDialog* dialog = nullptr;
        EXPECT_TRUE(ProcessEventsUntil([&] {
            for (CLayoutDialog* candidate : main->findChildren<CLayoutDialog*>()) {
                if (candidate->isVisible()) {
                    dialog = candidate;
                }
            }
            return dialog != nullptr && GetDisplayCommands().IsCompletionIdle();
        }));
        return dialog;
    }

    CSimDisplayWall& SimWall() { return *m_wall; }

    RecordingCommands m_commands;
    int checked = 0;

private:
    std::unique_ptr<ScopedModelType> m_model;
};

// The hands inside the next modal window of kind T once it is up: act runs in its event loop.
template <typename T>
void WhenModal(std::function<void(T&)> act)
{
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(*modal);
    });
    timer->start(10);
}

// Closes the modal window that opens next once it has been looked over (mustShow as for Check).
void CheckWhenModal(WindowLayoutTest& test, const std::string& what, const std::vector<std::string>& mustShow = {})
{
    WhenModal<QWidget>([&test, what, mustShow](QWidget& modal) {
        test.Check(modal, what, mustShow);
        modal.close();
    });
}

// The connection dialog's Option menu item, chosen with the mouse.
void ChooseOption(CConnectSettingDialog& dialog, int item)
{
    auto* bar = dialog.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* option = dialog.OptionMenu();
    ASSERT_TRUE(quilvane::test::UserClick(bar, bar->actionGeometry(option->menuAction()).center()));
    ASSERT_TRUE(ProcessEventsUntil([&] { return option->isVisible(); }));
    QAction* action = dialog.MenuItem(item);
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    ASSERT_TRUE(quilvane::test::UserClick(option, option->actionGeometry(action).center()));
}

// Every visible control of the window, scrolled to where needed, is one a user can click.
void ExpectEveryControlReachable(const QWidget& window, const std::string& what)
{
    for (const QWidget* w : window.findChildren<const QWidget*>()) {
        if (IsControl(w) && w->isVisibleTo(&window) && w->isEnabled() && qobject_cast<const QScrollArea*>(w) == nullptr &&
            !w->isWindow()) {
            EXPECT_TRUE(quilvane::test::Reachable(w)) << what << ": " << NameOf(w);
        }
    }
}

// The main window where it opens (the whole screen free), on a laptop screen with a desktop
// panel (1366 x 720 free, the window filling it) and at its least size: the panels keep their
// size and scroll, every control stays in reach.
void MainWindow(WindowLayoutTest& t)
{
    t.Wall();
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    // Taller with its frame than the screen's free area, it opens exactly as tall as that area,
    // and its view keeps the width its panels are laid out for (the scroll bar beside it).
    ASSERT_NE(frame->screen(), nullptr);
    EXPECT_EQ(frame->frameGeometry().height(), frame->screen()->availableGeometry().height());
    EXPECT_EQ(frame->View()->width(), CMainFrame::kWidth);
    EXPECT_TRUE(quilvane::test::OffScreenReason(frame.get()).empty()) << quilvane::test::OffScreenReason(frame.get());
    t.CheckEveryPage(*frame, "opened");

    const QRect laptop(0, 0, 1366, 720);
    quilvane::test::ScopedScreenArea panelLeft(laptop);
    const QSize decoration = frame->frameGeometry().size() - frame->size();
    frame->resize(laptop.size() - decoration);
    frame->move(laptop.topLeft());
    t.CheckEveryPage(*frame, "1366x720");
    ExpectEveryControlReachable(*frame, "1366x720");

    frame->resize(1, 1);
    EXPECT_EQ(frame->size(), QSize(CMainFrame::kWidth, CMainFrame::kLeastHeight));
    SettleEvents();
    ExpectEveryControlReachable(*frame, "least size");
}

// Maximised on the tests' laptop screen (1366 x 768): the panels take the whole width.
void MainWindowMaximised(WindowLayoutTest& t)
{
    t.Wall();
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    frame->showMaximized();
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame->isMaximized(); }));
    SettleEvents();
    t.CheckEveryPage(*frame, "maximised");
    ExpectEveryControlReachable(*frame, "maximised");
}

// The connection dialog as it opens, each tab a user can choose, and the offline tab a service
// engineer adds through Option > Service Password and the password prompt.
void ConnectDialog(WindowLayoutTest& t)
{
    using quilvane::test::UserClick;
    CConnectSettingDialog dialog(nullptr, 0);
    dialog.show();
    SettleEvents();
    t.Check(dialog, "as it opens");
    CTabCtrlEx* tabs = dialog.ConnectionTabs();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->isTabEnabled(i)) {
            ASSERT_TRUE(UserClick(tabs, tabs->tabRect(i).center()));
            t.Check(dialog, "tab " + tabs->tabText(i).toStdString());
        }
    }
    // A series whose displays have a LAN port, its LAN tab chosen.
    for (QAbstractButton* series : dialog.SeriesTabs()->buttons()) {
        ASSERT_TRUE(UserClick(series));
        if (tabs->isTabEnabled(CConnectSettingDialog::kTabLan)) {
            ASSERT_TRUE(UserClick(tabs, tabs->tabRect(CConnectSettingDialog::kTabLan).center()));
            t.Check(dialog, "LAN tab of " + series->text().toStdString());
            break;
        }
    }
    EXPECT_EQ(tabs->currentIndex(), CConnectSettingDialog::kTabLan) << "no series reaches the LAN tab";
    const int before = tabs->count();

    bool answered = false;
    WhenModal<CPasswordDialog>([&t, &answered](CPasswordDialog& prompt) {
        t.Check(prompt, "service password prompt");
        EXPECT_TRUE(quilvane::test::UserType(prompt.PasswordEdit(), QString::fromStdString(std::string("48") + "02")));
        EXPECT_TRUE(quilvane::test::UserClick(prompt.GetDlgItemAs<QPushButton>(IDOK)));
        answered = true;
    });
    ASSERT_NO_FATAL_FAILURE(ChooseOption(dialog, CConnectSettingDialog::kMenuServicePassword));
    ASSERT_TRUE(ProcessEventsUntil([&] { return answered && tabs->count() == before + 1; }));
    SettleEvents();
    EXPECT_EQ(tabs->currentIndex(), before);
    t.Check(dialog, "offline tab");
}

// The connection dialog's Option menu: display-ID auto setup, each of its tabs, and LAN setup over
// RS-232C, each opened from the menu.
void ConnectOptionDialogs(WindowLayoutTest& t)
{
    // A model whose displays take an ID set-up (the dialog opens at the last one chosen).
    GetUserSettings().tarselModelType = t.GetParam().modelType;
    CConnectSettingDialog dialog(nullptr, 0);
    ScriptedBoxes boxes;
    dialog.messageBox = boxes.Box();
    dialog.show();
    SettleEvents();
    bool seen = false;
    WhenModal<CDisplayIdAutoSetupDialog>([&t, &seen](CDisplayIdAutoSetupDialog& setup) {
        t.Check(setup, "display-ID auto setup");
        auto* tabs = setup.GetDlgItemAs<QTabBar>(CDisplayIdAutoSetupDialog::kTabsId);
        for (int i = 0; i < tabs->count(); ++i) {
            if (i != tabs->currentIndex() && tabs->isTabEnabled(i)) {
                EXPECT_TRUE(quilvane::test::UserClick(tabs, tabs->tabRect(i).center()));
                // The RS-232C tab's port.
                t.Check(setup, "display-ID auto setup tab " + tabs->tabText(i).toStdString(),
                        i == 1 ? std::vector<std::string>{"CDisplayIdAutoSetupTabRS232Panel>ctl1055"}
                               : std::vector<std::string>{});
            }
        }
        EXPECT_GE(tabs->count(), 2);
        seen = true;
        setup.close();
    });
    ASSERT_NO_FATAL_FAILURE(ChooseOption(dialog, CConnectSettingDialog::kMenuAutoSettings));
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen; }));

    seen = false;
    WhenModal<CLANSetupByRS232CDialog>([&t, &seen](CLANSetupByRS232CDialog& setup) {
        t.Check(setup, "LAN setup by RS-232C");
        seen = true;
        // Only looked at: ended without the close question its Close asks.
        setup.QDialog::done(IDCANCEL);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseOption(dialog, CConnectSettingDialog::kMenuLanSetupByRs232c));
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen; }));
}

// The LAN login prompt: a display that asks for a login, reached with a wrong password typed on
// the connection dialog's LAN tab; the right one typed into the prompt connects it.
void LanLoginPrompt(WindowLayoutTest& t)
{
    using quilvane::test::UserClick;
    using quilvane::test::UserType;
    ScopedNetworkAdapters adapters({NetworkAdapterAddress{"lo", "127.0.0.1", "255.0.0.0", true, false},
                                    NetworkAdapterAddress{"eth7", "127.0.155.200", "255.255.255.0", false, true}});
    GetUserSettings().tarselModelType = t.GetParam().modelType;
    ConnectDisplayCommands(GetDisplayDeviceManager());
    SimAddress display("127.0.155.61", {DisplayConfig(t.GetParam().modelType, 1, "admin", "wall-pass")});
    ASSERT_TRUE(display.started);
    CConnectSettingDialog dialog(nullptr, 0);
    ScriptedBoxes boxes;
    dialog.messageBox = boxes.Box();
    dialog.LanPanel()->messageBox = boxes.Box();
    dialog.show();
    SettleEvents();
    ASSERT_EQ(dialog.ConnectionTabs()->currentIndex(), CConnectSettingDialog::kTabLan);
    CConnectTabLanPanel* lan = dialog.LanPanel();
    ASSERT_TRUE(UserType(lan->GetDlgItem(CConnectTabLanPanel::kStartAddressId), "127.0.155.61"));
    ASSERT_TRUE(UserType(lan->GetDlgItem(CConnectTabLanPanel::kUserNameId), "admin"));
    ASSERT_TRUE(UserType(lan->GetDlgItem(CConnectTabLanPanel::kPasswordId), "typo"));
    bool prompted = false;
    WhenModal<CConnectPassDialog>([&t, &prompted](CConnectPassDialog& prompt) {
        t.Check(prompt, "login prompt");
        EXPECT_TRUE(UserType(prompt.GetDlgItem(CConnectPassDialog::kPasswordEditId), "wall-pass"));
        EXPECT_TRUE(UserClick(prompt.GetDlgItem(IDOK)));
        prompted = true;
    });
    ASSERT_TRUE(UserClick(dialog.GetDlgItem(IDOK)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return prompted && !dialog.isVisible(); }));
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
}

// What the simulated meter and camera see of the wall's first count displays (in a grid), served
// over loopback as the run command serves it and named to the program by QUILVANE_SIM_SCENE while
// this lives; error says why it could not start.
struct ServedScene {
    ServedScene(CSimDisplayWall& wall, size_t count) : server("127.0.155.10", 0, Displays(wall, count))
    {
        if (server.Start(error)) {
            setenv("QUILVANE_SIM_SCENE", (server.Address() + ":" + std::to_string(server.Port())).c_str(), 1);
        }
    }
    ~ServedScene() { unsetenv("QUILVANE_SIM_SCENE"); }
    ServedScene(const ServedScene&) = delete;
    ServedScene& operator=(const ServedScene&) = delete;

    static std::vector<CSimDisplay*> Displays(CSimDisplayWall& wall, size_t count)
    {
        std::vector<CSimDisplay*> displays;
        for (size_t i = 0; i < count; ++i) {
            displays.push_back(&wall.Display(i));
        }
        return displays;
    }

    std::string error;
    CSimSceneServer server;
};

// The calibration page of the main window with the readings of a test measurement against the
// simulated meter over the simulated wall, as the run command has them.
void CalibrationReadings(WindowLayoutTest& t)
{
    t.Wall(2);
    ServedScene scene(t.SimWall(), 2);
    ASSERT_TRUE(scene.error.empty()) << scene.error;
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    CSubControlPanelBase* sub = frame->View()->SubControlPanel();
    ScriptedBoxes boxes;
    sub->messageBox = boxes.Box();
    CSubCalibrationPanel* page = nullptr;
    int tab = -1;
    for (size_t i = 0; i < sub->Pages().size(); ++i) {
        if (auto* found = qobject_cast<CSubCalibrationPanel*>(sub->Pages()[i])) {
            page = found;
            tab = static_cast<int>(i);
        }
    }
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(quilvane::test::UserClick(sub->Tabs(), sub->Tabs()->tabRect(tab).center()));
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->isVisible() && GetDisplayCommands().IsCompletionIdle(); }));
    // The test measurement goes on, its wait dialog up, until the user stops it with the readings in.
    const auto reading = [page](int id) { return page->GetDlgItemAs<QLineEdit>(id)->text(); };
    bool stopped = false;
    int ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* wait = qobject_cast<CWaitDialog*>(QApplication::activeModalWidget());
        // (Readings that never come are stopped after a while: the test then fails, not hangs.)
        if (stopped || wait == nullptr || (reading(CSubCalibrationPanel::kYId).toDouble() <= 0 && ++ticks < 3000)) {
            return;
        }
        stopped = true;
        QTimer::singleShot(0, [wait] { EXPECT_TRUE(quilvane::test::UserClick(wait->GetDlgItem(IDCANCEL))); });
    });
    watch.start(10);
    ASSERT_TRUE(quilvane::test::UserClick(page->GetDlgItem(CSubCalibrationPanel::kMeasureId)));
    watch.stop();
    ASSERT_TRUE(stopped) << (boxes.shown.empty() ? std::string() : boxes.shown.back());
    ASSERT_GT(reading(CSubCalibrationPanel::kYId).toDouble(), 0);
    for (int id : {CSubCalibrationPanel::kLvId, CSubCalibrationPanel::kTId, CSubCalibrationPanel::kXId}) {
        EXPECT_GT(reading(id).toDouble(), 0) << id;
    }
    // The readings, the button that takes them and the run.
    t.Check(*frame, "readings",
            {"CSubCalibrationPanel>>ctl1033", "CSubCalibrationPanel>>ctl1034", "CSubCalibrationPanel>>ctl1035",
             "CSubCalibrationPanel>>ctl1036", "CSubCalibrationPanel>>ctl1037", "CSubCalibrationPanel>>ctl1057",
             "CSubCalibrationPanel>>ctl1079"});
}

// Save all while it reads the wall: the second display holds its answer to its third picture query
// until the progress dialog, showing that display at work on a line of its own, has been looked over.
void SaveAllProgress(WindowLayoutTest& t)
{
    t.Wall(3);
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    ASSERT_TRUE(quilvane::test::UserClick(frame->View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    SettleEvents();
    QTemporaryDir folder;
    ScriptedBoxes boxes;
    CMainFrameWallCommands* wall = frame->WallCommands();
    wall->messageBox = boxes.Box();
    wall->chooseFile = [&folder](bool, const std::string&) { return folder.path().toStdString() + "/wall.dsi"; };

    HeldReply hold(t.SimWall().Display(1), "QPC", 3);
    const std::string address = t.SimWall().Endpoint(1).Address();
    bool looked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        if (looked || dialog == nullptr) {
            return;
        }
        const QString text = dialog->GetDlgItemAs<QLabel>(CProgressDialog::kMessageLabelId)->text();
        if (!hold.IsHeld() || !text.contains(QString::fromStdString(address))) {
            return;
        }
        looked = true;
        QTimer::singleShot(0, [&t, &hold, dialog, text] {
            EXPECT_GE(text.count(QLatin1Char('\n')), 1) << text.toStdString();
            t.Check(*dialog, "save all under way");
            hold.Release();
        });
    });
    watch.start(10);
    ASSERT_TRUE(quilvane::test::UserClick(frame->ToolBarButton(CMainFrame::kSaveAllId)));
    watch.stop();
    hold.Release();
    EXPECT_TRUE(looked);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
}

void LayoutDialog(WindowLayoutTest& t)
{
    t.Wall(4);
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    CLayoutDialog* dialog = t.OpenLayoutDialog(*frame);
    ASSERT_NE(dialog, nullptr);
    t.Check(*dialog, "default size");
    dialog->resize(dialog->minimumSize());
    t.Check(*dialog, "minimum size");
    if (CMultiInputPanel* multi = dialog->MultiInputPage()) {
        (void)multi;
        dialog->resize(CLayoutDialog::kDefaultWidth, CLayoutDialog::kDefaultHeight);
        QComboBox* mode = dialog->ModeCombo();
        mode->setCurrentIndex(mode->count() - 1);
        emit mode->activated(mode->count() - 1);
        t.Check(*dialog, "multi-input");
        dialog->resize(dialog->minimumSize());
        t.Check(*dialog, "multi-input minimum size");
    }
    dialog->close();
}

void CopyWhiteBalanceDialog(WindowLayoutTest& t)
{
    t.Wall();
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    CCopyOtherWBDialog dialog(frame.get());
    dialog.show();
    t.Check(dialog, "open");
}

void RetouchDialog(WindowLayoutTest& t)
{
    t.Wall(4);
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    CMainControlPanel* main = frame->View()->MainControlPanel();
    ASSERT_TRUE(quilvane::test::UserClick(main->GetDlgItemAs<QPushButton>(CMainControlPanel::kAllOnId)));
    SettleEvents();
    CRetouchDialog dialog(frame->View()->SubControlPanel()->GetCurrentPage());
    dialog.runWaitJob = RunJobDirectly;
    dialog.messageBox = [](QWidget*, std::string_view, std::string_view, unsigned) { return IDOK; };
    dialog.show();
    SettleEvents();
    t.Check(dialog, "open");
}

// The adjustment wizard as the Auto Adjust command builds it over the main window, the message
// boxes of its pages answered by boxes; the wizard goes before the adjustment its pages use.
struct WizardOverFrame {
    explicit WizardOverFrame(CMainFrame& frame)
        : adjustment(std::make_unique<CAutoAdjustment>()), wizard(CAutoAdjustCommand::BuildWizard(&frame, *adjustment)),
          selection(static_cast<CAutoAdjustDisplaySelectionPanel*>(wizard->Page(0))),
          layout(static_cast<CAutoAdjustLayoutPanel*>(wizard->Page(1))),
          progress(static_cast<CAutoAdjustProgress*>(wizard->Page(6))),
          retouch(static_cast<CAutoAdjustRetouchPanel*>(wizard->Page(7)))
    {
        selection->messageBox = boxes.Seam();
        layout->messageBox = boxes.Seam();
        progress->messageBox = boxes.Seam();
        retouch->messageBox = boxes.Seam();
    }
    ~WizardOverFrame()
    {
        wizard.reset();
        adjustment.reset();
    }
    WizardOverFrame(const WizardOverFrame&) = delete;
    WizardOverFrame& operator=(const WizardOverFrame&) = delete;

    ScriptedBox boxes;
    std::unique_ptr<CAutoAdjustment> adjustment;
    std::unique_ptr<CWizardDialog> wizard;
    CAutoAdjustDisplaySelectionPanel* selection;
    CAutoAdjustLayoutPanel* layout;
    CAutoAdjustProgress* progress;
    CAutoAdjustRetouchPanel* retouch;
};

void Wizard(WindowLayoutTest& t)
{
    t.Wall(4);
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    WizardOverFrame built(*frame);
    CAutoAdjustment* adjustment = built.adjustment.get();
    CWizardDialog* wizard = built.wizard.get();
    adjustment->SetSelectedDisplays(GetDisplayDeviceManager().GetDevices());
    CAutoAdjustLayoutPanel* layout = built.layout;
    layout->runWaitJob = RunJobDirectly;
    built.retouch->runWaitJob = RunJobDirectly;
    wizard->InitDialog();
    wizard->show();
    SettleEvents();
    for (int i = 0; i < wizard->PageCount(); ++i) {
        // The progress page would start a run; a finished run shows the same rows.
        adjustment->SetDone(i == 6 ? 1 : 0);
        wizard->OnJumpToPage(i);
        SettleEvents();
        CWizardPanel* page = wizard->Page(i);
        if (!page->isVisible()) {
            // A page that refuses to be entered without a run is still looked at as it stands.
            for (int j = 0; j < wizard->PageCount(); ++j) {
                wizard->Page(j)->setVisible(j == i);
            }
        }
        // Back and Next on the pages before the run (the run's pages have their own buttons).
        t.Check(*wizard, "page " + std::to_string(i + 1),
                i < 6 ? std::vector<std::string>{"CWizardDialog>ctl1351", "CWizardDialog>ctl1352"}
                      : std::vector<std::string>{});
        if (i == 1) {
            // The wall's counts and orientation stay at hand on the layout page.
            for (int id : {CLayoutPanel::kHComboId, CLayoutPanel::kVComboId, CLayoutPanel::kOrientationComboId}) {
                EXPECT_TRUE(quilvane::test::Reachable(layout->Layout().GetDlgItem(id))) << "layout page, control " << id;
            }
        }
    }
    wizard->hide();
}

// The wizard's Next, pressed by the user.
void ClickNext(CWizardDialog& wizard)
{
    auto* next = wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId);
    ASSERT_TRUE(ProcessEventsUntil([next] { return next->isEnabled(); })) << "page " << wizard.CurrentPage();
    ASSERT_TRUE(quilvane::test::UserClick(next)) << "page " << wizard.CurrentPage();
    SettleEvents();
}

// The run page as a user reaches it: every display added, the wall as the displays report it
// (not yet tiled) laid out with Apply, the camera connected and set up against the simulated camera
// photographing the simulated wall, then Start. The first display holds its first picture answer
// of the run until the page, its run under way, has been looked over; it cannot report its
// backlight, and the run's box says so, naming the display on a line of its own under the message.
void WizardRun(WindowLayoutTest& t)
{
    using quilvane::test::UserClick;
    t.Wall(4);
    ServedScene scene(t.SimWall(), 4);
    ASSERT_TRUE(scene.error.empty()) << scene.error;
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    QTemporaryDir work;
    WizardOverFrame built(*frame);
    CAutoAdjustment* adjustment = built.adjustment.get();
    adjustment->SetWorkFolder(work.path().toStdString() + "/WorkTemp/");
    std::unique_ptr<CWizardDialog>& wizard = built.wizard;
    CAutoAdjustDisplaySelectionPanel* selection = built.selection;
    CAutoAdjustLayoutPanel* layout = built.layout;
    CAutoAdjustProgress* progress = built.progress;
    auto* connection = static_cast<CAutoAdjustCameraConnection*>(wizard->Page(3));
    auto* setup = static_cast<CAutoAdjustCameraSetup*>(wizard->Page(4));
    int autoFocusErrors = 0;
    setup->showAutoFocusError = [&autoFocusErrors](QWidget*) { ++autoFocusErrors; };
    wizard->show();
    SettleEvents();

    ASSERT_TRUE(UserClick(selection->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kAddAllId)));
    ASSERT_NO_FATAL_FAILURE(ClickNext(*wizard));
    ASSERT_EQ(wizard->CurrentPage(), 1);
    ASSERT_TRUE(UserClick(layout->GetDlgItem(CAutoAdjustLayoutPanel::kApplyId)));
    ASSERT_NO_FATAL_FAILURE(ClickNext(*wizard));
    ASSERT_NO_FATAL_FAILURE(ClickNext(*wizard));
    ASSERT_EQ(wizard->CurrentPage(), 3);
    ASSERT_TRUE(UserClick(connection->GetDlgItem(CAutoAdjustCameraConnection::kConnectId)));
    ASSERT_NO_FATAL_FAILURE(ClickNext(*wizard));
    ASSERT_EQ(wizard->CurrentPage(), 4);
    ASSERT_TRUE(UserClick(setup->GetDlgItem(CAutoAdjustCameraSetup::kAutoSetupId)));
    ASSERT_TRUE(PumpUntil([&] { return !setup->IsWorkerRunning(); }, 120000));
    ASSERT_EQ(autoFocusErrors, 0);
    ASSERT_NO_FATAL_FAILURE(ClickNext(*wizard));
    ASSERT_EQ(wizard->CurrentPage(), 5);

    const SimTextHandler picture = CSimDisplay::DefaultTextHandlers().at("QPC");
    HeldReply hold(t.SimWall().Display(0), "QPC", 1, [picture](SimDisplayState& s, const SimTextRequest& r) {
        return r.parameter.rfind("BLT", 0) == 0 ? SimTextResult{false, "", "ERR3"} : picture(s, r);
    });
    ASSERT_NO_FATAL_FAILURE(ClickNext(*wizard));
    ASSERT_EQ(wizard->CurrentPage(), 6);
    ASSERT_TRUE(ProcessEventsUntil([&] { return hold.IsHeld(); }));
    ASSERT_TRUE(adjustment->IsWorkerRunning());
    // The run waits for the display, the wall's layout found.
    ASSERT_TRUE(ProcessEventsUntil([progress] { return progress->PercentText() == QStringLiteral("5"); }));
    // The bar, its percentage, the time so far and Cancel.
    t.Check(*wizard, "run under way",
            {"CAutoAdjustProgress>ctl1058", "CAutoAdjustProgress>ctl1059", "CAutoAdjustProgress>ctl1381",
             "CAutoAdjustProgress>ctl1379", "CWizardDialog>ctl1353"});

    QString failure;
    WhenModal<CAutoAdjustMsgBox>([&t, &failure](CAutoAdjustMsgBox& box) {
        failure = box.findChild<QPlainTextEdit*>()->toPlainText();
        // Finish.
        t.Check(box, "run failed", {"ctl1417"});
        EXPECT_TRUE(quilvane::test::UserClick(box.Button(CAutoAdjustMsgBox::kMiddleId)));
    });
    hold.Release();
    ASSERT_TRUE(PumpUntil([&] { return !failure.isEmpty() && !wizard->isVisible(); }, 60000));
    const QStringList lines = failure.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << failure.toStdString();
    int style = 0;
    EXPECT_EQ(lines[0], CAutoAdjustProgress::FailureText(kAutoAdjustDisplayCommandFailed, style));
    EXPECT_TRUE(lines[1].contains(QString::fromStdString(t.SimWall().Endpoint(0).Address()))) << failure.toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("backlight could not be read"))) << failure.toStdString();
    // The camera's test shot goes with the page; its folder is the test's to remove.
    const std::string shotFolder = setup->ShotFolder();
    wizard.reset();
    std::error_code ignored;
    std::filesystem::remove_all(shotFolder, ignored);
}

void EndAndResultDialogs(WindowLayoutTest& t)
{
    t.Wall(4);
    std::unique_ptr<CMainFrame> frame = t.OpenMainWindow();
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(GetDisplayDeviceManager().GetDevices());
    {
        CAutoAdjustEnd end(frame.get());
        end.adjustment = &adjustment;
        end.runWaitJob = RunJobDirectly;
        end.messageBox = [](QWidget*, std::string_view, std::string_view, unsigned) { return IDOK; };
        end.InitDialog();
        end.show();
        t.Check(end, "end dialog");
    }
    {
        CAdjustResultDialog result(&adjustment, GetDisplayDeviceManager().GetDevices(), frame.get());
        result.InitDialog();
        result.show();
        t.Check(result, "result dialog");
    }
}

void CommonDialogs(WindowLayoutTest& t)
{
    {
        CWaitDialog wait;
        wait.cancellable = 1;
        wait.message = QStringLiteral("Reading the settings of display 12");
        wait.InitDialog();
        wait.show();
        t.Check(wait, "wait dialog");
    }
    {
        CProgressDialog progress;
        progress.InitDialog();
        progress.show();
        t.Check(progress, "progress dialog");
    }
    {
        CAboutDlg about;
        about.InitDialog();
        about.show();
        t.Check(about, "about");
    }
    {
        int saveType = 1;
        CFinishDialog finish(saveType);
        finish.InitDialog();
        finish.show();
        t.Check(finish, "finish");
    }
    {
        CRenameDialog rename;
        rename.currentDisplayName = QStringLiteral("Lobby-3");
        rename.InitDialog();
        rename.show();
        t.Check(rename, "rename");
    }
    {
        CPasswordDialog password;
        password.InitDialog();
        password.show();
        t.Check(password, "password");
    }
    {
        CNeedPasswordDialog needPassword;
        needPassword.InitDialog();
        needPassword.show();
        t.Check(needPassword, "need password");
    }
    for (unsigned type : {MB_OK, MB_OKCANCEL, MB_YESNO, MB_RETRYCANCEL}) {
        CMessageBox box;
        box.type = type | MB_ICONQUESTION;
        box.caption = QStringLiteral("Quilvane");
        box.text = QStringLiteral("Cancel the running adjustment?");
        box.InitDialog();
        box.show();
        // OK alone stands in the third place; the pairs take the first two.
        t.Check(box, "message box " + std::to_string(type),
                type == MB_OK ? std::vector<std::string>{"ctl3"} : std::vector<std::string>{"ctl1", "ctl2"});
    }
    const std::vector<std::string> kAdjustmentButtons[] = {
        {"ctl1417"}, {"ctl1415", "ctl1416"}, {"ctl1417"}, {"ctl1415", "ctl1416"}};
    for (int style : {CAutoAdjustMsgBox::kOk, CAutoAdjustMsgBox::kCancel, CAutoAdjustMsgBox::kFinish,
                      CAutoAdjustMsgBox::kRetry}) {
        CAutoAdjustMsgBox box;
        CheckWhenModal(t, "adjustment message box " + std::to_string(style), kAdjustmentButtons[style]);
        box.ShowMessage(QStringLiteral("Auto Adjust"), QStringLiteral("The camera did not answer. Try again?"), style);
    }
    // The box most messages come in, its text given by key.
    for (unsigned type : {MB_OK | MB_ICONASTERISK, MB_YESNO | MB_ICONQUESTION}) {
        CheckWhenModal(t, "message by key " + std::to_string(type));
        ShowMessageBoxByKey(nullptr, "Word.ApplicationName", "AutoAdjust.RestoreBefore", type);
    }
}

const WindowCase kWindows[] = {
    {"connect dialog", 4, ConnectDialog},
    {"connect option dialogs", 4, ConnectOptionDialogs},
    {"LAN login prompt", 4, LanLoginPrompt},
    {"calibration page", 4, CalibrationReadings},
    {"save all progress", 5, SaveAllProgress},
    {"main window", 1, MainWindow},
    {"main window", 4, MainWindow},
    {"main window", 5, MainWindow},
    {"main window", 10, MainWindow},
    {"main window", 20, MainWindow},
    {"main window", 24, MainWindow},
    {"main window", 29, MainWindow},
    {"main window", 33, MainWindow},
    {"main window maximised", 4, MainWindowMaximised},
    {"main window maximised", 33, MainWindowMaximised},
    {"layout dialog", 4, LayoutDialog},
    {"layout dialog", 10, LayoutDialog},
    {"layout dialog", 20, LayoutDialog},
    {"layout dialog", 24, LayoutDialog},
    {"layout dialog", 1, LayoutDialog},
    {"layout dialog", 29, LayoutDialog},
    {"layout dialog", 33, LayoutDialog},
    {"layout dialog", 34, LayoutDialog},
    {"white-balance copy", 5, CopyWhiteBalanceDialog},
    {"white-balance copy", 1, CopyWhiteBalanceDialog},
    {"retouch dialog", 5, RetouchDialog},
    {"retouch dialog", 1, RetouchDialog},
    {"wizard", 5, Wizard},
    {"wizard", 1, Wizard},
    {"wizard run", 5, WizardRun},
    {"end and result", 5, EndAndResultDialogs},
    {"common dialogs", 5, CommonDialogs},
};

}  // namespace

TEST_P(WindowLayoutTest, EveryControlLiesWhereAUserCanSeeAndReachIt)
{
    GetParam().open(*this);
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowLayoutTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             std::string name = std::string(info.param.name) + " " + std::to_string(info.param.modelType);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });
