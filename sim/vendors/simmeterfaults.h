#pragma once
// The misbehaviour of a simulated meter component, shared by its objects: absent, another model
// (its type name), one step that fails, one step at which it falls silent until woken. Every step
// is recorded by name, with its argument when it has one ("SetRemoteMode 0").

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class CSimMeterFaults {
public:
    void SetAbsent(bool absent);
    void SetTypeName(const std::string& name);
    void FailStep(const std::string& step);     // empty: none
    void SilentAt(const std::string& step);     // empty: none
    // Lets a silent step return (failing) and ends the silence.
    void Wake();
    // Lets a silent step return as if it had worked all along (a late answer) and ends the silence.
    void AnswerLate();

    bool Absent() const;
    std::string TypeName() const;
    // Records the step; false when it fails. A silent step blocks until Wake.
    bool Step(const std::string& step, const std::string& argument = {});
    std::vector<std::string> Steps() const;
    size_t CountOf(const std::string& step) const;
    // Whether a caller is blocked in a silent step.
    bool IsBlocked() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_absent = false;
    std::string m_typeName;
    std::string m_failStep;
    std::string m_silentStep;
    bool m_blocked = false;
    bool m_wakeAnswers = false;
    std::vector<std::string> m_steps;
};
