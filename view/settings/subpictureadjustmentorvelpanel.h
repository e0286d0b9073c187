#pragma once
// The picture-adjustment page of the binary-command displays (model types 1-3), and the base of
// the page of model types 33 and 34. It shows and changes the picture values of the current
// display's current input and picture mode, the white balance of its current colour
// temperature and, in service mode, the local-dimming switch, and opens the retouch dialog.
//
// Each change sends its whole group of related values (the five video values, black level with
// gamma and colour temperature, the six white-balance values). A colour-temperature change goes
// out at once whatever AutoTransfer says, and the page waits for its result to read the white
// balance of the new colour temperature.
//
// A series that shows some values on another scale or in another layout passes its own
// OrvelPicturePageTable and overrides the virtual show/read operations and RefreshWhiteBalance.

#include "view/settings/settingspagebase.h"

#include <array>
#include <cstdint>
#include <functional>

class CEditEx;
class COrvelDisplayDevice;
class QComboBox;

// What differs between the series that share this page: the layout and the scale of the values
// that are not shown as stored.
struct OrvelPicturePageTable {
    int templateId = 323;
    // A backlight row (label 1152, edit 1153, spin 1154) heads the picture group.
    bool backlightRow = false;
    // Stored value -> shown value, and back, for the tint and the three offsets.
    std::function<int(int)> tintToShown;
    std::function<int(int)> tintToStored;
    std::function<int(int)> offsetToShown;
    std::function<int(int)> offsetToStored;
};

class CSubPictureAdjustmentOrvelPanel : public CSettingsPageBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 323;

    static constexpr int kPictureGroupId = 1102;
    static constexpr int kBacklightLabelId = 1152;
    static constexpr int kBacklightId = 1153;
    static constexpr int kBacklightSpinId = 1154;
    static constexpr int kBrightnessId = 1163;
    static constexpr int kBrightnessSpinId = 1164;
    static constexpr int kContrastId = 1157;
    static constexpr int kContrastSpinId = 1158;
    static constexpr int kSharpnessLabelId = 1107;
    static constexpr int kSharpnessId = 1159;
    static constexpr int kSharpnessSpinId = 1160;
    static constexpr int kBlackLevelLabelId = 1109;
    static constexpr int kBlackLevelId = 1036;
    static constexpr int kBlackLevelSpinId = 1108;
    static constexpr int kTintLabelId = 1111;
    static constexpr int kTintId = 1037;
    static constexpr int kTintSpinId = 1110;
    static constexpr int kColorId = 1170;
    static constexpr int kColorSpinId = 1171;
    static constexpr int kColorTemperatureLabelId = 1115;
    static constexpr int kColorTemperatureId = 1177;
    static constexpr int kGammaLabelId = 1332;
    static constexpr int kGammaId = 1249;
    static constexpr int kWhiteBalanceGroupId = 1126;
    static constexpr int kWhiteBalanceNoteId = 1268;
    static constexpr int kEnableEditingId = 1516;
    static constexpr int kRetouchId = 1418;
    static constexpr int kGainRId = 1256;
    static constexpr int kGainGId = 1258;
    static constexpr int kGainBId = 1260;
    static constexpr int kOffsetRId = 1262;
    static constexpr int kOffsetGId = 1264;
    static constexpr int kOffsetBId = 1266;
    static constexpr int kLocalDimmingGroupId = 1395;
    static constexpr int kLocalDimmingOnId = 1396;
    static constexpr int kLocalDimmingOffId = 1397;
    static constexpr int kLocalDimmingTransferId = 1362;

    // White-balance edits in the order gain R, G, B, offset R, G, B, each with its spin.
    static constexpr std::array<int, 6> kWhiteBalanceIds{kGainRId, kGainGId, kGainBId, kOffsetRId, kOffsetGId, kOffsetBId};
    static int SpinOf(int editId) { return editId + 1; }

    // The colour-temperature change: how long it waits for the completion thread to be idle,
    // and how it polls for its own result.
    static constexpr uint32_t kIdleWaitMs = 5000;
    static constexpr int kResultPolls = 500;
    static constexpr uint32_t kResultPollMs = 10;

    // The first-generation table: template 323, every value shown as stored.
    static OrvelPicturePageTable OrvelTable();

    CSubPictureAdjustmentOrvelPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner,
                                    OrvelPicturePageTable table = OrvelTable());
    ~CSubPictureAdjustmentOrvelPanel() override;

    void UpdateFromDevice() override;
    // Also drops the local dimming the page holds, which the device's own clearing keeps.
    void ClearEditData() override;
    int ReloadPageData() override { return ReloadCurrentDisplay(PageValues::Picture); }
    virtual void RefreshWhiteBalance();

    // The values shown on another scale by some series.
    virtual void ShowTint(int stored);
    virtual int ReadTint() const;
    virtual void ShowOffsetR(int stored);
    virtual int ReadOffsetR() const;
    virtual void ShowOffsetG(int stored);
    virtual int ReadOffsetG() const;
    virtual void ShowOffsetB(int stored);
    virtual int ReadOffsetB() const;

    COrvelDisplayDevice& EditCopy() const;
    const OrvelPicturePageTable& Table() const { return m_table; }
    bool EnableEditing() const { return m_enableEditing; }

    // Handlers (reached from the edits' callbacks, the lists' activation and the buttons).
    // The value of control id changed: of its command's values only it goes out as the page
    // shows it; the others as the display shows them when the command is sent.
    void OnVideoParam1Changed(int id);
    void OnVideoParam2Changed(int id);
    void OnGammaChanged() { OnVideoParam2Changed(kGammaId); }
    void OnWhiteBalanceChanged();
    void OnColorTemperatureChanged();
    void OnLocalDimmingChanged();
    void OnLocalDimmingTransfer();
    void OnEnableEditingClicked();

    static int SnapSharpness(int value);

protected:
    bool OnInitDialog() override;

    void FillColorTemperatureCombo();
    void FillGammaCombo();
    // Shows value in an edit (through show when given) and enables it with its spin; unknown or
    // blocked disables both.
    void ShowEditValue(int editId, std::optional<int> value, bool blocked, const std::function<void(int)>& show = {});

private:
    void BuildControls();
    void ConnectHandlers();
    // Input PC or DVI with sRGB blocks groups A and B (and the white balance); with HIGH BRIGHT
    // or STANDARD group B. The caller holds the display's lock.
    struct Blocking {
        bool groupA = false;
        bool groupB = false;
    };
    static Blocking BlockingOf(const CDisplayDevice& display);
    bool AskLocalDimmingOff();
    // The radios show the page's pending choice, else the local dimming the current display's
    // device keeps (what the program set: the display cannot be asked), neither while unknown.
    void RefreshLocalDimming();

    OrvelPicturePageTable m_table;
    bool m_enableEditing = false;
};
