// A write to the serial line that fails: the port is closed, opened again and the request written
// once more; a second failure ends the transaction with -101. A healthy pseudo-terminal never
// fails a write, so the failures are injected below the port.

#include "app/appglobals.h"
#include "control/comport.h"
#include "control/displayproperty.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "sim/simdisplaywall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

TEST(SerialWriteFault, OneFailedWriteIsRetriedOnAReopenedPortTwoEndTheTransaction)
{
    ScopedModelType model(4);
    FakeClock clock(100000);
    ScopedClock scoped(clock);
    SimWallConfig config;
    config.lan = false;
    config.serial = true;
    config.modelType = 4;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    setenv("QUILVANE_COM11", wall.Chain()->SlavePath().c_str(), 1);
    CDisplayProperty connection(4);
    ASSERT_EQ(connection.OpenSerial(SerialPortSettings{11, kDisplayReplyTimeoutMs}), 0);
    const std::vector<uint8_t> query = {0x02, 'A', 'D', '9', '4', ';', 'R', 'A', 'D', ':', '0', '0', '1', ';', 'Q', 'P', 'W', 0x03};
    struct Case {
        int failures;
        int result;
        size_t received;  // requests that reached the display
    };
    for (const Case c : {Case{1, 0, 1}, Case{2, -101, 0}}) {
        SCOPED_TRACE(c.failures);
        wall.Chain()->ClearReceived();
        uint8_t reply[512] = {};
        int length = sizeof reply;
        int result = 0;
        {
            ScopedSerialWriteFault fault(c.failures);
            result = connection.SendCommand(query.data(), int(query.size()), reply, &length);
        }
        EXPECT_EQ(result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(reply, reply + length), "\x02" "AD94;RAD:001;QPW:1\x03");
        }
        EXPECT_EQ(wall.Chain()->Received().size(), c.received);
    }
    // The line works again afterwards.
    uint8_t reply[512] = {};
    int length = sizeof reply;
    EXPECT_EQ(connection.SendCommand(query.data(), int(query.size()), reply, &length), 0);
    CloseComPort();
    unsetenv("QUILVANE_COM11");
}
