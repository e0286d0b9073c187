// A save's colour-temperature walk on a display of types 1-3 leaves the display on the gamma it
// showed. The gamma is set at the display (as its remote sets it) before the program's connect or
// Reload read it, or after: one the program does not list (the display's byte 03) and, as the
// healthy side, one it lists (07). Save all after a connect, Save all after a Reload and the exit
// saves (of the current inputs and of every input) run on a wall of two displays; afterwards each
// display, asked over its own protocol, holds the gamma byte it had and all else it held, and the
// save names exactly what it could not write: the gamma the program does not list, read in this
// session (no other value, no display left switched) and named as one the program does not list,
// not as one it could not read, and nothing where it could write all. A display that shows a
// listed gamma again after the connect read an unlisted one is saved whole. A display that refuses
// to tell its gamma has it named as not read.
// Simulated displays on the loopback block 127.0.23.x.

#include "tests/model/command/savetablesupport.h"

#include "model/displayinfovalues.h"
#include "model/orveldisplaydevice.h"
#include "sim/simframes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace savetest;

enum class SavePath { AfterConnect, AfterReload, ExitCurrent, ExitEvery };

// Before: the gamma is set at the display before the connect (or Reload) reads it; After: once
// that read is done, so that the program holds the one the display showed before. BackFromUnlisted:
// the connect reads a gamma the program does not list, and then the display is set to the row's.
enum class SetAt { Before, After, BackFromUnlisted };

struct GammaRow {
    int modelType;
    SavePath path;
    SetAt setAt;
    uint8_t gamma;  // the byte set at the display
    int address;    // 127.0.23.address and the next
};

constexpr size_t kDisplays = 2;
constexpr uint8_t kUnlistedGamma = 3;

std::string RowName(const GammaRow& row)
{
    static const char* const kPaths[] = {"SaveAllAfterConnect", "SaveAllAfterReload", "ExitSaveOfTheCurrentInputs",
                                         "ExitSaveOfEveryInput"};
    const bool exit = row.path == SavePath::ExitCurrent || row.path == SavePath::ExitEvery;
    return "Type" + std::to_string(row.modelType) + kPaths[static_cast<int>(row.path)] +
           (exit                                 ? ""
            : row.setAt == SetAt::Before           ? "GammaSetBefore"
            : row.setAt == SetAt::After            ? "GammaSetAfter"
                                                   : "GammaSetBackFromUnlisted") +
           (row.gamma == kUnlistedGamma ? "Unlisted" : "Listed") + std::to_string(row.gamma);
}

void PrintTo(const GammaRow& row, std::ostream* out)
{
    *out << RowName(row);
}

// The colour temperatures each entry of the file holds a white balance of, one line an entry.
std::string WhiteBalancesByEntry(const std::string& file)
{
    std::string text;
    for (size_t at = file.find("[DisplayInfo]"); at != std::string::npos; at = file.find("[DisplayInfo]", at + 1)) {
        std::set<std::string> temperatures;
        for (const std::string& value : Values(file.substr(at, file.find("[/DisplayInfo]", at) - at))) {
            const size_t open = value.find("WhiteBalanceSetting{");
            if (open != std::string::npos)
                temperatures.insert(value.substr(open, value.find('}', open) - open + 1));
        }
        for (const std::string& temperature : temperatures)
            text += temperature + " ";
        text += "\n";
    }
    return text;
}

// Displays of types 1-3, asked and set over their own protocol and at their remote.
class GammaDisplays : public SessionFixture {
protected:
    // The display's colour temperature, gamma and black level, asked over its own protocol by a
    // device of its own.
    std::vector<int> AskVideoParameters2(size_t index)
    {
        UseDisplay(index);
        CDisplayDevice* probe = OpenDevice();
        int code = -1;
        int gamma = -1;
        int blackLevel = -1;
        EXPECT_GE(probe->GetCommandControl()->GetVideoParameters2(probe, &code, &gamma, &blackLevel), 0);
        probe->Close();
        return {code, gamma, blackLevel};
    }

    // A request handled by the display as its remote: its own handler, nothing on the wire.
    void AtTheDisplay(size_t index, uint8_t code, const std::vector<uint8_t>& data)
    {
        CSimDisplay& display = m_wall->Display(index);
        SimBinaryRequest request;
        request.code = code;
        request.data = data;
        const SimBinaryHandler handler = display.BinaryHandler(code);
        ASSERT_TRUE(handler);
        uint8_t status = 0xFF;
        display.UpdateState([&](SimDisplayState& s) { status = handler(s, request).status; });
        ASSERT_EQ(status, 0);
    }
};

