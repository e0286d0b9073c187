#include "Parvel/analysis/textfilewriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>

#include "Parvel/analysis/textscanner.h"

namespace {

// Creates "<path>.<suffix>" that did not exist before (never through a link planted under a
// guessable name). The file gets the usual mode for new files, as fopen would give it.
int CreateTemporary(const std::string& path, std::string& temporary, FILE*& file)
{
    static std::atomic<unsigned> counter{0};
    const auto seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (uint64_t(getpid()) << 32);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const uint64_t mixed = (seed + counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", (unsigned long long)(mixed >> 16));
        temporary = path + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file = fdopen(fd, "w");
            if (!file) {
                error = errno;
                ::close(fd);
                ::unlink(temporary.c_str());
                return error;
            }
            return 0;
        }
        error = errno;
    }
    return error;
}

// Makes a rename in the folder of path durable. A folder that cannot be opened for reading
// cannot be synced either; only a failed sync is an error.
int SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace

CTextFileWriter::~CTextFileWriter()
{
    Discard();
}

int CTextFileWriter::Open(const std::string& path)
{
    Discard();
    m_path = path;
    m_error = CreateTemporary(path, m_temporary, m_file);
    if (m_error) {
        m_file = nullptr;
        m_temporary.clear();
    }
    return m_error;
}

void CTextFileWriter::Write(const std::string& text)
{
    if (m_file && !m_error && std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
        m_error = errno ? errno : EIO;
    }
}

void CTextFileWriter::Print(const char* format, ...)
{
    if (!m_file || m_error) {
        return;
    }
    va_list args;
    va_start(args, format);
    if (std::vfprintf(m_file, format, args) < 0) {
        m_error = errno ? errno : EIO;
    }
    va_end(args);
}

int CTextFileWriter::Commit()
{
    if (!m_file) {
        return m_error ? m_error : EBADF;
    }
    if (std::fflush(m_file) != 0 && !m_error) {
        m_error = errno;
    }
    // On disk before it replaces the old file, so that a crash leaves one or the other whole.
    if (!m_error && ::fsync(fileno(m_file)) != 0 && errno != EINVAL) {
        m_error = errno;
    }
    if (std::fclose(m_file) != 0 && !m_error) {
        m_error = errno;
    }
    m_file = nullptr;
    if (!m_error && std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        m_error = errno;
    }
    if (!m_error) {
        m_error = SyncFolderOf(m_path);
        m_temporary.clear();
        return m_error;
    }
    if (!m_temporary.empty()) {
        std::remove(m_temporary.c_str());
    }
    m_temporary.clear();
    return m_error;
}

void CTextFileWriter::Discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_temporary.c_str());
    }
}

void PrintOpenError(const std::string& path, int error)
{
    std::fprintf(stderr, "*E* [%s] File Open Error (errno=%d)\n", path.c_str(), error);
}

int CopyTextFile(const std::string& from, const std::string& to)
{
    std::string text;
    if (const int error = ReadWholeFile(from, text)) {
        return error;
    }
    CTextFileWriter writer;
    if (const int error = writer.Open(to)) {
        return error;
    }
    writer.Write(text);
    return writer.Commit();
}
