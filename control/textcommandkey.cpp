/*
 * Reduces a request frame to the short key that identifies its command, and offers small lookups
 * on display IDs, sub-commands and queries. ExtractTextCommandKey drops the first byte and a
 * leading display-ID prefix, then cuts the rest at the first ":"; the sub-command table and, for
 * SBI, the "ON" test decide whether three, six or seven characters are kept. GetIdPrefixLength and
 * GetQueryCommandName work on their own and need no earlier call. The tables are constant, so the
 * model test for SBI is the one outside condition on a key.
 */
#include "control/textcommandkey.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "app/modelcatalog.h"
#include "control/textframe.h"

namespace {

// Sub-commands that make a command key seven characters long. Some occur twice; "ON " ends
// in a blank. D1P, D1S, D3H and D1C are the power-management items of newer inputs.
constexpr std::string_view kKnownSubCommands[] = {
    "MEN", "BLT", "PIC", "BLK", "SHP", "COL", "TIN", "TMP", "RDR", "GDR", "BDR", "RCT", "GCT",
    "BCT", "GMM", "AGC", "DCO", "PAJ", "SHE", "SRC", "GRS", "CMF", "CML", "CWL", "LNG", "ECS",
    "AOF", "VKO", "DOR", "LDN", "DAY", "NOW", "OFF", "QIC", "NOR", "ON ", "CHM", "POD", "RGN",
    "GGN", "BGN", "RBS", "GBS", "BBS", "OUT", "MEN", "BAS", "TRE", "BAL", "SUR", "HPO", "HSZ",
    "VPO", "VSZ", "CLK", "DCL", "DBD", "OVS", "PSZ", "ASU", "WOB", "NAO", "LNG", "AOF", "DPM",
    "DPD", "D1V", "D2V", "D1H", "ECO", "D2H", "D1L", "CMG", "CGP", "MDT", "MTL", "NET", "LCP",
    "LSP", "BTG", "VKM", "VKS", "ADD", "CRV", "EXP", "LRT", "ILA", "VKO", "DOR", "ADN", "ESM",
    "ALS", "PCM", "YCS", "COS", "SNC", "DCR", "XGA", "NRS", "MNR", "HRC", "CMP", "DYR", "DBC",
    "SCR", "MOD", "INT", "TIM", "AOF", "EXP", "RVS", "FCT", "MSC", "4IN", "PIP", "PBP", "PRG",
    "DAY", "NOW", "TSD", "TST", "ICM", "PRI", "SCI", "ARI", "STS", "DAT", "OSD", "IIN", "IVL",
    "MVL", "INL", "BTL", "RCM", "LDM", "OFT", "IPM", "POD", "CLK", "NAP", "SWB", "LPN", "UMP",
    "VKD", "NSW", "NSE", "STB", "EEP", "STS", "SID", "CAL", "GMS", "GMD", "PTN", "RST", "NIM",
    "D1P", "D1S", "D3H", "D1C",
};

struct QueryEntry {
    std::string_view set;
    std::string_view query;
};

// Searched from the front by the set name. SST and $ST share one query, so the table cannot be
// read backwards to a single set command.
constexpr std::array<QueryEntry, 21> kQueryCommands{{
    {"AVL", "QAV"}, {"AMT", "QAM"}, {"VMT", "QVM"}, {"DAM", "QAS"}, {"VPC", "QPC"},
    {"VWB", "QWB"}, {"AAC", "QAC"}, {"DGE", "QGE"}, {"SBI", "QBI"}, {"OSP", "QSP"},
    {"SSU", "QSU"}, {"SSG", "QSG"}, {"SSC", "QSC"}, {"TIM", "QIM"}, {"SIT", "QIT"},
    {"DZM", "QDZ"}, {"SST", "QST"}, {"$ST", "QST"}, {"VDO", ""},    {"CTP", "QTP"},
    {"BTG", "QBT"},
}};

constexpr size_t kCommandLength = 3;
constexpr size_t kSubCommandKeyLength = 7;  // "CMD:SUB"
constexpr size_t kOnKeyLength = 6;          // "SBI:ON"

// The count is clamped to the text and to the key buffer: a 19-character request leaves its first
// 12 characters. No terminator is written, so keyLength alone tells where the key ends.
void WriteKey(std::string_view text, size_t count, char* key, int* keyLength)
{
    count = std::min({count, text.size(), static_cast<size_t>(kCommandKeyCapacity)});
    std::memcpy(key, text.data(), count);
    *keyLength = static_cast<int>(count);
}

} // namespace

int IsKnownSubCommand(std::string_view text, bool* known)
{
    if (known == nullptr || text.size() < kCommandLength)
        return kCommandInvalidArgument;
    // Whatever follows the third character, such as a value or the ETX, does not affect the match.
    const std::string_view word = text.substr(0, kCommandLength);
    *known = std::find(std::begin(kKnownSubCommands), std::end(kKnownSubCommands), word) !=
             std::end(kKnownSubCommands);
    return kCommandSuccess;
}

