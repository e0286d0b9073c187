// The second-generation other-settings page with a command manager that only keeps the queued
// batches: the refresh rule, the change path with AutoTransfer off and on, the multi-transfer,
// the layouts per model type and the backup-input group.

#include "app/stringtable.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "view/common/editex.h"
#include "view/settings/settingspagebase.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Zero-based tab position. It holds only while the panel offers the four pages named here. With
// another set of pages, the current-page check in ShowPage fails.
constexpr int kOtherTab = 2;  // model group 4: picture, colour matching, other, remote

class SubOtherPellarPanelTest : public SettingsPageTest {
protected:
    // Tests put the values they want to see on the display before calling this, because the
    // refresh at the end is what brings them into the controls. Values set afterwards need another
    // UpdateFromDevice.
    CSubOtherPellarPanel& ShowPage()
    {
        CSubOtherPellarPanel& page = MakePage();
        m_panel->SelectTabAsUser(kOtherTab);
        EXPECT_EQ(m_panel->GetCurrentPage(), &page);
        page.UpdateFromDevice();
        return page;
    }
};

}  // namespace

TEST_F(SubOtherPellarPanelTest, RefreshShowsTheEditCopyFirstAndDisablesUnknownValuesWithTheirCompanions)
{
    // No value is set on purpose. The getters then have nothing to give, and the first refresh has
    // to leave the controls disabled instead of showing a default.
    CPellarDisplayDevice& display = AddCurrentDisplay();
    CSubOtherPellarPanel& page = ShowPage();
    QComboBox* yuv = Combo(page, 1204);
    EXPECT_FALSE(yuv->isEnabled());
    EXPECT_FALSE(page.Control(1233)->isEnabled());
    EXPECT_FALSE(Combo(page, 1196)->isEnabled());
    EXPECT_FALSE(page.Edit(CSubOtherPellarPanel::kHPositionId)->isEnabled());

    // The values are read: the next refresh enables them and their companions.
    display.SetYUVRGBinSelect(1);
    display.SetEcoMode(0);
    display.SetHorizontalPosition(12);
    page.UpdateFromDevice();
    EXPECT_TRUE(yuv->isEnabled());
    EXPECT_EQ(Shown(yuv), 1);
    EXPECT_TRUE(page.Control(1233)->isEnabled());
    EXPECT_EQ(page.Edit(CSubOtherPellarPanel::kHPositionId)->text(), "12");

    // The edit copy wins, even after the display's value changed.
    page.EditCopy().SetEcoMode(1);
    // The copy holds 1 and the display 0, so the 1 expected below can only come from the copy.
    display.SetEcoMode(0);
    page.UpdateFromDevice();
    EXPECT_EQ(Shown(Combo(page, 1196)), 1);
    // A refresh reads the copy without emptying it, so the edit is still there to be transferred.
    EXPECT_TRUE(page.HasEditData());
}

TEST_F(SubOtherPellarPanelTest, RefreshLeavesTheFocusedEditAlone)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetHorizontalPosition(10);
    display.SetVerticalPosition(20);
    CSubOtherPellarPanel& page = ShowPage();
    // A widget gets the keyboard focus only in a visible, active window, and activation arrives
    // through events. That is why the test waits for the focus before it types.
    m_panel->show();
    m_panel->activateWindow();
    CEditEx* hPos = page.Edit(CSubOtherPellarPanel::kHPositionId);
    hPos->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == hPos; }));
    // Select all first, so that the typed 3 replaces the 10. Otherwise the digit would be added to
    // the old text.
    QTest::keyClick(hPos, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(hPos, "3");  // the user is typing
    // The refresh has to arrive while the typed text is still unreported, so the test stops here
    // if the edit has already handed its change on.
    ASSERT_TRUE(hPos->IsChangePending());
    display.SetHorizontalPosition(11);
    display.SetVerticalPosition(21);
    page.UpdateFromDevice();
    EXPECT_EQ(hPos->text(), "3");
    // The vertical edit has no focus and takes the 21 from the same refresh. This shows that the
    // refresh did run and skipped just the focused edit.
    EXPECT_EQ(page.Edit(CSubOtherPellarPanel::kVPositionId)->text(), "21");
    m_panel->hide();
}

