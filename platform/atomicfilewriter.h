#pragma once
// Replaces a file so that a reader, a crash or a full disk leaves either the old content or the
// whole new one: the bytes go to a temporary file in the same folder, which is renamed over the
// target only when every byte was written and flushed. The folder is synced after the rename, so
// that a crash right after a save cannot bring the old file back.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CAtomicFileWriter {
public:
    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();  // an uncommitted temporary file is removed
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    // Creates the temporary file beside path. False (errno in LastError) when it cannot be made.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // False once any write has failed; later writes do nothing.
    bool Write(std::string_view bytes);
    // Flushes, renames over the target and syncs the folder. False, with the target untouched,
    // when any write, the flush or the rename failed; false with the new file in place when the
    // folder could not be synced (the save may not survive a crash).
    bool Commit();
    void Discard();
    bool Failed() const { return m_failed; }
    int LastError() const { return m_error; }

    // Convenience: the whole file in one call.
    static bool WriteWholeFile(const std::string& path, std::string_view bytes);

private:
    int m_fd = -1;
    std::string m_target;
    std::string m_temporary;
    bool m_failed = false;
    int m_error = 0;
};

// For tests: every CAtomicFileWriter in the process fails with ENOSPC once this many bytes in
// total have been written, as a full disk would, while the object lives.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(size_t failAfterBytes);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

// For tests: while the object lives, every CAtomicFileWriter's commit fails at the given step with
// EIO, as a failing disk or a network file system reports it (the descriptor is still released).
class ScopedCommitFault {
public:
    enum class Step { Fsync = 1, Close = 2 };
    explicit ScopedCommitFault(Step step);
    ~ScopedCommitFault();
    ScopedCommitFault(const ScopedCommitFault&) = delete;
    ScopedCommitFault& operator=(const ScopedCommitFault&) = delete;
};

// For tests: the folders synced after a rename, in order, while the object lives.
class ScopedFolderSyncLog {
public:
    ScopedFolderSyncLog();
    ~ScopedFolderSyncLog();
    ScopedFolderSyncLog(const ScopedFolderSyncLog&) = delete;
    ScopedFolderSyncLog& operator=(const ScopedFolderSyncLog&) = delete;

    std::vector<std::string> Folders() const;
};
