#pragma once
// One simulated display: its settings, what it answers to each command of both command sets,
// and its misbehaviour. Transports (LAN endpoint, serial chain) hand it requests and put its
// answers on the wire.

#include "sim/simfault.h"
#include "sim/simframes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FakeClock;

enum class SimProbeAnswer { Silent, Ack, StatusB };

struct SimDisplayConfig {
    int displayId = 1;
    int modelType = 4;
    // LAN: a 127.x address; displays that share one address share its endpoint. Empty: no LAN.
    std::string address;
    int port = 1024;
    int udpPort = 10000;
    bool protectedMode = false;
    std::string user;
    std::string password;
    std::string token;     // 8 characters; empty: a fresh random token per connection
    std::string greeting;  // replaces the whole greeting when set (tests of foreign greetings)
    SimProbeAnswer probeAnswer = SimProbeAnswer::Ack;
    char probeDigit = '1';  // byte 5 of a status-B probe answer
    // The model name the display reports, as the program shows it ("OV-55PS", "OR-47X1"):
    // empty gives the first model of its type; another type's name plays a foreign display.
    std::string reportedName;
};

struct SimDisplayState {
    int power = 2;  // 2 on, 1 standby
    // Power queries after a power-on that still report standby; -1: the display never comes on.
    int powerOnDelayPolls = 0;
    int pendingOnPolls = 0;
    // Identity answers (sim/simidentity.h); the constructor sets them for the model type.
    std::string modelName;
    std::string version;
    std::string platformLabel;
    std::string versionLabel;
    std::array<uint8_t, 2> inputSource{0x09, 0x00};  // binary source bytes
    bool serialIdFunction = false;
    std::string autoIdParameter;
    // Free store for commands that keep a value (key: the command or command:sub-command, or
    // "bin:" and the set code). Only the values of the current input, picture mode and colour
    // temperature.
    std::map<std::string, std::string> values;
    // The values of the inputs, picture modes and colour temperatures that are not current
    // (key: "input HM1", "input HM1 mode STD", "temperature 065"; first generation: "input 09 00",
    // "input 09 00 mode 04", "temperature 06", Dravin "input group 1").
    std::map<std::string, std::map<std::string, std::string>> scopedValues;
    // Auto setup: progress queries answered with the busy word after "DGE:ASU1" before "OK".
    int autoSetupPolls = 2;
    int autoSetupPending = 0;
    std::string autoSetupBusyWord = "NW";
};

struct SimTextResult {
    bool query = false;   // a query answers with its value; a set command echoes itself
    std::string value;
    std::string error;    // an error word instead of an answer
};

struct SimBinaryResult {
    bool data = false;             // data reply (echoes the code) or acknowledgement
    std::vector<uint8_t> bytes;    // data bytes
    uint8_t status = 0;            // acknowledgement status
};

// What a transport is to do with one request.
struct SimResponse {
    enum class Action { Reply, Silent, Close } action = Action::Reply;
    std::vector<uint8_t> bytes;
    int delayMs = 0;
    int byteIntervalMs = 0;  // > 0: one byte at a time, this far apart
    bool closeAfter = false;
    // The time the answer takes on a fake clock (CSimDisplay::SetAnswerTime): the transport moves
    // that clock this far just before the reply goes out.
    FakeClock* answerClock = nullptr;
    uint32_t answerMs = 0;
};

// Moves the response's answer clock by its answer time; transports call it just before a reply
// goes out.
void SimTakeAnswerTime(const SimResponse& response);

using SimTextHandler = std::function<SimTextResult(SimDisplayState&, const SimTextRequest&)>;
using SimBinaryHandler = std::function<SimBinaryResult(SimDisplayState&, const SimBinaryRequest&)>;

class CSimDisplay {
public:
    explicit CSimDisplay(SimDisplayConfig config);

    const SimDisplayConfig& Config() const { return m_config; }
    bool UsesBinaryFrames() const;

