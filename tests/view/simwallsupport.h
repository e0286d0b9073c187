#pragma once
// A wall of simulated displays on loopback with one opened device per display, for the window
// tests: each test names its own address block so that tests run side by side. Also the frames a
// simulated display received and the screenshot folder.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "sim/simdisplaywall.h"
#include "tests/simwallstart.h"
#include "view/connection/connecteddisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// The requests display received that contain command.
inline std::vector<std::string> FramesWith(const CSimDisplay& display, const std::string& command)
{
    std::vector<std::string> frames;
    for (const std::vector<uint8_t>& request : display.Received()) {
        std::string text(request.begin(), request.end());
        if (text.find(command) != std::string::npos) {
            frames.push_back(std::move(text));
        }
    }
    return frames;
}

// What a second-generation display answers to a text query, as over the LAN, without the status
// and the sub-item it repeats ("QPC:BLT" gives "050").
inline std::string AskText(CSimDisplay& display, const std::string& query)
{
    SimTextRequest request;
    request.text = query;
    request.command = query.substr(0, 3);
    request.parameter = query.size() > 4 ? query.substr(4) : std::string();
    const SimResponse response = display.RespondText(request, true);
    std::string body(response.bytes.begin(), response.bytes.end());
    if (body.size() >= 2 && body.compare(0, 2, "00") == 0) {
        body = body.substr(2);
    }
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) {
        body.pop_back();
    }
    if (!request.parameter.empty() && body.compare(0, request.parameter.size(), request.parameter) == 0) {
        body = body.substr(request.parameter.size());
    }
    return body;
}

// Where the answers a test holds back wait, on the displays' own threads, until it is released.
struct AnswerGate {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;

