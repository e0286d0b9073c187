#pragma once
// The Spyder4 meter (sensor type 4) through its library beside the program. It reads CIE XYZ and
// computes the rest itself; no zero calibration.

#include "model/spyder4extension.h"
#include "model/spydermeter.h"

class CCalibrationSpyder4Control : public CSpyderMeterControl<CSpyder4Extension> {
public:
    explicit CCalibrationSpyder4Control(int sensorType) : CSpyderMeterControl(sensorType, kSpyder4Model) {}
};
