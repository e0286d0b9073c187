#pragma once
// The model side of the calibration page: the one open meter of the page and the calculator of
// a running calibration.

#include <memory>
#include <string>
#include <vector>

#include "model/calculatecalibration.h"
#include "model/calibrationsensorcontrol.h"
#include "model/displaydevicemanager.h"
#include "platform/hresult.h"

class CCalibrationManager {
public:
    CCalibrationManager() = default;
    ~CCalibrationManager();
    CCalibrationManager(const CCalibrationManager&) = delete;
    CCalibrationManager& operator=(const CCalibrationManager&) = delete;

    // Makes and opens the meter of the type and holds it: 0; E_UNEXPECTED while a meter is held,
    // E_INVALIDARG outside 1-7, E_ACCESSDENIED when it does not open, E_OUTOFMEMORY when it
    // cannot be made. Only an open meter is ever held.
    HRESULT CreateSensor(int sensorType);
    // Closes and deletes the held meter, if any.
    void ReleaseSensor();
    CCalibrationSensorControl* GetSensor() const { return m_sensor.get(); }

    CCalculateCalibration* GetCalculator() const { return m_calculator.get(); }
    void DeleteCalculator() { m_calculator.reset(); }

    // Where calculators send their commands: the device manager's current display, through the
    // port of its generation.
    void SetDisplay(ICalibrationDisplayPort* port, CDisplayDeviceManager* devices)
    {
        m_port = port;
        m_devices = devices;
    }
    // Makes the current generation's calculator with the default targets and attaches it to the
    // display and the held meter: 0, -1 when it cannot be made, or Attach's result (the
    // calculator is then deleted). A calculator left from an earlier run is replaced.
    int CreateCalculator(IColorPanelWindows* helper);
    // What the last failed Attach could not put back ("Name=value"); empty after one that did not
    // fail.
    const std::vector<std::string>& AttachNotPutBack() const { return m_attachNotPutBack; }
    // Second generation: opens the gamma-table write mode (-1 without calculator, -700 while one
    // is open); first generation: 0 with nothing sent.
    int OpenGammaTableWrite(int gammaCode);
    // The calculator's send of the 2.2 (2.4) table of the channel 'R', 'G' or 'B' (either case);
    // -1 for another letter or without calculator. With skip the 2.4 send only reports its share.
    int SendGamma22Channel(char channel, double* share);
    int SendGamma24Channel(char channel, double* share, int skip);

protected:
    std::unique_ptr<CCalibrationSensorControl> m_sensor;
    std::unique_ptr<CCalculateCalibration> m_calculator;
    ICalibrationDisplayPort* m_port = nullptr;
    CDisplayDeviceManager* m_devices = nullptr;
    std::vector<std::string> m_attachNotPutBack;
};
