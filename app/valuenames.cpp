/*
 * Turns numeric setting codes into the fixed English words used in log lines. Apart from input
 * codes, each getter hands its code to Lookup together with one constant table. Input codes are
 * first sorted by family: codes without a family go through Lookup as well, the others are turned
 * into an offset from the family's base that picks a name by position. The tables are constant and
 * nothing is stored between calls, so the getters can be called in any order. "Unknown" is an
 * ordinary listed name for particular codes, while "-" means that no name was found.
 */
#include "app/valuenames.h"

#include "app/displaycodes.h"

#include <array>
#include <span>

namespace {

struct CodeName {
    int code;
    // Must not be null, because Lookup builds a std::string straight from it.
    const char* name;
};

constexpr const char* kNoName = "-";

// Scans from the front and returns the first match, so tables need no sorting and may have gaps,
// but a second row with the same code would never be reached.
std::string Lookup(std::span<const CodeName> table, int code)
{
    for (const CodeName& entry : table) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return kNoName;
}

// Matched by code, not by position: 6, 8 and 10 have no row, so such a code gives "-" when it is
// looked up here.
constexpr CodeName kFirstGenerationInputs[] = {
    {-1, "Unknown"}, {0, "OFF"}, {1, "Video"}, {2, "DVDHD"}, {3, "PC"},
    {4, "HDMI"}, {5, "DVI"}, {7, "HDMI2"}, {9, "DisplayPort"}, {11, "USB"},
};

struct FamilyNames {
    int family;
    // Ten places fit the longest rows, families 14 and 17; a longer row does not compile until the
    // size is raised.
    std::array<const char*, 10> names;  // in code order from the family's base; unused places null
};

// The position of a name is its code minus the family's base, so inserting or removing a name
// renames every later code of that row. In family 2, base + 3 is "PC", while base + 6 falls on an
// unused place and gives "-". A family without a row, such as 5, also gives "-".
constexpr FamilyNames kSecondGenerationInputs[] = {
    {1, {{"HDMI", "DisplayPort", "VELTRUNK", "DVI-D1", "DVI-D2", "PC", "Component", "Video", "USB"}}},
    {2, {{"HDMI1", "HDMI2", "DVI", "PC", "Video", "USB"}}},
    {3, {{"HDMI1", "HDMI2", "DVI", "PC", "Component", "Video", "USB"}}},
    {4, {{"HDMI1", "HDMI2", "VELTRUNK", "DVI", "PC", "Component", "Video", "USB"}}},
    {6, {{"HDMI1", "HDMI2", "SDI", "DVI", "PC", "Component", "Video", "USB"}}},
    {7, {{"Quarnet PLATFORM", "HDMI1", "HDMI2", "DVI", "PC", "Component", "Video", "USB"}}},
    {11, {{"HDMI1", "HDMI2", "VELTRUNK", "DVI", "PC", "Video", "USB", "MEMORY VIEWER"}}},
    {12, {{"HDMI1", "HDMI2", "DVI", "PC", "Video", "USB", "MEMORY VIEWER"}}},
    {13, {{"HDMI1", "HDMI2", "DisplayPort", "VELTRUNK", "DVI", "SLOT", "PC", "USB", "MEMORY VIEWER"}}},
    {14, {{"HDMI1", "HDMI2", "DisplayPort", "VELTRUNK", "DVI", "SLOT", "PC", "Castbridge", "USB",
          "MEMORY VIEWER"}}},
    {15, {{"HDMI", "DisplayPort", "VELTRUNK", "DVI-D1", "DVI-D2", "PC", "USB"}}},
    {16, {{"HDMI1", "HDMI2", "DisplayPort", "VELTRUNK", "DVI", "SLOT", "Castbridge", "USB", "MEMORY VIEWER"}}},
    {17, {{"HDMI1", "HDMI2", "HDMI3", "USB-C", "SLOT", "PC", "Castbridge", "USB", "MEMORY VIEWER",
          "WHITEBOARD"}}},
};

// Names repeat across the number ranges: 4, 9, 100, 200 and 302 are all "STANDARD", so a name
// cannot be turned back into its code.
constexpr CodeName kPictureModes[] = {
    {-1, "Unknown"}, {1, "sRGB"}, {3, "HIGH BRIGHT"}, {4, "STANDARD"}, {5, "CINEMA"},
    {6, "PERSONAL"}, {7, "VIVID"}, {8, "NATURAL"}, {9, "STANDARD"}, {10, "MOVIE"},
    {11, "PHOTO"}, {12, "ENERGY SAVING"}, {100, "STANDARD"}, {101, "DYNAMIC"}, {102, "CINEMA"},
    {200, "STANDARD"}, {201, "DYNAMIC"}, {202, "CINEMA"}, {300, "SIG1"}, {301, "SIG2"},
    {302, "STANDARD"}, {303, "SURVEILLANCE"}, {304, "GRAPHIC"}, {305, "DICOM"},
};

constexpr CodeName kAspects[] = {
    {-1, "Unknown"}, {0, "Full"}, {1, "Normal"}, {2, "Zoom1"}, {3, "Zoom2"},
    {4, "Native"}, {5, "H fit"}, {6, "V fit"},
};

// Here 0 is the "Unknown" code; there is no row for -1, which gives "-".
constexpr CodeName kTestPatterns[] = {
    {0, "Unknown"}, {1, "Internal"}, {2, "External"}, {3, "Red"}, {4, "Green"}, {5, "Blue"},
    {6, "Cyan"}, {7, "Magenta"}, {8, "Yellow"}, {9, "Vertical ColorBar"}, {10, "Horizontal ColorBar"},
    {11, "Vertical GrayScale"}, {12, "Horizontal GrayScale"}, {13, "CrossHatch1"}, {14, "CrossHatch2"},
    {15, "Custom"}, {16, "Black"},
};

// The same page has a different number in each range: "Calibration" is 2, 13, 24 or 104.
constexpr CodeName kSettingsPages[] = {
    {-1, "Unknown"}, {0, "Picture Adjustment"}, {1, "Other"}, {2, "Calibration"},
    {10, "Picture Adjustment"}, {11, "Other"}, {12, "IR Remote"}, {13, "Calibration"},
    {20, "Picture Adjustment"}, {21, "Color Matching"}, {22, "Other"}, {23, "IR Remote"}, {24, "Calibration"},
    {100, "Picture Adjustment"}, {101, "Color Matching"}, {102, "Other"}, {103, "IR Remote"},
    {104, "Calibration"},
};

// Two separate ranges, 0 to 12 and from 256 up, number the same temperatures differently: "4000K"
// is 2 in the first and 257 in the second.
constexpr CodeName kColorTemperatures[] = {
    {-1, "Unknown"}, {0, "User"}, {1, "3000K"}, {2, "4000K"}, {3, "5000K"}, {4, "6500K"},
    {5, "7500K"}, {6, "9300K"}, {7, "10000K"}, {8, "Native"}, {9, "Custom"}, {10, "Cool"},
    {11, "Normal"}, {12, "Warm"}, {256, "3200K"}, {257, "4000K"}, {258, "5000K"}, {259, "6500K"},
    {260, "7500K"}, {261, "9300K"}, {262, "10700K"}, {263, "Native"}, {264, "User1"}, {265, "User2"},
};

// The ranges overlap in names but not in codes: "2.2" is 4, 10 or 257. Codes between the rows,
// such as 2 or 5, give "-".
constexpr CodeName kGammas[] = {
    {-1, "Unknown"}, {1, "Native"}, {4, "2.2"}, {7, "S-Gamma"}, {8, "2.4"}, {9, "Native"},
    {10, "2.2"}, {11, "2.4"}, {12, "S-Gamma"}, {13, "DICOM"}, {256, "2.0"}, {257, "2.2"},
    {258, "2.4"}, {259, "2.6"}, {260, "Native"}, {261, "DICOM"},
};

constexpr CodeName kColorEnhancements[] = {
    {-1, "Unknown"}, {0, "OFF"}, {1, "LOW"}, {2, "MID"}, {3, "HIGH"},
};

// "Unknown" is listed as 255 rather than -1 because GetZoomModeName keeps only the low byte, which
// turns -1 into 255.
constexpr CodeName kZoomModes[] = {
    {0, "Normal"}, {1, "Custom"}, {2, "Real"}, {3, "Full"}, {4, "4:3"}, {5, "Custom"},
    {6, "Unscaled"}, {7, "Wide screen"}, {8, "Movie expand 16:9"}, {9, "Auto zoom"}, {255, "Unknown"},
};

constexpr CodeName kInitialInputs[] = {
    {-1, "Unknown"}, {0, "Off"}, {1, "PC"}, {2, "DVDHD"}, {3, "HDMI"}, {4, "DVI"}, {5, "Video"},
};

constexpr CodeName kInputChangeModes[] = {
    {-1, "Unknown"}, {0, "Off"}, {1, "Quick"}, {2, "Normal"}, {3, "On"},
};

// Codes 15 and 16 are not listed, so 17 follows 14 directly.
constexpr CodeName kBackupInputSources[] = {
    {-1, "Unknown"}, {0, "NON"}, {1, "HDMI"}, {2, "HDMI2"}, {3, "HDMI3"}, {4, "USB-C"},
    {5, "DisplayPort"}, {6, "Veltrunk"}, {7, "DVI-D1"}, {8, "DVI-D2"}, {9, "PC"}, {10, "Component"},
    {11, "Video"}, {12, "USB"}, {13, "USB_MemoryViewer"}, {14, "USB_Whiteboard"}, {17, "SLOT"},
};

constexpr CodeName kVeltrunkOutSelects[] = {
    {0, "OFF"}, {1, "ALL"}, {2, "VK1"}, {3, "DP1"}, {4, "HM1"}, {5, "DV1"}, {6, "DV2"},
};

constexpr CodeName kChangingModes[] = {
    {-1, "Unknown"}, {0, "Normal Speed"}, {1, "High Speed"},
};

constexpr CodeName kOsdLanguages[] = {
    {-1, "Unknown"}, {0, "English(UK)"}, {1, "German"}, {2, "French"}, {3, "Italian"}, {4, "Spanish"},
    {5, "English(US)"}, {6, "Chinese"}, {7, "Japanese"}, {8, "Russian"},
};

// The week starts with Monday as 0, unlike tm_wday of the C library, where 0 is Sunday; such a
// value must be converted before the call.
constexpr CodeName kWeekDays[] = {
    {0, "Monday"}, {1, "Tuesday"}, {2, "Wednesday"}, {3, "Thursday"}, {4, "Friday"},
    {5, "Saturday"}, {6, "Sunday"},
};

constexpr CodeName kSensorTypes[] = {
    {0, "Unknown"}, {1, "CA210"}, {2, "CA310"}, {3, "CA410"}, {4, "Spyder4"}, {5, "Spyder5"},
    {6, "SpyderX"}, {7, "I1Pro2"},
};

}  // namespace

