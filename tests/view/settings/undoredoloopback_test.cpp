// Edit > Undo and Edit > Redo in the real main window against a simulated LAN display on
// loopback (block 127.0.214.x), used as a person would: a value typed into a picture or other
// page goes out with Auto Transfer, Undo (the toolbar button or Ctrl+Z) puts the display's value
// back, and the page then shows what the display holds, also after the user switches tabs; Redo
// likewise. For both display generations; what the display holds is asked over its own protocol.

#include "control/binaryframe.h"
#include "sim/simdisplaywall.h"
#include "sim/simframes.h"
#include "tests/view/common/fakeuitimers.h"
#include "tests/view/common/testgate.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/childview.h"
#include "view/mainwindow/mainframe.h"
#include "view/mainwindow/mainframewallcommands.h"
#include "view/settings/settingspagebase.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subotherorvelpanel.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using quilvane::test::UserClick;
using quilvane::test::UserKey;
using quilvane::test::UserType;

// The number a second-generation display answers to a query, -1 for none.
int AskNumber(CSimDisplay& display, const std::string& query)
{
    const std::string value = AskText(display, query);
    return value.empty() ? -1 : std::stoi(value);
}

// Data byte `index` of a first-generation display's answer to the get request of that code
// (header, ID, 0, 0, length, 1, code, data..., checksum).
int AskBinary(CSimDisplay& display, uint8_t getCode, size_t index)
{
    SimBinaryRequest request;
    request.displayId = static_cast<uint8_t>(display.Config().displayId);
    request.code = getCode;
    const std::vector<uint8_t> reply = display.RespondBinary(request).bytes;
    if (reply.size() < 9 || reply[6] != getCode || reply.size() < 8 + index + 1) {
        return -1;
    }
    return reply[7 + index];
}

// The other page's eco-mode list (Custom 0, On 1).
constexpr int kEcoModeComboId = 1196;

struct UndoCase {
    const char* name;
    int modelType;
    const char* address;
    // Which page of the sub-control panel, and its edit the user types into.
    std::function<bool(CSubPanelBase*)> isPage;
    int editId;
    // What the display holds for that value, asked over its own protocol.
    std::function<int(CSimDisplay&)> held;
    // The value is locked while the display's eco mode is on: the user sets it to Custom on the
    // other page first.
    bool ecoCustomFirst = false;
};

// The case's name in a failure, not its bytes.
void PrintTo(const UndoCase& c, std::ostream* out)
{
    *out << c.name;
}

template <typename P>
bool Is(CSubPanelBase* page)
{
    return dynamic_cast<P*>(page) != nullptr;
}

const UndoCase kCases[] = {
    {"SecondGenerationPicture", 5, "127.0.214.1", Is<CSubPictureAdjustmentPellarPanel>,
     CSubPictureAdjustmentPellarPanel::kContrastId, [](CSimDisplay& d) { return AskNumber(d, "QPC:PIC"); }},
    {"SecondGenerationBacklight", 5, "127.0.214.41", Is<CSubPictureAdjustmentPellarPanel>,
     CSubPictureAdjustmentPellarPanel::kBacklightId, [](CSimDisplay& d) { return AskNumber(d, "QPC:BLT"); }, true},
    {"SecondGenerationOther", 5, "127.0.214.11", Is<CSubOtherPellarPanel>, CSubOtherPellarPanel::kHPositionId,
     [](CSimDisplay& d) { return AskNumber(d, "QGE:HPO"); }},
    {"FirstGenerationPicture", 1, "127.0.214.21", Is<CSubPictureAdjustmentOrvelPanel>,
     CSubPictureAdjustmentOrvelPanel::kContrastId,
     [](CSimDisplay& d) { return AskBinary(d, kBinaryGetVideoParameters, 2); }},
    {"FirstGenerationOther", 1, "127.0.214.31", Is<CSubOtherOrvelPanel>, CSubOtherOrvelPanel::kVolumeId,
     [](CSimDisplay& d) { return AskBinary(d, kBinaryGetVolume, 0); }},
};

class UndoRedoLoopbackTest : public SimWallWindowTest, public ::testing::WithParamInterface<UndoCase> {
protected:
    // Clicks the tab of the page, as a user does; true once it shows.
    ::testing::AssertionResult ClickTab(CMainFrame& frame, CSubPanelBase* page)
    {
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        for (size_t i = 0; i < sub->Pages().size(); ++i) {
            if (sub->Pages()[i] == page) {
                CTabCtrlEx* tabs = sub->Tabs();
                if (auto clicked = UserClick(tabs, tabs->tabRect(static_cast<int>(i)).center()); !clicked) {
                    return clicked;
                }
                return ProcessEventsUntil([&] { return page->isVisible(); })
                           ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << "the page did not show";
            }
        }
        return ::testing::AssertionFailure() << "no such page";
    }

