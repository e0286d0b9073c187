/*
 * Checks how a dialog template's font and size become pixels and how the scaler applies them to a
 * window and takes them back. The calculations run first on plain values, then through Apply and
 * Restore on real widgets. Apply looks the template up by id, so the tests that use it register
 * the template first. Expected sizes are computed from the measured font, since its metrics depend
 * on the fonts installed.
 */
#include "view/common/dialogdpiscaler.h"

#include "tests/view/common/qtenvironment.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kTestTemplate = 9001;

DialogTemplate EightPointTemplate()
{
    DialogTemplate t;
    t.id = kTestTemplate;
    t.cx = 200;
    t.cy = 100;
    t.pointSize = 8;
    t.face = "DejaVu Sans";
    return t;
}

}  // namespace

TEST(DialogDpiScaler, MakesTheTemplateFontForTheDesignDpi)
{
    const TemplateFont eight = DialogDpiScaler::TemplateFontFor(EightPointTemplate(), kDesignDpi);
    EXPECT_EQ(eight.height, -11);  // 8 * 96 / 72, rounded; never the screen's 144
    EXPECT_EQ(eight.pointSize, 8);

    // Point size and weight are set to unusual values on purpose: without a font of its own the
    // template must ignore them and fall back to 8 point at weight 400.
    DialogTemplate noFont = EightPointTemplate();
    noFont.hasFont = false;
    noFont.pointSize = 20;
    noFont.weight = 700;
    const TemplateFont fallback = DialogDpiScaler::TemplateFontFor(noFont, kDesignDpi);
    EXPECT_EQ(fallback.face, "Tahoma");
    EXPECT_EQ(fallback.pointSize, 8);
    EXPECT_EQ(fallback.weight, 400);
    EXPECT_FALSE(fallback.italic);
    EXPECT_EQ(fallback.height, -11);
}

TEST(DialogDpiScaler, ConvertsDialogUnitsWithTheBaseUnits)
{
    const DialogBaseUnits units{6, 13};
    // Horizontal units are quarters of bx and vertical ones eighths of by: 200 * 6 / 4 = 300, and
    // 100 * 13 / 8 = 162.5, rounded up to 163.
    EXPECT_EQ(DialogDpiScaler::DialogUnitsToPixels(200, 100, units), QSize(300, 163));
    EXPECT_EQ(DialogDpiScaler::DialogUnitsToPixels(0, 0, units), QSize(0, 0));
    const QFont font = DialogDpiScaler::MakeFont(DialogDpiScaler::TemplateFontFor(EightPointTemplate(), kDesignDpi));
    const DialogBaseUnits measured = DialogDpiScaler::BaseUnitsOf(font);
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded to the nearest pixel in integer arithmetic. A
    // total of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7 for an average of 6.5.
    EXPECT_EQ(measured.bx, (metrics.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 26 + 1) / 2);
    EXPECT_EQ(measured.by, metrics.height() + 2);
}

TEST(DialogDpiScaler, ChangesNothingAtTheDesignDpi)
{
    RegisterDialogTemplate(EightPointTemplate());
    QWidget window;
    window.resize(123, 45);
    const QFont before = window.font();
    DialogDpiScaler scaler;
    scaler.Apply(&window, kTestTemplate, 96);
    EXPECT_FALSE(scaler.IsApplied());
    EXPECT_EQ(window.size(), QSize(123, 45));
    EXPECT_EQ(window.font(), before);
    // Restoring when nothing was applied must leave the font alone.
    scaler.Restore();
    EXPECT_EQ(window.font(), before);
}

TEST(DialogDpiScaler, At144DpiGivesTheTemplateFontAndSizeAndRestoresTheFont)
{
    RegisterDialogTemplate(EightPointTemplate());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("text", &window);
    layout->addWidget(label);
    // Taken before Apply, as the reference for the checks after Restore.
    const QFont before = window.font();

    DialogDpiScaler scaler;
    scaler.Apply(&window, kTestTemplate, 144);
    ASSERT_TRUE(scaler.IsApplied());
    EXPECT_EQ(scaler.PointSize(), 8);
    // Still the 11 pixels of the 96 dpi calculation, although 144 was passed in.
    EXPECT_EQ(window.font().pixelSize(), 11);
    EXPECT_EQ(label->font().pixelSize(), 12);  // children: one pixel taller
    // Measured from the template font the scaler reports, not from the label's font, which is a
    // pixel taller and would give another size.
    const DialogBaseUnits units = DialogDpiScaler::BaseUnitsOf(*scaler.TemplateFontUsed());
    EXPECT_EQ(window.size(), DialogDpiScaler::DialogUnitsToPixels(200, 100, units));
    const QSize applied = window.size();

    scaler.Apply(&window, kTestTemplate, 144);  // a second apply restores first
    EXPECT_EQ(window.font().pixelSize(), 11);

    scaler.Restore();
    EXPECT_FALSE(scaler.IsApplied());
    EXPECT_EQ(window.font(), before);
    EXPECT_EQ(label->font(), before);
    EXPECT_EQ(window.size(), applied);  // sizes stay
}

TEST(DialogDpiScaler, UnknownTemplatesHaveNoSize)
{
    EXPECT_FALSE(DialogDpiScaler::TemplateClientSize(424242).isValid());
    RegisterDialogTemplate(EightPointTemplate());
    EXPECT_TRUE(DialogDpiScaler::TemplateClientSize(kTestTemplate).isValid());
}
