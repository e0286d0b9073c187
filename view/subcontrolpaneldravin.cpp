#include "view/subcontrolpaneldravin.h"

#include "app/stringtable.h"
#include "view/subotherdravinpanel.h"
#include "view/subpagestandin.h"

CSubControlPanelDravin::CSubControlPanelDravin(IDisplayCommands& commands, CDialogBase* owner)
    : CSubControlPanelBase(commands, owner)
{
    AddPage(new CSubPageStandIn(CSubPageStandIn::Kind::Picture, 100, 404, StringKey("Sub.PictureAdjustment"), this));
    AddPage(new CSubOtherDravinPanel(commands, 102, this));
}
