#pragma once
// The service password is never held in clear: UserConfig.ini [Application] ServicePasswordHash
// names a salted PBKDF2-HMAC-SHA256 hash, and without it the program's own default hash holds.
// The hash text is "pbkdf2-sha256$<iterations>$<salt in hex>$<key in hex>"; the key may be
// written with ':' between its bytes, as `openssl kdf` prints it (see README).

#include <string_view>

// True when entry is exactly the password of hashText (the whole text, no trimming); the keys
// are compared in constant time. A hash text that cannot be read accepts nothing.
bool MatchesPasswordHash(std::string_view entry, std::string_view hashText);

// The entry against the configured hash, else the default.
bool IsServicePassword(std::string_view entry);

// The default hash text.
std::string_view DefaultServicePasswordHash();
