/*
 * Decides by model type which text commands, sub-items and picture-mode words a simulated display
 * has. SimModelHasCommand turns a query into its set command, so one rule covers both directions,
 * and then looks up the command with its sub-item. The tables are constant, so the functions keep
 * no state between calls.
 */
#include "sim/simmodelfeatures.h"

#include <initializer_list>
#include <map>
#include <utility>

namespace {

using Ranges = std::initializer_list<std::pair<int, int>>;

// Both ends of a range belong to it; a single type is written as a pair such as {4, 4}.
bool In(int modelType, Ranges ranges)
{
    for (const auto& [first, last] : ranges) {
        if (modelType >= first && modelType <= last)
            return true;
    }
    return false;
}

// The set command that a query reads back.
std::string SetWord(const std::string& command)
{
    static const std::map<std::string, std::string> queries{
        {"QPC", "VPC"}, {"QWB", "VWB"}, {"QSU", "SSU"}, {"QDC", "MDC"}, {"QIM", "TIM"}, {"QSP", "OSP"},
        {"QCI", "SCI"}, {"QGE", "DGE"}, {"QBT", "BTG"}, {"QTP", "CTP"}, {"QSG", "SSG"},
    };
    const auto found = queries.find(command);
    // A command that is not a listed query, such as a set command or QLS, comes back unchanged.
    return found != queries.end() ? found->second : command;
}

}  // namespace

int SimWhiteBalanceForm(int modelType) { return modelType == 4 ? 1 : 4; }

// Every type outside the two ranges gives 1, also numbers that are no text model; the type is not
// checked here.
int SimModelGroup(int modelType) { return In(modelType, {{5, 13}, {19, 31}}) ? 4 : 1; }

bool SimHasPictureModeWord(int modelType, const std::string& word)
{
    // These types know three words only, so the list below is never reached for them: "VIV" is
    // false for type 4 and true for type 5.
    if (In(modelType, {{4, 4}, {14, 18}, {32, 32}}))
        return word == "STD" || word == "DYN" || word == "CNM";
    for (const char* mode : {"VIV", "NAT", "STD", "SUV", "GRH", "DCM"}) {
        if (word == mode)
            return true;
    }
    return false;
}

// For example, "QWB" with "RGN" becomes "VWB:RGN", which is rule 12: false for type 4 with its
// drive form, true for type 5.
bool SimModelHasCommand(int modelType, const std::string& command, const std::string& subItem)
{
    const std::string set = SetWord(command);
    const std::string key = set + ":" + subItem;
    const bool frameControl = In(modelType, {{10, 11}, {20, 20}, {23, 27}, {29, 31}});
    const bool slotModel = modelType == 20 || modelType == 25;
    const bool driveForm = SimWhiteBalanceForm(modelType) == 1;
    // The number names a case of the switch below, not a model type; keys with the same number
    // share one condition. A new number needs its own case, or default accepts it everywhere.
    static const std::map<std::string, int> kItems{
        {"TIM:DAT", 1}, {"SSU:ECO", 2}, {"SSU:ESM", 3}, {"MDC:RVS", 4}, {"MDC:FCT", 4}, {"SSU:DOR", 5},
        {"SSU:ALS", 6}, {"OSP:LDM", 7}, {"SSG:DBC", 8}, {"VWB:CML", 9}, {"VWB:CMF", 9}, {"CTP:CMG", 9},
        {"CTP:CGP", 9}, {"VWB:CWL", 10}, {"VWB:RDR", 11}, {"VWB:GDR", 11}, {"VWB:BDR", 11}, {"VWB:RCT", 11},
        {"VWB:GCT", 11}, {"VWB:BCT", 11}, {"VWB:RGN", 12}, {"VWB:GGN", 12}, {"VWB:BGN", 12}, {"VWB:RBS", 12},
        {"VWB:GBS", 12}, {"VWB:BBS", 12}, {"SSU:PCM", 13}, {"SSU:D2H", 14}, {"SSU:D3H", 15}, {"SSU:D1C", 15},
        {"SSU:D1S", 15}, {"SSU:D1L", 16}, {"SSU:D1V", 17}, {"SSU:D2V", 18}, {"SSU:D1P", 19}, {"SCI:NIM", 20},
    };
    // BTG and QLS depend on the model type alone, so they are settled before the sub-item is
    // looked up.
    if (set == "BTG")
        return In(modelType, {{9, 9}, {24, 24}, {27, 28}});
    if (set == "QLS")
        return In(modelType, {{23, 24}, {26, 27}, {29, 31}});
    // An unlisted pair counts as present, so a restriction takes effect only once its key is in
    // the table.
    const auto item = kItems.find(key);
    if (item == kItems.end())
        return true;
    // Rule 1 looks at the command as it was given, not at its set form: type 13 accepts "QIM" with
    // "DAT" but not "TIM".
    switch (item->second) {
    // Model type 13 keeps its clock to itself: it tells the date but takes none.
    case 1: return modelType != 13 || command != "TIM";
    case 2: return In(modelType, {{4, 28}, {32, 32}});
    case 3: return In(modelType, {{8, 9}, {19, 27}, {29, 31}});
    // The frame delay and reverse scan are read together wherever the frame delay exists.
    case 4: return frameControl;
    case 5: return modelType != 15;
    case 6: return In(modelType, {{23, 27}});
    case 7: return In(modelType, {{4, 4}, {10, 11}, {15, 16}, {29, 31}});
    case 8: return In(modelType, {{5, 9}, {12, 13}, {19, 28}});
    case 9: return SimModelGroup(modelType) == 4;
    case 10: return In(modelType, {{20, 27}});
    case 11: return driveForm;
    case 12: return !driveForm;
    case 13: return modelType == 19 || slotModel;
    case 14: return In(modelType, {{5, 28}, {32, 32}});
    case 15: return slotModel;
    case 16: return In(modelType, {{5, 5}, {7, 9}, {21, 24}, {26, 31}});
    case 17: return !slotModel;
    case 18: return In(modelType, {{4, 4}, {29, 31}});
    case 19: return In(modelType, {{21, 24}, {26, 27}});
    case 20: return In(modelType, {{8, 9}, {15, 17}, {19, 27}});
    default: return true;
    }
}
