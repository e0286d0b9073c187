#pragma once
// A camera on the loopback network that speaks PTP/IP: it answers the connection handshake of the
// command and event channels, the device information, property descriptions, reads and writes,
// the vendor capture path (capture into the camera's memory, events polled by the host, device
// ready) and object transfers, playing the camera of its fixture. Faults are settings.

#include "sim/ptpcamera/ptpcamerafixture.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct PtpCameraFaults {
    uint16_t refuseSetOf = 0;          // a property whose writes the camera refuses
    bool noObjectAfterCapture = false; // the shutter releases but no image appears
    bool cutTransfer = false;          // an image transfer stops halfway and the camera goes away
    uint16_t dropAtOperation = 0;      // the camera closes both channels when this operation comes
    bool firstFileOnly = false;        // a RAW + JPEG shot brings its raw file and never its JPEG
};

class PtpIpCamera {
public:
    explicit PtpIpCamera(PtpCameraFixture fixture);
    ~PtpIpCamera();
    PtpIpCamera(const PtpIpCamera&) = delete;
    PtpIpCamera& operator=(const PtpIpCamera&) = delete;

    // Listens on a loopback address; port 0 picks a free one. False when it cannot.
    bool Start(const std::string& address, uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_port; }

    void SetFaults(const PtpCameraFaults& faults);
    // Current value of a numeric property, and of a string property.
    int64_t Value(uint16_t property);
    std::string Text(uint16_t property);
    void SetValue(uint16_t property, int64_t value);
    // Operations received with that code.
    int Operations(uint16_t code);
    // Channels (command and event) open now, and opened since the start.
    int OpenChannels() const { return m_openChannels.load(); }
    int ChannelsOpened() const { return m_channelsOpened.load(); }
    const PtpCameraFixture& Fixture() const { return m_fixture; }

private:
    struct Packet {
        uint32_t type = 0;
        std::vector<uint8_t> payload;
    };
    struct Object {
        uint32_t handle;
        std::string name;
        uint16_t format;
        const std::vector<uint8_t>* bytes;
    };
    struct Reply {
        uint16_t code = 0x2001;
        std::vector<uint32_t> params;
        bool hasData = false;
        std::vector<uint8_t> data;
        bool drop = false;  // close the channels instead of answering
        size_t cutAfter = 0;  // with data: send this many bytes, then close
    };

    void Run();
    void Serve(int command, int event);
    bool Handshake(int command, int& event);
    bool HandleOperation(int command, const Packet& request);
    Reply Execute(uint16_t code, uint32_t transaction, const std::vector<uint32_t>& params,
                  const std::vector<uint8_t>& dataOut);
    std::vector<uint8_t> ObjectInfo(const Object& object);
    void Capture();
    void AnnounceNextObject();
    void CloseChannel(int& fd);

    static bool ReadPacket(int fd, Packet& packet);
    static bool WritePacket(int fd, uint32_t type, const std::vector<uint8_t>& payload);

    PtpCameraFixture m_fixture;
    std::mutex m_mutex;
    PtpCameraFaults m_faults;
    std::map<uint16_t, int> m_operations;
    std::vector<Object> m_objects;
    std::vector<Object> m_waiting;  // taken, not yet announced
    std::vector<std::pair<uint16_t, uint32_t>> m_events;
    uint32_t m_nextHandle = 0xFFFF0001;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::atomic<int> m_openChannels{0};
    std::atomic<int> m_channelsOpened{0};
    std::thread m_thread;
};
