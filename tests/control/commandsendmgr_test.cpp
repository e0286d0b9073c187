// The command send manager: registration, the sender thread against the simulated display over
// loopback TCP (block 127.0.31.x) and a pseudo-terminal, undo frames, and the undo-redo history.

#include "app/appglobals.h"
#include "control/binaryframe.h"
#include "control/commandsendmgr.h"
#include "control/textframe.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Wraps the text in STX and ETX. An ID of 0 or more adds an address prefix padded to three digits,
// so 3 gives "AD94;RAD:003;"; -1 leaves it out. The ID must have at most three digits, because the
// padding is 3 minus its digit count.
Bytes TextFrame(const std::string& text, int displayId = -1)
{
    const std::string prefix = displayId >= 0 ? "AD94;RAD:" + std::string(3 - std::to_string(displayId).size(), '0') +
                                                    std::to_string(displayId) + ";"
                                              : "";
    return ToBytes("\x02" + prefix + text + "\x03");
}

Bytes BinaryFrame(uint8_t id, uint8_t code, const Bytes& data = {})
{
    uint8_t frame[512];
    // Capacity on the way in, frame size on the way out; the return statement relies on the second
    // meaning.
    int length = sizeof frame;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(BuildBinaryFrame(id, code, data.empty() ? nullptr : data.data(), static_cast<int>(data.size()), frame,
                               &length),
              0);
    return Bytes(frame, frame + length);
}

// Fills in the request and the flag and leaves the other fields at their defaults. The request
// must fit the record's fixed array. In the sender tests, flag 0 has the old value queried before
// the set frame goes out; the batches with flag 1 put just their own frames on the line and still
// enter the history.
_CommandInfo Record(const Bytes& request, int undoFlag = 0)
{
    _CommandInfo record;
    std::copy(request.begin(), request.end(), record.request.begin());
    record.requestLength = static_cast<int>(request.size());
    record.undoFlag = undoFlag;
    return record;
}

Bytes RequestOf(const _CommandInfo& record)
{
    // The array is larger than the request, so the part behind requestLength must stay out of a
    // comparison.
    return Bytes(record.request.begin(), record.request.begin() + record.requestLength);
}

CommandFrameBatch Frames(std::initializer_list<std::string> texts)
{
    CommandFrameBatch frames;
    for (const std::string& text : texts) {
        const Bytes bytes = TextFrame(text);
        CommandFrame frame;
        frame.length = static_cast<int>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), frame.frame.begin());
        frames.push_back(frame);
    }
    return frames;
}

// Polls until the condition holds; a failing test ends after a few seconds instead of hanging.
bool WaitFor(const std::function<bool()>& condition)
{
    // steady_clock runs in real time and is not replaced by a ScopedClock, so the deadline also
    // holds in tests that run on a FakeClock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Collects records until at least count have arrived. After a timeout it returns what it has, so
// callers must check the size before they index into the result.
std::vector<_CommandInfo> PopCompleted(CCommandSendMgr& manager, size_t count)
{
    std::vector<_CommandInfo> records;
    WaitFor([&] {
        _CommandInfo record;
        // Pops until the queue is empty, signalled by a result other than 0. The condition gathers
        // records as a side effect, and what one poll found is kept for the next.
        while (manager.PopCompletedCommand(&record) == 0) {
            records.push_back(record);
        }
        return records.size() >= count;
    });
    return records;
}

// The LAN wire form of a text frame: "00", the text, CR.
Bytes LanForm(const Bytes& frame)
{
    Bytes wire = ToBytes("00");
    // Drops the STX and the ETX: STX VDO:1 ETX becomes 00VDO:1 and CR. The frame must have at
    // least those two bytes.
    wire.insert(wire.end(), frame.begin() + 1, frame.end() - 1);
    wire.push_back('\r');
    return wire;
}

// A binary set code that the display keeps, read back by code + 1.
void InstallBinaryStore(CSimDisplay& display, uint8_t setCode, const Bytes& initial)
{
    // Both handlers use this one entry of the display's state, which is how a set becomes visible
    // to the next read. Set code 0x32 gives the key "50" and is read by 0x33.
    const std::string key = std::to_string(setCode);
    display.UpdateState([&](SimDisplayState& s) { s.values[key] = std::string(initial.begin(), initial.end()); });
    // The key is captured by value because the handler is called long after this function has
    // returned.
    display.SetBinaryHandler(setCode, [key](SimDisplayState& s, const SimBinaryRequest& r) {
        s.values[key] = std::string(r.data.begin(), r.data.end());
        return SimBinaryResult{};
    });
    display.SetBinaryHandler(static_cast<uint8_t>(setCode + 1), [key](SimDisplayState& s, const SimBinaryRequest&) {
        SimBinaryResult result;
        result.data = true;
        result.bytes.assign(s.values[key].begin(), s.values[key].end());
        return result;
    });
}

// A connection that sends nothing: it notes what it was asked and answers from a script.
class ScriptedConnection : public CDisplayProperty {
public:
    ScriptedConnection(int modelType, bool serial) : CDisplayProperty(modelType), m_serial(serial) {}
    int SendCommand(const uint8_t* request, int length, uint8_t* reply, int* replyLength) override
    {
        // Noted before onSend runs and before the answer is picked, so the hook already finds this
        // request in sent.
        sent.emplace_back(request, request + length);
        if (onSend) {
            onSend();
        }
        // Once the script has run out the answer is empty: the reply length becomes 0 and the call
        // still returns 0. A caller has to notice a missing answer by its length.
        const Bytes answer = replies.empty() ? Bytes{} : replies.front();
        if (!replies.empty()) {
            replies.erase(replies.begin());
        }
        std::copy(answer.begin(), answer.end(), reply);
        *replyLength = static_cast<int>(answer.size());
        return 0;
    }
    bool IsSerial() const override { return m_serial; }

    std::vector<Bytes> sent;
    // Used up from the front, one per request.
    std::vector<Bytes> replies;
    // Optional hook that runs inside SendCommand; a test uses it to see the state at the moment of
    // sending.
    std::function<void()> onSend;

private:
    bool m_serial;
};

}  // namespace

