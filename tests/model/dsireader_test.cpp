#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/displaydevicedeserializerorvel.h"
#include "model/displaydevicedeserializerpellar.h"
#include "model/displaydeviceserializer.h"
#include "tests/commadecimallocale.h"
#include "tests/model/dsitestwalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <random>

using namespace dsitest;

namespace {

std::unique_ptr<CDisplayDeviceDeserializer> MakeReader()
{
    if (IsFirstGenerationModel())
        return std::make_unique<CDisplayDeviceDeserializerOrvel>();
    return std::make_unique<CDisplayDeviceDeserializerPellar>();
}

// Reads the text as a file on the current model type's reader.
struct ReadResult {
    std::unique_ptr<CDisplayDeviceDeserializer> reader;
    int result = 0;
};

ReadResult ReadText(const std::string& text, const std::string& folder)
{
    const std::string path = folder + "/read.dsi";
    WriteBytes(path, text);
    ReadResult read{MakeReader()};
    EXPECT_EQ(read.reader->Open(path, true), S_OK);
    read.result = read.reader->Read();
    return read;
}

// The identity lines that loading leaves out by design: the loaded device is matched to a display
// of the wall, which keeps its own.
std::string WithoutSkippedIdentity(const std::string& text)
{
    static const char* const kSkipped[] = {"ModelName=",           "Version=",          "SerialCode=",
                                           "Horizontal_Frequency=", "Vertical_Frequency=", "AccumulatedTime=",
                                           "PortNumber=",          "ComPortNumber="};
    std::istringstream in(text);
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        bool skip = false;
        for (const char* key : kSkipped)
            skip = skip || line.rfind(key, 0) == 0;
        if (!skip)
            out += line + "\n";
    }
    return out;
}

const char* const kHeader2 = "[FileInfo]\nFileType=\"DisplayInformationPellar\"\n[/FileInfo]\n";

}  // namespace

namespace {

void ExpectGoldenFilesReadBackToTheSameFile()
{
    struct Case {
        int modelType;
        const char* file;
        int generation;
        int devices;
    };
    for (const Case& c : {Case{1, "orvel_wall.dsi", 1, 2}, Case{24, "pellar_wall.dsi", 2, 1}}) {
        ScopedModelType model(c.modelType);
        const std::string golden = ReadBytes(DataPath(c.file));
        const std::string folder = MakeTestFolder();
        const ReadResult read = ReadText(golden, folder);
        ASSERT_EQ(read.result, S_OK) << c.file;
        EXPECT_EQ(read.reader->GetFileGeneration(), c.generation);
        ASSERT_EQ(read.reader->GetDeviceCount(), c.devices);
        std::vector<CDisplayDevice*> devices;
        for (int index = 0; index < c.devices; ++index)
            devices.push_back(read.reader->GetDevice(index));
        const std::string again = folder + "/again.dsi";
        ASSERT_EQ(SaveDisplayInformationFile(again, devices), S_OK);
        EXPECT_EQ(WithoutSkippedIdentity(ReadBytes(again)), WithoutSkippedIdentity(golden)) << c.file;
    }
}

}  // namespace

TEST(DsiReader, GoldenFilesReadBackToTheSameFile)
{
    ExpectGoldenFilesReadBackToTheSameFile();
}

TEST(DsiReader, GoldenFilesReadBackToTheSameFileOnACommaDecimalDesktop)
{
    CommaDecimalLocale german;
    QUILVANE_SKIP_WITHOUT_COMMA_LOCALE(german);
    ExpectGoldenFilesReadBackToTheSameFile();
}

TEST(DsiReader, ValuesTheWriterOnceDroppedArriveOnTheDevice)
{
    ScopedModelType model(24);
    const ReadResult read = ReadText(ReadBytes(DataPath("pellar_wall.dsi")), MakeTestFolder());
    ASSERT_EQ(read.result, S_OK);
    auto* device = dynamic_cast<CPellarDisplayDevice*>(read.reader->GetDevice(0));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetOnScreenDisplay(), 2);
    EXPECT_EQ(device->GetHorizontalPosition(), -1);
    EXPECT_EQ(device->GetDotClock(), -1);
    EXPECT_EQ(device->GetIpAddressText(), "127.0.0.24");
    EXPECT_EQ(device->GetDisplayId(), 5);
    const auto lock = device->Lock();
    EXPECT_EQ(device->FindPictureSetting(960, 302)->Place(7), 259);
    EXPECT_EQ(device->FindPictureSetting(960, 305)->Place(7), 261);
    const WhiteBalanceSetting* balance = device->FindWhiteBalanceSetting(960, 259);
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->gainR, 0);
    EXPECT_EQ(balance->gainG, 1);
    EXPECT_EQ(balance->gainB, 511);
}

TEST(DsiReader, ResultCodes)
{
    struct Case {
        const char* name;
        int modelType;
        std::string text;
        int result;
        int devices;
    };
    const std::string device2 = "[DisplayInfos]\n[DisplayInfo]\nModelType=\"PL-B55\"\n";
    const std::string device1 = "[DisplayInfos]\n[DisplayInfo]\nModelType=\"OV-1200\"\n";
    const std::string end = "[/DisplayInfo]\n[/DisplayInfos]\n";
    const Case cases[] = {
        {"empty file", 24, "", S_OK, 0},
        {"end inside FileInfo", 24, "[FileInfo]\nVersion=\"1.0\"\n", E_FAIL, 0},
        {"end inside DisplayInfo", 24, device2, E_FAIL, 0},
        {"end inside PictureSetting", 24,
         device2 + "[PictureAdjustments]\n[PictureAdjustment]\nVideoInput=\"HDMI1\"\n[PictureSetting]\n", E_FAIL, 1},
        {"end inside Other", 24, device2 + "[Other]\n[SoundSetting]\n[/SoundSetting]\n", E_FAIL, 1},
        {"unknown model code", 24, "[DisplayInfos]\n[DisplayInfo]\nModelType=\"XX-1\"\n" + end, E_FAIL, 0},
        {"missing model code", 24, "[DisplayInfos]\n[DisplayInfo]\nDisplayID=\"2\"\n" + end, E_FAIL, 0},
        {"model code after first subsection", 24,
         "[DisplayInfos]\n[DisplayInfo]\n[OSD]\n[/OSD]\nModelType=\"PL-B55\"\n" + end, E_FAIL, 0},
        {"second-generation Other on first-generation wall", 1, device2 + "[Other]\n[/Other]\n" + end,
         E_DSI_WRONG_DEVICE_CLASS, 1},
        {"second-generation Tiling on first-generation wall", 1,
         device2 + "[PictureAdjustments]\n[PictureAdjustment]\n[Tiling]\n[/Tiling]\n", E_ACCESSDENIED, 1},
        {"first-generation Other on second-generation wall", 24, device1 + "[Other]\n[/Other]\n" + end,
         E_DSI_WRONG_DEVICE_CLASS, 1},
        // A value the reader cannot take damages its entry only.
        {"power-on delay not a number", 24, device2 + "[Other]\nPowerOnDelaySetting=\"soon\"\n[/Other]\n" + end,
         S_OK, 1},
        {"PC input mode not a number", 19,
         "[DisplayInfos]\n[DisplayInfo]\nModelType=\"PL-X65\"\n[Other]\nPcInputMode=\"on\"\n[/Other]\n" + end,
         S_OK, 1},
        {"gamma of the other series", 33,
         device2 + "[PictureAdjustments]\n[PictureAdjustment]\n[PictureSetting]\nGammaSelection=\"2.2\"\n"
                   "[/PictureSetting]\n[/PictureAdjustment]\n[/PictureAdjustments]\n" + end,
         S_OK, 1},
        {"unknown sections, keys and lines", 24,
         std::string(kHeader2) + "junk\n[Extra]\nA=\"1\"\n[/Extra]\n" + device2 +
             "Colour=\"blue\"\n[Gadget]\nx=\"1\"\n[/Gadget]\n" + end,
         S_OK, 1},
    };
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        const ReadResult read = ReadText(c.text, MakeTestFolder());
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.reader->GetDeviceCount(), c.devices) << c.name;
    }
}

