#pragma once
// Stand-in for the user settings that the display connection reads (SendCommandInterval,
// RS232CWaitTime, RS232CPortClose) until the settings file code is merged; defaults as the
// settings file has them. Tests set values with SetConnectionSettingValues.

struct ConnectionSettingValues {
    int sendCommandInterval = 700;  // ms between first-generation commands
    int rs232cWaitTime = 3;         // ms before each serial read
    int rs232cPortClose = 0;        // non-zero: close the port after each text command
};

ConnectionSettingValues GetConnectionSettingValues();
void SetConnectionSettingValues(const ConnectionSettingValues& values);
