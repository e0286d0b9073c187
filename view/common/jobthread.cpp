/*
 * Runs one job on its own thread and lets the user interface thread wait for it in a nested event
 * loop, which a 5 ms timer leaves once the job's end flag is set.
 */
#include "view/common/jobthread.h"

#include <QEventLoop>
#include <QTimer>

#include <utility>

CJobThread::~CJobThread()
{
    // This join serves no events, so a job that needs the event loop must be finished through
    // JoinServingEvents first.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CJobThread::Start(std::function<void()> job)
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_ended = false;
    m_thread = std::thread([this, job = std::move(job)] {
        job();
        m_ended = true;
    });
}

void CJobThread::JoinServingEvents()
{
    if (!m_thread.joinable()) {
        return;
    }
    ServeEventsUntil([this] { return m_ended.load(); });
    m_thread.join();
}

void ServeEventsUntil(const std::function<bool()>& done)
{
    if (done()) {
        return;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&done, &loop] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    loop.exec();
}
