#pragma once
// A display reached with the text command set (every model type but 1-3, 33 and 34). The
// settings pages also use free-standing objects of this class as plain settings records.

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/displaycodes.h"
#include "model/displaydevice.h"
#include "model/multiinputinfo.h"

class CPellarDisplayDevice : public CDisplayDevice {
public:
    static constexpr int kColorMatchingValueCount = 18;
    static constexpr int kColorMatchingNeutral = 2048;

    CPellarDisplayDevice(int modelType, int serialNumber);
    ~CPellarDisplayDevice() override;

    void SetVirtualDefaults() override;
    // Both keep the local dimming the program itself sent (RecordSentLocalDimming).
    void ClearAllSettings() override;
    void ClearPictureSettings() override;
    void ClearOtherSettings() override;
    // Also forgets the local dimming the program sent; Close does too.
    void ClearLocalDimmingState() override;
    int Close() override;
    bool HasAnySettings() const override;
    bool IsPictureInfoIncomplete() const override;
    bool IsOtherInfoIncomplete() const override;
    bool IsColorMatchingIncomplete() const override;
    void ApplyTilingInfo(const tagTilingInfo& tiling) override;
    bool InputHasTiling(int inputCode) const override;
    void SetColorTemperature(int code) override;
    CCacheControl* GetCacheControl() const override;
    int RefreshDeviceInfo() override;
    int RefreshPictureSettings() override;
    int RefreshColorMatching() override;
    int RefreshOtherSettings() override;
    int RefreshWhiteBalances() override;
    int RefreshOsdSettings() override;
    int ReloadPictureSettings() override;
    int ReloadColorMatching() override;
    int ReloadOtherSettings() override;
    int ReloadPositionSize() override;
    CDisplayCommandControl* GetCommandControl() const override;

    // Groups of ClearOtherSettings, also used on their own.
    void ClearBackupInputSettings();
    void ClearEcoSettings();
    void ClearDateTime();
    void ClearPosSizeSettings();
    void ClearChangingMode();
    // One signal, OSD or sound value each (the YUV/RGB select of the current input).
    void ClearYUVRGBinSelect();
    void ClearVeltrunkOutSelect();
    void ClearPowerOnScreenDelay();
    void ClearOsdLanguage();
    void ClearOnScreenDisplay();
    void ClearPcInputMode();
    void ClearAudioMute();
    // Single picture-page values: the current input's dynamic backlight control, the Beamtag
    // function with the current picture setting's Beamtag backlight, the ambient light sensor.
    void ClearDynamicBacklight();
    void ClearBeamtagSettings();
    void ClearAmbientLightSensor();

    // Current picture setting of the current input.
    std::optional<int> GetBackLight() const;
    void SetBackLight(int value);
    std::optional<int> GetContrast() const;
    void SetContrast(int value);
    std::optional<int> GetBrightness() const;
    void SetBrightness(int value);
    std::optional<int> GetColor() const;
    void SetColor(int value);
    std::optional<int> GetTint() const;
    void SetTint(int value);
    std::optional<int> GetSharpness() const;
    void SetSharpness(int value);
    std::optional<GammaType> GetGamma() const;
    void SetGamma(int value);
    std::optional<int> GetDynamicContrast() const;
    void SetDynamicContrast(int value);
    std::optional<int> GetColorEnhancementSwitch() const;
    void SetColorEnhancementSwitch(int value);
    std::optional<ColorEnhancementState> GetColorEnhancement() const;
    void SetColorEnhancement(int value);
    std::optional<RefineEnhancerState> GetRefineEnhancer() const;
    void SetRefineEnhancer(int value);
    std::optional<int> GetGradationSmoother() const;
    void SetGradationSmoother(int value);
    std::optional<EnhanceLevelState> GetEnhanceLevel() const;
    void SetEnhanceLevel(int value);
    std::optional<int> GetColorMatchingFunction() const;
    void SetColorMatchingFunction(int value);
    // Makes the current picture setting's function unknown again (a reader that could not put
    // the display back to it no longer knows what the display holds).
    void ClearColorMatchingFunction();
    std::optional<int> GetBeamtagBacklight() const;
    void SetBeamtagBacklight(int value);

    // Current input.
    std::optional<int> GetAspect() const;
    void SetAspect(int value);
    std::optional<int> GetDynamicBacklight() const;
    void SetDynamicBacklight(int value);
    std::optional<int> GetYUVRGBinSelect() const;
    void SetYUVRGBinSelect(int value);

