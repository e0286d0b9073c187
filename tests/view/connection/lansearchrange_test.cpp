/*
 * Checks how a range of IPv4 addresses is divided and counted, and that the LAN tab refuses one
 * that is too wide. The arithmetic tests treat addresses as plain 32-bit numbers and touch no
 * network. A range may run upward or downward, and its parts keep that direction. The last test
 * goes through the dialog, where the count limit shows up as a message.
 */
#include "tests/view/connection/lantabtestsupport.h"
#include "view/common/waitdialog.h"
#include "view/connection/lansearchrange.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr uint32_t kBase = 0x7F005400;  // 127.0.84.0

// The numbers are offsets from kBase and may pass 255: 299 stands for 127.0.85.43.
std::vector<LanSearchRange> Parts(std::initializer_list<std::pair<int, int>> parts)
{
    std::vector<LanSearchRange> ranges;
    for (const auto& [first, last] : parts) {
        ranges.push_back({kBase + static_cast<uint32_t>(first), kBase + static_cast<uint32_t>(last)});
    }
    return ranges;
}

}  // namespace

TEST(SplitLanSearchRange, FourConsecutivePartsTheFirstOnesLonger)
{
    // Ten addresses over four parts give 2 each with 2 left over, so the first two parts take 3.
    // Fewer than four addresses give one part per address.
    struct Case {
        int start;
        int end;
        std::vector<LanSearchRange> parts;
    } const cases[] = {
        {1, 10, Parts({{1, 3}, {4, 6}, {7, 8}, {9, 10}})},
        {1, 5, Parts({{1, 2}, {3, 3}, {4, 4}, {5, 5}})},
        {10, 1, Parts({{10, 8}, {7, 5}, {4, 3}, {2, 1}})},
        {1, 3, Parts({{1, 1}, {2, 2}, {3, 3}})},
        {7, 7, Parts({{7, 7}})},
        {0, 299, Parts({{0, 74}, {75, 149}, {150, 224}, {225, 299}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        EXPECT_EQ(SplitLanSearchRange(kBase + static_cast<uint32_t>(c.start), kBase + static_cast<uint32_t>(c.end)),
                  c.parts);
    }
}

TEST(SplitLanSearchRange, EveryAddressOnceAcrossTheTopOfTheAddressSpace)
{
    const uint32_t start = 0xFFFFFFFFu;
    const uint32_t end = 0xFFFFFFF0u;
    std::set<uint32_t> seen;
    for (const LanSearchRange& part : SplitLanSearchRange(start, end)) {
        ASSERT_GE(part.first, part.last);
        // The end is tested after the address is used, so the last one is included and the counter
        // does not step past it.
        for (uint32_t a = part.first;; --a) {
            EXPECT_TRUE(seen.insert(a).second);
            if (a == part.last) {
                break;
            }
        }
    }
    EXPECT_EQ(seen.size(), 16u);
}

TEST(LanSearchAddressCount, BothEndsCountInEitherDirection)
{
    struct Case {
        uint32_t start;
        uint32_t end;
        // 64 bits wide because the full range holds 2^32 addresses, one more than 32 bits can
        // express.
        uint64_t count;
    } const cases[] = {
        {kBase, kBase, 1},
        {kBase, kBase + 0xFFFF, 65536},
        {kBase + 0xFFFF, kBase, 65536},
        {kBase, kBase + 0x10000, 65537},
        {0, 0xFFFFFFFFu, uint64_t{1} << 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanSearchAddressCount(c.start, c.end), c.count) << c.start << " to " << c.end;
    }
    EXPECT_EQ(kMaxLanSearchAddresses, 65536u);
}

// A range wider than a /16 network gets its message and no search: loopback addresses only, and a
// search that starts all the same is cancelled at once.
TEST_F(LanTabTest, ARangeWiderThanOneNetworkIsRefusedWithItsMessage)
{
    GetUserSettings().tarselModelType = 6;
    LanDialogUnderTest t;
    t.dialog.show();
    t.SetRange("127.0.0.1", "127.255.255.254");
    SearchRefusalWatch watch;
    t.Search();
    EXPECT_FALSE(watch.searched);
    ASSERT_EQ(t.panelBoxes.shown.size(), 1u);
    EXPECT_EQ(t.panelBoxes.shown[0].text, "Error.LanSearchRangeTooLarge");
    EXPECT_TRUE(t.Listed().isEmpty());
}
