/*
 * Checks how the user settings travel between the UserSettings struct and UserConfig.ini, and how
 * window rectangles are dropped when they do not fit the primary monitor. Loading gives each key
 * its own fallback, which may differ from the struct's initial value, while addresses stay empty
 * optionals when absent. Saving merges into the existing file, so lines the program does not know
 * survive, and a save that fails leaves the old content in place. Most tests therefore write a
 * small file, load it, and compare either the struct or the text after a save.
 */
#include "app/usersettings.h"

#include "app/monitortable.h"
#include "platform/atomicfilewriter.h"
#include "tests/commadecimallocale.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The first-save test works out each key's section from its name, so a key added here that belongs
// to neither Application nor Main is expected in Connect.
const char* const kAllIntegerKeys[] = {
    "MainWindowBounds.Left", "MainWindowBounds.Top", "MainWindowBounds.Right", "MainWindowBounds.Bottom",
    "LayoutWindowBounds.Left", "LayoutWindowBounds.Top", "LayoutWindowBounds.Right", "LayoutWindowBounds.Bottom",
    "TarselModelType", "ConnectionType", "CheckedEndIPAddress", "PortNum", "LanAutoPowerON", "StartDisplayID",
    "EndDisplayID", "CheckedEndDisplayID", "COMPortNum", "Rs232cAutoPowerON", "SendCommandInterval",
    "FinishSaveType", "RS232CPortClose", "RS232CWaitTime", "SetupDhcp", "SetupDisplayID", "SetupAutoIncrement",
};

// Goes through a real file, so the result includes the fallbacks for whatever keys the content
// leaves out.
UserSettings LoadFrom(const std::string& content)
{
    TempFolder folder;
    const std::string path = folder / "UserConfig.ini";
    TempFolder::WriteFile(path, content);
    UserSettings settings;
    LoadUserSettings(path, settings);
    return settings;
}

}  // namespace

// A missing file acts like a file without keys: loading overwrites the struct's initial values
// with the missing-key values, and the caller gets no error to handle.
TEST(UserSettings, MissingFileGivesTheMissingKeyValues)
{
    TempFolder folder;
    UserSettings settings;
    LoadUserSettings(folder / "UserConfig.ini", settings);
    EXPECT_EQ(settings.tarselModelType, 4);  // initial value 3, missing key 4
    EXPECT_EQ(settings.connectionType, 2);
    EXPECT_EQ(settings.portNum, 1024);
    EXPECT_EQ(settings.comPortNum, 3);
    EXPECT_EQ(settings.startDisplayId, 1);
    EXPECT_EQ(settings.endDisplayId, 100);
    EXPECT_EQ(settings.sendCommandInterval, 700);
    EXPECT_EQ(settings.rs232cPortClose, 1);
    EXPECT_EQ(settings.rs232cWaitTime, 3);
    EXPECT_EQ(settings.lanAutoPowerOn, 1);
    EXPECT_EQ(settings.setupDisplayId, 1);
    EXPECT_EQ(settings.mainWindowBounds, ScreenRect{});
    // Addresses have no fallback number; absence is kept as an empty optional, which the save then
    // leaves out of the file.
    EXPECT_FALSE(settings.startIpAddress);
    EXPECT_FALSE(settings.setupGateway);
}

TEST(UserSettings, FirstSaveWritesEveryIntegerKeyAndNoAbsentAddress)
{
    TempFolder folder;
    const std::string path = folder / "UserConfig.ini";
    UserSettings settings;
    LoadUserSettings(path, settings);
    ASSERT_TRUE(SaveUserSettings(path, settings));
    // Read back as raw INI text. LoadUserSettings would hide a key that was not written by
    // supplying its fallback.
    CIniFile file;
    ASSERT_EQ(file.Load(path), IniLoadResult::Loaded);
    for (const char* key : kAllIntegerKeys) {
        const std::string name = key;
        // The prefix test is case-sensitive, and that decides the section: RS232CPortClose belongs
        // to Main, while Rs232cAutoPowerON fails the test and falls through to Connect.
        const char* section = name.find("Bounds") != std::string::npos ? "Application"
                              : (name == "SendCommandInterval" || name == "FinishSaveType" ||
                                 name.rfind("RS232C", 0) == 0)
                                  ? "Main"
                                  : "Connect";
        EXPECT_TRUE(file.GetString(section, key)) << key;
    }
    EXPECT_EQ(file.GetString("Connect", "TarselModelType"), "4");
    EXPECT_EQ(file.GetString("Main", "SendCommandInterval"), "700");
    EXPECT_FALSE(file.GetString("Connect", "StartIPAddress"));
    EXPECT_FALSE(file.GetString("Connect", "SetupSubnetmask"));
}

