/*
 * Translates between family numbers and the code ranges of inputs and picture modes. The input
 * lookups share one table, searched from either side: by family for base and count, by code for
 * the family.
 */
#include "app/displaycodes.h"

#include <array>

namespace {

struct InputFamilyList {
    int family;
    int base;
    int count;
};

// The ranges must not overlap, because the search by code returns the first match.
constexpr std::array<InputFamilyList, 13> kInputFamilyLists{{
    {1, 100, 9},
    {2, 200, 6},
    {3, 300, 7},
    {4, 400, 8},
    {6, 500, 8},
    {7, 600, 8},
    {11, 700, 8},
    {12, 800, 7},
    {13, 900, 9},
    {14, 920, 10},
    {15, 940, 7},
    {16, 960, 9},
    {17, 980, 10},
}};

const InputFamilyList* FindFamily(int inputFamily)
{
    for (const InputFamilyList& list : kInputFamilyLists) {
        if (list.family == inputFamily) {
            return &list;
        }
    }
    return nullptr;
}

}  // namespace

int GetInputFamilyBase(int inputFamily)
{
    const InputFamilyList* list = FindFamily(inputFamily);
    return list != nullptr ? list->base : kUnknownCode;
}

int GetInputFamilyInputCount(int inputFamily)
{
    const InputFamilyList* list = FindFamily(inputFamily);
    return list != nullptr ? list->count : 0;
}

int GetInputFamilyOfCode(int inputCode)
{
    for (const InputFamilyList& list : kInputFamilyLists) {
        // The upper end is exclusive: family 2 covers 200 to 205, and 206 belongs to no family.
        if (inputCode >= list.base && inputCode < list.base + list.count) {
            return list.family;
        }
    }
    return kUnknownCode;
}

int GetPictureModeFamilyBase(int pictureModeFamily)
{
    switch (pictureModeFamily) {
    case 1:
        return PictureModeF1Standard;
    case 2:
        return PictureModeF2Standard;
    case 4:
        return PictureModeF4Signage1;
    // Family 3 has no codes and ends here as well.
    default:
        return kUnknownCode;
    }
}
