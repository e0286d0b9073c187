/*
 * Sends command frames to displays and keeps the undo and redo history. SendNow sends one record
 * in the caller's thread; QueueBatch hands a list to the worker thread, whose SendBatch reads the
 * present value before each set, sends, pushes the undo and redo frames into CommandHistory and
 * leaves the records for PopCompletedCommand. Undo and Redo replay a history batch over
 * m_ownConnection. The gate keeps the worker from starting a batch while others send, and
 * m_transport is held shared by SendNow and exclusively by a batch or a replay.
 */
#include "control/commandsendmgr.h"

#include "app/modelcatalog.h"
#include "app/tracelog.h"
#include "control/binaryframe.h"
#include "control/commandresult.h"
#include "control/textcommandkey.h"
#include "control/textframe.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

constexpr uint8_t kVideoParametersCode = kBinarySetVideoParameters;

// An auto-reset event used as a binary lock.
class EventLock {
public:
    // Waiting takes the event's signal and the destructor gives it back, so the event must start
    // out set. It is not recursive: a second EventLock on the same event in one thread would wait
    // forever.
    explicit EventLock(Event& event) : m_event(event) { m_event.Wait(); }
    ~EventLock() { m_event.Set(); }
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;

private:
    Event& m_event;
};

// The lock of one link: the RS-232C port that every display on the chain shares, or one LAN
// address and port. Links are few and live as long as the program.
std::mutex& LinkLock(const CDisplayProperty& device)
{
    static std::mutex registryLock;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::string key;
    // Serial displays get one key between them, so their exchanges on the shared port run one
    // after another.
    if (device.IsSerial()) {
        key = "serial";
    } else if (const ConnectionSettings* lan = device.GetLanSettings()) {
        // strnlen keeps the read inside the array even when the address fills it without a zero
        // byte.
        key = std::string(lan->address, strnlen(lan->address, sizeof lan->address)) + ":" + std::to_string(lan->port);
    }
    // Guards the map alone. The link's own mutex is locked by the caller afterwards, so waiting
    // for one link does not hold up the look-up of another.
    const std::lock_guard lock(registryLock);
    std::unique_ptr<std::mutex>& link = locks[key];
    if (!link) {
        link = std::make_unique<std::mutex>();
    }
    return *link;
}

// A place among the LAN connections open at once, held for one transaction.
class ConnectionSlot {
public:
    // A serial exchange takes no slot; m_held remembers this so that the destructor gives back
    // just what was taken.
    explicit ConnectionSlot(bool lan) : m_held(lan)
    {
        if (m_held) {
            Slots().Acquire();
        }
    }
    ~ConnectionSlot()
    {
        if (m_held) {
            Slots().Release();
        }
    }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

private:
    // A count under a mutex, not std::counting_semaphore: the standard library this builds with
    // (GCC 12) can leave a waiter asleep for good while every slot is free, and a wall's last
    // display then never gets its turn.
    class SlotCount {
    public:
        void Acquire()
        {
            std::unique_lock lock(m_mutex);
            // The condition is tested under the mutex before sleeping and after each wake-up, so
            // neither an early Release nor a spurious wake-up can upset the count.
            m_freed.wait(lock, [this] { return m_free > 0; });
            --m_free;
        }
        void Release()
        {
            {
                // The mutex is let go before the notification, so the woken thread does not run
                // straight into a held lock.
                const std::lock_guard lock(m_mutex);
                ++m_free;
            }
            m_freed.notify_one();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_freed;
        int m_free = CCommandSendMgr::kMaxConnectionsAtOnce;
    };

    // One count for the whole program, created at the first LAN transaction.
    static SlotCount& Slots()
    {
        static SlotCount slots;
        return slots;
    }

    bool m_held;
};

// For model types 1 to 3 a video parameters set is followed by RefreshVideoParameters2.
bool IsRefreshModelType(int modelType)
{
    return modelType >= 1 && modelType <= 3;
}

// Has to hold before a request is copied or sent: MakeFrame copies requestLength bytes into a
// fixed array without a test of its own.
bool HasSendableRequest(const _CommandInfo& record)
{
    return record.requestLength > 0 && record.requestLength <= kCommandFrameCapacity;
}

// The length must be within 0 to kCommandFrameCapacity. The undo flag is left for the caller to
// set.
CommandFrame MakeFrame(const uint8_t* bytes, int length)
{
    CommandFrame frame;
    frame.length = length;
    std::copy(bytes, bytes + length, frame.frame.begin());
    return frame;
}

// Writes a binary frame as two hex digits per byte and any other frame as its characters. The
// first byte decides, so length must be at least 1, which TraceFrame sees to.
std::string TraceText(const uint8_t* frame, int length)
{
    std::string text;
    const bool binary = frame[0] == kBinaryRequestHeader || frame[0] == kBinaryReplyHeader;
    for (int i = 0; i < length && text.size() < kMaxTraceTextLength; ++i) {
        if (binary) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", frame[i]);
            text += pair;
        } else {
            text.push_back(static_cast<char>(frame[i]));
        }
    }
    // A binary byte adds two characters after the loop's test, so an odd limit can be overshot by
    // one.
    if (text.size() > kMaxTraceTextLength) {
        text.resize(kMaxTraceTextLength);
    }
    return text;
}

