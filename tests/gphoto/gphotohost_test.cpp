// The camera module over libgphoto2, loaded by the camera-control library from NkCam beside this
// program exactly as the program loads it, driven through the library's exports against a
// loopback PTP/IP camera playing a D7500.

#include "model/autoadjustment.h"
#include "platform/devicefailure.h"
#include "platform/programfolder.h"
#include "platform/camera/gphoto2/gphotopropertytable.h"
#include "sim/ptpcamera/ptpipcamera.h"
#include "tests/gphoto/keepgphotodriversloaded.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using T = GphotoPropertyTable;

namespace {

// Linux answers on the whole 127 block without any set-up. The wrong-model test spells this
// address out in its expected message, so the two must change together.
constexpr char kCameraAddress[] = "127.0.88.1";

// Widens char by char without decoding, so it is right for ASCII only; the temporary folder's path
// meets that.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A file that cannot be opened gives an empty vector and no error, so a missing capture shows up
// as a mismatch with the fixture's bytes.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the texts into strings of their own, so they stay valid after the library has deleted its
// list.
std::vector<std::string> Names(const CameraModeEntry* items, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.emplace_back(items[i].name);
    }
    return names;
}

// The names a shared object exports: the defined global, weak and unique symbols of its dynamic
// symbol table.
std::vector<std::string> ExportedSymbols(const fs::path& path)
{
    const std::vector<uint8_t> file = ReadBytes(path);
    // Copies a record out of the file only if it fits whole. The first test keeps the subtraction
    // from wrapping below zero: in a 100-byte file, a 64-byte record at 40 fails because only 60
    // bytes are left. Copying with memcpy also avoids any demand on alignment.
    const auto read = [&file](auto& record, uint64_t at) {
        if (at > file.size() || file.size() - at < sizeof(record)) {
            return false;
        }
        std::memcpy(&record, file.data() + at, sizeof(record));
        return true;
    };
    std::vector<std::string> names;
    Elf64_Ehdr header{};
    if (!read(header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        ADD_FAILURE() << path << " is no 64-bit ELF file";
        return names;
    }
    // Walks the section headers for the dynamic symbol table. Its sh_link is the index of the
    // section that holds the symbols' names, so both headers must be readable before any symbol
    // is.
    for (uint16_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr table{};
        Elf64_Shdr strings{};
        if (!read(table, header.e_shoff + uint64_t(i) * header.e_shentsize) || table.sh_type != SHT_DYNSYM ||
            !read(strings, header.e_shoff + uint64_t(table.sh_link) * header.e_shentsize)) {
            continue;
        }
        // Starts at the second entry, since ELF reserves the first as an undefined symbol. The
        // condition leaves out a partial entry at the end.
        for (uint64_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol{};
            // A symbol without a section is one the module imports, not one it exports.
            if (!read(symbol, table.sh_offset + at) || symbol.st_shndx == SHN_UNDEF) {
                continue;
            }
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) {
                continue;
            }
            // st_name is an offset into the string table. The name's length is limited by the end
            // of the file, so a missing terminator cannot lead the read beyond it.
            const uint64_t name = strings.sh_offset + symbol.st_name;
            if (name < file.size()) {
                names.emplace_back(reinterpret_cast<const char*>(file.data() + name),
                                   strnlen(reinterpret_cast<const char*>(file.data() + name), file.size() - name));
            }
        }
    }
    return names;
}

// Registered while static objects are initialised, so it is in place before the tests run.
// GoogleTest takes ownership of the environment and deletes it; the pointer exists only to have an
// initialiser to run.
const auto* const g_drivers = ::testing::AddGlobalTestEnvironment(new KeepGphotoDriversLoaded);

