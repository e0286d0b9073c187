/*
 * Maps model types to series tabs, combo items, string keys, accepted names and connection kinds.
 * The tables are constant and the functions keep no state, so calls need no order.
 * SeriesModelTypes defines the item order, and FindModelItem searches through it, so an item
 * number is valid for the offer32 value it was found with.
 */
#include "view/connection/connectmodeltable.h"

#include "app/stringtable.h"

#include <array>
#include <cstring>
#include <string>

namespace {

// One series tab: its string key, its model types in combo order, and the position in types (not a
// model type) that is selected first.
struct Series {
    const char* key;
    std::span<const int> types;
    int defaultItem;
};

// Item 3, the default of this series, is type 4.
constexpr int kSeries0[] = {3, 2, 1, 4, 10, 11, 33, 34};
constexpr int kSeries1[] = {5, 6, 12};
constexpr int kSeries2[] = {13};
// Type 32 must stay last: SeriesModelTypes hides it by dropping the final element, and the other
// items keep their positions either way.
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
// The array is indexed by model type, so it needs entries 0 to 34; a missing or extra line would
// shift the keys after it.
static_assert(std::size(kModelKeys) == 35);

// Folds the types without a combo item onto the item that stands for them; other values pass
// unchanged.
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
    // A button group without a checked button reports -1, which ends here as an empty list.
    if (series < 0 || series >= kSeriesCount) {
        return {};
    }
    const std::span<const int> types = kSeries[series].types;
    // With offer32 clear, series 3 yields its first five types: 14, 17, 15, 16 and 18. No series
    // may be empty, because back() needs an element.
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
    // Types without an item, and values outside the table, give an empty key rather than null.
    return key ? key : "";
}

bool FindModelItem(int modelType, bool offer32, int& series, int& item)
{
    // Type 24 is looked up as 23 and gives series 7, item 2. When nothing matches, series and item
    // keep the caller's values.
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

// Trims a copy of the view, not the caller's buffer, and compares it case-sensitively with the
// names listed for modelType.
int IsAcceptedModelNameFor(int modelType, const char* name)
{
    if (name == nullptr) {
        return 0;
    }
    // Names longer than any listed one by far are refused rather than cut to fit.
    const size_t length = strnlen(name, kMaxModelNameLength + 1);
    // The limit applies before trimming, so blanks count: 60 letters followed by four blanks are
    // refused. The scan stops after 64 bytes, even without a terminator.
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
    // Types 33 and 34 lie above the 1 to 32 range and are let through by prefixOnly.
    if (!prefixOnly && (modelType < 1 || modelType > kModelType32)) {
        return 0;
    }
    for (std::string_view listed : ListedModelNames(modelType)) {
        // For 33 and 34 the first nine characters decide and whatever follows is ignored; the size
        // test refuses a shorter name even if it equals a short listed one.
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
    // Types 1 to 3, 33 and 34 lack LAN. None of them is excluded in ModelSupportsRs232c, so a type
    // without LAN can count on RS-232C; the connection dialog relies on that.
    return !(modelType >= 1 && modelType <= 3) && modelType != 33 && modelType != 34;
}

bool ModelSupportsRs232c(int modelType)
{
    return modelType != 18 && modelType != 20 && !(modelType >= 23 && modelType <= 27);
}
