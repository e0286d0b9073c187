/*
 * Reduces a tristimulus reading to x and y, lets ComputeCctAndDuv find temperature and duv, and
 * rejects results too far from the locus; StoreXyzReading packs the outcome into a measurement.
 */
#include "model/cctfromxyz.h"

#include <cmath>

#include "model/calibrationtargets.h"
#include "model/sensormeasurement.h"

void ComputeCctAndDuvFromXYZ(double X, double Y, double Z, double* cct, double* duv)
{
    double t = -1.0;
    double d = -1.0;
    const double sum = X + Y + Z;
    // The same (u, v) as 4X / (X + 15Y + 3Z), 6Y / (X + 15Y + 3Z), reached through x and y.
    if (sum != 0.0 && std::isfinite(sum)) {
        ComputeCctAndDuv(X / sum, Y / sum, &t, &d);
        // The negated form also rejects a NaN, and the -1 duv of points between the first two
        // lines fails here too.
        if (!(std::fabs(d) <= 0.02)) {
            t = -1.0;
            d = -1.0;
        }
    }
    if (cct)
        *cct = t;
    if (duv)
        *duv = d;
}

void StoreXyzReading(double X, double Y, double Z, SensorMeasurement& measurement)
{
    double t = -1.0;
    double d = -1.0;
    ComputeCctAndDuvFromXYZ(X, Y, Z, &t, &d);
    const double sum = X + Y + Z;
    measurement.Lv = static_cast<float>(Y);
    // The bounds keep the cast within int; 6503.9 becomes 6503.
    measurement.T = t > 0.0 && t < 2.0e9 ? static_cast<int>(t) : -1;
    measurement.duv = static_cast<float>(d);
    measurement.x = sum != 0.0 ? static_cast<float>(X / sum) : 0.0f;
    measurement.y = sum != 0.0 ? static_cast<float>(Y / sum) : 0.0f;
}
