/*
 * Gives wizard pages their shared behaviour: creation at template size, state the wizard reads,
 * and controls that follow the page's size. Create sets the first reference size and runs
 * InitDialog; each later resize event moves the anchored controls relative to that reference and
 * then replaces it. Changes of message, Next state and button flags are announced to the listening
 * wizards, while a page change is requested by a message posted to the parent.
 */
#include "view/autoadjust/wizardpanel.h"

#include "view/common/appmessage.h"
#include "view/common/dialogdpiscaler.h"
#include "view/common/dialogtemplate.h"
#include "view/autoadjust/wizarddialog.h"

#include <QGroupBox>
#include <QResizeEvent>

CWizardPanel::CWizardPanel(int step, int templateId, CDialogBase* parent) : CPanelBase(templateId, parent), m_step(step)
{
}

CWizardPanel::~CWizardPanel() = default;

void CWizardPanel::Create(int templateId, int pageIndex, QWidget* parent)
{
    m_pageIndex = pageIndex;
    if (parentWidget() != parent) {
        setParent(parent);
        setWindowFlags(Qt::Widget);
    }
    // A page is made at its template's size, and that size is the reference of its anchored
    // controls and of the pages' own placements: the wizard's move to the page area is then the
    // first real size change, scaling them from the template's proportions. The size is in the
    // same dialog units as the pages' own placements, those of the page's font.
    if (const DialogTemplate* page = FindDialogTemplate(templateId); page != nullptr && page->cx > 0 && page->cy > 0) {
        resize(DialogDpiScaler::DialogUnitsToPixels(page->cx, page->cy, DialogDpiScaler::BaseUnitsOf(font())));
    }
    m_reference = rect();
    InitDialog();
    // Group boxes and frames only draw around the controls placed on them: beneath those, as in
    // a dialog template, they never take a click meant for one of them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The class name is compared exactly because QLabel, among others, derives from QFrame; a
        // cast to QFrame would lower those too.
        if (qobject_cast<QGroupBox*>(child) != nullptr || QLatin1String(child->metaObject()->className()) == "QFrame") {
            child->lower();
        }
    }
}

void CWizardPanel::SetWizardMessage(const QString& text)
{
    // Setting the same value again is silent, here and in the two setters below, so listeners hear
    // only of real changes.
    if (text == m_message) {
        return;
    }
    m_message = text;
    NotifyListeners("WizardMessage");
}

void CWizardPanel::SetNextActive(bool active)
{
    if (active == m_nextActive) {
        return;
    }
    m_nextActive = active;
    NotifyListeners("NextActive");
}

void CWizardPanel::SetButtonFlags(int flags)
{
    if (flags == m_buttonFlags) {
        return;
    }
    m_buttonFlags = flags;
    NotifyListeners("ButtonVisibilities");
}

void CWizardPanel::RequestPage(int pageIndex)
{
    if (QWidget* parent = parentWidget()) {
        // Posted, so the page's own handler finishes before the wizard hides the page. Without a
        // parent the request is dropped.
        PostAppMessage(parent, WM_WIZARD_JUMP, reinterpret_cast<uintptr_t>(this), pageIndex);
    }
}

void CWizardPanel::NotifyListeners(const char* text)
{
    // A copy: a listener may go away while it is being told.
    const QList<QPointer<CWizardDialog>> listeners = m_listeners;
    for (const QPointer<CWizardDialog>& listener : listeners) {
        // The QPointer turns null once its wizard is deleted, even if an earlier listener in this
        // loop caused that.
        if (listener) {
            listener->OnPageNotify(this, text);
        }
    }
}

// Duplicates are not filtered: a wizard added twice is told twice.
void CWizardPanel::AddListener(CWizardDialog* wizard)
{
    m_listeners.append(wizard);
}

// A second call for the same control replaces its flags rather than adding to them.
void CWizardPanel::SetAnchor(int controlId, int flags)
{
    m_anchors[controlId] = flags;
}

