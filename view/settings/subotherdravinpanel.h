#pragma once
// The other-settings page of model types 33 and 34: the first-generation page without auto
// setup, positions and initial input, with a picture-format list in place of the zoom modes, a
// volume of 0 to 60, and treble and bass shown from -8 to +8 around the stored middle of 50.

#include "view/settings/subotherorvelpanel.h"

class CSubOtherDravinPanel : public CSubOtherOrvelPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 405;
    static constexpr int kVolumeMax = 60;
    static constexpr int kToneRange = 8;
    // The stored treble or bass that is shown as 0.
    static constexpr int kToneMiddle = 50;

    CSubOtherDravinPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubOtherDravinPanel() override;

    void UpdateFromDevice() override;
    void OnTrebleBassChanged() override;

    bool IsPageDataIncomplete() const override;
    int RefreshPageData() override;
    int ReloadPageData() override;

protected:
    bool OnInitDialog() override;

private:
    void FillPictureFormatCombo();
};
