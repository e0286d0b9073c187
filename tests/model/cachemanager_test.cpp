#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "cachetestcontrol.h"
#include "model/cachemanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/messagesink.h"

namespace {

using Calls = std::vector<std::string>;

class ProgressSink : public IMessageSink {
public:
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t) override
    {
        const std::lock_guard lock(m_mutex);
        if (message == CCacheManager::kProgressMessage)
            m_positions.push_back(static_cast<int>(wParam));
    }
    std::vector<int> Positions() const
    {
        const std::lock_guard lock(m_mutex);
        return m_positions;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_positions;
};

// A model-4 display (picture modes 100, 101, 102) on input 101 in mode 101; the readers are
// recording fakes, the command control switches the device like a display.
struct BulkFixture {
    explicit BulkFixture(int modelType = 4, int input = 101, int mode = 101) : model(modelType), device(modelType, 0)
    {
        SetGenerationCacheControls(nullptr, &readers);
        device.SelectInput(input);
        device.SelectPictureMode(mode);
        control.inputModes = {{100, 100}, {101, 101}, {input, mode}};
        manager.SetProgressSink(&sink);
    }
    ~BulkFixture() { SetGenerationCacheControls(nullptr, nullptr); }
    BulkFixture(const BulkFixture&) = delete;
    BulkFixture& operator=(const BulkFixture&) = delete;

    Calls Switches() const { return control.CallsWithout({"GetAspect", "GetHorizontalPosition"}); }

