// The eco and power-management group of the second-generation other page: the rows each model
// type shows and how they stack, the rule that eco on locks the other rows, the change handlers
// and the group's multi-transfer.

#include "tests/view/settings/settingspagetestsupport.h"

#include <QPushButton>

namespace {

// Drives the eco group of the other page through numeric control ids and checks which rows can be
// used, how they are laid out and where a change ends up. The rows depend on the model type, so
// each test sets that type before it builds the page. Known values are put on the display, the
// page is shown, and list choices go into the page's edit copy. From there a change is queued in
// the sink when auto transfer is on, or taken to the checked displays by button 1194.
constexpr int kOtherTab = 2;  // model group 4: picture, colour matching, other, remote

class SubOtherPellarEcoTest : public SettingsPageTest {
protected:

    // Every eco value known on the display, all off, eco mode custom.
    static void KnowEcoValues(CPellarDisplayDevice& display)
    {
        // A row whose value is not known stays disabled even in custom mode, so tests that expect
        // usable rows need all of these set.
        display.SetEcoMode(0);
        display.SetNoSignalPowerOff(0);
        display.SetHDMIPowerManagement(0);
        display.SetHDMI2PowerManagement(0);
        display.SetHDMI3PowerManagement(0);
        display.SetUSBCPowerManagement(0);
        display.SetVELTRUNKPowerManagement(0);
        display.SetDVI1PowerManagement(0);
        display.SetDVI2PowerManagement(0);
        display.SetPCPowerManagement(0);
        display.SetDisplayPortPowerManagement(0);
        display.SetSLOTPowerManagement(0);
        display.SetPowerSave(0);
        display.SetStandbyPowerExtended(0);
    }
};

}  // namespace

TEST_F(SubOtherPellarEcoTest, EcoOnLocksTheOtherRowsAndCustomGivesBackThoseWithValues)
{
    // The rows that eco on must lock, per model. The eco list itself (1196) and extended standby
    // (1532) are left out because neither is locked by it.
    const struct {
        int model;
        std::vector<int> rows;
    } cases[] = {
        {5, {1198, 1202, 1451, 1215, 1206, 1210, 1212}},
        {20, {1198, 1202, 1451, 1462, 1464, 1535, 1210, 1212}},
        {22, {1198, 1202, 1451, 1238, 1215, 1206, 1212}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const ScopedModelType model(c.model);
        // The page of the previous round goes before the devices it showed, and the new one is
        // built under this round's model type.
        m_panel.reset();
        ClearDevices();
        CPellarDisplayDevice& display = AddCurrentDisplay();
        KnowEcoValues(display);
        CSubOtherPellarPanel& page = ShowOtherPage();
        for (int id : c.rows) {
            EXPECT_TRUE(page.Control(id)->isEnabled()) << id;
        }
        ChooseItem(Combo(page, 1196), 1);
        EXPECT_EQ(page.EditCopy().GetEcoMode(), 1);
        for (int id : c.rows) {
            EXPECT_FALSE(page.Control(id)->isEnabled()) << id;
        }
        // Not every model need have this row, so it is checked only where it exists and is shown.
        if (page.Control(1532) != nullptr && !page.Control(1532)->isHidden()) {
            EXPECT_TRUE(page.Control(1532)->isEnabled());  // extended standby is not an eco row
        }
        // Custom again: only the rows whose values the display has come back.
        display.ClearEcoSettings();
        // Only the eco mode and the HDMI value are known now. So 1202 comes back, while 1198 and
        // 1212 stay disabled although custom is chosen.
        display.SetEcoMode(0);
        display.SetHDMIPowerManagement(1);
        page.UpdateFromDevice();
        ChooseItem(Combo(page, 1196), 0);
        EXPECT_TRUE(page.Control(1202)->isEnabled());
        EXPECT_FALSE(page.Control(1198)->isEnabled());
        EXPECT_FALSE(page.Control(1212)->isEnabled());
    }
}

TEST_F(SubOtherPellarEcoTest, InputDetectionAndTheAmbientLightSensorLockTheirRows)
{
    for (int model : {19, 23, 27}) {
        SCOPED_TRACE(model);
        const ScopedModelType type(model);
        m_panel.reset();
        ClearDevices();
        CPellarDisplayDevice& display = AddCurrentDisplay();
        KnowEcoValues(display);
        display.SetAmbientLightSensor(1);
        CSubOtherPellarPanel& page = ShowOtherPage();
        QComboBox* eco = Combo(page, 1196);
        EXPECT_EQ(Codes(eco), (std::vector<int>{0, 1, 2}));
        // With the sensor on, 1212 is disabled on 23 and 27 even though the mode is custom and its
        // value is known.
        EXPECT_EQ(page.Control(1212)->isEnabled(), model == 19);  // the sensor decides on 23-27 only
        EXPECT_TRUE(page.Control(1532)->isEnabled());
        // Input detection locks the opposite way to eco on: extended standby is disabled and 1198
        // stays usable.
        ChooseItem(eco, 2);
        EXPECT_EQ(page.EditCopy().GetEcoMode(), 2);
        EXPECT_FALSE(page.Control(1532)->isEnabled());
        EXPECT_TRUE(page.Control(1198)->isEnabled());
        // The page is not refreshed after this, so choosing custom must itself take up the
        // sensor's new state and free 1212.
        display.SetAmbientLightSensor(0);
        ChooseItem(eco, 0);
        EXPECT_TRUE(page.Control(1532)->isEnabled());
        EXPECT_TRUE(page.Control(1212)->isEnabled());
    }
    // Models without input detection offer only custom and on.
    const ScopedModelType model(5);
    m_panel.reset();
    CSubOtherPellarPanel& page = MakePage();
    EXPECT_EQ(Codes(Combo(page, 1196)), (std::vector<int>{0, 1}));
}

TEST_F(SubOtherPellarEcoTest, Model20StacksItsRowsWithoutGapsAndHasNoDviRow)
{
    const ScopedModelType model(20);
    CSubOtherPellarPanel& page = MakePage();
    // A widget counts as visible only when its parents are shown too, so the tab is selected and
    // the panel shown before the rows are collected.
    m_panel->SelectTabAsUser(kOtherTab);
    m_panel->resize(1000, 900);
    m_panel->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.isVisible(); }));
    std::vector<int> visible;
    // Candidates in their order from top to bottom; 1238, 1215, 1206 and 1208 must drop out for
    // this model.
    for (int id : {1196, 1198, 1202, 1451, 1462, 1464, 1238, 1215, 1206, 1208, 1535, 1210, 1212, 1532}) {
        QWidget* combo = page.Control(id);
        if (combo != nullptr && combo->isVisible()) {
            visible.push_back(id);
        }
    }
    EXPECT_EQ(visible, (std::vector<int>{1196, 1198, 1202, 1451, 1462, 1464, 1535, 1210, 1212, 1532}));
    const int pitch = page.Control(1198)->y() - page.Control(1196)->y();
    // Without this, rows all lying on one another would pass the loop below with a distance of 0.
    EXPECT_GT(pitch, 0);
    for (size_t i = 1; i < visible.size(); ++i) {
        // A gap kept for a missing row would show here, for example between 1464 and 1535, where
        // four candidates are skipped.
        EXPECT_EQ(page.Control(visible[i])->y() - page.Control(visible[i - 1])->y(), pitch) << visible[i];
    }
    EXPECT_EQ(Codes(Combo(page, 1532)), (std::vector<int>{0, 1, 2}));
    m_panel->hide();
}