TEST(DsiReader, MissingFileIsRefused)
{
    CDisplayDeviceDeserializerPellar reader;
    EXPECT_EQ(reader.Open(MakeTestFolder() + "/none.dsi", true), E_ACCESSDENIED);
    EXPECT_EQ(reader.Read(), E_ACCESSDENIED);
    EXPECT_EQ(reader.GetDeviceCount(), 0);
}

TEST(DsiReader, FileTypeSetsGenerationInAnyLetterCase)
{
    ScopedModelType model(24);
    const std::string folder = MakeTestFolder();
    EXPECT_EQ(ReadText("[fileinfo]\nfiletype=\"displayinformationpellar\"\n[/FILEINFO]\n", folder)
                  .reader->GetFileGeneration(),
              2);
    EXPECT_EQ(ReadText("[FileInfo]\nFileType=\"Other\"\n[/FileInfo]\n", folder).reader->GetFileGeneration(), 0);
}

TEST(DsiReader, IdentityValues)
{
    struct Case {
        const char* keys;
        std::optional<int> displayId;
        bool lan;
    };
    const Case cases[] = {
        {"DisplayID=\" 7\"", 7, false},
        {"DisplayID=\"101\"", std::nullopt, false},
        {"DisplayID=\"x\"", std::nullopt, false},
        {"IPAddress=\"127.0.0.5\"", std::nullopt, true},
        // Longer than any IPv4 address: refused, never cut or copied past the address field.
        {"IPAddress=\"127.000.000.0005\"", std::nullopt, false},
        {"IPAddress=\"127.0.0.5.................................................\"", std::nullopt, false},
    };
    ScopedModelType model(24);
    for (const Case& c : cases) {
        const ReadResult read = ReadText(
            std::string("[DisplayInfos]\n[DisplayInfo]\nModelType=\"pl-b55\"\n") + c.keys + "\n[/DisplayInfo]\n[/DisplayInfos]\n",
            MakeTestFolder());
        ASSERT_EQ(read.result, S_OK) << c.keys;
        CDisplayDevice* device = read.reader->GetDevice(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetDisplayId(), c.displayId) << c.keys;
        EXPECT_EQ(device->IsLan(), c.lan) << c.keys;
    }
}

TEST(DsiReader, MangledValuesLeaveSettingsUnknown)
{
    ScopedModelType model(24);
    const std::string text = std::string(kHeader2) +
                             "[DisplayInfos]\n[DisplayInfo]\nModelType=\"PL-B55\"\n[PictureAdjustments]\n"
                             "[PictureAdjustment]\nVIDEOINPUT=\"hdmi1\"\n[PictureSetting]\nPictureMode=\"standerd\"\n"
                             "Brightness=\"abc\"\nContrast=\"\"\nTint=\"40\"\nTint=\"41\"\nRedHSV=\"5,-10,0\"\n"
                             "GreenHSV=\"0600-2000050\"\n[/PictureSetting]\n[WhiteBalanceSetting]\n"
                             "ColorTemperature=\"6500\"\nGainR=\"1e300\"\nGainG=\"x\"\nGainB=\"0.2\"\n"
                             "[/WhiteBalanceSetting]\n[/PictureAdjustment]\n[/PictureAdjustments]\n[Other]\n"
                             "[MultiInput]\nMultiInputType=\"1\"\nMultiInputSound=\"960\"\nMultiInputSource1=\"961\"\n"
                             "MultiInputSource2=\"962\"\n[/MultiInput]\n[/Other]\n[/DisplayInfo]\n[/DisplayInfos]\n";
    const ReadResult read = ReadText(text, MakeTestFolder());
    ASSERT_EQ(read.result, S_OK);
    auto* device = dynamic_cast<CPellarDisplayDevice*>(read.reader->GetDevice(0));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetBrightness(), std::nullopt);
    EXPECT_EQ(device->GetContrast(), std::nullopt);
    EXPECT_EQ(device->GetTint(), 41);
    EXPECT_EQ(device->GetRedHue(), std::nullopt);
    EXPECT_EQ(device->GetGreenHue(), std::nullopt);
    EXPECT_EQ(device->GetGreenSaturation(), std::nullopt);
    EXPECT_EQ(device->GetGreenValue(), 50);
    EXPECT_EQ(device->GetGainR(), std::nullopt);
    EXPECT_EQ(device->GetGainG(), std::nullopt);
    EXPECT_EQ(device->GetGainB(), 1);
    const auto multi = device->GetMultiInputInfo();
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->sources.empty());
}

TEST(DsiReader, TruncatedAndMangledGoldenFilesNeverCrash)
{
    const int known[] = {S_OK, E_FAIL, E_ACCESSDENIED, E_UNEXPECTED, E_DSI_WRONG_DEVICE_CLASS, E_DSI_READ_EXCEPTION, -1};
    const std::string folder = MakeTestFolder();
    std::mt19937 random(20261212);
    const std::string noise = "[]/=\"\r\n\t -0123456789aZ\xff\xfe\x80";
    for (const char* file : {"orvel_wall.dsi", "pellar_wall.dsi"}) {
        const std::string golden = ReadBytes(DataPath(file));
        std::vector<std::string> variants;
        for (size_t length = 0; length < golden.size(); length += 13)
            variants.push_back(golden.substr(0, length));
        for (int round = 0; round < 200; ++round) {
            std::string copy = golden;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int edit = 0; edit < edits; ++edit) {
                const size_t at = random() % copy.size();
                switch (random() % 3) {
                case 0:
                    copy[at] = noise[random() % noise.size()];
                    break;
                case 1:
                    copy.erase(at, 1 + random() % 40);
                    break;
                default:
                    copy.insert(at, copy.substr(random() % copy.size(), 1 + random() % 60));
                    break;
                }
                if (copy.empty())
                    copy.push_back('[');
            }
            variants.push_back(copy);
        }
        for (const int modelType : {1, 13, 24}) {
            ScopedModelType model(modelType);
            for (const std::string& variant : variants) {
                const ReadResult read = ReadText(variant, folder);
                EXPECT_NE(std::find(std::begin(known), std::end(known), read.result), std::end(known))
                    << std::hex << read.result;
            }
        }
    }
}

