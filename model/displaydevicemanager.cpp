/*
 * Keeps the wall's display devices in one list and holds the default picture values by mode and
 * place. A device is built by CreateDevice, enters the list through AppendDevice and leaves it
 * through DeleteDevice or DeleteAllDevices, which tell the registered listeners once the list lock
 * is released. Work that asks a device for more than its serial number runs over a pointer
 * snapshot from GetDevices, because such a call may take the device's own lock. The default table
 * is filled by the constructor and then partly overwritten by ApplyModelDefaults; it has no lock,
 * so that step must come before other threads read it.
 */
#include "model/displaydevicemanager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>
#include <tuple>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/messagesink.h"

namespace {

constexpr int N = -1;  // no default at this place

// A place counts from 1 but its value sits one lower: in row 300, place 2 is values[1], which is
// 100.
struct DefaultRow {
    int mode;
    std::array<int, CDisplayDeviceManager::kDefaultPlaceCount> values;
};

// Places: 1 BackLight, 2 Contrast, 3 Brightness, 4 Color, 5 Tint, 6 Sharpness, 7 gamma,
// 8 colour temperature, 9 DynamicContrast, 10 colour-enhancement switch, 11 colour-enhancement
// level, 12 refine enhancer, 13 gradation smoother, 14 enhance level, 15 colour-matching
// function, 16 Beamtag backlight.
constexpr DefaultRow kDefaultRows[] = {
    {100, {80, 95, 50, 60, 50, 40, 257, 261, 3, 0, N, N, N, N, N, N}},
    {101, {100, 95, 40, 70, 50, 50, 257, 262, 3, 0, N, N, N, N, N, N}},
    {102, {40, 70, 50, 50, 50, 40, 257, 259, 3, 0, N, N, N, N, N, N}},
    {200, {80, 95, 50, 50, 50, 0, 257, 261, 0, 0, N, N, N, N, N, N}},
    {201, {100, 95, 40, 75, 50, 40, 257, 262, 5, 1, N, N, N, N, N, N}},
    {202, {40, 70, 50, 50, 50, 20, 257, 259, 0, 0, N, N, N, N, N, N}},
    {300, {100, 100, 40, 70, 50, 40, 257, 262, 5, N, 3, 3, 1, 1, 0, 3}},
    {301, {80, 95, 40, 60, 50, 20, 257, 261, 5, N, 2, 3, 1, 0, 0, 3}},
    {302, {70, 90, 50, 50, 50, 0, 257, 259, 0, N, 0, 0, 0, 0, 0, 3}},
    {303, {50, 90, 50, 50, 50, 20, 257, 261, 0, N, 0, 2, 1, 0, 0, 3}},
    {304, {80, 85, 60, 50, 50, 0, 257, 261, 0, N, 2, 1, 0, 0, 0, 3}},
    {305, {100, 90, 50, 50, 50, 0, 257, 261, 0, N, 0, 0, 0, 0, 0, 3}},
};

// One change of the model patches: in picture mode `mode`, place `place` becomes `value`.
struct Patch {
    int mode;
    int place;
    int value;
};

// Every patch in the group applies to every model type listed with it.
struct ModelPatch {
    std::vector<int> modelTypes;
    std::vector<Patch> patches;
};

const std::vector<ModelPatch>& ModelPatches()
{
    // Built on the first call. No model type stands in two groups, so at most one group applies
    // and the order of the groups does not matter.
    static const std::vector<ModelPatch> kPatches = {
        {{10, 11, 29, 30, 31}, {{303, 1, 70}}},
        {{14, 18}, {{201, 3, 50}, {201, 9, 8}}},
        {{15, 16}, {{201, 3, 50}, {201, 4, 80}, {200, 6, 20}, {202, 6, 30}}},
        {{19, 20, 25},
         {{300, 2, 97}, {300, 3, 35}, {300, 4, 75}, {300, 6, 50}, {300, 9, 3},
          {301, 4, 65}, {301, 6, 30}, {301, 9, 3},
          {304, 3, 55}, {304, 6, 20}, {304, 12, 3}}},
        {{21},
         {{300, 2, 97}, {300, 3, 45}, {300, 4, 75}, {300, 6, 50}, {300, 9, 3}, {300, 11, 0}, {300, 12, 2},
          {301, 2, 90}, {301, 3, 50}, {301, 4, 75}, {301, 6, 20}, {301, 9, 2}, {301, 11, 1}, {301, 12, 1},
          {302, 1, 80},
          {304, 3, 50}, {304, 6, 30}, {304, 11, 0}}},
        {{22},
         {{300, 2, 95}, {300, 3, 50}, {300, 4, 65}, {300, 6, 50}, {300, 9, 3}, {300, 11, 2}, {300, 12, 2},
          {301, 2, 90}, {301, 3, 50}, {301, 4, 75}, {301, 6, 40}, {301, 9, 2}, {301, 11, 1}, {301, 12, 1},
          {302, 1, 80},
          {303, 6, 40},
          {304, 3, 50}, {304, 6, 30}, {304, 11, 0}}},
        {{23, 24, 26, 27},
         {{300, 2, 97}, {300, 3, 45}, {300, 4, 75}, {300, 6, 50}, {300, 9, 3}, {300, 11, 0}, {300, 12, 2},
          {301, 2, 90}, {301, 3, 50}, {301, 4, 75}, {301, 9, 2}, {301, 11, 1}, {301, 12, 1},
          {302, 1, 80},
          {303, 1, 30}, {303, 14, 0},
          {304, 1, 50}, {304, 3, 50}, {304, 6, 30}, {304, 11, 0}}},
    };
    return kPatches;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes no end for b and would read past it if
    // b were shorter.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can have;
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> LanAddressText(const CDisplayDevice& device)
{
    const ConnectionSettings* settings = device.GetLanSettings();
    if (settings == nullptr)
        return std::nullopt;
    // The length is bounded by the array, so an address that fills it without a terminating zero
    // is still read correctly.
    return std::string(settings->address, strnlen(settings->address, sizeof(settings->address)));
}

// Both sides of a comparison are reduced to one key, so that the order stays a strict weak
// ordering even for a list that mixes LAN and RS-232C devices (a wall never does). std::string
// compares its chars as unsigned, a prefix before any longer text.
using DeviceSortKey = std::tuple<bool, bool, int, std::string>;

// Tuples compare from left to right and false sorts before true: RS-232C comes before LAN, and an
// unknown ID or address before a known one. The has_value flag keeps an unknown ID apart from a
// real ID 0. IDs 2, unknown, 1 sort as unknown, 1, 2. Address texts are not compared as numbers:
// after the same beginning, ".10" comes before ".9".
DeviceSortKey SortKey(const CDisplayDevice& device)
{
    if (!device.IsLan()) {
        const std::optional<int> id = device.GetDisplayId();
        return {false, id.has_value(), id.value_or(0), std::string()};
    }
    const std::optional<std::string> text = LanAddressText(device);
    return {true, text.has_value(), 0, text.value_or(std::string())};
}

}  // namespace

CDisplayDeviceManager::CDisplayDeviceManager()
{
    for (const DefaultRow& row : kDefaultRows) {
        // The first access creates the entry with all 16 places empty; places marked N are skipped
        // below and stay that way.
        DefaultPictureEntry& entry = m_defaultPictureValues[row.mode];
        for (size_t place = 0; place < row.values.size(); ++place) {
            if (row.values[place] != N)
                entry[place] = row.values[place];
        }
    }
}

// Goes through DeleteAllDevices so that the listeners hear of the remaining devices; letting the
// vector free them would tell nobody.
CDisplayDeviceManager::~CDisplayDeviceManager() { DeleteAllDevices(); }

std::unique_ptr<CDisplayDevice> CDisplayDeviceManager::CreateDevice(int modelType)
{
    // The lock also covers the serial counter, so two threads creating devices cannot get the same
    // number.
    const std::lock_guard<std::mutex> lock(m_listLock);
    const int type = ModelType;
    std::unique_ptr<CDisplayDevice> device;
    try {
        // The class follows the program-wide ModelType, not the modelType argument, which is only
        // passed on to the new device.
        if (type == 33 || type == 34 || IsFirstGenerationModel())
            device = std::make_unique<COrvelDisplayDevice>(modelType, m_serialCounter);
        else
            device = std::make_unique<CPellarDisplayDevice>(modelType, m_serialCounter);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The counter only ever rises, starting at 0. A deleted device's number is not given out
    // again, so an old serial number finds nothing rather than another device.
    ++m_serialCounter;
    return device;
}

// Ownership passes to the list, where it becomes shared. The returned plain pointer keeps nothing
// alive; null in gives null back and leaves the list unchanged.
CDisplayDevice* CDisplayDeviceManager::AppendDevice(std::unique_ptr<CDisplayDevice> device)
{
    if (!device)
        return nullptr;
    const std::lock_guard<std::mutex> lock(m_listLock);
    m_devices.push_back(std::move(device));
    return m_devices.back().get();
}

namespace {

// Never destroyed: the program's manager deletes its devices during exit, after function-local
// statics built later than it are gone.
std::mutex& ListenerLock()
{
    static auto* const lock = new std::mutex;
    return *lock;
}

// Callers must hold ListenerLock for as long as they use the returned reference.
std::vector<CDisplayDeviceManager::DeviceDeletedListener>& DeletedListeners()
{
    static auto* const listeners = new std::vector<CDisplayDeviceManager::DeviceDeletedListener>;
    return *listeners;
}

void NotifyDeviceDeleted(const CDisplayDevice* device)
{
    // The listeners run on a copy, outside the lock. A listener may therefore register another one
    // without blocking on the non-recursive mutex; the new one is first called for the next
    // device.
    std::vector<CDisplayDeviceManager::DeviceDeletedListener> listeners;
    {
        const std::lock_guard<std::mutex> lock(ListenerLock());
        listeners = DeletedListeners();
    }
    for (const auto& listener : listeners)
        listener(device);
}

}  // namespace

// The registration is static and lasts until the program ends, so whatever a listener captures
// must still be usable when the manager deletes its devices during exit.
void CDisplayDeviceManager::AddDeviceDeletedListener(DeviceDeletedListener listener)
{
    const std::lock_guard<std::mutex> lock(ListenerLock());
    DeletedListeners().push_back(std::move(listener));
}

// The pointer is only compared until it is found, so one that is not in the list, or null, gives
// false and no listener is called.
bool CDisplayDeviceManager::DeleteDevice(CDisplayDevice* device)
{
    // Freed outside the list lock, or later by whichever thread still holds it.
    std::shared_ptr<CDisplayDevice> removed;
    {
        const std::lock_guard<std::mutex> lock(m_listLock);
        const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                        [device](const auto& held) { return held.get() == device; });
        if (found == m_devices.end())
            return false;
        if (m_currentDevice == device)
            m_currentDevice = nullptr;
        // Moved out before the erase, which would otherwise drop the list's reference and could
        // destroy the device under the list lock.
        removed = std::move(*found);
        m_devices.erase(found);
    }
    // The local reference keeps the device alive until the listeners have returned, so they get a
    // valid pointer, though the list no longer holds it.
    NotifyDeviceDeleted(removed.get());
    return true;
}

void CDisplayDeviceManager::DeleteAllDevices()
{
    std::vector<std::shared_ptr<CDisplayDevice>> removed;
    {
        const std::lock_guard<std::mutex> lock(m_listLock);
        m_currentDevice = nullptr;
        // After the swap the list is already empty when the first listener runs, and no device
        // loses the reference held here until all have been announced.
        removed.swap(m_devices);
    }
    for (const auto& device : removed)
        NotifyDeviceDeleted(device.get());
}

int CDisplayDeviceManager::GetDeviceCount() const
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    return static_cast<int>(m_devices.size());
}

