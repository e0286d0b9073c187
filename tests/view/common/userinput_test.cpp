// The window tests' user hands refuse what a person could not reach, and reach what they could.
#include "tests/view/common/userinput.h"


#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quilvane::test;

namespace {

struct Window {
    QWidget window;
    QPushButton* button = new QPushButton("Press", &window);
    Window() {
        window.resize(200, 120);
        button->setGeometry(10, 10, 80, 30);
        window.show();
    }
};

TEST(UserInputTest, ClickPressesAReachableButton) {
    Window w;
    int pressed = 0;
    QObject::connect(w.button, &QPushButton::clicked, [&] { ++pressed; });
    EXPECT_TRUE(UserClick(w.button));
    EXPECT_EQ(pressed, 1);
}

TEST(UserInputTest, ClickRefusesWhatAUserCannotReach) {
    struct Case {
        const char* what;
        void (*spoil)(Window&);
        const char* reason;
    };
    const Case cases[] = {
        {"hidden", [](Window& w) { w.button->hide(); }, "hidden"},
        {"disabled", [](Window& w) { w.button->setEnabled(false); }, "disabled"},
        {"zero-sized", [](Window& w) { w.button->setGeometry(10, 10, 0, 0); }, "no size"},
        {"off its window", [](Window& w) { w.button->setGeometry(180, 10, 80, 30); }, "outside"},
        {"under a sibling",
         [](Window& w) {
             auto* cover = new QWidget(&w.window);
             cover->setObjectName("cover");
             cover->setGeometry(0, 0, 200, 120);
             cover->show();
         },
         "covered by cover"},
    };
    for (const Case& c : cases) {
        Window w;
        w.button->setObjectName("button");
        int pressed = 0;
        QObject::connect(w.button, &QPushButton::clicked, [&] { ++pressed; });
        c.spoil(w);
        const ::testing::AssertionResult result = UserClick(w.button);
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(std::string(result.message()).find(c.reason), std::string::npos) << c.what << ": " << result.message();
        EXPECT_EQ(pressed, 0) << c.what;
    }
}

TEST(UserInputTest, TypesOverAnEditsTextAndChoosesComboAndListItems) {
    QWidget window;
    window.resize(300, 300);
    auto* edit = new QLineEdit("old", &window);
    edit->setGeometry(10, 10, 120, 24);
    auto* combo = new QComboBox(&window);
    combo->addItems({"one", "two", "three"});
    combo->setGeometry(10, 50, 120, 24);
    auto* list = new QListWidget(&window);
    list->addItems({"a", "b", "c"});
    list->setGeometry(10, 90, 120, 120);
    window.show();

    EXPECT_TRUE(UserType(edit, "new"));
    EXPECT_EQ(edit->text(), "new");
    EXPECT_TRUE(UserChoose(combo, "three"));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(UserChoose(combo, 0));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(UserClickRow(list, 1));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_FALSE(UserClickRow(list, 7));
}

}  // namespace
