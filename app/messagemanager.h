#pragma once
// The command-result log: every failed display command becomes one line (time, display, what
// was attempted, what went wrong) in the log view. Lines are built on whatever thread saw the
// failure, queued under a lock and announced to the view with one posted message per line; the
// view takes them off the queue on its own thread.
//
// The foundation knows neither devices nor command sets: whoever owns them installs a device
// lookup (serial number -> what names the display) and a describer (failed record -> operation
// and result text) once at start-up, before other threads log.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "control/commandinfo.h"
#include "platform/appmessages.h"

class IMessageSink;

// What a log line tells about the display.
struct CommandLogSource {
    std::optional<std::string> displayName;
    std::optional<int> displayId;
    std::optional<std::string> lanAddress;  // only for displays reached over the LAN
};

class CMessageManager {
public:
    static constexpr uint32_t WM_COMMANDLOG_LINE = ::WM_COMMANDLOG_LINE;

    using DeviceLookup = std::function<bool(int serialNumber, CommandLogSource* source)>;
    // Writes operation text, a blank and result text (with any hint); false when the failure
    // is not to be logged. May fill the record's command key.
    using CommandDescriber = std::function<bool(_CommandInfo& record, std::string* text)>;

    CMessageManager() = default;
    virtual ~CMessageManager();
    CMessageManager(const CMessageManager&) = delete;
    CMessageManager& operator=(const CMessageManager&) = delete;

    // Lines are queued only while a target is set; clear it before the view goes away (no post
    // reaches the old target after this returns).
    void SetTargetWindow(IMessageSink* target);
    void SetSuppress(int suppress);
    int GetSuppress() const;
    void SetDeviceLookup(DeviceLookup lookup);
    void SetCommandDescriber(CommandDescriber describer);

    void LogCommandResult(int serialNumber, const _CommandInfo& record);
    void LogText(int serialNumber, const std::string& text);

    // "yyyy/mm/dd hh:mm:ss" on the program's clock, then " name", " ID<n>", " (address)" where
    // the display has them.
    static std::string FormatLinePrefix(const CommandLogSource& source);

    // The view side: the oldest queued line, false when none is queued.
    bool TakeLine(std::string* line);

private:
    bool Prefix(int serialNumber, std::string* line);
    void Queue(std::string line);

    IMessageSink* m_target = nullptr;  // under m_mutex
    std::deque<std::string> m_lines;
    mutable std::mutex m_mutex;
    std::atomic<int> m_suppress{0};
    DeviceLookup m_lookup;
    CommandDescriber m_describer;
};

extern CMessageManager theMessageManager;

// Text that came from a display or a user, made fit for one log line: control characters
// (below 0x20 and 0x7F) are dropped.
std::string StripControlCharacters(const std::string& text);
