#pragma once
// The two datasets a camera fixture is made of, both ways: the device information and a
// property's description as a PTP camera sends them, and the fixture read back from those bytes
// (which is how a fixture is taken from the log of a real camera).

#include "sim/ptpcamera/ptpcamerafixture.h"

#include <cstdint>
#include <optional>
#include <vector>

std::vector<uint8_t> PackDeviceInfo(const PtpCameraFixture& camera);
std::vector<uint8_t> PackPropertyDescription(const PtpPropertyFixture& property);

// Fills the device fields of camera (manufacturer ... events) and returns the property codes the
// camera lists; nothing when the bytes end early.
std::optional<std::vector<uint16_t>> UnpackDeviceInfo(const std::vector<uint8_t>& bytes, PtpCameraFixture& camera);
// Nothing when the bytes end early, or for a data type a fixture cannot hold (arrays, 128-bit).
std::optional<PtpPropertyFixture> UnpackPropertyDescription(const std::vector<uint8_t>& bytes);