// ---- registration ----

TEST(CommandSendMgrRegistration, FirstDisplayBecomesOwnConnectionAndDuplicatesAreRefused)
{
    CCommandSendMgr manager;
    // Without a registered display the own connection has serial number -1 and there is no current
    // device.
    EXPECT_EQ(manager.GetOwnConnection().GetSerialNumber(), -1);
    EXPECT_EQ(manager.GetCurrentDevice(), nullptr);
    CDisplayProperty first(4), second(4), third(4);
    first.SetSerialNumber(1);
    second.SetSerialNumber(2);
    third.SetSerialNumber(3);
    EXPECT_EQ(manager.RegisterDisplay(&first), 0);
    EXPECT_EQ(manager.RegisterDisplay(&second), 0);
    EXPECT_EQ(manager.RegisterDisplay(&third), 0);
    // A display that is already registered is refused with -1, and the selection stays on the
    // first one.
    EXPECT_EQ(manager.RegisterDisplay(&second), -1);
    EXPECT_EQ(manager.GetOwnConnection().GetSerialNumber(), 1);
    EXPECT_EQ(manager.GetCurrentDevice(), &first);

    manager.SelectDisplay(&third);
    EXPECT_EQ(manager.GetCurrentDevice(), &third);
    CDisplayProperty unknown(4);
    unknown.SetSerialNumber(9);
    // Selecting a display that was not registered changes nothing.
    manager.SelectDisplay(&unknown);
    EXPECT_EQ(manager.GetCurrentDevice(), &third);

    // Removing the own display switches to the first remaining copy.
    EXPECT_EQ(manager.UnregisterDisplay(&third), 0);
    EXPECT_EQ(manager.GetOwnConnection().GetSerialNumber(), 1);
    EXPECT_EQ(manager.GetCurrentDevice(), &first);
    // The second display is not the selected one, so removing it leaves the selection alone.
    EXPECT_EQ(manager.UnregisterDisplay(&second), 0);
    EXPECT_EQ(manager.GetCurrentDevice(), &first);
    // Removing the last display brings back the initial state.
    EXPECT_EQ(manager.UnregisterDisplay(&first), 0);
    EXPECT_EQ(manager.GetOwnConnection().GetSerialNumber(), -1);
    EXPECT_EQ(manager.GetCurrentDevice(), nullptr);

    // A display that was removed can be registered again and, being the first once more, becomes
    // the current device.
    EXPECT_EQ(manager.RegisterDisplay(&second), 0);
    EXPECT_EQ(manager.GetCurrentDevice(), &second);
    manager.ResetRegistrations();
    EXPECT_EQ(manager.GetOwnConnection().GetSerialNumber(), -1);
    EXPECT_EQ(manager.FindDisplay(second), nullptr);
}

// ---- history ----

TEST(CommandHistory, KeepsEightBatchesAndDropsTheOldest)
{
    // Offline mode lets Undo and Redo succeed here although no display is registered.
    ScopedConnectionMode offline(kConnectionModeOffline);
    CCommandSendMgr manager;
    // Nine batches go into eight places, so U1 and R1 fall out and U2 becomes the oldest that can
    // be undone.
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(manager.PushCommandHistory(Frames({"U" + n}), Frames({"R" + n})), 0);
    }
    EXPECT_EQ(manager.History().GetPosition(), 8);
    EXPECT_EQ(manager.History().GetBatchCount(), 8);
    std::vector<_CommandInfo> records;
    // Undo appends to records, so after eight steps the list runs from U9 down to U2.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(manager.Undo(&records), 0);
    }
    EXPECT_EQ(manager.History().GetPosition(), 0);
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(RequestOf(records.front()), TextFrame("U9"));
    EXPECT_EQ(RequestOf(records.back()), TextFrame("U2"));
    records.clear();
    // At position 0 there is nothing left to undo. That is no error: the result is 0 and no record
    // is added.
    EXPECT_EQ(manager.Undo(&records), 0);
    EXPECT_TRUE(records.empty());
    // Redo starts from the oldest batch kept, which is the second one pushed.
    EXPECT_EQ(manager.Redo(&records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RequestOf(records[0]), TextFrame("R2"));
    EXPECT_EQ(manager.History().GetPosition(), 1);
}

