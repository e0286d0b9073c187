#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "app/serializer.h"
#include "model/displaydeviceserializer.h"
#include "model/modelcodetable.h"
#include "model/pellardisplaydevice.h"
#include "model/tilinginfo.h"
#include "platform/atomicfilewriter.h"
#include "tests/model/dsitestwalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <locale>

using namespace dsitest;

namespace {

// Byte-equal, but on failure shows the first differing line rather than two blobs.
void ExpectSameFile(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return;
    std::istringstream a(expected);
    std::istringstream b(actual);
    std::string lineA;
    std::string lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            break;
        if (!moreA || !moreB || lineA != lineB) {
            ADD_FAILURE() << "line " << line << ": expected [" << (moreA ? lineA : "<end>") << "] written ["
                          << (moreB ? lineB : "<end>") << "]";
            return;
        }
    }
    ADD_FAILURE() << "files differ";
}

// A desktop whose decimal point is a comma.
struct CommaDecimalPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

class ScopedCommaLocale {
public:
    ScopedCommaLocale() : m_previous(std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint))) {}
    ~ScopedCommaLocale() { std::locale::global(m_previous); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

private:
    std::locale m_previous;
};

}  // namespace

TEST(DsiWriter, WritesFirstGenerationWallByteForByte)
{
    ScopedModelType model(1);
    const auto wall = MakeOrvelWall();
    const std::string path = MakeTestFolder() + "/wall.dsi";
    ASSERT_EQ(SaveDisplayInformationFile(path, Pointers(wall)), S_OK);
    ExpectSameFile(ReadBytes(DataPath("orvel_wall.dsi")), ReadBytes(path));
}

TEST(DsiWriter, WritesSecondGenerationWallByteForByte)
{
    ScopedModelType model(24);
    const auto wall = MakePellarWall();
    const std::string path = MakeTestFolder() + "/wall.dsi";
    ASSERT_EQ(SaveDisplayInformationFile(path, Pointers(wall)), S_OK);
    ExpectSameFile(ReadBytes(DataPath("pellar_wall.dsi")), ReadBytes(path));
}

TEST(DsiWriter, NumbersDoNotFollowTheDesktopLocale)
{
    ScopedModelType model(24);
    ScopedCommaLocale comma;
    const auto wall = MakePellarWall();
    const std::string path = MakeTestFolder() + "/wall.dsi";
    ASSERT_EQ(SaveDisplayInformationFile(path, Pointers(wall)), S_OK);
    ExpectSameFile(ReadBytes(DataPath("pellar_wall.dsi")), ReadBytes(path));
}

TEST(DsiWriter, EmptyListLeavesExistingFileIntact)
{
    ScopedModelType model(24);
    const std::string path = MakeTestFolder() + "/wall.dsi";
    WriteBytes(path, "saved wall");
    EXPECT_EQ(SaveDisplayInformationFile(path, {}), E_ACCESSDENIED);
    EXPECT_EQ(ReadBytes(path), "saved wall");
}

TEST(DsiWriter, WriteFailingPartWayReportsErrorAndKeepsOldFile)
{
    for (const int modelType : {1, 24}) {
        ScopedModelType model(modelType);
        const auto wall = modelType == 1 ? MakeOrvelWall() : MakePellarWall();
        const std::string path = MakeTestFolder() + "/wall.dsi";
        WriteBytes(path, "saved wall");
        {
            // The fault plays a full disk.
            ScopedWriteFault fault(200);
            EXPECT_EQ(SaveDisplayInformationFile(path, Pointers(wall)), E_DSI_WRITE_DISK_FULL) << modelType;
        }
        EXPECT_EQ(ReadBytes(path), "saved wall") << modelType;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file is left behind";
    }
}

TEST(DsiWriter, PathInMissingFolderFailsToOpen)
{
    ScopedModelType model(1);
    const auto wall = MakeOrvelWall();
    EXPECT_EQ(SaveDisplayInformationFile(MakeTestFolder() + "/missing/wall.dsi", Pointers(wall)), E_ACCESSDENIED);
}

TEST(DsiWriter, ModelDependentSections)
{
    struct Case {
        int modelType;
        const char* present;
        const char* absent;
    };
    const Case cases[] = {
        // Model type 13 keeps no clock in the file.
        {13, "[/LanguageSetting]\r\n[PosSizeSetting]", "[PresentTimeSetting]"},
        // Model types 20 and 25 offer the modes On and Off, in that order.
        {20, "InputChangeMode=\"ON\"\r\nPrimaryBackupInput=\"HDMI3\"\r\n[/BackupInputSetting]\r\n"
             "[BackupInputSetting]\r\nInputChangeMode=\"OFF\"\r\nPrimaryBackupInput=\"SLOT\"",
         "InputChangeMode=\"Quick\""},
        // A model of group 1 writes colour enhancement as a switch and no colour matching.
        {4, "ColorEnhancement=\"ON\"", "[ColorMatching]"},
    };
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        CPellarDisplayDevice device(c.modelType, 0);
        device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        device.SetColorEnhancementSwitch(1);
        device.SetColorMatchingValue(0, 3, 0);
        device.SetInputChangeMode(3);
        device.SetPrimaryBackupInput(3);
        device.SetInputChangeMode(0);
        device.SetPrimaryBackupInput(17);
        const std::string path = MakeTestFolder() + "/wall.dsi";
        ASSERT_EQ(SaveDisplayInformationFile(path, {&device}), S_OK);
        const std::string text = ReadBytes(path);
        EXPECT_NE(text.find(c.present), std::string::npos) << c.modelType << "\n" << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << c.modelType;
    }
}