TEST_F(SubOtherPellarPanelTest, WithAutoTransferOffAChangeIsHeldUntilTheManualTransfer)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    // Mode 1 is quick, the mode in which the changing-mode combo is enabled. In normal mode the
    // page disables that combo.
    display.SetInputChangeMode(1);
    display.SetChangingMode(0);
    CSubOtherPellarPanel& page = ShowPage();
    ChooseItem(Combo(page, CSubOtherPellarPanel::kChangingModeId), 1);
    EXPECT_TRUE(m_sink.batches.empty());
    EXPECT_TRUE(page.HasEditData());

    // Leaving asks; No keeps the page and the value.
    m_boxes.answers = {IDNO};
    m_panel->SelectTabAsUser(0);
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Question.ClearEditData"});
    EXPECT_EQ(m_panel->GetCurrentPage(), &page);
    EXPECT_EQ(page.EditCopy().GetChangingMode(), ChangingMode{1});

    // The manual transfer sends what the copy holds in one batch and empties it.
    EXPECT_TRUE(TransferEditedSettings(m_commands, page));
    ASSERT_EQ(m_sink.batches.size(), 1U);
    EXPECT_TRUE(BatchHas(m_sink.batches[0], "CHM")) << m_sink.batches[0].front();
    EXPECT_FALSE(page.HasEditData());
    // Counts the queue calls since the start of the test, so the combo change must not have made
    // one either, not even with an empty batch.
    EXPECT_EQ(std::count(m_commands.calls.begin(), m_commands.calls.end(), "QueueBatch"), 1);
}

TEST_F(SubOtherPellarPanelTest, WithAutoTransferOnOneChangeIsOneBatchAndLeavingClearsWithoutAsking)
{
    const ScopedAutoTransfer on(1);
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetInputChangeMode(2);
    // The arguments are the mode, then its primary and its secondary input: mode 2 (normal) holds
    // the inputs 1 and 2.
    display.SetBackupInputSetting(2, 1, 2);
    display.SetAutoSwitchBackMode(0);
    CSubOtherPellarPanel& page = ShowPage();
    ChooseItem(Combo(page, CSubOtherPellarPanel::kAutoSwitchBackId), 1);
    ASSERT_EQ(m_sink.batches.size(), 1U);
    EXPECT_TRUE(BatchHas(m_sink.batches[0], "SBI"));
    // Queueing does not empty the copy. The sent value stays there, so the page still has edit
    // data when it is left.
    EXPECT_TRUE(page.HasEditData());
    EXPECT_EQ(page.EditCopy().GetAutoSwitchBackMode(), 1);

    // With AutoTransfer on, the change has already gone out, so leaving loses nothing. The page
    // drops the copy without the question that the test with AutoTransfer off gets.
    m_panel->SelectTabAsUser(0);
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_NE(m_panel->GetCurrentPage(), &page);
    EXPECT_FALSE(page.HasEditData());
}

TEST_F(SubOtherPellarPanelTest, APlainComboStoresItsCodeAndQueuesOnlyThatSetting)
{
    const ScopedAutoTransfer on(1);
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetAudioMute(0);
    display.SetEcoMode(0);
    CSubOtherPellarPanel& page = ShowPage();
    // Written straight into the copy, past the combo, so this queues nothing itself. If the change
    // path sent the whole copy, the batch below would hold two commands instead of one.
    page.EditCopy().SetEcoMode(1);  // an earlier edit stays out of this change's batch
    ChooseItem(Combo(page, 1229), 1);
    EXPECT_EQ(page.EditCopy().GetAudioMute(), 1);
    ASSERT_EQ(m_sink.batches.size(), 1U);
    ASSERT_EQ(m_sink.batches[0].size(), 1U);
    EXPECT_TRUE(BatchHas(m_sink.batches[0], "AMT")) << m_sink.batches[0][0];
    EXPECT_EQ(display.GetAudioMute(), 0);  // the cache changes with the reply, not before
}

