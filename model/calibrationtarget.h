#pragma once
// The targets of one colour-meter calibration as the calibration page and the calibration-target
// file (.dsc) exchange them.

#include <vector>

struct ColorTemperatureTarget {
    int Checked = 0;  // non-zero: calibrate this colour temperature
    int Code = 0;     // ColorTemperatureType code
    double Reserved1 = 0.0;
    double Reserved2 = 0.0;
    double Sx = 0.0;  // target CIE 1931 x
    double Sy = 0.0;  // target CIE 1931 y
};

struct UserColorTemperatureTarget {
    int Checked = 0;
    // First generation: the colour temperature the preset is based on (-1 none); second: 0.
    int Code = 0;
    double Sx = 0.0;
    double Sy = 0.0;
};

struct CalibrationTarget {
    int ModelType = 0;  // 0 when none is known
    int Luminance = 0;  // cd/m2
    std::vector<int> Gammas;  // GammaType codes in the page's order
    std::vector<ColorTemperatureTarget> ColorTemperatures;
    std::vector<UserColorTemperatureTarget> UserColorTemperatures;
};
