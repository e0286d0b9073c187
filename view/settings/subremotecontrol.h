#pragma once
// The "Remote" page of the second-generation sub-control panel: a virtual remote control for every
// checked display at once. Six menu buttons open the displays' on-screen menus, six control
// buttons and two volume buttons (layout 406) press the remote's keys, and a command console sends
// one free text command to every checked display and lists each display's reply. The page has no
// edit copy. Every button's work runs as the job of a wait dialog; the jobs get the checked
// displays as a snapshot and touch no widget (console lines come back through queued calls).
//
// The keyboard drives the buttons while the console is off: Tab walks the menu buttons (each
// one reached is clicked), Enter, Esc and the arrow keys click Enter, RETURN and the arrows.

#include "view/settings/settingspagebase.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEditEx;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class CSubRemoteControl : public CSettingsPageBase {
    Q_OBJECT

public:
    using DisplayList = std::vector<std::shared_ptr<CDisplayDevice>>;
    using LineSink = std::function<void(const std::string& line)>;

    // Menu buttons in Tab order: PICTURE, AUDIO, POSITION, SETUP, OPTION, RECALL.
    static constexpr int kMenuButtonIds[6] = {1317, 1418, 1363, 1464, 1465, 1466};
    static constexpr int kOptionIndex = 4;
    static constexpr int kPositionIndex = 2;
    // Control and volume buttons.
    static constexpr int kEnterId = 1474;
    static constexpr int kReturnId = 1469;
    static constexpr int kLeftId = 1471;
    static constexpr int kUpId = 1470;
    static constexpr int kRightId = 1472;
    static constexpr int kDownId = 1473;
    static constexpr int kVolumeUpId = 1318;
    static constexpr int kVolumeDownId = 1419;
    static constexpr int kVolumeGroupId = 1479;
    // Console.
    static constexpr int kConsoleEnableId = 1499;
    static constexpr int kCommandEditId = 1495;
    static constexpr int kResponseEditId = 1494;
    static constexpr int kSendId = 1362;

    // Virtual keys of the key job.
    static constexpr int kKeyEnter = 13;
    static constexpr int kKeyReturn = 27;
    static constexpr int kKeyLeft = 37;
    static constexpr int kKeyUp = 38;
    static constexpr int kKeyRight = 39;
    static constexpr int kKeyDown = 40;

    // The longest console text that still fits one frame with STX, ETX and a display-ID prefix.
    static const int kMaxCommandTextLength;

    // Layout 406 (with the volume buttons) for model types 29-31, else 386.
    static int TemplateForModel();

    CSubRemoteControl(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubRemoteControl() override;

    bool TakeReCacheFlag() override;

    // A button of the page as the user clicks it: its job in a wait dialog, then the report.
    void OnButton(int id);
    // The Tab key: the next menu button the model has gets the focus and is clicked.
    void CycleMenuButton();
    // The console's check box: the edit, the response and Send follow it.
    void OnCommandControlEnable();
    // Send, or Enter in the command edit.
    void OnSend();
    // After a button's wait dialog closed: the error message (unless cleared by a Tab to
    // POSITION), then the flags.
    void ReportJobResult(int result, bool report);

    int MenuPosition() const { return m_menuPosition; }
    bool CommandsSent() const { return m_commandsSent != 0; }
    // The console lines received so far, as formatted (with CR LF).
    const std::vector<std::string>& ResponseLines() const { return m_responseLines; }

    // Whether a console text may go to the displays: printable bytes only (no control byte, no
    // 0x7F) and short enough for one frame with the display-ID prefix.
    static bool IsSendableCommandText(const std::string& text);
    // "ID:%03d->reply\r\n" for a display on the serial link (-1 without an ID), else
    // "IP:address->reply\r\n".
    static std::string FormatResponseLine(const CDisplayDevice& display, const std::string& reply);

    // The jobs: each works through the displays in order and returns 0 or the last failure.
    static int PictureMenuJob(const DisplayList& displays);
    static int AudioMenuJob(const DisplayList& displays);
    static int PositionMenuJob(const DisplayList& displays);
    static int SetupMenuJob(const DisplayList& displays);
    static int OptionMenuJob(const DisplayList& displays);
    static int RecallJob(const DisplayList& displays);
    static int ControlKeyJob(const DisplayList& displays, int virtualKey);
    static int VolumeUpJob(const DisplayList& displays);
    static int VolumeDownJob(const DisplayList& displays);
    static int OnSendCommand(const DisplayList& displays, const std::string& text, const LineSink& addLine);

    // The checked displays in list order (the snapshot a job gets).
    static DisplayList CheckedDisplays();

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildControls();
    // The keyboard rules; true when the key was used.
    bool PreTranslateKey(int key, QWidget* target);
    void PostClick(int id);
    int RunJob(const std::function<int(const DisplayList&)>& job);
    void AppendResponseLine(const std::string& line);
    void ApplyArrowIcons();

    int m_menuPosition = -1;
    bool m_reportErrors = true;
    int m_commandsSent = 0;
    CEditEx* m_commandEdit = nullptr;
    bool m_commandControl = false;
    QCheckBox* m_consoleEnable = nullptr;
    QPlainTextEdit* m_response = nullptr;
    std::vector<std::string> m_responseLines;
};
