#pragma once
// The i1Pro library as the meter class calls it: C-style functions, each 0 for success. A back-end
// (simulated or a real meter) is installed at run time; with none there is no device.

using I1_DeviceHandle = void*;

inline constexpr int kI1ErrorNoDevice = 1;

// *devices points at the library's own list, valid until the next call.
int I1_GetDevices(I1_DeviceHandle** devices, int* count);
int I1_OpenDevice(I1_DeviceHandle device);
int I1_CloseDevice(I1_DeviceHandle device);
int I1_SetOption(I1_DeviceHandle device, const char* key, const char* value);
int I1_Calibrate(I1_DeviceHandle device);
int I1_TriggerMeasurement(I1_DeviceHandle device);
int I1_GetTriStimulus(I1_DeviceHandle device, float* xyz, int index);

class II1ProLibrary {
public:
    virtual ~II1ProLibrary() = default;
    virtual int GetDevices(I1_DeviceHandle** devices, int* count) = 0;
    virtual int OpenDevice(I1_DeviceHandle device) = 0;
    virtual int CloseDevice(I1_DeviceHandle device) = 0;
    virtual int SetOption(I1_DeviceHandle device, const char* key, const char* value) = 0;
    virtual int Calibrate(I1_DeviceHandle device) = 0;
    virtual int TriggerMeasurement(I1_DeviceHandle device) = 0;
    virtual int GetTriStimulus(I1_DeviceHandle device, float* xyz, int index) = 0;
};
void SetI1ProLibrary(II1ProLibrary* library);  // nullptr uninstalls
