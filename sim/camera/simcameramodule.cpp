/*
 * Simulates a camera module behind a single C entry point, with a second interface through which
 * tests set faults and read counters. Entry finds the client's object and dispatches the command;
 * reads are answered at once, while completions, captures and image transfers wait in m_pending
 * until an idle command runs them. A capture adds items to the camera's list, the client opens an
 * item and its data object, and an acquire sends the bytes in blocks to the client's data
 * callback. Capabilities, items, pending work and behaviour are shared state; Entry holds m_mutex
 * throughout, also while client callbacks run.
 */
#include "sim/camera/simcameramodule.h"

#include "platform/camera/maidobjectlist.h"
#include "sim/camera/simsceneclient.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

using namespace maid;

namespace {

// The number a setting's text starts with ("5.6", "1/250"'s "1", "200"), read the same way in
// every locale (the program runs in the user's, where the decimal mark may be a comma); 0 when
// the text starts with none.
double LeadingNumber(const char* text)
{
    // from_chars leaves value alone when it finds no number, so the 0.0 set here is the answer
    // then. It stops at the first character that does not fit: "1.3\"" gives 1.3.
    double value = 0.0;
    const char* end = text + std::strlen(text);
    std::from_chars(text, end, value);
    return value;
}

// Idle calls after which a "never completing" command completes after all: far beyond any wait
// a client may make, but an endless wait in the client still ends and shows as a wrong result.
constexpr int kNeverCompleteIdleCalls = 200000;

// The one child the module object lists, and the one id Open accepts under it.
constexpr uint32_t kCameraId = 1;
// The one id Open accepts under an item.
constexpr uint32_t kImageDataId = 1;
// Added to and taken from the table to change its size. It is not in m_capabilities, so Find does
// not know it and a get of it is not supported.
constexpr uint32_t kDummyCapability = 0x9F00;

// Short forms for the object type lists in LoadDefaults.
constexpr uint32_t M = kObjectModule;
constexpr uint32_t S = kObjectSource;
constexpr uint32_t I = kObjectItem;
constexpr uint32_t D = kObjectData;

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// How deep the calling thread is inside the entry point. Static (initial-exec) TLS: the module is
// loaded and unloaded again and again, and dynamic TLS of an unloaded module leaves the leak
// checker at exit reading a stale block.
__attribute__((tls_model("initial-exec"))) thread_local int t_depth = 0;

// Counts the threads inside the entry point; calls made from inside a callback count once.
class CallerScope {
public:
    CallerScope(std::atomic<int>& callers, std::atomic<int>& maxCallers) : m_callers(callers)
    {
        // Only the outermost call of a thread counts, so a callback that calls the entry point
        // again does not look like a second thread.
        if (t_depth++ == 0) {
            const int now = ++m_callers;
            int seen = maxCallers.load();
            // Raises the maximum without a lock. A failed exchange loads the current maximum into
            // seen, so the loop ends once this thread has stored its count or another has stored
            // one at least as high.
            while (now > seen && !maxCallers.compare_exchange_weak(seen, now)) {
            }
            // Gives another thread the chance to arrive while this one is counted.
            std::this_thread::yield();
        }
    }
    ~CallerScope()
    {
        if (--t_depth == 0) {
            --m_callers;
        }
    }
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    std::atomic<int>& m_callers;
};

}  // namespace

SimCameraModule::SimCameraModule()
{
    LoadDefaults();
}

