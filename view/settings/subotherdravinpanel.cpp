/*
 * Adapts the first-generation page by letting the base do its full work and then correcting what
 * differs. Initialization hides the unused rows and replaces labels, lists and ranges. A refresh
 * rewrites treble and bass after the base has shown them, shifted down by 50, and the change
 * handler shifts them back up before storing, so the device objects hold stored values throughout.
 */
#include "view/settings/subotherdravinpanel.h"

#include "app/stringtable.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "view/common/editex.h"

#include <QComboBox>

CSubOtherDravinPanel::CSubOtherDravinPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner)
    : CSubOtherOrvelPanel(commands, pageCode, owner, kTemplateId)
{
}

CSubOtherDravinPanel::~CSubOtherDravinPanel() = default;

bool CSubOtherDravinPanel::OnInitDialog()
{
    // Has to run first: it sets the 0 to 100 ranges, the labels and the snapping that the lines
    // below override.
    CSubOtherOrvelPanel::OnInitDialog();
    // This layout has no auto setup, positions or initial input; the rows below move up.
    for (int id : {kAutoSetupId, kHPositionLabelId, kHPositionId, kHPositionSpinId, kVPositionLabelId, kVPositionId,
                   kVPositionSpinId, kInitialInputLabelId, kInitialInputId, kWarningId}) {
        if (QWidget* control = Control(id)) {
            control->hide();
        }
    }
    SetItemTextByKey(kZoomModeLabelId, StringKey("OSD.SCREEN.PictureFormat"));
    FillPictureFormatCombo();
    SetupIntegerSpin(*Edit(kVolumeId), kVolumeSpinId, 0, kVolumeMax);
    // A shown -8 to 8 stands for a stored 42 to 58. The snapping the base connected works on
    // stored values and would turn a shown 5 into 0.
    for (const auto& [editId, spinId] : {std::pair{kTrebleId, kTrebleSpinId}, std::pair{kBassId, kBassSpinId}}) {
        CEditEx* edit = Edit(editId);
        SetupIntegerSpin(*edit, spinId, -kToneRange, kToneRange);
        // The shown values are not the display's steps: nothing to snap to.
        edit->SetKillFocusCallback({}, 0);
    }
    SetItemTextByKey(kRemoteLockLabelId, StringKey("Other.RCControl"));
    SetItemTextByKey(kConsoleLockLabelId, StringKey("Other.KBLock"));
    FillLockCombos();
    return true;
}

void CSubOtherDravinPanel::FillPictureFormatCombo()
{
    // Kept in the device's zoom-mode value, like the codes of the first-generation list.
    static constexpr OsdOption kFormats[] = {{9, StringKey("OSD.SCREEN.PictureFormat_AutoZoom")},
                                             {8, StringKey("OSD.SCREEN.PictureFormat_MovieExpand16By9")},
                                             {7, StringKey("OSD.SCREEN.PictureFormat_WideScreen")},
                                             {6, StringKey("OSD.SCREEN.PictureFormat_Unscaled")},
                                             {4, StringKey("OSD.SCREEN.PictureFormat_4By3")}};
    FillComboFromTable(ControlAs<QComboBox>(kZoomModeId), kFormats);
}

void CSubOtherDravinPanel::UpdateFromDevice()
{
    // The base writes the stored tone values unshifted, so the two edits must be written again
    // below.
    CSubOtherOrvelPanel::UpdateFromDevice();
    const std::shared_ptr<CDisplayDevice> shared = AcquireCurrentOrvel();
    if (shared == nullptr) {
        return;
    }
    const auto& current = static_cast<const COrvelDisplayDevice&>(*shared);
    const COrvelDisplayDevice& edits = EditCopy();
    const QWidget* focus = GetFocusAcrossThreads();
    const auto lock = current.Lock();
    // A pending edit wins over the display's value, and the edit with the focus is left alone so
    // that typing is not overwritten. A stored 53 shows as 3.
    const auto show = [&](int editId, int spinId, std::optional<int> editValue, std::optional<int> displayValue) {
        CEditEx* edit = Edit(editId);
        if (edit != focus) {
            ShowEditValue(edit, spinId, editValue ? editValue : displayValue, true, -kToneMiddle);
        }
    };
    show(kTrebleId, kTrebleSpinId, edits.GetTreble(), current.GetTreble());
    show(kBassId, kBassSpinId, edits.GetBass(), current.GetBass());
}

void CSubOtherDravinPanel::OnTrebleBassChanged()
{
    CEditEx* trebleEdit = Edit(kTrebleId);
    CEditEx* bassEdit = Edit(kBassId);
    // Both travel in one command: with either unknown nothing is stored.
    const bool known = trebleEdit->isEnabled() && bassEdit->isEnabled();
    // Undoes the display offset: a shown -3 is stored as 47.
    const int treble = trebleEdit->GetIntValue() + kToneMiddle;
    const int bass = bassEdit->GetIntValue() + kToneMiddle;
    if (known) {
        LogAction("Change Treble or Bass %d / %d", {treble, bass}, __FILE__, __LINE__);
    }
    CommitChange(
        [&](CDisplayDevice& device) {
            if (known) {
                auto& orvel = static_cast<COrvelDisplayDevice&>(device);
                orvel.SetTreble(treble);
                orvel.SetBass(bass);
            }
        },
        false);
}

// Without a current display nothing counts as incomplete.
bool CSubOtherDravinPanel::IsPageDataIncomplete() const
{
    const std::shared_ptr<CDisplayDevice> current = AcquireCurrentOrvel();
    return current != nullptr && current->IsOtherInfoIncomplete();
}

// Gives 1 just when the device answers 1; no display and any other answer both give 0.
int CSubOtherDravinPanel::RefreshPageData()
{
    const std::shared_ptr<CDisplayDevice> current = AcquireCurrentOrvel();
    return current != nullptr && current->RefreshOtherSettings() == 1 ? 1 : 0;
}

int CSubOtherDravinPanel::ReloadPageData()
{
    const std::shared_ptr<CDisplayDevice> current = AcquireCurrentOrvel();
    return current != nullptr && current->ReloadOtherSettings() == 1 ? 1 : 0;
}
