#pragma once
// What a simulated display says it is: the model-name and version answers of the text command
// set, the platform and version labels of the binary set and the variant letter at the end of its
// ID answer, as a real display of each model type gives them.

#include <string>
#include <string_view>

struct SimIdentity {
    std::string modelName;      // text set: the model-name answer (size and series, e.g. "32PA")
    std::string version;        // text set: the version answer; the series follows its six-character head
    std::string platformLabel;  // binary set: label 1 (also the discovery probe's label)
    std::string versionLabel;   // binary set: label 0
    std::string variantLetter;  // the last character of the ID answer; empty: the ID's own last digit
};

// The name a display of modelType gives, as the program shows it ("OV-32PA", "OR-42X1"):
// the first model of its type. Empty outside 1-34.
std::string SimModelName(int modelType);

// The identity of a display of modelType reporting name: "OV-" and a model code for the text
// set, a platform label for the binary set; a name of another form is answered as it is (a
// display of some other maker's line). An empty name gives the type's own.
SimIdentity SimIdentityOf(int modelType, std::string_view name = {});
