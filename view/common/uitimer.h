#pragma once
// A single-shot timer of the user-interface thread behind an interface, so that tests drive
// delays with fake time instead of waiting.

#include <functional>
#include <memory>

class IUiTimer {
public:
    virtual ~IUiTimer() = default;
    // (Re)starts the timer; onTimeout runs once when milliseconds have passed.
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

using UiTimerFactory = std::function<std::unique_ptr<IUiTimer>(std::function<void()> onTimeout)>;

// A timer from the installed factory, else a Qt timer.
std::unique_ptr<IUiTimer> CreateUiTimer(std::function<void()> onTimeout);
// Installs a factory for timers created from now on; an empty one restores Qt timers.
void SetUiTimerFactory(UiTimerFactory factory);
