#pragma once
// The four parts of a dotted IPv4 address in text order. No range is enforced: a part may hold
// any int that the text gave.

#include <cstdint>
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

// Host-order address of a dotted text by the strict parse, each part 0-255; false when the text
// names no address.
bool ParseHostAddress(const std::string& text, uint32_t& host);
