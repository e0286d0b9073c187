// The other-settings page of model types 29-31 with a command manager that only keeps the queued
// batches: its own lists, the change-mode and eco enable rules, the backup lists per change mode,
// the question before leaving quick mode, the dates, and the transfers offline (where a transfer
// only stores into the checked displays' caches, so the caches show what was sent).

#include "app/stringtable.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "view/common/editex.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

// Edits on the page are followed through three places: the current display's cached values, the
// page's edit copy, and the batches kept by the command sink. A test usually fills the display
// first, shows the page, picks combo items as a user would, and then checks which of the three
// changed. An edit stays in the edit copy until a transfer, unless AutoTransfer queues it at once.
// The transfer test works offline with three displays, so that checked and unchecked ones can be
// told apart.
constexpr int kOtherTab = 2;  // model group 4: picture, colour matching, other, remote

using Page = CSubOtherMirelPanel;

class SubOtherMirelPanelTest : public SettingsPageTest {
protected:
    // Fill the display before calling this, since the final refresh is what brings its values into
    // the controls. The check in the middle ties kOtherTab to this page: if the tab order changed,
    // it would fail here and not in some later expectation.
    Page& ShowPage()
    {
        Page& page = MakePage<Page>();
        m_panel->SelectTabAsUser(kOtherTab);
        EXPECT_EQ(m_panel->GetCurrentPage(), &page);
        page.UpdateFromDevice();
        return page;
    }

    // A display in quick mode with both pairs, auto switch back and the changing mode known.
    CPellarDisplayDevice& AddBackupDisplay(int id = 1)
    {
        // The two modes get different pairs, 6 and 7 for mode 1 and 9 and 12 for mode 2, so the
        // numbers shown tell which mode's pair the page has read.
        CPellarDisplayDevice& display = AddCurrentDisplay(id);
        display.SetInputChangeMode(1);
        display.SetBackupInputSetting(1, 6, 7);
        display.SetBackupInputSetting(2, 9, 12);
        display.SetAutoSwitchBackMode(1);
        display.SetChangingMode(0);
        return display;
    }

    ScopedModelType m_mirel{30};
};

}  // namespace

