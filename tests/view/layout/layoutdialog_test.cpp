// The wall layout window driven as a user would, against a simulated wall of six LAN displays on
// loopback (block 127.0.91.x): the tiles sit where the displays' records say, a drag swaps two
// tiles, Apply sends each display its record, a reopened window reads the same layout back at
// the remembered rectangle, and a screenshot of the window is taken for a person to look at. On
// each multi-input model (one display each, block 127.0.248.x) every mode of the multi-input page
// is applied, the display shows it when asked, and Save all names nobody.

#include "control/inputcodetable.h"
#include "platform/clock.h"
#include "tests/model/dsitestwalls.h"
#include "tests/view/common/userinput.h"
#include "tests/view/layout/layouttestsupport.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/childview.h"
#include "view/layout/layoutdialog.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/mainwindow/mainframewallcommands.h"
#include "view/layout/multiinputpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>

namespace {

std::string ExpansionRecord(int enable, int h, int v, int position)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d000000%03d", enable, h, v, position);
    return text;
}

class LayoutDialogTest : public SimWallWindowTest {
protected:
    // A wall of count displays whose expansion records give each its position in an h x v layout.
    void Start(int modelType, int count, const std::vector<int>& positions, int h, int v,
               const std::string& firstAddress = "127.0.91.1")
    {
        SimWallSetup setup;
        setup.prepare = [&](size_t i, CSimDisplay& display) {
            const std::string record = ExpansionRecord(1, h, v, positions[i]);
            display.UpdateState([&](SimDisplayState& s) { s.values["QDC:EXP"] = record; });
        };
        StartWall(modelType, static_cast<size_t>(count), firstAddress, setup);
        ResetLayoutDialogBounds();
    }
    void TearDown() override
    {
        SimWallWindowTest::TearDown();
        ResetLayoutDialogBounds();
        ReleaseDisplayCommands();
    }

    // Opens the window with the Tiling button and waits for the first read.
    CLayoutDialog* Open(CMainFrame& frame)
    {
        CMainControlPanel* main = frame.View()->MainControlPanel();
        EXPECT_TRUE(quilvane::test::UserClick(main->GetDlgItemAs<QPushButton>(CMainControlPanel::kTilingId)));
        CLayoutDialog* dialog = nullptr;
        const bool ready = ProcessEventsUntil([&] {
            dialog = nullptr;
            for (CLayoutDialog* candidate : main->findChildren<CLayoutDialog*>()) {
                if (candidate->isVisible()) {
                    dialog = candidate;
                }
            }
            if (dialog == nullptr) {
                return false;
            }
            const auto& items = dialog->LayoutPanel()->Items();
            return !items.empty() && std::all_of(items.begin(), items.end(),
                                                 [](CLayoutItem* item) { return item->Position() > 0; });
        });
        if (dialog) {
            dialog->SetMessageBox(m_boxes.Box());
        }
        return ready ? dialog : nullptr;
    }

