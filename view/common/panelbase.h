#pragma once
// The base of every child panel (connection tabs, control panels, settings pages, wizard
// pages). A panel is a dialog embedded in its owner; Enter and Esc do nothing in it.

#include "view/common/dialogbase.h"

#include <QList>

class CPanelBase : public CDialogBase {
    Q_OBJECT

public:
    CPanelBase(int templateId, CDialogBase* owner);
    ~CPanelBase() override;

    CDialogBase* Owner() const { return m_owner; }

protected:
    void OnOK() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* event) override;

    // For the derived panels' own bookkeeping of their child windows.
    QList<QWidget*> m_children;

private:
    CDialogBase* m_owner;
};
