#pragma once
// One operation-log line about a display: a display on RS-232C is named by its display ID, one on
// the LAN by its MAC and IP texts; an offline display (neither) logs nothing. The device is any
// display object with IsLan, IsSerial, GetMacAddressText, GetIpAddressText, GetDisplayId and
// GetModelType (CDisplayDevice), so this stays free of the device model. Never pass a password
// or a user name.

#include "app/modelcatalog.h"
#include "app/textsubstitution.h"
#include "app/tracelog.h"

#include <initializer_list>
#include <string>
#include <string_view>

template <typename Device>
void WriteOperationLog(const Device& device, int level, std::string_view text, const char* sourcePath, int line)
{
    if (!IsTraceLogActive() || (!device.IsLan() && !device.IsSerial())) {
        return;
    }
    const std::string model = GetModelTypeName(device.GetModelType());
    if (device.IsLan()) {
        TraceLogLan(device.GetMacAddressText(), device.GetIpAddressText(), level, model, kTraceNoDirection, text,
                    sourcePath, line);
    } else {
        TraceLogSerial(device.GetDisplayId().value_or(-1), level, model, kTraceNoDirection, text, sourcePath, line);
    }
}

// The text of format with its arguments filled in by SubstituteText.
template <typename Device>
void WriteOperationLog(const Device& device, int level, std::string_view format,
                       std::initializer_list<TextArgument> arguments, const char* sourcePath, int line)
{
    if (IsTraceLogActive()) {
        WriteOperationLog(device, level, SubstituteText(format, arguments), sourcePath, line);
    }
}
