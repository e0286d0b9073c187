/*
 * Fills a command table with handlers that share one string map in the display state. A set
 * handler writes under the key of its paired query, and that query's handler reads the same key
 * back, so the two meet only through the map. Values are kept as text and not checked here; the
 * defaults give the map its first entries.
 */
#include "sim/simsettinghandlers.h"

#include <utility>

namespace {

// Set command -> query command of the settings the simulator keeps.
const std::pair<const char*, const char*> kSettingPairs[] = {
    {"VPC", "QPC"}, {"VWB", "QWB"}, {"SSG", "QSG"}, {"BTG", "QBT"}, {"SSU", "QSU"}, {"CTP", "QTP"},
};

const char* kPlainQueries[] = {"QID", "QSN", "QFR"};

constexpr size_t kSubItemLength = 3;

SimTextResult Error(const char* word)
{
    SimTextResult result;
    result.error = word;
    return result;
}

// Answers the sub-item and the value stored under "<query>:<sub-item>".
SimTextHandler StoredQuery(const std::string& query)
{
    return [query](SimDisplayState& s, const SimTextRequest& r) {
        // The whole parameter is the key's tail: with "QPC", "BLT" finds "QPC:BLT", while a
        // sub-item with no stored value gives ERR3.
        const auto found = s.values.find(query + ":" + r.parameter);
        if (found == s.values.end())
            return Error("ERR3");
        SimTextResult result;
        result.query = true;
        result.value = r.parameter + found->second;
        return result;
    };
}

}  // namespace

std::map<std::string, std::string> SimSettingDefaults()
{
    return {
        {"QPC:BLT", "050"}, {"QPC:PIC", "050"}, {"QPC:BLK", "050"}, {"QPC:COL", "050"}, {"QPC:SHP", "010"},
        {"QPC:TIN", "050"}, {"QPC:DCO", "00"},  {"QPC:PAJ", "0"},   {"QPC:SRC", "0"},   {"QPC:GRS", "0"},
        {"QPC:SHE", "1"},   {"QWB:GMM", "22"},  {"QWB:CMF", "0"},   {"QWB:CAL", "0"},   {"QSG:DBC", "0"},
        {"QBT:MOD", "0"},   {"QBT:BLT", "1"},   {"QSU:ALS", "0"},   {"QSU:LDN", ""},    {"QSU:ADN", "1"},
        {"QTP:CGP", "R0"},  {"QST:PT", "01234"}, {"QID", "001"},    {"QSN", "12345678"}, {"QFR", "067.50060.00"},
    };
}

void AddSimSettingHandlers(std::map<std::string, SimTextHandler>& table)
{
    for (const auto& [setCommand, queryCommand] : kSettingPairs) {
        const std::string query = queryCommand;
        table[setCommand] = [query](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.size() < kSubItemLength)
                return Error("ERR3");
            // "VPC:BLT050" has its parameter cut after three characters, which puts "050" under
            // "QPC:BLT". "BLT" alone is accepted and stores an empty value.
            s.values[query + ":" + r.parameter.substr(0, kSubItemLength)] = r.parameter.substr(kSubItemLength);
            return SimTextResult{};
        };
        table[query] = StoredQuery(query);
    }
    table["QST"] = StoredQuery("QST");
    for (const char* command : kPlainQueries) {
        const std::string name = command;
        table[name] = [name](SimDisplayState& s, const SimTextRequest&) {
            SimTextResult result;
            result.query = true;
            // A name with no entry gets one here and answers an empty value, not an error.
            result.value = s.values[name];
            return result;
        };
    }
}
