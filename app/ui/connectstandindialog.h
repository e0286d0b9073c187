#pragma once
// The start-up dialog until the connection settings exist: OK continues offline into the main
// window, Cancel ends the program.

#include "view/common/dialogbase.h"

class QLabel;

class CConnectStandInDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 200;
    static constexpr int kMessageId = 1001;

    explicit CConnectStandInDialog(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLabel* m_message;
};
