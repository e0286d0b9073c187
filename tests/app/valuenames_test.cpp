/*
 * Checks the functions that turn numeric device codes into the names shown to a user. Input codes
 * come in families, each a run of consecutive numbers, so those tests walk every family from its
 * first code to the one just past its end. The other code tables are sampled at their limits and
 * in their gaps through one list of function pointers. Two fallbacks matter throughout: a dash for
 * a code without a name, and Unknown for particular codes, which differ from table to table.
 */
#include "app/valuenames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct FamilyNames {
    int firstCode;
    const char* names;  // separated by '|'
};

// The position in a list is the code's offset from firstCode, so inserting or reordering a name
// shifts the expected code of those after it. From 900 on the families start 20 apart, and a list
// has to stay shorter than that for the code after its last name to be free.
const FamilyNames kInputFamilies[] = {
    {100, "HDMI|DisplayPort|VELTRUNK|DVI-D1|DVI-D2|PC|Component|Video|USB"},
    {200, "HDMI1|HDMI2|DVI|PC|Video|USB"},
    {300, "HDMI1|HDMI2|DVI|PC|Component|Video|USB"},
    {400, "HDMI1|HDMI2|VELTRUNK|DVI|PC|Component|Video|USB"},
    {500, "HDMI1|HDMI2|SDI|DVI|PC|Component|Video|USB"},
    {600, "Quarnet PLATFORM|HDMI1|HDMI2|DVI|PC|Component|Video|USB"},
    {700, "HDMI1|HDMI2|VELTRUNK|DVI|PC|Video|USB|MEMORY VIEWER"},
    {800, "HDMI1|HDMI2|DVI|PC|Video|USB|MEMORY VIEWER"},
    {900, "HDMI1|HDMI2|DisplayPort|VELTRUNK|DVI|SLOT|PC|USB|MEMORY VIEWER"},
    {920, "HDMI1|HDMI2|DisplayPort|VELTRUNK|DVI|SLOT|PC|Castbridge|USB|MEMORY VIEWER"},
    {940, "HDMI|DisplayPort|VELTRUNK|DVI-D1|DVI-D2|PC|USB"},
    {960, "HDMI1|HDMI2|DisplayPort|VELTRUNK|DVI|SLOT|Castbridge|USB|MEMORY VIEWER"},
    {980, "HDMI1|HDMI2|HDMI3|USB-C|SLOT|PC|Castbridge|USB|MEMORY VIEWER|WHITEBOARD"},
};

}  // namespace

TEST(ValueNames, SecondGenerationInputsAreNamedInFamilyOrderAndNothingPastTheList)
{
    for (const FamilyNames& family : kInputFamilies) {
        std::istringstream names(family.names);
        std::string name;
        int code = family.firstCode;
        // Splitting at the bars advances the code with each name. The first family has nine names,
        // so it covers 100 to 108.
        while (std::getline(names, name, '|')) {
            EXPECT_EQ(GetInputName(code), name) << code;
            ++code;
        }
        // The code is now one past the last name, 109 for the first family, and must give the dash
        // and not run on into other names.
        EXPECT_EQ(GetInputName(code), "-") << code;
    }
}

TEST(ValueNames, InputNameEdgeCases)
{
    // Offset 4 in the family at 980, after HDMI1, HDMI2, HDMI3 and USB-C. The family at 900 has
    // the same name at offset 5, so an offset cannot be read without its family.
    EXPECT_EQ(GetInputName(984), "SLOT");
    EXPECT_EQ(GetInputName(905), "SLOT");
    // The list at 900 ends with 908; the codes between it and 920 belong to no family.
    EXPECT_EQ(GetInputName(909), "-");
    // Only -1 among the negative codes tried here reads as Unknown; -2 is treated like any code
    // without a name.
    EXPECT_EQ(GetInputName(-1), "Unknown");
    EXPECT_EQ(GetInputName(0), "OFF");
    EXPECT_EQ(GetInputName(2), "DVDHD");
    EXPECT_EQ(GetInputName(9), "DisplayPort");
    EXPECT_EQ(GetInputName(11), "USB");
    // The low codes are not contiguous: 6 has no name, although 2, 9 and 11 do.
    EXPECT_EQ(GetInputName(6), "-");
    EXPECT_EQ(GetInputName(-2), "-");
}

// Lets functions with the same signature share one loop; table is just a label that tells in a
// failure message which function was called.
struct NameCase {
    const char* table;
    std::string (*function)(int);
    int code;
    const char* name;
};

