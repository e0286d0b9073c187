// A first-generation display (model type 1) keeps its picture values per input and picture mode,
// its picture mode per input and its white balance per colour temperature, for every input
// alike; a Dravin display (33, 34) keeps them per group of inputs. Against the simulated display over loopback LAN (block 127.0.121.x): values set through
// the program stay where they were set, a save of every input writes each where it belongs and
// gives no input a picture mode it lacks, and a Load all of that file puts each back in its place.

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "control/commandinfo.h"
#include "control/commandresult.h"
#include "model/cachecontrol.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicedeserializerorvel.h"
#include "model/displaydeviceserializer.h"
#include "model/orveldisplaydevice.h"
#include "model/wallfilesave.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/model/command/savetablesupport.h"
#include "tests/simwallstart.h"

namespace {

constexpr int kModelType = 1;
// Input codes and picture-mode codes of the model.
constexpr int kHdmi = 4;
constexpr int kDvi = 5;
constexpr int kPc = 3;
constexpr int kStandard = 4;
constexpr int kCinema = 5;
constexpr int kSrgb = 1;
// Colour temperatures: 9300 K (where the display starts) and 6500 K.
constexpr int k9300 = 6;
constexpr int k6500 = 3;

struct Video {
    int brightness = 0;
    int contrast = 0;
    int sharpness = 0;
    int tint = 0;
    int color = 0;
};

class OrvelInputScopes : public savetest::SaveFixture {
protected:
    void StartDisplay(const std::string& address, int modelType = kModelType)
    {
        m_otherModel = std::make_unique<ScopedModelType>(modelType);
        ASSERT_NO_FATAL_FAILURE(SaveFixture::StartDisplay(modelType, address));
        m_user = Connect();
    }

    // A new device of the display, connected; it stays until the test ends.
    COrvelDisplayDevice* Connect() { return static_cast<COrvelDisplayDevice*>(OpenDevice()); }

    // The exit save of every input onto the file: a fresh device read as that save reads it.
    WallSaveResult SaveEveryInput()
    {
        m_saved = Connect();
        return ReadAndSave(m_saved, true, m_path);
    }

    // The display switched to an input and picture mode, as a user does it through the program.
    void Show(int input, int mode)
    {
        ASSERT_GE(m_orvel.SetInput(m_user, input, true), 0);
        ASSERT_GE(m_orvel.SetPictureMode(m_user, mode), 0);
    }

    // What the display answers for the picture it now shows.
    Video AskVideo()
    {
        Video v;
        EXPECT_GE(m_orvel.GetVideoParameters(m_user, &v.brightness, &v.contrast, &v.sharpness, &v.tint, &v.color), 0);
        return v;
    }
    int AskGainR()
    {
        ColorRecord gains{};
        ColorRecord offsets{};
        EXPECT_GE(m_orvel.GetColorTempRgb(m_user, &gains, &offsets), 0);
        return gains[1];
    }
    int AskColorTemperature()
    {
        int code = -1;
        int gamma = -1;
        int blackLevel = -1;
        EXPECT_GE(m_orvel.GetVideoParameters2(m_user, &code, &gamma, &blackLevel), 0);
        return code;
    }
    void SetContrast(int contrast)
    {
        const Video v = AskVideo();
        ASSERT_GE(m_orvel.SetVideoParametersCached(m_user, v.brightness, contrast, v.sharpness, v.tint, v.color), 0);
    }
    void SetGainR(int gainR)
    {
        ASSERT_GE(m_orvel.SetColorGain(m_user, ColorRecord{0, gainR, 128, 128}), 0);
    }

    // The contrast the display holds for an input and picture mode, asked there.
    int ContrastAt(int input, int mode)
    {
        Show(input, mode);
        return AskVideo().contrast;
    }

    ScopedModelType m_model{kModelType};
    std::unique_ptr<ScopedModelType> m_otherModel;
    COrvelDisplayDevice* m_user = nullptr;   // the device the user's commands go through
    COrvelDisplayDevice* m_saved = nullptr;  // the device the last save read
};

// The inputs' picture settings of modes the input does not have, as "input/mode" words.
std::string ForeignModes(CDisplayDevice& device)
{
    std::string text;
    const auto lock = device.Lock();
    for (int i = 0; i < device.GetInputCount(); ++i) {
        const PictureAdjustment* record = device.GetInputAt(i);
        std::vector<int> modes;
        device.ListPictureModes(record->code, modes);
        for (const PictureSetting& setting : record->pictureSettings) {
            if (std::find(modes.begin(), modes.end(), setting.code) == modes.end())
                text += std::to_string(record->code) + "/" + std::to_string(setting.code) + " ";
        }
    }
    return text;
}

// The file's one display, as Load all reads it.
std::unique_ptr<CDisplayDeviceDeserializerOrvel> ReadFile(const std::string& path)
{
    auto reader = std::make_unique<CDisplayDeviceDeserializerOrvel>();
    EXPECT_EQ(reader->Open(path, true), S_OK);
    EXPECT_EQ(reader->Read(), 0);
    EXPECT_EQ(reader->GetDeviceCount(), 1);
    return reader;
}

std::optional<int> FileContrast(CDisplayDevice& device, int input, int mode)
{
    const PictureSetting* setting = device.FindPictureSetting(input, mode);
    return setting != nullptr ? setting->Place(2) : std::nullopt;
}

}  // namespace

