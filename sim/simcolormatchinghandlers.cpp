/*
 * Adds text-command handlers to a table that the general handlers have already filled.
 * WrapSelectedValues captures the existing set and query handlers and puts lambdas in their place,
 * which keep selected values in the display state and pass everything else on. Values are shared
 * between commands only through the string keys of that state, so a set command and its query must
 * build the same key.
 */
#include "sim/simcolormatchinghandlers.h"


namespace {

constexpr size_t kSubItemLength = 3;

// Length of the colour letter or axis code that selects the stored values of a sub-item.
size_t SelectorLength(const std::string& subItem)
{
    if (subItem == "CML" || subItem == "CMG")
        return 1;
    return subItem == "CWL" ? 2 : 0;
}

// Keeps "<sub-item><selector>" values apart per colour or axis; other sub-items go on to the
// handler that was there before.
void WrapSelectedValues(std::map<std::string, SimTextHandler>& table, const std::string& setCommand,
                        const std::string& query)
{
    // Copied before the entry is overwritten, or the lambda would have nothing to pass on to. An
    // absent command yields an empty function, which is why the lambda tests it.
    const SimTextHandler set = table[setCommand];
    table[setCommand] = [set, query](SimDisplayState& s, const SimTextRequest& r) {
        const std::string subItem = r.parameter.substr(0, kSubItemLength);
        const size_t selector = SelectorLength(subItem);
        if (selector == 0)
            return set ? set(s, r) : SimTextResult{false, "", "ERR1"};
        // "CML" takes 3 + 1 + 12 = 16 characters in all, "CWL" 3 + 2 + 12 = 17.
        if (r.parameter.size() != kSubItemLength + selector + 12)
            return SimTextResult{false, "", "ERR3"};
        // The key starts with the query's name, so VWB and CTP values stay apart: for VWB,
        // "CMGR204820482048" is stored under "QWB:CMGR".
        s.values[query + ":" + r.parameter.substr(0, kSubItemLength + selector)] =
            r.parameter.substr(kSubItemLength + selector);
        return SimTextResult{};
    };
    const SimTextHandler get = table[query];
    table[query] = [get, query](SimDisplayState& s, const SimTextRequest& r) {
        const size_t selector = SelectorLength(r.parameter.substr(0, kSubItemLength));
        if (selector == 0)
            return get ? get(s, r) : SimTextResult{false, "", "ERR1"};
        if (r.parameter.size() != kSubItemLength + selector)
            return SimTextResult{false, "", "ERR3"};
        const auto found = s.values.find(query + ":" + r.parameter);
        // A selector that was never set answers twelve characters too, so the reply has the same
        // length either way.
        const std::string fallback = r.parameter.substr(0, kSubItemLength) == "CMG" ? "204820482048" : "000000000000";
        return SimTextResult{true, r.parameter + (found != s.values.end() ? found->second : fallback), ""};
    };
}

// A command whose parameter is only kept; the last one is answered by query when given.
void KeepParameter(std::map<std::string, SimTextHandler>& table, const std::string& command)
{
    table[command] = [command](SimDisplayState& s, const SimTextRequest& r) {
        s.values[command] = r.parameter;
        return SimTextResult{};
    };
}

}  // namespace

void AddSimColorMatchingHandlers(std::map<std::string, SimTextHandler>& table)
{
    WrapSelectedValues(table, "VWB", "QWB");
    WrapSelectedValues(table, "CTP", "QTP");
    // Any handler these commands had before is replaced, not wrapped.
    for (const char* command : {"$SP", "$SM", "ZRM", "SUS", "SMS", "AAC", "DDS"})
        KeepParameter(table, command);
    table["QAC"] = [](SimDisplayState& s, const SimTextRequest& r) {
        const auto found = s.values.find("AAC");
        // Drops the three-character sub-item from the kept AAC parameter and answers the rest.
        const std::string word = found != s.values.end() ? found->second.substr(kSubItemLength) : "SPO";
        return SimTextResult{true, r.parameter + word, ""};
    };
    table["QLS"] = [](SimDisplayState& s, const SimTextRequest& r) {
        const auto found = s.values.find("QLS:LLS");
        return SimTextResult{true, r.parameter + (found != s.values.end() ? found->second : "0"), ""};
    };
}
