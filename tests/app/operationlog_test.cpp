/*
 * Sends four displays through WriteOperationLog to a test plug-in and compares the whole trace.log
 * with the expected text. A LAN display is named by its MAC and IP address and a serial one by its
 * ID, while one that is neither gets no line. The comparison comes after Release.
 */
#include "app/operationlog.h"

#include "app/pendrelhelper.h"
#include "platform/programfolder.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The parts of a display object an operation-log line reads.
struct LoggedDisplay {
    bool lan = false;
    bool serial = false;
    std::optional<int> displayId;
    bool IsLan() const { return lan; }
    bool IsSerial() const { return serial; }
    std::string GetMacAddressText() const { return "00:11:22:33:44:55"; }
    std::string GetIpAddressText() const { return "127.0.0.9"; }
    std::optional<int> GetDisplayId() const { return displayId; }
    int GetModelType() const { return 0; }
};

}  // namespace

TEST(OperationLog, NamesLanDisplaysByAddressSerialOnesByIdAndSkipsOfflineOnes)
{
    TempFolder folder;
    CPendrelHelper& helper = GetPendrelHelper();
    ASSERT_TRUE(helper.LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    ASSERT_TRUE(helper.StartLogger(folder.Path()));

    WriteOperationLog(LoggedDisplay{.lan = true, .serial = false, .displayId = std::nullopt}, kTraceInformation, "Retouch", "a.cpp", 1);
    // The arguments are filled in as data: %d takes 4 and %s takes the text %n, which gives
    // Display4 %n in the log.
    WriteOperationLog(LoggedDisplay{.lan = false, .serial = true, .displayId = 4}, kTraceError, "Display%d %s", {4, "%n"}, "b.cpp",
                      2);
    // A serial display without an ID is logged as -1.
    WriteOperationLog(LoggedDisplay{.lan = false, .serial = true, .displayId = std::nullopt}, kTraceError, "no ID", "c.cpp", 3);
    WriteOperationLog(LoggedDisplay{false, false, std::nullopt}, kTraceError, "offline", "d.cpp", 4);
    helper.Release();

    EXPECT_EQ(TempFolder::ReadFile(folder / "trace.log"),
              "LAN|00:11:22:33:44:55|127.0.0.9|1|ModelType_Unknown|0|Retouch|a.cpp|1\n"
              "SERIAL|4|3|ModelType_Unknown|0|Display4 %n|b.cpp|2\n"
              "SERIAL|-1|3|ModelType_Unknown|0|no ID|c.cpp|3\n");
}
