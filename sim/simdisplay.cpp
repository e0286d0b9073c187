/*
 * Simulates a display that answers text commands or binary frames from state held in memory. The
 * constructor fills the handler tables and the state for the configured model. RespondText and
 * RespondBinary then work alike under one mutex: take a due fault, run the handler on the shared
 * state, note a pattern change, frame the reply and let the fault spoil it. Silence, delays and
 * closing are only marked in the response, for its sender to carry out. The setters take the same
 * mutex, so their changes count from the next request on.
 */
#include "sim/simdisplay.h"

#include "sim/simcolormatchinghandlers.h"
#include "sim/simidentity.h"
#include "sim/simmodelfeatures.h"
#include "sim/simorvelsettings.h"
#include "sim/simothersettinghandlers.h"
#include "sim/simpellargammatables.h"
#include "sim/simsettinghandlers.h"
#include "sim/simstrictsettings.h"

#include "platform/clock.h"

#include <atomic>
#include <cstdio>

#include <random>
#include <utility>

namespace {

// The query flag makes RespondText send the value back; without it the request's own text is
// echoed.
SimTextResult Query(std::string value)
{
    SimTextResult result;
    result.query = true;
    result.value = std::move(value);
    return result;
}

SimTextResult Done()
{
    return SimTextResult{};
}

// An error word wins over both the value and the echo when RespondText builds the reply.
SimTextResult Refuse(const char* word)
{
    SimTextResult result;
    result.error = word;
    return result;
}

// Status 0 is success. The handlers here use 4 for data they do not accept, and RespondBinary uses
// 2 for an unknown code.
SimBinaryResult Ack(uint8_t status = 0)
{
    SimBinaryResult result;
    result.status = status;
    return result;
}

SimBinaryResult Data(std::vector<uint8_t> bytes)
{
    SimBinaryResult result;
    result.data = true;
    result.bytes = std::move(bytes);
    return result;
}

// What the pattern generator shows: the second generation's "PTN1" word with its colour, the first
// generation's calibration pattern levels while it is on; empty while no pattern is shown.
std::string ShownPattern(const SimDisplayState& s, bool binary)
{
    if (binary) {
        const auto on = s.values.find("bin:pattern-on");
        if (on == s.values.end() || on->second != std::string(1, '\x01'))
            return {};
        const auto levels = s.values.find("bin:pattern");
        // The "on" prefix keeps the result from being empty when no levels were stored, since
        // empty means that no pattern is shown.
        return "on" + (levels != s.values.end() ? levels->second : std::string());
    }
    const auto word = s.values.find("$SP");
    if (word != s.values.end() && word->second.compare(0, 4, "PTN1") == 0)
        return word->second;
    return {};
}

// Shared by every simulated display of the process, so that pattern changes on different
// displays keep the order in which they arrived.
std::atomic<uint64_t> g_patternChanges{0};

// A power query moves a display that is starting up one step closer to "on".
int ObservePower(SimDisplayState& s)
{
    // A positive count falls with each query, a negative one never ends the start-up, and zero
    // means none is under way. With a count of 2, the first two queries return 1 and the third
    // returns 2, because the query that reaches zero still reports the old state.
    if (s.power != 2 && s.pendingOnPolls != 0) {
        if (s.pendingOnPolls > 0 && --s.pendingOnPolls == 0) {
            s.power = 2;
        }
        return 1;
    }
    return s.power;
}

void RequestPowerOn(SimDisplayState& s)
{
    if (s.power == 2) {
        return;
    }
    if (s.powerOnDelayPolls == 0) {
        s.power = 2;
    } else {
        // A repeated request during start-up begins the count again.
        s.pendingOnPolls = s.powerOnDelayPolls;
    }
}

std::string RandomToken()
{
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    // Both ends are included, so 0 to 35 covers the 36 characters and never picks the terminating
    // null.
    std::uniform_int_distribution<int> pick(0, 35);
    std::string token;
    for (int i = 0; i < 8; ++i) {
        token.push_back(kChars[pick(device)]);
    }
    return token;
}

void ApplyIdentity(SimDisplayState& s, const SimIdentity& identity)
{
    s.modelName = identity.modelName;
    s.version = identity.version;
    s.platformLabel = identity.platformLabel;
    s.versionLabel = identity.versionLabel;
}

void SetIdAnswer(SimDisplayState& s, int displayId, const std::string& variantLetter)
{
    char id[16];
    // Pads the number to three digits: display 7 with the letter "A" answers "007A".
    std::snprintf(id, sizeof id, "%03d", displayId);
    s.values["QID"] = id + variantLetter;
}

}  // namespace

