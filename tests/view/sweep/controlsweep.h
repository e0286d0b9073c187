#pragma once
// The sweep over the windows' own controls. Every control a window holds at run time (buttons,
// check boxes, radio buttons, combo boxes, edits, spin boxes, sliders, tab bars, lists, and the
// menu and toolbar actions) is found through the widget tree, and each must have its row in the
// window's table: how a user presses it and which of the display's values it is meant to change.
// A control without its row fails the sweep, so that a control added later is checked too.
//
// Before each press every display of the wall is changed at its own remote, with other values
// each round: input, picture mode, eco mode, on-screen display, calibration mode on and the
// colour-matching function where the model has it (a first-generation display: its input). After
// the press each display is asked over its own protocol, key by key (the simulated display's
// whole state), and must hold what it showed before, but for the row's declared keys.

#include "control/commandsendmgr.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "sim/simdisplay.h"
#include "sim/simdisplaywall.h"
#include "tests/simstatecompare.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "tests/view/simwallsupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sweep {

// A control as the sweep finds it: its name ("ctl1041" for a control of a dialog template,
// "ctl32777" for a menu command, else its class and text), and the widget or action.
struct Found {
    std::string name;
    QWidget* widget = nullptr;
    QAction* action = nullptr;
};

// Whether a widget is part of another control (a combo box's list and edit, a spin box's edit, a
// tab bar's scroll arrows, a scroll area's bars) rather than a control of its own.
inline bool IsPartOfAnother(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w) != nullptr)
        return true;
    for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) != nullptr || qobject_cast<const QAbstractSpinBox*>(up) != nullptr ||
            qobject_cast<const QTabBar*>(up) != nullptr)
            return true;
        // A combo box's popup list is a window of its own whose parent is the combo's container.
        if (up->inherits("QComboBoxPrivateContainer"))
            return true;
    }
    return false;
}

inline bool IsControl(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(w) != nullptr || qobject_cast<const QTabBar*>(w) != nullptr)
        return true;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (qobject_cast<const QAbstractSlider*>(w) != nullptr)
        return true;
    // Lists whose rows a user ticks or chooses; read-only text views are no controls.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(w))
        return view->selectionMode() != QAbstractItemView::NoSelection || view->model() != nullptr;
    return false;
}

// The name a row gives a widget: its object name; else the name of its nearest named parent, its
// class and its place among that parent's children of the class ("ctl1257/QToolButton#1": a spin
// control's down arrow), with a button's text.
inline std::string NameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName().toStdString();
    // A toolbar's button is named by its command.
    if (const auto* tool = qobject_cast<const QToolButton*>(w);
        tool != nullptr && tool->defaultAction() != nullptr && !tool->defaultAction()->objectName().isEmpty())
        return "toolbar:" + tool->defaultAction()->objectName().toStdString();
    const QWidget* named = w->parentWidget();
    while (named != nullptr && named->objectName().isEmpty())
        named = named->parentWidget();
    QString name = named != nullptr ? named->objectName() + QLatin1Char('/') : QString();
    name += QString::fromLatin1(w->metaObject()->className());
    if (w->parentWidget() != nullptr) {
        int place = 0;
        for (const QObject* sibling : w->parentWidget()->children()) {
            if (sibling == w)
                break;
            if (sibling->metaObject() == w->metaObject())
                ++place;
        }
        name += QLatin1Char('#') + QString::number(place);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button != nullptr && !button->text().isEmpty())
        name += QLatin1Char(':') + button->text();
    return name.toStdString();
}

// Every control under root that a user sees (shown with its window), in the tree's order; the
// controls under except (another table's window, such as a settings page inside the main
// window) are left to that table.
inline std::vector<Found> FindControls(QWidget* root, const std::vector<QWidget*>& except = {})
{
    std::vector<Found> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!IsControl(w) || IsPartOfAnother(w) || !w->isVisibleTo(root))
            continue;
        const bool elsewhere = std::any_of(except.begin(), except.end(), [w](QWidget* other) {
            return other == w || other->isAncestorOf(w);
        });
        if (!elsewhere)
            found.push_back({NameOf(w), w, nullptr});
    }
    return found;
}

