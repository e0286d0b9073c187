#pragma once
// The picture page of the second-generation series (model groups 1 and 4): the seven picture
// values, gamma, colour temperature, colour enhancement and, on the larger group, refine
// enhancer, gradation smoother, enhance level, dynamic backlight control, Beamtag and the
// ambient light sensor; further the white balance of the current colour temperature, local
// dimming and the buttons that send one setting to every checked display.
//
// Two layouts: 325 (group 1: model types 4, 14-18, 32) has only the common controls; 384 (group
// 4) adds the group-4 controls. Controls a model cannot use are hidden once at initialisation.
//
// Most changes take the page frame's queued path. Colour temperature, Beamtag function and
// ambient light sensor decide what other controls may do, so they go to the display at once
// (whatever AutoTransfer says) and the page waits for their completion before it refreshes.

#include "view/settings/settingspagebase.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CCopyOtherWBDialog;
class CDisplayCommandControlPellarEx;
class CEditEx;
class CPellarDisplayDevice;
class QComboBox;
class QGridLayout;
class QVBoxLayout;

class CSubPictureAdjustmentPellarPanel : public CSettingsPageBase {
    Q_OBJECT

public:
    // The picture edits with their spins and Default buttons.
    static constexpr int kBacklightId = 1153;
    static constexpr int kBacklightSpinId = 1154;
    static constexpr int kContrastId = 1246;
    static constexpr int kBrightnessId = 1163;
    static constexpr int kColorId = 1170;
    static constexpr int kColorSpinId = 1171;
    static constexpr int kTintId = 1167;
    static constexpr int kTintSpinId = 1168;
    static constexpr int kSharpnessId = 1159;
    static constexpr int kSharpnessSpinId = 1160;
    static constexpr int kDynamicContrastId = 1043;
    static constexpr int kDefaultFirstId = 1316;
    static constexpr int kDefaultLastId = 1331;
    // Combos.
    static constexpr int kGammaId = 1249;
    static constexpr int kColorTemperatureId = 1139;
    static constexpr int kColorEnhancementId = 1393;
    static constexpr int kRefineEnhancerId = 1394;
    static constexpr int kGradationSmootherId = 1398;
    static constexpr int kEnhanceLevelId = 1399;
    static constexpr int kDynamicBacklightId = 1402;
    static constexpr int kBeamtagFunctionId = 1513;
    static constexpr int kBeamtagBacklightId = 1514;
    static constexpr int kAmbientLightSensorId = 1157;
    // Groups.
    static constexpr int kDynamicBacklightGroupId = 1401;
    static constexpr int kBeamtagGroupId = 1512;
    static constexpr int kAmbientLightGroupId = 1556;
    static constexpr int kLocalDimmingGroupId = 1395;
    static constexpr int kWhiteBalanceGroupId = 1180;
    // White balance.
    static constexpr int kGainRId = 1256;
    static constexpr int kGainRSpinId = 1257;
    static constexpr int kGainGId = 1258;
    static constexpr int kGainBId = 1260;
    static constexpr int kOffsetRId = 1262;
    static constexpr int kOffsetRSpinId = 1263;
    static constexpr int kOffsetGId = 1264;
    static constexpr int kOffsetBId = 1266;
    static constexpr int kWhiteBalanceNoteId = 1268;
    static constexpr int kEnableEditingId = 1516;
    static constexpr int kApplyOtherWbId = 1419;
    // Local dimming radios, Retouch.
    static constexpr int kLocalDimmingOnId = 1396;
    static constexpr int kLocalDimmingOffId = 1397;
    static constexpr int kRetouchId = 1418;
    // The "Common.MultiTransfer" buttons.
    static constexpr int kColorTemperatureTransferId = 1365;
    static constexpr int kWhiteBalanceTransferId = 1364;
    static constexpr int kDynamicBacklightTransferId = 1363;
    static constexpr int kBeamtagTransferId = 1511;
    static constexpr int kAmbientLightTransferId = 1558;
    static constexpr int kLocalDimmingTransferId = 1362;

    // Picture modes and inputs the rules know by code.
    static constexpr int kDicomPictureMode = 305;
    static constexpr int kNativeColorTemperature = 263;
    static constexpr int kUser1ColorTemperature = 264;
    static constexpr int kUser2ColorTemperature = 265;

