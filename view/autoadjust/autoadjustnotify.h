#pragma once
// Page 6 of the adjustment wizard: what the run will set on the displays (gamma, colour
// temperature, and the picture mode the second generation ends in or, on the first-generation
// pages' models, black level), as the displays answer before the run; Next becomes Start.

#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/autoadjust/wizardpanel.h"

class CAutoAdjustment;
class QLabel;

class CAutoAdjustNotify : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 362;
    // The picture-mode row: its name, "=" and value.
    static constexpr int kPictureModeLabelId = 1333;
    static constexpr int kPictureModeEqualsId = 1418;
    static constexpr int kPictureModeId = 1378;

    CAutoAdjustNotify(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    int GetDialogId() const override { return kTemplateId; }

    QString GammaText(int gammaCode) const;
    static QString ColorTemperatureText(int code);
    static QString PictureModeText(int code);
    // What the run sets as colour temperature: the preset each display ends in, as read from it
    // before the run, whose white balance the end replaces with the adjusted one, and the
    // target's (User1 on the second generation), in which the run adjusts and which it
    // overwrites on every display but the target display: "6500K (factory white balance replaced
    // by the adjustment; User1 is overwritten too)". Only the target's where the run ends in it;
    // "not known" for a display that did not answer.
    QString SetColorTemperatureText() const;
    // What the end does with the picture mode on the second generation: "changes to STANDARD
    // after CINEMA is reset to its factory values", or "stays STANDARD, reset to its factory
    // values but for the adjusted backlight and white balance"; several displays' texts once each.
    QString SetPictureModeText() const;

    // Runs the page's display reads on a modal wait dialog.
    AutoAdjustWaitJob runWaitJob;

    void OnWizardEnter(bool& consent) override;

protected:
    bool OnInitDialog() override;

private:
    // Asks every selected display what the end of the run depends on (second generation).
    void ReadFinishStates();

    CAutoAdjustment* m_adjustment;
};
