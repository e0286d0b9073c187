// Remote-page and special commands of the second-generation controller.

#include "tests/model/command/pellarlisttesting.h"

#include "platform/hresult.h"

namespace {

// Runs the remote-page commands on a scripted model 10 display. Unlike the measurement fixture it
// selects no input or picture mode, so these commands have to work without either.
class PellarRemote : public PellarOperationTest {
protected:
    PellarRemote() : PellarOperationTest(10) {}
};

TEST_F(PellarRemote, FixedCommandsSendTheirExactFrames)
{
    m_device.SetDisplayId(3);
    for (int i = 0; i < 6; ++i)
        m_device.Reply("OK");
    EXPECT_EQ(m_control.PressRemoteVolumeKey(&m_device, 1), 0);
    EXPECT_EQ(m_control.PressRemoteVolumeKey(&m_device, 0), 0);
    EXPECT_EQ(m_control.PressRemoteReturnKey(&m_device), 0);
    // The ID changes halfway: the three key presses carry the address prefix for 003, the three
    // commands after it go out bare.
    m_device.SetDisplayId(0);
    EXPECT_EQ(m_control.Recall(&m_device), 0);
    // The value acts as a switch: 5 is sent as UMP1, not as UMP5.
    EXPECT_EQ(m_control.SetUSBMediaPlayer(&m_device, 5), 0);
    EXPECT_EQ(m_control.SetQXRBeginEnd(&m_device, 1), 0);
    const std::vector<std::string> expected{
        Framed("AD94;RAD:003;ZRM:A30002"), Framed("AD94;RAD:003;ZRM:A30003"), Framed("AD94;RAD:003;ZRM:A300D4"),
        Framed("DDS"), Framed("SUS:UMP1"), Framed("$SM:QXR1")};
    ASSERT_EQ(m_device.sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m_device.SentText(i), expected[i]);
}

TEST_F(PellarRemote, WordGettersCompareWholeOrFirstThreeCharacters)
{
    enum Getter { kNrs, kAac, kLongLife, kDcr };
    struct Case {
        const char* reply;
        Getter getter;
        int result;
        int value;
    };
    // NRS compares three characters, so LOWER passes as LOW and gives 2. AAC compares the whole
    // word, so OUTSPOX with its extra X is refused with -700.
    const std::vector<Case> cases{
        {"QSG:NRSLOWER", kNrs, 0, 2},      {"QAC:OUTLNO", kAac, 0, 1},       {"QAC:OUTSPOX", kAac, -700, 0},
        {"QLS:LLS2", kLongLife, 0, 1},     {"QLS:LLS0", kLongLife, 0, 0},    {"QLS:LLSX", kLongLife, -700, 0},
        {"QSG:DCR1", kDcr, 0, 1},
    };
    const auto get = [&](Getter getter, int* value) {
        switch (getter) {
        case kNrs:
            return m_control.GetSsgNrs(&m_device, value);
        case kAac:
            return m_control.GetAacOut(&m_device, value);
        case kLongLife:
            return m_control.GetLongLifeMode(&m_device, value);
        // Leaves the switch so that the lambda ends in a return whatever the getter.
        case kDcr:
            break;
        }
        return m_control.GetSsgDcr(&m_device, value);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        // A start value that no case expects, so a getter that reports success without writing is
        // caught.
        int value = -5;
        EXPECT_EQ(get(c.getter, &value), c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
        // Lines() hands over what was logged since the previous call: the second refused reply
        // expects 1 again, not 2.
        EXPECT_EQ(m_log.Lines().size(), c.result == 0 ? 0u : 1u);
    }
}

TEST_F(PellarRemote, IndexOutsideItsTableIsRefusedAndLogged)
{
    // These indexes lie just outside their tables. NRS runs up to 4, which is accepted below and
    // sent as HIG.
    EXPECT_EQ(m_control.SetSsgNrs(&m_device, 5), -1);
    EXPECT_EQ(m_control.SetAacOut(&m_device, 3), -1);
    EXPECT_EQ(m_control.SetSsgDcr(&m_device, 2), -1);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 3u);
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetSsgNrs(&m_device, 4), 0);
    EXPECT_EQ(m_device.SentText(0), Framed("SSG:NRSHIG"));
}

TEST_F(PellarRemote, OfflineAnswersZeroAndSendsNothing)
{
    ScopedConnectionMode offline{kConnectionModeOffline};
    // Preset to 9 to show that the offline answer is written, not merely left alone.
    int value = 9;
    EXPECT_EQ(m_control.GetAacOut(&m_device, &value), 0);
    EXPECT_EQ(value, 0);
    value = 9;
    EXPECT_EQ(m_control.GetLongLifeMode(&m_device, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_control.SetQXRBeginEnd(&m_device, 1), 0);
    EXPECT_EQ(m_control.Recall(&m_device), 0);
    EXPECT_TRUE(m_device.sent.empty());
    // The null check comes before the offline answer, so offline mode does not hide a missing
    // pointer.
    EXPECT_EQ(m_control.GetAacOut(&m_device, nullptr), E_POINTER);
}

TEST_F(PellarRemote, RawCommandHandsBackTheUnframedReplyAndNeverLogs)
{
    m_device.Reply("QPW:1");
    std::string reply = "old";
    EXPECT_EQ(m_control.SendRawCommand(&m_device, "QPW", &reply), 0);
    EXPECT_EQ(m_device.SentText(0), Framed("QPW"));
    EXPECT_EQ(reply, "QPW:1");

    // The reply is shown like every other display text: control characters are dropped.
    m_device.Reply("QPW:\x07" "1\x1b[2J\x7f");
    // The bytes 0x07, 0x1B and 0x7F are dropped, while the printable [2J behind the escape stays.
    // The literal is split after \x07 because a hex escape would otherwise swallow the digit 1.
    EXPECT_EQ(m_control.SendRawCommand(&m_device, "QPW", &reply), 0);
    EXPECT_EQ(reply, "QPW:1[2J");

    // No reply is queued, so the call times out, and the text of the previous answer must not
    // remain in the string.
    EXPECT_EQ(m_control.SendRawCommand(&m_device, "QPW", &reply), kCommandTimeout);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(m_log.Lines().size(), 0u);
}

TEST_F(PellarRemote, RawCommandRefusesTextThatCouldEndTheFrame)
{
    std::string reply;
    // 0x03 closes a frame and 0x02 opens one, so the first text would reach the display as two
    // commands. Line ends, 0x7F and an empty text are refused too, before anything is sent.
    for (const char* text : {"QPW\x03\x02POF", "QPW\r", "QPW\n", "QP\x7F", ""}) {
        EXPECT_EQ(m_control.SendRawCommand(&m_device, text, &reply), E_INVALIDARG);
    }
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 0u);
}

}  // namespace
