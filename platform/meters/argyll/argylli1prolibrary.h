#pragma once
// The i1Pro library over ArgyllCMS's spotread: one spotread per open device, in emissive spot mode
// reading CIE XYZ, which is all the meter class asks for.

#include "platform/meters/argyll/spotreadsession.h"
#include "platform/meters/i1pro.h"

#include <memory>
#include <mutex>
#include <vector>

class CArgyllI1ProLibrary : public II1ProLibrary {
public:
    explicit CArgyllI1ProLibrary(SpotreadProgram program, SpotreadBounds bounds = {});
    ~CArgyllI1ProLibrary() override;

    // The ports of spotread's list whose instrument is an i1Pro (1, 2 or 3).
    int GetDevices(I1_DeviceHandle** devices, int* count) override;
    int OpenDevice(I1_DeviceHandle device) override;
    int CloseDevice(I1_DeviceHandle device) override;
    // spotread always runs in emissive spot mode and answers XYZ: those two settings are accepted,
    // every other one refused.
    int SetOption(I1_DeviceHandle device, const char* key, const char* value) override;
    // A calibration with the meter where the page asked for it (on its tile).
    int Calibrate(I1_DeviceHandle device) override;
    int TriggerMeasurement(I1_DeviceHandle device) override;
    int GetTriStimulus(I1_DeviceHandle device, float* xyz, int index) override;

    // What the open session logged, for the caller's report.
    std::vector<std::string> Log() const;
    static bool IsI1Pro(const std::string& instrumentName);

private:
    CSpotreadSession* SessionOf(I1_DeviceHandle device);

    mutable std::mutex m_mutex;
    SpotreadProgram m_program;
    SpotreadBounds m_bounds;
    std::vector<I1_DeviceHandle> m_devices;
    I1_DeviceHandle m_openDevice = nullptr;
    std::unique_ptr<CSpotreadSession> m_session;
    std::vector<std::string> m_log;
    bool m_read = false;
    SpotreadXyz m_xyz;
};