// Gives each test its own home folder, simulated camera and adjustment object with the library
// loaded. The device is not opened here, because some tests set faults or choose the model first.
class GphotoHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // libgphoto2 keeps its settings below HOME.
        char pattern[] = "/tmp/qv_gphoto_XXXXXX";
        // mkdtemp replaces the X's in place, so the array holds the folder's real name afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        fs::create_directory(m_home / "captures");
        setenv("HOME", m_home.c_str(), 1);
        // The camera starts with port 0 and is then asked for the port it got, so it has to run
        // before the variable below can be built.
        ASSERT_TRUE(m_camera.Start(kCameraAddress, 0));
        const std::string port = std::to_string(m_camera.Port());
        // The module learns the camera's place from this variable, with the same port written
        // twice. It must be set before a test opens the device, and setting it for each test also
        // restores it after the test that removes it.
        setenv("QUILVANE_CAMERA_PORT", ("ptpip:" + std::string(kCameraAddress) + ":" + port + ":" + port).c_str(), 1);
        m_adjustment.GetCameraLibrary().SetLibraryFolder(QUILVANE_LIBRARY_FOLDER "/");
        ASSERT_EQ(m_adjustment.GetCameraLibrary().Load(), 1);
    }
    void TearDown() override
    {
        // Must answer 1 even with no device open: some tests have closed it already, or end with
        // an open that failed.
        EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_CloseDevice), 1);
        // Closing the camera closes both channels of the connection.
        for (int i = 0; i < 1000 && m_camera.OpenChannels() != 0; ++i) {
            // Waits in steps of 10 ms, at most 1000 times, so about ten seconds; the check after
            // the loop tells a timeout from a finished close.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(m_camera.OpenChannels(), 0);
        // libgphoto2's disconnect closes descriptor 0 as well; the module keeps standard input.
        EXPECT_GE(fcntl(0, F_GETFD), 0);
        // The library goes before the camera it talks to, and the folder last, when nothing uses
        // it any more.
        m_adjustment.GetCameraLibrary().Unload();
        m_camera.Stop();
        fs::remove_all(m_home);
    }

    CCameraLibrary& Lib() { return m_adjustment.GetCameraLibrary(); }
    // A failed ASSERT returns from this helper only, so the calling test records the failure but
    // goes on.
    void Open() { ASSERT_EQ(Lib().Call(&CCameraLibrary::DVT_OpenDevice, static_cast<int>(CameraD7500)), 1); }

    using ListFunction = int (*)(CameraModeEntry**, int*, int*);
    // Fetches a list through the given library entry, copies its texts, and has the library delete
    // the list it allocated. The caller gets the index of the current setting only if it passes a
    // pointer; -1 stays there if the library writes none.
    std::vector<std::string> List(ListFunction CCameraLibrary::*entry, int* current = nullptr)
    {
        CameraModeEntry* items = nullptr;
        int count = 0;
        int now = -1;
        EXPECT_EQ(Lib().Call(entry, &items, &count, &now), 1);
        std::vector<std::string> names = Names(items, count);
        Lib().Call(&CCameraLibrary::DVT_DeleteSetModeList, &items);
        if (current != nullptr) {
            *current = now;
        }
        return names;
    }
    // Gives the position of the first entry with this text, or -1 if there is none. The setter
    // test passes these positions to the library as the new setting.
    int IndexOf(ListFunction CCameraLibrary::*entry, const std::string& name)
    {
        const std::vector<std::string> names = List(entry);
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    }
    // Answers the library's own result and drops the two file names it fills in. The number 260 is
    // each buffer's size in char16_t units and must match the arrays.
    int Capture(int quality)
    {
        const std::u16string folder = Wide((m_home / "captures").string());
        char16_t jpeg[260] = {};
        char16_t raw[260] = {};
        return Lib().Call(&CCameraLibrary::DVT_CaptureImage, folder.c_str(), quality, jpeg, 260, raw, 260);
    }

    fs::path m_home;
    PtpIpCamera m_camera{PtpCameraFixture::D7500()};
    // Declared last and so destroyed first, while the camera still exists.
    CAutoAdjustment m_adjustment;
};

