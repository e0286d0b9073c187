/*
 * Holds what the program knows of one display: identity and status values, inputs with their
 * picture modes and white balances, and notes of what reads and jobs left behind. The current
 * input, picture setting and white balance are pointers into the device's own records, so an input
 * is selected first, then a mode, then a colour temperature; a setter without its selection
 * changes nothing. Locked methods call each other, so one thread must be able to take Lock again
 * while holding it. Building and checking commands is passed on to the device's command
 * controller.
 */
#include "model/displaydevice.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/messagemanager.h"
#include "app/modelnames.h"
#include "control/commandinfo.h"
#include "control/textcommandsupport.h"
#include "model/cachecontrol.h"
#include "platform/hresult.h"

namespace {

// An offline display calls itself by the first name of the model the user chose, as a display
// of that model reports it.
std::string VirtualModelName(int modelType)
{
    const std::span<const std::string_view> names = ListedModelNames(modelType);
    // A model type without listed names gives an empty text; front() on an empty span would be
    // undefined.
    return names.empty() ? std::string() : std::string(names.front());
}

// Upper bound for the three white balance offsets. The gains ask GainMax() instead, so their bound
// is not fixed here.
constexpr int kOffsetMax = 255;

}  // namespace

CDisplayDevice::CDisplayDevice(int modelType, int serialNumber) : CDisplayProperty(modelType)
{
    // The counter is shared by all devices and atomic, so devices made on different threads still
    // get different ids. It is raised before it is read: the first device gets 1, and 0 is never
    // handed out short of a 64-bit wrap.
    static std::atomic<uint64_t> made{0};
    m_instanceId = ++made;
    SetSerialNumber(serialNumber);
}

CDisplayDevice::~CDisplayDevice() = default;

// --- identity and plain values -------------------------------------------------------------

#define QV_DEVICE_VALUE(Name, Type, member)                 \
    void CDisplayDevice::Set##Name(Type value)              \
    {                                                       \
        const auto lock = Lock();                           \
        member = value;                                     \
    }                                                       \
    std::optional<std::remove_cvref_t<Type>> CDisplayDevice::Get##Name() const \
    {                                                       \
        const auto lock = Lock();                           \
        return member;                                      \
    }

// Each use makes a locked setter and a locked getter. The getter returns a copy in an optional,
// which is why the reference is stripped from the type: a text stays valid for the caller after
// the lock is gone. An empty optional means the value is not known, which differs from a known 0.
QV_DEVICE_VALUE(DisplayName, const std::string&, m_displayName)
QV_DEVICE_VALUE(DisplayId, int, m_displayId)
QV_DEVICE_VALUE(ModelName, const std::string&, m_modelName)
QV_DEVICE_VALUE(Version, const std::string&, m_version)
QV_DEVICE_VALUE(SerialCode, const std::string&, m_serialCode)
QV_DEVICE_VALUE(HorizontalFrequency, double, m_horizontalFrequency)
QV_DEVICE_VALUE(VerticalFrequency, double, m_verticalFrequency)
QV_DEVICE_VALUE(AccumulatedTime, int, m_accumulatedTime)
QV_DEVICE_VALUE(PowerState, int, m_powerState)
QV_DEVICE_VALUE(LocalDimmingState, int, m_localDimmingState)
QV_DEVICE_VALUE(InternalPatternFlag, int, m_internalPatternFlag)
QV_DEVICE_VALUE(PatternType, int, m_patternType)

#undef QV_DEVICE_VALUE

void CDisplayDevice::SetPatternLevel(float value)
{
    const auto lock = Lock();
    m_patternLevel = value;
}

float CDisplayDevice::GetPatternLevel() const
{
    const auto lock = Lock();
    return m_patternLevel;
}

void CDisplayDevice::SetTilingInfo(const tagTilingInfo* tiling)
{
    // A null tiling leaves the stored one as it is; it does not clear it.
    if (tiling == nullptr)
        return;
    const auto lock = Lock();
    m_tilingInfo = *tiling;
}

void CDisplayDevice::ApplyTilingInfoToHeldInputs(const tagTilingInfo& tiling)
{
    const auto lock = Lock();
    // ApplyTilingInfo works on the current input, so each input that qualifies is made current for
    // the length of one call. The lock is held throughout, so another thread that takes it never
    // sees the borrowed selection.
    PictureAdjustment* const current = m_currentInput;
    for (PictureAdjustment& input : m_inputs) {
        // An input that is not current takes part only if its tilingEnable is already set. The
        // current one may also qualify through InputHasTiling, which the next test asks.
        if (&input != current && !input.tilingEnable)
            continue;
        // A read never files a tiling under an input that has none, even while it is shown.
        if (!input.tilingEnable && !InputHasTiling(input.code))
            continue;
        m_currentInput = &input;
        ApplyTilingInfo(tiling);
    }
    // Puts the real selection back; without this the device would appear to show the last input
    // that was visited.
    m_currentInput = current;
}

std::optional<tagTilingInfo> CDisplayDevice::GetTilingInfo() const
{
    const auto lock = Lock();
    return m_tilingInfo;
}

