/*
 * Keeps what set commands send in the state's string map, under the query command and usually a
 * three-letter sub-item, and answers the queries from that same map. A value nobody has sent is
 * copied in from the factory list when it is first read, so reading can change the state too. The
 * multi-input commands also keep a current mode word in step with each mode's own settings. The
 * last step wraps handlers already in the table, so the generic setting handlers must be installed
 * first.
 */
#include "sim/simothersettinghandlers.h"

#include <utility>

namespace {

constexpr size_t kSubItemLength = 3;

// What a fresh display answers for values nobody has set yet.
const std::map<std::string, std::string>& FactorySettings()
{
    // Keys must match exactly what the handlers build: the query command, a colon and the
    // sub-item.
    static const std::map<std::string, std::string> settings{
        {"QSU:DOR", "0"},   {"QSU:ECS", "1"},   {"QSU:AOF", "0"},   {"QSU:D1H", "0"},
        {"QSU:D2H", "0"},   {"QSU:D3H", "0"},   {"QSU:D1C", "0"},   {"QSU:D1L", "0"},
        {"QSU:D1V", "0"},   {"QSU:D2V", "0"},   {"QSU:DPM", "0"},   {"QSU:D1P", "0"},
        {"QSU:D1S", "0"},   {"QSU:ECO", "0"},   {"QSU:ESM", "0"},   {"QSU:LNG", "ENG"},
        {"QSU:VKO", "OFF"}, {"QSU:DYR", "AUT"}, {"QSU:PCM", "0"},   {"QPC:MEN", "STD"},
        {"QPC:TMP", "065"}, {"QDC:EXP", "00101000000001"},      {"QDC:FCT", "0"},
        {"QDC:RVS", "0"},   {"QDC:MSC", "0MSD"}, {"QDC:4IN", "0HM1HM2DV1PC1MAN"},
        {"QDC:PIP", "00HM1HM2MAN"},             {"QDC:PBP", "00HM1HM2MAN"},
        {"QIM:DAY", "MON"}, {"QIM:NOW", "01200"}, {"QIM:DAT", "202401011200"},
        {"QSP:POD", "00"},  {"QSP:OSD", "1"},   {"QSP:LDM", "0"},   {"QCI:NIM", "1"},
        {"QGE:HPO", "0000"}, {"QGE:VPO", "0000"}, {"QGE:HSZ", "0000"}, {"QGE:VSZ", "0000"},
        {"QGE:CLK", "00"},  {"QGE:DCL", "00"},  {"QGE:DBD", "0"},   {"QGE:OVS", "0"},
        {"QGE:ASU", "OK"},  {"QMI", "HM1"},     {"QAS", "FULL"},    {"QAM", "0"},
        {"QBI:MODE", "OFF"}, {"QBI:OFF", "NONNON0"}, {"QBI:QIC", "HM1DV10"}, {"QBI:NOR", "HM1DV10"},
        {"QBI:ON ", "HM1DV10"}, {"QBI:CHM", "1"},
    };
    return settings;
}

// Returns a reference into the state, adding the factory value first if the key is absent. A key
// without a factory value is added as an empty string, and from then on Known reports it.
const std::string& Stored(SimDisplayState& s, const std::string& key)
{
    auto found = s.values.find(key);
    if (found == s.values.end()) {
        const auto factory = FactorySettings().find(key);
        found = s.values.emplace(key, factory == FactorySettings().end() ? std::string() : factory->second).first;
    }
    return found->second;
}

bool Known(SimDisplayState& s, const std::string& key)
{
    return s.values.count(key) != 0 || FactorySettings().count(key) != 0;
}

SimTextResult Error(const char* word)
{
    SimTextResult result;
    result.error = word;
    return result;
}

SimTextResult Answer(std::string value)
{
    SimTextResult result;
    result.query = true;
    result.value = std::move(value);
    return result;
}

// A query answered with the sub-item and the value stored under "<query>:<sub-item>".
SimTextResult AnswerSubItem(SimDisplayState& s, const std::string& query, const std::string& subItem)
{
    const std::string key = query + ":" + subItem;
    // Checked before Stored, which would otherwise add an empty entry and make the next query of
    // this unknown sub-item succeed.
    if (!Known(s, key))
        return Error("ERR3");
    return Answer(subItem + Stored(s, key));
}

// The multi-screen mode word that a multi-input set command switches on or keeps.
void SetMultiScreen(SimDisplayState& s, const std::string& subItem, const std::string& value)
{
    if (subItem == "MSC") {
        // "0KEP" switches the current mode off and keeps its settings.
        const std::string mode = Stored(s, "QDC:MSC").substr(1);
        // Only the on/off digit is taken from the value, which must not be empty; the mode word
        // stays. After "PIP10HM1HM2MAN" has set QDC:MSC to "1PIP", "MSC0KEP" makes it "0PIP" and
        // turns QDC:PIP from "10HM1HM2MAN" into "00HM1HM2MAN".
        s.values["QDC:MSC"] = value.substr(0, 1) + mode;
        const std::string key = "QDC:" + mode;
        // The factory mode MSD has no settings entry of its own, so for it only QDC:MSC changes.
        if (Known(s, key)) {
            std::string settings = Stored(s, key);
            if (!settings.empty()) {
                settings[0] = value[0];
                s.values[key] = settings;
            }
        }
        return;
    }
    s.values["QDC:" + subItem] = value;
    // These three sub-items are modes and become the current one, even when their value starts
    // with 0; others such as RVS leave the mode word alone.
    if (subItem == "4IN" || subItem == "PIP" || subItem == "PBP")
        s.values["QDC:MSC"] = value.substr(0, 1) + subItem;
}

// "SBI:<mode>[details]" and "SBI:CHM<digit>".
SimTextResult SetBackupInput(SimDisplayState& s, const SimTextRequest& r)
{
    const std::string& p = r.parameter;
    if (p.rfind("CHM", 0) == 0) {
        s.values["QBI:CHM"] = p.substr(3);
        return {};
    }
    // A bare mode word switches the mode and leaves the details stored for it earlier, as each
    // mode has its own details entry.
    for (const char* word : {"OFF", "QIC", "NOR"}) {
        if (p.rfind(word, 0) == 0) {
            s.values["QBI:MODE"] = word;
            if (p.size() > 3)
                s.values[std::string("QBI:") + word] = p.substr(3);
            return {};
        }
    }
    if (p.rfind("ON", 0) == 0) {
        // The trailing space pads the word to three characters and matches the factory key, so
        // "SBI:ONHM1DV10" reads back as "ON HM1DV10".
        s.values["QBI:MODE"] = "ON ";
        if (p.size() > 2)
            s.values["QBI:ON "] = p.substr(2);
        return {};
    }
    return Error("ERR3");
}

SimTextResult QueryBackupInput(SimDisplayState& s, const SimTextRequest& r)
{
    if (r.parameter == "CHM")
        return AnswerSubItem(s, "QBI", "CHM");
    if (!r.parameter.empty())
        return Error("ERR3");
    const std::string mode = Stored(s, "QBI:MODE");
    return Answer(mode + Stored(s, "QBI:" + mode));
}

}  // namespace