namespace {

// Kept outside a TEST body so that the same checks run under the normal locale and under one with
// a decimal comma.
void ExpectSaveKeepsForeignLinesAndRoundTripsValues()
{
    TempFolder folder;
    const std::string path = folder / "UserConfig.ini";
    // The lower-case startipaddress shows that keys are matched without regard to case; OwnKey and
    // the Elsewhere section stand for content the program does not know.
    TempFolder::WriteFile(path,
                          "; kept comment\n[Connect]\nOwnKey=own value\nstartipaddress=10.0.0.1\n\n[Elsewhere]\nx=y\n");
    UserSettings settings;
    LoadUserSettings(path, settings);
    ASSERT_TRUE(settings.startIpAddress);
    EXPECT_EQ(settings.startIpAddress->ToText(), "10.0.0.1");
    // A negative port is no valid port, but the settings layer keeps the number as it is and
    // applies no range.
    settings.portNum = -5;
    settings.mainWindowBounds = {10, 10, 1034, 778};
    settings.setupGateway = Ipv4Address{192, 168, 0, 1};
    ASSERT_TRUE(SaveUserSettings(path, settings));

    const std::string text = TempFolder::ReadFile(path);
    // Searching backwards from position 0 is a starts-with test. It fixes the old lines in their
    // order and spelling, so the keys added to Connect must come after them.
    EXPECT_EQ(text.rfind("; kept comment\n[Connect]\nOwnKey=own value\nstartipaddress=10.0.0.1\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[Elsewhere]\nx=y\n"), std::string::npos) << text;

    // A fresh struct, so the compared values can only have come through the file.
    UserSettings reread;
    LoadUserSettings(path, reread);
    EXPECT_EQ(reread.portNum, -5);
    EXPECT_EQ(reread.mainWindowBounds, (ScreenRect{10, 10, 1034, 778}));
    EXPECT_EQ(reread.setupGateway, (Ipv4Address{192, 168, 0, 1}));
}

}  // namespace

TEST(UserSettings, SaveKeepsForeignLinesAndRoundTripsValues)
{
    ExpectSaveKeepsForeignLinesAndRoundTripsValues();
}

// A locale-aware writer could group 1034 as 1.034, which would not read back as the same number.
TEST(UserSettings, SaveKeepsForeignLinesAndRoundTripsValuesOnACommaDecimalDesktop)
{
    CommaDecimalLocale german;
    QUILVANE_SKIP_WITHOUT_COMMA_LOCALE(german);
    ExpectSaveKeepsForeignLinesAndRoundTripsValues();
}

TEST(UserSettings, BadNumbersReadAsTheirMissingKeyValue)
{
    // Leading digits decide: 12abc gives 12. A real 0 is kept apart from a text without a number,
    // so 0 stays 0 while x0 falls back to 1024.
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"abc", 1024}, {"0", 0}, {"-5", -5}, {"", 1024}, {"x0", 1024}, {"12abc", 12}};
    for (const auto& c : cases) {
        const UserSettings settings = LoadFrom(std::string("[Connect]\nPortNum=") + c.text + "\n");
        EXPECT_EQ(settings.portNum, c.expected) << c.text;
    }
    // Two hundred digits do not fit an int; the value falls back to 1024 instead of being clamped
    // to the largest int.
    EXPECT_EQ(LoadFrom("[Connect]\nPortNum=" + std::string(200, '7') + "\n").portNum, 1024);
}

