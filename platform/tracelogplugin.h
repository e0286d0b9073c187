/*
 * Declares what the program and the plug-in must agree on at run time. A caller asks the exported
 * create function for the factory by class and interface identifier, gets a logger from GetLogger,
 * and hands that logger a folder and log lines. The order and signatures of the virtual methods
 * and the layout of PluginGuid are the contract.
 */
#pragma once
// The binary interface of the trace-log plug-in Pendrel, which receives the operation log. The
// plug-in is optional; it exports "DllCreateInstance" and hands out reference-counted objects
// whose first three methods are query, add reference and release. Texts are UTF-8.

#include "platform/hresult.h"

#include <cstdint>

// Sixteen bytes without padding (4 + 2 + 2 + 8), as the other side reads it through a pointer.
struct PluginGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

constexpr bool operator==(const PluginGuid& a, const PluginGuid& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.data4[i] != b.data4[i]) {
            return false;
        }
    }
    return true;
}

inline constexpr PluginGuid CLSID_TraceLogFactory = {
    0x4138ED9D, 0x32DB, 0x4ED1, {0xA9, 0x18, 0xAE, 0x5D, 0xBA, 0x15, 0x0D, 0xF9}};
inline constexpr PluginGuid IID_ITraceLogFactory = {
    0x8FE74A17, 0x4D66, 0x430B, {0xBF, 0xC4, 0xCF, 0x26, 0x08, 0xA0, 0xEA, 0x9A}};

inline constexpr const char* kTraceLogLibraryName = "libPendrel.so";
inline constexpr const char* kTraceLogFactoryExport = "DllCreateInstance";

// The order of the methods sets their places in the virtual table, so one inserted here also
// shifts those of ITraceLogger and ITraceLogFactory.
class IPluginObject {
public:
    virtual HRESULT QueryInterface(const PluginGuid& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    // Protected and not virtual: delete through an interface pointer does not compile, which
    // leaves Release, and the destructor takes no place in the virtual table.
    ~IPluginObject() = default;
};

class ITraceLogger : public IPluginObject {
public:
    virtual HRESULT SetLogFolder(const char* folder) = 0;
    virtual HRESULT LogLan(const char* mac, const char* ip, int level, const char* modelName, int direction,
                           const char* text, const char* sourcePath, int line) = 0;
    virtual HRESULT LogSerial(int displayId, int level, const char* modelName, int direction, const char* text,
                              const char* sourcePath, int line) = 0;

protected:
    ~ITraceLogger() = default;
};

class ITraceLogFactory : public IPluginObject {
public:
    virtual HRESULT GetLogger(ITraceLogger** logger) = 0;

protected:
    ~ITraceLogFactory() = default;
};

extern "C" {
using TraceLogCreateInstanceFunction = HRESULT (*)(const PluginGuid* classId, const PluginGuid* interfaceId,
                                                   void** object);
}
