// The option tables row by row, the backup-input lists of each input family, and the fill of a
// combo from a table.

#include "app/stringtable.h"
#include "view/settings/osdoptiontables.h"
#include "view/settings/settingspagebase.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Keeps row order and drops the keys, so one comparison covers a table's length, codes and order,
// while the labels need checks of their own.
std::vector<int> CodesOf(OsdOptionTable table)
{
    std::vector<int> codes;
    for (const OsdOption& option : table) {
        codes.push_back(option.code);
    }
    return codes;
}

}  // namespace

TEST(OsdOptionTables, EveryTableHoldsItsRowsInScreenOrder)
{
    // The codes stand in row order, and comparing vectors makes that order count:
    // PresentTimeDayOptions has to start with 6 and then 0. A code is not a row index either; the
    // third row of LevelOptionsNoMid carries 3, not 2.
    const std::map<std::string, std::vector<int>> expected{
        {"BackupInputModeOptions", {0, 2, 1}},
        {"BackupInputModeOnOffOptions", {0, 3}},
        {"BackupChangingModeOptions", {0, 1}},
        {"EcoModeCustomOptions", {0, 1}},
        {"OnOffOptions", {0, 1}},
        {"EnableDisableOptions", {0, 1}},
        {"ModeOptions", {0, 1, 2}},
        {"SignalYuvRgbOptions", {0, 1}},
        {"SignalYuvRgbAutoOptions", {0, 1, 2}},
        {"VeltrunkOutSelectOptions", {0, 1, 2, 3, 4, 5, 6}},
        {"PresentTimeDayOptions", {6, 0, 1, 2, 3, 4, 5}},
        {"OsdLanguageOptions", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"PcInputModeOptions", {0, 1}},
        {"LevelOptions", {0, 1, 2, 3}},
        {"LevelOptionsNoMid", {0, 1, 3}},
        {"BackupInputOptions1", {0, 1, 5, 6, 7, 8}},
        {"BackupInputOptions2", {0, 1, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"BackupInputOptions3", {0, 1, 2, 7}},
        {"BackupInputOptions4", {0, 1, 2, 7, 9, 10, 11, 12}},
        {"BackupInputOptions5", {0, 1, 2, 15, 7, 9, 10, 11, 12}},
        {"BackupInputOptions6", {0, 1, 2, 6, 7}},
        {"BackupInputOptions7", {0, 1, 2, 6, 7, 9, 10, 11, 12}},
        {"BackupInputOptions8", {0, 16, 1, 2, 7}},
        {"BackupInputOptions9", {0, 16, 1, 2, 7, 9, 10, 11, 12}},
        {"BackupInputOptions10", {0, 1, 2, 6, 7, 9, 11, 12, 13}},
        {"BackupInputOptions11", {0, 1, 2}},
        {"BackupInputOptions12", {0, 1, 2, 7, 9, 12}},
        {"BackupInputOptions13", {0, 1, 2, 5, 7, 17}},
        {"BackupInputOptions14", {0, 1, 2, 5, 6, 7, 17, 9, 12}},
        {"BackupInputOptions15", {0, 1, 5, 6, 7, 8, 9, 12}},
        {"BackupInputOptions16", {0, 1, 2, 5, 6, 7, 17, 12}},
        {"BackupInputOptions17", {0, 1, 2, 3, 4, 17, 9, 12}},
        {"BackupInputOptions18", {0, 1, 2, 3, 4, 17}},
        {"MirelBackupInputOptions1", {0, 1, 6, 7, 8}},
        {"MirelBackupInputOptions2", {0, 1, 6, 7, 8, 9, 10, 11, 12}},
    };
    // The lookup in the loop catches a table that has no entry here; the count catches the
    // reverse, an entry whose table is no longer listed.
    ASSERT_EQ(OsdOptions::AllTables().size(), expected.size());
    for (const OsdOptions::NamedTable& named : OsdOptions::AllTables()) {
        const auto found = expected.find(named.name);
        // Has to stop the test on failure, because found->second is read next and the end iterator
        // must not be dereferenced.
        ASSERT_NE(found, expected.end()) << named.name;
        EXPECT_EQ(CodesOf(named.table), found->second) << named.name;
        for (const OsdOption& option : named.table) {
            // Every key has its text in the English file, and no table uses code 14.
            EXPECT_FALSE(TextByKey(option.key).empty()) << named.name << " " << option.key;
            EXPECT_NE(option.code, 14) << named.name;
        }
        // The prefix "BackupInputOptions" leaves out BackupInputModeOptions and
        // BackupInputModeOnOffOptions, so the first-row rule covers just the numbered input lists
        // and the Mirel ones.
        if (std::string(named.name).starts_with("BackupInputOptions") || std::string(named.name).starts_with("Mirel")) {
            EXPECT_STREQ(named.table[0].key, "OSD.Off1") << named.name;
        }
    }
    // Comparing codes cannot show that a code sits beside the right label, so some rows are
    // checked by key: the row with code 6 is Sunday, and code 3 in LevelOptionsNoMid is high.
    EXPECT_STREQ(OsdOptions::PresentTimeDayOptions[0].key, "OSD.PRESENTTIME.SUN");
    EXPECT_STREQ(OsdOptions::LevelOptionsNoMid[2].key, "OSD.HIGH");
    // The argument is the number in the table's name, counted from 1, while rows count from 0:
    // this is the row with code 16 in BackupInputOptions8.
    EXPECT_STREQ(OsdOptions::BackupInputOptions(8)[1].key, "OSD.INPUT.QN1");
    // Numbers run from 1 to 18; the neighbours on both sides give an empty table.
    EXPECT_TRUE(OsdOptions::BackupInputOptions(0).empty());
    EXPECT_TRUE(OsdOptions::BackupInputOptions(19).empty());
}

TEST(OsdOptionTables, EachInputFamilyHasItsShortAndLongList)
{
    // Both list columns hold BackupInputOptions numbers. The larger number is not always the
    // longer list: family 17 takes table 18 with six rows as its short list and table 17 with
    // eight as its long one.
    const struct {
        int family;
        int shortList;
        int longList;
    } rows[] = {{1, 1, 2},   {2, 1, 2},   {3, 3, 4},    {4, 6, 7},    {6, 3, 5},    {7, 8, 9},   {11, 3, 10},
                {12, 11, 12}, {13, 13, 14}, {14, 13, 14}, {15, 1, 15}, {16, 13, 16}, {17, 18, 17}};
    for (const auto& row : rows) {
        const BackupInputLists lists = GetBackupInputLists(row.family);
        // Comparing addresses requires the list to refer to the shared table itself; a copy with
        // equal rows would fail.
        EXPECT_EQ(lists.shortList.data(), OsdOptions::BackupInputOptions(row.shortList).data()) << row.family;
        EXPECT_EQ(lists.longList.data(), OsdOptions::BackupInputOptions(row.longList).data()) << row.family;
    }
    // Families in the gaps and just outside the range get two empty lists, not a default.
    for (int family : {0, 5, 8, 9, 10, 18}) {
        EXPECT_TRUE(GetBackupInputLists(family).shortList.empty()) << family;
        EXPECT_TRUE(GetBackupInputLists(family).longList.empty()) << family;
    }
}

TEST(FillComboFromTable, KeepsTheOrderCarriesCodesSelectsTheFirstAndShowsAMissingKey)
{
    // The codes 6, 0, 9 differ from the row indexes 0, 1, 2, so storing an index in place of a
    // code would show.
    static constexpr OsdOption kTable[] = {{6, "OSD.PRESENTTIME.SUN"}, {0, "OSD.PRESENTTIME.MON"}, {9, "Fixture.NoText"}};
    QComboBox combo;
    // A selected leftover row proves that filling clears the combo first: the count must be 3, not
    // 4.
    combo.addItem("stale", 42);
    combo.setCurrentIndex(0);
    int activations = 0;
    // Qt emits activated for a user's choice, not for a change made in code, so the fill must
    // leave this count at zero.
    QObject::connect(&combo, &QComboBox::activated, [&] { ++activations; });
    // The result is the selected row's index, 0, and not its code, 6.
    EXPECT_EQ(FillComboFromTable(&combo, kTable), 0);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0).toStdString(), TextByKey("OSD.PRESENTTIME.SUN"));
    EXPECT_EQ(combo.itemText(2), "Fixture.NoText");
    EXPECT_EQ(combo.itemData(0).toLongLong(), 6);
    EXPECT_EQ(combo.itemData(1).toLongLong(), 0);
    EXPECT_EQ(combo.itemData(2).toLongLong(), 9);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(activations, 0);
    // An empty table still clears the three earlier rows and reports -1, as nothing can be
    // selected; a null combo gives the same result.
    EXPECT_EQ(FillComboFromTable(&combo, {}), -1);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(FillComboFromTable(nullptr, kTable), -1);
}
