/*
 * Supplies the goals of a calibration and judges a measured white point. Target lookups take a
 * colour code, search the table of the current generation and copy out a chromaticity or the
 * window around it; a miss returns without writing, so callers should preset their outputs. The
 * luminance range depends on the model type instead. Independent of both, ComputeCctAndDuv turns a
 * chromaticity into temperature and duv by walking IsotemperatureLineTable, whose order and
 * spacing the arithmetic relies on.
 */
#include "model/calibrationtargets.h"

#include <cmath>

#include "app/appglobals.h"
#include "app/modelcatalog.h"

namespace {

// A target white point with the window accepted around it. When hasWindow is false the four bounds
// are mere fillers and must not be read; FindWindow sees to that.
struct TargetRow {
    int code;
    double x;
    double y;
    double xFrom;
    double xTo;
    double yFrom;
    double yTo;
    bool hasWindow;
};

// Codes 264 and 265 carry a target but no window, and 263 has no row, so its lookup fails. The
// windows reach 0.027 to either side of the target, as 0.3823 gives 0.3553 to 0.4093 for code 257;
// code 256 reaches a little further upwards.
constexpr TargetRow kSecondGenerationTargets[] = {
    {256, 0.423, 0.399, 0.396, 0.4513, 0.372, 0.4296, true},
    {257, 0.3823, 0.3838, 0.3553, 0.4093, 0.3568, 0.4108, true},
    {258, 0.3457, 0.3587, 0.3187, 0.3727, 0.3317, 0.3857, true},
    {259, 0.3128, 0.3292, 0.2858, 0.3398, 0.3022, 0.3562, true},
    {260, 0.2991, 0.315, 0.2721, 0.3261, 0.288, 0.342, true},
    {261, 0.2831, 0.2971, 0.2561, 0.3101, 0.2701, 0.3241, true},
    {262, 0.2751, 0.2875, 0.2481, 0.3021, 0.2605, 0.3145, true},
    {264, 0.2751, 0.2875, 0, 0, 0, 0, false},
    {265, 0.2751, 0.2875, 0, 0, 0, 0, false},
};

// The first generation's targets are single-precision constants.
constexpr TargetRow kFirstGenerationTargets[] = {
    {1, 0.4362f, 0.4061f, 0.4092, 0.4632, 0.3791, 0.4331, true},
    {2, 0.3823f, 0.3838f, 0.3553, 0.4093, 0.3568, 0.4108, true},
    {3, 0.3457f, 0.3587f, 0.3187, 0.3727, 0.3317, 0.3857, true},
    {4, 0.3128f, 0.3292f, 0.2858, 0.3398, 0.3022, 0.3562, true},
    {5, 0.2991f, 0.315f, 0.2721, 0.3261, 0.288, 0.342, true},
    {6, 0.2831f, 0.2971f, 0.2561, 0.3101, 0.2701, 0.3241, true},
    {7, 0.2788f, 0.292f, 0.2518, 0.3058, 0.265, 0.319, true},
};

// The generation is asked on each lookup, so a code of the other generation finds nothing: 259
// yields null on a first-generation model.
const TargetRow* FindTarget(int code)
{
    if (IsSecondGenerationModel()) {
        for (const TargetRow& row : kSecondGenerationTargets)
            if (row.code == code)
                return &row;
    } else {
        for (const TargetRow& row : kFirstGenerationTargets)
            if (row.code == code)
                return &row;
    }
    return nullptr;
}

const TargetRow* FindWindow(const int* code)
{
    if (!code)
        return nullptr;
    const TargetRow* row = FindTarget(*code);
    return row && row->hasWindow ? row : nullptr;
}

}  // namespace

void GetTargetX(int code, double* x)
{
    const TargetRow* row = FindTarget(code);
    if (row && x)
        *x = row->x;
}

void GetTargetY(int code, double* y)
{
    const TargetRow* row = FindTarget(code);
    if (row && y)
        *y = row->y;
}

void GetAcceptedXRange(const int* code, double* from, double* to)
{
    const TargetRow* row = FindWindow(code);
    if (!row)
        return;
    if (from)
        *from = row->xFrom;
    if (to)
        *to = row->xTo;
}