// Puts the camera, its faults and its counters back to the start. Open objects, the item number
// counter, the renderer and the meter are not touched, so item ids go on rising across a Reset.
// The caller holds m_mutex, except in the constructor.
void SimCameraModule::LoadDefaults()
{
    m_behaviour = SimCameraBehaviour{};
    m_removed.clear();
    m_extraCapability = false;
    m_items.clear();
    m_pending.clear();
    m_idleCalls = 0;
    m_maxCallers = 0;
    m_largestBuffer = 0;
    m_capabilities.clear();
    // The reference returned points into the vector and holds only until the next add, which may
    // move the elements; use it up before adding again.
    auto add = [this](uint32_t id, uint32_t type, uint32_t operations, std::vector<uint32_t> objects) -> Capability& {
        Capability capability;
        capability.id = id;
        capability.type = type;
        capability.operations = operations;
        capability.objectTypes = std::move(objects);
        m_capabilities.push_back(std::move(capability));
        return m_capabilities.back();
    };
    // Adds a source setting with a list of texts, of which current is the index. The defaults
    // chosen below are 1/125, ISO 100, F5.6 and JPEG Fine.
    auto texts = [&](uint32_t id, std::vector<std::string> items, uint32_t current) {
        Capability& c = add(id, kCapTypeEnum, kOpGet | kOpSet, {S});
        c.texts = std::move(items);
        c.current = current;
    };
    // Adds a source setting whose items are numbers. EnumBytes and Set take the numbers when there
    // are any and the texts otherwise.
    auto values = [&](uint32_t id, std::vector<uint32_t> items) {
        add(id, kCapTypeEnum, kOpGet | kOpSet, {S}).values = std::move(items);
    };
    const uint32_t getSet = kOpGet | kOpSet;
    add(kCapProgressProc, kCapTypeCallback, kOpSet, {M, S, I, D});
    add(kCapEventProc, kCapTypeCallback, kOpSet, {M, S, I, D});
    add(kCapDataProc, kCapTypeCallback, kOpSet, {D});
    add(kCapModuleMode, kCapTypeUnsigned, kOpSet, {M});
    add(kCapChildren, kCapTypeEnum, kOpGet, {M, S});
    add(kCapModuleType, kCapTypeUnsigned, getSet, {M});
    add(kCapCapture, kCapTypeProcess, kOpStart, {S});
    add(kCapAutoFocus, kCapTypeProcess, kOpStart, {S});
    add(kCapPreCapture, kCapTypeProcess, kOpStart, {S});
    add(kCapAcquire, kCapTypeProcess, kOpStart, {D});
    // In 1/3-stop steps, as the exposure step the camera reports ("1/3 step"): the exposure
    // search moves one item at a time and must be able to land inside its band of +-1/3 EV.
    texts(kCapShutterSpeed,
          {"1/4000", "1/3200", "1/2500", "1/2000", "1/1600", "1/1250", "1/1000", "1/800", "1/640", "1/500",
           "1/400",  "1/320",  "1/250",  "1/200",  "1/160",  "1/125",  "1/100",  "1/80",  "1/60",  "1/50",
           "1/40",   "1/30",   "1/25",   "1/20",   "1/15",   "1/13",   "1/10",   "1/8",   "1/6",   "1/5",
           "1/4",    "1/3",    "1/2.5",  "1/2",    "1/1.6",  "1/1.3",  "1\"",    "1.3\"",  "1.6\"",  "2\""},
          15);
    texts(kCapSensitivity,
          {"100", "125", "160", "200", "250", "320", "400", "500", "640", "800", "1000", "1250", "1600", "2000",
           "2500", "3200", "4000", "5000", "6400"},
          0);
    texts(kCapAperture,
          {"F3.5", "F4", "F4.5", "F5", "F5.6", "F6.3", "F7.1", "F8", "F9", "F10", "F11", "F13", "F14", "F16",
           "F18", "F20", "F22"},
          4);
    texts(kCapFocusAreaMode, {"Single-point AF", "Dynamic-area AF", "Auto-area AF"}, 0);
    texts(kCapImageSize, {"6000x4000", "4496x3000", "2992x2000"}, 0);
    texts(kCapExposureStep, {"1/3 step", "1/2 step"}, 0);
    texts(kCapPictureControl, {"Standard", "Neutral", "Vivid", "Monochrome", "Portrait", "Landscape", "Flat"}, 0);
    texts(kCapWhiteBalance, {"Auto", "Incandescent", "Sunny", "Flash", "Cloudy", "Shade", "Fluorescent", "Measure"},
          0);
    texts(kCapCompressionLevel,
          {"JPEG Basic", "JPEG Normal", "JPEG Fine", "RAW", "RAW + JPEG Basic", "RAW + JPEG Normal", "RAW + JPEG Fine"},
          2);
    values(kCapExposureMode, {0, 1, 2, 3});
    values(kCapShootingMode, {0, 1, 2});
    Capability& exposure = add(kCapExposureComp, kCapTypeRange, getSet, {S});
    // 31 steps from -5 to 5 lie 10 / 30 = 1/3 EV apart, so index 15 is -5 + 15 / 3 = 0 EV.
    exposure.range = RangeRecord{0.0, 0.0, 15, 15, -5.0, 5.0, 31};
    add(kCapExposureStatus, kCapTypeFloat, kOpGet, {S});
    // Booleans use 1 for on and 2 for off, so these start switched off; 0 is not a valid value,
    // and Set refuses it.
    for (const uint32_t id : {kCapLockCamera, kCapInclination, kCapBracketing, kCapIsoControl, kCapNoiseReduction}) {
        add(id, kCapTypeBoolean, getSet, {S}).value = 2;
    }
    for (const uint32_t id : {kCapWhiteBalanceSubValue, kCapFluorescentType, kCapAfMode, kCapMeteringMode,
                              kCapAutoDistortion, kCapNoiseReductionHighIso, kCapColorSpace, kCapActiveDLighting,
                              kCapHdrMode, kCapRemoteMode}) {
        add(id, kCapTypeUnsigned, getSet, {S});
    }
}

void SimCameraModule::Reset()
{
    std::lock_guard lock(m_mutex);
    LoadDefaults();
}

// Hands out the live settings: a change takes effect when the code next reads that field. Reset
// assigns to the same object, so the reference stays good but its fields return to the defaults.
SimCameraBehaviour& SimCameraModule::Behaviour()
{
    return m_behaviour;
}