// Checks the texts against the state in which the simulated camera starts. The current index
// selects from the list just read, so it must be used before the next List call overwrites it.
TEST_F(GphotoHostTest, OpensTheD7500AndListsItsSettingsInTheLibrarysTexts)
{
    Open();
    int current = -1;
    const std::vector<std::string> shutter = List(&CCameraLibrary::DVT_GetShutterSpeedList, &current);
    // Has to stop the test on a wrong size, because fixed position 27 is read next.
    ASSERT_EQ(shutter.size(), 49u);
    EXPECT_EQ(shutter[27], "1/4");
    EXPECT_EQ(shutter[current], "1/60");
    const std::vector<std::string> iso = List(&CCameraLibrary::DVT_GetISOList, &current);
    EXPECT_EQ(iso[3], "200");
    EXPECT_EQ(iso[current], "100");
    const std::vector<std::string> aperture = List(&CCameraLibrary::DVT_GetFNumberList, &current);
    EXPECT_EQ(aperture.front(), "3.5");
    EXPECT_EQ(aperture[current], "5.6");
    EXPECT_EQ(List(&CCameraLibrary::DVT_GetImageSize, &current),
              (std::vector<std::string>{"L(5568*3712)", "M(4176*2784)", "S(2784*1856)"}));
    // Index 1 is the middle size, "M(4176*2784)".
    EXPECT_EQ(current, 1);
    EXPECT_EQ(List(&CCameraLibrary::DVT_GetCompressionLevelList, &current),
              (std::vector<std::string>{"JPEG Basic", "JPEG Normal", "JPEG Fine", "RAW", "RAW + JPEG Basic",
                                        "RAW + JPEG Normal", "RAW + JPEG Fine"}));
    // Index 2 is "JPEG Fine".
    EXPECT_EQ(current, 2);
    EXPECT_EQ(List(&CCameraLibrary::DVT_GetFocusAreaMode),
              (std::vector<std::string>{"Single-point", "Dynamic-area", "3D-tracking", "Auto"}));
    // The library renames the camera's white-balance kinds by colour temperature.
    EXPECT_EQ(List(&CCameraLibrary::DVT_GetWBModeList, &current),
              (std::vector<std::string>{"Auto", "2700K", "3000K", "4200K", "5000K", "5200K", "5400K", "6000K",
                                        "6500K", "7200K", "8000K", "Manual"}));
    EXPECT_EQ(current, 0);
    double status = 0.0;
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_GetExposureStatus, &status), 1);
    // Ten sixths, about 1.667, has no exact binary form, so the comparison allows the last few
    // bits to differ.
    EXPECT_DOUBLE_EQ(status, 10.0 / 6.0);
}