// The set codes that get an undo frame by read-back. Each is even and its get code is one higher,
// which BuildBinaryRestoreFrame relies on. Volume (0x44) is among them; power state (0x18) is not,
// so setting it leaves no undo frame.
bool IsUndoableBinaryCode(uint8_t code)
{
    static constexpr uint8_t kCodes[] = {0x1C, 0x22, 0x30, 0x32, 0x34, 0x36, 0x3A, 0x42,
                                         0x44, 0x52, 0x54, 0x56, 0x58, 0x5A, 0x5C, 0x66};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// The data bytes of a first-generation set that record.shownDataBytes names, taken from shown (a
// frame of the same command with the display's values), the frame built again around them.
void TakeShownDataBytes(_CommandInfo& record, const CommandFrame& shown)
{
    constexpr int kDataAt = 8;
    // Eight bytes stand before the data and the checksum after it: a 14-byte video parameters
    // frame has 5 data bytes.
    const int count = record.requestLength - kDataAt - 1;
    // More than 32 data bytes would shift past the 32 bits of shownDataBytes. The length and code
    // must match as well, or byte i would mean something else in the two frames; otherwise the
    // request stays as it was.
    if (count <= 0 || count > 32 || shown.length != record.requestLength || shown.frame[7] != record.request[7]) {
        return;
    }
    std::array<uint8_t, kCommandFrameCapacity> data{};
    for (int i = 0; i < count; ++i) {
        // With shownDataBytes 0x1E, byte 0 keeps the program's value and bytes 1 to 4 come from
        // the display.
        const bool takeShown = (record.shownDataBytes >> i & 1U) != 0;
        data[static_cast<size_t>(i)] = (takeShown ? shown.frame : record.request)[static_cast<size_t>(kDataAt + i)];
    }
    int length = kCommandFrameCapacity;
    std::array<uint8_t, kCommandFrameCapacity> frame{};
    // Building the frame anew brings the checksum into line with the changed data. The request is
    // replaced only once that has worked.
    if (BuildBinaryFrame(record.request[1], record.request[7], data.data(), count, frame.data(), &length) >= 0 &&
        length == record.requestLength) {
        record.request = frame;
    }
}

// Reads the data bytes of the reply to a binary get frame without data.
int ReadBinaryValue(CDisplayProperty& connection, uint8_t displayId, uint8_t getCode, uint8_t* reply, int* dataCount)
{
    // A get frame without data is 9 bytes long, so 16 are enough.
    uint8_t query[16] = {};
    int queryLength = sizeof query;
    if (BuildBinaryFrame(displayId, getCode, nullptr, 0, query, &queryLength) < 0) {
        return kCommandInvalidArgument;
    }
    // reply must have room for this many bytes.
    int replyLength = kCommandFrameCapacity;
    const int result = connection.SendCommand(query, queryLength, reply, &replyLength);
    if (result < 0) {
        return result;
    }
    bool isData = false;
    const int replyLengthByte = ParseBinaryReply(displayId, reply, replyLength, &isData, true);
    // The data must answer this get code: a reply of another command would restore a wrong value.
    if (replyLengthByte < 3 || !isData || reply[6] != getCode) {
        return kCommandInvalidArgument;
    }
    *dataCount = replyLengthByte - 3;
    // The data stays where it arrived, from reply[7] on; callers take it from there.
    return 0;
}

// The value in the reply to a read-back query, up to the reply's final terminator.
int ExtractRestoreValue(const uint8_t* reply, int replyLength, const std::string& query, const std::string& command,
                        const std::string& subCommand, bool extendedBackupInput, std::string* value)
{
    std::string text(reinterpret_cast<const char*>(reply), static_cast<size_t>(replyLength));
    // At most one terminator is removed, so an ETX or CR further in stays part of the text.
    if (!text.empty() && (text.back() == static_cast<char>(kEtx) || text.back() == static_cast<char>(kCr))) {
        text.pop_back();
    }
    // The reply's own start tells the two forms apart, not the kind of connection.
    const bool lan = text.compare(0, kLanReplyStart.size(), kLanReplyStart) == 0;
    const std::string echo = query + ":";
    if (lan) {
        text.erase(0, kLanReplyStart.size());
    } else {
        // Whatever stands before the echo of the query is dropped. A reply without the echo
        // belongs to something else and must not become a restore value.
        const size_t at = text.find(echo);
        if (at == std::string::npos) {
            return kCommandInvalidArgument;
        }
        text.erase(0, at);
    }
    const bool sbiOn = command == "SBI" && subCommand == "ON";
    if (!subCommand.empty()) {
        // For query QWB and sub-command CML the marker is CML in a LAN reply and QWB:CML
        // otherwise; the value is what follows it.
        const std::string marker = lan ? subCommand : echo + subCommand;
        const size_t at = text.find(marker);
        if (at == std::string::npos) {
            return kCommandInvalidArgument;
        }
        *value = text.substr(at + marker.size());
        // In this form one more character stands between the marker and the value, and it is
        // dropped.
        if (lan && sbiOn && !value->empty()) {
            value->erase(0, 1);
        }
        return 0;
    }
    *value = lan ? text : text.substr(echo.size());
    // Drops the space after ON, so that "ON HM1" becomes "ONHM1" before it is framed as a set
    // parameter.
    if (command == "SBI" && extendedBackupInput && value->compare(0, 3, "ON ") == 0) {
        value->erase(2, 1);
    }
    return 0;
}

}  // namespace

// ---- history ----

int CommandHistory::Push(const CommandFrameBatch& undoFrames, const CommandFrameBatch& redoFrames)
{
    // Both deques must grow together, as one position indexes both. A batch with nothing to undo
    // therefore leaves the history as it was, including what could still be redone.
    if (undoFrames.empty() || redoFrames.empty()) {
        return -1;
    }
    // Called before m_lock is taken, so the observer can call the history's own methods.
    if (m_pushObserver) {
        m_pushObserver();
    }
    std::lock_guard lock(m_lock);
    // At the limit the position stands at the end, so there is nothing to redo and the oldest
    // batch gives way. The position is set one back because the push below raises it again.
    if (m_position >= kMaxBatches) {
        m_undo.pop_front();
        m_redo.pop_front();
        m_position = kMaxBatches - 1;
    } else {
        // A new change cuts off what could still be redone: with 5 batches and position 3, two are
        // dropped and the new one becomes the fourth, at position 4.
        m_undo.resize(static_cast<size_t>(m_position));
        m_redo.resize(static_cast<size_t>(m_position));
    }
    m_undo.push_back(undoFrames);
    m_redo.push_back(redoFrames);
    ++m_position;
    return 0;
}

void CommandHistory::Clear()
{
    std::lock_guard lock(m_lock);
    m_undo.clear();
    m_redo.clear();
    m_position = 0;
}

int CommandHistory::GetPosition() const
{
    std::lock_guard lock(m_lock);
    return m_position;
}

int CommandHistory::GetBatchCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_redo.size());
}

bool CommandHistory::CanUndo() const
{
    return GetPosition() >= 1;
}

bool CommandHistory::CanRedo() const
{
    std::lock_guard lock(m_lock);
    return m_position < static_cast<int>(m_redo.size());
}

bool CommandHistory::PeekUndo(CommandFrameBatch* frames) const
{
    // m_position counts the batches now in effect, so the one to undo is at m_position - 1 and the
    // one to redo at m_position. Peeking copies the frames and leaves the position alone, so they
    // can be sent without holding the lock.
    std::lock_guard lock(m_lock);
    if (m_position < 1) {
        return false;
    }
    *frames = m_undo[static_cast<size_t>(m_position - 1)];
    return true;
}

