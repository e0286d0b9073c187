/*
 * Drives ArgyllCMS's spotread as a child process by sending it keys and looking for known phrases
 * in its output. A session is opened on a port, calibrated if spotread asks for it, read any
 * number of times and closed; the port list comes from a separate short-lived process. Waits for
 * an answer share one search that consumes the output up to the phrase found and leaves the rest
 * for the next wait. A failed step kills the child, and a new Open is then needed.
 */
#include "platform/meters/argyll/spotreadsession.h"

#include "platform/clock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr char kDefaultSpotread[] = "/usr/bin/spotread";
constexpr char kUsbBusFolder[] = "/dev/bus/usb";

constexpr char kMeasurePrompt[] = "Place instrument on spot to be measured";
constexpr char kKeyPrompt[] = "any key to continue";
constexpr char kRetryPrompt[] = "any key to retry";
constexpr char kCalibrationComplete[] = "Calibration complete";
constexpr char kCalibrationFailed[] = "Calibration failed";
constexpr char kCalibrationAborted[] = "abort or error from calibrat";
constexpr char kReadFailed[] = "Spot read failed";
constexpr char kResult[] = " Result is XYZ:";
constexpr char kNoPorts[] = "** No ports found **";

constexpr size_t kOutputKept = 64 * 1024;
// As long as the largest chunk CChildProcess::Read appends, so a cut keeps all of the newest one:
// 65000 bytes held plus 4096 new pass the limit of 65536, and the last 4096 stay.
constexpr size_t kOutputTail = 4096;

// ARGYLL_NOT_INTERACTIVE makes spotread take its keys from standard input, each followed by a
// newline, which is why the keys written here end in one. LC_ALL=C keeps the decimal point in its
// numbers.
const std::vector<std::string> kEnvironment{"ARGYLL_NOT_INTERACTIVE=1", "LC_ALL=C"};

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

}  // namespace

// A program chosen through the variable comes without a USB folder, which makes CanHaveMeters skip
// its folder test; a variable set but empty counts as not set.
SpotreadProgram SpotreadProgram::FromEnvironment()
{
    const char* chosen = std::getenv("QUILVANE_SPOTREAD");
    if (chosen && *chosen) {
        return {chosen, {}};
    }
    return {kDefaultSpotread, kUsbBusFolder};
}

bool SpotreadProgram::Exists() const
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

bool SpotreadProgram::CanHaveMeters() const
{
    struct stat folder {};
    return Exists() && (usbBusFolder.empty() || (stat(usbBusFolder.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)));
}

// The no-ports line discards the whole list, even entries already read. Lines of another form are
// skipped, since the usage text holds more than the ports.
std::vector<SpotreadPort> ParseSpotreadPorts(const std::string& usage)
{
    std::vector<SpotreadPort> ports;
    std::istringstream lines(usage);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(kNoPorts) != std::string::npos) {
            return {};
        }
        // "    <n> = '<path> (<name>)'"
        const std::string entry = Trimmed(line);
        const size_t equals = entry.find(" = '");
        if (equals == std::string::npos || entry.back() != '\'' || entry.find_first_not_of("0123456789") != equals) {
            continue;
        }
        // For 2 = '/dev/a (X)', equals is 1 and the size 16, so quoted takes 10 characters from
        // position 5: /dev/a (X). The " (" is at 6, which gives the path /dev/a and the name X.
        const std::string quoted = entry.substr(equals + 4, entry.size() - equals - 5);
        const size_t open = quoted.find(" (");
        // An entry without digits has equals at 0 and passes the digit test above, so it is caught
        // here; three digits at most keep atoi within range.
        if (equals == 0 || equals > 3 || open == std::string::npos || quoted.back() != ')') {
            continue;
        }
        SpotreadPort port;
        port.number = std::atoi(entry.substr(0, equals).c_str());
        port.path = quoted.substr(0, open);
        port.name = quoted.substr(open + 2, quoted.size() - open - 3);
        ports.push_back(port);
    }
    return ports;
}

bool ParseSpotreadResult(const std::string& line, SpotreadXyz& xyz)
{
    const size_t at = line.find(kResult);
    if (at == std::string::npos) {
        return false;
    }
    // sizeof counts the closing NUL, hence the -1. The classic locale reads a point as the decimal
    // mark whatever the global locale is, and the local copy leaves xyz unchanged when a number is
    // missing.
    std::istringstream values(line.substr(at + sizeof kResult - 1));
    values.imbue(std::locale::classic());
    SpotreadXyz read;
    if (!(values >> read.X >> read.Y >> read.Z)) {
        return false;
    }
    xyz = read;
    return true;
}

