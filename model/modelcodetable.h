#pragma once
// The model code of each model type as the display-information file names it (key ModelType).
// One distinct designation per model type 1-34; the writer maps type to code, the reader back.

#include <string_view>

inline constexpr int kModelCodeCount = 34;

// Model code of model types 1-34 in order (index 0 is model type 1).
extern const char* const ModelCodeTable[kModelCodeCount];

// The code of a model type; null outside 1-34.
const char* GetModelCode(int modelType);

// The model type whose code equals the text, letter case ignored; 0 when none does.
int FindModelTypeByCode(std::string_view code);