// Null for an unknown or removed capability. Removal hides the entry and keeps it in the vector,
// so its data and request count survive. The pointer holds until LoadDefaults rebuilds the list.
SimCameraModule::Capability* SimCameraModule::Find(uint32_t id)
{
    for (Capability& capability : m_capabilities) {
        if (capability.id == id) {
            return m_removed.count(id) != 0 ? nullptr : &capability;
        }
    }
    return nullptr;
}

// The capabilities that an object of this type shows, in the order in which LoadDefaults added
// them. The count command and the infos command both use it, so their sizes agree unless
// m_extraCapability changes between them.
std::vector<const SimCameraModule::Capability*> SimCameraModule::Table(uint32_t objectType)
{
    static const Capability dummy{kDummyCapability, kCapTypeUnsigned, kOpGet, {M, S}, 0, 0.0, {}, {}, 0, {}, 0};
    std::vector<const Capability*> table;
    for (const Capability& capability : m_capabilities) {
        const auto& types = capability.objectTypes;
        if (m_removed.count(capability.id) == 0 && std::find(types.begin(), types.end(), objectType) != types.end()) {
            table.push_back(&capability);
        }
    }
    if (m_extraCapability && (objectType == M || objectType == S)) {
        table.push_back(&dummy);
    }
    return table;
}

SimCameraModule::Object* SimCameraModule::ObjectOf(ObjectRecord* record)
{
    return m_objects.ByRecord(record);
}

SimCameraModule::Object* SimCameraModule::Source()
{
    return m_objects.ByType(S);
}

// True when the capability exists, allows the operation and belongs to this type of object.
// capability is set even when the answer is false and may then be null, so use it only after true.
bool SimCameraModule::Listed(const Object& object, uint32_t id, uint32_t operation, Capability*& capability)
{
    capability = Find(id);
    if (capability == nullptr || (capability->operations & operation) == 0) {
        return false;
    }
    const auto& types = capability->objectTypes;
    return std::find(types.begin(), types.end(), object.type) != types.end();
}

// Builds the array behind an enumeration together with its true element count and size; Get may
// report other numbers in their place. Numbers are four-byte elements. Texts are packed one after
// another, each with a closing zero, and counted in bytes: the three image sizes of nine
// characters make 3 * 10 = 30 elements of one byte.
std::vector<uint8_t> SimCameraModule::EnumBytes(const Capability& capability, const Object& object,
                                                uint32_t& elements, int16_t& physicalBytes)
{
    std::vector<uint8_t> bytes;
    if (capability.id == kCapChildren) {
        std::vector<uint32_t> ids;
        // The child list is made on demand: the camera for the module object, the images not yet
        // taken away for the source.
        if (object.type == M && !m_behaviour.noCamera) {
            ids.push_back(kCameraId);
        } else if (object.type == S) {
            for (const Item& item : m_items) {
                ids.push_back(item.id);
            }
        }
        bytes.resize(ids.size() * 4);
        // An empty vector may have a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (!ids.empty()) {
            std::memcpy(bytes.data(), ids.data(), bytes.size());
        }
        elements = static_cast<uint32_t>(ids.size());
        physicalBytes = 4;
    } else if (!capability.values.empty()) {
        bytes.resize(capability.values.size() * 4);
        std::memcpy(bytes.data(), capability.values.data(), bytes.size());
        elements = static_cast<uint32_t>(capability.values.size());
        physicalBytes = 4;
    } else {
        for (const std::string& text : capability.texts) {
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0);
        }
        elements = static_cast<uint32_t>(bytes.size());
        physicalBytes = 1;
    }
    return bytes;
}

