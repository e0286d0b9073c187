#pragma once
// The login prompt of the LAN connect: asks for the user name and password of one display
// address when the display refused every credential tried so far. OK hands both texts back
// unchecked; Skip (or the close box) gives the display up. The password is wiped when the
// dialog goes.

#include "view/common/dialogbase.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class CConnectPassDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 334;
    static constexpr int kAddressId = 1289;
    static constexpr int kUserNameLabelId = 1016;
    static constexpr int kUserNameEditId = 1012;
    static constexpr int kPasswordLabelId = 1017;
    static constexpr int kPasswordEditId = 1003;
    static constexpr int kMaxTextLength = 16;

    explicit CConnectPassDialog(QWidget* parent = nullptr);
    ~CConnectPassDialog() override;

    // Set by the creator before DoModal.
    int firstPaint = 1;
    int address[4] = {0, 0, 0, 0};
    QString userName;
    // The dialog's result after IDOK.
    QString password;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_address;
    QLineEdit* m_userName;
    QLineEdit* m_password;
};
