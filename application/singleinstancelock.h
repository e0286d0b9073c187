#pragma once
// One running program per user: an exclusive lock on a file named after the program's instance
// name. The lock lives as long as this object (or the process) and needs no clean-up after a
// crash.

#include <string>

class CSingleInstanceLock {
public:
    CSingleInstanceLock() = default;
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // Locks folder + name + ".lock" (creating folder and file as needed). False when another
    // holder has it or the file cannot be opened.
    bool Acquire(const std::string& folder, const std::string& name);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Where the lock of this user lives: the settings folder when QUILVANE_CONFIG_DIR names one
    // (a separate profile), else $XDG_RUNTIME_DIR, else the settings folder. Ends in '/'; empty
    // when none is available.
    static std::string DefaultFolder();

private:
    int m_fd = -1;
    std::string m_path;
};
