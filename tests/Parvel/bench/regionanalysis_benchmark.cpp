// Region analysis of one 6000 x 4000 wall image (3 x 3 monitors, gamma 0.35 as a backlight pass
// uses) on its worker thread, beside one plain pass over the same pixels: the memory-bound floor.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

#include "Parvel/analysis/wallmeasurement.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Built on the first call and kept, 72 million samples or 144 MB. The fixed seed gives the same
// pixels in every run.
const std::vector<uint16_t>& Image()
{
    static const std::vector<uint16_t> pixels = [] {
        std::vector<uint16_t> image(size_t(kWidth) * kHeight * 3);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-600, 600);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // 4000 / 3 is 1333, so the last image row, 3999, counts as a fourth row of
                // monitors. It lies below all the measured rectangles, and even there the largest
                // sample is 48100, so nothing needs clamping.
                const int monitor = (y / (kHeight / 3)) * 3 + x / (kWidth / 3);
                for (int ch = 0; ch < 3; ++ch) {
                    image[(size_t(y) * kWidth + x) * 3 + size_t(ch)] =
                        uint16_t(30000 + 1500 * monitor + 500 * ch + noise(random));
                }
            }
        }
        return image;
    }();
    return pixels;
}

// Serves the image from memory, so that the timing contains the analysis and a copy but no file
// access or decoding.
class CMemoryDecoder final : public IRawDecoder {
public:
    bool Open(const std::string&) override { return true; }
    void Close() override {}
    bool GetImageSize(int& width, int& height) override
    {
        width = kWidth;
        height = kHeight;
        return true;
    }
    bool ReadRect(int left, int top, int right, int bottom, uint16_t* dst, size_t dstSamples) override
    {
        const size_t row = size_t(right - left) * 3;
        // right and bottom are exclusive, and dstSamples counts 16-bit samples, not bytes.
        if (!IsRectInside(left, top, right, bottom, kWidth, kHeight) || dstSamples < row * size_t(bottom - top)) {
            return false;
        }
        for (int y = top; y < bottom; ++y) {
            // Rows are packed without gaps in dst: a rectangle 1980 pixels wide takes 5940 samples
            // a row.
            std::memcpy(dst + size_t(y - top) * row, Image().data() + (size_t(y) * kWidth + size_t(left)) * 3,
                        row * sizeof(uint16_t));
        }
        return true;
    }
    int GetEmbeddedCount() override { return 0; }
    bool GetEmbeddedSize(int, int&, int&) override { return false; }
    bool ReadEmbeddedRect(int, int, int, int, int, uint8_t*, size_t) override { return false; }
};

// Nine monitors, each inset by 10 pixels on every side: the middle column starts at 2010 and ends
// at 3990.
WallGeometry Wall()
{
    WallGeometry wall;
    wall.imagePath = "memory";
    wall.count = 9;
    wall.columns = 3;
    wall.rows = 3;
    wall.stripFraction = 0.1;
    for (int i = 0; i < 9; ++i) {
        MonitorRect& rect = wall.rects[i];
        rect.column = i % 3;
        rect.row = i / 3;
        rect.left = rect.column * (kWidth / 3) + 10;
        rect.top = rect.row * (kHeight / 3) + 10;
        rect.width = kWidth / 3 - 20;
        rect.height = kHeight / 3 - 20;
        // A side is flagged only where another monitor adjoins it, so the centre one has four
        // flags and a corner two.
        rect.flags = (rect.row > 0 ? kNeighbourAbove : 0) | (rect.row < 2 ? kNeighbourBelow : 0) |
                     (rect.column > 0 ? kNeighbourLeft : 0) | (rect.column < 2 ? kNeighbourRight : 0);
    }
    return wall;
}

void RegionAnalysis(benchmark::State& state)
{
    const WallGeometry wall = Wall();
    // Builds the image before the loop; otherwise the first iteration would be charged for it.
    Image();
    const RawDecoderFactory factory = [](const std::string&) { return std::make_unique<CMemoryDecoder>(); };
    for (auto _ : state) {
        // A new result for each iteration, so no run starts from the values of the one before. Its
        // allocation is part of the measured time.
        auto measurement = std::make_unique<WallMeasurement>();
        const int code = MeasureWall(wall, 0.35, 1, 4005, *measurement, factory);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(measurement->peakLevel);
    }
    // The same byte count as in PlainPass, which makes the two rates directly comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Image().size() * sizeof(uint16_t)));
}

void PlainPass(benchmark::State& state)
{
    const std::vector<uint16_t>& image = Image();
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    // 144,000,000 bytes divide evenly into 18,000,000 words, so no tail is left over.
    const size_t words = image.size() * sizeof(uint16_t) / sizeof(uint64_t);
    for (auto _ : state) {
        // Eight bytes a load: as close to the memory's own speed as a plain loop gets.
        uint64_t sum = 0;
        for (size_t i = 0; i < words; ++i) {
            uint64_t word;
            // memcpy reads the samples as a wider type without breaking the aliasing rules.
            std::memcpy(&word, bytes + i * sizeof word, sizeof word);
            sum += word;
        }
        // Without a use of the sum the compiler could drop the whole loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size() * sizeof(uint16_t)));
}

}  // namespace

// The analysis runs on a worker thread, so the CPU time of the calling thread would miss most of
// it; wall time counts.
BENCHMARK(RegionAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainPass)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The workers' progress lines would bury the table.
    if (!std::freopen("/dev/null", "w", stdout)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    // Standard output has been sent to /dev/null by now, so the table has to go to standard error.
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
