#pragma once
// Page 4 of the adjustment wizard: finds the connected camera. Connect Camera loads the camera
// library when needed, tries the known camera models newest first and shows the outcome; once a
// camera is open it is locked and given the fixed shooting configuration, and Next is enabled.

#include "view/autoadjust/wizardpanel.h"

#include <QString>

class CAutoAdjustment;
class QLineEdit;

class CAutoAdjustCameraConnection : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 360;
    static constexpr int kConnectId = 1308;
    static constexpr int kStatusId = 1315;

    CAutoAdjustCameraConnection(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    int GetDialogId() const override { return kTemplateId; }

    const QString& StatusText() const { return m_statusText; }
    void OnConnectCamera();
    void OnWizardEnter(bool& consent) override;

protected:
    bool OnInitDialog() override;

private:
    CAutoAdjustment* m_adjustment;
    QString m_statusText;
    QLineEdit* m_status;
};
