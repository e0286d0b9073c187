#pragma once
// The wall commands of the main window's File and Edit menus: all new, load all, save all,
// reload, undo, redo, and the exit sequence with its optional save and the restart of displays whose picture
// mode changed. Long steps run as jobs of wait or progress dialogs; file dialogs and message
// boxes sit behind seams that tests script.

#include "model/command/wallreader.h"
#include "model/wallfilesave.h"
#include "platform/hresult.h"
#include "view/connection/connectdialogmessagebox.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDisplayDevice;
class CDisplayDeviceDeserializer;
class CMainControlPanel;
class CSubControlPanelBase;
class CSubPanelBase;
class IDisplayCommands;
class QWidget;

class CMainFrameWallCommands {
public:
    // A save the user cancelled: nothing was written.
    static constexpr int kSaveCancelled = MakeHresult(0x80004004u);

    CMainFrameWallCommands(IDisplayCommands& commands, QWidget* owner, CMainControlPanel* mainPanel,
                           CSubControlPanelBase* subPanel);
    ~CMainFrameWallCommands();

    // A file dialog: save (true) or open; the proposed path; returns the chosen path, empty when
    // cancelled. The default asks the user ("*.dsi", overwrite prompt on saving).
    std::function<std::string(bool save, const std::string& proposed)> chooseFile;
    // Answers the exit's save question: true saves (the finish dialog by default).
    std::function<bool(int& finishSaveType)> askSaveAtExit;
    ConnectMessageBox messageBox = DefaultConnectMessageBox();

    void OnAllNew();
    void OnLoadAll();
    void OnSaveAll();
    void OnReload();
    void OnUndo();
    void OnRedo();
    // Whether the main window may close.
    bool ConfirmExit();

    // The jobs (any thread).
    // Factory reset of every selected display of a second-generation wall, each followed by the
    // default picture values of every input and picture mode. Every display is reset whatever
    // the others answered; negative when the reset of any display failed.
    int ResetAllDisplays(const std::function<void(int)>& progress);
    // One display: its progress runs from base to base + share. Negative when switching the
    // display into or out of its reset state, or the reset command itself, failed; the default
    // values are sent without being checked.
    int ResetDisplay(CDisplayDevice* display, const std::function<void(int)>& progress, int base, int share);
    // Sends every device read to its display, entry after entry in file order, the displays side
    // by side where their links allow; a display whose link fails, or that the user cancelled, gets
    // nothing more. Negative when a display did not get everything the file holds for it (they are
    // kept, as the user knows them, for the message), kSaveCancelled when the user cancelled first.
    int ApplyLoadedSettings(const CDisplayDeviceDeserializer& reader, const std::function<void(int)>& progress);
    // Reads what the selected displays lack of everything a file entry holds for their current
    // inputs, side by side where their links allow; a display whose link fails is given up at
    // once, and one whose read leaves its entry incomplete (it refuses or answers nonsense) is
    // not read. kSaveCancelled when the user cancelled.
    int CompleteSelectedDisplays(const std::function<void(int)>& progress);
    // Reads every display (clearing its values first) and writes the file; a display that could
    // not be read whole keeps the entry the file held for it, if any. kSaveCancelled (nothing written)
    // when the user cancelled.
    int SaveAllDisplays(const std::string& path, bool readEverything, const std::function<void(int)>& progress);
    int RestartDisplays();
    // After a load on model type 13 the displays restart: waits until every selected display
    // answers again, 120 s at most in all (then negative).
    int WaitForDisplaysAfterLoad(const CDisplayDeviceDeserializer* reader);

    // The save file dialog: the proposed name carries "<serial>_" when exactly one display is
    // selected outside the exit save. Empty when cancelled.
    std::string ChooseSaveFile(bool exitMode);
    // The message after a save: the write's error, the displays that could not be read, or
    // success, then the displays Save all left out because they were not ticked; nothing after
    // a cancelled save.
    void ShowSaveResult(int result);
    // After a cancelled save: names each display that was left with something the read switched.
    void TellDisplaysLeftSwitched();
    // The displays the last save could not read at all, as the user knows them.
    const std::vector<std::string>& UnreadDisplays() const { return m_unread; }
    const std::string& LastFolder() const { return m_lastFolder; }

private:
    // After the exit save's read: false when the user cancelled it, else the save is past its Cancel.
    bool SaveMayGoOn();
    bool ConfirmClearEditData(bool clearHistory);
    int RunHistoryStep(bool undo, CSubPanelBase* page);
    void RunHistoryCommand(bool undo);
    void AfterWallCommand();
    int RunProgressJob(const std::function<int(const std::function<void(int)>&)>& job, bool cancellable = false);
    // Runs job on every display through the wall reader, reporting the progress of the whole
    // wall and each display's state to the running progress dialog.
    std::vector<CWallReader::Outcome> ReadWall(const std::vector<CDisplayDevice*>& displays,
                                               const CWallReader::Job& job, const std::function<void(int)>& progress);
    // Writes the file (see SaveWallFile) and notes the displays it did not save whole for the
    // message; a file written makes its folder the last folder.
    int WriteWallFile(const std::string& path, const std::vector<CDisplayDevice*>& displays,
                      const std::vector<CWallReader::Outcome>& outcomes, bool everyInput);
    void RememberFolder(const std::string& path);
    std::string InitialFolder() const;

    IDisplayCommands& m_commands;
    QWidget* m_owner;
    CMainControlPanel* m_mainPanel;
    CSubControlPanelBase* m_subPanel;
    std::string m_lastFolder;
    CWallReader m_wallReader;
    // Set by the progress dialog that runs a job, for the job's text of each display's state.
    std::function<void(const std::string&)> m_progressMessage;
    // Set likewise: the exit save's read is over and its file is to be written; false when the
    // user cancelled first (see CProgressDialog::CloseCancel).
    std::function<bool()> m_closeCancel;
    // The user's Cancel reached the last progress dialog, at whatever point of its job.
    bool m_progressCancelled = false;
    // The user clicked Cancel in the running progress dialog: a display not begun then is not
    // begun, whatever became of the Cancel in the wall reader.
    std::atomic<bool> m_cancelClicked{false};
    // The displays and outcomes of the last completion of the selected displays.
    std::vector<CDisplayDevice*> m_readDisplays;
    std::vector<CWallReader::Outcome> m_readOutcomes;
    std::vector<std::string> m_unread;
    // A display the last save did not save whole: not read at all, or read with gaps (what the
    // earlier entry gave, what is missing), and what became of the entry the file held for it.
    struct SaveNote {
        using Earlier = WallSaveNote::Earlier;
        std::string label;
        Earlier earlier = Earlier::None;
        bool read = false;
        std::string kept;
        std::string missing;
        std::string unlisted;
        std::string leftIn;
        std::string leftInLinkLost;
        std::string leftInMaybe;
        bool serialCodeUnread = false;
        // Why it could not be read; empty when that is not known.
        std::string notReadBecause;
        // Why Load all would not load its entry in the file whole; empty when it would.
        std::string entryIncomplete;
    };
    std::vector<SaveNote> m_notSaved;
    // Lines naming the displays whose place the file held for another unit (replaced).
    std::vector<std::string> m_otherUnits;
    // The displays of the wall Save all left out because they were not ticked, a line each.
    std::string m_notTicked;
    // The displays the last load did not give everything the file holds for them.
    std::vector<std::string> m_notSet;
    size_t m_savedDisplays = 0;
    // The last save read no display: the file was not written.
    bool m_fileLeft = false;
};