int IsOnSubCommand(std::string_view text, bool* isOn)
{
    if (isOn == nullptr || text.size() < 2)
        return kCommandInvalidArgument;
    *isOn = text.starts_with("ON");
    return kCommandSuccess;
}

int ExtractTextCommandKey(const uint8_t* frame, int length, char* key, int* keyLength)
{
    if (frame == nullptr || key == nullptr || keyLength == nullptr || length < 5)
        return kCommandInvalidArgument;
    std::string_view text(reinterpret_cast<const char*>(frame + 1), static_cast<size_t>(length - 1));
    // Without a NUL, find gives npos and the whole text stays, so both padded and exact-length
    // frames work.
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return kCommandInvalidArgument;

    // The tag is searched in the whole text so that one further back is rejected instead of ending
    // up in the key.
    const size_t tag = text.find(kDisplayIdPrefixTag);
    if (tag != std::string_view::npos) {
        if (tag != 0 || text.size() < static_cast<size_t>(kDisplayIdPrefixLength))
            return kCommandTextMalformed;
        text.remove_prefix(kDisplayIdPrefixLength);
        if (text.empty())
            return kCommandInvalidArgument;
    }

    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // The last character is dropped as the ETX: "QPW" plus ETX is four characters and gives
        // "QPW". The text is not empty here, so size() - 1 cannot wrap around.
        WriteKey(text, text.size() - 1, key, keyLength);
        return kCommandSuccess;
    }
    if (colon != kCommandLength)
        return kCommandInvalidArgument;

    // The three-letter key is written before the sub-command is examined. It stays in place when
    // the sub-command is unknown, and also when a check below returns -700.
    WriteKey(text, kCommandLength, key, keyLength);
    const std::string_view command = text.substr(0, kCommandLength);
    const std::string_view rest = text.substr(kCommandLength + 1);
    bool known = false;
    // The result is kept rather than acted on at once, because the SBI branch accepts a shorter
    // rest than the other commands. The rest still includes the ETX.
    const int knownResult = IsKnownSubCommand(rest, &known);

    // A known sub-command wins over "ON". "ON" plus ETX is not the table's "ON " with a blank, so
    // it reaches the second test and gives the six-character key.
    if (command == "SBI" && ModelHasExtendedBackupInput()) {
        if (knownResult == kCommandSuccess && known) {
            WriteKey(text, kSubCommandKeyLength, key, keyLength);
            return kCommandSuccess;
        }
        bool isOn = false;
        if (IsOnSubCommand(rest, &isOn) != kCommandSuccess)
            return kCommandTextMalformed;
        if (isOn)
            WriteKey(text, kOnKeyLength, key, keyLength);
        return kCommandSuccess;
    }

    // "AMT:1" plus ETX leaves only two characters after the colon, so it returns -700 with "AMT"
    // already in key.
    if (knownResult != kCommandSuccess)
        return kCommandTextMalformed;
    if (known)
        WriteKey(text, kSubCommandKeyLength, key, keyLength);
    return kCommandSuccess;
}

int GetIdPrefixLength(const uint8_t* frame, int length, int* displayId)
{
    if (frame == nullptr || displayId == nullptr || length <= 0)
        return kCommandInvalidArgument;
    const std::string_view text(reinterpret_cast<const char*>(frame), static_cast<size_t>(length));
    // Unlike the key extraction, this searches from the first byte and does not stop at a NUL.
    const size_t start = text.find(kDisplayIdPrefixStart);
    if (start == std::string_view::npos) {
        *displayId = -1;
        return 0;
    }
    // substr may return fewer than three characters when the frame ends early, hence the size
    // check before the digits are read.
    const std::string_view digits = text.substr(start + kDisplayIdPrefixStart.size(), 3);
    if (digits.size() != 3)
        return kCommandTextMalformed;
    int id = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return kCommandTextMalformed;
        // "042" runs through 0, 4 and 42. displayId is written only after all three characters
        // have passed.
        id = id * 10 + (c - '0');
    }
    *displayId = id;
    return kDisplayIdPrefixLength;
}

int GetQueryCommandName(std::string_view setCommand, std::string* query)
{
    if (query == nullptr || setCommand.size() < kCommandLength)
        return kCommandInvalidArgument;
    const std::string_view command = setCommand.substr(0, kCommandLength);
    for (const QueryEntry& entry : kQueryCommands) {
        if (entry.set == command) {
            // Success does not mean there is a query to send: for VDO the string comes back empty.
            // On failure the caller's string keeps its old content.
            query->assign(entry.query);
            return kCommandSuccess;
        }
    }
    return kCommandTextMalformed;
}
