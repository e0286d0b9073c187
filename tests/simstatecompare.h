#pragma once
// How a simulated display's state compares with what it held before a job: the values a job
// changed, and after a job that may leave each value as it was or as a whole run leaves it, the
// values that are neither.

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "sim/simdisplay.h"
#include "sim/simorvelsettings.h"
#include "sim/simsettinghandlers.h"
#include "sim/simstrictsettings.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// What the display holds differently after than before, as "store key: before -> after" lines:
// the values of its current input, picture mode and colour temperature, and those it keeps for the
// others. A store the simulated display makes when the read switches away from an input or mode
// holds what that input or mode showed: it is new bookkeeping, not a changed value.
// The display's state with the store of the input, picture mode and colour temperature it shows
// brought up to what it shows: the simulated display leaves a store as it was when it switched
// back to it, and refreshes it only when it switches away again.
inline SimDisplayState Shown(SimDisplayState s)
{
    if (IsFirstGenerationModel())
        return SimOrvelAnsweredState(s, ModelType.load());
    // A value never set is the one the display starts with.
    std::map<std::string, std::string> defaults = SimSettingDefaults();
    for (const auto& [key, value] : SimModelDefaults(ModelType.load()))
        defaults[key] = value;
    for (const auto& [key, value] : defaults)
        s.values.emplace(key, value);
    const auto value = [&](const char* key) {
        const auto found = s.values.find(key);
        return found == s.values.end() ? std::string() : found->second;
    };
    const std::string input = "input " + value("QMI");
    const std::string shown[] = {input, input + " mode " + value("QPC:MEN"), "temperature " + value("QPC:TMP")};
    for (auto& [store, values] : s.scopedValues) {
        if (std::find(std::begin(shown), std::end(shown), store) == std::end(shown))
            continue;
        for (auto& [key, held] : values) {
            if (const auto current = s.values.find(key); current != s.values.end())
                held = current->second;
        }
    }
    return s;
}

// What the display answers for a value it was never given: the colour-matching values of a colour
// or axis have their own, and so has the multi-screen mode (none switched on, which a question
// about it stores), the others none.
inline std::string Unset(const std::string& key)
{
    if (key == "QDC:MSC")
        return "0MSD";
    if (key.rfind("QWB:CMG", 0) == 0)
        return "204820482048";
    if (key.rfind("QWB:CML", 0) == 0 || key.rfind("QWB:CWL", 0) == 0)
        return "000000000000";
    return "<none>";
}

inline std::string Changed(const SimDisplayState& shownBefore, const SimDisplayState& shownAfter)
{
    const SimDisplayState before = Shown(shownBefore);
    const SimDisplayState after = Shown(shownAfter);
    std::string text;
    const auto compare = [&](const std::string& store, const std::map<std::string, std::string>& a,
                             const std::map<std::string, std::string>& b) {
        std::set<std::string> keys;
        for (const auto& entry : a)
            keys.insert(entry.first);
        for (const auto& entry : b)
            keys.insert(entry.first);
        for (const std::string& key : keys) {
            const auto was = a.find(key);
            const auto is = b.find(key);
            const std::string from = was == a.end() ? Unset(key) : was->second;
            const std::string to = is == b.end() ? Unset(key) : is->second;
            if (from != to)
                text += store + key + ": " + from + " -> " + to + "\n";
        }
    };
    compare("", before.values, after.values);
    static const std::map<std::string, std::string> kNone;
    for (const auto& [store, values] : before.scopedValues) {
        const auto now = after.scopedValues.find(store);
        compare(store + " / ", values, now == after.scopedValues.end() ? kNone : now->second);
    }
    if (before.inputSource != after.inputSource)
        text += "input source\n";
    return text;
}

// The lines of changed (what Changed gives) but those of a value the display had none of before:
// it fills its factory value as it is first asked, which is no change of what it shows.
inline std::string WithoutFirstFills(const std::string& changed)
{
    std::istringstream lines(changed);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(": <none> -> ") == std::string::npos)
            kept += line + "\n";
    }
    return kept;
}

