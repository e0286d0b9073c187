// A stand-in trace-log plug-in for tests: writes every call as one line to trace.log in the
// folder it is given.

#include "platform/tracelogplugin.h"

#include <fstream>
#include <string>

namespace {

// Reference counting shared by both objects; the object deletes itself on the last release.
template <typename Interface>
class RefCounted : public Interface {
public:
    // Virtual because Release deletes through this class, and the derived object's members must be
    // destroyed too.
    virtual ~RefCounted() = default;
    // Offers no further interfaces: the output is set to null and each request is turned down.
    HRESULT QueryInterface(const PluginGuid&, void** object) override
    {
        *object = nullptr;
        return E_NOTIMPL;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override
    {
        // The count is copied first, because no member may be read once the object has deleted
        // itself.
        const uint32_t left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    // Starts at 1 for the creator's reference, so a new object is handed out without AddRef and a
    // single Release destroys it.
    uint32_t m_references = 1;
};

// Writes each call's fields in a fixed order, separated by |. SetLogFolder has to come first, as
// it sets the path that Write opens.
class TestLogger final : public RefCounted<ITraceLogger> {
public:
    HRESULT SetLogFolder(const char* folder) override
    {
        // Joined without a separator, so the folder must end in '/': /tmp/a/ gives
        // /tmp/a/trace.log.
        m_path = std::string(folder) + "trace.log";
        return S_OK;
    }
    HRESULT LogLan(const char* mac, const char* ip, int level, const char* modelName, int direction, const char* text,
                   const char* sourcePath, int line) override
    {
        Write("LAN|" + std::string(mac) + "|" + ip + "|" + std::to_string(level) + "|" + modelName + "|" +
              std::to_string(direction) + "|" + text + "|" + Tail(sourcePath) + "|" + std::to_string(line));
        return S_OK;
    }
    HRESULT LogSerial(int displayId, int level, const char* modelName, int direction, const char* text,
                      const char* sourcePath, int line) override
    {
        Write("SERIAL|" + std::to_string(displayId) + "|" + std::to_string(level) + "|" + modelName + "|" +
              std::to_string(direction) + "|" + text + "|" + Tail(sourcePath) + "|" + std::to_string(line));
        return S_OK;
    }

private:
    static std::string Tail(const char* path)
    {
        const std::string text = path;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text;
        // src/a.cpp becomes a.cpp.
        return text.substr(text.rfind('/') + 1);
    }
    void Write(const std::string& line)
    {
        // The stream lives for this statement only, so the line is flushed and the file closed
        // before the log call returns.
        std::ofstream(m_path, std::ios::app) << line << "\n";
    }
    std::string m_path;
};

// Makes a new logger for each call; the caller owns its first reference and must release it.
class TestFactory final : public RefCounted<ITraceLogFactory> {
public:
    HRESULT GetLogger(ITraceLogger** logger) override
    {
        *logger = new TestLogger();
        return S_OK;
    }
};

}  // namespace

// The entry point found by name: extern "C" keeps the name unmangled, and the attribute exports it
// even from a build that hides symbols by default.
extern "C" __attribute__((visibility("default"))) HRESULT DllCreateInstance(const PluginGuid* classId,
                                                                             const PluginGuid* interfaceId,
                                                                             void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // Checked after the output is cleared, so a caller asking for another class or interface gets
    // null along with E_FAIL.
    if (classId == nullptr || interfaceId == nullptr || !(*classId == CLSID_TraceLogFactory) ||
        !(*interfaceId == IID_ITraceLogFactory)) {
        return E_FAIL;
    }
    *object = static_cast<ITraceLogFactory*>(new TestFactory());
    return S_OK;
}