class SaveGammaShown : public GammaDisplays, public ::testing::WithParamInterface<GammaRow> {
protected:
    // The gamma set at the display's remote in every picture mode of the input it shows (so that
    // the save's walk meets it in whichever mode it walks in), each mode's colour temperature and
    // black level kept; the display is left in the mode it showed.
    void SetGammaAtTheDisplay(size_t index, uint8_t gamma)
    {
        const auto held = m_wall->Display(index).State().values;
        const auto mode = held.find("bin:50");
        const uint8_t shownMode = mode != held.end() && !mode->second.empty() ? uint8_t(mode->second[0]) : 4;
        for (const uint8_t each : {1, 3, 4, 5}) {
            ASSERT_NO_FATAL_FAILURE(AtTheDisplay(index, kBinarySetPictureMode, {each}));
            const std::vector<int> shown = AskVideoParameters2(index);
            ASSERT_NO_FATAL_FAILURE(AtTheDisplay(
                index, kBinarySetVideoParameters2,
                {static_cast<uint8_t>(shown[0]), gamma, static_cast<uint8_t>(shown[2])}));
        }
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay(index, kBinarySetPictureMode, {shownMode}));
        ASSERT_EQ(AskVideoParameters2(index)[1], gamma);
    }

    // The read of a connect (and of File > Reload): the picture page's values of the input and
    // picture mode each display shows.
    void ReadAsConnect()
    {
        for (CDisplayDevice* session : m_sessions) {
            session->RefreshDeviceInfo();
            session->RefreshPictureSettings();
        }
    }
};