// Every setter reaches the camera's property, read back in the camera.
TEST_F(GphotoHostTest, EachSetterChangesTheCamerasProperty)
{
    Open();
    // Positions are looked up by text, so the cases below do not depend on where an entry stands
    // in the camera's list.
    const int quarter = IndexOf(&CCameraLibrary::DVT_GetShutterSpeedList, "1/4");
    const int iso200 = IndexOf(&CCameraLibrary::DVT_GetISOList, "200");
    const int f8 = IndexOf(&CCameraLibrary::DVT_GetFNumberList, "8");
    const int autoArea = IndexOf(&CCameraLibrary::DVT_GetFocusAreaMode, "Auto");
    CameraModeEntry* wb = nullptr;
    int count = 0;
    ASSERT_EQ(Lib().Call(&CCameraLibrary::DVT_GetWBModeList, &wb, &count, static_cast<int*>(nullptr)), 1);
    // White balance is set by an entry's value, not by its position. The values are read here
    // because the list is deleted two lines further on.
    const int manual = wb[count - 1].value;
    const int sunny = wb[5].value;  // 5200K
    Lib().Call(&CCameraLibrary::DVT_DeleteSetModeList, &wb);

    // Each case runs and is checked before the next, since several set one property.
    struct Case {
        const char* what;
        std::function<int()> set;
        uint16_t property;
        // The number the camera itself must hold afterwards, in the units of PTP: 1/4 s is 2500
        // tenths of a millisecond, f/8 is 800 hundredths, and +1 is 1000 thousandths.
        int64_t raw;
    };
    // The setters are lambdas that run only in the loop below. They capture by reference, so the
    // positions above must outlive the table.
    const Case cases[] = {
        {"shutter 1/4", [&] { return Lib().Call(&CCameraLibrary::DVT_SetShutterSpeed, quarter); }, T::kExposureTime, 2500},
        {"ISO 200", [&] { return Lib().Call(&CCameraLibrary::DVT_SetISO, iso200); }, T::kExposureIndex, 200},
        {"f/8", [&] { return Lib().Call(&CCameraLibrary::DVT_SetFNumber, f8); }, T::kFNumber, 800},
        {"focus area Auto", [&] { return Lib().Call(&CCameraLibrary::DVT_SetFocusAreaMode, autoArea); }, T::kFocusMetering, 0x8013},
        {"WB 5200K", [&] { return Lib().Call(&CCameraLibrary::DVT_SetWBMode, sunny); }, T::kWhiteBalance, 4},
        {"WB Manual", [&] { return Lib().Call(&CCameraLibrary::DVT_SetWBMode, manual); }, T::kWhiteBalance, 0x8013},
        {"RAW + JPEG Fine", [&] { return Lib().Call(&CCameraLibrary::DVT_SetCompressionLevel, 6); }, T::kCompression, 7},
        {"exposure mode 3", [&] { return Lib().Call(&CCameraLibrary::DVT_SetExposureMode, 3); }, T::kExposureProgram, 1},
        {"compensation +1", [&] { return Lib().Call(&CCameraLibrary::DVT_SetExposureComp, 1.0); }, T::kExposureBias, 1000},
        {"metering 0", [&] { return Lib().Call(&CCameraLibrary::DVT_SetMeteringMode, 0); }, T::kMetering, 2},
        {"AF mode 4", [&] { return Lib().Call(&CCameraLibrary::DVT_SetAFMode, 4); }, T::kAutofocusMode, 4},
        {"auto ISO off", [&] { return Lib().Call(&CCameraLibrary::DVT_SetIsoControl, 0); }, T::kIsoAuto, 0},
        {"noise reduction off", [&] { return Lib().Call(&CCameraLibrary::DVT_SetNoiseReduction, 0); }, T::kNoiseReduction, 0},
        {"high-ISO NR 0", [&] { return Lib().Call(&CCameraLibrary::DVT_SetNoiseReductionHighISO, 0); }, T::kNoiseReductionHighIso, 0},
        {"colour space 1", [&] { return Lib().Call(&CCameraLibrary::DVT_SetImageColorSpace, 1); }, T::kColorSpace, 1},
        {"D-lighting 3", [&] { return Lib().Call(&CCameraLibrary::DVT_SetActiveDLighting, 3); }, T::kActiveDLighting, 3},
        {"HDR 0", [&] { return Lib().Call(&CCameraLibrary::DVT_SetHDRMode, 0); }, T::kHdrMode, 0},
        {"bracketing off", [&] { return Lib().Call(&CCameraLibrary::DVT_SetEnableBracketing, 0); }, T::kBracketing, 0},
        {"distortion 1", [&] { return Lib().Call(&CCameraLibrary::DVT_SetAutoDistortion, 1); }, T::kAutoDistortion, 1},
        {"EV step 1", [&] { return Lib().Call(&CCameraLibrary::DVT_SetEVInterval, 1); }, T::kExposureStep, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.set(), 1);
        EXPECT_EQ(m_camera.Value(c.property), c.raw);
    }
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_SetImageSize, 0), 1);
    // The image size is a text property, so it is checked apart from the numeric table. Index 0 is
    // "L(5568*3712)", which the camera stores with an x.
    EXPECT_EQ(m_camera.Text(T::kImageSize), "5568x3712");

    // Codes outside the tables are refused and leave the camera as it was.
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_SetActiveDLighting, 9), 0);
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_SetMeteringMode, 7), 0);
    // The 3 and the 2 were put there by the table's D-lighting and metering cases, so these checks
    // rely on the loop having run.
    EXPECT_EQ(m_camera.Value(T::kActiveDLighting), 3);
    EXPECT_EQ(m_camera.Value(T::kMetering), 2);
    // Without a counterpart in the camera: accepted, nothing sent.
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_SetLockCamera, 1), 1);
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_SetCameraInclinationMode, 0), 1);
    // Shooting mode and picture control answer 0, unlike the two calls above.
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_SetShootingMode, 0), 0);
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_SetPictureControl, 0), 0);
}

// The program's own configuration and set-up with its exposure search, as the adjustment runs it.
TEST_F(GphotoHostTest, TheProgramsCameraSetUpSucceeds)
{
    Open();
    EXPECT_EQ(m_adjustment.ConfigureCamera(), 1);
    EXPECT_EQ(m_adjustment.GetSavedImageKind(), CaptureJpegFine);
    EXPECT_EQ(m_camera.Value(T::kExposureProgram), 1);
    EXPECT_EQ(m_camera.Value(T::kColorSpace), 1);
    EXPECT_EQ(m_camera.Value(T::kActiveDLighting), 3);
    // One call sets two properties: the autofocus mode, and the focus area, which gets the same
    // 0x8013 that the setter test finds for "Auto".
    EXPECT_EQ(m_adjustment.SetAutoFocusMode(2), 1);
    EXPECT_EQ(m_camera.Value(T::kAutofocusMode), 2);
    EXPECT_EQ(m_camera.Value(T::kFocusMetering), 0x8013);
    EXPECT_EQ(m_adjustment.SetupCamera(), 1);
    EXPECT_EQ(m_camera.Text(T::kImageSize), "5568x3712");
    EXPECT_EQ(m_camera.Value(T::kWhiteBalance), 0x8013);
    EXPECT_EQ(m_camera.Value(T::kMetering), 2);
    // The camera starts at 1/60, ISO 100 and f/5.6. Afterwards it stands at 1/4 s (2500) and ISO
    // 200, with the aperture still at f/5.6 (560).
    EXPECT_EQ(m_camera.Value(T::kExposureTime), 2500);
    EXPECT_EQ(m_camera.Value(T::kExposureIndex), 200);
    EXPECT_EQ(m_camera.Value(T::kFNumber), 560);
}