CDisplayDevice* CDisplayDeviceManager::GetDeviceAt(int index) const
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    if (index < 0 || static_cast<size_t>(index) >= m_devices.size())
        return nullptr;
    return m_devices[static_cast<size_t>(index)].get();
}

std::vector<CDisplayDevice*> CDisplayDeviceManager::GetDevices() const
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    std::vector<CDisplayDevice*> devices;
    devices.reserve(m_devices.size());
    for (const auto& device : m_devices)
        devices.push_back(device.get());
    return devices;
}

CDisplayDevice* CDisplayDeviceManager::GetCurrentDevice() const
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    return m_currentDevice;
}

std::shared_ptr<CDisplayDevice> CDisplayDeviceManager::AcquireCurrentDevice() const
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    if (m_currentDevice == nullptr)
        return nullptr;
    // The current device is kept as a plain pointer, so its owner has to be found in the list. A
    // current device that was never appended gives null.
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [this](const auto& held) { return held.get() == m_currentDevice; });
    return found != m_devices.end() ? *found : nullptr;
}

// The pointer is stored without a look at the list; null means that there is no current device.
void CDisplayDeviceManager::SetCurrentDevice(CDisplayDevice* device)
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    m_currentDevice = device;
}

int CDisplayDeviceManager::GetSelectedDevices(std::vector<CDisplayDevice*>& devices) const
{
    devices.clear();
    for (CDisplayDevice* device : GetDevices()) {
        if (device->IsSelected())
            devices.push_back(device);
    }
    // The result is 0 in every case and is not a count; the selection is in the vector, which is
    // empty when nothing is selected.
    return 0;
}