CSpotreadSession::CSpotreadSession(SpotreadProgram program, SpotreadBounds bounds)
    : m_program(std::move(program)), m_bounds(bounds)
{
}

CSpotreadSession::~CSpotreadSession()
{
    Close();
}

std::vector<SpotreadPort> CSpotreadSession::ListPorts()
{
    if (IsOpen() || !m_program.CanHaveMeters()) {
        return {};
    }
    CChildProcess lister;
    if (!lister.Start({m_program.path, "-?"}, kEnvironment, true)) {
        LogLine("cannot start " + m_program.path);
        return {};
    }
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    std::string usage;
    for (;;) {
        const uint64_t spent = clock.TickCount64() - start;
        // listMs bounds the whole listing, not each read: with 5000 ms allowed and 1200 spent, the
        // next read may wait 3800. The text is parsed only once the output has ended, so a
        // time-out gives no partial list.
        const int got = spent >= m_bounds.listMs ? 0 : lister.Read(usage, static_cast<uint32_t>(m_bounds.listMs - spent));
        if (got < 0) {
            break;
        }
        if (got == 0) {
            LogLine("no port list within " + std::to_string(m_bounds.listMs) + " ms");
            lister.Finish(0);
            return {};
        }
    }
    lister.Finish(m_bounds.exitMs);
    return ParseSpotreadPorts(usage);
}

bool CSpotreadSession::Open(int port, const std::vector<std::string>& extraArguments)
{
    if (IsOpen()) {
        return true;
    }
    std::vector<std::string> argv{m_program.path, "-e", "-x", "-N", "-c", std::to_string(port)};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    m_output.clear();
    m_awaitingCalibration = false;
    if (!m_program.Exists() || !m_child.Start(argv, kEnvironment, false)) {
        return Fail("cannot start " + m_program.path);
    }
    size_t which = 0;
    switch (WaitFor({kMeasurePrompt, kKeyPrompt}, {}, m_bounds.openMs, &which, nullptr)) {
    case Found::Text:
        // The key prompt is taken as a request for a calibration: the open succeeds, but Read
        // refuses until Calibrate has been called.
        m_awaitingCalibration = which == 1;
        return true;
    case Found::TimeOut:
        return Fail("no measuring prompt within " + std::to_string(m_bounds.openMs) + " ms");
    default:
        return Fail("ended while opening");
    }
}

bool CSpotreadSession::Calibrate()
{
    // A newline answers a calibration prompt already on show; otherwise k asks spotread for a
    // calibration.
    if (!IsOpen() || !m_child.Write(m_awaitingCalibration ? "\n" : "k\n")) {
        return Fail("not open for a calibration");
    }
    m_awaitingCalibration = false;
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    // One time budget serves all waits of the calibration, so repeated prompts cannot extend it:
    // after 50 s of a 60 s bound the next wait gets 10 s. At 0, WaitFor still checks the output
    // already received.
    const auto left = [&]() {
        const uint64_t spent = clock.TickCount64() - start;
        return static_cast<uint32_t>(spent >= m_bounds.calibrationMs ? 0 : m_bounds.calibrationMs - spent);
    };
    const std::vector<std::string> failures{kCalibrationFailed, kRetryPrompt, kCalibrationAborted};
    for (;;) {
        size_t which = 0;
        std::string line;
        const Found found = WaitFor({kKeyPrompt, kCalibrationComplete}, failures, left(), &which, &line);
        if (found == Found::Text && which == 0) {
            // The meter is where the page asked for it to be: go on.
            if (!m_child.Write("\n")) {
                return Fail("ended while calibrating");
            }
            continue;
        }
        if (found == Found::Text) {
            break;
        }
        if (found == Found::Failure) {
            return Fail(Trimmed(line));
        }
        return Fail(found == Found::TimeOut ? "calibration not done within " + std::to_string(m_bounds.calibrationMs) + " ms"
                                            : "ended while calibrating");
    }
    const Found ready = WaitFor({kMeasurePrompt}, {}, left(), nullptr, nullptr);
    return ready == Found::Text || Fail("no measuring prompt after the calibration");
}

