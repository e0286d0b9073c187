#pragma once
// The SpyderX meter (sensor type 6) through its library beside the program. It reads CIE XYZ and
// computes the rest itself; no zero calibration.

#include "model/spyderxextension.h"
#include "model/spydermeter.h"

class CCalibrationSpyderXControl : public CSpyderMeterControl<CSpyderXExtension> {
public:
    explicit CCalibrationSpyderXControl(int sensorType) : CSpyderMeterControl(sensorType, kSpyderXModel) {}
};
