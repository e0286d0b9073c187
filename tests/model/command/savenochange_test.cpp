// A save never changes a display. The program reads the display as a connect reads it (and, in
// the rows after a Reload, saves it once, clears what it held and reads it again as File > Reload
// does); then a value the save's read switches to read others is changed at the display itself,
// as its remote control changes it, without the program knowing; then Save all reads and saves
// the display. Afterwards the display, asked over its own protocol, holds what it held before
// the save, and the save changed no value the display keeps. The values the program holds stay
// what it read, which was what the display showed; on the first generation each picture mode
// has its own colour temperature (gamma, black level) at the display first, so that a value the
// save's walk asked in another mode and kept as the shown mode's shows. Simulated displays on the
// loopback blocks 127.0.123.x and 127.0.145.x.

#include "tests/model/command/savetablesupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/displaycodes.h"
#include "control/binarycommands.h"
#include "control/textcommands.h"
#include "model/cachemanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "sim/simframes.h"

namespace {

using namespace savetest;

// What the remote changes before the save.
enum class AtDisplay {
    ColorTemperature,
    // First generation: the colour temperature with the gamma and black level its one command sets.
    ColorTemperatureGammaAndBlackLevel,
    // Second generation: the eco mode and the on-screen display, which the white-balance walk
    // switches off and puts back.
    EcoMode,
    OnScreenDisplay,
    Input,
    // Second generation: HDMI power management, which the white-balance walk switches off with
    // eco mode off and puts back; on before the read, off at the display before the save.
    PowerManagement,
    // The healthy side: HDMI power management off when read, switched on at the display; the walk
    // switches no value held off, so the save leaves it on.
    PowerManagementTurnedOn,
    // The colour-matching function, which the segment walk switches to read each segment set.
    ColorMatchingFunction,
};

struct NoChangeRow {
    std::string name;
    int modelType;
    AtDisplay change;
    // Saved once, then read again as File > Reload reads it, before the change.
    bool afterReload;
    int address;  // 127.0.block.address
    int block = 123;
};

// Types 33 and 34 keep the colour temperature without a gamma and black level beside it.
bool IsDravin()
{
    return ModelType.load() == 33 || ModelType.load() == 34;
}

void PrintTo(const NoChangeRow& row, std::ostream* out)
{
    *out << row.name;
}

// The colour temperatures' words of the second generation, from code 256 on.
constexpr std::array<const char*, 10> kTemperatureWords{"032", "040", "050", "065", "075",
                                                        "093", "107", "NTV", "U01", "U02"};

class SaveNoChange : public SessionFixture, public ::testing::WithParamInterface<NoChangeRow> {
protected:
    // The read of a connect (and of File > Reload): the picture page's values of the input and
    // picture mode the display shows.
    void ReadAsConnect()
    {
        m_session->RefreshDeviceInfo();
        m_session->RefreshPictureSettings();
    }

    // A set command handled by the display as its remote's key is: its own rules, no request on
    // the wire.
    void AtTheDisplay(const std::string& command)
    {
        SimTextRequest request;
        request.text = command;
        request.command = command.substr(0, 3);
        request.parameter = command.size() > 4 && command[3] == ':' ? command.substr(4) : std::string();
        CSimDisplay& display = m_wall->Display(0);
        const SimTextHandler handler = display.TextHandler(request.command);
        ASSERT_TRUE(handler) << command;
        std::string error;
        display.UpdateState([&](SimDisplayState& s) { error = handler(s, request).error; });
        ASSERT_EQ(error, "") << command;
    }
    void AtTheDisplay(uint8_t code, const std::vector<uint8_t>& data)
    {
        CSimDisplay& display = m_wall->Display(0);
        const SimBinaryHandler handler = display.BinaryHandler(code);
        ASSERT_TRUE(handler) << int(code);
        uint8_t status = 0xFF;
        display.UpdateState([&](SimDisplayState& s) {
            status = handler(s, SimBinaryRequest{static_cast<uint8_t>(display.Config().displayId), code, data}).status;
        });
        ASSERT_EQ(status, 0) << int(code);
    }

    // A request frame the program builds, handled by the display as the same key of its remote.
    void AtTheDisplay(const uint8_t* frame, int length)
    {
        ASSERT_GT(length, 0);
        if (frame[0] == 0xA6) {
            SimBinaryRequest request;
            ASSERT_TRUE(SimParseBinaryRequest(std::vector<uint8_t>(frame, frame + length), request));
            ASSERT_NO_FATAL_FAILURE(AtTheDisplay(request.code, request.data));
            return;
        }
        std::string text(frame, frame + length);
        text.erase(0, text.find_first_not_of("\x02"));
        while (!text.empty() && (text.back() == '\r' || text.back() == '\x03'))
            text.pop_back();
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay(text));
    }