    // Another page than `page`, for a user's look elsewhere and back.
    static CSubPanelBase* AnotherPage(CMainFrame& frame, CSubPanelBase* page)
    {
        for (CSubPanelBase* other : frame.View()->SubControlPanel()->Pages()) {
            if (other != page && dynamic_cast<CSettingsPageBase*>(other) != nullptr) {
                return other;
            }
        }
        return nullptr;
    }

    // Whether the edit shows the value the display holds now.
    static ::testing::AssertionResult ShowsHeld(const CEditEx* edit, CSimDisplay& display, const UndoCase& c)
    {
        const int held = c.held(display);
        if (edit->text() == QString::number(held)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the page shows " << edit->text().toStdString() << ", the display holds " << held;
    }

    // Shows the main window on the wall and waits for its first display's information; its
    // message boxes are answered from m_boxes.
    ::testing::AssertionResult ShowWindow(CMainFrame& frame)
    {
        frame.show();
        frame.activateWindow();
        auto* info = frame.View()->MainControlPanel()->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId);
        if (!ProcessEventsUntil([&] { return !info->toPlainText().isEmpty(); })) {
            return ::testing::AssertionFailure() << "the window shows no display information";
        }
        frame.View()->SubControlPanel()->messageBox = m_boxes.Box();
        frame.WallCommands()->messageBox = m_boxes.Box();
        return ::testing::AssertionSuccess();
    }

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_P(UndoRedoLoopbackTest, ThePageShowsWhatTheDisplayHoldsAfterUndoAndRedo)
{
    const UndoCase& c = GetParam();
    StartWall(c.modelType, 1, c.address);
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    ASSERT_TRUE(ShowWindow(frame));
    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
    ASSERT_TRUE(frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId)->isChecked());

    if (c.ecoCustomFirst) {
        CSubPanelBase* other = nullptr;
        for (CSubPanelBase* candidate : sub->Pages()) {
            other = other != nullptr ? other : dynamic_cast<CSubOtherPellarPanel*>(candidate);
        }
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(ClickTab(frame, other));
        auto* eco = static_cast<CSettingsPageBase*>(other)->ControlAs<QComboBox>(kEcoModeComboId);
        ASSERT_NE(eco, nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return eco->isEnabled() && eco->currentIndex() >= 0; }));
        ASSERT_EQ(AskNumber(display, "QSU:ECS"), 1);
        ASSERT_TRUE(quilvane::test::UserChoose(eco, eco->findData(QVariant::fromValue<qint64>(0))));
        ASSERT_TRUE(ProcessEventsUntil([&] { return AskNumber(display, "QSU:ECS") == 0; }));
    }
    CSubPanelBase* page = nullptr;
    for (CSubPanelBase* candidate : sub->Pages()) {
        if (c.isPage(candidate)) {
            page = candidate;
        }
    }
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ClickTab(frame, page));
    CEditEx* edit = static_cast<CSettingsPageBase*>(page)->Edit(c.editId);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return edit->isEnabled() && static_cast<bool>(ShowsHeld(edit, display, c)); }))
        << ShowsHeld(edit, display, c).message();
    const int before = c.held(display);
    const int typed = before + 7;

    // The user types a new value and presses Enter: Auto Transfer sends it.
    ASSERT_TRUE(UserType(edit, QString::number(typed)));
    ASSERT_TRUE(UserKey(edit, Qt::Key_Return));
    QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
    QAction* redo = frame.MenuAction(CMainFrame::kRedoId);
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.held(display) == typed && undo->isEnabled(); }))
        << "the display holds " << c.held(display) << ", Undo enabled " << undo->isEnabled();
    EXPECT_EQ(edit->text(), QString::number(typed));

    // Undo, Redo and Undo again from the toolbar: after each the display holds the value it is
    // meant to, and the page shows it.
    for (const int expected : {before, typed, before}) {
        QAction* step = expected == before ? undo : redo;
        ASSERT_TRUE(step->isEnabled());
        ASSERT_TRUE(ClickToolBar(frame, expected == before ? CMainFrame::kUndoId : CMainFrame::kRedoId));
        ASSERT_TRUE(ProcessEventsUntil([&] { return c.held(display) == expected; }))
            << "the display holds " << c.held(display) << ", not " << expected;
        EXPECT_TRUE(ProcessEventsUntil([&] { return static_cast<bool>(ShowsHeld(edit, display, c)); }))
            << ShowsHeld(edit, display, c).message();
    }

    // A look at another page and back (which ends the history) shows the same.
    CSubPanelBase* other = AnotherPage(frame, page);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ClickTab(frame, other));
    ASSERT_TRUE(ClickTab(frame, page));
    EXPECT_TRUE(ProcessEventsUntil([&] { return static_cast<bool>(ShowsHeld(edit, display, c)); }))
        << ShowsHeld(edit, display, c).message();
    EXPECT_EQ(c.held(display), before);
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front();
    SaveScreenshot(frame, QString("undoredo_%1.png").arg(c.name));
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Pages, UndoRedoLoopbackTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

