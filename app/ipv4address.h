#pragma once
// The four parts of a dotted IPv4 address in text order. No range is enforced: a part may hold
// any int that the text gave.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Ipv4Address {
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;

    // Lenient: the first four parts at full stops, each by C decimal conversion (an empty part
    // gives 0); missing parts stay 0, further parts are ignored. A text over 15 characters gives
    // all zeros.
    void FromText(std::string_view text);
    // Strict: exactly four non-empty parts after skipping empty ones between full stops, each by
    // ParseIntStrict; anything else throws ParseError ("error"). Parts stored before the failure
    // stay stored. A text over 15 characters throws.
    void Parse(std::string_view text);
    // "%d.%d.%d.%d".
    std::string ToText() const;

    bool operator==(const Ipv4Address&) const = default;
};

// An address a user typed: exactly four parts between full stops, each one to three decimal
// digits (a leading zero is still decimal: 010 is 10) from 0 to 255. Anything else names no
// address: an empty part, a leading or trailing full stop, a sign, a blank, a hex part.
std::optional<Ipv4Address> ParseUserAddress(std::string_view text);

// The address of a display a user typed: ParseUserAddress, and outside 0.0.0.0/8, where no
// display has its address ("this network"; an edit that drops the letters of "0x0a.0.0.1" shows
// "00.0.0.1"). Masks and gateways are not display addresses: they take ParseUserAddress.
std::optional<Ipv4Address> ParseDisplayAddress(std::string_view text);

// Host-order address of a display's address text by ParseDisplayAddress; false when the text
// names no display's address.
bool ParseHostAddress(const std::string& text, uint32_t& host);
