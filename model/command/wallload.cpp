#include "model/command/wallload.h"

#include "app/messagemanager.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "platform/clock.h"

#include <algorithm>
#include <map>
#include <optional>
#include <cstring>
#include <string>
#include <utility>

namespace {

// A request as the user may read it in a message: a text command that opens a bracket as the
// value it switched ("PictureMode=STD"), another as its characters after the display's address,
// a binary one as its bytes in hex.
std::string RequestText(const _CommandInfo& record)
{
    const size_t length = static_cast<size_t>(std::clamp(record.requestLength, 0, kCommandFrameCapacity));
    std::string text;
    if (length > 0 && record.request[0] == 0xA6) {
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < length; ++i) {
            text += i == 0 ? "" : " ";
            text += kHex[record.request[i] >> 4];
            text += kHex[record.request[i] & 0x0F];
        }
        return text;
    }
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = record.request[i];
        if (byte >= 0x20 && byte < 0x7F)
            text += static_cast<char>(byte);
    }
    // The text frame's display address comes first: two digits, or the ID prefix and two digits.
    const size_t command = text.find_first_not_of("0123456789");
    if (command != std::string::npos)
        text = text.substr(command);
    // The switches a load opens a bracket with, named as a save names what a read left switched.
    static const std::pair<const char*, const char*> kNames[] = {
        {"VPC:TMP", "ColorTemperature="}, {"VPC:MEN", "PictureMode="}, {"IMS:", "VideoInput="},
        {"SBI:", "InputChangeMode="},      {"OSP:OSD", "OSDONOFF="},    {"SSU:ECS", "EcoMode="}};
    if (text == "VWB:CAL1")
        return "WhiteBalanceCalibration=ON";
    for (const auto& [prefix, name] : kNames) {
        if (text.rfind(prefix, 0) == 0)
            return name + text.substr(std::strlen(prefix));
    }
    return text;
}

// A link that failed inside brackets leaves the display switched (eco mode off, the on-screen
// display off, another input), but those switches are no settings of the display's: the program
// holds what the brackets' closing requests would have put back, from the request that failed on.
// The next job then works from the display's own values, as a whole load would have left them (a
// load of the next list switches and puts back again, and ends with the display as the file says).
void HoldOwnValuesOfOpenBrackets(CDisplayDevice* target, CommandInfoList& list, size_t stoppedAt,
                                 const std::map<int, std::string>& opened)
{
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    for (size_t k = stoppedAt > 0 ? stoppedAt - 1 : 0; k < list.size(); ++k) {
        if (list[k].bracketRole == kBracketCloses && opened.count(list[k].bracketId) != 0)
            manager.ApplyCompletedCommand(target, list[k]);
    }
}

}  // namespace

size_t SendLoadList(CDisplayDevice* target, CommandInfoList& list, const std::function<void(double)>& progress)
{
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    // The brackets whose opening request reached the display, with the last such request: only
    // theirs are closed after a stop, and a display that does not take the closing is named with it.
    std::map<int, std::string> opened;
    size_t failed = 0;
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
        _CommandInfo& record = list[k];
        bool stopped = target->TransportGivenUp() != 0;
        uint64_t before = target->SentCount();
        // A request kept from the wire gives back no room for a reply: the closing one sent again
        // after it gets the room it had.
        const int replyRoom = record.replyLength;
        int sent = 0;
        if (!stopped) {
            sent = manager.SendCommand(&record, target, true);
            // A stop that came as this request was about to go out kept it from the wire: it is
            // judged as every request after the stop, so that a closing one still goes out.
            stopped = target->SentCount() == before && target->TransportGivenUp() != 0;
        }
        if (stopped) {
            // A link that failed takes nothing more; a cancelled one only what closes a bracket.
            if (!target->TransportCancelled()) {
                failed += n - k;
                HoldOwnValuesOfOpenBrackets(target, list, k, opened);
                break;
            }
            if (record.bracketRole != kBracketCloses || opened.count(record.bracketId) == 0) {
                ++failed;
                continue;
            }
            const CDisplayProperty::PutBack putBack(*target);
            record.replyLength = replyRoom;
            before = target->SentCount();
            sent = manager.SendCommand(&record, target, true);
        }
        if (record.bracketRole == kBracketOpens && target->SentCount() != before)
            opened[record.bracketId] = RequestText(record);
        if (sent < 0 || record.result < 0) {
            if (stopped)
                target->NoteLeftSwitched(opened[record.bracketId]);
            // A request the stop kept from the wire is no answer of the display's.
            if (sent != kCommandNotSent || target->TransportGivenUp() == 0)
                theMessageManager.LogCommandResult(target->GetSerialNumber(), record);
            ++failed;
        } else {
            manager.ApplyCompletedCommand(target, record);
        }
        progress(static_cast<double>(k + 1) / static_cast<double>(n));
        GetClock().Sleep(1);
    }
    return failed;
}

int SendLoadEntries(CDisplayDevice* target, const std::vector<CDisplayDevice*>& entries,
                    const std::set<const CDisplayDevice*>& incomplete, bool clearMenu,
                    const std::function<void(double)>& progress)
{
    if (target == nullptr || target->GetCommandControl() == nullptr || entries.empty())
        return -1;
    // The display's progress counts its entries, so that a file holding an entry many times shows
    // how far it is.
    const double entryShare = 100.0 / static_cast<double>(entries.size());
    size_t failed = 0;
    target->TakeLeftSwitched();
    for (size_t e = 0; e < entries.size(); ++e) {
        // A display given up (its link failed, or the user cancelled) gets no further entry.
        if (target->TransportGivenUp() != 0) {
            failed += entries.size() - e;
            break;
        }
        // An entry whose records cannot be built is skipped whole, and the load does not report it
        // as applied: the display keeps settings the file does not hold. So is an entry that did
        // not give its device all it held: a lost key or value leaves the display partly set, and
        // the lines around a lost section line may have landed in the wrong section.
        CommandInfoList list;
        if (incomplete.count(entries[e]) != 0 ||
            target->GetCommandControl()->AppendLayoutCommands(target, entries[e], list) < 0) {
            ++failed;
            progress(static_cast<double>(e + 1) * entryShare);
            continue;
        }
        failed += SendLoadList(target, list, [&](double share) {
            progress((static_cast<double>(e) + share) * entryShare);
        });
    }
    if (clearMenu && target->TransportGivenUp() == 0)
        theDisplayCommandControlPellar.ClearOnScreenDisplay(target);
    return failed > 0 ? -1 : 0;
}