bool CommandHistory::PeekRedo(CommandFrameBatch* frames) const
{
    std::lock_guard lock(m_lock);
    if (m_position >= static_cast<int>(m_redo.size())) {
        return false;
    }
    *frames = m_redo[static_cast<size_t>(m_position)];
    return true;
}

void CommandHistory::StepBack()
{
    std::lock_guard lock(m_lock);
    // At the start nothing moves, so the position cannot turn negative.
    if (m_position > 0) {
        --m_position;
    }
}

void CommandHistory::StepForward()
{
    std::lock_guard lock(m_lock);
    if (m_position < static_cast<int>(m_redo.size())) {
        ++m_position;
    }
}

// ---- lifecycle ----

CCommandSendMgr::CCommandSendMgr()
{
    // Serial number -1 marks the connection as not yet assigned; the first RegisterDisplay looks
    // for it.
    m_ownConnection.SetSerialNumber(-1);
}

CCommandSendMgr::~CCommandSendMgr()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // first.
    Stop();
}

int CCommandSendMgr::Start()
{
    // A second start would overwrite a joinable thread. Stop has to come first.
    if (m_thread.joinable()) {
        return -2;
    }
    {
        // Batches and records left over from an earlier run are discarded here.
        EventLock lock(m_queueLock);
        m_pending.clear();
        m_completed.clear();
        m_batchInFlight = false;
    }
    // Reset before the thread exists; later it could wipe out the worker's signal and leave the
    // wait below hanging.
    m_started.Reset();
    m_run = true;
    m_senderRunning = true;
    m_thread = std::thread([this] { RunWorker(); });
    // Waits until the worker has made its copy of m_ownConnection. From then on this thread can
    // change m_ownConnection without racing that copy.
    m_started.Wait();
    return 0;
}

int CCommandSendMgr::Stop()
{
    if (!m_thread.joinable()) {
        return 0;
    }
    // Cleared before the event is set, so that the woken worker sees it. A batch being sent stops
    // after the record in hand; batches still pending are not sent, while completed records can
    // still be fetched.
    m_run = false;
    m_work.Set();
    m_thread.join();
    m_senderRunning = false;
    return 0;
}

bool CCommandSendMgr::IsRunning() const
{
    return m_thread.joinable();
}

// ---- registration ----

std::unique_ptr<CDisplayProperty>* CCommandSendMgr::FindCopy(int serialNumber)
{
    // The pointer returned leads into the vector, so it is good only until a copy is added or
    // removed.
    for (auto& copy : m_connectionCopies) {
        if (copy->GetSerialNumber() == serialNumber) {
            return &copy;
        }
    }
    return nullptr;
}

void CCommandSendMgr::LookUpCurrentDevice()
{
    // The registered display is found by serial number; the result is null when none has this one.
    m_currentDevice = FindDisplay(m_ownConnection);
}

int CCommandSendMgr::RegisterDisplay(CDisplayProperty* device)
{
    if (device == nullptr) {
        return -1;
    }
    // m_devices holds plain pointers that the manager does not own, so a display must be
    // unregistered before it is destroyed.
    if (std::find(m_devices.begin(), m_devices.end(), device) == m_devices.end()) {
        m_devices.push_back(device);
    }
    // Copies are unique by serial number. Registering a display again, or another one with the
    // same number, returns -1 and keeps the copy already there.
    if (FindCopy(device->GetSerialNumber()) != nullptr) {
        return -1;
    }
    m_connectionCopies.push_back(std::make_unique<CDisplayProperty>(*device));
    // The first display registered becomes the target of undo and redo until SelectDisplay names
    // another.
    if (m_ownConnection.GetSerialNumber() == -1) {
        m_ownConnection.Assign(*m_connectionCopies.front());
        LookUpCurrentDevice();
    }
    return 0;
}

int CCommandSendMgr::UnregisterDisplay(CDisplayProperty* device)
{
    if (device == nullptr) {
        return 0;
    }
    const int serialNumber = device->GetSerialNumber();
    // Removal goes by serial number, not by pointer, so every entry with this number goes.
    std::erase_if(m_devices, [serialNumber](CDisplayProperty* d) { return d->GetSerialNumber() == serialNumber; });
    const size_t before = m_connectionCopies.size();
    std::erase_if(m_connectionCopies, [serialNumber](const auto& c) { return c->GetSerialNumber() == serialNumber; });
    // The target changes only if it was the display removed; then the first copy left takes over.
    if (m_connectionCopies.size() != before && m_ownConnection.GetSerialNumber() == serialNumber) {
        if (!m_connectionCopies.empty()) {
            m_ownConnection.Assign(*m_connectionCopies.front());
            LookUpCurrentDevice();
        } else {
            // Undo and redo must not reach a display that is no longer registered.
            m_ownConnection.Close();
            m_ownConnection.SetSerialNumber(-1);
            m_currentDevice = nullptr;
        }
    }
    return 0;
}

void CCommandSendMgr::SelectDisplay(CDisplayProperty* device)
{
    if (device == nullptr) {
        return;
    }
    // A display that was not registered has no copy, and the target stays as it is.
    if (auto* copy = FindCopy(device->GetSerialNumber())) {
        m_ownConnection.Assign(**copy);
        LookUpCurrentDevice();
    }
}

void CCommandSendMgr::ResetRegistrations()
{
    // The displays themselves live on; just the pointers to them and the manager's own copies go.
    m_devices.clear();
    m_connectionCopies.clear();
    m_ownConnection.SetSerialNumber(-1);
    m_currentDevice = nullptr;
}

CDisplayProperty* CCommandSendMgr::FindDisplay(const CDisplayProperty& connection) const
{
    // Connections are copies, so the registered object is found by serial number and not by
    // address.
    for (CDisplayProperty* device : m_devices) {
        if (device->GetSerialNumber() == connection.GetSerialNumber()) {
            return device;
        }
    }
    return nullptr;
}

// ---- tracing ----

