/*
 * Answers the MAID entry point's commands by driving a camera through libgphoto2. Client objects
 * form a chain of module, source, item and data; each carries a capability table that Entry checks
 * before reading, setting or starting anything. Reads and writes go through ReadRaw and WriteRaw,
 * with GphotoPropertyTable translating between the camera's raw texts and the client's codes.
 * Starts and completions are only queued in m_pending, so the client must keep sending the idle
 * command for a shot or transfer to happen. Capture adds the shot's files to m_items, opening a
 * data object fetches one, and Transfer hands its bytes to the client's callback.
 */
#include "platform/camera/gphoto2/gphotocameramodule.h"

#include "platform/camera/gphoto2/gphotopropertytable.h"
#include "platform/camera/maidobjectlist.h"
#include "platform/devicefailure.h"

#include <gphoto2/gphoto2.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace maid;
using Kind = GphotoPropertyTable::Kind;

namespace {

// The single child id of the module object: EnumItems lists it and Open accepts no other id for a
// source.
constexpr uint32_t kCameraId = 1;
// Under an item, Open accepts only this id, which stands for the image file itself.
constexpr uint32_t kImageDataId = 1;
// Largest piece handed to the data callback at once. A file of 2,621,440 bytes goes out as
// 1,048,576, 1,048,576 and 524,288 bytes.
constexpr uint32_t kBlockBytes = 1024 * 1024;
// A file of a shot may come this long after the camera reported the shot done or after the file
// before it; the whole shot may take the exposure time and the margin.
constexpr int kLaterFileMs = 3000;
// Added to the exposure time to give the deadline of a shot: a 2 s exposure may take 12 s in all.
constexpr int64_t kCaptureMarginMs = 10000;
// Upper bound for the exposure time used in the deadline, so that a huge raw value cannot make
// Capture wait without end; the longest wait is 30 s + 10 s.
constexpr int64_t kLongestExposureMs = 30000;
// When set and not empty, its value is used as the libgphoto2 port path and USB detection is
// skipped.
constexpr char kPortVariable[] = "QUILVANE_CAMERA_PORT";
// The network driver is looked up under this general name instead of a model's name, which is why
// OpenCamera asks the camera for its model afterwards.
constexpr char kPtpIpModel[] = "PTP/IP Camera";

constexpr uint32_t M = kObjectModule;
constexpr uint32_t S = kObjectSource;
constexpr uint32_t I = kObjectItem;
constexpr uint32_t D = kObjectData;
constexpr uint32_t kGetSet = kOpGet | kOpSet;

// Builds the configuration name under which a property is read and written: four lowercase hex
// digits, so 0x500E becomes "500e". A 16-bit value cannot need more, so the buffer of 8 is enough.
std::string WidgetName(uint16_t property)
{
    char name[8];
    std::snprintf(name, sizeof(name), "%04x", property);
    return name;
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 may be.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Compares the ending without regard to case, so "DSC_0001.NEF" is a NEF. Every other name counts
// as JPEG, whatever its ending.
uint32_t FileTypeOf(const std::string& name)
{
    const std::string lower = Lower(name);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".nef") == 0) {
        return kFileTypeNef;
    }
    return kFileTypeJpeg;
}

