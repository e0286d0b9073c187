#include "platform/networkadapters.h"

#include <gtest/gtest.h>

TEST(ListNetworkAdapters, ListsTheLoopbackAdapterAsLoopback)
{
    bool sawLoopback = false;
    for (const NetworkAdapterAddress& adapter : ListNetworkAdapters()) {
        if (adapter.address == "127.0.0.1") {
            sawLoopback = true;
            EXPECT_TRUE(adapter.loopback);
            EXPECT_EQ(adapter.mask, "255.0.0.0");
        }
    }
    EXPECT_TRUE(sawLoopback);
}
