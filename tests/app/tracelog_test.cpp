/*
 * Checks the trace log without a plug-in, where calls have no effect, and with a test plug-in that
 * writes the lines to trace.log. The trace functions take no helper argument and reach the plug-in
 * through the shared helper from GetPendrelHelper.
 */
#include "app/tracelog.h"

#include "app/pendrelhelper.h"
#include "platform/programfolder.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

TEST(TraceLog, WithoutThePlugInEveryCallDoesNothing)
{
    CPendrelHelper helper;
    EXPECT_FALSE(helper.Load());  // the program folder holds no trace-log plug-in
    EXPECT_FALSE(helper.StartLogger("/tmp/"));
    EXPECT_EQ(helper.Logger(), nullptr);
    EXPECT_FALSE(IsTraceLogActive());
    QV_TRACE_SERIAL(1, kTraceInformation, "Model", kTraceNoDirection, "nothing happens");
    QV_TRACE_LAN("00:11:22:33:44:55", "127.0.0.2", kTraceCommand, "Model", kTraceSent, "nothing happens");
}

TEST(TraceLog, LinesReachALoadedPlugIn)
{
    TempFolder folder;
    CPendrelHelper& helper = GetPendrelHelper();
    ASSERT_TRUE(helper.LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    ASSERT_TRUE(helper.StartLogger(folder.Path()));
    EXPECT_TRUE(IsTraceLogActive());

    // The log shows the empty model as ModelType_Unknown and the source path cut to its file name,
    // x.cpp.
    TraceLogSerial(-1, kTraceError, "", kTraceNoDirection, "no reply", "/src/control/x.cpp", 12);
    TraceLogLan("00:11:22:33:44:55", "127.0.0.2", kTraceCommand, "Model A", kTraceSent, "POW", "y.cpp", 7);
    // 1022 letters and two more bytes make 1024, so a plain cut at 1023 would leave half a
    // character.
    std::string longText(1022, 'a');
    longText += "\xC3\xA9";  // a two-byte character across the 1023-byte limit is dropped whole
    TraceLogSerial(3, kTraceInformation, "M", kTraceNoDirection, longText, "z.cpp", 1);
    helper.Release();
    EXPECT_FALSE(IsTraceLogActive());
    // Release ended the logging, so this line must be missing from the file.
    TraceLogSerial(4, kTraceInformation, "M", kTraceNoDirection, "after release", "z.cpp", 2);

    EXPECT_EQ(TempFolder::ReadFile(folder / "trace.log"),
              "SERIAL|-1|3|ModelType_Unknown|0|no reply|x.cpp|12\n"
              "LAN|00:11:22:33:44:55|127.0.0.2|4|Model A|1|POW|y.cpp|7\n"
              "SERIAL|3|1|M|0|" + std::string(1022, 'a') + "|z.cpp|1\n");
}
