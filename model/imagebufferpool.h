#pragma once
// Gate for the large image buffers of one display-area analysis: a failed allocation while other
// buffers are held waits for one of them to be given back and tries again, so that several
// difference images do not fail outright when memory is short.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ImageBufferPool {
public:
    using Buffer = std::unique_ptr<uint8_t[]>;
    using Allocator = std::function<Buffer(size_t)>;

    // A wait that sees no release for this long gives up.
    static constexpr uint64_t kReleaseWaitMs = 60000;

    ImageBufferPool();
    // Tests hand in an allocator that fails on demand.
    explicit ImageBufferPool(Allocator allocator);
    ImageBufferPool(const ImageBufferPool&) = delete;
    ImageBufferPool& operator=(const ImageBufferPool&) = delete;

    // A buffer of size bytes, or null when none can be had: at once while no buffer is held,
    // else after 60 s without a release. heldBefore receives the number held before this one.
    Buffer WaitableAllocate(size_t size, int& heldBefore);
    // Gives one buffer back (the caller frees the buffer itself).
    void Release();

    int GetPeak() const;
    int GetHeld() const;

private:
    Allocator m_allocator;
    mutable std::mutex m_lock;
    int m_peak = 0;
    int m_held = 0;
    uint64_t m_releases = 0;  // counts every release, so a waiter sees one that happened in between
};
