#pragma once
// What a simulated first-generation display holds that changes its picture, read from the binary
// set frames it keeps: the brightness (the first of the video parameters; Dravin has a level of
// its own), the colour temperature and gamma, the white balance of the colour temperature shown
// (types 1-3: colour temperature, gains and offsets; Dravin: the colour parameters' gains), the
// calibration pattern and the gamma tables loaded through the calibration function. Settings the
// display was never told are absent.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct SimDisplayState;

struct SimFirstGenerationPicture {
    std::optional<int> brightness;  // 0..255 as sent; 0..100 in use
    // Types 1-3: colour temperature, gamma and black level of the video parameters 2.
    std::optional<std::array<int, 3>> videoParameters2;
    // Types 1-3: the colour temperature of the white balance shown.
    std::optional<int> whiteBalanceCode;
    std::optional<std::array<int, 3>> gains;
    std::optional<std::array<int, 3>> offsets;  // types 1-3
    bool patternOn = false;
    std::array<int, 3> pattern{};  // 10-bit levels; zero when never set
    // Gamma code -> red, green and blue entries (12-bit, 1024 each) of a completed table load.
    std::map<int, std::array<std::vector<uint16_t>, 3>> gammaTables;

    static SimFirstGenerationPicture Read(const SimDisplayState& state, int modelType);

    // The gamma code of a table selector of the calibration function (0 native, 1 2.2, 2 2.4,
    // 3 S); -1 for another selector.
    static int GammaCodeOfSelector(int selector);
    // Where the display keeps a loaded table: selector 0-3, channel 'r', 'g' or 'b'.
    static std::string GammaTableKey(int selector, char channel);
};
