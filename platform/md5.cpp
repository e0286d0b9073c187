/*
 * Computes an MD5 digest in one call through OpenSSL's EVP interface; the context is freed on
 * every return path.
 */
#include "platform/md5.h"

#include <memory>
#include <openssl/evp.h>

bool ComputeMd5(const void* data, size_t length, Md5Digest& digest)
{
    digest.fill(0);
    if (data == nullptr || length == 0) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned int written = 0;
    // The final step writes to a local, so the caller's digest stays zeroed when a step fails.
    Md5Digest result{};
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data, length) != 1 ||
        EVP_DigestFinal_ex(context.get(), result.data(), &written) != 1 || written != result.size()) {
        return false;
    }
    digest = result;
    return true;
}