TEST_F(SubOtherPellarEcoTest, ChangesAreLoggedStoredInRangeAndQueuedOneSettingAtATime)
{
    const ScopedAutoTransfer on(1);
    const ScopedModelType model(20);
    CPellarDisplayDevice& display = AddCurrentDisplay();
    KnowEcoValues(display);
    CSubOtherPellarPanel& page = ShowOtherPage();
    ChooseItem(Combo(page, 1462), 1);
    // 2 is the highest code of this list, so it must be stored as it is and not reduced to on or
    // off.
    ChooseItem(Combo(page, 1532), 2);
    ChooseItem(Combo(page, 1198), 1);
    EXPECT_EQ(page.EditCopy().GetHDMI3PowerManagement(), 1);
    EXPECT_EQ(page.EditCopy().GetStandbyPowerExtended(), 2);
    EXPECT_EQ(page.EditCopy().GetNoSignalPowerOff(), 1);
    ASSERT_EQ(m_sink.batches.size(), 3U);
    for (const auto& batch : m_sink.batches) {
        // The edit copy still holds the earlier changes, yet a later batch must not carry them
        // again.
        EXPECT_EQ(batch.size(), 1U);
    }
    EXPECT_EQ(display.GetHDMI3PowerManagement(), 0);  // the cache follows the reply
}

TEST_F(SubOtherPellarEcoTest, TransferWithEcoOnSendsOnlyTheEcoModeToEachCheckedDisplay)
{
    // Offline, the transferred values are expected in the display objects right after the click,
    // so the getters can be checked without a reply.
    const ScopedConnectionMode offline(kConnectionModeOffline);
    CPellarDisplayDevice& current = AddCurrentDisplay(1);
    auto& checked = static_cast<CPellarDisplayDevice&>(*AddDevice(2));
    auto& unchecked = static_cast<CPellarDisplayDevice&>(*AddDevice(3));
    for (CPellarDisplayDevice* display : {&current, &checked, &unchecked}) {
        KnowEcoValues(*display);
    }
    current.SetSelected(true);
    checked.SetSelected(true);
    CSubOtherPellarPanel& page = ShowOtherPage();
    // Both rows are changed before eco goes on, because eco on disables them. Their edits are then
    // pending when the transfer starts, and it must leave them out.
    ChooseItem(Combo(page, 1198), 1);
    ChooseItem(Combo(page, 1212), 1);
    ChooseItem(Combo(page, 1196), 1);
    page.ControlAs<QPushButton>(1194)->click();
    for (CPellarDisplayDevice* display : {&current, &checked}) {
        EXPECT_EQ(display->GetEcoMode(), 1);
        EXPECT_EQ(display->GetNoSignalPowerOff(), 0);
        EXPECT_EQ(display->GetPowerSave(), 0);
    }
    EXPECT_EQ(unchecked.GetEcoMode(), 0);
    EXPECT_FALSE(page.EditCopy().GetEcoMode());
    // The row edits that were not sent are dropped as well, so they cannot go out with a later
    // transfer.
    EXPECT_FALSE(page.EditCopy().GetNoSignalPowerOff());

    // Custom sends every row the model has, with the values shown.
    page.UpdateFromDevice();
    // The display now has eco on, which locks the rows, so custom comes first and the row choices
    // after it.
    ChooseItem(Combo(page, 1196), 0);
    ChooseItem(Combo(page, 1198), 1);
    ChooseItem(Combo(page, 1212), 1);
    page.ControlAs<QPushButton>(1194)->click();
    for (CPellarDisplayDevice* display : {&current, &checked}) {
        // The same two row edits that were held back under eco on now arrive, together with the
        // mode.
        EXPECT_EQ(display->GetEcoMode(), 0);
        EXPECT_EQ(display->GetNoSignalPowerOff(), 1);
        EXPECT_EQ(display->GetPowerSave(), 1);
    }
    EXPECT_EQ(unchecked.GetNoSignalPowerOff(), 0);
}
