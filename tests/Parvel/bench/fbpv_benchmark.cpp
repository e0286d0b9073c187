// Times whole backlight passes (FB_PV, pass 01) of a 3 x 3 wall on a 6000 x 4000 image read from
// a file, once as a synthetic 16-bit image and once as a DNG, against floors measured in the
// same run: a plain pass over the same pixels in memory, a plain read of the image file, and
// LibRaw's own unpack and develop of the DNG. Peak memory per pass is measured in a child
// process that runs one pass. Run by hand: parvel_fbpv_benchmark [repetitions]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <libraw/libraw.h>

#include "Parvel/parvel.h"
#include "platform/raw/ppmrawdecoder.h"
#include "tests/Parvel/dngwriter.h"
#include "tests/Parvel/wallfixture.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

FixtureWall BenchWall()
{
    FixtureWall wall;
    wall.columns = 3;
    wall.rows = 3;
    wall.imageWidth = kWidth;
    wall.imageHeight = kHeight;
    for (int i = 0; i < 9; ++i) {
        FixtureMonitor m;
        m.column = i % 3;
        m.row = i / 3;
        m.left = m.column * (kWidth / 3) + 10;
        m.top = m.row * (kHeight / 3) + 10;
        m.width = kWidth / 3 - 20;
        m.height = kHeight / 3 - 20;
        m.backlight = 50 + i;
        const auto sample = uint16_t(30000 + 1500 * i);
        m.sample = {sample, uint16_t(sample + 500), uint16_t(sample + 1000)};
        wall.monitors.push_back(m);
    }
    return wall;
}

// The wall's pixels with camera noise, so that no pass runs on constant data.
std::vector<uint16_t> NoisyPixels(const FixtureWall& wall)
{
    std::vector<uint16_t> pixels = WallPixels(wall);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-600, 600);
    for (uint16_t& value : pixels) {
        value = uint16_t(std::clamp(int(value) + noise(random), 0, 65535));
    }
    return pixels;
}

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best and median of n runs, in milliseconds.
struct Figure {
    double best = 0;
    double median = 0;
};

Figure Summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// Runs a floor and what is compared with it in turns, so that both meet the same load of a
// shared machine.
std::pair<Figure, Figure> MeasurePair(int n, const std::function<void()>& floor, const std::function<void()>& run)
{
    std::vector<double> floorTimes;
    std::vector<double> runTimes;
    floor();  // warm the page cache and the allocator
    run();
    for (int i = 0; i < n; ++i) {
        floorTimes.push_back(Seconds(floor) * 1000.0);
        runTimes.push_back(Seconds(run) * 1000.0);
    }
    return {Summary(floorTimes), Summary(runTimes)};
}

int g_report = -1;  // the real standard output; the passes' own progress lines go to /dev/null

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (write(g_report, line, std::strlen(line)) < 0) {
        std::abort();
    }
}

int RunPass(const std::string& folder)
{
    const std::string init = folder + "InitializeBR.dat";
    return FB_PV("01", init.c_str(), folder.c_str());
}

// Peak resident memory of a child that runs one pass (or nothing), in MB. A child starts from
// the resident size of its parent at the fork, so this runs while the parent is still small.
double ChildPeakMb(const char* self, const std::string& folder, bool pass)
{
    const char* mode = pass ? "--one-pass" : "--idle";
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, mode, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        return -1;
    }
    return double(usage.ru_maxrss) / 1024.0;
}

