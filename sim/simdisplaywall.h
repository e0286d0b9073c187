#pragma once
// A simulated wall: N displays of one model type, each on its own loopback address (LAN) and,
// when asked for, all of them on one RS-232C daisy chain behind a pseudo-terminal.

#include "sim/simdisplay.h"
#include "sim/simlanendpoint.h"
#include "sim/simserialchain.h"

#include <memory>
#include <string>
#include <vector>

struct SimWallConfig {
    int modelType = 4;
    int count = 1;
    int firstId = 1;            // display IDs firstId, firstId+1, ...
    bool lan = true;
    std::string firstAddress = "127.0.0.1";  // display i listens on firstAddress + i
    int port = 1024;
    int udpPort = 10000;        // -1: no discovery answer
    bool protectedMode = false;
    std::string user;
    std::string password;
    bool serial = false;
    int autoSetupPolls = 2;     // progress queries an auto setup answers with "NW" before "OK"
    std::string reportedName;   // the model name every display reports; empty: the type's own
};

class CSimDisplayWall {
public:
    explicit CSimDisplayWall(SimWallConfig config);
    ~CSimDisplayWall();
    CSimDisplayWall(const CSimDisplayWall&) = delete;
    CSimDisplayWall& operator=(const CSimDisplayWall&) = delete;

    bool Start(std::string& error);
    void Stop();

    size_t Count() const { return m_displays.size(); }
    CSimDisplay& Display(size_t index) { return *m_displays.at(index); }
    CSimLanEndpoint& Endpoint(size_t index) { return *m_endpoints.at(index); }
    CSimSerialChain* Chain() { return m_chain.get(); }
    const SimWallConfig& Config() const { return m_config; }

    // The dotted address firstAddress + offset; empty when it leaves 127.0.0.0/8.
    static std::string AddressAt(const std::string& first, int offset);

private:
    SimWallConfig m_config;
    std::vector<std::shared_ptr<CSimDisplay>> m_displays;
    std::vector<std::unique_ptr<CSimLanEndpoint>> m_endpoints;
    std::unique_ptr<CSimSerialChain> m_chain;
};