void CDisplayDevice::SetSelected(bool selected)
{
    const auto lock = Lock();
    // Selecting adds the checked bit and keeps the others, while deselecting zeroes the whole
    // word, bits set through SetSelectionBits included. IsSelected is true for any bit, so
    // clearing only the checked bit could leave the device selected.
    m_selectionWord = selected ? (m_selectionWord | kSelectionChecked) : 0;
}

bool CDisplayDevice::IsSelected() const
{
    const auto lock = Lock();
    return m_selectionWord != 0;
}

void CDisplayDevice::SetSelectionBits(int bits, bool on)
{
    const auto lock = Lock();
    m_selectionWord = on ? (m_selectionWord | bits) : (m_selectionWord & ~bits);
}

int CDisplayDevice::GetSelectionWord() const
{
    const auto lock = Lock();
    return m_selectionWord;
}

PictureAdjustment* CDisplayDevice::GetInputAt(int index) const
{
    const auto lock = Lock();
    // Without a current input even a valid index gives null, so after ClearDeviceInfo the records
    // are still held and counted but cannot be reached here.
    if (m_currentInput == nullptr || index < 0 || static_cast<size_t>(index) >= m_inputs.size())
        return nullptr;
    return const_cast<PictureAdjustment*>(&m_inputs[static_cast<size_t>(index)]);
}

int CDisplayDevice::GetInputCount() const
{
    const auto lock = Lock();
    return static_cast<int>(m_inputs.size());
}

// --- life cycle ----------------------------------------------------------------------------

void CDisplayDevice::SetVirtualDefaults() { ApplyBaseVirtualDefaults(); }

void CDisplayDevice::ApplyBaseVirtualDefaults()
{
    // Held over all the setters below, each of which takes it again, so that no other thread reads
    // a half-filled set of defaults through the locked getters.
    const auto lock = Lock();
    SetModelName(VirtualModelName(GetModelType()));
    SetVersion("");
    SetSerialCode("");
    SetHorizontalFrequency(0.0);
    SetVerticalFrequency(0.0);
    SetAccumulatedTime(0);
    SetPowerState(2);
    SetInternalPatternFlag(1);
    SetPatternType(1);

    tagTilingInfo tiling;
    tiling.enable = 0;
    tiling.position = 1;
    // Sets 0, 1, 5 and 16 get a fixed arrangement, for example set 5 one row value of 1 and a
    // column value of 2. For any other set vDisplays and hDisplays keep what tagTilingInfo starts
    // with.
    switch (GetLayoutFeatureSet()) {
    case 0:
        tiling.vDisplays = 1;
        tiling.hDisplays = 1;
        break;
    case 1:
    case 5:
    case 16:
        tiling.vDisplays = 1;
        tiling.hDisplays = 2;
        break;
    default:
        break;
    }
    // The tiling is filed twice: as the device's own copy, which IsOtherInfoIncomplete looks for,
    // and through ApplyTilingInfo, which does nothing in this class and leaves a derived class to
    // file it with its settings.
    SetTilingInfo(&tiling);
    ApplyTilingInfo(tiling);
}

void CDisplayDevice::ClearDeviceInfo()
{
    // Names, power state and the input records stay. Only the selection is dropped, so SelectInput
    // with a code already held finds the old record, with its settings, instead of adding a new
    // one.
    const auto lock = Lock();
    m_version.reset();
    m_serialCode.reset();
    m_horizontalFrequency.reset();
    m_verticalFrequency.reset();
    m_frequencyUnread = false;
    m_accumulatedTime.reset();
    m_currentInput = nullptr;
}

void CDisplayDevice::SetFrequencyUnread(bool unread)
{
    const auto lock = Lock();
    m_frequencyUnread = unread;
}

bool CDisplayDevice::IsFrequencyUnread() const
{
    const auto lock = Lock();
    return m_frequencyUnread;
}

void CDisplayDevice::NoteLeftSwitched(const std::string& what)
{
    const auto lock = Lock();
    // Notes are texts of the form key=value, and the same text is kept once. The other two lists
    // are filled only with texts that are in this one too, which TakeLeftSwitched relies on when
    // it splits them.
    if (std::find(m_leftSwitched.begin(), m_leftSwitched.end(), what) == m_leftSwitched.end())
        m_leftSwitched.push_back(what);
    if (what == "WhiteBalanceCalibration=ON")
        m_calibrationLeftByOwnJob = true;
    // Whether the link has failed is asked at the moment of noting; a failure that comes later
    // does not move earlier notes into this list.
    if (TransportLinkFailed() &&
        std::find(m_leftByLostLink.begin(), m_leftByLostLink.end(), what) == m_leftByLostLink.end())
        m_leftByLostLink.push_back(what);
}

void CDisplayDevice::NoteMaybeLeftSwitched(const std::string& what)
{
    // Runs before the lists below are touched, so the text is in m_leftSwitched first. A doubtful
    // switch is then filed as lost with the link as well, whatever the link's state, so a caller
    // that does not ask for the doubtful ones still gets it apart from the certain ones.
    NoteLeftSwitched(what);
    const auto lock = Lock();
    if (std::find(m_leftByLostLink.begin(), m_leftByLostLink.end(), what) == m_leftByLostLink.end())
        m_leftByLostLink.push_back(what);
    if (std::find(m_leftMaybe.begin(), m_leftMaybe.end(), what) == m_leftMaybe.end())
        m_leftMaybe.push_back(what);
}