// An entry with gaps completed from the earlier entry of the same display: each unfilled key and
// section the earlier entry holds at the same place comes back, where the earlier entry has it; what the earlier entry does not hold, or
// holds elsewhere, stays missing, and what the fresh entry holds is never replaced.
TEST(DsiWriter, KeepEarlierValuesFillsOnlyTheGapsFromTheSamePlaces)
{
    const std::string earlier = "[DisplayInfo]\r\nModelType=\"M\"\r\nSerialCode=\"OLD\"\r\n[PictureAdjustments]\r\n"
                                "[PictureAdjustment]\r\nVideoInput=\"HDMI\"\r\n[PictureSetting]\r\nPictureMode=\"STD\"\r\n"
                                "Contrast=\"40\"\r\nBrightness=\"41\"\r\n[/PictureSetting]\r\n[PictureSetting]\r\n"
                                "PictureMode=\"CINEMA\"\r\nContrast=\"42\"\r\n[/PictureSetting]\r\n[/PictureAdjustment]\r\n"
                                "[PictureAdjustment]\r\nVideoInput=\"DVI\"\r\nAspect=\"FULL\"\r\n[/PictureAdjustment]\r\n"
                                "[/PictureAdjustments]\r\n[/DisplayInfo]\r\n";
    const std::string fresh = "[DisplayInfo]\r\nModelType=\"M\"\r\nSerialCode=\"NEW\"\r\n[PictureAdjustments]\r\n"
                              "[PictureAdjustment]\r\nVideoInput=\"HDMI\"\r\n[PictureSetting]\r\nPictureMode=\"STD\"\r\n"
                              "Brightness=\"51\"\r\n[/PictureSetting]\r\n[PictureSetting]\r\nPictureMode=\"CINEMA\"\r\n"
                              "[/PictureSetting]\r\n[/PictureAdjustment]\r\n[/PictureAdjustments]\r\n[/DisplayInfo]\r\n";
    const std::vector<std::string> hdmi = {"DisplayInfo{ModelType=M}", "PictureAdjustments",
                                           "PictureAdjustment{VideoInput=HDMI}"};
    const auto in = [&](const std::string& mode) {
        std::vector<std::string> sections = hdmi;
        sections.push_back("PictureSetting{PictureMode=" + mode + "}");
        return sections;
    };
    const std::vector<UnfilledKey> unfilled = {
        {in("STD"), "Contrast"},
        {in("CINEMA"), "Contrast"},
        {in("CINEMA"), "Tint"},  // the earlier entry lacks it too
        {in("STD"), "Brightness"},  // the fresh entry holds it: not replaced
        {{"DisplayInfo{ModelType=M}", "PictureAdjustments", "PictureAdjustment{VideoInput=DVI}"}, ""},
        {{"DisplayInfo{ModelType=M}", "PictureAdjustments", "PictureAdjustment{VideoInput=VGA}"}, ""},
    };
    std::vector<bool> kept;
    const std::string text = KeepEarlierValues(fresh, earlier, unfilled, &kept);
    EXPECT_EQ(kept, (std::vector<bool>{true, true, false, false, true, false}));
    EXPECT_EQ(text, "[DisplayInfo]\r\nModelType=\"M\"\r\nSerialCode=\"NEW\"\r\n[PictureAdjustments]\r\n"
                    "[PictureAdjustment]\r\nVideoInput=\"HDMI\"\r\n[PictureSetting]\r\nPictureMode=\"STD\"\r\n"
                    "Contrast=\"40\"\r\nBrightness=\"51\"\r\n[/PictureSetting]\r\n[PictureSetting]\r\n"
                    "PictureMode=\"CINEMA\"\r\nContrast=\"42\"\r\n[/PictureSetting]\r\n[/PictureAdjustment]\r\n"
                    "[PictureAdjustment]\r\nVideoInput=\"DVI\"\r\nAspect=\"FULL\"\r\n[/PictureAdjustment]\r\n"
                    "[/PictureAdjustments]\r\n[/DisplayInfo]\r\n");
}