TEST(CommandHistory, PushAfterUndoDropsTheRedoTail)
{
    CommandHistory history;
    for (int i = 0; i < 5; ++i) {
        history.Push(Frames({"U"}), Frames({"R"}));
    }
    history.StepBack();
    history.StepBack();
    EXPECT_EQ(history.GetPosition(), 3);
    EXPECT_TRUE(history.CanRedo());
    // Five batches and two steps back leave position 3. The push cuts off batches 4 and 5 and
    // stores the new one as number 4, so nothing is left to redo.
    EXPECT_EQ(history.Push(Frames({"U"}), Frames({"R"})), 0);
    EXPECT_EQ(history.GetPosition(), 4);
    EXPECT_EQ(history.GetBatchCount(), 4);
    EXPECT_FALSE(history.CanRedo());
}

TEST(CommandHistory, BatchWithoutUndoOrRedoFramesStoresNothing)
{
    CommandHistory history;
    // A batch needs frames for both directions. If either list is empty, Push returns -1 and the
    // history stays as it was.
    EXPECT_EQ(history.Push({}, Frames({"R"})), -1);
    EXPECT_EQ(history.Push(Frames({"U"}), {}), -1);
    EXPECT_EQ(history.GetBatchCount(), 0);
    EXPECT_FALSE(history.CanUndo());
    history.Push(Frames({"U"}), Frames({"R"}));
    history.Clear();
    EXPECT_EQ(history.GetPosition(), 0);
    EXPECT_EQ(history.GetBatchCount(), 0);
}

