#include "app/ipv4address.h"

#include "app/utilities.h"
#include "platform/textfile.h"

#include <vector>

#include <arpa/inet.h>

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

bool ParseHostAddress(const std::string& text, uint32_t& host)
{
    Ipv4Address parsed;
    try {
        parsed.Parse(text);
    } catch (const std::exception&) {
        return false;
    }
    in_addr address{};
    if (inet_pton(AF_INET, parsed.ToText().c_str(), &address) != 1) {
        // A part beyond 255 names no address; taken as 255.255.255.255 it would turn a range into
        // a search of most of the address space.
        return false;
    }
    host = ntohl(address.s_addr);
    return true;
}