void CDisplayDevice::SetShownUnasked()
{
    const auto lock = Lock();
    m_shownUnasked = true;
}

void CDisplayDevice::ForgetShownUnasked()
{
    const auto lock = Lock();
    m_shownUnasked = false;
}

bool CDisplayDevice::IsShownUnasked() const
{
    const auto lock = Lock();
    return m_shownUnasked;
}

void CDisplayDevice::AskShownIfUnasked()
{
    CCacheControl* cache = GetCacheControl();
    // During a bulk read of this device nothing is asked here. The flag stays set, so a later call
    // tries again.
    if (!IsShownUnasked() || cache == nullptr || cache->InBulkRead(this))
        return;
    AskShownInputAndMode();
}

bool CDisplayDevice::AskShownInputAndMode()
{
    CDisplayCommandControl* control = GetCommandControl();
    if (control == nullptr)
        return false;
    // Starts as a value no input list here contains, so a controller that reports success without
    // writing a value is turned down by the check against the list.
    int input = -1;
    int mode = -1;
    std::vector<int> codes;
    ListInputCodes(codes);
    // The display is asked without this method holding the lock, so a slow answer does not block
    // other users of the device. An input that is not listed for this model counts as a failure,
    // and nothing has been selected yet.
    if (control->GetInput(this, &input) < 0 || std::find(codes.begin(), codes.end(), input) == codes.end())
        return false;
    // The list functions append, so without this the input codes would pass as picture modes in
    // the next check.
    codes.clear();
    ListPictureModes(input, codes);
    if (control->GetPictureMode(this, &mode) < 0 || std::find(codes.begin(), codes.end(), mode) == codes.end())
        return false;
    // Both answers are known and listed by now, so input and mode change together under one lock.
    // The input goes first because SelectPictureMode works on the current input.
    const auto lock = Lock();
    SelectInput(input);
    SelectPictureMode(mode);
    m_shownUnasked = false;
    return true;
}

bool CDisplayDevice::IsLeftSwitched(const std::string& key) const
{
    const auto lock = Lock();
    // A prefix test with the equals sign as part of the prefix: key WhiteBalanceCalibration finds
    // "WhiteBalanceCalibration=ON", while key WhiteBalance does not, since a C follows it and not
    // the sign.
    return std::any_of(m_leftSwitched.begin(), m_leftSwitched.end(),
                       [&](const std::string& what) { return what.rfind(key + "=", 0) == 0; });
}

void CDisplayDevice::ForgetLeftSwitched(const std::string& key)
{
    const auto lock = Lock();
    const auto ofKey = [&](const std::string& what) { return what.rfind(key + "=", 0) == 0; };
    // The key goes from all three lists, whatever value was noted with it; a text left in one of
    // the smaller lists would be reported by TakeLeftSwitched although the switch is settled.
    std::erase_if(m_leftSwitched, ofKey);
    std::erase_if(m_leftByLostLink, ofKey);
    std::erase_if(m_leftMaybe, ofKey);
    if (key == "WhiteBalanceCalibration")
        m_calibrationLeftByOwnJob = false;
}

bool CDisplayDevice::CalibrationLeftByOwnJob() const
{
    const auto lock = Lock();
    return m_calibrationLeftByOwnJob;
}

void CDisplayDevice::NoteTakenFrame(const _CommandInfo& record)
{
    const auto lock = Lock();
    if (!m_calibrationLeftByOwnJob)
        return;
    // Calibration mode ended ("VWB:CAL0" taken), or the display answered that it is out of it.
    const auto length = [](int bytes) { return std::clamp(bytes, 0, kCommandFrameCapacity); };
    std::string parameter;
    // The sent frame is tried first and the reply only when the request is not that command. Both
    // lengths are held to 0 up to the frame capacity, so a wrong length field, say -1, reads as an
    // empty frame and not past the array.
    if (ReadTextParameter("VWB", "CAL", record.request.data(), length(record.requestLength), &parameter) < 0 &&
        ReadTextParameter("QWB", "CAL", record.reply.data(), length(record.replyLength), &parameter) < 0)
        return;
    if (parameter == "0")
        m_calibrationLeftByOwnJob = false;
}

std::vector<std::string> CDisplayDevice::TakeLeftSwitched(std::vector<std::string>* linkLost,
                                                          std::vector<std::string>* maybe)
{
    const auto lock = Lock();
    // All three lists are emptied whatever the caller asks for, so each note is handed out once
    // and a second call returns nothing new.
    std::vector<std::string> perhaps = std::exchange(m_leftMaybe, {});
    std::vector<std::string> lost = std::exchange(m_leftByLostLink, {});
    std::vector<std::string> all = std::exchange(m_leftSwitched, {});
    const auto without = [](std::vector<std::string>& from, const std::vector<std::string>& these) {
        std::erase_if(from, [&](const std::string& what) { return std::find(these.begin(), these.end(), what) != these.end(); });
    };
    // Each list the caller asks for is taken out of the wider ones. With A noted plainly, B noted
    // after the link failed and C doubtful, asking for both gives A as the result, B in linkLost
    // and C in maybe. With linkLost alone, C stays beside B; with neither, the result is A, B and
    // C.
    if (maybe != nullptr) {
        // The removals must come before perhaps is moved to the caller, since they compare against
        // its contents.
        without(lost, perhaps);
        without(all, perhaps);
        *maybe = std::move(perhaps);
    }
    if (linkLost == nullptr)
        return all;
    without(all, lost);
    *linkLost = std::move(lost);
    return all;
}

