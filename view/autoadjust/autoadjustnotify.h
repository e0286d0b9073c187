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
    // What the run sets as colour temperature: the target's, in which it adjusts the white
    // balance; where its end leaves displays in another colour temperature (and writes the
    // adjusted white balance there too), that one, named first, "6500K (adjusted in User1)".
    QString SetColorTemperatureText() const;

    void OnWizardEnter(bool& consent) override;

protected:
    bool OnInitDialog() override;

private:
    CAutoAdjustment* m_adjustment;
};
