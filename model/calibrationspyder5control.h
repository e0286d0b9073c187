#pragma once
// The Spyder5 meter (sensor type 5) through its library beside the program. It reads CIE XYZ and
// computes the rest itself; no zero calibration.

#include "model/spyder5extension.h"
#include "model/spydermeter.h"

class CCalibrationSpyder5Control : public CSpyderMeterControl<CSpyder5Extension> {
public:
    explicit CCalibrationSpyder5Control(int sensorType) : CSpyderMeterControl(sensorType, kSpyder5Model) {}
};