void CDisplayDevice::BeginReadNotes()
{
    const auto lock = Lock();
    m_firstRefusal.reset();
    m_lastRefusal.reset();
    m_inputUnreadable = false;
    m_stoppedBecause = {};
    m_givenUpBecause = {};
    // Remembered so that NoteGivenUp can tell whether the display answered anything since this
    // read began.
    m_answeredAtReadStart = AnsweredCount();
}

void CDisplayDevice::NoteRefusal(const _CommandInfo& record, int result) const
{
    // Results that are no refusal by the display are dropped, so the stored records can be
    // reported as refusals without a further check.
    if (!IsDisplayRefusal(result))
        return;
    const auto lock = Lock();
    m_lastRefusal = record;
    m_lastRefusal->result = result;
    // The first refusal is kept for a read that ran to its end, the last one for a read that
    // stopped, where NoteReadStopped takes it as the cause.
    if (!m_firstRefusal)
        m_firstRefusal = m_lastRefusal;
}

void CDisplayDevice::NoteInputUnreadable()
{
    const auto lock = Lock();
    m_inputUnreadable = true;
}

void CDisplayDevice::NoteReadStopped()
{
    const auto lock = Lock();
    // The first cause stands; later calls in the same read change nothing until BeginReadNotes
    // clears it.
    if (m_stoppedBecause.kind != ReadFailure::Kind::None)
        return;
    // An unreadable input outranks a refusal. With neither noted the cause stays None, and a later
    // call may still set it.
    if (m_inputUnreadable) {
        m_stoppedBecause.kind = ReadFailure::Kind::InputUnreadable;
    } else if (m_lastRefusal) {
        m_stoppedBecause.kind = ReadFailure::Kind::Refused;
        m_stoppedBecause.refused = *m_lastRefusal;
    }
}

void CDisplayDevice::NoteGivenUp(int failure)
{
    // A cancel is no failure of the display.
    if (!IsTransportFailure(failure) || failure == kCommandNotSent)
        return;
    const auto lock = Lock();
    // Only the first failure of a read counts, as those after it may merely follow from it.
    if (m_givenUpBecause.kind != ReadFailure::Kind::None)
        return;
    // A display that goes silent did not answer, whenever it did. A connection that failed once
    // the display had answered anything of the read was there and was lost; before that, it never
    // carried an answer.
    m_givenUpBecause.kind = failure == kCommandTimeout                     ? ReadFailure::Kind::NoAnswer
                            : AnsweredCount() != m_answeredAtReadStart ? ReadFailure::Kind::LinkLost
                                                                       : ReadFailure::Kind::NotOpened;
}

ReadFailure CDisplayDevice::TakeReadFailure()
{
    const auto lock = Lock();
    // A read given up over the connection comes before one that stopped, and both come before what
    // was noted along the way.
    ReadFailure failure = m_givenUpBecause.kind != ReadFailure::Kind::None ? m_givenUpBecause
                          : m_stoppedBecause.kind != ReadFailure::Kind::None ? m_stoppedBecause
                                                                             : ReadFailure{};
    // No recorded end of the read, so the notes decide: an unreadable input first, then the first
    // refusal. With none of these the caller gets kind None.
    if (failure.kind == ReadFailure::Kind::None && m_inputUnreadable) {
        failure.kind = ReadFailure::Kind::InputUnreadable;
    } else if (failure.kind == ReadFailure::Kind::None && m_firstRefusal) {
        failure.kind = ReadFailure::Kind::Refused;
        failure.refused = *m_firstRefusal;
    }
    // The failure is a copy by now, so the notes can be cleared. This also takes a new answer
    // count, so the next read starts afresh even if BeginReadNotes is not called for it.
    BeginReadNotes();
    return failure;
}

void CDisplayDevice::ClearAllSettings()
{
    const auto lock = Lock();
    ClearPictureSettings();
    ClearOtherSettings();
}

void CDisplayDevice::ClearPictureSettings() {}

void CDisplayDevice::ClearOtherSettings() {}

bool CDisplayDevice::HasAnySettings() const { return false; }

void CDisplayDevice::ClearLocalDimmingState()
{
    const auto lock = Lock();
    m_localDimmingState.reset();
}

void CDisplayDevice::ClearAllInputs()
{
    // The pointer aims into m_inputs, so it is cleared before the records it could point at are
    // destroyed.
    m_currentInput = nullptr;
    m_inputs.clear();
}

// --- completeness --------------------------------------------------------------------------