// The commands of a window's menus and toolbar (actions named "ctl<id>").
inline std::vector<Found> FindActions(QWidget* root)
{
    std::vector<Found> found;
    std::set<QAction*> seen;
    for (QAction* action : root->findChildren<QAction*>()) {
        if (action->isSeparator() || action->menu() != nullptr || !action->isVisible() || !seen.insert(action).second)
            continue;
        if (!action->objectName().startsWith(QStringLiteral("ctl")))
            continue;
        found.push_back({action->objectName().toStdString(), nullptr, action});
    }
    return found;
}

// How a row presses its control.
enum class Press {
    Click,       // a click at it (a button, a check box's or radio button's indicator)
    ChooseOther, // a combo box: an item other than the one it shows
    TypeOther,   // an edit or spin box: another value typed, then Enter
    Run,         // the row's own steps (a tab, a menu command, a dialog's controls)
    NotPressed,  // listed, not pressed: the row's reason says why (shows only, needs a device...)
};

// A row of a window's table.
struct Row {
    std::string control;                 // the name FindControls / FindActions give it
    Press press = Press::Click;
    std::vector<std::string> declared;   // the display's values it is meant to change, by query key
                                         // ("QWB:RGN"; a prefix ending in ':' or a command of
                                         // three letters names a family)
    std::deque<int> answers;             // answers to its questions, in order (6 yes, 7 no, 1 OK, 2 cancel)
    std::function<void()> run;           // Press::Run: the user's steps
    std::string reason;                  // Press::NotPressed: why
    std::string label;                   // several rows of one control: what tells them apart
    std::vector<std::string> kept = {};  // keys that must stay as the display showed them although a
                                         // declared family names them
};

// Rows as the tables write them.
inline Row Pressed(std::string control, Press press, std::vector<std::string> declared = {},
                   std::deque<int> answers = {}, std::string label = {})
{
    Row row;
    row.control = std::move(control);
    row.press = press;
    row.declared = std::move(declared);
    row.answers = std::move(answers);
    row.label = std::move(label);
    return row;
}
inline Row Steps(std::string control, std::function<void()> run, std::vector<std::string> declared = {},
                 std::deque<int> answers = {}, std::string label = {})
{
    Row row = Pressed(std::move(control), Press::Run, std::move(declared), std::move(answers), std::move(label));
    row.run = std::move(run);
    return row;
}
inline Row Unpressed(std::string control, std::string reason)
{
    Row row;
    row.control = std::move(control);
    row.press = Press::NotPressed;
    row.reason = std::move(reason);
    return row;
}

// The names of found that no row lists, one per line.
inline std::string Unlisted(const std::vector<Found>& found, const std::vector<Row>& rows)
{
    std::string text;
    for (const Found& control : found) {
        const bool listed = std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.control == control.name; });
        if (!listed)
            text += control.name + "\n";
    }
    return text;
}

// The lines of changed (Changed's "store key: a -> b" lines) whose key no declared entry names.
inline std::string Undeclared(const std::string& changed, const std::vector<std::string>& declared,
                              const std::vector<std::string>& kept = {})
{
    std::istringstream lines(changed);
    std::string left;
    for (std::string line; std::getline(lines, line);) {
        const std::string::size_type slash = line.find(" / ");
        const std::string key = slash == std::string::npos ? line : line.substr(slash + 3);
        const auto names = [&](const std::string& d) {
            return key.rfind(d, 0) == 0 || (d == "input source" && line == "input source");
        };
        const bool meant = std::any_of(declared.begin(), declared.end(), names) &&
                           std::none_of(kept.begin(), kept.end(), names);
        if (!meant)
            left += line + "\n";
    }
    return left;
}