std::shared_ptr<CDisplayDevice> CDisplayDeviceManager::FindDeviceBySerial(int serialNumber) const
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    if (serialNumber < 0 || serialNumber >= m_serialCounter)
        return nullptr;
    for (const auto& device : m_devices) {
        // Called under the list lock, so GetSerialNumber must not take the device's own lock.
        if (device->GetSerialNumber() == serialNumber)
            return device;
    }
    return nullptr;
}

CDisplayDevice* CDisplayDeviceManager::FindDeviceByDisplayId(int displayId) const
{
    for (CDisplayDevice* device : GetDevices()) {
        // An empty optional equals no number, so a device whose ID is unknown is never matched.
        // Among equal IDs the first in list order wins.
        if (device->GetDisplayId() == displayId)
            return device;
    }
    return nullptr;
}

// Letter case is ignored, so "PANEL-A" finds "panel-a". RS-232C devices and LAN devices without
// settings are passed over.
CDisplayDevice* CDisplayDeviceManager::FindDeviceByIpAddress(const std::string& address) const
{
    for (CDisplayDevice* device : GetDevices()) {
        if (!device->IsLan())
            continue;
        const std::optional<std::string> text = LanAddressText(*device);
        if (text && EqualsIgnoringCase(*text, address))
            return device;
    }
    return nullptr;
}

