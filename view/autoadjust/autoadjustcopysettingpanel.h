#pragma once
// Page 3 of the adjustment wizard: the other inputs the adjustment result is copied to, one check
// box per input of the model's input family.

#include "view/autoadjust/wizardpanel.h"

#include <array>
#include <map>
#include <vector>

class CAutoAdjustment;
class QCheckBox;

class CAutoAdjustCopySettingPanel : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 359;
    // The fifteen boxes in member order.
    static constexpr std::array<int, 15> kBoxIds = {1353, 1354, 1355, 1356, 1357, 1362, 1363, 1364,
                                                    1366, 1365, 1369, 1367, 1368, 1370, 1371};
    static constexpr int kDviId = 1354;
    static constexpr int kDvi2Id = 1364;

    CAutoAdjustCopySettingPanel(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    int GetDialogId() const override { return kTemplateId; }

    QCheckBox* Box(int id) const;
    // Box id -> input code of the boxes shown.
    const std::map<int, int>& InputMap() const { return m_inputMap; }

    void BuildInputMap();
    void UpdateNextState();
    void OnDviClicked();

    void OnWizardEnter(bool& consent) override;
    void OnWizardNext(bool& consent) override;

protected:
    bool OnInitDialog() override;

private:
    void ReadBoxes();

    std::array<int, 15> m_checks{};
    CAutoAdjustment* m_adjustment;
    std::map<int, int> m_inputMap;
};
