#pragma once
// The thread of a meter whose vendor component may only be called from one thread: the owner
// hands it one job at a time and waits for the answer. A job that does not answer within
// kJobTimeout (on the program's clock) gives -1 instead of holding the caller for ever; the meter
// stays busy, and refuses further jobs with -1, until that job has returned.
//
// The thread's four events carry names made of the class's prefix and a number drawn from the
// class's counter: the constructor draws one for ThreadBegin/ThreadEnd, the thread one for
// Command/Response.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CMeterThread {
public:
    static constexpr uint64_t kJobTimeout = 30000;

    // Starts the thread and waits until it is ready.
    CMeterThread(const std::string& prefix, std::atomic<int>& counter);
    // Ends the thread; waits for a job that is still running.
    ~CMeterThread();
    CMeterThread(const CMeterThread&) = delete;
    CMeterThread& operator=(const CMeterThread&) = delete;

    // Runs the job on the meter thread and returns its result; -1 when the thread is busy with
    // an unanswered job or the job did not answer in time.
    int Run(std::function<int()> job);

    const std::string& ThreadBeginName() const { return m_beginName; }
    const std::string& ThreadEndName() const { return m_endName; }
    // Made by the thread; valid once the constructor has returned.
    const std::string& CommandName() const { return m_commandName; }
    const std::string& ResponseName() const { return m_responseName; }

private:
    void Loop(std::atomic<int>& counter, const std::string& prefix);

    std::string m_beginName;
    std::string m_endName;
    std::string m_commandName;
    std::string m_responseName;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    bool m_quit = false;
    std::function<int()> m_job;
    uint64_t m_handed = 0;    // number of the last job handed over
    uint64_t m_answered = 0;  // number of the last job answered
    int m_result = 0;
    std::thread m_thread;
};

// "prefix" + the counter's next number, five digits.
std::string MakeMeterEventName(const std::string& prefix, int number);
