// The whole adjustment for real: a 2 x 2 wall of simulated displays on loopback, the camera-control
// library with its simulated camera photographing a scene whose light follows the displays, and
// the real correction libraries.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/autoadjustment.h"
#include "sim/camera/simcameracontrol.h"
#include "sim/simwallscene.h"
#include "tests/Parvel/dngwriter.h"
#include "tests/model/autoadjust/adjustwall.h"

// The camera-control library takes its time from the host that offers this function.
extern "C" __attribute__((visibility("default"))) IClock* DovetalHostClock()
{
    return &GetClock();
}

namespace {

// Holds the simulated camera module the library loads, for its control.
class SimCamera {
public:
    SimCamera() : m_handle(dlopen((GetProgramFolder() + "NkCam/D5300/Type0011.md3").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle != nullptr) {
            const auto control = reinterpret_cast<SimCameraControlFunction>(dlsym(m_handle, kSimCameraControlSymbol));
            m_control = control != nullptr ? control() : nullptr;
        }
        if (m_control != nullptr)
            m_control->Reset();
    }
    ~SimCamera()
    {
        if (m_control != nullptr) {
            m_control->SetRenderer(nullptr);
            m_control->SetMeter(nullptr);
        }
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    SimCamera(const SimCamera&) = delete;
    SimCamera& operator=(const SimCamera&) = delete;
    ISimCameraControl* operator->() { return m_control; }
    bool IsOpen() const { return m_control != nullptr; }

private:
    void* m_handle = nullptr;
    ISimCameraControl* m_control = nullptr;
};

// Records what the run posts and answers every question with Retry, so that a question shows as
// a report rather than a run that waits for ever.
struct RetrySink : IMessageSink {
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        posted.push_back({message, wParam, lParam});
        if (message == WM_AUTOADJUST_STATUS && wParam == 2 && adjustment != nullptr)
            adjustment->SetUserReply(1);
        // What the program's progress window does with the PC screens, as far as the camera sees.
        if (scene != nullptr && (message == WM_AUTOADJUST_PC_WHITE || message == WM_AUTOADJUST_PC_CLOSE))
            scene->SetPcWhite(message == WM_AUTOADJUST_PC_WHITE);
    }
    std::vector<RecordingSink::Posted> posted;
    CAutoAdjustment* adjustment = nullptr;
    CSimWallScene* scene = nullptr;
};

double Luminance(const std::array<double, 3>& light)
{
    return 0.299 * light[0] + 0.587 * light[1] + 0.114 * light[2];
}

// What the simulated camera stores as a raw file: the synthetic image in the tone curve the
// analysis undoes, or a real camera's raw file (a linear Bayer mosaic in a DNG) that LibRaw
// develops, bare or carrying a full-size JPEG preview as cameras do: the scene in the sRGB curve,
// or in a picture style's contrast curve. DngCut is a DNG whose mosaic is cut off.
enum class RawFiles { Synthetic, Dng, DngWithSrgbPreview, DngWithContrastPreview, DngCut };

// A camera's 8-bit preview of the linear light.
std::vector<uint8_t> CameraPreview(const std::vector<uint16_t>& linear, bool contrast)
{
    std::vector<uint8_t> rgb(linear.size());
    for (size_t i = 0; i < linear.size(); ++i) {
        const double light = linear[i] / 65535.0;
        double encoded = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1.0 / 2.4) - 0.055;
        if (contrast)
            encoded = std::clamp(0.5 + 1.35 * (encoded - 0.5), 0.0, 1.0);
        rgb[i] = uint8_t(std::lround(255.0 * encoded));
    }
    return rgb;
}

