// The presentation-time group of the second-generation other page: dates that follow the month
// and leap year, the year list per model type, the read-only clock of model type 13 and the
// transfer of the values shown.

#include "tests/view/settings/settingspagetestsupport.h"

#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace {

class SubOtherPellarPresentTimeTest : public SettingsPageTest {};

// A second-generation device whose storage is one fixed block: a device made after the last one
// was freed lies at its address, whatever the allocator does (a sanitizer's quarantine included).
class SameAddressDevice final : public CPellarDisplayDevice {
public:
    using CPellarDisplayDevice::CPellarDisplayDevice;
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    // Whether a device lives in the block.
    static bool InUse();
};

std::atomic<bool> g_sameAddressInUse{false};

// The block, taken from the heap once and kept (reachable) for the program's life.
void* SameAddressBlock()
{
    static void* const block =
        ::operator new(sizeof(SameAddressDevice), std::align_val_t{alignof(SameAddressDevice)});
    return block;
}

void* SameAddressDevice::operator new(std::size_t size)
{
    if (size > sizeof(SameAddressDevice) || g_sameAddressInUse.exchange(true)) {
        throw std::bad_alloc();
    }
    return SameAddressBlock();
}

void SameAddressDevice::operator delete(void*) noexcept { g_sameAddressInUse.store(false); }

bool SameAddressDevice::InUse() { return g_sameAddressInUse.load(); }

}  // namespace

TEST_F(SubOtherPellarPresentTimeTest, TheDateFollowsTheMonthAndTheLeapYear)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetDateAndTime(2024, 1, 31, 10, 20);
    CSubOtherPellarPanel& page = ShowOtherPage();
    QComboBox* date = Combo(page, 1446);
    EXPECT_EQ(date->count(), 31);
    EXPECT_EQ(Shown(date), 31);

    ChooseItem(Combo(page, 1203), 2);
    EXPECT_EQ(page.EditCopy().GetPresentMonth(), 2);
    EXPECT_EQ(page.EditCopy().GetPresentDate(), 29);
    EXPECT_EQ(date->count(), 29);
    EXPECT_EQ(Shown(date), 29);

    // 29 February moved to 2023 becomes the 28th.
    ChooseItem(Combo(page, 1445), 2023);
    EXPECT_EQ(page.EditCopy().GetPresentYear(), 2023);
    EXPECT_EQ(page.EditCopy().GetPresentDate(), 28);
    EXPECT_EQ(date->count(), 28);
    EXPECT_EQ(Shown(date), 28);
    EXPECT_EQ(display.GetPresentDate(), 31);  // nothing reaches the display's cache before a reply

    const struct {
        int year;
        int month;
        int days;
    } months[] = {{2023, 2, 28}, {2024, 2, 29}, {2100, 2, 28}, {2000, 2, 29}, {2024, 4, 30}, {2024, 11, 30}, {2024, 12, 31}};
    for (const auto& m : months) {
        EXPECT_EQ(CSubOtherPellarPanel::DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;
    }
}

TEST_F(SubOtherPellarPresentTimeTest, EachModelsYearListRunsFromItsFirstYearTo2099)
{
    for (const auto& [model, first] : {std::pair{20, 2022}, std::pair{5, 2015}, std::pair{19, 2018}, std::pair{23, 2020}}) {
        SCOPED_TRACE(model);
        const ScopedModelType type(model);
        m_panel.reset();
        CSubOtherPellarPanel& page = MakePage();
        const std::vector<int> years = Codes(Combo(page, 1445));
        ASSERT_EQ(years.size(), static_cast<size_t>(2099 - first + 1));
        EXPECT_EQ(years.front(), first);
        EXPECT_EQ(years.back(), 2099);
        EXPECT_EQ(Combo(page, 1187)->count(), 24);
        EXPECT_EQ(Combo(page, 1188)->count(), 60);
    }
}

TEST_F(SubOtherPellarPresentTimeTest, Model13ShowsTheDisplaysClockReadOnlyAndSendsNoTime)
{
    const ScopedAutoTransfer on(1);
    const ScopedModelType model(13);
    CPellarDisplayDevice& display = AddCurrentDisplay();
    CSubOtherPellarPanel& page = ShowOtherPage();
    auto text = [&](int id) { return page.ControlAs<QLabel>(id)->text().toStdString(); };
    EXPECT_NE(text(1454).find("---- / -- / --"), std::string::npos) << text(1454);
    EXPECT_NE(text(1459).find("-- : --"), std::string::npos) << text(1459);
    EXPECT_TRUE(page.Control(1182)->isHidden());
    EXPECT_TRUE(page.Control(1445)->isHidden());

    display.SetDateAndTime(2024, 3, 5, 7, 9);
    page.UpdateFromDevice();
    EXPECT_NE(text(1454).find("2024 / 03 / 05"), std::string::npos) << text(1454);
    EXPECT_NE(text(1459).find("07 : 09"), std::string::npos) << text(1459);
    // The present-time controls are hidden for this display, so no click reaches them: their
    // handlers are run directly to show that they still send and hold nothing.
    page.OnPresentTimeChanged();
    page.OnTransferPresentTime();
    EXPECT_TRUE(m_sink.batches.empty());
    EXPECT_FALSE(page.HasEditData());
}

