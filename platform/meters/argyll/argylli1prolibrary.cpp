/*
 * Answers the i1Pro library calls by driving a spotread process, one open device at a time. The
 * caller lists, opens, calibrates, triggers and then fetches the reading, which is kept here
 * between the last two calls. The device calls take the same mutex and hold it while spotread
 * works, so a call from another thread, even one for the log, waits until a running measurement
 * ends. The log is a copy of the session's, so it outlives the session.
 */
#include "platform/meters/argyll/argylli1prolibrary.h"

#include "platform/devicefailure.h"

#include <cstdint>
#include <cstring>

namespace {

// A device handle is the port number of spotread's list, which starts at 1.
I1_DeviceHandle HandleOf(int port)
{
    return reinterpret_cast<I1_DeviceHandle>(static_cast<intptr_t>(port));
}

int PortOf(I1_DeviceHandle device)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(device));
}

bool Is(const char* text, const char* expected)
{
    return text && std::strcmp(text, expected) == 0;
}

}  // namespace

CArgyllI1ProLibrary::CArgyllI1ProLibrary(SpotreadProgram program, SpotreadBounds bounds)
    : m_program(std::move(program)), m_bounds(bounds)
{
}

CArgyllI1ProLibrary::~CArgyllI1ProLibrary() = default;

bool CArgyllI1ProLibrary::IsI1Pro(const std::string& instrumentName)
{
    return instrumentName.find("i1 Pro") != std::string::npos;
}

// The array handed out belongs to this object and stays valid only until a later call lists the
// ports again. Finding no i1Pro is still a success, with a count of 0 and the reason given to
// NoteDeviceFailure.
int CArgyllI1ProLibrary::GetDevices(I1_DeviceHandle** devices, int* count)
{
    if (!devices || !count) {
        return kI1ErrorNoDevice;
    }
    std::lock_guard lock(m_mutex);
    // The open device stays listed: spotread cannot list a port another spotread holds.
    if (!m_session) {
        m_devices.clear();
        CSpotreadSession lister(m_program, m_bounds);
        std::string others;
        for (const SpotreadPort& port : lister.ListPorts()) {
            if (IsI1Pro(port.name)) {
                m_devices.push_back(HandleOf(port.number));
            } else {
                others += (others.empty() ? "" : ", ") + port.name;
            }
        }
        m_log = lister.Log();
        if (m_devices.empty()) {
            NoteDeviceFailure(others.empty() ? "No instrument: spotread finds no meter (i1Pro not plugged in, or no "
                                               "access to its USB device: join the group colord)."
                                             : "Wrong model: spotread finds " + others + ", no i1Pro.");
        }
    }
    *devices = m_devices.data();
    *count = static_cast<int>(m_devices.size());
    return 0;
}

int CArgyllI1ProLibrary::OpenDevice(I1_DeviceHandle device)
{
    std::lock_guard lock(m_mutex);
    // Opening the open device again succeeds without a second process; another device is refused
    // while that session is open. A session that has ended does not stop here and is replaced
    // below.
    if (m_session && m_session->IsOpen()) {
        return device == m_openDevice ? 0 : kI1ErrorNoDevice;
    }
    if (PortOf(device) <= 0) {
        return kI1ErrorNoDevice;
    }
    m_session = std::make_unique<CSpotreadSession>(m_program, m_bounds);
    // A reading of an earlier session must not be handed out as one of this session.
    m_read = false;
    const bool opened = m_session->Open(PortOf(device), {});
    m_log = m_session->Log();
    if (!opened) {
        m_session.reset();
        NoteDeviceFailure("Meter busy or gone: spotread could not open the i1Pro (close other programs that use it, "
                          "re-plug it).");
        return kI1ErrorNoDevice;
    }
    m_openDevice = device;
    return 0;
}

int CArgyllI1ProLibrary::CloseDevice(I1_DeviceHandle device)
{
    std::lock_guard lock(m_mutex);
    // Tests the session itself and not SessionOf, so that one that has already ended can still be
    // closed.
    if (!m_session || device != m_openDevice) {
        return kI1ErrorNoDevice;
    }
    m_session->Close();
    m_log = m_session->Log();
    m_session.reset();
    m_openDevice = nullptr;
    return 0;
}

int CArgyllI1ProLibrary::SetOption(I1_DeviceHandle device, const char* key, const char* value)
{
    std::lock_guard lock(m_mutex);
    if (!SessionOf(device)) {
        return kI1ErrorNoDevice;
    }
    // Nothing is sent to spotread: the pair is only compared, and a null key or value matches
    // nothing and is refused.
    const bool accepted = (Is(key, "MeasurementMode") && Is(value, "EmissionSpot")) ||
                          (Is(key, "ColorSpaceDescription.Type") && Is(value, "CIEXYZ"));
    return accepted ? 0 : kI1ErrorNoDevice;
}

int CArgyllI1ProLibrary::Calibrate(I1_DeviceHandle device)
{
    std::lock_guard lock(m_mutex);
    CSpotreadSession* session = SessionOf(device);
    if (!session) {
        return kI1ErrorNoDevice;
    }
    const bool done = session->Calibrate();
    m_log = session->Log();
    return done ? 0 : kI1ErrorNoDevice;
}

int CArgyllI1ProLibrary::TriggerMeasurement(I1_DeviceHandle device)
{
    std::lock_guard lock(m_mutex);
    CSpotreadSession* session = SessionOf(device);
    // Cleared before the session is checked, so that after a failed trigger GetTriStimulus refuses
    // instead of repeating the previous reading.
    m_read = false;
    if (!session) {
        return kI1ErrorNoDevice;
    }
    m_read = session->Read(m_xyz);
    m_log = session->Log();
    return m_read ? 0 : kI1ErrorNoDevice;
}

int CArgyllI1ProLibrary::GetTriStimulus(I1_DeviceHandle device, float* xyz, int index)
{
    std::lock_guard lock(m_mutex);
    // Needs only the stored reading: fetching it twice gives the same values, and spotread is not
    // asked again.
    if (!xyz || index != 0 || !m_read || device != m_openDevice || !m_session) {
        return kI1ErrorNoDevice;
    }
    xyz[0] = static_cast<float>(m_xyz.X);
    xyz[1] = static_cast<float>(m_xyz.Y);
    xyz[2] = static_cast<float>(m_xyz.Z);
    return 0;
}

std::vector<std::string> CArgyllI1ProLibrary::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

CSpotreadSession* CArgyllI1ProLibrary::SessionOf(I1_DeviceHandle device)
{
    // A session that ended (time-out, spotread gone) answers failure until the device is closed.
    return m_session && device == m_openDevice && m_session->IsOpen() ? m_session.get() : nullptr;
}
