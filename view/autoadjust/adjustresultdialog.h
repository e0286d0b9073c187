#pragma once
// The latest adjustment's result, opened from the display selection page: puts the values before
// the adjustment, after it, or after retouch on the listed displays, over a white field.

#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/common/dialogbase.h"

#include <memory>
#include <vector>

class CAutoAdjustment;
class CColorPanelWindowHelper;
class CDisplayDevice;
class QPushButton;

std::unique_ptr<CColorPanelWindowHelper>& ResultDialogColorWindows();

class CAdjustResultDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 364;

    CAdjustResultDialog(CAutoAdjustment* adjustment, std::vector<CDisplayDevice*> displays, QWidget* parent = nullptr);

    AutoAdjustWaitJob runWaitJob = RunAutoAdjustWaitJob;

    int LastView() const { return m_lastView; }
    QPushButton* ViewButton(int id) const;

    void ShowBefore();
    void ShowAfter();
    void ShowAfterRetouch();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowView(int id, int lastView);
    void ClearField();

    CAutoAdjustment* m_adjustment;
    std::vector<CDisplayDevice*> m_displays;
    int m_lastView = -1;
    bool m_closing = false;
};