    static std::vector<int> Positions(CLayoutDialog* dialog)
    {
        std::vector<int> positions;
        for (const CLayoutItem* item : dialog->LayoutPanel()->Items()) {
            positions.push_back(item->Position());
        }
        return positions;
    }

    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_F(LayoutDialogTest, ReadsTheWallDragsAppliesAndReopensWhereItWas)
{
    Start(5, 6, {4, 5, 6, 1, 2, 3}, 3, 2);
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(LayoutDialogOpen.load(), 1);
    EXPECT_EQ(dialog->size(), QSize(768, 640));
    CLayoutPanel* panel = dialog->LayoutPanel();
    EXPECT_EQ(Positions(dialog), (std::vector<int>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(panel->GetDlgItemAs<QComboBox>(CLayoutPanel::kHComboId)->currentText(), "3");
    EXPECT_EQ(panel->GetDlgItemAs<QComboBox>(CLayoutPanel::kVComboId)->currentText(), "2");
    CLayoutItem* first = panel->Items()[0];
    EXPECT_EQ(first->GetDlgItemAs<QLabel>(CLayoutItem::kLabelId)->text(), "IP=001");
    EXPECT_EQ(first->toolTip(), "127.0.91.1");
    SettleEvents();
    const QImage screenshot = dialog->grab().toImage();
    EXPECT_TRUE(screenshot.save(ScreenshotPath("layout-dialog-wall.png")));

    // Unticking the current display's tile ticks it again.
    auto* check = first->GetDlgItemAs<QCheckBox>(CLayoutItem::kCheckId);
    ASSERT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), first->Device());
    ASSERT_TRUE(quilvane::test::UserClick(check));
    EXPECT_TRUE(check->isChecked());

    // 4 px is a click, 5 px a drag; dropped on the tile at position 6 the two swap.
    CLayoutItem* second = panel->Items()[1];  // position 5
    const QPoint start(10, 10);
    QTest::mousePress(second, Qt::LeftButton, {}, start);
    QTest::mouseMove(second, start + QPoint(4, 4));
    EXPECT_FALSE(second->HasDragWindow());
    QTest::mouseMove(second, start + QPoint(5, 0));
    EXPECT_TRUE(second->HasDragWindow());
    const LayoutRect cell6 = panel->CellOf(6);
    const QPoint target = second->mapFrom(panel, QPoint(cell6.x + cell6.width / 2, cell6.y + cell6.height / 2));
    QTest::mouseMove(second, target);
    QTest::mouseRelease(second, Qt::LeftButton, {}, target);
    EXPECT_FALSE(second->HasDragWindow());
    SettleEvents();
    EXPECT_EQ(Positions(dialog), (std::vector<int>{4, 6, 5, 1, 2, 3}));
    // The dragged tile's display became the current one.
    EXPECT_TRUE(ProcessEventsUntil([&] { return GetDisplayDeviceManager().GetCurrentDevice() == second->Device(); }));

    // Dropping outside the grid changes nothing.
    QTest::mousePress(second, Qt::LeftButton, {}, start);
    QTest::mouseMove(second, start + QPoint(30, 0));
    const QPoint outside = second->mapFrom(panel, QPoint(2, 2));
    QTest::mouseRelease(second, Qt::LeftButton, {}, outside);
    SettleEvents();
    EXPECT_EQ(Positions(dialog), (std::vector<int>{4, 6, 5, 1, 2, 3}));

    // Apply: each display gets its record on the wire.
    for (size_t i = 0; i < m_wall->Count(); ++i) {
        m_wall->Display(i).ClearReceived();
    }
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kApplyId)));
    const std::vector<int> expected = {4, 6, 5, 1, 2, 3};
    for (size_t i = 0; i < m_wall->Count(); ++i) {
        const std::vector<std::string> frames = FramesWith(m_wall->Display(i), "MDC");
        std::string joined;
        for (const std::string& frame : frames) {
            joined += frame;
        }
        EXPECT_NE(joined.find("EXP" + ExpansionRecord(1, 3, 2, expected[i])), std::string::npos) << joined;
    }
    EXPECT_TRUE(m_boxes.shown.empty());

    // Moved and closed, the window comes back where it was and reads the same layout.
    dialog->setGeometry(40, 50, 700, 600);
    SettleEvents();
    const QRect closedAt = dialog->geometry();
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    EXPECT_EQ(LayoutDialogOpen.load(), 0);
    EXPECT_EQ(GetUserSettings().layoutWindowBounds.right - GetUserSettings().layoutWindowBounds.left, 700);
    CLayoutDialog* reopened = Open(frame);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->geometry(), closedAt);
    EXPECT_EQ(Positions(reopened), expected);
    ASSERT_TRUE(quilvane::test::UserClick(reopened->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

TEST_F(LayoutDialogTest, SavedBoundsPortraitGrowthAndTheMultiInputPage)
{
    Start(21, 3, {1, 2, 3}, 3, 1);
    GetUserSettings().layoutWindowBounds = ScreenRect{30, 40, 630, 440};
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->geometry(), QRect(30, 40, 600, 400));
    // Type 21 has the mode row; Apply of the multi-input page reaches the displays that answer.
    EXPECT_TRUE(dialog->GetDlgItem(CLayoutDialog::kModeId)->isVisible());
    auto* portrait = dialog->LayoutPanel()->GetDlgItemAs<QComboBox>(CLayoutPanel::kOrientationComboId);
    ASSERT_TRUE(quilvane::test::UserChoose(portrait, 1));
    EXPECT_EQ(dialog->size(), QSize(600, 432));

    ASSERT_TRUE(quilvane::test::UserChoose(dialog->ModeCombo(), 1));
    EXPECT_TRUE(dialog->MultiInputPage()->isVisible());
    EXPECT_FALSE(dialog->GetDlgItem(CLayoutDialog::kInitializeId)->isVisible());
    m_wall->Display(1).SetTextHandler("MDC", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR2";
        return refused;
    });
    auto* mode = dialog->MultiInputPage()->GetDlgItemAs<QComboBox>(CMultiInputPanel::kModeId);
    ASSERT_TRUE(quilvane::test::UserChoose(mode, 1));
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kApplyId)));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.FailMultiInputSetup"});
    EXPECT_FALSE(FramesWith(m_wall->Display(0), "MDC").empty());
    EXPECT_FALSE(FramesWith(m_wall->Display(2), "MDC").empty());
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

