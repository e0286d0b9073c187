#pragma once
// Appending one frame to a command batch of the second-generation controller: built into a
// fresh record, addressed for the target display, copied to the end of the list.

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include "control/commandinfo.h"
#include "model/optionalvalue.h"

class CDisplayDevice;
class CPellarDisplayDevice;

using PellarFrameBuilder = std::function<int(uint8_t* frame, int* length)>;

// 0, or the builder's refusal / -1 for a failed addressing (nothing appended then).
int AppendPellarFrame(CDisplayDevice* target, CommandInfoList& list, const PellarFrameBuilder& build,
                      int undoFlag = 0);

// Keeps the first failure of a run of steps: the first negative result wins.
inline int FirstFailure(int sofar, int next) { return sofar < 0 ? sofar : next; }

// Appends copies of the records with the flag that makes each request its own undo frame
// (kUndoOpensBracket or kUndoClosesBracket: the records' place in a bracket).
void AppendOwnUndoRecords(const CommandInfoList& records, CommandInfoList& list, int undoFlag);

// Target and source of a batch as second-generation devices; both null unless both are.
struct PellarPair {
    CPellarDisplayDevice* target = nullptr;
    CPellarDisplayDevice* source = nullptr;
    bool Valid() const { return target != nullptr && source != nullptr; }
};
PellarPair AsPellarPair(CDisplayDevice* target, CDisplayDevice* source);

// The code of the device's current input, empty without one.
std::optional<int> CurrentInputCode(const CDisplayDevice& device);

inline bool IsModelIn(int modelType, std::initializer_list<std::pair<int, int>> ranges)
{
    for (const auto& [low, high] : ranges) {
        if (InRange(modelType, low, high))
            return true;
    }
    return false;
}

template <typename T>
std::optional<int> OptionalInt(const std::optional<T>& value)
{
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// A frame builder of one value bound to the value.
inline PellarFrameBuilder BindValue(int (*builder)(int, uint8_t*, int*), int value)
{
    return [=](uint8_t* frame, int* length) { return builder(value, frame, length); };
}

// Appends frames for one target while nothing has failed; keeps the first failure.
class PellarListAppender {
public:
    PellarListAppender(CDisplayDevice* target, CommandInfoList& list) : m_target(target), m_list(list) {}

    void Add(const PellarFrameBuilder& build)
    {
        if (m_result >= 0)
            m_result = AppendPellarFrame(m_target, m_list, build);
    }
    // Only when the value is known.
    void AddKnown(std::optional<int> value, int (*builder)(int, uint8_t*, int*))
    {
        if (value)
            Add(BindValue(builder, *value));
    }
    int Result() const { return m_result; }

private:
    CDisplayDevice* m_target;
    CommandInfoList& m_list;
    int m_result = 0;
};
