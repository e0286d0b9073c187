#pragma once
// One display of the wall: its connection, identity, selection and test-pattern state, tiling
// record and per-input settings. Every cached setting is optional: empty means "not known", never
// zero. Setters with a range ignore values outside it and change nothing.
//
// Locking: the UI thread, the completion thread and the cache's bulk reader share device objects.
// Every public operation holds the device lock for its duration. Getters of single values return
// copies. The operations that hand out record pointers (GetCurrentInput, GetInputAt, Find...,
// GetCurrentPictureSetting ...) need the caller to hold Lock() for as long as it uses the pointer.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/displayproperty.h"
#include "model/displaycommand.h"
#include "model/optionalvalue.h"
#include "model/pictureadjustment.h"
#include "model/readfailure.h"
#include "model/tilinginfo.h"

class CCacheControl;

class CDisplayDevice : public CDisplayProperty, public IDisplayCommand {
public:
    using DeviceLock = std::unique_lock<std::recursive_mutex>;
    // A number no other device object of the process has had: what a record about a device is
    // kept under, where a device made later at the same memory address must not be taken for it.
    uint64_t InstanceId() const { return m_instanceId; }

    ~CDisplayDevice() override;
    CDisplayDevice(const CDisplayDevice&) = delete;
    CDisplayDevice& operator=(const CDisplayDevice&) = delete;

    // The device lock; recursive, so a holder may call any operation of the device.
    DeviceLock Lock() const { return DeviceLock(m_lock); }

    virtual void SetVirtualDefaults();
    virtual void ClearDeviceInfo();
    virtual void ClearAllSettings();
    virtual void ClearPictureSettings();
    virtual void ClearOtherSettings();
    virtual bool HasAnySettings() const;
    virtual void ClearLocalDimmingState();
    virtual bool IsDeviceInfoIncomplete() const;
    virtual bool IsPictureInfoIncomplete() const;
    virtual bool IsOtherInfoIncomplete() const;
    virtual bool IsWhiteBalanceIncomplete() const;
    virtual bool IsColorMatchingIncomplete() const;
    virtual PictureAdjustment* GetCurrentInput() const;
    virtual void SelectInput(int inputCode);
    virtual PictureSetting* GetCurrentPictureSetting() const;
    virtual void SelectPictureMode(int pictureModeCode);
    virtual void ApplyTilingInfo(const tagTilingInfo& tiling);
    // Whether the display gives a tiling of its own while it shows the input.
    virtual bool InputHasTiling(int inputCode) const;
    virtual std::optional<int> GetColorTemperature() const;
    virtual void SetColorTemperature(int code);
    // Makes the current picture setting's colour temperature unknown again: the next read asks it.
    void ClearColorTemperature();
    virtual PictureAdjustment* FindInput(int inputCode);
    // Whether the device holds a record for the input, without making it the record's input as
    // FindInput does where inputs share one record.
    virtual bool HoldsInput(int inputCode);
    // Drops the input's record when it is the last one made, not the current one, and holds no
    // picture mode or white balance: a switch of the display that filed no value there leaves no
    // record a save would write empty.
    void DropEmptyInput(int inputCode);
    virtual PictureSetting* FindPictureSetting(int inputCode, int pictureModeCode);
    virtual WhiteBalanceSetting* FindWhiteBalanceSetting(int inputCode, int colorTemperatureCode);
    virtual WhiteBalanceSetting* GetCurrentWhiteBalanceSetting(int colorTemperatureCode);
    virtual CCacheControl* GetCacheControl() const = 0;
    virtual int RefreshDeviceInfo() = 0;
    virtual int RefreshPictureSettings();
    virtual int RefreshColorMatching();
    virtual int RefreshOtherSettings();
    virtual int RefreshWhiteBalances();
    virtual int RefreshOsdSettings();
    virtual int ReloadPictureSettings();
    virtual int ReloadColorMatching();
    virtual int ReloadOtherSettings();
    virtual int ReloadPositionSize();
    virtual CDisplayCommandControl* GetCommandControl() const = 0;

    // IDisplayCommand: forwards to this generation's command controller with this device as target.
    int AppendLayoutCommands(CDisplayDevice* source, CommandInfoList& list) override;
    int AppendAllSettingCommands(CDisplayDevice* source, CommandInfoList& list, bool flag) override;
    int AppendPictureCommands(CDisplayDevice* source, CommandInfoList& list, bool flag) override;
    int AppendColorMatchingCommands(CDisplayDevice* source, CommandInfoList& list, int flag) override;
    int AppendOtherCommands(CDisplayDevice* source, CommandInfoList& list) override;
    int CheckCommandInfo(_CommandInfo* record) override;
    int ApplyCommandInfo(const _CommandInfo& record) override;

