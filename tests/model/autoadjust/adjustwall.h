#pragma once
// A wall of simulated displays on loopback, one device of the program's device manager connected
// to each over LAN with the real controllers, the fake clock, a recording progress window and the
// test trace-log plug-in.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "app/pendrelhelper.h"
#include "platform/programfolder.h"
#include "control/connectionsettings.h"
#include "model/analysisfiles.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "platform/messagesink.h"
#include "sim/simdisplaywall.h"
#include "tests/simwallstart.h"
#include "tests/platform/tempfolder.h"

using Frames = std::vector<std::string>;

struct RecordingSink : IMessageSink {
    struct Posted {
        uint32_t message;
        intptr_t wParam;
        intptr_t lParam;
        bool operator==(const Posted&) const = default;
    };
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        posted.push_back({message, wParam, lParam});
    }
    std::vector<Posted> posted;
};

// Index order 0, 1, 2 ... of the displays.
inline DisplayIndexMap IndexMap(const std::vector<CDisplayDevice*>& displays)
{
    DisplayIndexMap map;
    for (CDisplayDevice* display : displays)
        map.emplace(static_cast<int>(map.size()), display);
    return map;
}

class AdjustWall {
public:
    // count displays of the model type on firstAddress, firstAddress + 1, ...
    AdjustWall(int modelType, int count, const std::string& firstAddress)
        : m_model(modelType), m_mode(kConnectionModeLan)
    {
        Start({.modelType = modelType,
               .count = static_cast<size_t>(count),
               .firstAddress = firstAddress});
    }
    // count displays of the model type with IDs 1, 2, ... on one RS-232C chain, reached as COMn.
    struct SerialChain {
        int comPort;
    };
    AdjustWall(int modelType, int count, SerialChain chain)
        : m_model(modelType), m_mode(kConnectionModeRs232c), m_comVariable(SimComPortVariable(chain.comPort))
    {
        Start({.modelType = modelType,
               .count = static_cast<size_t>(count),
               .comPort = chain.comPort});
    }
    ~AdjustWall()
    {
        GetDisplayDeviceManager().DeleteAllDevices();
        if (!m_comVariable.empty())
            unsetenv(m_comVariable.c_str());
        SetGenerationCommandControls(nullptr, nullptr);
        GetPendrelHelper().Release();
    }

    CSimDisplay& Display(size_t index) { return m_wall->Display(index); }
    CPellarDisplayDevice& Pellar(size_t index) { return dynamic_cast<CPellarDisplayDevice&>(*devices.at(index)); }
    // The text of every frame the display received since the last call, without the LAN link's
    // "00" header and its CR.
    Frames Take(size_t index)
    {
        Frames frames;
        for (const std::vector<uint8_t>& wire : Display(index).Received()) {
            std::string text(wire.begin(), wire.end());
            if (text.rfind("00", 0) == 0)
                text.erase(0, 2);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            frames.push_back(text);
        }
        Display(index).ClearReceived();
        return frames;
    }
    // Every display's multi-display setup, written over its own protocol: display i at position
    // i + 1 of a columns x rows grid. False when a display refuses it.
    bool WriteTiling(int columns, int rows)
    {
        for (size_t i = 0; i < devices.size(); ++i) {
            tagTilingInfo tiling{};
            tiling.enable = 1;
            tiling.position = int(i) + 1;
            tiling.hDisplays = columns;
            tiling.vDisplays = rows;
            if (theDisplayCommandControlPellar.SetMultiDisplaySetup(devices[i], tiling) != 0)
                return false;
        }
        return true;
    }
    void TakeAll()
    {
        for (size_t i = 0; i < devices.size(); ++i)
            Take(i);
    }
    // Answers every request of the command whose parameter starts with the prefix with an error;
    // the rest as before.
    void RefuseCommand(size_t index, const std::string& command, const std::string& prefix)
    {
        const SimTextHandler previous = CSimDisplay::DefaultTextHandlers().at(command);
        Display(index).SetTextHandler(command, [previous, prefix](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind(prefix, 0) == 0)
                return SimTextResult{false, "", "ERR3"};
            return previous(s, r);
        });
    }
    // What the display answers to a text request as over the LAN, without the status and the
    // sub-item it repeats ("QPC:TMP" gives "065"): the way a test asks it what it holds, and the
    // way a user's change at the display's own keys reaches it ("VPC:MENCNM"), past the program.
    std::string Ask(size_t index, const std::string& text)
    {
        SimTextRequest request;
        request.text = text;
        request.command = text.substr(0, 3);
        request.parameter = text.size() > 4 ? text.substr(4) : std::string();
        const SimResponse response = Display(index).RespondText(request, true);
        std::string body(response.bytes.begin(), response.bytes.end());
        if (body.rfind("00", 0) == 0)
            body.erase(0, 2);
        while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
            body.pop_back();
        if (!request.parameter.empty() && body.rfind(request.parameter, 0) == 0)
            body.erase(0, request.parameter.size());
        return body;
    }
    void SetValue(size_t index, const std::string& key, const std::string& value)
    {
        Display(index).UpdateState([&](SimDisplayState& s) { s.values[key] = value; });
    }
    // White-balance gains and offsets the display answers with.
    void SetWhiteBalance(size_t index, const std::string& r, const std::string& g, const std::string& b)
    {
        for (const auto& [key, value] : {std::pair{"RGN", r}, {"GGN", g}, {"BGN", b}, {"RBS", std::string("010")},
                                         {"GBS", std::string("020")}, {"BBS", std::string("030")}})
            SetValue(index, std::string("QWB:") + key, value);
    }
    void StartTraceLog()
    {
        ASSERT_TRUE(GetPendrelHelper().LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
        ASSERT_TRUE(GetPendrelHelper().StartLogger(folder.Path()));
    }
    std::string TraceLog() const { return TempFolder::ReadFile(folder / "trace.log"); }
    // A display that answers every request with an error (silent: no answer at all) from now on.
    void Refuse(size_t index, SimFaultKind kind = SimFaultKind::ErrorReply, int times = -1)
    {
        SimFault fault;
        fault.kind = kind;
        fault.times = times;
        Display(index).SetFault(fault);
    }

    // Starts the wall and opens one device of the program's device manager on each display.
    void Start(const SimWallStart& start)
    {
        SetGenerationCommandControls(&theDisplayCommandControlOrvel, &theDisplayCommandControlPellar);
        std::string error;
        m_wall = StartSimDisplayWall(start, error);
        ASSERT_TRUE(m_wall) << error;
        CDisplayDeviceManager& manager = GetDisplayDeviceManager();
        for (size_t i = 0; i < start.count; ++i) {
            CDisplayDevice* device = manager.AppendDevice(manager.CreateDevice(start.modelType));
            EXPECT_EQ(OpenSimWallDevice(*device, *m_wall, i, start), 0);
            devices.push_back(device);
        }
    }

    ScopedModelType m_model;
    ScopedConnectionMode m_mode;
    std::string m_comVariable;
    FakeClock clock{100000};
    ScopedClock scopedClock{clock};
    TempFolder folder;
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::vector<CDisplayDevice*> devices;
    RecordingSink sink;
};
