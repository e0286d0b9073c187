/*
 * Gathers diagnostic text in memory and appends it to a file on request. The two append methods
 * only add to the buffer, so a caller that needs the text on disk must call Flush. One mutex
 * guards the buffer of the single shared instance.
 */
#include "model/debuglog.h"

#include <cstdio>
#include <filesystem>

#include "app/settingsfolder.h"

namespace {

// Formats twice: the first pass only measures, the second writes with one extra byte for the
// terminator, which is then cut off.
std::string FormatLine(const char* format, auto... values)
{
    const int length = std::snprintf(nullptr, 0, format, values...);
    if (length <= 0)
        return {};
    std::string line(size_t(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, values...);
    line.resize(size_t(length));
    return line;
}

std::string InputLine(const SubtractionReport::Input& input)
{
    return FormatLine("%-64s%4d%4lld ---%10lld ---\n", input.path.c_str(), input.openError, input.headerBytesRead,
                      input.pixelBytesRead);
}

}  // namespace

DebugLog& DebugLog::Instance()
{
    static DebugLog log;
    return log;
}

void DebugLog::AppendFileReport(const SubtractionReport& report)
{
    // Built before the lock is taken and added in one piece, so lines of other threads cannot fall
    // between these four.
    std::string text = InputLine(report.first) + InputLine(report.second);
    text += FormatLine("%-64s%4d ---%4d ---------%4d\n", report.outputPath.c_str(), report.outputOpenError,
                       report.headerWriteError, report.pixelWriteError);
    text += std::string(118, '-') + "\n";
    const std::lock_guard lock(m_lock);
    m_buffer += text;
}

void DebugLog::AppendLine(std::string_view text)
{
    const std::lock_guard lock(m_lock);
    m_buffer += text;
    m_buffer += '\n';
}

std::string DebugLog::GetFilePath()
{
    // The name is appended as it is, so the folder path has to end in a separator.
    const std::string folder = GetSettingsFolderPath();
    return folder.empty() ? std::string() : folder + "debug.txt";
}

void DebugLog::Flush()
{
    const std::lock_guard lock(m_lock);
    if (m_buffer.empty())
        return;
    // A Linux program's working directory is often read-only; the settings folder is the user's.
    const std::string path = GetFilePath();
    if (path.empty())
        return;
    std::error_code ignored;
    // A failure here shows up as a failed fopen, which leaves the buffer untouched.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
        return;
    const size_t written = std::fwrite(m_buffer.data(), 1, m_buffer.size(), file);
    std::fclose(file);
    if (written > 0)
        m_buffer.clear();
}
