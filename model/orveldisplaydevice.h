#pragma once
// A display reached with the binary command set (model types 1-3 and 33, 34). On model types 33
// and 34 the inputs 4, 7, 9, 2, 1 share one settings record, and so do 5 and 3.

#include <cstdint>
#include <optional>

#include "model/displaydevice.h"

class COrvelDisplayDevice : public CDisplayDevice {
public:
    COrvelDisplayDevice(int modelType, int serialNumber);
    ~COrvelDisplayDevice() override;

    void SetVirtualDefaults() override;
    void ClearAllSettings() override;
    // Keeps the local-dimming state, which only Close and ClearLocalDimmingState forget.
    void ClearPictureSettings() override;
    int Close() override;
    void ClearOtherSettings() override;
    bool HasAnySettings() const override;
    bool IsPictureInfoIncomplete() const override;
    bool IsOtherInfoIncomplete() const override;
    void ApplyTilingInfo(const tagTilingInfo& tiling) override;
    void SetColorTemperature(int code) override;
    PictureAdjustment* FindInput(int inputCode) override;
    bool HoldsInput(int inputCode) override;
    PictureSetting* FindPictureSetting(int inputCode, int pictureModeCode) override;
    WhiteBalanceSetting* FindWhiteBalanceSetting(int inputCode, int colorTemperatureCode) override;
    CCacheControl* GetCacheControl() const override;
    int RefreshDeviceInfo() override;
    int RefreshPictureSettings() override;
    int RefreshOtherSettings() override;
    int RefreshWhiteBalances() override;
    int RefreshOsdSettings() override;
    int ReloadPictureSettings() override;
    int ReloadOtherSettings() override;
    CDisplayCommandControl* GetCommandControl() const override;

    // The record that holds the settings of the input's group (model types 33 and 34); null when
    // the input has no group or no member of the group has a record yet.
    virtual PictureAdjustment* ResolveInputCode(int inputCode);

    // Current picture setting.
    std::optional<int> GetBrightness() const;
    void SetBrightness(int value);
    std::optional<int> GetContrast() const;
    void SetContrast(int value);
    std::optional<int> GetSharpness() const;
    void SetSharpness(int value);
    std::optional<int> GetBlackLevel() const;
    void SetBlackLevel(int value);
    std::optional<int> GetTint() const;
    void SetTint(int value);
    std::optional<int> GetColor() const;
    void SetColor(int value);
    std::optional<int> GetGamma() const;
    void SetGamma(int value);
    std::optional<int> GetBackLight() const;
    void SetBackLight(int value);

    // Device values.
    std::optional<int> GetRemoteControlLock() const;
    void SetRemoteControlLock(int value);
    std::optional<int> GetConsoleButtonLock() const;
    void SetConsoleButtonLock(int value);
    std::optional<int> GetInitialInput() const;
    void SetInitialInput(int value);
    std::optional<int> GetHPosition() const;
    void SetHPosition(int value);
    std::optional<int> GetVPosition() const;
    void SetVPosition(int value);
    std::optional<uint8_t> GetZoomMode() const;
    void SetZoomMode(int value);
    std::optional<int> GetVolume() const;
    void SetVolume(int value);
    std::optional<int> GetTreble() const;
    void SetTreble(int value);
    std::optional<int> GetBass() const;
    void SetBass(int value);

protected:
    int ColorTemperaturePlace() const override { return 7; }
    int GainMax() const override { return 255; }
    bool CopiesWhiteBalanceOnlyOverKnown() const override { return true; }

private:
    std::optional<int> m_remoteControlLock;
    std::optional<int> m_consoleButtonLock;
    std::optional<int> m_initialInput;
    std::optional<int> m_hPosition;
    std::optional<int> m_vPosition;
    std::optional<uint8_t> m_zoomMode;
    std::optional<int> m_volume;
    std::optional<int> m_treble;
    std::optional<int> m_bass;
};
