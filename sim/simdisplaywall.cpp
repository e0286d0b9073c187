/*
 * Builds the displays from one configuration and puts them behind transports. The constructor only
 * creates the displays; Start then opens an endpoint per display for LAN and one shared chain for
 * serial, both working on the same display objects. When a transport fails to start, Start stops
 * those already running and returns false.
 */
#include "sim/simdisplaywall.h"

#include <arpa/inet.h>

CSimDisplayWall::CSimDisplayWall(SimWallConfig config) : m_config(std::move(config))
{
    for (int i = 0; i < m_config.count; ++i) {
        SimDisplayConfig display;
        display.displayId = m_config.firstId + i;
        display.modelType = m_config.modelType;
        // An address that cannot be formed comes back empty. The constructor lets it through, and
        // Start refuses it.
        display.address = m_config.lan ? AddressAt(m_config.firstAddress, i) : std::string();
        display.port = m_config.port;
        display.udpPort = m_config.udpPort;
        display.protectedMode = m_config.protectedMode;
        display.user = m_config.user;
        display.password = m_config.password;
        display.reportedName = m_config.reportedName;
        m_displays.push_back(std::make_shared<CSimDisplay>(display));
    }
}

CSimDisplayWall::~CSimDisplayWall()
{
    Stop();
}

std::string CSimDisplayWall::AddressAt(const std::string& first, int offset)
{
    in_addr address{};
    if (inet_pton(AF_INET, first.c_str(), &address) != 1) {
        return {};
    }
    const uint32_t host = ntohl(address.s_addr) + static_cast<uint32_t>(offset);
    if ((host >> 24) != 127) {
        return {};
    }
    address.s_addr = htonl(host);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

bool CSimDisplayWall::Start(std::string& error)
{
    if (m_config.lan) {
        for (auto& display : m_displays) {
            if (display->Config().address.empty()) {
                error = "the wall's addresses must stay inside 127.0.0.0/8";
                Stop();
                return false;
            }
            auto endpoint = std::make_unique<CSimLanEndpoint>(display->Config().address, m_config.port, m_config.udpPort);
            endpoint->AddDisplay(display);
            if (!endpoint->Start(error)) {
                Stop();
                return false;
            }
            // Kept only once started, so Stop after a failure reaches the earlier endpoints, while
            // the failed one is destroyed on return.
            m_endpoints.push_back(std::move(endpoint));
        }
    }
    if (m_config.serial) {
        m_chain = std::make_unique<CSimSerialChain>();
        for (auto& display : m_displays) {
            m_chain->AddDisplay(display);
        }
        if (!m_chain->Start(error)) {
            Stop();
            return false;
        }
    }
    return true;
}

void CSimDisplayWall::Stop()
{
    // The transports are stopped but not released, so Endpoint and Chain still return them
    // afterwards.
    for (auto& endpoint : m_endpoints) {
        endpoint->Stop();
    }
    if (m_chain) {
        m_chain->Stop();
    }
}
