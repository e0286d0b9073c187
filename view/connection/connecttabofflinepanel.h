#pragma once
// The offline tab, present once the service password was accepted: the user picks a number of
// displays, and the connect creates that many virtual displays (IDs 1..n, named by the text of
// "ConnectionSetting.OfflineDisplayNameFormat", virtual default values) without any connection.

#include "view/connection/connecttabpanelbase.h"

#include <atomic>
#include <string>

class QComboBox;
class QLabel;

class CConnectTabOfflinePanel : public CConnectTabPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 314;
    static constexpr int kLabelId = 1020;
    static constexpr int kNumberComboId = 1057;

    explicit CConnectTabOfflinePanel(CDialogBase* owner = nullptr);

    // Refills the number combo for the current ModelType (1-25 for types 1-3, else 1-100); the
    // selection stays where it still fits, else the last; "4" on the first fill.
    void SetModelType(int modelType) override;
    void TakeSnapshot() override;

    // The offline connect (worker thread): 1 when at least one display was created.
    int CreateDisplays(int modelType);

    QComboBox* NumberCombo() const { return m_number; }

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_label;
    QComboBox* m_number;
    std::atomic<int> m_snapshotCount{0};
};

// The display name of virtual display number from the name format, at most 63 characters.
std::string MakeOfflineDisplayName(const std::string& format, int number);
