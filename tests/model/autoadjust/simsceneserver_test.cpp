// The simulated wall served as a camera scene to another process: the scene server of
// quilvane-sim on loopback, and the simulated camera module that photographs it when the
// environment names it and no test draws the picture itself.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/autoadjustment.h"
#include "platform/camera/cameramodule.h"
#include "platform/raw/jpegdecoder.h"
#include "sim/camera/simcameracontrol.h"
#include "sim/simsceneserver.h"
#include "tests/model/autoadjust/adjustwall.h"

namespace {

// The simulated camera module the library loads, for its control; its renderer and meter are
// left unset so that it asks the scene the environment names.
class ServedCamera {
public:
    explicit ServedCamera(const std::string& scene)
        : m_handle(dlopen((GetProgramFolder() + "NkCam/D5300/Type0011.md3").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        setenv("QUILVANE_SIM_SCENE", scene.c_str(), 1);
        if (m_handle != nullptr) {
            const auto control = reinterpret_cast<SimCameraControlFunction>(dlsym(m_handle, kSimCameraControlSymbol));
            m_control = control != nullptr ? control() : nullptr;
        }
        if (m_control != nullptr) {
            m_control->Reset();
            m_control->SetRenderer(nullptr);
            m_control->SetMeter(nullptr);
        }
    }
    ~ServedCamera()
    {
        unsetenv("QUILVANE_SIM_SCENE");
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    ServedCamera(const ServedCamera&) = delete;
    ServedCamera& operator=(const ServedCamera&) = delete;
    ISimCameraControl* operator->() { return m_control; }
    bool IsOpen() const { return m_control != nullptr; }

private:
    void* m_handle = nullptr;
    ISimCameraControl* m_control = nullptr;
};

// A wall of four second-generation displays and its scene server, both on firstAddress.
struct ServedWall {
    explicit ServedWall(const std::string& firstAddress)
    {
        SimWallConfig config;
        config.count = 4;
        config.firstAddress = firstAddress;
        config.port = 0;
        config.udpPort = -1;
        wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        EXPECT_TRUE(wall->Start(error)) << error;
        std::vector<CSimDisplay*> displays;
        for (size_t i = 0; i < wall->Count(); ++i)
            displays.push_back(&wall->Display(i));
        server = std::make_unique<CSimSceneServer>(firstAddress, 0, displays);
        EXPECT_TRUE(server->Start(error)) << error;
    }
    std::string Name() const { return server->Address() + ":" + std::to_string(server->Port()); }
    void Show(size_t index, const char* pattern)
    {
        wall->Display(index).UpdateState([pattern](SimDisplayState& state) { state.values["$SP"] = pattern; });
    }

    std::unique_ptr<CSimDisplayWall> wall;
    std::unique_ptr<CSimSceneServer> server;
};

constexpr char kWhite[] = "PTN1102310231023";
constexpr char kOff[] = "PTN0000000000000";

// Mean of the three samples over a rectangle of the picture.
double MeanLevel(const std::vector<uint8_t>& rgb, int width, int left, int top, int right, int bottom)
{
    double sum = 0.0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                sum += rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)];
    return sum / (double(right - left) * double(bottom - top) * 3.0);
}

// The raw answer of the server to the bytes, read until it closes.
std::string Exchange(const CSimSceneServer& server, const std::string& bytes)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(server.Port()));
    inet_pton(AF_INET, server.Address().c_str(), &address.sin_addr);
    std::string answer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = recv(fd, chunk, sizeof chunk, 0)) > 0)
            answer.append(chunk, size_t(got));
    }
    close(fd);
    return answer;
}

}  // namespace

TEST(SimSceneServer, RequestLinesAreStrict)
{
    const struct {
        const char* line;
        bool good;
    } cases[] = {
        {"JPEG 200 0.25 8", true},
        {"RAW 100 0.008000 5.6", true},
        {"METER 6400 30 22", true},
        {"jpeg 200 0.25 8", false},
        {"JPEG 200 0.25", false},
        {"JPEG 200 0.25 8 1", false},
        {"JPEG  200 0.25 8", false},
        {"JPEG 200 0.25 8 ", false},
        {"JPEG 200 0.25 8\r", false},
        {"JPEG -200 0.25 8", false},
        {"JPEG 200 1e-2 8", false},
        {"JPEG 200 nan 8", false},
        {"JPEG 0 0.25 8", false},
        {"JPEG 200 0 8", false},
        {"JPEG 200 7200 8", false},
        {"JPEG 200 0.25 500", false},
        {"JPEG 200 0.25 8.8.8", false},
        {"JPEG 200 0.25 00000000000000008", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSimSceneServer::ParseRequest(c.line).has_value(), c.good) << c.line;
    const auto request = CSimSceneServer::ParseRequest("RAW 100 0.008000 5.6");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, CSimSceneServer::RequestKind::Raw);
    EXPECT_TRUE(request->shot.raw);
    EXPECT_DOUBLE_EQ(request->shot.iso, 100.0);
    EXPECT_DOUBLE_EQ(request->shot.shutterSeconds, 0.008);
    EXPECT_DOUBLE_EQ(request->shot.fNumber, 5.6);
}