    // Another input than the one held, switched to at the display.
    void ChangeInput()
    {
        int held = -1;
        {
            const auto lock = m_session->Lock();
            const PictureAdjustment* input = m_session->GetCurrentInput();
            ASSERT_NE(input, nullptr);
            held = input->code;
        }
        std::vector<int> inputs;
        m_session->ListInputCodes(inputs);
        const int to = Other(inputs, held);
        ASSERT_NE(to, held);
        uint8_t frame[kCommandFrameCapacity] = {};
        int length = sizeof frame;
        if (IsFirstGenerationModel())
            ASSERT_GE(BuildSetInputSourceFrame(static_cast<uint8_t>(m_wall->Display(0).Config().displayId), to, frame,
                                               &length),
                      0);
        else
            ASSERT_GE(BuildSetInputChangeCommand(to - GetInputFamilyBase(GetInputFamily()), frame, &length), 0);
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay(frame, length));
    }

    // Another colour temperature than the one held, set at the display.
    void ChangeColorTemperature(bool gammaAndBlackLevel)
    {
        const std::optional<int> held = m_session->GetColorTemperature();
        ASSERT_TRUE(held);
        if (!IsFirstGenerationModel()) {
            std::vector<int> codes;
            m_session->ListColorTemperatures(codes);
            const int to = Other(codes, *held);
            ASSERT_TRUE(to >= 256 && to < 256 + static_cast<int>(kTemperatureWords.size())) << to;
            ASSERT_NO_FATAL_FAILURE(AtTheDisplay(std::string("VPC:TMP") + kTemperatureWords[to - 256]));
            return;
        }
        const SimDisplayState shown = SimOrvelAnsweredState(m_wall->Display(0).State(), ModelType.load());
        if (IsDravin()) {
            const std::string byte = shown.values.at("bin:34");
            ASSERT_EQ(byte.size(), 1U);
            ASSERT_NO_FATAL_FAILURE(AtTheDisplay(0x34, {uint8_t(byte[0] == 4 ? 6 : 4)}));
            return;
        }
        const std::string bytes = shown.values.at("bin:52");
        ASSERT_EQ(bytes.size(), 3U);
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        data[0] = data[0] == 3 ? 6 : 3;
        if (gammaAndBlackLevel) {
            data[1] = data[1] == 7 ? 4 : 7;
            data[2] = data[2] == 70 ? 30 : 70;
        }
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay(0x52, data));
    }

    // First generation: each picture mode of the display gets its own colour temperature (types
    // 1-3: with its own gamma and black level), and the display shows the mode it showed.
    void DistinctModeColorTemperatures()
    {
        const bool dravin = IsDravin();
        const uint8_t modeCode = dravin ? 0x64 : 0x50;
        const std::string key = dravin ? "bin:64" : "bin:50";
        const std::string shown = SimOrvelAnsweredState(m_wall->Display(0).State(), ModelType.load()).values.at(key);
        ASSERT_EQ(shown.size(), 1U);
        // Dravin: picture styles 0-6 and its colour temperatures 0, 3, 4, 6; types 1-3: picture
        // modes 1, 3, 4, 5, each with a colour temperature, gamma and black level of its own.
        const std::vector<uint8_t> modes = dravin ? std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}
                                                  : std::vector<uint8_t>{1, 3, 4, 5};
        static constexpr uint8_t kDravin[] = {3, 6, 0, 4};
        static constexpr std::array<std::array<uint8_t, 3>, 4> kOrvel{{{0, 1, 20}, {2, 7, 40}, {5, 4, 60}, {8, 8, 80}}};
        for (size_t i = 0; i < modes.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(AtTheDisplay(modeCode, {modes[i]}));
            if (dravin)
                ASSERT_NO_FATAL_FAILURE(AtTheDisplay(0x34, {kDravin[i % 4]}));
            else
                ASSERT_NO_FATAL_FAILURE(AtTheDisplay(0x52, {kOrvel[i][0], kOrvel[i][1], kOrvel[i][2]}));
        }
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay(modeCode, {static_cast<uint8_t>(shown[0])}));
    }

    // The eco mode (on-screen display) switched at the display to another value than the one held.
    void ChangeSwitchedOff(bool eco)
    {
        auto* pellar = dynamic_cast<CPellarDisplayDevice*>(m_session);
        ASSERT_NE(pellar, nullptr);
        const std::optional<int> held = eco ? pellar->GetEcoMode() : pellar->GetOnScreenDisplay();
        ASSERT_TRUE(held);
        const std::string to = *held == 0 ? "1" : "0";
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay(eco ? "SSU:ECS" + to : "OSP:OSD" + to));
    }

    // The colour-matching function set off through the program (a read asks a function held
    // nowhere else), then to the twelve-segment one at the display: the segment walk switches to
    // the six-segment one, on types 20-27 to the twelve-segment one too.
    void ChangeColorMatchingFunction()
    {
        auto* pellar = dynamic_cast<CPellarDisplayDevice*>(m_session);
        ASSERT_NE(pellar, nullptr);
        ASSERT_GE(Control().SetColorManagementFunction(m_session, 0), 0);
        ASSERT_EQ(pellar->GetColorMatchingFunction(), 0);
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay("VWB:CMF2"));
    }

    // The input, and the colour temperature (first generation: with gamma and black level) of its
    // picture mode, asked over the display's own protocol.
    std::string AskedPicture()
    {
        int input = -1;
        if (Control().GetInput(m_session, &input) < 0)
            return "input not answered";
        return "input " + std::to_string(input) + ", colour temperature " + AskedColorTemperature();
    }
    std::string AskedColorTemperature()
    {
        if (IsFirstGenerationModel() && !IsDravin()) {
            int code = -1;
            int gamma = -1;
            int blackLevel = -1;
            if (Control().GetVideoParameters2(m_session, &code, &gamma, &blackLevel) < 0)
                return "not answered";
            return std::to_string(code) + "/" + std::to_string(gamma) + "/" + std::to_string(blackLevel);
        }
        int code = -1;
        return Control().GetColorTemperature(m_session, &code) < 0 ? "not answered" : std::to_string(code);
    }
    // The same as the program holds it for the picture mode it holds as shown: what the pages show.
    std::string HeldColorTemperature() const
    {
        const auto* orvel = dynamic_cast<const COrvelDisplayDevice*>(m_session);
        if (orvel == nullptr)
            return "not first generation";
        const auto text = [](const std::optional<int>& value) { return value ? std::to_string(*value) : std::string("unknown"); };
        std::string held = text(orvel->GetColorTemperature());
        if (!IsDravin())
            held.append("/").append(text(orvel->GetGamma())).append("/").append(text(orvel->GetBlackLevel()));
        return held;
    }
};