void CCommandSendMgr::TraceFrame(const CDisplayProperty& connection, int direction, const uint8_t* frame, int length,
                                 const char* sourcePath, int line) const
{
    // The length must be positive because TraceText reads the first byte to choose its form.
    if (frame == nullptr || length <= 0 || !IsTraceLogActive()) {
        return;
    }
    const CDisplayProperty* device = FindDisplay(connection);
    if (device == nullptr || (!device->IsLan() && !device->IsSerial())) {
        return;
    }
    const std::string text = TraceText(frame, std::min(length, kCommandFrameCapacity));
    const std::string modelName = GetModelTypeName(device->GetModelType());
    if (device->IsLan()) {
        TraceLogLan(device->GetMacAddressText(), device->GetIpAddressText(), kTraceCommand, modelName, direction, text,
                    sourcePath, line);
    } else {
        // -1 stands for the display ID when no reader has been set.
        const int displayId = m_displayIdReader ? m_displayIdReader(*device) : -1;
        TraceLogSerial(displayId, kTraceCommand, modelName, direction, text, sourcePath, line);
    }
}

// ---- the gate ----

void CCommandSendMgr::CloseGate()
{
    std::lock_guard lock(m_gateCountLock);
    // Closings are counted, as several senders can overlap: for two of them the count runs 1, 2,
    // 1, 0, and the gate opens again at the 0.
    if (m_gateClosers++ == 0) {
        m_gate.Reset();
    }
}

void CCommandSendMgr::OpenGate()
{
    std::lock_guard lock(m_gateCountLock);
    // Each call must pair with one CloseGate, or the gate would open too early or not at all.
    if (--m_gateClosers == 0) {
        m_gate.Set();
    }
}

// ---- sending ----

int CCommandSendMgr::SendNow(_CommandInfo& record, CDisplayProperty& device, bool refresh)
{
    // Closed before waiting for the transport, so the worker finishes the batch in hand but does
    // not start another ahead of this command.
    CloseGate();
    int result = kCommandInvalidArgument;
    {
        // Shared, so that commands to different links go out side by side, while a batch or a
        // replay, which holds it exclusively, keeps them out.
        const std::shared_lock transport(m_transport);
        const std::lock_guard link(LinkLock(device));
        // Taken after the link's lock, so a command waiting for its turn on a busy link does not
        // use up a connection slot.
        const ConnectionSlot slot(device.IsLan());
        // If the request length does not fit, nothing is sent and the record gets
        // kCommandInvalidArgument.
        if (HasSendableRequest(record)) {
            result = device.SendCommand(record.request.data(), record.requestLength, record.reply.data(),
                                        &record.replyLength);
        }
        record.result = result;
        if (result >= 0 && refresh && IsRefreshModelType(device.GetModelType()) &&
            IsVideoParametersFrame(record.request.data(), record.requestLength)) {
            RefreshVideoParameters2(device, record.request[1]);
        }
    }
    OpenGate();
    return result;
}

void CCommandSendMgr::QueueBatch(const CommandInfoList& batch)
{
    {
        EventLock lock(m_queueLock);
        m_pending.push_back(batch);
    }
    // Set after the queue lock is released, so that the woken worker can take the batch at once.
    m_work.Set();
}

bool CCommandSendMgr::TakePendingBatch(CommandInfoList* batch)
{
    EventLock lock(m_queueLock);
    if (m_pending.empty()) {
        return false;
    }
    *batch = std::move(m_pending.front());
    m_pending.pop_front();
    // Set under the same lock that removes the batch, so IsSenderBusy cannot catch it between the
    // two states and report idle.
    m_batchInFlight = true;
    return true;
}

int CCommandSendMgr::PopCompletedCommand(_CommandInfo* record)
{
    EventLock lock(m_queueLock);
    // An empty list at the front would make front() below invalid and hide the records behind it.
    DropEmptyCompletedBatches();
    if (m_completed.empty()) {
        // 3 means that no record is waiting; 0 means that one was written to *record.
        return 3;
    }
    CommandInfoList& oldest = m_completed.front();
    *record = oldest.front();
    oldest.erase(oldest.begin());
    if (oldest.empty()) {
        m_completed.pop_front();
    }
    return 0;
}

void CCommandSendMgr::DropEmptyCompletedBatches()
{
    // The caller must already hold m_queueLock, which cannot be taken twice. An empty list arises
    // when an empty batch was queued.
    while (!m_completed.empty() && m_completed.front().empty()) {
        m_completed.pop_front();
    }
}

bool CCommandSendMgr::IsSenderBusy()
{
    EventLock lock(m_queueLock);
    DropEmptyCompletedBatches();
    // Records still waiting, and a batch taken but not yet completed, count as work: the caller
    // must not report idle before they have been handed on.
    if (!m_completed.empty() || m_batchInFlight) {
        return true;
    }
    // After Stop no worker is left to take the pending batches, so they do not count as work.
    if (!m_senderRunning) {
        return false;
    }
    // Tried without waiting: failure means that a command, a batch or a replay holds the
    // transport. When it is free, pending batches alone decide.
    if (m_transport.try_lock()) {
        m_transport.unlock();
        return !m_pending.empty();
    }
    return true;
}

void CCommandSendMgr::RunWorker()
{
    // The worker sends over this copy for its whole run. A display selected later becomes the
    // target of undo and redo, but the worker takes it up only after Stop and Start.
    CDisplayProperty connection(m_ownConnection);
    m_started.Set();
    while (m_run) {
        // Timed waits, here and on m_work, let the loop look at m_run again even if nobody
        // signals.
        if (!m_gate.Wait(10)) {
            continue;
        }
        CommandInfoList batch;
        if (!TakePendingBatch(&batch)) {
            m_work.Wait(10);
            continue;
        }
        // The gate may have closed between the first wait and taking the batch, so it is waited
        // for again. This wait has no timeout: Stop cannot finish while the gate stays closed.
        m_gate.Wait();
        // Locked here but released inside SendBatch, before the history and the listener are
        // served. Each path through SendBatch must reach that unlock.
        m_transport.lock();
        SendBatch(connection, batch);
    }
}

