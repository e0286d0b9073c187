// The paths that run a display inside the measurement bracket (eco mode and on-screen display
// switched off, calibration mode on) for a while and put back what it showed, run after the
// display was changed at its own remote since the program last read it: the picture page's
// white-balance Transfer and Make All New from the File menu. The bracket asks the display's eco
// mode, on-screen display and calibration mode as it begins and puts those back, not the values
// the program holds; a display found in calibration mode is left in it. The display, asked over
// its own protocol afterwards, holds what it showed before the path, key by key, but for what the
// path is meant to change. A wall of two simulated displays of types 4 and 24 on loopback, block
// 127.0.252.x, with the program's clock faked.
//
// The simulated display keeps the factory reset's word and changes nothing else with it, so after
// Make All New its eco mode, on-screen display and calibration mode are what the bracket left.

#include "platform/clock.h"
#include "tests/simstatecompare.h"
#include "tests/view/common/userinput.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/editex.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Page = CSubPictureAdjustmentPellarPanel;

enum class Path { WhiteBalanceTransfer, MakeAllNew };

struct BracketRow {
    const char* name;
    Path path;
    int modelType;
    // Sent to each display as its remote sends it ("SSU:ECS0"); empty: nothing changed there.
    const char* atRemote;
    // What a put-back of the value the program held before the remote would send.
    const char* heldPutBack;
    const char* address;
};

void PrintTo(const BracketRow& row, std::ostream* out)
{
    *out << row.name;
}

// What the bracket switches and must leave as the display showed it.
constexpr const char* kBracketKeys[] = {"QSU:ECS", "QSP:OSD", "QWB:CAL"};

// The query of what a set changes: "SSU:ECS0" is asked by "QSU:ECS".
std::string QueryOf(const std::string& set)
{
    return "Q" + set.substr(1, 6);
}

// The red white-balance value in the form of the model's commands.
const char* RedWhiteBalanceKey(int modelType)
{
    return modelType == 4 ? "RDR" : "RGN";
}

// The values a path is meant to change, by their query key or command. The Transfer writes the
// white balance. Make All New writes each picture mode's picture values on every input and leaves
// each input on its default picture mode and colour temperature (whose white balance the display
// then shows), writes the Beamtag defaults, and the display keeps the reset's word.
std::vector<std::string> MeantToChange(Path path)
{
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
    // second, so that the Transfer changes the second.
    void Start(const BracketRow& row)
    {
        SimWallSetup setup;
        setup.prepare = [&row](size_t i, CSimDisplay& display) {
            if (i == 0) {
                AskText(display, std::string("VWB:") + RedWhiteBalanceKey(row.modelType) + "300");
            }
        };
        SimWallWindowTest::StartWall(row.modelType, kDisplays, row.address, setup);
    }

    CSimDisplay& Sim(size_t index) { return m_wall->Display(index); }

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
    if (row.path == Path::WhiteBalanceTransfer) {
        // The page once it shows the first display's white balance (greyed: a preset colour
        // temperature's needs Enable Editing, its Transfer does not).
        page = &OpenPage<Page>(frame, [](Page& shown) {
            const CEditEx* gain = shown.Edit(Page::kGainRId);
            return gain != nullptr && !gain->text().isEmpty();
        });
    }
    SettleEvents();

    // The remote at each display, after the program's last question.
    std::vector<SimDisplayState> before;
    std::vector<std::vector<std::string>> shown(kDisplays);
    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = Sim(i);
        if (*row.atRemote != '\0') {
            const std::string key = QueryOf(row.atRemote);
            const std::string held = AskText(display, key);
            AskText(display, row.atRemote);
            ASSERT_NE(AskText(display, key), held) << row.atRemote;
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
    }
    SettleEvents();

    const std::vector<std::string> meant = MeantToChange(row.path);
    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = Sim(i);
        SCOPED_TRACE("display " + std::to_string(i));
        if (row.path == Path::MakeAllNew) {
            EXPECT_EQ(CountReceived(display, "$SP:RST"), 1);
        }
        // The bracket asked what the display showed.
        EXPECT_GE(CountReceived(display, "QWB:CAL"), 1);
        if (*row.heldPutBack != '\0') {
            EXPECT_EQ(CountReceived(display, row.heldPutBack), 0);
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
        BracketRow{"MakeAllNewHealthyType24", Path::MakeAllNew, 24, "", "", "127.0.252.131"}),
    [](const ::testing::TestParamInfo<BracketRow>& info) { return info.param.name; });
