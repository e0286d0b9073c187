/*
 * Checks MD5 digests against known hexadecimal values and the refusal of null or empty input.
 */
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const Md5Digest& digest)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        // The high four bits come first: byte 0x90 gives 9 and then 0, as at the start of the
        // digest of abc.
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace

TEST(ComputeMd5, MatchesKnownDigests)
{
    // The 1000-byte input spans several of MD5's 64-byte blocks, while each short one fits into a
    // single block.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const auto& c : cases) {
        Md5Digest digest{};
        EXPECT_TRUE(ComputeMd5(c.input.data(), c.input.size(), digest));
        EXPECT_EQ(Hex(digest), c.digest) << c.input.substr(0, 20);
    }
}

TEST(ComputeMd5, RefusesNullOrEmptyDataAndZeroesTheOutput)
{
    Md5Digest digest;
    // The filler makes sure that the zeros checked below come from the refused call itself.
    digest.fill(0xAA);
    EXPECT_FALSE(ComputeMd5(nullptr, 3, digest));
    EXPECT_EQ(digest, Md5Digest{});
    digest.fill(0xAA);
    EXPECT_FALSE(ComputeMd5("abc", 0, digest));
    EXPECT_EQ(digest, Md5Digest{});
}
