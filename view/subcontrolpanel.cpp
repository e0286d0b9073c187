/*
 * Chooses the settings pages that fit the current display model and adds them while the panel is
 * being constructed. The model group selects a list of page specs, a calibration page is appended
 * where the model supports the meter, and a loop turns the specs into page objects. A page code is
 * the group's base plus the position in the list, so the order of the specs fixes the codes.
 */
#include "view/subcontrolpanel.h"

#include "app/stringtable.h"
#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "view/subcalibrationpanel.h"
#include "view/subcolormatchingcorrinpanel.h"
#include "view/subothermirelpanel.h"
#include "view/subotherorvelpanel.h"
#include "view/subotherpellarpanel.h"
#include "view/subpictureadjustmentorvelpanel.h"
#include "view/subpictureadjustmentpellarpanel.h"
#include "view/subpagestandin.h"
#include "view/subremotecontrol.h"

namespace {

using Kind = CSubPageStandIn::Kind;

struct PageSpec {
    Kind kind;
    int templateId;
    const char* titleKey;
};

}  // namespace

CSubControlPanel::CSubControlPanel(IDisplayCommands& commands, CDialogBase* owner)
    : CSubControlPanelBase(commands, owner)
{
    // The model is read once. Outside 1 to 34 the panel stays without pages.
    const int model = ModelType.load();
    if (model < 1 || model > 34) {
        return;
    }
    const int group = GetModelGroup();
    std::vector<PageSpec> specs;
    int base = 0;
    if (group == 0) {
        specs = {{Kind::Picture, 323, StringKey("Sub.PictureAdjustment")},
                 {Kind::Other, 324, StringKey("Sub.Other")},
                 {Kind::Calibration, 318, StringKey("Sub.Calibration")}};
    } else if (group == 1) {
        // The bases 0, 10 and 20 keep the codes of the groups apart. The third page of group 4,
        // for example, gets 20 + 2 = 22.
        base = 10;
        specs = {{Kind::Picture, 325, StringKey("Sub.PictureAdjustment")},
                 {Kind::Other, 326, StringKey("Sub.Other")},
                 {Kind::Remote, CSubRemoteControl::TemplateForModel(), StringKey("Sub.Remote")}};
    } else if (group == 4) {
        base = 20;
        specs = {{Kind::Picture, 384, StringKey("Sub.PictureAdjustment")},
                 {Kind::ColorMatching, ModelHasColorMatching() ? 408 : 385, StringKey("Sub.ColorMatching")},
                 {Kind::Other, GetOtherPanelVariant() == 10 ? 401 : 326, StringKey("Sub.Other")},
                 {Kind::Remote, CSubRemoteControl::TemplateForModel(), StringKey("Sub.Remote")}};
    } else {
        return;
    }
    // Group 0 already lists calibration. The other groups get it last, so it does not shift the
    // codes of the pages before it.
    if (group != 0 && ModelSupportsMeterCalibration()) {
        specs.push_back({Kind::Calibration, 318, StringKey("Sub.Calibration")});
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        const int pageCode = base + static_cast<int>(i);
        if (group == 0 && specs[i].kind == Kind::Picture) {
            AddPage(new CSubPictureAdjustmentOrvelPanel(commands, pageCode, this));
            continue;
        }
        if (group == 0 && specs[i].kind == Kind::Other) {
            AddPage(new CSubOtherOrvelPanel(commands, pageCode, this));
            continue;
        }
        if (specs[i].kind == Kind::Picture && group != 0) {
            AddPage(new CSubPictureAdjustmentPellarPanel(commands, pageCode, this));
            continue;
        }
        if (specs[i].kind == Kind::Other && group != 0) {
            // The variant is asked again by CSubOtherPellarPanel, which maps variants 4 and 11 to
            // layouts of their own and the rest to layout 326.
            if (GetOtherPanelVariant() == 10) {
                AddPage(new CSubOtherMirelPanel(commands, pageCode, this));
            } else {
                AddPage(new CSubOtherPellarPanel(commands, pageCode, this));
            }
            continue;
        }
        if (specs[i].kind == Kind::ColorMatching) {
            AddPage(new CSubColorMatchingCorrinPanel(commands, pageCode, this));
            continue;
        }
        if (specs[i].kind == Kind::Remote) {
            AddPage(new CSubRemoteControl(commands, pageCode, this));
            continue;
        }
        if (specs[i].kind == Kind::Calibration) {
            AddPage(new CSubCalibrationPanel(pageCode, this));
            continue;
        }
        AddPage(new CSubPageStandIn(specs[i].kind, base + static_cast<int>(i), specs[i].templateId, specs[i].titleKey,
                                    this));
    }
}
