#pragma once
// The one owner of both generations' cache controls and of the bulk reader, which reads every
// setting of one display before the wall is saved: it switches the display through each input
// and picture mode and puts every input's picture mode and the starting input back, also when a
// read fails. It runs on its own thread and reports its progress (0-100) through the message
// sink; only one bulk read runs at a time and it cannot be cancelled.

#include <atomic>
#include <functional>
#include <optional>
#include <map>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "model/cachecontrolorvel.h"
#include "model/cachecontrolpellar.h"

class CDisplayDevice;
class IMessageSink;

class CCacheManager {
public:
    // Posted after each step of a bulk read: wParam the percent done (0-100), lParam 0.
    static constexpr uint32_t kProgressMessage = 0x8082;

    // Registers both cache controls as the generations' cache controls.
    CCacheManager();
    // Waits for a running bulk read and withdraws the registration.
    virtual ~CCacheManager();
    CCacheManager(const CCacheManager&) = delete;
    CCacheManager& operator=(const CCacheManager&) = delete;

    CCacheControlOrvel orvelCache;
    CCacheControlPellar pellarCache;
    // The display the bulk reader works on; not owned.
    std::atomic<CDisplayDevice*> device{nullptr};
    // 1: every input of the model; 0: only the display's current input.
    std::atomic<int> readAllInputs{1};
    // Percent done of the running bulk read.
    std::atomic<double> progress{0.0};

    // Where progress is posted; null posts nothing. Set before a read starts.
    void SetProgressSink(IMessageSink* sink) { m_sink = sink; }

    // Thread procedure: parameter is the manager. 0 when the read succeeded, -1 otherwise.
    static int ReadAllSettingsThread(void* parameter);
    // 1 on success, 0 when the display had no current input, an input came without a picture
    // mode, or the display refused to switch to an input (its values are then not read; the other
    // inputs still are, and SkippedInputs names the refused ones).
    int ReadAllSettings(CDisplayDevice* target, int allInputs);
    // The same with the read's own progress (percent) handed to onProgress on the reading thread
    // in place of the manager's: reads of different displays may run side by side, each display
    // on one thread at a time.
    int ReadAllSettings(CDisplayDevice* target, int allInputs, const std::function<void(double)>& onProgress);
    // The input codes the last bulk read to end could not read because the display stayed on another
    // input.
    std::vector<int> SkippedInputs() const;
    // Whether the display's last bulk read switched its input or picture mode (a switch that
    // reached the display, put back or not): only such a read may have ended a test pattern.
    bool ReadSwitchedDisplay(const CDisplayDevice& device) const;

    // Starts a bulk read of the display; false when one is running or the display is null.
    bool StartReadAllSettings(CDisplayDevice* target, int allInputs);
    // Waits up to the time-out for the running bulk read; true when none runs any more (the
    // thread is then joined and its exit code kept).
    bool WaitReadAllSettings(int timeoutMilliseconds);
    bool IsReading() const;
    int LastExitCode() const { return m_exitCode.load(); }

private:
    // One display's read: its steps and the inputs it could not read.
    struct ReadRun {
        int steps = 0;
        int total = 0;
        std::vector<int> skipped;
        std::function<void(double)> progress;
        // The input a first-generation display reported at the start of this read, with its
        // picture mode: the read does not switch the display to it again.
        std::optional<int> reportedInput;
        // A picture-mode switch the display refused: that mode was not read.
        bool modeRefused = false;
        // An input or picture-mode switch of the read reached the display.
        bool switched = false;
    };
    void Step(ReadRun& run);
    int ReadAllSettingsOnce(CDisplayDevice* target, int allInputs, ReadRun& run);
    // Reads every picture mode of the input the device has selected; switchTo puts the display
    // (or only the device) on a mode.
    // switchTo tells whether the display shows the mode now: a mode it refused is not read.
    void ReadModes(CDisplayDevice* target, const std::vector<int>& modes, const std::function<bool(int)>& switchTo,
                   ReadRun& run);
    // startInput: the input the device holds as the display's; displayInput: the one the display
    // showed when the read began, which it is left on.
    int ReadIntoDevice(CDisplayDevice* target, CDisplayCommandControl& control, int startInput, int displayInput,
                       const std::vector<int>& visited, ReadRun& run);
    int ReadHeldSettings(CDisplayDevice* target, CDisplayCommandControl& control, int startInput,
                         const std::vector<int>& visited, const std::map<int, int>& startModes, ReadRun& run);

    IMessageSink* m_sink = nullptr;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_finishedChanged;
    bool m_finished = true;
    std::vector<int> m_skippedInputs;  // under m_mutex
    // The displays a bulk read has filled (device instance, its serial number, every input or only
    // the current one); a later read of one of them switches the display only where it must ask.
    using HeldKey = std::tuple<uint64_t, int, bool>;
    std::set<HeldKey> m_held;  // under m_mutex
    std::set<uint64_t> m_switched;  // device instances whose last read switched; under m_mutex
    std::atomic<int> m_exitCode{0};
};

// The program's one cache manager, built on first use; its cache controls are then registered.
CCacheManager& GetCacheManager();
