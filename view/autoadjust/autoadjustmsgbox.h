#pragma once
// The adjustment wizard's own message box: a read-only text and one of four button sets
// (OK; OK and Cancel; Finish; Retry and Finish). It closes only through its buttons.

#include "view/common/dialogbase.h"

#include <QString>

class QPlainTextEdit;
class QPushButton;

class CAutoAdjustMsgBox : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 376;
    static constexpr int kTextId = 1315;
    static constexpr int kLeftId = 1415;
    static constexpr int kRightId = 1416;
    static constexpr int kMiddleId = 1417;
    // Button values.
    static constexpr int kOk = 0;
    static constexpr int kCancel = 1;
    static constexpr int kFinish = 2;
    static constexpr int kRetry = 3;

    explicit CAutoAdjustMsgBox(QWidget* parent = nullptr);

    // Stores the three values and runs the box modally; the value of the pressed button.
    int ShowMessage(const QString& caption, const QString& text, int style);

    int Style() const { return m_style; }
    QPushButton* Button(int id) const;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutButtons();

    int m_style = 0;
    QString m_caption;
    QString m_text;
    QPlainTextEdit* m_edit;
    QPushButton* m_buttons[3];
};
