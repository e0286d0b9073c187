#pragma once
// The main window's Auto Adjust command: checks that the wall's model supports the adjustment,
// switches the main panel's test pattern off, builds the eight-page wizard around one adjustment,
// runs it and asks the main panel to reload the display information. The wizard (and its pages,
// which use the adjustment) is destroyed before the adjustment.

#include "view/autoadjust/autoadjustpagesupport.h"

#include <functional>
#include <memory>

class CAutoAdjustment;
class CMainControlPanel;
class CWizardDialog;
class QWidget;

class CAutoAdjustCommand {
public:
    CAutoAdjustCommand(QWidget* frame, CMainControlPanel& panel);

    // Seams (tests replace them): message boxes, the wizard's modal run.
    ConnectMessageBox messageBox;
    std::function<void(CWizardDialog& wizard, CAutoAdjustment& adjustment)> runWizard;

    // The command; false when it ended before a wizard was built.
    bool Run();

    // Builds the wizard with its labels and pages around the adjustment.
    static std::unique_ptr<CWizardDialog> BuildWizard(QWidget* parent, CAutoAdjustment& adjustment);

private:
    QWidget* m_frame;
    CMainControlPanel& m_panel;
};
