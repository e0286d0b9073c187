#pragma once
// Texts of the user interface by string-table key, as QString.

#include <QString>

#include <string>
#include <string_view>

// The text of key, empty when the table has none.
QString UiTextByKey(std::string_view key);
// The text of key, or the key itself when the table has none.
QString UiLabelByKey(std::string_view key);

QString ToQString(const std::string& text);
