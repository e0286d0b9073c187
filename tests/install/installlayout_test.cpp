// The installed tree: every file in its place, the real back-ends' entries reachable by dlsym and
// nothing of the simulated camera or Spyder libraries anywhere in it.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kPrefix = QUILVANE_INSTALL_PREFIX;
const fs::path kProgramFolder = kPrefix / "lib/quilvane";

const char* const kCameraModules[] = {"NkCam/D5100/Type0005.md3", "NkCam/D5200/Type0009.md3",
                                      "NkCam/D5300/Type0011.md3", "NkCam/D5500/Type0016.md3",
                                      "NkCam/D7500/Type0021.md3"};
const char* const kSpyderLibraries[] = {"Spyder/Spyder4/dccmtr.so", "Spyder/Spyder5/dccmtr.so",
                                        "Spyder/SpyderX/dcxmtr.so"};

// The symbols a library file offers, looked up as the program looks them up. Kept mapped after
// closing, so that what libgphoto2 keeps for the process's life stays nameable to the leak checker.
class Library {
public:
    explicit Library(const fs::path& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
    {
        if (m_handle == nullptr) {
            m_error = dlerror();
        }
    }
    ~Library()
    {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    const std::string& Error() const { return m_error; }
    bool Has(const char* symbol) const { return m_handle != nullptr && dlsym(m_handle, symbol) != nullptr; }

private:
    void* m_handle;
    std::string m_error;
};

void ExpectSymbols(const fs::path& path, const std::vector<const char*>& symbols)
{
    SCOPED_TRACE(path.string());
    Library library(path);
    ASSERT_TRUE(library.Loaded()) << library.Error();
    for (const char* symbol : symbols) {
        EXPECT_TRUE(library.Has(symbol)) << symbol;
    }
}

std::string ReadBytes(const fs::path& path)
{
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace

TEST(InstalledTree, HasTheProgramItsLibrariesLanguageFilesAndTheRealBackEnds)
{
    std::vector<std::string> expected = {"libDovetal.so", "libParvel.so", "libTintrel.so", "libFB_TN.so",
                                         "Resource/String/Strings.xml", "Resource/String/English.xml"};
    expected.insert(expected.end(), std::begin(kCameraModules), std::end(kCameraModules));
    expected.insert(expected.end(), std::begin(kSpyderLibraries), std::end(kSpyderLibraries));
    for (const std::string& file : expected) {
        EXPECT_TRUE(fs::is_regular_file(kProgramFolder / file)) << file;
    }
    if (!QUILVANE_INSTALL_PROGRAM) {
        // A build without the windows has no program to install.
        EXPECT_FALSE(fs::exists(kPrefix / "bin"));
        return;
    }
    const fs::path link = kPrefix / "bin/quilvane";
    ASSERT_TRUE(fs::is_symlink(link));
    // Relative, so that the installed tree can be moved as a whole.
    EXPECT_TRUE(fs::read_symlink(link).is_relative());
    EXPECT_TRUE(fs::equivalent(link, kProgramFolder / "Quilvane"));
}

TEST(InstalledTree, TheModuleAndTheBridgesOfferTheirEntries)
{
    for (const char* module : kCameraModules) {
        ExpectSymbols(kProgramFolder / module, {"MAIDEntryPoint"});
    }
    for (const char* library : kSpyderLibraries) {
        ExpectSymbols(kProgramFolder / library, {"DC_Startup", "DC_SetLED", "DC_UseCalibration", "DC_GetXYZ",
                                                 "DC_Shutdown", "DCX_Startup", "DCX_UseCalibration", "DCX_GetXYZ",
                                                 "DCX_Shutdown"});
    }
    ExpectSymbols(kProgramFolder / "libDovetal.so", {"DVT_OpenDevice", "DVT_CloseDevice"});
    ExpectSymbols(kProgramFolder / "libParvel.so", {"FB_PV"});
    ExpectSymbols(kProgramFolder / "libTintrel.so", {"Tintrel"});
    ExpectSymbols(kProgramFolder / "libFB_TN.so", {"FB_TN"});
}

TEST(InstalledTree, HoldsNothingSimulated)
{
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kPrefix)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, "quilvane-sim");
        EXPECT_NE(name, "sim-spotread");
        // The camera host copied in after installing is a test's, not the installation's.
        if (!entry.is_regular_file() || name == QUILVANE_INSTALL_HOST) {
            continue;
        }
        ++files;
        const std::string bytes = ReadBytes(entry.path());
        EXPECT_EQ(bytes.find("SimCameraControl"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("SimSpyderControl"), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, QUILVANE_INSTALL_PROGRAM ? 14u : 13u);
}