// The scene's picture of the shot as a DNG of the linear light, written through a file beside the
// wall's work folder; empty when it cannot be written.
std::vector<uint8_t> RenderDng(const CSimWallScene& scene, const SimCameraShot& shot, int width, int height,
                               const std::string& path, RawFiles kind)
{
    std::vector<uint16_t> samples = scene.RenderSamples(CSimWallScene::Exposure(shot));
    for (uint16_t& sample : samples)
        sample = uint16_t(std::lround(LinearFor(sample)));
    DngOptions options;
    if (kind == RawFiles::DngWithSrgbPreview || kind == RawFiles::DngWithContrastPreview)
        options.previewRgb = CameraPreview(samples, kind == RawFiles::DngWithContrastPreview);
    DngLayout layout;
    if (!WriteDng(path, width, height, samples, options, layout))
        return {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + read);
    std::fclose(file);
    if (kind == RawFiles::DngCut)
        bytes.resize(layout.mosaicAt + layout.mosaicBytes / 2);
    return bytes;
}

// The scene of a 2 x 2 wall whose displays differ by up to 15 % in luminance and 5 % in colour,
// photographed by the simulated camera, and an adjustment of the wall ready to run with the
// camera set as the camera setup page leaves it: 1/4 s, ISO 200, f/8.
struct EndToEnd {
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;

