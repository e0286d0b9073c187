/*
 * Checks how texts in a display-information file turn into codes and numbers, and for some of them
 * the way back. The same text can mean different codes on different models, so tests that depend
 * on the model create a ScopedModelType before they parse or build a device. Some parsers return
 * the code; others store it in the device, and the test reads it back through the device's
 * getters.
 */
#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/displayinfovalues.h"
#include "model/modelcodetable.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <set>

TEST(DsiValues, ModelCodesAreDistinctShortAndMapBack)
{
    std::set<std::string> seen;
    // Model types run from 1 to 34; 0 and 35, just outside, must give null.
    for (int type = 1; type <= 34; ++type) {
        const char* code = GetModelCode(type);
        ASSERT_NE(code, nullptr);
        EXPECT_LE(std::strlen(code), 10u);
        // insert reports false for a code already in the set, which is how a duplicate shows up.
        EXPECT_TRUE(seen.insert(code).second) << code;
        std::string lower(code);
        // Looking up the lower-case form proves that the search ignores case. The cast is needed
        // because tolower is undefined for negative char values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(FindModelTypeByCode(lower), type);
    }
    EXPECT_EQ(GetModelCode(0), nullptr);
    EXPECT_EQ(GetModelCode(35), nullptr);
    EXPECT_EQ(FindModelTypeByCode(""), 0);
}

TEST(DsiValues, InputNamesFollowTheCurrentFamily)
{
    struct Case {
        int modelType;
        const char* text;
        int code;
    };
    // DisplayPort is 9 on type 33, 101 on type 29 and unknown (-1) on type 14. Spellings such as
    // USB_WHITEBAORD belong to the file format: the check below expects the writer's text to
    // match, so correcting one here breaks the test.
    const Case cases[] = {
        {1, "hdmi", 4},          {1, "DVD/HD", 2},         {33, "DISPLAYPORT", 9},  {29, "DisplayPort", 101},
        {14, "DisplayPort", -1}, {14, "USB", 205},         {24, "USB_MEMORYVIEWER", 968}, {20, "USB_WHITEBAORD", 989},
        {0, "HDMI", -1},         {35, "HDMI", -1},
    };
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        EXPECT_EQ(ParseInputName(c.text), c.code) << c.modelType << " " << c.text;
        if (c.code > 0) {
            EXPECT_EQ(strcasecmp(GetInputText(c.code), c.text), 0) << "the writer writes the text the reader accepts";
        }
    }
}

TEST(DsiValues, PictureModeColorTemperatureAndGammaByModel)
{
    struct Case {
        int modelType;
        const char* mode;
        int modeCode;  // -1: nothing selected
        const char* temperature;
        int temperatureCode;
        const char* gamma;
        int gammaCode;
    };
    const Case cases[] = {
        {1, "STANDERD", 4, "4000", 2, "2.2", 4},
        {33, "standard", 9, "Custom", 9, "2.2", 10},
        {5, "standard", -1, "4000", 257, "2.2", 257},
        {24, "dicom sim", 305, "9300", 261, "DICOM", 261},
        {4, "DYNAMIC", 101, "USER2", 265, "2.6", 259},
    };
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        std::unique_ptr<CDisplayDevice> device;
        // This follows the scoped model type, so the device class always fits the model;
        // ParseGammaName returns -1 for type 33 on the other class.
        if (IsFirstGenerationModel())
            device = std::make_unique<COrvelDisplayDevice>(c.modelType, 0);
        else
            device = std::make_unique<CPellarDisplayDevice>(c.modelType, 0);
        device->SelectInput(4);
        ParsePictureModeName(device.get(), c.mode);
        const PictureSetting* setting = device->GetCurrentPictureSetting();
        // Type 5 does not know "standard", so no mode becomes current. A base mode is then
        // selected, because the gamma check below needs a current picture setting. The 4 passed
        // there is a family number, not a mode.
        if (c.modeCode < 0) {
            EXPECT_EQ(setting, nullptr) << c.modelType;
            device->SelectPictureMode(GetPictureModeFamilyBase(4));
        } else {
            ASSERT_NE(setting, nullptr) << c.modelType;
            EXPECT_EQ(setting->code, c.modeCode);
        }
        ParseColorTemperatureName(device.get(), c.temperature);
        EXPECT_EQ(device->GetColorTemperature(), c.temperatureCode) << c.modelType;
        EXPECT_EQ(ParseGammaName(device.get(), c.gamma), 0);
        // Gamma sits at place 8 of a first-generation picture setting and at place 7 of the other
        // kind.
        const int gammaPlace = IsFirstGenerationModel() ? 8 : 7;
        EXPECT_EQ(device->GetCurrentPictureSetting()->Place(gammaPlace), c.gammaCode) << c.modelType;
    }
}

