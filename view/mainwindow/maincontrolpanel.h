#pragma once
// The left-hand panel of the main window: the wall's displays as a check list (the checked ones
// and the current one are the targets of every command), the current display's information,
// Add, Delete, Rename and Tiling, and the power, input, picture-mode, aspect, OSD, test-pattern
// and transfer controls. Selecting a display re-binds the command manager's sender and
// completion threads to it.

#include "platform/messagesink.h"
#include "view/common/panelbase.h"
#include "view/connection/connectdialogmessagebox.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct _CommandInfo;
class CCheckListBoxEx;
class CColorPanelWindowHelper;
class CDisplayCommandControl;
class CDisplayDevice;
class CSubControlPanelBase;
class CSubPanelBase;
class CWaitDialog;
class IDisplayCommands;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class CMainControlPanel : public CPanelBase, public IMessageSink {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 316;
    static constexpr int kPanelWidth = 256;
    // Control ids.
    static constexpr int kAllOnId = 1427;
    static constexpr int kAllOffId = 1363;
    static constexpr int kListId = 1034;
    static constexpr int kAddId = 1035;
    static constexpr int kDeleteId = 1036;
    static constexpr int kRenameId = 1037;
    static constexpr int kInfoId = 1033;
    static constexpr int kTilingId = 1038;
    static constexpr int kDisplayGroupId = 1061;
    static constexpr int kPowerOnId = 1307;
    static constexpr int kStandbyId = 1308;
    static constexpr int kInputLabelId = 1046;
    static constexpr int kInputId = 1041;
    static constexpr int kPictureLabelId = 1047;
    static constexpr int kPictureId = 1042;
    static constexpr int kAspectLabelId = 1060;
    static constexpr int kAspectId = 1059;
    static constexpr int kOsdLabelId = 1065;
    static constexpr int kOsdId = 1530;
    static constexpr int kTestGroupId = 1062;
    static constexpr int kTestModeLabelId = 1048;
    static constexpr int kTestModeId = 1026;
    static constexpr int kTestPatternLabelId = 1049;
    static constexpr int kTestPatternId = 1043;
    static constexpr int kTransferGroupId = 1063;
    static constexpr int kManualTransferId = 1044;
    static constexpr int kAutoTransferId = 1045;
    // File and Edit commands whose menu items the panel enables.
    static constexpr int kFileCommandIds[4] = {32783, 32777, 32778, 32781};
    static constexpr int kUndoId = 57643;
    static constexpr int kRedoId = 57644;

    CMainControlPanel(IDisplayCommands& commands, CDialogBase* owner);
    ~CMainControlPanel() override;

    void SetSubControlPanel(CSubControlPanelBase* panel) { m_subPanel = panel; }
    CSubControlPanelBase* SubControlPanel() const { return m_subPanel; }

    // The main window's menu item of a command id (null when it has none).
    std::function<QAction*(int commandId)> menuAction;
    // The File-menu item states the frame keeps: greyed (colour matching) and disabled
    // (remote page shown); the item and its toolbar button are enabled only when neither is set.
    std::function<void(int commandId, bool greyed)> setFileItemGreyed;
    std::function<void(int commandId, bool disabled)> setFileItemDisabled;
    // Runs the connection dialog in add mode; returns its result.
    std::function<int(QWidget* owner)> runAddDialog;
    // Shows a message box (scripted by tests).
    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    // Opens the wall layout dialog (tests may replace it). The default one keeps the dialog in
    // layoutDialog, which the panel keeps informed of its checks, selection and colour matching.
    std::function<void()> openLayoutDialog;
    QPointer<QWidget> layoutDialog;
    // The PC's colour windows of the External test mode: show a pattern (opening the windows
    // when they are closed), and close them. By default the panel's own colour windows.
    std::function<void(int pattern)> showColorWindows;
    std::function<void()> closeColorWindows;

    // Any thread: the message is posted to the panel.
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    // A message sent (handled before this returns).
    int SendAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

    int GetMaxDisplayCount() const { return m_maxDisplayCount; }
    bool IsColorMatchingOn() const { return m_colorMatching; }

