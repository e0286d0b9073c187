#pragma once
// Asks for a display's new name (printable ASCII, 8 or 20 characters by model) and, where the
// model has it, the display's automatic-name switch.

#include "view/common/dialogbase.h"

#include <QString>

#include <functional>
#include <optional>

class CEditEx;
class QCheckBox;
class QLabel;

class CRenameDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kLabelId = 1064;
    static constexpr int kNameEditId = 1033;
    static constexpr int kAutoNameCheckId = 1533;
    // Says how many characters the name takes, under the edit that stops there.
    static constexpr int kLimitLabelId = 1065;

    explicit CRenameDialog(QWidget* parent = nullptr);

    // Set by the creator: focus the name when the dialog paints first, the automatic-name state
    // of the display (on return the user's choice), and the current display's name, if any.
    int focusPending = 0;
    int automaticName = 0;
    std::optional<QString> currentDisplayName;
    // Writes the operation-log line of an automatic-name change ("True" or "False").
    std::function<void(const char* state)> logAutoNameChange;

    // The name entered (taken on OK).
    QString name;

    CEditEx* NameEdit() const { return m_nameEdit; }
    QLabel* LimitLabel() const { return m_limit; }
    QCheckBox* AutoNameCheck() const { return m_autoName; }

    // Whether the model type shows the automatic-name box.
    static bool ModelShowsAutoName(int modelType);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Esc cancels the rename, as Cancel does: nothing is renamed.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnAutoNameClicked();

    QLabel* m_label;
    CEditEx* m_nameEdit;
    QLabel* m_limit;
    QCheckBox* m_autoName;
};