TEST(DsiValues, GammaOnTheWrongDeviceClassOfTheDravinSeriesFails)
{
    ScopedModelType model(33);
    CPellarDisplayDevice device(33, 0);
    // The same text succeeds for type 33 in the test above; only the device class differs.
    EXPECT_EQ(ParseGammaName(&device, "2.2"), -1);
}

TEST(DsiValues, WhiteBalanceFillsItsTemperatureAndKeepsThePictureSettings)
{
    ScopedModelType model(24);
    CPellarDisplayDevice device(24, 0);
    device.SelectInput(960);
    device.SelectPictureMode(302);
    device.SetColorTemperature(263);
    // "9300" is temperature 261, so the values go there while 263 stays the current one.
    ApplyWhiteBalanceSetting(&device, "9300", 10, 20, 30, 40, 50, 60);
    EXPECT_EQ(device.GetColorTemperature(), 263);
    // The lock is held while pointers into the device are in use. The second
    // ApplyWhiteBalanceSetting also runs under it, so that function must not block on a lock its
    // own thread holds.
    const auto lock = device.Lock();
    const WhiteBalanceSetting* filled = device.FindWhiteBalanceSetting(960, 261);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->gainR, 10);
    EXPECT_EQ(filled->offsetB, 60);
    ApplyWhiteBalanceSetting(&device, "hot", 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(device.FindWhiteBalanceSetting(960, 263)->gainR, 1) << "unknown text: the current white balance";
}

TEST(DsiValues, ColorMatchingTextsOfTwelveCharacters)
{
    struct Case {
        const char* text;
        std::optional<int> r, g, b;
    };
    // Four digits per colour: "010020480300" splits into 0100, 2048 and 0300. A wrong length sets
    // none of the three, while a bad group such as 2049 or "abcd" leaves only its own colour
    // unset.
    const Case cases[] = {
        {"010002000300", 100, 200, 300},
        {"01000200030", std::nullopt, std::nullopt, std::nullopt},
        {"010020480300", 100, 2048, 300},
        {"010020490300", 100, std::nullopt, 300},
        {"0100abcd0300", 100, std::nullopt, 300},
    };
    ScopedModelType model(24);
    for (const Case& c : cases) {
        // A new device for each case keeps values of an earlier case from hiding one that was not
        // set.
        CPellarDisplayDevice device(24, 0);
        device.SelectInput(960);
        device.SelectPictureMode(302);
        // The parser returns 0 even when it refuses groups, so the getters are what show the
        // outcome.
        EXPECT_EQ(ParseColorMatchingValue(&device, 1, c.text), 0);
        EXPECT_EQ(device.GetColorMatchingValue(1, 0), c.r) << c.text;
        EXPECT_EQ(device.GetColorMatchingValue(1, 1), c.g) << c.text;
        EXPECT_EQ(device.GetColorMatchingValue(1, 2), c.b) << c.text;
    }
}

TEST(DsiValues, NumbersAreStrict)
{
    EXPECT_EQ(ParseFileNumber(" 7"), 7);
    EXPECT_EQ(ParseFileNumber("-1"), -1);
    EXPECT_EQ(ParseFileNumber("0"), 0);
    // Text that is no number gives nullopt rather than 0, which keeps it apart from a real "0".
    EXPECT_EQ(ParseFileNumber(""), std::nullopt);
    EXPECT_EQ(ParseFileNumber("x"), std::nullopt);
    // Blanks around a number never change it.
    EXPECT_EQ(ParseFileNumber(" 0"), 0);
    EXPECT_EQ(ParseFileNumber(" 0 "), 0);
    EXPECT_EQ(ParseFileNumber(" x"), std::nullopt);
    // 127.5, -0.5 and 20 are exact in binary, so comparing with EXPECT_EQ is sound.
    EXPECT_EQ(ParseFileFraction("127.500000"), 127.5);
    EXPECT_EQ(ParseFileFraction(" -0.5 "), -0.5);
    EXPECT_EQ(ParseFileFraction("+2e1"), 20.0);
    EXPECT_EQ(ParseFileFraction("1,5"), std::nullopt);
    // strtod would accept "nan" and "-inf"; the file parser must refuse both.
    EXPECT_EQ(ParseFileFraction("nan"), std::nullopt);
    EXPECT_EQ(ParseFileFraction("-inf"), std::nullopt);
    EXPECT_EQ(ParseFileFraction(""), std::nullopt);
}
