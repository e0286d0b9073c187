#pragma once
// Timers of the user interface on fake time: installed as the timer factory for the test's scope;
// Advance moves the time and fires every timer that falls due, in order.

#include "view/common/uitimer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// A page owned by a fixture can outlive the test's FakeUiTimers: its timers then hold the shared
// timing state, never the object that made them.
class FakeUiTimers {
public:
    FakeUiTimers()
    {
        SetUiTimerFactory([state = m_state](std::function<void()> onTimeout) {
            auto timer = std::make_unique<Timer>(state, std::move(onTimeout));
            state->timers.push_back(timer.get());
            return timer;
        });
    }
    ~FakeUiTimers() { SetUiTimerFactory(nullptr); }
    FakeUiTimers(const FakeUiTimers&) = delete;
    FakeUiTimers& operator=(const FakeUiTimers&) = delete;

    long long Now() const { return m_state->now; }

    void Advance(long long milliseconds)
    {
        const long long end = m_state->now + milliseconds;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : m_state->timers) {
                if (timer->active && timer->deadline <= end && (!next || timer->deadline < next->deadline)) {
                    next = timer;
                }
            }
            if (!next) {
                break;
            }
            m_state->now = next->deadline;
            next->active = false;
            next->onTimeout();
        }
        m_state->now = end;
    }

private:
    struct Timer;
    struct State {
        long long now = 0;
        std::vector<Timer*> timers;
    };

    struct Timer : IUiTimer {
        Timer(std::shared_ptr<State> state, std::function<void()> callback)
            : state(std::move(state)), onTimeout(std::move(callback))
        {
        }
        ~Timer() override { std::erase(state->timers, this); }
        void Start(int milliseconds) override
        {
            deadline = state->now + milliseconds;
            active = true;
        }
        void Stop() override { active = false; }
        bool IsActive() const override { return active; }

        std::shared_ptr<State> state;
        std::function<void()> onTimeout;
        long long deadline = 0;
        bool active = false;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