TEST(CommandHistory, UndoSendsTheBatchLatestChangeFirstAndRedoInOrder)
{
    CCommandSendMgr manager;
    // The value went from 030 to 040 and then to 050. Undo has to send 040 and then 030 to finish
    // at the first value; in stored order it would finish at 040. Redo keeps the stored order and
    // finishes at 050.
    manager.PushCommandHistory(Frames({"VPC:BLT030", "VPC:BLT040"}), Frames({"VPC:BLT040", "VPC:BLT050"}));
    std::vector<_CommandInfo> records;
    EXPECT_EQ(manager.Undo(&records), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(RequestOf(records[0]), TextFrame("VPC:BLT040"));
    EXPECT_EQ(RequestOf(records[1]), TextFrame("VPC:BLT030"));
    records.clear();
    EXPECT_EQ(manager.Redo(&records), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(RequestOf(records[0]), TextFrame("VPC:BLT040"));
    EXPECT_EQ(RequestOf(records[1]), TextFrame("VPC:BLT050"));
}

// A bracket around values (the suspend list and the calibration start; the calibration end, the
// menu and the restore list) stays a bracket in the undo, its values undone last first inside it:
// undone in plain reverse, a white-balance change ended with the menu switched off and the
// display calibrating. Letters: o opens, c closes, anything else is a value.
TEST(CommandHistory, UndoKeepsEachBracketAroundTheValuesItPutsBack)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, char>> batch;
        std::vector<std::string> undone;
    };
    // Blocks change places as wholes, while the openers and closers inside a block keep their
    // order and its values are reversed. TMP1 [G1] TMP2 [G2] becomes [G2] TMP2 [G1] TMP1. A
    // bracket that is never closed reaches to the end of the batch, and closers without an opener
    // move as one block.
    const std::vector<Case> cases = {
        {"values only, last first", {{"A1", ' '}, {"B1", ' '}, {"A2", ' '}}, {"A2", "B1", "A1"}},
        {"one bracket",
         {{"OSD0", 'o'}, {"VDO", 'o'}, {"CAL1", 'o'}, {"RGN", ' '}, {"BGN", ' '}, {"CAL0", 'c'}, {"OSD1", 'c'}},
         {"OSD0", "VDO", "CAL1", "BGN", "RGN", "CAL0", "OSD1"}},
        {"a value, a bracket, a value, a bracket",
         {{"TMP1", ' '}, {"CAL1", 'o'}, {"G1", ' '}, {"CAL0", 'c'}, {"TMP2", ' '}, {"CAL1", 'o'}, {"G2", ' '},
          {"CAL0", 'c'}},
         {"CAL1", "G2", "CAL0", "TMP2", "CAL1", "G1", "CAL0", "TMP1"}},
        {"a bracket left open", {{"OSD0", 'o'}, {"CAL1", 'o'}, {"G1", ' '}, {"G2", ' '}}, {"OSD0", "CAL1", "G2", "G1"}},
        {"a closing list alone keeps its order", {{"A1", ' '}, {"OSD0", 'c'}, {"ECO1", 'c'}, {"OSD1", 'c'}},
         {"OSD0", "ECO1", "OSD1", "A1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFrameBatch batch;
        for (const auto& [text, role] : c.batch) {
            CommandFrame frame = Frames({text}).front();
            // The role letter becomes the flag UndoOrder reads; a blank means a plain value with
            // flag 0.
            frame.undoFlag = role == 'o' ? kUndoOpensBracket : role == 'c' ? kUndoClosesBracket : 0;
            batch.push_back(frame);
        }
        std::vector<std::string> undone;
        for (const CommandFrame& frame : UndoOrder(batch)) {
            // The text between STX and ETX.
            undone.emplace_back(frame.frame.begin() + 1, frame.frame.begin() + frame.length - 1);
        }
        EXPECT_EQ(undone, c.undone);
    }
}

// ---- text undo frames from a scripted read-back ----

TEST(TextRestoreFrame, BuildsUndoFrameFromTheValueReadBack)
{
    ScopedModelType model(4);
    struct Case {
        const char* name;
        bool serial;
        Bytes setFrame;
        Bytes reply;
        std::vector<Bytes> expectedSent;
        int result;
        Bytes undo;
    };
    // VPC:BLT050 is turned into the query QPC:BLT, and the value 030 from the reply goes into
    // VPC:BLT030. The address prefix and the colour index, as in CML2, are carried over. A
    // refusal, a reply to another query, a control byte in the value or a command without query
    // gives -1. In the control byte case the literal is split so that the following 0 is not read
    // as part of the \x01 escape.
    const Case cases[] = {
        {"prefixed query on RS-232C", true, TextFrame("VPC:BLT050", 3), TextFrame("QPC:BLT030", 3),
         {TextFrame("QPC:BLT", 3)}, 0, TextFrame("VPC:BLT030", 3)},
        {"LAN-form reply", false, TextFrame("VPC:BLT050"), ToBytes("00BLT030\r"), {TextFrame("QPC:BLT")}, 0,
         TextFrame("VPC:BLT030")},
        {"query carries the colour index", false, TextFrame("VWB:CML2+010"), TextFrame("QWB:CML2+005"),
         {TextFrame("QWB:CML2")}, 0, TextFrame("VWB:CML2+005")},
        {"calibration undoes itself", true, TextFrame("VWB:CAL01", 3), {}, {}, 0, TextFrame("VWB:CAL01", 3)},
        {"display refuses the query", false, TextFrame("VPC:BLT050"), TextFrame("ERR3"), {TextFrame("QPC:BLT")}, -1,
         {}},
        {"reply answers another query", false, TextFrame("VPC:BLT050"), TextFrame("QSU:DOR1"),
         {TextFrame("QPC:BLT")}, -1, {}},
        {"reply value with a control byte", false, TextFrame("VPC:BLT050"), ToBytes("\x02QPC:BLT0\x01" "0\x03"),
         {TextFrame("QPC:BLT")}, -1, {}},
        {"command without query", false, TextFrame("PON"), {}, {}, -1, {}},
    };
    for (const Case& c : cases) {
        ScriptedConnection connection(4, c.serial);
        // For the cases that expect no query this reply stays unused, and sent must remain empty.
        connection.replies.push_back(c.reply);
        uint8_t undo[512] = {};
        // Goes in as the size of the undo buffer and comes back as the length of the frame.
        int undoLength = sizeof undo;
        EXPECT_EQ(BuildTextRestoreFrame(connection, c.setFrame.data(), static_cast<int>(c.setFrame.size()), undo,
                                        &undoLength),
                  c.result)
            << c.name;
        EXPECT_EQ(connection.sent, c.expectedSent) << c.name;
        // The undo frame is compared after a success only; a failed case is judged by its result
        // and its queries.
        if (c.result == 0) {
            EXPECT_EQ(Bytes(undo, undo + undoLength), c.undo) << c.name;
        }
    }
}

TEST(BinaryRestoreFrame, RefusesCodesWithoutUndoAndRepliesOfAnotherCommand)
{
    ScopedModelType model(1);
    ScriptedConnection connection(1, true);
    uint8_t undo[512];
    int undoLength = sizeof undo;
    const Bytes power = BinaryFrame(1, kBinarySetPowerState, {2});
    EXPECT_EQ(BuildBinaryRestoreFrame(connection, power.data(), static_cast<int>(power.size()), undo, &undoLength), -1);
    // The power command is refused before anything goes to the display.
    EXPECT_TRUE(connection.sent.empty());

    const Bytes backlight = BinaryFrame(1, kBinarySetBacklightLevel, {0x50});
    // A well-formed reply with the correct checksum 3E, but its code 0x19 does not belong to the
    // backlight query. The code is the reason for the refusal.
    connection.replies = {Bytes{0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x19, 0x02, 0x3E}};
    EXPECT_EQ(
        BuildBinaryRestoreFrame(connection, backlight.data(), static_cast<int>(backlight.size()), undo, &undoLength),
        -1);
    EXPECT_EQ(connection.sent, std::vector<Bytes>{BinaryFrame(1, kBinaryGetBacklightLevel)});
}

// ---- the sender thread against the simulated display ----

namespace {

// Runs the manager's sender thread against a simulated serial chain. StartChain must come first,
// since it creates the wall and the connection the other helpers use. Both run on the fake clock.
class SerialSender : public ::testing::Test {
protected:
    // A failed ASSERT in here leaves this function but not the calling test. firstId is the ID on
    // the line and is independent of the serial number 1 given to the connection.
    void StartChain(int modelType, int firstId)
    {
        SimWallConfig config;
        config.lan = false;
        config.serial = true;
        config.modelType = modelType;
        config.firstId = firstId;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        // Gives the pseudo-terminal's path to port 7 and must happen before OpenSerial opens that
        // port.
        setenv("QUILVANE_COM7", m_wall->Chain()->SlavePath().c_str(), 1);
        m_connection = std::make_unique<CDisplayProperty>(modelType);
        ASSERT_EQ(m_connection->OpenSerial(SerialPortSettings{7, 2000}), 0);
        m_connection->SetSerialNumber(1);
        ASSERT_EQ(m_manager.RegisterDisplay(m_connection.get()), 0);
    }
    void TearDown() override
    {
        // The sender thread uses the connection, so it is stopped and the registration dropped
        // before the connection is destroyed.
        m_manager.Stop();
        m_manager.ResetRegistrations();
        m_connection.reset();
        unsetenv("QUILVANE_COM7");
    }
    // A three-record batch of a second-generation display that answers each frame after
    // delayMs; returns once the first frame has arrived.
    void StartSlowBatch(int delayMs)
    {
        StartChain(4, 1);
        SimFault slow;
        slow.kind = SimFaultKind::Slow;
        slow.delayMs = delayMs;
        // Set before Start, so that the very first frame is already answered slowly.
        m_wall->Display(0).SetFault(slow);
        ASSERT_EQ(m_manager.Start(), 0);
        m_manager.QueueBatch(
            {Record(TextFrame("VDO:1"), 1), Record(TextFrame("VDO:2"), 1), Record(TextFrame("VDO:3"), 1)});
        ASSERT_TRUE(WaitFor([&] { return !Received().empty(); }));
    }
    std::vector<Bytes> Received() { return m_wall->Chain()->Received(); }
    std::vector<uint8_t> ReceivedCodes()
    {
        std::vector<uint8_t> codes;
        for (const Bytes& frame : Received()) {
            // The code of a request stands at offset 7; a shorter frame is listed as 0.
            codes.push_back(frame.size() > 7 ? frame[7] : 0);
        }
        return codes;
    }

    // Members are destroyed in reverse order, so the clock declared first outlives the manager,
    // the connection and the wall.
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::unique_ptr<CDisplayProperty> m_connection;
    CCommandSendMgr m_manager;
};

}  // namespace

TEST_F(SerialSender, TextUndoReadsTheValueWithTheSetFramesPrefix)
{
    ScopedModelType model(4);
    StartChain(4, 3);
    m_wall->Display(0).UpdateState([](SimDisplayState& s) { s.values["QPC:BLT"] = "030"; });
    ASSERT_EQ(m_manager.Start(), 0);
    // Flag 0 asks for an undo frame, so the sender queries the value 030 before it sends 050.
    m_manager.QueueBatch({Record(TextFrame("VPC:BLT050", 3))});
    const std::vector<_CommandInfo> completed = PopCompleted(m_manager, 1);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].result, 0);
    // The record carries the connection's serial number, not the display ID 3 used in the prefix.
    EXPECT_EQ(completed[0].serialNumber, 1);
    EXPECT_EQ(Received(), (std::vector<Bytes>{TextFrame("QPC:BLT", 3), TextFrame("VPC:BLT050", 3)}));
    // The batch may enter the history after its last record was handed out, so popping the record
    // is not enough to go on.
    ASSERT_TRUE(WaitFor([&] { return m_manager.History().GetPosition() == 1; }));
    m_manager.Stop();

    // Forgets the query and the set frame, so the next comparison sees the undo traffic alone.
    m_wall->Chain()->ClearReceived();
    std::vector<_CommandInfo> records;
    EXPECT_EQ(m_manager.Undo(&records), 0);
    EXPECT_EQ(Received(), std::vector<Bytes>{TextFrame("VPC:BLT030", 3)});
    EXPECT_EQ(m_wall->Display(0).State().values["QPC:BLT"], "030");

    // A failed redo frame reaches the caller with its result; the position moves all the same.
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ERR3";
    // The fault applies to one answer and is then used up.
    fault.times = 1;
    m_wall->Display(0).SetFault(fault);
    records.clear();
    EXPECT_EQ(m_manager.Redo(&records), -1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, kCommandErr3);
    EXPECT_EQ(records[0].serialNumber, 1);
    EXPECT_EQ(m_manager.History().GetPosition(), 1);
}

