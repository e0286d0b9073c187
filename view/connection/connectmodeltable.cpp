#include "view/connection/connectmodeltable.h"

#include "app/stringtable.h"

#include <array>
#include <cstring>
#include <string>

namespace {

struct Series {
    const char* key;
    std::span<const int> types;
    int defaultItem;
};

constexpr int kSeries0[] = {3, 2, 1, 4, 10, 11, 33, 34};
constexpr int kSeries1[] = {5, 6, 12};
constexpr int kSeries2[] = {13};
constexpr int kSeries3[] = {14, 17, 15, 16, 18, kModelType32};
constexpr int kSeries4[] = {28, 8, 9};
constexpr int kSeries5[] = {29, 30, 31};
constexpr int kSeries6[] = {19, 20};
constexpr int kSeries7[] = {21, 22, 23, 25};
constexpr int kSeries8[] = {26};

const Series kSeries[kSeriesCount] = {
    {StringKey("ConnectionSetting.Series.0"), kSeries0, 3},
    {StringKey("ConnectionSetting.Series.1"), kSeries1, 0},
    {StringKey("ConnectionSetting.Series.2"), kSeries2, 0},
    {StringKey("ConnectionSetting.Series.3"), kSeries3, 0},
    {StringKey("ConnectionSetting.Series.4"), kSeries4, 0},
    {StringKey("ConnectionSetting.Series.5"), kSeries5, 0},
    {StringKey("ConnectionSetting.Series.6"), kSeries6, 0},
    {StringKey("ConnectionSetting.Series.7"), kSeries7, 0},
    {StringKey("ConnectionSetting.Series.8"), kSeries8, 0},
};

// Index = model type; 7, 24 and 27 have no item of their own.
constexpr const char* kModelKeys[] = {
    nullptr,
    StringKey("ConnectionSetting.Model.1"),
    StringKey("ConnectionSetting.Model.2"),
    StringKey("ConnectionSetting.Model.3"),
    StringKey("ConnectionSetting.Model.4"),
    StringKey("ConnectionSetting.Model.5"),
    StringKey("ConnectionSetting.Model.6"),
    nullptr,
    StringKey("ConnectionSetting.Model.8"),
    StringKey("ConnectionSetting.Model.9"),
    StringKey("ConnectionSetting.Model.10"),
    StringKey("ConnectionSetting.Model.11"),
    StringKey("ConnectionSetting.Model.12"),
    StringKey("ConnectionSetting.Model.13"),
    StringKey("ConnectionSetting.Model.14"),
    StringKey("ConnectionSetting.Model.15"),
    StringKey("ConnectionSetting.Model.16"),
    StringKey("ConnectionSetting.Model.17"),
    StringKey("ConnectionSetting.Model.18"),
    StringKey("ConnectionSetting.Model.19"),
    StringKey("ConnectionSetting.Model.20"),
    StringKey("ConnectionSetting.Model.21"),
    StringKey("ConnectionSetting.Model.22"),
    StringKey("ConnectionSetting.Model.23"),
    nullptr,
    StringKey("ConnectionSetting.Model.25"),
    StringKey("ConnectionSetting.Model.26"),
    nullptr,
    StringKey("ConnectionSetting.Model.28"),
    StringKey("ConnectionSetting.Model.29"),
    StringKey("ConnectionSetting.Model.30"),
    StringKey("ConnectionSetting.Model.31"),
    StringKey("ConnectionSetting.Model.32"),
    StringKey("ConnectionSetting.Model.33"),
    StringKey("ConnectionSetting.Model.34"),
};
static_assert(std::size(kModelKeys) == 35);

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

const std::span<const std::string_view> kNames[] = {
    {},       kNames1,  kNames2,  kNames3,  kNames4,  kNames5,  kNames6,  kNames6,  kNames8,
    kNames9,  kNames10, kNames11, kNames12, kNames13, kNames14, kNames15, kNames16, kNames17,
    kNames18, kNames19, kNames20, kNames21, kNames22, kNames23, kNames23, kNames25, kNames26,
    kNames26, kNames28, kNames29, kNames30, kNames31, kNames32, kNames33, kNames34,
};
static_assert(std::size(kNames) == 35);

int ItemModelType(int modelType)
{
    switch (modelType) {
    case 7:
        return 6;
    case 24:
        return 23;
    case 27:
        return 26;
    default:
        return modelType;
    }
}

}  // namespace

std::span<const int> SeriesModelTypes(int series, bool offer32)
{
    if (series < 0 || series >= kSeriesCount) {
        return {};
    }
    const std::span<const int> types = kSeries[series].types;
    return types.back() == kModelType32 && !offer32 ? types.first(types.size() - 1) : types;
}

int SeriesDefaultItem(int series)
{
    return series >= 0 && series < kSeriesCount ? kSeries[series].defaultItem : 0;
}

const char* SeriesNameKey(int series)
{
    return series >= 0 && series < kSeriesCount ? kSeries[series].key : "";
}

const char* ModelNameKey(int modelType)
{
    const char* key = modelType >= 0 && modelType < static_cast<int>(std::size(kModelKeys)) ? kModelKeys[modelType]
                                                                                            : nullptr;
    return key ? key : "";
}

bool FindModelItem(int modelType, bool offer32, int& series, int& item)
{
    const int shown = ItemModelType(modelType);
    for (int s = 0; s < kSeriesCount; ++s) {
        const std::span<const int> types = SeriesModelTypes(s, offer32);
        for (size_t i = 0; i < types.size(); ++i) {
            if (types[i] == shown) {
                series = s;
                item = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}

std::span<const std::string_view> ListedModelNames(int modelType)
{
    return modelType >= 1 && modelType < static_cast<int>(std::size(kNames)) ? kNames[modelType]
                                                                              : std::span<const std::string_view>();
}

int IsAcceptedModelNameFor(int modelType, const char* name)
{
    if (name == nullptr) {
        return 0;
    }
    // Names longer than any listed one by far are refused rather than cut to fit.
    const size_t length = strnlen(name, kMaxModelNameLength + 1);
    if (length > kMaxModelNameLength) {
        return 0;
    }
    std::string_view trimmed(name, length);
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.remove_suffix(1);
    }
    while (!trimmed.empty() && trimmed.front() == ' ') {
        trimmed.remove_prefix(1);
    }
    const bool prefixOnly = modelType == 33 || modelType == 34;
    if (!prefixOnly && (modelType < 1 || modelType > kModelType32)) {
        return 0;
    }
    for (std::string_view listed : ListedModelNames(modelType)) {
        if (prefixOnly ? trimmed.substr(0, kModelNameBaseLength) == listed.substr(0, kModelNameBaseLength) &&
                             trimmed.size() >= kModelNameBaseLength
                       : trimmed == listed) {
            return 1;
        }
    }
    return 0;
}

bool ModelSupportsLan(int modelType)
{
    return !(modelType >= 1 && modelType <= 3) && modelType != 33 && modelType != 34;
}

bool ModelSupportsRs232c(int modelType)
{
    return modelType != 18 && modelType != 20 && !(modelType >= 23 && modelType <= 27);
}
