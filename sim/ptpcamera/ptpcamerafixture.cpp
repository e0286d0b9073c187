/*
 * Builds the built-in camera as plain data and looks its properties up by code. D7500() fills the
 * identity and the code lists, adds one property after another, mostly through Numbers(), then
 * generates two images with ImageBytes(). Nothing depends on time or chance, so two calls give
 * equal fixtures. Properties keep the order in which they are pushed, which is also the order
 * Find() searches. Each property with a list starts at a value from that list.
 */
#include "sim/ptpcamera/ptpcamerafixture.h"

namespace {

// Bytes of an image that begin and end as a file of its kind does, with a body that differs at
// every position of a block, so that a block lost, doubled or moved shows.
std::vector<uint8_t> ImageBytes(size_t size, std::vector<uint8_t> head, std::vector<uint8_t> tail, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The seed changes only the low byte of the start state, which is enough to give each image
    // its own body.
    uint32_t state = 0x9E3779B9u ^ seed;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of this kind of generator repeat soon: the
        // lowest byte alone would recur at least every 256 bytes and hide a moved block.
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    // Head and tail overwrite the generated body, so size must be at least the length of either.
    // An empty tail leaves the end as generated.
    std::copy(head.begin(), head.end(), bytes.begin());
    std::copy(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return bytes;
}

// Leaves the text and range fields at their defaults, so the property is described by its list
// alone, or has no form when values is empty.
PtpPropertyFixture Numbers(uint16_t code, uint16_t dataType, std::vector<int64_t> values, int64_t current,
                           bool settable = true)
{
    PtpPropertyFixture property;
    property.code = code;
    property.dataType = dataType;
    property.settable = settable;
    property.values = std::move(values);
    property.current = current;
    return property;
}

}  // namespace

PtpCameraFixture PtpCameraFixture::D7500()
{
    PtpCameraFixture camera;
    camera.manufacturer = "Nikon Corporation";
    camera.model = "D7500";
    camera.deviceVersion = "V1.00";
    camera.serialNumber = "0000001";
    camera.vendorExtension = 0x0000000A;
    camera.operations = {0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1007, 0x1008, 0x1009, 0x100B,
                         0x1014, 0x1015, 0x1016, 0x90C0, 0x90C1, 0x90C2, 0x90C7, 0x90C8};
    camera.events = {0x4002, 0x4006, 0x400D, 0xC101, 0xC102};

    PtpPropertyFixture size;
    size.code = 0x5003;
    size.dataType = PtpPropertyFixture::kString;
    size.texts = {"5568x3712", "4176x2784", "2784x1856"};
    size.currentText = "4176x2784";
    camera.properties.push_back(size);
    camera.properties.push_back(Numbers(0x5004, 2, {0, 1, 2, 4, 5, 6, 7}, 2));
    camera.properties.push_back(Numbers(0x5005, 4, {2, 4, 5, 6, 7, 0x8010, 0x8011, 0x8012, 0x8013}, 2));
    camera.properties.push_back(Numbers(
        0x5007, 4, {350, 400, 450, 500, 560, 630, 710, 800, 900, 1000, 1100, 1300, 1400, 1600, 1800, 2000, 2200},
        560));
    camera.properties.push_back(Numbers(0x500B, 4, {2, 3, 4, 0x8010}, 3));
    // Type 6 is needed here: the list runs to 300000, past the 65535 that 16 bits hold.
    camera.properties.push_back(Numbers(0x500D, 6,
                                        {5,    6,    8,    10,    13,    16,    20,    25,    31,     40,
                                         50,   63,   80,   100,   125,   167,   200,   250,   333,    400,
                                         500,  667,  769,  1000,  1250,  1667,  2000,  2500,  3333,   4000,
                                         5000, 6250, 7692, 10000, 13000, 16000, 20000, 25000, 30000,  40000,
                                         50000, 60000, 80000, 100000, 130000, 150000, 200000, 250000, 300000},
                                        167));
    camera.properties.push_back(Numbers(0x500E, 4, {1, 2, 3, 4}, 2));
    camera.properties.push_back(Numbers(0x500F, 4,
                                        {100, 125, 160, 200, 250, 320, 400, 500, 640, 800, 1000, 1250, 1600,
                                         2000, 2500, 3200, 4000, 5000, 6400},
                                        100));
    std::vector<int64_t> bias;
    for (int step = -15; step <= 15; ++step) {
        // Multiplying before dividing keeps the thirds: step -15 gives -5000, -1 gives -333 and 2
        // gives 666, cut towards zero. Dividing first would leave whole thousands only. The 31
        // values include negatives, hence the signed type 3 below.
        bias.push_back(step * 1000 / 3);
    }
    camera.properties.push_back(Numbers(0x5010, 3, bias, 0));
    camera.properties.push_back(Numbers(0x501C, 4, {0x8010, 0x8011, 0x8012, 0x8013}, 0x8010));
    camera.properties.push_back(Numbers(0xD032, 2, {0, 1}, 0));
    camera.properties.push_back(Numbers(0xD054, 2, {0, 1}, 1));
    camera.properties.push_back(Numbers(0xD056, 2, {0, 1}, 0));
    camera.properties.push_back(Numbers(0xD06B, 2, {0, 1}, 1));
    camera.properties.push_back(Numbers(0xD070, 2, {0, 1, 2, 3}, 2));
    camera.properties.push_back(Numbers(0xD0C0, 2, {0, 1}, 1));
    camera.properties.push_back(Numbers(0xD0F8, 2, {0, 1}, 0));
    camera.properties.push_back(Numbers(0xD130, 2, {0, 1}, 1));
    camera.properties.push_back(Numbers(0xD14E, 2, {0, 1, 2, 3, 4, 5}, 5));
    camera.properties.push_back(Numbers(0xD161, 2, {0, 1, 2, 3, 4}, 0));
    // The exposure indicator, in sixths of a stop: about 1.66 EV over.
    camera.properties.push_back(Numbers(0xD1B1, 1, {}, 10, false));

    // Both image sizes are odd, so a transfer in blocks of an even size ends with a partial block.
    camera.jpeg = ImageBytes(1536 * 1024 + 77, {0xFF, 0xD8, 0xFF, 0xE1}, {0xFF, 0xD9}, 1);
    camera.nef = ImageBytes(2560 * 1024 + 33, {'M', 'M', 0x00, 0x2A}, {}, 4);
    return camera;
}

// Returns the first property with this code, or null when there is none. The pointer goes into the
// vector, so it lets the caller change the current value in place, but adding or removing
// properties can invalidate it.
PtpPropertyFixture* PtpCameraFixture::Find(uint16_t code)
{
    for (PtpPropertyFixture& property : properties) {
        if (property.code == code) {
            return &property;
        }
    }
    return nullptr;
}