// An undo that half succeeds is a failed undo: one frame refused, the other sent and answered.
TEST_F(SerialSender, UndoWithOneOfTwoFramesRefusedReportsTheFailureAndSendsBoth)
{
    ScopedModelType model(4);
    StartChain(4, 3);
    m_wall->Display(0).UpdateState([](SimDisplayState& s) {
        s.values["QPC:BLT"] = "030";
        s.values["QPC:PIC"] = "040";
    });
    ASSERT_EQ(m_manager.Start(), 0);
    // The undo runs backwards, so the picture's frame goes first and meets the single refusal, and
    // the backlight frame follows it.
    m_manager.QueueBatch({Record(TextFrame("VPC:BLT050", 3)), Record(TextFrame("VPC:PIC060", 3))});
    ASSERT_EQ(PopCompleted(m_manager, 2).size(), 2u);
    ASSERT_TRUE(WaitFor([&] { return m_manager.History().GetPosition() == 1; }));
    m_manager.Stop();

    m_wall->Chain()->ClearReceived();
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ERR3";
    fault.times = 1;  // the first undo frame (the picture's) is refused
    m_wall->Display(0).SetFault(fault);
    std::vector<_CommandInfo> records;
    EXPECT_EQ(m_manager.Undo(&records), -1);
    EXPECT_EQ(Received(), (std::vector<Bytes>{TextFrame("VPC:PIC040", 3), TextFrame("VPC:BLT030", 3)}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].result, kCommandErr3);
    EXPECT_EQ(records[1].result, 0);
    EXPECT_EQ(m_wall->Display(0).State().values["QPC:BLT"], "030");
    // The position moves back although the undo reported -1.
    EXPECT_EQ(m_manager.History().GetPosition(), 0);
}

