#pragma once
// Simulated displays on one RS-232C daisy chain behind a pseudo-terminal. The program opens
// SlavePath() as its serial port; frames are routed by display ID (binary byte 1, text
// "AD94;RAD:ddd;"); an unaddressed text command reaches every display and the first answers.

#include "sim/simdisplay.h"
#include "sim/simworker.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSimSerialChain {
public:
    CSimSerialChain();
    ~CSimSerialChain();
    CSimSerialChain(const CSimSerialChain&) = delete;
    CSimSerialChain& operator=(const CSimSerialChain&) = delete;

    void AddDisplay(std::shared_ptr<CSimDisplay> display);
    bool Start(std::string& error);
    void Stop();
    const std::string& SlavePath() const { return m_slavePath; }

    // Called (on the chain's thread) for a request that no display answers; tests use it to move
    // a fake clock past the reply time-out at once.
    void SetUnansweredHook(std::function<void(int displayId)> hook);
    // Every frame that arrived, in order.
    std::vector<std::vector<uint8_t>> Received() const;
    void ClearReceived();

private:
    void Run();
    void HandleFrame(const std::vector<uint8_t>& frame);
    void HandleText(const std::vector<uint8_t>& frame);
    void HandleBinary(const std::vector<uint8_t>& frame);
    void Unanswered(int displayId);
    void Write(const SimResponse& response);
    CSimDisplay* DisplayForId(int displayId);

    std::vector<std::shared_ptr<CSimDisplay>> m_displays;
    int m_masterFd = -1;
    int m_slaveFd = -1;
    std::string m_slavePath;
    CSimWorker m_worker;
    mutable std::mutex m_mutex;
    std::function<void(int)> m_unansweredHook;
    std::vector<std::vector<uint8_t>> m_received;
};