int32_t SimCameraModule::Entry(ObjectRecord* object, uint32_t command, uint32_t param, uint32_t dataType,
                               intptr_t data, CompletionFunction completion, void* completionRef)
{
    // Constructed before the lock is taken, so threads waiting for the lock count as callers too.
    // With the order reversed, the maximum would not show that a client calls from several
    // threads.
    CallerScope caller(m_callers, m_maxCallers);
    std::lock_guard lock(m_mutex);
    // Comes before the lookup of the target, because the module object is opened with a null
    // parent record.
    if (command == kCommandOpen) {
        return dataType == kDataObject ? Open(object, param, reinterpret_cast<ObjectRecord*>(data)) : kResultFailed;
    }
    Object* target = ObjectOf(object);
    if (target == nullptr) {
        return kResultFailed;
    }
    int32_t result = kResultNotSupported;
    switch (command) {
    case kCommandIdle:
        // The command fails before any pending work is touched, so completions are held back and
        // not lost.
        if (m_behaviour.failIdleCalls > 0) {
            --m_behaviour.failIdleCalls;
            return kResultFailed;  // what is pending is reported at a later idle call
        }
        RunIdle();
        return kResultOk;
    case kCommandClose:
        return Close(*target);
    case kCommandCapCount: {
        if (dataType != kDataUnsignedPtr || data == 0) {
            return kResultFailed;
        }
        *reinterpret_cast<uint32_t*>(data) = m_behaviour.reportedCapabilityCount != 0
                                                 ? m_behaviour.reportedCapabilityCount
                                                 : static_cast<uint32_t>(Table(target->type).size());
        // Flips the table after the count is given, so the infos command that follows finds
        // another size. With one change, a client is told N, asks for N infos, gets
        // kResultSizeChanged as the table now has N + 1, counts again and succeeds. It shows for
        // module and source objects, as the dummy belongs to those.
        if (m_behaviour.capabilitySizeChanges > 0) {
            --m_behaviour.capabilitySizeChanges;
            m_extraCapability = !m_extraCapability;
        }
        return kResultOk;
    }
    case kCommandCapInfos: {
        // Noted before the size check, so a request that is refused still shows in LargestBuffer.
        // The product is taken in 64 bits, where a 32-bit count times the record size cannot
        // overflow.
        m_largestBuffer = std::max<uint64_t>(m_largestBuffer, uint64_t{param} * sizeof(CapabilityInfo));
        const auto table = Table(target->type);
        if (param != table.size()) {
            return kResultSizeChanged;
        }
        auto* infos = reinterpret_cast<CapabilityInfo*>(data);
        for (size_t i = 0; i < table.size(); ++i) {
            infos[i] = CapabilityInfo{table[i]->id, table[i]->type, 0, table[i]->operations, {}};
            std::snprintf(infos[i].description, sizeof(infos[i].description), "Capability 0x%04X", table[i]->id);
        }
        return kResultOk;
    }
    case kCommandCapGet:
        return Get(*target, param, dataType, data);
    case kCommandCapGetArray:
        return GetArray(*target, param, data);
    case kCommandCapSet:
        result = Set(*target, param, dataType, data);
        break;
    case kCommandCapStart:
        result = Start(*target, param);
        break;
    default:
        return kResultNotSupported;
    }
    // A set or start that was accepted reports completion at a later idle command, even though a
    // set has already taken effect. For a start, the work was queued by Start before this, so a
    // capture or transfer runs ahead of its completion. A refused command gets its result here and
    // no completion.
    if (result == kResultOk && completion != nullptr) {
        m_pending.push_back([this, object, command, param, dataType, data, completion, completionRef] {
            // The client may have closed the object between the command and the idle call; its
            // record is then no longer to be used in a callback.
            if (ObjectOf(object) != nullptr) {
                completion(object, command, param, dataType, data, completionRef, kResultOk);
            }
        });
    }
    return result;
}

// Builds the object tree step by step: a null parent with id 0 gives the module object, under it
// comes the source, under that an item from the camera's list, and under an item its data. On
// failure nothing is added and the child record is not handed on.
int32_t SimCameraModule::Open(ObjectRecord* parentRecord, uint32_t id, ObjectRecord* child)
{
    if (child == nullptr) {
        return kResultFailed;
    }
    auto object = std::make_unique<Object>();
    object->id = id;
    if (parentRecord == nullptr) {
        if (m_behaviour.failModuleOpen || id != 0) {
            return kResultFailed;
        }
        object->type = M;
    } else {
        Object* parent = ObjectOf(parentRecord);
        if (parent == nullptr) {
            return kResultFailed;
        }
        if (parent->type == M) {
            if (m_behaviour.failSourceOpen || m_behaviour.noCamera || id != kCameraId) {
                return kResultFailed;
            }
            object->type = S;
        } else if (parent->type == S) {
            const auto item = std::find_if(m_items.begin(), m_items.end(), [id](const Item& i) { return i.id == id; });
            if (item == m_items.end()) {
                return kResultFailed;
            }
            object->type = I;
            // The file type travels from the list entry to the item and on to the data object, so
            // a transfer knows its format without the item object.
            object->fileType = item->fileType;
        } else if (parent->type == I && id == kImageDataId) {
            object->type = D;
            object->fileType = parent->fileType;
            // Lets Transfer mark the list entry that the data came from.
            object->itemId = parent->id;
        } else {
            return kResultFailed;
        }
    }
    m_objects.Add(std::move(object), child);
    return kResultOk;
}

int32_t SimCameraModule::Close(Object& object)
{
    if (object.type == M) {
        m_pending.clear();  // nothing is reported once the module object is closed
    }
    if (object.type == I) {
        // An item whose image was transferred leaves the camera's list.
        std::erase_if(m_items, [&](const Item& item) { return item.id == object.id && item.transferred; });
    }
    // Comes last, as the object is still read above; the reference is not to be used after this.
    m_objects.Remove(object);
    return kResultOk;
}

