#pragma once
// The models the connection dialog offers and the model names a display of each model type
// reports. Second-generation names are the form the controllers report ("OV-" and a model code,
// see control/textcommands.cpp); first-generation names are platform labels. Stateless.

#include "app/modelnames.h"

#include <span>
#include <string_view>

inline constexpr int kSeriesCount = 9;
inline constexpr int kModelType32 = 32;

// The model types of series tab series in combo order; offer32 adds type 32 to series 3.
std::span<const int> SeriesModelTypes(int series, bool offer32);
// The combo item selected after the series was filled.
int SeriesDefaultItem(int series);
// String keys of the series tabs and of each model type's combo item.
const char* SeriesNameKey(int series);
const char* ModelNameKey(int modelType);

// The series tab and combo item that show modelType; the J variants 7, 24 and 27 show as 6, 23
// and 26. False when no series holds it (with offer32 clear, type 32 is held by none).
bool FindModelItem(int modelType, bool offer32, int& series, int& item);

inline constexpr size_t kModelNameBaseLength = 9;
inline constexpr size_t kMaxModelNameLength = 63;

// 1 when name (blanks trimmed at both ends) is a name of modelType: the whole name, exactly, for
// 1-32; a name beginning with a base name for 33 and 34. 0 for a null name, a name of 64 bytes or
// more and every other model type.
int IsAcceptedModelNameFor(int modelType, const char* name);

// Which connections a model type has.
bool ModelSupportsLan(int modelType);
bool ModelSupportsRs232c(int modelType);
