/*
 * Finds displays by walking a range of IPv4 addresses or of display IDs and asking each one in
 * turn, over LAN or over a serial chain. StartSearchJob picks the thread procedure from the job's
 * kind; the LAN or serial search then branches on the job's generation and sends every event
 * through Report to the job's callback. The search shares only the job with its owner, who ends it
 * early by setting the cancel flag, which is read between steps. Frames are built, sent and parsed
 * through Exchange, and the two EnsurePowerOn functions settle the power state before a display is
 * asked for more.
 */
#include "control/displaysearch.h"

#include "app/tracelog.h"
#include "control/binarycommands.h"
#include "control/binaryframe.h"
#include "control/commandresult.h"
#include "control/comport.h"
#include "control/tcpclient.h"
#include "control/textcommands.h"
#include "control/textframe.h"
#include "platform/clock.h"
#include "platform/udpsocket.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The power state that counts as on in both protocols. The binary set command takes the same
// value, while the text power command takes 1 instead.
constexpr int kPowerOn = 2;
// Bounds the wait after a power-on command. If every send fails, 100 polls at 500 ms each make at
// least 50 seconds.
constexpr int kPowerPolls = 100;
constexpr uint32_t kPollRetryDelayMs = 500;
constexpr int kFirstGenerationLanIds = 26;
constexpr int kFirstGenerationConnectTimeoutMs = 300;
constexpr int kGreetingTimeoutMs = 1000;
constexpr int kSerialTimeoutMs = 500;
constexpr uint32_t kProbeWaitMs = 1000;
// Counted from the start of the second-generation serial search, not per display, and tested only
// after an ID has been asked.
constexpr uint64_t kSerialGiveUpMs = 45000;
constexpr uint32_t kOnScreenClearWaitMs = 3000;
// One slot per display ID, so the second-generation serial search covers IDs 0 to 199 and passes
// over higher ones.
constexpr int kPendingTableSize = 200;
constexpr int kSecondGenerationModelType = 4;
constexpr int kFirstGenerationSerialModelType = 3;
constexpr size_t kNameLimit = 36;
constexpr const char* kUnknownModel = "ModelType_Unknown";

// A frame and room for the reply of one transaction.
struct Exchange {
    std::array<uint8_t, kCommandFrameCapacity> frame{};
    // Starts as the buffer's capacity and is passed by pointer to the frame builder; from then on
    // Send takes it as the length of the frame. Each new frame therefore starts from a fresh
    // Exchange.
    int frameLength = kCommandFrameCapacity;
    std::array<uint8_t, kCommandFrameCapacity> reply{};
    int replyLength = kCommandFrameCapacity;

    int Send(CDisplayProperty& connection)
    {
        // replyLength is capacity on entry and reply length on return, so it has to be set back
        // before every send. Otherwise a second send would offer only as much room as the previous
        // reply filled.
        reply.fill(0);
        replyLength = kCommandFrameCapacity;
        return connection.SendCommand(frame.data(), frameLength, reply.data(), &replyLength);
    }
    int Prefix(int displayId)
    {
        // The prefix is added in place: the same buffer is source and target, and frameLength goes
        // in by value as the old length and by address to receive the new one. Call it after the
        // frame is built and once per frame.
        return AddDisplayIdPrefix(displayId, frame.data(), frameLength, frame.data(), &frameLength);
    }
};

void Report(DisplaySearchJob& job, int state, const std::string& address = {}, uint8_t detail = 0,
            const std::string& label = {})
{
    // A job without a callback still runs its search; its events are simply dropped.
    if (!job.callback) {
        return;
    }
    DisplaySearchResult result;
    result.state = state;
    // The start and finish reports keep the default generation 0, so a receiver can read the
    // generation only from the reports about a display.
    if (state != kSearchStarted && state != kSearchFinished) {
        result.secondGeneration = job.secondGeneration;
    }
    result.address = address;
    result.detail = detail;
    result.label = label;
    // Runs on the search thread, so the search stands still until the receiver returns.
    job.callback(result);
}

