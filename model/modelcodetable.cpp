/*
 * Maps model types to model codes and back through one array in which the position is the type
 * less one: type 33 reads entry 32, "DV-5500", and finding that code at index 32 gives 33 again.
 */
#include "model/modelcodetable.h"

#include "platform/textfile.h"

// The order is the numbering: a code put in between would renumber the types after it.
const char* const ModelCodeTable[kModelCodeCount] = {
    "OV-1200",  "OV-1400",  "OV-1600",  "PL-W46",   "PL-W55",   "PL-W55S",  "PL-W65",   "PL-X46",
    "PL-X55",   "PL-U46",   "PL-U55",   "PL-S55",   "PL-M55",   "PL-E42",   "PL-E46",   "PL-E55",
    "PL-E65",   "PL-E70",   "PL-X65",   "PL-Q55",   "PL-N55",   "PL-N65",   "PL-B46",   "PL-B55",
    "PL-Q65",   "PL-B49",   "PL-B65",   "PL-V55",   "PL-C46",   "PL-C55",   "PL-C65",   "PL-E32",
    "DV-5500",  "DV-6500",
};

const char* GetModelCode(int modelType)
{
    if (modelType < 1 || modelType > kModelCodeCount)
        return nullptr;
    return ModelCodeTable[modelType - 1];
}

int FindModelTypeByCode(std::string_view code)
{
    for (int index = 0; index < kModelCodeCount; ++index) {
        if (EqualsIgnoreAsciiCase(code, ModelCodeTable[index]))
            return index + 1;
    }
    return 0;
}
