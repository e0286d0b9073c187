/*
 * Lets tests drive a display device without a link and read back what was logged. A test queues
 * answers with Reply or Fail, runs device code whose requests end in SendCommand, then checks what
 * was sent. Answers are used up in queue order, one per request, so they must be queued before the
 * call that needs them. CapturedLog hooks the global message manager for its lifetime; its
 * destructor clears the hooks whoever set them, so two must not overlap.
 */
#pragma once
// A second-generation device whose transport is a script: every request is recorded and
// answered with the next scripted reply; the command-result log is captured line by line.

#include <deque>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "control/textframe.h"
#include "model/command/commandlogdescriber.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "platform/messagesink.h"

#include <gtest/gtest.h>

struct ScriptedReply {
    // Negative means failure: the caller gets this code and a reply length of 0, and the text is
    // ignored.
    int result = 0;
    std::string text;  // framed as STX text ETX
};

class ScriptedPellarDevice : public CPellarDisplayDevice {
public:
    explicit ScriptedPellarDevice(int modelType = 5, int serialNumber = 7)
        : CPellarDisplayDevice(modelType, serialNumber)
    {
        SetSerialNumber(serialNumber);
    }

    int SendCommand(const uint8_t* request, int length, uint8_t* reply, int* replyLength) override
    {
        // Recorded before the script is consulted, so a request that times out or fails still
        // counts in sent.
        sent.emplace_back(request, request + length);
        if (replies.empty()) {
            *replyLength = 0;
            return kCommandTimeout;
        }
        const ScriptedReply answer = replies.front();
        replies.pop_front();
        if (answer.result < 0) {
            *replyLength = 0;
            return answer.result;
        }
        // "OK" goes out as the four bytes 02 4F 4B 03 with *replyLength 4; the caller's buffer
        // must hold the text plus two bytes.
        const std::string framed = "\x02" + answer.text + "\x03";
        std::copy(framed.begin(), framed.end(), reply);
        *replyLength = static_cast<int>(framed.size());
        return answer.result;
    }

    void Reply(const std::string& text, int result = 0) { replies.push_back({result, text}); }
    void Fail(int result) { replies.push_back({result, {}}); }
    // An index past the last request throws std::out_of_range instead of reading beyond the list.
    std::string SentText(size_t index) const
    {
        return std::string(sent.at(index).begin(), sent.at(index).end());
    }
    // Makes an input and a picture mode of the current model current.
    void SelectFirstInputAndMode()
    {
        SelectInput(GetInputFamilyBase(GetInputFamily()));
        SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
    }

    std::vector<std::vector<uint8_t>> sent;
    std::deque<ScriptedReply> replies;
};

struct LineSink : IMessageSink {
    void PostMessage(uint32_t, intptr_t, intptr_t) override { ++posted; }
    int posted = 0;
};

// Routes the global command-result log to the given devices and keeps its lines.
class CapturedLog {
public:
    explicit CapturedLog(std::vector<CDisplayDevice*> devices) : m_devices(std::move(devices))
    {
        LoadStringTable(GetStringTableFolder());
        theMessageManager.SetTargetWindow(&m_sink);
        // The lambda holds this, so the object must stay where it was built. An unlisted serial
        // number yields false; of duplicates, the first listed wins.
        theMessageManager.SetDeviceLookup([this](int serial, CommandLogSource* source) {
            for (CDisplayDevice* device : m_devices) {
                if (device->GetSerialNumber() == serial) {
                    source->displayName = device->GetDisplayName();
                    source->displayId = device->GetDisplayId();
                    return true;
                }
            }
            return false;
        });
        theMessageManager.SetCommandDescriber(DescribeCommand);
    }
    // The hooks point into this object and must go before its members do; draining the leftover
    // lines keeps them out of the next test's capture.
    ~CapturedLog()
    {
        theMessageManager.SetTargetWindow(nullptr);
        theMessageManager.SetDeviceLookup(nullptr);
        theMessageManager.SetCommandDescriber(nullptr);
        Lines();
    }
    // Takes the lines out of the global log, so a second call returns only what was logged since
    // the first.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        std::string line;
        while (theMessageManager.TakeLine(&line))
            lines.push_back(line);
        return lines;
    }
    int Posted() const { return m_sink.posted; }

private:
    std::vector<CDisplayDevice*> m_devices;
    LineSink m_sink;
};

inline std::string Framed(const std::string& text) { return "\x02" + text + "\x03"; }
