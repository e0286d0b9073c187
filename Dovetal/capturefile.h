#pragma once
// One image file being written: the data goes to a temporary file beside the target, which
// replaces the target only when the image is complete. An image that fails leaves no file.

#include <cstddef>
#include <cstdint>
#include <string>

class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    bool Open(const std::string& target);
    bool Write(const void* data, size_t length);
    // Renames the complete file over the target; false (and no file) when that fails.
    bool Commit();
    void Abort();

    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Written() const { return m_written; }
    const std::string& Target() const { return m_target; }

private:
    int m_fd = -1;
    std::string m_temp;
    std::string m_target;
    uint64_t m_written = 0;
};
