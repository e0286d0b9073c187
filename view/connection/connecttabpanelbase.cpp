/*
 * Holds the state that a connection tab shares between the dialog and a connecting worker thread:
 * an atomic model type and a message guarded by a mutex. It also gives tabs access to the owner's
 * OK button.
 */
#include "view/connection/connecttabpanelbase.h"

#include "view/connection/connectmodeltable.h"

#include <QWidget>

CConnectTabPanelBase::CConnectTabPanelBase(int templateId, CDialogBase* owner, int adding)
    : CPanelBase(templateId, owner), m_adding(adding), m_owner(owner)
{
}

CConnectTabPanelBase::~CConnectTabPanelBase() = default;

void CConnectTabPanelBase::SetModelType(int modelType)
{
    m_tabModelType.store(modelType);
}

int CConnectTabPanelBase::IsAcceptedModelName(int modelType, const char* modelName)
{
    return IsAcceptedModelNameFor(modelType, modelName);
}

void CConnectTabPanelBase::TakeSnapshot()
{
}

std::string CConnectTabPanelBase::MessageText() const
{
    const std::lock_guard lock(m_messageLock);
    return m_message;
}

void CConnectTabPanelBase::SetMessageText(std::string text)
{
    const std::lock_guard lock(m_messageLock);
    m_message = std::move(text);
}

// Does nothing without an owner or when the owner has no IDOK control.
void CConnectTabPanelBase::EnableOwnerOk(bool enable)
{
    if (m_owner) {
        if (QWidget* ok = m_owner->GetDlgItem(IDOK)) {
            ok->setEnabled(enable);
        }
    }
}