TEST_F(GphotoHostTest, AutofocusDrivesTheLens)
{
    Open();
    // The count of 0 shows that opening alone does not send this operation, so the 1 below comes
    // from the autofocus call.
    EXPECT_EQ(m_camera.Operations(0x90C1), 0);
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_AutoFocus), 1);
    EXPECT_EQ(m_camera.Operations(0x90C1), 1);
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_PreCapture), 1);
}

// Opening a D5300 or D5500 or D7500 switches the camera to remote control.
TEST_F(GphotoHostTest, OpeningSwitchesTheCameraToRemoteControl)
{
    Open();
    // Exactly one such operation has arrived by the time the open returns.
    EXPECT_EQ(m_camera.Operations(0x90C2), 1);
}

// Both files of one shot share a number, and the number moves on by one per shot, not per file.
// The contents are compared byte for byte with what the fixture holds.
TEST_F(GphotoHostTest, RawAndJpegCaptureWritesBothFilesAsTheCameraSentThem)
{
    Open();
    ASSERT_EQ(Capture(CaptureRawJpegFine), 1);
    // The capture applies its quality argument to the camera; 7 is the value the setter test finds
    // for "RAW + JPEG Fine".
    EXPECT_EQ(m_camera.Value(T::kCompression), 7);
    EXPECT_EQ(ReadBytes(m_home / "captures" / "IMG_001.nef"), m_camera.Fixture().nef);
    EXPECT_EQ(ReadBytes(m_home / "captures" / "IMG_001.jpg"), m_camera.Fixture().jpeg);
    // A second shot, JPEG only, takes the next name.
    ASSERT_EQ(Capture(CaptureJpegFine), 1);
    EXPECT_EQ(ReadBytes(m_home / "captures" / "IMG_002.jpg"), m_camera.Fixture().jpeg);
    EXPECT_FALSE(fs::exists(m_home / "captures" / "IMG_002.nef"));
}

// Each fault of the camera ends the call with 0, soon, and leaves no connection behind.
TEST_F(GphotoHostTest, EachCameraFaultAnswersZeroInTime)
{
    struct Case {
        const char* what;
        PtpCameraFaults faults;
        bool capture;  // otherwise a setting
    };
    // Each row turns on one fault. The values are positional, so they depend on the order of the
    // members of PtpCameraFaults.
    const Case cases[] = {
        {"refused set", {T::kExposureTime, false, false, 0}, false},
        {"no object after capture", {0, true, false, 0}, true},
        {"cut transfer", {0, false, true, 0}, true},
        {"dropped at capture", {0, false, false, 0x90C0}, true},
        {"dropped at a setting", {0, false, false, 0x1016}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        // Set only after the open has succeeded, so the fault meets the capture or the setting and
        // not the connection.
        m_camera.SetFaults(c.faults);
        const auto start = std::chrono::steady_clock::now();
        const int result = c.capture ? Capture(CaptureJpegFine) : Lib().Call(&CCameraLibrary::DVT_SetShutterSpeed, 0);
        EXPECT_EQ(result, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // Closing must succeed even where the camera has already dropped the connection, and it
        // lets the next round open the device afresh.
        EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_CloseDevice), 1);
        // Clears the fault, or it would still be active when the next case opens the camera.
        m_camera.SetFaults({});
        for (int i = 0; i < 1000 && m_camera.OpenChannels() != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(m_camera.OpenChannels(), 0);
    }
    // This is the name the first successful shot would have taken, so none of the failed captures
    // left a file under it.
    EXPECT_FALSE(fs::exists(m_home / "captures" / "IMG_001.jpg"));
}

// The program finds the module's one entry by name; nothing else of it may clash with the
// program's own symbols or another module's.
TEST(GphotoModuleFile, ExportsOnlyItsEntryPoint)
{
    // Compares the whole list, so an additional export fails the test just as a missing entry
    // point does.
    EXPECT_EQ(ExportedSymbols(GetProgramFolder() + "NkCam/D7500/Type0021.md3"),
              std::vector<std::string>{"MAIDEntryPoint"});
}

// Each entry of the white-balance list either sets what it names and answers 1, or changes
// nothing and answers 0: the camera offers no fluorescent lamp type, so the fluorescent entries
// cannot be set.
TEST_F(GphotoHostTest, EachWhiteBalanceEntrySetsWhatItNamesOrNothing)
{
    Open();
    CameraModeEntry* items = nullptr;
    int count = 0;
    ASSERT_EQ(Lib().Call(&CCameraLibrary::DVT_GetWBModeList, &items, &count, static_cast<int*>(nullptr)), 1);
    // Texts and values are copied because the list is deleted before the entries are tried.
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < count; ++i) {
        entries.emplace_back(items[i].name, items[i].value);
    }
    Lib().Call(&CCameraLibrary::DVT_DeleteSetModeList, &items);
    ASSERT_EQ(entries.size(), 12u);
    // Maps each entry that can be set to the value the camera must then hold. Seven of the twelve
    // are here; the other five, such as 2700K and 4200K, are expected to be refused.
    const std::map<std::string, int64_t> settable = {{"Auto", 2},      {"3000K", 6},       {"5200K", 4},
                                                     {"5400K", 7},     {"6000K", 0x8010},  {"8000K", 0x8011},
                                                     {"Manual", 0x8013}};
    for (const auto& [name, value] : entries) {
        SCOPED_TRACE(name);
        // Read anew for each entry, because the entry before may have changed it. "Auto" sets 2,
        // so the refused 2700K must leave 2; then 3000K sets 6, which 4200K and 5000K must leave.
        const int64_t before = m_camera.Value(T::kWhiteBalance);
        const int result = Lib().Call(&CCameraLibrary::DVT_SetWBMode, value);
        const auto kind = settable.find(name);
        if (kind != settable.end()) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(m_camera.Value(T::kWhiteBalance), kind->second);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(m_camera.Value(T::kWhiteBalance), before);
        }
    }
}

