#pragma once
// MD5 digest (RFC 1321), used by the LAN login digest of the displays' protocol.

#include <array>
#include <cstddef>
#include <cstdint>

using Md5Digest = std::array<uint8_t, 16>;

// False, with the digest zeroed, when data is null, length is 0 or the digest cannot be computed.
bool ComputeMd5(const void* data, size_t length, Md5Digest& digest);