    explicit EndToEnd(AdjustWall& wall, RawFiles raw = RawFiles::Synthetic) : scene(kWidth, kHeight)
    {
        const double luminance[4] = {1.0, 0.9, 0.85, 0.95};
        const std::array<double, 3> colour[4] = {{1.0, 1.0, 1.0}, {1.0, 0.97, 1.03}, {0.96, 1.0, 1.0}, {1.0, 1.0, 0.95}};
        for (size_t i = 0; i < 4; ++i) {
            tagTilingInfo tiling{};
            tiling.enable = 1;
            tiling.position = int(i) + 1;
            wall.devices[i]->SetTilingInfo(&tiling);
            scene.AddPanel({&wall.Display(i), 30 + 215 * int(i % 2), 20 + 145 * int(i / 2), 200, 130, luminance[i],
                            colour[i]});
        }
        EXPECT_TRUE(camera.IsOpen());
        if (!camera.IsOpen())
            return;
        const std::string dngPath = wall.folder / "shot.dng";
        camera->SetRenderer([this, raw, dngPath](const SimCameraShot& shot) {
            if (!shot.raw || raw == RawFiles::Synthetic)
                return scene.Render(shot);
            ++dngFiles;
            return RenderDng(scene, shot, kWidth, kHeight, dngPath, raw);
        });
        camera->SetMeter([this](const SimCameraShot& shot) { return scene.ExposureStatus(shot); });
        sink.adjustment = &adjustment;
        sink.scene = &scene;
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.SetLayoutSize(2, 2);
        adjustment.SetProgressWindow(&sink);
        adjustment.SetWorkFolder(wall.folder / "WorkTemp/");
        adjustment.SetTargetDefaults(nullptr);
        CCameraLibrary& library = adjustment.GetCameraLibrary();
        library.SetLibraryFolder(GetProgramFolder());
        EXPECT_EQ(library.Load(), 1);
        EXPECT_EQ(library.Call(&CCameraLibrary::DVT_OpenDevice, int(CameraD5300)), 1);
        EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetShutterSpeed, 30), 1);  // 1/4 s
        EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetISO, 3), 1);  // ISO 200
        EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetFNumber, 7), 1);  // f/8
    }
    ~EndToEnd()
    {
        LastAdjustedDisplays().clear();
        adjustment.GetCameraLibrary().Call(&CCameraLibrary::DVT_CloseDevice);
    }

    // The reports of the run (everything but progress).
    std::vector<RecordingSink::Posted> Ends() const
    {
        std::vector<RecordingSink::Posted> ends;
        for (const auto& p : sink.posted)
            if (p.message == WM_AUTOADJUST_STATUS && p.wParam != 0)
                ends.push_back(p);
        return ends;
    }
    // The brightest panel's white against the dimmest's, in luminance.
    double Spread() const
    {
        double dimmest = 1e9;
        double brightest = 0.0;
        for (size_t i = 0; i < scene.Panels().size(); ++i) {
            dimmest = std::min(dimmest, Luminance(scene.PanelWhite(i)));
            brightest = std::max(brightest, Luminance(scene.PanelWhite(i)));
        }
        return brightest / dimmest;
    }
    // Every panel showing white within 3 % of the others in luminance and per channel, and within
    // luminanceLimit of them in luminance.
    void ExpectBalanced(double luminanceLimit = 1.03) const
    {
        std::array<double, 3> lowest{1e9, 1e9, 1e9};
        std::array<double, 3> highest{0, 0, 0};
        double dimmest = 1e9;
        double brightest = 0.0;
        for (size_t i = 0; i < scene.Panels().size(); ++i) {
            const std::array<double, 3> light = scene.PanelWhite(i);
            for (size_t c = 0; c < 3; ++c) {
                lowest[c] = std::min(lowest[c], light[c]);
                highest[c] = std::max(highest[c], light[c]);
            }
            dimmest = std::min(dimmest, Luminance(light));
            brightest = std::max(brightest, Luminance(light));
        }
        EXPECT_LE(brightest / dimmest, luminanceLimit);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_LE(highest[c] / lowest[c], 1.03) << c;
    }

    // Runs the adjustment and prints how many passes of each kind it took.
    struct Passes {
        size_t backlight = 0;
        size_t white = 0;
    };
    Passes RunAndCount(AdjustWall& wall, const char* label)
    {
        wall.StartTraceLog();
        const double before = Spread();
        adjustment.Run();
        trace = wall.TraceLog();
        // Every step logs one line per display.
        const auto count = [this](const std::string& text) {
            size_t lines = 0;
            for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1))
                ++lines;
            return lines / 4;
        };
        const Passes passes{count("|Analyze Backlight.|"), count("|Analyze White Blance.|")};
        std::printf("[ passes   ] %s: %zu backlight + %zu white-balance passes; brightest/dimmest white "
                    "%.3f before, %.3f after\n",
                    label, passes.backlight, passes.white, before, Spread());
        return passes;
    }

    // A run from DNG files that converged in about as many passes as from the synthetic raw files
    // (4 backlight and 4 white-balance passes), every pass photographed as a DNG.
    void ExpectConvergedFromDngFiles(const Passes& passes, double luminanceLimit = 1.03) const
    {
        const std::vector<RecordingSink::Posted> ends = Ends();
        ASSERT_EQ(ends.size(), 1U);
        EXPECT_EQ(ends[0].wParam, 1) << "report " << ends[0].lParam << ": " << adjustment.GetFailureDetail();
        EXPECT_EQ(trace.find("|Failed"), std::string::npos);
        EXPECT_GE(dngFiles, int(passes.backlight + passes.white));
        EXPECT_GE(passes.backlight, 1U);
        EXPECT_LE(passes.backlight, 6U);
        EXPECT_GE(passes.white, 1U);
        EXPECT_LE(passes.white, 6U);
        ExpectBalanced(luminanceLimit);
    }

    SimCamera camera;
    CSimWallScene scene;
    std::string trace;
    std::atomic<int> dngFiles{0};
    CAutoAdjustment adjustment;
    RetrySink sink;
};

// The first-generation displays' backlight and gains at the start of a run.
void SetFirstGenerationStart(AdjustWall& wall)
{
    for (size_t i = 0; i < 4; ++i)
        wall.Display(i).UpdateState([](SimDisplayState& s) {
            s.values["bin:32"] = std::string{char(90), char(50), char(50), char(50), char(50)};
            s.values["bin:56"] = std::string{char(0), char(200), char(200), char(200), char(0), char(0), char(0)};
        });
}

}  // namespace