// Answers at once, without a completion. The data type must match the kind of capability: a
// mismatch gives kResultFailed, while a capability that is absent or not readable here gives
// kResultNotSupported.
int32_t SimCameraModule::Get(Object& object, uint32_t id, uint32_t dataType, intptr_t data)
{
    Capability* capability = nullptr;
    if (!Listed(object, id, kOpGet, capability) || data == 0) {
        return kResultNotSupported;
    }
    if (dataType == kDataEnum && capability->type == kCapTypeEnum) {
        auto* record = reinterpret_cast<EnumRecord*>(data);
        uint32_t elements = 0;
        int16_t physicalBytes = 0;
        // Called for the count and element size alone; the bytes are fetched by the client with
        // GetArray. For packed texts, elements counts bytes while current is the index of an item.
        EnumBytes(*capability, object, elements, physicalBytes);
        record->arrayType = physicalBytes == 1 ? kArrayPackedString : kArrayUnsigned;
        record->elements = m_behaviour.reportedListElements != 0 ? m_behaviour.reportedListElements : elements;
        record->current = capability->current;
        record->defaultIndex = 0;
        record->physicalBytes =
            m_behaviour.reportedElementBytes != 0 ? m_behaviour.reportedElementBytes : physicalBytes;
        return kResultOk;
    }
    if (dataType == kDataUnsignedPtr && (capability->type == kCapTypeUnsigned || capability->type == kCapTypeBoolean)) {
        *reinterpret_cast<uint32_t*>(data) = capability->value;
        return kResultOk;
    }
    if (dataType == kDataDoublePtr && capability->type == kCapTypeFloat) {
        *reinterpret_cast<double*>(data) = id == kCapExposureStatus ? ExposureStatus(capability->real) : capability->real;
        return kResultOk;
    }
    if (dataType == kDataRange && capability->type == kCapTypeRange) {
        *reinterpret_cast<RangeRecord*>(data) = capability->range;
        return kResultOk;
    }
    return kResultFailed;
}

int32_t SimCameraModule::GetArray(Object& object, uint32_t id, intptr_t data)
{
    Capability* capability = nullptr;
    if (!Listed(object, id, kOpGet, capability) || capability->type != kCapTypeEnum || data == 0) {
        return kResultNotSupported;
    }
    auto* record = reinterpret_cast<EnumRecord*>(data);
    // The size comes from the record as the client filled it in. A negative element size is taken
    // as 0, since a cast to an unsigned type would make it huge.
    const uint64_t handed = uint64_t{record->elements} * static_cast<uint64_t>(std::max<int16_t>(record->physicalBytes, 0));
    m_largestBuffer = std::max(m_largestBuffer, handed);
    uint32_t elements = 0;
    int16_t physicalBytes = 0;
    const std::vector<uint8_t> bytes = EnumBytes(*capability, object, elements, physicalBytes);
    return CopyEnumItems(*record, bytes, elements, physicalBytes);
}

// Checks and stores a new value at once; Entry reports the completion later. Whatever is refused
// leaves the stored value as it was.
int32_t SimCameraModule::Set(Object& object, uint32_t id, uint32_t dataType, intptr_t data)
{
    Capability* capability = Find(id);
    // Counted ahead of the checks, so refused requests are included; a removed capability is not
    // found and its count stays as it is.
    if (capability != nullptr) {
        ++capability->setRequests;
    }
    if (!Listed(object, id, kOpSet, capability) || m_behaviour.refuseSetOf == id) {
        return kResultFailed;
    }
    switch (capability->type) {
    case kCapTypeCallback: {
        // Callbacks are kept for each object and not in the capability, so every open object has
        // its own. A callback that is neither progress nor event goes to the data slot.
        maid::CallbackRecord& slot = id == kCapProgressProc ? object.progress
                                     : id == kCapEventProc  ? object.event
                                                            : object.data;
        return SetCallback(slot, dataType, data);
    }
    case kCapTypeBoolean:
        if (dataType != kDataBoolean || (data != 1 && data != 2)) {
            return kResultFailed;
        }
        capability->value = static_cast<uint32_t>(data);
        return kResultOk;
    case kCapTypeUnsigned:
        // The module mode may be set without a value; the request is accepted and nothing is
        // stored.
        if (dataType == kDataNone && id == kCapModuleMode) {
            return kResultOk;
        }
        if (dataType != kDataUnsigned) {
            return kResultFailed;
        }
        capability->value = static_cast<uint32_t>(data);
        // While the white balance stands on "Fluorescent", its sub-value also selects the
        // fluorescent type, so the two capabilities change together. The item is found by its text
        // and not its index, which still works after SetTexts has put in another list. The size
        // check is needed because SetTexts accepts any index.
        if (id == kCapWhiteBalanceSubValue) {
            Capability* wb = Find(kCapWhiteBalance);
            Capability* kind = Find(kCapFluorescentType);
            if (wb != nullptr && kind != nullptr && wb->current < wb->texts.size() &&
                Lower(wb->texts[wb->current]) == "fluorescent") {
                kind->value = capability->value;
            }
        }
        return kResultOk;
    case kCapTypeEnum: {
        if (dataType != kDataEnum || data == 0) {
            return kResultFailed;
        }
        const auto* record = reinterpret_cast<const EnumRecord*>(data);
        // The limit is the number of items, not the element count from Get: the three image sizes
        // allow 0 to 2, although their packed texts have 30 elements.
        const size_t items = capability->values.empty() ? capability->texts.size() : capability->values.size();
        if (record->current >= items) {
            return kResultFailed;
        }
        capability->current = record->current;
        if (id == kCapCompressionLevel) {
            // Sent from within the set command, so the client's event callback runs before this
            // call returns and before the completion.
            Event(object, kEventCapChange);
        }
        return kResultOk;
    }
    case kCapTypeRange: {
        if (dataType != kDataRange || data == 0) {
            return kResultFailed;
        }
        const auto* record = reinterpret_cast<const RangeRecord*>(data);
        RangeRecord& range = capability->range;
        // Zero steps means a continuous range: the value itself is checked against both limits,
        // which are allowed, and stored. Otherwise the index alone is checked and stored, so 31
        // steps allow 0 to 30, and range.value does not move.
        if (range.steps == 0) {
            if (record->value < range.lower || record->value > range.upper) {
                return kResultFailed;
            }
            range.value = record->value;
        } else {
            if (record->valueIndex >= range.steps) {
                return kResultFailed;
            }
            range.valueIndex = record->valueIndex;
        }
        return kResultOk;
    }
    default:
        return kResultFailed;
    }
}