    // Current white balance of the current input. Gains take 0-255 (first generation) or 0-511
    // (second), offsets 0-255; a set value is also copied to the other inputs' white balance of
    // the same colour temperature.
    std::optional<int> GetGainR() const;
    void SetGainR(int value);
    std::optional<int> GetGainG() const;
    void SetGainG(int value);
    std::optional<int> GetGainB() const;
    void SetGainB(int value);
    std::optional<int> GetOffsetR() const;
    void SetOffsetR(int value);
    std::optional<int> GetOffsetG() const;
    void SetOffsetG(int value);
    std::optional<int> GetOffsetB() const;
    void SetOffsetB(int value);

    void SetDisplayName(const std::string& text);
    std::optional<std::string> GetDisplayName() const;
    void SetDisplayId(int id);
    std::optional<int> GetDisplayId() const;
    void SetModelName(const std::string& text);
    std::optional<std::string> GetModelName() const;
    void SetVersion(const std::string& text);
    std::optional<std::string> GetVersion() const;
    void SetSerialCode(const std::string& text);
    std::optional<std::string> GetSerialCode() const;
    void SetHorizontalFrequency(double value);
    std::optional<double> GetHorizontalFrequency() const;
    void SetVerticalFrequency(double value);
    std::optional<double> GetVerticalFrequency() const;
    // Whether the last read of the frequencies asked the display and got no usable answer (a
    // refusal, or numbers that do not parse): the file keeps what it held for them.
    void SetFrequencyUnread(bool unread);
    bool IsFrequencyUnread() const;
    void SetAccumulatedTime(int value);
    std::optional<int> GetAccumulatedTime() const;
    void SetPowerState(int value);
    std::optional<int> GetPowerState() const;
    void SetLocalDimmingState(int value);
    std::optional<int> GetLocalDimmingState() const;

    // What a read left the display switched to because the display refused to be put back, or
    // its link failed before it was, each as the display-information file names it
    // ("InputChangeMode=Normal"); the value the read switched away from is no value of the display
    // for the save that follows. A save's read starts the list afresh and the save takes it. One
    // noted while the link had failed is told apart: the display did not refuse it.
    void NoteLeftSwitched(const std::string& what);
    bool IsLeftSwitched(const std::string& key) const;
    // The value of key was put back after all: the display is not left with it any more.
    void ForgetLeftSwitched(const std::string& key);
    // The link failed as the request putting what back went out: the display may have taken it
    // or not. Noted as left switched by the lost link, and told apart from those.
    void NoteMaybeLeftSwitched(const std::string& what);
    // Whether a job of the program's own left the display in calibration mode (noted as left with
    // "WhiteBalanceCalibration=ON") and nothing has shown it out of it since: a bracket that then
    // finds the display in calibration mode takes it out again, as the whole job would have left
    // it, instead of taking it for the user's. Kept past the job's message, unlike the list.
    bool CalibrationLeftByOwnJob() const;
    // The display took the request (or answered the question) of record; a generation whose model
    // keeps what a frame tells of the display notes it.
    virtual void NoteTakenFrame(const _CommandInfo& record);
    // The whole list; given linkLost, those noted after the link failed go there instead, and
    // given maybe, those the display may have been put back from go there.
    std::vector<std::string> TakeLeftSwitched(std::vector<std::string>* linkLost = nullptr,
                                              std::vector<std::string>* maybe = nullptr);

    // A job stopped with a switch of the input or picture mode open (its link failed before the
    // closing request) leaves the program holding the input and mode it would have put back, not
    // the ones the display shows. The next page read asks the display for both first and files
    // what it reads under them; a save's read asks what it needs itself.
    void SetShownUnasked();
    bool IsShownUnasked() const;
    void ForgetShownUnasked();

    // Why a read came to nothing, learnt as it goes: BeginReadNotes starts afresh. Each request
    // the display turns down is noted (the first and the last kept; a note about the
    // conversation, not a value of the display, so a const device takes it too), as is an input
    // it reports that the model has none of. Where the read stops for want of what it asked, the
    // last refusal (or the unreadable input) is why; the transport failure that gave the display
    // up is why above all. TakeReadFailure hands over the reason and forgets the notes.
    void BeginReadNotes();
    void NoteRefusal(const _CommandInfo& record, int result) const;
    void NoteInputUnreadable();
    void NoteReadStopped();
    void NoteGivenUp(int failure);
    ReadFailure TakeReadFailure();
    void SetInternalPatternFlag(int value);
    std::optional<int> GetInternalPatternFlag() const;
    void SetPatternType(int value);
    std::optional<int> GetPatternType() const;
    void SetPatternLevel(float value);
    float GetPatternLevel() const;
    void SetTilingInfo(const tagTilingInfo* tiling);
    std::optional<tagTilingInfo> GetTilingInfo() const;
    // The display keeps one tiling for all its inputs: a tiling it took goes into the current
    // input's record and every other record that holds tiling values, so that no input keeps the
    // one it replaced.
    void ApplyTilingInfoToHeldInputs(const tagTilingInfo& tiling);
    // The selection word of the main panel's list: bit 0 checked, bit 1 the current display. A
    // device is a command target while the word is not 0. SetSelected sets bit 0 or clears the
    // whole word.
    static constexpr int kSelectionChecked = 1;
    static constexpr int kSelectionCurrent = 2;
    void SetSelected(bool selected);
    bool IsSelected() const;
    void SetSelectionBits(int bits, bool on);
    int GetSelectionWord() const;

