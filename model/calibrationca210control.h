#pragma once
// The CA-210 and CA-310 meters (sensor types 1 and 2) through the CA-SDK server, called from the
// object's meter thread only.

#include "model/konicaminoltametercontrol.h"

class CCalibrationCA210Control : public CKonicaMinoltaMeterControl {
public:
    explicit CCalibrationCA210Control(int sensorType);
};
