#pragma once
// Where core code posts a window message without knowing the window: the UI implements this
// with a queued invocation onto its own thread, tests with a recorder.

#include <cstdint>

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Posted, not sent: returns at once, the receiver handles it later on its own thread.
    virtual void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
};