    // Index into the input list; null without a current input or outside the list.
    PictureAdjustment* GetInputAt(int index) const;
    int GetInputCount() const;

    // What the model offers; each appends to the list and returns 0.
    int ListInputCodes(std::vector<int>& codes) const;
    int ListPictureModes(int inputCode, std::vector<int>& modes) const;
    // The same list for a device of the model type, without one.
    static int ListPictureModes(int modelType, int inputCode, std::vector<int>& modes);
    int ListColorTemperatures(std::vector<int>& codes) const;
    int GetDefaultPictureMode() const;
    int GetAdjustmentPictureMode() const;

    // Asks the display the input and picture mode it shows and makes them the ones the program
    // holds, so that what follows (a read, a load's put-back) goes under them and ends on them.
    // Each must be among the model's own; otherwise, or unanswered, nothing changes (false).
    // The page reads after a stopped job and Load all's end ask here.
    bool AskShownInputAndMode();

protected:
    CDisplayDevice(int modelType, int serialNumber);

    // Before a page read: the input and picture mode the display shows, asked where a stopped
    // job left them unknown (not inside a save's read, which switches and asks on its own). A
    // display that does not tell both stays unasked, and the read goes on as held.
    void AskShownIfUnasked();

    // The place of the colour temperature in a picture setting of this generation.
    virtual int ColorTemperaturePlace() const = 0;
    virtual int GainMax() const = 0;
    // First generation: a set gain or offset reaches other inputs only where they already know
    // that value, and never for colour temperature 0 (user).
    virtual bool CopiesWhiteBalanceOnlyOverKnown() const = 0;

    // Shared forms of the series setters; all run under the device lock.
    std::optional<int> GetPicturePlace(int place) const;
    void SetPicturePlace(int place, int value, int low, int high);
    void SetPicturePlace(int place, int value);
    using WhiteBalanceField = std::optional<int> WhiteBalanceSetting::*;
    std::optional<int> GetWhiteBalanceValue(WhiteBalanceField field) const;
    void SetWhiteBalanceValue(WhiteBalanceField field, int value, int high);
    template <typename T>
    std::optional<T> LockedGet(const std::optional<T>& field) const
    {
        const auto lock = Lock();
        return field;
    }
    template <typename T>
    void LockedSet(std::optional<T>& field, T value)
    {
        const auto lock = Lock();
        field = value;
    }
    void LockedSet(std::optional<int>& field, int value, int low, int high)
    {
        if (InRange(value, low, high))
            LockedSet(field, value);
    }
    void ApplyBaseVirtualDefaults();
    void ClearAllInputs();

    mutable std::recursive_mutex m_lock;
    uint64_t m_instanceId = 0;
    PictureAdjustment* m_currentInput = nullptr;
    std::deque<PictureAdjustment> m_inputs;
    std::optional<int> m_internalPatternFlag = 1;
    std::optional<int> m_patternType = 1;
    float m_patternLevel = 1.0F;
    std::optional<tagTilingInfo> m_tilingInfo;
    std::optional<int> m_localDimmingState;
    int m_selectionWord = 0;
    std::optional<std::string> m_displayName;
    std::optional<int> m_displayId;
    std::optional<std::string> m_modelName;
    std::optional<std::string> m_version;
    std::optional<std::string> m_serialCode;
    std::optional<double> m_horizontalFrequency;
    std::optional<double> m_verticalFrequency;
    std::optional<int> m_accumulatedTime;
    std::optional<int> m_powerState;
    bool m_frequencyUnread = false;
    std::vector<std::string> m_leftSwitched;
    // Those of m_leftSwitched noted after the link had failed.
    std::vector<std::string> m_leftByLostLink;
    // Those of m_leftByLostLink whose put-back went out as the link failed.
    std::vector<std::string> m_leftMaybe;
    bool m_calibrationLeftByOwnJob = false;
    bool m_shownUnasked = false;
    // The read notes (BeginReadNotes).
    mutable std::optional<_CommandInfo> m_firstRefusal;
    mutable std::optional<_CommandInfo> m_lastRefusal;
    bool m_inputUnreadable = false;
    ReadFailure m_stoppedBecause;
    ReadFailure m_givenUpBecause;
    uint64_t m_answeredAtReadStart = 0;
};

// The line that a list of displays shows for one (the main window's list, the adjustment
// wizard's): the ID as "%03d", then a blank and the name, then on LAN " (address)"; a LAN display
// known by neither ID nor name shows its address alone.
std::string DisplayListText(const CDisplayDevice& device);