// The lines of changed (what Changed gives) of no value the job is meant to change: a value is
// named by its key ("QWB:RGN"), in the store it is shown in and in every other.
inline std::string ChangedBesides(const std::string& changed, const std::vector<std::string>& meant)
{
    std::istringstream lines(changed);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        const bool isMeant = std::any_of(meant.begin(), meant.end(), [&](const std::string& key) {
            return line.rfind(key + ":", 0) == 0 || line.find(" / " + key + ":") != std::string::npos;
        });
        if (!isMeant)
            kept += line + "\n";
    }
    return kept;
}

// The white balance's values, in both command forms (drive and cutoff, gain and bias).
inline std::vector<std::string> WhiteBalanceKeys()
{
    return {"QWB:RDR", "QWB:GDR", "QWB:BDR", "QWB:RCT", "QWB:GCT", "QWB:BCT",
            "QWB:RGN", "QWB:GGN", "QWB:BGN", "QWB:RBS", "QWB:GBS", "QWB:BBS"};
}

// What the display holds that is neither what it held before nor what a whole load leaves, as
// "store key: before / whole load / now" lines.
inline std::string Neither(const SimDisplayState& before, const SimDisplayState& whole, const SimDisplayState& now)
{
    const SimDisplayState a = Shown(before);
    const SimDisplayState b = Shown(whole);
    const SimDisplayState c = Shown(now);
    std::string text;
    const auto compare = [&](const std::string& store, const std::map<std::string, std::string>* x,
                             const std::map<std::string, std::string>* y, const std::map<std::string, std::string>& z) {
        std::set<std::string> keys;
        for (const auto* map : {x, y, &z}) {
            if (map != nullptr) {
                for (const auto& entry : *map)
                    keys.insert(entry.first);
            }
        }
        const auto value = [](const std::map<std::string, std::string>* map, const std::string& key) {
            if (map == nullptr)
                return Unset(key);
            const auto found = map->find(key);
            return found == map->end() ? Unset(key) : found->second;
        };
        for (const std::string& key : keys) {
            const std::string was = value(x, key);
            const std::string file = value(y, key);
            const std::string is = value(&z, key);
            if (is != was && is != file)
                text += store + key + ": " + was + " / " + file + " / " + is + "\n";
        }
    };
    compare("", &a.values, &b.values, c.values);
    for (const auto& [store, values] : c.scopedValues) {
        const auto x = a.scopedValues.find(store);
        const auto y = b.scopedValues.find(store);
        compare(store + " / ", x == a.scopedValues.end() ? nullptr : &x->second,
                y == b.scopedValues.end() ? nullptr : &y->second, values);
    }
    if (c.inputSource != a.inputSource && c.inputSource != b.inputSource)
        text += "input source\n";
    return text;
}

// The lines of now ("name=value") that are in neither before nor whole.
inline std::string NeitherLine(const std::string& before, const std::string& whole, const std::string& now)
{
    const auto lines = [](const std::string& text) {
        std::set<std::string> set;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            set.insert(line);
        return set;
    };
    const std::set<std::string> was = lines(before);
    const std::set<std::string> file = lines(whole);
    std::string text;
    for (const std::string& line : lines(now)) {
        if (was.count(line) == 0 && file.count(line) == 0)
            text += line + "\n";
    }
    return text;
}

// base with every value of over put on it: after a whole run, the state a display held with the
// values the run made it keep beside them (which it answers from its defaults until then, no
// change of the display's).
inline SimDisplayState Overlaid(SimDisplayState base, const SimDisplayState& over)
{
    for (const auto& [key, value] : over.values)
        base.values[key] = value;
    for (const auto& [store, values] : over.scopedValues) {
        for (const auto& [key, value] : values)
            base.scopedValues[store][key] = value;
    }
    base.inputSource = over.inputSource;
    return base;
}