bool CSpotreadSession::Read(SpotreadXyz& xyz)
{
    if (m_awaitingCalibration) {
        // The prompt waits for the meter on its calibration spot; a key now would calibrate.
        LogLine("the meter asks for a calibration first");
        return false;
    }
    if (!IsOpen() || !m_child.Write("\n")) {
        return Fail("not open for a reading");
    }
    std::string line;
    // Asks for the whole line, since the three numbers may arrive after the phrase. The prompt
    // that follows is not waited for; it is dropped when a later match is consumed.
    switch (WaitFor({kResult}, {kReadFailed}, m_bounds.readingMs, nullptr, &line, true)) {
    case Found::Text:
        return ParseSpotreadResult(line, xyz) || Fail("unreadable result: " + Trimmed(line));
    case Found::Failure:
        return Fail(Trimmed(line));
    case Found::TimeOut:
        return Fail("no reading within " + std::to_string(m_bounds.readingMs) + " ms");
    default:
        return Fail("ended while reading");
    }
}

bool CSpotreadSession::Close()
{
    if (!IsOpen()) {
        return true;
    }
    m_child.Write("q\n");
    m_child.Finish(m_bounds.exitMs);
    LogErrors();
    return true;
}

CSpotreadSession::Found CSpotreadSession::WaitFor(const std::vector<std::string>& texts,
                                                  const std::vector<std::string>& failures, uint32_t boundMs,
                                                  size_t* which, std::string* line, bool wholeLine)
{
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    for (;;) {
        // The earliest of the texts looked for, as a whole line when the caller wants the line.
        size_t best = std::string::npos;
        size_t bestIndex = 0;
        bool bestFailure = false;
        const auto consider = [&](const std::vector<std::string>& list, bool failure) {
            for (size_t i = 0; i < list.size(); ++i) {
                const size_t at = m_output.find(list[i]);
                // A missing text gives npos, which is never below best. The strict comparison lets
                // the text listed first win at an equal position, and texts win over failures.
                if (at < best) {
                    best = at;
                    bestIndex = i;
                    bestFailure = failure;
                }
            }
        };
        consider(texts, false);
        consider(failures, true);
        if (best != std::string::npos) {
            // A prompt ends without a newline; a result or a failure is waited for to its end.
            const size_t lineStart = best == 0 ? std::string::npos : m_output.rfind('\n', best - 1);
            const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
            const size_t end = m_output.find('\n', best);
            if (!wholeLine || end != std::string::npos) {
                const size_t matchEnd = best + (bestFailure ? failures : texts)[bestIndex].size();
                const size_t stop = wholeLine ? end : matchEnd;
                if (line) {
                    *line = m_output.substr(from, (end == std::string::npos ? m_output.size() : end) - from);
                }
                if (which) {
                    *which = bestIndex;
                }
                // Drops everything up to the match, older prompts included. In whole-line mode the
                // newline itself stays; otherwise the rest of the line does.
                m_output.erase(0, stop);
                LogErrors();
                return bestFailure ? Found::Failure : Found::Text;
            }
        }
        LogErrors();
        const uint64_t spent = clock.TickCount64() - start;
        if (spent >= boundMs) {
            return Found::TimeOut;
        }
        // Short slices, so that the error output is drained while spotread works.
        const uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(boundMs - spent, 100));
        if (m_child.Read(m_output, slice) < 0) {
            LogErrors();
            return Found::Ended;
        }
        // Chatter that matches nothing is not kept without end; every text looked for is short.
        if (m_output.size() > kOutputKept) {
            m_output.erase(0, m_output.size() - kOutputTail);
        }
    }
}

// Returns false in every case, so that a caller can return its result directly. The error pipe is
// read before Finish, which closes it.
bool CSpotreadSession::Fail(const std::string& why)
{
    LogErrors();
    LogLine(why);
    // A session that failed is not trusted further: spotread's state is unknown.
    m_child.Finish(0);
    LogErrors();
    m_awaitingCalibration = false;
    return false;
}

// A line still without its newline stays in m_errors until the rest arrives, so a message split
// across two reads is logged once and whole.
void CSpotreadSession::LogErrors()
{
    m_child.ReadErrors(m_errors);
    size_t end = 0;
    while ((end = m_errors.find('\n')) != std::string::npos) {
        const std::string line = Trimmed(m_errors.substr(0, end));
        m_errors.erase(0, end + 1);
        if (!line.empty()) {
            LogLine(line);
        }
    }
}

void CSpotreadSession::LogLine(const std::string& line)
{
    m_log.push_back(line);
    std::fprintf(stderr, "spotread: %s\n", line.c_str());
}
