#pragma once
// The sub-control panel of every model type but 33 and 34: the pages of the model group, with
// page codes tab index + 0 (group 0), 10 (group 1) or 20 (group 4); no tabs for any other group.

#include "view/settings/subcontrolpanelbase.h"

class CSubControlPanel : public CSubControlPanelBase {
    Q_OBJECT

public:
    CSubControlPanel(IDisplayCommands& commands, CDialogBase* owner);
};