// The program's device of display index of the wall (by its address); null when it has none.
inline CPellarDisplayDevice* HeldBy(CSimDisplayWall& wall, size_t index)
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    for (int i = 0; i < manager.GetDeviceCount(); ++i) {
        CDisplayDevice* device = manager.GetDeviceAt(i);
        if (device != nullptr && device->GetIpAddressText() == wall.Endpoint(index).Address())
            return dynamic_cast<CPellarDisplayDevice*>(device);
    }
    return nullptr;
}

// What a display is changed to at its remote in a round: the settings as its own keys set them.
// Input and picture mode alternate between two sets, so that each round changes what the round
// before set; eco mode and on-screen display are set against what the program holds (held, when
// it holds them), so that a put-back of a held value shows.
inline std::vector<std::string> RemoteChanges(const CSimDisplay& display, int modelType, int round,
                                              const CPellarDisplayDevice* held = nullptr)
{
    if (display.UsesBinaryFrames())
        return {};
    const bool odd = round % 2 != 0;
    // -1: the program holds none.
    const auto against = [&](int value) {
        if (value >= 0)
            return value == 0 ? "1" : "0";
        return odd ? "1" : "0";
    };
    const int eco = held != nullptr ? held->GetEcoMode().value_or(-1) : -1;
    const int osd = held != nullptr ? held->GetOnScreenDisplay().value_or(-1) : -1;
    std::vector<std::string> changes = {odd ? "IMS:HM1" : "IMS:DV1", odd ? "VPC:MENVIV" : "VPC:MENDYN",
                                        std::string("SSU:ECS") + against(eco), std::string("OSP:OSD") + against(osd),
                                        "VWB:CAL1"};
    if (modelType == 20)
        changes.push_back(odd ? "VWB:CMF1" : "VWB:CMF2");
    return changes;
}

// The first generation's input source switch at its remote (its frames are binary).
inline void SwitchFirstGenerationInput(CSimDisplay& display, uint8_t source)
{
    SimBinaryRequest request;
    request.code = 0xAC;
    request.data = {source, 0, 0x01, 0x00};
    display.RespondBinary(request);
}

// Each display of the wall changed at its remote for round.
inline void ChangeAtRemote(CSimDisplayWall& wall, int modelType, int round)
{
    for (size_t i = 0; i < wall.Count(); ++i) {
        CSimDisplay& display = wall.Display(i);
        if (display.UsesBinaryFrames()) {
            SwitchFirstGenerationInput(display, round % 2 != 0 ? 0x03 : 0x09);
            continue;
        }
        for (const std::string& change : RemoteChanges(display, modelType, round, HeldBy(wall, i)))
            AskText(display, change);
    }
}

// The requests a display received since it was last cleared, as text apart by spaces (a binary
// frame in hex).
inline std::string Requests(const CSimDisplay& display)
{
    std::string text;
    for (const std::vector<uint8_t>& frame : display.Received()) {
        std::string request;
        bool printable = true;
        for (const uint8_t byte : frame) {
            if (byte >= 0x20 && byte < 0x7f)
                request += static_cast<char>(byte);
            else if (byte != '\r' && byte != '\n')
                printable = false;
        }
        if (!printable) {
            request.clear();
            for (const uint8_t byte : frame) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", byte);
                request += hex;
            }
        }
        text += request + " ";
    }
    return text;
}

// state with each value's line feeds written as "\n": the first generation's gamma tables are
// binary, and Changed's text of such a value would span lines that name no key.
inline SimDisplayState OneLinePerValue(SimDisplayState state)
{
    const auto escape = [](std::map<std::string, std::string>& values) {
        for (auto& [key, value] : values) {
            std::string::size_type at = 0;
            while ((at = value.find('\n', at)) != std::string::npos) {
                value.replace(at, 1, "\\n");
                at += 2;
            }
        }
    };
    escape(state.values);
    for (auto& [store, values] : state.scopedValues)
        escape(values);
    return state;
}

