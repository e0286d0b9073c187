#pragma once
// The entry points of the Spyder meter libraries, looked up by name before each call. Every entry
// answers one byte, 1 for success.

#include <cstdint>

// Folders below the program's folder and the library file in each.
inline constexpr char kSpyder4Folder[] = "Spyder/Spyder4/";
inline constexpr char kSpyder5Folder[] = "Spyder/Spyder5/";
inline constexpr char kSpyderXFolder[] = "Spyder/SpyderX/";
inline constexpr char kSpyderLibrary[] = "dccmtr.so";
inline constexpr char kSpyderXLibrary[] = "dcxmtr.so";

inline constexpr int kSpyderStartupBlockSize = 12;

extern "C" {
using SpyderStartupFunction = uint8_t (*)(uint8_t* block, int value);  // DC_Startup, DCX_Startup
using SpyderSetLedFunction = uint8_t (*)(int on, int level);           // DC_SetLED
using SpyderUseCalibrationFunction = uint8_t (*)(int calibration);     // DC_UseCalibration, DCX_UseCalibration
using SpyderGetXyzFunction = uint8_t (*)(uint16_t integration, int* x, int* y, int* z);  // DC_GetXYZ
using SpyderXGetXyzFunction = uint8_t (*)(int* x, int* y, int* z);                       // DCX_GetXYZ
using SpyderShutdownFunction = uint8_t (*)();                           // DC_Shutdown, DCX_Shutdown
}
