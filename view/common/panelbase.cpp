/*
 * Keeps Enter, Esc, OK and Cancel from ending a panel that sits inside its owner; other keys go on
 * to the dialog base.
 */
#include "view/common/panelbase.h"

#include <QKeyEvent>

CPanelBase::CPanelBase(int templateId, CDialogBase* owner) : CDialogBase(templateId, owner), m_owner(owner)
{
    setWindowFlags(Qt::Widget);
}

CPanelBase::~CPanelBase() = default;

void CPanelBase::OnOK()
{
}

void CPanelBase::OnCancel()
{
}

void CPanelBase::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        CDialogBase::keyPressEvent(event);
    }
}