TEST_F(SubOtherMirelPanelTest, ModelTypes29To31GetLayout401WithTheirOwnLists)
{
    for (int model : {29, 30, 31}) {
        SCOPED_TRACE(model);
        const ScopedModelType type(model);
        // The panel of the previous model type is dropped first, so that the next page is built
        // under the type now in force.
        m_panel.reset();
        Page& page = MakePage<Page>();
        EXPECT_EQ(page.TemplateId(), 401);
        for (CSubPanelBase* other : m_panel->Pages()) {
            // The cast gives null for each page that is not of that class, so the panel must not
            // hold the other page beside this one.
            EXPECT_EQ(dynamic_cast<CSubOtherPellarPanel*>(other), nullptr);
        }
        const MirelOptionTableSet& tables = MirelOptionTables();
        // The order counts: mode 2 is listed before mode 1, so a row index cannot be used as a
        // mode code.
        EXPECT_EQ(Codes(Combo(page, Page::kInputChangeModeId)), (std::vector<int>{0, 2, 1}));
        EXPECT_EQ(Codes(Combo(page, Page::kPrimaryInputId)), (std::vector<int>{0, 1, 6, 7, 8}));
        EXPECT_EQ(Codes(Combo(page, Page::kSecondaryInputId)), CodesOf(tables.backupInputsQuick));
        EXPECT_EQ(Codes(Combo(page, Page::kChangingModeId)), (std::vector<int>{0, 1}));
        EXPECT_EQ(Codes(Combo(page, 1196)), (std::vector<int>{0, 1}));  // never input detection
        for (int id : {1198, 1202, 1215, 1206, 1208, 1210, 1532, 1026, 1027, 1229, 1350}) {
            EXPECT_EQ(Codes(Combo(page, id)), (std::vector<int>{0, 1})) << id;
        }
        EXPECT_EQ(Codes(Combo(page, 1204)), (std::vector<int>{0, 1}));
        EXPECT_EQ(Codes(Combo(page, 1220)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(Codes(Combo(page, 1189)), CodesOf(OsdOptions::OsdLanguageOptions));
        QComboBox* delay = Combo(page, 1192);
        // One row for auto with code -1, then codes up to 30: 1 + 31 = 32 rows, which puts 30 at
        // row 31.
        ASSERT_EQ(delay->count(), 32);
        EXPECT_EQ(delay->itemData(0).toLongLong(), -1);
        EXPECT_EQ(delay->itemText(0).toStdString(), TextByKey("OSD.Auto"));
        EXPECT_EQ(delay->itemText(1).toStdString(), TextByKey("OSD.Off1"));
        EXPECT_EQ(delay->itemData(31).toLongLong(), 30);
        const std::vector<int> years = Codes(Combo(page, 1445));
        // Both ends count: 2099 - 2016 + 1 = 84.
        ASSERT_EQ(years.size(), 84U);
        EXPECT_EQ(years.front(), 2016);
        EXPECT_EQ(years.back(), 2099);

        // No power save, PC input mode, day-of-week clock or rows of other inputs; every row it
        // has is shown.
        for (int id : {1212, 1235, 1185, 1451, 1462, 1464, 1238, 1535, 1454, 1460}) {
            // A control this layout lacks is not created at all, so code that looks up these ids
            // gets null, unlike a row that is merely hidden.
            EXPECT_EQ(page.Control(id), nullptr) << id;
        }
        for (int id : {1351, 1208, 1215, 1532, 1220, 1232, 1446, 1182, 1141, 1225}) {
            ASSERT_NE(page.Control(id), nullptr) << id;
            EXPECT_FALSE(page.Control(id)->isHidden()) << id;
        }
        EXPECT_EQ(page.ControlAs<QGroupBox>(Page::kBackupTitleId)->title().toStdString(),
                  TextByKey("Other.FailOverFailBack"));
        EXPECT_EQ(page.ControlAs<QGroupBox>(1193)->title().toStdString(), TextByKey("Other.EcoModeSettings2"));
        for (int id : {1333, 1339, 1223, 1384}) {
            EXPECT_TRUE(page.Control(id)->font().bold()) << id;
        }
        EXPECT_FALSE(page.Control(Page::kHPositionId)->font().bold());
    }
}

TEST_F(SubOtherMirelPanelTest, TheChangeModeDecidesWhichBackupRowsAreAvailable)
{
    CPellarDisplayDevice& display = AddBackupDisplay();
    Page& page = ShowPage();
    const int rows[] = {Page::kPrimaryInputId, Page::kSecondaryInputId, Page::kAutoSwitchBackId,
                        Page::kChangingModeId};
    const struct {
        int mode;
        std::vector<bool> enabled;
    } cases[] = {
        {1, {true, true, true, true}},
        {0, {false, false, false, false}},
        {2, {true, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode is changed in the display's cache and not in the combo, so this checks that a
        // plain refresh applies the enable rules too. Mode 2 differs from mode 1 only in the last
        // row, the changing mode.
        display.SetInputChangeMode(c.mode);
        page.UpdateFromDevice();
        EXPECT_EQ(Shown(Combo(page, Page::kInputChangeModeId)), c.mode);
        for (size_t i = 0; i < std::size(rows); ++i) {
            EXPECT_EQ(page.Control(rows[i])->isEnabled(), c.enabled[i]) << rows[i];
        }
    }
}

TEST_F(SubOtherMirelPanelTest, NormalAfterQuickRefillsNineRowsAndTheCachedModeStays)
{
    CPellarDisplayDevice& display = AddBackupDisplay();
    Page& page = ShowPage();
    QComboBox* primary = Combo(page, Page::kPrimaryInputId);
    QComboBox* secondary = Combo(page, Page::kSecondaryInputId);
    EXPECT_EQ(Codes(primary), CodesOf(OsdOptions::MirelBackupInputOptions1));
    EXPECT_EQ(Shown(primary), 6);
    EXPECT_EQ(Shown(secondary), 7);

    // Picking mode 2 swaps the lists of both input combos and shows the other stored pair, 9 and
    // 12 in place of 6 and 7.
    ChooseItem(Combo(page, Page::kInputChangeModeId), 2);
    EXPECT_EQ(primary->count(), 9);
    EXPECT_EQ(secondary->count(), 9);
    EXPECT_EQ(Codes(secondary), CodesOf(OsdOptions::MirelBackupInputOptions2));
    // The inputs shown are the display's pair of the mode shown, read without touching its mode.
    EXPECT_EQ(Shown(primary), 9);
    EXPECT_EQ(Shown(secondary), 12);
    EXPECT_EQ(display.GetInputChangeMode(), InputChangeMode::Quick);
    // The display's primary input follows its own cached mode, which is still quick, hence 6 while
    // the page already shows 9.
    EXPECT_EQ(display.GetPrimaryBackupInput(), BackupInputSource{6});
    page.UpdateFromDevice();
    EXPECT_EQ(display.GetInputChangeMode(), InputChangeMode::Quick);
    EXPECT_EQ(display.GetBackupInputSetting(1), std::make_pair(std::optional<int>(6), std::optional<int>(7)));

    // Off keeps the last lists.
    ChooseItem(Combo(page, Page::kInputChangeModeId), 0);
    // Mode 0 has no list of its own, so the nine rows of mode 2 stay in place and the combo is
    // only disabled.
    EXPECT_EQ(primary->count(), 9);
    EXPECT_FALSE(primary->isEnabled());
}

TEST_F(SubOtherMirelPanelTest, EcoOnLocksSixRowsAndLeavesTheExtendedStandby)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetEcoMode(0);
    // A row is enabled only when its value is known, so all six are given one here; otherwise the
    // later disabling by eco mode would prove nothing.
    display.SetNoSignalPowerOff(0);
    display.SetHDMIPowerManagement(0);
    display.SetVELTRUNKPowerManagement(0);
    display.SetDVI1PowerManagement(0);
    display.SetDVI2PowerManagement(0);
    display.SetPCPowerManagement(0);
    display.SetStandbyPowerExtended(1);
    Page& page = ShowPage();
    const int ecoRows[] = {1198, 1202, 1215, 1206, 1208, 1210};
    for (int id : ecoRows) {
        EXPECT_TRUE(page.Control(id)->isEnabled()) << id;
    }
    ChooseItem(Combo(page, 1196), 1);
    EXPECT_EQ(page.EditCopy().GetEcoMode(), 1);
    for (int id : ecoRows) {
        EXPECT_FALSE(page.Control(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(page.Control(1532)->isEnabled());

    // Custom gives back the rows whose values the display has; an unknown extended standby stays
    // disabled either way.
    display.ClearEcoSettings();
    display.SetEcoMode(0);
    display.SetDVI2PowerManagement(1);
    // The edit copy still holds the eco mode 1 chosen above. It is cleared so that the refresh
    // shows the display's 0 and the switch to 1 and back starts from there.
    page.EditCopy().ClearEcoSettings();
    page.UpdateFromDevice();
    EXPECT_FALSE(page.Control(1532)->isEnabled());
    ChooseItem(Combo(page, 1196), 1);
    ChooseItem(Combo(page, 1196), 0);
    // Of the six rows only this one has a known value after the clear, so it alone comes back
    // while 1202 stays disabled.
    EXPECT_TRUE(page.Control(1208)->isEnabled());
    EXPECT_FALSE(page.Control(1202)->isEnabled());
    EXPECT_FALSE(page.Control(1532)->isEnabled());
}

TEST_F(SubOtherMirelPanelTest, LeavingQuickWithAnEditedChangingModeAsksQuickNeverAsks)
{
    CPellarDisplayDevice& display = AddBackupDisplay();
    Page& page = ShowPage();
    QComboBox* mode = Combo(page, Page::kInputChangeModeId);
    // This pending edit is what the question is about: normal mode has no changing mode, so
    // leaving quick would lose it.
    ChooseItem(Combo(page, Page::kChangingModeId), 1);
    ASSERT_EQ(page.EditCopy().GetChangingMode(), ChangingMode{1});

    // Quick again: no question.
    ChooseItem(mode, 1);
    EXPECT_TRUE(m_boxes.shown.empty());

    // Normal asks; No stores nothing and keeps the edited changing mode.
    m_boxes.answers = {IDNO};
    ChooseItem(mode, 2);
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Question.ClearEditData"});
    // The combo had already moved to 2 when the question came up, so answering No has to put it
    // back to 1 to agree with the edit copy.
    EXPECT_EQ(Shown(mode), 1);
    EXPECT_EQ(page.EditCopy().GetInputChangeMode(), InputChangeMode::Quick);
    EXPECT_EQ(page.EditCopy().GetChangingMode(), ChangingMode{1});
    EXPECT_EQ(display.GetInputChangeMode(), InputChangeMode::Quick);
    EXPECT_TRUE(m_sink.batches.empty());  // AutoTransfer off
}

TEST_F(SubOtherMirelPanelTest, WithAutoTransferOnTheQuestionIsNotAskedAndTheChangeIsQueued)
{
    const ScopedAutoTransfer on(1);
    AddBackupDisplay();
    Page& page = ShowPage();
    ChooseItem(Combo(page, Page::kChangingModeId), 1);
    ChooseItem(Combo(page, Page::kInputChangeModeId), 2);
    EXPECT_TRUE(m_boxes.shown.empty());
    // One batch for each choice. With AutoTransfer on, the changing mode has already been queued
    // when the mode changes, so there is no pending edit left to ask about.
    ASSERT_EQ(m_sink.batches.size(), 2U);
    EXPECT_TRUE(BatchHas(m_sink.batches[0], "SBI:CHM"));
    EXPECT_TRUE(BatchHas(m_sink.batches[1], "SBI"));
    // The switch to normal sends the backup setting without a changing mode, the same rule as for
    // the transfer button.
    EXPECT_FALSE(BatchHas(m_sink.batches[1], "SBI:CHM"));
}

TEST_F(SubOtherMirelPanelTest, DatesFollowTheMonthAndTheLeapYear)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetDateAndTime(2024, 3, 31, 8, 15);
    Page& page = ShowPage();
    QComboBox* date = Combo(page, 1446);
    ASSERT_EQ(Shown(date), 31);
    ChooseItem(Combo(page, 1203), 4);
    EXPECT_EQ(page.EditCopy().GetPresentMonth(), 4);
    // April has no 31st, so the date is lowered to the last day of the new month and stored with
    // it, not just shown.
    EXPECT_EQ(page.EditCopy().GetPresentDate(), 30);
    EXPECT_EQ(date->count(), 30);
    EXPECT_EQ(Shown(date), 30);

    ChooseItem(date, 29);
    ChooseItem(Combo(page, 1203), 2);
    // 2024 is a leap year, so the 29th survives the move to February. Changing the year to 2023
    // shortens the list to 28 rows and takes the date down to 28.
    EXPECT_EQ(date->count(), 29);
    EXPECT_EQ(page.EditCopy().GetPresentDate(), 29);
    ChooseItem(Combo(page, 1445), 2023);
    EXPECT_EQ(date->count(), 28);
    EXPECT_EQ(page.EditCopy().GetPresentDate(), 28);
    // Correcting the date must leave the time of day as it was read, 8 o'clock here.
    EXPECT_EQ(page.EditCopy().GetPresentHour(), 8);
}

TEST_F(SubOtherMirelPanelTest, TransfersOfflineReachOnlyTheCheckedDisplays)
{
    const ScopedConnectionMode offline(kConnectionModeOffline);
    CPellarDisplayDevice& current = AddBackupDisplay(1);
    auto& checked = static_cast<CPellarDisplayDevice&>(*AddDevice(2));
    auto& unchecked = static_cast<CPellarDisplayDevice&>(*AddDevice(3));
    current.SetSelected(true);
    checked.SetSelected(true);
    current.SetEcoMode(0);
    current.SetStandbyPowerExtended(0);
    current.SetPCPowerManagement(0);
    // The page is shown after the current display has its values; the other two displays know
    // nothing yet, so what they hold later can only come from a transfer.
    Page& page = ShowPage();

    // Normal: the mode and the normal pair, no changing mode.
    ChooseItem(Combo(page, Page::kInputChangeModeId), 2);
    ChooseItem(Combo(page, Page::kPrimaryInputId), 11);
    page.ControlAs<QPushButton>(Page::kBackupTransferId)->click();
    EXPECT_EQ(checked.GetInputChangeMode(), InputChangeMode::Normal);
    // Only the primary input was edited. The 12 comes from the current display's own pair for mode
    // 2, so the transfer sends the pair as shown, not just the edited half.
    EXPECT_EQ(checked.GetBackupInputSetting(2), std::make_pair(std::optional<int>(11), std::optional<int>(12)));
    EXPECT_FALSE(checked.GetChangingMode());
    EXPECT_FALSE(unchecked.GetInputChangeMode());
    // A transfer empties the edit copy of what it sent, so the next choice starts from the
    // display's values.
    EXPECT_FALSE(page.EditCopy().GetInputChangeMode());
    // Quick: the changing mode goes too.
    ChooseItem(Combo(page, Page::kInputChangeModeId), 1);
    page.ControlAs<QPushButton>(Page::kBackupTransferId)->click();
    EXPECT_EQ(checked.GetInputChangeMode(), InputChangeMode::Quick);
    // Nobody edited the changing mode; the 0 is the current display's value, sent along because
    // the mode is quick.
    EXPECT_EQ(checked.GetChangingMode(), ChangingMode{0});

    // Eco on: only the eco mode.
    ChooseItem(Combo(page, 1196), 1);
    page.ControlAs<QPushButton>(1194)->click();
    EXPECT_EQ(checked.GetEcoMode(), 1);
    // The current display does know this value (0), so its absence here shows that the transfer
    // left it out.
    EXPECT_FALSE(checked.GetPCPowerManagement());
    EXPECT_FALSE(checked.GetStandbyPowerExtended());
    EXPECT_FALSE(page.EditCopy().GetEcoMode());
    // Custom: every row shown, the extended standby included.
    page.UpdateFromDevice();
    // The current display is checked as well, so the previous transfer reached it too, and the
    // page was refreshed from it before this choice.
    ChooseItem(Combo(page, 1196), 0);
    ChooseItem(Combo(page, 1532), 1);
    page.ControlAs<QPushButton>(1194)->click();
    EXPECT_EQ(checked.GetEcoMode(), 0);
    EXPECT_EQ(checked.GetPCPowerManagement(), 0);
    EXPECT_EQ(checked.GetStandbyPowerExtended(), 1);
    // This layout has no power save row, so even the full custom transfer leaves the value
    // unknown.
    EXPECT_FALSE(checked.GetPowerSave());
    EXPECT_FALSE(unchecked.GetEcoMode());
    EXPECT_TRUE(m_sink.batches.empty());
}

TEST_F(SubOtherMirelPanelTest, DefaultAndTheSizeRulesOfThePositionGroup)
{
    // The position and size values must be known first, or the edits would be disabled from the
    // start and the check after the choice would mean nothing.
    KnowGeometry(AddCurrentDisplay());
    Page& page = ShowPage();
    CEditEx* hSize = page.Edit(Page::kHSizeId);
    EXPECT_TRUE(hSize->isEnabled());
    ChooseItem(Combo(page, 1026), 1);
    EXPECT_FALSE(hSize->isEnabled());
    EXPECT_FALSE(page.Edit(Page::kVSizeId)->isEnabled());
    // The limits are whole numbers, which a float holds exactly, so comparing with == is sound.
    EXPECT_EQ(page.Edit(Page::kClockPhaseId)->minimum, 0.0F);
    EXPECT_EQ(page.Edit(Page::kClockPhaseId)->maximum, 30.0F);
    EXPECT_EQ(page.Edit(Page::kDotClockId)->minimum, -5.0F);
}