bool Cancelled(const DisplaySearchJob& job)
{
    // Only the value 1 cancels. Nothing interrupts a transaction under way; the search ends at the
    // next place that calls this.
    return job.cancel.load() == 1;
}

template <typename... Args>
void Trace(int displayId, int level, const char* format, Args... args)
{
    // Checked first so that no text is formatted while tracing is off. Longer messages are cut to
    // the 512-byte buffer.
    if (!IsTraceLogActive()) {
        return;
    }
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    TraceLogSerial(displayId, level, kUnknownModel, kTraceNoDirection, text, "displaysearch", __LINE__);
}

// Walks first..last inclusive, downwards when last is below first, while visit returns true.
template <typename Visit>
void Walk(int64_t first, int64_t last, Visit visit)
{
    const int64_t step = last < first ? -1 : 1;
    for (int64_t value = first;; value += step) {
        if (!visit(value) || value == last) {
            return;
        }
    }
}

std::string AddressText(uint32_t hostOrder)
{
    in_addr address{};
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

bool IsOddHexDigit(uint8_t c)
{
    // strchr also matches the terminating zero of its string, so a zero byte has to be ruled out
    // separately.
    return std::strchr("13579BDFbdf", c) != nullptr && c != '\0';
}

// One text frame without ID prefix through a serial connection of its own; the result is not
// needed by the search. False when the frame cannot be built.
template <typename Build>
bool SendUnaddressedOnce(const DisplaySearchJob& job, Build build)
{
    Exchange exchange;
    if (build(exchange.frame.data(), &exchange.frameLength) != 0) {
        return false;
    }
    // The connection lives only for this call. A port that does not open or a send that fails
    // still gives true, because only a frame that cannot be built is an error to the callers.
    CDisplayProperty connection(kSecondGenerationModelType);
    connection.OpenSerial(SerialPortSettings{job.comPort, kSerialTimeoutMs});
    exchange.Send(connection);
    return true;
}

void SearchLanFirstGeneration(DisplaySearchJob& job, const std::string& address)
{
    {
        // A short connect attempt weeds out addresses where nothing listens, before up to 26 IDs
        // are tried there. The probe is closed before the real connection is opened.
        CTcpClient probe;
        if (probe.Connect(address.c_str(), job.port, kFirstGenerationConnectTimeoutMs) != 0) {
            return;
        }
        probe.Close();
    }
    CDisplayProperty connection(job.modelType);
    ConnectionSettings settings;
    settings.SetLan(address, job.port, "", "", kFirstGenerationConnectTimeoutMs);
    connection.OpenLan(settings);
    for (int id = 1; id <= kFirstGenerationLanIds && !Cancelled(job); ++id) {
        const uint8_t displayId = static_cast<uint8_t>(id);
        // An ID that does not answer, or whose display is off and stays off, is skipped without a
        // report.
        if (EnsurePowerOnBinary(job, displayId, connection) != 0) {
            continue;
        }
        Exchange exchange;
        std::string label;
        // The order matters: the reply is parsed only after a successful send, and the label is
        // reported only after a successful parse. Any failure just moves on to the next ID.
        if (BuildGetPlatformLabelFrame(displayId, exchange.frame.data(), &exchange.frameLength) == 0 &&
            exchange.Send(connection) >= 0 &&
            ParseBinaryGetPlatformLabelReply(displayId, exchange.reply.data(), exchange.replyLength, &label) == 0) {
            Report(job, kSearchDisplayFound, address, displayId, label);
        }
    }
    connection.Close();
}

void SearchLanSecondGeneration(DisplaySearchJob& job, const std::string& address)
{
    std::array<uint8_t, kCommandFrameCapacity> greeting{};
    int length = kCommandFrameCapacity;
    {
        CTcpClient probe;
        if (probe.ConnectAndReadGreeting(address.c_str(), job.port, greeting.data(), &length, kGreetingTimeoutMs) != 0) {
            return;
        }
        probe.Close();
    }
    // The length is tested first so that the comparison covers only bytes that were received.
    // Anything else listening on the port is passed over silently.
    if (length < 9 || std::memcmp(greeting.data(), "NTCONTROL", 9) != 0) {
        return;
    }
    // Index 10 is the character after the nine letters and one separator: "NTCONTROL 1" asks for
    // the login, "NTCONTROL 0" does not. A greeting too short to hold it counts as not asking.
    const bool asksLogin = length > 10 && greeting[10] == '1';
    if (job.autoPowerOn == 1) {
        CDisplayProperty connection(kSecondGenerationModelType);
        ConnectionSettings settings;
        // The settings keep at most 99 characters of each.
        static const std::string kNone;
        // The login is handed over only when the greeting asked for it.
        settings.SetLan(address, job.port, asksLogin ? job.userName : kNone, asksLogin ? job.password : kNone,
                        kGreetingTimeoutMs);
        connection.OpenLan(settings);
        // The result is ignored on purpose of the report below: the greeting already proves a
        // display is there, so it is reported even if it does not come on. The ID 0 matters only
        // on a serial connection, where frames are prefixed.
        EnsurePowerOnText(job, 0, connection);
    }
    Report(job, kSearchDisplayFound, address, asksLogin ? 1 : 0);
}

void SearchSerialFirstGeneration(DisplaySearchJob& job)
{
    // One connection serves the whole range here, unlike the second-generation search, which opens
    // a new one for each ask.
    CDisplayProperty connection(kFirstGenerationSerialModelType);
    connection.OpenSerial(SerialPortSettings{job.comPort, kSerialTimeoutMs});
    // In this visitor true means go on with the next ID, whatever happened to this one; only a
    // cancel returns false and ends the walk.
    Walk(job.firstId, job.lastId, [&](int64_t value) {
        const uint8_t id = static_cast<uint8_t>(value);
        Trace(id, kTraceInformation, "[Display Search] Start ID=%d", id);
        if (Cancelled(job)) {
            Trace(id, kTraceInformation, "[Display Search] Cancel ID=%d", id);
            return false;
        }
        if (EnsurePowerOnBinary(job, id, connection) != 0) {
            Trace(id, kTraceError, "[Display Search] Display power state is off. ID=%d", id);
            return true;
        }
        Exchange exchange;
        int result = BuildGetPlatformLabelFrame(id, exchange.frame.data(), &exchange.frameLength);
        if (result != 0) {
            Trace(id, kTraceError, "[Display Search] GetPlatformLabel command creation failed. ID=%d, ret=%d", id,
                  result);
            return true;
        }
        result = exchange.Send(connection);
        if (result < 0) {
            Trace(id, kTraceError, "[Display Search] GetPlatformLabel command send/recive failed. ID=%d, ret=%d", id,
                  result);
            return true;
        }
        std::string label;
        result = ParseBinaryGetPlatformLabelReply(id, exchange.reply.data(), exchange.replyLength, &label);
        if (result != 0) {
            Trace(id, kTraceInformation, "[Display Search] Display dont finded. ID=%d, ret=%d", id, result);
            return true;
        }
        Report(job, kSearchDisplayFound, {}, id, label);
        Trace(id, kTraceInformation, "[Display Search] Display finded. modelNo=%d, name=%s, ID=%d",
              job.secondGeneration, label.c_str(), id);
        return true;
    });
    connection.Close();
    // Sent after a cancel too, so the receiver gets a finish for every start.
    Report(job, kSearchFinished);
}

// Outcome of asking one pending display ID in a round of the second-generation serial search.
enum class IdOutcome { Answered, NoAnswer, Unreadable, FrameFailure };

// Asks for power state, model name and software version in that order, each in its own Exchange. A
// silent display ends the sequence at once, and the caller decides from the outcome whether the ID
// stays pending.
IdOutcome AskSerialId(DisplaySearchJob& job, uint8_t id)
{
    CDisplayProperty connection(kSecondGenerationModelType);
    connection.OpenSerial(SerialPortSettings{job.comPort, kSerialTimeoutMs});
    Exchange exchange;
    int result = BuildGetPowerStateCommand(exchange.frame.data(), &exchange.frameLength);
    if (result != 0) {
        Trace(id, kTraceError, "[Display Search] GetPowerStateCmd command creation failed. ID=%d, ret=%d", id, result);
        return IdOutcome::FrameFailure;
    }
    result = exchange.Prefix(id);
    if (result != 0) {
        Trace(id, kTraceError, "[Display Search] GetPowerStateCmd sendID additional failed. ID=%d, ret=%d", id, result);
        return IdOutcome::FrameFailure;
    }
    if (exchange.Send(connection) < 0) {
        return IdOutcome::NoAnswer;
    }
    int power = 0;
    // The power value itself is not used; a readable reply only shows that a display with this ID
    // is answering.
    if (ParseGetPowerStateReply(exchange.reply.data(), exchange.replyLength, &power) != 0) {
        return IdOutcome::Unreadable;
    }

    Exchange modelQuery;
    if (BuildGetModelNameCommand(modelQuery.frame.data(), &modelQuery.frameLength) != 0 || modelQuery.Prefix(id) != 0) {
        return IdOutcome::FrameFailure;
    }
    if (modelQuery.Send(connection) < 0) {
        return IdOutcome::NoAnswer;
    }
    std::string modelName;
    // An unreadable model name is tolerated and the name is then made from the version alone,
    // whereas an unreadable version below sends the ID back for another round.
    if (ParseGetModelNameReply(modelQuery.reply.data(), modelQuery.replyLength, &modelName) != 0) {
        modelName.clear();
    }

    Exchange versionQuery;
    if (BuildGetSoftVersionCommand(versionQuery.frame.data(), &versionQuery.frameLength) != 0 ||
        versionQuery.Prefix(id) != 0) {
        return IdOutcome::FrameFailure;
    }
    if (versionQuery.Send(connection) < 0) {
        return IdOutcome::NoAnswer;
    }
    std::string version;
    if (ParseGetSoftVersionReply(versionQuery.reply.data(), versionQuery.replyLength, &version) != 0) {
        return IdOutcome::Unreadable;
    }
    // Joins the first two characters of the model name to the version: "AB1234" and "5.00" give
    // "AB5.00". The result is cut to 36 characters before it is normalised.
    std::string name = (modelName.substr(0, 2) + version).substr(0, kNameLimit);
    NormalizeModelName(&name);
    Report(job, kSearchDisplayFound, {}, id, name);
    Trace(id, kTraceInformation, "[Display Search] Display finded. modelNo=%d, platformLabel=%s, ID=%d",
          job.secondGeneration, name.c_str(), id);
    return IdOutcome::Answered;
}

int SearchSerialSecondGeneration(DisplaySearchJob& job)
{
    IClock& clock = GetClock();
    std::array<bool, kPendingTableSize> pending{};
    // The range may run downwards, so the table is filled from the lower end: first 3 and last 1
    // mark 1, 2 and 3. The walk below keeps the direction given.
    const int low = std::min(job.firstId, job.lastId);
    const int high = std::max(job.firstId, job.lastId);
    for (int id = low; id <= high && id < kPendingTableSize; ++id) {
        pending[static_cast<size_t>(id)] = true;
    }
    int result = 0;
    // Captures result by reference, so a failure code must be stored before the call. Every way
    // out goes through here, which keeps the finish report and the closing of the port together.
    auto finish = [&]() {
        Report(job, kSearchFinished);
        CloseComPort();
        return result;
    };
    // Sent once without an ID, and without waiting for the displays to come on; those that are not
    // ready yet are picked up by the later rounds.
    if (job.autoPowerOn == 1 &&
        !SendUnaddressedOnce(job, [](uint8_t* frame, int* length) { return BuildPowerCommand(1, frame, length); })) {
        result = kCommandTextMalformed;
        return finish();
    }
    // Taken before the on-screen clearing, so its 3-second wait counts towards the 45 seconds.
    const uint64_t start = clock.TickCount64();
    if (job.modelType == 10 || job.modelType == 11) {
        if (!SendUnaddressedOnce(job, BuildClearOnScreenDisplayCommand)) {
            result = kCommandTextMalformed;
            return finish();
        }
        clock.Sleep(kOnScreenClearWaitMs);
    }
    bool leave = false;
    // Each pass is one round over the IDs still pending. The rounds end when none is left, on a
    // cancel, or when a frame cannot be built.
    while (!leave && !Cancelled(job)) {
        Walk(job.firstId, job.lastId, [&](int64_t value) {
            const uint8_t id = static_cast<uint8_t>(value);
            if (Cancelled(job)) {
                Trace(id, kTraceInformation, "[Display Search] Cancel ID=%d", id);
                leave = true;
                return false;
            }
            // The bound is tested before the table is indexed, since an ID can be as high as 255.
            if (id >= kPendingTableSize || !pending[id]) {
                return true;
            }
            // Noted before the ask and compared after it, so each ID walked gets at least one ask
            // even if the time has already run out. A failed ask begun at 44,900 ms leaves the ID
            // pending; one begun at 45,001 ms drops it.
            const uint64_t noted = clock.TickCount64();
            if (!SendUnaddressedOnce(job, [](uint8_t* frame, int* length) {
                    return BuildSetSerialIdFunctionCommand(0, frame, length);
                })) {
                result = kCommandTextMalformed;
                // Returning false ends only this walk; leave is needed as well to stop the rounds.
                leave = true;
                return false;
            }
            switch (AskSerialId(job, id)) {
            case IdOutcome::Answered:
                // Cleared so that a display is reported once and not asked again in later rounds.
                pending[id] = false;
                break;
            case IdOutcome::FrameFailure:
                result = kCommandTextMalformed;
                leave = true;
                return false;
            case IdOutcome::Unreadable:
                // A reply is read as fast as it arrives, so an unreadable one comes back at once:
                // the display is asked again no sooner than a silent one would be.
                clock.Sleep(static_cast<uint32_t>(kSerialTimeoutMs));
                [[fallthrough]];
            case IdOutcome::NoAnswer:
                // Asked again in the next round, until the search has run long enough to give up.
                if (noted - start > kSerialGiveUpMs) {
                    pending[id] = false;
                }
                break;
            }
            return true;
        });
        // Slots outside the range were never set, so checking the whole table is enough.
        if (std::none_of(pending.begin(), pending.end(), [](bool p) { return p; })) {
            leave = true;
        }
    }
    return finish();
}

// Polls the power state until it reads "on"; query returns 1 with the state read, 0 when the
// query could not be sent, -1 when its reply cannot be read.
template <typename Query>
bool PollUntilOn(DisplaySearchJob& job, Query query)
{
    // A failed send uses up a poll and waits, since the display may not be reachable while it
    // starts. A readable reply with another state goes straight to the next poll, and an
    // unreadable one ends the polling.
    for (int poll = 0; poll < kPowerPolls; ++poll) {
        if (Cancelled(job)) {
            return false;
        }
        int power = 0;
        const int step = query(power);
        if (step < 0) {
            return false;  // a reply that does not parse
        }
        if (step == 0) {
            GetClock().Sleep(kPollRetryDelayMs);  // send failure
            continue;
        }
        if (power == kPowerOn) {
            return true;
        }
    }
    return false;
}

}  // namespace

