/*
 * Turns the first-generation picture page into the one for the Dravin models by passing the base
 * class a table with another layout, a backlight row and other scales. Filling, refreshing and
 * reading run the base step first where there is one and then the matching step of
 * CDravinPictureTable, so the latter has the last word on what is shown.
 */
#include "view/settings/subpictureadjustmentdravinpanel.h"

#include "view/common/editex.h"
#include "view/settings/dravinpicturetable.h"

OrvelPicturePageTable CSubPictureAdjustmentDravinPanel::DravinTable()
{
    OrvelPicturePageTable table;
    table.templateId = CDravinPictureTable::kTemplateId;
    table.backlightRow = true;
    // The picture table converts in float while the page table works in int, so the casts drop any
    // fraction. Each pair must undo the other, or a value would shift each time it is shown and
    // read back.
    table.tintToShown = [](int stored) { return static_cast<int>(CDravinPictureTable::ShowTint(stored)); };
    table.tintToStored = [](int shown) { return CDravinPictureTable::ReadTint(static_cast<float>(shown)); };
    table.offsetToShown = [](int stored) { return static_cast<int>(CDravinPictureTable::ShowOffset(stored)); };
    table.offsetToStored = [](int shown) { return CDravinPictureTable::ReadOffset(static_cast<float>(shown)); };
    return table;
}

CSubPictureAdjustmentDravinPanel::CSubPictureAdjustmentDravinPanel(IDisplayCommands& commands, int pageCode,
                                                                   CDialogBase* owner)
    : CSubPictureAdjustmentOrvelPanel(commands, pageCode, owner, DravinTable())
{
    // The base constructor has already built the backlight edit, because the table sets
    // backlightRow.
    if (CEditEx* backlight = Edit(kBacklightId)) {
        backlight->SetChangeCallback(
            [this](int, CEditEx* changed) {
                if (changed != nullptr) {
                    CDravinPictureTable::OnBacklightChanged(*this, *changed);
                }
            },
            0);
    }
}

CSubPictureAdjustmentDravinPanel::~CSubPictureAdjustmentDravinPanel() = default;

bool CSubPictureAdjustmentDravinPanel::OnInitDialog()
{
    // The base sets general ranges and lists first; the second call then adapts them to these
    // models.
    CSubPictureAdjustmentOrvelPanel::OnInitDialog();
    CDravinPictureTable::InitDialog(*this);
    return true;
}

void CSubPictureAdjustmentDravinPanel::UpdateFromDevice()
{
    // The base refresh ends with this page's white-balance refresh.
    CSubPictureAdjustmentOrvelPanel::UpdateFromDevice();
    CDravinPictureTable::UpdateFromDevice(*this);
}

void CSubPictureAdjustmentDravinPanel::RefreshWhiteBalance()
{
    CSubPictureAdjustmentOrvelPanel::RefreshWhiteBalance();
    CDravinPictureTable::RefreshWhiteBalance(*this);
}

bool CSubPictureAdjustmentDravinPanel::IsPageDataIncomplete() const
{
    return CDravinPictureTable::IsPageDataIncomplete();
}

int CSubPictureAdjustmentDravinPanel::RefreshPageData()
{
    return CDravinPictureTable::RefreshPageData();
}

int CSubPictureAdjustmentDravinPanel::ReloadPageData()
{
    return CDravinPictureTable::ReloadPageData();
}
