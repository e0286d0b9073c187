// The paths that run a display inside the measurement bracket (eco mode and on-screen display
// switched off, calibration mode on) for a while and put back what it showed, run after the
// display was changed at its own remote since the program last read it: the picture page's
// white-balance Transfer, Make All New from the File menu, the picture page's Apply Other WB
// Setting (whose read of every white balance of a display fresh from its connect brackets each),
// and Undo and Redo of a white-balance edit made on the page (which send again the bracket the
// edit went out in). The bracket asks the display's eco mode, on-screen display and calibration
// mode as it begins and puts those back, not the values the program holds (nor those recorded
// with an edit); a display found in calibration mode is left in it. The display, asked over
// its own protocol afterwards, holds what it showed before the path, key by key, but for what the
// path is meant to change. A wall of two simulated displays of types 4 and 24 on loopback, block
// 127.0.252.x, with the program's clock faked.
//
// The simulated display keeps the factory reset's word and changes nothing else with it, so after
// Make All New its eco mode, on-screen display and calibration mode are what the bracket left.

#include "platform/clock.h"
#include "tests/simstatecompare.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/common/userinput.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/editex.h"
#include "view/mainwindow/copyotherwbdialog.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QAction>
#include <QApplication>

#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Page = CSubPictureAdjustmentPellarPanel;

enum class Path { WhiteBalanceTransfer, MakeAllNew, ApplyOtherWhiteBalance, Undo, Redo };

struct BracketRow {
    const char* name;
    Path path;
    int modelType;
    // Sent to each display as its remote sends it ("SSU:ECS0", several apart by spaces); empty:
    // nothing changed there.
    const char* atRemote;
    // What a put-back of the values the program held before the remote would send (as above).
    const char* heldPutBack;
    const char* address;
    // Undo and Redo: sent to each display as its remote sends it before the user's edit.
    const char* atRemoteBeforeEdit = "";
};

void PrintTo(const BracketRow& row, std::ostream* out)
{
    *out << row.name;
}

// What the bracket switches and must leave as the display showed it.
constexpr const char* kBracketKeys[] = {"QSU:ECS", "QSP:OSD", "QWB:CAL"};