void InitSearchJob(DisplaySearchJob& job)
{
    // Clearing a string only resets its length and leaves the characters in memory, so they are
    // overwritten first. OPENSSL_cleanse is used because a plain fill before a clear could be
    // optimised away.
    OPENSSL_cleanse(job.userName.data(), job.userName.size());
    OPENSSL_cleanse(job.password.data(), job.password.size());
    job.userName.clear();
    job.password.clear();
    job.kind = kSearchKindNone;
    // Without this a job cancelled earlier would stop at its first check when started again.
    job.cancel = 0;
}

void ReleaseSearchJob(DisplaySearchJob& job)
{
    // The thread reads the login, so it must have ended before the strings are wiped. This does
    // not cancel the search: set the flag first, or the call waits for the whole range.
    if (job.thread.joinable()) {
        job.thread.join();
    }
    OPENSSL_cleanse(job.userName.data(), job.userName.size());
    OPENSSL_cleanse(job.password.data(), job.password.size());
    job.userName.clear();
    job.password.clear();
}

void StartSearchJob(DisplaySearchJob& job)
{
    // Assigning to a std::thread that is still joinable terminates the program. A second start
    // therefore blocks until the earlier search is over.
    if (job.thread.joinable()) {
        job.thread.join();
    }
    if (job.kind == kSearchKindLan) {
        // The thread keeps a plain pointer, so the job must stay alive and in place until it is
        // joined. std::thread discards the procedure's return value, which leaves the callback as
        // the only source of results.
        job.thread = std::thread(SearchLanThreadProc, &job);
    } else {
        job.thread = std::thread(SearchSerialThreadProc, &job);
    }
}