// Works out a control's new place when its page goes from reference to client; current must belong
// to reference. One anchored edge keeps its gap, two opposite ones stretch the control. With the
// width going from 400 to 600, a control at x 300 and 80 wide has a right gap of 20: kRight alone
// moves it to x 500, while kLeft with kRight keeps x 300 and widens it to 280.
QRect WizardAnchorRect(const QRect& current, int flags, const QRect& reference, const QRect& client)
{
    using namespace WizardAnchor;
    // An empty reference gives a ratio of 1, which avoids dividing by zero and leaves scaled
    // values unchanged.
    const double ratioX = reference.width() > 0 ? static_cast<double>(client.width()) / reference.width() : 1.0;
    const double ratioY = reference.height() > 0 ? static_cast<double>(client.height()) / reference.height() : 1.0;
    // Uses x plus width because QRect::right() is one pixel less than the true edge.
    const int rightGap = (reference.x() + reference.width()) - (current.x() + current.width());
    const int bottomGap = (reference.y() + reference.height()) - (current.y() + current.height());
    const int clientRight = client.x() + client.width();
    const int clientBottom = client.y() + client.height();

    int x = current.x();
    int width = current.width();
    if (flags & kLeft) {
        x = (flags & kScaleX) ? static_cast<int>(current.x() * ratioX) : current.x();
        if (flags & kRight) {
            const int gap = (flags & kScaleX) ? static_cast<int>(rightGap * ratioX) : rightGap;
            width = clientRight - gap - x;
        } else if (flags & kScaleWidth) {
            width = static_cast<int>(current.width() * ratioX);
        }
    } else if (flags & kRight) {
        // The width is settled first, as x is counted back from the right edge.
        if (flags & kScaleWidth) {
            width = static_cast<int>(current.width() * ratioX);
        }
        const int gap = (flags & kScaleX) ? static_cast<int>(rightGap * ratioX) : rightGap;
        x = clientRight - gap - width;
    } else {
        if (flags & kScaleX) {
            x = static_cast<int>(current.x() * ratioX);
        }
        if (flags & kScaleWidth) {
            width = static_cast<int>(current.width() * ratioX);
        }
    }

    int y = current.y();
    int height = current.height();
    // Unlike kScaleX, kScaleY has no effect on an anchored edge: it counts only when neither kTop
    // nor kBottom is set.
    if (flags & kTop) {
        if (flags & kBottom) {
            height = clientBottom - bottomGap - y;
        } else if (flags & kScaleHeight) {
            height = static_cast<int>(current.height() * ratioY);
        }
    } else if (flags & kBottom) {
        if (flags & kScaleHeight) {
            height = static_cast<int>(current.height() * ratioY);
        }
        y = clientBottom - bottomGap - height;
    } else {
        if (flags & kScaleY) {
            y = static_cast<int>(current.y() * ratioY);
        }
        if (flags & kScaleHeight) {
            height = static_cast<int>(current.height() * ratioY);
        }
    }
    return QRect(x, y, width, height);
}

void CWizardPanel::OnSize()
{
    const QRect client = rect();
    for (const auto& [id, flags] : m_anchors) {
        QWidget* control = GetDlgItem(id);
        // An anchor may name an id that has no control on this page; it is skipped.
        if (!control) {
            continue;
        }
        control->setGeometry(WizardAnchorRect(control->geometry(), flags, m_reference, client));
    }
}

void CWizardPanel::resizeEvent(QResizeEvent* event)
{
    CPanelBase::resizeEvent(event);
    // OnSize must run while m_reference still holds the old size, which the controls' present
    // geometry belongs to. Updated first, it would make both ratios 1 and the gaps wrong.
    OnSize();
    m_reference = rect();
}

// Leaving the argument untouched means consent, since the wizard passes it in as true; the three
// handlers below rely on the same rule.
void CWizardPanel::OnWizardNext(bool&)
{
}

void CWizardPanel::OnWizardBack(bool&)
{
}

void CWizardPanel::OnWizardClose(bool&)
{
}

void CWizardPanel::OnWizardEnter(bool&)
{
}
