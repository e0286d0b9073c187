// Run from inside an installed program folder: the camera-control library and the Spyder bridge
// found there, as the installed program finds them, with no camera and no meter attached.

#include "model/calibrationspyder4control.h"
#include "model/cameralibrary.h"
#include "platform/programfolder.h"
#include "tests/gphoto/keepgphotodriversloaded.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// Without a camera or a meter an open gives up on its own, after probing the ports: nothing may
// wait for a device to appear. Probing takes about half a minute under ThreadSanitizer on a busy
// machine; an open that waits for a device takes longer than this.
constexpr std::chrono::minutes kOpenBound{2};

const auto* const g_drivers = ::testing::AddGlobalTestEnvironment(new KeepGphotoDriversLoaded);

// The host must run from the installed folder, or it would test the build tree's files.
bool InInstalledFolder()
{
    return std::filesystem::exists(GetProgramFolder() + "NkCam/D7500/Type0021.md3") &&
           GetProgramFolder().find("/lib/quilvane/") != std::string::npos;
}

}  // namespace

TEST(InstalledHost, EveryCameraModelOpensNothingWithoutACamera)
{
    ASSERT_TRUE(InInstalledFolder()) << GetProgramFolder();
    // libgphoto2 keeps its settings below HOME.
    TempFolder home;
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("QUILVANE_CAMERA_PORT");
    CCameraLibrary library;
    ASSERT_EQ(library.Load(), 1);
    for (int model = 0; model <= 4; ++model) {
        SCOPED_TRACE(model);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(library.Call(&CCameraLibrary::DVT_OpenDevice, model), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kOpenBound);
    }
    library.Unload();
}

TEST(InstalledHost, Spyder4OverTheInstalledBridgeFailsToOpenWithoutAPort)
{
    ASSERT_TRUE(InInstalledFolder()) << GetProgramFolder();
    TempFolder standIn;
    TempFolder::WriteFile(standIn / "fault", "no-ports\n");
    setenv("QUILVANE_SPOTREAD", SIM_SPOTREAD, 1);
    setenv("SIM_SPOTREAD_DIR", standIn.Path().c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    {
        CCalibrationSpyder4Control meter(SensorTypeSpyder4);
        EXPECT_EQ(meter.Open(), -1);
        EXPECT_EQ(meter.Close(), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kOpenBound);
    // spotread was asked for its ports, so the bridge was the installed one and not a simulation.
    EXPECT_NE(TempFolder::ReadFile(standIn / "transcript").find("args -?"), std::string::npos);
    errno = 0;
    EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}