TEST_F(SerialSender, BinaryUndoReadsCodePlusOneAndRebuildsTheSetFrame)
{
    ScopedModelType model(3);
    StartChain(3, 1);
    InstallBinaryStore(m_wall->Display(0), kBinarySetBacklightLevel, {0x20});
    ASSERT_EQ(m_manager.Start(), 0);
    m_manager.QueueBatch({Record(BinaryFrame(1, kBinarySetBacklightLevel, {0x50}))});
    ASSERT_EQ(PopCompleted(m_manager, 1).size(), 1u);
    // 0x31 reads the old value 0x20 before 0x30 writes 0x50; the undo below is a 0x30 frame with
    // 0x20.
    EXPECT_EQ(Received(), (std::vector<Bytes>{BinaryFrame(1, kBinaryGetBacklightLevel),
                                              BinaryFrame(1, kBinarySetBacklightLevel, {0x50})}));
    ASSERT_TRUE(WaitFor([&] { return m_manager.History().GetPosition() == 1; }));
    m_manager.Stop();
    m_wall->Chain()->ClearReceived();
    std::vector<_CommandInfo> records;
    EXPECT_EQ(m_manager.Undo(&records), 0);
    EXPECT_EQ(Received(), std::vector<Bytes>{BinaryFrame(1, kBinarySetBacklightLevel, {0x20})});
}

TEST_F(SerialSender, VideoParametersBatchEndsWithOneVideoParameters2Refresh)
{
    ScopedModelType model(1);
    StartChain(1, 1);
    InstallBinaryStore(m_wall->Display(0), kBinarySetVideoParameters, {1, 2, 3, 4, 5});
    InstallBinaryStore(m_wall->Display(0), kBinarySetBacklightLevel, {0x20});
    InstallBinaryStore(m_wall->Display(0), kBinarySetVideoParameters2, {7, 8, 9});
    ASSERT_EQ(m_manager.Start(), 0);
    m_manager.QueueBatch({Record(BinaryFrame(1, kBinarySetVideoParameters, {5, 4, 3, 2, 1})),
                          Record(BinaryFrame(1, kBinarySetVideoParameters, {5, 4, 3, 2, 0})),
                          Record(BinaryFrame(1, kBinarySetBacklightLevel, {0x50}))});
    ASSERT_EQ(PopCompleted(m_manager, 3).size(), 3u);
    // Each set is preceded by its own read: 33 32, 33 32, 31 30. The two 0x32 sets share one
    // refresh, a read by 0x53 and a write by 0x52, which comes after the backlight although that
    // record was queued last.
    EXPECT_EQ(ReceivedCodes(), (std::vector<uint8_t>{0x33, 0x32, 0x33, 0x32, 0x31, 0x30, 0x53, 0x52}));
    // The refresh writes back the values it has just read, so they do not change.
    EXPECT_EQ(Received().back(), BinaryFrame(1, kBinarySetVideoParameters2, {7, 8, 9}));
}