// Accepts a process and puts its work off to the next idle command that runs what is pending. Auto
// focus and pre-capture have no work of their own here, so for them Entry's completion is all that
// follows.
int32_t SimCameraModule::Start(Object& object, uint32_t id)
{
    Capability* capability = nullptr;
    if (!Listed(object, id, kOpStart, capability)) {
        return kResultNotSupported;
    }
    if (id == kCapCapture) {
        if (m_behaviour.refuseCapture) {
            return kResultFailed;
        }
        m_pending.push_back([this] { Capture(); });
    } else if (id == kCapAcquire) {
        // Keeps the client's record and not the object, which may be closed before the work runs;
        // looking the record up again then finds nothing and the transfer is dropped.
        ObjectRecord* record = object.record;
        m_pending.push_back([this, record] {
            if (Object* data = ObjectOf(record)) {
                Transfer(*data);
            }
        });
    }
    return kResultOk;
}

// Runs what was pending when the call began. A command that is never to complete is held back
// until the 200000th idle call since the defaults were loaded; from then on work runs again at
// each call.
void SimCameraModule::RunIdle()
{
    if (m_behaviour.neverComplete && ++m_idleCalls < kNeverCompleteIdleCalls) {
        return;
    }
    std::vector<std::function<void()>> work;
    // The steps call the client, which may issue commands and thereby add to or clear m_pending.
    // Running from a separate vector keeps this loop's iterators valid and leaves new work for the
    // next idle call.
    work.swap(m_pending);
    for (auto& step : work) {
        step();
    }
}

// Turns the compression setting, as it stands when the work runs, into new items. "RAW + JPEG
// Fine" gives a raw item and then a JPEG item with the next id, "RAW" gives the raw item alone,
// and a text that names neither gives a JPEG.
void SimCameraModule::Capture()
{
    const Capability* compression = Find(kCapCompressionLevel);
    const std::string kind = compression != nullptr && compression->current < compression->texts.size()
                                 ? Lower(compression->texts[compression->current])
                                 : "jpeg";
    const bool raw = kind.find("raw") != std::string::npos;
    const bool jpeg = kind.find("jpeg") != std::string::npos || !raw;
    // The capture still completes with success, because Entry queued its completion separately.
    if (m_behaviour.captureWithoutImage) {
        return;
    }
    if (raw) {
        m_items.push_back(Item{m_nextItemId++, kFileTypeNef, false});
    }
    if (jpeg) {
        m_items.push_back(Item{m_nextItemId++, kFileTypeJpeg, false});
    }
    // One event is sent even when two items were added, so the client has to read the child list
    // to find them all. With the source closed there is nobody to tell.
    if (Object* source = Source()) {
        Event(*source, kEventAddChild);
    }
}

