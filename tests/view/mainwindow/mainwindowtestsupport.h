#pragma once
// What the main-window tests share: a command manager that records every call before it passes
// it on to the program's own, scripted message boxes, and a fixture that keeps the program-wide
// values, settings and devices of one test to itself.

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "app/usersettings.h"
#include "model/command/displaycommands.h"
#include "model/displaydevicemanager.h"
#include "view/common/waitdialog.h"
#include "view/connection/connectdialogmessagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordingCommands : public IDisplayCommands {
public:
    explicit RecordingCommands(IDisplayCommands& real = GetDisplayCommands()) : m_real(real) {}

    std::vector<std::string> calls;
    // Set before the window starts the sender: what the sender does right after the program's own
    // listener each time it hands a batch's records over.
    std::shared_ptr<std::function<void()>> afterHandOver = std::make_shared<std::function<void()>>();

    int StartCompletion(CompletionCallback callback, void* context) override
    {
        calls.push_back("StartCompletion");
        return m_real.StartCompletion(callback, context);
    }
    int StopCompletion() override
    {
        calls.push_back("StopCompletion");
        return m_real.StopCompletion();
    }
    bool IsCompletionRunning() const override { return m_real.IsCompletionRunning(); }
    bool IsCompletionIdle() const override { return m_real.IsCompletionIdle(); }
    bool WaitUntilIdle(uint32_t timeoutMs) override { return m_real.WaitUntilIdle(timeoutMs); }
    int StartSender() override
    {
        calls.push_back("Start");
        return m_real.StartSender();
    }
    int StopSender() override
    {
        calls.push_back("Stop");
        return m_real.StopSender();
    }
    // The program's listener runs first, then the test's (afterHandOver), on the sender thread.
    void SetHandOverListener(std::function<void()> listener) override
    {
        m_real.SetHandOverListener([listener = std::move(listener), after = afterHandOver] {
            if (listener) {
                listener();
            }
            if (after && *after) {
                (*after)();
            }
        });
    }
    int RegisterDisplay(CDisplayProperty* device) override { return m_real.RegisterDisplay(device); }
    int UnregisterDisplay(CDisplayProperty* device) override
    {
        calls.push_back("Unregister " + std::to_string(device->GetSerialNumber()));
        return m_real.UnregisterDisplay(device);
    }
    void SelectDisplay(CDisplayProperty* device) override
    {
        calls.push_back("SelectDisplay " + std::to_string(device->GetSerialNumber()));
        m_real.SelectDisplay(device);
    }
    int QueueBatch(CDisplayDevice* device, const CommandInfoList& batch) override
    {
        calls.push_back("QueueBatch");
        return m_real.QueueBatch(device, batch);
    }
    int QueueBatchAndCollect(CDisplayDevice* device, const CommandInfoList& batch, uint32_t idleTimeoutMs,
                             int maxPolls, uint32_t pollMs) override
    {
        calls.push_back("QueueBatchAndCollect");
        return m_real.QueueBatchAndCollect(device, batch, idleTimeoutMs, maxPolls, pollMs);
    }
    CommandHistory& History() override { return m_real.History(); }

private:
    IDisplayCommands& m_real;
};

// Answers message boxes from a queue (IDYES = 6 when empty) and records each text key.
struct ScriptedBoxes {
    std::deque<int> answers;
    std::vector<std::string> shown;

    ConnectMessageBox Box()
    {
        return [this](QWidget*, std::string_view, std::string_view text, unsigned) {
            shown.emplace_back(text);
            if (answers.empty()) {
                return 6;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

// Chooses the item with that code as a user would.
inline void ChooseItem(QComboBox* combo, int code)
{
    const int index = combo->findData(QVariant::fromValue<qint64>(code));
    ASSERT_GE(index, 0) << code;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Runs the event loop until done() holds or 10 s passed; returns done().
inline bool ProcessEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// The wait dialogs shown now: one per job that runs (a read, an Undo, ...).
inline int OpenWaitDialogs()
{
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        open += qobject_cast<CWaitDialog*>(window) != nullptr && window->isVisible() ? 1 : 0;
    }
    return open;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings = GetUserSettings();
        GetUserSettings() = UserSettings{};
        GetDisplayDeviceManager().DeleteAllDevices();
    }
    void TearDown() override
    {
        ClearDevices();
        // A line a closed window never took would be shown by the next test's window in place
        // of one of its own.
        std::string line;
        while (theMessageManager.TakeLine(&line)) {
        }
        GetDisplayCommandManager().GetSendMgr().History().Clear();
        GetUserSettings() = m_settings;
    }

    // The send manager forgets the displays before they are freed.
    static void ClearDevices()
    {
        CDisplayCommandManager& manager = GetDisplayCommandManager();
        manager.StopCompletionThread();
        manager.GetSendMgr().Stop();
        manager.GetSendMgr().ResetRegistrations();
        GetDisplayDeviceManager().DeleteAllDevices();
    }

    // Devices that are never opened: commands to them fail at once, nothing goes on the wire.
    CDisplayDevice* AddDevice(std::optional<int> id, const std::string& name = "")
    {
        std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(ModelType.load());
        if (id) {
            device->SetDisplayId(*id);
        }
        if (!name.empty()) {
            device->SetDisplayName(name);
        }
        return GetDisplayDeviceManager().AppendDevice(std::move(device));
    }

    ScopedAppValue m_modelType{ModelType, 5};
    ScopedAppValue m_connectionMode{ConnectionMode, kConnectionModeRs232c};
    ScopedAppValue m_autoTransfer{AutoTransfer, 0};
    UserSettings m_settings;
};
