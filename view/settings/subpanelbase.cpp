#include "view/settings/subpanelbase.h"

CSubPanelBase::CSubPanelBase(int templateId, std::string titleKey, CDialogBase* owner)
    : CPanelBase(templateId, owner), m_titleKey(std::move(titleKey))
{
}

CSubPanelBase::~CSubPanelBase() = default;
