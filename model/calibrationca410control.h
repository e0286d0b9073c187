#pragma once
// The CA-410 meter (sensor type 3) through CASDK2, called from the object's meter thread only.

#include "model/konicaminoltametercontrol.h"

class CCalibrationCA410Control : public CKonicaMinoltaMeterControl {
public:
    explicit CCalibrationCA410Control(int sensorType);

    // Whether a probe type name begins with one of the CA-410 probe names.
    static bool IsKnownProbe(const char* typeName);
};
