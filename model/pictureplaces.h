#pragma once
// Where each picture value lives among the 70 places of a PictureSetting, by command generation.
// The places are the record's stored layout; readers of the records outside the device classes
// (the display-information file) use these names.

namespace OrvelPicturePlace {
inline constexpr int kBrightness = 1;
inline constexpr int kContrast = 2;
inline constexpr int kSharpness = 3;
inline constexpr int kBlackLevel = 4;
inline constexpr int kTint = 5;
inline constexpr int kColor = 6;
inline constexpr int kColorTemperature = 7;
inline constexpr int kGamma = 8;
inline constexpr int kBackLight = 9;
}  // namespace OrvelPicturePlace

namespace PellarPicturePlace {
inline constexpr int kBackLight = 1;
inline constexpr int kContrast = 2;
inline constexpr int kBrightness = 3;
inline constexpr int kColor = 4;
inline constexpr int kTint = 5;
inline constexpr int kSharpness = 6;
inline constexpr int kGamma = 7;
inline constexpr int kColorTemperature = 8;
inline constexpr int kDynamicContrast = 9;
inline constexpr int kColorEnhancementSwitch = 10;
inline constexpr int kColorEnhancement = 11;
inline constexpr int kRefineEnhancer = 12;
inline constexpr int kGradationSmoother = 13;
inline constexpr int kEnhanceLevel = 14;
inline constexpr int kColorMatchingFunction = 15;
inline constexpr int kBeamtagBacklight = 16;
// Hue, saturation, value of colour 0-5 from here, three places each.
inline constexpr int kSixColorFirst = 17;
// Hue, saturation, value of segment 0-11 from here, three places each.
inline constexpr int kTwelveSegmentFirst = 35;

constexpr int SixColorPlace(int color, int component) { return kSixColorFirst + color * 3 + component; }
constexpr int TwelveSegmentPlace(int segment, int component) { return kTwelveSegmentFirst + segment * 3 + component; }
}  // namespace PellarPicturePlace
