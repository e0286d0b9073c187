#pragma once
// Display search: finds the displays of a wall before any device object exists, over a range of
// IPv4 addresses (UDP discovery probe, then TCP) or a range of display IDs on the RS-232C chain.
// Each search runs on its own thread with connections of its own and reports every event through
// the job's callback (on the search thread; the receiver copies what it keeps).

#include "control/displayproperty.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

constexpr int kSearchStarted = 0;
constexpr int kSearchDisplayFound = 1;
constexpr int kSearchFinished = 2;
constexpr int kSearchNeedsOwnPassword = 3;  // LAN: probe status B with an even last digit

constexpr int kSearchKindNone = 0;
constexpr int kSearchKindLan = 1;
constexpr int kSearchKindSerial = 2;

constexpr int kDiscoveryProbePort = 10000;

// One search report; an owned value, so a receiver may keep or post a copy.
struct DisplaySearchResult {
    int32_t state = kSearchStarted;
    int32_t secondGeneration = 0;
    std::string address;  // dotted IPv4 (LAN); empty for RS-232C
    uint8_t detail = 0;   // display ID, or on a second-generation LAN display 1 when it asks for the login
    std::string label;    // platform label (first generation), model name (second generation, RS-232C)
};

using DisplaySearchCallback = std::function<void(const DisplaySearchResult&)>;

struct DisplaySearchJob {
    DisplaySearchCallback callback;
    std::thread thread;
    std::atomic<uint8_t> cancel{0};
    int kind = kSearchKindNone;
    int secondGeneration = 0;
    uint8_t autoPowerOn = 0;
    int modelType = 0;
    uint32_t firstAddress = 0;  // network byte order, inclusive, either direction
    uint32_t lastAddress = 0;
    int port = 1024;
    int probePort = kDiscoveryProbePort;  // UDP port the discovery probe is sent to
    std::string userName;
    std::string password;
    int comPort = 0;
    uint8_t firstId = 1;  // inclusive, either direction
    uint8_t lastId = 1;
};

void InitSearchJob(DisplaySearchJob& job);
// Waits for the job's thread when one runs, and wipes the login.
void ReleaseSearchJob(DisplaySearchJob& job);
// Starts the thread of the job's kind (LAN for kSearchKindLan, RS-232C otherwise).
void StartSearchJob(DisplaySearchJob& job);

int SearchLanThreadProc(DisplaySearchJob* job);
int SearchSerialThreadProc(DisplaySearchJob* job);
// 0 after the finished report; -700 when a frame for the chain could not be built.
int SearchLan(DisplaySearchJob& job);
int SearchSerial(DisplaySearchJob& job);

// The discovery probe to one address (network byte order): 2 "ACK", 1 status B with an odd last
// digit, 0 status B otherwise; -1 no socket, -2 no answer, -3 an answer of another form.
int SearchUnitByUdp(uint32_t address, int probePort = kDiscoveryProbePort);

// 0 when the display is on (after powering it on when the job asks), -500 otherwise.
int EnsurePowerOnBinary(DisplaySearchJob& job, uint8_t displayId, CDisplayProperty& connection);
// 1 when the display is on (after powering it on when the job asks), -700 otherwise.
int EnsurePowerOnText(DisplaySearchJob& job, uint8_t displayId, CDisplayProperty& connection);