// The page is refreshed by the program whenever a send or a read ends, also while a value the user
// typed still waits for the end of the typing pause (on a busy machine the refresh after an eco
// mode change landed there and the pause then sent the old value back).
class TypedValueLoopbackTest : public UndoRedoLoopbackTest {
protected:
    // The window shown on the wall with the second-generation picture page's tab clicked; null
    // (with a failure) when it did not show.
    CSettingsPageBase* ShowPicturePage(CMainFrame& frame)
    {
        if (auto shown = ShowWindow(frame); !shown) {
            ADD_FAILURE() << shown.message();
            return nullptr;
        }
        CSubPanelBase* page = nullptr;
        for (CSubPanelBase* candidate : frame.View()->SubControlPanel()->Pages()) {
            page = page != nullptr ? page : dynamic_cast<CSubPictureAdjustmentPellarPanel*>(candidate);
        }
        if (page == nullptr || !ClickTab(frame, page)) {
            ADD_FAILURE() << "the picture page did not show";
            return nullptr;
        }
        return static_cast<CSettingsPageBase*>(page);
    }
    // The picture page's contrast edit once it shows the display's contrast; null (with a failure)
    // when it did not.
    static CEditEx* ShownContrast(CSettingsPageBase& page, CSimDisplay& display)
    {
        CEditEx* edit = page.Edit(CSubPictureAdjustmentPellarPanel::kContrastId);
        if (edit == nullptr || !ProcessEventsUntil([&] {
                return edit->isEnabled() && edit->text() == QString::number(AskNumber(display, "QPC:PIC"));
            })) {
            ADD_FAILURE() << "the contrast does not show the display's";
            return nullptr;
        }
        return edit;
    }
    // Both: the picture page shown and its contrast edit showing the display's contrast.
    CEditEx* ShowContrast(CMainFrame& frame, CSimDisplay& display)
    {
        CSettingsPageBase* page = ShowPicturePage(frame);
        return page != nullptr ? ShownContrast(*page, display) : nullptr;
    }
};

TEST_F(TypedValueLoopbackTest, ARefreshDuringTheTypingPauseKeepsTheTypedValueAndThePauseSendsIt)
{
    FakeUiTimers timers;  // the edits' typing pause, on the test's time
    StartWall(5, 1, "127.0.214.51");
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    CSettingsPageBase* page = ShowPicturePage(frame);
    ASSERT_NE(page, nullptr);
    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
    CEditEx* edit = ShownContrast(*page, display);
    ASSERT_NE(edit, nullptr);
    const int before = AskNumber(display, "QPC:PIC");
    const int typed = before + 7;

    ASSERT_TRUE(UserType(edit, QString::number(typed)));
    ASSERT_TRUE(edit->IsChangePending());
    // No control leads to the program's own refresh; it is asked for here at the moment it once
    // came by itself.
    sub->UpdatePage();
    EXPECT_EQ(edit->text().toStdString(), std::to_string(typed));

    timers.Advance(CEditEx::kChangeDelayMs);
    EXPECT_TRUE(ProcessEventsUntil([&] { return AskNumber(display, "QPC:PIC") == typed; }))
        << "the display holds " << AskNumber(display, "QPC:PIC") << ", the edit shows " << edit->text().toStdString();
    frame.close();
}

