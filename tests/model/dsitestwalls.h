/*
 * Builds two sample walls in memory and gives tests the means to save, read and compare their
 * files. A test builds a wall, passes it through Pointers to the writer with a path inside
 * MakeTestFolder, then compares ReadBytes of that path with ReadBytes of the stored sample under
 * DataPath. A value changed in a wall therefore has to agree with its sample file. The setters
 * depend on order: selecting an input, picture mode or input change mode decides what the setters
 * after it act on.
 */
#pragma once
// The two walls whose display-information files are kept in tests/data/dsi, and small file
// helpers for the .dsi tests.

#include "model/displaydevice.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dsitest {

inline std::string DataPath(const std::string& name)
{
    // The name is appended unchecked: "orvel_wall.dsi" ends up as "/dsi/orvel_wall.dsi" behind the
    // QUILVANE_TEST_DATA folder.
    return std::string(QUILVANE_TEST_DATA) + "/dsi/" + name;
}

inline std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps "\r\n" and NUL bytes as they are on disk, which byte-for-byte comparisons
    // need. A file that cannot be opened comes back as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so a ReadBytes
    // right after it sees the whole content. The string is written by its length, so NUL bytes
    // inside it are kept.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder of its own for each test, so that tests run in parallel.
inline std::string MakeTestFolder()
{
    // GoogleTest returns null here when no test is running, so call this from a test body or
    // fixture, not from a static initialiser.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test name and process id make the name unique, for example
    // "dsi_DsiWriter_PathInMissingFolderFailsToOpen_4711" for process 4711.
    std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                   (std::string("dsi_") + info->test_suite_name() + "_" + info->name() + "_" +
                                    std::to_string(getpid()));
    // A second call in the same test returns the same path and wipes what the first call left
    // there, so a test that loops must read its file before calling again.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

inline ConnectionSettings LanSettings(const char* address, int port)
{
    ConnectionSettings settings;
    // snprintf cuts an address that is too long and still ends it with NUL. The sizeof is right
    // only while address is an array inside the struct.
    std::snprintf(settings.address, sizeof(settings.address), "%s", address);
    settings.port = port;
    return settings;
}

// Model type 1: a LAN display with two inputs and a serial display never read.
inline std::vector<std::unique_ptr<CDisplayDevice>> MakeOrvelWall()
{
    std::vector<std::unique_ptr<CDisplayDevice>> wall;
    auto first = std::make_unique<COrvelDisplayDevice>(1, 0);
    first->OpenLan(LanSettings("127.0.0.10", 1024));
    first->SetDisplayName("Wall A1");
    first->SetModelName("OV-1200X");
    first->SetVersion("1.02");
    first->SetSerialCode("SN0001");
    first->SetHorizontalFrequency(67.5);
    first->SetVerticalFrequency(60.0);
    first->SetAccumulatedTime(1234);
    first->SetDisplayId(3);
    // Input 4 is HDMI for model type 1. The tiling and the picture values up to the next
    // SelectInput are set while it is current.
    first->SelectInput(4);
    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.frameCompensation = 0;
    tiling.position = 2;
    tiling.vDisplays = 2;
    tiling.hDisplays = 3;
    first->ApplyTilingInfo(tiling);
    first->SelectPictureMode(4);
    first->SetBrightness(50);
    first->SetContrast(60);
    first->SetSharpness(10);
    first->SetBlackLevel(45);
    first->SetTint(50);
    first->SetColor(55);
    first->SetColorTemperature(4);
    first->SetGamma(4);
    first->SetGainR(128);
    first->SetGainG(130);
    first->SetGainB(0);
    first->SetOffsetR(255);
    first->SetOffsetG(1);
    first->SetOffsetB(2);
    // Finish input 4 before this line: from here on input 3 is current, and picture mode 1 under
    // it receives a brightness and nothing else.
    first->SelectInput(3);
    first->SelectPictureMode(1);
    first->SetBrightness(20);
    first->SetRemoteControlLock(1);
    first->SetConsoleButtonLock(0);
    first->SetInitialInput(3);
    first->SetHPosition(40);
    first->SetVPosition(60);
    first->SetZoomMode(3);
    first->SetVolume(10);
    first->SetTreble(20);
    first->SetBass(30);
    wall.push_back(std::move(first));

    auto second = std::make_unique<COrvelDisplayDevice>(1, 1);
    second->OpenSerial(SerialPortSettings{2, 0});
    // The id is the one display value set here, so the entry shows how the writer treats values
    // that were never read.
    second->SetDisplayId(7);
    wall.push_back(std::move(second));
    return wall;
}

// Model type 24: one LAN display holding a value of every kind the file carries, including
// gamma 2.6 and DICOM, OSD 2 and the positions -1.
inline std::vector<std::unique_ptr<CDisplayDevice>> MakePellarWall()
{
    auto device = std::make_unique<CPellarDisplayDevice>(24, 0);
    device->OpenLan(LanSettings("127.0.0.24", 7142));
    device->SetDisplayName("Wall B1");
    device->SetModelName("PL-B55E");
    device->SetVersion("2.10");
    device->SetSerialCode("SN0024");
    device->SetHorizontalFrequency(67.5);
    device->SetVerticalFrequency(59.94);
    device->SetAccumulatedTime(500);
    device->SetDisplayId(5);
    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.hDisplays = 3;
    tiling.vDisplays = 2;
    tiling.position = 4;
    tiling.bezelH = 10;
    tiling.bezelV = -5;
    tiling.reverseScan = 1;
    tiling.frameControl = 2;
    tiling.orientation = 1;
    device->SetTilingInfo(&tiling);
    // The second index picks red, green or blue (0, 1, 2). 2048 is the highest value the text
    // parser accepts; it refuses 2049.
    device->SetColorMatchingValue(0, 0, 2048);
    device->SetColorMatchingValue(0, 1, 100);
    device->SetColorMatchingValue(0, 2, 0);
    device->SetBeamtagFunction(1);
    device->SetAmbientLightSensor(2);
    device->SetOnScreenDisplay(2);

    device->SelectInput(960);
    device->SetAspect(2);
    device->SetYUVRGBinSelect(1);
    device->SetDynamicBacklight(1);
    // The same tiling is given twice: to SetTilingInfo above, before an input is selected, and
    // here with input 960 current.
    device->ApplyTilingInfo(tiling);
    device->SelectPictureMode(302);
    device->SetBackLight(70);
    device->SetContrast(50);
    device->SetBrightness(45);
    device->SetColor(52);
    device->SetTint(48);
    device->SetSharpness(30);
    device->SetGamma(259);
    // Set the temperature before the gains and offsets: white balance is looked up by input and
    // colour temperature, so these belong to 960 with 259 and the later ones to 960 with 261.
    device->SetColorTemperature(259);
    device->SetDynamicContrast(3);
    device->SetColorEnhancement(2);
    device->SetEnhanceLevel(1);
    device->SetRefineEnhancer(1);
    device->SetGradationSmoother(1);
    device->SetColorMatchingFunction(2);
    device->Set6SegmentColorValue(0, 0, 5);
    device->Set6SegmentColorValue(0, 1, -10);
    device->Set6SegmentColorValue(0, 2, 0);
    device->Set12SegmentColorValue(0, 0, 1);
    device->Set12SegmentColorValue(0, 1, 2);
    device->Set12SegmentColorValue(0, 2, 3);
    device->SetBeamtagBacklight(2);
    device->SetGainR(0);
    device->SetGainG(1);
    device->SetGainB(511);
    device->SetOffsetR(128);
    device->SetOffsetG(0);
    device->SetOffsetB(255);
    // Mode 305 is the DICOM simulation mode of model type 24; gamma 261 is DICOM and colour
    // temperature 261 is 9300.
    device->SelectPictureMode(305);
    device->SetGamma(261);
    device->SetColorTemperature(261);
    device->SetGainR(256);
    device->SetGainG(256);
    device->SetGainB(256);
    device->SetOffsetR(10);
    device->SetOffsetG(20);
    device->SetOffsetB(30);
    device->SelectInput(964);
    device->SelectPictureMode(300);
    device->SetBrightness(60);
    device->SetColorTemperature(259);
    // Going back to 960 and 302 leaves the first input and mode current instead of 964 and 300.
    device->SelectInput(960);
    device->SelectPictureMode(302);

    // The mode chosen here owns the backup inputs set after it: 5 and 1 go with mode 1, and 7 goes
    // with mode 2. Reordering these lines would attach them to another mode.
    device->SetInputChangeMode(1);
    device->SetPrimaryBackupInput(5);
    device->SetSecondaryBackupInput(1);
    device->SetInputChangeMode(2);
    device->SetPrimaryBackupInput(7);
    device->SetAutoSwitchBackMode(1);
    device->SetChangingMode(1);
    device->SetEcoMode(2);
    device->SetNoSignalPowerOff(1);
    device->SetHDMIPowerManagement(1);
    device->SetHDMI2PowerManagement(0);
    device->SetVELTRUNKPowerManagement(1);
    device->SetDVI1PowerManagement(0);
    device->SetDisplayPortPowerManagement(1);
    device->SetPCPowerManagement(1);  // model type 24 has no PC input: not written
    device->SetPowerSave(0);
    device->SetStandbyPowerExtended(1);
    device->SetVeltrunkOutSelect(3);
    device->SetPowerOnScreenDelay(-1);
    device->SetOsdLanguage(5);
    device->SetDateAndTime(2026, 12, 12, 15, 30);
    device->SetPosSizeInput(960);
    device->SetHorizontalPosition(-1);
    device->SetVerticalPosition(0);
    device->SetHorizontalSize(100);
    device->SetVerticalSize(-100);
    device->SetClockPhase(30);
    device->SetDotClock(-1);
    device->Set11PixelMode(1);
    device->SetOverScan(0);
    device->SetAudioMute(1);
    device->SetMultiInputInfo(MultiInputInfo{2, {960, 961, 962, 964}, 961});

    // A braced list would have to copy the unique_ptr, so it is moved in. The variable device is
    // null afterwards, so every setter call must come earlier.
    std::vector<std::unique_ptr<CDisplayDevice>> wall;
    wall.push_back(std::move(device));
    return wall;
}

// The pointers keep the wall's order but own nothing: the wall must outlive the list.
inline std::vector<CDisplayDevice*> Pointers(const std::vector<std::unique_ptr<CDisplayDevice>>& wall)
{
    std::vector<CDisplayDevice*> list;
    for (const auto& device : wall)
        list.push_back(device.get());
    return list;
}

inline // count bytes of noise: 0x80-0xFF and NUL, never a line end, from a fixed seed.
std::string Noise(size_t count)
{
    // The standard fixes the mt19937 sequence for a seed, so the bytes are the same with every
    // library.
    std::mt19937 random(72);
    std::string noise;
    for (size_t i = 0; i < count; ++i) {
        // The 129 picks map 0 to 0x80, 127 to 0xFF and 128 to NUL, so 0x0A and 0x0D cannot occur.
        const unsigned pick = random() % 129;
        noise.push_back(pick == 128 ? '\0' : static_cast<char>(0x80 + pick));
    }
    return noise;
}

}  // namespace dsitest
