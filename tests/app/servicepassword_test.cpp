/*
 * Checks how a typed password is compared with a hash text of four fields joined by $: the method,
 * the iteration count, the salt and the key. IsServicePassword uses the hash in the shared user
 * settings, or a default when none is set, so its tests swap that hash through ScopedHash;
 * MatchesPasswordHash takes the text directly. Two further tests run the openssl recipe and search
 * the source tree for the default password.
 */
#include "app/servicepassword.h"
#include "app/usersettings.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A hash of "abcd" made with: openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:abcd
//   -kdfopt hexsalt:00112233445566778899aabbccddeeff -kdfopt iter:1000 PBKDF2
constexpr const char* kAbcdHash =
    "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$"
    "B5:D6:5B:BF:6B:51:24:13:C3:F4:44:CF:CE:F5:CF:F5:50:AD:35:B5:C3:F3:BE:BC:2C:2D:DA:D8:67:D3:CD:C4";

// The service password the program has always had, built so that this file does not hold it
// as one text either.
std::string DefaultPassword()
{
    return std::string("48") + "02";
}

// Sets the hash in the shared settings and puts the old one back on destruction, even when an
// ASSERT ends the test early. The initializer copies the old value before the body overwrites it.
struct ScopedHash {
    explicit ScopedHash(std::optional<std::string> hash) : saved(GetUserSettings().servicePasswordHash)
    {
        GetUserSettings().servicePasswordHash = std::move(hash);
    }
    ~ScopedHash() { GetUserSettings().servicePasswordHash = saved; }
    std::optional<std::string> saved;
};

}  // namespace

TEST(ServicePassword, DefaultHashTakesOnlyTheExactPassword)
{
    // An empty optional means no hash is configured, which brings in the default.
    const ScopedHash none(std::nullopt);
    EXPECT_TRUE(IsServicePassword(DefaultPassword()));
    for (const std::string& wrong : {std::string(" ") + DefaultPassword(), DefaultPassword() + " ", std::string("4803"),
                                     std::string(), DefaultPassword() + DefaultPassword(), std::string("abcd")}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(IsServicePassword(wrong));
    }
}

TEST(ServicePassword, AConfiguredHashReplacesTheDefault)
{
    const ScopedHash abcd{std::string(kAbcdHash)};
    EXPECT_TRUE(IsServicePassword("abcd"));
    EXPECT_FALSE(IsServicePassword("ABCD"));
    // The default password stops working once a hash is configured.
    EXPECT_FALSE(IsServicePassword(DefaultPassword()));
}

TEST(ServicePassword, HashTextsThatCannotBeReadAcceptNothing)
{
    const std::string salt = "00112233445566778899aabbccddeeff";
    const std::string key = "B5D65BBF6B512413C3F444CFCEF5CFF550AD35B5C3F3BEBC2C2DDAD867D3CDC4";
    // This readable text comes first to show that the salt and key are good, so each refusal below
    // is due to its own change.
    EXPECT_TRUE(MatchesPasswordHash("abcd", "pbkdf2-sha256$1000$" + salt + "$" + key));  // without colons
    // Among the changes are a count of zero, one too large for 32 bits, an empty salt, an odd
    // number of salt digits (33) and a key cut to 30 digits, which is 15 bytes instead of 32.
    for (const std::string& bad : {
             std::string(),
             "pbkdf2-sha1$1000$" + salt + "$" + key,
             "pbkdf2-sha256$0$" + salt + "$" + key,
             "pbkdf2-sha256$99999999999$" + salt + "$" + key,
             "pbkdf2-sha256$1000x$" + salt + "$" + key,
             "pbkdf2-sha256$1000$$" + key,
             "pbkdf2-sha256$1000$" + salt + "0$" + key,
             "pbkdf2-sha256$1000$" + salt + "$" + key.substr(0, 30),
             "pbkdf2-sha256$1000$" + salt + "$" + key + "zz",
             "pbkdf2-sha256$1000$" + salt,
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(MatchesPasswordHash("abcd", bad));
        // The empty password is tried too, since a hash text that cannot be read must not match it
        // either.
        EXPECT_FALSE(MatchesPasswordHash("", bad));
    }
}

TEST(ServicePassword, ReadFromTheSettingsFileAndNeverWrittenBack)
{
    TempFolder folder;
    const std::string path = folder.Path() + "UserConfig.ini";
    TempFolder::WriteFile(path, std::string("[Application]\nServicePasswordHash=") + kAbcdHash + "\n");
    UserSettings settings;
    LoadUserSettings(path, settings);
    ASSERT_TRUE(settings.servicePasswordHash);
    EXPECT_EQ(*settings.servicePasswordHash, kAbcdHash);

    // Saving keeps the line as the user wrote it and adds no other hash.
    settings.servicePasswordHash = "pbkdf2-sha256$1$00$00";
    ASSERT_TRUE(SaveUserSettings(path, settings));
    const std::string written = TempFolder::ReadFile(path);
    EXPECT_NE(written.find(kAbcdHash), std::string::npos);
    EXPECT_EQ(written.find("pbkdf2-sha256$1$00$00"), std::string::npos);

    UserSettings empty;
    LoadUserSettings(folder.Path() + "missing.ini", empty);
    EXPECT_FALSE(empty.servicePasswordHash);
}

TEST(ServicePassword, TheReadmeRecipeMakesAHashTheProgramReads)
{
    // The command the README gives, when the openssl tool is installed.
    FILE* pipe = popen("openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:s3cret "
                       "-kdfopt hexsalt:a1b2c3d4e5f60718 -kdfopt iter:1000 PBKDF2 2>/dev/null",
                       "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    const size_t length = fread(buffer, 1, sizeof(buffer) - 1, pipe);
    const int status = pclose(pipe);
    // The shell reports a missing tool through a non-zero status, and then the test is skipped
    // instead of failed.
    if (status != 0 || length == 0) {
        GTEST_SKIP() << "no openssl tool";
    }
    std::string key(buffer, length);
    // The tool ends its output with a line break, which is not part of the key field.
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) {
        key.pop_back();
    }
    const std::string hash = "pbkdf2-sha256$1000$a1b2c3d4e5f60718$" + key;
    EXPECT_TRUE(MatchesPasswordHash("s3cret", hash));
    EXPECT_FALSE(MatchesPasswordHash("s3cret ", hash));
}

TEST(ServicePassword, NoSourceOutsideTheTestsHoldsThePassword)
{
    namespace fs = std::filesystem;
    const fs::path root = QUILVANE_SOURCE_DIR;
    const std::string password = DefaultPassword();
    int files = 0;
    // The loop needs the iterator itself, because disable_recursion_pending is called on it.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (it->is_directory() && (name == "tests" || name == "build" || name.starts_with("."))) {
            // Without this call the walk would still go down into the skipped folder.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) {
            continue;
        }
        const std::string extension = path.extension().string();
        if (extension != ".cpp" && extension != ".h" && extension != ".c" && extension != ".xml" &&
            extension != ".txt" && extension != ".cmake" && extension != ".sh" && extension != ".ini") {
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_EQ(content.str().find(password), std::string::npos) << path;
        ++files;
    }
    // A wrong root could find no password and pass, so the count proves that the walk reached the
    // sources.
    EXPECT_GT(files, 100);
}