namespace {

// A wall of two displays of model type 24 (127.0.22.1 and .2) as Save all wrote it from the
// simulated displays: both entries whole.
std::string TwoEntryFile()
{
    return ReadBytes(DataPath("pellar_wall_whole.dsi"));
}

// Where the second entry begins.
size_t SecondEntry(const std::string& text)
{
    return text.find("[DisplayInfo]", text.find("[DisplayInfo]") + 1);
}

// The text with the first `from` at or after position at replaced by `to`.
std::string Replaced(std::string text, size_t at, const std::string& from, const std::string& to)
{
    const size_t found = text.find(from, at);
    EXPECT_NE(found, std::string::npos) << from;
    if (found != std::string::npos)
        text.replace(found, from.size(), to);
    return text;
}

// The text with `extra` added to the end of the first value of key at or after position at.
std::string ValueExtended(const std::string& text, size_t at, const std::string& key, const std::string& extra)
{
    const std::string start = "\r\n" + key + "=\"";
    const size_t found = text.find(start, at);
    EXPECT_NE(found, std::string::npos) << key;
    if (found == std::string::npos)
        return text;
    std::string changed = text;
    return changed.insert(text.find('"', found + start.size()), extra);
}

// The devices read, written again: what the reader made of the file.
std::string WrittenAgain(const CDisplayDeviceDeserializer& reader, const std::string& folder)
{
    std::vector<CDisplayDevice*> devices;
    for (int index = 0; index < reader.GetDeviceCount(); ++index)
        devices.push_back(reader.GetDevice(index));
    const std::string path = folder + "/again.dsi";
    EXPECT_EQ(SaveDisplayInformationFile(path, devices), S_OK);
    return ReadBytes(path);
}

std::string Utf16Le(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

}  // namespace

// An entry that did not give its device all it held (a key lost to noise or a line cut short, a
// value that fails its check, a section line lost) marks that entry, and only that entry. Lines
// that are neither section nor value lines, in any encoding, and unknown keys mark nothing. A lost
// closing line never lets an entry take in the next. An entry whose damage leaves unknown which
// display it is for is marked, and the others are read. Lines the format allows (blank, comments,
// "a=", other line ends and encodings) read as before.
TEST(DsiReader, AnEntryThatLostSomethingIsMarkedAndNoOther)
{
    ScopedModelType model(24);
    const std::string folder = MakeTestFolder();
    const std::string clean = TwoEntryFile();
    const size_t second = SecondEntry(clean);
    ASSERT_NE(second, std::string::npos);
    const size_t secondPicture = clean.find("[PictureSetting]", second);
    ASSERT_NE(secondPicture, std::string::npos);
    std::string noisy = clean;
    noisy.replace(secondPicture + 40, 300, Noise(300));
    const std::string withoutBom = clean.substr(3);
    // Earlier versions wrote, for an input not known, an input section naming no input that holds
    // only the tiling.
    std::string unnamedTiling = clean;
    {
        const size_t tiling = clean.find("[Tiling]\r\n", second);
        const size_t tilingEnd = clean.find("[/Tiling]\r\n", tiling);
        const size_t inputEnd = clean.find("[/PictureAdjustment]\r\n", second);
        ASSERT_NE(tilingEnd, std::string::npos);
        ASSERT_NE(inputEnd, std::string::npos);
        unnamedTiling.insert(inputEnd + 22, "[PictureAdjustment]\r\n" + clean.substr(tiling, tilingEnd + 11 - tiling) +
                                                "[/PictureAdjustment]\r\n");
    }

    struct Case {
        const char* name;
        std::string text;
        int result;
        std::vector<bool> marked;  // per device read
    };
    const Case cases[] = {
        {"300 bytes of noise", noisy, S_OK, {false, true}},
        {"a NUL in a value", Replaced(clean, second, "Contrast=\"", std::string("Contrast=\"5\0", 12)), S_OK,
         {false, true}},
        {"a value line cut before its equals sign", Replaced(clean, second, "Brightness=\"", "Bright\r\n=\""), S_OK,
         {false, true}},
        {"a section line cut", Replaced(clean, second, "[/PictureSetting]", "[/PictureSet"), S_OK, {false, true}},
        {"a key that is not UTF-8", Replaced(clean, second, "Tint=\"", "Ti\xC0\xAEnt=\""), S_OK, {false, true}},
        {"a stray byte in the first entry", ValueExtended(clean, 0, "Color", "\x93"), S_OK, {true, false}},
        {"a value cut short", Replaced(clean, second, "MagentaHSV=\"", "MagentaHSV=\"0\"\r\nx=\""), S_OK, {false, true}},
        {"the first entry's closing line lost", Replaced(clean, 0, "[/DisplayInfo]", Noise(14)), S_OK, {true, false}},
        {"an entry's opening line lost", Replaced(clean, second, "[DisplayInfo]", Noise(13)), S_OK, {false, true}},
        {"a note, a Latin-1 comment and an unknown key",
         Replaced(clean, second, "[PictureSetting]\r\n", "note by hand\r\n[PictureSetting]\r\n; B\xFCro\r\nRemark=\"B\xFCro\"\r\n"),
         S_OK, {false, false}},
        {"an input section's input line lost", Replaced(clean, second, "VideoInput=\"HDMI1\"", Noise(18)), S_OK,
         {false, true}},
        {"an input section naming no input that holds only the tiling", unnamedTiling, S_OK, {false, false}},
        {"a Latin-1 comment between entries", Replaced(clean, second, "[DisplayInfo]", "; B\xFCro\r\n[DisplayInfo]"), S_OK,
         {false, false}},
        // Which display the entry is for is no longer known: it is marked, and the other is read.
        {"a damaged identity line", Replaced(clean, second, "IPAddress=\"", std::string("IP\xFF\xFE\0Address=\"", 14)),
         S_OK, {false, true}},
        {"a damaged opening line between entries", Replaced(clean, second, "[DisplayInfo]", "[Disp\x80\x81Info]"),
         S_OK, {false, true}},
        // The texts a display gave are written as they came, in whatever bytes it used.
        {"a display name that is not UTF-8",
         Replaced(clean, second, "\r\nModelName=", "\r\nDisplayName=\"Caf\xE9\xC3\"\r\nModelName="), S_OK, {false, false}},
        // As before: a file that ends inside an entry is not read.
        {"the second entry cut in half", clean.substr(0, secondPicture + 40), E_FAIL, {false, false}},
        {"the clean file", clean, S_OK, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult read = ReadText(c.text, folder);
        EXPECT_EQ(read.result, c.result) << std::hex << read.result;
        ASSERT_EQ(read.reader->GetDeviceCount(), static_cast<int>(c.marked.size()));
        for (size_t index = 0; index < c.marked.size(); ++index)
            EXPECT_EQ(read.reader->IsIncomplete(static_cast<int>(index)), c.marked[index]) << index;
        EXPECT_FALSE(read.reader->IsIncomplete(static_cast<int>(c.marked.size())));
    }

    // What the format allows inside an entry reads as the clean file reads.
    const ReadResult reference = ReadText(clean, folder);
    ASSERT_EQ(reference.result, S_OK);
    const std::string expected = WrittenAgain(*reference.reader, folder);
    std::string unusual = Replaced(clean, second, "[PictureSetting]", "\r\n   \r\n; a comment\r\n# another\r\n\t[PictureSetting]  ");
    unusual = Replaced(unusual, second, "\r\nContrast=\"", "\r\nx=\r\n=\r\n  Contrast = \"");
    unusual = Replaced(unusual, second, "\r\nColor=\"", "\r\nNote=\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA\"\r\nColor=");
    std::string lineFeeds;
    for (const char c : withoutBom)
        if (c != '\r')
            lineFeeds.push_back(c);
    struct Allowed {
        const char* name;
        std::string text;
    };
    const Allowed allowed[] = {
        {"blank lines, comments, blanks around, a= and =, UTF-8 text, a value without its opening quote", unusual},
        {"line feeds alone and no byte-order mark", lineFeeds},
        {"UTF-16LE", Utf16Le(withoutBom)},
    };
    for (const Allowed& a : allowed) {
        SCOPED_TRACE(a.name);
        const ReadResult read = ReadText(a.text, folder);
        ASSERT_EQ(read.result, S_OK);
        ASSERT_EQ(read.reader->GetDeviceCount(), 2);
        EXPECT_FALSE(read.reader->IsIncomplete(0));
        EXPECT_FALSE(read.reader->IsIncomplete(1));
        EXPECT_EQ(WrittenAgain(*read.reader, folder), expected);
    }
}

namespace {

// Where the entry of the given index begins (npos past the last).
size_t EntryAt(const std::string& text, size_t index)
{
    size_t at = text.find("[DisplayInfo]");
    for (size_t i = 0; i < index && at != std::string::npos; ++i)
        at = text.find("[DisplayInfo]", at + 1);
    return at;
}

// The text with the first line at or after position at that starts with `start` taken out.
std::string LineRemoved(const std::string& text, size_t at, const std::string& start)
{
    const size_t line = text.find("\r\n" + start, at);
    EXPECT_NE(line, std::string::npos) << start;
    if (line == std::string::npos)
        return text;
    return std::string(text).erase(line, text.find("\r\n", line + 2) - line);
}

// The text with the first section `name` at or after position at taken out, its lines included.
std::string SectionRemoved(const std::string& text, size_t at, const std::string& name)
{
    const size_t open = text.find("[" + name + "]\r\n", at);
    const size_t close = text.find("[/" + name + "]\r\n", open);
    EXPECT_NE(close, std::string::npos) << name;
    if (close == std::string::npos)
        return text;
    return std::string(text).erase(open, close + name.size() + 5 - open);
}

// One device read, written again alone: what a Load all sends it comes from this.
std::string DeviceWrittenAgain(const CDisplayDeviceDeserializer& reader, int index, const std::string& folder)
{
    const std::string path = folder + "/device.dsi";
    EXPECT_EQ(SaveDisplayInformationFile(path, {reader.GetDevice(index)}), S_OK);
    return ReadBytes(path);
}

}  // namespace

// The first generation's entries are judged as the second's: a display is marked when its entry
// lacks a key or section that the writer writes for it, or holds a value that fails its check,
// and no other; lines the format ignores and unknown keys mark nothing. Walls of three model-type
// 1 displays as a save wrote them: every input (the tiling only under the input shown), and the
// current input (Save all and the exit save of the current inputs write the same). Each damage
// alone, in the first, the middle and the last entry; every display not marked gets what the
// clean file gives it.
TEST(DsiReader, AFirstGenerationEntryThatLostSomethingIsMarkedAndNoOther)
{
    ScopedModelType model(1);
    const std::string folder = MakeTestFolder();
    struct Damage {
        const char* name;
        std::function<std::string(const std::string&, size_t)> apply;
        bool marks;
        // A section whose loss cannot show: the entry reads as the clean one without it.
        const char* unseen = nullptr;
    };
    const Damage damages[] = {
        // Cut short: the value no longer passes its check.
        {"a cut zoom mode", [](const std::string& t, size_t at) { return Replaced(t, at, "ZoomMode=\"FULL\"", "ZoomMode=\"FU"); },
         true},
        {"a cut colour temperature",
         [](const std::string& t, size_t at) { return Replaced(t, at, "ColorTemperature=\"9300\"", "ColorTemperature=\"93"); },
         true},
        {"a cut frame compensation",
         [](const std::string& t, size_t at) { return Replaced(t, at, "Frame Comp=\"OFF\"", "Frame Comp=\"O"); }, true},
        // A key line lost.
        {"no contrast line", [](const std::string& t, size_t at) { return LineRemoved(t, at, "Contrast="); }, true},
        {"no remote-control line", [](const std::string& t, size_t at) { return LineRemoved(t, at, "RemoteControl="); },
         true},
        {"no tiling columns line", [](const std::string& t, size_t at) { return LineRemoved(t, at, "H Displays="); }, true},
        {"no tiling enable line", [](const std::string& t, size_t at) { return LineRemoved(t, at, "Enable="); }, true},
        // A section lost.
        // An entry without its one tiling section is one the writer writes whole: the display's
        // tiling was read, but filed under no input (as a bulk read leaves it).
        {"no tiling section", [](const std::string& t, size_t at) { return SectionRemoved(t, at, "Tiling"); }, false,
         "Tiling"},
        {"no picture-mode section", [](const std::string& t, size_t at) { return SectionRemoved(t, at, "PictureSetting"); },
         true},
        {"no white-balance section",
         [](const std::string& t, size_t at) { return SectionRemoved(t, at, "WhiteBalanceSetting"); }, true},
        {"no sound section", [](const std::string& t, size_t at) { return SectionRemoved(t, at, "SoundSetting"); }, true},
        // A value that fails its check.
        {"a brightness out of range",
         [](const std::string& t, size_t at) { return Replaced(t, at, "\r\nBrightness=\"", "\r\nBrightness=\"1"); }, true},
        {"an unknown initial input",
         [](const std::string& t, size_t at) { return Replaced(t, at, "InitialInput=\"HDMI\"", "InitialInput=\"HDMX\""); },
         true},
        {"a tiling enable not known",
         [](const std::string& t, size_t at) { return Replaced(t, at, "Enable=\"Disable\"", "Enable=\"Maybe\""); }, true},
        {"a picture mode not known",
         [](const std::string& t, size_t at) { return Replaced(t, at, "PictureMode=\"CINEMA\"", "PictureMode=\"CINE\""); },
         true},
        // Lines the format ignores, and a key it does not know.
        {"a plain note line",
         [](const std::string& t, size_t at) { return Replaced(t, at, "[PictureSetting]\r\n", "note by hand\r\n[PictureSetting]\r\n"); },
         false},
        {"a Latin-1 comment",
         [](const std::string& t, size_t at) { return Replaced(t, at, "[SoundSetting]\r\n", "[SoundSetting]\r\n; B\xFCro\r\n"); },
         false},
        {"a UTF-8 comment",
         [](const std::string& t, size_t at) { return Replaced(t, at, "[Tiling]\r\n", "[Tiling]\r\n# B\xC3\xBCro\r\n"); },
         false},
        {"an unknown key",
         [](const std::string& t, size_t at) {
             return Replaced(t, at, "[PictureSetting]\r\n", "[PictureSetting]\r\nRemark=\"B\xFCro\"\r\n");
         },
         false},
        {"an input section naming no input that holds only the tiling",
         [](const std::string& t, size_t at) {
             const size_t tiling = t.find("[Tiling]\r\n", at);
             const size_t end = t.find("[/Tiling]\r\n", tiling) + 11;
             return Replaced(t, at, "[/PictureAdjustment]\r\n",
                             "[/PictureAdjustment]\r\n[PictureAdjustment]\r\n" + t.substr(tiling, end - tiling) +
                                 "[/PictureAdjustment]\r\n");
         },
         false},
    };
    for (const char* file : {"orvel_wall_every.dsi", "orvel_wall_whole.dsi"}) {
        SCOPED_TRACE(file);
        const std::string clean = ReadBytes(DataPath(file));
        const ReadResult reference = ReadText(clean, folder);
        ASSERT_EQ(reference.result, S_OK);
        ASSERT_EQ(reference.reader->GetDeviceCount(), 3);
        std::vector<std::string> expected;
        for (int index = 0; index < 3; ++index) {
            EXPECT_FALSE(reference.reader->IsIncomplete(index)) << index;
            expected.push_back(DeviceWrittenAgain(*reference.reader, index, folder));
        }
        // The whole file gives each device its entry's values, as the writer writes them.
        EXPECT_EQ(WithoutSkippedIdentity(WrittenAgain(*reference.reader, folder)), WithoutSkippedIdentity(clean));
        for (const Damage& damage : damages) {
            for (size_t entry = 0; entry < 3; ++entry) {
                SCOPED_TRACE(std::string(damage.name) + " in entry " + std::to_string(entry + 1));
                const std::string text = damage.apply(clean, EntryAt(clean, entry));
                ASSERT_NE(text, clean);
                const ReadResult read = ReadText(text, folder);
                EXPECT_EQ(read.result, S_OK) << std::hex << read.result;
                ASSERT_EQ(read.reader->GetDeviceCount(), 3);
                for (int index = 0; index < 3; ++index) {
                    const bool marked = damage.marks && static_cast<size_t>(index) == entry;
                    EXPECT_EQ(read.reader->IsIncomplete(index), marked) << index;
                    const bool damaged = static_cast<size_t>(index) == entry && damage.unseen != nullptr;
                    if (!marked) {
                        const std::string& whole = expected[static_cast<size_t>(index)];
                        EXPECT_EQ(DeviceWrittenAgain(*read.reader, index, folder),
                                  damaged ? SectionRemoved(whole, 0, damage.unseen) : whole)
                            << index;
                    }
                }
            }
        }
    }
}

namespace {

// A wall file and the model type it was saved on: how many entries it holds, and whether the
// damage table damages every line of a key at once or each key's first line at each place.
struct WallFile {
    const char* name;
    int modelType;
    std::string text;
    size_t entries = 3;
    bool everyLine = false;
};

// The second-generation wall of two (model type 24) with the second entry again for a third display
// at 127.0.22.3; the first-generation walls of three (model type 1) as they were saved.
std::vector<WallFile> WallsOfThree()
{
    const std::string two = TwoEntryFile();
    const size_t second = SecondEntry(two);
    const size_t end = two.find("[/DisplayInfos]");
    const std::string third = Replaced(two.substr(second, end - second), 0, "127.0.22.2", "127.0.22.3");
    return {{"model type 24", 24, two.substr(0, end) + third + two.substr(end)},
            {"model type 1, every input", 1, ReadBytes(DataPath("orvel_wall_every.dsi"))},
            {"model type 1, current input", 1, ReadBytes(DataPath("orvel_wall_whole.dsi"))}};
}

// The key sets of the model types, each as the writer writes a display of that type: what a
// whole read of the simulated display gave (the file kept in tests/data/bulkread), read and
// written again, after a change where such a read leaves a key of the type unwritten or writes a
// key more than once. Model type 4 and 29 (the VELTRUNK output), 1 (the first generation), 24 with
// the backup inputs of one input-change mode alone, 22 with a multi-input mode and the YUV/RGB
// selection of its input, 25 (the PC input mode).
struct GeneratedWall {
    const char* name;
    int modelType;
    std::function<void(CPellarDisplayDevice&)> change;
    // Keys of the set that the wall holds, each on one line: damaged, only its name tells the
    // reader it belongs to the entry.
    std::vector<std::string> holds;
};

const std::vector<GeneratedWall>& GeneratedWalls()
{
    static const std::vector<GeneratedWall> walls = {
        {"model type 4, one display", 4, nullptr, {"VeltrunkOutSelect"}},
        {"model type 29, one display", 29, nullptr, {"VeltrunkOutSelect"}},
        {"model type 1, one display", 1, nullptr, {}},
        {"model type 24, one display with one backup-input mode", 24,
         [](CPellarDisplayDevice& device) {
             // A key written in one section alone is known to the reader only by its name.
             device.ClearBackupInputSettings();
             device.SetInputChangeMode(1);
             device.SetChangingMode(1);
             device.SetPrimaryBackupInput(5);
             device.SetSecondaryBackupInput(1);
             device.SetAutoSwitchBackMode(0);
         },
         {"SecondaryBackupInput"}},
        {"model type 22, one display with multi input", 22,
         [](CPellarDisplayDevice& device) {
             device.SetYUVRGBinSelect(1);
             device.SetMultiInputInfo(MultiInputInfo{1, {920, 921, 922, 924}, 921});
         },
         {"YUVRGBinSelect", "MultiInputType"}},
        {"model type 25, one display", 25, nullptr, {"PcInputMode"}},
    };
    return walls;
}

WallFile Generated(const GeneratedWall& wall)
{
    ScopedModelType model(wall.modelType);
    const std::string folder = MakeTestFolder();
    const std::string kept = std::string(QUILVANE_TEST_DATA) + "/bulkread/type" + std::to_string(wall.modelType) + ".dsi";
    // The read was over the LAN: the entry tells its display by that address.
    const std::string text = Replaced(ReadBytes(kept), 0, "\r\nAccumulatedTime=",
                                      "\r\nIPAddress=\"127.0.64." + std::to_string(wall.modelType) +
                                          "\"\r\nPortNumber=\"7142\"\r\nAccumulatedTime=");
    const ReadResult read = ReadText(text, folder);
    EXPECT_EQ(read.result, S_OK) << kept;
    EXPECT_EQ(read.reader->GetDeviceCount(), 1) << kept;
    if (read.result != S_OK || read.reader->GetDeviceCount() != 1)
        return {wall.name, wall.modelType, {}, 1, true};
    CDisplayDevice* device = read.reader->GetDevice(0);
    if (wall.change)
        wall.change(dynamic_cast<CPellarDisplayDevice&>(*device));
    const std::string path = folder + "/generated.dsi";
    EXPECT_EQ(SaveDisplayInformationFile(path, {device}, nullptr, true), S_OK);
    const std::string written = ReadBytes(path);
    for (const std::string& key : wall.holds) {
        const std::string line = "\r\n" + key + "=";
        const size_t at = written.find(line);
        EXPECT_TRUE(at != std::string::npos && written.find(line, at + 1) == std::string::npos) << wall.name << ": " << key;
    }
    return {wall.name, wall.modelType, written, 1, true};
}

// The walls of the damage table: the walls of three, then the generated walls.
WallFile WallOfTable(size_t index)
{
    if (index < 3)
        return WallsOfThree()[index];
    return Generated(GeneratedWalls()[index - 3]);
}

// One line of a file: where it begins and ends (without its line end), and the sections open
// around it within its entry, by name, outermost first.
struct FileLine {
    size_t begin = 0;
    size_t end = 0;
    std::string key;  // a value line's key, else empty
    std::string value;
    std::vector<std::string> sections;
};

// The lines of entry index, from its opening to its closing line.
std::vector<FileLine> EntryLines(const std::string& text, size_t index)
{
    std::vector<FileLine> lines;
    size_t at = EntryAt(text, index);
    std::vector<std::string> open;
    while (at < text.size()) {
        FileLine line;
        line.begin = at;
        line.end = std::min(text.find("\r\n", at), text.size());
        at = line.end + 2;
        std::string token;
        const int kind = CSerializer::ParseLine(text.substr(line.begin, line.end - line.begin), token, line.key, line.value);
        if (kind != 2)
            line.key.clear();
        line.sections = open;
        lines.push_back(line);
        if (kind == 1 && token.front() == '/') {
            open.pop_back();
            if (open.empty())
                break;
        } else if (kind == 1) {
            open.push_back(token);
        }
    }
    return lines;
}

// The first value line of each key at each place (the sections around it, by name).
std::vector<FileLine> FirstLineOfEachKey(const std::vector<FileLine>& lines)
{
    std::vector<FileLine> first;
    std::set<std::vector<std::string>> seen;
    for (const FileLine& line : lines) {
        std::vector<std::string> place = line.sections;
        place.push_back(line.key);
        if (!line.key.empty() && seen.insert(place).second)
            first.push_back(line);
    }
    return first;
}

std::string LineText(const std::string& text, const FileLine& line)
{
    return text.substr(line.begin, line.end - line.begin);
}

std::string LineReplacedBy(const std::string& text, const FileLine& line, const std::string& by)
{
    return std::string(text).replace(line.begin, line.end - line.begin, by);
}

std::string LineErased(const std::string& text, const FileLine& line)
{
    return std::string(text).erase(line.begin, line.end + 2 - line.begin);
}

std::string InsertedBefore(const std::string& text, size_t at, const std::string& lines)
{
    return std::string(text).insert(at, lines);
}

// The keys of an entry's own lines that the reader does not take (the display keeps its own), or
// that loading sends no display (its name in the program).
bool IsUnsentKey(const std::string& key)
{
    static const char* const kKeys[] = {"DisplayName",        "ModelName",       "Version",    "SerialCode",
                                        "Horizontal_Frequency", "Vertical_Frequency", "AccumulatedTime", "PortNumber",
                                        "ComPortNumber"};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* name) { return key == name; });
}

bool IsIdentityLine(const FileLine& line)
{
    return !line.key.empty() && line.sections.size() == 1;
}

// What a device read gives a display, written as the writer writes it: its entry without the lines
// that loading sends no display.
std::string SentOf(CDisplayDevice* device)
{
    std::vector<UnfilledKey> unfilled;
    std::vector<std::string> names;
    std::istringstream in(WriteEntryText(device, unfilled, names));
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = line.substr(0, line.find('='));
        if (line.find('=') == std::string::npos || !IsUnsentKey(key))
            out += line + "\n";
    }
    return out;
}

