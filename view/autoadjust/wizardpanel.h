#pragma once
// One page of a wizard. The wizard never looks inside a page: it asks the current page for consent
// before moving on (the OnWizard* calls, whose bool the page clears to refuse), and the page tells
// its listeners (the wizard) when its Next state, its message or its button flags change.
// Controls a page places itself may be anchored; OnSize relays them out after a size change.

#include "view/common/panelbase.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <map>

// Page to wizard (sent or posted) and wizard to page (sent, consent by reference).
inline constexpr uint32_t WM_WIZARD_NOTIFY = 0x8000 + 0x10;
inline constexpr uint32_t WM_WIZARD_JUMP = 0x8000 + 0x12;
inline constexpr uint32_t WM_WIZARD_SETBUTTONTEXT = 0x8000 + 0x13;
inline constexpr uint32_t WM_WIZARD_ENABLECLOSE = 0x8000 + 0x14;
inline constexpr uint32_t WM_WIZARD_NEXT = 0x8000 + 0x100;
inline constexpr uint32_t WM_WIZARD_BACK = 0x8000 + 0x101;
inline constexpr uint32_t WM_WIZARD_CLOSE = 0x8000 + 0x102;
inline constexpr uint32_t WM_WIZARD_ENTER = 0x8000 + 0x103;
// The close request a window posts to itself.
inline constexpr uint32_t WM_CLOSE = 0x0010;

// Bits of a page's button flags.
namespace WizardPageFlags {
inline constexpr int kNextShown = 0x01;
inline constexpr int kBackInSlot0 = 0x04;
inline constexpr int kBackShown = 0x08;
inline constexpr int kCancelInBackSlot = 0x20;
inline constexpr int kCancelShown = 0x40;
inline constexpr int kDefault = 0x109;
}  // namespace WizardPageFlags

// Bits of CWizardPanel::SetAnchor.
namespace WizardAnchor {
inline constexpr int kLeft = 0x01;
inline constexpr int kRight = 0x02;
inline constexpr int kTop = 0x04;
inline constexpr int kBottom = 0x08;
inline constexpr int kScaleX = 0x10;
inline constexpr int kScaleY = 0x20;
inline constexpr int kScaleWidth = 0x40;
inline constexpr int kScaleHeight = 0x80;
}  // namespace WizardAnchor

class CWizardDialog;

class CWizardPanel : public CPanelBase {
    Q_OBJECT

public:
    CWizardPanel(int step, int templateId, CDialogBase* parent);
    ~CWizardPanel() override;

    // Stores the page index and makes the page a child of parent.
    virtual void Create(int templateId, int pageIndex, QWidget* parent);
    virtual int GetDialogId() const = 0;

    int PageIndex() const { return m_pageIndex; }
    int StepIndex() const { return m_step; }
    bool NextActive() const { return m_nextActive; }
    const QString& WizardMessage() const { return m_message; }
    int ButtonFlags() const { return m_buttonFlags; }

    void SetWizardMessage(const QString& text);
    void SetNextActive(bool active);
    void SetButtonFlags(int flags);
    // Posts WM_WIZARD_JUMP to the parent.
    void RequestPage(int pageIndex);
    void NotifyListeners(const char* text);
    void AddListener(CWizardDialog* wizard);

    void SetAnchor(int controlId, int flags);
    // Relays out every anchored control against the reference rectangle.
    void OnSize();

    // The consent calls of the wizard; a page that does not care leaves consent set.
    virtual void OnWizardNext(bool& consent);
    virtual void OnWizardBack(bool& consent);
    virtual void OnWizardClose(bool& consent);
    virtual void OnWizardEnter(bool& consent);

protected:
    void resizeEvent(QResizeEvent* event) override;

    QRect m_reference;

private:
    int m_pageIndex = -1;
    QList<QPointer<CWizardDialog>> m_listeners;
    int m_step;
    bool m_nextActive = true;
    QString m_message;
    int m_buttonFlags = WizardPageFlags::kDefault;
    std::map<int, int> m_anchors;
};

// The anchored placement of one control (pure arithmetic, for the pages and the tests).
QRect WizardAnchorRect(const QRect& current, int flags, const QRect& reference, const QRect& client);
