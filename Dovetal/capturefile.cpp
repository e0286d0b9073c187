/*
 * Writes one image into a hidden temporary file in the target's folder and renames it over the
 * target once it is complete. Open comes first, then Write for as many pieces as there are, then
 * Commit. Abort drops what was not committed; the destructor and a new Open run it too.
 */
#include "Dovetal/capturefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// For "a/b.jpg", process 12 and serial 3 the name is "a/.b.jpg.12.3.part". Staying in the target's
// folder lets the later rename work within one directory.
std::string TemporaryName(const std::string& target, unsigned serial)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char suffix[48];
    std::snprintf(suffix, sizeof(suffix), ".%ld.%u.part", static_cast<long>(getpid()), serial);
    return folder + "." + base + suffix;
}

}  // namespace

CaptureFile::~CaptureFile()
{
    Abort();
}

bool CaptureFile::Open(const std::string& target)
{
    static std::atomic<unsigned> serial{0};
    Abort();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = TemporaryName(target, serial++);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = temp;
            m_target = target;
            m_written = 0;
            return true;
        }
        // A taken name is retried with the next serial; another error ends the attempts.
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool CaptureFile::Write(const void* data, size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        // write may take fewer bytes than asked, so the loop resumes at the first byte not taken.
        const ssize_t written = write(m_fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
        m_written += static_cast<uint64_t>(written);
    }
    return true;
}

bool CaptureFile::Commit()
{
    // The data is flushed before the rename makes it visible under the target's name.
    const bool synced = fsync(m_fd) == 0;
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    if (synced && closed && rename(m_temp.c_str(), m_target.c_str()) == 0) {
        m_temp.clear();
        return true;
    }
    unlink(m_temp.c_str());
    m_temp.clear();
    return false;
}

void CaptureFile::Abort()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}
