/*
 * Fills the LAN fields and wipes the login through OPENSSL_cleanse, which the compiler does not
 * optimise away.
 */
#include "control/connectionsettings.h"

#include <openssl/crypto.h>

namespace {
template <size_t N>
void CopyField(char (&field)[N], const std::string& text)
{
    // Removes the old text's tail and supplies the terminator, since copy writes none.
    OPENSSL_cleanse(field, N);
    text.copy(field, N - 1);
}
}  // namespace

void ConnectionSettings::WipeLogin()
{
    OPENSSL_cleanse(user, sizeof user);
    OPENSSL_cleanse(password, sizeof password);
}

// Leaves the serial settings as they were.
void ConnectionSettings::SetLan(const std::string& addressText, int controlPort, const std::string& userName,
                                const std::string& passwordText, int timeoutMs)
{
    CopyField(address, addressText);
    port = controlPort;
    CopyField(user, userName);
    CopyField(password, passwordText);
    timeout = timeoutMs;
}
