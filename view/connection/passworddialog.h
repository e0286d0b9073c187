#pragma once
// The service-password prompt of the connection dialog's Option menu. The entry is compared,
// exactly and as a whole, with the service password's salted hash (app/servicepassword.h);
// a match sets ServiceMode for the rest of the run. A wrong entry is reported, emptied and
// focused again, with no limit on the tries. The close box cancels.

#include "view/common/dialogbase.h"
#include "view/connection/connectdialogmessagebox.h"

class CEditEx;
class QPushButton;

class CPasswordDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 312;
    static constexpr int kPasswordEditId = 1003;
    static constexpr int kMaxPasswordLength = 20;

    explicit CPasswordDialog(QWidget* parent = nullptr);
    ~CPasswordDialog() override;

    ConnectMessageBox messageBox = DefaultConnectMessageBox();

    CEditEx* PasswordEdit() const { return m_edit; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;

private:
    CEditEx* m_edit;
    QPushButton* m_ok;
};
