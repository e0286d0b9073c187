/*
 * Keeps the title key of a settings page and lets the page have the current display read one kind
 * of its values again, reduced to 1 or 0.
 */
#include "view/settings/subpanelbase.h"

#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"

CSubPanelBase::CSubPanelBase(int templateId, std::string titleKey, CDialogBase* owner)
    : CPanelBase(templateId, owner), m_titleKey(std::move(titleKey))
{
}

CSubPanelBase::~CSubPanelBase() = default;

int CSubPanelBase::ReloadCurrentDisplay(PageValues values)
{
    // Held for the read: the device stays alive even when the wall is rebuilt meanwhile.
    const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (current == nullptr) {
        return 0;
    }
    // A device result other than exactly 1, a negative one included, is reported as 0.
    switch (values) {
    case PageValues::Picture:
        return current->ReloadPictureSettings() == 1 ? 1 : 0;
    case PageValues::Other:
        return current->ReloadOtherSettings() == 1 ? 1 : 0;
    case PageValues::ColorMatching:
        return current->ReloadColorMatching() == 1 ? 1 : 0;
    }
    return 0;
}
