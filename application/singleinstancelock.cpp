/*
 * Holds a non-blocking flock on a file; the open descriptor in m_fd is the lock, and the kernel
 * drops it when the process ends.
 */
#include "application/singleinstancelock.h"

#include "app/settingsfolder.h"
#include "app/utilities.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

}  // namespace

CSingleInstanceLock::~CSingleInstanceLock()
{
    Release();
}

bool CSingleInstanceLock::Acquire(const std::string& folder, const std::string& name)
{
    Release();
    // A '/' in the name would place the file outside the given folder.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
        return false;
    }
    const std::string directory = WithSlash(folder);
    // The result is not needed: if the folder is missing, the open below fails.
    CreateFolderPath(directory);
    const std::string path = directory + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    // LOCK_NB makes a second instance fail at once instead of waiting for the first.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void CSingleInstanceLock::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        // Marks the lock as released, so a repeated call does nothing. The file itself stays on
        // disk.
        m_fd = -1;
    }
}

std::string CSingleInstanceLock::DefaultFolder()
{
    const char* configOverride = std::getenv("QUILVANE_CONFIG_DIR");
    if (configOverride && *configOverride) {
        return GetSettingsFolderPath();
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path is ignored, since it would depend on the working directory.
    if (runtime && *runtime == '/') {
        return WithSlash(runtime);
    }
    return GetSettingsFolderPath();
}