// A contrast and a gain changed through the program stay with the input, picture mode and colour
// temperature they were changed in; the every-input save writes each there, and Load all of that
// file, after the user changed them all again, puts each back where it was.
TEST_F(OrvelInputScopes, ValuesStayWhereTheyWereSetThroughASaveAndLoadAll)
{
    ASSERT_NO_FATAL_FAILURE(StartDisplay("127.0.121.1"));
    // HDMI in STANDARD at 9300 K: contrast 77, red gain 200.
    ASSERT_NO_FATAL_FAILURE(Show(kHdmi, kStandard));
    ASSERT_NO_FATAL_FAILURE(SetContrast(77));
    ASSERT_NO_FATAL_FAILURE(SetGainR(200));

    // Another picture mode and another input show their own contrast; the gain of 9300 K is the
    // display's, for every input; another colour temperature has its own.
    EXPECT_EQ(ContrastAt(kHdmi, kCinema), 50);
    EXPECT_EQ(ContrastAt(kDvi, kStandard), 50);
    EXPECT_EQ(AskColorTemperature(), k9300);
    EXPECT_EQ(AskGainR(), 200);
    ASSERT_GE(m_orvel.SetColorTemperature(m_user, k6500), 0);
    EXPECT_EQ(AskGainR(), 128);
    ASSERT_GE(m_orvel.SetColorTemperature(m_user, k9300), 0);
    EXPECT_EQ(AskGainR(), 200);
    EXPECT_EQ(ContrastAt(kHdmi, kStandard), 77);
    // DVI's own contrast, and a picture mode HDMI does not have.
    ASSERT_NO_FATAL_FAILURE(Show(kDvi, kSrgb));
    ASSERT_NO_FATAL_FAILURE(SetContrast(33));
    ASSERT_NO_FATAL_FAILURE(Show(kHdmi, kStandard));

    const WallSaveResult saved = SaveEveryInput();
    ASSERT_EQ(saved.result, 0);
    EXPECT_EQ(saved.savedWhole, 1U);
    EXPECT_TRUE(saved.notSaved.empty());
    auto reader = ReadFile(m_path);
    CDisplayDevice& entry = *reader->GetDevice(0);
    EXPECT_EQ(FileContrast(entry, kHdmi, kStandard), 77);
    EXPECT_EQ(FileContrast(entry, kHdmi, kCinema), 50);
    EXPECT_EQ(FileContrast(entry, kDvi, kStandard), 50);
    EXPECT_EQ(FileContrast(entry, kDvi, kSrgb), 33);
    // The file holds the white balance of 9300 K under one input or several, each alike.
    std::vector<int> inputs;
    entry.ListInputCodes(inputs);
    int balances = 0;
    for (const int input : inputs) {
        const WhiteBalanceSetting* balance = entry.FindWhiteBalanceSetting(input, k9300);
        if (balance == nullptr || !balance->gainR)
            continue;
        ++balances;
        EXPECT_EQ(*balance->gainR, 200) << input;
    }
    EXPECT_GT(balances, 0);

    // The user changes all of them again.
    ASSERT_NO_FATAL_FAILURE(SetContrast(10));
    ASSERT_NO_FATAL_FAILURE(SetGainR(30));
    ASSERT_NO_FATAL_FAILURE(Show(kHdmi, kCinema));
    ASSERT_NO_FATAL_FAILURE(SetContrast(11));
    ASSERT_NO_FATAL_FAILURE(Show(kDvi, kSrgb));
    ASSERT_NO_FATAL_FAILURE(SetContrast(12));
    ASSERT_NO_FATAL_FAILURE(Show(kHdmi, kStandard));

    // Load all of the file: every record of its entry goes to the display and is taken.
    CommandInfoList list;
    ASSERT_EQ(m_orvel.AppendLayoutCommands(m_user, &entry, list), 0);
    ASSERT_FALSE(list.empty());
    for (_CommandInfo& record : list) {
        record.replyLength = kCommandFrameCapacity;
        EXPECT_EQ(GetDisplayCommandManager().SendCommand(&record, m_user, true), 0);
        EXPECT_GE(record.result, 0);
    }
    EXPECT_EQ(ContrastAt(kHdmi, kStandard), 77);
    EXPECT_EQ(AskGainR(), 200);
    EXPECT_EQ(ContrastAt(kHdmi, kCinema), 50);
    EXPECT_EQ(ContrastAt(kDvi, kStandard), 50);
    EXPECT_EQ(ContrastAt(kDvi, kSrgb), 33);
    EXPECT_EQ(AskGainR(), 200);
}

