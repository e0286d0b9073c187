#include "view/common/messageboxbykey.h"

#include "app/stringtable.h"
#include "view/common/uitext.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <utility>
#include <vector>

std::atomic<int> MessageLanguageId{0x1033};

namespace {

struct ButtonSpec {
    const char* key;
    int id;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> ButtonsOf(unsigned style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{StringKey("Word.OK"), IDOK, QMessageBox::AcceptRole}, {StringKey("Word.Cancel"), IDCANCEL, QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{StringKey("Word.Abort"), IDABORT, QMessageBox::RejectRole},
                {StringKey("Word.Retry"), IDRETRY, QMessageBox::AcceptRole},
                {StringKey("Word.Ignore"), IDIGNORE, QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{StringKey("Word.Yes"), IDYES, QMessageBox::YesRole},
                {StringKey("Word.No"), IDNO, QMessageBox::NoRole},
                {StringKey("Word.Cancel"), IDCANCEL, QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{StringKey("Word.Yes"), IDYES, QMessageBox::YesRole}, {StringKey("Word.No"), IDNO, QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{StringKey("Word.Retry"), IDRETRY, QMessageBox::AcceptRole}, {StringKey("Word.Cancel"), IDCANCEL, QMessageBox::RejectRole}};
    default:
        return {{StringKey("Word.OK"), IDOK, QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon IconOf(unsigned style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A window manager elides a caption its title bar has no room for: a box of one short word
// ("Finished.") came up titled "...". The box is kept as wide as a title bar needs for its caption
// whole: the caption in a bold title font half as large again as the box's, beside the window's
// icon and its three buttons (half an inch each).
void KeepRoomForCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont title = box.font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.5);
    const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 4 * box.logicalDpiX() / 2;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

int ShowMessageBoxByKey(QWidget* owner, std::string_view captionKey, std::string_view textKey, unsigned style)
{
    const QString caption = UiLabelByKey(captionKey);
    const QString text = UiLabelByKey(textKey);
    QMessageBox box(IconOf(style), caption, text, QMessageBox::NoButton, owner);
    const std::vector<ButtonSpec> specs = ButtonsOf(style);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    const size_t defaultIndex = (style & MB_DEFMASK) / MB_DEFBUTTON2;
    for (size_t i = 0; i < specs.size(); ++i) {
        QPushButton* button = box.addButton(UiLabelByKey(specs[i].key), specs[i].role);
        buttons.emplace_back(button, specs[i].id);
        if (i == defaultIndex) {
            box.setDefaultButton(button);
        }
    }
    KeepRoomForCaption(box);
    box.exec();
    for (const auto& [button, id] : buttons) {
        if (box.clickedButton() == button) {
            return id;
        }
    }
    // Closed without a button: the answer a Cancel or the only OK gives.
    for (const ButtonSpec& spec : specs) {
        if (spec.id == IDCANCEL) {
            return IDCANCEL;
        }
    }
    return specs.size() == 1 ? IDOK : specs.back().id;
}

int ShowAppMessageBox(std::string_view textKey, unsigned style)
{
    return ShowMessageBoxByKey(QApplication::activeWindow(), "Word.ApplicationName", textKey, style);
}