// What the reader made of a file: for each display address, what its entries give it, and which
// displays are named (an entry for them was marked); entries that tell no display are counted.
struct Outcome {
    int result = 0;
    std::map<std::string, std::vector<std::string>> sent;
    std::set<std::string> named;
    int unplaced = 0;
};

Outcome OutcomeOf(const std::string& text, const std::string& folder)
{
    const ReadResult read = ReadText(text, folder);
    Outcome outcome;
    outcome.result = read.result;
    for (int index = 0; index < read.reader->GetDeviceCount(); ++index) {
        CDisplayDevice* device = read.reader->GetDevice(index);
        const std::string address = device->GetIpAddressText();
        if (read.reader->IsUnplaced(index)) {
            EXPECT_TRUE(read.reader->IsIncomplete(index));
            ++outcome.unplaced;
        } else if (read.reader->IsIncomplete(index)) {
            outcome.named.insert(address);
        } else {
            outcome.sent[address].push_back(SentOf(device));
        }
    }
    return outcome;
}

// One row of a generated table: the damaged text, the displays it names, and whether it leaves
// one entry that tells no display.
struct Row {
    std::string name;
    std::string text;
    std::set<std::string> named;
    int unplaced = 0;
    // Tiling values the row gives every tiling section of one display's entry, which that display
    // then gets in place of the clean file's.
    std::string tilingAddress = {};
    std::map<std::string, std::string> tiling = {};
};

