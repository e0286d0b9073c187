/*
 * Creates single-shot timers, from an installed factory when there is one and otherwise around a
 * QTimer. CreateUiTimer consults the shared factory at the moment of creation, so a factory
 * installed later leaves existing timers as they are.
 */
#include "view/common/uitimer.h"

#include <QTimer>

#include <utility>

namespace {

class QtUiTimer final : public IUiTimer {
public:
    explicit QtUiTimer(std::function<void()> onTimeout)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [callback = std::move(onTimeout)] {
            if (callback) {
                callback();
            }
        });
    }
    void Start(int milliseconds) override { m_timer.start(milliseconds); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

UiTimerFactory& Factory()
{
    // Built on first use, so it is ready however early a caller asks.
    static UiTimerFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<IUiTimer> CreateUiTimer(std::function<void()> onTimeout)
{
    if (Factory()) {
        return Factory()(std::move(onTimeout));
    }
    return std::make_unique<QtUiTimer>(std::move(onTimeout));
}

void SetUiTimerFactory(UiTimerFactory factory)
{
    Factory() = std::move(factory);
}
