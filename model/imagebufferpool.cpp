/*
 * Counts buffers handed out and given back, so that a failed allocation can wait for memory held
 * elsewhere. WaitableAllocate notes the release count, polls until it changes, then tries again,
 * and each retry gets a fresh wait limit. A caller must free its buffer before it calls Release,
 * since Release is what sends a waiter back to the allocator.
 */
#include "model/imagebufferpool.h"

#include <new>

#include "platform/clock.h"

namespace {

// How often a waiting allocation looks for a release.
constexpr uint32_t kPollMs = 50;

}  // namespace

ImageBufferPool::ImageBufferPool()
    : ImageBufferPool([](size_t size) { return Buffer(new (std::nothrow) uint8_t[size]); })
{
}

ImageBufferPool::ImageBufferPool(Allocator allocator) : m_allocator(std::move(allocator)) {}

ImageBufferPool::Buffer ImageBufferPool::WaitableAllocate(size_t size, int& heldBefore)
{
    for (;;) {
        uint64_t releasesSeen = 0;
        {
            // Allocating outside the lock keeps a slow allocation from holding up Release.
            Buffer buffer = m_allocator(size);
            const std::lock_guard lock(m_lock);
            if (buffer) {
                heldBefore = m_held;
                ++m_held;
                if (m_held > m_peak)
                    m_peak = m_held;
                return buffer;
            }
            if (m_held == 0)
                return nullptr;
            releasesSeen = m_releases;
        }
        // Waiting for ever would hang the run when the holder never gives its buffer back.
        IClock& clock = GetClock();
        const uint64_t start = clock.TickCount64();
        for (;;) {
            {
                const std::lock_guard lock(m_lock);
                if (m_releases != releasesSeen)
                    break;
            }
            if (clock.TickCount64() - start >= kReleaseWaitMs)
                return nullptr;
            clock.Sleep(kPollMs);
        }
    }
}

void ImageBufferPool::Release()
{
    const std::lock_guard lock(m_lock);
    // A surplus Release cannot push the count below zero.
    if (m_held > 0)
        --m_held;
    ++m_releases;
}

int ImageBufferPool::GetPeak() const
{
    const std::lock_guard lock(m_lock);
    return m_peak;
}

int ImageBufferPool::GetHeld() const
{
    const std::lock_guard lock(m_lock);
    return m_held;
}
