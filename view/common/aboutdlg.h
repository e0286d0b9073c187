#pragma once
// The About box: the program's name with its version, the legal notice and an information text.

#include "view/common/dialogbase.h"

#include <QString>

class QLabel;

// The version the program was built as, and its legal notice.
QString ProductVersion();
QString LegalNotice();

class CAboutDlg : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kProductLineId = 1000;
    static constexpr int kLegalNoticeId = 1001;
    static constexpr int kInformationId = 1440;

    explicit CAboutDlg(QWidget* parent = nullptr);

    QString productLine;
    QString legalNoticeLine;

protected:
    bool OnInitDialog() override;

private:
    QLabel* m_product;
    QLabel* m_legal;
    QLabel* m_information;
};
