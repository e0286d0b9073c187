#pragma once
// What the RS-232C tests share: a simulated daisy chain behind a pseudo-terminal that COM 41 of
// the program points at, a fake clock that jumps past the reply time-out whenever nobody on the
// chain answers, and the connection dialog with its real panels and scripted message boxes.

#include "model/command/displaycommandmanager.h"
#include "platform/clock.h"
#include "sim/simserialchain.h"
#include "tests/view/connection/connectteststandins.h"

#include <QComboBox>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kTestComPort = 41;

class SerialChainTest : public ConnectDialogTest {
protected:
    void SetUp() override
    {
        ConnectDialogTest::SetUp();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        GetUserSettings().connectionType = 1;
        GetUserSettings().comPortNum = kTestComPort;
    }
    void TearDown() override
    {
        DisconnectDisplayCommands();
        for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
            device->Close();
        }
        if (m_chain) {
            m_chain->Stop();
        }
        unsetenv("QUILVANE_COM41");
        ConnectDialogTest::TearDown();
    }
    // Displays of the model type with these IDs on the chain behind COM 41.
    void StartChain(int modelType, const std::vector<int>& ids)
    {
        for (int id : ids) {
            SimDisplayConfig config;
            config.displayId = id;
            config.modelType = modelType;
            m_displays.push_back(std::make_shared<CSimDisplay>(config));
        }
        m_chain = std::make_unique<CSimSerialChain>();
        for (auto& display : m_displays) {
            m_chain->AddDisplay(display);
        }
        std::string error;
        ASSERT_TRUE(m_chain->Start(error)) << error;
        m_chain->SetUnansweredHook([this](int) { m_clock.Advance(11000); });
        setenv("QUILVANE_COM41", m_chain->SlavePath().c_str(), 1);
    }
    // The frames the chain received, as text.
    std::vector<std::string> Frames() const
    {
        std::vector<std::string> frames;
        for (const auto& frame : m_chain->Received()) {
            frames.emplace_back(frame.begin(), frame.end());
        }
        return frames;
    }
    size_t Count(const std::string& frame) const
    {
        const auto frames = Frames();
        return static_cast<size_t>(std::count(frames.begin(), frames.end(), frame));
    }
    CSimDisplay& Display(size_t i = 0) { return *m_displays.at(i); }

    FakeClock m_clock{5000};
    ScopedClock m_scoped{m_clock};
    std::vector<std::shared_ptr<CSimDisplay>> m_displays;
    std::unique_ptr<CSimSerialChain> m_chain;
};

inline std::string TextFrame(const std::string& body)
{
    return "\x02" + body + "\x03";
}

inline std::string IdFrame(int id, const std::string& body)
{
    char prefix[16];
    snprintf(prefix, sizeof prefix, "AD94;RAD:%03d;", id);
    return TextFrame(prefix + body);
}
