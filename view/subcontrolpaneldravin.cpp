/*
 * Adds two pages to the Dravin control panel, picture adjustment first, under the fixed codes 100
 * and 102.
 */
#include "view/subcontrolpaneldravin.h"

#include "view/subotherdravinpanel.h"
#include "view/subpictureadjustmentdravinpanel.h"

CSubControlPanelDravin::CSubControlPanelDravin(IDisplayCommands& commands, CDialogBase* owner)
    : CSubControlPanelBase(commands, owner)
{
    AddPage(new CSubPictureAdjustmentDravinPanel(commands, 100, this));
    AddPage(new CSubOtherDravinPanel(commands, 102, this));
}
