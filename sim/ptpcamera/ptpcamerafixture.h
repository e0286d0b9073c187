#pragma once
// What a simulated PTP camera plays: its device information, its properties with their
// descriptions and current values, and the bytes of the images it takes.

#include <cstdint>
#include <string>
#include <vector>

struct PtpPropertyFixture {
    static constexpr uint16_t kString = 0xFFFF;

    uint16_t code = 0;
    uint16_t dataType = 0;  // 1 int8, 2 uint8, 3 int16, 4 uint16, 5 int32, 6 uint32, 0xFFFF string
    bool settable = true;
    int64_t current = 0;  // numbers
    std::string currentText;  // strings
    std::vector<int64_t> values;  // enumeration; empty: no form
    std::vector<std::string> texts;  // enumeration of strings
    bool range = false;  // numbers from rangeMin to rangeMax in rangeStep (instead of an enumeration)
    int64_t rangeMin = 0;
    int64_t rangeMax = 0;
    int64_t rangeStep = 0;

    bool operator==(const PtpPropertyFixture&) const = default;
};

struct PtpCameraFixture {
    std::string manufacturer;
    std::string model;
    std::string deviceVersion;
    std::string serialNumber;
    uint32_t vendorExtension = 0;
    std::vector<uint16_t> operations;
    std::vector<uint16_t> events;
    std::vector<PtpPropertyFixture> properties;
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> nef;

    // A D7500 as this project plays it.
    static PtpCameraFixture D7500();

    PtpPropertyFixture* Find(uint16_t code);

    bool operator==(const PtpCameraFixture&) const = default;
};