    // Colour adjustment of the current picture setting: colour 0-5 (red, green, blue, cyan,
    // magenta, yellow) or segment 0-11; component 0-2 (hue, saturation, value), 3 = all three.
    std::optional<int> Get6SegmentColorValue(int color, int component) const;
    void Set6SegmentColorValue(int color, int component, int value);
    std::optional<int> Get12SegmentColorValue(int segment, int component) const;
    void Set12SegmentColorValue(int segment, int component, int value);
    // Device colour matching: colour 0-5, component 0-2 (R, G, B), 3 = the colour as a whole.
    std::optional<int> GetColorMatchingValue(int color, int component) const;
    void SetColorMatchingValue(int color, int component, int value);
    // 1-6: the 6-colour HSV of colour index-1 to 0; 7-12: device colour matching of colour
    // index-7 back to neutral.
    void ResetColorMatchingColor(int index);
    std::optional<int> GetColorMatchingTestPattern() const;
    void SetColorMatchingTestPattern(int value);
    // Makes the test pattern unknown again (a settings record that no longer carries it).
    void ClearColorMatchingTestPattern();

#define QV_COLOR_GETTERS(Color, index)                                                              \
    std::optional<int> Get##Color##Hue() const { return Get6SegmentColorValue(index, 0); }          \
    std::optional<int> Get##Color##Saturation() const { return Get6SegmentColorValue(index, 1); }   \
    std::optional<int> Get##Color##Value() const { return Get6SegmentColorValue(index, 2); }        \
    std::optional<int> GetColorMatching##Color##R() const { return GetColorMatchingValue(index, 0); } \
    std::optional<int> GetColorMatching##Color##G() const { return GetColorMatchingValue(index, 1); } \
    std::optional<int> GetColorMatching##Color##B() const { return GetColorMatchingValue(index, 2); }
    QV_COLOR_GETTERS(Red, 0)
    QV_COLOR_GETTERS(Green, 1)
    QV_COLOR_GETTERS(Blue, 2)
    QV_COLOR_GETTERS(Cyan, 3)
    QV_COLOR_GETTERS(Magenta, 4)
    QV_COLOR_GETTERS(Yellow, 5)
#undef QV_COLOR_GETTERS

    // Backup input. The primary and secondary inputs and the auto switch back belong to the
    // current input-change mode and are not there while it is unknown.
    std::optional<InputChangeMode> GetInputChangeMode() const;
    void SetInputChangeMode(int value);
    std::optional<BackupInputSource> GetPrimaryBackupInput() const;
    void SetPrimaryBackupInput(int value);
    std::optional<BackupInputSource> GetSecondaryBackupInput() const;
    void SetSecondaryBackupInput(int value);
    std::optional<int> GetAutoSwitchBackMode() const;
    void SetAutoSwitchBackMode(int value);
    std::optional<ChangingMode> GetChangingMode() const;
    void SetChangingMode(int value);
    int ListInputChangeModes(std::vector<int>& modes) const;
    // The primary and secondary backup input of one input-change mode (0-3), whatever the
    // current mode; the setter stores both as given.
    std::pair<std::optional<int>, std::optional<int>> GetBackupInputSetting(int mode) const;
    void SetBackupInputSetting(int mode, int primary, int secondary);

    // Clock. Hour and minute accept 99 (not set) besides their ranges; a set with any value out
    // of range stores nothing.
    std::optional<WeekDays> GetPresentDay() const;
    void SetPresentDay(int value);
    std::optional<int> GetPresentHour() const;
    std::optional<int> GetPresentMinute() const;
    std::optional<int> GetPresentYear() const;
    std::optional<int> GetPresentMonth() const;
    std::optional<int> GetPresentDate() const;
    void SetPresentTime(int hour, int minute);
    void SetDateAndTime(int year, int month, int date, int hour, int minute);
    // The fall-backs stored when the display does not tell its clock, so that the day and time
    // are known afterwards: held like the setters above, but marked as not given by the display
    // until a setter stores a value over them (a reply, a file, the user), so that a save does
    // not write them as read. The date and time fall-back marks both the date and the time.
    void AssumePresentDay(int value);
    void AssumePresentTime(int hour, int minute);
    void AssumeDateAndTime(int year, int month, int date, int hour, int minute);
    // Whether the day, the time (hour and minute) or the date (year, month, date) held is such a
    // fall-back.
    bool IsPresentDayAssumed() const;
    bool IsPresentTimeAssumed() const;
    bool IsPresentDateAssumed() const;

