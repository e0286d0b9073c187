#pragma once
// Timers of the user interface on fake time: installed as the timer factory for the test's scope;
// Advance moves the time and fires every timer that falls due, in order.

#include "view/common/uitimer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class FakeUiTimers {
public:
    FakeUiTimers()
    {
        SetUiTimerFactory([this](std::function<void()> onTimeout) {
            auto timer = std::make_unique<Timer>(*this, std::move(onTimeout));
            m_timers.push_back(timer.get());
            return timer;
        });
    }
    ~FakeUiTimers() { SetUiTimerFactory(nullptr); }
    FakeUiTimers(const FakeUiTimers&) = delete;
    FakeUiTimers& operator=(const FakeUiTimers&) = delete;

    long long Now() const { return m_now; }

    void Advance(long long milliseconds)
    {
        const long long end = m_now + milliseconds;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : m_timers) {
                if (timer->active && timer->deadline <= end && (!next || timer->deadline < next->deadline)) {
                    next = timer;
                }
            }
            if (!next) {
                break;
            }
            m_now = next->deadline;
            next->active = false;
            next->onTimeout();
        }
        m_now = end;
    }

private:
    struct Timer : IUiTimer {
        Timer(FakeUiTimers& owner, std::function<void()> callback) : owner(owner), onTimeout(std::move(callback)) {}
        ~Timer() override { std::erase(owner.m_timers, this); }
        void Start(int milliseconds) override
        {
            deadline = owner.m_now + milliseconds;
            active = true;
        }
        void Stop() override { active = false; }
        bool IsActive() const override { return active; }

        FakeUiTimers& owner;
        std::function<void()> onTimeout;
        long long deadline = 0;
        bool active = false;
    };

    long long m_now = 0;
    std::vector<Timer*> m_timers;
};
