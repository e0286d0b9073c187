/*
 * Checks which language LoadStringTable picks and how keys are looked up in it, using small
 * fixture folders. The loaded table is shared, so each test loads the fixture it needs before the
 * lookup.
 */
#include "app/stringtable.h"

#include <gtest/gtest.h>

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(QUILVANE_TEST_DATA) + "/strings/" + name + "/";
}

}  // namespace

TEST(LoadStringTable, ChoosesTheLanguageByItsRules)
{
    // The cases run one after another on the shared table, so the empty text of choice-nomatch
    // also shows that a load without a match drops the earlier table. The mask 0x3FF keeps the low
    // ten bits of a language ID: 1031 (0x407) becomes 7.
    const struct {
        const char* folder;
        const char* chosen;  // the text of "Which", empty when nothing was loaded
    } cases[] = {
        {"choice-1033", "English"},      // 1033 wins over the DefaultLcid entry before it
        {"choice-lowbits", "GermanShort"},  // DefaultLcid & 0x3FF matches; the later match wins
        {"choice-33", "English"},        // 33 counts as 1033
        {"choice-nomatch", ""},
        {"choice-otherroot", "Neutral"},  // no Locales root: DefaultLcid 0
        {"choice-rootcase", "German"},    // root and entry names in any letter case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadStringTable(Fixture(c.folder)), S_OK) << c.folder;
        EXPECT_EQ(TextByKey("Which"), c.chosen) << c.folder;
    }
}

TEST(LoadStringTable, FailsWithoutRequiredAttributesOrIndex)
{
    for (const char* folder : {"bad-lcidcase", "bad-nodefault", "bad-nosource", "no-such-folder"}) {
        // A good table is loaded first, so the empty text below shows that a failed load clears
        // it.
        ASSERT_EQ(LoadStringTable(Fixture("choice-1033")), S_OK);
        EXPECT_EQ(LoadStringTable(Fixture(folder)), E_FAIL) << folder;
        EXPECT_EQ(TextByKey("Which"), "") << folder;
    }
}

TEST(LoadStringByKey, UnescapesAndFoldsOnlyAsciiLetters)
{
    ASSERT_EQ(LoadStringTable(Fixture("lookup")), S_OK);
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"word.ok", "OK"},
        {"TWICE", "first"},
        {"Escapes", "A\\nB\nC\\tD"},
        {"Returns", "one\rtwo"},
        {"TrailingBackslash", "end\\"},
        {"Pieces", "last"},
        {"WithCdata", "text"},
        {"Entities", "<&> \xC3\xA9"},
        {"GR\xC3\xB6\xC3\x9f" "E", "size"},
    };
    for (const auto& c : cases) {
        std::string text = "previous";
        EXPECT_EQ(LoadStringByKey(c.key, text), c.text) << c.key;
        EXPECT_EQ(text, c.text) << c.key;
    }
}

TEST(LoadStringByKey, MissLeavesTheCallersStringUntouched)
{
    ASSERT_EQ(LoadStringTable(Fixture("lookup")), S_OK);
    // The third key differs from one found in the test above just in the case of its umlaut, which
    // is not folded.
    for (const char* key : {"After.NoId", "Missing.Key", "GR\xC3\x96\xC3\x9f" "E", ""}) {
        std::string text = "previous";
        EXPECT_EQ(LoadStringByKey(key, text), "") << key;
        EXPECT_EQ(text, "previous") << key;
    }
    std::string text;
    // The result refers to the caller's own string, so it is valid as long as that string.
    EXPECT_EQ(&GetStringByKey("Word.OK", text), &text);
}