TEST(AdjustmentEndToEnd, TwoByTwoWallConvergesWithinThreePercent)
{
    AdjustWall wall(5, 4, "127.0.138.1");
    EndToEnd run(wall);
    ASSERT_TRUE(run.camera.IsOpen());
    CAutoAdjustment& adjustment = run.adjustment;
    wall.TakeAll();

    const int start = GetInputFamilyBase(GetInputFamily());
    const int hdmi = start + 1;
    adjustment.SetCopyToInputs({hdmi});
    const EndToEnd::Passes passes = run.RunAndCount(wall, "simulated camera");
    const std::string& trace = run.trace;
    EXPECT_NE(trace.find("|Adjust Camera Exposure|"), std::string::npos);
    EXPECT_EQ(trace.find("|Failed"), std::string::npos);
    EXPECT_GE(passes.backlight, 1U);
    EXPECT_GE(passes.white, 1U);

    std::vector<int> progress;
    for (const auto& p : run.sink.posted)
        if (p.message == WM_AUTOADJUST_STATUS && p.wParam == 0)
            progress.push_back(int(p.lParam));
    const std::vector<RecordingSink::Posted> ends = run.Ends();
    ASSERT_EQ(ends.size(), 1U);
    ASSERT_EQ(ends[0].wParam, 1) << "report " << ends[0].lParam;
    ASSERT_GE(progress.size(), 12U);
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 9),
              (std::vector<int>{0, 5, 10, 20, 27, 34, 41, 48, 50}));
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 70) != progress.end());
    EXPECT_EQ(std::vector<int>(progress.end() - 2, progress.end()), (std::vector<int>{90, 100}));


    // Each display: calibration mode off, its saved settings back with eco last, the menu closed and
    // the end of the adjustment announced, in this order; both inputs hold the adjusted values.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Frames frames = wall.Take(i);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), "$SM:QXR0");
        const auto at = [&frames](const std::string& frame) {
            return std::find(frames.rbegin(), frames.rend(), frame) - frames.rbegin();
        };
        EXPECT_GT(at("VWB:CAL0"), at("SSU:ECS1"));
        EXPECT_GT(at("SSU:ECS1"), at("VDO"));
        EXPECT_LT(at("VDO"), ptrdiff_t(frames.size()));
        const AdjustmentRecord* onStart = FindAdjustmentRecord(AdjustmentResultStore(), wall.devices[i], start);
        const AdjustmentRecord* onHdmi = FindAdjustmentRecord(AdjustmentResultStore(), wall.devices[i], hdmi);
        ASSERT_TRUE(onStart != nullptr && onHdmi != nullptr);
        EXPECT_EQ(onStart->gain, onHdmi->gain);
        EXPECT_EQ(onStart->backlight, onHdmi->backlight);
        EXPECT_NE(FindAdjustmentRecord(BeforeAdjustmentStore(), wall.devices[i], hdmi), nullptr);
    }

    run.ExpectBalanced();

    const std::string last = wall.folder / "WorkTemp/S_LastFolder/";
    for (const char* name : {"InitializeBR.dat", "Initialize.dat", "Before_PV.dat", "Before_TN.dat", "bright.flp",
                             "color.flp", "AutoAdjustmentLog.csv"})
        EXPECT_TRUE(std::filesystem::exists(last + name)) << name;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(last))
        EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
    EXPECT_EQ(LastAdjustedDisplays(), wall.devices);
}

// A real camera's raw files: the same wall photographed as linear Bayer mosaics in DNG files, which
// LibRaw develops, converges in about as many passes as the synthetic raw files (4 backlight and
// 4 white-balance passes).
TEST(AdjustmentEndToEnd, RawFilesDevelopedByLibRawConvergeLikeTheSyntheticOnes)
{
    AdjustWall wall(5, 4, "127.0.139.1");
    EndToEnd run(wall, RawFiles::Dng);
    ASSERT_TRUE(run.camera.IsOpen());
    wall.TakeAll();
    const EndToEnd::Passes passes = run.RunAndCount(wall, "DNG files through LibRaw");
    run.ExpectConvergedFromDngFiles(passes);
}