std::map<std::string, SimTextHandler> CSimDisplay::DefaultTextHandlers()
{
    std::map<std::string, SimTextHandler> table;
    table["PON"] = [](SimDisplayState& s, const SimTextRequest& r) {
        if (!r.parameter.empty()) {
            return Refuse("ERR1");
        }
        RequestPowerOn(s);
        return Done();
    };
    table["POF"] = [](SimDisplayState& s, const SimTextRequest&) {
        s.power = 1;
        // Cancels a start-up under way; otherwise later power queries would still switch the
        // display on.
        s.pendingOnPolls = 0;
        return Done();
    };
    table["QPW"] = [](SimDisplayState& s, const SimTextRequest&) {
        return Query(ObservePower(s) == 2 ? "1" : "0");
    };
    table["QMN"] = [](SimDisplayState& s, const SimTextRequest&) { return Query(s.modelName); };
    table["QRV"] = [](SimDisplayState& s, const SimTextRequest&) { return Query(s.version); };
    table["SID"] = [](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter != "SID1" && r.parameter != "SID0") {
            return Refuse("ERR3");
        }
        s.serialIdFunction = r.parameter == "SID1";
        return Done();
    };
    table["AID"] = [](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter.size() != 5) {
            return Refuse("ERR3");
        }
        s.autoIdParameter = r.parameter;
        return Done();
    };
    table["VDO"] = [](SimDisplayState&, const SimTextRequest&) { return Done(); };
    AddSimSettingHandlers(table);
    AddSimOtherSettingHandlers(table);
    // Must follow the setting handlers, because it captures the VWB, QWB, CTP and QTP entries it
    // finds and wraps them.
    AddSimColorMatchingHandlers(table);
    return table;
}

std::map<uint8_t, SimBinaryHandler> CSimDisplay::DefaultBinaryHandlers()
{
    std::map<uint8_t, SimBinaryHandler> table;
    // The data byte uses the numbers of the power state: 1 for off, 2 for on.
    table[0x18] = [](SimDisplayState& s, const SimBinaryRequest& r) {
        if (r.data.size() != 1 || (r.data[0] != 1 && r.data[0] != 2)) {
            return Ack(4);
        }
        if (r.data[0] == 2) {
            RequestPowerOn(s);
        } else {
            s.power = 1;
            s.pendingOnPolls = 0;
        }
        return Ack();
    };
    table[0x19] = [](SimDisplayState& s, const SimBinaryRequest&) {
        return Data({static_cast<uint8_t>(ObservePower(s))});
    };
    table[0xAC] = [](SimDisplayState& s, const SimBinaryRequest& r) {
        if (r.data.size() != 4) {
            return Ack(4);
        }
        // Four bytes are required but only the first two are kept.
        s.inputSource = {r.data[0], r.data[1]};
        return Ack();
    };
    table[0xA2] = [](SimDisplayState& s, const SimBinaryRequest& r) {
        if (r.data.size() != 1 || r.data[0] > 1) {
            return Ack(4);
        }
        // 1 asks for the platform label, 0 for the version label.
        const std::string& label = r.data[0] == 1 ? s.platformLabel : s.versionLabel;
        return Data(std::vector<uint8_t>(label.begin(), label.end()));
    };
    return table;
}

CSimDisplay::CSimDisplay(SimDisplayConfig config)
    : m_config(std::move(config)), m_textHandlers(DefaultTextHandlers()), m_binaryHandlers(DefaultBinaryHandlers())
{
    m_state.values = SimSettingDefaults();
    if (!UsesBinaryFrames()) {
        // Written over the general defaults, so a model's own value wins where both have one.
        for (const auto& [key, value] : SimModelDefaults(m_config.modelType))
            m_state.values[key] = value;
        // Comes after the default table is complete, since it is handed that table to work on.
        AddSimStrictSettingRules(m_textHandlers, m_config.modelType);
        AddSimGammaTableStore(m_textHandlers);
    }
    const SimIdentity identity = SimIdentityOf(m_config.modelType, m_config.reportedName);
    ApplyIdentity(m_state, identity);
    SetIdAnswer(m_state, m_config.displayId, identity.variantLetter);
    // A first-generation display also keeps and answers its picture and other settings.
    if (UsesBinaryFrames()) {
        InstallOrvelSettingHandlers(*this);
    }
    // A pattern already present in the defaults is the starting point and does not count as a
    // change.
    m_patternSeen = ShownPattern(m_state, UsesBinaryFrames());
}