TEST_F(SubOtherPellarPanelTest, MultiTransferOfflineChangesOnlyTheCheckedDisplaysCaches)
{
    // Offline the transfer writes into the display caches and queues no batch, so the results can
    // be read from the devices at once.
    const ScopedConnectionMode offline(kConnectionModeOffline);
    CPellarDisplayDevice& current = AddCurrentDisplay(1);
    auto& checked = static_cast<CPellarDisplayDevice&>(*AddDevice(2));
    auto& unchecked = static_cast<CPellarDisplayDevice&>(*AddDevice(3));
    current.SetSelected(true);
    checked.SetSelected(true);
    // The switch-back the display holds: the inputs of a mode go out with it, never without.
    current.SetInputChangeMode(0);
    current.SetAutoSwitchBackMode(0);
    CSubOtherPellarPanel& page = ShowPage();
    // The mode comes first: it decides which input lists are filled, and while it is Off the input
    // combos are disabled.
    ChooseItem(Combo(page, CSubOtherPellarPanel::kInputChangeModeId), 2);
    ChooseItem(Combo(page, CSubOtherPellarPanel::kPrimaryInputId), 1);
    ChooseItem(Combo(page, CSubOtherPellarPanel::kSecondaryInputId), 2);
    ASSERT_EQ(page.EditCopy().GetInputChangeMode(), InputChangeMode::Normal);

    page.ControlAs<QPushButton>(CSubOtherPellarPanel::kBackupTransferId)->click();
    for (CPellarDisplayDevice* display : {&current, &checked}) {
        EXPECT_EQ(display->GetInputChangeMode(), InputChangeMode::Normal);
        EXPECT_EQ(display->GetBackupInputSetting(2), std::make_pair(std::optional<int>(1), std::optional<int>(2)));
    }
    // This display was given no mode, so an empty value proves that the transfer passed it by.
    EXPECT_FALSE(unchecked.GetInputChangeMode());
    EXPECT_FALSE(page.EditCopy().GetInputChangeMode());
    EXPECT_TRUE(m_sink.batches.empty());

    // No display checked: nothing is sent, the copy's setting is still cleared.
    current.SetSelected(false);
    checked.SetSelected(false);
    ChooseItem(Combo(page, CSubOtherPellarPanel::kInputChangeModeId), 0);
    ASSERT_TRUE(page.EditCopy().GetInputChangeMode());
    // The copy now holds Off. The current display is no longer checked and stays on Normal, so the
    // check mark decides who receives the setting, not being the current display.
    page.ControlAs<QPushButton>(CSubOtherPellarPanel::kBackupTransferId)->click();
    EXPECT_EQ(current.GetInputChangeMode(), InputChangeMode::Normal);
    EXPECT_FALSE(page.EditCopy().GetInputChangeMode());
}

