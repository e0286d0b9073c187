#pragma once
// Page 6 of the adjustment wizard: what the run will set on the displays (gamma, colour
// temperature and, on the first-generation pages' models, black level); Next becomes Start.

#include "view/autoadjust/wizardpanel.h"

class CAutoAdjustment;
class QLabel;

class CAutoAdjustNotify : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 362;

    CAutoAdjustNotify(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    int GetDialogId() const override { return kTemplateId; }

    QString GammaText(int gammaCode) const;
    static QString ColorTemperatureText(int code);
    // What the run sets as colour temperature: the preset each display ends in, whose white
    // balance the end replaces with the adjusted one, and the target's (User1 on the second
    // generation), in which the run adjusts and which it overwrites on every display but the
    // target display: "9300K (factory white balance replaced by the adjustment; User1 is
    // overwritten too)". Only the target's where the run ends in it.
    QString SetColorTemperatureText() const;

    void OnWizardEnter(bool& consent) override;

protected:
    bool OnInitDialog() override;

private:
    CAutoAdjustment* m_adjustment;
};
