/*
 * Runs one body on a thread and ends it by raising a flag, signalling an eventfd and joining, so
 * the body must watch these and return, or Stop() blocks.
 */
#include "sim/simworker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CSimWorker::~CSimWorker()
{
    Stop();
}

void CSimWorker::Start(std::function<void()> body)
{
    Stop();
    m_wakeFd = eventfd(0, EFD_CLOEXEC);
    m_stop = false;
    m_thread = std::thread(std::move(body));
}

void CSimWorker::Stop()
{
    m_stop = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(m_wakeFd, &one, sizeof one);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Closed only after the join, so the body cannot poll a closed descriptor.
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
        m_wakeFd = -1;
    }
}
