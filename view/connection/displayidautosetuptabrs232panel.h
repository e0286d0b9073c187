#pragma once
// The RS-232C page of the display-ID auto setup (also the COM-port part of the LAN setup over
// RS-232C): lists the PC's COM ports, refilled on every click, and keeps the number of the one
// the user picks.

#include "view/common/panelbase.h"

class CComboEx;

class CDisplayIdAutoSetupTabRS232Panel : public CPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 373;
    static constexpr int kPortLabelId = 1015;
    static constexpr int kComPortComboId = 1055;

    explicit CDisplayIdAutoSetupTabRS232Panel(CDialogBase* owner);

    // The chosen COM port number (0 when none was chosen).
    int ComPortNumber() const { return m_comPortNumber; }
    void SetComPortNumber(int number) { m_comPortNumber = number; }
    void FillComPortCombo(int wanted);
    CComboEx* ComPortCombo() const { return m_combo; }

protected:
    bool OnInitDialog() override;

private:
    CComboEx* m_combo;
    int m_comPortNumber = 0;
};
