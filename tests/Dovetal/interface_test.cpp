/*
 * Checks the library from the outside, as a host program meets it: the symbols it exports, what
 * open and close return in various orders, and what the calls do with no camera open. The
 * DovetalTest cases call the DVT_ functions and then ask the simulated camera, through m_sim, what
 * really reached it. The parameterised suite breaks one step of opening per case and sets up its
 * own clock and module, since the model differs between cases.
 */
#include "tests/Dovetal/simcamerafixture.h"

#include <cstdio>
#include <set>
#include <thread>

using namespace maid;

TEST(DovetalExports, ExportsExactlyTheThirtyEightFunctionsByPlainName)
{
    const std::string command = "nm -D --defined-only '" + ProgramFolder() + "/libDovetal.so'";
    // popen succeeds as soon as the shell starts, so a missing nm or library shows only in the
    // exit status that pclose returns below.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> functions;
    std::set<std::string> others;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        char address[64];
        char type[8];
        char name[400];
        // The field widths are one less than the buffers, leaving room for the terminating zero.
        // nm prints address, type and name; type T is a global function, and whatever has another
        // type lands in others and fails the test by name.
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) {
            (std::string(type) == "T" ? functions : others).insert(name);
        }
    }
    ASSERT_EQ(pclose(pipe), 0);
    const std::set<std::string> expected = {
        "DVT_OpenDevice", "DVT_CloseDevice", "DVT_CaptureImage", "DVT_SetWBMode", "DVT_SetShutterSpeed",
        "DVT_SetISO", "DVT_SetFNumber", "DVT_SetLockCamera", "DVT_GetWBModeList", "DVT_GetShutterSpeedList",
        "DVT_GetISOList", "DVT_GetFNumberList", "DVT_DeleteSetModeList", "DVT_SetAFMode", "DVT_AutoFocus",
        "DVT_SetFocusAreaMode", "DVT_SetImageSize", "DVT_GetFocusAreaMode", "DVT_GetImageSize",
        "DVT_SetAutoDistortion", "DVT_SetCameraInclinationMode", "DVT_SetMeteringMode", "DVT_GetExposureStatus",
        "DVT_SetExposureMode", "DVT_SetEnableBracketing", "DVT_SetIsoControl", "DVT_SetNoiseReduction",
        "DVT_SetNoiseReductionHighISO", "DVT_SetImageColorSpace", "DVT_SetActiveDLighting", "DVT_SetHDRMode",
        "DVT_SetShootingMode", "DVT_SetEVInterval", "DVT_PreCapture", "DVT_SetPictureControl",
        "DVT_SetExposureComp", "DVT_SetCompressionLevel", "DVT_GetCompressionLevelList"};
    // A set drops duplicates, so a name typed twice in the list above would show here as 37.
    ASSERT_EQ(expected.size(), 38u);
    EXPECT_EQ(functions, expected);
    for (const std::string& name : others) {
        ADD_FAILURE() << "also exported: " << name;
    }
}

TEST_F(DovetalTest, SecondOpenReturnsZeroAndTheOpenCameraKeepsWorking)
{
    Open();
    // A second open is refused for the same model and for another one; the ISO change afterwards
    // shows that the first session still drives the camera.
    EXPECT_EQ(DVT_OpenDevice(kModel), 0);
    EXPECT_EQ(DVT_OpenDevice(CameraD5100), 0);
    EXPECT_EQ(DVT_SetISO(3), 1);
    EXPECT_EQ(m_sim->CurrentIndex(kCapSensitivity), 3u);
}

TEST_F(DovetalTest, CloseWithNothingOpenReturnsOne)
{
    EXPECT_EQ(DVT_CloseDevice(), 1);
    Open();
    EXPECT_EQ(DVT_CloseDevice(), 1);
    EXPECT_EQ(DVT_CloseDevice(), 1);
}

TEST_F(DovetalTest, CloseUnlocksTheCameraClosesEveryObjectAndUnloadsTheModule)
{
    Open();
    ASSERT_EQ(DVT_SetLockCamera(1), 1);
    EXPECT_EQ(m_sim->Value(kCapLockCamera), 1u);
    // An open session holds two objects, the module and the camera.
    EXPECT_EQ(m_sim->OpenObjects(), 2);
    EXPECT_EQ(DVT_CloseDevice(), 1);
    // 2 is the camera's value for unlocked. It can only have been sent while the camera object was
    // still open, so close has to unlock first.
    EXPECT_EQ(m_sim->Value(kCapLockCamera), 2u);
    EXPECT_EQ(m_sim->OpenObjects(), 0);
    // This check has to come last: it gives up the test's own handle, and the control behind m_sim
    // goes with it.
    EXPECT_FALSE(m_sim.ReleaseAndCheckLoaded());
}