    // The edit guard before any command that changes a display: waits for the completion thread,
    // asks about page edits unless AutoTransfer is on, empties the history.
    bool ConfirmClearEditData();
    // Waits while the completion thread runs and is not idle, the event loop running meanwhile.
    static void WaitForCompletionIdle(IDisplayCommands& commands);
    bool SelectDisplay(int index);
    bool SetDisplayChecked(CDisplayDevice* device, bool on, int bits);
    // The read job, on a worker: the page code and the combos' input and picture mode are taken
    // on the UI thread before it starts.
    int ReadMissingValues(int pageCode, int selectedInput, int selectedPictureMode);
    // The page code the read job uses: the sub-control panel's, else the group's picture page.
    int ReadPageCode() const;
    // Reads what the current display lacks for the page shown, in a wait dialog. Asked for
    // while another read runs (a wait dialog serves events, among them a display or page change
    // posted before it opened), it waits for that read and then reads only what is still missing.
    void RunReadJob();
    // Runs job in a wait dialog as the display's read: after a read that runs has ended, and so
    // that a read asked for meanwhile waits for it.
    void RunAsReadJob(const std::function<int()>& job);
    void UpdateUndoRedoMenu();

    // Handlers of the panel's messages and buttons.
    void OnDisplayListSelChange();
    void OnAllOn();
    void OnAllOff();
    void OnAdd();
    void OnDelete();
    void OnRename();
    void OnTiling();
    void OnAutoTransferChanged();
    void OnTestModeChanged();
    void OnPowerOn();
    void OnStandby();
    void OnInputChanged();
    void OnPictureModeChanged();
    void OnTestPatternChanged();
    void OnAspectChanged();
    void OnOsdChanged();
    void OnMeasurePatternOff();
    void OnMeasurePatternOn();
    void OnManualTransfer();
    // Sends the page's edits (or, without edits, the whole page from the cache) to the current
    // display and takes the completed records itself; progress gets the count done.
    int TransferEditedSettings(int pageCode, const std::function<void(int done, int total)>& progress);

    // The jobs, on a wait dialog's worker; the combos' values are taken before they start.
    int PowerOnDisplays(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets);
    int StandbyDisplays(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets);
    // Returns 1 when the current display took the input, 0 when it was no target, -1 when it refused.
    int ChangeInput(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets, int code,
                    int pageCode);
    int ChangePictureMode(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets, int input,
                          int mode, int pageCode);
    int ChangeTestPattern(const std::vector<CDisplayDevice*>& targets, int mode, int pattern);
    // A display's internal test pattern shown again after its settings changed under it (after
    // 300 ms; also after a save's read whose switches may have ended it), and its input selected
    // again: the one the display shows, asked, not the one the program holds.
    static bool ShowsInternalTestPattern(const CDisplayDevice& device);
    static void RestoreTestPattern(CDisplayCommandControl& control, CDisplayDevice* device);
    // The name the picture-mode list shows for a picture mode code; empty for a code it never lists.
    static QString PictureModeLabel(int code);
    void StopInternalTestPatterns();
    int ChangeAspect(const std::vector<CDisplayDevice*>& targets, int aspect);
    int ChangeOsd(const std::vector<CDisplayDevice*>& targets, int value);
    // Displays whose picture mode changed on a first-generation wall: the exit restarts them.
    bool IsRestartNeeded(const CDisplayDevice& device) const;
    void ClearRestartNeeded() { m_restartNeeded.clear(); }

    void FillDisplayList(int index);
    // The list line: the ID as "%03d", then a blank and the name, then on LAN " (address)"; a LAN
    // display with neither ID nor name shows its address alone.
    static std::string FormatDisplayListText(const CDisplayDevice& device);
    // What a display is called where one name is shown (the transfer group, the page header): its
    // name, or for a display without one what its list line shows.
    static std::string DisplayCaption(const CDisplayDevice& device);
    // The information text of control 1033, lines joined by CR LF.
    std::string FormatDisplayInfo(const CDisplayDevice& device) const;

    int GetSelectedInput() const;
    int GetSelectedPictureMode() const;
    int GetSelectedTestMode() const;
    void SelectInputItem(int code);
    void SelectPictureModeItem(int code);
    void SelectTestPatternItem(int code);
    void ResetTestPatterns();
    void CloseColorWindows();
    int GetSelectedAspect() const;
    int GetSelectedOsd() const;
    void SelectAspectItem(int code);
    void SelectOsdItem(int code);
    bool IsLayoutOpen() const { return m_layoutOpen; }
    CColorPanelWindowHelper& ColorWindows() { return *m_colorWindows; }
    void FocusRemotePage();

