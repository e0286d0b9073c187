/*
 * Checks the list, lookups, sorting, invalidation and default picture table of
 * CDisplayDeviceManager. Devices are made by the manager and handed back to it, and the tests then
 * work on raw pointers into its list. Which device class is made and which table patches apply
 * follow a current model type held outside the manager, so a ScopedModelType must be alive before
 * CreateDevice or ApplyModelDefaults runs. Refresh messages go to a recording sink, so no window
 * is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/appglobals.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/messagesink.h"

namespace {

// Keeps the posted messages in order instead of delivering them, so a test can compare both their
// number and their arguments.
class RecordingSink : public IMessageSink {
public:
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        posted.emplace_back(message, wParam, lParam);
    }
    std::vector<std::tuple<uint32_t, intptr_t, intptr_t>> posted;
};

// The manager owns the device after AppendDevice. The returned pointer is for looking only, and it
// dangles once the device is deleted or the manager goes out of scope.
CDisplayDevice* Add(CDisplayDeviceManager& manager, int modelType = 5)
{
    return manager.AppendDevice(manager.CreateDevice(modelType));
}

void OpenLan(CDisplayDevice& device, const char* address)
{
    ConnectionSettings settings;
    // Copies at most one character less than the field holds, which leaves the last byte for the
    // terminator.
    std::strncpy(settings.address, address, sizeof(settings.address) - 1);
    // ASSERT_EQ needs a void function and leaves only this helper, so a failed open is reported
    // but the calling test runs on.
    ASSERT_EQ(device.OpenLan(settings), 0);
}

TEST(DisplayDeviceManager, SerialNumbersRunOnAndAreNeverReused)
{
    ScopedModelType model(5);
    CDisplayDeviceManager manager;
    CDisplayDevice* first = Add(manager);
    CDisplayDevice* second = Add(manager);
    EXPECT_EQ(first->GetSerialNumber(), 0);
    EXPECT_EQ(second->GetSerialNumber(), 1);
    EXPECT_EQ(manager.FindDeviceBySerial(2), nullptr);
    EXPECT_EQ(manager.FindDeviceBySerial(-1), nullptr);
    EXPECT_EQ(manager.FindDeviceBySerial(1).get(), second);

    // The device is made current first, so that its deletion also has to clear the current device.
    // The pointer must not be used after the delete.
    manager.SetCurrentDevice(second);
    EXPECT_TRUE(manager.DeleteDevice(second));
    EXPECT_EQ(manager.GetCurrentDevice(), nullptr);
    EXPECT_EQ(manager.FindDeviceBySerial(1), nullptr);
    // The list now holds serial numbers 0 and 2. The new device gets 2 although 1 is free again,
    // and its position is 1, so a serial number can't serve as a list index.
    EXPECT_EQ(Add(manager)->GetSerialNumber(), 2);
    EXPECT_EQ(manager.GetDevicePosition(2), 1);
    EXPECT_EQ(manager.GetDevicePosition(1), -1);
    EXPECT_EQ(manager.GetDevicePosition(-1), -1);
    EXPECT_EQ(manager.GetDevicePosition(3), -1);
}

TEST(DisplayDeviceManager, CreatesTheDeviceClassOfTheCurrentModelsGeneration)
{
    CDisplayDeviceManager manager;
    {
        // The current model type 33 and the argument 5 differ on purpose: the class follows the
        // current model, while the device keeps the type it was asked for.
        ScopedModelType model(33);
        std::unique_ptr<CDisplayDevice> device = manager.CreateDevice(5);
        EXPECT_NE(dynamic_cast<COrvelDisplayDevice*>(device.get()), nullptr);
        EXPECT_EQ(device->GetModelType(), 5);
    }
    // Types 3 and 4, and 32 and 33 above, are neighbours on the two sides of a change of class.
    for (const int type : {1, 3}) {
        ScopedModelType model(type);
        EXPECT_NE(dynamic_cast<COrvelDisplayDevice*>(manager.CreateDevice(type).get()), nullptr);
    }
    for (const int type : {4, 32, 40}) {
        ScopedModelType model(type);
        EXPECT_NE(dynamic_cast<CPellarDisplayDevice*>(manager.CreateDevice(type).get()), nullptr);
    }
}

TEST(DisplayDeviceManager, FindsDevicesByDisplayIdAndAddressText)
{
    ScopedModelType model(5);
    CDisplayDeviceManager manager;
    CDisplayDevice* serial = Add(manager);
    serial->SetDisplayId(3);
    CDisplayDevice* lan = Add(manager);
    OpenLan(*lan, "127.0.0.10");

    EXPECT_EQ(manager.FindDeviceByDisplayId(3), serial);
    EXPECT_EQ(manager.FindDeviceByDisplayId(4), nullptr);
    EXPECT_EQ(manager.FindDeviceByIpAddress("127.0.0.10"), lan);
    EXPECT_EQ(manager.FindDeviceByIpAddress("127.0.000.010"), nullptr);
    EXPECT_EQ(manager.FindDeviceByIpAddress("127.0.0.1"), nullptr);
}

TEST(DisplayDeviceManager, ListsSelectedDevicesInListOrder)
{
    ScopedModelType model(5);
    CDisplayDeviceManager manager;
    CDisplayDevice* a = Add(manager);
    Add(manager);
    CDisplayDevice* c = Add(manager);
    // Selected in reverse, last device first, to show that the result follows the list and not the
    // order of selection.
    c->SetSelected(true);
    a->SetSelected(true);
    // The null entry already in the vector must be gone afterwards: the call replaces the contents
    // and doesn't append. Its return value of 0 is not a count, as two devices are selected.
    std::vector<CDisplayDevice*> selected{nullptr};
    EXPECT_EQ(manager.GetSelectedDevices(selected), 0);
    EXPECT_EQ(selected, (std::vector<CDisplayDevice*>{a, c}));
}

TEST(DisplayDeviceManager, SortsRs232cDevicesByDisplayIdUnknownFirst)
{
    ScopedModelType model(5);
    CDisplayDeviceManager manager;
    // Added as 3, unknown, 1. A device without an ID sorts before every known one, which gives
    // unknown, 1, 3.
    for (const std::optional<int> id : {std::optional<int>(3), std::optional<int>(), std::optional<int>(1)}) {
        CDisplayDevice* device = Add(manager);
        if (id)
            device->SetDisplayId(*id);
    }
    manager.SortDevices();
    EXPECT_FALSE(manager.GetDeviceAt(0)->GetDisplayId());
    EXPECT_EQ(manager.GetDeviceAt(1)->GetDisplayId(), 1);
    EXPECT_EQ(manager.GetDeviceAt(2)->GetDisplayId(), 3);
}

TEST(DisplayDeviceManager, SortsLanDevicesByAddressText)
{
    ScopedModelType model(5);
    CDisplayDeviceManager manager;
    for (const char* address : {"127.0.0.9", "127.0.0.10", "127.0.0.1"})
        OpenLan(*Add(manager), address);
    manager.SortDevices();
    std::vector<std::string> order;
    for (CDisplayDevice* device : manager.GetDevices())
        order.push_back(device->GetLanSettings()->address);
    EXPECT_EQ(order, (std::vector<std::string>{"127.0.0.1", "127.0.0.10", "127.0.0.9"}));
}

TEST(DisplayDeviceManager, InvalidateAllDevicesForgetsSettingsAndAsksForARefresh)
{
    ScopedModelType model(5);
    CDisplayDeviceManager manager;
    CDisplayDevice* device = Add(manager);
    // Gives the device settings, so that there is something to lose.
    device->SetVirtualDefaults();
    device->SetDisplayName("Wall 1");
    RecordingSink sink;
    {
        // Offline, the call must leave the settings alone and post nothing.
        ScopedConnectionMode offline(kConnectionModeOffline);
        manager.InvalidateAllDevices(&sink);
        EXPECT_TRUE(sink.posted.empty());
        EXPECT_TRUE(device->HasAnySettings());
        EXPECT_NE(device->GetCurrentInput(), nullptr);
    }
    ScopedConnectionMode lan(kConnectionModeLan);
    manager.InvalidateAllDevices(&sink);
    ASSERT_EQ(sink.posted.size(), 1U);
    EXPECT_EQ(sink.posted[0], std::make_tuple(WM_DISPLAYINFO_REFRESH, intptr_t{0}, intptr_t{0}));
    // The input and version are forgotten, while the display name and the tiling outlast the
    // invalidation.
    EXPECT_EQ(device->GetCurrentInput(), nullptr);
    EXPECT_FALSE(device->GetVersion());
    EXPECT_EQ(device->GetDisplayName(), "Wall 1");
    EXPECT_TRUE(device->GetTilingInfo());
    manager.InvalidateAllDevices(nullptr);  // no window: nothing posted, nothing fails
    EXPECT_EQ(sink.posted.size(), 1U);
}

using Entry = CDisplayDeviceManager::DefaultPictureEntry;

// Builds an expected table row. A negative value leaves its place empty but still takes it up, so
// the values after it keep their positions. The index isn't checked, so the list must not be
// longer than an Entry.
Entry Row(std::initializer_list<int> values)
{
    Entry entry;
    size_t place = 0;
    for (const int value : values) {
        if (value >= 0)
            entry[place] = value;
        ++place;
    }
    return entry;
}

// Marks an empty place in a Row call.
constexpr int N = -1;

TEST(DisplayDeviceManager, DefaultPictureValuesAsBuilt)
{
    // Neither a model type is set nor ApplyModelDefaults called: the constructor alone fills the
    // table.
    CDisplayDeviceManager manager;
    const auto& table = manager.GetDefaultPictureValues();
    EXPECT_EQ(table.size(), 12U);
    EXPECT_EQ(table.at(100), Row({80, 95, 50, 60, 50, 40, 257, 261, 3, 0, N, N, N, N, N, N}));
    EXPECT_EQ(table.at(201), Row({100, 95, 40, 75, 50, 40, 257, 262, 5, 1, N, N, N, N, N, N}));
    EXPECT_EQ(table.at(301), Row({80, 95, 40, 60, 50, 20, 257, 261, 5, N, 2, 3, 1, 0, 0, 3}));
    EXPECT_EQ(table.at(305), Row({100, 90, 50, 50, 50, 0, 257, 261, 0, N, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(manager.GetDefaultPictureValue(302, 1), 70);
    // An empty place, a mode without values and a place beyond the sixteen of a row all give an
    // empty result rather than an error.
    EXPECT_FALSE(manager.GetDefaultPictureValue(302, 10));
    EXPECT_FALSE(manager.GetDefaultPictureValue(4, 1));
    EXPECT_FALSE(manager.GetDefaultPictureValue(302, 17));
}

TEST(DisplayDeviceManager, ModelPatchesChangeOnlyTheirPlaces)
{
    struct Case {
        int modelType;
        int mode;
        int place;
        std::optional<int> expected;
    };
    // Each row names one value after patching. For example, mode 302 has 70 at place 1 as built,
    // and model type 21 must turn that into 80.
    const Case cases[] = {
        {10, 303, 1, 70},  {31, 303, 1, 70},  {14, 201, 3, 50}, {14, 201, 9, 8},  {16, 200, 6, 20},
        {15, 202, 6, 30},  {19, 304, 12, 3},  {25, 301, 4, 65}, {21, 301, 11, 1}, {21, 302, 1, 80},
        {22, 300, 4, 65},  {22, 303, 6, 40},  {22, 304, 11, 0}, {23, 303, 14, 0}, {27, 304, 1, 50},
        {23, 301, 6, 20},  {13, 303, 1, 50},
    };
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        // A new manager for each case, because patches change the table in place and would
        // otherwise carry over to the next model type.
        CDisplayDeviceManager manager;
        manager.ApplyModelDefaults();
        EXPECT_EQ(manager.GetDefaultPictureValue(c.mode, c.place), c.expected)
            << "model type " << c.modelType << ", mode " << c.mode << ", place " << c.place;
    }
}

TEST(DisplayDeviceManager, ModelPatchesLeaveTheTableOfOtherModelsAsBuilt)
{
    // The reference table, which never has ApplyModelDefaults called on it.
    const CDisplayDeviceManager built;
    for (const int type : {5, 1, 33, 40}) {
        ScopedModelType model(type);
        CDisplayDeviceManager manager;
        manager.ApplyModelDefaults();
        EXPECT_EQ(manager.GetDefaultPictureValues(), built.GetDefaultPictureValues()) << "model type " << type;
    }
    // Model type 22 patches place 4 of mode 300 to 65, so the places beside it and the same mode's
    // first place are checked for spill-over.
    ScopedModelType model(22);
    CDisplayDeviceManager manager;
    manager.ApplyModelDefaults();
    // Places of one mode are values of their own: patching 300's Brightness leaves 301's alone.
    EXPECT_EQ(manager.GetDefaultPictureValue(300, 3), 50);
    EXPECT_EQ(manager.GetDefaultPictureValue(305, 3), 50);
    EXPECT_EQ(manager.GetDefaultPictureValue(300, 1), 100);
}

}  // namespace
