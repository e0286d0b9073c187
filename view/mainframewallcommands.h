#pragma once
// The wall commands of the main window's File and Edit menus: all new, load all, save all,
// reload, undo, redo, and the exit sequence with its optional save and the restart of displays whose picture
// mode changed. Long steps run as jobs of wait or progress dialogs; file dialogs and message
// boxes sit behind seams that tests script.

#include "view/connectdialogmessagebox.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDisplayDevice;
class CDisplayDeviceDeserializer;
class CMainControlPanel;
class CSubControlPanelBase;
class IDisplayCommands;
class QWidget;

class CMainFrameWallCommands {
public:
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
    int ApplyLoadedSettings(const CDisplayDeviceDeserializer& reader, const std::function<void(int)>& progress);
    int CompleteSelectedDisplays(const std::function<void(int)>& progress);
    int SaveAllDisplays(const std::string& path, bool readEverything, const std::function<void(int)>& progress);
    int RestartDisplays();
    // After a load on model type 13 the displays restart: waits until every selected display
    // answers again, 120 s at most in all (then negative).
    int WaitForDisplaysAfterLoad(const CDisplayDeviceDeserializer* reader);

    // The save file dialog: the proposed name carries "<serial>_" when exactly one display is
    // selected outside the exit save. Empty when cancelled.
    std::string ChooseSaveFile(bool exitMode);
    void ShowSaveResult(int result);
    const std::string& LastFolder() const { return m_lastFolder; }

private:
    bool ConfirmClearEditData(bool clearHistory);
    int RunHistoryStep(bool undo);
    void RunHistoryCommand(bool undo);
    void AfterWallCommand();
    int RunProgressJob(const std::function<int(const std::function<void(int)>&)>& job);
    void RememberFolder(const std::string& path);
    std::string InitialFolder() const;

    IDisplayCommands& m_commands;
    QWidget* m_owner;
    CMainControlPanel* m_mainPanel;
    CSubControlPanelBase* m_subPanel;
    std::string m_lastFolder;
};