    std::optional<MultiInputInfo> GetMultiInputInfo() const;
    void SetMultiInputInfo(const MultiInputInfo& info);

    std::optional<int> GetEcoMode() const;
    void SetEcoMode(int value);
    std::optional<int> GetNoSignalPowerOff() const;
    void SetNoSignalPowerOff(int value);
    std::optional<int> GetHDMIPowerManagement() const;
    void SetHDMIPowerManagement(int value);
    std::optional<int> GetHDMI2PowerManagement() const;
    void SetHDMI2PowerManagement(int value);
    std::optional<int> GetHDMI3PowerManagement() const;
    void SetHDMI3PowerManagement(int value);
    std::optional<int> GetUSBCPowerManagement() const;
    void SetUSBCPowerManagement(int value);
    std::optional<int> GetDVI1PowerManagement() const;
    void SetDVI1PowerManagement(int value);
    std::optional<int> GetDVI2PowerManagement() const;
    void SetDVI2PowerManagement(int value);
    std::optional<int> GetPCPowerManagement() const;
    void SetPCPowerManagement(int value);
    std::optional<int> GetVELTRUNKPowerManagement() const;
    void SetVELTRUNKPowerManagement(int value);
    std::optional<int> GetDisplayPortPowerManagement() const;
    void SetDisplayPortPowerManagement(int value);
    std::optional<int> GetSLOTPowerManagement() const;
    void SetSLOTPowerManagement(int value);
    std::optional<int> GetPowerSave() const;
    void SetPowerSave(int value);
    std::optional<int> GetStandbyPowerExtended() const;
    void SetStandbyPowerExtended(int value);
    std::optional<VeltrunkOutSelect> GetVeltrunkOutSelect() const;
    void SetVeltrunkOutSelect(int value);
    std::optional<int> GetPowerOnScreenDelay() const;
    void SetPowerOnScreenDelay(int value);
    std::optional<OSDLanguage> GetOsdLanguage() const;
    void SetOsdLanguage(int value);
    std::optional<int> GetPcInputMode() const;
    void SetPcInputMode(int value);
    std::optional<int> GetPosSizeInput() const;
    void SetPosSizeInput(int value);
    std::optional<int> GetHorizontalPosition() const;
    void SetHorizontalPosition(int value);
    std::optional<int> GetVerticalPosition() const;
    void SetVerticalPosition(int value);
    std::optional<int> GetHorizontalSize() const;
    void SetHorizontalSize(int value);
    std::optional<int> GetVerticalSize() const;
    void SetVerticalSize(int value);
    std::optional<int> GetClockPhase() const;
    void SetClockPhase(int value);
    std::optional<int> GetDotClock() const;
    void SetDotClock(int value);
    std::optional<int> Get11PixelMode() const;
    void Set11PixelMode(int value);
    std::optional<int> GetOverScan() const;
    void SetOverScan(int value);
    std::optional<int> GetAudioMute() const;
    void SetAudioMute(int value);
    std::optional<int> GetOnScreenDisplay() const;
    void SetOnScreenDisplay(int value);
    // A job of the program's own whose link was lost before it put the on-screen display back
    // (switched off around a white balance) leaves the display showing the job's value, not the
    // user's: a later job that asks the display must not take that answer for the user's. Noted
    // here with the value the display showed before the job; no clearing of the settings and no
    // TakeLeftSwitched forgets it (it is no setting, and the message naming what was left is
    // another thing). It is forgotten once the display is seen at another value than the job left
    // it at: it answers one, or takes one the program sends (a later job put it back). A job that
    // left the display as it was notes nothing.
    void NoteOnScreenDisplayLeftByOwnJob(int left, int before);
    // The value the display showed before the program's own job left it at shown; none where
    // shown is no such leftover.
    std::optional<int> OnScreenDisplayBeforeOwnJob(int shown) const;
    void NoteTakenFrame(const _CommandInfo& record) override;
    // The on-screen-display value (0-2) the camera adjustment found and gives back when it ends;
    // empty when it found none.
    std::optional<int> GetSavedOnScreenDisplay() const;
    void SetSavedOnScreenDisplay(std::optional<int> value);
    std::optional<int> GetBeamtagFunction() const;
    void SetBeamtagFunction(int value);
    std::optional<int> GetAmbientLightSensor() const;
    void SetAmbientLightSensor(int value);
    std::optional<int> GetNoSignalImageFunction() const;
    void SetNoSignalImageFunction(int value);
    std::optional<int> GetLongLifeMode() const;
    void SetLongLifeMode(int value);
    // Local dimming the program switched ("OSP:LDM" went through): the display holds it now, and
    // it stays the state to fall back on through every clearing until the connection is closed,
    // so that a display that does not answer the local-dimming query keeps what the user set.
    void RecordSentLocalDimming(int value);
    // Local dimming as the display answered it; it wins over what the program sent, and a record
    // that differs no longer describes the display.
    void SetReadLocalDimming(int value);
    // Whether a read asks the display: the state is unknown, or held only as the program's record
    // since the last clearing.
    bool LocalDimmingNeedsAsking() const;

