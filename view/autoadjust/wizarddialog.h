#pragma once
// A generic modal wizard: step labels across the top, one page at a time in the middle, a message
// line and up to three buttons (Next, Back, Cancel) along the bottom. The wizard owns its pages and
// labels. Pages are moved between only with their consent (see CWizardPanel).

#include "view/common/dialogbase.h"

#include <QRect>
#include <QString>

#include <array>
#include <vector>

class CWizardPanel;
class CWizardStepLabel;
class QLabel;
class QPushButton;

class CWizardDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 345;
    static constexpr int kNextId = 1352;
    static constexpr int kBackId = 1351;
    static constexpr int kCancelId = 1353;
    static constexpr int kMessageId = 1058;
    static constexpr int kStepLabelBaseId = 1500;

    explicit CWizardDialog(QWidget* parent = nullptr);
    ~CWizardDialog() override;

    void SetNextText(const QString& text);
    void SetBackText(const QString& text);
    void SetCancelText(const QString& text);

    // Set by the builder before the run.
    QString caption = QStringLiteral("_Wizard");
    // Appended by the builder before the run; the wizard owns them.
    void AddStepLabel(const QString& text);
    void AddPage(CWizardPanel* page);

    int CurrentPage() const { return m_currentPage; }
    int CurrentStep() const { return m_currentStep; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CWizardPanel* Page(int index) const;
    CWizardStepLabel* StepLabel(int index) const;
    bool CloseEnabled() const { return m_closeEnabled; }
    QRect ButtonSlot(int slot) const { return m_slots[static_cast<size_t>(slot)]; }

    void ShowPage(int index);
    void OnNext();
    void OnBack();
    // WM_CLOSE: ends the run with the current page's consent; true when it ended.
    bool OnClose();
    void OnJumpToPage(int index);
    void OnPageNotify(CWizardPanel* page, const char* text);
    void OnSetButtonText(int which, const QString& text);
    void OnEnableClose(bool enable);

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool SendToCurrent(void (CWizardPanel::*call)(bool&));

    QString m_nextText = QStringLiteral("_Next");
    QString m_backText = QStringLiteral("_Back");
    QString m_cancelText = QStringLiteral("_Cancel");
    QPushButton* m_next;
    QPushButton* m_back;
    QPushButton* m_cancel;
    QLabel* m_message;
    int m_labelWidth = 90;
    int m_labelBottom = 48;
    std::vector<QString> m_labelTexts;
    std::vector<CWizardStepLabel*> m_labels;
    std::vector<CWizardPanel*> m_pages;
    std::array<QRect, 3> m_slots{};
    bool m_firstPageClose = true;
    bool m_closeEnabled = true;
    bool m_closing = false;
    int m_currentPage = -1;
    int m_currentStep = -1;
};
