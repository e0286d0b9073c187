/*
 * Supplies the default message box of the connection dialogs, which forwards its arguments to
 * ShowMessageBoxByKey.
 */
#include "view/connection/connectdialogmessagebox.h"

#include "view/common/messageboxbykey.h"

ConnectMessageBox DefaultConnectMessageBox()
{
    return [](QWidget* owner, std::string_view captionKey, std::string_view textKey, unsigned style) {
        return ShowMessageBoxByKey(owner, captionKey, textKey, style);
    };
}