TEST(SimSceneServer, AnswersOneRequestPerConnectionAndRefusesTheRest)
{
    ServedWall served("127.0.106.1");
    served.Show(1, kWhite);
    EXPECT_EQ(Exchange(*served.server, "PHOTO 200 0.25 8\n"), "ERROR\n");
    EXPECT_EQ(Exchange(*served.server, "METER 200 0.25 8\nMETER 200 0.25 8\n"), "ERROR\n");
    // A line longer than the limit is not waited for to its end.
    EXPECT_EQ(Exchange(*served.server, std::string(CSimSceneServer::kMaxRequestLine + 200, '1')), "");
    const std::string ev = Exchange(*served.server, "METER 200 0.25 8\n");
    ASSERT_EQ(ev.rfind("EV ", 0), 0U) << ev;
    EXPECT_NEAR(std::atof(ev.c_str() + 3), served.server->Scene().ExposureStatus({8.0, 200.0, 0.25, false}), 1e-5);
    const std::string image = Exchange(*served.server, "RAW 200 0.25 8\n");
    const std::string ppm = "P6\n480 320\n65535\n";
    const std::string head = "IMAGE " + std::to_string(ppm.size() + 480 * 320 * 6) + "\n";
    ASSERT_EQ(image.size(), head.size() + ppm.size() + 480 * 320 * 6);
    EXPECT_EQ(image.substr(0, head.size() + ppm.size()), head + ppm);
}

// The camera module photographs the served wall: each display's grid cell is lit as the display
// shows white, the rest stays black, and the meter follows.
TEST(SimSceneServer, CameraModulePhotographsTheServedWall)
{
    ServedWall served("127.0.106.11");
    ServedCamera camera(served.Name());
    ASSERT_TRUE(camera.IsOpen());
    for (size_t lit = 0; lit < 4; ++lit) {
        SCOPED_TRACE(lit);
        for (size_t i = 0; i < 4; ++i)
            served.Show(i, i == lit ? kWhite : kOff);
        const std::vector<uint8_t> jpeg = camera->ImageBytes(maid::kFileTypeJpeg);
        std::vector<uint8_t> rgb;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(DecodeJpegRgb(jpeg.data(), jpeg.size(), rgb, width, height));
        ASSERT_EQ(width, 480);
        ASSERT_EQ(height, 320);
        for (size_t cell = 0; cell < 4; ++cell) {
            const int left = 30 + 215 * int(cell % 2);
            const int top = 20 + 145 * int(cell / 2);
            const double level = MeanLevel(rgb, width, left + 10, top + 10, left + 190, top + 120);
            if (cell == lit)
                EXPECT_GT(level, 25.0) << cell;
            else
                EXPECT_LT(level, 8.0) << cell;
        }
        EXPECT_LT(MeanLevel(rgb, width, 0, 0, 480, 15), 8.0);
        EXPECT_LT(MeanLevel(rgb, width, 235, 0, 240, 320), 8.0);
    }
    const std::vector<uint8_t> raw = camera->ImageBytes(maid::kFileTypeNef);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 17), "P6\n480 320\n65535\n");
    EXPECT_EQ(raw.size(), 17U + 480U * 320U * 6U);

    // The meter, through the camera-control library as the program reads it.
    CCameraLibrary library;
    library.SetLibraryFolder(GetProgramFolder());
    ASSERT_EQ(library.Load(), 1);
    ASSERT_EQ(library.Call(&CCameraLibrary::DVT_OpenDevice, int(CameraD5300)), 1);
    camera->SetExposureStatus(3.0);
    double lit = 0.0;
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_GetExposureStatus, &lit), 1);
    EXPECT_GT(lit, -10.0);
    EXPECT_NE(lit, 3.0);
    served.Show(0, kWhite);
    double brighter = 0.0;
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_GetExposureStatus, &brighter), 1);
    EXPECT_GT(brighter, lit + 0.5);
    for (size_t i = 0; i < 4; ++i)
        served.Show(i, kOff);
    double dark = 0.0;
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_GetExposureStatus, &dark), 1);
    EXPECT_EQ(dark, -10.0);
    // With the scene gone the camera meters its own value again.
    served.server->Stop();
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_GetExposureStatus, &dark), 1);
    EXPECT_EQ(dark, 3.0);
    library.Call(&CCameraLibrary::DVT_CloseDevice);
}