// The entry may also exist because a query copied the factory "0MSD" in; switching that off leaves
// it unchanged.
void SwitchSimMultiScreenOff(SimDisplayState& s)
{
    // A display never switched to a multi-screen mode has none to switch off.
    if (s.values.count("QDC:MSC") != 0)
        SetMultiScreen(s, "MSC", "0KEP");
}

void AddSimOtherSettingHandlers(std::map<std::string, SimTextHandler>& table)
{
    // Set commands with a three-letter sub-item and the query that reads them back.
    const std::pair<const char*, const char*> pairs[] = {
        {"MDC", "QDC"}, {"TIM", "QIM"}, {"OSP", "QSP"}, {"SCI", "QCI"}, {"DGE", "QGE"},
    };
    for (const auto& [setCommand, queryCommand] : pairs) {
        const std::string query = queryCommand;
        table[setCommand] = [query](SimDisplayState& s, const SimTextRequest& r) {
            // At least one character must follow the sub-item, which also gives SetMultiScreen the
            // first character it reads.
            if (r.parameter.size() <= kSubItemLength)
                return Error("ERR3");
            const std::string subItem = r.parameter.substr(0, kSubItemLength);
            const std::string value = r.parameter.substr(kSubItemLength);
            if (query == "QGE" && subItem == "ASU") {
                s.values["QGE:ASU"] = "OK";
                return SimTextResult{};
            }
            if (query == "QDC")
                SetMultiScreen(s, subItem, value);
            else
                s.values[query + ":" + subItem] = value;
            return SimTextResult{};
        };
        table[query] = [query](SimDisplayState& s, const SimTextRequest& r) {
            return AnswerSubItem(s, query, r.parameter.substr(0, kSubItemLength));
        };
    }
    // Set commands without a sub-item.
    const std::pair<const char*, const char*> plainPairs[] = {{"IMS", "QMI"}, {"DAM", "QAS"}, {"AMT", "QAM"}};
    for (const auto& [setCommand, queryCommand] : plainPairs) {
        const std::string query = queryCommand;
        table[setCommand] = [query](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.empty())
                return Error("ERR3");
            s.values[query] = r.parameter;
            return SimTextResult{};
        };
        table[query] = [query](SimDisplayState& s, const SimTextRequest&) { return Answer(Stored(s, query)); };
    }
    table["SBI"] = SetBackupInput;
    table["QBI"] = QueryBackupInput;
    // Set-up and picture items that the generic setting handlers keep, with factory values.
    for (const char* queryCommand : {"QSU", "QPC"}) {
        const std::string query = queryCommand;
        // A copy of the handler installed so far, taken before its entry is replaced; if there was
        // none, the wrapper answers ERR1.
        SimTextHandler stored = table[query];
        table[query] = [query, stored](SimDisplayState& s, const SimTextRequest& r) {
            const std::string key = query + ":" + r.parameter.substr(0, kSubItemLength);
            // Stored is called for its side effect: it puts the factory value in the state before
            // the wrapped handler runs. A value already set is kept, and items without a factory
            // value go straight through.
            if (FactorySettings().count(key) != 0)
                Stored(s, key);
            return stored ? stored(s, r) : Error("ERR1");
        };
    }
}
