#pragma once
// Why a camera or a meter could not be used (no access to its USB device, no device, another
// model, busy), in the words of the back-end that found out. A back-end inside the program notes
// the reason directly; one loaded as a module (the camera module, the Spyder libraries) finds the
// program's function by name with ReportDeviceFailure, and stays quiet in a host without one.
// The user interface takes the reason when it shows the failure and logs it.

#include <dlfcn.h>

#include <string>

inline constexpr char kDeviceFailureSymbol[] = "QuilvaneDeviceFailure";
extern "C" {
using DeviceFailureFunction = void (*)(const char* reason);
}

// Keeps the reason until it is taken; a later one replaces it.
void NoteDeviceFailure(const std::string& reason);
// The reason noted since the last take, or empty; forgets it.
std::string TakeDeviceFailure();

// For back-ends loaded as modules: hands the reason to the program that loaded them.
inline void ReportDeviceFailure(const std::string& reason)
{
    static const auto report = reinterpret_cast<DeviceFailureFunction>(dlsym(RTLD_DEFAULT, kDeviceFailureSymbol));
    if (report != nullptr)
        report(reason.c_str());
}