// Enter confirms a typed value: it goes out at once, not after the typing pause, and Undo right
// after puts the display's value back and the page shows it (the page kept the typed value while
// it waited for the pause).
TEST_F(TypedValueLoopbackTest, AValueConfirmedWithEnterGoesAtOnceAndUndoShowsTheDisplaysValue)
{
    FakeUiTimers timers;  // the typing pause never ends by itself
    StartWall(5, 1, "127.0.214.61");
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    CEditEx* edit = ShowContrast(frame, display);
    ASSERT_NE(edit, nullptr);
    const int before = AskNumber(display, "QPC:PIC");
    const int typed = before + 7;
    // The user works in the program's window: the field they type into keeps the focus through
    // Enter and the toolbar's Undo, and the page must not take that for a value still being typed.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    ASSERT_TRUE(UserType(edit, QString::number(typed)));
    ASSERT_TRUE(UserKey(edit, Qt::Key_Return));
    EXPECT_FALSE(edit->IsChangePending());
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
    ASSERT_TRUE(ProcessEventsUntil([&] { return AskNumber(display, "QPC:PIC") == typed && undo->isEnabled(); }))
        << "the display holds " << AskNumber(display, "QPC:PIC");

    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
    ASSERT_TRUE(ProcessEventsUntil([&] { return AskNumber(display, "QPC:PIC") == before; }))
        << "the display holds " << AskNumber(display, "QPC:PIC");
    EXPECT_TRUE(ProcessEventsUntil([&] { return edit->text() == QString::number(before); }))
        << "the page shows " << edit->text().toStdString() << ", the display holds " << before;
    frame.close();
}

// A white balance goes out between a suspend list (menu and eco features off, calibration on) and
// its end (calibration off, the menu and eco features back). Undo puts the old white balance back
// inside the same bracket: the display's menu and eco mode end as the user had them, with eco
// mode off (no restore list) as with it on.
TEST_F(TypedValueLoopbackTest, UndoOfAWhiteBalanceLeavesTheMenuAndEcoModeAsTheyWere)
{
    int block = 71;
    for (const char* eco : {"0", "1"}) {
        SCOPED_TRACE(std::string("eco mode ") + eco);
        StartWall(5, 1, "127.0.214." + std::to_string(block));
        block += 10;
        CSimDisplay& display = m_wall->Display(0);
        display.UpdateState([&](SimDisplayState& s) { s.values["QSU:ECS"] = eco; });
        {
            CMainFrame frame(m_commands);
            CSettingsPageBase* settings = ShowPicturePage(frame);
            ASSERT_NE(settings, nullptr);
            ASSERT_TRUE(UserClick(settings->Control(CSubPictureAdjustmentPellarPanel::kEnableEditingId)));
            CEditEx* gain = settings->Edit(CSubPictureAdjustmentPellarPanel::kGainRId);
            ASSERT_NE(gain, nullptr);
            ASSERT_TRUE(ProcessEventsUntil([&] { return gain->isEnabled() && !gain->text().isEmpty(); }));
            const std::string before = AskText(display, "QWB:RGN");
            ASSERT_FALSE(before.empty());
            const int typed = static_cast<int>(gain->GetFloatValue()) - 10;
            ASSERT_TRUE(UserType(gain, QString::number(typed)));
            ASSERT_TRUE(UserKey(gain, Qt::Key_Return));
            QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
            ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(display, "QWB:RGN") != before && undo->isEnabled(); }));
            SettleEvents();
            ASSERT_EQ(AskText(display, "QSP:OSD"), "1");
            ASSERT_EQ(AskText(display, "QSU:ECS"), eco);

            ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
            ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(display, "QWB:RGN") == before; }))
                << "the display holds " << AskText(display, "QWB:RGN") << ", not " << before;
            SettleEvents();
            EXPECT_EQ(AskText(display, "QSP:OSD"), "1");
            EXPECT_EQ(AskText(display, "QSU:ECS"), eco);
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front();
            frame.close();
        }
        ClearDevices();
        m_wall->Stop();
    }
}

namespace {

// Stops the sender at the moment a batch's records can be taken (right after it has handed them
// over and told the program so) until the test lets it go on: whatever the sender would do after
// that moment has not happened while a test looks at the window. Every batch passes until Arm,
// the next one is held.
class SenderHeldAtHandOver {
public:
    // Before the window starts the sender.
    explicit SenderHeldAtHandOver(RecordingCommands& commands) : m_commands(commands)
    {
        *commands.afterHandOver = [gate = m_gate] { gate->Pass(); };
    }
    SenderHeldAtHandOver(const SenderHeldAtHandOver&) = delete;
    SenderHeldAtHandOver& operator=(const SenderHeldAtHandOver&) = delete;
    // With the sender stopped.
    ~SenderHeldAtHandOver()
    {
        m_gate->Release();
        *m_commands.afterHandOver = {};
    }

