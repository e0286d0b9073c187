#include "view/subcontrolpanel.h"

#include "app/stringtable.h"
#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "view/subcalibrationpanel.h"
#include "view/subotherpellarpanel.h"
#include "view/subpagestandin.h"

namespace {

using Kind = CSubPageStandIn::Kind;

struct PageSpec {
    Kind kind;
    int templateId;
    const char* titleKey;
};

int RemoteTemplate()
{
    const int model = ModelType.load();
    return model >= 29 && model <= 31 ? 406 : 386;
}

}  // namespace

CSubControlPanel::CSubControlPanel(IDisplayCommands& commands, CDialogBase* owner)
    : CSubControlPanelBase(commands, owner)
{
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
        base = 10;
        specs = {{Kind::Picture, 325, StringKey("Sub.PictureAdjustment")},
                 {Kind::Other, 326, StringKey("Sub.Other")},
                 {Kind::Remote, RemoteTemplate(), StringKey("Sub.Remote")}};
    } else if (group == 4) {
        base = 20;
        specs = {{Kind::Picture, 384, StringKey("Sub.PictureAdjustment")},
                 {Kind::ColorMatching, ModelHasColorMatching() ? 408 : 385, StringKey("Sub.ColorMatching")},
                 {Kind::Other, GetOtherPanelVariant() == 10 ? 401 : 326, StringKey("Sub.Other")},
                 {Kind::Remote, RemoteTemplate(), StringKey("Sub.Remote")}};
    } else {
        return;
    }
    if (group != 0 && ModelSupportsMeterCalibration()) {
        specs.push_back({Kind::Calibration, 318, StringKey("Sub.Calibration")});
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        const int pageCode = base + static_cast<int>(i);
        if (specs[i].kind == Kind::Other && group != 0 && GetOtherPanelVariant() != 10) {
            AddPage(new CSubOtherPellarPanel(commands, pageCode, this));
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
