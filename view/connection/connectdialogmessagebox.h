#pragma once
// How the connection dialogs show a message box: ShowMessageBoxByKey unless a test scripts the
// answers.

#include <functional>
#include <string_view>

class QWidget;

using ConnectMessageBox =
    std::function<int(QWidget* owner, std::string_view captionKey, std::string_view textKey, unsigned style)>;

// ShowMessageBoxByKey.
ConnectMessageBox DefaultConnectMessageBox();