    TestGate& Gate() { return *m_gate; }

private:
    RecordingCommands& m_commands;
    std::shared_ptr<TestGate> m_gate = std::make_shared<TestGate>();
};

class UndoAtHandOverLoopbackTest : public TypedValueLoopbackTest {
protected:
    void TearDown() override
    {
        m_hold.Gate().Release();
        TypedValueLoopbackTest::TearDown();  // stops the sender before the hold goes
    }

    SenderHeldAtHandOver m_hold{m_commands};
};

}  // namespace

// A change the user confirmed with Enter can be undone as soon as its records arrive: Undo is
// offered, and works, while the sender has not yet gone on from handing them over.
TEST_F(UndoAtHandOverLoopbackTest, UndoIsOfferedTheMomentAChangesRecordsCanBeTaken)
{
    FakeUiTimers timers;  // the typing pause never ends by itself
    StartWall(5, 1, "127.0.214.121");
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    CEditEx* edit = ShowContrast(frame, display);
    ASSERT_NE(edit, nullptr);
    const int before = AskNumber(display, "QPC:PIC");
    const int typed = before + 7;
    QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
    ASSERT_FALSE(undo->isEnabled());

    m_hold.Gate().Arm();
    ASSERT_TRUE(UserType(edit, QString::number(typed)));
    ASSERT_TRUE(UserKey(edit, Qt::Key_Return));
    EXPECT_TRUE(ProcessEventsUntil([&] { return m_hold.Gate().IsHeld() && undo->isEnabled(); }))
        << "sender at the hand-over " << m_hold.Gate().IsHeld() << ", Undo enabled " << undo->isEnabled();
    ASSERT_TRUE(m_hold.Gate().IsHeld());
    ASSERT_EQ(AskNumber(display, "QPC:PIC"), typed);

    // Undo pressed at that moment puts the display's value back and the page shows it.
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
    EXPECT_TRUE(ProcessEventsUntil([&] { return AskNumber(display, "QPC:PIC") == before; }))
        << "the display holds " << AskNumber(display, "QPC:PIC");
    EXPECT_TRUE(ProcessEventsUntil([&] { return edit->text() == QString::number(before); }))
        << "the page shows " << edit->text().toStdString();
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front();
    m_hold.Gate().Release();
    frame.close();
}

// A colour temperature chosen on the picture page goes out at once, and the page takes its
// record itself while the completion thread waits (or with none running, Auto Transfer off): Undo
// is offered all the same, and puts the display's colour temperature back.
TEST_F(UndoAtHandOverLoopbackTest, AColourTemperatureThePageSendsItselfCanBeUndone)
{
    int block = 131;
    for (const bool autoTransfer : {true, false}) {
        SCOPED_TRACE(autoTransfer ? "Auto Transfer on" : "Auto Transfer off");
        StartWall(5, 1, "127.0.214." + std::to_string(block));
        block += 10;
        CSimDisplay& display = m_wall->Display(0);
        {
            CMainFrame frame(m_commands);
            CSettingsPageBase* page = ShowPicturePage(frame);
            ASSERT_NE(page, nullptr);
            ASSERT_NE(ShownContrast(*page, display), nullptr);
            if (!autoTransfer) {
                auto* box = frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
                ASSERT_TRUE(UserClick(box));
                ASSERT_TRUE(ProcessEventsUntil([&] { return AutoTransfer.load() == 0; }));
            }
            auto* temperature = page->ControlAs<QComboBox>(CSubPictureAdjustmentPellarPanel::kColorTemperatureId);
            ASSERT_TRUE(ProcessEventsUntil([&] { return temperature->isEnabled() && temperature->currentIndex() >= 0; }));
            const std::string before = AskText(display, "QPC:TMP");
            QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
            ASSERT_FALSE(undo->isEnabled());

            ASSERT_TRUE(quilvane::test::UserChoose(temperature, (temperature->currentIndex() + 1) % temperature->count()));
            ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(display, "QPC:TMP") != before; }));
            EXPECT_TRUE(ProcessEventsUntil([&] { return undo->isEnabled(); })) << "Undo is not offered";
            ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
            EXPECT_TRUE(ProcessEventsUntil([&] { return AskText(display, "QPC:TMP") == before; }))
                << "the display holds " << AskText(display, "QPC:TMP") << ", not " << before;
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front();
            frame.close();
        }
        ClearDevices();
        m_wall->Stop();
    }
}