// What a display gets, with the values given to every tiling section.
std::string WithTiling(const std::string& sent, const std::map<std::string, std::string>& values)
{
    std::istringstream in(sent);
    std::string out;
    std::string line;
    bool tiling = false;
    while (std::getline(in, line)) {
        const bool lineEnd = !line.empty() && line.back() == '\r';
        const std::string bare = lineEnd ? line.substr(0, line.size() - 1) : line;
        tiling = bare == "[Tiling]" || (tiling && bare != "[/Tiling]");
        const auto value = values.find(bare.substr(0, bare.find('=')));
        if (tiling && value != values.end())
            line = value->first + "=\"" + value->second + "\"" + (lineEnd ? "\r" : "");
        out += line + "\n";
    }
    return out;
}

// Checks a row against the clean file's outcome: exactly the displays expected are named, and
// every other display gets what the clean file gives it.
void ExpectRow(const Row& row, const Outcome& clean, const std::string& folder)
{
    SCOPED_TRACE(row.name);
    const Outcome outcome = OutcomeOf(row.text, folder);
    EXPECT_EQ(outcome.result, S_OK) << std::hex << outcome.result;
    EXPECT_EQ(outcome.named, row.named);
    EXPECT_EQ(outcome.unplaced, row.unplaced);
    for (const auto& [address, sent] : clean.sent) {
        if (row.named.count(address) != 0 || (row.unplaced != 0 && outcome.sent.count(address) == 0))
            continue;
        std::vector<std::string> expected = sent;
        if (address == row.tilingAddress) {
            for (std::string& entry : expected)
                entry = WithTiling(entry, row.tiling);
        }
        const auto got = outcome.sent.find(address);
        EXPECT_NE(got, outcome.sent.end()) << address;
        if (got != outcome.sent.end()) {
            EXPECT_EQ(got->second, expected) << address;
        }
    }
}

