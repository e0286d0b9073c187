#include "platform/atomicfilewriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kNoFault = static_cast<size_t>(-1);
std::atomic<size_t> g_faultBudget{kNoFault};
std::atomic<int> g_commitFault{0};  // 0, or the ScopedCommitFault::Step that fails

int SyncFile(int fd)
{
    if (g_commitFault.load() == static_cast<int>(ScopedCommitFault::Step::Fsync)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int CloseFile(int fd)
{
    const int closed = ::close(fd);
    if (closed == 0 && g_commitFault.load() == static_cast<int>(ScopedCommitFault::Step::Close)) {
        errno = EIO;
        return -1;
    }
    return closed;
}

// Writes all bytes, honouring an injected fault; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        size_t chunk = length;
        const size_t budget = g_faultBudget.load();
        if (budget != kNoFault) {
            if (budget == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, budget);
            g_faultBudget.store(budget - chunk);
        }
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// The temporary is a hidden file beside the target whose name carries the program's own mark:
// ".<target>.~qvsave-XXXXXX". No user names a file so, and nothing else is ever swept.
constexpr char kTemporaryMark[] = ".~qvsave-";
constexpr size_t kTemporaryLetters = 6;  // the XXXXXX that mkostemp fills
// A temporary is taken away only when no writer can still be using it: unlocked (a writer holds
// its lock until it closes the file) and untouched for this long (a writer renames its file
// within moments of closing it; a writer in another process may hold no lock yet).
constexpr time_t kStaleAfterSeconds = 3600;

// Serialises the stale-file sweep with the creation and locking of a new temporary, so that no
// writer of this process sweeps away another's file before it holds its lock.
std::mutex g_temporaryMutex;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary's name before its letters: ".<target>" and the mark. A target whose name leaves
// no room for the mark within the folder's longest name (a name that saved when the mark was
// shorter) gives up the end of its name in the temporary's, for a short digest of the whole name,
// so that every name a folder takes can be saved and a sweep still takes only its own target's.
std::string TemporaryPrefixOf(const std::string& base)
{
    const std::string prefix = "." + base + kTemporaryMark;
    if (prefix.size() + kTemporaryLetters <= NAME_MAX) {
        return prefix;
    }
    uint32_t digest = 2166136261u;  // FNV-1a
    for (const char c : base) {
        digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char digestText[10];
    std::snprintf(digestText, sizeof digestText, "~%08x", static_cast<unsigned>(digest));
    const size_t room = NAME_MAX - kTemporaryLetters - (sizeof(kTemporaryMark) - 1) - (sizeof digestText - 1) - 1;
    size_t kept = std::min(room, base.size());
    // Not cut inside a character of a UTF-8 name.
    while (kept > 0 && (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    std::string shortened(".");
    shortened.append(base, 0, kept).append(digestText).append(kTemporaryMark);
    return shortened;
}

bool IsTemporaryNameOf(const std::string& name, const std::string& base)
{
    const std::string prefix = TemporaryPrefixOf(base);
    if (name.size() != prefix.size() + kTemporaryLetters || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// A save that was killed part-way leaves its temporary behind; without this sweep every such
// kill would leave one more beside the target for ever. Only our own regular files of exactly
// the temporary's name are taken, and only those no writer can still be using: old and not
// locked.
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string base = BaseNameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryNameOf(name, base)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || info.st_mtime > now || now - info.st_mtime < kStaleAfterSeconds) {
            continue;
        }
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

std::mutex g_syncLogMutex;
std::vector<std::string>* g_syncLog = nullptr;

// Makes the rename itself durable: without this a crash can leave the folder's old entry, and so
// the old file, behind. A file system that cannot sync a folder (EINVAL) has nothing to make
// durable this way. False with errno set on failure.
bool SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced) {
        errno = error;
        return false;
    }
    std::lock_guard lock(g_syncLogMutex);
    if (g_syncLog) {
        g_syncLog->push_back(folder);
    }
    return true;
}

}  // namespace

ScopedFolderSyncLog::ScopedFolderSyncLog()
{
    std::lock_guard lock(g_syncLogMutex);
    g_syncLog = new std::vector<std::string>();
}

ScopedFolderSyncLog::~ScopedFolderSyncLog()
{
    std::lock_guard lock(g_syncLogMutex);
    delete g_syncLog;
    g_syncLog = nullptr;
}

std::vector<std::string> ScopedFolderSyncLog::Folders() const
{
    std::lock_guard lock(g_syncLogMutex);
    return g_syncLog ? *g_syncLog : std::vector<std::string>();
}

ScopedWriteFault::ScopedWriteFault(size_t failAfterBytes)
{
    g_faultBudget.store(failAfterBytes);
}

ScopedWriteFault::~ScopedWriteFault()
{
    g_faultBudget.store(kNoFault);
}

ScopedCommitFault::ScopedCommitFault(Step step)
{
    g_commitFault.store(static_cast<int>(step));
}

ScopedCommitFault::~ScopedCommitFault()
{
    g_commitFault.store(0);
}

CAtomicFileWriter::~CAtomicFileWriter()
{
    Discard();
}

bool CAtomicFileWriter::Open(const std::string& path)
{
    Discard();
    m_failed = false;
    m_error = 0;
    if (path.empty() || path.back() == '/' || path.size() + 24 >= PATH_MAX) {
        m_error = path.empty() || path.back() == '/' ? EISDIR : ENAMETOOLONG;
        m_failed = true;
        return false;
    }
    // An existing target must be a file we may write: a read-only file is not replaced behind
    // its owner's back, and a folder is never replaced.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode) || access(path.c_str(), W_OK) != 0) {
            m_error = S_ISDIR(existing.st_mode) ? EISDIR : EACCES;
            m_failed = true;
            return false;
        }
    }
    const std::string temporary = FolderOf(path) + "/" + TemporaryPrefixOf(BaseNameOf(path)) +
                                  std::string(kTemporaryLetters, 'X');
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    int fd = -1;
    {
        std::lock_guard lock(g_temporaryMutex);
        RemoveStaleTemporaries(path);
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
        }
    }
    if (fd < 0) {
        m_error = errno;
        m_failed = true;
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat info {};
    fchmod(fd, stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644);
    m_fd = fd;
    m_target = path;
    m_temporary = pattern.data();
    return true;
}

bool CAtomicFileWriter::Write(std::string_view bytes)
{
    if (m_fd < 0 || m_failed) {
        return false;
    }
    if (!WriteAll(m_fd, bytes.data(), bytes.size())) {
        m_error = errno;
        m_failed = true;
        return false;
    }
    return true;
}

bool CAtomicFileWriter::Commit()
{
    if (m_fd < 0) {
        return false;
    }
    if (!m_failed && SyncFile(m_fd) != 0) {
        m_error = errno;
        m_failed = true;
    }
    if (CloseFile(m_fd) != 0 && !m_failed) {
        m_error = errno;
        m_failed = true;
    }
    m_fd = -1;
    if (!m_failed && std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_error = errno;
        m_failed = true;
    }
    if (m_failed) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    m_temporary.clear();
    if (!SyncFolderOf(m_target)) {
        m_error = errno;
        m_failed = true;
    }
    return !m_failed;
}

void CAtomicFileWriter::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temporary.c_str());
    }
    m_temporary.clear();
}

bool CAtomicFileWriter::WriteWholeFile(const std::string& path, std::string_view bytes)
{
    CAtomicFileWriter writer;
    return writer.Open(path) && writer.Write(bytes) && writer.Commit();
}
