/*
 * Turns dotted text into four integer parts and back, with differing strictness. ParseHostAddress
 * calls ParseDisplayAddress, which calls ParseUserAddress, so a rule changed in the last reaches
 * all three. FromText and Parse write into the object itself, while the free functions report a
 * refusal through an empty optional or false.
 */
#include "app/ipv4address.h"

#include "app/utilities.h"
#include "platform/textfile.h"

#include <vector>

namespace {

constexpr size_t kMaxAddressText = 15;

}  // namespace

void Ipv4Address::FromText(std::string_view text)
{
    a = b = c = d = 0;
    if (text.size() > kMaxAddressText) {
        return;
    }
    int* parts[] = {&a, &b, &c, &d};
    size_t start = 0;
    for (int* part : parts) {
        const size_t stop = text.find('.', start);
        *part = ParseDecimalPrefix(text.substr(start, stop == std::string_view::npos ? stop : stop - start));
        if (stop == std::string_view::npos) {
            break;
        }
        // After a trailing full stop this equals the text's size, where substr still gives an
        // empty view instead of throwing.
        start = stop + 1;
    }
}

void Ipv4Address::Parse(std::string_view text)
{
    if (text.size() > kMaxAddressText) {
        throw ParseError();
    }
    const std::vector<std::string_view> pieces = SplitSkippingEmpty(text, '.');
    int* parts[] = {&a, &b, &c, &d};
    for (size_t i = 0; i < pieces.size() && i < 4; ++i) {
        *parts[i] = ParseIntStrict(pieces[i]);
    }
    if (pieces.size() != 4) {
        throw ParseError();
    }
}

std::string Ipv4Address::ToText() const
{
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

std::optional<Ipv4Address> ParseUserAddress(std::string_view text)
{
    int parts[4] = {};
    size_t part = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c == '.') {
            // The digit test refuses ".1" and "1..2"; the count refuses a fourth full stop before
            // parts[4] could be written.
            if (digits == 0 || ++part == 4) {
                return std::nullopt;
            }
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            // With at most three digits the value stays within 999; "010" runs 0, 1, 10.
            parts[part] = parts[part] * 10 + (c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // Index 3 means three full stops were seen; the digit test catches "1.2.3.".
    if (part != 3 || digits == 0) {
        return std::nullopt;
    }
    for (const int value : parts) {
        if (value > 255) {
            // Taken as 255.255.255.255 it would turn a range into a search of most of the
            // address space.
            return std::nullopt;
        }
    }
    return Ipv4Address{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<Ipv4Address> ParseDisplayAddress(std::string_view text)
{
    std::optional<Ipv4Address> parsed = ParseUserAddress(text);
    if (parsed && parsed->a == 0) {
        return std::nullopt;
    }
    return parsed;
}

bool ParseHostAddress(const std::string& text, uint32_t& host)
{
    const std::optional<Ipv4Address> parsed = ParseDisplayAddress(text);
    if (!parsed) {
        return false;
    }
    host = (uint32_t(parsed->a) << 24) | (uint32_t(parsed->b) << 16) | (uint32_t(parsed->c) << 8) | uint32_t(parsed->d);
    return true;
}
