/*
 * Looks up the names of a model type by using the type number as an index into one table of spans.
 * Each span refers to a constant array declared above the table, so nothing is built at run time
 * and a returned span stays valid for the whole run. The table reserves index 0 for an empty span,
 * which lets types from 1 upward be used without subtracting. A number outside the table gives an
 * empty span, so callers can loop over the result without a check of their own.
 */
#include "app/modelnames.h"

#include <iterator>

namespace {

using namespace std::string_view_literals;

// First generation: platform labels (33 and 34: the nine-character base names).
constexpr std::string_view kNames1[] = {"OR-42X1"sv};
constexpr std::string_view kNames2[] = {"OR-47X1"sv};
constexpr std::string_view kNames3[] = {"OR-55X1"sv};
constexpr std::string_view kNames33[] = {"DR-55VA08"sv, "DR-46VA08"sv};
constexpr std::string_view kNames34[] = {"DR-55WA08"sv};
// Second generation: the names the controllers report.
constexpr std::string_view kNames4[] = {"OV-32PA"sv};
constexpr std::string_view kNames5[] = {"OV-43PA"sv, "OV-46PA"sv, "OV-49PA"sv};
constexpr std::string_view kNames6[] = {"OV-55PA"sv, "OV-65PA"sv, "OV-75PA"sv};
constexpr std::string_view kNames8[] = {"OV-86PA"sv, "OV-32PB"sv, "OV-43PB"sv, "OV-46PB"sv};
constexpr std::string_view kNames9[] = {"OV-49PB"sv, "OV-55PB"sv};
constexpr std::string_view kNames10[] = {"OV-65PB"sv};
constexpr std::string_view kNames11[] = {"OV-75PB"sv};
constexpr std::string_view kNames12[] = {"OV-86PB"sv, "OV-32PC"sv};
constexpr std::string_view kNames13[] = {"OV-43PC"sv, "OV-46PC"sv, "OV-49PC"sv};
constexpr std::string_view kNames14[] = {"OV-55PC"sv};
constexpr std::string_view kNames15[] = {"OV-65PC"sv};
constexpr std::string_view kNames16[] = {"OV-75PC"sv};
constexpr std::string_view kNames17[] = {"OV-86PC"sv};
constexpr std::string_view kNames18[] = {"OV-32PE"sv};
constexpr std::string_view kNames19[] = {"OV-43PE"sv, "OV-46PE"sv, "OV-49PE"sv, "OV-55PE"sv, "OV-65PE"sv, "OV-75PE"sv};
constexpr std::string_view kNames20[] = {"OV-86PE"sv, "OV-32PH"sv, "OV-43PH"sv, "OV-46PH"sv, "OV-49PH"sv, "OV-55PH"sv};
constexpr std::string_view kNames21[] = {"OV-65PH"sv, "OV-75PH"sv, "OV-86PH"sv};
constexpr std::string_view kNames22[] = {"OV-32PS"sv, "OV-43PS"sv, "OV-46PS"sv, "OV-49PS"sv};
constexpr std::string_view kNames23[] = {"OV-55PS"sv, "OV-65PS"sv};
constexpr std::string_view kNames25[] = {"OV-75PS"sv, "OV-86PS"sv, "OV-32PU"sv, "OV-43PU"sv,
                                         "OV-46PU"sv, "OV-49PU"sv, "OV-55PU"sv};
constexpr std::string_view kNames26[] = {"OV-65PU"sv, "OV-75PU"sv};
constexpr std::string_view kNames28[] = {"OV-86PU"sv, "OV-32PV"sv, "OV-43PV"sv};
constexpr std::string_view kNames29[] = {"OV-46PV"sv};
constexpr std::string_view kNames30[] = {"OV-49PV"sv};
constexpr std::string_view kNames31[] = {"OV-55PV"sv};
constexpr std::string_view kNames32[] = {"OV-65PV"sv, "OV-75PV"sv, "OV-86PV"sv, "OV-32PX"sv};

// The position of an entry is its model type, so an entry may not be moved, dropped or inserted
// without shifting the types after it. Index 7 repeats kNames6, so ListedModelNames(7) starts with
// "OV-55PA" just as type 6 does.
const std::span<const std::string_view> kNames[] = {
    {},       kNames1,  kNames2,  kNames3,  kNames4,  kNames5,  kNames6,  kNames6,  kNames8,
    kNames9,  kNames10, kNames11, kNames12, kNames13, kNames14, kNames15, kNames16, kNames17,
    kNames18, kNames19, kNames20, kNames21, kNames22, kNames23, kNames23, kNames25, kNames26,
    kNames26, kNames28, kNames29, kNames30, kNames31, kNames32, kNames33, kNames34,
};
// Catches a row left out or added by mistake, but not two rows that changed places.
static_assert(std::size(kNames) == 35);

}  // namespace

std::span<const std::string_view> ListedModelNames(int modelType)
{
    // The lower bound is tested first, so 0 and negative numbers never reach the index; 34 is the
    // last valid type and 35 gives the empty span.
    return modelType >= 1 && modelType < static_cast<int>(std::size(kNames)) ? kNames[modelType]
                                                                              : std::span<const std::string_view>();
}