    void UpdateControlStates();
    CDisplayCommandControl* GetSeriesCommandControl() const;
    bool HasAspectControl() const;
    bool HasOsdControl() const;
    bool ShowsFrequencies() const;
    bool IsReadNeeded(const CDisplayDevice* device) const;
    static bool IsReadNeeded(const CDisplayDevice* device, int pageCode);

    CCheckListBoxEx* DisplayList() const { return m_list; }
    int CurrentListIndex() const;

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

private:
    static void OnCommandCompleted(void* context, const _CommandInfo& record, CDisplayDevice* device);
    // Serves events until a read job that runs has ended; false when none ran.
    bool WaitForReadJob();
    // Starts the sender (stopped by the caller) so that each batch it hands over refreshes Undo
    // and Redo, also one whose records a page takes itself while the completion thread waits.
    void StartSender();

    QPushButton* AddButton(int id, const char* key);
    QComboBox* AddCombo(int id);
    QLabel* AddLabel(int id, const char* key);
    void PlaceRow(QLabel* label, QComboBox* combo, int y, int l);

    int OnDisplaySelected();
    int OnDisplayCheckToggled(int index);
    int OnLayoutCheckDisplay(int index, bool checked);
    void OnLayoutSelectDisplay(int index);
    void OnLayoutClosed(bool reopen);
    void OnDisplayListRefresh();
    void OnSubPageChanged();
    void OnSubPageShown(bool remote);
    void OnColorMatchingOn();
    void OnColorMatchingOff();
    // The All On job: the displays get their check and read their OSD values (a worker may run it).
    int CheckAllDisplays(const std::vector<CDisplayDevice*>& displays);
    // Posts message to the layout dialog when it is open.
    void NotifyLayoutDialog(unsigned message, uintptr_t wParam = 0);
    void UpdateAddDeleteButtons();
    void UpdateTransferGroupText(const CDisplayDevice& device);
    void FillInputList();
    void FillPictureModeList();
    void FillTestPatternList(int testMode);
    void FillAspectList();
    void FillOsdList();
    void UpdateSeriesControlStates();
    void AfterInputChange(int currentResult);
    // Runs a job in a wait dialog; from a worker (a nested job) it runs inline.
    void RunWaitJob(const std::function<int()>& job);
    std::vector<CDisplayDevice*> Targets() const;
    int ReadMissingPageValues(CDisplayDevice& device, int pageCode) const;
    // The sub-control panel's page of that code (null when there is none).
    CSubPanelBase* PageOfCode(int pageCode) const;
    void RegisterDevices();

    IDisplayCommands& m_commands;
    CSubControlPanelBase* m_subPanel = nullptr;
    int m_maxDisplayCount;
    bool m_colorMatching = false;
    bool m_layoutOpen = false;
    bool m_filling = false;
    bool m_suppressChangeLog = false;
    // The wait dialog of the read job that runs, or whose job has ended while its dialog is
    // still open; null when none is.
    CWaitDialog* m_readJob = nullptr;
    // The panel as the sender thread's hand-over listener reaches it: null once the panel is gone,
    // as the listener may outlive it.
    struct HandOverTarget {
        std::mutex lock;
        CMainControlPanel* panel = nullptr;
    };
    std::shared_ptr<HandOverTarget> m_handOverTarget = std::make_shared<HandOverTarget>();
    std::set<int> m_restartNeeded;  // serial numbers
    std::unique_ptr<CColorPanelWindowHelper> m_colorWindows;

    QPushButton* m_allOn;
    QPushButton* m_allOff;
    CCheckListBoxEx* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_rename;
    QPlainTextEdit* m_info;
    QPushButton* m_tiling;
    QGroupBox* m_displayGroup;
    QPushButton* m_powerOn;
    QPushButton* m_standby;
    QLabel* m_inputLabel;
    QComboBox* m_input;
    QLabel* m_pictureLabel;
    QComboBox* m_picture;
    QLabel* m_aspectLabel;
    QComboBox* m_aspect;
    QLabel* m_osdLabel;
    QComboBox* m_osd;
    QGroupBox* m_testGroup;
    QLabel* m_testModeLabel;
    QComboBox* m_testMode;
    QLabel* m_testPatternLabel;
    QComboBox* m_testPattern;
    QGroupBox* m_transferGroup;
    QPushButton* m_manualTransfer;
    QCheckBox* m_autoTransfer;
};
