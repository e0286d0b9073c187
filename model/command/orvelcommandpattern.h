#pragma once
// The shape every first-generation operation shares: a query with its checked reply, a set
// command sent from a prepared record, the offline branch, and the frame builders that the
// setters and the batch builders have in common.

#include <cstdint>

#include "app/appglobals.h"
#include "control/binaryframe.h"
#include "model/command/orvelcommandsupport.h"
#include "model/orveldisplaydevice.h"
#include "platform/hresult.h"

// A checked reply: a data reply echoing the query's code, or an accepting acknowledgement.
struct OrvelReply {
    bool isData = false;
    int lengthByte = 0;
    const uint8_t* data = nullptr;  // reply byte 7 on
    int dataCount = 0;              // L - 3 for a data reply, 0 for an acknowledgement

    bool Has(int count) const { return isData && dataCount >= count; }
};

// A builder's result meaning "nothing to send for this model and value".
constexpr int kOrvelNoFrame = 1;

inline COrvelDisplayDevice* AsOrvel(CDisplayDevice* device) { return dynamic_cast<COrvelDisplayDevice*>(device); }
inline bool IsOfflineMode() { return ConnectionMode.load() == kConnectionModeOffline; }

// Prepares the record, sends the query and checks the reply. 0 with reply filled; -1 for a
// build failure, the transport's failure, -1/-500 from the reply check, -4 for another code.
// Nothing is logged here.
int OrvelQuery(COrvelDisplayDevice& device, _CommandInfo& record, uint8_t code, const uint8_t* data, int count,
               OrvelReply& reply, bool verify = true);

// Records the failure in the record, logs it once and returns it.
int OrvelFail(const CDisplayDevice& device, _CommandInfo& record, int code);

// Sends a record whose frame a builder produced (buildResult its result); logs a build or send
// failure. Returns the send result or the failure.
int OrvelSendBuilt(COrvelDisplayDevice& device, _CommandInfo& record, int buildResult, int refresh = 1);

// A data reply shorter than the values it must carry is malformed.
inline int OrvelNeed(const OrvelReply& reply, int count)
{
    return reply.isData && !reply.Has(count) ? kCommandBinaryMalformed : 0;
}

// The setter pattern: offline store only; online build, send, store after success.
template <typename Build, typename Store>
int RunOrvelSetter(CDisplayDevice* device, Build build, Store store)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    if (IsOfflineMode()) {
        store(*orvel);
        return 0;
    }
    _CommandInfo record;
    PrepareCommandInfo(record);
    const int built = build(OrvelDisplayIdByte(*orvel), record);
    const int result = OrvelSendBuilt(*orvel, record, built);
    if (result >= 0)
        store(*orvel);
    return result;
}

// The getter pattern for a query of one code without data: offline answers from the device;
// online decode(reply) gives the result (and writes the out-values), failures are logged.
template <typename Offline, typename Decode>
int RunOrvelGetter(CDisplayDevice* device, bool outputsGiven, uint8_t code, Offline offline, Decode decode,
                   const uint8_t* data = nullptr, int count = 0)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr || !outputsGiven)
        return E_POINTER;
    if (IsOfflineMode())
        return offline(*orvel) ? 0 : E_UNEXPECTED;
    _CommandInfo record;
    OrvelReply reply;
    int result = OrvelQuery(*orvel, record, code, data, count, reply);
    if (result >= 0)
        result = decode(reply);
    return result < 0 ? OrvelFail(*orvel, record, result) : result;
}

// Copies a cached value to *out; false when it is unknown.
template <typename T, typename Out>
bool CopyCached(const std::optional<T>& value, Out* out)
{
    if (!value)
        return false;
    *out = static_cast<Out>(*value);
    return true;
}

template <typename A, typename B, typename OutA, typename OutB>
bool CopyCachedPair(const std::optional<A>& a, const std::optional<B>& b, OutA* outA, OutB* outB)
{
    if (!a || !b)
        return false;
    *outA = static_cast<OutA>(*a);
    *outB = static_cast<OutB>(*b);
    return true;
}

// Two plain data bytes; an acknowledgement gives 0 and 0.
template <typename Out>
int DecodeTwoBytes(const OrvelReply& reply, Out* first, Out* second)
{
    if (const int bad = OrvelNeed(reply, 2))
        return bad;
    *first = static_cast<Out>(reply.isData ? reply.data[0] : 0);
    *second = static_cast<Out>(reply.isData ? reply.data[1] : 0);
    return 0;
}

// Codes of the device's current input and current picture setting; none without one.
std::optional<int> CurrentInputCodeOf(const COrvelDisplayDevice& device);
std::optional<int> CurrentPictureModeOf(const COrvelDisplayDevice& device);

// Frame builders shared by the setters and the batch builders. Each prepares the record and
// returns 0 with the frame built, kOrvelNoFrame when the model needs none, or a failure.
int OrvelBuildPictureModeFrame(uint8_t displayId, int inputCode, int pictureModeCode, _CommandInfo& record);
int OrvelBuildColorTemperatureFrame(COrvelDisplayDevice& target, int code, COrvelDisplayDevice* source,
                                    _CommandInfo& record);
int OrvelBuildGammaFrame(uint8_t displayId, int gamma, _CommandInfo& record);
int OrvelBuildBacklightFrame(uint8_t displayId, int level, _CommandInfo& record);
// values: gains R, G, B, offsets R, G, B. colorTemperature: the code to carry on model types
// 1-3, or null for the target's current one.
int OrvelBuildWhiteBalanceFrame(COrvelDisplayDevice& target, const int values[6], const int* colorTemperature,
                                _CommandInfo& record);
int OrvelBuildAspectFrame(uint8_t displayId, int aspect, _CommandInfo& record);
// A frame of code with the given data bytes, each of which must lie in 0..high.
int OrvelBuildValuesFrame(uint8_t displayId, uint8_t code, std::initializer_list<int> values, int high,
                          _CommandInfo& record);