TEST_F(SubOtherPellarPanelTest, EachModelTypeGetsItsLayoutAndRows)
{
    // A hidden id exists in the template but is switched off for the model, while an absent id is
    // not in the template at all and gives null. Types 19 and 20 share template 402, yet 1351 is
    // shown on 19 and hidden on 20.
    const struct {
        int model;
        int templateId;
        std::vector<int> shown;
        std::vector<int> hidden;
        std::vector<int> absent;
    } cases[] = {
        {4, 326, {1185, 1220, 1208, 1206, 1210, 1333}, {}, {1235, 1351, 1451, 1445, 1535}},
        {5, 403, {1351, 1451, 1215, 1445, 1333, 1339}, {1460}, {1185, 1220, 1235, 1238, 1535}},
        {14, 403, {1202, 1451}, {CSubOtherPellarPanel::kBackupTitleId, 1167, 1221}, {1235}},
        {32, 403, {1202}, {1167}, {1535}},
        {19, 402, {1235, 1532, 1351, 1210}, {1238, 1535, 1462, 1464}, {1333, 1339, 1185}},
        {20, 402, {1535, 1462, 1464, 1532, 1235, 1210}, {1238, 1206, 1351, 1404, 1215}, {1333}},
        {21, 402, {1238, 1215, 1206}, {1535, 1235, 1462}, {1333}},
        {27, 402, {1238, 1532}, {1210, 1235}, {1333}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const ScopedModelType model(c.model);
        // The layout is chosen when the page is made, so the old panel goes and the new page is
        // built after the model type is set.
        m_panel.reset();
        CSubOtherPellarPanel& page = MakePage();
        EXPECT_EQ(page.TemplateId(), c.templateId);
        for (int id : c.shown) {
            ASSERT_NE(page.Control(id), nullptr) << id;
            // The panel is not shown in this test, so isVisible would be false for every control.
            // isHidden tells only whether the control itself was hidden.
            EXPECT_FALSE(page.Control(id)->isHidden()) << id;
        }
        for (int id : c.hidden) {
            ASSERT_NE(page.Control(id), nullptr) << id;
            EXPECT_TRUE(page.Control(id)->isHidden()) << id;
        }
        for (int id : c.absent) {
            EXPECT_EQ(page.Control(id), nullptr) << id;
        }
        // Template 402 has no control 1333, so asking for its font there would go through a null
        // pointer.
        if (c.templateId != 402) {
            EXPECT_TRUE(page.Control(1333)->font().bold());
            EXPECT_TRUE(page.Control(1223)->font().bold());
            EXPECT_FALSE(page.Control(CSubOtherPellarPanel::kHPositionId)->font().bold());
        } else {
            EXPECT_FALSE(page.Control(1223)->font().bold());
        }
    }
}

TEST_F(SubOtherPellarPanelTest, TheDayListStartsWithSundayOnModelType4)
{
    const ScopedModelType model(4);
    CSubOtherPellarPanel& page = MakePage();
    // The codes do not follow the rows: row 0 carries 6 and row 1 carries 0. Code that takes the
    // row index for the day would be wrong on every row.
    EXPECT_EQ(Codes(Combo(page, 1185)), (std::vector<int>{6, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(page.ControlAs<QGroupBox>(1181)->title().toStdString(), TextByKey("Other.PresentationTimeSettings"));
}

TEST_F(SubOtherPellarPanelTest, NormalToQuickRefillsBothListsWithTheShortListAndShowsTheQuickPair)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetInputChangeMode(2);
    // The display keeps one pair of inputs per mode, 9 and 10 for normal, 6 and 7 for quick.
    // Different numbers show which pair the page picked.
    display.SetBackupInputSetting(2, 9, 10);
    display.SetBackupInputSetting(1, 6, 7);
    display.SetAutoSwitchBackMode(1);
    CSubOtherPellarPanel& page = ShowPage();
    const BackupInputLists lists = GetBackupInputLists(GetInputFamily());
    QComboBox* primary = Combo(page, CSubOtherPellarPanel::kPrimaryInputId);
    QComboBox* secondary = Combo(page, CSubOtherPellarPanel::kSecondaryInputId);
    EXPECT_EQ(Codes(primary), CodesOf(lists.longList));
    EXPECT_EQ(Shown(primary), 9);
    EXPECT_EQ(Shown(secondary), 10);
    EXPECT_FALSE(page.Control(CSubOtherPellarPanel::kChangingModeId)->isEnabled());  // quick mode only

    ChooseItem(Combo(page, CSubOtherPellarPanel::kInputChangeModeId), 1);
    EXPECT_EQ(Codes(primary), CodesOf(lists.shortList));
    EXPECT_EQ(Codes(secondary), CodesOf(lists.shortList));
    EXPECT_EQ(Shown(primary), 6);
    EXPECT_EQ(Shown(secondary), 7);
    // The display's own mode stays what it cached.
    EXPECT_EQ(display.GetInputChangeMode(), InputChangeMode::Normal);
    // The primary input is looked up through the display's own mode, which is still normal. It
    // therefore stays 9 while the page already shows 6.
    EXPECT_EQ(display.GetPrimaryBackupInput(), BackupInputSource{9});

    // Off keeps the last lists.
    ChooseItem(Combo(page, CSubOtherPellarPanel::kInputChangeModeId), 0);
    EXPECT_EQ(Codes(primary), CodesOf(lists.shortList));
    EXPECT_FALSE(primary->isEnabled());
    EXPECT_FALSE(page.Control(CSubOtherPellarPanel::kAutoSwitchBackId)->isEnabled());
}

TEST_F(SubOtherPellarPanelTest, AnInputTheListLacksSelectsTheFirstRow)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetInputChangeMode(1);
    // The short list of quick mode lacks 17 but has 2, so one combo has to fall back to row 0
    // while the other finds its input.
    display.SetBackupInputSetting(1, 17, 2);
    CSubOtherPellarPanel& page = ShowPage();
    QComboBox* primary = Combo(page, CSubOtherPellarPanel::kPrimaryInputId);
    EXPECT_EQ(primary->currentIndex(), 0);
    EXPECT_EQ(primary->currentText().toStdString(), TextByKey("OSD.Off1"));
    EXPECT_EQ(Shown(Combo(page, CSubOtherPellarPanel::kSecondaryInputId)), 2);

    // The shared routine on its own: the display's input of its mode, row 0 when the table lacks
    // it, nothing while the display has no mode.
    const OsdOptionTable shortList = GetBackupInputLists(GetInputFamily()).shortList;
    QComboBox* secondary = Combo(page, CSubOtherPellarPanel::kSecondaryInputId);
    // Each call below starts from a row other than the one it should select, so a routine that did
    // nothing would be noticed. The last call is the reverse: row 3 has to survive.
    secondary->setCurrentIndex(0);
    SelectCurrentBackupInput(page, CSubOtherPellarPanel::kSecondaryInputId, shortList);
    EXPECT_EQ(Shown(secondary), 2);
    primary->setCurrentIndex(2);
    SelectCurrentBackupInput(page, CSubOtherPellarPanel::kPrimaryInputId, shortList);
    EXPECT_EQ(primary->currentIndex(), 0);
    display.ClearBackupInputSettings();
    secondary->setCurrentIndex(3);
    SelectCurrentBackupInput(page, CSubOtherPellarPanel::kSecondaryInputId, shortList);
    EXPECT_EQ(secondary->currentIndex(), 3);
}

TEST_F(SubOtherPellarPanelTest, LeavingQuickWithAnEditedChangingModeAsksAndNoChangesNothing)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetInputChangeMode(1);
    display.SetChangingMode(0);
    CSubOtherPellarPanel& page = ShowPage();
    QComboBox* mode = Combo(page, CSubOtherPellarPanel::kInputChangeModeId);
    // The changing-mode change also holds the mode shown (quick) in the copy.
    ChooseItem(Combo(page, CSubOtherPellarPanel::kChangingModeId), 1);
    m_boxes.answers = {IDNO};
    ChooseItem(mode, 2);
    EXPECT_EQ(m_boxes.shown.back(), "Question.ClearEditData");
    // The combo had already moved to 2 when the question came up, so No has to put it back to 1 as
    // well as leave the copy alone.
    EXPECT_EQ(Shown(mode), 1);
    EXPECT_EQ(page.EditCopy().GetInputChangeMode(), InputChangeMode::Quick);
    EXPECT_EQ(page.EditCopy().GetChangingMode(), ChangingMode{1});
    EXPECT_EQ(display.GetInputChangeMode(), InputChangeMode::Quick);
    // Yes drops the changing mode from the copy and takes the new mode.
    m_boxes.answers = {IDYES};
    ChooseItem(mode, 2);
    // The changing mode applies to quick mode only, so it must not stay in the copy beside the
    // normal mode.
    EXPECT_FALSE(page.EditCopy().GetChangingMode());
    EXPECT_EQ(page.EditCopy().GetInputChangeMode(), InputChangeMode::Normal);
    // One question for each of the two attempts. Putting the combo back after No must not ask
    // again.
    EXPECT_EQ(m_boxes.shown.size(), 2U);
    EXPECT_TRUE(m_sink.batches.empty());
}

TEST_F(SubOtherPellarPanelTest, ModelTypes20And25OfferOffAndOnWithTheirOwnLists)
{
    for (int model : {20, 25}) {
        SCOPED_TRACE(model);
        const ScopedModelType type(model);
        m_panel.reset();
        // The display of the previous model type goes too, after the panel that showed it, so the
        // second pass starts with a single fresh device.
        ClearDevices();
        CPellarDisplayDevice& display = AddCurrentDisplay();
        display.SetInputChangeMode(0);
        CSubOtherPellarPanel& page = ShowPage();
        QComboBox* mode = Combo(page, CSubOtherPellarPanel::kInputChangeModeId);
        // These types have neither quick (1) nor normal (2); their On is code 3. The input list
        // follows the mode here as well: options 18 while Off, options 17 once On is chosen.
        EXPECT_EQ(Codes(mode), (std::vector<int>{0, 3}));
        EXPECT_TRUE(page.Control(CSubOtherPellarPanel::kChangingModeId)->isHidden());
        EXPECT_EQ(Codes(Combo(page, CSubOtherPellarPanel::kPrimaryInputId)),
                  CodesOf(OsdOptions::BackupInputOptions(18)));
        ChooseItem(mode, 3);
        EXPECT_EQ(Codes(Combo(page, CSubOtherPellarPanel::kPrimaryInputId)),
                  CodesOf(OsdOptions::BackupInputOptions(17)));
    }
}