// For each record this finds the undo frame, sends the request and keeps the reply. Only after the
// last one does it release the transport, store the history batch and hand the records on, in that
// order.
void CCommandSendMgr::SendBatch(CDisplayProperty& connection, CommandInfoList& batch)
{
    const bool firstGeneration = UsesBinaryCommandSet();
    CommandInfoList completed;
    CommandFrameBatch undoFrames;
    CommandFrameBatch redoFrames;
    bool refreshVideoParameters2 = false;
    uint8_t refreshDisplayId = 0;
    for (_CommandInfo& record : batch) {
        // The record is handed on with its error, so the receiver still learns what became of it,
        // but it enters neither history list.
        if (!HasSendableRequest(record)) {
            record.result = kCommandInvalidArgument;
            record.serialNumber = connection.GetSerialNumber();
            completed.push_back(record);
            continue;
        }
        CommandFrame undo;
        bool hasUndo = true;
        if (record.undoFlag != 0) {
            // Nothing is asked of the display here. The flag travels with the frame, as UndoOrder
            // needs it to recognise brackets.
            undo = MakeFrame(record.request.data(), record.requestLength);
            undo.undoFlag = record.undoFlag;
        } else {
            // Goes in as the capacity of the buffer and comes back as the frame's length.
            undo.length = kCommandFrameCapacity;
            // The read-back has to precede the set, or it would return the new value. If it fails,
            // the command is still sent, only without an undo frame.
            const int built = firstGeneration
                                  ? BuildBinaryRestoreFrame(connection, record.request.data(), record.requestLength,
                                                            undo.frame.data(), &undo.length)
                                  : BuildTextRestoreFrame(connection, record.request.data(), record.requestLength,
                                                          undo.frame.data(), &undo.length);
            hasUndo = built >= 0;
            // The undo frame holds what the display shows now, so the bytes named in
            // shownDataBytes are taken from it before the request goes out.
            if (firstGeneration && hasUndo && record.shownDataBytes != 0) {
                TakeShownDataBytes(record, undo);
            }
        }
        TraceFrame(connection, kTraceSent, record.request.data(), record.requestLength, __FILE__, __LINE__);
        record.replyLength = kCommandFrameCapacity;
        const int result =
            connection.SendCommand(record.request.data(), record.requestLength, record.reply.data(), &record.replyLength);
        TraceFrame(connection, kTraceReceived, record.reply.data(), record.replyLength, __FILE__, __LINE__);
        // A failed command enters neither list, and a successful one without an undo frame enters
        // redo alone. Of three records, one failed and one not undoable, redo gets two frames and
        // undo one.
        if (result >= 0) {
            redoFrames.push_back(MakeFrame(record.request.data(), record.requestLength));
            // Its place in a bracket, so that a redo puts back what the display shows then.
            redoFrames.back().undoFlag = record.undoFlag;
            if (hasUndo) {
                undoFrames.push_back(undo);
            }
        }
        record.result = result;
        record.serialNumber = connection.GetSerialNumber();
        // Noted once and done after the loop, so several such frames in a batch lead to a single
        // refresh, for the display ID of the first.
        if (!refreshVideoParameters2 && IsRefreshModelType(connection.GetModelType()) &&
            IsVideoParametersFrame(record.request.data(), record.requestLength)) {
            refreshVideoParameters2 = true;
            refreshDisplayId = record.request[1];
        }
        // A record that went out changed the display: it is handed on even when the sender is
        // stopping, so that the cache and the history know of it.
        completed.push_back(record);
        // Records after this one are neither sent nor handed on.
        if (!m_run) {
            break;
        }
    }
    if (refreshVideoParameters2) {
        RefreshVideoParameters2(connection, refreshDisplayId);
    }
    m_transport.unlock();
    // The batch enters the history before its records are handed on: whoever takes a record
    // (and refreshes Undo and Redo from it) or sees the sender idle finds the batch there.
    PushCommandHistory(undoFrames, redoFrames);
    {
        // The records appear and the in-flight mark goes under one lock, so IsSenderBusy does not
        // see an idle moment between them.
        EventLock lock(m_queueLock);
        m_completed.push_back(std::move(completed));
        m_batchInFlight = false;
    }
    // Runs in the worker thread with neither the queue lock nor the transport held, so it can
    // fetch the records right away.
    if (m_completionListener) {
        m_completionListener();
    }
}

// ---- undo and redo ----

int CCommandSendMgr::PushCommandHistory(const CommandFrameBatch& undoFrames, const CommandFrameBatch& redoFrames)
{
    return m_history.Push(undoFrames, redoFrames);
}

// frames is taken by value because TakeShownPutBacks changes it; the history keeps the batch as
// recorded. Returns -1 if at least one frame failed, else 0. records may be null when the caller
// does not want the replies.
int CCommandSendMgr::SendHistoryBatch(CommandFrameBatch frames, std::vector<_CommandInfo>* records)
{
    // With the gate closed and the transport held exclusively, neither the worker nor SendNow can
    // slip a command between the frames.
    CloseGate();
    m_transport.lock();
    // The batch's put-backs were recorded with what the display showed then; it may show
    // otherwise now (a remote changed it since).
    TakeShownPutBacks(m_ownConnection, frames);
    int overall = 0;
    bool refreshVideoParameters2 = false;
    uint8_t refreshDisplayId = 0;
    for (const CommandFrame& frame : frames) {
        _CommandInfo record;
        std::copy(frame.frame.begin(), frame.frame.begin() + frame.length, record.request.begin());
        record.requestLength = frame.length;
        record.serialNumber = m_ownConnection.GetSerialNumber();
        TraceFrame(m_ownConnection, kTraceSent, record.request.data(), record.requestLength, __FILE__, __LINE__);
        record.result = m_ownConnection.SendCommand(record.request.data(), record.requestLength, record.reply.data(),
                                                    &record.replyLength);
        TraceFrame(m_ownConnection, kTraceReceived, record.reply.data(), record.replyLength, __FILE__, __LINE__);
        // The remaining frames still go out after a failure, closing frames of a bracket among
        // them.
        if (record.result < 0) {
            overall = -1;
        }
        if (!refreshVideoParameters2 && IsRefreshModelType(m_ownConnection.GetModelType()) &&
            IsVideoParametersFrame(record.request.data(), record.requestLength)) {
            refreshVideoParameters2 = true;
            refreshDisplayId = record.request[1];
        }
        if (records != nullptr) {
            records->push_back(record);
        }
    }
    if (refreshVideoParameters2) {
        RefreshVideoParameters2(m_ownConnection, refreshDisplayId);
    }
    m_transport.unlock();
    OpenGate();
    return overall;
}

