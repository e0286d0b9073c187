#pragma once
// Asked when the program closes: save the wall's settings to a file before exiting, and of the
// current video input or of all inputs. The input choice is remembered in the settings.

#include "view/common/dialogbase.h"

class QLabel;
class QPushButton;
class QRadioButton;

class CFinishDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kQuestionId = 1461;
    static constexpr int kCurrentInputId = 1443;
    static constexpr int kAllInputsId = 1462;

    // finishSaveType: the remembered choice (1 all inputs, 0 the current one), updated on close.
    explicit CFinishDialog(int& finishSaveType, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StoreChoice();

    int& m_finishSaveType;
    QLabel* m_question;
    QRadioButton* m_current;
    QRadioButton* m_all;
    int m_iconSize = 32;
};
