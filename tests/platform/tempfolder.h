/*
 * Ties a uniquely named folder to the life of one object, from which tests build their paths. The
 * two file helpers are static and take full paths, so they do not depend on that folder.
 */
#pragma once
// A fresh folder below the system's temporary folder, removed with its content afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilvane-test-XXXXXX").string();
        // mkdtemp overwrites the six X in place, so the pattern must be a writable string;
        // afterwards it holds the real name.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern + "/";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // A test may have taken rights away from the folder, which would block its removal. Errors
        // are dropped because a destructor must not throw.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending in '/'.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};