std::string AddressOf(const std::string& text, size_t entry)
{
    for (const FileLine& line : EntryLines(text, entry)) {
        if (line.key == "IPAddress")
            return line.value;
    }
    return {};
}

// The text with the values given to every tiling section of the entry whose lines these are.
std::string TilingSet(const std::string& text, const std::vector<FileLine>& lines,
                      const std::map<std::string, std::string>& values)
{
    std::string changed = text;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const auto value = values.find(line->key);
        if (!line->sections.empty() && line->sections.back() == "Tiling" && value != values.end())
            changed = LineReplacedBy(changed, *line, line->key + "=\"" + value->second + "\"");
    }
    return changed;
}

// The edges of the tiling's ranges on the current model type, each with whether the entry stays
// whole: the largest value the display's tiling command carries, and one past it. The first
// generation's H and V go together into one number, (V - 1) * columns + H with each of them at
// most the model's columns and the number at most 255, and its position is 0-255; the second
// generation's H and V are 0-99, its position and bezels 0-999.
std::vector<std::pair<std::map<std::string, std::string>, bool>> TilingEdges()
{
    if (IsFirstGenerationModel()) {
        const int columns = TilingMatrixLimit().maxHorizontal;
        const int rows = std::min(columns, (255 - columns) / columns + 1);
        const auto pair = [](int h, int v) {
            return std::map<std::string, std::string>{{"H Displays", std::to_string(h)}, {"V Displays", std::to_string(v)}};
        };
        return {{pair(columns, rows), true},
                {pair(columns + 1, 1), false},
                {pair(columns, rows + 1), false},
                {{{"Position", "255"}}, true},
                {{{"Position", "256"}}, false}};
    }
    std::vector<std::pair<std::map<std::string, std::string>, bool>> edges;
    for (const auto& [key, largest] : {std::pair{"H Displays", 99}, std::pair{"V Displays", 99}, std::pair{"Position", 999},
                                       std::pair{"BezelHAdjustment", 999}, std::pair{"BezelVAdjustment", 999}}) {
        edges.push_back({{{key, std::to_string(largest)}}, true});
        edges.push_back({{{key, std::to_string(largest + 1)}}, false});
    }
    return edges;
}