int SearchLanThreadProc(DisplaySearchJob* job)
{
    SearchLan(*job);
    return 0;
}

int SearchSerialThreadProc(DisplaySearchJob* job)
{
    SearchSerial(*job);
    return 0;
}

int SearchUnitByUdp(uint32_t address, int probePort)
{
    CUdpSocket socket;
    if (!socket.Open()) {
        return -1;
    }
    // An array of characters rather than a string literal, so sizeof gives exactly the 10 bytes to
    // send, with no terminating zero.
    static const uint8_t kProbe[] = {'Z', '0', '0', 'S', 'E', 'A', 'R', 'C', 'H', '\r'};
    if (!socket.SendTo(address, probePort, kProbe, sizeof kProbe)) {
        return -2;
    }
    // Waits up to one second; a timeout and a failed wait both count as no answer.
    if (socket.WaitReadable(kProbeWaitMs) != 1) {
        return -2;
    }
    // Larger than the 56 bytes expected, so that a longer datagram shows up as a wrong length
    // instead of being cut to a matching one.
    uint8_t answer[64] = {};
    const long length = socket.Receive(answer, sizeof answer);
    if (length <= 0) {
        return -2;
    }
    // The exact length also guarantees that the indexes read below lie within the answer.
    if (length != 56 || std::memcmp(answer, "Z01", 3) != 0) {
        return -3;
    }
    if (std::memcmp(answer + 3, "ACK", 3) == 0) {
        return 2;
    }
    if (answer[3] == 'B') {
        // The last status digit is at index 5: an answer starting "Z01B13" gives 1 and one
        // starting "Z01B12" gives 0.
        return IsOddHexDigit(answer[5]) ? 1 : 0;
    }
    return -3;
}

