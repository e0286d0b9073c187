// Calibration targets by colour temperature and the CCT/Duv conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/appglobals.h"
#include "model/calibrationtargets.h"

namespace {

// Each case checks three results of one call: the returned line index, the temperature and the
// signed distance from the Planckian locus. The two points lie on either side of the locus, so the
// sign is checked as well: 0.0032 for the first, -0.0054 for the second.
TEST(CalibrationTargetsTest, ComputesCctAndDuvByRobertson)
{
    struct Case {
        double x, y;
        int index;
        double cct, duv;
    };
    const Case cases[] = {
        {0.3127, 0.3290, 16, 6505.6, 0.0032},
        {0.3, 0.3, 13, 7741.0, -0.0054},
    };
    for (const Case& c : cases) {
        double cct = 0.0, duv = 0.0;
        EXPECT_EQ(ComputeCctAndDuv(c.x, c.y, &cct, &duv), c.index) << c.x;
        EXPECT_NEAR(cct, c.cct, 1.0) << c.x;
        EXPECT_NEAR(duv, c.duv, 0.0001) << c.x;
    }
    double cct = 0.0;
    // The distance may be left out with a null pointer, and the temperature is still written.
    ComputeCctAndDuv(0.2831, 0.2971, &cct, nullptr);
    EXPECT_NEAR(cct, 9305.7, 0.5);
}

TEST(CalibrationTargetsTest, ChromaticityOutsideTheLinesHasNoTemperature)
{
    for (auto [x, y] : {std::pair{0.2, 0.2}, {0.6, 0.35}, {0.3, -0.25}, {0.7, 0.5}, {std::nan(""), 0.3}}) {
        // Starting from 5.0 shows that a refused point overwrites both outputs with -1 instead of
        // leaving them alone. The NaN case must be refused too, although every ordered comparison
        // with NaN is false.
        double cct = 5.0, duv = 5.0;
        EXPECT_EQ(ComputeCctAndDuv(x, y, &cct, &duv), 0) << x;
        EXPECT_EQ(cct, -1.0);
        EXPECT_EQ(duv, -1.0);
    }
    EXPECT_EQ(ComputeCctAndDuv(0.3127, 0.3290, nullptr, nullptr), 16);
}

TEST(CalibrationTargetsTest, PointBetweenTheFirstTwoLinesHasTemperatureButNoDuv)
{
    // On the Planckian point at 5 mired, halfway between lines 0 and 1: about 200000 K.
    const double u = (IsotemperatureLineTable[0].u + IsotemperatureLineTable[1].u) / 2;
    const double v = (IsotemperatureLineTable[0].v + IsotemperatureLineTable[1].v) / 2;
    // Turns CIE 1960 u, v back into x, y, the form the function takes. For example u 0.1978, v
    // 0.3122 gives a divisor of 1.898 and so x 0.3127, y 0.3290.
    const double x = 3 * u / (2 * u - 8 * v + 4);
    const double y = 2 * v / (2 * u - 8 * v + 4);
    double cct = 0.0, duv = 0.0;
    EXPECT_EQ(ComputeCctAndDuv(x, y, &cct, &duv), 1);
    EXPECT_GT(cct, 100000.0);
    // A nonzero index does not promise a distance: here index and temperature are valid while Duv
    // stays at -1.
    EXPECT_EQ(duv, -1.0);
}

TEST(CalibrationTargetsTest, TargetsFollowTheGeneration)
{
    {
        ScopedModelType model(21);
        double x = -1.0, y = -1.0;
        GetTargetX(262, &x);
        EXPECT_EQ(x, 0.2751);
        x = -1.0;
        GetTargetX(265, &x);
        EXPECT_EQ(x, 0.2751);
        x = -1.0;
        // Neither code has a target under type 21, so both calls must leave the -1 in place.
        GetTargetX(263, &x);
        GetTargetX(6, &x);
        EXPECT_EQ(x, -1.0);
        GetTargetY(256, &y);
        EXPECT_EQ(y, 0.399);
    }
    {
        ScopedModelType model(2);
        double x = -1.0;
        GetTargetX(1, &x);
        // The comparison is exact, and 0.4362f widened to double differs from the double 0.4362,
        // so the cast is needed.
        EXPECT_EQ(x, static_cast<double>(0.4362f));
        GetTargetX(256, &x);
        EXPECT_EQ(x, static_cast<double>(0.4362f));
    }
}

TEST(CalibrationTargetsTest, AcceptedWindows)
{
    ScopedModelType model(21);
    double from = -1.0, to = -1.0;
    const int warm = 256;
    GetAcceptedXRange(&warm, &from, &to);
    EXPECT_EQ(from, 0.396);
    EXPECT_EQ(to, 0.4513);
    const int cool = 261;
    GetAcceptedYRange(&cool, &from, &to);
    EXPECT_EQ(from, 0.2701);
    EXPECT_EQ(to, 0.3241);
    // The user presets have no window; a null code writes nothing.
    from = to = -1.0;
    const int user = 264;
    GetAcceptedXRange(&user, &from, &to);
    GetAcceptedXRange(nullptr, &from, &to);
    EXPECT_EQ(from, -1.0);
    EXPECT_EQ(to, -1.0);
}

TEST(CalibrationTargetsTest, LuminanceRangeByModelType)
{
    struct Case {
        int type;
        double maximum;  // -1: untouched
    };
    const Case cases[] = {{1, 500}, {3, 800}, {20, 560}, {14, 350}, {17, 430}, {21, 700},
                          {23, -1}, {27, -1}, {33, -1}, {0, -1}, {32, 350}};
    for (const Case& c : cases) {
        ScopedModelType model(c.type);
        double minimum = -1.0, maximum = -1.0;
        GetLuminanceRange(&minimum, &maximum);
        EXPECT_EQ(maximum, c.maximum) << c.type;
        // Both ends are written or neither is: type 21 gives 0 and 700, type 23 leaves both at -1.
        EXPECT_EQ(minimum, c.maximum < 0 ? -1.0 : 0.0) << c.type;
    }
}

TEST(CalibrationTargetsTest, OfferedColourTemperaturesHighestFirst)
{
    // The 99 shows that codes are appended after what the vector already holds, which is why it is
    // cleared before the second call.
    std::vector<int> codes{99};
    {
        ScopedModelType model(1);
        GetOfferedColorTemperatures(codes);
    }
    EXPECT_EQ(codes, (std::vector<int>{99, 7, 6, 5, 4, 3, 2, 1}));
    codes.clear();
    ScopedModelType model(30);
    GetOfferedColorTemperatures(codes);
    EXPECT_EQ(codes, (std::vector<int>{262, 261, 260, 259, 258, 257, 256}));
}

}  // namespace