bool CDisplayDevice::IsDeviceInfoIncomplete() const
{
    const auto lock = Lock();
    // Known is what counts, not the value: the 0.0 frequencies of an offline display pass as
    // complete. ClearDeviceInfo empties five of these seven, so the device is incomplete after it.
    return !(m_displayName && m_modelName && m_version && m_serialCode && m_horizontalFrequency &&
             m_verticalFrequency && m_accumulatedTime);
}

bool CDisplayDevice::IsPictureInfoIncomplete() const
{
    const auto lock = Lock();
    // The white balance can be null with a mode selected: SelectPictureMode looks up the one for
    // the mode's colour temperature but does not create it.
    return m_currentInput == nullptr || m_currentInput->currentPictureSetting == nullptr ||
           m_currentInput->currentWhiteBalance == nullptr;
}

bool CDisplayDevice::IsOtherInfoIncomplete() const
{
    const auto lock = Lock();
    return !m_tilingInfo.has_value();
}

bool CDisplayDevice::IsWhiteBalanceIncomplete() const
{
    const auto lock = Lock();
    if (m_currentInput == nullptr)
        return true;
    std::vector<int> codes;
    ListColorTemperatures(codes);
    // The lookup is not const because it hands out a record that can be changed; here it is only
    // read.
    auto* self = const_cast<CDisplayDevice*>(this);
    for (const int code : codes) {
        const WhiteBalanceSetting* balance = self->FindWhiteBalanceSetting(m_currentInput->code, code);
        // Every listed colour temperature needs a complete record under the current input. A
        // second generation model lists ten codes, so nine complete records are still incomplete.
        if (balance == nullptr || !balance->IsComplete())
            return true;
    }
    return false;
}

bool CDisplayDevice::IsColorMatchingIncomplete() const { return false; }

// --- inputs, picture modes, white balances -------------------------------------------------

PictureAdjustment* CDisplayDevice::GetCurrentInput() const
{
    const auto lock = Lock();
    return m_currentInput;
}

void CDisplayDevice::SelectInput(int inputCode)
{
    const auto lock = Lock();
    // A code below zero is an input not known: the display shows none the device knows of, and the
    // device holds no record of it, which a save would write as an input without a name.
    if (inputCode < 0) {
        // Only the selection is dropped; the inputs already held keep their records.
        m_currentInput = nullptr;
        return;
    }
    m_currentInput = FindInput(inputCode);
    // A code not held yet gets a new record at the end, which is the place DropEmptyInput looks
    // at.
    if (m_currentInput == nullptr)
        m_currentInput = &m_inputs.emplace_back(inputCode);
}

PictureSetting* CDisplayDevice::GetCurrentPictureSetting() const
{
    const auto lock = Lock();
    return m_currentInput != nullptr ? m_currentInput->currentPictureSetting : nullptr;
}

void CDisplayDevice::SelectPictureMode(int pictureModeCode)
{
    const auto lock = Lock();
    if (m_currentInput == nullptr)
        return;
    PictureAdjustment& input = *m_currentInput;
    input.currentPictureSetting = FindPictureSetting(input.code, pictureModeCode);
    if (input.currentPictureSetting == nullptr) {
        // A mode seen for the first time gets a new record, and currentWhiteBalance stays as it
        // was until SetColorTemperature is called.
        input.currentPictureSetting = &input.pictureSettings.emplace_back(pictureModeCode);
        return;
    }
    // The white balance follows the colour temperature stored with the mode. If the mode has none,
    // the former white balance stays selected; if no record matches the code, the selection
    // becomes null.
    const std::optional<int>& temperature = input.currentPictureSetting->Place(ColorTemperaturePlace());
    if (temperature)
        input.currentWhiteBalance = FindWhiteBalanceSetting(input.code, *temperature);
}

void CDisplayDevice::ApplyTilingInfo(const tagTilingInfo&) {}

bool CDisplayDevice::InputHasTiling(int) const { return true; }

std::optional<int> CDisplayDevice::GetColorTemperature() const
{
    return GetPicturePlace(ColorTemperaturePlace());
}

void CDisplayDevice::ClearColorTemperature()
{
    const auto lock = Lock();
    // Only the stored code is emptied. The current white balance stays selected, so its gains and
    // offsets can still be read.
    if (m_currentInput != nullptr && m_currentInput->currentPictureSetting != nullptr)
        m_currentInput->currentPictureSetting->Place(ColorTemperaturePlace()).reset();
}

void CDisplayDevice::SetColorTemperature(int code)
{
    const auto lock = Lock();
    if (m_currentInput == nullptr || m_currentInput->currentPictureSetting == nullptr)
        return;
    PictureAdjustment& input = *m_currentInput;
    input.currentPictureSetting->Place(ColorTemperaturePlace()) = code;
    input.currentWhiteBalance = FindWhiteBalanceSetting(input.code, code);
    // Unlike SelectPictureMode, this creates the record when the input has none for the code, so
    // gains and offsets can be stored right afterwards.
    if (input.currentWhiteBalance == nullptr)
        input.currentWhiteBalance = &input.whiteBalanceSettings.emplace_back(code);
}