// A page refresh leaves a field the user is typing into as they have it, and refreshes one that
// keeps the focus after its value went. The first-generation picture page keeps a typed value
// only by the field's focus, so the pending case runs there.
TEST_F(TypedValueLoopbackTest, ARefreshKeepsAFocusedFieldsTypedValueUntilItGoes)
{
    FakeUiTimers timers;  // the typing pause ends when the test says
    StartWall(1, 1, "127.0.214.161");
    CSimDisplay& display = m_wall->Display(0);
    const auto held = [&] { return AskBinary(display, kBinaryGetVideoParameters, 2); };
    CMainFrame frame(m_commands);
    ASSERT_TRUE(ShowWindow(frame));
    CSubPanelBase* page = nullptr;
    for (CSubPanelBase* candidate : frame.View()->SubControlPanel()->Pages()) {
        page = page != nullptr ? page : dynamic_cast<CSubPictureAdjustmentOrvelPanel*>(candidate);
    }
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ClickTab(frame, page));
    CEditEx* edit = static_cast<CSettingsPageBase*>(page)->Edit(CSubPictureAdjustmentOrvelPanel::kContrastId);
    ASSERT_TRUE(ProcessEventsUntil([&] { return edit->isEnabled() && edit->text() == QString::number(held()); }));
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const int before = held();
    const int typed = before > 50 ? before - 7 : before + 7;

    // A quick user clicks All Off, whose refresh of the page the program takes up only once they
    // are typing into the contrast.
    ASSERT_TRUE(UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOffId)));
    ASSERT_TRUE(UserType(edit, QString::number(typed)));
    ASSERT_TRUE(edit->IsChangePending());
    ASSERT_EQ(QApplication::focusWidget(), edit);
    SettleEvents();
    EXPECT_EQ(edit->text().toStdString(), std::to_string(typed));
    EXPECT_EQ(held(), before);

    timers.Advance(CEditEx::kChangeDelayMs);
    EXPECT_TRUE(ProcessEventsUntil([&] { return held() == typed; }))
        << "the display holds " << held() << ", the edit shows " << edit->text().toStdString();
    frame.close();
}

// The display refuses a contrast confirmed with Enter; the field keeps the focus. Reload's first
// refresh of the page (before it reads the display again) shows the contrast the display holds.
TEST_F(TypedValueLoopbackTest, AFocusedFieldWhoseValueWentIsRefreshed)
{
    FakeUiTimers timers;  // the typing pause never ends by itself
    StartWall(5, 1, "127.0.214.171");
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    CEditEx* edit = ShowContrast(frame, display);
    ASSERT_NE(edit, nullptr);
    const int before = AskNumber(display, "QPC:PIC");
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    display.SetTextHandler("VPC", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR2";
        return refused;
    });
    ASSERT_TRUE(UserType(edit, QString::number(before + 7)));
    ASSERT_TRUE(UserKey(edit, Qt::Key_Return));
    ASSERT_TRUE(ProcessEventsUntil([&] { return CountReceived(display, "VPC:PIC") == 1; }));
    SettleEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    ASSERT_FALSE(edit->IsChangePending());

    // The page is looked at while Reload's read waits for the display's first picture answer.
    HeldReply hold(display, "QPC", 1);
    std::string shownWhileReading;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (hold.IsHeld() && shownWhileReading.empty()) {
            shownWhileReading = edit->text().toStdString();
            hold.Release();
        }
    });
    watch.start(1);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !shownWhileReading.empty(); }));
    watch.stop();
    EXPECT_EQ(shownWhileReading, std::to_string(before));
    EXPECT_EQ(AskNumber(display, "QPC:PIC"), before);
    EXPECT_TRUE(ProcessEventsUntil([&] { return edit->text() == QString::number(before); }));
    frame.close();
}

namespace {

// What the user asks for while Undo re-reads the picture page: the Other page (which reads the
// display's other values), or Redo.
enum class AskedMeanwhile { OtherPage, Redo };

class UndoWhileReadingLoopbackTest : public TypedValueLoopbackTest {
protected:
    void AskDuringUndosReRead(AskedMeanwhile asked);
};

// Every request the display received, in order.
std::vector<std::string> AllFrames(const CSimDisplay& display)
{
    return FramesWith(display, "");
}

}  // namespace

