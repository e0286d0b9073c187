#pragma once
// What the first-generation settings-page tests share: a sub-control panel of model type 1 over
// a command sink, a current display with known values, the frames of the queued batches by
// command code, and an edit typed into and left as a user would.

#include "model/orveldisplaydevice.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "view/common/editex.h"

#include <QCoreApplication>
#include <QFocusEvent>

#include <map>

// One binary request: its command code and data bytes.
struct OrvelFrame {
    int code = -1;
    std::vector<int> data;
};

// A6 ID 00 00 00 length 01 code data... checksum
inline OrvelFrame DecodeOrvelRequest(const std::string& request)
{
    OrvelFrame frame;
    if (request.size() < 9) {
        return frame;
    }
    frame.code = static_cast<uint8_t>(request[7]);
    for (size_t i = 8; i + 1 < request.size(); ++i) {
        frame.data.push_back(static_cast<uint8_t>(request[i]));
    }
    return frame;
}

// The frames of every batch queued so far, in order.
inline std::vector<OrvelFrame> QueuedFrames(const BatchSink& sink)
{
    std::vector<OrvelFrame> frames;
    for (const std::vector<std::string>& batch : sink.batches) {
        for (const std::string& request : batch) {
            frames.push_back(DecodeOrvelRequest(request));
        }
    }
    return frames;
}

// The data of the first queued frame with that code; empty when there is none.
inline std::optional<std::vector<int>> QueuedData(const BatchSink& sink, int code)
{
    for (const OrvelFrame& frame : QueuedFrames(sink)) {
        if (frame.code == code) {
            return frame.data;
        }
    }
    return std::nullopt;
}

// Types text into edit and leaves it: the change is reported, then the leave callback runs.
inline void TypeAndLeave(CEditEx* edit, const QString& text)
{
    edit->setText(text);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &leave);
}

class OrvelPageTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ConnectDisplayCommands(GetDisplayDeviceManager());
    }

    // The current display with input and picture mode selected.
    COrvelDisplayDevice& AddCurrentDisplay(int input, int pictureMode)
    {
        auto& display = static_cast<COrvelDisplayDevice&>(*AddDevice(1));
        display.SelectInput(input);
        display.SelectPictureMode(pictureMode);
        GetDisplayDeviceManager().SetCurrentDevice(&display);
        return display;
    }

    // Builds the model-group-0 sub-control panel and returns its page of type Page, initialised.
    template <typename Page>
    Page& MakePage()
    {
        return MakeSubPanelPage<Page>(m_panel, m_commands, m_boxes);
    }

    ScopedAppValue m_orvelModel{ModelType, 1};
    BatchSink m_sink;
    RecordingCommands m_commands{m_sink};
    ScriptedBoxes m_boxes;
    std::unique_ptr<CSubControlPanel> m_panel;
};