// Puts a batch into the order in which undo sends it. With O and C for opening and closing frames,
// A, O, V1, V2, C, B becomes B, O, V2, V1, C, A.
CommandFrameBatch UndoOrder(const CommandFrameBatch& frames)
{
    // The batch in pieces: a bracket (the frames that open it, the values inside, the frames that
    // close it) is one piece, a run of frames that only close is one, any other frame is one.
    std::vector<CommandFrameBatch> pieces;
    // Moves frames into the piece as long as the flag fits and advances the caller's index. Each
    // branch below takes at least one frame, so the outer loop comes to an end.
    const auto take = [&](size_t& at, CommandFrameBatch& piece, auto keep) {
        while (at < frames.size() && keep(frames[at].undoFlag)) {
            piece.push_back(frames[at++]);
        }
    };
    for (size_t at = 0; at < frames.size();) {
        CommandFrameBatch piece;
        const int flag = frames[at].undoFlag;
        if (flag == kUndoOpensBracket) {
            take(at, piece, [](int f) { return f == kUndoOpensBracket; });
            // Marks where the values begin. They are reversed before the closing frames are added,
            // so the opening and closing frames keep their own order.
            const size_t values = piece.size();
            take(at, piece, [](int f) { return f != kUndoOpensBracket && f != kUndoClosesBracket; });
            std::reverse(piece.begin() + static_cast<std::ptrdiff_t>(values), piece.end());
            take(at, piece, [](int f) { return f == kUndoClosesBracket; });
        } else if (flag == kUndoClosesBracket) {
            take(at, piece, [](int f) { return f == kUndoClosesBracket; });
        } else {
            piece.push_back(frames[at++]);
        }
        pieces.push_back(std::move(piece));
    }
    // The latest change is undone first, so a setting changed twice in one batch ends at the value
    // it had before the batch; a bracket stays a bracket, its values undone inside it.
    CommandFrameBatch order;
    order.reserve(frames.size());
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        order.insert(order.end(), piece->begin(), piece->end());
    }
    return order;
}

int CCommandSendMgr::Undo(std::vector<_CommandInfo>* records)
{
    CommandFrameBatch frames;
    if (!m_history.PeekUndo(&frames)) {
        return 0;
    }
    const int result = SendHistoryBatch(UndoOrder(frames), records);
    // The position moves whatever the result, so the next call goes to the batch before this one
    // even if a frame failed.
    m_history.StepBack();
    return result;
}

int CCommandSendMgr::Redo(std::vector<_CommandInfo>* records)
{
    CommandFrameBatch frames;
    if (!m_history.PeekRedo(&frames)) {
        return 0;
    }
    // The frames go out in the order first sent, without UndoOrder.
    const int result = SendHistoryBatch(frames, records);
    m_history.StepForward();
    return result;
}

// ---- command keys and undo frames ----

int GetCommandKey(const uint8_t* request, int length, char* key)
{
    // The binary command set returns the code byte and leaves key alone; the text set writes key
    // and returns 0. Callers must look at the command set before reading either.
    if (UsesBinaryCommandSet()) {
        if (request == nullptr || length < 8 || request[0] != kBinaryRequestHeader) {
            return -1;
        }
        return request[7];
    }
    int keyLength = 0;
    ExtractTextCommandKey(request, length, key, &keyLength);
    return 0;
}

bool IsVideoParametersFrame(const uint8_t* request, int length)
{
    char key[kCommandKeyCapacity] = {};
    const int result = GetCommandKey(request, length, key);
    if (UsesBinaryCommandSet()) {
        // The -1 for an unreadable request cannot equal a code, so such a request gives false.
        return result == kVideoParametersCode;
    }
    return static_cast<uint8_t>(key[0]) == kVideoParametersCode;
}

// Asks the display for the present value and frames it as a set. For volume (0x44) the query is
// 0x45, and the data byte of its reply becomes the data of a new 0x44 frame. *outLength holds the
// capacity on entry. This costs one exchange over connection.
int BuildBinaryRestoreFrame(CDisplayProperty& connection, const uint8_t* setFrame, int length, uint8_t* out,
                            int* outLength)
{
    // 9 bytes is the shortest request frame, one without data.
    if (setFrame == nullptr || out == nullptr || outLength == nullptr || length < 9 ||
        setFrame[0] != kBinaryRequestHeader) {
        return kCommandInvalidArgument;
    }
    const uint8_t code = setFrame[7];
    const uint8_t displayId = setFrame[1];
    if (!IsUndoableBinaryCode(code)) {
        return kCommandInvalidArgument;
    }
    uint8_t reply[kCommandFrameCapacity] = {};
    int dataCount = 0;
    const int read = ReadBinaryValue(connection, displayId, static_cast<uint8_t>(code + 1), reply, &dataCount);
    if (read < 0) {
        return read;
    }
    *outLength = std::min(*outLength, kCommandFrameCapacity);
    // Reply data begins at byte 7, one earlier than in a request, so it is framed anew instead of
    // being copied across.
    return BuildBinaryFrame(displayId, code, reply + 7, dataCount, out, outLength) < 0 ? kCommandInvalidArgument : 0;
}

