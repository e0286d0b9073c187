#pragma once
// The camera module over libgphoto2: the module object offers the camera of its model (the
// folder it was loaded from names the model), the source object is that camera opened through
// libgphoto2, an item object is one file the camera took, its data object (id 1) the file's
// bytes. Capabilities read and set the camera's PTP properties through libgphoto2's raw widgets
// and the tables of GphotoPropertyTable. Completions, events and data blocks are delivered from
// inside the entry point, at the next idle command, on the caller's thread.

#include "platform/camera/cameramodule.h"
#include "platform/camera/maidobjectlist.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _Camera;
struct _GPContext;

class GphotoCameraModule {
public:
    explicit GphotoCameraModule(std::string model);
    ~GphotoCameraModule();
    GphotoCameraModule(const GphotoCameraModule&) = delete;
    GphotoCameraModule& operator=(const GphotoCameraModule&) = delete;

    int32_t Entry(maid::ObjectRecord* object, uint32_t command, uint32_t param, uint32_t dataType, intptr_t data,
                  maid::CompletionFunction completion, void* completionRef);

private:
    struct Capability {
        uint32_t id;
        uint32_t type;
        uint32_t operations;
        uint16_t property = 0;  // the PTP property behind it, 0 for none
    };
    struct Object {
        uint32_t type = 0;
        uint32_t id = 0;
        maid::ObjectRecord* record = nullptr;
        maid::CallbackRecord progress{};
        maid::CallbackRecord event{};
        maid::CallbackRecord data{};
        std::vector<Capability> capabilities;
        uint32_t fileType = 0;        // item and data objects
        uint32_t itemId = 0;          // data objects
        std::vector<uint8_t> bytes;   // data objects: the file
    };
    struct Item {
        uint32_t id;
        std::string folder;
        std::string name;
        uint32_t fileType;
        bool transferred;
    };
    // The current state of a raw widget: its choices and current value, as decimal texts.
    struct RawState {
        std::vector<std::string> choices;
        std::string current;
    };

    Object* ObjectOf(maid::ObjectRecord* record);
    Object* Source();
    const Capability* Listed(const Object& object, uint32_t id, uint32_t operation);

    int32_t Open(maid::ObjectRecord* parent, uint32_t id, maid::ObjectRecord* child);
    int32_t Close(Object& object);
    int32_t Get(Object& object, uint32_t id, uint32_t dataType, intptr_t data);
    int32_t GetArray(Object& object, uint32_t id, intptr_t data);
    int32_t Set(Object& object, uint32_t id, uint32_t dataType, intptr_t data);
    int32_t Start(Object& object, uint32_t id);

    bool OpenCamera();
    void CloseCamera();
    std::optional<std::string> FindCameraPort(bool& ptpip);
    void BuildSourceTable(Object& source);
    std::optional<RawState> ReadRaw(const std::string& widget);
    bool WriteRaw(const std::string& widget, const std::string& value);
    // The item texts or codes of an enumeration, and its current index.
    struct EnumList {
        std::vector<uint8_t> bytes;
        uint32_t elements = 0;
        int16_t physicalBytes = 0;
        uint32_t current = 0;
    };
    std::optional<EnumList> EnumItems(const Object& object, const Capability& capability);

    void Capture();
    void AddItem(const std::string& folder, const std::string& name);
    void Transfer(maid::ObjectRecord* record);
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Why the camera cannot be used: into libgphoto2's debug log and to the program.
    void Fail(const std::string& reason);

    std::recursive_mutex m_mutex;
    std::string m_model;
    _Camera* m_camera = nullptr;
    _GPContext* m_context = nullptr;
    bool m_contextError = false;  // libgphoto2 reported an error to the context
    maid::ObjectList<Object> m_objects;
    std::vector<Item> m_items;
    uint32_t m_nextItemId = 0x1000;
    std::vector<std::function<void()>> m_pending;
    // The camera's white-balance kind before the last white-balance write, put back when the
    // sub-value that must follow it is refused.
    std::optional<std::string> m_whiteBalanceBefore;
};