    // The maximum luminance (cd/m2) the calibration page estimated for this display at the 9300K
    // white; kept for the session only, never read from the display or written to a file.
    std::optional<int> GetEstimatedMaxLuminance() const;
    void SetEstimatedMaxLuminance(int value);

protected:
    int ColorTemperaturePlace() const override { return 8; }
    int GainMax() const override { return 511; }
    bool CopiesWhiteBalanceOnlyOverKnown() const override { return false; }

private:
    using BackupInputPair = std::pair<std::optional<int>, std::optional<int>>;

    BackupInputPair* CurrentBackupEntry();
    const BackupInputPair* CurrentBackupEntry() const;
    void SetHsvValue(int firstPlace, int component, int value, int componentLow, int componentHigh, int allLow,
                     int allHigh);
    void SetColorMatchingNeutral(int color);
    // The clock's stores, as read or set (assumed false) or as a fall-back; a value out of range
    // stores nothing.
    void StorePresentDay(int value, bool assumed);
    void StorePresentTime(int hour, int minute, bool assumed);
    void StoreDateAndTime(int year, int month, int date, int hour, int minute, bool assumed);

    std::optional<MultiInputInfo> m_multiInput;
    std::optional<int> m_inputChangeMode;
    std::map<int, BackupInputPair> m_backupInputs;
    std::optional<int> m_autoSwitchBack;
    std::optional<int> m_changingMode;
    std::optional<int> m_ecoMode;
    std::optional<int> m_noSignalPowerOff;
    std::optional<int> m_hdmiPowerManagement;
    std::optional<int> m_hdmi2PowerManagement;
    std::optional<int> m_hdmi3PowerManagement;
    std::optional<int> m_usbcPowerManagement;
    std::optional<int> m_dvi1PowerManagement;
    std::optional<int> m_dvi2PowerManagement;
    std::optional<int> m_pcPowerManagement;
    std::optional<int> m_veltrunkPowerManagement;
    std::optional<int> m_displayPortPowerManagement;
    std::optional<int> m_slotPowerManagement;
    std::optional<int> m_powerSave;
    std::optional<int> m_veltrunkOutSelect;
    std::optional<int> m_powerOnDelay;
    std::optional<int> m_osdLanguage;
    std::optional<int> m_pcInputMode;
    std::optional<int> m_presentDay;
    std::optional<int> m_presentHour;
    std::optional<int> m_presentMinute;
    std::optional<int> m_presentYear;
    std::optional<int> m_presentMonth;
    std::optional<int> m_presentDate;
    // Which of the clock's values are fall-backs (see AssumePresentDay).
    bool m_presentDayAssumed = false;
    bool m_presentTimeAssumed = false;
    bool m_presentDateAssumed = false;
    std::optional<int> m_posSizeInput;
    std::optional<int> m_hPosition;
    std::optional<int> m_vPosition;
    std::optional<int> m_hSize;
    std::optional<int> m_vSize;
    std::optional<int> m_clockPhase;
    std::optional<int> m_dotClock;
    std::optional<int> m_pixelMode11;
    std::optional<int> m_overScan;
    std::optional<int> m_audioMute;
    std::array<std::optional<int>, kColorMatchingValueCount> m_colorMatching{};
    std::optional<int> m_colorMatchingTestPattern;
    std::optional<int> m_osd;
    std::optional<int> m_savedOsd;
    // What the program's own job left the on-screen display at, and what it showed before.
    struct OwnLeftover {
        int left;
        int before;
    };
    std::optional<OwnLeftover> m_osdLeftByOwnJob;
    std::optional<int> m_beamtagFunction;
    std::optional<int> m_ambientLightSensor;
    std::optional<int> m_noSignalImage;
    std::optional<int> m_standbyPowerExtended;
    std::optional<int> m_longLifeMode;
    std::optional<int> m_estimatedMaxLuminance;
    std::optional<int> m_sentLocalDimming;
    bool m_askLocalDimming = false;
};