namespace {

// The frame that sets what setFrame sets to the value the display shows now, asked by the query
// of its command. A frame whose command restores itself (calibration mode, on-screen display, the
// menu clear) is its own restore frame unless ask says it is asked too.
int TextFrameOfShownValue(CDisplayProperty& connection, const uint8_t* setFrame, int length, uint8_t* out,
                          int* outLength, bool ask)
{
    if (setFrame == nullptr || out == nullptr || outLength == nullptr || length < 5 ||
        length > kCommandFrameCapacity || *outLength < 1) {
        return kCommandInvalidArgument;
    }
    int prefixLength = 0;
    int displayId = -1;
    // Only serial frames carry an ID prefix. On LAN displayId stays -1, which later keeps the
    // prefix off the query and the restore frame.
    if (connection.IsSerial()) {
        prefixLength = GetIdPrefixLength(setFrame, length, &displayId);
        if (prefixLength < 0) {
            return kCommandInvalidArgument;
        }
    }
    const size_t p = static_cast<size_t>(prefixLength);
    // Room for STX, the prefix, a three-letter command and ETX; below this the text cannot be
    // taken apart.
    if (static_cast<size_t>(length) < p + 5) {
        return kCommandInvalidArgument;
    }
    // The frame's text without STX, prefix and a final ETX.
    std::string_view text(reinterpret_cast<const char*>(setFrame) + 1 + p, static_cast<size_t>(length) - 1 - p);
    if (!text.empty() && static_cast<uint8_t>(text.back()) == kEtx) {
        text.remove_suffix(1);
    }
    const std::string command(text.substr(0, 3));
    std::string query;
    // A command that has no query cannot be read back and so gets no restore frame.
    if (GetQueryCommandName(command, &query) < 0) {
        return kCommandInvalidArgument;
    }
    const std::string_view afterColon = text.size() > 4 && text[3] == ':' ? text.substr(4) : std::string_view();
    const bool extendedBackupInput = ModelHasExtendedBackupInput();
    std::string subCommand;
    // Counting STX, command, colon and ETX, this length leaves nine characters after the colon.
    if (extendedBackupInput && command == "SBI" && static_cast<size_t>(length) == p + 15) {
        bool isOn = false;
        if (IsOnSubCommand(afterColon, &isOn) < 0) {
            return kCommandInvalidArgument;
        }
        if (isOn) {
            subCommand = "ON";
        }
    } else if (static_cast<size_t>(length) > p + 9) {
        // A frame longer than prefix plus 9 has more than three characters after the colon, enough
        // for a three-letter sub-command followed by a value. A shorter one is handled as a plain
        // value.
        bool known = false;
        if (IsKnownSubCommand(afterColon, &known) < 0) {
            return kCommandInvalidArgument;
        }
        if (known) {
            subCommand = std::string(afterColon.substr(0, 3));
        }
    }
    const auto is = [&](const char* c, const char* s) { return command == c && subCommand == s; };
    if (!ask && (is("VWB", "CAL") || is("OSP", "OSD") || is("VDO", ""))) {
        if (*outLength < length) {
            return kCommandInvalidArgument;
        }
        std::copy(setFrame, setFrame + length, out);
        *outLength = length;
        return 0;
    }
    std::string parameter;
    const std::string_view parameterText = afterColon.size() > 3 ? afterColon.substr(3) : std::string_view();
    // These sub-commands begin their parameter with characters that the query must repeat: one for
    // CML and CMG, two for CWL.
    if (is("VWB", "CML") || is("CTP", "CMG")) {
        parameter = std::string(parameterText.substr(0, 1));
    } else if (is("VWB", "CWL")) {
        parameter = std::string(parameterText.substr(0, 2));
    }
    // The sub-command goes into the query too, except for QBI, which takes CHM alone.
    const bool querySubCommand = !subCommand.empty() && !(query == "QBI" && subCommand != "CHM");
    const bool queryParameter = (query == "QWB" && (subCommand == "CML" || subCommand == "CWL")) ||
                                (query == "QTP" && subCommand == "CMG");
    uint8_t request[kCommandFrameCapacity] = {};
    int requestLength = sizeof request;
    if (FrameTextCommand(query, querySubCommand ? subCommand : "", queryParameter ? parameter : "", request,
                         &requestLength) < 0) {
        return kCommandInvalidArgument;
    }
    // The prefix is added in place: request is both source and target.
    if (displayId >= 0 && AddDisplayIdPrefix(displayId, request, requestLength, request, &requestLength) < 0) {
        return kCommandInvalidArgument;
    }
    uint8_t reply[kCommandFrameCapacity] = {};
    int replyLength = sizeof reply;
    const int result = connection.SendCommand(request, requestLength, reply, &replyLength);
    if (result < 0) {
        return result;
    }
    // An error word from the display is an answer as well, but must not be framed as a value.
    if (CheckTextErrorReply(reply, replyLength) < 0) {
        return kCommandInvalidArgument;
    }
    std::string value;
    if (ExtractRestoreValue(reply, replyLength, query, command, subCommand, extendedBackupInput, &value) < 0) {
        return kCommandInvalidArgument;
    }
    uint8_t frame[kCommandFrameCapacity] = {};
    int frameLength = sizeof frame;
    int framed = FrameTextCommand(command, subCommand, value, frame, &frameLength);
    if (framed >= 0 && displayId >= 0) {
        framed = AddDisplayIdPrefix(displayId, frame, frameLength, frame, &frameLength);
    }
    // Tested before the copy, so out and *outLength are unchanged when the frame does not fit.
    if (framed < 0 || frameLength > *outLength) {
        return kCommandInvalidArgument;
    }
    std::copy(frame, frame + frameLength, out);
    *outLength = frameLength;
    return 0;
}

}  // namespace

int BuildTextRestoreFrame(CDisplayProperty& connection, const uint8_t* setFrame, int length, uint8_t* out,
                          int* outLength)
{
    // Without ask, a command that restores itself comes back as its own frame and costs no
    // exchange.
    return TextFrameOfShownValue(connection, setFrame, length, out, outLength, false);
}

