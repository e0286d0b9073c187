#pragma once
// The whole run on a simulated wall with a stand-in camera and scripted correction libraries: a
// 2 x 2 wall ready to run, the scripts, and a progress window that records what the run posts.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/model/autoadjust/fakedovetal.h"
#include "tests/model/autoadjust/scriptedlibs/scriptedcorrection.h"
#include "tests/model/autoadjust/testimages.h"

// Opens one scripted correction library for the test so that its script outlives the run's own
// load and free.
class ScriptedLibrary {
public:
    explicit ScriptedLibrary(const char* fileName)
        : m_handle(dlopen((Folder() + fileName).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle != nullptr) {
            const auto function =
                reinterpret_cast<ScriptedCorrectionStateFunction>(dlsym(m_handle, kScriptedCorrectionStateExport));
            m_state = function != nullptr ? function() : nullptr;
        }
        if (m_state != nullptr)
            m_state->Reset();
    }
    ~ScriptedLibrary()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    ScriptedLibrary(const ScriptedLibrary&) = delete;
    ScriptedLibrary& operator=(const ScriptedLibrary&) = delete;
    static std::string Folder() { return GetProgramFolder() + "scriptedlibs/"; }
    ScriptedCorrectionState& State() { return *m_state; }
    bool IsOpen() const { return m_state != nullptr; }

private:
    void* m_handle = nullptr;
    ScriptedCorrectionState* m_state = nullptr;
};

// Records what the run posts and answers its questions at once.
struct AnsweringSink : IMessageSink {
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        posted.push_back({message, wParam, lParam});
        if (onPost)
            onPost(message, wParam, lParam);
    }
    std::vector<RecordingSink::Posted> posted;
    std::function<void(uint32_t, intptr_t, intptr_t)> onPost;

    std::vector<int> Progress() const
    {
        std::vector<int> values;
        for (const auto& p : posted)
            if (p.message == WM_AUTOADJUST_STATUS && p.wParam == 0)
                values.push_back(int(p.lParam));
        return values;
    }
    std::vector<int> Reports() const
    {
        std::vector<int> values;
        for (const auto& p : posted)
            if (p.message == WM_AUTOADJUST_STATUS && p.wParam == 2)
                values.push_back(int(p.lParam));
        return values;
    }
    bool Completed() const
    {
        return std::any_of(posted.begin(), posted.end(),
                           [](const auto& p) { return p.message == WM_AUTOADJUST_STATUS && p.wParam == 1; });
    }
};

constexpr int kImageWidth = 320;
constexpr int kImageHeight = 240;

// A 2 x 2 wall of second-generation displays at tiling positions 1-4, a stand-in camera that
// delivers a black picture, one white picture per display and an unsaturated exposure picture,
// and the scripted libraries.
struct RunFixture {
    explicit RunFixture(std::vector<int> positions = {1, 2, 3, 4}) : wall(5, 4, "127.0.137.1") { SetUp(positions); }
    // The same on a chain of four first-generation displays (model type 2).
    explicit RunFixture(AdjustWall::SerialChain chain) : wall(2, 4, chain) { SetUp({1, 2, 3, 4}); }
    void SetUp(const std::vector<int>& positions)
    {
        for (size_t i = 0; i < wall.devices.size(); ++i) {
            tagTilingInfo tiling{};
            tiling.enable = 1;
            tiling.position = positions[i];
            wall.devices[i]->SetTilingInfo(&tiling);
        }
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.SetLayoutSize(2, 2);
        adjustment.SetProgressWindow(&sink);
        adjustment.SetLibraryFolder(ScriptedLibrary::Folder());
        adjustment.SetWorkFolder(wall.folder / "WorkTemp/");
        adjustment.SetAutoCameraSetup(0);
        adjustment.GetCameraLibrary().SetLibraryFolder(camera.Folder());
        EXPECT_EQ(adjustment.GetCameraLibrary().Load(), 1);
        camera.State().lists["DVT_GetFNumberList"] = FakeDovetal::List({"4", "5.6", "8"});
        EXPECT_TRUE(parvel.IsOpen() && fbtn.IsOpen());
        for (ScriptedLibrary* library : {&parvel, &fbtn})
            library->State().count = 4;
        parvel.State().backlights = {80, 81, 82, 83};
        fbtn.State().colors = {{2048, 2000, 1900}, {2000, 2000, 2000}, {1900, 1800, 1700}, {1024, 1024, 1024}};
        WritePictures(true);
        sink.onPost = [this](uint32_t message, intptr_t wParam, intptr_t lParam) {
            if (message == WM_AUTOADJUST_STATUS && wParam == 2 && answer >= 0) {
                questions.push_back(int(lParam));
                adjustment.SetUserReply(answer);
            }
        };
        wall.TakeAll();
    }
    ~RunFixture() { LastAdjustedDisplays().clear(); }

    // Display i lights its quarter of the picture; without lit displays every picture is black.
    void WritePictures(bool lit)
    {
        TestImage black(kImageWidth, kImageHeight);
        ASSERT_TRUE(WriteTestJpeg(wall.folder / "black.jpg", black));
        camera.State().captures = {wall.folder / "black.jpg"};
        for (int i = 0; i < 4; ++i) {
            TestImage white(kImageWidth, kImageHeight);
            if (lit)
                white.Fill(20 + 160 * (i % 2), 15 + 120 * (i / 2), 140 + 160 * (i % 2), 105 + 120 * (i / 2), 220, 220, 220);
            const std::string name = wall.folder / ("white" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(WriteTestJpeg(name, white));
            camera.State().captures.push_back(name);
        }
        TestImage exposure(kImageWidth, kImageHeight, 150, 150, 150);
        ASSERT_TRUE(WriteTestJpeg(wall.folder / "exposure.jpg", exposure));
        camera.State().captures.push_back(wall.folder / "exposure.jpg");
    }
    std::string Work(const std::string& name) const { return wall.folder / ("WorkTemp/" + name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Work(name)); }
    // Every frame the display received whose text starts with the prefix.
    size_t Count(size_t index, const std::string& prefix)
    {
        Frames frames = wall.Take(index);
        return size_t(std::count_if(frames.begin(), frames.end(),
                                    [&](const std::string& f) { return f.rfind(prefix, 0) == 0; }));
    }

    AdjustWall wall;
    FakeDovetal camera;
    ScriptedLibrary parvel{"libParvel.so"};
    ScriptedLibrary fbtn{"libFB_TN.so"};
    AnsweringSink sink;
    int answer = 1;
    std::vector<int> questions;
    CAutoAdjustment adjustment;
};
