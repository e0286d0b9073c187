#include "view/connection/secrettext.h"

#include <openssl/crypto.h>

void WipeSecret(std::string& text)
{
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void WipeSecret(QString& text)
{
    // Detaches a shared copy first, so the characters overwritten are this text's own.
    text.fill(QChar(u'\0'));
    text.clear();
}
