#pragma once
// The picture-adjustment page of model types 33 and 34: the first-generation page in layout 404
// with the steps of CDravinPictureTable (backlight row, hue, tint and gamma lists, sharpness
// 0-20, offsets around 128 on model type 34, white balance only for the custom tint).

#include "view/settings/subpictureadjustmentorvelpanel.h"

class CSubPictureAdjustmentDravinPanel : public CSubPictureAdjustmentOrvelPanel {
    Q_OBJECT

public:
    // The first-generation table with this page's layout and scales.
    static OrvelPicturePageTable DravinTable();

    CSubPictureAdjustmentDravinPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubPictureAdjustmentDravinPanel() override;

    void UpdateFromDevice() override;
    void RefreshWhiteBalance() override;
    bool IsPageDataIncomplete() const override;
    int RefreshPageData() override;
    int ReloadPageData() override;

protected:
    bool OnInitDialog() override;
};
