/*
 * Runs a caller's job on many displays from a bounded set of threads and gathers an outcome for
 * each. Run groups the displays by link; the workers take groups from a shared counter and pass
 * each display to RunDisplay, while the calling thread waits and hands snapshots to the observer.
 * One mutex guards the outcomes, the running set, the cancel flag and the counters. No thread
 * holds it while it runs a job or the observer, so both may call Cancel.
 */
#include "model/command/wallreader.h"

#include "control/commandresult.h"
#include "model/displaydevice.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

// Displays behind one key share a link: the RS-232C port, or one LAN address and port.
std::string LinkKey(const CDisplayDevice& display, size_t index)
{
    if (const SerialPortSettings* serial = display.GetSerialSettings()) {
        return "serial " + std::to_string(serial->portNumber);
    }
    if (const ConnectionSettings* lan = display.GetLanSettings()) {
        return "lan " + std::string(lan->address, strnlen(lan->address, sizeof lan->address)) + ":" +
               std::to_string(lan->port);
    }
    // Offline: nothing goes on a wire, each display stands alone.
    return "none " + std::to_string(index);
}

}  // namespace

std::vector<std::vector<size_t>> CWallReader::GroupByLink(const std::vector<CDisplayDevice*>& displays)
{
    std::vector<std::vector<size_t>> groups;
    std::map<std::string, size_t> groupOfLink;
    for (size_t i = 0; i < displays.size(); ++i) {
        const std::string key = LinkKey(*displays[i], i);
        // emplace leaves an existing key as it is, so found names the group of the link's first
        // display. Port 1, a LAN address and port 1 again give the groups {0, 2} and {1}.
        const auto [found, added] = groupOfLink.emplace(key, groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[found->second].push_back(i);
    }
    return groups;
}

std::vector<CWallReader::Outcome> CWallReader::Run(const std::vector<CDisplayDevice*>& displays, const Job& job,
                                                   const Observer& observer)
{
    {
        const std::lock_guard lock(m_mutex);
        m_outcomes.assign(displays.size(), Outcome{});
        m_running.clear();
        m_dirty = false;
    }
    const std::vector<std::vector<size_t>> groups = GroupByLink(displays);
    size_t nextGroup = 0;
    size_t endedDisplays = 0;
    // Each worker serves whole links: the displays of a link one after another, in wall order.
    const auto work = [&] {
        for (;;) {
            size_t group = 0;
            {
                const std::lock_guard lock(m_mutex);
                if (nextGroup == groups.size()) {
                    return;
                }
                group = nextGroup++;
            }
            for (const size_t index : groups[group]) {
                RunDisplay(index, displays[index], job);
                // Taken only after RunDisplay has returned, since that locks the same
                // non-recursive mutex. The count rises after the outcome is marked ended, so a
                // full count means finished outcomes.
                const std::lock_guard lock(m_mutex);
                ++endedDisplays;
                m_dirty = true;
                m_changed.notify_all();
            }
        }
    };
    // At least one worker even when maxLinks is 0, or Run would wait forever. With no displays
    // there are no workers, and the wait below ends at once.
    const size_t workers = std::min(std::max<size_t>(maxLinks, 1), groups.size());
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t i = 0; i < workers; ++i) {
        threads.emplace_back(work);
    }
    std::vector<Outcome> snapshot;
    for (;;) {
        bool done = false;
        {
            std::unique_lock lock(m_mutex);
            // m_dirty keeps a change that came before this wait began, which a bare notification
            // would lose.
            m_changed.wait(lock, [&] { return m_dirty || endedDisplays == displays.size(); });
            done = endedDisplays == displays.size();
            m_dirty = false;
            snapshot = m_outcomes;
        }
        if (observer) {
            observer(snapshot);
        }
        if (done) {
            break;
        }
    }
    // The workers hold this function's locals by reference, so they must be gone before it
    // returns.
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::lock_guard lock(m_mutex);
    return m_outcomes;
}

void CWallReader::RunDisplay(size_t index, CDisplayDevice* display, const Job& job)
{
    {
        // The cancel check and the entry into m_running share one lock: a cancel comes either
        // before, and is seen here, or after, and finds the display in the set.
        const std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            m_outcomes[index].failure = kCommandNotSent;
            m_outcomes[index].ended = true;
            return;
        }
        m_outcomes[index].started = true;
        m_running.insert(display);
        // Watched before a cancel can reach it: Cancel gives up only what runs.
        display->WatchTransport();
        m_dirty = true;
    }
    m_changed.notify_all();
    const auto progress = [this, index](double percent) {
        const std::lock_guard lock(m_mutex);
        Outcome& outcome = m_outcomes[index];
        // Only a step of a whole percent is news worth waking the observer for.
        if (static_cast<int>(percent) != static_cast<int>(outcome.percent)) {
            m_dirty = true;
            m_changed.notify_all();
        }
        outcome.percent = percent;
    };
    const int result = job(display, progress);
    const std::lock_guard lock(m_mutex);
    // Taken out under the same lock that ends the watch, so Cancel cannot give up a display that
    // is no longer watched.
    m_running.erase(display);
    Outcome& outcome = m_outcomes[index];
    outcome.failure = display->EndTransportWatch();
    outcome.result = result;
    outcome.ended = true;
}

void CWallReader::Cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    for (CDisplayDevice* display : m_running) {
        display->GiveUpTransport(kCommandNotSent);
    }
}

bool CWallReader::Cancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void CWallReader::ClearCancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = false;
}