bool CSimDisplay::HasTextCommand(const SimTextRequest& request) const
{
    // The first three characters of the parameter go along as the sub-item; a shorter parameter is
    // passed whole.
    return SimModelHasCommand(m_config.modelType, request.command, request.parameter.substr(0, 3));
}

bool CSimDisplay::UsesBinaryFrames() const
{
    return SimUsesBinaryFrames(m_config.modelType);
}

// The caller must hold the mutex. With afterRequests 2 and times 1, two matching requests are
// answered normally, the third gets the fault, and the fault is cleared. A negative times never
// runs out.
std::optional<SimFault> CSimDisplay::TakeFault(bool atConnect)
{
    if (m_fault.kind == SimFaultKind::None || m_fault.times == 0) {
        return std::nullopt;
    }
    // A fault of the connection counts connections, a fault of the reply counts requests.
    const bool connectFault = m_fault.kind == SimFaultKind::SilentAtConnect ||
                              m_fault.kind == SimFaultKind::CloseAtConnect ||
                              m_fault.kind == SimFaultKind::SplitGreeting;
    // A fault of the other kind is left alone, and its counters do not move.
    if (connectFault != atConnect) {
        return std::nullopt;
    }
    if (m_fault.afterRequests > 0) {
        --m_fault.afterRequests;
        return std::nullopt;
    }
    // Copied first, because the stored fault may be reset on the next lines.
    SimFault fault = m_fault;
    if (m_fault.times > 0 && --m_fault.times == 0) {
        m_fault = SimFault{};
    }
    return fault;
}

SimFaultKind CSimDisplay::TakeConnectFault()
{
    std::lock_guard lock(m_mutex);
    auto fault = TakeFault(true);
    if (fault && fault->kind == SimFaultKind::SplitGreeting) {
        // Only the kind is returned, so the pause is kept for SplitGreetingPauseMs to hand out
        // later.
        m_splitGreetingPauseMs = fault->delayMs;
    }
    return fault ? fault->kind : SimFaultKind::None;
}

int CSimDisplay::SplitGreetingPauseMs() const
{
    std::lock_guard lock(m_mutex);
    return m_splitGreetingPauseMs;
}

// Changes the finished reply or marks how to send it. ErrorReply falls to the default because the
// callers have already put it into the reply.
void CSimDisplay::ApplyFault(const SimFault& fault, SimResponse& response, bool binary, bool lan)
{
    switch (fault.kind) {
    case SimFaultKind::Silent:
        response.action = SimResponse::Action::Silent;
        break;
    case SimFaultKind::Close:
        response.action = SimResponse::Action::Close;
        break;
    case SimFaultKind::Slow:
        response.delayMs = fault.delayMs;
        break;
    case SimFaultKind::Malformed:
        if (binary) {
            // Inverts the last byte and keeps the length of the frame.
            response.bytes.back() ^= 0xFF;
        } else {
            // Keep the framing, spoil the value.
            const size_t tail = 1;
            // A network reply starts with the two characters "00", a serial one with the single
            // STX, and both end in one byte that is kept. The network reply "001\r" becomes
            // "00#?\r".
            const size_t head = lan ? 2 : 1;
            if (response.bytes.size() > head + tail) {
                response.bytes.erase(response.bytes.begin() + static_cast<long>(head), response.bytes.end() - 1);
            }
            response.bytes.insert(response.bytes.begin() + static_cast<long>(head), {'#', '?'});
        }
        break;
    case SimFaultKind::FailAfterBytes:
        // A reply no longer than byteCount goes out whole, and the connection still closes after
        // it.
        if (response.bytes.size() > fault.byteCount) {
            response.bytes.resize(fault.byteCount);
        }
        response.closeAfter = true;
        break;
    case SimFaultKind::Raw:
        response.bytes = fault.rawReply;
        break;
    case SimFaultKind::Trickle:
        // Without a raw reply the regular one is sent, only byte by byte.
        if (!fault.rawReply.empty()) {
            response.bytes = fault.rawReply;
        }
        response.byteIntervalMs = fault.delayMs;
        break;
    default:
        break;
    }
}

