#pragma once
// What every camera module does alike with its objects: keeps the open ones, finds them by the
// record the client handed in or by type, fills the client's record on opening, fills and clears
// callback slots, delivers events, and copies an enumeration's items into the client's buffer.

#include "platform/camera/cameramodule.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace maid {

// Object: any type with the members record (ObjectRecord*), type and id (uint32_t).
template <class Object>
class ObjectList {
public:
    Object* ByRecord(const ObjectRecord* record) const
    {
        for (const auto& object : m_objects) {
            if (object->record == record) {
                return object.get();
            }
        }
        return nullptr;
    }
    Object* ByType(uint32_t type) const
    {
        for (const auto& object : m_objects) {
            if (object->type == type) {
                return object.get();
            }
        }
        return nullptr;
    }
    // Takes the opened object and tells the client through its record.
    void Add(std::unique_ptr<Object> object, ObjectRecord* record)
    {
        object->record = record;
        record->objectType = object->type;
        record->objectId = object->id;
        record->moduleRef = object.get();
        m_objects.push_back(std::move(object));
    }
    void Remove(const Object& object)
    {
        std::erase_if(m_objects, [&](const std::unique_ptr<Object>& o) { return o.get() == &object; });
    }
    size_t Size() const { return m_objects.size(); }

private:
    std::vector<std::unique_ptr<Object>> m_objects;
};

// A set command on a callback capability: data type none clears the slot.
inline int32_t SetCallback(CallbackRecord& slot, uint32_t dataType, intptr_t data)
{
    if (dataType == kDataNone) {
        slot = CallbackRecord{};
        return kResultOk;
    }
    if (dataType != kDataCallback || data == 0) {
        return kResultFailed;
    }
    slot = *reinterpret_cast<const CallbackRecord*>(data);
    return kResultOk;
}

inline void SendEvent(const CallbackRecord& slot, uint32_t event)
{
    if (slot.proc != nullptr) {
        reinterpret_cast<EventFunction>(slot.proc)(slot.reference, event, 0);
    }
}

// The items of a get-array command. The client's buffer was sized from an earlier get; a list
// that changed since does not fit.
inline int32_t CopyEnumItems(EnumRecord& record, const std::vector<uint8_t>& bytes, uint32_t elements,
                             int16_t physicalBytes)
{
    if (record.data == nullptr || record.elements != elements || record.physicalBytes != physicalBytes) {
        return kResultFailed;
    }
    if (!bytes.empty()) {
        std::memcpy(record.data, bytes.data(), bytes.size());
    }
    return kResultOk;
}

}  // namespace maid
