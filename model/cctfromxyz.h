#pragma once
// Correlated colour temperature and duv of a tristimulus reading, for the meters that report
// only CIE XYZ: Robertson's method over the isotemperature lines, limited to readings within
// 0.02 of the Planckian locus.

// T in kelvin and duv, each -1 when the point lies outside the lines, between the first two lines
// (above 100 000 K) or farther than 0.02 from the locus. Either pointer may be null.
void ComputeCctAndDuvFromXYZ(double X, double Y, double Z, double* cct, double* duv);

struct SensorMeasurement;

// Stores a reading made of X, Y and Z: Lv = Y, T (truncated) and duv as above, x and y. An all-zero
// reading stores Lv 0, T -1, duv -1 and x = y = 0.
void StoreXyzReading(double X, double Y, double Z, SensorMeasurement& measurement);