TEST_F(SerialSender, SynchronousVideoParametersRefreshOnlyWhenAsked)
{
    ScopedModelType model(2);
    StartChain(2, 1);
    InstallBinaryStore(m_wall->Display(0), kBinarySetVideoParameters, {1, 2, 3, 4, 5});
    InstallBinaryStore(m_wall->Display(0), kBinarySetVideoParameters2, {7, 8, 9});
    // In neither round does a 0x33 appear: SendNow reads no old value for an undo. The flag adds
    // the 53 52 pair.
    for (const bool refresh : {false, true}) {
        m_wall->Chain()->ClearReceived();
        _CommandInfo record = Record(BinaryFrame(1, kBinarySetVideoParameters, {5, 4, 3, 2, 1}));
        EXPECT_EQ(m_manager.SendNow(record, *m_connection, refresh), 0);
        EXPECT_EQ(record.result, 0);
        // SendNow leaves the record's serial number at 0 although the connection has number 1; the
        // sender thread does fill it in.
        EXPECT_EQ(record.serialNumber, 0);
        const std::vector<uint8_t> expected =
            refresh ? std::vector<uint8_t>{0x32, 0x53, 0x52} : std::vector<uint8_t>{0x32};
        EXPECT_EQ(ReceivedCodes(), expected) << refresh;
    }
}

TEST_F(SerialSender, SynchronousSendWaitsForTheRunningBatch)
{
    ScopedModelType model(4);
    StartSlowBatch(40);

    // A separate scripted connection, so the synchronous frame does not show up among the frames
    // the wall receives.
    ScriptedConnection synchronous(4, true);
    synchronous.SetSerialNumber(1);
    size_t framesBefore = 0;
    // Runs at the moment the synchronous command is sent and counts the batch frames that have
    // arrived by then.
    synchronous.onSend = [&] { framesBefore = Received().size(); };
    _CommandInfo record = Record(TextFrame("PON"));
    EXPECT_EQ(m_manager.SendNow(record, synchronous, true), 0);
    // The batch was at its first frame when SendNow was called; 3 means that SendNow held back
    // until the last one had gone out.
    EXPECT_EQ(framesBefore, 3u);
    EXPECT_EQ(PopCompleted(m_manager, 3).size(), 3u);
}

TEST_F(SerialSender, StoppingMidBatchHandsOnTheRecordAlreadySent)
{
    ScopedModelType model(4);
    StartSlowBatch(300);
    // Called while the answer to the first frame is still outstanding. Stop lets that exchange
    // finish, and frames 2 and 3 are not sent.
    EXPECT_EQ(m_manager.Stop(), 0);
    _CommandInfo record;
    ASSERT_EQ(m_manager.PopCompletedCommand(&record), 0);
    EXPECT_EQ(RequestOf(record), TextFrame("VDO:1"));
    EXPECT_EQ(record.result, 0);
    // The result 3 means that the queue is empty: the unsent records are not handed out.
    EXPECT_EQ(m_manager.PopCompletedCommand(&record), 3);
    EXPECT_EQ(Received().size(), 1u);
    // The display changed, so the batch is in the history.
    EXPECT_EQ(m_manager.History().GetPosition(), 1);
}

TEST(LanSender, BatchGoesInOrderToTheSelectedDisplayOnly)
{
    ScopedModelType model(4);
    SimWallConfig config;
    config.firstAddress = "127.0.31.1";
    config.count = 2;
    // With port 0 the system picks a free port, which is read back through Endpoint() below.
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    // Declared before the manager, so the connections outlive it.
    std::vector<std::unique_ptr<CDisplayProperty>> connections;
    CCommandSendMgr manager;
    for (size_t i = 0; i < 2; ++i) {
        connections.push_back(std::make_unique<CDisplayProperty>(4));
        ConnectionSettings settings;
        settings.SetLan(wall.Endpoint(i).Address(), wall.Endpoint(i).Port(), "", "", 2000);
        ASSERT_EQ(connections[i]->OpenLan(settings), 0);
        connections[i]->SetSerialNumber(static_cast<int>(i) + 1);
        ASSERT_EQ(manager.RegisterDisplay(connections[i].get()), 0);
    }
    manager.SelectDisplay(connections[1].get());
    ASSERT_EQ(manager.Start(), 0);
    SimFault refuse;
    refuse.kind = SimFaultKind::ErrorReply;
    refuse.errorWord = "ERR1";
    refuse.times = 1;
    const Bytes frames[] = {TextFrame("VDO:1"), TextFrame("VDO:2"), TextFrame("VDO:3"), TextFrame("VDO:4")};
    manager.QueueBatch({Record(frames[0], 1), Record(frames[1], 1)});
    ASSERT_EQ(PopCompleted(manager, 2).size(), 2u);
    // Armed after both records of the first batch have come back, so the refusal hits VDO:3 and
    // not an earlier frame.
    wall.Display(1).SetFault(refuse);
    manager.QueueBatch({Record(frames[2], 1), Record(frames[3], 1)});
    const std::vector<_CommandInfo> second = PopCompleted(manager, 2);
    manager.Stop();

    std::vector<Bytes> expected;
    for (const Bytes& frame : frames) {
        expected.push_back(LanForm(frame));
    }
    // The refused frame is in the list too, as it reached the display.
    EXPECT_EQ(wall.Display(1).Received(), expected);
    EXPECT_TRUE(wall.Display(0).Received().empty());
    // A failed record does not stop its batch; only the batches with a success enter the history.
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].result, kCommandErr1);
    EXPECT_EQ(second[1].result, 0);
    EXPECT_EQ(second[1].serialNumber, 2);
    // The second batch counts because VDO:4 succeeded. The position is read after Stop, when the
    // sender thread no longer changes it.
    EXPECT_EQ(manager.History().GetPosition(), 2);
}

