#pragma once
// Lays a dialog out again for a screen whose DPI is not the design DPI: the dialog gets its
// template font made for the design DPI, and its size follows that font's base units. Controls
// stay in their layouts; every descendant gets the child font (one pixel taller).

#include "view/common/dialogtemplate.h"

#include <QFont>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>
#include <string>

inline constexpr int kDesignDpi = 96;

// A font as a template asks for it: height in pixels, negative for the character height.
struct TemplateFont {
    std::string face;
    int pointSize = 0;
    int height = 0;
    int weight = 0;
    bool italic = false;
};

// Dialog base units: horizontal (bx) and vertical (by) pixels per 4 and 8 dialog units.
struct DialogBaseUnits {
    int bx = 0;
    int by = 0;
};

class DialogDpiScaler {
public:
    DialogDpiScaler() = default;
    ~DialogDpiScaler();
    DialogDpiScaler(const DialogDpiScaler&) = delete;
    DialogDpiScaler& operator=(const DialogDpiScaler&) = delete;

    // The template's font for the design DPI; a template without font gives 8-point "Tahoma",
    // weight 400.
    static TemplateFont TemplateFontFor(const DialogTemplate& dialogTemplate, int designDpi);
    static QFont MakeFont(const TemplateFont& font);
    // Measured from the 52 letters a-z, A-Z in font.
    static DialogBaseUnits BaseUnitsOf(const QFont& font);
    static QSize DialogUnitsToPixels(int cx, int cy, const DialogBaseUnits& units);
    // The client size of the template at the design DPI; invalid without a registered template.
    static QSize TemplateClientSize(int templateId, int designDpi = kDesignDpi);

    // Nothing when screenDpi equals designDpi or the template is not registered. Otherwise
    // restores a previous application first, then gives window the template font and its
    // client size and all its descendants the child font.
    void Apply(QWidget* window, int templateId, int screenDpi, int designDpi = kDesignDpi);
    // Gives the window its previous font back and deletes the fonts made; sizes stay.
    void Restore();

    bool IsApplied() const { return !m_window.isNull(); }
    int TemplateId() const { return m_templateId; }
    int PointSize() const { return m_pointSize; }
    const std::optional<QFont>& TemplateFontUsed() const { return m_templateFont; }
    const std::optional<QFont>& ChildFont() const { return m_childFont; }

private:
    int m_templateId = 0;
    QPointer<QWidget> m_window;
    std::optional<QFont> m_templateFont;
    std::optional<QFont> m_previousFont;
    std::optional<QFont> m_childFont;
    int m_pointSize = 0;
};