int SearchLan(DisplaySearchJob& job)
{
    Report(job, kSearchStarted);
    // The range is walked in host order, so that 10.0.0.255 is followed by 10.0.1.0.
    Walk(ntohl(job.firstAddress), ntohl(job.lastAddress), [&](int64_t value) {
        if (Cancelled(job)) {
            return false;
        }
        const uint32_t hostOrder = static_cast<uint32_t>(value);
        const std::string address = AddressText(hostOrder);
        // Only the result 0 settles the address here. Every other one, including no answer to the
        // probe (-2), still leads to the TCP search, so a display that ignores the probe can be
        // found.
        if (SearchUnitByUdp(htonl(hostOrder), job.probePort) == 0) {
            Report(job, kSearchNeedsOwnPassword, address);
            return true;
        }
        if (job.secondGeneration == 0) {
            SearchLanFirstGeneration(job, address);
        } else {
            SearchLanSecondGeneration(job, address);
        }
        return true;
    });
    Report(job, kSearchFinished);
    return 0;
}

int SearchSerial(DisplaySearchJob& job)
{
    // Only the start is reported here; both serial searches send the finish themselves.
    Report(job, kSearchStarted);
    if (job.secondGeneration == 0) {
        SearchSerialFirstGeneration(job);
        return 0;
    }
    return SearchSerialSecondGeneration(job);
}

