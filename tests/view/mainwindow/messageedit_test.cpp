// The command-result log view: newest lines first, the scroll position kept for a user who has
// scrolled away from the top, no control characters from a display's text.

#include "view/mainwindow/messageedit.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QScrollBar>

#include <gtest/gtest.h>

TEST(MessageEdit, NewestFirstAndAScrolledViewKeepsItsLines)
{
    CMessageEdit edit;
    edit.resize(400, 70);
    edit.show();
    edit.InsertText("first\r\nsecond");
    edit.InsertText(std::string("na\x1bme\x07 third"));
    EXPECT_EQ(edit.Lines().Lines(), (std::vector<std::string>{"name third", "first", "second"}));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("name third\nfirst\nsecond"));

    for (int i = 0; i < 40; ++i) {
        edit.InsertText("line " + std::to_string(i));
    }
    // At the top the new lines come into view.
    EXPECT_EQ(edit.FirstVisibleLine(), 0);
    edit.verticalScrollBar()->setValue(5);
    ASSERT_EQ(edit.FirstVisibleLine(), 5);
    const QString shown = edit.document()->findBlockByNumber(5).text();
    edit.InsertText("new a\r\nnew b");
    EXPECT_EQ(edit.FirstVisibleLine(), 7);
    EXPECT_EQ(edit.document()->findBlockByNumber(7).text(), shown);
}