TEST_F(DovetalTest, CallsWithoutAnOpenCameraReturnZeroAndLeaveOutputsUntouched)
{
    using Getter = int (*)(CameraModeEntry**, int*, int*);
    for (const Getter getter : {&DVT_GetWBModeList, &DVT_GetShutterSpeedList, &DVT_GetISOList, &DVT_GetFNumberList,
                                &DVT_GetFocusAreaMode, &DVT_GetImageSize, &DVT_GetCompressionLevelList}) {
        // The pointer is never followed. Being neither null nor a real list, it also exposes a
        // getter that clears its outputs on failure.
        auto* const sentinel = reinterpret_cast<CameraModeEntry*>(0x1234);
        CameraModeEntry* items = sentinel;
        int count = -7;
        int current = -9;
        EXPECT_EQ(getter(&items, &count, &current), 0);
        EXPECT_EQ(items, sentinel);
        EXPECT_EQ(count, -7);
        EXPECT_EQ(current, -9);
    }
    using Setter = int (*)(int);
    for (const Setter setter :
         {&DVT_SetWBMode, &DVT_SetShutterSpeed, &DVT_SetISO, &DVT_SetFNumber, &DVT_SetLockCamera, &DVT_SetAFMode,
          &DVT_SetFocusAreaMode, &DVT_SetImageSize, &DVT_SetAutoDistortion, &DVT_SetCameraInclinationMode,
          &DVT_SetMeteringMode, &DVT_SetExposureMode, &DVT_SetEnableBracketing, &DVT_SetIsoControl,
          &DVT_SetNoiseReduction, &DVT_SetNoiseReductionHighISO, &DVT_SetImageColorSpace, &DVT_SetActiveDLighting,
          &DVT_SetHDRMode, &DVT_SetShootingMode, &DVT_SetEVInterval, &DVT_SetPictureControl,
          &DVT_SetCompressionLevel}) {
        EXPECT_EQ(setter(1), 0);
    }
    EXPECT_EQ(DVT_SetExposureComp(0.0), 0);
    EXPECT_EQ(DVT_AutoFocus(), 0);
    EXPECT_EQ(DVT_PreCapture(), 0);
    double status = 42.5;
    EXPECT_EQ(DVT_GetExposureStatus(&status), 0);
    EXPECT_EQ(status, 42.5);
    char16_t jpeg[260] = u"unchanged";
    char16_t raw[260] = u"also";
    EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureJpegFine, jpeg, 260, raw, 260), 0);
    EXPECT_EQ(Narrow(jpeg), "unchanged");
    EXPECT_EQ(Narrow(raw), "also");
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
    // Nothing of the camera was asked for either.
    EXPECT_EQ(m_sim->OpenObjects(), 0);
    EXPECT_EQ(m_sim->SetRequests(kCapSensitivity), 0);
}

TEST_F(DovetalTest, ModelOutsideTheKnownCodesOpensNothing)
{
    // The model codes run from 0 to 4, so 5 and -1 are the nearest values outside. The Open() at
    // the end shows that the refusals left nothing behind.
    EXPECT_EQ(DVT_OpenDevice(5), 0);
    EXPECT_EQ(DVT_OpenDevice(-1), 0);
    Open();
}

TEST_F(DovetalTest, ModuleWithoutModuleTypeCapabilityStillOpens)
{
    m_sim->RemoveCapability(kCapModuleType);
    Open();
}

TEST_F(DovetalTest, CapabilityTableThatChangesSizeIsReadAgainCompletely)
{
    // Three size changes are within the number of retries; the fault suite below uses 1000 and
    // expects the open to give up.
    m_sim->Behaviour().capabilitySizeChanges = 3;
    Open();
    EXPECT_EQ(DVT_SetISO(2), 1);
}

