// The signal, output, OSD and sound settings of the second-generation other page: their lists per
// model type, the per-input YUV/RGB select and the one-setting transfers.

#include "app/stringtable.h"
#include "tests/view/settings/settingspagetestsupport.h"

#include <QPushButton>

namespace {

// The tests work the page as a user would, by picking list items and pressing transfer buttons,
// then check where each value ends up. A pick lands in the page's edit copy first. From there it
// goes to the command sink at once when automatic transfer is on, or waits for its button.
// Displays come first in each test, since the page is filled from the current one when it is
// shown.
class SubOtherPellarSignalTest : public SettingsPageTest {};

}  // namespace

TEST_F(SubOtherPellarSignalTest, TheYuvRgbSelectHasTwoItemsOnSomeModelsAndFollowsTheInput)
{
    // The model type is set and the former panel dropped before a new page is built, so each pass
    // sees the list made for its own model. Types 18, 20 and 25 offer codes 0 and 1; types 5 and
    // 19 also offer 2.
    for (int model : {5, 18, 19, 20, 25}) {
        SCOPED_TRACE(model);
        const ScopedModelType type(model);
        m_panel.reset();
        ClearDevices();
        CPellarDisplayDevice& display = AddCurrentDisplay();
        const int first = GetFirstInputCode();
        // The select is kept per input: 1 goes to the first input and 0 to the next. A single
        // shared value would show the later 0 here and fail the check for 1.
        display.SetYUVRGBinSelect(1);
        display.SelectInput(first + 1);
        display.SetYUVRGBinSelect(0);
        display.SelectInput(first);
        CSubOtherPellarPanel& page = ShowOtherPage();
        QComboBox* yuv = Combo(page, 1204);
        const bool two = model == 18 || model == 20 || model == 25;
        EXPECT_EQ(Codes(yuv), two ? (std::vector<int>{0, 1}) : (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Shown(yuv), 1);
        display.SelectInput(first + 1);
        page.UpdateFromDevice();
        EXPECT_EQ(Shown(yuv), 0);
    }
}

TEST_F(SubOtherPellarSignalTest, ThePowerOnDelayListStartsWithAutoAndOff)
{
    const ScopedAutoTransfer on(1);
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetPowerOnScreenDelay(5);
    CSubOtherPellarPanel& page = ShowOtherPage();
    QComboBox* delay = Combo(page, 1192);
    // Codes run -1, 0, 1 to 30, so an item's index is its code plus one: index 31 is 30 seconds.
    std::vector<int> expected{-1, 0};
    for (int seconds = 1; seconds <= 30; ++seconds) {
        expected.push_back(seconds);
    }
    EXPECT_EQ(Codes(delay), expected);
    EXPECT_EQ(delay->itemText(0).toStdString(), TextByKey("OSD.Auto"));
    EXPECT_EQ(delay->itemText(1).toStdString(), TextByKey("OSD.Off1"));
    EXPECT_EQ(delay->itemText(31).toStdString(), "30");
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
    // raised by hand to run the page's handler.
    delay->setCurrentIndex(0);
    emit delay->activated(0);
    EXPECT_EQ(page.EditCopy().GetPowerOnScreenDelay(), -1);
    ASSERT_EQ(m_sink.batches.size(), 1U);
    EXPECT_EQ(m_sink.batches[0].size(), 1U);
}

TEST_F(SubOtherPellarSignalTest, EachTransferSendsTheShownValueToEveryCheckedDisplayAndClearsIt)
{
    const ScopedConnectionMode offline(kConnectionModeOffline);
    CPellarDisplayDevice& current = AddCurrentDisplay(1);
    auto& checked = static_cast<CPellarDisplayDevice&>(*AddDevice(2));
    auto& unchecked = static_cast<CPellarDisplayDevice&>(*AddDevice(3));
    for (CPellarDisplayDevice* display : {&current, &checked, &unchecked}) {
        // The input is selected before the YUV/RGB value is set, because that value is stored for
        // the selected input.
        display->SelectInput(GetFirstInputCode());
        display->SetYUVRGBinSelect(0);
        display->SetOsdLanguage(0);
        display->SetAudioMute(0);
    }
    current.SetSelected(true);
    checked.SetSelected(true);
    CSubOtherPellarPanel& page = ShowOtherPage();
    ChooseItem(Combo(page, 1204), 1);
    ChooseItem(Combo(page, 1189), 3);
    ChooseItem(Combo(page, 1229), 1);
    EXPECT_EQ(page.EditCopy().GetYUVRGBinSelect(), 1);
    for (int button : {1233, 1190, 1228}) {
        page.ControlAs<QPushButton>(button)->click();
    }
    for (CPellarDisplayDevice* display : {&current, &checked}) {
        EXPECT_EQ(display->GetYUVRGBinSelect(), 1);
        EXPECT_EQ(display->GetOsdLanguage(), OSDLanguage{3});
        EXPECT_EQ(display->GetAudioMute(), 1);
    }
    // The unchecked display keeps its starting 0 although the same clicks changed the other two to
    // 1.
    EXPECT_EQ(unchecked.GetYUVRGBinSelect(), 0);
    EXPECT_EQ(unchecked.GetAudioMute(), 0);
    EXPECT_FALSE(page.EditCopy().GetYUVRGBinSelect());
    EXPECT_FALSE(page.EditCopy().GetOsdLanguage());
    EXPECT_FALSE(page.EditCopy().GetAudioMute());
    EXPECT_FALSE(page.HasEditData());
}