    // Answers one text command; lan selects "00...CR", else STX ... ETX with the request's prefix.
    SimResponse RespondText(const SimTextRequest& request, bool lan);
    // Answers one binary request frame (already checked).
    SimResponse RespondBinary(const SimBinaryRequest& request);
    // The fault to apply at LAN connect time (SilentAtConnect, CloseAtConnect), consumed once.
    SimFaultKind TakeConnectFault();
    // The pause between the greeting's two packets (SplitGreeting).
    int SplitGreetingPauseMs() const;
    std::string Greeting(std::string& tokenOut);
    std::optional<std::vector<uint8_t>> ProbeAnswer();
    std::string ExpectedDigest(const std::string& token) const;

    void SetFault(const SimFault& fault);
    // Every reply from now on takes milliseconds on clock (nullptr: no time): a display whose
    // answer takes a known time for a program on a fake clock, whatever the machine's load. The
    // clock moves when the reply goes out, after the request was handled (a handler that stamps
    // the clock sees the time of the request). The clock must outlive the display's transport.
    void SetAnswerTime(FakeClock* clock, uint32_t milliseconds);
    void ClearFault() { SetFault(SimFault{}); }
    void SetGreeting(const std::string& greeting);
    void SetToken(const std::string& token);
    void SetProbeAnswer(SimProbeAnswer answer, char digit = '1');
    void SetRawProbeAnswer(std::vector<uint8_t> bytes);
    // Reports name (see SimDisplayConfig::reportedName; empty: the type's own) from now on.
    void ReportModel(const std::string& name);
    // The last character of the ID answer, by which J variants tell themselves apart; empty:
    // the last digit of the display ID.
    void SetVariantLetter(const std::string& letter);

    // State access for tests and the program's own set-up.
    SimDisplayState State() const;
    void UpdateState(const std::function<void(SimDisplayState&)>& change);

    // When the display's pattern generator last came on or changed colour, in the order of such
    // changes across every simulated display of the process (later is larger); 0 when it never
    // showed a pattern. A pattern turned off leaves it as it was.
    uint64_t PatternSequence() const;

    // Every request as it arrived on the wire (LAN: with digest and CR; serial: the whole frame).
    void RecordRequest(const std::vector<uint8_t>& wire);
    std::vector<std::vector<uint8_t>> Received() const;
    void ClearReceived();
    // Also hands every request to observer as it arrives (quilvane-sim's --log), on the
    // transport's thread.
    void SetRequestObserver(std::function<void(const std::vector<uint8_t>&)> observer);

    // Handlers: the built-in table covers power, identity and ID set-up; later commands are added
    // here or per display.
    void SetTextHandler(const std::string& command, SimTextHandler handler);
    void SetBinaryHandler(uint8_t code, SimBinaryHandler handler);
    // The handler the display answers a command with now; empty when it has none.
    SimTextHandler TextHandler(const std::string& command) const;
    SimBinaryHandler BinaryHandler(uint8_t code) const;
    static std::map<std::string, SimTextHandler> DefaultTextHandlers();
    static std::map<uint8_t, SimBinaryHandler> DefaultBinaryHandlers();

private:
    // Whether the display's model has the text command with its sub-item.
    bool HasTextCommand(const SimTextRequest& request) const;
    std::optional<SimFault> TakeFault(bool atConnect);
    static void ApplyFault(const SimFault& fault, SimResponse& response, bool binary, bool lan);
    // Stamps the pattern sequence when the pattern shown differs from the last one seen.
    void NotePattern();

    mutable std::mutex m_mutex;
    SimDisplayConfig m_config;
    SimDisplayState m_state;
    SimFault m_fault;
    int m_splitGreetingPauseMs = 0;
    FakeClock* m_answerClock = nullptr;
    uint32_t m_answerMs = 0;
    std::optional<std::vector<uint8_t>> m_rawProbe;
    std::vector<std::vector<uint8_t>> m_received;
    std::function<void(const std::vector<uint8_t>&)> m_requestObserver;
    std::map<std::string, SimTextHandler> m_textHandlers;
    std::map<uint8_t, SimBinaryHandler> m_binaryHandlers;
    std::string m_patternSeen;  // the pattern shown after the last request; empty: none
    uint64_t m_patternSequence = 0;
};
