#pragma once
// The program's own message-box dialog, for a question that must stay open beside running
// work: a read-only text and OK, OK/Cancel, Yes/No or Retry/Cancel buttons.

#include "view/common/dialogbase.h"

#include <QString>

class QPlainTextEdit;
class QPushButton;

class CMessageBox : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTextId = 1423;

    explicit CMessageBox(QWidget* parent = nullptr);

    QString text;
    QString caption;
    unsigned type = MB_OK;

    QPushButton* Button(int number) const;
    // The result of pressing button 1, 2 or 3 for the current type.
    int ResultOfButton(int number) const;

protected:
    bool OnInitDialog() override;

private:
    void SetupButtons();

    QPlainTextEdit* m_text;
    QPushButton* m_buttons[3];
};
