#pragma once
// The three-letter input codes of the second-generation displays, one list per input family.
// A second-generation InputCode is the family's base plus the code's place in its list.

#include <span>
#include <string>
#include <string_view>

// The codes of an input family in order; empty for a family without a list (0, 5, 8-10).
std::span<const std::string_view> GetInputCodeList(int inputFamily);

// The three-letter code of an InputCode of the current model's input family; empty text
// for a family without a list or a code outside the family's range.
std::string GetInputCodeText(int inputCode);

// The InputCode (family base + place) of the first exact match in the current family's
// list; -1 when the family has no list or the code is not in it.
int GetInputCodeNumber(std::string_view code);

// The place of the code in the current family's list; -1 as above.
int GetInputCodeIndex(std::string_view code);