// Sends an image to the data callback in blocks, each with its offset, its length and the total.
// The default JPEG of 10000 bytes in blocks of 4096 starts at 0, 4096 and 8192, and the last block
// has 1808 bytes.
void SimCameraModule::Transfer(Object& data)
{
    const std::vector<uint8_t> bytes = ImageBytes(data.fileType);
    const auto proc = reinterpret_cast<DataFunction>(data.data.proc);
    // At least 1, as a block size of 0 would keep the loop below from moving on.
    const uint32_t block = std::max<uint32_t>(m_behaviour.blockBytes, 1);
    std::vector<uint32_t> starts;
    for (uint32_t start = 0; start < bytes.size(); start += block) {
        starts.push_back(start);
    }
    // The order faults need a second and a third block; a shorter image goes out in order. For
    // starts 0, 4096 and 8192, the swap gives 0, 8192, 4096, the repeat gives 0, 4096, 4096, 8192,
    // and the omission gives 0, 8192.
    if (starts.size() >= 3) {
        switch (m_behaviour.blockOrder) {
        case SimBlockOrder::SecondAndThirdSwapped:
            std::swap(starts[1], starts[2]);
            break;
        case SimBlockOrder::SecondTwice:
            starts.insert(starts.begin() + 2, starts[1]);
            break;
        case SimBlockOrder::SecondLeftOut:
            starts.erase(starts.begin() + 1);
            break;
        case SimBlockOrder::InOrder:
            break;
        }
    }
    for (const uint32_t start : starts) {
        if (proc == nullptr) {
            break;
        }
        const uint32_t length = std::min<uint32_t>(block, static_cast<uint32_t>(bytes.size()) - start);
        // A false total changes what the client is told and nothing about the blocks that are
        // sent.
        const uint32_t total =
            m_behaviour.reportedImageBytes != 0 ? m_behaviour.reportedImageBytes : static_cast<uint32_t>(bytes.size());
        const FileDataInfo info{kDataKindFile, data.fileType, total, start, length};
        proc(data.data.reference, &info, bytes.data() + start);
        if (m_behaviour.cutTransferShort) {
            break;
        }
    }
    if (proc != nullptr && m_behaviour.extraBlockAfterLast && !bytes.empty()) {
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        // The extra block claims to start where the image ends. Its bytes are taken from the
        // image's beginning, and its length is held to the image's size so that the callback reads
        // existing memory.
        const FileDataInfo info{kDataKindFile, data.fileType, size, size, std::min(block, size)};
        proc(data.data.reference, &info, bytes.data());
    }
    // Marks the entry whether or not all blocks went out; closing the item object then takes it
    // off the list.
    for (Item& item : m_items) {
        if (item.id == data.itemId) {
            item.transferred = true;
        }
    }
}

void SimCameraModule::Event(Object& object, uint32_t event)
{
    SendEvent(object.event, event);
}

void SimCameraModule::SetTexts(uint32_t capability, const std::vector<std::string>& texts, uint32_t current)
{
    std::lock_guard lock(m_mutex);
    if (Capability* c = Find(capability)) {
        c->texts = texts;
        // EnumBytes and Set prefer numbers to texts, so any numbers must go or the new texts would
        // not show.
        c->values.clear();
        c->current = current;
    }
}

void SimCameraModule::RemoveCapability(uint32_t capability)
{
    std::lock_guard lock(m_mutex);
    m_removed.insert(capability);
}

void SimCameraModule::SetOperations(uint32_t capability, uint32_t operations)
{
    std::lock_guard lock(m_mutex);
    if (Capability* c = Find(capability)) {
        c->operations = operations;
    }
}

void SimCameraModule::SetRange(uint32_t capability, double lower, double upper, uint32_t steps)
{
    std::lock_guard lock(m_mutex);
    if (Capability* c = Find(capability)) {
        // Value and index go back to 0 whatever the limits are; steps of 0 makes the range
        // continuous.
        c->range = RangeRecord{0.0, 0.0, 0, 0, lower, upper, steps};
    }
}

void SimCameraModule::SetValue(uint32_t capability, uint32_t value)
{
    std::lock_guard lock(m_mutex);
    if (Capability* c = Find(capability)) {
        c->value = value;
    }
}

void SimCameraModule::SetExposureStatus(double ev)
{
    std::lock_guard lock(m_mutex);
    if (Capability* c = Find(kCapExposureStatus)) {
        // Sets the fallback alone: ExposureStatus reads it when neither a meter nor a scene gives
        // a value.
        c->real = ev;
    }
}

uint32_t SimCameraModule::CurrentIndex(uint32_t capability)
{
    std::lock_guard lock(m_mutex);
    const Capability* c = Find(capability);
    if (c == nullptr) {
        return 0;
    }
    return c->type == kCapTypeRange ? c->range.valueIndex : c->current;
}

double SimCameraModule::RangeValue(uint32_t capability)
{
    std::lock_guard lock(m_mutex);
    const Capability* c = Find(capability);
    return c != nullptr ? c->range.value : 0.0;
}

uint32_t SimCameraModule::Value(uint32_t capability)
{
    std::lock_guard lock(m_mutex);
    const Capability* c = Find(capability);
    return c != nullptr ? c->value : 0;
}

int SimCameraModule::SetRequests(uint32_t capability)
{
    std::lock_guard lock(m_mutex);
    // Searches the list directly, as Find would hide a removed capability along with the requests
    // it received before.
    for (const Capability& c : m_capabilities) {
        if (c.id == capability) {
            return c.setRequests;
        }
    }
    return 0;
}

int SimCameraModule::OpenObjects()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_objects.Size());
}

int SimCameraModule::MaxConcurrentCallers()
{
    // An atomic read without m_mutex, so it does not wait for a command in progress.
    return m_maxCallers.load();
}

uint64_t SimCameraModule::LargestBuffer()
{
    std::lock_guard lock(m_mutex);
    return m_largestBuffer;
}

void SimCameraModule::SetRenderer(SimCameraRenderer renderer)
{
    std::lock_guard lock(m_mutex);
    m_renderer = std::move(renderer);
}

void SimCameraModule::SetMeter(SimCameraMeter meter)
{
    std::lock_guard lock(m_mutex);
    m_meter = std::move(meter);
}

