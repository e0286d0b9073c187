#include "view/common/spinbuttonctrl.h"

#include "view/common/editex.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CSpinButtonCtrl::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

void CSpinButtonCtrl::SetBuddy(CEditEx* edit)
{
    if (m_buddy) {
        m_buddy->removeEventFilter(this);
    }
    m_buddy = edit;
    m_buddyObject = edit;
    if (m_buddy) {
        m_buddy->installEventFilter(this);
        setEnabled(m_buddy->isEnabled());
    }
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The arrows go grey and live again with the value they step.
    // Only the event's type and the watched object's own widget state are looked at: the edit
    // sends events while it is being destroyed, when it is no longer a CEditEx.
    if (event->type() == QEvent::EnabledChange && !m_buddy.isNull()) {
        if (auto* edit = qobject_cast<QWidget*>(watched); edit != nullptr && watched == m_buddyObject) {
            setEnabled(edit->isEnabled());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSpinButtonCtrl::Step(int steps)
{
    // A value the page has disabled is not the user's to change, by arrows or otherwise.
    if (m_buddy && !m_buddy->isEnabled()) {
        return;
    }
    if (deltaHandler && deltaHandler(steps)) {
        return;
    }
    if (!m_buddy) {
        return;
    }
    const double step = m_buddy->integerOnly ? 1.0 : 0.1;
    const double current = m_buddy->text().toDouble();
    double next = current + steps * step;
    if (!m_buddy->integerOnly) {
        next = std::round(next * 10.0) / 10.0;
    }
    next = std::clamp(next, static_cast<double>(m_lower), static_cast<double>(m_upper));
    m_buddy->SetValue(static_cast<float>(next), 1);
}
