/*
 * Hands the base panel its two pages during construction, since tabs are made from the page list
 * when the panel is built.
 */
#include "view/settings/subcontrolpaneldravin.h"

#include "view/settings/subotherdravinpanel.h"
#include "view/settings/subpictureadjustmentdravinpanel.h"

CSubControlPanelDravin::CSubControlPanelDravin(IDisplayCommands& commands, CDialogBase* owner)
    : CSubControlPanelBase(commands, owner)
{
    AddPage(new CSubPictureAdjustmentDravinPanel(commands, 100, this));
    AddPage(new CSubOtherDravinPanel(commands, 102, this));
}
