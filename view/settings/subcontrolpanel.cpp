/*
 * Picks the settings pages that suit the current model and hands them to the base panel, all
 * within the constructor. The model group first yields an ordered list of page kinds and a base
 * code; a loop then creates one page per entry and passes it to AddPage. The list order sets both
 * the tab order and the page codes, and the base panel's own rules depend on these.
 */
#include "view/settings/subcontrolpanel.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "view/calibration/subcalibrationpanel.h"
#include "view/settings/subcolormatchingcorrinpanel.h"
#include "view/settings/subothermirelpanel.h"
#include "view/settings/subotherorvelpanel.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"
#include "view/settings/subremotecontrol.h"

namespace {

enum class Kind { Picture, Other, ColorMatching, Remote, Calibration };

}  // namespace

CSubControlPanel::CSubControlPanel(IDisplayCommands& commands, CDialogBase* owner)
    : CSubControlPanelBase(commands, owner)
{
    const int model = ModelType.load();
    if (model < 1 || model > 34) {
        return;
    }
    const int group = GetModelGroup();
    std::vector<Kind> specs;
    int base = 0;
    if (group == 0) {
        specs = {Kind::Picture, Kind::Other, Kind::Calibration};
    } else if (group == 1) {
        base = 10;
        specs = {Kind::Picture, Kind::Other, Kind::Remote};
    } else if (group == 4) {
        base = 20;
        specs = {Kind::Picture, Kind::ColorMatching, Kind::Other, Kind::Remote};
    } else {
        return;
    }
    // Calibration goes last so that the codes before it stay the same with or without it. Group 0
    // already has it in its list.
    if (group != 0 && ModelSupportsMeterCalibration()) {
        specs.push_back(Kind::Calibration);
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        // In group 4 the second entry gets 20 + 1 = 21 and the fourth 20 + 3 = 23, the
        // colour-matching and remote-control codes the base panel tests for; reordering a list
        // would break those tests.
        const int pageCode = base + static_cast<int>(i);
        switch (specs[i]) {
        case Kind::Picture:
            if (group == 0) {
                AddPage(new CSubPictureAdjustmentOrvelPanel(commands, pageCode, this));
            } else {
                AddPage(new CSubPictureAdjustmentPellarPanel(commands, pageCode, this));
            }
            break;
        case Kind::Other:
            if (group == 0) {
                AddPage(new CSubOtherOrvelPanel(commands, pageCode, this));
            } else if (GetOtherPanelVariant() == 10) {
                AddPage(new CSubOtherMirelPanel(commands, pageCode, this));
            } else {
                AddPage(new CSubOtherPellarPanel(commands, pageCode, this));
            }
            break;
        case Kind::ColorMatching:
            AddPage(new CSubColorMatchingCorrinPanel(commands, pageCode, this));
            break;
        case Kind::Remote:
            AddPage(new CSubRemoteControl(commands, pageCode, this));
            break;
        case Kind::Calibration:
            AddPage(new CSubCalibrationPanel(pageCode, this));
            break;
        }
    }
}
