// What a bulk read obtains, as the display-information file written after it: a whole read of a
// simulated display of every model type (in process, loopback block 127.0.64.x), saved and
// compared byte for byte with the file kept in tests/data/bulkread. Making the read cheaper must
// not change a single value it obtains. With QUILVANE_WRITE_BULKREAD_DSI set the files are
// written instead (only when the read itself is meant to change what it obtains).

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydeviceserializer.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/model/dsitestwalls.h"

namespace {

using dsitest::ReadBytes;

// The first differing line, rather than two whole files.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    std::istringstream a(expected);
    std::istringstream b(actual);
    std::string lineA;
    std::string lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            return "files differ";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ": kept [" + (moreA ? lineA : "<end>") + "] written [" +
                   (moreB ? lineB : "<end>") + "]";
    }
}

// Queries asked again with no setting frame sent since their last asking (LAN frames: "00" +
// command + CR for the text set; binary frames carry an odd command code for a query).
int StrictRepeats(const std::vector<std::vector<uint8_t>>& frames)
{
    std::set<std::string> asked;
    int repeats = 0;
    for (const auto& frame : frames) {
        const std::string text(frame.begin(), frame.end());
        const bool query = !frame.empty() && frame[0] == 0xA6 ? frame.size() > 7 && (frame[7] & 1) != 0
                                                              : text.size() > 2 && text[2] == 'Q';
        if (!query)
            asked.clear();
        else if (!asked.insert(text).second)
            ++repeats;
    }
    return repeats;
}

// The keys as "section/section/key" lines.
std::string Described(const std::vector<UnfilledKey>& keys)
{
    std::string text;
    for (const UnfilledKey& key : keys) {
        for (const std::string& section : key.sections)
            text += section + "/";
        text += key.key + "\n";
    }
    return text;
}

class BulkReadFile : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar); }
    void TearDown() override { SetGenerationCommandControls(nullptr, nullptr); }

    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    CDisplayCommandControlOrvelEx m_orvel;
};

TEST_P(BulkReadFile, IsTheFileKept)
{
    const int modelType = GetParam();
    const ScopedModelType model(modelType);
    SimWallConfig config;
    config.modelType = modelType;
    config.firstAddress = "127.0.64." + std::to_string(modelType);
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;

    std::unique_ptr<CDisplayDevice> device;
    if (IsFirstGenerationModel())
        device = std::make_unique<COrvelDisplayDevice>(modelType, 0);
    else
        device = std::make_unique<CPellarDisplayDevice>(modelType, 0);
    ConnectionSettings settings;
    settings.SetLan(config.firstAddress, wall.Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device->OpenLan(settings), 0);
    CCacheManager manager;
    ASSERT_TRUE(manager.StartReadAllSettings(device.get(), 1));
    ASSERT_TRUE(manager.WaitReadAllSettings(120000));
    EXPECT_EQ(manager.LastExitCode(), 0);
    device->Close();
    EXPECT_EQ(StrictRepeats(wall.Display(0).Received()), 0);

    const std::string kept = std::string(QUILVANE_TEST_DATA) + "/bulkread/type" + std::to_string(modelType) + ".dsi";
    // Named by the process too: another build tree's run of the same test may share the folder.
    const std::string written = ::testing::TempDir() + "bulkread-type" + std::to_string(modelType) + "-" +
                                std::to_string(::getpid()) + ".dsi";
    // The whole read fills every key of the model's entry.
    std::vector<std::vector<UnfilledKey>> unfilled;
    ASSERT_EQ(SaveDisplayInformationFile(written, {device.get()}, &unfilled, true), 0);
    ASSERT_EQ(unfilled.size(), 1U);
    EXPECT_EQ(Described(unfilled[0]), "");
    const std::string text = ReadBytes(written);
    std::remove(written.c_str());
    if (std::getenv("QUILVANE_WRITE_BULKREAD_DSI") != nullptr) {
        std::ofstream(kept, std::ios::binary) << text;
        return;
    }
    const std::string expected = ReadBytes(kept);
    ASSERT_FALSE(expected.empty()) << kept;
    EXPECT_TRUE(text == expected) << FirstDifference(expected, text);

    // A second read, with every value held, only makes sure the display is there, and the file
    // stays the same.
    ASSERT_EQ(device->OpenLan(settings), 0);
    wall.Display(0).ClearReceived();
    ASSERT_TRUE(manager.StartReadAllSettings(device.get(), 1));
    ASSERT_TRUE(manager.WaitReadAllSettings(120000));
    EXPECT_EQ(manager.LastExitCode(), 0);
    device->Close();
    const size_t frames = wall.Display(0).Received().size();
    EXPECT_GE(frames, 1u);
    EXPECT_LE(frames, 10u);
    ASSERT_EQ(SaveDisplayInformationFile(written, {device.get()}), 0);
    const std::string again = ReadBytes(written);
    std::remove(written.c_str());
    EXPECT_TRUE(again == expected) << FirstDifference(expected, again);
}

// A display that is gone fails a second read, although it sends nothing else.
TEST_F(BulkReadFile, HeldReadOfAMissingDisplayFails)
{
    const ScopedModelType model(4);
    SimWallConfig config;
    config.modelType = 4;
    config.firstAddress = "127.0.64.100";
    config.port = 0;
    config.udpPort = -1;
    auto wall = std::make_unique<CSimDisplayWall>(config);
    std::string error;
    ASSERT_TRUE(wall->Start(error)) << error;
    CPellarDisplayDevice device(4, 0);
    ConnectionSettings settings;
    settings.SetLan(config.firstAddress, wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device.OpenLan(settings), 0);
    CCacheManager manager;
    ASSERT_TRUE(manager.StartReadAllSettings(&device, 1));
    ASSERT_TRUE(manager.WaitReadAllSettings(120000));
    EXPECT_EQ(manager.LastExitCode(), 0);
    wall.reset();
    ASSERT_TRUE(manager.StartReadAllSettings(&device, 1));
    ASSERT_TRUE(manager.WaitReadAllSettings(120000));
    EXPECT_NE(manager.LastExitCode(), 0);
    device.Close();
}

INSTANTIATE_TEST_SUITE_P(ModelTypes, BulkReadFile, ::testing::Range(kModelTypeFirst, kModelTypeLast + 1));

}  // namespace