// Brings the closing frames of a replay up to date before it is sent. It first finds the put-backs
// and the switches that have none, then asks the display, then edits frames in place. Returns how
// many questions were put to the display, 0 with the binary command set.
int TakeShownPutBacks(CDisplayProperty& connection, CommandFrameBatch& frames)
{
    if (UsesBinaryCommandSet()) {
        return 0;
    }
    // What a bracket switches and puts back that the display can be asked for at any time. The
    // power-management values are not: the display answers them only with its eco mode off.
    static constexpr std::string_view kAskedKeys[] = {"OSP:OSD", "SSU:ECS", "VWB:CAL"};
    // Returns a view of the entry in kAskedKeys, not of the local buffer, so it stays valid after
    // the call and can serve as a map key. Empty means that the frame's key is not one to ask for.
    const auto keyOf = [](const CommandFrame& frame) {
        char key[kCommandKeyCapacity] = {};
        int keyLength = 0;
        if (ExtractTextCommandKey(frame.frame.data(), frame.length, key, &keyLength) < 0) {
            return std::string_view();
        }
        const std::string_view text(key, static_cast<size_t>(keyLength));
        const auto* found = std::find(std::begin(kAskedKeys), std::end(kAskedKeys), text);
        return found != std::end(kAskedKeys) ? *found : std::string_view();
    };
    // The put-back of each key in each run of closing frames is its last frame there: the frames
    // before it belong to the bracket's own work (the on-screen display off while the rest goes back).
    std::vector<size_t> putBacks;
    for (size_t at = 0; at < frames.size(); ++at) {
        const std::string_view key = keyOf(frames[at]);
        if (frames[at].undoFlag != kUndoClosesBracket || key.empty()) {
            continue;
        }
        // Looks for the next frame that either ends the closing run or repeats the key.
        const auto later = std::find_if(frames.begin() + static_cast<std::ptrdiff_t>(at) + 1, frames.end(),
                                        [&](const CommandFrame& frame) {
                                            return frame.undoFlag != kUndoClosesBracket || keyOf(frame) == key;
                                        });
        // Kept if the run ended first. With closing frames OSP:OSD, VWB:CAL, OSP:OSD at places 4,
        // 5 and 6, place 4 is passed over and 5 and 6 are put-backs.
        if (later == frames.end() || later->undoFlag != kUndoClosesBracket) {
            putBacks.push_back(at);
        }
    }
    // A bracket that found the display in calibration mode neither ended it nor has a closing
    // frame for it: where the display shows otherwise now, one is added at the start of the
    // bracket's closing frames (or after its values when it has none). The switch is each key's
    // last opening frame of the run.
    struct Missing {
        // Place of the opening frame that switches the display away from its state.
        size_t switchAt;
        // Place where the added closing frame goes, counted before any insertion.
        size_t insertAt;
    };
    std::vector<Missing> missing;
    for (size_t at = 0; at < frames.size();) {
        if (frames[at].undoFlag != kUndoOpensBracket) {
            ++at;
            continue;
        }
        // With opening frames at 0 and 1, values at 2 and 3 and a closing frame at 4, runEnd is 2,
        // closers 4 and closersEnd 5.
        const size_t runStart = at;
        while (at < frames.size() && frames[at].undoFlag == kUndoOpensBracket) {
            ++at;
        }
        const size_t runEnd = at;
        size_t closers = runEnd;
        while (closers < frames.size() && frames[closers].undoFlag != kUndoOpensBracket &&
               frames[closers].undoFlag != kUndoClosesBracket) {
            ++closers;
        }
        size_t closersEnd = closers;
        while (closersEnd < frames.size() && frames[closersEnd].undoFlag == kUndoClosesBracket) {
            ++closersEnd;
        }
        for (size_t switchAt = runStart; switchAt < runEnd; ++switchAt) {
            const std::string_view key = keyOf(frames[switchAt]);
            const auto sameKey = [&](const CommandFrame& frame) { return keyOf(frame) == key; };
            const auto first = frames.begin();
            // Passed over if a later opening frame has the same key, as that one decides the
            // state, or if the bracket already has a closing frame for the key.
            if (key.empty() || std::any_of(first + static_cast<std::ptrdiff_t>(switchAt) + 1,
                                           first + static_cast<std::ptrdiff_t>(runEnd), sameKey) ||
                std::any_of(first + static_cast<std::ptrdiff_t>(closers),
                            first + static_cast<std::ptrdiff_t>(closersEnd), sameKey)) {
                continue;
            }
            missing.push_back({switchAt, closers});
        }
    }
    // Asked once each before anything goes out; a value not answered stays as recorded.
    std::map<std::string_view, std::optional<CommandFrame>> shown;
    int questions = 0;
    // Answers are kept by key, and so are failures, as an empty optional; a key is asked once
    // however often it occurs. References into the map stay valid as it grows.
    const auto ask = [&](const CommandFrame& frame) -> const std::optional<CommandFrame>& {
        const std::string_view key = keyOf(frame);
        auto found = shown.find(key);
        if (found == shown.end()) {
            CommandFrame asked;
            asked.length = kCommandFrameCapacity;
            ++questions;
            // With ask set, even the commands that restore themselves are queried, since here the
            // state shown now matters. An answer that yields another key is not used.
            const bool answered = TextFrameOfShownValue(connection, frame.frame.data(), frame.length,
                                                        asked.frame.data(), &asked.length, true) >= 0 &&
                                  keyOf(asked) == key;
            found = shown.emplace(key, answered ? std::optional<CommandFrame>(asked) : std::nullopt).first;
        }
        return found->second;
    };
    for (const size_t at : putBacks) {
        CommandFrame& frame = frames[at];
        if (const std::optional<CommandFrame>& asked = ask(frame)) {
            // The frame built from the answer does not carry the recorded flag, so it is kept
            // across the assignment.
            const int undoFlag = frame.undoFlag;
            frame = *asked;
            frame.undoFlag = undoFlag;
        }
    }
    const auto same = [](const CommandFrame& a, const CommandFrame& b) {
        // Compares the used bytes only; what lies beyond the length does not count.
        return a.length == b.length && std::equal(a.frame.begin(), a.frame.begin() + a.length, b.frame.begin());
    };
    // From the last, so that the places found above stay where they were.
    for (auto entry = missing.rbegin(); entry != missing.rend(); ++entry) {
        const std::optional<CommandFrame>& asked = ask(frames[entry->switchAt]);
        // If the display already shows what the switch sets, the switch changes nothing and needs
        // no put-back. Without an answer the batch stays as recorded.
        if (!asked || same(*asked, frames[entry->switchAt])) {
            continue;
        }
        CommandFrame back = *asked;
        back.undoFlag = kUndoClosesBracket;
        // Entries with the same insertAt keep the order of their switches, because the later one
        // is inserted first and the earlier one then goes in front of it.
        frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(entry->insertAt), back);
    }
    return questions;
}

// Reads the values and sends the same ones back as a set. Callers must hold the transport, since
// this makes two exchanges that belong together. Other model types return 0 without sending.
int RefreshVideoParameters2(CDisplayProperty& connection, int displayId)
{
    if (!IsRefreshModelType(connection.GetModelType())) {
        return 0;
    }
    const uint8_t id = static_cast<uint8_t>(displayId);
    uint8_t reply[kCommandFrameCapacity] = {};
    int dataCount = 0;
    const int read = ReadBinaryValue(connection, id, kBinaryGetVideoParameters2, reply, &dataCount);
    if (read < 0) {
        return read;
    }
    uint8_t frame[kCommandFrameCapacity] = {};
    int frameLength = sizeof frame;
    // The data goes back byte for byte, however many bytes the display returned.
    if (BuildBinaryFrame(id, kBinarySetVideoParameters2, reply + 7, dataCount, frame, &frameLength) < 0) {
        return kCommandInvalidArgument;
    }
    // The acknowledgement gets a buffer of its own; the result of this second exchange is what the
    // caller sees.
    uint8_t ack[kCommandFrameCapacity] = {};
    int ackLength = sizeof ack;
    return connection.SendCommand(frame, frameLength, ack, &ackLength);
}