// Turns the current setting texts into numbers at the time of the call, so an image is drawn with
// the settings at its transfer and not those at its capture. A setting that is removed, out of
// range or without a leading number keeps the default from SimCameraShot.
SimCameraShot SimCameraModule::CurrentShot(bool raw)
{
    const auto current = [this](uint32_t id) {
        const Capability* c = Find(id);
        return c != nullptr && c->current < c->texts.size() ? c->texts[c->current] : std::string();
    };
    SimCameraShot shot;
    shot.raw = raw;
    // "1/125" or "2\"": a fraction or whole seconds.
    const std::string shutter = current(kCapShutterSpeed);
    const size_t slash = shutter.find('/');
    const double numerator = LeadingNumber(shutter.c_str());
    // Without a slash the text is in whole or decimal seconds and is divided by 1. "1/2.5" gives 1
    // / 2.5 = 0.4 s, and "1.3\"" gives 1.3 s.
    const double denominator = slash == std::string::npos ? 1.0 : LeadingNumber(shutter.c_str() + slash + 1);
    if (numerator > 0.0 && denominator > 0.0)
        shot.shutterSeconds = numerator / denominator;
    const std::string aperture = current(kCapAperture);
    // Skips a leading F, which LeadingNumber would stop at: "F5.6" is read from "5.6".
    if (const double f = LeadingNumber(aperture.c_str() + (aperture.rfind('F', 0) == 0 ? 1 : 0)); f > 0.0)
        shot.fNumber = f;
    if (const double iso = LeadingNumber(current(kCapSensitivity).c_str()); iso > 0.0)
        shot.iso = iso;
    return shot;
}

// A meter set by a test comes first, then a scene named by the environment, then the stored value,
// which also stands in when the scene has no answer.
double SimCameraModule::ExposureStatus(double fallback)
{
    if (m_meter)
        return m_meter(CurrentShot(false));
    if (const std::optional<CSimSceneClient> scene = CSimSceneClient::FromEnvironment())
        return scene->ExposureStatus(CurrentShot(false)).value_or(fallback);
    return fallback;
}

// Takes the picture from the renderer or, without one, from the scene; the two are alternatives,
// so a renderer that returns nothing leads straight to the patterned bytes. The pattern depends on
// the position, the file type and the configured size alone, so a test can ask for the same bytes
// again and compare them with what was transferred.
std::vector<uint8_t> SimCameraModule::ImageBytes(uint32_t fileType)
{
    if (m_renderer) {
        std::vector<uint8_t> bytes = m_renderer(CurrentShot(fileType == kFileTypeNef));
        if (!bytes.empty())
            return bytes;
    } else if (const std::optional<CSimSceneClient> scene = CSimSceneClient::FromEnvironment()) {
        // The wall of a simulator in another process, when no test drew the picture itself.
        std::vector<uint8_t> bytes = scene->Render(CurrentShot(fileType == kFileTypeNef));
        if (!bytes.empty())
            return bytes;
    }
    const uint32_t size = fileType == kFileTypeNef ? m_behaviour.rawBytes : m_behaviour.jpegBytes;
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 31 + fileType);
    }
    static const uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF, 0xE1};
    static const uint8_t kNefStart[] = {'M', 'M', 0x00, 0x2A};
    const uint8_t* start = fileType == kFileTypeNef ? kNefStart : kJpegStart;
    // The first four bytes are replaced by those of the file type, or fewer when the image is
    // smaller than four bytes.
    std::copy(start, start + std::min<uint32_t>(4, size), bytes.begin());
    // Six bytes are the least that hold the four at the start and the two at the end without
    // overlap.
    if (fileType == kFileTypeJpeg && size >= 6) {
        bytes[size - 2] = 0xFF;
        bytes[size - 1] = 0xD9;
    }
    return bytes;
}

namespace {

SimCameraModule* g_camera = nullptr;

// Runs when the module file is loaded, so the camera exists before a client can look up an entry
// point; DestroyCamera removes it on unloading. A module that was really unloaded and is loaded
// again starts with a new camera.
__attribute__((constructor)) void CreateCamera()
{
    g_camera = new SimCameraModule;
}

__attribute__((destructor)) void DestroyCamera()
{
    delete g_camera;
    g_camera = nullptr;
}

}  // namespace

// Exported under its plain C name for lookup with dlsym. It passes the call on unchanged and fails
// when there is no camera object.
extern "C" __attribute__((visibility("default"))) int32_t MAIDEntryPoint(ObjectRecord* object, uint32_t command,
                                                                          uint32_t param, uint32_t dataType,
                                                                          intptr_t data, CompletionFunction completion,
                                                                          void* completionRef)
{
    return g_camera != nullptr ? g_camera->Entry(object, command, param, dataType, data, completion, completionRef)
                               : kResultFailed;
}

// Gives tests the same object that serves the entry point. The module keeps ownership: the pointer
// must not be deleted, nor used after the module file is unloaded.
extern "C" __attribute__((visibility("default"))) ISimCameraControl* SimCameraControl()
{
    return g_camera;
}
