/*
 * Keeps a COM port number in step with a combo that is refilled from the PC's ports at start and
 * on each click. The number outlives the list: it is passed back in as the wanted port whenever
 * the list is rebuilt.
 */
#include "view/connection/displayidautosetuptabrs232panel.h"

#include "platform/comports.h"
#include "view/common/comboex.h"
#include "view/connection/connecttabrs232cpanel.h"

#include <QGridLayout>
#include <QLabel>

CDisplayIdAutoSetupTabRS232Panel::CDisplayIdAutoSetupTabRS232Panel(CDialogBase* owner)
    : CPanelBase(kTemplateId, owner), m_combo(new CComboEx(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 200, .cy = 60});
    auto* label = new QLabel(this);
    SetControlId(label, kPortLabelId);
    SetControlId(m_combo, kComPortComboId);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_combo, 0, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means the selection was cleared; the stored number stays.
        if (index >= 0) {
            m_comPortNumber = m_combo->itemData(index).toInt();
        }
    });
}

bool CDisplayIdAutoSetupTabRS232Panel::OnInitDialog()
{
    CPanelBase::OnInitDialog();
    ApplyScaler();
    SetItemTextByKey(kPortLabelId, "AutoIDSetup.TabRs232c.Port");
    m_combo->SetClickCallback([this](int) { FillComPortCombo(m_comPortNumber); }, 0);
    FillComPortCombo(m_comPortNumber);
    return true;
}

void CDisplayIdAutoSetupTabRS232Panel::FillComPortCombo(int wanted)
{
    {
        // The first item added to an empty combo becomes current, which would store its port in
        // the middle of the refill.
        const QSignalBlocker blocker(m_combo);
        m_combo->clear();
        for (int number : ListComPorts()) {
            if (number != 0) {
                m_combo->addItem(ComPortName(number), number);
            }
        }
    }
    if (m_combo->count() == 0) {
        return;
    }
    const int found = wanted != 0 ? m_combo->findData(wanted) : -1;
    // Going through -1 makes the next call a real change, so the handler runs even for item 0.
    // With 7 wanted and only 3 and 5 present, the stored number becomes 3.
    m_combo->setCurrentIndex(-1);
    m_combo->setCurrentIndex(found >= 0 ? found : 0);
}