int EnsurePowerOnBinary(DisplaySearchJob& job, uint8_t displayId, CDisplayProperty& connection)
{
    // 1 with the state read, 0 when the query could not be sent, -1 when it cannot be read.
    auto query = [&](int& power) {
        Exchange exchange;
        if (BuildGetPowerStateFrame(displayId, exchange.frame.data(), &exchange.frameLength) != 0) {
            return -1;
        }
        if (exchange.Send(connection) < 0) {
            return 0;
        }
        uint8_t state = 0;
        if (ParseBinaryGetPowerStateReply(displayId, exchange.reply.data(), exchange.replyLength, &state) != 0) {
            return -1;
        }
        power = state;
        return 1;
    };
    int power = 0;
    // The first query is not retried, so an absent ID costs one failed transaction instead of a
    // full round of polls.
    if (query(power) != 1) {
        return kCommandBinaryMalformed;
    }
    if (power == kPowerOn) {
        return 0;
    }
    if (job.autoPowerOn == 0) {
        return kCommandBinaryMalformed;
    }
    Exchange on;
    // The command goes out once, and its own reply is not examined; the polling that follows
    // decides whether it worked.
    if (BuildSetPowerStateFrame(displayId, kPowerOn, on.frame.data(), &on.frameLength) != 0 || on.Send(connection) < 0) {
        return kCommandBinaryMalformed;
    }
    return PollUntilOn(job, query) ? 0 : kCommandBinaryMalformed;
}

