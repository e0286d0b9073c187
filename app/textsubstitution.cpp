/*
 * Expands a format text in one pass from left to right, copying ordinary characters and letting
 * each accepted conversion consume the next argument. The argument's own type decides how it is
 * written, not the conversion letter, so "%d" with a text inserts that text. Inserted text is not
 * scanned again.
 */
#include "app/textsubstitution.h"

#include <array>
#include <charconv>

void TextArgument::AppendTo(std::string& out) const
{
    if (const auto* text = std::get_if<std::string_view>(&m_value)) {
        out.append(*text);
        return;
    }
    // The longest int64_t takes 20 characters including its sign, so to_chars cannot run out of
    // room.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), std::get<int64_t>(m_value)).ptr;
    out.append(digits.data(), end);
}

namespace {

// The length of the conversion at format[i] ('%' included) that takes an argument, else 0.
size_t ConversionLength(std::string_view format, size_t i)
{
    const std::string_view rest = format.substr(i + 1);
    for (std::string_view conversion : {"ls", "s", "d", "i", "u", "S"}) {
        if (rest.starts_with(conversion)) {
            return conversion.size() + 1;
        }
    }
    return 0;
}

}  // namespace

std::string SubstituteText(std::string_view format, std::initializer_list<TextArgument> arguments)
{
    std::string out;
    out.reserve(format.size());
    const TextArgument* next = arguments.begin();
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const size_t length = ConversionLength(format, i);
        if (length == 0 || next == arguments.end()) {
            // Only the '%' is copied here; the characters after it follow as ordinary text, and a
            // '%' at the very end is kept too.
            out += format[i++];
            continue;
        }
        (next++)->AppendTo(out);
        i += length;
    }
    return out;
}