// A RAW + JPEG shot that brings only one of its files fails and leaves neither a file nor a name.
TEST_F(GphotoHostTest, RawAndJpegShotWithOneFileLeavesNoFileAndNoName)
{
    Open();
    PtpCameraFaults faults;
    faults.firstFileOnly = true;
    m_camera.SetFaults(faults);
    const std::u16string folder = Wide((m_home / "captures").string());
    char16_t jpeg[260] = {};
    char16_t raw[260] = {};
    // Calls the library directly, since the Capture helper discards the names that are checked
    // here.
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_CaptureImage, folder.c_str(), static_cast<int>(CaptureRawJpegFine), jpeg,
                         260, raw, 260),
              0);
    EXPECT_EQ(jpeg[0], u'\0');
    EXPECT_EQ(raw[0], u'\0');
    // The file that did arrive must be gone too, so the test looks at the whole folder and not at
    // one name.
    EXPECT_TRUE(fs::is_empty(m_home / "captures"));
}

// The module of another model does not take the D7500 it finds at the port; without a port the
// module looks for its model among the cameras libgphoto2 detects, and there are none here.
// Each time the module tells the program why.
TEST_F(GphotoHostTest, AnotherModelsModuleFindsNoCamera)
{
    // The result is dropped on purpose: this takes away any earlier message, so the one read below
    // belongs to this open.
    TakeDeviceFailure();
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_OpenDevice, static_cast<int>(CameraD5100)), 0);
    // The module did connect, over two channels, and turned the camera down only after learning
    // its model.
    EXPECT_EQ(m_camera.ChannelsOpened(), 2);
    const std::string wrong = TakeDeviceFailure();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // message begins with this text. The port number that follows differs between runs and is left
    // out.
    EXPECT_EQ(wrong.rfind("Wrong model: the camera at ptpip:127.0.88.1:", 0), 0u) << wrong;
    EXPECT_NE(wrong.find(" is a D7500, not a D5100."), std::string::npos) << wrong;
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_OpenDevice, static_cast<int>(CameraD7500)), 1);
    EXPECT_EQ(TakeDeviceFailure(), "");
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_CloseDevice), 1);
    unsetenv("QUILVANE_CAMERA_PORT");
    EXPECT_EQ(Lib().Call(&CCameraLibrary::DVT_OpenDevice, static_cast<int>(CameraD7500)), 0);
    // The count is a running total: two channels for the refused open and two for the successful
    // one. It stays at 4, so the open without a port never reached this camera.
    EXPECT_EQ(m_camera.ChannelsOpened(), 4);
    EXPECT_EQ(TakeDeviceFailure().rfind("No camera: no D7500 found", 0), 0u);
}

}  // namespace
