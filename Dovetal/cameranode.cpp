/*
 * Opens, reads, sets and closes objects of the camera module. OpenNode asks the module for an
 * object, reads its capability table and installs callbacks; the operations on capabilities look
 * into that table before they call the module. Enumerations are read in two calls, first the
 * record with the sizes, then the items into a buffer of that size. An event callback may read the
 * table afresh, so pointers into it must not be kept across a module call. CloseNode works through
 * the children before the object itself.
 */
#include "Dovetal/cameranode.h"

#include "Dovetal/libraryclock.h"

#include <cstring>

using namespace maid;

namespace {

void ProgressProc(uint32_t, uint32_t, void*, uint32_t, uint32_t) {}

void IgnoreEvent(void*, uint32_t, intptr_t) {}

// The camera's table changes with its mode; reading it afresh keeps later checks true.
void SourceEventProc(void* reference, uint32_t event, intptr_t)
{
    auto* node = static_cast<CameraNode*>(reference);
    if (node != nullptr && (event == kEventCapChange || event == kEventCapChangeValue)) {
        ReadCapabilities(*node);
    }
}

intptr_t Pointer(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// The node's address is registered as the callback's reference, so the node must not move while
// callbacks are installed; NodeHolder keeps it in one place on the heap.
int32_t SetCallback(CameraNode& node, uint32_t id, GenericProc proc)
{
    const CallbackRecord record{proc, &node};
    return CallModule(node.object, kCommandCapSet, id, kDataCallback, Pointer(&record));
}

// The record comes from an earlier get, and its element count and size fix the buffer. The items
// are fetched before the set so that index can be checked against them.
bool SelectItem(CameraNode& node, uint32_t id, EnumRecord& record, int index, bool valueItems)
{
    size_t bytes = 0;
    if (FindCapability(node, id) == nullptr || record.elements == 0 || !EnumListBytes(record, bytes)) {
        return false;
    }
    if (valueItems && record.physicalBytes != 4) {
        return false;
    }
    // Taken before any module call: a callback may read the table afresh meanwhile.
    const bool canSet = HasCapabilityOperation(node, id, kOpSet);
    std::vector<uint8_t> buffer(bytes);
    record.data = buffer.data();
    bool selected = false;
    if (CallModule(node.object, kCommandCapGetArray, id, kDataEnum, Pointer(&record)) == kResultOk) {
        // For texts the element count is a byte count: the index must name a text.
        const size_t items = record.physicalBytes == 1 ? SplitTexts(buffer.data(), buffer.size()).size()
                                                       : record.elements;
        // Just the low 16 bits count: 0x10002 selects item 2.
        const uint32_t item = static_cast<uint32_t>(index) & 0xFFFF;
        if (canSet && item < items) {
            record.current = item;
            selected = CallModule(node.object, kCommandCapSet, id, kDataEnum, Pointer(&record)) == kResultOk;
        }
    }
    // The buffer ends with this call, so the caller's record must not keep pointing into it.
    record.data = nullptr;
    return selected;
}

}  // namespace

// The root object has no parent to open it, so the entry point is called directly. A failure to
// install callbacks is not reported; the node is returned all the same.
NodeHolder OpenNode(ModuleBinding& binding, CameraNode* parent, uint32_t id)
{
    auto node = std::make_unique<CameraNode>();
    node->object.clientRef = &binding;
    int32_t result = kResultFailed;
    if (parent != nullptr) {
        result = CallModule(parent->object, kCommandOpen, id, kDataObject, Pointer(&node->object));
    } else if (binding.entry != nullptr) {
        result = binding.entry(nullptr, kCommandOpen, id, kDataObject, Pointer(&node->object), nullptr, nullptr);
    }
    if (result != kResultOk) {
        return nullptr;
    }
    if (ReadCapabilities(*node) != kResultOk) {
        CallModule(node->object, kCommandClose);
        return nullptr;
    }
    InstallCallbacks(*node);
    return node;
}

// Asks for the count, then for a table of that size. If the size changes in between, both steps
// are repeated, with 10 readings at most. A failure leaves the table empty, so later capability
// checks say no. Without a bound entry point it returns OK and touches nothing.
int32_t ReadCapabilities(CameraNode& node)
{
    const auto* binding = static_cast<const ModuleBinding*>(node.object.clientRef);
    if (binding == nullptr || binding->entry == nullptr) {
        return kResultOk;
    }
    int32_t result = kResultSizeChanged;
    for (int reading = 0; reading < kMaxCapabilityReadings; ++reading) {
        node.capabilities.clear();
        uint32_t count = 0;
        result = CallModule(node.object, kCommandCapCount, 0, kDataUnsignedPtr, Pointer(&count));
        if (result == kResultSizeChanged) {
            continue;
        }
        if (result != kResultOk) {
            return result;
        }
        if (count > kMaxCapabilities) {
            return kResultFailed;
        }
        std::vector<CapabilityInfo> table(count);
        result = CallModule(node.object, kCommandCapInfos, count, kDataCapInfoArray, Pointer(table.data()));
        if (result == kResultSizeChanged) {
            continue;
        }
        if (result == kResultOk) {
            node.capabilities = std::move(table);
        }
        return result;
    }
    return result;
}

// The pointer is good until the next ReadCapabilities, which an event may start during a module
// call.
const CapabilityInfo* FindCapability(const CameraNode& node, uint32_t id)
{
    for (const CapabilityInfo& info : node.capabilities) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}

// One matching bit of mask is enough.
bool HasCapabilityOperation(const CameraNode& node, uint32_t id, uint32_t mask)
{
    const CapabilityInfo* info = FindCapability(node, id);
    return info != nullptr && (info->operations & mask) != 0;
}

bool HasCapabilityOf(const CameraNode& node, uint32_t id, uint32_t type, uint32_t mask)
{
    const CapabilityInfo* info = FindCapability(node, id);
    return info != nullptr && info->type == type && (info->operations & mask) != 0;
}

// Appends to ids, so a caller that polls must clear it first. An empty list gives false and leaves
// ids alone.
bool ListChildren(CameraNode& node, std::vector<uint32_t>& ids)
{
    if (!HasCapabilityOf(node, kCapChildren, kCapTypeEnum, kOpGet)) {
        return false;
    }
    EnumRecord record{};
    size_t bytes = 0;
    if (CallModule(node.object, kCommandCapGet, kCapChildren, kDataEnum, Pointer(&record)) != kResultOk ||
        record.physicalBytes != 4 || record.elements == 0 || !EnumListBytes(record, bytes)) {
        return false;
    }
    std::vector<uint32_t> children(record.elements);
    record.data = children.data();
    if (CallModule(node.object, kCommandCapGetArray, kCapChildren, kDataEnum, Pointer(&record)) != kResultOk) {
        return false;
    }
    ids.insert(ids.end(), children.begin(), children.end());
    return true;
}

bool InstallCallbacks(CameraNode& node)
{
    if (HasCapabilityOperation(node, kCapProgressProc, kOpSet) &&
        SetCallback(node, kCapProgressProc, reinterpret_cast<GenericProc>(&ProgressProc)) != kResultOk) {
        return false;
    }
    // A source object has its table read afresh on capability events; other objects ignore their
    // events.
    const EventFunction eventProc = node.object.objectType == kObjectSource ? &SourceEventProc : &IgnoreEvent;
    if (HasCapabilityOperation(node, kCapEventProc, kOpSet) &&
        SetCallback(node, kCapEventProc, reinterpret_cast<GenericProc>(eventProc)) != kResultOk) {
        return false;
    }
    return true;
}

// Polls with an idle call and a 10 ms sleep until the count rises. The count is checked again
// before the clock, so a completion seen in the last round is not taken for a timeout.
bool WaitForCompletion(ObjectRecord& object, const CompletionRecord& record)
{
    IClock& clock = LibraryClock();
    const uint64_t start = clock.TickCount64();
    while (record.count == 0) {
        const int32_t idle = CallModule(object, kCommandIdle);
        clock.Sleep(kCompletionPollMs);
        if (record.count > 0 || (idle != kResultOk && idle != kResultPending)) {
            break;
        }
        if (clock.TickCount64() - start >= kCompletionTimeoutMs) {
            return false;
        }
    }
    return true;
}

bool CallModuleAndWait(ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType, intptr_t data,
                       bool idleAfter)
{
    CompletionRecord* record = nullptr;
    bool completed = false;
    if (CallModuleAsync(object, command, param, dataType, data, record) == kResultOk) {
        completed = WaitForCompletion(object, *record);
        if (idleAfter) {
            CallModule(object, kCommandIdle);
        }
    }
    // Reached after a refused start and after a timeout as well, so the record is given back on
    // each path.
    ReleaseCompletion(object, record);
    return completed;
}

// Children go first, while their parent is still open. Then the callbacks are taken out, since
// they refer to a node that is about to be freed. The result tells of this object alone, not of
// its children.
bool CloseNode(CameraNode& node)
{
    for (NodeHolder& child : node.children) {
        CloseNode(*child);
        ReleaseNode(child);
    }
    node.children.clear();
    if (node.object.clientRef == nullptr) {
        return false;
    }
    bool cleared = true;
    for (const uint32_t id : {kCapProgressProc, kCapEventProc}) {
        // After a first refusal no further callback is cleared and the module mode is left alone,
        // but the close is still tried.
        if (cleared && HasCapabilityOperation(node, id, kOpSet)) {
            cleared = CallModule(node.object, kCommandCapSet, id, kDataNone) == kResultOk;
        }
    }
    if (cleared && node.object.objectType == kObjectModule && HasCapabilityOperation(node, kCapModuleMode, kOpSet)) {
        CallModule(node.object, kCommandCapSet, kCapModuleMode, kDataNone);
    }
    return CallModule(node.object, kCommandClose) == kResultOk;
}

// Frees the memory without telling the module, so CloseNode has to come first.
void ReleaseNode(NodeHolder& holder)
{
    holder.reset();
}

bool EnumListBytes(const EnumRecord& record, size_t& bytes)
{
    if (record.physicalBytes <= 0) {
        return false;
    }
    // Multiplied in 64 bits so that large counts do not wrap: 16384 items of 4 bytes make 65536
    // and pass, 20000 make 80000 and fail.
    const uint64_t total = uint64_t{record.elements} * static_cast<uint64_t>(record.physicalBytes);
    if (total > kMaxListBytes) {
        return false;
    }
    bytes = static_cast<size_t>(total);
    return true;
}

// On success the items are in buffer; record.data is set back to null once they are read. A list
// without items succeeds with an empty buffer.
bool ReadEnumList(CameraNode& node, uint32_t id, EnumRecord& record, std::vector<uint8_t>& buffer)
{
    size_t bytes = 0;
    if (!HasCapabilityOf(node, id, kCapTypeEnum, kOpGet) ||
        CallModule(node.object, kCommandCapGet, id, kDataEnum, Pointer(&record)) != kResultOk ||
        !EnumListBytes(record, bytes)) {
        return false;
    }
    buffer.assign(bytes, 0);
    if (buffer.empty()) {
        return true;  // a list without items
    }
    record.data = buffer.data();
    const bool read = CallModule(node.object, kCommandCapGetArray, id, kDataEnum, Pointer(&record)) == kResultOk;
    record.data = nullptr;
    return read;
}

bool SelectTextItem(CameraNode& node, uint32_t id, EnumRecord& record, int index)
{
    return SelectItem(node, id, record, index, false);
}

bool SelectValueItem(CameraNode& node, uint32_t id, EnumRecord& record, int index)
{
    return SelectItem(node, id, record, index, true);
}

bool SetBooleanCapability(CameraNode& node, uint32_t id, int flag)
{
    if (!HasCapabilityOf(node, id, kCapTypeBoolean, kOpSet)) {
        return false;
    }
    return CallModule(node.object, kCommandCapSet, id, kDataBoolean, flag != 0 ? 1 : 2) == kResultOk;
}

// The value itself travels in the data argument, not its address.
bool SetUnsignedCapability(CameraNode& node, uint32_t id, uint32_t value)
{
    if (!HasCapabilityOf(node, id, kCapTypeUnsigned, kOpSet)) {
        return false;
    }
    return CallModuleAndWait(node.object, kCommandCapSet, id, kDataUnsigned, value, true);
}

// "Auto" and "Sunny" with their terminators take 11 bytes: the offset goes 0, 5, 11 and two texts
// result. Two terminators in a row give an empty text, which keeps the positions of later items
// right.
std::vector<std::string> SplitTexts(const uint8_t* data, size_t bytes)
{
    std::vector<std::string> texts;
    size_t offset = 0;
    while (offset < bytes) {
        const auto* start = reinterpret_cast<const char*>(data + offset);
        const void* end = std::memchr(start, '\0', bytes - offset);
        const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - start)
                                             : bytes - offset;
        texts.emplace_back(start, length);
        offset += length + 1;
    }
    return texts;
}
