#pragma once
// The simulated display's own reading and writing of wire frames. Deliberately written apart
// from control/ so that a misreading there shows up as a disagreement with the simulator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kSimStx = 0x02;
constexpr uint8_t kSimEtx = 0x03;
constexpr uint8_t kSimCr = 0x0D;
constexpr uint8_t kSimBinaryRequestHeader = 0xA6;
constexpr uint8_t kSimBinaryReplyHeader = 0x21;

struct SimBinaryRequest {
    uint8_t displayId = 0;
    uint8_t code = 0;
    std::vector<uint8_t> data;
};

// An ID-addressed text command split into its parts; displayId is -1 without the prefix.
struct SimTextRequest {
    int displayId = -1;
    std::string text;       // the command text after the prefix
    std::string command;    // the first three characters
    std::string parameter;  // what follows "cmd:", empty when there is no ':'
};

uint8_t SimXor(const uint8_t* bytes, size_t count);
bool SimUsesBinaryFrames(int modelType);

// Total length of a binary request whose first six bytes are known (header through length byte).
size_t SimBinaryRequestLength(const uint8_t* header6);
bool SimParseBinaryRequest(const std::vector<uint8_t>& frame, SimBinaryRequest& out);
std::vector<uint8_t> SimBuildBinaryDataReply(uint8_t displayId, uint8_t code, const std::vector<uint8_t>& data);
std::vector<uint8_t> SimBuildBinaryAck(uint8_t displayId, uint8_t status);

// Reads "AD94;RAD:ddd;" (optional) and the command text; false when the text is not a command.
bool SimSplitTextCommand(const std::string& text, SimTextRequest& out);
std::string SimIdPrefix(int displayId);

std::string SimMd5Hex(const std::string& text);
bool SimIsLoopbackAddress(const std::string& dotted);
