/*
 * Checks and takes apart requests of both command sets, and builds the binary replies and the text
 * ID prefix; an MD5 and a loopback check complete the set. The functions share no mutable state.
 * Both parsers write their output only after every check has passed, so a refused request leaves
 * the caller's object untouched.
 */
#include "sim/simframes.h"

#include <arpa/inet.h>
#include <openssl/evp.h>

#include <cstdio>
#include <memory>

uint8_t SimXor(const uint8_t* bytes, size_t count)
{
    uint8_t x = 0;
    for (size_t i = 0; i < count; ++i) {
        x ^= bytes[i];
    }
    return x;
}

bool SimUsesBinaryFrames(int modelType)
{
    return (modelType >= 1 && modelType <= 3) || modelType == 33 || modelType == 34;
}

size_t SimBinaryRequestLength(const uint8_t* header6)
{
    // Byte 5 counts everything after itself, checksum included: 3 gives the nine-byte frame, the
    // shortest one accepted. The caller must already hold six bytes.
    return 6u + header6[5];
}

bool SimParseBinaryRequest(const std::vector<uint8_t>& frame, SimBinaryRequest& out)
{
    // The size test comes first because the later tests index into the frame.
    if (frame.size() < 9 || frame[0] != kSimBinaryRequestHeader || frame[2] != 0 || frame[3] != 0 || frame[4] != 0 ||
        frame[6] != 0x01) {
        return false;
    }
    // The last byte is the XOR of those before it, so an intact frame XORs to zero as a whole.
    if (frame.size() != SimBinaryRequestLength(frame.data()) || SimXor(frame.data(), frame.size()) != 0) {
        return false;
    }
    out.displayId = frame[1];
    out.code = frame[7];
    out.data.assign(frame.begin() + 8, frame.end() - 1);
    return true;
}

namespace {
std::vector<uint8_t> FinishReply(std::vector<uint8_t> reply)
{
    // The length must be in place before the checksum, which covers it. The + 1 counts that
    // checksum, not yet appended: an acknowledgement has 8 bytes here and gets 4. One byte leaves
    // room for at most 252 data bytes in a data reply.
    reply[4] = static_cast<uint8_t>(reply.size() - 5 + 1);
    reply.push_back(SimXor(reply.data(), reply.size()));
    return reply;
}
}  // namespace

std::vector<uint8_t> SimBuildBinaryDataReply(uint8_t displayId, uint8_t code, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> reply{kSimBinaryReplyHeader, displayId, 0x00, 0x00, 0x00, 0x01, code};
    reply.insert(reply.end(), data.begin(), data.end());
    return FinishReply(std::move(reply));
}

std::vector<uint8_t> SimBuildBinaryAck(uint8_t displayId, uint8_t status)
{
    return FinishReply({kSimBinaryReplyHeader, displayId, 0x00, 0x00, 0x00, 0x01, 0x00, status});
}

bool SimSplitTextCommand(const std::string& text, SimTextRequest& out)
{
    SimTextRequest request;
    std::string rest = text;
    static const std::string kPrefix = "AD94;RAD:";
    // The prefix is optional; without it displayId keeps its initial value. "AD94;RAD:007;" gives
    // 7, and exactly three digits are required.
    if (rest.compare(0, kPrefix.size(), kPrefix) == 0) {
        if (rest.size() < 13 || rest[12] != ';') {
            return false;
        }
        int id = 0;
        for (size_t i = 9; i < 12; ++i) {
            if (rest[i] < '0' || rest[i] > '9') {
                return false;
            }
            id = id * 10 + (rest[i] - '0');
        }
        request.displayId = id;
        rest.erase(0, 13);
    }
    if (rest.size() < 3) {
        return false;
    }
    // Unsigned, so that bytes from 0x80 up do not compare as negative and get refused as control
    // characters.
    for (unsigned char c : rest) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    request.text = rest;
    request.command = rest.substr(0, 3);
    // Only the first colon separates: "ABC:1:2" gives command "ABC" and parameter "1:2". "ABC" and
    // "ABC:" both give an empty parameter and differ only in text.
    if (rest.size() > 3) {
        if (rest[3] != ':') {
            return false;
        }
        request.parameter = rest.substr(4);
    }
    out = std::move(request);
    return true;
}

std::string SimIdPrefix(int displayId)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "AD94;RAD:%03d;", displayId);
    return prefix;
}

std::string SimMd5Hex(const std::string& text)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any digest failure yields an empty string instead of the usual 32 characters.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0F]);
    }
    return hex;
}

bool SimIsLoopbackAddress(const std::string& dotted)
{
    in_addr address{};
    if (inet_pton(AF_INET, dotted.c_str(), &address) != 1) {
        return false;
    }
    return (ntohl(address.s_addr) >> 24) == 127;
}