void PrepareFolder(const CWorkFolder& folder, const FixtureWall& wall)
{
    std::filesystem::create_directories(folder.File("b_test"));
    folder.WriteInit(wall);
    folder.WriteBefore(wall);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--one-pass") == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) {
            return 1;
        }
        RunPass(argv[2]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) {
        return 0;
    }
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    g_report = dup(STDOUT_FILENO);
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);

    const FixtureWall wall = BenchWall();
    CWorkFolder synthetic;
    PrepareFolder(synthetic, wall);
    const std::string ppm = synthetic.File("b_test/b_test001.nef");
    CWorkFolder dng;
    PrepareFolder(dng, wall);
    const std::string dngPath = dng.File("b_test/b_test001.nef");
    {
        const std::vector<uint16_t> pixels = NoisyPixels(wall);
        std::vector<uint16_t> scene(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            scene[i] = uint16_t(std::lround(LinearFor(pixels[i])));
        }
        if (!WriteSyntheticImage(ppm, kWidth, kHeight, pixels) || !WriteDng(dngPath, kWidth, kHeight, scene)) {
            Report("cannot write the images\n");
            return 1;
        }
    }
    const double idle = ChildPeakMb(argv[0], synthetic.Path(), false);
    const double syntheticPeak = ChildPeakMb(argv[0], synthetic.Path(), true) - idle;
    const double dngPeak = ChildPeakMb(argv[0], dng.Path(), true) - idle;
    const std::vector<uint16_t> pixels = NoisyPixels(wall);

    Report("FB_PV benchmark: 3 x 3 wall, %d x %d image, %d repetitions, %u hardware threads\n", kWidth, kHeight,
           repetitions, std::thread::hardware_concurrency());
    // Every work file is synced to disk; on a disk-backed folder that is a few milliseconds a file.
    struct statfs info {};
    const bool memoryBacked = statfs(synthetic.Path().c_str(), &info) == 0 && info.f_type == 0x01021994;
    Report("work folders under %s (%s; TMPDIR chooses)\n", std::filesystem::temp_directory_path().c_str(),
           memoryBacked ? "tmpfs, syncs cost nothing" : "disk-backed, the passes include their file syncs");

    // Floors.
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels.data());
    const size_t words = pixels.size() * sizeof(uint16_t) / sizeof(uint64_t);
    volatile uint64_t sink = 0;
    auto memoryPass = [&] {
        uint64_t sum = 0;
        for (size_t i = 0; i < words; ++i) {
            uint64_t word;
            std::memcpy(&word, bytes + i * sizeof word, sizeof word);
            sum += word;
        }
        sink = sum;
    };
    std::vector<unsigned char> fileBuffer(pixels.size() * 2 + 64);
    auto fileRead = [&] {
        const int fd = open(ppm.c_str(), O_RDONLY);
        size_t done = 0;
        for (ssize_t got; (got = read(fd, fileBuffer.data() + done, fileBuffer.size() - done)) > 0;) {
            done += size_t(got);
        }
        close(fd);
        sink = done;
    };
    auto librawDevelop = [&] {
        LibRaw raw;
        raw.imgdata.params.output_bps = 16;
        raw.imgdata.params.no_auto_bright = 1;
        raw.imgdata.params.use_camera_wb = 1;
        if (raw.open_file(dngPath.c_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS ||
            raw.dcraw_process() != LIBRAW_SUCCESS) {
            std::abort();
        }
    };
    int syntheticCode = 0;
    auto syntheticRun = [&] { syntheticCode = RunPass(synthetic.Path()); };
    int dngCode = 0;
    auto dngRun = [&] { dngCode = RunPass(dng.Path()); };

    const auto [memoryFloor, syntheticPass] = MeasurePair(repetitions, memoryPass, syntheticRun);
    const Figure fileFloor = MeasurePair(repetitions, fileRead, [] {}).first;
    const auto [librawFloor, dngPass] = MeasurePair(repetitions, librawDevelop, dngRun);

    Report("%-44s %9s %9s\n", "", "best ms", "median ms");
    Report("%-44s %9.1f %9.1f\n", "floor: plain pass over the pixels in memory", memoryFloor.best, memoryFloor.median);
    Report("%-44s %9.1f %9.1f\n", "floor: plain read of the synthetic file", fileFloor.best, fileFloor.median);
    Report("%-44s %9.1f %9.1f\n", "floor: LibRaw unpack + develop of the DNG", librawFloor.best, librawFloor.median);
    Report("%-44s %9.1f %9.1f   (returned %d)\n", "FB_PV on the synthetic image", syntheticPass.best,
           syntheticPass.median, syntheticCode);
    Report("%-44s %9.1f %9.1f   (returned %d)\n", "FB_PV on the DNG", dngPass.best, dngPass.median, dngCode);
    Report("ratio synthetic / memory pass:  %.2f (goal at most 4)\n", syntheticPass.best / memoryFloor.best);
    Report("ratio synthetic / file read:    %.2f\n", syntheticPass.best / fileFloor.best);
    Report("ratio DNG / LibRaw develop:     %.2f (goal at most 1.3)\n", dngPass.best / librawFloor.best);
    Report("peak memory of one pass above an idle process: synthetic %.0f MB, DNG %.0f MB\n", syntheticPeak, dngPeak);
    return 0;
}
