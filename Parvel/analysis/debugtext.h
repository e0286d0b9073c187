#pragma once
// Progress lines of the correction libraries (the convergence verdict, the strips measured per
// monitor, the colour conversions). While a library call holds a CAnalysisDebugScope, each line
// is appended to the file kAnalysisTraceFileName in the call's work folder, from which the
// calling program takes them into its trace log; outside a scope they are dropped. They never
// reach the program's terminal.

#include <string>

inline constexpr const char* kAnalysisTraceFileName = "AnalysisTrace.txt";

class CAnalysisDebugScope {
public:
    // Lines go to kAnalysisTraceFileName in workFolder until the scope ends; a scope inside another keeps the outer file.
    explicit CAnalysisDebugScope(const std::string& workFolder);
    ~CAnalysisDebugScope();
    CAnalysisDebugScope(const CAnalysisDebugScope&) = delete;
    CAnalysisDebugScope& operator=(const CAnalysisDebugScope&) = delete;

private:
    bool m_owner = false;
};

// One line, formatted with printf rules from a fixed format of the library's own, without its
// line end; cut at 1023 bytes. Safe from the region workers' threads.
void AnalysisDebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