// The two keys have similar names, so a value given for the one must not show up in the other.
TEST(UserSettings, OneMissingKeyChangesOnlyItsOwnValue)
{
    const UserSettings settings = LoadFrom("[Connect]\nCheckedEndIPAddress=1\n");
    EXPECT_EQ(settings.checkedEndIpAddress, 1);
    EXPECT_EQ(settings.checkedEndDisplayId, 0);
}

TEST(UserSettings, AddressTextsThatAreNoAddressReadAsAbsentAndStayInTheFile)
{
    // In turn: too few parts, too many parts, a letter as a part, and a part with too many digits.
    for (const char* text : {"192.168.0", "1.2.3.4.5", "1.a.3.4", "1234567890.1.2.3"}) {
        TempFolder folder;
        const std::string path = folder / "UserConfig.ini";
        const std::string content = std::string("[Connect]\nStartIPAddress=") + text + "\n";
        TempFolder::WriteFile(path, content);
        UserSettings settings;
        // Set beforehand so that an empty optional after loading proves the load clears the old
        // address and does not merely leave it alone.
        settings.startIpAddress = Ipv4Address{9, 9, 9, 9};
        LoadUserSettings(path, settings);
        EXPECT_FALSE(settings.startIpAddress) << text;
        ASSERT_TRUE(SaveUserSettings(path, settings));
        // Saving an absent address neither deletes nor rewrites its line, so what the user typed
        // is still there to be corrected.
        EXPECT_EQ(TempFolder::ReadFile(path).rfind(content, 0), 0u) << text;
    }
    // An empty part is skipped, so this text still yields four numbers.
    EXPECT_EQ(LoadFrom("[Connect]\nStartIPAddress=1..2.3.4\n").startIpAddress, (Ipv4Address{1, 2, 3, 4}));
}

TEST(UserSettings, RectangleSideThatIsNoNumberReadsZero)
{
    // Each side is read by itself: abc gives 0, -8px gives its leading number -8, and the missing
    // Bottom gives 0. One bad side does not discard the other three.
    const UserSettings settings =
        LoadFrom("[Application]\nMainWindowBounds.Left=abc\nMainWindowBounds.Top=-8px\nMainWindowBounds.Right=5\n");
    EXPECT_EQ(settings.mainWindowBounds, (ScreenRect{0, -8, 5, 0}));
}

TEST(UserSettings, SaveThatFailsPartWayLeavesTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "UserConfig.ini";
    TempFolder::WriteFile(path, "[Connect]\nPortNum=1\n");
    UserSettings settings;
    settings.portNum = 2;
    {
        // The block ends the fault before the file is read again. The old text must be whole, so
        // the new content may not be written straight over it.
        ScopedWriteFault fault(20);
        EXPECT_FALSE(SaveUserSettings(path, settings));
    }
    EXPECT_EQ(TempFolder::ReadFile(path), "[Connect]\nPortNum=1\n");
}