// Undo re-reads the page as one of the display's reads: a read asked for while that re-read runs
// (the Other page picked, or Redo) waits until it has ended, and none of its requests reaches the
// display before then. The re-read's answer is held at the display while the second request comes.
// The running job's wait dialog is modal, so the window takes no click or key meanwhile: the test
// hands the second request over as the window would take it, the tab's click straight to the tab
// bar, Redo by triggering its action as its shortcut does.
void UndoWhileReadingLoopbackTest::AskDuringUndosReRead(AskedMeanwhile asked)
{
    FakeUiTimers timers;  // the typing pause never ends by itself
    const bool redoMeanwhile = asked == AskedMeanwhile::Redo;
    // The held answer must not run into the reply time-out while the program takes up the second request.
    StartWall(5, 1, redoMeanwhile ? "127.0.214.191" : "127.0.214.181", 60000);
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    CEditEx* edit = ShowContrast(frame, display);
    ASSERT_NE(edit, nullptr);
    const int before = AskNumber(display, "QPC:PIC");
    const int step = before > 50 ? -7 : 7;
    const int values[] = {before, before + step, before + 2 * step};
    QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
    QAction* redo = frame.MenuAction(CMainFrame::kRedoId);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    // Two contrasts confirmed with Enter: two changes to undo.
    for (const int value : {values[1], values[2]}) {
        ASSERT_TRUE(UserType(edit, QString::number(value)));
        ASSERT_TRUE(UserKey(edit, Qt::Key_Return));
        ASSERT_TRUE(ProcessEventsUntil([&] { return AskNumber(display, "QPC:PIC") == value && undo->isEnabled(); }))
            << "the display holds " << AskNumber(display, "QPC:PIC") << ", not " << value;
    }

    // A first Undo runs unhindered: its set, then its re-read of the picture page.
    display.ClearReceived();
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
    ASSERT_TRUE(ProcessEventsUntil([&] { return AskNumber(display, "QPC:PIC") == values[1] && OpenWaitDialogs() == 0; }));
    SettleEvents();
    ASSERT_TRUE(undo->isEnabled() && redo->isEnabled());
    const std::vector<std::string> firstUndo = AllFrames(display);
    ASSERT_GE(firstUndo.size(), 2u);
    ASSERT_EQ(CountReceived(display, "VPC"), 1);
    ASSERT_NE(firstUndo.front().find("VPC:PIC"), std::string::npos) << firstUndo.front();
    const std::vector<std::string> reRead(firstUndo.begin() + 1, firstUndo.end());
    ASSERT_GE(CountReceived(display, "QPC"), 1);  // the request the next re-read is held at

    // The second Undo's re-read waits for the display's first picture answer while the user asks
    // for the second read.
    display.ClearReceived();
    // Held as the request arrives, with the display's state free: the test reads what it received.
    const auto hold = std::make_shared<TestGate>();
    display.SetRequestObserver([hold](const std::vector<uint8_t>& wire) {
        if (std::string(wire.begin(), wire.end()).find("QPC") != std::string::npos) {
            hold->Pass();
        }
    });
    const std::shared_ptr<void> unhold(nullptr, [&display, hold](void*) {
        hold->Release();
        display.SetRequestObserver({});
    });
    hold->Arm();
    // The program takes the second request up when it waits for the re-read's end while serving
    // events: in an event loop of its own (the read waiting for the running job) or inside the
    // request's own handler (the edit guard, which waits while the sender looks busy, as it does
    // while any request to the display is unanswered). Which of the two comes first depends on
    // whether the completion thread last looked between two of the re-read's requests or during
    // one, which a busy machine moves: the test accepts both. The handler runs from an event of
    // its own, so that the watch ticks inside it.
    int levelHeld = -1;
    bool inHandler = false;
    int jobsWhenTakenUp = -1;
    std::vector<std::string> framesWhenTakenUp;
    QObject receiver;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Posted messages that wait while a nested event loop begins are taken up in it only once
        // something new is posted (Qt's GLib event dispatcher): each tick posts a no-op as well.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        const int level = QThread::currentThread()->loopLevel();
        if (levelHeld < 0 && hold->IsHeld()) {
            levelHeld = level;
            QTimer::singleShot(0, &receiver, [&] {
                inHandler = true;
                if (redoMeanwhile) {
                    // As its shortcut does: a triggered Redo runs until its job has ended.
                    redo->trigger();
                } else {
                    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
                    for (size_t i = 0; i < sub->Pages().size(); ++i) {
                        if (dynamic_cast<CSubOtherPellarPanel*>(sub->Pages()[i]) != nullptr) {
                            QTest::mouseClick(sub->Tabs(), Qt::LeftButton, Qt::NoModifier,
                                              sub->Tabs()->tabRect(static_cast<int>(i)).center());
                        }
                    }
                }
                inHandler = false;
            });
        } else if (levelHeld >= 0 && jobsWhenTakenUp < 0 && (inHandler || level > levelHeld)) {
            jobsWhenTakenUp = OpenWaitDialogs();
            framesWhenTakenUp = AllFrames(display);
            hold->Release();
        }
    });
    watch.start(1);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
    ASSERT_TRUE(ProcessEventsUntil([&] { return jobsWhenTakenUp >= 0 && OpenWaitDialogs() == 0; }))
        << "the second request was not taken up while the re-read was held";
    watch.stop();
    SettleEvents();

    EXPECT_EQ(jobsWhenTakenUp, 1) << "jobs of the display running at once";
    // While the re-read was held, the display had received the second Undo's set and the re-read's
    // requests up to the held one, and nothing of the second request.
    const std::vector<std::string> frames = AllFrames(display);
    std::vector<std::string> untilHeld = {frames.empty() ? std::string() : frames.front()};
    for (const std::string& request : reRead) {
        untilHeld.push_back(request);
        if (request.find("QPC") != std::string::npos) {
            break;
        }
    }
    EXPECT_EQ(framesWhenTakenUp, untilHeld);
    // In order: the second Undo's set and the whole of its re-read, then the second request's.
    ASSERT_GT(frames.size(), 1 + reRead.size()) << ::testing::PrintToString(frames);
    EXPECT_NE(frames.front().find("VPC:PIC"), std::string::npos) << frames.front();
    EXPECT_EQ(std::vector<std::string>(frames.begin() + 1, frames.begin() + 1 + static_cast<std::ptrdiff_t>(reRead.size())),
              reRead);
    const std::vector<std::string> after(frames.begin() + 1 + static_cast<std::ptrdiff_t>(reRead.size()), frames.end());
    if (redoMeanwhile) {
        // Redo's set and its re-read of the same page.
        ASSERT_EQ(after.size(), 1 + reRead.size()) << ::testing::PrintToString(after);
        EXPECT_NE(after.front().find("VPC:PIC"), std::string::npos) << after.front();
        EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), reRead);
        // Undo took the first change back, Redo made it again: the display and the page show it,
        // and either step can be taken once more.
        EXPECT_EQ(AskNumber(display, "QPC:PIC"), values[1]);
        EXPECT_TRUE(ProcessEventsUntil([&] { return edit->text() == QString::number(values[1]); }))
            << "the page shows " << edit->text().toStdString();
        EXPECT_TRUE(undo->isEnabled() && redo->isEnabled());
    } else {
        // The Other page's read, which sets nothing, and the page shows what it read.
        EXPECT_EQ(CountReceived(display, "VPC"), 1) << ::testing::PrintToString(after);
        CSubPanelBase* other = frame.View()->SubControlPanel()->GetCurrentPage();
        ASSERT_NE(dynamic_cast<CSubOtherPellarPanel*>(other), nullptr);
        auto* eco = static_cast<CSettingsPageBase*>(other)->ControlAs<QComboBox>(kEcoModeComboId);
        EXPECT_TRUE(eco->isVisible() && eco->isEnabled());
        EXPECT_EQ(eco->currentData().toLongLong(), AskNumber(display, "QSU:ECS")) << eco->currentText().toStdString();
        // Both changes are taken back, and the picture page shows the display's contrast.
        EXPECT_EQ(AskNumber(display, "QPC:PIC"), values[0]);
        CSubPanelBase* picture = nullptr;
        for (CSubPanelBase* candidate : frame.View()->SubControlPanel()->Pages()) {
            picture = picture != nullptr ? picture : dynamic_cast<CSubPictureAdjustmentPellarPanel*>(candidate);
        }
        ASSERT_TRUE(ClickTab(frame, picture));
        EXPECT_TRUE(ProcessEventsUntil([&] { return edit->text() == QString::number(values[0]); }))
            << "the page shows " << edit->text().toStdString();
    }
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front();
    frame.close();
}

TEST_F(UndoWhileReadingLoopbackTest, APageReadAskedForDuringUndosReReadWaitsForItsEnd)
{
    AskDuringUndosReRead(AskedMeanwhile::OtherPage);
}

TEST_F(UndoWhileReadingLoopbackTest, RedoAskedForDuringUndosReReadWaitsForItsEnd)
{
    AskDuringUndosReRead(AskedMeanwhile::Redo);
}