void GetAcceptedYRange(const int* code, double* from, double* to)
{
    const TargetRow* row = FindWindow(code);
    if (!row)
        return;
    if (from)
        *from = row->yFrom;
    if (to)
        *to = row->yTo;
}

void GetLuminanceRange(double* minimum, double* maximum)
{
    double top = 0.0;
    switch (ModelType.load()) {
    case 1:
    case 2:
        top = 500;
        break;
    case 3:
        top = 800;
        break;
    case 8:
    case 20:
        top = 560;
        break;
    case 14:
    case 16:
    case 18:
    case 19:
    case 32:
        top = 350;
        break;
    case 15:
    case 17:
        top = 430;
        break;
    // These types return before the outputs are written, as do types outside 1 to 32, so the
    // caller's old values remain.
    case 23:
    case 24:
    case 26:
    case 27:
        return;
    default:
        if (ModelType.load() < 1 || ModelType.load() > 32)
            return;
        top = 700;
        break;
    }
    if (minimum)
        *minimum = 0.0;
    if (maximum)
        *maximum = top;
}

void GetOfferedColorTemperatures(std::vector<int>& codes)
{
    const int first = IsSecondGenerationModel() ? 256 : 1;
    // Counts down from first + 6, so 262 to 256 or 7 to 1; codes 264 and 265 have targets but are
    // not offered.
    for (int code = first + 6; code >= first; --code)
        codes.push_back(code);
}

// The index is the temperature: entry i stands for 10 * i mired, so entry 20 is 200 mired or 5000
// K. Rows must keep this order and spacing, because ComputeCctAndDuv derives the temperature from
// the index.
const IsotemperatureLine IsotemperatureLineTable[kIsotemperatureLineCount] = {
    {0.180046, 0.263577, -4.09562},  {0.180638, 0.265948, -3.9133},   {0.181309, 0.268506, -3.71055},
    {0.182067, 0.271236, -3.49513},  {0.182919, 0.274118, -3.2742},   {0.183872, 0.277131, -3.05386},
    {0.184932, 0.280251, -2.8389},   {0.186103, 0.283452, -2.63279},  {0.187389, 0.286709, -2.43778},
    {0.188792, 0.289997, -2.25517},  {0.190312, 0.293293, -2.08544},  {0.191949, 0.296575, -1.92856},
    {0.193701, 0.299825, -1.78409},  {0.195566, 0.303025, -1.65136},  {0.19754, 0.306162, -1.52956},
    {0.199619, 0.309223, -1.41784},  {0.201799, 0.312199, -1.31534},  {0.204074, 0.315083, -1.22121},
    {0.20644, 0.317868, -1.13468},   {0.208891, 0.32055, -1.05503},   {0.211423, 0.323126, -0.981592},
    {0.21403, 0.325595, -0.913771},  {0.216706, 0.327956, -0.851035}, {0.219449, 0.330208, -0.792904},
    {0.222251, 0.332354, -0.738952}, {0.22511, 0.334393, -0.688801},  {0.22802, 0.336329, -0.642113},
    {0.230978, 0.338163, -0.598586}, {0.233979, 0.339897, -0.557953}, {0.23702, 0.341536, -0.519975},
    {0.240097, 0.34308, -0.484439},  {0.243206, 0.344534, -0.451151}, {0.246345, 0.345901, -0.419941},
    {0.249511, 0.347183, -0.390652}, {0.252699, 0.348384, -0.363145}, {0.255909, 0.349508, -0.337292},
    {0.259136, 0.350557, -0.312978}, {0.262379, 0.351534, -0.290097}, {0.265635, 0.352443, -0.268554},
    {0.268902, 0.353287, -0.248261}, {0.272179, 0.354069, -0.229137}, {0.275462, 0.354791, -0.211108},
    {0.27875, 0.355457, -0.194104},  {0.282042, 0.35607, -0.178063},  {0.285335, 0.356631, -0.162926},
    {0.288629, 0.357144, -0.148638}, {0.291922, 0.357611, -0.135149}, {0.295211, 0.358034, -0.122412},
    {0.298497, 0.358417, -0.110382}, {0.301778, 0.35876, -0.099019},  {0.305053, 0.359066, -0.088284},
    {0.30832, 0.359338, -0.078141},  {0.311579, 0.359577, -0.068557}, {0.314829, 0.359785, -0.059499},
    {0.318068, 0.359964, -0.050939}, {0.321297, 0.360115, -0.042848}, {0.324514, 0.36024, -0.0352},
    {0.327718, 0.360342, -0.02797},  {0.330909, 0.36042, -0.021135},  {0.334087, 0.360477, -0.014673},
    {0.337259, 0.360513, -0.008564}, {0.340397, 0.360531, -0.002787}, {0.34353, 0.360531, 0.002674},
    {0.346646, 0.360515, 0.007839},  {0.349746, 0.360483, 0.012722},
};