TEST(OfflineSender, EveryRecordSucceedsAtOnceWithAnEmptyReply)
{
    ScopedModelType model(4);
    ScopedConnectionMode offline(kConnectionModeOffline);
    // Never opened: offline records complete without a connection.
    CDisplayProperty display(4);
    display.SetSerialNumber(5);
    CCommandSendMgr manager;
    ASSERT_EQ(manager.RegisterDisplay(&display), 0);
    ASSERT_EQ(manager.Start(), 0);
    // A second Start while the sender is running is refused with -2.
    EXPECT_EQ(manager.Start(), -2);
    manager.QueueBatch({Record(TextFrame("VPC:BLT050")), Record(TextFrame("VPC:COL040"))});
    // An empty batch is accepted and produces no completed record.
    manager.QueueBatch({});
    const std::vector<_CommandInfo> completed = PopCompleted(manager, 2);
    ASSERT_TRUE(WaitFor([&] { return !manager.IsSenderBusy(); }));
    EXPECT_EQ(manager.Stop(), 0);
    ASSERT_EQ(completed.size(), 2u);
    for (const _CommandInfo& record : completed) {
        EXPECT_EQ(record.result, 0);
        EXPECT_EQ(record.serialNumber, 5);
        EXPECT_EQ(record.reply, decltype(record.reply){});
    }
    EXPECT_EQ(RequestOf(completed[1]), TextFrame("VPC:COL040"));
    _CommandInfo none;
    EXPECT_EQ(manager.PopCompletedCommand(&none), 3);
    // No value could be read back, so nothing can be undone.
    EXPECT_EQ(manager.History().GetBatchCount(), 0);
    EXPECT_FALSE(manager.IsSenderBusy());
}

// Queued batches and synchronous commands to one first-generation display, one after the other:
// whichever path sends, no two frames reach the display closer than its command interval.
TEST(LanSender, MixedBatchesAndSynchronousCommandsKeepThePacing)
{
    ScopedModelType model(1);
    FakeClock clock(100000);
    ScopedClock scopedClock(clock);
    SimWallConfig config;
    config.modelType = 1;
    config.firstAddress = "127.0.31.11";
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    // The handler that fills arrivals does not run on the test's own thread, so the list needs a
    // lock.
    std::mutex arrivalsLock;
    std::vector<uint64_t> arrivals;
    wall.Display(0).SetBinaryHandler(kBinaryGetPowerState, [&](SimDisplayState&, const SimBinaryRequest&) {
        const std::lock_guard lock(arrivalsLock);
        // Time is taken from GetClock(), which is the fake clock here, so the gaps are in its
        // ticks and not in real time.
        arrivals.push_back(GetClock().TickCount64());
        return SimBinaryResult{true, {2}, 0};
    });
    CDisplayProperty device(1);
    ConnectionSettings settings;
    settings.SetLan(config.firstAddress, wall.Endpoint(0).Port(), "", "", 2000);
    ASSERT_EQ(device.OpenLan(settings), 0);
    device.SetSerialNumber(1);
    CCommandSendMgr manager;
    ASSERT_EQ(manager.RegisterDisplay(&device), 0);
    ASSERT_EQ(manager.Start(), 0);

    const Bytes query = BinaryFrame(1, kBinaryGetPowerState);
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        manager.QueueBatch({Record(query, 1), Record(query, 1), Record(query, 1)});
        // Waits until the batch is running, so that SendNow really competes with it.
        ASSERT_TRUE(WaitFor([&] { return manager.IsSenderBusy(); }));
        _CommandInfo record = Record(query);
        EXPECT_EQ(manager.SendNow(record, device, false), 0);
        // Each round is finished before the next starts; otherwise records of two batches could
        // mix in the queue.
        ASSERT_EQ(PopCompleted(manager, 3).size(), 3u);
    }
    manager.Stop();
    manager.ResetRegistrations();

    const std::lock_guard lock(arrivalsLock);
    // Three queued queries and one synchronous query in each of four rounds make 16 arrivals.
    ASSERT_EQ(arrivals.size(), static_cast<size_t>(4 * kRounds));
    // Starts at 1 because each arrival is compared with the one before it. The list does not tell
    // the two paths apart, so a gap between a queued and a synchronous frame is held to the same
    // interval.
    for (size_t i = 1; i < arrivals.size(); ++i) {
        EXPECT_GE(arrivals[i] - arrivals[i - 1], static_cast<uint64_t>(device.GetCommandInterval())) << "gap " << i;
    }
}