// Accepts a text only when all of it is a number. Base 0 lets the prefix choose the base: "0x10"
// gives 16 and "12" gives 12, while "12 s" and the empty text give nothing.
std::optional<int64_t> Number(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

// libgphoto2's PTP/IP disconnect also closes descriptor 0 (an unused channel it never opened
// starts out as 0). Descriptor 0 is the process's standard input, and once it is closed the next
// socket takes number 0 and is closed under its owner at the next disconnect. The guard keeps
// standard input where it was across every call that may disconnect.
class StandardInputGuard {
public:
    // The copy gets number 3 or higher, so it does not take one of the standard descriptors. When
    // standard input is already closed the call gives -1 and the destructor has nothing to
    // restore.
    StandardInputGuard() : m_saved(::fcntl(0, F_DUPFD_CLOEXEC, 3)) {}
    ~StandardInputGuard()
    {
        if (m_saved < 0) {
            return;
        }
        // Standard input is put back only when descriptor 0 was really closed in between;
        // otherwise just the copy is released.
        if (::fcntl(0, F_GETFD) < 0) {
            ::dup2(m_saved, 0);
        }
        ::close(m_saved);
    }
    StandardInputGuard(const StandardInputGuard&) = delete;
    StandardInputGuard& operator=(const StandardInputGuard&) = delete;

private:
    int m_saved;
};

// A camera that goes away while libgphoto2 writes to it would raise SIGPIPE, whose default ends
// the host program. The signal is held back on the calling thread for the length of a call into
// the module, and one raised meanwhile is taken off again; libgphoto2 then sees the write fail.
class PipeSignalGuard {
public:
    // Notes whether a SIGPIPE is already waiting before blocking the signal, since one raised
    // earlier belongs to the host and must still reach it.
    PipeSignalGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~PipeSignalGuard()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            // A zero timeout takes the waiting signal without blocking. This must come before the
            // old mask returns, or the signal would be delivered at that moment and end the host
            // after all.
            const timespec none{0, 0};
            sigtimedwait(&m_pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

}  // namespace

// Only keeps the model name; the camera is not touched until a source object is opened.
GphotoCameraModule::GphotoCameraModule(std::string model) : m_model(std::move(model)) {}

GphotoCameraModule::~GphotoCameraModule()
{
    // Destruction does not pass through Entry, so it needs its own guard: closing the camera may
    // write to one that is gone.
    const PipeSignalGuard pipeGuard;
    CloseCamera();
}

// Formats into a fixed buffer, so a line is cut after 255 characters. The finished text goes to
// gp_log as an argument of "%s", which keeps percent signs in camera texts from being read as a
// format.
void GphotoCameraModule::Trace(const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    gp_log(GP_LOG_DEBUG, "quilvane-camera", "%s", line);
}

// Turns a client's record into the module's object, or null when it is not registered. Queued work
// and Transfer call it again after anything that may have closed the object, instead of keeping an
// Object pointer.
GphotoCameraModule::Object* GphotoCameraModule::ObjectOf(ObjectRecord* record)
{
    return m_objects.ByRecord(record);
}

GphotoCameraModule::Object* GphotoCameraModule::Source()
{
    return m_objects.ByType(S);
}

// Returns the table entry only when it exists and allows the operation. Both refusals give null:
// asking kOpGet (2) of kCapAcquire, which has only kOpStart (1), fails because 1 & 2 is 0.
const GphotoCameraModule::Capability* GphotoCameraModule::Listed(const Object& object, uint32_t id,
                                                                 uint32_t operation)
{
    for (const Capability& capability : object.capabilities) {
        if (capability.id == id) {
            return (capability.operations & operation) != 0 ? &capability : nullptr;
        }
    }
    return nullptr;
}

// Runs a command under the module's mutex and with SIGPIPE held back. Get, GetArray and Set act at
// once, while the work of a start and the completions of both sets and starts wait in m_pending
// for the next idle command.
int32_t GphotoCameraModule::Entry(ObjectRecord* object, uint32_t command, uint32_t param, uint32_t dataType,
                                  intptr_t data, CompletionFunction completion, void* completionRef)
{
    std::lock_guard lock(m_mutex);
    const PipeSignalGuard pipeGuard;
    // Open is handled before the lookup below because its object may be null, namely when the
    // module object itself is opened; for other commands a null or unknown object is a failure.
    if (command == kCommandOpen) {
        return dataType == kDataObject ? Open(object, param, reinterpret_cast<ObjectRecord*>(data)) : kResultFailed;
    }
    Object* target = ObjectOf(object);
    if (target == nullptr) {
        return kResultFailed;
    }
    int32_t result = kResultNotSupported;
    switch (command) {
    case kCommandIdle: {
        // The queue is moved out before it runs, so a step that queues more work or closes an
        // object, which clears m_pending, does not disturb this loop. Work added meanwhile waits
        // for the next idle command.
        std::vector<std::function<void()>> work;
        work.swap(m_pending);
        for (auto& step : work) {
            step();
        }
        return kResultOk;
    }
    case kCommandClose:
        return Close(*target);
    case kCommandCapCount:
        if (dataType != kDataUnsignedPtr || data == 0) {
            return kResultFailed;
        }
        *reinterpret_cast<uint32_t*>(data) = static_cast<uint32_t>(target->capabilities.size());
        return kResultOk;
    case kCommandCapInfos: {
        // param is the number of records the client made room for. If it differs from the table's
        // size nothing is written, and the client has to ask for the count again.
        if (param != target->capabilities.size()) {
            return kResultSizeChanged;
        }
        auto* infos = reinterpret_cast<CapabilityInfo*>(data);
        for (size_t i = 0; i < target->capabilities.size(); ++i) {
            const Capability& c = target->capabilities[i];
            infos[i] = CapabilityInfo{c.id, c.type, 0, c.operations, {}};
            // Only capabilities backed by a camera property get a description, such as "PTP
            // property 0x500E"; the others keep an empty one.
            if (c.property != 0) {
                std::snprintf(infos[i].description, sizeof(infos[i].description), "PTP property 0x%04X", c.property);
            }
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
    // Starts queue their own completion with the outcome of the work; sets complete at once.
    if (result == kResultOk && completion != nullptr && command == kCommandCapSet) {
        // The call's arguments are copied into the step because it runs after Entry has returned.
        // The object is looked up again then, and no completion is sent for one closed in between.
        m_pending.push_back([this, object, command, param, dataType, data, completion, completionRef] {
            if (ObjectOf(object) != nullptr) {
                completion(object, command, param, dataType, data, completionRef, kResultOk);
            }
        });
    }
    if (result == kResultOk && command == kCommandCapStart) {
        // The start itself has already returned kResultOk, so the real outcome reaches the client
        // only through the completion.
        m_pending.push_back([this, object, command, param, completion, completionRef] {
            // Remains kResultOk for a start with no branch below, such as kCapPreCapture, which
            // does nothing and is reported as done.
            int32_t outcome = kResultOk;
            if (ObjectOf(object) != nullptr) {
                Object* started = ObjectOf(object);
                if (param == kCapCapture) {
                    // Capture returns nothing, so the item count tells the outcome. It takes back
                    // the files of an incomplete shot: from 3 items, a full two-file shot gives 5
                    // and success, a broken one gives 3 and failure.
                    const size_t before = m_items.size();
                    Capture();
                    outcome = m_items.size() > before ? kResultOk : kResultFailed;
                } else if (param == kCapAutoFocus) {
                    // The read tests whether the camera offers the autofocus drive at all; without
                    // it nothing is written and the start completes as failed.
                    const std::optional<RawState> drive = ReadRaw("autofocusdrive");
                    outcome = drive && WriteRaw("autofocusdrive", "1") ? kResultOk : kResultFailed;
                } else if (param == kCapAcquire) {
                    Transfer(started->record);
                }
            }
            // Looked up once more because the data callback called by Transfer may have closed the
            // object.
            if (completion != nullptr && ObjectOf(object) != nullptr) {
                completion(object, command, param, kDataNone, 0, completionRef, outcome);
            }
        });
    }
    return result;
}

// Builds the object for one level of the chain, chosen by the parent's type. It is registered only
// at the very end, so a refused open drops the half-built object and leaves no entry behind.
int32_t GphotoCameraModule::Open(ObjectRecord* parentRecord, uint32_t id, ObjectRecord* child)
{
    if (child == nullptr) {
        return kResultFailed;
    }
    auto object = std::make_unique<Object>();
    object->id = id;
    // Without a parent only the module object can be opened, and only with id 0.
    if (parentRecord == nullptr) {
        if (id != 0) {
            return kResultFailed;
        }
        object->type = M;
        object->capabilities = {{kCapProgressProc, kCapTypeCallback, kOpSet},
                                {kCapEventProc, kCapTypeCallback, kOpSet},
                                {kCapModuleMode, kCapTypeUnsigned, kOpSet},
                                {kCapChildren, kCapTypeEnum, kOpGet},
                                {kCapModuleType, kCapTypeUnsigned, kGetSet}};
    } else {
        Object* parent = ObjectOf(parentRecord);
        if (parent == nullptr) {
            return kResultFailed;
        }
        if (parent->type == M) {
            // The tests run from left to right, so the camera is contacted only for the right id
            // and when no source is open. A second source would otherwise replace m_camera under
            // the first.
            if (id != kCameraId || Source() != nullptr || !OpenCamera()) {
                return kResultFailed;
            }
            object->type = S;
            BuildSourceTable(*object);
        } else if (parent->type == S) {
            // An item opens only while it is still in m_items; its file type is copied so that the
            // data object can inherit it.
            const auto item = std::find_if(m_items.begin(), m_items.end(), [id](const Item& i) { return i.id == id; });
            if (item == m_items.end()) {
                return kResultFailed;
            }
            object->type = I;
            object->fileType = item->fileType;
            object->capabilities = {{kCapProgressProc, kCapTypeCallback, kOpSet},
                                    {kCapEventProc, kCapTypeCallback, kOpSet}};
        } else if (parent->type == I && id == kImageDataId) {
            // The parent object may outlive its entry, since closing the source empties m_items.
            // The folder and name are therefore looked up by id here.
            const auto item =
                std::find_if(m_items.begin(), m_items.end(), [parent](const Item& i) { return i.id == parent->id; });
            if (item == m_items.end() || m_camera == nullptr) {
                return kResultFailed;
            }
            // The file is fetched when its data object opens, so that a transfer that breaks
            // shows as a data object that does not open.
            CameraFile* file = nullptr;
            gp_file_new(&file);
            const int got = gp_camera_file_get(m_camera, item->folder.c_str(), item->name.c_str(),
                                               GP_FILE_TYPE_NORMAL, file, m_context);
            const char* bytes = nullptr;
            unsigned long size = 0;
            // An empty file counts as a failed transfer. Sizes above UINT32_MAX are refused
            // because FileDataInfo carries lengths and offsets in 32 bits.
            if (got < GP_OK || gp_file_get_data_and_size(file, &bytes, &size) < GP_OK || size == 0 ||
                size > UINT32_MAX) {
                Trace("file %s%s not fetched: %d", item->folder.c_str(), item->name.c_str(), got);
                gp_file_unref(file);
                return kResultFailed;
            }
            // bytes points into memory owned by file, so the content must be copied before the
            // file is released.
            object->bytes.assign(reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(bytes) + size);
            gp_file_unref(file);
            object->type = D;
            object->fileType = parent->fileType;
            // Lets Transfer find the item to mark as transferred, even if the item object has been
            // closed by then.
            object->itemId = parent->id;
            object->capabilities = {{kCapProgressProc, kCapTypeCallback, kOpSet},
                                    {kCapEventProc, kCapTypeCallback, kOpSet},
                                    {kCapDataProc, kCapTypeCallback, kOpSet},
                                    {kCapAcquire, kCapTypeProcess, kOpStart}};
        } else {
            return kResultFailed;
        }
    }
    m_objects.Add(std::move(object), child);
    return kResultOk;
}

// Each type takes its own state along: the module drops queued work, the source also the camera
// and the items, and an item possibly its entry in m_items. The object is removed last because the
// steps before still read it.
int32_t GphotoCameraModule::Close(Object& object)
{
    if (object.type == M) {
        m_pending.clear();
    }
    // Queued steps would work on a camera that is gone, so they are dropped first. The items go
    // too, as their files can only be fetched through this connection.
    if (object.type == S) {
        m_pending.clear();
        CloseCamera();
        m_items.clear();
    }
    if (object.type == I) {
        // Only a transferred item disappears from the list. One closed before its data was
        // delivered stays among the children and can be opened again.
        std::erase_if(m_items, [&](const Item& item) { return item.id == object.id && item.transferred; });
    }
    m_objects.Remove(object);
    return kResultOk;
}

// The device node of a USB port path "usb:BBB,DDD"; empty for any other port.
static std::string UsbDeviceNode(const std::string& port)
{
    unsigned bus = 0;
    unsigned device = 0;
    char end = 0;
    // The last %c catches anything after the device number: "usb:001,004" fills two fields and
    // gives "/dev/bus/usb/001/004", while "usb:001,004x" fills three and is refused.
    if (std::sscanf(port.c_str(), "usb:%3u,%3u%c", &bus, &device, &end) != 2) {
        return {};
    }
    char node[32];
    std::snprintf(node, sizeof(node), "/dev/bus/usb/%03u/%03u", bus, device);
    return node;
}

// Sends the reason to the log and to ReportDeviceFailure. It does not stop anything, so the caller
// still has to return its own failure.
void GphotoCameraModule::Fail(const std::string& reason)
{
    Trace("%s", reason.c_str());
    ReportDeviceFailure(reason);
}

// Gives the port path to open and tells through ptpip which kind of driver it needs. A port from
// the environment is taken as it is; a USB port must belong to a camera of the wanted model. When
// nothing is found the reason has already been reported.
std::optional<std::string> GphotoCameraModule::FindCameraPort(bool& ptpip)
{
    if (const char* port = std::getenv(kPortVariable); port != nullptr && *port != '\0') {
        ptpip = true;
        return std::string(port);
    }
    ptpip = false;
    CameraList* list = nullptr;
    gp_list_new(&list);
    std::optional<std::string> found;
    std::string others;
    if (gp_camera_autodetect(list, m_context) >= GP_OK) {
        const std::string wanted = GphotoPropertyTable::GphotoModelName(m_model);
        // Stops at the first camera of the wanted model, so of two equal ones the first listed is
        // used. The names passed over are collected for the message below.
        for (int i = 0; i < gp_list_count(list) && !found; ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            gp_list_get_name(list, i, &name);
            gp_list_get_value(list, i, &value);
            if (name != nullptr && value != nullptr && wanted == name) {
                found = value;
            } else if (name != nullptr) {
                others += (others.empty() ? "" : ", ") + std::string(name);
            }
        }
    }
    gp_list_free(list);
    // Separates a camera of another model from no camera at all, since the user has to do
    // different things in each case.
    if (!found && !others.empty()) {
        Fail("Wrong model: libgphoto2 finds " + others + ", no " + m_model + ".");
    } else if (!found) {
        Fail("No camera: no " + m_model + " found (not connected by USB, switched off, asleep or not in PTP mode).");
    }
    return found;
}

// Finds the port, sets up driver and port, connects, and then checks the model. Each failure after
// the port was found goes through CloseCamera, so a later attempt starts with a new context and
// camera.
bool GphotoCameraModule::OpenCamera()
{
    if (m_context == nullptr) {
        m_context = gp_context_new();
        // A refused property write is only reported to the context.
        gp_context_set_error_func(
            m_context, [](GPContext*, const char* text, void* self) {
                // The flag stays set until WriteRaw clears it; WriteRaw uses it to detect a
                // refusal that the return value does not show.
                static_cast<GphotoCameraModule*>(self)->m_contextError = true;
                static_cast<GphotoCameraModule*>(self)->Trace("libgphoto2: %s", text);
            },
            this);
    }
    bool ptpip = false;
    const std::optional<std::string> port = FindCameraPort(ptpip);
    if (!port) {
        return false;
    }
    CameraAbilitiesList* abilitiesList = nullptr;
    GPPortInfoList* ports = nullptr;
    gp_abilities_list_new(&abilitiesList);
    gp_port_info_list_new(&ports);
    bool ready = false;
    // Keeps GP_ERROR when a step before gp_camera_init fails, so the messages below have a result
    // to report in that case too.
    int initialised = GP_ERROR;
    if (gp_abilities_list_load(abilitiesList, m_context) >= GP_OK && gp_port_info_list_load(ports) >= GP_OK) {
        const std::string model = ptpip ? kPtpIpModel : GphotoPropertyTable::GphotoModelName(m_model);
        const int modelIndex = gp_abilities_list_lookup_model(abilitiesList, model.c_str());
        const int portIndex = gp_port_info_list_lookup_path(ports, port->c_str());
        CameraAbilities abilities;
        GPPortInfo portInfo;
        // The chain stops at its first failure. m_camera may exist by then without being
        // connected; CloseCamera below releases it.
        if (modelIndex >= GP_OK && portIndex >= GP_OK && gp_camera_new(&m_camera) >= GP_OK &&
            gp_abilities_list_get_abilities(abilitiesList, modelIndex, &abilities) >= GP_OK &&
            gp_camera_set_abilities(m_camera, abilities) >= GP_OK &&
            gp_port_info_list_get_info(ports, portIndex, &portInfo) >= GP_OK &&
            gp_camera_set_port_info(m_camera, portInfo) >= GP_OK) {
            // A connection attempt that fails may disconnect again, so standard input is guarded
            // here as well as in CloseCamera.
            const StandardInputGuard guard;
            initialised = gp_camera_init(m_camera, m_context);
            ready = initialised >= GP_OK;
        }
    }
    gp_abilities_list_free(abilitiesList);
    gp_port_info_list_free(ports);
    if (!ready) {
        // Missing access rights are tested first, as they explain the failure most exactly. Only
        // EACCES counts: a node that no longer exists gives another errno and falls through to the
        // later messages. A network port has no node and skips the test.
        const std::string node = UsbDeviceNode(*port);
        if (!node.empty() && ::access(node.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
            Fail("No USB access: this user may not open " + node + " (the " + m_model +
                 "); join the group plugdev, or log in at the computer's own desktop.");
        } else if (initialised == GP_ERROR_IO_USB_CLAIM || initialised == GP_ERROR_IO_LOCK ||
                   initialised == GP_ERROR_CAMERA_BUSY) {
            Fail("Camera busy: another program holds the " + m_model +
                 " (often the desktop's gvfs camera monitor); unmount it or close that program.");
        } else {
            Fail("The " + m_model + " at " + *port + " does not open (libgphoto2: " + gp_result_as_string(initialised) +
                 ").");
        }
        CloseCamera();
        return false;
    }
    // Over the network any camera may answer: it must be this module's model.
    CameraWidget* widget = nullptr;
    const char* name = nullptr;
    if (gp_camera_get_single_config(m_camera, "cameramodel", &widget, m_context) < GP_OK ||
        gp_widget_get_value(widget, &name) < GP_OK || name == nullptr || Lower(name) != Lower(m_model)) {
        // name points into the widget, so the message must be built before the widget is freed.
        Fail("Wrong model: the camera at " + *port + " is a " + (name != nullptr ? name : "camera of no model") +
             ", not a " + m_model + ".");
        if (widget != nullptr) {
            gp_widget_free(widget);
        }
        CloseCamera();
        return false;
    }
    gp_widget_free(widget);
    return true;
}

// Can be called in any state, since both pointers are tested and then reset to null. The camera
// goes first because gp_camera_exit still uses the context.
void GphotoCameraModule::CloseCamera()
{
    if (m_camera != nullptr) {
        const StandardInputGuard guard;
        gp_camera_exit(m_camera, m_context);
        gp_camera_unref(m_camera);
        m_camera = nullptr;
    }
    if (m_context != nullptr) {
        gp_context_unref(m_context);
        m_context = nullptr;
    }
}

// Lists first the capabilities every source offers, then those whose property the connected camera
// can read. The table therefore differs between cameras, and m_camera must be open before this
// runs.
void GphotoCameraModule::BuildSourceTable(Object& source)
{
    source.capabilities = {{kCapProgressProc, kCapTypeCallback, kOpSet},
                           {kCapEventProc, kCapTypeCallback, kOpSet},
                           {kCapChildren, kCapTypeEnum, kOpGet},
                           {kCapCapture, kCapTypeProcess, kOpStart},
                           {kCapAutoFocus, kCapTypeProcess, kOpStart},
                           {kCapPreCapture, kCapTypeProcess, kOpStart},
                           {kCapLockCamera, kCapTypeBoolean, kGetSet},
                           {kCapInclination, kCapTypeBoolean, kGetSet},
                           {kCapRemoteMode, kCapTypeUnsigned, kGetSet},
                           {kCapWhiteBalanceSubValue, kCapTypeUnsigned, kGetSet}};
    for (const GphotoPropertyTable::Mapping& mapping : GphotoPropertyTable::Mappings()) {
        const std::optional<RawState> state = ReadRaw(WidgetName(mapping.property));
        if (!state) {
            Trace("capability 0x%04X: camera has no property 0x%04X", mapping.capability, mapping.property);
            continue;
        }
        // List kinds keep these defaults of an enumeration that can be read and set; the other
        // kinds change what differs.
        uint32_t type = kCapTypeEnum;
        uint32_t operations = kGetSet;
        switch (mapping.kind) {
        case Kind::Range:
            type = kCapTypeRange;
            break;
        case Kind::Status:
            type = kCapTypeFloat;
            operations = kOpGet;
            break;
        case Kind::Flag:
            type = kCapTypeBoolean;
            break;
        case Kind::Code:
            type = kCapTypeUnsigned;
            break;
        case Kind::TextList:
        case Kind::ValueList:
            break;
        }
        // The stored property number leads Get and Set back to the camera. The fixed entries above
        // have none, and Get answers those without asking it.
        source.capabilities.push_back(Capability{mapping.capability, type, operations, mapping.property});
    }
}

// Reads one setting afresh from the camera as text. Choices are filled only for menu and radio
// widgets, so a toggle, text or range gives an empty list. No value means that the camera lacks
// the setting or the read failed.
std::optional<GphotoCameraModule::RawState> GphotoCameraModule::ReadRaw(const std::string& name)
{
    if (m_camera == nullptr) {
        return std::nullopt;
    }
    CameraWidget* widget = nullptr;
    if (gp_camera_get_single_config(m_camera, name.c_str(), &widget, m_context) < GP_OK) {
        return std::nullopt;
    }
    RawState state;
    CameraWidgetType type;
    gp_widget_get_type(widget, &type);
    if (type == GP_WIDGET_MENU || type == GP_WIDGET_RADIO) {
        for (int i = 0; i < gp_widget_count_choices(widget); ++i) {
            const char* choice = nullptr;
            if (gp_widget_get_choice(widget, i, &choice) >= GP_OK && choice != nullptr) {
                state.choices.emplace_back(choice);
            }
        }
    }
    if (type == GP_WIDGET_MENU || type == GP_WIDGET_RADIO || type == GP_WIDGET_TEXT) {
        const char* value = nullptr;
        if (gp_widget_get_value(widget, &value) >= GP_OK && value != nullptr) {
            state.current = value;
        }
    } else if (type == GP_WIDGET_TOGGLE) {
        // A toggle holds an int, which becomes text here so that callers can parse every kind of
        // setting with Number.
        int value = 0;
        gp_widget_get_value(widget, &value);
        state.current = std::to_string(value);
    } else if (type == GP_WIDGET_RANGE) {
        float value = 0;
        gp_widget_get_value(widget, &value);
        const std::optional<std::string> text = GphotoPropertyTable::RangeValueText(value);
        if (!text) {
            Trace("%s: range value out of reach", name.c_str());
            gp_widget_free(widget);
            return std::nullopt;
        }
        state.current = *text;
    }
    gp_widget_free(widget);
    return state;
}

// Fetches the widget first, because its type decides the form of the value, and sends it back
// changed. True means that neither the return value nor the context reported a refusal.
bool GphotoCameraModule::WriteRaw(const std::string& name, const std::string& value)
{
    if (m_camera == nullptr) {
        return false;
    }
    CameraWidget* widget = nullptr;
    if (gp_camera_get_single_config(m_camera, name.c_str(), &widget, m_context) < GP_OK) {
        return false;
    }
    CameraWidgetType type;
    gp_widget_get_type(widget, &type);
    int set = GP_ERROR;
    if (type == GP_WIDGET_TOGGLE) {
        // A toggle expects the address of an int rather than a text, so "1" is turned into the
        // number 1.
        const int number = std::atoi(value.c_str());
        set = gp_widget_set_value(widget, &number);
    } else {
        set = gp_widget_set_value(widget, value.c_str());
    }
    if (set >= GP_OK) {
        // Cleared right before the write, so that an error left from an earlier call is not taken
        // for a refusal of this one.
        m_contextError = false;
        set = gp_camera_set_single_config(m_camera, name.c_str(), widget, m_context);
        if (set >= GP_OK && m_contextError) {
            set = GP_ERROR;
        }
    }
    gp_widget_free(widget);
    if (set < GP_OK) {
        Trace("%s = %s refused: %d", name.c_str(), value.c_str(), set);
    }
    return set >= GP_OK;
}

// Builds an enumeration's content for both Get, which passes on only the sizes and indexes, and
// GetArray, which copies the bytes. Elements are 4-byte numbers or, for texts, single bytes.
std::optional<GphotoCameraModule::EnumList> GphotoCameraModule::EnumItems(const Object& object,
                                                                       const Capability& capability)
{
    EnumList list;
    std::vector<uint8_t>& bytes = list.bytes;
    uint32_t& elements = list.elements;
    int16_t& physicalBytes = list.physicalBytes;
    uint32_t& current = list.current;
    // The children are the fixed camera id for the module and the item ids for the source. Items 5
    // and 6 give 2 elements in 8 bytes; no items give an empty list, not a failure.
    if (capability.id == kCapChildren) {
        std::vector<uint32_t> ids;
        if (object.type == M) {
            ids.push_back(kCameraId);
        } else if (object.type == S) {
            for (const Item& item : m_items) {
                ids.push_back(item.id);
            }
        }
        bytes.resize(ids.size() * 4);
        if (!ids.empty()) {
            std::memcpy(bytes.data(), ids.data(), bytes.size());
        }
        elements = static_cast<uint32_t>(ids.size());
        physicalBytes = 4;
        return list;
    }
    const std::optional<RawState> state = ReadRaw(WidgetName(capability.property));
    if (!state) {
        return std::nullopt;
    }
    const auto at = std::find(state->choices.begin(), state->choices.end(), state->current);
    // When the current value is not among the choices this equals their number, an index just past
    // the end that selects none of them.
    const uint32_t rawIndex = static_cast<uint32_t>(at - state->choices.begin());
    const GphotoPropertyTable::Mapping* mapping = GphotoPropertyTable::ForCapability(capability.id);
    // The client sees the table's fixed codes here, not the camera's choices. A raw value without
    // a code leaves current just past the last one.
    if (mapping != nullptr && mapping->kind == Kind::ValueList) {
        const std::vector<uint32_t> codes = GphotoPropertyTable::Codes(capability.id);
        bytes.resize(codes.size() * 4);
        std::memcpy(bytes.data(), codes.data(), bytes.size());
        elements = static_cast<uint32_t>(codes.size());
        physicalBytes = 4;
        const std::optional<int64_t> raw = Number(state->current);
        const std::optional<uint32_t> code = raw ? GphotoPropertyTable::CodeOfRaw(capability.id, *raw) : std::nullopt;
        const auto codeAt = code ? std::find(codes.begin(), codes.end(), *code) : codes.end();
        current = static_cast<uint32_t>(codeAt - codes.begin());
        return list;
    }
    for (const std::string& choice : state->choices) {
        const std::string text = GphotoPropertyTable::Text(capability.property, choice, m_model);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    // For texts the count is in bytes, including each ending NUL: the texts "Off" and "On" give 4
    // + 3 = 7 elements.
    elements = static_cast<uint32_t>(bytes.size());
    physicalBytes = 1;
    current = rawIndex;
    return list;
}

// Answers by the pairing of data type and capability type; a pair that does not fit fails. Values
// come from the camera at each call, so a change made on its own dials is seen.
int32_t GphotoCameraModule::Get(Object& object, uint32_t id, uint32_t dataType, intptr_t data)
{
    const Capability* capability = Listed(object, id, kOpGet);
    if (capability == nullptr || data == 0) {
        return kResultNotSupported;
    }
    if (dataType == kDataEnum && capability->type == kCapTypeEnum) {
        const std::optional<EnumList> list = EnumItems(object, *capability);
        if (!list) {
            return kResultFailed;
        }
        // Only the description is filled in. The record's data pointer is left alone, as the
        // client sets it to its own buffer before asking for the array.
        auto* record = reinterpret_cast<EnumRecord*>(data);
        record->arrayType = list->physicalBytes == 1 ? kArrayPackedString : kArrayUnsigned;
        record->elements = list->elements;
        record->current = list->current;
        record->defaultIndex = 0;
        record->physicalBytes = list->physicalBytes;
        return kResultOk;
    }
    if (capability->property == 0) {
        // The lock, inclination, remote-mode and sub-value capabilities have nothing behind them.
        if (dataType != kDataUnsignedPtr) {
            return kResultFailed;
        }
        *reinterpret_cast<uint32_t*>(data) = capability->type == kCapTypeBoolean ? 2 : 0;
        return kResultOk;
    }
    const std::optional<RawState> state = ReadRaw(WidgetName(capability->property));
    if (!state) {
        return kResultFailed;
    }
    const std::optional<int64_t> raw = Number(state->current);
    if (dataType == kDataDoublePtr && capability->type == kCapTypeFloat && raw) {
        *reinterpret_cast<double*>(data) = GphotoPropertyTable::StatusEv(*raw);
        return kResultOk;
    }
    if (dataType == kDataUnsignedPtr && raw &&
        (capability->type == kCapTypeUnsigned || capability->type == kCapTypeBoolean)) {
        // A raw value that has no code in the table is reported as a failure rather than passed on
        // untranslated.
        const std::optional<uint32_t> code = GphotoPropertyTable::CodeOfRaw(id, *raw);
        if (!code) {
            return kResultFailed;
        }
        *reinterpret_cast<uint32_t*>(data) = *code;
        return kResultOk;
    }
    if (dataType == kDataRange && capability->type == kCapTypeRange && !state->choices.empty()) {
        // The choices count in thousandths. With "-1000", "0" and "1000" and "1000" as current,
        // the record gets value 1.0, index 2, default index 1, bounds -1.0 and 1.0, and 3 steps.
        std::vector<int64_t> values;
        for (const std::string& choice : state->choices) {
            values.push_back(Number(choice).value_or(0));
        }
        const auto at = std::find(state->choices.begin(), state->choices.end(), state->current);
        // The default is the position of the value 0; without one the index equals the number of
        // steps.
        const auto zero = std::find(values.begin(), values.end(), 0);
        RangeRecord range{};
        range.value = static_cast<double>(raw.value_or(0)) / 1000.0;
        range.valueIndex = static_cast<uint32_t>(at - state->choices.begin());
        range.defaultIndex = static_cast<uint32_t>(zero - values.begin());
        range.lower = static_cast<double>(values.front()) / 1000.0;
        range.upper = static_cast<double>(values.back()) / 1000.0;
        range.steps = static_cast<uint32_t>(values.size());
        *reinterpret_cast<RangeRecord*>(data) = range;
        return kResultOk;
    }
    return kResultFailed;
}

// Builds the list again instead of reusing the one Get described, so the camera may have changed
// it in between. The new sizes go to CopyEnumItems together with the client's record.
int32_t GphotoCameraModule::GetArray(Object& object, uint32_t id, intptr_t data)
{
    const Capability* capability = Listed(object, id, kOpGet);
    if (capability == nullptr || capability->type != kCapTypeEnum || data == 0) {
        return kResultNotSupported;
    }
    const std::optional<EnumList> list = EnumItems(object, *capability);
    if (!list) {
        return kResultFailed;
    }
    return CopyEnumItems(*reinterpret_cast<EnumRecord*>(data), list->bytes, list->elements, list->physicalBytes);
}

// Sorts out callbacks, module settings and capabilities without a plain property first. What
// remains is translated into the camera's raw text according to the mapping's kind and written
// with WriteRaw.
int32_t GphotoCameraModule::Set(Object& object, uint32_t id, uint32_t dataType, intptr_t data)
{
    const Capability* capability = Listed(object, id, kOpSet);
    if (capability == nullptr) {
        return kResultFailed;
    }
    if (capability->type == kCapTypeCallback) {
        // Each object has its own three callback slots; the table has already refused callbacks
        // that this object does not list.
        CallbackRecord& slot = id == kCapProgressProc ? object.progress
                               : id == kCapEventProc  ? object.event
                                                      : object.data;
        return SetCallback(slot, dataType, data);
    }
    if (object.type == M) {
        // Module mode and type are accepted for their data type alone; the value is not stored.
        return dataType == kDataUnsigned || dataType == kDataNone ? kResultOk : kResultFailed;
    }
    switch (id) {
    case kCapLockCamera:
    case kCapInclination:
        // The camera has no counterpart: the set changes nothing.
        if (dataType != kDataBoolean || (data != 1 && data != 2)) {
            return kResultFailed;
        }
        Trace("capability 0x%04X = %ld: nothing to set", id, static_cast<long>(data));
        return kResultOk;
    case kCapRemoteMode:
        if (dataType != kDataUnsigned || data != 1) {
            return kResultFailed;
        }
        // A camera without this setting is no error: the request succeeds and changes nothing, so
        // the client can go on.
        if (!ReadRaw("controlmode")) {
            Trace("remote mode: camera offers no control mode");
            return kResultOk;
        }
        return WriteRaw("controlmode", "1") ? kResultOk : kResultFailed;
    case kCapWhiteBalanceSubValue: {
        // The sub-value follows the white-balance kind it belongs to. The camera offers no
        // fluorescent lamp type to write, so a lamp type cannot be chosen: rather than leave the
        // camera on some fluorescent light nobody asked for, the kind goes back to what it was.
        const std::optional<RawState> kind = ReadRaw(WidgetName(GphotoPropertyTable::kWhiteBalance));
        // If the white balance cannot be read this is false, and a sub-value of 0 is then
        // accepted.
        const bool fluorescent =
            kind && GphotoPropertyTable::Text(GphotoPropertyTable::kWhiteBalance, kind->current, m_model) ==
                        "Fluorescent";
        if (dataType == kDataUnsigned && data == 0 && !fluorescent) {
            Trace("white-balance sub-value 0: nothing to set");
            return kResultOk;
        }
        Trace("white-balance sub-value %ld refused", static_cast<long>(data));
        // If the client went from "Auto" to "Fluorescent" and now sends a sub-value, "Auto" is
        // written back and the call fails. Nothing is written when the camera already has the
        // earlier value.
        if (m_whiteBalanceBefore && kind && kind->current != *m_whiteBalanceBefore) {
            WriteRaw(WidgetName(GphotoPropertyTable::kWhiteBalance), *m_whiteBalanceBefore);
        }
        // The remembered value serves one refusal only; the next successful white-balance set
        // stores a new one.
        m_whiteBalanceBefore.reset();
        return kResultFailed;
    }
    default:
        break;
    }
    const std::string widget = WidgetName(capability->property);
    const GphotoPropertyTable::Mapping* mapping = GphotoPropertyTable::ForCapability(id);
    if (mapping == nullptr) {
        return kResultFailed;
    }
    // Stays empty when the data type does not fit the kind, an index is out of range or a code is
    // unknown, so all these cases end in the one failure below before anything is written.
    std::optional<std::string> raw;
    if (mapping->kind == Kind::TextList && dataType == kDataEnum && data != 0) {
        const std::optional<RawState> state = ReadRaw(widget);
        // The client chooses by position alone. The position is checked against choices read just
        // now, as the camera's list may have become shorter since the client saw it.
        const uint32_t index = reinterpret_cast<const EnumRecord*>(data)->current;
        if (state && index < state->choices.size()) {
            raw = state->choices[index];
        }
    } else if (mapping->kind == Kind::ValueList && dataType == kDataEnum && data != 0) {
        const std::vector<uint32_t> codes = GphotoPropertyTable::Codes(id);
        // The index counts in the table's codes, the same list EnumItems hands out, and the chosen
        // code is then turned into the raw value.
        const uint32_t index = reinterpret_cast<const EnumRecord*>(data)->current;
        if (index < codes.size()) {
            if (const std::optional<int64_t> value = GphotoPropertyTable::RawOfCode(id, codes[index])) {
                raw = std::to_string(*value);
            }
        }
    } else if (mapping->kind == Kind::Range && dataType == kDataRange && data != 0) {
        const std::optional<RawState> state = ReadRaw(widget);
        // Only the index is used; the value field of the client's record has no effect.
        const uint32_t index = reinterpret_cast<const RangeRecord*>(data)->valueIndex;
        if (state && index < state->choices.size()) {
            raw = state->choices[index];
        }
    } else if ((mapping->kind == Kind::Flag && dataType == kDataBoolean) ||
               (mapping->kind == Kind::Code && dataType == kDataUnsigned)) {
        // For these kinds data is the value itself and not a pointer, so 0 is a valid input here.
        if (const std::optional<int64_t> value = GphotoPropertyTable::RawOfCode(id, static_cast<uint32_t>(data))) {
            raw = std::to_string(*value);
        } else {
            Trace("capability 0x%04X: code %ld refused", id, static_cast<long>(data));
        }
    }
    if (!raw) {
        return kResultFailed;
    }
    // Must be read before the write, which replaces it. It is stored only after the write
    // succeeded, so a refused change does not overwrite the value kept from the last good one.
    std::optional<std::string> before;
    if (id == kCapWhiteBalance) {
        if (const std::optional<RawState> state = ReadRaw(widget)) {
            before = state->current;
        }
    }
    if (!WriteRaw(widget, *raw)) {
        return kResultFailed;
    }
    if (id == kCapWhiteBalance) {
        m_whiteBalanceBefore = before;
    }
    return kResultOk;
}

// Only checks that the object may start this; Entry queues the work. kResultOk therefore means
// accepted, not done.
int32_t GphotoCameraModule::Start(Object& object, uint32_t id)
{
    return Listed(object, id, kOpStart) != nullptr ? kResultOk : kResultNotSupported;
}

// Releases the shutter and collects the files of one shot from the camera's events, blocking until
// all have come or time runs out. Either the complete shot is left in m_items and announced, or
// nothing of it.
void GphotoCameraModule::Capture()
{
    if (m_camera == nullptr) {
        return;
    }
    // The shutter is released without libgphoto2's own wait for the image, which lasts 20 s when
    // the camera reports the capture complete without one; the files come as events instead.
    const std::optional<RawState> compression = ReadRaw(WidgetName(GphotoPropertyTable::kCompression));
    const std::string kind =
        compression ? GphotoPropertyTable::Text(GphotoPropertyTable::kCompression, compression->current, m_model) : "";
    // Two files are expected only when the compression text contains "raw + jpeg" in any case; an
    // unreadable setting counts as one file.
    const size_t expected = Lower(kind).find("raw + jpeg") != std::string::npos ? 2 : 1;
    const std::optional<RawState> shutter = ReadRaw(WidgetName(GphotoPropertyTable::kExposureTime));
    // The raw time counts tenths of a millisecond: 20000 is 2000 ms and gives a deadline of 12,000
    // ms. An unreadable time counts as 0 and leaves just the margin.
    const int64_t exposureMs = std::clamp<int64_t>(shutter ? Number(shutter->current).value_or(0) / 10 : 0, 0,
                                                   kLongestExposureMs);
    const int triggered = gp_camera_trigger_capture(m_camera, m_context);
    if (triggered < GP_OK) {
        Trace("capture failed: %d", triggered);
        return;
    }
    using Clock = std::chrono::steady_clock;
    // Taken from the steady clock, so setting the system time during a shot neither shortens nor
    // lengthens the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(exposureMs + kCaptureMarginMs);
    std::optional<Clock::time_point> graceEnd;  // once the camera is done, or a file came
    size_t files = 0;
    while (files < expected) {
        // The earlier limit wins. With a deadline at 12 s and a first file at 2.5 s, the second
        // file has until 5.5 s; a file at 10 s leaves only until 12 s.
        const Clock::time_point end = graceEnd ? std::min(deadline, *graceEnd) : deadline;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            Trace("capture: %zu of %zu files arrived", files, expected);
            break;
        }
        CameraEventType type = GP_EVENT_UNKNOWN;
        void* eventData = nullptr;
        // Waits no longer than the time left. A timeout or an unrelated event just leads to
        // another round, where the time is worked out again.
        const int waited = gp_camera_wait_for_event(m_camera, static_cast<int>(left), &type, &eventData, m_context);
        if (waited >= GP_OK && type == GP_EVENT_FILE_ADDED && eventData != nullptr) {
            const auto* file = static_cast<const CameraFilePath*>(eventData);
            AddItem(file->folder, file->name);
            ++files;
            // Each file starts the grace time anew, whereas the camera's completion report below
            // starts it only if none is running and so cannot extend it.
            graceEnd = Clock::now() + std::chrono::milliseconds(kLaterFileMs);
        } else if (waited >= GP_OK && type == GP_EVENT_CAPTURE_COMPLETE && !graceEnd) {
            graceEnd = Clock::now() + std::chrono::milliseconds(kLaterFileMs);
        }
        // The event data is handed over to the caller, who has to free it after every round; it is
        // null for events without data, which free accepts.
        std::free(eventData);
        if (waited < GP_OK) {
            Trace("capture: waiting for files failed: %d", waited);
            break;
        }
    }
    // The files of this shot are the last ones in m_items, so cutting that many off the end
    // removes exactly them. Entry then sees no growth and reports the capture as failed.
    if (files < expected) {
        // A shot that lacks one of its files is no shot: none of its files is offered, so the
        // caller keeps no half of it.
        m_items.resize(m_items.size() - files);
        return;
    }
    // Sent once per shot, even when it has two files; the client reads kCapChildren to learn the
    // new ids.
    if (Object* source = Source()) {
        SendEvent(source->event, kEventAddChild);
    }
}

// Ids keep counting up from shot to shot, so an id the client still holds does not come to mean a
// later image.
void GphotoCameraModule::AddItem(const std::string& folder, const std::string& name)
{
    m_items.push_back(Item{m_nextItemId++, folder, name, FileTypeOf(name), false});
}

// Takes the client's record rather than an Object, because the data callback may close the object
// between two blocks and the record can be looked up again.
void GphotoCameraModule::Transfer(ObjectRecord* record)
{
    Object* data = ObjectOf(record);
    if (data == nullptr) {
        return;
    }
    const auto proc = reinterpret_cast<DataFunction>(data->data.proc);
    const auto total = static_cast<uint32_t>(data->bytes.size());
    for (uint32_t start = 0; proc != nullptr && start < total; start += kBlockBytes) {
        const uint32_t length = std::min(kBlockBytes, total - start);
        // start and total let the client place each block and recognise the last one, where start
        // + length equals total.
        const FileDataInfo info{kDataKindFile, data->fileType, total, start, length};
        proc(data->data.reference, &info, data->bytes.data() + start);
        data = ObjectOf(record);  // the callback may have closed it
        if (data == nullptr) {
            return;
        }
    }
    // Reached only if the data object was still open after the last block. The mark is what lets
    // Close drop the item from the list.
    for (Item& item : m_items) {
        if (item.id == data->itemId) {
            item.transferred = true;
        }
    }
}

namespace {

// The model is the name of the folder the module file was loaded from (NkCam/<model>/...).
std::string ModelOfThisModule()
{
    // Asking for the address of a function in this module gives the path of the shared object that
    // contains it, not that of the host program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModelOfThisModule), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // A path without a folder before the file name yields an empty model name.
    if (slash == std::string::npos || slash == 0) {
        return {};
    }
    // For "NkCam/model/m.so" the slashes are at 5 and 11, so 5 characters from position 6 give
    // "model". Without an earlier slash, as in "model/m.so", the name starts at 0.
    const size_t before = path.rfind('/', slash - 1);
    return path.substr(before == std::string::npos ? 0 : before + 1, slash - (before == std::string::npos ? 0 : before + 1));
}

// One instance per loaded shared object, which matches one module file per camera model.
GphotoCameraModule* g_module = nullptr;

// Runs when the shared object is loaded, so the instance exists before the client can look up the
// entry point.
__attribute__((constructor)) void CreateModule()
{
    g_module = new GphotoCameraModule(ModelOfThisModule());
}

// Runs at unload or program end and closes a camera that is still open. The pointer is reset so
// that a later call to the entry point fails instead of using the deleted instance.
__attribute__((destructor)) void DestroyModule()
{
    delete g_module;
    g_module = nullptr;
}

}  // namespace

// Has C linkage and default visibility so that the client can find it by its plain name, the one
// in kEntryPointName.
extern "C" __attribute__((visibility("default"))) int32_t MAIDEntryPoint(ObjectRecord* object, uint32_t command,
                                                                          uint32_t param, uint32_t dataType,
                                                                          intptr_t data, CompletionFunction completion,
                                                                          void* completionRef)
{
    return g_module != nullptr ? g_module->Entry(object, command, param, dataType, data, completion, completionRef)
                               : kResultFailed;
}