// Saving has to read the old file to keep its foreign lines. When that read fails it must give up,
// or it would replace content it could not see.
TEST(UserSettings, UnreadableFileIsNotReplaced)
{
    TempFolder folder;
    const std::string path = folder / "UserConfig.ini";
    std::filesystem::create_directory(path);  // a folder in the file's place cannot be read as one
    EXPECT_FALSE(SaveUserSettings(path, UserSettings{}));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(MonitorTable, ForgetsWindowRectanglesOutsideThePrimaryMonitor)
{
    MonitorInfo primary;
    primary.monitor = {0, 0, 1920, 1080};
    primary.flags = kMonitorPrimary;
    const ScreenRect inside{10, 10, 1034, 778};
    // The rectangles depend on each other in one direction. A main window past the left edge (-8)
    // or the right one (1921 against 1920) clears both, while a layout window past the bottom
    // (1081 against 1080) clears only itself.
    const struct {
        ScreenRect main;
        ScreenRect layout;
        ScreenRect expectedMain;
        ScreenRect expectedLayout;
    } cases[] = {
        {inside, inside, inside, inside},
        {{-8, 10, 1034, 778}, inside, {}, {}},
        {{10, 10, 1921, 778}, inside, {}, {}},
        {inside, {10, 10, 100, 1081}, inside, {}},
    };
    for (const auto& c : cases) {
        UserSettings settings;
        settings.mainWindowBounds = c.main;
        settings.layoutWindowBounds = c.layout;
        ForgetOffscreenWindowBounds(settings, &primary);
        EXPECT_EQ(settings.mainWindowBounds, c.expectedMain);
        EXPECT_EQ(settings.layoutWindowBounds, c.expectedLayout);
    }
    // Without a primary monitor there is nothing to compare with, so even a rectangle starting at
    // -8 is kept.
    UserSettings untouched;
    untouched.mainWindowBounds = {-8, 0, 5, 5};
    ForgetOffscreenWindowBounds(untouched, nullptr);
    EXPECT_EQ(untouched.mainWindowBounds, (ScreenRect{-8, 0, 5, 5}));
}

TEST(MonitorTable, FindsThePrimaryMonitorAndHoldsAtMostTen)
{
    // Offers up to 12 monitors and stops at the first refusal, which comes after ten. Monitor 3 is
    // the primary one, so its left edge is 3 * 100 = 300.
    SetMonitorEnumerator([](MonitorTable& table) {
        for (int i = 0; i < 12; ++i) {
            MonitorInfo monitor;
            monitor.monitor = {i * 100, 0, i * 100 + 100, 100};
            monitor.flags = i == 3 ? kMonitorPrimary : 0;
            if (!table.AddMonitorToTable(monitor)) {
                break;
            }
        }
    });
    MonitorTable table;
    const MonitorInfo* primary = table.FindPrimaryMonitor();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->monitor.left, 300);
    EXPECT_EQ(table.Count(), 10u);  // room for 10 records
    // The enumerator is not tied to one table, so it is taken out again here; a table made
    // afterwards finds no monitors and returns a null primary.
    SetMonitorEnumerator(nullptr);
    MonitorTable empty;
    EXPECT_EQ(empty.FindPrimaryMonitor(), nullptr);
}

// The run command's demo starts from settings that open the connection dialog on its simulated
// wall; a later start keeps what the user changed since.
TEST(UserSettings, TheDemoSettingsNameTheSimulatedWallAndAreWrittenOnce)
{
    TempFolder folder;
    const std::string demo = folder / "demo";
    // Runs the script with the target folder in single quotes, so blanks in the path do not split
    // it, and returns the status of std::system, where 0 means success.
    const auto seed = [&](int model) {
        const std::string command =
            std::string("bash '") + QUILVANE_SOURCE_DIR + "/scripts/demosettings.sh' '" + demo + "' " + std::to_string(model);
        return std::system(command.c_str());
    };
    ASSERT_EQ(seed(1), 0);
    UserSettings settings;
    LoadUserSettings(demo + "/UserConfig.ini", settings);
    EXPECT_EQ(settings.tarselModelType, 1);
    EXPECT_EQ(settings.startIpAddress, (Ipv4Address{127, 0, 0, 11}));
    EXPECT_EQ(settings.endIpAddress, (Ipv4Address{127, 0, 0, 14}));
    EXPECT_EQ(settings.checkedEndIpAddress, 1);
    EXPECT_EQ(settings.portNum, 1024);
    EXPECT_EQ(settings.startDisplayId, 1);
    EXPECT_EQ(settings.endDisplayId, 4);
    EXPECT_EQ(settings.checkedEndDisplayId, 1);
    EXPECT_EQ(settings.comPortNum, 1);

    settings.startIpAddress = Ipv4Address{127, 0, 0, 12};
    ASSERT_TRUE(SaveUserSettings(demo + "/UserConfig.ini", settings));
    // The second run asks for model 4 but finds the file already there. It must succeed without
    // touching it: the edited address stays and the model is still 1.
    ASSERT_EQ(seed(4), 0);
    UserSettings again;
    LoadUserSettings(demo + "/UserConfig.ini", again);
    EXPECT_EQ(again.startIpAddress, (Ipv4Address{127, 0, 0, 12}));
    EXPECT_EQ(again.tarselModelType, 1);
}
