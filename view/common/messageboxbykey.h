#pragma once
// The system-style message box with caption and text taken from the string table by key; a key
// without text is shown as it stands, so callers may pass a ready text.

#include "view/common/dialogids.h"

#include <atomic>
#include <string_view>

class QWidget;

// The language id given with every message box: 0x1033 (not 1033), set again at start-up.
extern std::atomic<int> MessageLanguageId;

// Returns the pressed button's id (IDOK, IDYES, ...); style is an MB_ combination.
int ShowMessageBoxByKey(QWidget* owner, std::string_view captionKey, std::string_view textKey, unsigned style);
// With the caption "Word.ApplicationName" over the active window.
int ShowAppMessageBox(std::string_view textKey, unsigned style);
