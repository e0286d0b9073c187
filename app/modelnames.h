#pragma once
// The model names a display of each model type reports: second-generation names in the form the
// controllers report ("OV-" and a model code, see control/textcommands.cpp), first-generation
// names as platform labels, and for 33 and 34 the nine-character base names. The connection
// dialog matches displays against them; an offline virtual display takes the first one as its
// own name. Stateless.

#include <span>
#include <string_view>

// The names of modelType (7, 24, 27 share those of 6, 23, 26); empty outside 1-34.
std::span<const std::string_view> ListedModelNames(int modelType);