TEST_P(SaveGammaShown, TheSaveLeavesEachDisplayOnItsGammaAndNamesOnlyWhatItCouldNotWrite)
{
    const GammaRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.23." + std::to_string(row.address), kDisplays));
    const auto setGamma = [&] {
        for (size_t i = 0; i < kDisplays; ++i)
            ASSERT_NO_FATAL_FAILURE(SetGammaAtTheDisplay(i, row.gamma));
    };
    if (row.setAt == SetAt::Before) {
        ASSERT_NO_FATAL_FAILURE(setGamma());
    } else if (row.setAt == SetAt::BackFromUnlisted) {
        for (size_t i = 0; i < kDisplays; ++i)
            ASSERT_NO_FATAL_FAILURE(SetGammaAtTheDisplay(i, kUnlistedGamma));
    }
    for (size_t i = 0; i < kDisplays; ++i) {
        UseDisplay(i);
        m_sessions.push_back(OpenDevice());
    }
    m_session = m_sessions.front();
    ReadAsConnect();
    if (row.path == SavePath::AfterReload) {
        ASSERT_EQ(SaveWallOnto(SaveKind::SaveAll, m_path).result, 0);
        for (CDisplayDevice* session : m_sessions) {
            session->ClearAllSettings();
            session->ClearDeviceInfo();
        }
        ReadAsConnect();
    }
    if (row.setAt != SetAt::Before) {
        ASSERT_NO_FATAL_FAILURE(setGamma());
    }
    std::vector<SimDisplayState> before;
    std::vector<size_t> received;
    for (size_t i = 0; i < kDisplays; ++i) {
        before.push_back(m_wall->Display(i).State());
        received.push_back(m_wall->Display(i).Received().size());
    }

    const SaveKind kind = row.path == SavePath::ExitCurrent ? SaveKind::ExitCurrent
                          : row.path == SavePath::ExitEvery ? SaveKind::ExitEvery
                                                            : SaveKind::SaveAll;
    const WallSaveResult save = SaveWallOnto(kind, m_path);

    EXPECT_EQ(save.result, 0);
    for (size_t i = 0; i < kDisplays; ++i) {
        SCOPED_TRACE("display " + std::to_string(i + 1));
        RecordProperty("requests" + std::to_string(i + 1),
                       std::to_string(m_wall->Display(i).Received().size() - received[i]));
        EXPECT_EQ(Changed(before[i], m_wall->Display(i).State()), "");
        EXPECT_EQ(AskVideoParameters2(i)[1], row.gamma);
    }
    // The walk read the white balance of every colour temperature of each display.
    std::string everyTemperature;
    {
        std::vector<int> codes;
        m_session->ListColorTemperatures(codes);
        std::set<std::string> names;
        for (const int code : codes) {
            const char* text = GetColorTemperatureText(code);
            names.insert("WhiteBalanceSetting{ColorTemperature=" + std::string(text != nullptr ? text : "?") + "}");
        }
        for (const std::string& name : names)
            everyTemperature += name + " ";
        everyTemperature += "\n";
    }
    std::string expected;
    for (size_t i = 0; i < kDisplays; ++i)
        expected += everyTemperature;
    EXPECT_EQ(WhiteBalancesByEntry(ReadBytes(m_path)), expected);
    // The gamma the program does not list is all the file lacks: the writer has no name for it.
    // (Read before the display showed it, the program's own is written for the picture mode shown,
    // as for a listed one; the save reads the others afresh.)
    const bool unwritable = row.gamma == kUnlistedGamma;
    if (!unwritable) {
        EXPECT_EQ(save.savedWhole, kDisplays) << Named(save);
        EXPECT_TRUE(save.notSaved.empty()) << Named(save);
        return;
    }
    EXPECT_EQ(save.savedWhole, 0U);
    ASSERT_EQ(save.notSaved.size(), kDisplays) << Named(save);
    // It was read: it is named as one the program does not list, and no value an earlier file held
    // stands for it (that is not the display's).
    size_t unlisted = 0;
    for (const WallSaveNote& note : save.notSaved) {
        SCOPED_TRACE("display " + std::to_string(note.display + 1) + " named with:\n" + Named(save));
        EXPECT_TRUE(note.kept.empty());
        EXPECT_TRUE(note.missing.empty());
        ASSERT_FALSE(note.unlisted.empty());
        for (const UnfilledKey& key : note.unlisted)
            EXPECT_EQ(key.key, "GammaSelection");
        unlisted += note.unlisted.size();
        EXPECT_TRUE(note.leftIn.empty() && note.leftInLinkLost.empty() && note.leftInMaybe.empty());
    }
    // Every picture mode written holds its gamma or is named with one the program does not list.
    const std::string file = ReadBytes(m_path);
    size_t modes = 0;
    size_t gammas = 0;
    for (size_t at = file.find("[PictureSetting]"); at != std::string::npos; at = file.find("[PictureSetting]", at + 1))
        ++modes;
    for (size_t at = file.find("GammaSelection="); at != std::string::npos; at = file.find("GammaSelection=", at + 1))
        ++gammas;
    EXPECT_EQ(gammas + unlisted, modes) << file;
}

// A display of type 1 that holds a gamma the program does not list and refuses to tell it (its
// colour temperature, gamma and black level query): the save names the gamma as not read, not as
// one the program does not list.
TEST_F(GammaDisplays, AGammaTheDisplayRefusesToTellIsNamedAsNotRead)
{
    const ScopedModelType model(1);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(1, "127.0.23.95"));
    const std::vector<int> shown = AskVideoParameters2(0);
    ASSERT_NO_FATAL_FAILURE(AtTheDisplay(
        0, kBinarySetVideoParameters2, {static_cast<uint8_t>(shown[0]), kUnlistedGamma, static_cast<uint8_t>(shown[2])}));
    m_wall->Display(0).SetBinaryHandler(kBinaryGetVideoParameters2, [](SimDisplayState&, const SimBinaryRequest&) {
        SimBinaryResult refused;
        refused.status = 2;
        return refused;
    });
    m_session = OpenDevice();
    m_sessions.push_back(m_session);
    m_session->RefreshDeviceInfo();
    m_session->RefreshPictureSettings();

    const WallSaveResult save = SaveWallOnto(SaveKind::SaveAll, m_path);

    EXPECT_EQ(save.result, 0);
    ASSERT_EQ(save.notSaved.size(), 1U) << Named(save);
    const WallSaveNote& note = save.notSaved.front();
    EXPECT_TRUE(note.unlisted.empty()) << Named(save);
    EXPECT_TRUE(std::any_of(note.missing.begin(), note.missing.end(),
                            [](const UnfilledKey& key) { return key.key == "GammaSelection"; }))
        << Named(save);
}