int EnsurePowerOnText(DisplaySearchJob& job, uint8_t displayId, CDisplayProperty& connection)
{
    // Only a serial chain needs the ID prefix. The query lambda holds this flag by reference and
    // may clear it, which changes every later frame in this call.
    bool prefixed = connection.IsSerial();
    // 1 with the state read, 0 when the query could not be sent, -1 when it cannot be read.
    auto query = [&](int& power) {
        Exchange exchange;
        if (BuildGetPowerStateCommand(exchange.frame.data(), &exchange.frameLength) != 0) {
            return -1;
        }
        // Copied before the prefix is added, because the prefix overwrites the frame in place and
        // the retry below needs the bare one.
        Exchange plain = exchange;
        if (prefixed && exchange.Prefix(displayId) != 0) {
            return -1;
        }
        int sent = exchange.Send(connection);
        if (sent < 0 && prefixed) {
            // A display that ignores the addressed form is asked without it from now on.
            prefixed = false;
            exchange = plain;
            sent = exchange.Send(connection);
        }
        if (sent < 0) {
            return 0;
        }
        return ParseGetPowerStateReply(exchange.reply.data(), exchange.replyLength, &power) == 0 ? 1 : -1;
    };
    int power = 0;
    if (query(power) != 1) {
        return kCommandTextMalformed;
    }
    if (power == kPowerOn) {
        return 1;
    }
    if (job.autoPowerOn == 0) {
        return kCommandTextMalformed;
    }
    Exchange on;
    // Uses the form the first query settled on: if the display answered only without a prefix, the
    // power command goes out without one too.
    if (BuildPowerCommand(1, on.frame.data(), &on.frameLength) != 0 || (prefixed && on.Prefix(displayId) != 0) ||
        on.Send(connection) < 0) {
        return kCommandTextMalformed;
    }
    // Success is 1 here but 0 in the binary counterpart, so the two results cannot be tested in
    // the same way.
    return PollUntilOn(job, query) ? 1 : kCommandTextMalformed;
}