// HDMI switched to CINEMA through the program: DVI and PC, which have no CINEMA, keep the modes they
// show, and a fresh save of every input gives each input only its own modes and is whole.
TEST_F(OrvelInputScopes, EveryInputSaveAfterAPictureModeChangeGivesEachInputItsOwnModes)
{
    ASSERT_NO_FATAL_FAILURE(StartDisplay("127.0.121.2"));
    ASSERT_NO_FATAL_FAILURE(Show(kHdmi, kCinema));

    const WallSaveResult saved = SaveEveryInput();
    ASSERT_EQ(saved.result, 0);
    EXPECT_EQ(saved.savedWhole, 1U);
    EXPECT_TRUE(saved.notSaved.empty());
    EXPECT_EQ(ForeignModes(*m_saved), "");
    auto reader = ReadFile(m_path);
    EXPECT_EQ(ForeignModes(*reader->GetDevice(0)), "");
    for (const int input : {kDvi, kPc})
        EXPECT_NE(reader->GetDevice(0)->FindPictureSetting(input, kSrgb), nullptr) << input;

    // The display is left as the save found it: HDMI in CINEMA.
    int value = -1;
    EXPECT_GE(m_orvel.GetInput(m_user, &value), 0);
    EXPECT_EQ(value, kHdmi);
    EXPECT_GE(m_orvel.GetPictureMode(m_user, &value), 0);
    EXPECT_EQ(value, kCinema);
}

// A display that answers its picture-mode query on DVI with a mode DVI does not have: the read
// gives DVI no such setting (the mode it shows is not known), and the save names the display.
TEST_F(OrvelInputScopes, AModeTheInputLacksIsNotTakenFromTheDisplay)
{
    ASSERT_NO_FATAL_FAILURE(StartDisplay("127.0.121.3"));
    CSimDisplay& display = m_wall->Display(0);
    const SimBinaryHandler own = display.BinaryHandler(0x51);
    display.SetBinaryHandler(0x51, [own](SimDisplayState& s, const SimBinaryRequest& r) {
        if (s.inputSource == std::array<uint8_t, 2>{0x09, 0x01}) {
            SimBinaryResult cinema;
            cinema.data = true;
            cinema.bytes = {kCinema};
            return cinema;
        }
        return own(s, r);
    });

    const WallSaveResult saved = SaveEveryInput();
    ASSERT_EQ(saved.result, 0);
    EXPECT_EQ(saved.savedWhole, 0U);
    EXPECT_EQ(ForeignModes(*m_saved), "");
    auto reader = ReadFile(m_path);
    EXPECT_EQ(ForeignModes(*reader->GetDevice(0)), "");
    EXPECT_EQ(display.State().inputSource, (std::array<uint8_t, 2>{0x09, 0x00}));
}

// The writer leaves out a picture setting of a mode its input does not have.
TEST_F(OrvelInputScopes, TheWriterWritesNoModeAnInputLacks)
{
    COrvelDisplayDevice device(kModelType, 7);
    device.SetVirtualDefaults();
    device.SelectInput(kDvi);
    device.SelectPictureMode(kCinema);
    device.SetContrast(40);
    device.SelectPictureMode(kStandard);
    device.SelectInput(kHdmi);
    ASSERT_EQ(ForeignModes(device), "5/5 ");

    std::vector<std::vector<UnfilledKey>> unfilled;
    ASSERT_EQ(SaveDisplayInformationFile(m_path, {&device}, &unfilled, true), S_OK);
    auto reader = ReadFile(m_path);
    EXPECT_EQ(ForeignModes(*reader->GetDevice(0)), "");
    EXPECT_NE(reader->GetDevice(0)->FindPictureSetting(kHdmi, kCinema), nullptr);
    ASSERT_EQ(unfilled.size(), 1U);
    EXPECT_TRUE(unfilled[0].empty());
}

// Dravin: HDMI, HDMI2, DisplayPort, DVD/HD and Video share their picture modes and values; DVI and
// PC have theirs.
TEST_F(OrvelInputScopes, DravinInputsOfOneGroupShareTheirValues)
{
    constexpr int kHdmi2 = 7;
    constexpr int kDravinStandard = 6;
    constexpr int kDravinCinema = 9;
    ASSERT_NO_FATAL_FAILURE(StartDisplay("127.0.121.4", 33));
    ASSERT_NO_FATAL_FAILURE(Show(kHdmi, kDravinCinema));
    ASSERT_NO_FATAL_FAILURE(SetContrast(70));

    int mode = -1;
    ASSERT_GE(m_orvel.SetInput(m_user, kHdmi2, true), 0);
    EXPECT_GE(m_orvel.GetPictureMode(m_user, &mode), 0);
    EXPECT_EQ(mode, kDravinCinema);
    EXPECT_EQ(AskVideo().contrast, 70);
    ASSERT_GE(m_orvel.SetInput(m_user, kDvi, true), 0);
    EXPECT_GE(m_orvel.GetPictureMode(m_user, &mode), 0);
    EXPECT_EQ(mode, kDravinStandard);
    EXPECT_EQ(AskVideo().contrast, 50);
    EXPECT_EQ(ContrastAt(kHdmi, kDravinStandard), 50);
    EXPECT_EQ(ContrastAt(kHdmi, kDravinCinema), 70);
}
