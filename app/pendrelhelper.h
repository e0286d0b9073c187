#pragma once
// Binds the optional trace-log plug-in: loads it from the program's folder by absolute path and
// obtains its factory, then its logger. Without the plug-in every pointer stays null.

#include "platform/dllloader.h"
#include "platform/tracelogplugin.h"

#include <atomic>
#include <string>

class CPendrelHelper {
public:
    CPendrelHelper() = default;
    ~CPendrelHelper();
    CPendrelHelper(const CPendrelHelper&) = delete;
    CPendrelHelper& operator=(const CPendrelHelper&) = delete;

    // Loads the plug-in (by default kTraceLogLibraryName) and asks it for its factory. True when
    // a factory was obtained. A second call does nothing.
    bool Load(const std::string& fileName = kTraceLogLibraryName);
    // The same from a given folder; for tests.
    bool LoadFromFolder(const std::string& folder, const std::string& fileName);

    // Obtains the logger from the factory and hands it the log folder. True when a logger is set.
    bool StartLogger(const std::string& folder);

    ITraceLogFactory* Factory() const { return m_factory; }
    // The logger, or nullptr; callers test it before formatting a line.
    ITraceLogger* Logger() const { return m_logger.load(); }

    // Releases logger and factory and frees the library. No thread may log after this.
    void Release();

private:
    bool BindFactory();

    CDllLoader m_library;
    ITraceLogFactory* m_factory = nullptr;
    std::atomic<ITraceLogger*> m_logger{nullptr};
};

// The program's one helper.
CPendrelHelper& GetPendrelHelper();