// The words of a text apart by spaces.
std::vector<std::string> Words(const char* text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The query of what a set changes: "SSU:ECS0" is asked by "QSU:ECS".
std::string QueryOf(const std::string& set)
{
    return std::string("Q").append(set, 1, 6);
}

// The red white-balance value in the form of the model's commands.
const char* RedWhiteBalanceKey(int modelType)
{
    return modelType == 4 ? "RDR" : "RGN";
}

// The values a path is meant to change, by their query key or command. The Transfer writes the
// white balance. Make All New writes each picture mode's picture values on every input and leaves
// each input on its default picture mode and colour temperature (whose white balance the display
// then shows), writes the Beamtag defaults, and the display keeps the reset's word. Undo and Redo
// write the white balance back. Apply Other WB Setting reads (its dialog is closed unused).
std::vector<std::string> MeantToChange(Path path)
{
    if (path == Path::ApplyOtherWhiteBalance) {
        return {};
    }
    std::vector<std::string> meant = WhiteBalanceKeys();
    if (path == Path::MakeAllNew) {
        meant.insert(meant.end(), {"QPC", "QBT", "$SP"});
    }
    return meant;
}

class BracketRemotePutBackTest : public SettingsPageLoopbackTest, public ::testing::WithParamInterface<BracketRow> {
protected:
    static constexpr size_t kDisplays = 2;

    // Two displays; the first, the Transfer's source, holds another red white balance than the
    // second, so that the Transfer changes the second. For Apply Other WB Setting the first shows
    // User1, whose button the page then offers.
    void Start(const BracketRow& row)
    {
        SimWallSetup setup;
        setup.prepare = [&row](size_t i, CSimDisplay& display) {
            if (i == 0 && row.path == Path::ApplyOtherWhiteBalance) {
                AskText(display, "VPC:TMPU01");
            }
            if (i == 0) {
                AskText(display, std::string("VWB:") + RedWhiteBalanceKey(row.modelType) + "300");
            }
        };
        SimWallWindowTest::StartWall(row.modelType, kDisplays, row.address, setup);
    }

    CSimDisplay& Sim(size_t index) { return m_wall->Display(index); }

    // Whether the path works on the display: the Transfer and Make All New on every display, the
    // others on the one selected (the first).
    static bool WorksOn(const BracketRow& row, size_t index)
    {
        return index == 0 || row.path == Path::WhiteBalanceTransfer || row.path == Path::MakeAllNew;
    }

    // The user's white-balance edit on the first display, made before the remote: Enable Editing,
    // the red typed 10 lower and Enter (Auto Transfer sends it); for Redo, undone at once. Gives
    // the red the display held before the edit and after it.
    void EditRed(CMainFrame& frame, Page& page, const BracketRow& row, std::string* before, std::string* edited)
    {
        const std::string red = std::string("QWB:") + RedWhiteBalanceKey(row.modelType);
        ASSERT_TRUE(quilvane::test::UserClick(page.Control(Page::kEnableEditingId)));
        CEditEx* gain = page.Edit(Page::kGainRId);
        ASSERT_NE(gain, nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return gain->isEnabled() && !gain->text().isEmpty(); }));
        *before = AskText(Sim(0), red);
        const int typed = static_cast<int>(gain->GetFloatValue()) - 10;
        ASSERT_TRUE(quilvane::test::UserType(gain, QString::number(typed)));
        ASSERT_TRUE(quilvane::test::UserKey(gain, Qt::Key_Return));
        QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
        ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(Sim(0), red) != *before && undo->isEnabled(); }));
        SettleEvents();
        *edited = AskText(Sim(0), red);
        if (row.path == Path::Redo) {
            QAction* redo = frame.MenuAction(CMainFrame::kRedoId);
            ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
            ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(Sim(0), red) == *before && redo->isEnabled(); }));
            SettleEvents();
        }
    }

    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    RecordingCommands m_commands;
};

}  // namespace

