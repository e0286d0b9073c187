#pragma once
// File names cross the library boundary as UTF-16; the file system takes UTF-8.

#include <optional>
#include <string>

// Nothing for text that is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
