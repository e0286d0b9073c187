/*
 * Turns a dialog template's font and dialog units into a Qt font and pixel sizes, and applies them
 * to a window. TemplateFontFor and MakeFont produce the font, BaseUnitsOf measures it, and
 * DialogUnitsToPixels scales the template's size by those units. Apply remembers the window and
 * its earlier font, which Restore needs to undo the change.
 */
#include "view/common/dialogdpiscaler.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    // Widened before multiplying so that the product cannot overflow an int.
    const long long product = static_cast<long long>(a) * b;
    const long long half = (c > 0 ? c : -c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

constexpr const char* kBaseUnitLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

int Scale(int units, int base, double factor)
{
    // Adding 0.5 and truncating rounds to nearest for sizes of zero and above.
    return static_cast<int>(units * base * factor + 0.5);
}

}  // namespace

DialogDpiScaler::~DialogDpiScaler()
{
    Restore();
}

TemplateFont DialogDpiScaler::TemplateFontFor(const DialogTemplate& dialogTemplate, int designDpi)
{
    TemplateFont font;
    if (dialogTemplate.hasFont) {
        font.face = dialogTemplate.face;
        font.pointSize = dialogTemplate.pointSize;
        font.weight = dialogTemplate.weight;
        font.italic = dialogTemplate.italic;
    } else {
        font.face = "Tahoma";
        font.pointSize = 8;
        font.weight = 400;
        font.italic = false;
    }
    // The negative height stands for the letter size in pixels: 8 points at 96 dpi is 10.67,
    // stored as -11, and MakeFont takes its absolute value.
    font.height = -MulDiv(font.pointSize, designDpi, 72);
    return font;
}

QFont DialogDpiScaler::MakeFont(const TemplateFont& font)
{
    QFont qfont(QString::fromStdString(font.face));
    qfont.setPixelSize(std::max(1, std::abs(font.height)));
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    qfont.setItalic(font.italic);
    return qfont;
}

DialogBaseUnits DialogDpiScaler::BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int extent = metrics.horizontalAdvance(QString::fromLatin1(kBaseUnitLetters));
    // Averages over the 52 letters with rounding: an extent of 338 gives 338 / 26 = 13, then (13 +
    // 1) / 2 = 7 for a true average of 6.5.
    return DialogBaseUnits{(extent / 26 + 1) / 2, metrics.height() + 2};
}

QSize DialogDpiScaler::DialogUnitsToPixels(int cx, int cy, const DialogBaseUnits& units)
{
    // A horizontal unit is a quarter of bx and a vertical one an eighth of by: 200x100 units with
    // bx 7 and by 15 become 350x188 pixels.
    return QSize(Scale(cx, units.bx, 0.25), Scale(cy, units.by, 0.125));
}

QSize DialogDpiScaler::TemplateClientSize(int templateId, int designDpi)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    if (!dialogTemplate || dialogTemplate->cx <= 0 || dialogTemplate->cy <= 0) {
        // An invalid size tells CDialogBase::OnInitDialog to leave the dialog's size alone.
        return QSize();
    }
    const QFont font = MakeFont(TemplateFontFor(*dialogTemplate, designDpi));
    return DialogUnitsToPixels(dialogTemplate->cx, dialogTemplate->cy, BaseUnitsOf(font));
}

void DialogDpiScaler::Apply(QWidget* window, int templateId, int screenDpi, int designDpi)
{
    if (screenDpi == designDpi || !window) {
        return;
    }
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    if (!dialogTemplate) {
        return;
    }
    if (IsApplied()) {
        // Undone first, so that m_previousFont below records the window's own font and not the one
        // from the last Apply.
        Restore();
    }
    m_templateId = templateId;
    m_window = window;

    const TemplateFont font = TemplateFontFor(*dialogTemplate, designDpi);
    m_pointSize = font.pointSize;
    m_templateFont = MakeFont(font);
    m_previousFont = window->font();
    window->setFont(*m_templateFont);

    if (dialogTemplate->cx > 0 && dialogTemplate->cy > 0) {
        window->resize(DialogUnitsToPixels(dialogTemplate->cx, dialogTemplate->cy, BaseUnitsOf(*m_templateFont)));
    }

    TemplateFont childFont = font;
    // Heights are negative, so subtracting 1 makes the controls' font one pixel larger: -11
    // becomes -12.
    childFont.height -= 1;
    m_childFont = MakeFont(childFont);
    // Reaches the descendants that exist now, so controls have to be created before Apply.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        child->setFont(*m_childFont);
    }
}

void DialogDpiScaler::Restore()
{
    if (!IsApplied()) {
        m_window.clear();
        return;
    }
    QWidget* window = m_window.data();
    if (m_previousFont) {
        window->setFont(*m_previousFont);
    }
    for (QWidget* child : window->findChildren<QWidget*>()) {
        child->setFont(QFont());
        // Clears the mark of an explicitly set font, so the control follows its parent's font
        // again.
        child->setAttribute(Qt::WA_SetFont, false);
    }
    // The state is dropped because Restore runs again from the scaler's own destructor after
    // CDialogBase's has called it.
    m_window.clear();
    m_templateFont.reset();
    m_previousFont.reset();
    m_childFont.reset();
}
