/*
 * Turns string-table texts into QString, reading the bytes as UTF-8; UiLabelByKey falls back to
 * the key, so a control still shows something.
 */
#include "view/common/uitext.h"

#include "app/stringtable.h"

QString UiTextByKey(std::string_view key)
{
    return ToQString(TextByKey(key));
}

QString UiLabelByKey(std::string_view key)
{
    const QString text = UiTextByKey(key);
    return text.isEmpty() ? QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) : text;
}

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
