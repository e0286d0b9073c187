/*
 * Translates between three-letter input codes and numeric InputCodes for the current model. The
 * public lookups ask GetInputFamily for the family, find its list in a constant table and then add
 * or subtract the base from GetInputFamilyBase. The order of each list therefore carries meaning:
 * a code's place is part of its number. Nothing here is modified at run time, and unknown families
 * or codes end in an empty result or -1.
 */
#include "control/inputcodetable.h"

#include <array>

#include "app/displaycodes.h"
#include "app/modelcatalog.h"

namespace {

// The span views one of the static arrays below and owns nothing, so it stays valid for the whole
// program, also after being handed to callers.
struct InputFamilyCodes {
    int family;
    std::span<const std::string_view> codes;
};

// Places count from zero and differ between families: DV1 is at place 3 here but at place 2 in
// kFamily2. Inserting or reordering an entry renumbers the codes after it.
constexpr std::string_view kFamily1[] = {"HM1", "DP1", "VK1", "DV1", "DV2",
                                         "PC1", "YP1", "VD1", "UD1"};
constexpr std::string_view kFamily2[] = {"HM1", "HM2", "DV1", "PC1", "VD1", "UD1"};
constexpr std::string_view kFamily3[] = {"HM1", "HM2", "DV1", "PC1", "YP1", "VD1", "UD1"};
constexpr std::string_view kFamily4[] = {"HM1", "HM2", "VK1", "DV1", "PC1", "YP1", "VD1", "UD1"};
constexpr std::string_view kFamily6[] = {"HM1", "HM2", "SD1", "DV1", "PC1", "YP1", "VD1", "UD1"};
constexpr std::string_view kFamily7[] = {"QN1", "HM1", "HM2", "DV1", "PC1", "YP1", "VD1", "UD1"};
constexpr std::string_view kFamily11[] = {"HM1", "HM2", "VK1", "DV1",
                                          "PC1", "VD1", "UD1", "MV1"};
constexpr std::string_view kFamily12[] = {"HM1", "HM2", "DV1", "PC1", "VD1", "UD1", "MV1"};
constexpr std::string_view kFamily13[] = {"HM1", "HM2", "DP1", "VK1", "DV1",
                                          "SL1", "PC1", "UD1", "MV1"};
constexpr std::string_view kFamily14[] = {"HM1", "HM2", "DP1", "VK1", "DV1",
                                          "SL1", "PC1", "NW1", "UD1", "MV1"};
constexpr std::string_view kFamily15[] = {"HM1", "DP1", "VK1", "DV1", "DV2", "PC1", "UD1"};
constexpr std::string_view kFamily16[] = {"HM1", "HM2", "DP1", "VK1", "DV1",
                                          "SL1", "NW1", "UD1", "MV1"};
constexpr std::string_view kFamily17[] = {"HM1", "HM2", "HM3", "UC1", "SL1",
                                          "PC1", "NW1", "UD1", "MV1", "WB1"};

constexpr std::array<InputFamilyCodes, 13> kInputCodeTable{{
    {1, kFamily1},
    {2, kFamily2},
    {3, kFamily3},
    {4, kFamily4},
    {6, kFamily6},
    {7, kFamily7},
    {11, kFamily11},
    {12, kFamily12},
    {13, kFamily13},
    {14, kFamily14},
    {15, kFamily15},
    {16, kFamily16},
    {17, kFamily17},
}};

// The family numbers have gaps, so the table is searched by number rather than indexed.
const InputFamilyCodes* FindFamily(int inputFamily)
{
    for (const InputFamilyCodes& entry : kInputCodeTable) {
        if (entry.family == inputFamily)
            return &entry;
    }
    return nullptr;
}

} // namespace

std::span<const std::string_view> GetInputCodeList(int inputFamily)
{
    const InputFamilyCodes* entry = FindFamily(inputFamily);
    return entry != nullptr ? entry->codes : std::span<const std::string_view>{};
}

std::string GetInputCodeText(int inputCode)
{
    const int family = GetInputFamily();
    const std::span<const std::string_view> codes = GetInputCodeList(family);
    const int place = inputCode - GetInputFamilyBase(family);
    // The signed test must come before the cast below, since a code under the base gives a
    // negative place that would turn into a huge index. With nine codes, places 0 to 8 pass.
    if (codes.empty() || place < 0 || place >= static_cast<int>(codes.size()))
        return {};
    return std::string(codes[static_cast<size_t>(place)]);
}

namespace {

// The comparison is exact and case-sensitive, so "hm1" does not match "HM1". An empty list skips
// the loop and also gives -1.
int FindCode(int family, std::string_view code)
{
    const std::span<const std::string_view> codes = GetInputCodeList(family);
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == code)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

int GetInputCodeIndex(std::string_view code)
{
    return FindCode(GetInputFamily(), code);
}

int GetInputCodeNumber(std::string_view code)
{
    const int family = GetInputFamily();
    const int index = FindCode(family, code);
    // A miss has to be caught before the base is added, otherwise it would come out as base - 1,
    // which looks like a real number.
    return index < 0 ? -1 : GetInputFamilyBase(family) + index;
}
