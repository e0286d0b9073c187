#pragma once
// Word tables of the second-generation set-up and clock settings (index = value), shared by
// the setters, the getters and the application of sent commands.

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 3> kYuvRgbWords{"YUV", "RGB", "AUT"};
inline constexpr std::array<std::string_view, 7> kVeltrunkOutWords{"OFF", "ALL", "VK1", "DP1", "HM1", "DV1", "DV2"};
inline constexpr std::array<std::string_view, 9> kOsdLanguageWords{"ENG", "DEU", "FRA", "ITA", "ESP",
                                                                   "USA", "CHA", "JPN", "RUS"};
inline constexpr std::array<std::string_view, 8> kPresentDayWords{"MON", "TUE", "WED", "THU",
                                                                  "FRI", "SAT", "SUN", "EVD"};