bool CDisplayDevice::HoldsInput(int inputCode)
{
    // The qualified call uses this class's plain search, even if a derived class overrides
    // FindInput.
    return CDisplayDevice::FindInput(inputCode) != nullptr;
}

void CDisplayDevice::DropEmptyInput(int inputCode)
{
    const auto lock = Lock();
    if (m_inputs.empty())
        return;
    PictureAdjustment& last = m_inputs.back();
    // Takes back an input that SelectInput appended but nothing was filed under. Only the last
    // record is considered, and it stays if it is the current one, since removing it would leave
    // m_currentInput pointing at a destroyed record.
    if (last.code == inputCode && &last != m_currentInput && last.pictureSettings.empty() &&
        last.whiteBalanceSettings.empty())
        m_inputs.pop_back();
}

PictureAdjustment* CDisplayDevice::FindInput(int inputCode)
{
    const auto lock = Lock();
    for (PictureAdjustment& input : m_inputs) {
        if (input.code == inputCode)
            return &input;
    }
    return nullptr;
}

PictureSetting* CDisplayDevice::FindPictureSetting(int inputCode, int pictureModeCode)
{
    const auto lock = Lock();
    for (PictureAdjustment& input : m_inputs) {
        if (input.code != inputCode)
            continue;
        for (PictureSetting& setting : input.pictureSettings) {
            if (setting.code == pictureModeCode)
                return &setting;
        }
        // The first input with the code decides; a mode it does not hold is not looked for under
        // further inputs.
        return nullptr;
    }
    return nullptr;
}

WhiteBalanceSetting* CDisplayDevice::FindWhiteBalanceSetting(int inputCode, int colorTemperatureCode)
{
    const auto lock = Lock();
    for (PictureAdjustment& input : m_inputs) {
        if (input.code != inputCode)
            continue;
        for (WhiteBalanceSetting& balance : input.whiteBalanceSettings) {
            if (balance.code == colorTemperatureCode)
                return &balance;
        }
        return nullptr;
    }
    return nullptr;
}

WhiteBalanceSetting* CDisplayDevice::GetCurrentWhiteBalanceSetting(int colorTemperatureCode)
{
    const auto lock = Lock();
    if (m_currentInput == nullptr)
        return nullptr;
    return FindWhiteBalanceSetting(m_currentInput->code, colorTemperatureCode);
}

std::optional<int> CDisplayDevice::GetPicturePlace(int place) const
{
    const auto lock = Lock();
    const PictureSetting* setting = GetCurrentPictureSetting();
    if (setting == nullptr)
        return std::nullopt;
    return setting->Place(place);
}

void CDisplayDevice::SetPicturePlace(int place, int value, int low, int high)
{
    // A value out of range is dropped without notice and the former value stays, so a caller
    // cannot tell from here that nothing was stored.
    if (!InRange(value, low, high))
        return;
    SetPicturePlace(place, value);
}

void CDisplayDevice::SetPicturePlace(int place, int value)
{
    const auto lock = Lock();
    PictureSetting* setting = GetCurrentPictureSetting();
    if (setting != nullptr)
        setting->Place(place) = value;
}

std::optional<int> CDisplayDevice::GetWhiteBalanceValue(WhiteBalanceField field) const
{
    const auto lock = Lock();
    if (m_currentInput == nullptr || m_currentInput->currentWhiteBalance == nullptr)
        return std::nullopt;
    return m_currentInput->currentWhiteBalance->*field;
}

void CDisplayDevice::SetWhiteBalanceValue(WhiteBalanceField field, int value, int high)
{
    const bool copyOnlyKnown = CopiesWhiteBalanceOnlyOverKnown();
    if (!InRange(value, 0, high))
        return;
    const auto lock = Lock();
    if (m_currentInput == nullptr || m_currentInput->currentWhiteBalance == nullptr)
        return;
    WhiteBalanceSetting& current = *m_currentInput->currentWhiteBalance;
    // The current record takes the value even when it held none; the limits on copying below
    // concern the other inputs only.
    current.*field = value;
    // With copying limited to known values, colour temperature code 0 is kept to the current input
    // alone.
    if (copyOnlyKnown && current.code == 0)
        return;
    for (PictureAdjustment& input : m_inputs) {
        if (input.code == m_currentInput->code)
            continue;
        for (WhiteBalanceSetting& other : input.whiteBalanceSettings) {
            if (other.code != current.code)
                continue;
            // The other inputs' records of the same colour temperature follow. Say offsetR becomes
            // 120 at code 3: another input whose code 3 record holds an offsetR gets 120 too,
            // while one with an empty offsetR is filled only if copying is not limited to known
            // values.
            if (!copyOnlyKnown || (other.*field).has_value())
                other.*field = value;
            // One record for each input is enough, because SetColorTemperature adds a code only
            // when the lookup finds none.
            break;
        }
    }
}

