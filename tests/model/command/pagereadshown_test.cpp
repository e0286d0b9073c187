// A settings page's read of a display outside a save, run after the display was switched at its
// remote since the program last read it (simulated LAN display on the loopback block 127.0.27.x):
// the read's brackets switch the eco mode, the on-screen display and the power-management values
// off and put back what the display showed, so that the display, asked over its own protocol
// afterwards, holds what it showed before the read, key by key. The picture page's read (its
// values unknown, as after its picture mode or colour temperature was changed) and its reload
// bracket the white balance; the other-settings page's read walks the backup inputs with the
// on-screen display off; the colour-matching page's read switches the colour-matching function to
// read each segment set. Each of those values is asked at most once in the read.

#include "tests/model/command/savetablesupport.h"

#include "model/pellardisplaydevice.h"
#include "model/showninput.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace savetest;

enum class Page { Picture, PictureReload, Other, ColorMatching };

struct Row {
    const char* name;
    Page page;
    int modelType;
    const char* address;
    const char* atRemote;  // the setting as the display's own keys set it after the read; null: none
    const char* key;       // the value it changes
    const char* shown;     // what the display then shows
    const char* before = nullptr;  // set at the remote before the program reads the display
};

// The program read each display while it held eco mode 1 and on-screen display 1 (and the HDMI
// power management on, where the row sets it); the remote then changed one of them.
const Row kRows[] = {
    {"Picture_Eco_Type4", Page::Picture, 4, "127.0.27.1", "SSU:ECS0", "QSU:ECS", "0"},
    {"Picture_Eco_Type24", Page::Picture, 24, "127.0.27.2", "SSU:ECS0", "QSU:ECS", "0"},
    {"Picture_Osd_Type4", Page::Picture, 4, "127.0.27.3", "OSP:OSD0", "QSP:OSD", "0"},
    {"Picture_Osd_Type24", Page::Picture, 24, "127.0.27.4", "OSP:OSD0", "QSP:OSD", "0"},
    {"Picture_HdmiPower_Type4", Page::Picture, 4, "127.0.27.5", "SSU:D1H0", "QSU:D1H", "0", "SSU:D1H1"},
    {"Picture_HdmiPower_Type24", Page::Picture, 24, "127.0.27.6", "SSU:D1H0", "QSU:D1H", "0", "SSU:D1H1"},
    {"PictureReload_Eco_Type4", Page::PictureReload, 4, "127.0.27.7", "SSU:ECS0", "QSU:ECS", "0"},
    {"PictureReload_Eco_Type24", Page::PictureReload, 24, "127.0.27.8", "SSU:ECS0", "QSU:ECS", "0"},
    {"PictureReload_Osd_Type4", Page::PictureReload, 4, "127.0.27.9", "OSP:OSD0", "QSP:OSD", "0"},
    {"PictureReload_Osd_Type24", Page::PictureReload, 24, "127.0.27.10", "OSP:OSD0", "QSP:OSD", "0"},
    {"PictureReload_HdmiPower_Type4", Page::PictureReload, 4, "127.0.27.11", "SSU:D1H0", "QSU:D1H", "0",
     "SSU:D1H1"},
    {"PictureReload_HdmiPower_Type24", Page::PictureReload, 24, "127.0.27.12", "SSU:D1H0", "QSU:D1H", "0",
     "SSU:D1H1"},
    {"Other_Osd_Type4", Page::Other, 4, "127.0.27.13", "OSP:OSD0", "QSP:OSD", "0"},
    {"Other_Osd_Type24", Page::Other, 24, "127.0.27.14", "OSP:OSD0", "QSP:OSD", "0"},
    {"ColorMatching_Function_Type20", Page::ColorMatching, 20, "127.0.27.18", "VWB:CMF1", "QWB:CMF", "1"},
    {"ColorMatching_Function_Type24", Page::ColorMatching, 24, "127.0.27.19", "VWB:CMF1", "QWB:CMF", "1"},
};

