/*
 * Answers from the type code alone whether a meter has a zero calibration; unlisted codes give 0.
 */
#include "model/calibrationsensorcontrol.h"

int SensorTypeNeedsZeroCalibration(int sensorType)
{
    switch (sensorType) {
    case SensorTypeCA210:
    case SensorTypeCA310:
    case SensorTypeCA410:
    case SensorTypeI1Pro2:
        return 1;
    default:
        return 0;
    }
}