std::optional<int> CDisplayDevice::GetGainR() const { return GetWhiteBalanceValue(&WhiteBalanceSetting::gainR); }
std::optional<int> CDisplayDevice::GetGainG() const { return GetWhiteBalanceValue(&WhiteBalanceSetting::gainG); }
std::optional<int> CDisplayDevice::GetGainB() const { return GetWhiteBalanceValue(&WhiteBalanceSetting::gainB); }
std::optional<int> CDisplayDevice::GetOffsetR() const { return GetWhiteBalanceValue(&WhiteBalanceSetting::offsetR); }
std::optional<int> CDisplayDevice::GetOffsetG() const { return GetWhiteBalanceValue(&WhiteBalanceSetting::offsetG); }
std::optional<int> CDisplayDevice::GetOffsetB() const { return GetWhiteBalanceValue(&WhiteBalanceSetting::offsetB); }
void CDisplayDevice::SetGainR(int value) { SetWhiteBalanceValue(&WhiteBalanceSetting::gainR, value, GainMax()); }
void CDisplayDevice::SetGainG(int value) { SetWhiteBalanceValue(&WhiteBalanceSetting::gainG, value, GainMax()); }
void CDisplayDevice::SetGainB(int value) { SetWhiteBalanceValue(&WhiteBalanceSetting::gainB, value, GainMax()); }
void CDisplayDevice::SetOffsetR(int value) { SetWhiteBalanceValue(&WhiteBalanceSetting::offsetR, value, kOffsetMax); }
void CDisplayDevice::SetOffsetG(int value) { SetWhiteBalanceValue(&WhiteBalanceSetting::offsetG, value, kOffsetMax); }
void CDisplayDevice::SetOffsetB(int value) { SetWhiteBalanceValue(&WhiteBalanceSetting::offsetB, value, kOffsetMax); }

// --- cache and command control -------------------------------------------------------------

int CDisplayDevice::RefreshPictureSettings() { return 0; }
// These defaults ask the display nothing and answer 0, so a caller cannot take 0 as proof that
// something was read.
int CDisplayDevice::RefreshColorMatching() { return 0; }
int CDisplayDevice::RefreshOtherSettings() { return 0; }
int CDisplayDevice::RefreshWhiteBalances() { return 0; }
int CDisplayDevice::RefreshOsdSettings() { return 0; }
int CDisplayDevice::ReloadPictureSettings() { return 0; }
int CDisplayDevice::ReloadColorMatching() { return 0; }
int CDisplayDevice::ReloadOtherSettings() { return 0; }
int CDisplayDevice::ReloadPositionSize() { return 0; }

int CDisplayDevice::AppendLayoutCommands(CDisplayDevice* source, CommandInfoList& list)
{
    CDisplayCommandControl* control = GetCommandControl();
    // This device is the target that the commands are built for and source supplies the settings.
    // Without a controller the answer is E_POINTER, the code a controller also gives for a null
    // device, and the list is left alone.
    return control != nullptr ? control->AppendLayoutCommands(this, source, list) : E_POINTER;
}

int CDisplayDevice::AppendAllSettingCommands(CDisplayDevice* source, CommandInfoList& list, bool flag)
{
    CDisplayCommandControl* control = GetCommandControl();
    return control != nullptr ? control->AppendAllSettingCommands(this, source, list, flag) : E_POINTER;
}

int CDisplayDevice::AppendPictureCommands(CDisplayDevice* source, CommandInfoList& list, bool flag)
{
    CDisplayCommandControl* control = GetCommandControl();
    return control != nullptr ? control->AppendPictureCommands(this, source, list, flag) : E_POINTER;
}

int CDisplayDevice::AppendColorMatchingCommands(CDisplayDevice* source, CommandInfoList& list, int flag)
{
    CDisplayCommandControl* control = GetCommandControl();
    return control != nullptr ? control->AppendColorMatchingCommands(this, source, list, flag) : E_POINTER;
}

int CDisplayDevice::AppendOtherCommands(CDisplayDevice* source, CommandInfoList& list)
{
    CDisplayCommandControl* control = GetCommandControl();
    return control != nullptr ? control->AppendOtherCommands(this, source, list) : E_POINTER;
}

int CDisplayDevice::CheckCommandInfo(_CommandInfo* record)
{
    CDisplayCommandControl* control = GetCommandControl();
    // The record is checked by itself; unlike the other forwards, the device is not passed along.
    return control != nullptr ? control->CheckCommandInfo(record) : E_POINTER;
}

int CDisplayDevice::ApplyCommandInfo(const _CommandInfo& record)
{
    CDisplayCommandControl* control = GetCommandControl();
    return control != nullptr ? control->ApplyCommandInfo(this, record) : E_POINTER;
}

// --- model lists ---------------------------------------------------------------------------

