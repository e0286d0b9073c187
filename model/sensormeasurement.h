#pragma once
// One colour-meter reading and the codes of the meter models.

// Meter model codes; the item data of the meter choice and the argument of CreateSensor.
enum SensorType : int {
    SensorTypeNone = 0,
    SensorTypeCA210 = 1,
    SensorTypeCA310 = 2,
    SensorTypeCA410 = 3,
    SensorTypeSpyder4 = 4,
    SensorTypeSpyder5 = 5,
    SensorTypeSpyderX = 6,
    SensorTypeI1Pro2 = 7,
};

inline constexpr int kFirstSensorType = SensorTypeCA210;
inline constexpr int kLastSensorType = SensorTypeI1Pro2;

// A field counts as "no value" when Lv < 0, T <= 0, duv == -1, or x, y <= 0. Callers that
// need a defined record clear it before measuring: a failing meter leaves unwritten fields.
struct SensorMeasurement {
    float Lv = 0.0f;   // cd/m2
    int T = 0;         // correlated colour temperature in K, truncated; -1 when none was found
    float duv = 0.0f;  // distance from the Planckian locus in CIE 1960 (u, v), positive above it
    float x = 0.0f;    // CIE 1931
    float y = 0.0f;
};
