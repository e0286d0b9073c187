// CEditEx::GetFloatValue reads a dot as the decimal point whatever the C library's number
// format, skips leading blanks, stops at the first character that does not fit, and gives 0.0
// without a number or in text mode.

#include "tests/commadecimallocale.h"
#include "view/common/editex.h"

#include <gtest/gtest.h>

TEST(EditExFloat, ReadsDecimalsIndependentlyOfTheLocale)
{
    const CommaDecimalLocale german;
    if (!german.Active()) {
        GTEST_SKIP() << CommaDecimalLocale::kName << " is not installed";
    }
    CEditEx edit;
    edit.numeric = 1;
    edit.integerOnly = 0;
    edit.unsignedOnly = 0;
    edit.minimum = -1000.0f;
    edit.maximum = 1000.0f;
    const struct {
        const char* text;
        float expected;
    } cases[] = {{"12.5", 12.5f}, {"-3.25", -3.25f}, {"7", 7.0f}, {"", 0.0f}, {"-", 0.0f}};
    for (const auto& c : cases) {
        edit.blockSignals(true);
        edit.setText(QString::fromLatin1(c.text));
        edit.blockSignals(false);
        EXPECT_FLOAT_EQ(edit.GetFloatValue(), c.expected) << c.text;
    }
    edit.SetValue(2.75f, 0);
    EXPECT_FLOAT_EQ(edit.GetFloatValue(), 2.75f);
}

TEST(EditExFloat, StopsAtTheFirstCharacterThatDoesNotFitAndIsZeroInTextMode)
{
    CEditEx edit;
    edit.numeric = 1;
    edit.blockSignals(true);
    edit.setText("  4.5x9");
    EXPECT_FLOAT_EQ(edit.GetFloatValue(), 4.5f);
    edit.setText("1,5");
    EXPECT_FLOAT_EQ(edit.GetFloatValue(), 1.0f);
    edit.numeric = 0;
    edit.setText("8.5");
    EXPECT_FLOAT_EQ(edit.GetFloatValue(), 0.0f);
}