int ComputeCctAndDuv(double x, double y, double* cct, double* duv)
{
    auto give = [&](double c, double d) {
        if (cct)
            *cct = c;
        if (duv)
            *duv = d;
    };
    // Only a real chromaticity has a temperature; anything else would land on some line by chance.
    if (!(x >= 0.0 && y > 0.0 && x + y <= 1.0)) {
        give(-1.0, -1.0);
        return 0;
    }
    // The CIE 1960 formulas u = 4x / (12y - 2x + 3) and v = 6y / (12y - 2x + 3), halved above and
    // below. The check above keeps the denominator over 0.5.
    const double denominator = 6.0 * y + 1.5 - x;
    const double u = 2.0 * x / denominator;
    const double v = 3.0 * y / denominator;
    if (!std::isfinite(u) || !std::isfinite(v)) {
        give(-1.0, -1.0);
        return 0;
    }

    int found = -1;
    for (int i = 0; i < kIsotemperatureLineCount; ++i) {
        const IsotemperatureLine& line = IsotemperatureLineTable[i];
        // The u coordinate of the foot of the perpendicular from the point to this line. A foot to
        // the right of the point means the line has been passed, so the first such line and its
        // predecessor enclose the point.
        const double foot = (line.t * line.t * u + line.u + line.t * (v - line.v)) / (1.0 + line.t * line.t);
        if (foot > u) {
            found = i;
            break;
        }
    }
    // Index 0 puts the point left of the first line, -1 beyond the last; neither leaves two lines
    // to interpolate between.
    if (found <= 0) {
        give(-1.0, -1.0);
        return 0;
    }

    auto distance = [&](int j) {
        const IsotemperatureLine& line = IsotemperatureLineTable[j];
        return std::fabs((u - line.u) - line.t * (v - line.v)) / std::sqrt(1.0 + line.t * line.t);
    };
    const double before = distance(found - 1);
    const double after = distance(found);
    const double f = before / (before + after);
    // Interpolates in mired, then converts to kelvin: found 16 with f 0.5 gives 155 mired, about
    // 6452 K.
    const double temperature = 1000000.0 / (10.0 * (found - 1 + f));
    // The curve below needs the line at found - 2, which does not exist here, so duv is -1 while
    // the temperature is still reported.
    if (found == 1) {
        give(temperature, -1.0);
        return found;
    }

    const IsotemperatureLine& a = IsotemperatureLineTable[found - 2];
    const IsotemperatureLine& b = IsotemperatureLineTable[found - 1];
    const IsotemperatureLine& c = IsotemperatureLineTable[found];
    // A parabola through the locus points a, b and c, reached at f = -1, 0 and 1, follows the bend
    // of the locus between b and c.
    const double uc = b.u + f * (c.u - a.u) / 2.0 + f * f * ((c.u + a.u) / 2.0 - b.u);
    const double vc = b.v + f * (c.v - a.v) / 2.0 + f * f * ((c.v + a.v) / 2.0 - b.v);
    double d = std::sqrt((u - uc) * (u - uc) + (v - vc) * (v - vc));
    // Points below the locus, with the smaller v, get a negative duv.
    if (vc > v)
        d = -d;
    give(temperature, d);
    return found;
}
