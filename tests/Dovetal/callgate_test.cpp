#include "Dovetal/callgate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

// One body at a time across threads; a plain counter shows under ThreadSanitizer whether the gate
// really orders the bodies (a timed mutex was invisible to it and showed as unlocks of nothing).
TEST(CallGate, AdmitsOneBodyAtATimeAndReopensAfterAThrow)
{
    CallGate gate;
    std::atomic<int> inside{0};
    int maxInside = 0;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const int result = RunGated(gate, [&]() -> int {
                    const int now = ++inside;
                    maxInside = std::max(maxInside, now);
                    ++counter;
                    --inside;
                    if ((i + t) % 50 == 0) {
                        throw std::runtime_error("body failed");
                    }
                    return 1;
                });
                EXPECT_EQ(result, (i + t) % 50 == 0 ? 0 : 1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(counter, 800);
}
