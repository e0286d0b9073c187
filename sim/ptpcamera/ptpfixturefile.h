#pragma once
// A camera fixture as a text file, so that the simulated camera can play a camera recorded from
// its own log instead of the built-in D7500. One line per item, '#' starts a comment:
//   manufacturer "Nikon Corporation"      model "D7500"      version "V1.00"      serial "3001234"
//   vendor-extension 0xa
//   operations 0x1001 0x1002 ...           events 0x4002 ...
//   property 0x5004 2 rw current 2 enum 0 1 2 4
//   property 0x5003 string rw current "4176x2784" enum "5568x3712" "4176x2784"
//   property 0xd1b1 1 ro current 10
//   property 0xd163 4 rw current 60 range 0 255 1
//   jpeg "d7500.jpg"                       nef "d7500.nef"
// Strings are quoted; \" \\ and \xHH escape. Image paths are relative to the fixture's folder.

#include "sim/ptpcamera/ptpcamerafixture.h"

#include <optional>
#include <string>

// Writes path and, when the fixture has them, its images beside it (path's stem + .jpg / .nef).
// False with error set when a file cannot be written.
bool WriteFixtureFile(const PtpCameraFixture& camera, const std::string& path, std::string& error);

// Nothing, with error naming the line, when the file cannot be read or a line is not understood.
std::optional<PtpCameraFixture> ReadFixtureFile(const std::string& path, std::string& error);

// The text alone (no images), as WriteFixtureFile writes it.
std::string FormatFixture(const PtpCameraFixture& camera, const std::string& jpegName, const std::string& nefName);
