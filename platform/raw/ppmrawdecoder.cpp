/*
 * Writes and reads files of binary PPM images set end to end. Open walks the headers once and
 * records each kept image's size, sample width and data offset in m_images; pixel data stays on
 * disk until a rectangle is asked for. Both rectangle readers check their arguments and then fetch
 * row by row through ReadRow. They share one descriptor but use pread, which leaves no file
 * position to fight over, so reads may overlap, while Open and Close must not run beside them.
 */
#include "platform/raw/ppmrawdecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

bool WriteAll(FILE* file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

// Refuses a wrong sample count before the file is created. A later failure, such as a preview
// whose samples do not match its size, returns false but leaves the partly written file behind.
bool WriteSyntheticImage(const std::string& path, int width, int height, const std::vector<uint16_t>& rgb,
                         const std::vector<SyntheticPreview>& previews)
{
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool ok = WriteAll(file, "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n");
    // PPM stores 16-bit samples high byte first, so 0x1234 becomes 0x12, 0x34 whatever the
    // machine's byte order.
    std::vector<uint8_t> bytes(rgb.size() * 2);
    for (size_t i = 0; i < rgb.size(); ++i) {
        bytes[2 * i] = uint8_t(rgb[i] >> 8);
        bytes[2 * i + 1] = uint8_t(rgb[i] & 0xFF);
    }
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    for (const SyntheticPreview& preview : previews) {
        ok = ok && preview.rgb.size() == size_t(preview.width) * size_t(preview.height) * 3 &&
             WriteAll(file, "P6\n" + std::to_string(preview.width) + " " + std::to_string(preview.height) +
                                "\n255\n") &&
             std::fwrite(preview.rgb.data(), 1, preview.rgb.size(), file) == preview.rgb.size();
    }
    // fclose comes first in the condition so that it runs even after a failed write. Buffered
    // bytes may reach the disk only here, so its result counts as a write result.
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

CPpmRawDecoder::~CPpmRawDecoder()
{
    Close();
}

// Reads one header at offset and, on success, moves offset past that image's samples to where the
// next header would start. On failure offset keeps its value. For "P6", "4 2" and "65535", each
// ended by a newline, at offset 0, the header takes 13 bytes and the samples 4 * 2 * 3 * 2 = 48,
// so offset becomes 61.
bool CPpmRawDecoder::ParseHeader(uint64_t& offset, uint64_t fileSize, Image& image)
{
    char buffer[256];
    // The whole header, comments included, has to fit in these 256 bytes. A failed read gives -1
    // and is caught by the got < 3 test.
    ssize_t got = pread(m_fd, buffer, sizeof buffer, off_t(offset));
    if (got < 3 || buffer[0] != 'P' || buffer[1] != '6') {
        return false;
    }
    size_t pos = 2;
    long values[3] = {0, 0, 0};
    for (long& value : values) {
        // White space and comments may stand between the fields.
        while (pos < size_t(got) && (std::isspace(static_cast<unsigned char>(buffer[pos])) || buffer[pos] == '#')) {
            if (buffer[pos] == '#') {
                while (pos < size_t(got) && buffer[pos] != '\n') {
                    ++pos;
                }
            } else {
                ++pos;
            }
        }
        size_t digits = 0;
        while (pos < size_t(got) && std::isdigit(static_cast<unsigned char>(buffer[pos])) && digits < 9) {
            value = value * 10 + (buffer[pos] - '0');
            ++pos;
            ++digits;
        }
        // A field has 1 to 8 digits. Stopping at the ninth keeps value far below overflow, even
        // where long has 32 bits.
        if (digits == 0 || digits == 9) {
            return false;
        }
    }
    // Exactly one white-space byte ends the header.
    if (pos >= size_t(got) || !std::isspace(static_cast<unsigned char>(buffer[pos]))) {
        return false;
    }
    // Only one byte is skipped, because the next may already be a sample that happens to look like
    // white space.
    ++pos;
    if (!IsCameraImageSize(values[0], values[1]) || values[2] <= 0 || values[2] > 65535) {
        return false;
    }
    image.width = int(values[0]);
    image.height = int(values[1]);
    image.bytesPerSample = values[2] > 255 ? 2 : 1;
    image.offset = offset + pos;
    const uint64_t size = uint64_t(image.width) * uint64_t(image.height) * 3u * uint64_t(image.bytesPerSample);
    // The offset is compared first so that the unsigned subtraction cannot wrap. Images whose
    // samples run past the end of the file are refused here, before any rectangle is read.
    if (image.offset > fileSize || fileSize - image.offset < size) {
        return false;
    }
    offset = image.offset + size;
    return true;
}

// An open decoder returns true without looking at path, so Close has to come before another file
// is opened.
bool CPpmRawDecoder::Open(const std::string& path)
{
    if (m_fd >= 0) {
        return true;
    }
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        return false;
    }
    struct stat info {};
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    const uint64_t fileSize = uint64_t(info.st_size);
    uint64_t offset = 0;
    Image image;
    if (!ParseHeader(offset, fileSize, image)) {
        Close();
        return false;
    }
    m_images.push_back(image);
    // Trailing bytes that do not parse end the list without failing Open, since the main image is
    // already recorded. A following 16-bit image is stepped over and gets no index, so the
    // embedded images after it move up by one.
    while (offset < fileSize && ParseHeader(offset, fileSize, image)) {
        if (image.bytesPerSample == 1) {
            m_images.push_back(image);
        }
    }
    return true;
}

void CPpmRawDecoder::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_images.clear();
}