SimResponse CSimDisplay::RespondText(const SimTextRequest& request, bool lan)
{
    std::lock_guard lock(m_mutex);
    auto fault = TakeFault(false);
    SimTextResult result;
    // An error reply skips the handler, so the state stays as it was. Under the other faults the
    // handler still runs: a command answered with silence has taken effect.
    if (fault && fault->kind == SimFaultKind::ErrorReply) {
        result.error = fault->errorWord;
    } else {
        auto handler = m_textHandlers.find(request.command);
        // Having a handler is not enough, as the model must know the command too; both cases give
        // ERR1.
        if (handler == m_textHandlers.end() || !HasTextCommand(request))
            result = Refuse("ERR1");
        else
            result = handler->second(m_state, request);
    }
    // Done under the same lock as the handler, so no other request can slip in between the change
    // and its number.
    NotePattern();
    std::string body;
    if (!result.error.empty()) {
        body = result.error;
    } else if (result.query) {
        // On the network a power query answers just "1", on the serial line "QPW:1".
        body = lan ? result.value : request.command + ":" + result.value;
    } else {
        body = request.text;
    }
    SimResponse response;
    if (lan) {
        body = "00" + body + "\r";
        response.bytes.assign(body.begin(), body.end());
    } else {
        // A negative display ID means that the request named none, and the reply then carries no
        // prefix either.
        if (request.displayId >= 0) {
            body = SimIdPrefix(request.displayId) + body;
        }
        response.bytes.push_back(kSimStx);
        response.bytes.insert(response.bytes.end(), body.begin(), body.end());
        response.bytes.push_back(kSimEtx);
    }
    // Applied after framing, because the faults count and replace bytes of the finished reply.
    if (fault) {
        ApplyFault(*fault, response, false, lan);
    }
    response.answerClock = m_answerClock;
    response.answerMs = m_answerMs;
    return response;
}

SimResponse CSimDisplay::RespondBinary(const SimBinaryRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto fault = TakeFault(false);
    SimBinaryResult result;
    if (fault && fault->kind == SimFaultKind::ErrorReply) {
        result = Ack(fault->binaryStatus);
    } else {
        auto handler = m_binaryHandlers.find(request.code);
        result = handler == m_binaryHandlers.end() ? Ack(2) : handler->second(m_state, request);
    }
    NotePattern();
    SimResponse response;
    // A data reply repeats the request code; an acknowledgement carries only the status.
    response.bytes = result.data ? SimBuildBinaryDataReply(request.displayId, request.code, result.bytes)
                                 : SimBuildBinaryAck(request.displayId, result.status);
    if (fault) {
        ApplyFault(*fault, response, true, false);
    }
    response.answerClock = m_answerClock;
    response.answerMs = m_answerMs;
    return response;
}

std::string CSimDisplay::Greeting(std::string& tokenOut)
{
    std::lock_guard lock(m_mutex);
    if (!m_config.greeting.empty()) {
        // "NTCONTROL 1 " is 12 characters long, so the 8-character token starts at offset 12. A
        // greeting shorter than 20 characters, such as "NTCONTROL 0\r", yields an empty token.
        tokenOut = m_config.greeting.size() >= 20 ? m_config.greeting.substr(12, 8) : std::string();
        return m_config.greeting;
    }
    if (!m_config.protectedMode) {
        tokenOut.clear();
        return "NTCONTROL 0\r";
    }
    // Without a configured token each call makes a new one, so the caller has to keep tokenOut for
    // the digest of that connection.
    tokenOut = m_config.token.empty() ? RandomToken() : m_config.token;
    return "NTCONTROL 1 " + tokenOut + "\r";
}

std::string CSimDisplay::ExpectedDigest(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    return SimMd5Hex(m_config.user + ":" + m_config.password + ":" + token);
}

std::optional<std::vector<uint8_t>> CSimDisplay::ProbeAnswer()
{
    std::lock_guard lock(m_mutex);
    // A raw answer wins over the configured one, even when that is Silent.
    if (m_rawProbe) {
        return m_rawProbe;
    }
    if (m_config.probeAnswer == SimProbeAnswer::Silent) {
        return std::nullopt;
    }
    std::string answer = m_config.probeAnswer == SimProbeAnswer::Ack ? "Z01ACK" : std::string("Z01B0") + m_config.probeDigit;
    answer += m_state.platformLabel;
    // Fills with spaces or cuts to exactly 56 characters. The part before the label is 6 long, so
    // 50 remain for the label.
    answer.resize(56, ' ');
    return std::vector<uint8_t>(answer.begin(), answer.end());
}

void CSimDisplay::ReportModel(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_config.reportedName = name;
    // Replaces the names and labels only; the stored QID answer keeps its variant letter.
    ApplyIdentity(m_state, SimIdentityOf(m_config.modelType, name));
}

