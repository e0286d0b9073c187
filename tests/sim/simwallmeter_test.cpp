// The meter held to a simulated wall reads the display whose pattern came on or changed last, in
// the order the displays received those commands, however many changed between two readings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/simdisplay.h"
#include "sim/simwallmeter.h"

namespace {

// One command to display `index`, as the display's LAN endpoint hands it over.
struct Step {
    // Zero-based position in the wall, not the display ID: index 0 is the display with ID 1.
    size_t index;
    std::string text;
};

// After PTN comes 1 for on and then three four-digit levels, here 1023 each; kGrey carries 0512
// three times, and kOff is a lone 0 without levels.
const std::string kWhite = "$SP:PTN1102310231023";
const std::string kGrey = "$SP:PTN1051205120512";
const std::string kOff = "$SP:PTN0";

class Wall {
public:
    Wall()
    {
        for (int i = 0; i < 3; ++i) {
            SimDisplayConfig config;
            config.displayId = i + 1;
            config.modelType = 4;
            m_displays.push_back(std::make_unique<CSimDisplay>(config));
        }
        // Same order as m_displays, so the index the meter reports can be compared directly with
        // Step::index.
        std::vector<CSimDisplay*> displays;
        for (const auto& display : m_displays)
            displays.push_back(display.get());
        m_meter = std::make_unique<CSimWallMeter>(displays);
    }
    // Returns void because the ASSERT macros need it; a failed one leaves only this function, and
    // the calling test carries on.
    void Send(const Step& step)
    {
        SimTextRequest request;
        ASSERT_TRUE(SimSplitTextCommand(step.text, request)) << step.text;
        const SimResponse response = m_displays.at(step.index)->RespondText(request, true);
        const std::string answer(response.bytes.begin(), response.bytes.end());
        // An accepted set command is echoed whole, so a refused step shows up here and not as a
        // puzzling meter index later.
        ASSERT_EQ(answer, "00" + step.text + "\r");
    }
    CSimWallMeter& Meter() { return *m_meter; }

private:
    // Declared before the meter, which was given raw pointers to these displays, so that the meter
    // is destroyed first.
    std::vector<std::unique_ptr<CSimDisplay>> m_displays;
    std::unique_ptr<CSimWallMeter> m_meter;
};

TEST(SimWallMeterTest, ReadsTheDisplayWhosePatternCameOnOrChangedLast)
{
    struct Case {
        const char* name;
        // The commands between one reading and the next, and the display each reading is of.
        std::vector<std::vector<Step>> intervals;
        std::vector<size_t> measured;
    };
    // In the last case display 0 shows white at both readings, yet the second must give 0:
    // comparing the states at the readings would miss the off and on between them.
    const Case cases[] = {
        {"no pattern yet: the first display", {{}}, {0}},
        {"one pattern on", {{{1, kWhite}}}, {1}},
        {"two on in one interval, the lower index last", {{{2, kWhite}, {1, kWhite}}}, {1}},
        {"two on in one interval, the higher index last", {{{1, kWhite}, {2, kWhite}}}, {2}},
        {"one off and another on in one interval", {{{0, kWhite}}, {{0, kOff}, {1, kWhite}}}, {0, 1}},
        {"one on and another off in one interval", {{{0, kWhite}}, {{1, kWhite}, {0, kOff}}}, {0, 1}},
        {"a pattern turned off leaves the meter where it is", {{{1, kWhite}}, {{1, kOff}}}, {1, 1}},
        {"a colour changed on a display already showing one",
         {{{0, kWhite}, {2, kWhite}}, {{0, kGrey}}},
         {2, 0}},
        {"the same pattern sent again is no change", {{{0, kWhite}, {2, kWhite}}, {{0, kWhite}}}, {2, 2}},
        {"off and on again on a display after others came on",
         {{{0, kWhite}, {1, kWhite}, {2, kWhite}}, {{0, kOff}, {0, kWhite}}},
         {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh wall for each case, so no pattern or meter position carries over.
        Wall wall;
        ASSERT_EQ(c.intervals.size(), c.measured.size());
        for (size_t n = 0; n < c.intervals.size(); ++n) {
            for (const Step& step : c.intervals[n])
                wall.Send(step);
            wall.Meter().Measure();
            EXPECT_EQ(wall.Meter().MeasuredIndex(), c.measured[n]) << "reading " << n;
        }
    }
}

TEST(SimWallMeterTest, FollowsFirstGenerationCalibrationPatternsInOrderWithSecondGeneration)
{
    SimDisplayConfig first;
    first.displayId = 1;
    first.modelType = 1;
    CSimDisplay orvel(first);
    SimDisplayConfig second;
    second.displayId = 2;
    second.modelType = 4;
    CSimDisplay pellar(second);
    // The index follows this list and not the display IDs: pellar (ID 2) is 0 and orvel (ID 1) is
    // 1.
    CSimWallMeter meter({&pellar, &orvel});
    auto patternOn = [&](bool on) {
        orvel.UpdateState([on](SimDisplayState& s) {
            // Builds a one-byte string even for off, where the byte is zero; the pattern bytes
            // stay the same, so only this flag changes between calls.
            s.values["bin:pattern-on"] = std::string(1, on ? '\x01' : '\x00');
            s.values["bin:pattern"] = std::string("\x03\xFF\x03\xFF\x03\xFF", 6);
        });
    };
    patternOn(true);
    meter.Measure();
    EXPECT_EQ(meter.MeasuredIndex(), 1u);
    SimTextRequest request;
    ASSERT_TRUE(SimSplitTextCommand(kWhite, request));
    pellar.RespondText(request, true);
    // The off is the latest change before the reading, but the meter must go to pellar, whose
    // pattern came on.
    patternOn(false);
    meter.Measure();
    EXPECT_EQ(meter.MeasuredIndex(), 0u);
    // Pellar still shows its pattern, so the move back to 1 rests on order alone.
    patternOn(true);
    meter.Measure();
    EXPECT_EQ(meter.MeasuredIndex(), 1u);
}

}  // namespace
