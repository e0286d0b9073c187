// A reply that arrives after its request has timed out must not be taken as the answer to the
// next request: the line is emptied of such late bytes before every request.

#include "control/comport.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

TEST(ComPortStaleReply, ALateReplyLeftOnTheLineIsNotTakenForTheNextAnswer)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    setenv("QUILVANE_COM12", ttyname(slave), 1);
    ASSERT_EQ(OpenComPort(12), 0);

    const std::string late = "\x02" "AD94;RAD:001;QPW:0\x03";
    const std::string answer = "\x02" "AD94;RAD:001;QPW:1\x03";
    ASSERT_EQ(write(master, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    // The display answers only once the whole request has reached it.
    std::thread display([&] {
        std::string request;
        char byte = 0;
        while (request.empty() || request.back() != '\x03') {
            if (read(master, &byte, 1) != 1) {
                return;
            }
            request += byte;
        }
        EXPECT_EQ(request, "\x02" "AD94;RAD:001;QPW\x03");
        EXPECT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    });
    const std::string request = "\x02" "AD94;RAD:001;QPW\x03";
    uint8_t reply[64] = {};
    int length = sizeof reply;
    const int result = ComPortTransact(reinterpret_cast<const uint8_t*>(request.data()), static_cast<int>(request.size()),
                                       reply, &length, 5000);
    display.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(reply, reply + length), answer);
    CloseComPort();
    unsetenv("QUILVANE_COM12");
    close(slave);
    close(master);
}
