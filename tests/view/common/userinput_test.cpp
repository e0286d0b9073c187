// The window tests' user hands refuse what a person could not reach, and reach what they could.
#include "tests/view/common/userinput.h"


#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace quilvane::test;

namespace {

// A 200 by 120 window with one reachable button, already on screen when the constructor returns,
// so a test only has to spoil what it wants refused.
struct Window {
    QWidget window;
    // The window owns the button and deletes it, so nothing here frees it. It must stay declared
    // after `window`, whose address its initialiser takes.
    QPushButton* button = new QPushButton("Press", &window);
    Window() {
        window.setGeometry(50, 50, 200, 120);
        button->setGeometry(10, 10, 80, 30);
        window.show();
    }
};

// The control for the refusals below: they prove something only while the same untouched button
// does take a click.
TEST(UserInputTest, ClickPressesAReachableButton) {
    Window w;
    int pressed = 0;
    QObject::connect(w.button, &QPushButton::clicked, [&] { ++pressed; });
    EXPECT_TRUE(UserClick(w.button));
    EXPECT_EQ(pressed, 1);
}

TEST(UserInputTest, ClickRefusesWhatAUserCannotReach) {
    // Each `spoil` is a lambda without captures, since it has to convert to a plain function
    // pointer, and gets the fresh window as its argument. `reason` is a fragment looked for in the
    // message, not the whole text.
    struct Case {
        const char* what;
        void (*spoil)(Window&);
        const char* reason;
    };
    // For "off its window" the button spans x 180 to 260 in a window 200 wide: its left 20 pixels
    // still show, but its centre at 220 does not.
    const Case cases[] = {
        {"hidden", [](Window& w) { w.button->hide(); }, "hidden"},
        {"disabled", [](Window& w) { w.button->setEnabled(false); }, "disabled"},
        {"zero-sized", [](Window& w) { w.button->setGeometry(10, 10, 0, 0); }, "no size"},
        {"off its window", [](Window& w) { w.button->setGeometry(180, 10, 80, 30); }, "outside"},
        {"under a sibling",
         [](Window& w) {
             // A child added to a window that is already visible stays hidden until it is shown
             // itself. As the later sibling it lies above the button, and at 200 by 120 it leaves
             // no part of it free.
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
        // A refusal must also deliver nothing: a click reported as refused that still pressed the
        // button would be caught here.
        EXPECT_EQ(pressed, 0) << c.what;
    }
}

// The tests' screen is a laptop's; a window that does not fit it, or one moved off it, is out of reach.
TEST(UserInputTest, WindowsMustLieInsideTheScreensAvailableArea) {
    // The rows below are worked out for this screen size and mean nothing on another, so the test
    // stops here if it differs.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 768));
    struct Case {
        const char* what;
        QRect geometry;
        std::optional<QRect> area;
        bool reachable;
    };
    // Bottom and right edges decide: 10 + 800 = 810 passes 768, and 1200 + 400 = 1600 passes 1366.
    // 500 + 250 = 750 fits the screen but not the 720 left above the panel, while 400 + 250 = 650
    // fits both.
    const Case cases[] = {
        {"inside", QRect(100, 100, 400, 300), std::nullopt, true},
        {"taller than the screen", QRect(100, 10, 400, 800), std::nullopt, false},
        {"moved off to the right", QRect(1200, 100, 400, 300), std::nullopt, false},
        {"below a desktop panel", QRect(0, 500, 400, 250), QRect(0, 0, 1366, 720), false},
        {"above a desktop panel", QRect(10, 400, 400, 250), QRect(0, 0, 1366, 720), true},
    };
    for (const Case& c : cases) {
        // Declared before the window so that the area is in place when the window is shown and
        // outlives it; it ends with the row.
        std::optional<ScopedScreenArea> area;
        if (c.area) area.emplace(*c.area);
        Window w;
        // The button stays at 10, 10 inside the window and would itself be on screen in every row,
        // so a refusal shows that the whole window has to fit.
        w.window.setGeometry(c.geometry);
        int pressed = 0;
        QObject::connect(w.button, &QPushButton::clicked, [&] { ++pressed; });
        const ::testing::AssertionResult result = UserClick(w.button);
        EXPECT_EQ(static_cast<bool>(result), c.reachable) << c.what << ": " << result.message();
        EXPECT_EQ(pressed, c.reachable ? 1 : 0) << c.what;
        if (!c.reachable) {
            EXPECT_NE(std::string(result.message()).find("does not fit the screen"), std::string::npos) << c.what;
        }
    }
}

// A modal dialog takes the input from the windows it blocks; the dialog itself and any window it
// owns stay in reach, and a window-modal dialog leaves other families of windows alone.
TEST(UserInputTest, AModalDialogBlocksTheWindowsBehindIt) {
    struct Case {
        const char* what;
        Qt::WindowModality modality;
        bool ownedByTheWindow;
        bool windowReachable;
    };
    const Case cases[] = {
        {"application-modal", Qt::ApplicationModal, false, false},
        {"application-modal of the window", Qt::ApplicationModal, true, false},
        {"window-modal of the window", Qt::WindowModal, true, false},
        {"window-modal of another window", Qt::WindowModal, false, true},
    };
    for (const Case& c : cases) {
        Window w;
        w.window.setObjectName("window");
        QWidget other;
        QDialog* dialog = new QDialog(c.ownedByTheWindow ? &w.window : &other);
        // The dialog has a parent in both cases. Under `w.window` the parent deletes it; under
        // `other` this pointer does, and being declared after `other` it goes first, which takes
        // the dialog off its parent's list before the parent is destroyed.
        std::unique_ptr<QDialog> ownDialog(c.ownedByTheWindow ? nullptr : dialog);
        dialog->setObjectName("dialog");
        dialog->setWindowModality(c.modality);
        auto* answer = new QPushButton("OK", dialog);
        answer->setGeometry(10, 10, 80, 30);
        dialog->setGeometry(300, 300, 200, 100);
        dialog->show();
        ASSERT_EQ(QApplication::activeModalWidget(), dialog) << c.what;
        auto* owned = new QDialog(dialog);  // e.g. a message box the dialog asks
        owned->setGeometry(600, 300, 100, 60);
        auto* ownedButton = new QPushButton("Yes", owned);
        ownedButton->setGeometry(5, 5, 60, 30);
        owned->show();

        const ::testing::AssertionResult result = UserClick(w.button);
        EXPECT_EQ(static_cast<bool>(result), c.windowReachable) << c.what << ": " << result.message();
        if (!c.windowReachable) {
            EXPECT_NE(std::string(result.message()).find("blocked by the modal dialog"), std::string::npos)
                << c.what << ": " << result.message();
        }
        EXPECT_TRUE(Reachable(answer)) << c.what;
        EXPECT_TRUE(Reachable(ownedButton)) << c.what;
        // The same button is tried again with only the dialog gone, which ties the refusal to the
        // open dialog and not to the window's place or state.
        dialog->hide();
        EXPECT_TRUE(Reachable(w.button)) << c.what << ": once the dialog is answered";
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

    // "new" and not "oldnew": typing replaces the text already there.
    EXPECT_TRUE(UserType(edit, "new"));
    EXPECT_EQ(edit->text(), "new");
    EXPECT_TRUE(UserChoose(combo, "three"));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(UserChoose(combo, 0));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(UserClickRow(list, 1));
    EXPECT_EQ(list->currentRow(), 1);
    // The list has rows 0 to 2, so there is no row 7 to click.
    EXPECT_FALSE(UserClickRow(list, 7));
}

}  // namespace