// The position holds only until the list is next sorted or a device is removed, while the serial
// number stays with its device.
int CDisplayDeviceManager::GetDevicePosition(int serialNumber) const
{
    const std::lock_guard<std::mutex> lock(m_listLock);
    if (serialNumber < 0 || serialNumber >= m_serialCounter)
        return -1;
    for (size_t index = 0; index < m_devices.size(); ++index) {
        if (m_devices[index]->GetSerialNumber() == serialNumber)
            return static_cast<int>(index);
    }
    return -1;
}

bool CDisplayDeviceManager::IsDeviceBefore(const CDisplayDevice& a, const CDisplayDevice& b)
{
    return SortKey(a) < SortKey(b);
}

void CDisplayDeviceManager::SortDevices()
{
    // Keys are read before the list lock is taken: reading a device takes its own lock, and a
    // thread that holds a device lock may be waiting for the list lock.
    std::map<const CDisplayDevice*, DeviceSortKey> keys;
    for (const CDisplayDevice* device : GetDevices())
        keys.emplace(device, SortKey(*device));
    const std::lock_guard<std::mutex> lock(m_listLock);
    // Devices with equal keys keep their order. keys.at throws for a device that is not in the
    // snapshot, so the list must not gain one between the two steps; this holds while adding and
    // sorting stay on the same thread.
    std::stable_sort(m_devices.begin(), m_devices.end(),
                     [&keys](const auto& a, const auto& b) { return keys.at(a.get()) < keys.at(b.get()); });
}

// Values are overwritten in place and never reset to the built-in rows, so a second run for
// another type would leave the first type's patches standing. A type in no group changes nothing.
void CDisplayDeviceManager::ApplyModelDefaults()
{
    const int type = ModelType;
    for (const ModelPatch& modelPatch : ModelPatches()) {
        if (std::find(modelPatch.modelTypes.begin(), modelPatch.modelTypes.end(), type) == modelPatch.modelTypes.end())
            continue;
        // For type 21, the patch {300, 11, 0} writes index 10 of mode 300 and turns the built-in 3
        // into 0.
        for (const Patch& patch : modelPatch.patches)
            m_defaultPictureValues[patch.mode][static_cast<size_t>(patch.place - 1)] = patch.value;
    }
}

// Mode 100, place 2 gives 95 unless patched. Mode 300, place 10 is empty because its row has N
// there; an unknown mode or a place outside 1 to 16 gives the same empty result.
std::optional<int> CDisplayDeviceManager::GetDefaultPictureValue(int pictureModeCode, int place) const
{
    const auto entry = m_defaultPictureValues.find(pictureModeCode);
    if (entry == m_defaultPictureValues.end() || place < 1 || place > kDefaultPlaceCount)
        return std::nullopt;
    return entry->second[static_cast<size_t>(place - 1)];
}

void CDisplayDeviceManager::InvalidateAllDevices(IMessageSink* sink)
{
    // Offline nothing is cleared and no refresh is posted.
    if (ConnectionMode == kConnectionModeOffline)
        return;
    for (CDisplayDevice* device : GetDevices()) {
        device->ClearAllSettings();
        device->ClearDeviceInfo();
    }
    // Posted once, after the last device is cleared, so the refresh does not start between two
    // devices; a null sink just skips it.
    if (sink != nullptr)
        sink->PostMessage(WM_DISPLAYINFO_REFRESH, 0, 0);
}

CDisplayDeviceManager& GetDisplayDeviceManager()
{
    // Built on the first call and destroyed at program exit, when its destructor still calls the
    // listeners.
    static CDisplayDeviceManager manager;
    return manager;
}
