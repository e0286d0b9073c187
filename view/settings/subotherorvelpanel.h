#pragma once
// The other-settings page of the binary-command displays (model types 1-3): screen settings
// (auto setup, H and V position, zoom mode), sound (volume, treble, bass), the remote-control and
// console-button locks and the initial input of the current display. The positions and the auto
// setup are for the PC input only; a tiled display keeps its zoom mode and is not realigned.

#include "view/settings/settingspagebase.h"

#include <array>
#include <cstdint>
#include <memory>

class CEditEx;
class COrvelDisplayDevice;
class QComboBox;

class CSubOtherOrvelPanel : public CSettingsPageBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 324;

    static constexpr int kScreenGroupId = 1140;
    static constexpr int kAutoSetupId = 1141;
    static constexpr int kHPositionLabelId = 1144;
    static constexpr int kHPositionId = 1145;
    static constexpr int kHPositionSpinId = 1146;
    static constexpr int kVPositionLabelId = 1147;
    static constexpr int kVPositionId = 1148;
    static constexpr int kVPositionSpinId = 1149;
    static constexpr int kZoomModeLabelId = 1150;
    static constexpr int kZoomModeId = 1151;
    static constexpr int kSoundGroupId = 1142;
    static constexpr int kVolumeLabelId = 1155;
    static constexpr int kVolumeId = 1157;
    static constexpr int kVolumeSpinId = 1158;
    static constexpr int kTrebleLabelId = 1335;
    static constexpr int kTrebleId = 1336;
    static constexpr int kTrebleSpinId = 1337;
    static constexpr int kBassLabelId = 1166;
    static constexpr int kBassId = 1168;
    static constexpr int kBassSpinId = 1169;
    static constexpr int kRemoteLockLabelId = 1153;
    static constexpr int kRemoteLockId = 1159;
    static constexpr int kConsoleLockLabelId = 1156;
    static constexpr int kConsoleLockId = 1303;
    static constexpr int kWarningId = 1304;
    static constexpr int kInitialInputLabelId = 1161;
    static constexpr int kInitialInputId = 1162;

    // The input whose picture the positions and the auto setup act on.
    static constexpr int kPcInputCode = 3;
    // The display realigns for this long before its values are read again.
    static constexpr uint32_t kAutoSetupSettleMs = 10000;

    CSubOtherOrvelPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner, int templateId = kTemplateId);
    ~CSubOtherOrvelPanel() override;

    void UpdateFromDevice() override;
    int ReloadPageData() override { return ReloadCurrentDisplay(PageValues::Other); }

    COrvelDisplayDevice& EditCopy() const;

    // Handlers (reached from the edits' callbacks, the lists' activation and the button).
    void OnHPositionChanged();
    void OnVPositionChanged();
    void OnVolumeChanged();
    virtual void OnTrebleBassChanged();
    void OnZoomModeChanged();
    void OnLockChanged();
    void OnInitialInputChanged();
    void OnAutoSetup();

    // What a left edit shows in place of the typed value (the steps the display really has).
    static int SnapVPosition(int value);
    static int SnapTrebleBass(int value);

    // The auto setup's wait: the display realigns, then its other values are forgotten and read
    // again. Runs on the wait dialog's worker; touches no widget.
    static int AutoSetupJob();

protected:
    bool OnInitDialog() override;

    void FillZoomModeCombo();
    void FillInitialInputCombo();
    void FillLockCombos();
    // Shows a value plus shownOffset (or disables the edit and its spin while unknown or not
    // allowed).
    void ShowEditValue(CEditEx* edit, int spinId, std::optional<int> value, bool allowed, int shownOffset = 0);

private:
    void BuildControls();
    void ConnectHandlers();
    void ShowCombo(QComboBox* combo, const QWidget* focus, std::optional<int> value, bool allowed);
    void CommitOther(const std::function<void(COrvelDisplayDevice&)>& store);
};
