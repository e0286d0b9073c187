#include "sim/simidentity.h"

#include "sim/simframes.h"

#include <algorithm>

#include <array>

namespace {

// Index = model type. The J variants 7, 24 and 27 report the names of 6, 23 and 26 and tell
// themselves apart by their variant letter.
constexpr std::array<std::string_view, 35> kFirstModel = {
    "",          "OR-42X1", "OR-47X1", "OR-55X1", "OV-32PA",   "OV-43PA",   "OV-55PA",
    "OV-55PA",   "OV-86PA",   "OV-49PB",   "OV-65PB",   "OV-75PB",   "OV-86PB",   "OV-43PC",
    "OV-55PC",   "OV-65PC",   "OV-75PC",   "OV-86PC",   "OV-32PE",   "OV-43PE",   "OV-86PE",
    "OV-65PH",   "OV-32PS",   "OV-55PS",   "OV-55PS",   "OV-75PS",   "OV-65PU",   "OV-65PU",
    "OV-86PU",   "OV-46PV",   "OV-49PV",   "OV-55PV",   "OV-65PV",   "DR-55VA08", "DR-55WA08",
};

constexpr std::string_view kCodePrefix = "OV-";
constexpr std::string_view kVersionHead = "V1.00 ";  // the version itself; the series follows

bool IsJVariant(int modelType)
{
    return modelType == 7 || modelType == 24 || modelType == 27;
}

}  // namespace

std::string SimModelName(int modelType)
{
    return modelType >= 1 && modelType < static_cast<int>(kFirstModel.size()) ? std::string(kFirstModel[modelType])
                                                                               : std::string();
}

SimIdentity SimIdentityOf(int modelType, std::string_view name)
{
    const std::string own = SimModelName(modelType);
    if (name.empty()) {
        name = own;
    }
    SimIdentity identity;
    identity.versionLabel = "1.000";
    identity.platformLabel = std::string(name);
    if (!SimUsesBinaryFrames(modelType)) {
        // The controller answers the model code in two parts: the size in the model-name answer,
        // the series after the version's head.
        std::string_view code = name;
        if (code.substr(0, kCodePrefix.size()) == kCodePrefix) {
            code.remove_prefix(kCodePrefix.size());
        }
        identity.modelName = std::string(code);
        identity.version = std::string(kVersionHead) + std::string(code.substr(std::min<size_t>(2, code.size())));
    } else {
        identity.modelName = std::string(name);
        identity.version = std::string(kVersionHead);
    }
    if (IsJVariant(modelType)) {
        identity.variantLetter.push_back('J');
    }
    return identity;
}
