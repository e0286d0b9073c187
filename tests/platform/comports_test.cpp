/*
 * Checks how COM numbers map to Linux device paths and how an environment variable overrides a
 * single entry.
 */
#include "platform/comports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

TEST(ComPorts, TableMapsNumbersToDevices)
{
    unsetenv("QUILVANE_COM1");
    unsetenv("QUILVANE_COM40");
    EXPECT_EQ(GetComPortDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(GetComPortDevicePath(32), "/dev/ttyS31");
    EXPECT_EQ(GetComPortDevicePath(33), "/dev/ttyUSB0");
    EXPECT_EQ(GetComPortDevicePath(65), "/dev/ttyACM0");
    // The three device families start at 1, 33 and 65 and count from 0, so 32 gives ttyS31; 97
    // lies past the last family.
    EXPECT_EQ(GetComPortDevicePath(97), "");
    EXPECT_EQ(GetComPortDevicePath(0), "");
    EXPECT_EQ(GetComPortDevicePath(257), "");
}

TEST(ComPorts, EnvironmentOverridesAnEntryAndListsIt)
{
    setenv("QUILVANE_COM200", "/dev/null", 1);
    setenv("QUILVANE_COM201", "/nonexistent/device", 1);
    EXPECT_EQ(GetComPortDevicePath(200), "/dev/null");
    const std::vector<int> ports = ListComPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), 200), ports.end());
    // 201 has an override too, but its device does not exist, so the list leaves it out.
    EXPECT_EQ(std::find(ports.begin(), ports.end(), 201), ports.end());
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    EXPECT_LE(ports.size(), 256u);
    unsetenv("QUILVANE_COM200");
    unsetenv("QUILVANE_COM201");
}
