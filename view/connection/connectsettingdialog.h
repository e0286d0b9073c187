#pragma once
// The connection dialog every run begins with: the user chooses the model of the wall's
// displays and how they are reached (LAN, RS-232C, or offline once the service password was
// accepted), and OK connects them in a wait dialog. A successful OK leaves ModelType,
// ConnectionMode, the new devices, the model's defaults and the Connect settings behind. The
// main panel's Add button shows it again in adding mode to add displays of the same model.

#include "app/ipv4address.h"
#include "view/common/dialogbase.h"
#include "view/connection/connectdialogmessagebox.h"

#include <functional>
#include <string>

class CConnectTabLanPanel;
class CConnectTabOfflinePanel;
class CConnectTabPanelBase;
class CConnectTabRs232cPanel;
class CTabCtrlEx;
class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QMenu;
class QMenuBar;
class QPushButton;

// What the display-ID auto setup is preset with.
struct AutoSetupPreset {
    int modelType = 0;
    int tabIndex = 0;
    Ipv4Address startAddress;
    int port = 0;
    std::string userName;
    std::string password;
    int comPort = -1;
    ~AutoSetupPreset();
};

class CDisplayIdAutoSetupDialog;
// Hands the preset to the display-ID auto setup before it is shown.
void PresetAutoSetupDialog(CDisplayIdAutoSetupDialog& dialog, const AutoSetupPreset& preset);

// The panels the dialog holds; the program's own unless a test gives stand-ins.
struct ConnectPanelFactory {
    std::function<CConnectTabLanPanel*(CDialogBase* owner, int adding)> lan;
    std::function<CConnectTabRs232cPanel*(CDialogBase* owner, int adding)> rs232c;
};

class CConnectSettingDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 310;
    static constexpr int kMenuId = 311;
    static constexpr int kHeadingId = 1004;
    static constexpr int kModelGroupId = 1005;
    static constexpr int kSeriesTabsId = 1508;
    static constexpr int kModelComboId = 1006;
    static constexpr int kConnectionTabsId = 1007;
    static constexpr int kMenuAutoSettings = 32774;
    static constexpr int kMenuLanSetupByRs232c = 32803;
    static constexpr int kMenuServicePassword = 32775;
    static constexpr int kMenuVersion = 32776;
    static constexpr int kTabLan = 0;
    static constexpr int kTabRs232c = 1;
    static constexpr int kTabOffline = 2;

    CConnectSettingDialog(QWidget* parent, int adding, ConnectPanelFactory factory = {});
    ~CConnectSettingDialog() override;

    // Set by the start-up before the dialog is shown: centre it over the main window's bounds.
    int centre = 0;

    // Seams the dialogs of the Option menu and the message boxes go through.
    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    std::function<void(const AutoSetupPreset&)> openAutoSettings;
    std::function<void(int modelType, int comPort)> openLanSetupByRs232c;
    // The service-password prompt; by default CPasswordDialog with this dialog's message box.
    std::function<void()> runPasswordPrompt;

    // The model type of the selected series tab and combo item; 3 when they name none.
    int GetSelectedModelType() const;
    int SelectedConnectionTab() const;
    bool IsModel32Offered() const { return m_offer32 != 0; }

    // The menu handlers.
    void OnAutoSettings();
    void OnLanSetupByRs232c();
    void OnServicePassword();
    void OnVersion();

    // Leaving: true when the user agreed (asked once, only at start-up).
    bool ConfirmExit();

    CConnectTabLanPanel* LanPanel() const { return m_lanPanel; }
    CConnectTabRs232cPanel* Rs232cPanel() const { return m_rs232cPanel; }
    CConnectTabOfflinePanel* OfflinePanel() const { return m_offlinePanel; }
    CTabCtrlEx* ConnectionTabs() const { return m_connectionTabs; }
    QButtonGroup* SeriesTabs() const { return m_series; }
    QComboBox* ModelCombo() const { return m_modelCombo; }
    QMenu* OptionMenu() const { return m_optionMenu; }
    QAction* MenuItem(int id) const;

    // Selects a series tab as a click does.
    void SelectSeriesTab(int series);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnModelSelChange();
    void OnSeriesTabChange();
    void OnConnectionTabChange();
    void FillModelCombo(int series);
    void InsertSeriesButtons();
    void SelectInitialModel(int savedModelType);
    void SelectConnectionTab(int index);
    void CentreOverMainWindow();
    void ApplyAddingMode(int savedConnectionType, int savedModelType);
    int RunConnectJob(QWidget* owner, int modelType, int tab);
    void SaveSettings(int modelType, int tab);
    CConnectTabPanelBase* PanelOfTab(int tab) const;

    int m_adding;
    int m_offer32 = 0;
    int m_exitConfirmed = 0;
    QMenuBar* m_menuBar;
    QMenu* m_optionMenu;
    QButtonGroup* m_series;
    QWidget* m_seriesBox;
    QComboBox* m_modelCombo;
    CTabCtrlEx* m_connectionTabs;
    QFrame* m_panelArea;
    CConnectTabLanPanel* m_lanPanel;
    CConnectTabRs232cPanel* m_rs232cPanel;
    CConnectTabOfflinePanel* m_offlinePanel;
};