// The places the writer names for the keys it could not fill are the entry's own, as an entry read
// back from a file has them: the earlier entry of the same display fills them, and what the
// earlier entry holds beyond them is told apart.
TEST(DsiWriter, TheKeysTheWriterCouldNotFillAreFilledFromTheEarlierEntry)
{
    ScopedModelType model(4);
    const auto entryOf = [](const std::string& path) {
        const std::string text = ReadBytes(path);
        const size_t at = text.find("[DisplayInfo]\r\n");
        const std::string close = "[/DisplayInfo]\r\n";
        return text.substr(at, text.find(close, at) + close.size() - at);
    };
    const auto write = [&](bool withContrast, std::vector<UnfilledKey>* unfilled) {
        CPellarDisplayDevice device(4, 0);
        device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        device.SetBackLight(30);
        if (withContrast)
            device.SetContrast(40);
        const std::string path = MakeTestFolder() + "/wall.dsi";
        std::vector<std::vector<UnfilledKey>> keys;
        EXPECT_EQ(SaveDisplayInformationFile(path, {&device}, &keys, false), S_OK);
        EXPECT_EQ(keys.size(), 1U);
        if (!keys.empty())
            *unfilled = keys.front();
        return entryOf(path);
    };
    std::vector<UnfilledKey> earlierGaps;
    std::vector<UnfilledKey> freshGaps;
    const std::string earlier = write(true, &earlierGaps);
    const std::string fresh = write(false, &freshGaps);
    ASSERT_NE(earlier.find("Contrast=\"40\""), std::string::npos) << earlier;
    ASSERT_EQ(fresh.find("Contrast="), std::string::npos) << fresh;
    ASSERT_EQ(freshGaps.size(), earlierGaps.size() + 1);

    std::vector<bool> kept;
    EXPECT_EQ(KeepEarlierValues(fresh, earlier, freshGaps, &kept), earlier);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), true), 1);
    // The earlier entry holds nothing at a place the fresh one lacks beyond the contrast, which it
    // names where it is; with that kept, nothing.
    const std::vector<UnfilledKey> beyond = HeldOnlyEarlier(fresh, earlier);
    ASSERT_EQ(beyond.size(), 1U);
    EXPECT_EQ(beyond.front().key, "Contrast");
    EXPECT_EQ(KeepEarlierValues(fresh, earlier, beyond), earlier);
    EXPECT_TRUE(HeldOnlyEarlier(earlier, earlier).empty());
}

// A display whose tiling read failed holds no orientation: the writer names the whole
// [DisplayOrientation] section as unfilled instead of leaving it out, so that a save keeps the
// earlier entry's orientation. Once the tiling is read, the section is written and not named; a
// model without the section names nothing.
TEST(DsiWriter, NamesTheOrientationOfADisplayWhoseTilingReadFailed)
{
    // The keys named in [DisplayOrientation], or as that section.
    const auto orientation = [](const std::vector<UnfilledKey>& keys) {
        std::vector<UnfilledKey> named;
        std::copy_if(keys.begin(), keys.end(), std::back_inserter(named), [](const UnfilledKey& key) {
            return std::find(key.sections.begin(), key.sections.end(), "DisplayOrientation") != key.sections.end();
        });
        return named;
    };
    for (const int modelType : {4, 15, 24}) {
        SCOPED_TRACE(modelType);
        ScopedModelType model(modelType);
        CPellarDisplayDevice device(modelType, 0);
        device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        ASSERT_FALSE(device.GetTilingInfo());
        const std::string path = MakeTestFolder() + "/wall.dsi";
        std::vector<std::vector<UnfilledKey>> unfilled;
        ASSERT_EQ(SaveDisplayInformationFile(path, {&device}, &unfilled, false), S_OK);
        ASSERT_EQ(unfilled.size(), 1U);
        const bool hasSection = ModelHasDisplayOrientation();
        const UnfilledKey section{{CSerializer::SectionLabel("DisplayInfo", "ModelType", GetModelCode(modelType)),
                                   "DisplayOrientation"},
                                  ""};
        EXPECT_EQ(orientation(unfilled[0]), hasSection ? std::vector<UnfilledKey>{section} : std::vector<UnfilledKey>{});
        EXPECT_EQ(ReadBytes(path).find("[DisplayOrientation]"), std::string::npos);

        tagTilingInfo tiling;
        tiling.orientation = 1;
        device.SetTilingInfo(&tiling);
        unfilled.clear();
        ASSERT_EQ(SaveDisplayInformationFile(path, {&device}, &unfilled, false), S_OK);
        ASSERT_EQ(unfilled.size(), 1U);
        EXPECT_EQ(orientation(unfilled[0]), std::vector<UnfilledKey>{});
        const std::string written = "[DisplayOrientation]\r\nDisplayOrientation=\"Portrait\"\r\n[/DisplayOrientation]";
        EXPECT_EQ(ReadBytes(path).find(written) != std::string::npos, hasSection);
    }
}
