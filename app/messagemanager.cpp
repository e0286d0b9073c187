#include "app/messagemanager.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/messagesink.h"

CMessageManager theMessageManager;

CMessageManager::~CMessageManager() = default;

// Under the lock that every post is made under: once this returns, no thread posts to the old
// target any more, so the view may go away.
void CMessageManager::SetTargetWindow(IMessageSink* target)
{
    std::lock_guard lock(m_mutex);
    m_target = target;
}
void CMessageManager::SetSuppress(int suppress) { m_suppress = suppress; }
int CMessageManager::GetSuppress() const { return m_suppress; }

void CMessageManager::SetDeviceLookup(DeviceLookup lookup)
{
    std::lock_guard lock(m_mutex);
    m_lookup = std::move(lookup);
}

void CMessageManager::SetCommandDescriber(CommandDescriber describer)
{
    std::lock_guard lock(m_mutex);
    m_describer = std::move(describer);
}

std::string CMessageManager::FormatLinePrefix(const CommandLogSource& source)
{
    const LocalTime now = GetClock().GetLocalTime();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d/%02d/%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    std::string line = stamp;
    if (source.displayName)
        line.append(" ").append(StripControlCharacters(*source.displayName));
    if (source.displayId)
        line.append(" ID").append(std::to_string(*source.displayId));
    if (source.lanAddress)
        line.append(" (").append(StripControlCharacters(*source.lanAddress)).append(")");
    return line;
}

bool CMessageManager::Prefix(int serialNumber, std::string* line)
{
    if (m_suppress != 0)
        return false;
    DeviceLookup lookup;
    {
        std::lock_guard lock(m_mutex);
        lookup = m_lookup;
    }
    CommandLogSource source;
    if (!lookup || !lookup(serialNumber, &source))
        return false;
    *line = FormatLinePrefix(source);
    return true;
}

void CMessageManager::LogCommandResult(int serialNumber, const _CommandInfo& record)
{
    std::string line;
    if (!Prefix(serialNumber, &line))
        return;
    CommandDescriber describer;
    {
        std::lock_guard lock(m_mutex);
        describer = m_describer;
    }
    // The describer keys the record; the caller's record stays as it was.
    _CommandInfo copy = record;
    std::string text;
    if (!describer || !describer(copy, &text))
        return;
    Queue(line + " " + text);
}

void CMessageManager::LogText(int serialNumber, const std::string& text)
{
    std::string line;
    if (!Prefix(serialNumber, &line))
        return;
    Queue(line + " " + text);
}

void CMessageManager::Queue(std::string line)
{
    // Posting under the lock keeps queued lines and posted messages one to one, and the target
    // read under it cannot be one that SetTargetWindow has already replaced.
    std::lock_guard lock(m_mutex);
    if (m_target == nullptr)
        return;
    m_lines.push_back(std::move(line));
    m_target->PostMessage(WM_COMMANDLOG_LINE, 0, 0);
}

bool CMessageManager::TakeLine(std::string* line)
{
    std::lock_guard lock(m_mutex);
    if (m_lines.empty())
        return false;
    *line = std::move(m_lines.front());
    m_lines.pop_front();
    return true;
}

std::string StripControlCharacters(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            out += c;
    }
    return out;
}
