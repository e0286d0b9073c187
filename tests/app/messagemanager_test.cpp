/*
 * Tests the path of a log line from a command result or a text to the view. The manager looks up
 * the device by serial, puts time and device identity before the text, queues the line and posts a
 * message to the target sink; the view then fetches lines with TakeLine. A fake clock and injected
 * lookup and describer functions make the lines predictable. One test runs loggers on several
 * threads while the target changes, and the last two cover the edit buffer, which holds the newest
 * text on top.
 */
#include "app/messageeditlines.h"
#include "app/messagemanager.h"
#include "platform/clock.h"
#include "platform/messagesink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeps only the message numbers, which is enough to count the posts.
struct RecordingSink : IMessageSink {
    void PostMessage(uint32_t message, intptr_t, intptr_t) override { messages.push_back(message); }
    std::vector<uint32_t> messages;
};

class MessageManagerTest : public testing::Test {
protected:
    MessageManagerTest() : m_scoped(m_clock)
    {
        // The third field is not the day of the month: 3, 2, 5 shows up as 03/05 in the expected
        // lines.
        m_clock.SetLocalTime(LocalTime{2024, 3, 2, 5, 14, 7, 9, 0});
        m_manager.SetTargetWindow(&m_sink);
        // Reads m_source at the time of the call, so a test can change the device after
        // construction. Serials other than 7 are unknown.
        m_manager.SetDeviceLookup([this](int serial, CommandLogSource* source) {
            if (serial != 7)
                return false;
            *source = m_source;
            return true;
        });
        // Returning false drops the record, and -701 stands for such a result here.
        m_manager.SetCommandDescriber([](_CommandInfo& record, std::string* text) {
            *text = "Op Result" + std::to_string(record.result);
            return record.result != -701;
        });
    }
    std::vector<std::string> Drain()
    {
        std::vector<std::string> lines;
        std::string line;
        while (m_manager.TakeLine(&line))
            lines.push_back(line);
        return lines;
    }

    // Declaration order matters: members are destroyed in reverse, so the manager goes before the
    // sink it points to, and the scoped clock before the clock it uses.
    FakeClock m_clock;
    ScopedClock m_scoped;
    RecordingSink m_sink;
    CommandLogSource m_source{std::nullopt, 5, std::nullopt};
    CMessageManager m_manager;
};

TEST_F(MessageManagerTest, Rs232cLineHasTimeIdOperationAndResult)
{
    _CommandInfo record;
    record.result = -102;
    m_manager.LogCommandResult(7, record);
    EXPECT_EQ(Drain(), std::vector<std::string>{"2024/03/05 14:07:09 ID5 Op Result-102"});
    // Braces make this a list with one element, not a count, so exactly one post is expected.
    EXPECT_EQ(m_sink.messages, std::vector<uint32_t>{0x80C1});
}

TEST_F(MessageManagerTest, LanLineCarriesNameAndAddressWithoutControlCharacters)
{
    // The space after \x01 ends the escape. Without it the A would be read as another hex digit.
    m_source = {std::string("Wall\x01 A"), 12, std::string("127.0.0.5")};
    m_manager.LogText(7, "Power on failed");
    EXPECT_EQ(Drain(), std::vector<std::string>{"2024/03/05 14:07:09 Wall A ID12 (127.0.0.5) Power on failed"});
}

TEST_F(MessageManagerTest, WritesNothingWhenSuppressedUnknownUndescribedOrWithoutView)
{
    _CommandInfo record;
    record.result = -101;
    m_manager.LogCommandResult(8, record);  // no such device
    record.result = -701;
    m_manager.LogCommandResult(7, record);  // describer declines
    m_manager.SetSuppress(1);
    // -101 with serial 7 would normally be logged, so from here on only the suppression, and later
    // the cleared target, can hold it back.
    record.result = -101;
    m_manager.LogCommandResult(7, record);
    m_manager.LogText(7, "x");
    m_manager.SetSuppress(0);
    m_manager.SetTargetWindow(nullptr);
    m_manager.LogCommandResult(7, record);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(m_sink.messages.empty());
}

// Suppression takes effect when a line is logged, not when it is taken.
TEST_F(MessageManagerTest, LinesQueuedBeforeSuppressAreStillTaken)
{
    m_manager.LogText(7, "first");
    m_manager.SetSuppress(1);
    m_manager.LogText(7, "second");
    EXPECT_EQ(Drain().size(), 1u);
}

// A view that is going away: posts take a little while (as a queued invocation can), and every
// post that starts after the view was told it is retired is noted.
struct RetiringSink : IMessageSink {
    void PostMessage(uint32_t, intptr_t, intptr_t) override
    {
        if (retired)
            ++lateCount;
        // The delay keeps posts in progress long enough for a target change to meet one.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::atomic<bool> retired{false};
    std::atomic<int> lateCount{0};
};

// Loggers on several threads while the view is replaced again and again: once
// SetTargetWindow(nullptr) has returned the old view may be gone, so no logger may post to it
// afterwards, not even one that looked at the target just before.
TEST_F(MessageManagerTest, NoPostReachesATargetAfterItWasCleared)
{
    constexpr int kViews = 150;
    // Views are kept until the end, so a late post would hit a live object and be counted.
    std::vector<std::unique_ptr<RetiringSink>> views;
    std::atomic<bool> done{false};
    std::vector<std::thread> loggers;
    for (int i = 0; i < 4; ++i) {
        loggers.emplace_back([&] {
            std::string line;
            while (!done) {
                m_manager.LogText(7, "failed");
                // Taking a line after each one logged keeps the queue from growing while the test
                // runs.
                m_manager.TakeLine(&line);
            }
        });
    }
    for (int i = 0; i < kViews; ++i) {
        views.push_back(std::make_unique<RetiringSink>());
        m_manager.SetTargetWindow(views.back().get());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        m_manager.SetTargetWindow(nullptr);
        // Set only after the clearing call has returned, so posts that started earlier do not
        // count as late.
        views.back()->retired = true;
    }
    done = true;
    // The threads use locals by reference and must end before these go out of scope; joining also
    // settles the counts read below.
    for (std::thread& logger : loggers)
        logger.join();
    int late = 0;
    for (const auto& view : views)
        late += view->lateCount;
    EXPECT_EQ(late, 0);
}

TEST(MessageEditLinesTest, NewestFirstAndAtMost500)
{
    CMessageEditLines lines;
    for (int i = 1; i <= 501; ++i)
        lines.InsertText("line " + std::to_string(i));
    ASSERT_EQ(lines.Lines().size(), 500u);
    EXPECT_EQ(lines.Lines().front(), "line 501");
    EXPECT_EQ(lines.Lines().back(), "line 2");
}

TEST(MessageEditLinesTest, SplitsAtCrLfKeepingOrder)
{
    CMessageEditLines lines;
    lines.InsertText("old");
    // The return value counts the lines added. The block goes above the older text but keeps its
    // own order.
    EXPECT_EQ(lines.InsertText("a\r\nb"), 2u);
    EXPECT_EQ(lines.Text(), "a\r\nb\r\nold");
}

}  // namespace
