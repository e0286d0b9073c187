#pragma once
// Rows of a settings page's sweep built from a table of the page's control ids: each control the
// page holds under an id (an edit, the arrows of its spin control, a button, a combo box) gets a
// row pressed as a user presses that kind of control, with the display's values the id is meant to
// change. A control greyed when the table is built is listed with the table's reason why.

#include "tests/view/sweep/controlsweep.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include <map>
#include <string>
#include <vector>

namespace sweep {

// What a page's control id is for: the keys it is meant to change, its questions' answers (one
// row per answer list; none: a single row), and why it may be greyed.
struct IdEntry {
    int id = 0;
    std::vector<std::string> declared;
    std::vector<std::deque<int>> answers;  // each list a row of its own, told apart by the answers
    std::string greyedBecause;             // why a user cannot press it while it is greyed
    bool last = false;                     // run after the others (it greys or unlocks them)
};

// The id of a found control: "ctl1154/QToolButton#0" and "ctl1154" are both 1154; -1 otherwise.
inline int IdOf(const std::string& name)
{
    if (name.rfind("ctl", 0) != 0)
        return -1;
    const std::string digits = name.substr(3, name.find('/') == std::string::npos ? std::string::npos : name.find('/') - 3);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

// How a user presses a control of that kind.
inline Press PressOf(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w) != nullptr)
        return Press::ChooseOther;
    if (qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr)
        return Press::TypeOther;
    return Press::Click;
}

// The rows of found from the table; a control whose id the table lacks gets none (and so fails
// the sweep as unlisted).
inline std::vector<Row> RowsFromTable(const std::vector<Found>& found, const std::vector<IdEntry>& table)
{
    std::map<int, const IdEntry*> byId;
    for (const IdEntry& entry : table)
        byId[entry.id] = &entry;
    std::vector<Row> rows;
    for (const Found& control : found) {
        const auto entry = byId.find(IdOf(control.name));
        if (entry == byId.end() || control.widget == nullptr)
            continue;
        Row row;
        row.control = control.name;
        row.declared = entry->second->declared;
        if (!control.widget->isEnabled()) {
            row.press = Press::NotPressed;
            row.reason = entry->second->greyedBecause.empty() ? std::string() : "greyed: " + entry->second->greyedBecause;
            rows.push_back(row);
            continue;
        }
        row.press = PressOf(control.widget);
        if (entry->second->answers.empty()) {
            rows.push_back(row);
            continue;
        }
        for (const std::deque<int>& answers : entry->second->answers) {
            row.answers = answers;
            row.label.clear();
            for (const int answer : answers)
                row.label += (row.label.empty() ? "answered " : " ") + std::to_string(answer);
            rows.push_back(row);
        }
    }
    // The rows that grey or unlock others run after the rest, in the page's order.
    std::stable_partition(rows.begin(), rows.end(), [&](const Row& r) { return !byId[IdOf(r.control)]->last; });
    return rows;
}

// Each pressed row's press followed by waitChange: a value stepped with an arrow or reset with a
// default button goes out once the edit's change delay has passed, as a user leaves the control a
// moment before the next.
inline std::vector<Row> WithChangeDelay(std::vector<Row> rows, Sweeper& sweeper, QWidget* page,
                                        const std::function<void()>& waitChange)
{
    for (Row& row : rows) {
        if (row.press == Press::NotPressed)
            continue;
        Row pressed = row;
        row.press = Press::Run;
        row.run = [pressed, &sweeper, page, waitChange] {
            ASSERT_NO_FATAL_FAILURE(
                sweeper.PressControl(pressed, Sweeper::Locate(FindControls(page), pressed.control)));
            waitChange();
        };
    }
    return rows;
}

// The first generation's settings travel several to a frame ("bin:32" holds brightness, colour,
// contrast, sharpness and tint): Changed's line of a frame split into a line per data byte
// ("bin:32#4: 50 -> 49", the tint), so that a row declares the byte it is for and a byte of
// another value written with it shows.
inline std::string ByDataByte(const std::string& changed)
{
    std::istringstream lines(changed);
    std::string split;
    for (std::string line; std::getline(lines, line);) {
        const std::string::size_type slash = line.find(" / ");
        const std::string::size_type keyAt = slash == std::string::npos ? 0 : slash + 3;
        // "bin:" and two hex digits, then ": " and "from -> to" of equal lengths.
        const std::string::size_type restAt = keyAt + 8;
        if (line.compare(keyAt, 4, "bin:") != 0 || line.size() < restAt + 6 || line.compare(keyAt + 6, 2, ": ") != 0) {
            split += line + "\n";
            continue;
        }
        const std::string rest = line.substr(restAt);
        const size_t n = (rest.size() - 4) / 2;
        if (rest.size() != 2 * n + 4 || rest.compare(n, 4, " -> ") != 0 || n < 2) {
            split += line + "\n";
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            const auto from = static_cast<uint8_t>(rest[i]);
            const auto to = static_cast<uint8_t>(rest[n + 4 + i]);
            if (from != to) {
                split += line.substr(0, keyAt + 6) + "#" + std::to_string(i) + ": " + std::to_string(from) + " -> " +
                         std::to_string(to) + "\n";
            }
        }
    }
    return split;
}

// The first generation's picture mode at its remote (code 0x50, per input): with its input
// (sweep::ChangeAtRemote) the display shows values the program did not read.
inline void SwitchFirstGenerationPictureMode(CSimDisplay& display, uint8_t mode)
{
    SimBinaryRequest request;
    request.code = 0x50;
    request.data = {mode};
    display.RespondBinary(request);
}

// A first-generation row run as Sweeper::RunRow runs one, but with the picture mode changed at
// the remote too and the comparison made byte by byte (ByDataByte): the whole-frame keys of
// RunRow let a row that changes one byte of a frame change the others unseen.
inline void RunFirstGenerationRow(Sweeper& sweeper, const Row& row, const std::vector<Found>& found)
{
    const std::string title = row.control + (row.label.empty() ? "" : " (" + row.label + ")");
    SCOPED_TRACE(title);
    if (row.press == Press::NotPressed) {
        EXPECT_FALSE(row.reason.empty()) << title << ": a control not pressed says why";
        ++sweeper.notPressed;
        return;
    }
    CSimDisplayWall& wall = sweeper.wall;
    for (size_t i = 0; i < wall.Count(); ++i)
        SwitchFirstGenerationPictureMode(wall.Display(i), sweeper.round % 4 < 2 ? 0x01 : 0x05);
    ChangeAtRemote(wall, sweeper.modelType, sweeper.round++);
    std::vector<SimDisplayState> before;
    for (size_t i = 0; i < wall.Count(); ++i) {
        before.push_back(wall.Display(i).State());
        wall.Display(i).ClearReceived();
    }
    sweeper.boxes.answers = row.answers;
    ASSERT_NO_FATAL_FAILURE(sweeper.PressControl(row, Sweeper::Locate(found, row.control)));
    EXPECT_TRUE(WaitQuiet()) << title << ": its job did not end";
    SettleEvents();
    EXPECT_TRUE(WaitQuiet()) << title << ": its job did not end";
    ++sweeper.pressed;
    for (size_t i = 0; i < wall.Count(); ++i) {
        const std::string undeclared =
            Undeclared(ByDataByte(WithoutFirstFills(Changed(before[i], wall.Display(i).State()))), row.declared);
        EXPECT_EQ(undeclared, "") << title << ", display " << i;
    }
}

}  // namespace sweep
