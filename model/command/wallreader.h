#pragma once
// Runs one job per display of a wall (a whole read before a save, the writes of a loaded file)
// on the displays side by side where their links are independent: each LAN display over its own
// connection on a thread of its own, the displays of one RS-232C port one after another on one
// thread, since they share the port. A display's job runs from start to end on one thread, so
// the display keeps its own pacing and command order. At most maxLinks links are served at once;
// the connections open at once are bounded apart by the command send manager.
//
// While its job runs a display's connection is watched: its first transport failure (time-out,
// closed connection, failed connect, a greeting that is no control greeting) gives the display up
// instead of failing every request still to come, and the other displays go on.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

class CDisplayDevice;

class CWallReader {
public:
    static constexpr size_t kMaxLinks = 64;

    // What became of one display's job.
    struct Outcome {
        bool started = false;
        bool ended = false;
        double percent = 0.0;
        // The transport failure that gave the display up, kCommandNotSent when it was cancelled;
        // 0 when its job ran to its end.
        int failure = 0;
        // The job's own result.
        int result = 0;
    };

    // The job of one display; it reports its own percent done (0-100) through progress.
    using Job = std::function<int(CDisplayDevice* display, const std::function<void(double percent)>& progress)>;
    // Called on the thread that runs Run whenever outcomes changed (changes close together are
    // handed over at once).
    using Observer = std::function<void(const std::vector<Outcome>& outcomes)>;

    size_t maxLinks = kMaxLinks;

    // Runs job on every display and returns when each has ended; the outcomes are in the order of
    // displays. Not re-entrant: one run per reader at a time. A reader cancelled before (also
    // just before, while its caller was on the way to Run) starts no display.
    std::vector<Outcome> Run(const std::vector<CDisplayDevice*>& displays, const Job& job,
                             const Observer& observer = nullptr);
    // Any thread: every display not yet done is given up. A display in the middle of a
    // transaction ends after it; one not started is not started. The cancel holds for every
    // later Run until ClearCancel.
    void Cancel();
    bool Cancelled() const;
    // Before the work that a user may cancel begins (never while a cancel can be on its way).
    void ClearCancel();

    // The displays grouped by link, in the order of their first display: the displays of one
    // group share a link and are served one after another.
    static std::vector<std::vector<size_t>> GroupByLink(const std::vector<CDisplayDevice*>& displays);

private:
    void RunDisplay(size_t index, CDisplayDevice* display, const Job& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_dirty = false;
    bool m_cancelled = false;
    std::vector<Outcome> m_outcomes;
    std::set<CDisplayDevice*> m_running;
};
