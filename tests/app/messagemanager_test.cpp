#include "app/messageeditlines.h"
#include "app/messagemanager.h"
#include "platform/clock.h"
#include "platform/messagesink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct RecordingSink : IMessageSink {
    void PostMessage(uint32_t message, intptr_t, intptr_t) override { messages.push_back(message); }
    std::vector<uint32_t> messages;
};

class MessageManagerTest : public testing::Test {
protected:
    MessageManagerTest() : m_scoped(m_clock)
    {
        m_clock.SetLocalTime(LocalTime{2024, 3, 2, 5, 14, 7, 9, 0});
        m_manager.SetTargetWindow(&m_sink);
        m_manager.SetDeviceLookup([this](int serial, CommandLogSource* source) {
            if (serial != 7)
                return false;
            *source = m_source;
            return true;
        });
        m_manager.SetCommandDescriber([this](_CommandInfo& record, std::string* text) {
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
    EXPECT_EQ(m_sink.messages, std::vector<uint32_t>{0x80C1});
}

TEST_F(MessageManagerTest, LanLineCarriesNameAndAddressWithoutControlCharacters)
{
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
    record.result = -101;
    m_manager.LogCommandResult(7, record);
    m_manager.LogText(7, "x");
    m_manager.SetSuppress(0);
    m_manager.SetTargetWindow(nullptr);
    m_manager.LogCommandResult(7, record);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(m_sink.messages.empty());
}

TEST_F(MessageManagerTest, LinesQueuedBeforeSuppressAreStillTaken)
{
    m_manager.LogText(7, "first");
    m_manager.SetSuppress(1);
    m_manager.LogText(7, "second");
    EXPECT_EQ(Drain().size(), 1u);
}

// A view that is going away: its first post blocks until released, and it notes every post that
// starts after the view was told it is retired.
struct RetiringSink : IMessageSink {
    void PostMessage(uint32_t, intptr_t, intptr_t) override
    {
        if (retired)
            ++lateCount;
        std::unique_lock lock(mutex);
        if (posts++ == 0) {
            inFirstPost = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        }
    }
    std::mutex mutex;
    std::condition_variable changed;
    int posts = 0;
    bool inFirstPost = false;
    bool released = false;
    std::atomic<bool> retired{false};
    std::atomic<int> lateCount{0};
};

// A logger that read the target before the view was cleared must not post to it afterwards:
// once SetTargetWindow(nullptr) has returned, the view may be gone.
TEST_F(MessageManagerTest, NoPostReachesATargetAfterItWasCleared)
{
    RetiringSink sink;
    m_manager.SetTargetWindow(&sink);
    std::thread first([this] { m_manager.LogText(7, "first"); });
    {
        std::unique_lock lock(sink.mutex);
        sink.changed.wait(lock, [&] { return sink.inFirstPost; });
    }
    // The second logger waits behind the first one's post.
    std::thread second([this] { m_manager.LogText(7, "second"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::thread clearer([&] {
        m_manager.SetTargetWindow(nullptr);
        sink.retired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(sink.mutex);
        sink.released = true;
    }
    sink.changed.notify_all();
    first.join();
    second.join();
    clearer.join();
    EXPECT_EQ(sink.lateCount.load(), 0);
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
    EXPECT_EQ(lines.InsertText("a\r\nb"), 2u);
    EXPECT_EQ(lines.Text(), "a\r\nb\r\nold");
}

}  // namespace