int CDisplayDevice::ListInputCodes(std::vector<int>& codes) const
{
    // One input family with its first and last code, both included: family 15 stands for 940 to
    // 946, seven codes.
    struct Family {
        int family;
        int first;
        int last;
    };
    static constexpr std::array<Family, 13> kFamilies = {{{1, 100, 108},
                                                          {2, 200, 205},
                                                          {3, 300, 306},
                                                          {4, 400, 407},
                                                          {6, 500, 507},
                                                          {7, 600, 607},
                                                          {11, 700, 707},
                                                          {12, 800, 806},
                                                          {13, 900, 908},
                                                          {14, 920, 929},
                                                          {15, 940, 946},
                                                          {16, 960, 968},
                                                          {17, 980, 989}}};
    const int family = GetInputFamily();
    if (family == 0) {
        // Family 0 has its own order, which is not ascending. The codes are appended, so a caller
        // that reuses a list has to clear it first, as AskShownInputAndMode does.
        codes.insert(codes.end(), {4, 2, 1, 5, 3});
        if (GetModelType() == 33 || GetModelType() == 34)
            codes.insert(codes.end(), {7, 9});
        return 0;
    }
    for (const Family& entry : kFamilies) {
        if (entry.family == family) {
            for (int code = entry.first; code <= entry.last; ++code)
                codes.push_back(code);
        }
    }
    // A family without an entry in the table adds nothing and still returns 0, so callers have to
    // look at the list and not at the result.
    return 0;
}

int CDisplayDevice::ListPictureModes(int inputCode, std::vector<int>& modes) const
{
    return ListPictureModes(GetModelType(), inputCode, modes);
}

int CDisplayDevice::ListPictureModes(int modelType, int inputCode, std::vector<int>& modes)
{
    switch (GetPictureModeFamily()) {
    case 0:
        // Inputs 3 and 5 offer mode 1 where inputs 1, 2 and 4 offer mode 5. Any other input code
        // gets no modes in this branch.
        if (inputCode == 1 || inputCode == 2 || inputCode == 4)
            modes.insert(modes.end(), {4, 5, 3});
        else if (inputCode == 3 || inputCode == 5)
            modes.insert(modes.end(), {4, 1, 3});
        break;
    case 1:
        modes.insert(modes.end(), {100, 101, 102});
        break;
    case 2:
        modes.insert(modes.end(), {201, 200, 202});
        break;
    case 4:
        modes.insert(modes.end(), {300, 301, 302, 303, 304, 305});
        break;
    default:
        if (modelType == 33 || modelType == 34) {
            // Mode 6 is listed for every input of these two models. With input 3 it is the only
            // one, while input 7 gets 6 to 12.
            modes.push_back(6);
            if (inputCode == 4 || inputCode == 7 || inputCode == 9 || inputCode == 2 || inputCode == 1)
                modes.insert(modes.end(), {7, 8, 9, 10, 11, 12});
        }
        break;
    }
    return 0;
}

int CDisplayDevice::ListColorTemperatures(std::vector<int>& codes) const
{
    // Asked before the general generation test, so a second generation model gets its ten codes,
    // 256 to 265, whatever GetModelGeneration returns. Generation 0 gets 0 to 8, any other the
    // single code 9. IsWhiteBalanceIncomplete expects a record for each code listed here.
    if (IsSecondGenerationModel()) {
        for (int code = 256; code <= 265; ++code)
            codes.push_back(code);
    } else if (GetModelGeneration() != 0) {
        codes.push_back(9);
    } else {
        for (int code = 0; code <= 8; ++code)
            codes.push_back(code);
    }
    return 0;
}

int CDisplayDevice::GetDefaultPictureMode() const
{
    const int type = GetModelType();
    if (type >= 1 && type <= 3)
        return 4;
    if (type == 4)
        return 100;
    if ((type >= 5 && type <= 9) || type == 13 || (type >= 19 && type <= 28))
        return 300;
    if (type == 10 || type == 11 || (type >= 29 && type <= 31))
        return 301;
    if (type == 12)
        return 302;
    if ((type >= 14 && type <= 16) || type == 18 || type == 32)
        return 201;
    // -1 means there is no default mode for the type. Passed to SelectPictureMode it would be
    // filed as a mode of its own, so callers need to test for it.
    return -1;
}

int CDisplayDevice::GetAdjustmentPictureMode() const
{
    // May differ from the default mode: type 5 starts with 300 but is adjusted in 302. Types 1 to
    // 3 have a default mode and none here, so they give -1.
    const int type = GetModelType();
    if (type == 4)
        return 100;
    if ((type >= 5 && type <= 9) || type == 12 || type == 13 || type == 28)
        return 302;
    if (type == 10 || type == 11 || (type >= 29 && type <= 31))
        return 301;
    if ((type >= 14 && type <= 18) || type == 32)
        return 201;
    return -1;
}

std::string DisplayListText(const CDisplayDevice& device)
{
    std::string text;
    if (const std::optional<int> id = device.GetDisplayId()) {
        char buffer[16];
        // Pads to at least three digits, so 7 becomes 007 and 1000 stays 1000. The longest int
        // takes 11 characters with its sign, which fits the buffer with the terminator.
        std::snprintf(buffer, sizeof buffer, "%03d", *id);
        text = buffer;
    }
    const std::string name = StripControlCharacters(device.GetDisplayName().value_or(""));
    // Tested after stripping, so a name with nothing left adds nothing to the text.
    if (!name.empty()) {
        text += " " + name;
    }
    if (device.IsLan()) {
        const std::string address = device.GetIpAddressText();
        // The address is put in brackets only behind an id or a name; a LAN display with neither
        // is listed by the bare address.
        text += text.empty() ? address : " (" + address + ")";
    }
    return text;
}