// The line's value replaced by a text no key takes.
std::string ValueTextDamaged(const std::string& text, const FileLine& line)
{
    return LineReplacedBy(text, line, line.key + "=\"x1\"");
}

// The damages of one value line, as the issue of a hand-edited or cut file brings them.
std::vector<std::pair<std::string, std::string>> ValueDamages(const std::string& text, const FileLine& line)
{
    const std::string key = line.key;
    std::vector<std::pair<std::string, std::string>> damages = {
        {"removed", LineErased(text, line)},
        {"cut", LineReplacedBy(text, line, key + "=\"" + line.value.substr(0, line.value.size() / 2))},
        {"text", ValueTextDamaged(text, line)},
        {"out of range", LineReplacedBy(text, line, key + "=\"99999\"")},
    };
    if (!line.value.empty())
        damages.emplace_back("empty", LineReplacedBy(text, line, key + "=\"\""));
    return damages;
}

// The changes of one value line that the reader takes as the line itself.
std::vector<std::pair<std::string, std::string>> ValueAlikes(const std::string& text, const FileLine& line)
{
    std::vector<std::pair<std::string, std::string>> alikes = {
        {"given twice", InsertedBefore(text, line.begin, LineText(text, line) + "\r\n")},
    };
    const std::string& value = line.value;
    // A colour temperature is a name ("6500"), not a number: "06500" names none.
    const bool number = line.key != "ColorTemperature" && !value.empty() && value.size() < 12 &&
                        std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    if (number) {
        const std::string zeros = value.front() == '-' ? "-0" + value.substr(1) : "0" + value;
        alikes.emplace_back("leading zeros", LineReplacedBy(text, line, line.key + "=\"" + zeros + "\""));
        alikes.emplace_back("leading blanks", LineReplacedBy(text, line, line.key + "=\"  " + value + "\""));
    }
    std::string other = value;
    for (char& c : other)
        c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    if (other != value)
        alikes.emplace_back("letter case", LineReplacedBy(text, line, line.key + "=\"" + other + "\""));
    return alikes;
}

}  // namespace

// The damage table, generated over every key the writer wrote in whole walls of three (the second
// generation, model type 24; the first generation, model type 1, every input and current input):
// each key's line removed, its value cut (the line lost its closing quote), replaced by text, by an
// empty value and by an out-of-range number; each of an entry's own lines placed at each section
// level of the entry and between entries; noise over each of an entry's first three lines; each in
// the first, the middle and the last entry. The damaged entry's display is named and no other;
// every other display gets what the clean file gives it. An entry left without its address tells
// no display: it is counted, and every display that is named or not is as above. The lines of an
// entry that loading sends no display (the display keeps its own identity) name nobody, unless cut.
// The healthy side, generated over the same lines: a line given twice, a number with leading zeros
// or blanks, a text in the other letter case; and a note line, a comment and an unknown section of
// unknown keys at each section level and between entries: nobody is named.
// The tiling's ranges at their edges, in every tiling section of an entry: the largest value the
// display's tiling command carries is taken as it is, one past it names the display.
// The generated walls of one display of each key set, as the writer writes them: a value the
// reader cannot take on every line of a key at once, for every key but the entry's own lines.
// The rows of one wall, one entry and one part of the table: one damage of every value line, the
// misplaced own lines with the noise, or the healthy side. Each part is a test of its own, so that a slow tree
// (ThreadSanitizer, AddressSanitizer on a busy machine) runs them side by side within a test's time.
enum class DamagePart { Removed, Cut, Text, OutOfRange, Empty, OwnLinesAndNoise, Healthy };

// The damage of a value line that a part holds, as ValueDamages names it; none for the other parts.
const char* ValueDamageOf(DamagePart part)
{
    switch (part) {
    case DamagePart::Removed: return "removed";
    case DamagePart::Cut: return "cut";
    case DamagePart::Text: return "text";
    case DamagePart::OutOfRange: return "out of range";
    case DamagePart::Empty: return "empty";
    default: return "";
    }
}

struct DamageSlice {
    size_t wall;
    size_t entry;
    DamagePart part;
};

void PrintTo(const DamageSlice& slice, std::ostream* out)
{
    *out << "wall " << slice.wall << " entry " << slice.entry + 1 << " part " << static_cast<int>(slice.part);
}

class GeneratedDamage : public testing::TestWithParam<DamageSlice> {};