// The query keys of the values a display was told to set since it was last cleared: "VPC:TMP065"
// sets "QPC:TMP", "$SP:PTN1..." sets "$SP" (binary frames are left out).
inline std::set<std::string> SetKeys(const CSimDisplay& display)
{
    std::set<std::string> keys;
    for (const std::vector<uint8_t>& frame : display.Received()) {
        std::string text(frame.begin(), frame.end());
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        if (const auto at = text.rfind(';'); at != std::string::npos)
            text = text.substr(at + 1);
        // The LAN frames lead with the display's two-digit address.
        if (text.size() >= 2 && std::isdigit(static_cast<unsigned char>(text[0])) != 0 &&
            std::isdigit(static_cast<unsigned char>(text[1])) != 0)
            text = text.substr(2);
        if (text.size() < 7 || text[3] != ':')
            continue;
        if (text[0] == '$')
            keys.insert(text.substr(0, 3));
        else if (text[0] != 'Q')
            keys.insert(std::string(1, 'Q').append(text, 1, 6));
    }
    return keys;
}

// The lines of changed (Changed's lines) but those of a value the display had none of before and
// that shows nothing new: one it was not told to set (it fills its factory value as it is first
// asked), one set to what the display answered for it before (before: its state then, asked of a
// copy of the display), and one the display answers no question of. A value it had none of and
// was told to set to another than it answered is a change.
inline std::string WithoutFills(const std::string& changed, const std::set<std::string>& set,
                                const CSimDisplay& display, const SimDisplayState& before)
{
    std::istringstream lines(changed);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        const auto none = line.find(": <none> -> ");
        if (none != std::string::npos) {
            const auto slash = line.find(" / ");
            const bool scoped = slash != std::string::npos && slash < none;
            const std::string key = scoped ? line.substr(slash + 3, none - slash - 3) : line.substr(0, none);
            if (set.count(key) == 0)
                continue;
            // The pattern generator and the measurement session ended: the display showed neither.
            const std::string to = line.substr(none + 12);
            if ((key == "$SP" && to == "PTN0") || (key == "$SM" && to == "QXR0"))
                continue;
            if (!scoped && key[0] == 'Q') {
                CSimDisplay copy(display.Config());
                copy.UpdateState([&](SimDisplayState& s) { s = before; });
                // A store the display answers for under another question (the backup input's
                // "QBI:NOR", asked as a whole by "QBI:MODE") cannot be told from its answer.
                const std::string answered = AskText(copy, key);
                if (answered.rfind("ERR", 0) == 0 || to == answered)
                    continue;
            }
        }
        kept += line + "\n";
    }
    return kept;
}

// Whether nothing runs at this moment: no wait or progress dialog, no modal window, the sender
// idle. It holds for a moment between two batches of one job too (the next is queued as the
// completion of the one before reaches the window).
inline bool QuietNow()
{
    return OpenWaitDialogs() == 0 && QApplication::activeModalWidget() == nullptr &&
           !GetDisplayCommandManager().GetSendMgr().IsSenderBusy();
}

