#pragma once
// One display's connection: how it is reached (LAN or RS-232C), its transport, its serial number
// in the device manager, its model type and the pacing of first-generation commands. Performs
// one command transaction at a time and returns the reply with a CommandResult.

#include "control/commandresult.h"
#include "control/connectionsettings.h"
#include "control/sendpacing.h"
#include "control/tcpclient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDisplayProperty {
public:
    CDisplayProperty();
    explicit CDisplayProperty(int modelType);
    CDisplayProperty(const CDisplayProperty& other);
    CDisplayProperty& operator=(const CDisplayProperty& other);
    virtual ~CDisplayProperty();

    virtual int GetSerialNumber() const;
    virtual void SetSerialNumber(int serialNumber);
    virtual int OpenSerial(const SerialPortSettings& settings);
    virtual int OpenLan(const ConnectionSettings& settings);
    virtual int Close();
    virtual int SetCommandInterval(int64_t milliseconds);
    // request/length: the frame; reply: a buffer whose capacity *replyLength gives on entry (at
    // most 512 are used) and that holds the reply's length on return.
    virtual int SendCommand(const uint8_t* request, int length, uint8_t* reply, int* replyLength);
    virtual int SendBinaryOverLan(const uint8_t* request, int length, uint8_t* reply, int* replyLength);
    virtual int SendTextOverLan(const uint8_t* request, int length, uint8_t* reply, int* replyLength);
    virtual bool IsLan() const;
    virtual bool IsSerial() const;
    virtual const ConnectionSettings* GetLanSettings() const;
    virtual const SerialPortSettings* GetSerialSettings() const;
    virtual std::string GetMacAddressText() const;
    virtual std::string GetIpAddressText() const;
    virtual bool HasSerialNumber(int serialNumber) const;
    virtual bool IsSameDevice(const CDisplayProperty& other) const;
    virtual void Assign(const CDisplayProperty& other);

    // A read of a whole wall gives a display up at its first transport failure rather than after
    // every request still to come. While the connection is watched, the first failure is kept
    // and every later transaction fails at once with kCommandNotSent, without going to the wire;
    // GiveUpTransport ends the conversation the same way on purpose (a cancelled read).
    void WatchTransport();
    // Ends the watch; the failure that ended the conversation, 0 when none did.
    int EndTransportWatch();
    void GiveUpTransport(int result);
    // The failure that ended the watched conversation; 0 while it goes on.
    int TransportGivenUp() const { return m_transportGivenUp.load(); }
    // Whether the watched conversation was ended by a cancel (not by a failure of the link): the
    // requests that put back what the job switched may still go out, inside a PutBack.
    bool TransportCancelled() const { return m_transportGivenUp.load() == kCommandNotSent && !m_linkFailed.load(); }
    // Whether the link failed during the watched conversation (also after a cancel): what the job
    // could not put back was kept from the display by the lost link, not refused by the display.
    // Outside a watch: whether the last request's link failed (the next request opens it again).
    bool TransportLinkFailed() const { return m_linkFailed.load(); }
    // How many transactions went to the wire so far (any result): a bracket whose opening did
    // not reach the display has nothing to put back. A request the link never carried (the
    // connection could not be made, or the display never greeted it) is not counted: it cannot
    // have been taken.
    uint64_t SentCount() const { return m_sentCount.load(); }
    // How many of those the display answered (any answer, a refusal too): what tells a link lost
    // part-way from one that never carried an answer.
    uint64_t AnsweredCount() const { return m_answeredCount.load(); }

    // While one lives on the thread of a cancelled job, the display still takes requests: those
    // that close a bracket the job opened (the calibration mode left, the on-screen display, eco
    // mode, colour temperature, picture mode and input put back), so that a cancel leaves the
    // display as it found it. A link that failed takes nothing more. wanted false: the bracket's
    // opening never reached the display, so nothing after it is sent either. Outside a watched
    // job, a request sent while one lives goes once more when its link was lost.
    class PutBack {
    public:
        explicit PutBack(CDisplayProperty& display, bool wanted = true);
        ~PutBack();
        PutBack(const PutBack&) = delete;
        PutBack& operator=(const PutBack&) = delete;

    private:
        CDisplayProperty& m_display;
        bool m_wanted;
    };

    // Called on the sending thread as each request is about to go out, before a cancel or a
    // failed link can refuse it: the tests give a cancel there, between two requests of a job,
    // after the job's own checks of the one before. Set and cleared only while nothing sends on
    // this object; copies do not share it.
    void SetBeforeSendHook(std::function<void()> hook) { m_beforeSend = std::move(hook); }

    int GetModelType() const { return m_modelType; }
    // A connect that finds a model's variant gives the device the variant's model type.
    void SetModelType(int modelType) { m_modelType = modelType; }
    int64_t GetCommandInterval() const { return m_commandInterval; }
    uint64_t GetLastSendTime() const { return m_pacing->LastSendTime(); }
    // Whether the two objects reach the display through one pacing (copies of one another do).
    bool SharesPacingWith(const CDisplayProperty& other) const { return m_pacing == other.m_pacing; }

private:
    struct SerialPortHolder {};

    void CopyFrom(const CDisplayProperty& other);
    int Transact(const uint8_t* request, int length, uint8_t* reply, int* replyLength);
    // Transact, counted in SentCount and AnsweredCount.
    int TransactCounted(const uint8_t* request, int length, uint8_t* reply, int* replyLength);

    int m_serialNumber = -1;
    ConnectionSettings m_settings;
    std::unique_ptr<SerialPortHolder> m_serialPort;
    std::unique_ptr<CTcpClient> m_tcpClient;
    // Shared with every copy: one last-send time per display, whichever path sends.
    std::shared_ptr<CSendPacing> m_pacing = std::make_shared<CSendPacing>();
    int64_t m_commandInterval = 0;
    int m_modelType = 0;
    std::string m_macAddressText;
    std::string m_ipAddressText;
    std::atomic<bool> m_transportWatched{false};
    std::atomic<int> m_transportGivenUp{0};
    // A transport failure during the watch: not even a put-back goes out after it.
    std::atomic<bool> m_linkFailed{false};
    // Put-backs open on this object; only the job's own thread opens them.
    std::atomic<int> m_putBacks{0};
    std::atomic<uint64_t> m_sentCount{0};
    // Set by the sending thread when its request was kept from the link (no connection, no
    // greeting): the request reached no display and is not counted as sent.
    bool m_requestKeptBack = false;
    std::atomic<uint64_t> m_answeredCount{0};
    std::function<void()> m_beforeSend;
};