TEST_P(GeneratedDamage, NamesExactlyTheDisplayWhoseEntryLostSomething)
{
    const DamageSlice slice = GetParam();
    const WallFile wall = WallOfTable(slice.wall);
    SCOPED_TRACE(wall.name);
    ScopedModelType model(wall.modelType);
    const std::string folder = MakeTestFolder();
    const std::string& clean = wall.text;
    const Outcome reference = OutcomeOf(clean, folder);
    ASSERT_EQ(reference.result, S_OK);
    ASSERT_TRUE(reference.named.empty());
    ASSERT_EQ(reference.sent.size(), wall.entries);
    size_t faulty = 0;
    size_t healthy = 0;
    {
        const size_t entry = slice.entry;
        const std::string address = AddressOf(clean, entry);
        ASSERT_FALSE(address.empty());
        const std::vector<FileLine> lines = EntryLines(clean, entry);
        const std::string where = " in entry " + std::to_string(entry + 1);
        std::vector<Row> rows;
        // Every key the writer wrote, at every place it stands.
        const std::vector<FileLine> keys = FirstLineOfEachKey(lines);
        for (const FileLine& line : wall.everyLine ? std::vector<FileLine>{} : keys) {
            const bool address = line.key == "IPAddress";
            for (const auto& [damage, text] : ValueDamages(clean, line)) {
                if (damage != ValueDamageOf(slice.part))
                    continue;
                Row row{line.key + " " + damage + where, text, {}, 0};
                if (address)
                    row.unplaced = 1;
                else if (!IsUnsentKey(line.key) || damage == "cut")
                    row.named = {AddressOf(clean, entry)};
                rows.push_back(row);
            }
        }
        // Every line of each key at once, wherever it stands: a key whose lines all lost their
        // value is one the reader knows by its name alone. The entry's own lines, the same on
        // every model type, are damaged in the walls of three, beside entries that keep theirs.
        std::map<std::string, std::vector<FileLine>> linesOfKey;
        for (const FileLine& line : wall.everyLine ? lines : std::vector<FileLine>{}) {
            if (!line.key.empty() && !IsIdentityLine(line))
                linesOfKey[line.key].push_back(line);
        }
        for (const auto& [key, keyLines] : linesOfKey) {
            std::string text = clean;
            for (auto line = keyLines.rbegin(); line != keyLines.rend(); ++line)
                text = ValueTextDamaged(text, *line);
            rows.push_back(Row{key + " text on its " + std::to_string(keyLines.size()) + " lines" + where, text, {address}, 0});
        }
        for (const auto& [values, whole] : slice.part == DamagePart::OutOfRange ? TilingEdges() : decltype(TilingEdges()){}) {
            std::string name = "tiling";
            for (const auto& [key, value] : values)
                name += " " + key + "=" + value;
            Row row{name + where, TilingSet(clean, lines, values), {}, 0};
            if (whole) {
                row.tilingAddress = address;
                row.tiling = values;
            } else {
                row.named = {address};
            }
            rows.push_back(row);
        }
        // Each of the entry's own lines placed at each section level of the entry: after its first
        // section, and as the first line inside a section at each depth.
        std::vector<size_t> levels;
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t depth = lines[i].sections.size();
            if (depth == 1 && LineText(clean, lines[i]).rfind("[/", 0) == 0 && levels.empty())
                levels.push_back(lines[i].end + 2);
            if (lines[i].key.empty() && i + 1 < lines.size() && lines[i + 1].sections.size() == depth + 1 &&
                LineText(clean, lines[i]).rfind("[/", 0) != 0 && levels.size() <= depth)
                levels.push_back(lines[i].end + 2);
        }
        ASSERT_GE(levels.size(), 4u);
        for (const FileLine& line : lines) {
            if (!IsIdentityLine(line) || slice.part != DamagePart::OwnLinesAndNoise)
                continue;
            for (size_t level = 0; level < levels.size(); ++level) {
                rows.push_back(Row{line.key + " at section level " + std::to_string(level + 1) + where,
                                   InsertedBefore(clean, levels[level], LineText(clean, line) + "\r\n"),
                                   {address},
                                   0});
            }
            // Between entries an own line stands in no entry: alone, it names the display it
            // tells, and nothing else.
            rows.push_back(Row{line.key + " between entries" + where,
                               InsertedBefore(clean, lines.front().begin, LineText(clean, line) + "\r\n"),
                               line.key == "IPAddress" ? std::set<std::string>{address} : std::set<std::string>{},
                               0});
        }
        // Noise over each of the entry's first three lines.
        for (size_t i = 0; i < (slice.part == DamagePart::OwnLinesAndNoise ? 3u : 0u); ++i) {
            rows.push_back(Row{"noise over line " + std::to_string(i + 1) + where,
                               LineReplacedBy(clean, lines[i], Noise(lines[i].end - lines[i].begin)),
                               IsUnsentKey(lines[i].key) ? std::set<std::string>{} : std::set<std::string>{address},
                               0});
        }
        // The healthy side.
        for (const FileLine& line : slice.part == DamagePart::Healthy ? keys : std::vector<FileLine>{}) {
            for (const auto& [alike, text] : ValueAlikes(clean, line))
                rows.push_back(Row{line.key + " " + alike + where, text, {}, 0});
        }
        std::vector<size_t> places = levels;
        places.push_back(lines.front().begin);
        if (slice.part != DamagePart::Healthy)
            places.clear();
        for (size_t place = 0; place < places.size(); ++place) {
            const std::string at = place + 1 < places.size() ? " at section level " + std::to_string(place + 1) : " between entries";
            rows.push_back(Row{"a note line" + at + where, InsertedBefore(clean, places[place], "note by hand\r\n"), {}, 0});
            rows.push_back(Row{"a Latin-1 comment" + at + where, InsertedBefore(clean, places[place], "; B\xFCro\r\n"), {}, 0});
            rows.push_back(Row{"an unknown section of unknown keys" + at + where,
                               InsertedBefore(clean, places[place], "[Gadget]\r\nRemark=\"1\"\r\n[Inner]\r\nx=\"2\"\r\n[/Inner]\r\n[/Gadget]\r\n"),
                               {},
                               0});
        }
        for (const Row& row : rows) {
            ASSERT_NE(row.text, clean) << row.name;
            ExpectRow(row, reference, folder);
            (row.named.empty() && row.unplaced == 0 ? healthy : faulty) += 1;
        }
    }
    std::printf("%s: %zu faulty rows, %zu healthy rows\n", wall.name, faulty, healthy);
}

std::vector<DamageSlice> DamageSlices()
{
    std::vector<DamageSlice> slices;
    for (size_t wall = 0; wall < 3; ++wall) {
        for (size_t entry = 0; entry < 3; ++entry) {
            for (const DamagePart part : {DamagePart::Removed, DamagePart::Cut, DamagePart::Text, DamagePart::OutOfRange,
                                          DamagePart::Empty, DamagePart::OwnLinesAndNoise, DamagePart::Healthy})
                slices.push_back({wall, entry, part});
        }
    }
    // The generated walls of one display: a value the reader cannot take, on each of their lines,
    // the damage whose entry is named only when the reader knows the key.
    for (size_t wall = 0; wall < GeneratedWalls().size(); ++wall)
        slices.push_back({3 + wall, 0, DamagePart::Text});
    return slices;
}

std::string DamageSliceName(const testing::TestParamInfo<DamageSlice>& info)
{
    static const char* const kParts[] = {"Removed", "Cut", "Text", "OutOfRange", "Empty", "OwnLinesAndNoise", "Healthy"};
    return "Wall" + std::to_string(info.param.wall) + "Entry" + std::to_string(info.param.entry + 1) +
           kParts[static_cast<int>(info.param.part)];
}

INSTANTIATE_TEST_SUITE_P(Walls, GeneratedDamage, testing::ValuesIn(DamageSlices()), DamageSliceName);

// Load all's reader on a wall of 64 model-type 24 displays, each entry as Save all wrote it: CPU
// time of one read, the median of 15 reads (run by hand on a Release build).
TEST(DsiReader, DISABLED_MeasureReadingSixtyFourEntries)
{
    ScopedModelType model(24);
    const std::string clean = TwoEntryFile();
    const size_t first = clean.find("[DisplayInfo]");
    const size_t second = SecondEntry(clean);
    const size_t end = clean.find("[/DisplayInfos]");
    const std::string entry = clean.substr(second, end - second);
    std::string text = clean.substr(0, first);
    for (int index = 1; index <= 64; ++index)
        text += Replaced(entry, 0, "IPAddress=\"127.0.22.2\"", "IPAddress=\"127.0.22." + std::to_string(index) + "\"");
    text += clean.substr(end);
    const std::string folder = MakeTestFolder();
    const std::string path = folder + "/wall64.dsi";
    WriteBytes(path, text);
    std::vector<double> milliseconds;
    for (int round = 0; round < 15; ++round) {
        CDisplayDeviceDeserializerPellar reader;
        timespec start{};
        timespec stop{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        ASSERT_EQ(reader.Open(path, true), S_OK);
        ASSERT_EQ(reader.Read(), S_OK);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &stop);
        ASSERT_EQ(reader.GetDeviceCount(), 64);
        for (int index = 0; index < 64; ++index)
            ASSERT_FALSE(reader.IsIncomplete(index)) << index;
        milliseconds.push_back(static_cast<double>(stop.tv_sec - start.tv_sec) * 1e3 +
                               static_cast<double>(stop.tv_nsec - start.tv_nsec) / 1e6);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("64 entries, %zu bytes: median %.1f ms CPU, fastest %.1f ms, slowest %.1f ms\n", text.size(),
                milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back());
}
