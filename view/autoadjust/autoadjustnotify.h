#pragma once
// Page 6 of the adjustment wizard: what the run will set on the displays (gamma, colour
// temperature, and the picture mode the second generation ends in or, on the first-generation
// pages' models, black level), as the displays answer before the run; Next becomes Start.
// Cancelling the displays' question returns to the page before.

#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/autoadjust/wizardpanel.h"

#include <optional>
#include <vector>

class CAutoAdjustment;
class CDisplayDevice;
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
    // What the end does with the picture mode on the second generation, naming what it resets of
    // the mode shown (the backlight, colour temperature and gamma: ResetPictureModeDefaults):
    // "changes to STANDARD after the backlight, colour temperature and gamma of CINEMA are reset
    // ...", or "stays STANDARD with the adjusted backlight and white balance; its gamma and
    // colour temperature are reset ..."; several displays' texts once each. Then each display
    // that refused to be switched back after the question, named with what it was left with.
    QString SetPictureModeText() const;

    void OnWizardEnter(bool& consent) override;

protected:
    bool OnInitDialog() override;

private:
    // What the displays were asked for: the displays chosen in their order and the run's target,
    // on which the foretold colour temperature depends.
    struct Asked {
        std::vector<CDisplayDevice*> displays;
        CDisplayDevice* targetDisplay = nullptr;
        int targetColorTemperature = 0;
        bool operator==(const Asked&) const = default;
    };

    // Asks every selected display what the end of the run depends on (second generation), the
    // displays side by side, on a wait dialog whose Cancel puts every display back as it was;
    // once per run of the wizard unless what it asks for changed. False when cancelled.
    bool ReadFinishStates();

    CAutoAdjustment* m_adjustment;
    std::optional<Asked> m_asked;
};
