#pragma once
// Calibration targets by colour temperature for the current generation (IsSecondGenerationModel
// selects codes 256-262, otherwise codes 1-7), the luminance range of the current model type,
// and the conversion of a chromaticity into correlated colour temperature and Duv.
// A code that the generation's table does not hold leaves the outputs untouched.

#include <vector>

// Second-generation colour-temperature codes used by the calibration.
inline constexpr int kColorTemperature3200K = 256;
inline constexpr int kColorTemperature10700K = 262;
inline constexpr int kColorTemperatureNative = 263;
inline constexpr int kColorTemperatureUser1 = 264;
inline constexpr int kColorTemperatureUser2 = 265;

void GetTargetX(int code, double* x);
void GetTargetY(int code, double* y);
void GetAcceptedXRange(const int* code, double* from, double* to);
void GetAcceptedYRange(const int* code, double* from, double* to);
// Target luminance range of the current ModelType in cd/m2 (minimum always 0).
void GetLuminanceRange(double* minimum, double* maximum);
// Appends the seven codes of the current generation, highest temperature first.
void GetOfferedColorTemperatures(std::vector<int>& codes);

// One line of constant correlated colour temperature in CIE 1960 (u, v): it passes through the
// Planckian point (u, v) with du/dv = t.
struct IsotemperatureLine {
    double u;
    double v;
    double t;
};
inline constexpr int kIsotemperatureLineCount = 65;  // 0 to 640 mired in steps of 10
extern const IsotemperatureLine IsotemperatureLineTable[kIsotemperatureLineCount];

// Robertson's method: writes cct (K) and duv of a CIE 1931 chromaticity (either pointer may be
// null) and returns the table index found; -1, -1 and 0 when the point lies outside the table or
// is no chromaticity at all (x < 0, y <= 0, x + y > 1, NaN).
int ComputeCctAndDuv(double x, double y, double* cct, double* duv);