    ScopedModelType model;
    CCacheManager manager;
    ScopedDisplayControl display{false};
    DisplayLikeControl& control = display.control;
    FakeCacheControl readers;
    ProgressSink sink;
    CPellarDisplayDevice device;
};

TEST(CacheManager, BulkReadOfOneInputMakesSixStepsAndRestoresItsMode)
{
    BulkFixture f;
    f.readers.Answer("ReadAllWhiteBalances", 1);
    ASSERT_TRUE(f.manager.StartReadAllSettings(&f.device, 0));
    ASSERT_TRUE(f.manager.WaitReadAllSettings(10000));
    EXPECT_EQ(f.manager.LastExitCode(), 0);

    EXPECT_EQ(f.sink.Positions(), (std::vector<int>{17, 33, 50, 67, 83, 100}));
    EXPECT_DOUBLE_EQ(f.manager.progress.load(), 100.0);
    // The display is back on its input and mode: it needs no switch to the input it shows. The
    // input it shows is asked first, as the one held may be older than the display's.
    EXPECT_EQ(f.Switches(), (Calls{"GetInput", "SetInput 101", "SetPictureMode 100", "SetPictureMode 101", "SetPictureMode 102",
                                   "SetPictureMode 101"}));
    EXPECT_EQ(f.readers.Count("ReadPictureValues"), 3);
    EXPECT_EQ(f.readers.Count("ReadAllWhiteBalances"), 1);
    EXPECT_EQ(f.readers.Count("ReadOtherSettings"), 3);
    const auto lock = f.device.Lock();
    EXPECT_EQ(f.device.GetCurrentInput()->code, 101);
    EXPECT_EQ(f.device.GetCurrentPictureSetting()->code, 101);
}

// The white balances are read in one picture mode after the other until a read yields something:
// once it did, the later modes do not ask; while none did, every mode of the input tries.
TEST(CacheManager, WhiteBalancesOfAnInputAreReadOnceTheyYieldSomething)
{
    for (const auto& [answer, reads] : {std::pair{1, 1}, std::pair{0, 3}}) {
        SCOPED_TRACE(answer);
        BulkFixture f;
        f.readers.Answer("ReadAllWhiteBalances", answer);
        EXPECT_EQ(f.manager.ReadAllSettings(&f.device, 0), 1);
        EXPECT_EQ(f.readers.Count("ReadAllWhiteBalances"), reads);
    }
}

TEST(CacheManager, DicomModeNeverStartsTheWhiteBalanceRead)
{
    BulkFixture f(5, 400, 305);
    f.readers.Answer("ReadAllWhiteBalances", 0);
    EXPECT_EQ(f.manager.ReadAllSettings(&f.device, 0), 1);
    // Modes 300-305: with nothing read, each mode other than DICOM tries in turn; DICOM never does.
    EXPECT_EQ(f.readers.Count("ReadAllWhiteBalances"), 5);
    EXPECT_EQ(f.readers.Count("ReadPictureValues"), 6);
    // DICOM, the mode it started in, is read last: the display ends where it began.
    EXPECT_EQ(f.Switches().back(), "SetPictureMode 305");
}

TEST(CacheManager, InputsTheDisplayDoesNotSwitchToAreSkippedAndFailTheRead)
{
    BulkFixture f;
    f.control.Answer("SetInput", -3);
    // A save after this read would lack the skipped inputs: the read is a failure of the display.
    EXPECT_EQ(f.manager.ReadAllSettings(&f.device, 1), 0);
    EXPECT_EQ(f.manager.SkippedInputs(), (std::vector<int>{100, 102, 103, 104, 105, 106, 107, 108}));
    // Only the input the display stays on is read; the others would file its values as theirs.
    EXPECT_EQ(f.readers.Count("ReadPictureValues"), 3);
    EXPECT_EQ(f.sink.Positions().back(), 100);
    EXPECT_EQ(f.Switches().back(), "SetInput 101");
    // The thread reports it too.
    ASSERT_TRUE(f.manager.StartReadAllSettings(&f.device, 1));
    ASSERT_TRUE(f.manager.WaitReadAllSettings(10000));
    EXPECT_EQ(f.manager.LastExitCode(), -1);
    const auto lock = f.device.Lock();
    EXPECT_EQ(f.device.GetInputCount(), 1);
}

TEST(CacheManager, FailingReadsAndSwitchesHalfWayStillRestoreModeAndInput)
{
    BulkFixture f;
    f.readers.Answer("ReadPictureValues", -3);
    f.readers.Answer("ReadOtherSettings", -3);
    f.control.Answer("SetPictureMode", -3);
    // The modes the display refused to show were not read: the read is not whole.
    EXPECT_EQ(f.manager.ReadAllSettings(&f.device, 0), 0);
    EXPECT_EQ(f.sink.Positions().size(), 6U);
    EXPECT_EQ(f.sink.Positions().back(), 100);
    const Calls switches = f.Switches();
    ASSERT_GE(switches.size(), 2U);
    EXPECT_EQ(switches[switches.size() - 2], "SetPictureMode 101");
    EXPECT_EQ(switches.back(), "SetInput 101");
}

TEST(CacheManager, InputWithoutPictureModeEndsTheReadOnTheStartingInput)
{
    BulkFixture f;
    // Inputs 100 and 101 come back with a picture mode, 102 without one. Input 100 comes back in
    // mode 100, which is read first where the display already shows it.
    EXPECT_EQ(f.manager.ReadAllSettings(&f.device, 1), 0);
    const Calls switches = f.Switches();
    EXPECT_EQ(switches,
              (Calls{"GetInput", "SetInput 100", "SetPictureMode 101", "SetPictureMode 102", "SetPictureMode 100",
                     "SetInput 101", "SetPictureMode 100", "SetPictureMode 101", "SetPictureMode 102",
                     "SetPictureMode 101", "SetInput 102", "SetInput 101"}));
    const auto lock = f.device.Lock();
    EXPECT_EQ(f.device.GetCurrentInput()->code, 101);
}

TEST(CacheManager, BulkReadWithoutCurrentInputReadsNothing)
{
    BulkFixture f;
    CPellarDisplayDevice empty(4, 1);
    f.control.Answer("GetInput", -3);
    EXPECT_EQ(f.manager.ReadAllSettings(&empty, 1), 0);
    EXPECT_EQ(f.Switches(), Calls{});
    EXPECT_EQ(CCacheManager::ReadAllSettingsThread(nullptr), -1);
}

TEST(CacheManager, RegistersItsControlsAndWithdrawsThem)
{
    {
        CCacheManager manager;
        EXPECT_EQ(GetOrvelCacheControl(), &manager.orvelCache);
        EXPECT_EQ(GetPellarCacheControl(), &manager.pellarCache);
    }
    EXPECT_EQ(GetOrvelCacheControl(), nullptr);
    EXPECT_EQ(GetPellarCacheControl(), nullptr);
}

// --- identity, tiling and input fill ---------------------------------------------------------

struct FillFixture {
    explicit FillFixture(int modelType) : model(modelType), device(modelType, 0) {}
    ScopedModelType model;
    ScopedDisplayControl display{false};
    DisplayLikeControl& control = display.control;
    CPellarDisplayDevice device;
    CCacheControlPellar cache;
};

// A page's read keeps what the display showed for the length of its scope, inside or around a
// save's bulk read, and nothing else of a bulk read: no refusal is remembered in it.
TEST(CacheControl, ShownValuesLastAsLongAsAScopeOrBulkReadOfTheDevice)
{
    const ScopedModelType model(4);
    CPellarDisplayDevice device(4, 0);
    CPellarDisplayDevice other(4, 0);
    CCacheControlPellar cache;
    using Shown = CCacheControl::Shown;
    {
        const CCacheControl::ShownScope page(&cache, &device);
        EXPECT_FALSE(cache.InBulkRead(&device));
        cache.NoteShownValue(&device, Shown::EcoMode, 0);
        cache.NoteShownValue(&other, Shown::EcoMode, 0);
        EXPECT_EQ(cache.ShownValue(&device, Shown::EcoMode), 0);
        EXPECT_EQ(cache.ShownValue(&other, Shown::EcoMode), std::nullopt);
        device.SelectInput(101);
        cache.NoteRefused(&device, 7);
        EXPECT_FALSE(cache.WasRefused(&device, 7));
        {
            // A bulk read that ends inside the scope leaves the scope's values.
            cache.BeginBulkRead(&device);
            cache.NoteShownValue(&device, Shown::OnScreenDisplay, 1);
            cache.EndBulkRead(&device);
        }
        EXPECT_EQ(cache.ShownValue(&device, Shown::OnScreenDisplay), 1);
    }
    EXPECT_EQ(cache.ShownValue(&device, Shown::EcoMode), std::nullopt);
    cache.NoteShownValue(&device, Shown::EcoMode, 0);
    EXPECT_EQ(cache.ShownValue(&device, Shown::EcoMode), std::nullopt);

    // A page read inside a save's bulk read leaves the bulk read's values when it ends.
    cache.BeginBulkRead(&device);
    cache.NoteShownValue(&device, Shown::EcoMode, 1);
    {
        const CCacheControl::ShownScope page(&cache, &device);
        const CCacheControl::ShownScope nested(&cache, &device);
        cache.NoteShownValue(&device, Shown::OnScreenDisplay, 0);
    }
    EXPECT_EQ(cache.ShownValue(&device, Shown::EcoMode), 1);
    EXPECT_EQ(cache.ShownValue(&device, Shown::OnScreenDisplay), 0);
    cache.EndBulkRead(&device);
    EXPECT_EQ(cache.ShownValue(&device, Shown::EcoMode), std::nullopt);
    // Without a cache nothing is opened.
    const CCacheControl::ShownScope none(nullptr, &device);
}

TEST(CacheControl, FillDeviceInfoOnAKnownDisplaySelectsInputAndModeWithoutAsking)
{
    FillFixture f(5);
    f.device.SetModelName("M");
    f.device.SetSerialCode("S");
    f.device.SetVersion("V");
    f.device.SetHorizontalFrequency(1);
    f.device.SetVerticalFrequency(2);
    f.device.SetAccumulatedTime(3);
    f.device.SetPowerState(1);
    f.device.SelectInput(400);
    f.device.SelectPictureMode(301);
    f.device.SelectInput(401);
    f.device.SelectPictureMode(302);
    EXPECT_TRUE(f.cache.FillDeviceInfo(&f.device));
    EXPECT_TRUE(f.control.calls.empty());
}

constexpr const char* kIdentityQueries[] = {"GetModelName",       "GetSerialNumber", "GetSoftVersion",
                                            "GetMonitorUsedTime", "GetPowerState",   "GetFrequency"};

TEST(CacheControl, FillDeviceInfoAsksOnlyWhatIsMissing)
{
    {
        FillFixture f(5);
        f.device.SelectInput(401);
        f.control.Answer("GetPictureMode", 0, 302);
        for (const char* name : kIdentityQueries)
            f.control.Answer(name, -3);
        EXPECT_TRUE(f.cache.FillDeviceInfo(&f.device));
        EXPECT_EQ(f.control.Count("GetInput"), 0);
        EXPECT_EQ(f.control.Count("GetPictureMode"), 1);
        const auto lock = f.device.Lock();
        EXPECT_EQ(f.device.GetCurrentPictureSetting()->code, 302);
    }
    {
        FillFixture f(33);
        f.control.Answer("GetInput", -3);
        for (const char* name : kIdentityQueries)
            f.control.Answer(name, -3);
        EXPECT_FALSE(f.cache.FillDeviceInfo(&f.device));
        EXPECT_EQ(f.control.Count("GetFrequency"), 0);
    }
}

TEST(CacheControl, TilingAndInputFillAskOnlyWhenNeeded)
{
    FillFixture f(5);
    f.device.SelectInput(400);
    EXPECT_EQ(f.cache.FillTilingInfo(&f.device), 1);
    EXPECT_EQ(f.device.GetTilingInfo()->hDisplays, 2);
    EXPECT_EQ(f.cache.FillTilingInfo(&f.device), 0);
    EXPECT_EQ(f.control.Count("GetMultiDisplaySetup"), 1);

    f.control.Answer("GetInput", 0, 402);
    EXPECT_EQ(f.cache.FillCurrentInput(&f.device), 0);
    EXPECT_EQ(f.control.Count("GetInput"), 0);
    EXPECT_EQ(f.cache.FillCurrentInputForced(&f.device, 1), 1);
    const auto lock = f.device.Lock();
    EXPECT_EQ(f.device.GetCurrentInput()->code, 402);
}

}  // namespace
