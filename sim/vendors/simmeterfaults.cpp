/*
 * Keeps the scripted faults and the step log of a simulated meter behind one mutex, so a test
 * thread can steer a meter thread that is inside a call. Step does the work: it logs, may block on
 * the condition variable, then decides success.
 */
#include "sim/vendors/simmeterfaults.h"

#include <algorithm>

void CSimMeterFaults::SetAbsent(bool absent)
{
    std::lock_guard lock(m_mutex);
    m_absent = absent;
}

void CSimMeterFaults::SetTypeName(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_typeName = name;
}

void CSimMeterFaults::FailStep(const std::string& step)
{
    std::lock_guard lock(m_mutex);
    m_failStep = step;
}

void CSimMeterFaults::SilentAt(const std::string& step)
{
    std::lock_guard lock(m_mutex);
    m_silentStep = step;
}

void CSimMeterFaults::Wake()
{
    std::lock_guard lock(m_mutex);
    // Emptying the name is what releases the waiter, whose predicate checks just that; it also
    // keeps later steps from blocking.
    m_silentStep.clear();
    m_wakeAnswers = false;
    m_woken.notify_all();
}

void CSimMeterFaults::AnswerLate()
{
    std::lock_guard lock(m_mutex);
    m_silentStep.clear();
    m_wakeAnswers = true;
    m_woken.notify_all();
}

bool CSimMeterFaults::Absent() const
{
    std::lock_guard lock(m_mutex);
    return m_absent;
}

std::string CSimMeterFaults::TypeName() const
{
    std::lock_guard lock(m_mutex);
    return m_typeName;
}

bool CSimMeterFaults::Step(const std::string& step, const std::string& argument)
{
    std::unique_lock lock(m_mutex);
    // Logged before any blocking, so a test can see the step while its caller still hangs.
    m_steps.push_back(argument.empty() ? step : step + " " + argument);
    if (!m_silentStep.empty() && m_silentStep == step) {
        m_blocked = true;
        // Waiting releases the mutex, which lets IsBlocked, Wake and AnswerLate run meanwhile.
        m_woken.wait(lock, [this] { return m_silentStep.empty(); });
        m_blocked = false;
        // A late answer still fails if the same step is also set to fail.
        return m_wakeAnswers && m_failStep != step;
    }
    return m_failStep != step;
}

std::vector<std::string> CSimMeterFaults::Steps() const
{
    std::lock_guard lock(m_mutex);
    return m_steps;
}

size_t CSimMeterFaults::CountOf(const std::string& step) const
{
    std::lock_guard lock(m_mutex);
    // Compares whole entries, argument included: "Measure 0" is counted under that text, not under
    // "Measure".
    return static_cast<size_t>(std::count(m_steps.begin(), m_steps.end(), step));
}

bool CSimMeterFaults::IsBlocked() const
{
    std::lock_guard lock(m_mutex);
    return m_blocked;
}
