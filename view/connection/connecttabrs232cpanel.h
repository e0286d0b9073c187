#pragma once
// The RS-232C tab of the connection dialog: the COM port and either one display ID (single mode)
// or a range of IDs (range mode), loaded from and saved to the Connect settings. In range mode
// Update searches the daisy chain on a search thread while a cancellable wait dialog is shown and
// lists the displays found for selection; the dialog's OK stays enabled only while there is
// something to connect. The connect itself is CRs232cConnectJob.
//
// Workers never touch a widget: the search and the connect each read a snapshot taken on the
// user-interface thread; search results come back as queued calls carrying the result by value.

#include "control/displaysearch.h"
#include "view/connection/connectdialogmessagebox.h"
#include "view/connection/connecttabpanelbase.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CComboEx;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// A COM port's name: "ConnectionSetting.ComPortNameFormat" with the number filled in as data.
QString ComPortName(int number);

// What the search or the connect reads of the tab.
struct Rs232cTabSnapshot {
    int comPort = 0;
    bool rangeMode = false;
    int startId = 1;
    int endId = 1;
    int autoPowerOn = 0;
    std::vector<int> selectedIds;
};

class CConnectTabRs232cPanel : public CConnectTabPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 315;
    static constexpr int kStartLabelId = 1021;
    static constexpr int kStartIdId = 1022;
    static constexpr int kEndCheckId = 1023;
    static constexpr int kEndIdId = 1024;
    static constexpr int kPortLabelId = 1025;
    static constexpr int kComPortComboId = 1026;
    static constexpr int kResultListId = 1027;
    static constexpr int kAutoPowerOnId = 1248;
    static constexpr int kUpdateId = 1019;
    static constexpr int kCautionId = 1551;

    CConnectTabRs232cPanel(CDialogBase* owner, int adding);
    ~CConnectTabRs232cPanel() override;

    void SetModelType(int modelType) override;
    void TakeSnapshot() override;

    // The RS-232C connect (worker thread): non-zero when at least one display was connected.
    virtual int ConnectDisplays(int modelType);
    // Writes the RS-232C values of UserSettings.
    virtual void SaveSettings();
    // The number of the chosen COM port item, -1 without one.
    virtual int GetComPortNumber() const;

    // Refills the COM port combo from the PC's ports and selects wanted (the first without it).
    void FillComPortCombo(int wanted);

    // The search callback (search thread): hands a copy of the result to the panel's thread.
    static void PostSearchResult(const DisplaySearchResult& result, CConnectTabRs232cPanel* panel);
    // The wait dialog's job and cancel job; -1 without a panel.
    static int RunSearchJob(CConnectTabRs232cPanel* panel);
    static int CancelSearch(CConnectTabRs232cPanel* panel);

    // Handlers.
    void OnUpdate();
    void OnEndIdCheck();
    void OnResultSelChange();
    void OnSearchResult(const DisplaySearchResult& result);
    void ClearResultList();

    // Seam: message boxes.
    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    // Seam: what the search hands the job (tests look at it).
    std::function<void(const DisplaySearchJob& job)> onSearchStarted;

    QListWidget* ResultList() const { return m_list; }
    const std::vector<DisplaySearchResult>& ResultEntries() const { return m_entries; }
    bool WasSearchCancelled() const { return m_cancelled.load(); }

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    void SearchDisplays();
    Rs232cTabSnapshot ReadControls() const;
    bool AnySelected() const;
    void EnableOwnerOkWhenVisible(bool enable);
    static void FillIdCombo(QComboBox* combo, int count);

    QLabel* m_startLabel;
    QComboBox* m_startId;
    QCheckBox* m_endCheck;
    QComboBox* m_endId;
    QLabel* m_portLabel;
    CComboEx* m_comPort;
    QListWidget* m_list;
    QCheckBox* m_autoPowerOn;
    QPushButton* m_update;
    QLabel* m_caution;

    std::vector<DisplaySearchResult> m_entries;
    Rs232cTabSnapshot m_searchSnapshot;
    Rs232cTabSnapshot m_connectSnapshot;

    DisplaySearchJob m_job;
    std::mutex m_searchLock;
    bool m_published = false;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_modelMismatch{false};
};