// Nothing changed at the remote.
const Row kHealthyRows[] = {
    {"Picture_Type4", Page::Picture, 4, "127.0.27.15", nullptr, "QSU:ECS", "1"},
    {"PictureReload_HdmiPowerOn_Type24", Page::PictureReload, 24, "127.0.27.16", nullptr, "QSU:D1H", "1",
     "SSU:D1H1"},
    {"Other_Type24", Page::Other, 24, "127.0.27.17", nullptr, "QSP:OSD", "1"},
    {"ColorMatching_Type24", Page::ColorMatching, 24, "127.0.27.20", nullptr, "QWB:CMF", "0"},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The values a bracket of the page's read switches and puts back, asked at most once in the read.
const char* const kBracketed[] = {"QSU:ECS", "QSP:OSD", "QSU:D1H", "QWB:CMF"};

class PageReadShown : public SaveFixture, public ::testing::WithParamInterface<Row> {
protected:
    // The display read as a save reads it, changed at its remote as the row says, and then read as
    // the row's page reads it; the page's read must have reached its bracket.
    void RunRow(const Row& row)
    {
        ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, row.address));
        CDisplayDevice* device = OpenDevice();
        if (row.before != nullptr)
            AtRemote(row.before);
        const WallSaveResult saved = ReadAndSave(device, false, m_path);
        ASSERT_EQ(saved.savedWhole, 1U) << Named(saved);
        auto& pellar = dynamic_cast<CPellarDisplayDevice&>(*device);
        ASSERT_EQ(pellar.GetEcoMode(), 1);
        ASSERT_EQ(pellar.GetOnScreenDisplay(), 1);
        if (row.before != nullptr) {
            ASSERT_EQ(pellar.GetHDMIPowerManagement(), 1);
        }

        if (row.atRemote != nullptr)
            AtRemote(row.atRemote);
        const SimDisplayState before = m_wall->Display(0).State();
        ASSERT_EQ(before.values.at(row.key), row.shown);

        m_wall->Display(0).ClearReceived();
        switch (row.page) {
        case Page::Picture:
        case Page::ColorMatching: {
            // The page finds the values of the picture mode shown unknown; the main panel selects
            // the input and picture mode before it reads them.
            const std::optional<int> input = HeldInput(device);
            ASSERT_TRUE(input.has_value());
            int mode = -1;
            {
                const auto lock = pellar.Lock();
                ASSERT_NE(pellar.GetCurrentPictureSetting(), nullptr);
                mode = pellar.GetCurrentPictureSetting()->code;
            }
            pellar.ClearPictureSettings();
            pellar.SelectInput(*input);
            pellar.SelectPictureMode(mode);
            if (row.page == Page::ColorMatching) {
                pellar.RefreshColorMatching();
                // The segment values were read with the function switched.
                EXPECT_GE(Received("VWB:CMF"), 1) << RequestsFrom(m_wall->Display(0).Received(), 0);
                break;
            }
            pellar.RefreshPictureSettings();
            // The white balance was read in calibration mode.
            EXPECT_GE(Received("VWB:CAL1"), 1) << RequestsFrom(m_wall->Display(0).Received(), 0);
            break;
        }
        case Page::PictureReload:
            pellar.ReloadPictureSettings();
            EXPECT_GE(Received("VWB:CAL1"), 1);
            break;
        case Page::Other:
            // The page finds the backup inputs unknown (as a load whose link was lost leaves them).
            pellar.ClearBackupInputSettings();
            pellar.RefreshOtherSettings();
            // The backup inputs were walked with the on-screen display off.
            EXPECT_GE(Received("OSP:OSD0"), 1);
            break;
        }
        EXPECT_EQ(ChangedBesides(Changed(before, m_wall->Display(0).State()), {}), "");
        EXPECT_EQ(m_wall->Display(0).State().values.at(row.key), row.shown);
        for (const char* query : kBracketed)
            EXPECT_LE(Received(query), 1) << query;
    }

    ScopedConnectionMode m_lan{kConnectionModeLan};
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
};

TEST_P(PageReadShown, TheDisplayHoldsWhatItShowedBefore)
{
    const Row& row = GetParam();
    const ScopedModelType model(row.modelType);
    RunRow(row);
}

INSTANTIATE_TEST_SUITE_P(ChangedAtRemote, PageReadShown, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Unchanged, PageReadShown, ::testing::ValuesIn(kHealthyRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