// A real camera's raw files carry a full-size JPEG preview, 8-bit and in a curve the camera chose
// (sRGB, or a picture style's contrast curve). The raw data is what is measured, so the wall
// converges as it does from bare DNG files, on both generations: within 0.5 % in luminance (the
// raw data ends 0.1 % apart on the second generation and 0.3 % on the first; measured from the
// sRGB previews the walls ended 1.0 % and 0.7 % apart, and from the contrast-curve previews the
// runs used all their passes).
void ExpectConvergenceFromFilesWithPreviews(bool firstGeneration)
{
    for (const RawFiles files : {RawFiles::DngWithSrgbPreview, RawFiles::DngWithContrastPreview}) {
        const char* label = files == RawFiles::DngWithSrgbPreview ? "sRGB previews" : "contrast-curve previews";
        SCOPED_TRACE(label);
        std::unique_ptr<AdjustWall> wall = firstGeneration
                                               ? std::make_unique<AdjustWall>(2, 4, AdjustWall::SerialChain{64})
                                               : std::make_unique<AdjustWall>(5, 4, "127.0.196.1");
        if (firstGeneration)
            SetFirstGenerationStart(*wall);
        EndToEnd run(*wall, files);
        ASSERT_TRUE(run.camera.IsOpen());
        wall->TakeAll();
        const EndToEnd::Passes passes = run.RunAndCount(*wall, label);
        run.ExpectConvergedFromDngFiles(passes, 1.005);
    }
}

TEST(AdjustmentEndToEnd, RawFilesWithAFullSizePreviewConvergeLikeTheRawData)
{
    ExpectConvergenceFromFilesWithPreviews(false);
}

TEST(AdjustmentEndToEnd, FirstGenerationRawFilesWithAFullSizePreviewConvergeLikeTheRawData)
{
    ExpectConvergenceFromFilesWithPreviews(true);
}

// A raw shot that cannot be decoded whole (its mosaic cut off, no preview to fall back on) ends the
// run as a capture failure that names the file and says why, not as a fault of the analysis.
TEST(AdjustmentEndToEnd, CutOffRawShotFailsAsACaptureNamingTheFile)
{
    AdjustWall wall(5, 4, "127.0.197.1");
    EndToEnd run(wall, RawFiles::DngCut);
    ASSERT_TRUE(run.camera.IsOpen());
    wall.TakeAll();
    run.RunAndCount(wall, "cut-off DNG files");
    const std::vector<RecordingSink::Posted> ends = run.Ends();
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_EQ(ends[0].wParam, 2);
    EXPECT_EQ(ends[0].lParam, kAutoAdjustCaptureFailed);
    const std::string shot = wall.folder / "WorkTemp/TempFolder/b_test/b_test001.nef";
    EXPECT_EQ(run.adjustment.GetFailureDetail(),
              "The camera's shot " + shot + " could not be decoded whole: its raw data is cut off or damaged, and it holds no "
                         "preview that can be read.");
    EXPECT_NE(run.trace.find(run.adjustment.GetFailureDetail()), std::string::npos);
}

// The first generation has no test pattern: the run asks its progress window for a white PC
// screen, which the displays show, and closes it at the end.
TEST(AdjustmentEndToEnd, FirstGenerationChainConvergesOnThePcWhite)
{
    AdjustWall wall(2, 4, AdjustWall::SerialChain{61});
    SetFirstGenerationStart(wall);
    EndToEnd run(wall);
    ASSERT_TRUE(run.camera.IsOpen());
    run.adjustment.Run();

    const std::vector<RecordingSink::Posted> ends = run.Ends();
    ASSERT_EQ(ends.size(), 1U);
    ASSERT_EQ(ends[0].wParam, 1) << "report " << ends[0].lParam;
    std::vector<uint32_t> screens;
    for (const auto& p : run.sink.posted)
        if (p.message == WM_AUTOADJUST_PC_WHITE || p.message == WM_AUTOADJUST_PC_CLOSE)
            screens.push_back(p.message);
    EXPECT_NE(std::find(screens.begin(), screens.end(), WM_AUTOADJUST_PC_WHITE), screens.end());
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back(), WM_AUTOADJUST_PC_CLOSE);
    EXPECT_FALSE(run.scene.PcWhiteShown());
    run.ExpectBalanced();
}

