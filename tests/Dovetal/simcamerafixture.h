#pragma once
// The simulated camera module as the library loads it, with its control, a fake clock for the
// library's waits and a temporary capture folder.

#include "Dovetal/dovetal.h"
#include "platform/camera/cameramodule.h"
#include "platform/clock.h"
#include "sim/camera/simcameracontrol.h"

#include <gtest/gtest.h>

#include <string>

std::string ProgramFolder();
std::string ModulePath(int model);

// Holds the module file of a model loaded, so that the test reaches the same simulated camera
// the library opens.
class SimModule {
public:
    explicit SimModule(int model);
    ~SimModule();
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    ISimCameraControl* operator->() { return m_control; }
    // Lets go of the test's own hold; true when somebody else still has the module loaded.
    bool ReleaseAndCheckLoaded();

private:
    std::string m_path;
    void* m_handle = nullptr;
    ISimCameraControl* m_control = nullptr;
};

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::u16string Wide() const;

private:
    std::string m_path;
};

class DovetalTest : public ::testing::Test {
protected:
    static constexpr int kModel = CameraD5300;
    void TearDown() override { DVT_CloseDevice(); }
    void Open() { ASSERT_EQ(DVT_OpenDevice(kModel), 1); }

    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    SimModule m_sim{kModel};
    TempFolder m_folder;
};

std::u16string Wide(const std::string& ascii);
std::string Narrow(const char16_t* text);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);
// File names in a folder, sorted.
std::vector<std::string> FolderContents(const std::string& folder);
