/*
 * Paints a wizard step as a caption above a gradient bar, both coloured by the active flag. The
 * owner fills the public fields and then calls PreSubclassWindow, which copies the caption to the
 * window title and repaints.
 */
#include "view/common/wizardsteplabel.h"

#include <QLinearGradient>
#include <QPainter>

#include <atomic>

CWizardStepLabel::CWizardStepLabel(QWidget* parent) : QWidget(parent)
{
}

bool CWizardStepLabel::RegisterWindowClass()
{
    static std::atomic<bool> registered{false};
    registered = true;
    return registered;
}

void CWizardStepLabel::PreSubclassWindow()
{
    if (parentWidget()) {
        setFont(parentWidget()->font());
    }
    setWindowTitle(caption);
    update();
}

QColor CWizardStepLabel::TextColor() const
{
    return active ? activeColor : QColor(0xA8, 0xA8, 0xA8);
}

QSize CWizardStepLabel::sizeHint() const
{
    return QSize(80, kBarTop + kBarHeight);
}

void CWizardStepLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(TextColor());
    // The window title wins over caption, so a caption changed later shows once PreSubclassWindow
    // runs again.
    painter.drawText(QRect(0, 0, width(), kBarTop), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     windowTitle().isEmpty() ? caption : windowTitle());
    // The step bar: a strong colour for the active step, pale grey otherwise.
    const QRect bar(0, kBarTop, width(), kBarHeight);
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    if (active) {
        gradient.setColorAt(0.0, QColor(0x5A, 0x8C, 0xE6));
        gradient.setColorAt(1.0, QColor(0x1E, 0x50, 0xB4));
    } else {
        gradient.setColorAt(0.0, QColor(0xE6, 0xE6, 0xE6));
        gradient.setColorAt(1.0, QColor(0xC8, 0xC8, 0xC8));
    }
    // Four pixels are left free above and below: the bar area covers rows 18 to 35, the fill rows
    // 22 to 31. The gradient still spans the whole area.
    painter.fillRect(bar.adjusted(0, 4, 0, -4), gradient);
}
