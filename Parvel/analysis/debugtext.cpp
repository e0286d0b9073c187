/*
 * Holds one process-wide trace path behind a mutex: the scope that finds it empty sets it and
 * clears it again at its end, and a line is appended only while it is set, under the same lock, so
 * threads cannot interleave their writes.
 */
#include "Parvel/analysis/debugtext.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_lock;
std::string g_path;

}  // namespace

CAnalysisDebugScope::CAnalysisDebugScope(const std::string& workFolder)
{
    const std::lock_guard lock(g_lock);
    if (g_path.empty() && !workFolder.empty()) {
        g_path = workFolder + (workFolder.back() == '/' ? "" : "/") + kAnalysisTraceFileName;
        m_owner = true;
    }
}

CAnalysisDebugScope::~CAnalysisDebugScope()
{
    if (m_owner) {
        const std::lock_guard lock(g_lock);
        g_path.clear();
    }
}

void AnalysisDebugText(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns a negative value on an encoding error, and the text in line cannot be
    // relied on then.
    if (length < 0) {
        return;
    }
    const std::lock_guard lock(g_lock);
    if (g_path.empty()) {
        return;
    }
    if (FILE* file = std::fopen(g_path.c_str(), "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}