TEST(ValueNames, CodeTablesAndTheirGaps)
{
    // The same code can mean different things: -1 is a dash for sensors but Unknown for zoom and
    // picture modes, and 0 is Unknown for sensors but User for colour temperature. Several tables
    // have a second block higher up, such as colour temperature, where 13 has no name, 256 starts
    // again with 3200K and 266 is past the end. Gaps can also be short: backup sources 15 and 16
    // are unnamed, yet 17 is SLOT.
    const NameCase cases[] = {
        {"test pattern", GetTestPatternName, -1, "-"},
        {"test pattern", GetTestPatternName, 0, "Unknown"},
        {"test pattern", GetTestPatternName, 1, "Internal"},
        {"test pattern", GetTestPatternName, 16, "Black"},
        {"test pattern", GetTestPatternName, 17, "-"},
        {"sensor", GetSensorTypeName, 0, "Unknown"},
        {"sensor", GetSensorTypeName, 7, "I1Pro2"},
        {"sensor", GetSensorTypeName, -1, "-"},
        {"zoom", GetZoomModeName, 0x104, "4:3"},
        {"zoom", GetZoomModeName, -1, "Unknown"},
        {"zoom", GetZoomModeName, 255, "Unknown"},
        {"zoom", GetZoomModeName, 5, "Custom"},
        {"zoom", GetZoomModeName, 10, "-"},
        {"Veltrunk out", GetVeltrunkOutSelectName, -1, "-"},
        {"Veltrunk out", GetVeltrunkOutSelectName, 2, "VK1"},
        {"Veltrunk out", GetVeltrunkOutSelectName, 7, "-"},
        {"week day", GetWeekDayName, -1, "-"},
        {"week day", GetWeekDayName, 6, "Sunday"},
        {"week day", GetWeekDayName, 7, "-"},
        {"picture mode", GetPictureModeName, -1, "Unknown"},
        {"picture mode", GetPictureModeName, 2, "-"},
        {"picture mode", GetPictureModeName, 12, "ENERGY SAVING"},
        {"picture mode", GetPictureModeName, 300, "SIG1"},
        {"picture mode", GetPictureModeName, 305, "DICOM"},
        {"picture mode", GetPictureModeName, 306, "-"},
        {"colour temperature", GetColorTemperatureName, 0, "User"},
        {"colour temperature", GetColorTemperatureName, 9, "Custom"},
        {"colour temperature", GetColorTemperatureName, 13, "-"},
        {"colour temperature", GetColorTemperatureName, 256, "3200K"},
        {"colour temperature", GetColorTemperatureName, 262, "10700K"},
        {"colour temperature", GetColorTemperatureName, 265, "User2"},
        {"colour temperature", GetColorTemperatureName, 266, "-"},
        {"gamma", GetGammaName, 2, "-"},
        {"gamma", GetGammaName, 7, "S-Gamma"},
        {"gamma", GetGammaName, 13, "DICOM"},
        {"gamma", GetGammaName, 256, "2.0"},
        {"gamma", GetGammaName, 262, "-"},
        {"aspect", GetAspectName, -1, "Unknown"},
        {"aspect", GetAspectName, 5, "H fit"},
        {"aspect", GetAspectName, 7, "-"},
        {"settings page", GetSettingsPageName, 3, "-"},
        {"settings page", GetSettingsPageName, 21, "Color Matching"},
        {"settings page", GetSettingsPageName, 104, "Calibration"},
        {"colour enhancement", GetColorEnhancementName, 3, "HIGH"},
        {"colour enhancement", GetColorEnhancementName, 4, "-"},
        {"initial input", GetInitialInputName, 5, "Video"},
        {"initial input", GetInitialInputName, 6, "-"},
        {"input change", GetInputChangeModeName, 3, "On"},
        {"input change", GetInputChangeModeName, 4, "-"},
        {"backup source", GetBackupInputSourceName, 0, "NON"},
        {"backup source", GetBackupInputSourceName, 14, "USB_Whiteboard"},
        {"backup source", GetBackupInputSourceName, 15, "-"},
        {"backup source", GetBackupInputSourceName, 16, "-"},
        {"backup source", GetBackupInputSourceName, 17, "SLOT"},
        {"changing mode", GetChangingModeName, 1, "High Speed"},
        {"changing mode", GetChangingModeName, 2, "-"},
        {"OSD language", GetOsdLanguageName, 5, "English(US)"},
        {"OSD language", GetOsdLanguageName, 9, "-"},
    };
    for (const NameCase& c : cases) {
        // The label and code go into the message, because the line number is the same for each
        // case.
        EXPECT_EQ(c.function(c.code), c.name) << c.table << " " << c.code;
    }
}