TEST_F(SubOtherPellarPresentTimeTest, TheTransferSendsTheSameValuesToEveryCheckedDisplay)
{
    const ScopedConnectionMode offline(kConnectionModeOffline);
    CPellarDisplayDevice& current = AddCurrentDisplay(1);
    auto& checked = static_cast<CPellarDisplayDevice&>(*AddDevice(2));
    auto& unchecked = static_cast<CPellarDisplayDevice&>(*AddDevice(3));
    current.SetDateAndTime(2024, 1, 31, 10, 20);
    current.SetSelected(true);
    checked.SetSelected(true);
    CSubOtherPellarPanel& page = ShowOtherPage();
    ChooseItem(Combo(page, 1203), 2);
    ChooseItem(Combo(page, 1187), 8);
    page.ControlAs<QPushButton>(1182)->click();
    for (CPellarDisplayDevice* display : {&current, &checked}) {
        EXPECT_EQ(display->GetPresentYear(), 2024);
        EXPECT_EQ(display->GetPresentMonth(), 2);
        EXPECT_EQ(display->GetPresentDate(), 29);
        EXPECT_EQ(display->GetPresentHour(), 8);
        EXPECT_EQ(display->GetPresentMinute(), 20);
    }
    EXPECT_FALSE(unchecked.GetPresentYear());
    EXPECT_FALSE(page.EditCopy().GetPresentYear());
}

TEST_F(SubOtherPellarPresentTimeTest, Model4SetsTheDayOfWeekAndTime)
{
    const ScopedConnectionMode offline(kConnectionModeOffline);
    const ScopedModelType model(4);
    CPellarDisplayDevice& current = AddCurrentDisplay(1);
    current.SetPresentDay(0);
    current.SetPresentTime(1, 2);
    current.SetSelected(true);
    CSubOtherPellarPanel& page = ShowOtherPage();
    ChooseItem(Combo(page, 1185), 6);
    ChooseItem(Combo(page, 1188), 45);
    EXPECT_EQ(page.EditCopy().GetPresentDay(), WeekDays{6});
    EXPECT_EQ(page.EditCopy().GetPresentMinute(), 45);
    page.ControlAs<QPushButton>(1182)->click();
    EXPECT_EQ(current.GetPresentDay(), WeekDays{6});
    EXPECT_EQ(current.GetPresentHour(), 1);
    EXPECT_EQ(current.GetPresentMinute(), 45);
}

// The hour a user picked while the display's clock was unknown belongs to that display, not to
// its address: the same display keeps the pick across refreshes until the minute is there; a
// display freed and another one made at the same address shows its own unknown clock.
TEST_F(SubOtherPellarPresentTimeTest, AClockPickStaysWithItsDisplayAndNotWithItsAddress)
{
    const ScopedModelType model(4);  // the week clock: an hour alone is no time yet
    CDisplayDeviceManager& devices = GetDisplayDeviceManager();
    const auto addInTheBlock = [&devices] {
        CDisplayDevice* device = devices.AppendDevice(std::make_unique<SameAddressDevice>(4, 900));
        device->SetDisplayId(1);
        device->SelectInput(GetFirstInputCode());
        devices.SetCurrentDevice(device);
        return reinterpret_cast<std::uintptr_t>(device);
    };
    const std::uintptr_t first = addInTheBlock();
    CSubOtherPellarPanel& page = ShowOtherPage();
    QComboBox* hour = Combo(page, 1187);
    ASSERT_EQ(hour->currentIndex(), -1);
    ChooseItem(hour, 8);
    page.UpdateFromDevice();
    EXPECT_EQ(Shown(hour), 8);
    EXPECT_FALSE(page.HasEditData());

    ASSERT_TRUE(devices.DeleteDevice(devices.GetCurrentDevice()));
    ASSERT_FALSE(SameAddressDevice::InUse());
    ASSERT_EQ(addInTheBlock(), first);
    page.UpdateFromDevice();
    EXPECT_EQ(hour->currentIndex(), -1) << "the new display shows the freed one's pick " << Shown(hour);
    EXPECT_FALSE(page.ControlAs<QPushButton>(1182)->isEnabled());
}