    // How often the immediate path looks for its completed record (10 ms apart), and how often
    // it checks for the completion thread's idle flag (10 ms apart) before it gives up.
    static constexpr int kCompletionPolls = 100;
    static constexpr int kIdlePolls = 300;

    // The layout of the current model type: 325 for model types 1-4, 14-18 and 32-34, else 384.
    static int TemplateForModel();

    // White-balance scales: gains are stored 1..511 and shown 0.0..255.0 in halves, offsets
    // stored 0..255 and shown -127..128.
    static int GainToStored(float shown);
    static float GainToShown(int stored);
    static int OffsetToStored(float shown);
    static float OffsetToShown(int stored);

    CSubPictureAdjustmentPellarPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubPictureAdjustmentPellarPanel() override;

    void UpdateFromDevice() override;
    int ReloadPageData() override { return ReloadCurrentDisplay(PageValues::Picture); }
    void UpdateControlStates(CPellarDisplayDevice& display);
    void RefreshWhiteBalance();
    void FillColorTemperatureCombo();

    CPellarDisplayDevice& EditCopy() const;
    bool EditingEnabled() const { return m_editingEnabled; }

    // Handlers (reached from the controls' signals).
    void OnDefaultButton(int id);
    void OnColorTemperatureChanged();
    void OnBeamtagFunctionChanged();
    void OnAmbientLightSensorChanged();
    void OnLocalDimmingChanged();
    void OnColorTemperatureTransfer();
    void OnDynamicBacklightTransfer();
    void OnBeamtagTransfer();
    void OnAmbientLightSensorTransfer();
    void OnLocalDimmingTransfer();
    bool OnGainSpinDelta(int spinId, int delta);
    void OnGainEditChanged(int editId);
    void OnEnableEditingClicked();
    void OnWhiteBalanceTransfer();
    void OnApplyOtherWhiteBalance();

    // Runs the white-balance copy dialog modally (tests replace it).
    std::function<void(CCopyOtherWBDialog& dialog)> runCopyOtherWbDialog;

protected:
    bool OnInitDialog() override;

private:
    void BuildControls();
    CEditEx* AddEditRow(QGridLayout* grid, int labelId, int editId, int spinId, int defaultId);
    QComboBox* AddComboRow(QGridLayout* grid, int labelId, int comboId, int defaultId, int transferId = 0);
    void InitPictureValues();
    void InitGroup4Controls();
    void InitWhiteBalance();
    void InitLocalDimming();
    // The radios show state (1 on, 0 off); neither is checked while it is unknown.
    void ShowLocalDimming(std::optional<int> state);
    std::optional<int> ShownLocalDimming() const;
    // The page's pending choice for the display, else the display's own state.
    void RefreshLocalDimming(const CDisplayDevice& current);
    void ConnectHandlers();
    void Hide(std::initializer_list<int> ids);

    // The immediate path: the value goes to the current display now, the page waits for its
    // record and applies it. readPictureValues: the display's missing picture values are read
    // after a successful change.
    bool RunImmediateChange(const std::function<void(CPellarDisplayDevice&)>& store, bool readPictureValues);
    // Beamtag function and ambient light sensor: a display-wide mode (0..high) on the immediate
    // path, then the edit copy's pending value follows and the page is refreshed.
    void ApplyDisplayModeChange(int value, int high, std::optional<int> (CPellarDisplayDevice::*get)() const,
                                void (CPellarDisplayDevice::*set)(int));
    // Waits (bounded) for the completion thread to be idle and pauses it. False: it never became
    // idle; nothing was paused.
    bool PauseCompletion(bool& paused);
    static void ResumeCompletion(bool paused);
    // The checked displays in list order without null entries.
    static std::vector<CDisplayDevice*> CheckedDisplays();
    // The synchronous per-display sends of a transfer without a log line of its own.
    static void ForEachCheckedDisplay(const std::function<void(CDisplayDevice&, CDisplayCommandControlPellarEx&)>& send);
    // The current display's input, picture mode and colour temperature, read from it when not
    // cached; false when any stays unknown.
    static bool CurrentWhiteBalanceKeys(CPellarDisplayDevice& display, int& input, int& pictureMode,
                                        int& colorTemperature);
    void RestoreEnableEditingCheck();

    std::array<CEditEx*, 13> m_edits{};
    std::map<int, int> m_gainSpins;
    bool m_editingEnabled = false;
};