bool CPpmRawDecoder::GetImageSize(int& width, int& height)
{
    if (m_images.empty()) {
        return false;
    }
    width = m_images[0].width;
    height = m_images[0].height;
    return true;
}

// The caller has checked the rectangle, so the row lies inside the image. With width 4, left 1, y
// 1 and two bytes per sample, reading starts (4 + 1) * 6 = 30 bytes after image.offset.
bool CPpmRawDecoder::ReadRow(const Image& image, int left, int y, size_t bytes, uint8_t* to) const
{
    const size_t pixelBytes = 3u * size_t(image.bytesPerSample);
    const uint64_t at = image.offset + (uint64_t(y) * uint64_t(image.width) + uint64_t(left)) * pixelBytes;
    size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on from done. Zero means the file
    // has ended early, for example when it was shortened after Open, and fails the row.
    while (done < bytes) {
        const ssize_t got = pread(m_fd, to + done, bytes - done, off_t(at + done));
        if (got <= 0) {
            return false;
        }
        done += size_t(got);
    }
    return true;
}

bool CPpmRawDecoder::ReadRect(int left, int top, int right, int bottom, uint16_t* dst, size_t dstSamples)
{
    if (m_images.empty() || m_fd < 0) {
        return false;
    }
    const Image& image = m_images[0];
    if (!IsRectInside(left, top, right, bottom, image.width, image.height) ||
        dstSamples < size_t(right - left) * size_t(bottom - top) * 3) {
        return false;
    }
    const size_t rowSamples = size_t(right - left) * 3;
    if (image.bytesPerSample == 2) {
        // Each row lands in its place as read and is turned from big-endian in place: the two
        // bytes of a sample are read before the sample is written over them.
        for (int y = top; y < bottom; ++y) {
            uint16_t* out = dst + size_t(y - top) * rowSamples;
            auto* bytes = reinterpret_cast<unsigned char*>(out);
            if (!ReadRow(image, left, y, rowSamples * 2, bytes)) {
                return false;
            }
            for (size_t i = 0; i < rowSamples; ++i) {
                out[i] = uint16_t((bytes[2 * i] << 8) | bytes[2 * i + 1]);
            }
        }
        return true;
    }
    // One-byte samples take half the room of dst's, so they go through a row buffer and are
    // widened by the copy.
    std::vector<uint8_t> row(rowSamples);
    for (int y = top; y < bottom; ++y) {
        if (!ReadRow(image, left, y, row.size(), row.data())) {
            return false;
        }
        std::copy(row.begin(), row.end(), dst + size_t(y - top) * rowSamples);
    }
    return true;
}

int CPpmRawDecoder::GetEmbeddedCount()
{
    // The empty case is split off because size() - 1 would wrap on an unsigned zero.
    return m_images.empty() ? 0 : int(m_images.size() - 1);
}

bool CPpmRawDecoder::GetEmbeddedSize(int index, int& width, int& height)
{
    // Index 0 is the main image in m_images, so embedded numbers starting at 1 index the vector
    // directly.
    if (index < 1 || index >= int(m_images.size())) {
        return false;
    }
    width = m_images[size_t(index)].width;
    height = m_images[size_t(index)].height;
    return true;
}

bool CPpmRawDecoder::ReadEmbeddedRect(int index, int left, int top, int right, int bottom, uint8_t* dst,
                                      size_t dstBytes)
{
    if (index < 1 || index >= int(m_images.size())) {
        return false;
    }
    const Image& image = m_images[size_t(index)];
    if (m_fd < 0 || !IsRectInside(left, top, right, bottom, image.width, image.height) ||
        dstBytes < size_t(right - left) * size_t(bottom - top) * 3) {
        return false;
    }
    const size_t rowBytes = size_t(right - left) * 3;
    for (int y = top; y < bottom; ++y) {
        if (!ReadRow(image, left, y, rowBytes, dst + size_t(y - top) * rowBytes)) {
            return false;
        }
    }
    return true;
}
