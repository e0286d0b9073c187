#pragma once
// Fills the arguments of a text from the language file (or any other text not written into the
// program) as data: "%s" and "%d" take the next argument, "%%" gives one '%', and every other
// '%' sequence stays as it stands. The text is never handed to printf, so "%n" or a missing
// argument cannot read or write memory; a conversion without an argument is left in the text.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

class TextArgument {
public:
    TextArgument(int value) : m_value(static_cast<int64_t>(value)) {}
    TextArgument(long value) : m_value(static_cast<int64_t>(value)) {}
    TextArgument(long long value) : m_value(static_cast<int64_t>(value)) {}
    TextArgument(unsigned value) : m_value(static_cast<int64_t>(value)) {}
    TextArgument(std::string_view text) : m_value(text) {}
    TextArgument(const std::string& text) : m_value(std::string_view(text)) {}
    TextArgument(const char* text) : m_value(std::string_view(text ? text : "")) {}

    // A number as decimal digits; a text unchanged.
    void AppendTo(std::string& out) const;

private:
    std::variant<int64_t, std::string_view> m_value;
};

// "%s" and "%d" (also written "%i", "%u", "%ls" or "%S") take the arguments in order.
std::string SubstituteText(std::string_view format, std::initializer_list<TextArgument> arguments);