TEST_P(BracketRemotePutBackTest, TheDisplayHoldsWhatItShowedBeforeButWhatThePathChanges)
{
    const BracketRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(row));
    CMainFrame frame(m_commands);
    OpenWindow(frame);
    frame.WallCommands()->messageBox = m_boxes.Box();
    Page* page = nullptr;
    if (row.path != Path::MakeAllNew) {
        // The page once it shows the first display's white balance (greyed: a preset colour
        // temperature's needs Enable Editing, its Transfer does not).
        page = &OpenPage<Page>(frame, [](Page& shown) {
            const CEditEx* gain = shown.Edit(Page::kGainRId);
            return gain != nullptr && !gain->text().isEmpty();
        });
    }
    SettleEvents();
    std::string redBeforeEdit;
    std::string redEdited;
    if (row.path == Path::Undo || row.path == Path::Redo) {
        for (size_t i = 0; i < kDisplays; ++i) {
            for (const std::string& set : Words(row.atRemoteBeforeEdit)) {
                AskText(Sim(i), set);
            }
        }
        ASSERT_NO_FATAL_FAILURE(EditRed(frame, *page, row, &redBeforeEdit, &redEdited));
    }

    // The remote at each display, after the program's last question.
    std::vector<SimDisplayState> before;
    std::vector<std::vector<std::string>> shown(kDisplays);
    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = Sim(i);
        for (const std::string& set : Words(row.atRemote)) {
            const std::string key = QueryOf(set);
            const std::string held = AskText(display, key);
            AskText(display, set);
            ASSERT_NE(AskText(display, key), held) << set;
        }
        for (const char* key : kBracketKeys) {
            shown[i].push_back(AskText(display, key));
        }
        before.push_back(display.State());
        display.ClearReceived();
    }

    m_boxes.shown.clear();
    const std::string red = std::string("QWB:") + RedWhiteBalanceKey(row.modelType);
    switch (row.path) {
    case Path::WhiteBalanceTransfer: {
        const std::string source = AskText(Sim(0), red);
        ASSERT_NE(AskText(Sim(1), red), source);
        ASSERT_TRUE(quilvane::test::UserClick(page->Control(Page::kWhiteBalanceTransferId)));
        // Done once the second display took the first's white balance.
        ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(Sim(1), red) == source; }))
            << AskText(Sim(1), red) << " " << source;
        EXPECT_EQ(AskText(Sim(0), red), source);
        EXPECT_TRUE(m_boxes.shown.empty());
        break;
    }
    case Path::MakeAllNew:
        ASSERT_NO_FATAL_FAILURE(ChooseFromFileMenu(frame, CMainFrame::kAllNewId));
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_boxes.shown.size() == 2; }));
        EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ResetFactoryState", "Success.Finished"}));
        break;
    case Path::ApplyOtherWhiteBalance: {
        ASSERT_TRUE(Device(0).IsWhiteBalanceIncomplete());
        // The dialog comes up once the read is done; the user closes it.
        bool offered = false;
        const auto shown = [] { return qobject_cast<CCopyOtherWBDialog*>(QApplication::activeModalWidget()); };
        const WhenModalShown close(shown, [&offered](QWidget* dialog) {
            offered = true;
            auto* copy = static_cast<CCopyOtherWBDialog*>(dialog);
            EXPECT_TRUE(quilvane::test::UserClick(copy->GetDlgItem(CCopyOtherWBDialog::kCloseId)));
        });
        ASSERT_TRUE(quilvane::test::UserClick(page->Control(Page::kApplyOtherWbId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return offered && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_FALSE(Device(0).IsWhiteBalanceIncomplete());
        EXPECT_TRUE(m_boxes.shown.empty());
        break;
    }
    case Path::Undo:
    case Path::Redo: {
        const bool undo = row.path == Path::Undo;
        ASSERT_TRUE(ClickToolBar(frame, undo ? CMainFrame::kUndoId : CMainFrame::kRedoId));
        const std::string wanted = undo ? redBeforeEdit : redEdited;
        ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(Sim(0), red) == wanted; }))
            << AskText(Sim(0), red) << " " << wanted;
        EXPECT_TRUE(m_boxes.shown.empty());
        break;
    }
    }
    SettleEvents();

    const std::vector<std::string> meant = MeantToChange(row.path);
    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = Sim(i);
        SCOPED_TRACE("display " + std::to_string(i));
        if (row.path == Path::MakeAllNew) {
            EXPECT_EQ(CountReceived(display, "$SP:RST"), 1);
        }
        if (WorksOn(row, i)) {
            // The bracket asked what the display showed.
            EXPECT_GE(CountReceived(display, "QWB:CAL"), 1);
            for (const std::string& putBack : Words(row.heldPutBack)) {
                EXPECT_EQ(CountReceived(display, putBack), 0) << putBack;
            }
        }
        for (size_t k = 0; k < std::size(kBracketKeys); ++k) {
            EXPECT_EQ(AskText(display, kBracketKeys[k]), shown[i][k]) << kBracketKeys[k];
        }
        EXPECT_EQ(ChangedBesides(WithoutFirstFills(Changed(before[i], display.State())), meant), "");
    }
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Remote, BracketRemotePutBackTest,
    ::testing::Values(
        BracketRow{"TransferEcoType4", Path::WhiteBalanceTransfer, 4, "SSU:ECS0", "SSU:ECS1", "127.0.252.1"},
        BracketRow{"TransferEcoType24", Path::WhiteBalanceTransfer, 24, "SSU:ECS0", "SSU:ECS1", "127.0.252.11"},
        BracketRow{"TransferOsdType4", Path::WhiteBalanceTransfer, 4, "OSP:OSD0", "OSP:OSD1", "127.0.252.21"},
        BracketRow{"TransferOsdType24", Path::WhiteBalanceTransfer, 24, "OSP:OSD0", "OSP:OSD1", "127.0.252.31"},
        BracketRow{"TransferCalibrationModeType4", Path::WhiteBalanceTransfer, 4, "VWB:CAL1", "VWB:CAL0",
                   "127.0.252.41"},
        BracketRow{"TransferCalibrationModeType24", Path::WhiteBalanceTransfer, 24, "VWB:CAL1", "VWB:CAL0",
                   "127.0.252.51"},
        BracketRow{"TransferHealthyType4", Path::WhiteBalanceTransfer, 4, "", "", "127.0.252.61"},
        BracketRow{"MakeAllNewEcoType4", Path::MakeAllNew, 4, "SSU:ECS0", "SSU:ECS1", "127.0.252.71"},
        BracketRow{"MakeAllNewEcoType24", Path::MakeAllNew, 24, "SSU:ECS0", "SSU:ECS1", "127.0.252.81"},
        BracketRow{"MakeAllNewOsdType4", Path::MakeAllNew, 4, "OSP:OSD0", "OSP:OSD1", "127.0.252.91"},
        BracketRow{"MakeAllNewOsdType24", Path::MakeAllNew, 24, "OSP:OSD0", "OSP:OSD1", "127.0.252.101"},
        BracketRow{"MakeAllNewCalibrationModeType4", Path::MakeAllNew, 4, "VWB:CAL1", "VWB:CAL0", "127.0.252.111"},
        BracketRow{"MakeAllNewCalibrationModeType24", Path::MakeAllNew, 24, "VWB:CAL1", "VWB:CAL0",
                   "127.0.252.121"},
        BracketRow{"MakeAllNewHealthyType24", Path::MakeAllNew, 24, "", "", "127.0.252.131"},
        BracketRow{"ApplyOtherEcoOsdType4", Path::ApplyOtherWhiteBalance, 4, "SSU:ECS0 OSP:OSD0",
                   "SSU:ECS1 OSP:OSD1", "127.0.252.141"},
        BracketRow{"ApplyOtherEcoOsdType24", Path::ApplyOtherWhiteBalance, 24, "SSU:ECS0 OSP:OSD0",
                   "SSU:ECS1 OSP:OSD1", "127.0.252.151"},
        BracketRow{"ApplyOtherHealthyType4", Path::ApplyOtherWhiteBalance, 4, "", "", "127.0.252.161"},
        BracketRow{"UndoEcoOsdCalibrationModeType4", Path::Undo, 4, "SSU:ECS0 OSP:OSD0 VWB:CAL1",
                   "SSU:ECS1 OSP:OSD1 VWB:CAL0", "127.0.252.171"},
        BracketRow{"UndoEcoOsdCalibrationModeType24", Path::Undo, 24, "SSU:ECS0 OSP:OSD0 VWB:CAL1",
                   "SSU:ECS1 OSP:OSD1 VWB:CAL0", "127.0.252.181"},
        BracketRow{"UndoHealthyType4", Path::Undo, 4, "", "", "127.0.252.191"},
        BracketRow{"RedoEcoOsdCalibrationModeType4", Path::Redo, 4, "SSU:ECS0 OSP:OSD0 VWB:CAL1",
                   "SSU:ECS1 OSP:OSD1 VWB:CAL0", "127.0.252.201"},
        BracketRow{"RedoEcoOsdCalibrationModeType24", Path::Redo, 24, "SSU:ECS0 OSP:OSD0 VWB:CAL1",
                   "SSU:ECS1 OSP:OSD1 VWB:CAL0", "127.0.252.211"},
        BracketRow{"RedoHealthyType24", Path::Redo, 24, "", "", "127.0.252.221"},
        // The edit made in calibration mode, which its bracket left on; the mode ended at the remote.
        BracketRow{"UndoCalibrationModeEndedType4", Path::Undo, 4, "VWB:CAL0", "", "127.0.252.231", "VWB:CAL1"},
        BracketRow{"RedoCalibrationModeEndedType24", Path::Redo, 24, "VWB:CAL0", "", "127.0.252.241", "VWB:CAL1"}),
    [](const ::testing::TestParamInfo<BracketRow>& info) { return info.param.name; });