void CSimDisplay::SetVariantLetter(const std::string& letter)
{
    std::lock_guard lock(m_mutex);
    SetIdAnswer(m_state, m_config.displayId, letter);
}

void CSimDisplay::SetFault(const SimFault& fault)
{
    std::lock_guard lock(m_mutex);
    // Replaces a fault still pending, along with its counters.
    m_fault = fault;
}

void CSimDisplay::SetAnswerTime(FakeClock* clock, uint32_t milliseconds)
{
    std::lock_guard lock(m_mutex);
    // The pointer is kept and copied into later responses, so the clock has to outlive them.
    m_answerClock = clock;
    m_answerMs = milliseconds;
}

// Moves the fake clock by the answer time, apart from RespondText and RespondBinary, so the caller
// chooses the moment and the display's mutex is not needed. Does nothing without a clock or with
// zero time.
void SimTakeAnswerTime(const SimResponse& response)
{
    if (response.answerClock != nullptr && response.answerMs > 0) {
        response.answerClock->Advance(response.answerMs);
    }
}

void CSimDisplay::SetGreeting(const std::string& greeting)
{
    std::lock_guard lock(m_mutex);
    // An empty greeting brings back the one built from the protected mode and the token.
    m_config.greeting = greeting;
}

void CSimDisplay::SetToken(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    m_config.token = token;
}

void CSimDisplay::SetProbeAnswer(SimProbeAnswer answer, char digit)
{
    std::lock_guard lock(m_mutex);
    m_config.probeAnswer = answer;
    m_config.probeDigit = digit;
    // Drops a raw answer that would otherwise still win, so the later of the two setters counts.
    m_rawProbe.reset();
}

void CSimDisplay::SetRawProbeAnswer(std::vector<uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    m_rawProbe = std::move(bytes);
}

SimDisplayState CSimDisplay::State() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller sees one consistent moment and cannot change the display
    // through it.
    return m_state;
}

void CSimDisplay::UpdateState(const std::function<void(SimDisplayState&)>& change)
{
    std::lock_guard lock(m_mutex);
    change(m_state);
    // A pattern that the callback sets directly gets its number just like one set by a command.
    NotePattern();
}

void CSimDisplay::NotePattern()
{
    // Repeating the shown pattern changes nothing. Hiding it takes no number but is remembered, so
    // showing the same pattern again counts: show, repeat, hide, show takes two numbers.
    std::string shown = ShownPattern(m_state, UsesBinaryFrames());
    if (shown == m_patternSeen)
        return;
    if (!shown.empty())
        m_patternSequence = ++g_patternChanges;
    m_patternSeen = std::move(shown);
}

uint64_t CSimDisplay::PatternSequence() const
{
    std::lock_guard lock(m_mutex);
    return m_patternSequence;
}

void CSimDisplay::RecordRequest(const std::vector<uint8_t>& wire)
{
    // Copied under the lock and called after it is released, so the observer may itself call
    // methods that take the mutex.
    std::function<void(const std::vector<uint8_t>&)> observer;
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(wire);
        observer = m_requestObserver;
    }
    if (observer) {
        observer(wire);
    }
}

void CSimDisplay::SetRequestObserver(std::function<void(const std::vector<uint8_t>&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_requestObserver = std::move(observer);
}

std::vector<std::vector<uint8_t>> CSimDisplay::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void CSimDisplay::ClearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

void CSimDisplay::SetTextHandler(const std::string& command, SimTextHandler handler)
{
    std::lock_guard lock(m_mutex);
    // Replaces the handler only; RespondText still refuses the command if the model does not have
    // it.
    m_textHandlers[command] = std::move(handler);
}

SimTextHandler CSimDisplay::TextHandler(const std::string& command) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_textHandlers.find(command);
    // An unknown command gives an empty function, which the caller must test before calling it.
    return found == m_textHandlers.end() ? SimTextHandler() : found->second;
}

SimBinaryHandler CSimDisplay::BinaryHandler(uint8_t code) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_binaryHandlers.find(code);
    return found == m_binaryHandlers.end() ? SimBinaryHandler() : found->second;
}

void CSimDisplay::SetBinaryHandler(uint8_t code, SimBinaryHandler handler)
{
    std::lock_guard lock(m_mutex);
    // Binary codes have no check against the model, so any code set here is answered.
    m_binaryHandlers[code] = std::move(handler);
}