// Chooses between the two input tables by the family of the code, since only codes with a family
// can be resolved by their offset.
std::string GetInputName(int inputCode)
{
    const int family = GetInputFamilyOfCode(inputCode);
    if (family == kUnknownCode) {
        return Lookup(kFirstGenerationInputs, inputCode);
    }
    // A code below the base would give a negative difference, which becomes a huge size_t and
    // fails the range test below, so one comparison covers both ends.
    const size_t place = static_cast<size_t>(inputCode - GetInputFamilyBase(family));
    for (const FamilyNames& names : kSecondGenerationInputs) {
        // The range test has to come before the indexing, and the null test before the return,
        // which builds a std::string from the pointer.
        if (names.family == family && place < names.names.size() && names.names[place] != nullptr) {
            return names.names[place];
        }
    }
    return kNoName;
}

std::string GetPictureModeName(int code) { return Lookup(kPictureModes, code); }
std::string GetAspectName(int code) { return Lookup(kAspects, code); }
std::string GetTestPatternName(int code) { return Lookup(kTestPatterns, code); }
std::string GetSettingsPageName(int code) { return Lookup(kSettingsPages, code); }
std::string GetColorTemperatureName(int code) { return Lookup(kColorTemperatures, code); }
std::string GetGammaName(int code) { return Lookup(kGammas, code); }
std::string GetColorEnhancementName(int code) { return Lookup(kColorEnhancements, code); }
// Higher bits are dropped before the lookup: 0x0103 becomes 3 and gives "Full".
std::string GetZoomModeName(int code) { return Lookup(kZoomModes, code & 0xFF); }
std::string GetInitialInputName(int code) { return Lookup(kInitialInputs, code); }
std::string GetInputChangeModeName(int code) { return Lookup(kInputChangeModes, code); }
std::string GetBackupInputSourceName(int code) { return Lookup(kBackupInputSources, code); }
std::string GetVeltrunkOutSelectName(int code) { return Lookup(kVeltrunkOutSelects, code); }
std::string GetChangingModeName(int code) { return Lookup(kChangingModes, code); }
std::string GetOsdLanguageName(int code) { return Lookup(kOsdLanguages, code); }
std::string GetWeekDayName(int code) { return Lookup(kWeekDays, code); }
std::string GetSensorTypeName(int code) { return Lookup(kSensorTypes, code); }