// The page read of a connect on a display whose gamma was set at the display: one the program
// does not list (03) and one it lists (07). The read asks the colour temperature the display shows
// and reads its white balance there: it switches the display to nothing (no colour-temperature
// command goes out), and the program holds the gains the display shows. Before, the read switched
// the display to the colour temperature it had just been told, with the gamma the program holds,
// and on a gamma the program does not list it had none to send and read no white balance at all.
struct PageReadRow {
    int modelType;
    uint8_t gamma;
    int address;  // 127.0.23.address
};

class PageReadGammaShown : public GammaDisplays, public ::testing::WithParamInterface<PageReadRow> {};

TEST_P(PageReadGammaShown, ThePageReadAsksTheColourTemperatureShownAndSwitchesNothing)
{
    const PageReadRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.23." + std::to_string(row.address)));
    CSimDisplay& display = m_wall->Display(0);
    // The gamma set as the display's remote sets it, its colour temperature and black level kept.
    const std::vector<int> shown = AskVideoParameters2(0);
    ASSERT_NO_FATAL_FAILURE(AtTheDisplay(
        0, kBinarySetVideoParameters2, {static_cast<uint8_t>(shown[0]), row.gamma, static_cast<uint8_t>(shown[2])}));
    const SimDisplayState before = display.State();
    display.ClearReceived();

    m_session = OpenDevice();
    m_session->RefreshDeviceInfo();
    m_session->RefreshPictureSettings();

    EXPECT_EQ(Changed(before, display.State()), "");
    for (const std::vector<uint8_t>& frame : display.Received()) {
        SimBinaryRequest request;
        if (!frame.empty() && frame[0] == 0xA6 && SimParseBinaryRequest(frame, request)) {
            EXPECT_NE(request.code, kBinarySetVideoParameters2) << "the read switched the colour temperature";
        }
    }
    // The gains the program holds are those the display shows, asked by a device of its own.
    CDisplayDevice* probe = OpenDevice();
    ColorRecord gains{};
    ColorRecord offsets{};
    ASSERT_GE(probe->GetCommandControl()->GetColorTempRgb(probe, &gains, &offsets), 0);
    probe->Close();
    const auto& orvel = dynamic_cast<const COrvelDisplayDevice&>(*m_session);
    EXPECT_EQ(orvel.GetGainR(), gains[1]);
    EXPECT_EQ(orvel.GetGainG(), gains[2]);
    EXPECT_EQ(orvel.GetGainB(), gains[3]);
}

INSTANTIATE_TEST_SUITE_P(Paths, PageReadGammaShown,
                         ::testing::Values(PageReadRow{1, kUnlistedGamma, 90}, PageReadRow{1, 7, 91},
                                           PageReadRow{2, kUnlistedGamma, 92}, PageReadRow{3, kUnlistedGamma, 93},
                                           PageReadRow{3, 7, 94}),
                         [](const ::testing::TestParamInfo<PageReadRow>& info) {
                             return "Type" + std::to_string(info.param.modelType) +
                                    (info.param.gamma == kUnlistedGamma ? "Unlisted" : "Listed") +
                                    std::to_string(info.param.gamma);
                         });

std::vector<GammaRow> Rows()
{
    std::vector<GammaRow> rows;
    int address = 1;
    const auto add = [&](int type, SavePath path, SetAt setAt, uint8_t gamma) {
        rows.push_back({type, path, setAt, gamma, address});
        address += static_cast<int>(kDisplays);
    };
    for (const uint8_t gamma : {kUnlistedGamma, uint8_t{7}}) {
        for (const SavePath path : {SavePath::AfterConnect, SavePath::AfterReload}) {
            for (const SetAt setAt : {SetAt::Before, SetAt::After})
                add(1, path, setAt, gamma);
        }
        for (const SavePath path : {SavePath::ExitCurrent, SavePath::ExitEvery})
            add(1, path, SetAt::Before, gamma);
    }
    // Back on a listed gamma after the connect read one the program does not list.
    add(1, SavePath::AfterConnect, SetAt::BackFromUnlisted, 7);
    // Types 2 and 3 take the same walk.
    for (const int type : {2, 3}) {
        for (const SetAt setAt : {SetAt::Before, SetAt::After})
            add(type, SavePath::AfterConnect, setAt, kUnlistedGamma);
        add(type, SavePath::ExitCurrent, SetAt::Before, kUnlistedGamma);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Paths, SaveGammaShown, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<GammaRow>& info) { return RowName(info.param); });

}  // namespace
