// Whole JPEG decodes through DecodeJpegRgb beside libjpeg's own plain decode of the same file: a
// camera's 6000 x 4000 shot at quality 95, a 16384 x 16384 grey picture, and a 629-byte file whose
// header claims 16384 x 16384 pixels. Each figure gives the time of a decode and, as the counter
// peak_MiB, how far one decode raised the resident memory of a child process above where it began.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/raw/jpegdecoder.h"
#include "tests/platform/jpegcoding.h"

namespace {

// A cheap generator of sensor-like noise: the same picture in every run.
struct Noise {
    uint32_t state = 2463534242u;
    int Next(int amplitude)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % uint32_t(2 * amplitude + 1)) - amplitude;
    }
};

// A camera's shot of a 3 x 3 wall of lit displays: panels of slightly different brightness and
// tint behind dark bezels, the lens's fall-off towards the corners, a soft gradient on each panel
// and the sensor's noise, at quality 95 (about 6.5 MB).
const std::string& CameraShot()
{
    static const std::string jpeg = [] {
        constexpr int kWidth = 6000;
        constexpr int kHeight = 4000;
        Noise noise;
        return EncodeJpegLines(kWidth, kHeight, {.quality = 95}, [&](int y, uint8_t* row) {
            for (int x = 0; x < kWidth; ++x) {
                const double dx = (x - kWidth / 2) / double(kWidth);
                const double dy = (y - kHeight / 2) / double(kHeight);
                const double falloff = 1.0 - 0.6 * (dx * dx + dy * dy);
                const int column = x * 3 / kWidth;
                const int line = y * 3 / kHeight;
                const bool bezel = x % (kWidth / 3) < 40 || x % (kWidth / 3) >= kWidth / 3 - 40 ||
                                   y % (kHeight / 3) < 40 || y % (kHeight / 3) >= kHeight / 3 - 40;
                const int panel = line * 3 + column;
                const double level = bezel ? 18.0 : (170.0 + 6.0 * panel + 20.0 * std::sin(x * 0.002 + y * 0.001));
                for (int ch = 0; ch < 3; ++ch) {
                    const double tint = bezel ? 0.0 : 4.0 * ((panel + ch) % 3 - 1);
                    const int value = int(std::lround((level + tint) * falloff)) + noise.Next(7);
                    row[size_t(x) * 3 + size_t(ch)] = uint8_t(std::clamp(value, 0, 255));
                }
            }
        });
    }();
    return jpeg;
}

// A 16384 x 16384 grey picture of soft gradients with a little noise (about 4 MB).
const std::string& GreyPicture()
{
    static const std::string jpeg = [] {
        constexpr int kSide = 16384;
        Noise noise;
        return EncodeJpegLines(kSide, kSide, {.quality = 75, .grey = true}, [&](int y, uint8_t* row) {
            for (int x = 0; x < kSide; ++x) {
                const double level = 128.0 + 60.0 * std::sin(x * 0.0007) * std::cos(y * 0.0005);
                const int value = int(level) + (x % 16 == 0 ? noise.Next(2) : 0);
                row[x] = uint8_t(std::clamp(value, 0, 255));
            }
        });
    }();
    return jpeg;
}

// A flat 16 x 16 picture whose header says it is 16384 x 16384 pixels: 629 bytes.
const std::string& HugeClaim()
{
    static const std::string jpeg = [] {
        std::string small = EncodeJpegLines(16, 16, {}, [](int, uint8_t* row) { std::memset(row, 128, 16 * 3); });
        const size_t frame = small.find("\xFF\xC0");
        if (frame == std::string::npos) {
            return std::string();
        }
        small[frame + 5] = char(0x40);
        small[frame + 6] = char(0x00);
        small[frame + 7] = char(0x40);
        small[frame + 8] = char(0x00);
        return small;
    }();
    return jpeg;
}

bool PlainDecode(const std::string& jpeg)
{
    const std::vector<uint8_t> rgb = DecodeJpegWithLibjpeg(jpeg);
    benchmark::DoNotOptimize(rgb.data());
    return true;
}

bool OurDecode(const std::string& jpeg)
{
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    const bool decoded =
        DecodeJpegRgb(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), rgb, width, height);
    benchmark::DoNotOptimize(rgb.data());
    return decoded;
}

long StatusKiB(const char* key)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long value = -1;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, key, length) == 0) {
            value = std::atol(line + length);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// Runs one decode in a child process and returns how far it raised the child's peak resident
// memory (VmHWM, reset to the resident memory before the decode), in MiB; -1 when not measured.
double PeakGrowthMiB(bool (*decode)(const std::string&), const std::string& jpeg)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        double growth = -1;
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0 && write(clear, "5", 1) == 1) {
            const long before = StatusKiB("VmRSS:");
            decode(jpeg);
            const long peak = StatusKiB("VmHWM:");
            if (before >= 0 && peak >= 0) {
                growth = double(peak - before) / 1024.0;
            }
        }
        if (write(pipeEnds[1], &growth, sizeof growth) != sizeof growth) {
            _exit(1);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    double growth = -1;
    if (child < 0 || read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) {
        growth = -1;
    }
    close(pipeEnds[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return growth;
}

void Decode(benchmark::State& state, const std::string& (*file)(), bool (*decode)(const std::string&), bool whole)
{
    const std::string& jpeg = file();
    if (jpeg.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    for (auto _ : state) {
        if (decode(jpeg) != whole && decode != PlainDecode) {
            state.SkipWithError(whole ? "refused a whole picture" : "decoded a cut picture");
            return;
        }
    }
    state.counters["peak_MiB"] = PeakGrowthMiB(decode, jpeg);
    state.counters["file_bytes"] = double(jpeg.size());
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    struct File {
        const char* name;
        const std::string& (*make)();
        bool whole;
    };
    for (const File& file : {File{"camera_6000x4000_q95", &CameraShot, true},
                             File{"grey_16384x16384", &GreyPicture, true},
                             File{"claims_16384x16384_629_bytes", &HugeClaim, false}}) {
        benchmark::RegisterBenchmark((std::string("ours/") + file.name).c_str(), Decode, file.make, &OurDecode,
                                     file.whole)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("libjpeg/") + file.name).c_str(), Decode, file.make,
                                     &PlainDecode, file.whole)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