TEST_P(SaveNoChange, TheDisplayHoldsAfterTheSaveWhatItHeldBefore)
{
    const NoChangeRow& row = GetParam();
    ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(
        StartDisplay(row.modelType, "127.0." + std::to_string(row.block) + "." + std::to_string(row.address)));
    if (IsFirstGenerationModel()) {
        ASSERT_NO_FATAL_FAILURE(DistinctModeColorTemperatures());
    }
    // The display has answered every query of a save once: a value it fills on its first asking is
    // no change.
    ASSERT_EQ(Save(false).result, 0);
    if (row.change == AtDisplay::PowerManagement) {
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay("SSU:D1H1"));
    }
    m_session = OpenDevice();
    m_sessions = {m_session};
    ReadAsConnect();
    if (row.afterReload) {
        const WallSaveResult first = SaveWallOnto(SaveKind::SaveAll, m_path);
        ASSERT_EQ(first.result, 0);
        m_session->ClearAllSettings();
        m_session->ClearDeviceInfo();
        ReadAsConnect();
    }
    if (IsFirstGenerationModel()) {
        ASSERT_EQ(HeldColorTemperature(), AskedColorTemperature()) << "the read holds another value than the display's";
    }
    // The power-management values as the set-up page reads them.
    if (row.change == AtDisplay::PowerManagement || row.change == AtDisplay::PowerManagementTurnedOn) {
        ASSERT_GE(m_session->GetCacheControl()->ReadEcoSettings(m_session), 0);
    }
    switch (row.change) {
    case AtDisplay::ColorTemperature:
        ASSERT_NO_FATAL_FAILURE(ChangeColorTemperature(false));
        break;
    case AtDisplay::ColorTemperatureGammaAndBlackLevel:
        ASSERT_NO_FATAL_FAILURE(ChangeColorTemperature(true));
        break;
    case AtDisplay::EcoMode:
        ASSERT_NO_FATAL_FAILURE(ChangeSwitchedOff(true));
        break;
    case AtDisplay::OnScreenDisplay:
        ASSERT_NO_FATAL_FAILURE(ChangeSwitchedOff(false));
        break;
    case AtDisplay::Input:
        ASSERT_NO_FATAL_FAILURE(ChangeInput());
        break;
    case AtDisplay::PowerManagement:
        ASSERT_EQ(dynamic_cast<CPellarDisplayDevice*>(m_session)->GetHDMIPowerManagement(), 1);
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay("SSU:D1H0"));
        break;
    case AtDisplay::PowerManagementTurnedOn:
        ASSERT_EQ(dynamic_cast<CPellarDisplayDevice*>(m_session)->GetHDMIPowerManagement(), 0);
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay("SSU:D1H1"));
        break;
    case AtDisplay::ColorMatchingFunction:
        ASSERT_NO_FATAL_FAILURE(ChangeColorMatchingFunction());
        break;
    }
    const std::string asked = AskedPicture();
    const SimDisplayState before = m_wall->Display(0).State();
    // What the program holds stays what it read: the file keeps it. (A value not held before is
    // the save's to read.)
    const auto* pellar = dynamic_cast<const CPellarDisplayDevice*>(m_session);
    using Held = std::optional<int> (CPellarDisplayDevice::*)() const;
    const std::vector<std::pair<std::string, Held>> kept{
        {"eco", &CPellarDisplayDevice::GetEcoMode},
        {"osd", &CPellarDisplayDevice::GetOnScreenDisplay},
        {"HDMI power management", &CPellarDisplayDevice::GetHDMIPowerManagement},
        {"colour-matching function", &CPellarDisplayDevice::GetColorMatchingFunction}};
    std::vector<std::optional<int>> heldBefore;
    for (const auto& [name, getter] : kept)
        heldBefore.push_back(pellar == nullptr ? std::nullopt : (pellar->*getter)());
    const auto held = [&] {
        std::string text;
        if (IsFirstGenerationModel())
            text += "colour temperature " + HeldColorTemperature() + "; ";
        for (size_t i = 0; i < kept.size(); ++i)
            if (heldBefore[i])
                text += kept[i].first + " " + std::to_string((pellar->*kept[i].second)().value_or(-9)) + "; ";
        return text;
    };
    const std::string heldText = held();

    const WallSaveResult save = SaveWallOnto(SaveKind::SaveAll, m_path);
    EXPECT_EQ(save.result, 0);
    EXPECT_EQ(save.savedWhole, 1U) << Named(save);

    // What the program holds is taken before the display is asked again.
    EXPECT_EQ(held(), heldText);
    EXPECT_EQ(Changed(before, m_wall->Display(0).State()), "");
    EXPECT_EQ(AskedPicture(), asked);
}

