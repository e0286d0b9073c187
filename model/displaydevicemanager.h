#pragma once
// The one owner of all device objects of the wall: hands out serial numbers, creates the device
// class of the current model's generation, keeps the list and the current device, answers
// lookups, and holds the factory default picture values of the second-generation picture modes.
//
// The list has its own lock: the UI thread adds, removes and sorts devices while the completion
// thread and the command log look devices up. Devices are shared: another thread gets a
// shared_ptr (FindDeviceBySerial, AcquireCurrentDevice) that keeps the device alive however long
// it works with it, even when the UI thread deletes the device from the list meanwhile; the last
// holder frees it. Plain pointers (GetCurrentDevice, GetDevices, ...) are for the UI thread, the
// one thread that deletes devices. The list lock is never held while a device's own lock is
// taken, so a thread holding a device lock may look devices up.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/displaydevice.h"
#include "platform/appmessages.h"

class IMessageSink;

class CDisplayDeviceManager {
public:
    static constexpr int kDefaultPlaceCount = 16;
    // Places 1-16 of a second-generation picture setting; empty where the mode has no default.
    using DefaultPictureEntry = std::array<std::optional<int>, kDefaultPlaceCount>;
    using DefaultPictureTable = std::map<int, DefaultPictureEntry>;

    CDisplayDeviceManager();
    virtual ~CDisplayDeviceManager();
    CDisplayDeviceManager(const CDisplayDeviceManager&) = delete;
    CDisplayDeviceManager& operator=(const CDisplayDeviceManager&) = delete;

    // A new device of the current model's generation with the next serial number; null only when
    // memory runs out (the number is then not used up). The caller appends it with AppendDevice.
    std::unique_ptr<CDisplayDevice> CreateDevice(int modelType);

    CDisplayDevice* AppendDevice(std::unique_ptr<CDisplayDevice> device);
    // Removes the device from the list (freed once no other thread holds it any more); the
    // current device becomes null when it was this one.
    bool DeleteDevice(CDisplayDevice* device);

    // Whoever keeps device pointers beyond the list (the adjustment stores) registers here and is
    // told of every device just before it is destroyed, on the thread that deletes it.
    using DeviceDeletedListener = std::function<void(const CDisplayDevice*)>;
    static void AddDeviceDeletedListener(DeviceDeletedListener listener);
    void DeleteAllDevices();
    int GetDeviceCount() const;
    CDisplayDevice* GetDeviceAt(int index) const;
    std::vector<CDisplayDevice*> GetDevices() const;

    CDisplayDevice* GetCurrentDevice() const;
    // The current device for a thread other than the UI thread; null when there is none.
    std::shared_ptr<CDisplayDevice> AcquireCurrentDevice() const;
    void SetCurrentDevice(CDisplayDevice* device);

    int GetSelectedDevices(std::vector<CDisplayDevice*>& devices) const;
    // Any thread: the device stays alive while the caller holds it.
    std::shared_ptr<CDisplayDevice> FindDeviceBySerial(int serialNumber) const;
    CDisplayDevice* FindDeviceByDisplayId(int displayId) const;
    CDisplayDevice* FindDeviceByIpAddress(const std::string& address) const;
    int GetDevicePosition(int serialNumber) const;

    // The order of the main panel's display list: RS-232C displays by display ID, LAN displays by
    // address text compared byte-wise; unknown IDs and addresses first.
    static bool IsDeviceBefore(const CDisplayDevice& a, const CDisplayDevice& b);
    void SortDevices();

    // Patches the default picture values for the current model type; run once when the model
    // type is chosen, before anyone reads the table.
    void ApplyModelDefaults();
    const DefaultPictureTable& GetDefaultPictureValues() const { return m_defaultPictureValues; }
    // Null when the mode or the place has no default.
    std::optional<int> GetDefaultPictureValue(int pictureModeCode, int place) const;

    // Forgets every cached setting and identity value of all devices (not offline) and asks the
    // sink's window to refresh.
    void InvalidateAllDevices(IMessageSink* sink);

private:
    mutable std::mutex m_listLock;
    CDisplayDevice* m_currentDevice = nullptr;
    std::vector<std::shared_ptr<CDisplayDevice>> m_devices;
    int m_serialCounter = 0;
    DefaultPictureTable m_defaultPictureValues;
};

// The program's one device manager: the owner of every display of the wall.
CDisplayDeviceManager& GetDisplayDeviceManager();
