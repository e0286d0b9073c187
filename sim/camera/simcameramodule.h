#pragma once
// A simulated camera module: a module object offering one camera (source) whose capabilities,
// lists, captures and image transfers follow a script, and whose faults are settings. Callbacks
// are delivered from inside the entry point, chiefly during the idle command.

#include "platform/camera/cameramodule.h"
#include "platform/camera/maidobjectlist.h"
#include "sim/camera/simcameracontrol.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class SimCameraModule final : public ISimCameraControl {
public:
    SimCameraModule();

    int32_t Entry(maid::ObjectRecord* object, uint32_t command, uint32_t param, uint32_t dataType, intptr_t data,
                  maid::CompletionFunction completion, void* completionRef);

    void Reset() override;
    SimCameraBehaviour& Behaviour() override;
    void SetTexts(uint32_t capability, const std::vector<std::string>& texts, uint32_t current) override;
    void RemoveCapability(uint32_t capability) override;
    void SetOperations(uint32_t capability, uint32_t operations) override;
    void SetRange(uint32_t capability, double lower, double upper, uint32_t steps) override;
    void SetValue(uint32_t capability, uint32_t value) override;
    void SetExposureStatus(double ev) override;
    uint32_t CurrentIndex(uint32_t capability) override;
    double RangeValue(uint32_t capability) override;
    uint32_t Value(uint32_t capability) override;
    int SetRequests(uint32_t capability) override;
    int OpenObjects() override;
    int MaxConcurrentCallers() override;
    uint64_t LargestBuffer() override;
    std::vector<uint8_t> ImageBytes(uint32_t fileType) override;
    void SetRenderer(SimCameraRenderer renderer) override;
    void SetMeter(SimCameraMeter meter) override;

private:
    struct Capability {
        uint32_t id = 0;
        uint32_t type = 0;
        uint32_t operations = 0;
        std::vector<uint32_t> objectTypes;  // which objects list it
        uint32_t value = 0;
        double real = 0.0;
        std::vector<std::string> texts;  // enumeration of texts
        std::vector<uint32_t> values;    // enumeration of 4-byte values
        uint32_t current = 0;
        maid::RangeRecord range{};
        int setRequests = 0;
    };
    struct Object {
        uint32_t type = 0;
        uint32_t id = 0;
        maid::ObjectRecord* record = nullptr;
        maid::CallbackRecord progress{};
        maid::CallbackRecord event{};
        maid::CallbackRecord data{};
        uint32_t fileType = 0;  // item and data objects
        uint32_t itemId = 0;    // data objects
    };
    struct Item {
        uint32_t id;
        uint32_t fileType;
        bool transferred;
    };

    void LoadDefaults();
    Capability* Find(uint32_t id);
    std::vector<const Capability*> Table(uint32_t objectType);
    Object* ObjectOf(maid::ObjectRecord* record);
    bool Listed(const Object& object, uint32_t id, uint32_t operation, Capability*& capability);
    std::vector<uint8_t> EnumBytes(const Capability& capability, const Object& object, uint32_t& elements,
                                   int16_t& physicalBytes);

    int32_t Open(maid::ObjectRecord* parent, uint32_t id, maid::ObjectRecord* child);
    int32_t Close(Object& object);
    int32_t Get(Object& object, uint32_t id, uint32_t dataType, intptr_t data);
    int32_t GetArray(Object& object, uint32_t id, intptr_t data);
    int32_t Set(Object& object, uint32_t id, uint32_t dataType, intptr_t data);
    int32_t Start(Object& object, uint32_t id);
    void RunIdle();
    void Capture();
    void Transfer(Object& data);
    void Event(Object& object, uint32_t event);
    Object* Source();
    // The current shutter, sensitivity and aperture as numbers.
    SimCameraShot CurrentShot(bool raw);
    // What the camera meters now: the test's meter, else the scene server's, else fallback.
    double ExposureStatus(double fallback);

    std::recursive_mutex m_mutex;
    SimCameraBehaviour m_behaviour;
    std::vector<Capability> m_capabilities;
    std::set<uint32_t> m_removed;
    bool m_extraCapability = false;
    maid::ObjectList<Object> m_objects;
    std::vector<Item> m_items;
    uint32_t m_nextItemId = 0x1000;
    // Work done at the next idle command: completions, captures, transfers.
    std::vector<std::function<void()>> m_pending;
    int m_idleCalls = 0;
    std::atomic<int> m_callers{0};
    std::atomic<int> m_maxCallers{0};
    uint64_t m_largestBuffer = 0;
    SimCameraRenderer m_renderer;
    SimCameraMeter m_meter;
};
