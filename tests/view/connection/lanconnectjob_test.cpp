/*
 * Pins the 99-byte limit for login text, in the cutting function and in the credential built from
 * it.
 */
#include "view/connection/lanconnectjob.h"

#include <gtest/gtest.h>

TEST(CutLoginText, KeepsAtMost99BytesAndNeverHalfACharacter)
{
    EXPECT_EQ(CutLoginText(std::string(99, 'a')), std::string(99, 'a'));
    EXPECT_EQ(CutLoginText(std::string(120, 'a')), std::string(99, 'a'));
    // A two-byte character across byte 99 goes whole.
    const std::string accented = std::string(98, 'a') + "\xC3\xA9" + "b";
    // 98 letters and the two-byte character make 100 bytes, so the cut falls back to 98.
    EXPECT_EQ(CutLoginText(accented), std::string(98, 'a'));
    EXPECT_EQ(LanCredential(std::string(150, 'u'), std::string(100, 'p')).password.size(), 99u);
}
