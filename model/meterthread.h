#pragma once
// The thread of a meter whose vendor component may only be called from one thread: the owner
// hands it one job at a time and waits for the answer. A job that does not answer within
// kJobTimeout (on the program's clock) gives no answer instead of holding the caller for ever; the
// meter stays busy, and refuses further jobs, until that job has returned. A job owns everything
// it touches (its captures), so that it can answer after its caller gave up, or after this object
// is gone: its late answer is dropped.
//
// The thread's four events carry names made of the class's prefix and a number drawn from the
// class's counter: the constructor draws one for ThreadBegin/ThreadEnd, the thread one for
// Command/Response.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class CMeterThread {
public:
    static constexpr uint64_t kJobTimeout = 30000;
    // How long the destructor waits for a job still running (one its caller has given up on)
    // before it leaves the thread behind to end by itself once the job returns.
    static constexpr uint64_t kStopTimeout = 1000;

    // Starts the thread and waits until it is ready. The counter must outlive the thread.
    CMeterThread(const std::string& prefix, std::atomic<int>& counter);
    // Ends the thread; waits at most kStopTimeout for a job that is still running.
    ~CMeterThread();
    CMeterThread(const CMeterThread&) = delete;
    CMeterThread& operator=(const CMeterThread&) = delete;

    // Runs the job on the meter thread and returns its answer; none when the thread is busy with
    // an unanswered job or the job did not answer in time.
    std::optional<int> Run(std::function<int()> job);

    const std::string& ThreadBeginName() const { return m_beginName; }
    const std::string& ThreadEndName() const { return m_endName; }
    const std::string& CommandName() const { return m_commandName; }
    const std::string& ResponseName() const { return m_responseName; }

private:
    // Shared by the owner and the thread, so that a thread left behind still has it.
    struct State;
    static void Loop(const std::shared_ptr<State>& state);

    std::string m_beginName;
    std::string m_endName;
    std::string m_commandName;
    std::string m_responseName;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// "prefix" + the counter's next number, five digits.
std::string MakeMeterEventName(const std::string& prefix, int number);
