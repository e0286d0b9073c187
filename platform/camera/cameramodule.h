#pragma once
// The camera maker's camera module as the camera-control library sees it: one shared object per
// camera model, reached only through its single entry "MAIDEntryPoint". Everything the module
// holds is an object (module, source = camera, item = one image, data = an item's image data)
// with a table of capabilities that are read, set or started through commands. Callbacks the
// library installs are called back from inside the entry point, on the thread that called it.

#include <cstdint>

namespace maid {

inline constexpr char kEntryPointName[] = "MAIDEntryPoint";

// Results of the entry point.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultPending = 1;
inline constexpr int32_t kResultFailed = -1;
inline constexpr int32_t kResultSizeChanged = -124;  // the table changed size: ask again
inline constexpr int32_t kResultNotSupported = -127;

enum Command : uint32_t {
    kCommandIdle = 0,
    kCommandOpen = 1,
    kCommandClose = 2,
    kCommandCapCount = 3,
    kCommandCapInfos = 4,
    kCommandCapStart = 5,
    kCommandCapSet = 6,
    kCommandCapGet = 7,
    kCommandCapGetArray = 9,
};

enum DataType : uint32_t {
    kDataNone = 0,
    kDataBoolean = 1,
    kDataUnsigned = 3,
    kDataUnsignedPtr = 6,
    kDataDoublePtr = 7,
    kDataCallback = 13,
    kDataRange = 14,
    kDataEnum = 16,
    kDataObject = 17,
    kDataCapInfoArray = 18,
};

enum ObjectType : uint32_t {
    kObjectModule = 1,
    kObjectSource = 2,
    kObjectItem = 3,
    kObjectData = 4,
};

enum CapabilityType : uint32_t {
    kCapTypeProcess = 0,
    kCapTypeBoolean = 1,
    kCapTypeUnsigned = 3,
    kCapTypeFloat = 4,
    kCapTypeCallback = 5,
    kCapTypeEnum = 12,
    kCapTypeRange = 13,
};

// Allowed operations of a capability (bits).
inline constexpr uint32_t kOpStart = 1;
inline constexpr uint32_t kOpGet = 2;
inline constexpr uint32_t kOpSet = 4;

// Array types of an enumeration.
inline constexpr uint32_t kArrayUnsigned = 1;
inline constexpr uint32_t kArrayPackedString = 2;

// Events delivered to an object's event callback.
inline constexpr uint32_t kEventAddChild = 1;
inline constexpr uint32_t kEventCapChange = 4;
inline constexpr uint32_t kEventCapChangeValue = 0x10B;

// Data kind bit of a file block delivered to the data callback; file data types.
inline constexpr uint32_t kDataKindFile = 0x10;
inline constexpr uint32_t kFileTypeJpeg = 1;
inline constexpr uint32_t kFileTypeNef = 4;

// Object-level capabilities.
enum Capability : uint32_t {
    kCapProgressProc = 2,
    kCapEventProc = 3,
    kCapDataProc = 4,
    kCapModuleMode = 5,
    kCapChildren = 7,
    kCapCapture = 17,
    kCapAcquire = 20,
    kCapAutoFocus = 30,
    // Camera-level capabilities.
    kCapExposureStep = 0x8100,
    kCapModuleType = 0x8101,
    kCapPreCapture = 0x8104,
    kCapExposureStatus = 0x810B,
    kCapCompressionLevel = 0x8110,
    kCapExposureMode = 0x8111,
    kCapShutterSpeed = 0x8112,
    kCapAperture = 0x8113,
    kCapExposureComp = 0x8115,
    kCapMeteringMode = 0x8116,
    kCapSensitivity = 0x8117,
    kCapWhiteBalance = 0x8118,
    kCapFluorescentType = 0x811B,
    kCapFocusAreaMode = 0x8121,
    kCapLockCamera = 0x8141,
    kCapImageSize = 0x8157,
    kCapIsoControl = 0x816C,
    kCapNoiseReduction = 0x816D,
    kCapShootingMode = 0x818D,
    kCapBracketing = 0x81AF,
    kCapAfMode = 0x81C3,
    kCapInclination = 0x81C9,
    kCapNoiseReductionHighIso = 0x81D8,
    kCapColorSpace = 0x81DB,
    kCapPictureControl = 0x822E,
    kCapActiveDLighting = 0x8232,
    kCapWhiteBalanceSubValue = 0x824D,
    kCapAutoDistortion = 0x8282,
    kCapRemoteMode = 0x8305,
    kCapHdrMode = 0x8320,
};

// One object of the module. The client fills type, id and its own reference before the open
// command; the module keeps its own reference in moduleRef.
struct ObjectRecord {
    uint32_t objectType;
    uint32_t objectId;
    void* clientRef;
    void* moduleRef;
};

struct CapabilityInfo {
    uint32_t id;
    uint32_t type;
    uint32_t visibility;
    uint32_t operations;
    char description[256];
};

// An enumeration. For a list of texts (1 byte per element) elements is the number of bytes of
// the NUL-separated texts; data is a buffer the client provides for the get-array command.
struct EnumRecord {
    uint32_t arrayType;
    uint32_t elements;
    uint32_t current;
    uint32_t defaultIndex;
    int16_t physicalBytes;
    void* data;
};

struct RangeRecord {
    double value;
    double defaultValue;
    uint32_t valueIndex;
    uint32_t defaultIndex;
    double lower;
    double upper;
    uint32_t steps;  // 0: any value between the bounds
};

using GenericProc = void (*)();

struct CallbackRecord {
    GenericProc proc;
    void* reference;
};

struct FileDataInfo {
    uint32_t dataKind;
    uint32_t fileDataType;
    uint32_t totalLength;
    uint32_t start;
    uint32_t length;
};

using CompletionFunction = void (*)(ObjectRecord* object, uint32_t command, uint32_t param, uint32_t dataType,
                                intptr_t data, void* reference, int32_t result);
using EventFunction = void (*)(void* reference, uint32_t event, intptr_t data);
using ProgressFunction = void (*)(uint32_t command, uint32_t param, void* reference, uint32_t done, uint32_t total);
using DataFunction = int32_t (*)(void* reference, const FileDataInfo* info, const void* data);

// object: none only to open the module object itself; data: a value or a pointer, by data type.
using EntryPoint = int32_t (*)(ObjectRecord* object, uint32_t command, uint32_t param, uint32_t dataType,
                               intptr_t data, CompletionFunction completion, void* completionRef);

}  // namespace maid
