#pragma once
// What a colour meter can have read. Every meter path refuses anything else as a failed reading,
// so that a calibration never works from a value no meter measures.

#include <cmath>
#include <limits>

// A tristimulus value (Y in cd/m2): finite, not negative, and small enough to be handed on in
// thousandths in an int, as the Spyder entries carry it.
inline bool IsMeterReading(double value)
{
    const double thousandths = std::round(value * 1000.0);
    return std::isfinite(thousandths) && thousandths >= 0.0 &&
           thousandths <= static_cast<double>(std::numeric_limits<int>::max());
}
