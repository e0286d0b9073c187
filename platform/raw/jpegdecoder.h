#pragma once
// Decodes a JPEG held in memory into 8-bit R, G, B samples.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Only the size, from the header. False when the data is not a JPEG.
bool ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height);

// rgb receives width * height * 3 samples. False (rgb left empty) on any decoding error, which
// why (when given) then names as a clause about the file ("it is cut off"). A JPEG larger than a
// camera takes is refused from its header, and one that is cut off or misses data is refused,
// not padded.
bool DecodeJpegRgb(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb, int& width, int& height,
                   std::string* why = nullptr);
