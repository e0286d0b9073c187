/*
 * Shows one centred text instead of controls and keeps in memory the little state that its panel
 * queries. MarkEdited and ClearEditData switch the edited state, which also decides whether
 * GetEditDevice returns a device.
 */
#include "view/subpagestandin.h"

#include "model/displaydevicemanager.h"
#include "view/common/appmessage.h"
#include "view/common/uitext.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

CSubPageStandIn::CSubPageStandIn(Kind kind, int pageCode, int templateId, std::string titleKey, CDialogBase* owner)
    : CSubPanelBase(templateId, std::move(titleKey), owner), m_kind(kind), m_pageCode(pageCode),
      m_text(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setText(UiTextByKey("Sub.PagePending"));
    layout->addWidget(m_text);
}

CSubPageStandIn::~CSubPageStandIn() = default;

CDisplayDevice* CSubPageStandIn::GetEditDevice() const
{
    // There is no separate edit copy: while edited, the caller gets the manager's current device
    // itself.
    return m_edited ? GetDisplayDeviceManager().GetCurrentDevice() : nullptr;
}

void CSubPageStandIn::ClearEditData()
{
    m_edited = false;
    ++m_clears;
}

void CSubPageStandIn::UpdateFromDevice()
{
    ++m_updates;
}

bool CSubPageStandIn::TakeReCacheFlag()
{
    // Reading consumes the flag, so a second call returns false until SetReCacheFlag runs again.
    const bool flag = m_reCache;
    m_reCache = false;
    return flag;
}

int CSubPageStandIn::GetColorMatchingFunction() const
{
    // -1 marks a page of another kind, while 0 is a colour-matching page with its pattern off.
    return m_kind == Kind::ColorMatching ? m_pattern : -1;
}

void CSubPageStandIn::SelectColorMatchingPattern(int pattern)
{
    // Stored before sending because the message says only on or off; a handler reading
    // GetColorMatchingFunction during the send must get the new number.
    m_pattern = pattern;
    // Sent, as the real page does: the panel relays it before this returns.
    CAppMessage message(WM_SUBPAGE_EDITED, pattern > 0 ? WM_COLORMATCH_PATTERN_ON : WM_COLORMATCH_PATTERN_OFF, 0);
    QCoreApplication::sendEvent(Owner(), &message);
}