std::vector<NoChangeRow> Rows()
{
    std::vector<NoChangeRow> rows;
    int address = 1;
    int dravinAddress = 1;
    for (const int type : {4, 24, 5, 1, 33}) {
        for (const bool reload : {false, true}) {
            const std::string name = "Type" + std::to_string(type) + (reload ? "AfterReload" : "AfterConnect");
            if (type == 33) {
                rows.push_back({name + "ColorTemperature", type, AtDisplay::ColorTemperature, reload, dravinAddress++, 145});
                rows.push_back({name + "Input", type, AtDisplay::Input, reload, dravinAddress++, 145});
                continue;
            }
            rows.push_back({name + "ColorTemperature", type, AtDisplay::ColorTemperature, reload, address++});
            rows.push_back({name + "Input", type, AtDisplay::Input, reload, address++});
            if (type == 1) {
                rows.push_back({name + "ColorTemperatureGammaAndBlackLevel", type,
                                AtDisplay::ColorTemperatureGammaAndBlackLevel, reload, address++});
                continue;
            }
            rows.push_back({name + "EcoMode", type, AtDisplay::EcoMode, reload, address++});
            rows.push_back({name + "OnScreenDisplay", type, AtDisplay::OnScreenDisplay, reload, address++});
            rows.push_back({name + "PowerManagement", type, AtDisplay::PowerManagement, reload, address++});
            rows.push_back(
                {name + "PowerManagementTurnedOn", type, AtDisplay::PowerManagementTurnedOn, reload, address++});
            if (type != 4)
                rows.push_back(
                    {name + "ColorMatchingFunction", type, AtDisplay::ColorMatchingFunction, reload, address++});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveNoChange, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<NoChangeRow>& info) { return info.param.name; });

}  // namespace