// Whether every job the press started has ended: quiet now, and still after three passes of the
// event loop, in which a completion that queues a job's next batch has been handled.
inline bool Quiet()
{
    for (int pass = 0; pass < 3; ++pass) {
        if (!QuietNow())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return QuietNow();
}

// Serves the events until the jobs have ended (Quiet); false when they have not after 10 s. The
// answer is the one that ended the wait, not a second look that a job's next batch could turn.
inline bool WaitQuiet()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (Quiet())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

// Runs one row: the wall changed at its remote, the control pressed as the row says (its
// questions answered from answers), then each display compared with what it showed before. The
// failures name the row and the display; returns what was undeclared (empty: the row held).
struct Sweeper {
    CSimDisplayWall& wall;
    ScriptedBoxes& boxes;
    int modelType = 4;
    int round = 0;
    // Rows run and rows whose display changed something undeclared, for the figures.
    int pressed = 0;
    int notPressed = 0;

    // The control a row names, found again (a window may rebuild its controls).
    static Found Locate(const std::vector<Found>& found, const std::string& name)
    {
        for (const Found& f : found) {
            if (f.name == name)
                return f;
        }
        return {};
    }

    void PressControl(const Row& row, const Found& control)
    {
        if (row.press == Press::Run) {
            ASSERT_TRUE(row.run) << row.control;
            row.run();
            return;
        }
        if (control.action != nullptr) {
            ASSERT_TRUE(control.action->isEnabled()) << row.control;
            control.action->trigger();
            return;
        }
        QWidget* w = control.widget;
        ASSERT_NE(w, nullptr) << row.control << ": not found";
        switch (row.press) {
        case Press::Click:
            ASSERT_TRUE(quilvane::test::UserClick(w)) << row.control;
            break;
        case Press::ChooseOther: {
            auto* combo = qobject_cast<QComboBox*>(w);
            ASSERT_NE(combo, nullptr) << row.control;
            ASSERT_GT(combo->count(), 1) << row.control;
            int other = combo->currentIndex() + 1 < combo->count() ? combo->currentIndex() + 1 : 0;
            if (other == combo->currentIndex())
                other = 1;
            ASSERT_TRUE(quilvane::test::UserChoose(combo, other)) << row.control;
            break;
        }
        case Press::TypeOther: {
            QLineEdit* edit = qobject_cast<QLineEdit*>(w);
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
                edit = spin->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr) << row.control;
            bool number = false;
            const int value = edit->text().toInt(&number);
            const QString typed = number ? QString::number(value == 0 ? 1 : value - 1) : QStringLiteral("1");
            ASSERT_TRUE(quilvane::test::UserType(w, typed)) << row.control;
            ASSERT_TRUE(quilvane::test::UserKey(edit, Qt::Key_Return)) << row.control;
            break;
        }
        case Press::Run:
        case Press::NotPressed:
            break;
        }
    }

    // The row run over the wall; the failures name it.
    void RunRow(const Row& row, const std::vector<Found>& found)
    {
        const std::string title = row.control + (row.label.empty() ? "" : " (" + row.label + ")");
        SCOPED_TRACE(title);
        if (row.press == Press::NotPressed) {
            EXPECT_FALSE(row.reason.empty()) << title << ": a control not pressed says why";
            ++notPressed;
            return;
        }
        ChangeAtRemote(wall, modelType, round++);
        std::vector<SimDisplayState> before;
        std::vector<SimDisplayState> rawBefore;
        for (size_t i = 0; i < wall.Count(); ++i) {
            rawBefore.push_back(wall.Display(i).State());
            before.push_back(OneLinePerValue(rawBefore.back()));
            wall.Display(i).ClearReceived();
        }
        boxes.answers = row.answers;
        ASSERT_NO_FATAL_FAILURE(PressControl(row, Locate(found, row.control)));
        EXPECT_TRUE(WaitQuiet()) << title << ": its job did not end";
        SettleEvents();
        EXPECT_TRUE(WaitQuiet()) << title << ": its job did not end";
        ++pressed;
        // A question the row answers that never came: the row did not walk the path it names.
        EXPECT_TRUE(boxes.answers.empty()) << title << ": " << boxes.answers.size() << " answers left over";
        for (size_t i = 0; i < wall.Count(); ++i) {
            const SimDisplayState after = OneLinePerValue(wall.Display(i).State());
            const std::string undeclared = Undeclared(
                WithoutFills(Changed(before[i], after), SetKeys(wall.Display(i)), wall.Display(i), rawBefore[i]),
                row.declared, row.kept);
            EXPECT_EQ(undeclared, "") << title << ", display " << i << " received: " << Requests(wall.Display(i));
        }
    }
};

}  // namespace sweep
