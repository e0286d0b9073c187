#pragma once
// The operation log: one line per user action or command, handed to the trace-log plug-in when
// one is bound (CPendrelHelper); otherwise every call does nothing. Callers test
// IsTraceLogActive() before formatting an expensive line. Never pass a password or user name.

#include <cstddef>
#include <string_view>

enum TraceLevel : int {
    kTraceUserOperation = 0,
    kTraceInformation = 1,
    kTraceWarning = 2,
    kTraceError = 3,
    kTraceCommand = 4,
};

enum TraceDirection : int {
    kTraceNoDirection = 0,
    kTraceSent = 1,
    kTraceReceived = 2,
};

inline constexpr size_t kMaxTraceTextLength = 1023;

bool IsTraceLogActive();

// A display on the LAN, named by its MAC and IP texts. An empty model name is logged as
// "ModelType_Unknown"; a text over 1023 bytes is cut at a character boundary.
void TraceLogLan(std::string_view mac, std::string_view ip, int level, std::string_view modelName, int direction,
                 std::string_view text, const char* sourcePath, int line);
// A display on RS-232C or none; display ID -1 when unknown.
void TraceLogSerial(int displayId, int level, std::string_view modelName, int direction, std::string_view text,
                    const char* sourcePath, int line);

#define QV_TRACE_LAN(mac, ip, level, modelName, direction, text) \
    TraceLogLan((mac), (ip), (level), (modelName), (direction), (text), __FILE__, __LINE__)
#define QV_TRACE_SERIAL(displayId, level, modelName, direction, text) \
    TraceLogSerial((displayId), (level), (modelName), (direction), (text), __FILE__, __LINE__)