// A scene that is not there, or not on loopback, leaves the camera's own patterned bytes.
TEST(SimSceneServer, CameraModuleKeepsItsOwnBytesWithoutAServedScene)
{
    for (const char* scene : {"127.0.106.30:1", "10.0.0.1:1025", "127.0.106.30", "127.0.106.30:99999", ""}) {
        SCOPED_TRACE(scene);
        ServedCamera camera(scene);
        ASSERT_TRUE(camera.IsOpen());
        const std::vector<uint8_t> jpeg = camera->ImageBytes(maid::kFileTypeJpeg);
        ASSERT_EQ(jpeg.size(), 10000U);
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        EXPECT_EQ(jpeg[4], uint8_t(4 * 31 + maid::kFileTypeJpeg));
    }
}

namespace {

// Answers every question of the run with Retry, so that a question shows as a report.
struct RetryingWindow : IMessageSink {
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        if (message == WM_AUTOADJUST_STATUS && wParam != 0)
            ends.push_back({message, wParam, lParam});
        if (message == WM_AUTOADJUST_STATUS && wParam == 2 && adjustment != nullptr)
            adjustment->SetUserReply(1);
    }
    std::vector<RecordingSink::Posted> ends;
    CAutoAdjustment* adjustment = nullptr;
};

double Luminance(const std::array<double, 3>& light)
{
    return 0.299 * light[0] + 0.587 * light[1] + 0.114 * light[2];
}

}  // namespace

// The adjustment run against the scene a server serves, as the demo's program runs it against
// quilvane-sim: the camera module knows nothing of the wall but what it is served.
TEST(SimSceneServer, AdjustmentConvergesOnTheServedWall)
{
    AdjustWall wall(4, 4, "127.0.106.21");
    std::vector<CSimDisplay*> displays;
    for (size_t i = 0; i < 4; ++i)
        displays.push_back(&wall.Display(i));
    CSimSceneServer server("127.0.106.21", 0, displays);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    ServedCamera camera(server.Address() + ":" + std::to_string(server.Port()));
    ASSERT_TRUE(camera.IsOpen());
    wall.TakeAll();

    CAutoAdjustment adjustment;
    RetryingWindow window;
    window.adjustment = &adjustment;
    for (size_t i = 0; i < 4; ++i) {
        tagTilingInfo tiling{};
        tiling.enable = 1;
        tiling.position = int(i) + 1;
        wall.devices[i]->SetTilingInfo(&tiling);
    }
    adjustment.SetSelectedDisplays(wall.devices);
    adjustment.SetLayoutSize(2, 2);
    adjustment.SetProgressWindow(&window);
    adjustment.SetWorkFolder(wall.folder / "WorkTemp/");
    adjustment.SetTargetDefaults(nullptr);
    CCameraLibrary& library = adjustment.GetCameraLibrary();
    library.SetLibraryFolder(GetProgramFolder());
    ASSERT_EQ(library.Load(), 1);
    ASSERT_EQ(library.Call(&CCameraLibrary::DVT_OpenDevice, int(CameraD5300)), 1);
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetShutterSpeed, 30), 1);  // 1/4 s
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetISO, 3), 1);  // ISO 200
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetFNumber, 7), 1);  // f/8

    adjustment.Run();
    library.Call(&CCameraLibrary::DVT_CloseDevice);
    LastAdjustedDisplays().clear();

    ASSERT_FALSE(window.ends.empty());
    EXPECT_EQ(window.ends.size(), 1U) << "first report " << window.ends[0].lParam;
    ASSERT_EQ(window.ends[0].wParam, 1) << "report " << window.ends[0].lParam;
    // Every panel's white within 3 % of the others, in luminance and per channel.
    std::array<double, 4> lowest{1e9, 1e9, 1e9, 1e9};
    std::array<double, 4> highest{};
    for (size_t i = 0; i < 4; ++i) {
        const std::array<double, 3> light = server.Scene().PanelWhite(i);
        const std::array<double, 4> values{light[0], light[1], light[2], Luminance(light)};
        for (size_t v = 0; v < 4; ++v) {
            lowest[v] = std::min(lowest[v], values[v]);
            highest[v] = std::max(highest[v], values[v]);
        }
    }
    for (size_t v = 0; v < 4; ++v)
        EXPECT_LE(highest[v] / lowest[v], 1.03) << v;
}
