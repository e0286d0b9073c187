/*
 * Checks an entered password by deriving a key from it and comparing that with a stored key.
 * ParseHash splits the stored text into scheme, iterations, salt and key and refuses it unless
 * every part is valid, so the derivation runs only with values inside the limits below.
 * IsServicePassword chooses which stored text applies, and MatchesPasswordHash does the work.
 */
#include "app/servicepassword.h"

#include "app/usersettings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Bounds the time one check can take, since the iteration count comes from a settings text.
constexpr int kMaxIterations = 10'000'000;
constexpr size_t kMaxSaltBytes = 64;
// A very short stored key would be matched by many wrong entries.
constexpr size_t kMinKeyBytes = 16;
constexpr size_t kMaxKeyBytes = 64;

struct PasswordHash {
    int iterations = 0;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> key;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Hex pairs, optionally separated by ':'.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view text, bool colons)
{
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < text.size()) {
        // One colon is skipped between bytes, so "AA:BB" and "AABB" give the same two bytes. A
        // leading, doubled or trailing colon fails the tests below.
        if (colons && !bytes.empty() && text[i] == ':') {
            ++i;
        }
        if (i + 2 > text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

std::optional<PasswordHash> ParseHash(std::string_view text)
{
    std::string_view parts[4];
    for (size_t part = 0; part < 4; ++part) {
        // The first three parts end at a '$' and the last takes all that remains, so a surplus '$'
        // lands in the key and fails there as a non-hex character.
        const size_t end = part < 3 ? text.find('$') : text.size();
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        parts[part] = text.substr(0, end);
        text.remove_prefix(part < 3 ? end + 1 : end);
    }
    if (parts[0] != kScheme) {
        return std::nullopt;
    }
    PasswordHash hash;
    const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), hash.iterations);
    // The number must fill its whole part: "1000x" stops before the x and is refused, as is a
    // value too large for int.
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || hash.iterations < 1 ||
        hash.iterations > kMaxIterations) {
        return std::nullopt;
    }
    auto salt = ParseHex(parts[2], false);
    auto key = ParseHex(parts[3], true);
    if (!salt || !key || salt->empty() || salt->size() > kMaxSaltBytes || key->size() < kMinKeyBytes ||
        key->size() > kMaxKeyBytes) {
        return std::nullopt;
    }
    hash.salt = std::move(*salt);
    hash.key = std::move(*key);
    return hash;
}

}  // namespace

bool MatchesPasswordHash(std::string_view entry, std::string_view hashText)
{
    const std::optional<PasswordHash> hash = ParseHash(hashText);
    if (!hash) {
        return false;
    }
    // The derived length follows the stored key, so 64 hex digits ask for 32 bytes.
    std::vector<uint8_t> derived(hash->key.size());
    const int ok = PKCS5_PBKDF2_HMAC(entry.data(), static_cast<int>(entry.size()), hash->salt.data(),
                                     static_cast<int>(hash->salt.size()), hash->iterations, EVP_sha256(),
                                     static_cast<int>(derived.size()), derived.data());
    // The buffer is compared only if the derivation succeeded; otherwise it need not hold a
    // derived key.
    const bool equal = ok == 1 && CRYPTO_memcmp(derived.data(), hash->key.data(), derived.size()) == 0;
    OPENSSL_cleanse(derived.data(), derived.size());
    return equal;
}

std::string_view DefaultServicePasswordHash()
{
    // The two literals join into one text. It goes through ParseHash like a configured one, so a
    // replacement must keep the same form, with no colons in the salt.
    return "pbkdf2-sha256$100000$fdc72b58d2cb9d6f3a54a3061705999e$"
           "D06D2C298C56DE11EE34F5C77849E3C6946FB037634EC4A7BEC4A9BF5A537832";
}

bool IsServicePassword(std::string_view entry)
{
    const std::optional<std::string>& configured = GetUserSettings().servicePasswordHash;
    // The default applies only when no hash is configured. A configured text that cannot be parsed
    // refuses every entry and does not fall back to the default.
    return MatchesPasswordHash(entry, configured ? std::string_view(*configured) : DefaultServicePasswordHash());
}