TEST_F(LayoutDialogTest, TypeTwentyFiveHasNoModeRow)
{
    Start(25, 2, {1, 2}, 2, 1);
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->GetDlgItem(CLayoutDialog::kModeId)->isVisible());
    EXPECT_EQ(dialog->MultiInputPage(), nullptr);
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

TEST_F(LayoutDialogTest, InitializeReportsARefusalClosesAndReopensOnTheNewRecords)
{
    Start(5, 3, {1, 2, 3}, 3, 1);
    m_wall->Display(2).SetTextHandler("MDC", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR2";
        return refused;
    });
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    const QPointer<CLayoutDialog> first(dialog);
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kInitializeId)));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Layout.Question_InitTilingInfo", "Error.FailLayoutSetup"}));
    for (size_t i = 0; i < 2; ++i) {
        std::string joined;
        for (const std::string& frame : FramesWith(m_wall->Display(i), "MDC")) {
            joined += frame;
        }
        EXPECT_NE(joined.find("EXP" + ExpansionRecord(0, 2, 1, 1)), std::string::npos) << joined;
    }
    // The window closes and a new one opens on the new records.
    ASSERT_TRUE(ProcessEventsUntil([&] { return first.isNull(); }));
    CLayoutDialog* reopened = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        reopened = frame.View()->MainControlPanel()->findChild<CLayoutDialog*>();
        return reopened != nullptr && reopened->isVisible() && !reopened->LayoutPanel()->Items().empty() &&
               reopened->LayoutPanel()->Items().back()->Position() > 0;
    }));
    // Two displays now report 2x1 at position 1, the third its old 3x1: laid out in tile order.
    EXPECT_EQ(Positions(reopened), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reopened->LayoutPanel()->HCount(), 3);
    reopened->SetMessageBox(m_boxes.Box());
    ASSERT_TRUE(quilvane::test::UserClick(reopened->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

namespace {

// Each multi-input model with its own display's address.
struct MultiInputModelRow {
    const char* name;
    int modelType;
    const char* address;
};

class LayoutDialogMultiInputTest : public LayoutDialogTest, public ::testing::WithParamInterface<MultiInputModelRow> {};

// The word a display answers for each input of the page's lists, by the name the page shows.
const std::map<QString, std::string> kInputWords{{"HDMI1", "HM1"}, {"HDMI2", "HM2"}, {"DisplayPort", "DP1"},
                                                 {"DVI", "DV1"},   {"SLOT", "SL1"},  {"PC", "PC1"}};

// The sound's word on the wire and its code in the file, by the name the page shows.
const std::map<QString, std::pair<std::string, int>> kSounds{
    {"Off", {"OFF", 0}},        {"Upper left", {"UPL", 1}}, {"Upper right", {"UPR", 2}}, {"Lower left", {"LOL", 3}},
    {"Lower right", {"LOR", 4}}, {"Main", {"MAN", 5}},       {"Sub", {"SUB", 6}},         {"Up", {"IN1", 7}},
    {"Down", {"IN2", 8}},        {"Left", {"IN1", 7}},       {"Right", {"IN2", 8}},       {"Audio in 1", {"AI1", 9}},
    {"Audio in 2", {"AI2", 10}}};

// What the display answers for each item of the page's mode list: the mode's word, and the
// character of the picture in picture's corner or of the picture by picture's split.
constexpr std::pair<const char*, const char*> kModeAnswers[] = {
    {"", ""}, {"4IN", ""}, {"PIP", "0"}, {"PIP", "1"}, {"PIP", "2"}, {"PIP", "3"}, {"PBP", "0"}, {"PBP", "1"}};

}  // namespace

// Every mode of the page's list, Off last, chosen and applied as a user does; each sub-window's
// input and the sound are taken from their lists by the mode's place, so that the first
// sub-window meets every input the model lists. After each Apply the display, asked over its own
// protocol, shows the mode with those inputs and that sound; Save all, after the last mode with
// sub-windows and after Off, names nobody and keeps the mode with the model's own input codes.
TEST_P(LayoutDialogMultiInputTest, EveryModeOfThePageIsAppliedShownByTheDisplayAndSaved)
{
    using quilvane::test::UserChoose;
    using quilvane::test::UserClick;
    const MultiInputModelRow row = GetParam();
    FakeClock clock;  // Save all's closing pause passes at once
    ScopedClock useClock(clock);
    Start(row.modelType, 1, {1}, 1, 1, row.address);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/wall.dsi";
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    frame.WallCommands()->messageBox = m_boxes.Box();
    frame.WallCommands()->chooseFile = [&path](bool, const std::string&) { return path; };
    ASSERT_TRUE(UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(UserChoose(dialog->ModeCombo(), 1));
    CMultiInputPanel* page = dialog->MultiInputPage();
    ASSERT_TRUE(page->isVisible());
    auto* mode = page->GetDlgItemAs<QComboBox>(CMultiInputPanel::kModeId);
    auto* sound = page->GetDlgItemAs<QComboBox>(CMultiInputPanel::kSoundId);
    CSimDisplay& display = m_wall->Display(0);
    const auto saveAll = [&] {
        m_boxes.shown.clear();
        EXPECT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
        EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
        return dsitest::ReadBytes(path);
    };

    std::string held;       // the settings of the last mode with sub-windows, as the display answers them
    std::string heldFiled;  // and as the file keeps them after the mode's type
    for (const int item : {1, 2, 3, 4, 5, 6, 7, 0}) {
        SCOPED_TRACE(mode->itemText(item).toStdString());
        ASSERT_TRUE(UserChoose(mode, item));
        const auto [word, place] = kModeAnswers[item];
        std::vector<std::string> inputs;
        std::pair<std::string, int> chosenSound;
        if (item != 0) {
            for (int i = 0; i < (item == 1 ? 4 : 2); ++i) {
                auto* input = page->GetDlgItemAs<QComboBox>(CMultiInputPanel::kInputIds[i]);
                ASSERT_TRUE(UserChoose(input, (item + i) % input->count()));
                ASSERT_EQ(kInputWords.count(input->currentText()), 1u) << input->currentText().toStdString();
                inputs.push_back(kInputWords.at(input->currentText()));
            }
            ASSERT_TRUE(UserChoose(sound, item % sound->count()));
            chosenSound = kSounds.at(sound->currentText());
        }
        if (item == 1) {
            SaveScreenshot(*dialog, QString("layout-dialog-multi-input-%1.png").arg(row.name));
        }
        m_boxes.shown.clear();
        ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kApplyId)));
        EXPECT_EQ(m_boxes.shown, std::vector<std::string>{});

        if (item == 0) {
            // Off keeps the last mode's settings for when it is switched on again.
            EXPECT_EQ(AskText(display, "QDC:MSC"), "0PBP");
            EXPECT_EQ(AskText(display, "QDC:PBP"), "0" + held.substr(1));
            const std::string file = saveAll();
            EXPECT_NE(file.find("[MultiInput]\r\nMultiInputType=\"0\"\r\n" + heldFiled), std::string::npos) << file;
            continue;
        }
        EXPECT_EQ(AskText(display, "QDC:MSC"), std::string("1") + word);
        std::string settings = std::string("1") + place;
        for (const std::string& input : inputs) {
            settings += input;
        }
        held = settings + chosenSound.first;
        EXPECT_EQ(AskText(display, std::string("QDC:") + word), held);
        if (item == 7) {
            heldFiled = "MultiInputSound=\"" + std::to_string(chosenSound.second) + "\"\r\n";
            for (size_t i = 0; i < inputs.size(); ++i) {
                heldFiled += "MultiInputSource" + std::to_string(i) + "=\"" +
                             std::to_string(GetInputCodeNumber(inputs[i])) + "\"\r\n";
            }
            heldFiled += "[/MultiInput]";
            const std::string file = saveAll();
            EXPECT_NE(file.find("[MultiInput]\r\nMultiInputType=\"7\"\r\n" + heldFiled), std::string::npos) << file;
        }
    }
    ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Models, LayoutDialogMultiInputTest,
                         ::testing::Values(MultiInputModelRow{"Type21", 21, "127.0.248.1"},
                                           MultiInputModelRow{"Type22", 22, "127.0.248.2"},
                                           MultiInputModelRow{"Type23", 23, "127.0.248.3"},
                                           MultiInputModelRow{"Type24", 24, "127.0.248.4"},
                                           MultiInputModelRow{"Type26", 26, "127.0.248.6"},
                                           MultiInputModelRow{"Type27", 27, "127.0.248.7"}),
                         [](const ::testing::TestParamInfo<MultiInputModelRow>& info) { return info.param.name; });
