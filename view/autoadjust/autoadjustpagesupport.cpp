/*
 * Gives the wizard's pages their shared plumbing: blocking jobs behind a modal wait dialog,
 * logging, and layout in dialog units. The modal runner is handed to CAutoAdjustment, so the model
 * can wait without knowing the view. Pixel rectangles depend on the dialog's font at the time of
 * the call, so the font has to be set before controls are placed.
 */
#include "view/autoadjust/autoadjustpagesupport.h"

#include "app/operationlog.h"
#include "model/autoadjustment.h"
#include "model/displaydevice.h"
#include "view/common/dialogbase.h"
#include "view/common/dialogdpiscaler.h"
#include "view/common/waitdialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <mutex>

int RunAutoAdjustWaitJob(QWidget* parent, std::function<int()> job)
{
    CWaitDialog wait(parent);
    wait.job = [job = std::move(job)](int) { return job(); };
    wait.DoModal();
    return wait.Result();
}

void InstallAutoAdjustWaitRunner()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CAutoAdjustment::SetWaitJobRunner([](const std::function<int()>& job) { return RunAutoAdjustWaitJob(nullptr, job); });
    });
}

void LogAdjustmentDisplays(const CAutoAdjustment& adjustment, int level, std::string_view text, const char* source,
                           int line)
{
    for (CDisplayDevice* device : adjustment.GetSelectedDisplays()) {
        if (device != nullptr) {
            WriteOperationLog(*device, level, text, source, line);
        }
    }
}

QRect DluToPixels(const CDialogBase& dialog, int x, int y, int cx, int cy)
{
    const DialogBaseUnits units = DialogDpiScaler::BaseUnitsOf(dialog.font());
    // Integer division drops fractions: with bx 6, an x of 7 gives 42 / 4 = 10 pixels.
    return QRect(x * units.bx / 4, y * units.by / 8, cx * units.bx / 4, cy * units.by / 8);
}

void PlaceControlDlu(CDialogBase& dialog, int id, int x, int y, int cx, int cy)
{
    if (QWidget* control = dialog.GetDlgItem(id)) {
        QRect rect = DluToPixels(dialog, x, y, cx, cy);
        // A drop-down combo's template height includes its open list; closed it is one row high.
        if (qobject_cast<QComboBox*>(control) != nullptr) {
            rect.setHeight(std::min(rect.height(), control->sizeHint().height()));
        }
        control->setGeometry(rect);
    }
}

void SetWrappedButtonText(QPushButton& button, const QString& text)
{
    const QStyle* style = button.style();
    // The width left for text once the style's margin and the frame on both sides are taken off;
    // the button needs its final width before this runs.
    const int room = button.width() - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) -
                     2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    const QFontMetrics metrics(button.font());
    QStringList lines;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Words are packed greedily; a word wider than the room is not split but gets a line of
        // its own.
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= room) {
            lines.back() += QLatin1Char(' ') + word;
        } else {
            lines.append(word);
        }
    }
    button.setText(lines.join(QLatin1Char('\n')));
}