TEST_F(DovetalTest, AbsurdCapabilityCountFailsTheOpenWithoutATableOfThatSize)
{
    m_sim->Behaviour().reportedCapabilityCount = 100000;
    EXPECT_EQ(DVT_OpenDevice(kModel), 0);
    EXPECT_EQ(m_sim->OpenObjects(), 0);
    // No buffer at all was handed over, so the count is judged before the table is requested.
    EXPECT_EQ(m_sim->LargestBuffer(), 0u);
    // 0 ends the override, and the module reports its real count again.
    m_sim->Behaviour().reportedCapabilityCount = 0;
    Open();
}

// One way for an open to fail. apply runs on the freshly reset simulator before the open, and name
// becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores.
struct OpenFault {
    const char* name;
    int model;
    void (*apply)(ISimCameraControl&);
};

class DovetalOpenFault : public ::testing::TestWithParam<OpenFault> {};

// A failed open leaves nothing open or loaded, so the next open with another model starts clean.
TEST_P(DovetalOpenFault, FailedOpenReleasesEverythingItOpened)
{
    // The clock is declared before the modules and so outlives them, including the case where the
    // camera never completes and the library has to wait out its time limit.
    FakeClock clock;
    ScopedClock scoped(clock);
    const OpenFault& fault = GetParam();
    {
        // The inner block ends this module's life before the next one is loaded, so the second
        // open meets no leftovers of the first.
        SimModule sim(fault.model);
        fault.apply(*sim.operator->());
        EXPECT_EQ(DVT_OpenDevice(fault.model), 0);
        EXPECT_EQ(sim->OpenObjects(), 0);
        EXPECT_FALSE(sim.ReleaseAndCheckLoaded());
    }
    SimModule other(CameraD5100);
    EXPECT_EQ(DVT_OpenDevice(CameraD5100), 1);
    EXPECT_EQ(other->OpenObjects(), 2);
    EXPECT_EQ(DVT_CloseDevice(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DovetalOpenFault,
    ::testing::Values(
        OpenFault{"ModuleObjectDoesNotOpen", CameraD7500,
                  [](ISimCameraControl& sim) { sim.Behaviour().failModuleOpen = true; }},
        OpenFault{"CameraObjectDoesNotOpen", CameraD5300,
                  [](ISimCameraControl& sim) { sim.Behaviour().failSourceOpen = true; }},
        OpenFault{"NoCameraConnected", CameraD7500, [](ISimCameraControl& sim) { sim.Behaviour().noCamera = true; }},
        OpenFault{"CapabilityTableKeepsChangingSize", CameraD5300,
                  [](ISimCameraControl& sim) { sim.Behaviour().capabilitySizeChanges = 1000; }},
        OpenFault{"CameraRefusesRemoteModeOnModel3", CameraD5500,
                  [](ISimCameraControl& sim) { sim.Behaviour().refuseSetOf = kCapRemoteMode; }},
        OpenFault{"RemoteModeNeverCompletesOnModel4", CameraD7500,
                  [](ISimCameraControl& sim) { sim.Behaviour().neverComplete = true; }}),
    [](const ::testing::TestParamInfo<OpenFault>& info) { return std::string(info.param.name); });

TEST_F(DovetalTest, CallsFromTwoThreadsAreSerialised)
{
    Open();
    auto work = [] {
        for (int i = 0; i < 200; ++i) {
            // i % 7 stays between 0 and 6, inside the camera's ISO list, so the calls get as far
            // as the module instead of being turned away early.
            DVT_SetISO(i % 7);
            CameraModeEntry* items = nullptr;
            int count = 0;
            if (DVT_GetShutterSpeedList(&items, &count, nullptr) == 1) {
                // Each thread frees only the list it received itself; a failed read leaves nothing
                // to free.
                DVT_DeleteSetModeList(&items);
            }
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    // Exactly 1 says two things: calls did reach the module, and two threads were never inside it
    // together.
    EXPECT_EQ(m_sim->MaxConcurrentCallers(), 1);
}

TEST(DovetalModeList, DeleteClearsThePointerAndToleratesNull)
{
    // Both forms of nothing are accepted: no pointer variable at all, and a variable that holds
    // null.
    DVT_DeleteSetModeList(nullptr);
    CameraModeEntry* items = nullptr;
    DVT_DeleteSetModeList(&items);
    EXPECT_EQ(items, nullptr);
}
