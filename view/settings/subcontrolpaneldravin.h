#pragma once
// The sub-control panel of model types 33 and 34: the picture page (code 100) and the other page
// (code 102).

#include "view/settings/subcontrolpanelbase.h"

class CSubControlPanelDravin : public CSubControlPanelBase {
    Q_OBJECT

public:
    CSubControlPanelDravin(IDisplayCommands& commands, CDialogBase* owner);
};
