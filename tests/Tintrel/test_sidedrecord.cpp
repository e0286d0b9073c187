// The measure-only pass on displays whose sides differ (tests/Parvel/sidedfixture.h): each of the
// record's five arrays holds its own side of its own display.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tintrel/tintrel.h"
#include "platform/raw/ppmrawdecoder.h"
#include "tests/Parvel/sidedfixture.h"

// The offsets 0, 1200 and 2400 set the displays apart, so figures stored under the wrong display
// show up as well as figures from the wrong side.
TEST(TintrelSidedRecord, MeasureOnlyFillsEachArrayFromItsOwnSide)
{
    std::string work = (std::filesystem::temp_directory_path() / "tintrelsidedXXXXXX").string();
    ASSERT_NE(mkdtemp(work.data()), nullptr);
    work += "/";
    // Three 40 x 30 displays in a row, each with all four neighbour flags, strip fraction 0.1.
    const std::vector<sided::Place> places = {{5, 6, 40, 30, 0}, {55, 6, 40, 30, 1200}, {105, 6, 40, 30, 2400}};
    // The last display covers columns 105 to 144 and rows 6 to 35, so all three fit in the 150 x
    // 40 image.
    ASSERT_TRUE(WriteSyntheticImage(work + "wall.ppm", 150, 40, sided::Image(150, 40, places)));
    std::ostringstream param;
    // Values are told apart by position alone: nine lines for the run, starting with the image
    // path, then thirteen for each display, 48 in all.
    param << work << "wall.ppm\n3\n3\n1\n0.5\n1.0\n0.1\n1\n0\n";
    for (size_t i = 0; i < places.size(); ++i) {
        param << i << "\n0\n" << places[i].left << "\n" << places[i].top << "\n40\n30\n"
              << "1000\n1000\n1000\n256\n256\n256\n15\n";
    }
    // The unnamed stream closes here, so the file is complete before Tintrel runs.
    std::ofstream(work + "ParamW01.dat", std::ios::binary) << param.str();

    ColorRunParams record;
    // Clears the result arrays and the matrix, of which only the diagonal is set below.
    std::memset(&record, 0, sizeof record);
    record.mode = 0;
    std::strcpy(record.runId, "W01");
    std::strcpy(record.workFolder, work.c_str());
    // With an identity matrix and a gamma of 1.0 the colours pass unchanged, so the results can be
    // compared directly with means taken from the fixture's pixels.
    for (int i = 0; i < 3; ++i) {
        record.matrix[i][i] = 1.0;
    }
    record.gamma = 1.0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = Tintrel(&record);
    // Both captures end before the code is checked, because a failing ASSERT leaves the test at
    // once and would keep the output captured.
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);

    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        const sided::Place& p = places[i];
        const struct {
            const double* actual;
            std::vector<sided::Rect> rects;
            const char* name;
        } arrays[] = {
            {record.right[i], {sided::kRight40x30}, "right"},
            {record.left[i], {sided::kLeft40x30}, "left"},
            {record.upper[i], {sided::kUpper40x30}, "upper"},
            {record.lower[i], {sided::kLower40x30}, "lower"},
            {record.average[i],
             {sided::kLeft40x30, sided::kRight40x30, sided::kUpper40x30, sided::kLower40x30},
             "average"},
        };
        for (const auto& a : arrays) {
            const auto expected = sided::Over(p, a.rects).Mean();
            for (size_t ch = 0; ch < 3; ++ch) {
                // The record holds 16-bit sample means divided by 256, so a mean of 12800 is
                // expected as 50.
                EXPECT_NEAR(a.actual[ch], expected[ch] / 256.0, 1e-9) << a.name << " channel " << ch;
            }
        }
    }
    std::filesystem::remove_all(work);
}
