/*
 * Checks that SubstituteText fills %d, %s and similar marks from a list of typed arguments and
 * leaves what it does not support as written.
 */
#include "app/textsubstitution.h"

#include <gtest/gtest.h>

TEST(SubstituteText, FillsArgumentsInOrderAsData)
{
    EXPECT_EQ(SubstituteText("Display%d", {7}), "Display7");
    EXPECT_EQ(SubstituteText("Display at %s", {"127.0.0.5"}), "Display at 127.0.0.5");
    EXPECT_EQ(SubstituteText("%d.%d.%d.%d", {192, 168, -1, 2147483647}), "192.168.-1.2147483647");
    EXPECT_EQ(SubstituteText("%s / %d%%", {std::string("a%sb"), 5}), "a%sb / 5%");  // argument text stays text
    EXPECT_EQ(SubstituteText("%ls|%S|%i|%u", {"w", "W", 1, 2u}), "w|W|1|2");
}

TEST(SubstituteText, FormatsFromTheLanguageFileCannotReachMemory)
{
    EXPECT_EQ(SubstituteText("%s%n", {1}), "1%n");
    EXPECT_EQ(SubstituteText("%d %d %s", {1}), "1 %d %s");  // no argument: left as written
    // None of these marks is supported, so both arguments stay unused and the text comes back
    // unchanged.
    EXPECT_EQ(SubstituteText("%x %p %.999s %", {1, 2}), "%x %p %.999s %");
    EXPECT_EQ(SubstituteText("", {1}), "");
    EXPECT_EQ(SubstituteText("%", {}), "%");
}
