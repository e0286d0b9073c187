#include "view/common/jobthread.h"

#include <QEventLoop>
#include <QTimer>

#include <utility>

CJobThread::~CJobThread()
{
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
    if (!m_ended) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (m_ended) {
                loop.quit();
            }
        });
        poll.start(5);
        loop.exec();
    }
    m_thread.join();
}