    // With lock held: until the gate is released.
    void Wait(std::unique_lock<std::mutex>& held)
    {
        changed.wait(held, [this] { return released; });
    }
    // Any thread: every answer held, or to come, goes out.
    void Release()
    {
        const std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

// Holds back one answer of a simulated display: its nth request of the text command waits,
// unanswered, on the display's own thread until Release (at the latest when the hold ends), so that
// a test looks at a window while the program surely waits for that answer; every other request is
// answered as the display answers it, or by answer where one is given.
class HeldReply {
public:
    HeldReply(CSimDisplay& display, const std::string& command, int nth, SimTextHandler answer = {})
        : m_state(std::make_shared<State>())
    {
        if (!answer) {
            answer = CSimDisplay::DefaultTextHandlers().at(command);
        }
        display.SetTextHandler(command, [state = m_state, answer, nth](SimDisplayState& s, const SimTextRequest& r) {
            std::unique_lock lock(state->lock);
            if (++state->requests == nth) {
                state->held = true;
                state->Wait(lock);
            }
            return answer(s, r);
        });
    }
    ~HeldReply() { Release(); }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    // The held request has come and waits (true also after its release).
    bool IsHeld() const
    {
        const std::lock_guard lock(m_state->lock);
        return m_state->held;
    }
    // Any thread: the held request (or the one to come) is answered.
    void Release() { m_state->Release(); }

private:
    struct State : AnswerGate {
        int requests = 0;
        bool held = false;
    };
    std::shared_ptr<State> m_state;
};

// The whole content of the file at path; empty when there is none.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How many requests the display received that hold the text.
inline int CountReceived(const CSimDisplay& display, const std::string& text)
{
    return static_cast<int>(FramesWith(display, text).size());
}

// Screenshots go beside the test programs' folder, for a person to look at.
inline QString ScreenshotPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(name);
}

// Runs the events for a moment, so that what was queued (refreshes, replies) is shown.
inline void SettleEvents()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A screenshot of widget saved under that name beside the test programs' folder for a person to
// look at; a page narrower than 300 pixels was not laid out.
inline QImage SaveScreenshot(QWidget& widget, const QString& name)
{
    const QImage image = widget.grab().toImage();
    EXPECT_GT(image.width(), 300);
    EXPECT_TRUE(image.save(ScreenshotPath(name)));
    return image;
}

// What a wall's devices get beyond the defaults.
struct SimWallSetup {
    int replyTimeoutMs = kDisplayReplyTimeoutMs;
    // When set, the reply time-out of display index once it is connected (a display whose silence
    // a test waits out gets a short one, the others the program's own). The connect itself runs
    // with replyTimeoutMs: a short limit there would fail the fixture's own read of a display that
    // answers late on a busy machine.
    std::function<int(size_t index)> replyTimeoutOf;
    // Runs for each display before its device is opened (a display's own state: what it holds
    // before the program meets it).
    std::function<void(size_t index, CSimDisplay& display)> prepare;
};

// Starts wall: count simulated displays of modelType from firstAddress on with the simulator's
// defaults; then one device per display is opened over loopback and named from what the display
// reports, as the program's connect does (no display ID over LAN; the display's own name, empty
// until someone names it, or "Display<n>" for models that keep none), the input the display
// shows selected, and appended to the device manager. Call through
// ASSERT_NO_FATAL_FAILURE where the rest of the test needs the wall.
inline void StartSimWall(std::unique_ptr<CSimDisplayWall>& wall, int modelType, size_t count,
                         const std::string& firstAddress, const SimWallSetup& setup = {})
{
    const SimWallStart start{
        .modelType = modelType, .count = count, .firstAddress = firstAddress, .replyTimeoutMs = setup.replyTimeoutMs};
    std::string error;
    wall = StartSimDisplayWall(start, error);
    ASSERT_TRUE(wall) << error;
    GetCacheManager();
    CDisplayDeviceManager& devices = GetDisplayDeviceManager();
    const int input = GetInputFamilyBase(GetInputFamily());
    for (size_t i = 0; i < count; ++i) {
        if (setup.prepare) {
            setup.prepare(i, wall->Display(i));
        }
        std::unique_ptr<CDisplayDevice> device = devices.CreateDevice(modelType);
        ASSERT_EQ(OpenSimWallDevice(*device, *wall, i, start), 0);
        // The input the display shows, asked as a connect asks it: a held input the display does
        // not show would be one a save's read puts back. A display that does not answer is taken
        // to show its family's first input. The question is no request of the test's.
        int shown = -1;
        CDisplayCommandControl* control = device->GetCommandControl();
        device->SelectInput(control != nullptr && control->GetInput(device.get(), &shown) >= 0 && shown >= 0 ? shown
                                                                                                      : input);
        wall->Display(i).ClearReceived();
        SimWallStart own = start;
        if (setup.replyTimeoutOf) {
            own.replyTimeoutMs = setup.replyTimeoutOf(i);
        }
        // The window registers the wall's displays with the send manager when it opens.
        int reopened = 0;
        ASSERT_TRUE(NameAndAddConnectedDisplay(device, [&](CDisplayDevice* added) {
            reopened = OpenSimWallDevice(*added, *wall, i, own);
        })) << "display " << i;
        ASSERT_EQ(reopened, 0) << "display " << i;
    }
}

// One simulated display of modelType on an RS-232C chain behind a pseudo-terminal that COM
// comPort points at, with the simulator's own ID; the display commands bound to the device
// manager and the device opened on that port (the program's reply time-out) with the display's ID, as
// the RS-232C search finds it, and appended to it. The caller unsets QUILVANE_COM<comPort> when
// it ends.
inline void StartSerialSimDisplay(std::unique_ptr<CSimDisplayWall>& wall, int modelType, int comPort)
{
    const SimWallStart start{.modelType = modelType, .comPort = comPort};
    std::string error;
    wall = StartSimDisplayWall(start, error);
    ASSERT_TRUE(wall) << error;
    GetCacheManager();
    ConnectDisplayCommands(GetDisplayDeviceManager());
    std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(modelType);
    ASSERT_EQ(OpenSimWallDevice(*device, *wall, 0, start), 0);
    GetDisplayDeviceManager().AppendDevice(std::move(device));
}
