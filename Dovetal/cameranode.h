#pragma once
// One open object of the camera module with its capability table and its children, and the
// operations on it. All of them run with the call gate held.

#include "Dovetal/modulebinding.h"
#include "platform/camera/cameramodule.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct CameraNode {
    maid::ObjectRecord object{};
    std::vector<maid::CapabilityInfo> capabilities;
    std::vector<std::unique_ptr<CameraNode>> children;
};

using NodeHolder = std::unique_ptr<CameraNode>;

// Longest wait for an asynchronous command, so that a module that never reports completion
// cannot hold the call gate for ever; long enough for a 30 s exposure with noise reduction.
inline constexpr uint64_t kCompletionTimeoutMs = 180000;
inline constexpr uint32_t kCompletionPollMs = 10;
// Readings of a capability table whose size keeps changing before the reading is given up.
inline constexpr int kMaxCapabilityReadings = 10;
// The largest sizes a module may report; a call that would need a bigger buffer fails. An object
// of a camera has a few hundred capabilities, a list a few hundred items or a few kilobytes of
// texts, the children list of a camera a few images at a time.
inline constexpr uint32_t kMaxCapabilities = 4096;
inline constexpr size_t kMaxListBytes = 65536;

// The bytes of an enumeration's items as the record states them; false when the element size is
// not positive or the items would take more than kMaxListBytes.
bool EnumListBytes(const maid::EnumRecord& record, size_t& bytes);

// parent none opens the module object itself (id 0). An object that opens but whose table cannot
// be read is closed again.
NodeHolder OpenNode(ModuleBinding& binding, CameraNode* parent, uint32_t id);
int32_t ReadCapabilities(CameraNode& node);
const maid::CapabilityInfo* FindCapability(const CameraNode& node, uint32_t id);
bool HasCapabilityOperation(const CameraNode& node, uint32_t id, uint32_t mask);
// Listed with that type and allowing one of the operations in mask.
bool HasCapabilityOf(const CameraNode& node, uint32_t id, uint32_t type, uint32_t mask);
bool ListChildren(CameraNode& node, std::vector<uint32_t>& ids);
bool InstallCallbacks(CameraNode& node);
// false when the command did not complete within kCompletionTimeoutMs.
bool WaitForCompletion(maid::ObjectRecord& object, const CompletionRecord& record);
// Starts an asynchronous command and waits for it as WaitForCompletion does, then, with idleAfter,
// makes one more idle call; false when the module refused the command (no idle call then) or it
// did not complete in time.
bool CallModuleAndWait(maid::ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType,
                       intptr_t data, bool idleAfter);
bool CloseNode(CameraNode& node);
void ReleaseNode(NodeHolder& holder);

// Reads an enumeration's record and its items into buffer (record.data points into it).
bool ReadEnumList(CameraNode& node, uint32_t id, maid::EnumRecord& record, std::vector<uint8_t>& buffer);
// The record holds the result of a get. Selects item index (low 16 bits) when the capability
// allows set and the index names an item; 0 when nothing was set.
bool SelectTextItem(CameraNode& node, uint32_t id, maid::EnumRecord& record, int index);
bool SelectValueItem(CameraNode& node, uint32_t id, maid::EnumRecord& record, int index);
// The module receives 1 for a non-zero flag and 2 for zero.
bool SetBooleanCapability(CameraNode& node, uint32_t id, int flag);
bool SetUnsignedCapability(CameraNode& node, uint32_t id, uint32_t value);

// The texts of a packed-string enumeration; a last text without terminator ends at the buffer's end.
std::vector<std::string> SplitTexts(const uint8_t* data, size_t bytes);
