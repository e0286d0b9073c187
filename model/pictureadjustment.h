#pragma once
// The per-input settings records of a display device. Lists are deques so that the records stay
// where they are when a list grows: the current-record pointers are never left dangling by an
// insertion.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// The picture values of one picture mode of one input. The 70 places mean different things in
// the two command generations; places are numbered from 1.
struct PictureSetting {
    static constexpr int kPlaceCount = 70;

    explicit PictureSetting(int pictureModeCode) : code(pictureModeCode) {}

    std::optional<int>& Place(int place) { return places[static_cast<size_t>(place - 1)]; }
    const std::optional<int>& Place(int place) const { return places[static_cast<size_t>(place - 1)]; }

    int code;
    std::array<std::optional<int>, kPlaceCount> places{};
    // The display last showed a gamma the program does not list in this picture mode: the gamma
    // held (if any) is not the display's, and no file can name the display's.
    bool gammaUnlisted = false;
};

// The white balance of one colour temperature of one input.
struct WhiteBalanceSetting {
    explicit WhiteBalanceSetting(int colorTemperatureCode) : code(colorTemperatureCode) {}

    bool IsComplete() const { return gainR && gainG && gainB && offsetR && offsetG && offsetB; }
    bool HasAnyValue() const { return gainR || gainG || gainB || offsetR || offsetG || offsetB; }

    int code;
    std::optional<int> gainR;
    std::optional<int> gainG;
    std::optional<int> gainB;
    std::optional<int> offsetR;
    std::optional<int> offsetG;
    std::optional<int> offsetB;
};

// The settings of one input. Not copyable: the current pointers point into its own lists.
struct PictureAdjustment {
    explicit PictureAdjustment(int inputCode) : code(inputCode) {}
    PictureAdjustment(const PictureAdjustment&) = delete;
    PictureAdjustment& operator=(const PictureAdjustment&) = delete;

    int code;
    PictureSetting* currentPictureSetting = nullptr;
    WhiteBalanceSetting* currentWhiteBalance = nullptr;
    std::optional<int> tilingEnable;
    std::optional<int> frameCompensation;
    std::optional<int16_t> bezelH;
    std::optional<int16_t> bezelV;
    std::optional<int> frameControl;
    std::optional<int> reverseScan;
    std::optional<int> position;
    std::optional<int> vDisplays;
    std::optional<int> hDisplays;
    std::optional<int> aspect;
    std::optional<int> dynamicBacklight;
    std::optional<int> yuvRgbInSelect;
    std::deque<PictureSetting> pictureSettings;
    std::deque<WhiteBalanceSetting> whiteBalanceSettings;

    void ClearTilingValues()
    {
        tilingEnable.reset();
        frameCompensation.reset();
        bezelH.reset();
        bezelV.reset();
        frameControl.reset();
        reverseScan.reset();
        position.reset();
        vDisplays.reset();
        hDisplays.reset();
    }

    void ClearPictureAndWhiteBalances()
    {
        currentPictureSetting = nullptr;
        currentWhiteBalance = nullptr;
        pictureSettings.clear();
        whiteBalanceSettings.clear();
    }
};
