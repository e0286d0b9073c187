/*
 * Collects the gamma entries that accepted "VWB" commands bring and, when the load is closed,
 * files them as one table per gamma word and channel. Everything lives in the display state's
 * string map: one key marks an open load, others hold the digits gathered per channel and the
 * finished tables. Data and closing commands do nothing here unless a load is open.
 */
#include "sim/simpellargammatables.h"

#include <cstdlib>

namespace {

constexpr char kLoadWord[] = "gamma-load";
constexpr size_t kField = 4;

std::string LoadKey(int channel) { return "gamma-load " + std::to_string(channel); }

std::string TableKey(const std::string& gammaWord, int channel)
{
    return "gamma-table " + gammaWord + " " + std::to_string(channel);
}

bool Digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Entries are kept as the 4-digit decimal fields they travelled in, at their positions.
void KeepData(SimDisplayState& s, const std::string& fields)
{
    if (fields.size() < 8 || !Digits(fields))
        return;
    const size_t count = std::strtoul(fields.substr(0, 2).c_str(), nullptr, 10);
    const size_t start = std::strtoul(fields.substr(2, 4).c_str(), nullptr, 10);
    const int channel = std::atoi(fields.substr(6, 2).c_str());
    // Eight header digits, four per entry and one more field for the checksum: a count of 2 needs
    // 20 characters. A frame of another length is dropped whole.
    if (channel < 0 || channel > 2 || fields.size() != 8 + kField * (count + 1))
        return;
    std::string& load = s.values[LoadKey(channel)];
    // The buffer only grows, so frames can come in any order and gaps read as 0. Count 2 at start
    // 10 needs 48 digits and fills positions 40 to 47.
    if (load.size() < kField * (start + count))
        load.resize(kField * (start + count), '0');
    load.replace(kField * start, kField * count, fields, 8, kField * count);
}

void Keep(SimDisplayState& s, const std::string& parameter)
{
    if (parameter == "GMS1") {
        const auto gamma = s.values.find("QWB:GMM");
        // The gamma word is fixed when the load opens, so a later change of gamma does not
        // redirect it; without a word the entries are collected but not filed.
        s.values[kLoadWord] = gamma != s.values.end() ? gamma->second : std::string();
        for (int c = 0; c < 3; ++c)
            s.values.erase(LoadKey(c));
    } else if (parameter.rfind("GMD", 0) == 0 && s.values.count(kLoadWord)) {
        KeepData(s, parameter.substr(3));
    } else if (parameter == "GMS0" && s.values.count(kLoadWord)) {
        const std::string word = s.values[kLoadWord];
        for (int c = 0; c < 3; ++c) {
            const auto load = s.values.find(LoadKey(c));
            // A channel that received nothing keeps the table it had.
            if (load != s.values.end() && !word.empty())
                s.values[TableKey(word, c)] = load->second;
            s.values.erase(LoadKey(c));
        }
        s.values.erase(kLoadWord);
    }
}

}  // namespace

void AddSimGammaTableStore(std::map<std::string, SimTextHandler>& table)
{
    // Taken before the entry is replaced, so this must run after the inner handler is installed.
    // That handler goes first, and a command it refuses is not kept.
    const SimTextHandler inner = table["VWB"];
    table["VWB"] = [inner](SimDisplayState& s, const SimTextRequest& r) {
        SimTextResult result = inner ? inner(s, r) : SimTextResult{};
        if (result.error.empty())
            Keep(s, r.parameter);
        return result;
    };
}

std::vector<uint16_t> SimGammaTableEntries(const SimDisplayState& state, const std::string& gammaWord, int channel)
{
    std::vector<uint16_t> entries;
    const auto found = state.values.find(TableKey(gammaWord, channel));
    if (found == state.values.end())
        return entries;
    for (size_t k = 0; k + kField <= found->second.size(); k += kField)
        entries.push_back(static_cast<uint16_t>(std::atoi(found->second.substr(k, kField).c_str())));
    return entries;
}
