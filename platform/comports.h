#pragma once
// COM port numbers as the user knows them, and the serial device behind each.
// One table maps COM n to a device: COM1-COM32 are /dev/ttyS0-31, COM33-COM64 are
// /dev/ttyUSB0-31 and COM65-COM96 are /dev/ttyACM0-31. The environment variable
// QUILVANE_COM<n> (for example QUILVANE_COM3=/dev/pts/5) overrides the entry of COM n.

#include <string>
#include <vector>

inline constexpr int kMaxComPortNumber = 256;

// The device path of COM n, or empty when n names no port (outside 1-256 or not in the table).
std::string GetComPortDevicePath(int number);

// The numbers of the COM ports present on this PC, ascending, at most 256: table entries whose
// device exists and is a serial device, and every overridden entry whose device exists.
std::vector<int> ListComPorts();
