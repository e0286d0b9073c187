/*
 * Lets the user choose a model and a connection, then connects or creates the displays. A series
 * button fills the model combo, and the model decides which connection tabs and menu items are
 * usable; the tab decides which panel is visible. OK snapshots that panel, runs its connect on a
 * wait dialog's worker thread, and on success stores the globals and settings. Handlers run from
 * user signals and are called directly where code changes the selection. OnInitDialog must run
 * before use, since it gives the controls their texts and first selection.
 */
#include "view/connection/connectsettingdialog.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/monitortable.h"
#include "app/stringtable.h"
#include "app/usersettings.h"
#include "model/displaydevicemanager.h"
#include "view/common/aboutdlg.h"
#include "view/common/tabctrlex.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/connection/connectmodeltable.h"
#include "view/connection/connecttablanpanel.h"
#include "view/connection/connecttabofflinepanel.h"
#include "view/connection/connecttabrs232cpanel.h"
#include "view/connection/displayidautosetupdialog.h"
#include "view/connection/displayidautosetuptablanpanel.h"
#include "view/connection/displayidautosetuptabrs232panel.h"
#include "view/connection/lansetupbyrs232cdialog.h"
#include "view/connection/passworddialog.h"
#include "view/connection/secrettext.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Nine series make a first row of five buttons and a second row of four.
constexpr int kSeriesFirstRow = 5;

}  // namespace

// The preset carries login data between dialogs, so its copies are wiped when it goes out of
// scope.
AutoSetupPreset::~AutoSetupPreset()
{
    WipeSecret(password);
    WipeSecret(userName);
}

// Builds the widgets and wiring without texts. The panels come from factory where it supplies
// them, else the standard ones are made; adding is passed to the LAN and RS-232C panels.
CConnectSettingDialog::CConnectSettingDialog(QWidget* parent, int adding, ConnectPanelFactory factory)
    : CDialogBase(kTemplateId, parent),
      m_adding(adding),
      m_menuBar(new QMenuBar(this)),
      m_optionMenu(new QMenu(m_menuBar)),
      m_series(new QButtonGroup(this)),
      m_seriesBox(new QWidget(this)),
      m_modelCombo(new QComboBox(this)),
      m_connectionTabs(new CTabCtrlEx(this)),
      m_panelArea(new QFrame(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 262, .cy = 302});

    // The object names are the lookup keys: MenuItem finds an action by the same "ctl" plus id
    // pattern, so both places must change together.
    m_optionMenu->setObjectName(QStringLiteral("ctl%1").arg(kMenuId));
    m_menuBar->addMenu(m_optionMenu);
    const std::pair<int, void (CConnectSettingDialog::*)()> items[] = {
        {kMenuAutoSettings, &CConnectSettingDialog::OnAutoSettings},
        {kMenuLanSetupByRs232c, &CConnectSettingDialog::OnLanSetupByRs232c},
        {kMenuServicePassword, &CConnectSettingDialog::OnServicePassword},
        {kMenuVersion, &CConnectSettingDialog::OnVersion},
    };
    for (const auto& item : items) {
        QAction* action = m_optionMenu->addAction(QString());
        action->setObjectName(QStringLiteral("ctl%1").arg(item.first));
        // The handler pointer is captured by value because the table is local to the constructor.
        connect(action, &QAction::triggered, this, [this, handler = item.second] { (this->*handler)(); });
    }

    auto* heading = new QLabel(this);
    SetControlId(heading, kHeadingId);
    auto* modelGroup = new QGroupBox(this);
    SetControlId(modelGroup, kModelGroupId);
    SetControlId(m_seriesBox, kSeriesTabsId);
    SetControlId(m_modelCombo, kModelComboId);
    m_modelCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_modelCombo->setMinimumContentsLength(20);
    m_modelCombo->setMaxVisibleItems(10);
    m_series->setExclusive(true);
    auto* seriesLayout = new QGridLayout(m_seriesBox);
    seriesLayout->setContentsMargins(0, 0, 0, 0);
    seriesLayout->setSpacing(2);
    auto* groupLayout = new QVBoxLayout(modelGroup);
    groupLayout->addWidget(m_seriesBox);
    groupLayout->addWidget(m_modelCombo);

    // The series buttons and the LAN and RS-232C tabs are there from the start, so that the
    // layout sizes them; their texts come with the initialisation.
    InsertSeriesButtons();
    SetControlId(m_connectionTabs, kConnectionTabsId);
    // The tabs are added before currentChanged is connected, so the bar's first selection does not
    // run the handler; OnInitDialog shows the first panel itself.
    m_connectionTabs->addTab(QString());
    m_connectionTabs->addTab(QString());
    m_panelArea->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QGridLayout(m_panelArea);
    panelLayout->setContentsMargins(4, 4, 4, 4);

    const auto makeLan = factory.lan ? factory.lan : [](CDialogBase* owner, int add) {
        return new CConnectTabLanPanel(owner, add);
    };
    const auto makeRs232c = factory.rs232c ? factory.rs232c : [](CDialogBase* owner, int add) {
        return new CConnectTabRs232cPanel(owner, add);
    };
    m_lanPanel = makeLan(this, adding);
    m_rs232cPanel = makeRs232c(this, adding);
    // The offline panel never adds; it is made without owner and then given this dialog.
    m_offlinePanel = new CConnectTabOfflinePanel(nullptr);
    m_offlinePanel->SetOwner(this);
    for (CConnectTabPanelBase* panel : {static_cast<CConnectTabPanelBase*>(m_lanPanel),
                                        static_cast<CConnectTabPanelBase*>(m_rs232cPanel),
                                        static_cast<CConnectTabPanelBase*>(m_offlinePanel)}) {
        // Reparenting with Qt::Widget embeds the panel and gives its ownership to the panel area.
        // All three share one grid cell and start hidden, so OnConnectionTabChange must leave just
        // one visible.
        panel->setParent(m_panelArea, Qt::Widget);
        panelLayout->addWidget(panel, 0, 0);
        panel->hide();
    }

    auto* ok = new QPushButton(this);
    auto* cancel = new QPushButton(this);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(heading);
    layout->addWidget(modelGroup);
    auto* connectionBox = new QVBoxLayout;
    connectionBox->setSpacing(0);
    connectionBox->addWidget(m_connectionTabs);
    connectionBox->addWidget(m_panelArea, 1);
    layout->addLayout(connectionBox, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // idClicked and activated come from user action, not from setChecked or setCurrentIndex, so
    // code that selects a series or model has to call the handlers itself. currentChanged also
    // follows selections made from code.
    connect(m_series, &QButtonGroup::idClicked, this, [this](int) { OnSeriesTabChange(); });
    connect(m_modelCombo, &QComboBox::activated, this, [this](int) { OnModelSelChange(); });
    connect(m_connectionTabs, &QTabBar::currentChanged, this, [this](int) { OnConnectionTabChange(); });

    // The sub-dialogs are opened through replaceable callbacks. They read messageBox when they
    // run, so a box set after construction is used too.
    runPasswordPrompt = [this] {
        CPasswordDialog prompt(nullptr);
        prompt.messageBox = messageBox;
        prompt.DoModal();
    };
    openAutoSettings = [this](const AutoSetupPreset& preset) {
        CDisplayIdAutoSetupDialog autoSetup(nullptr);
        autoSetup.messageBox = messageBox;
        PresetAutoSetupDialog(autoSetup, preset);
        autoSetup.DoModal();
    };
    openLanSetupByRs232c = [this](int modelType, int comPort) {
        CLANSetupByRS232CDialog lanSetup(nullptr);
        lanSetup.messageBox = messageBox;
        lanSetup.modelType = modelType;
        // The sub-dialog starts with the COM port chosen in this dialog's RS-232C panel.
        lanSetup.ComPortPanel().SetComPortNumber(comPort);
        lanSetup.DoModal();
    };
}

CConnectSettingDialog::~CConnectSettingDialog() = default;

QAction* CConnectSettingDialog::MenuItem(int id) const
{
    // Gives null for an id that has no action; the callers here pass ids from the constructor's
    // table.
    return findChild<QAction*>(QStringLiteral("ctl%1").arg(id));
}

// Fills in the texts, then restores the saved connection and model. The order matters: panels are
// initialised before a tab shows one, the model is selected after the tab because it may force
// another tab, and adding mode comes last because the model handling enables tabs again.
bool CConnectSettingDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("ConnectionSetting.Title"));
    m_optionMenu->setTitle(UiLabelByKey("ConnectionSetting.Menu.Option"));
    MenuItem(kMenuAutoSettings)->setText(UiLabelByKey("ConnectionSetting.Menu.AutoSetting"));
    MenuItem(kMenuLanSetupByRs232c)->setText(UiLabelByKey("ConnectionSetting.Menu.LANSetupByRS232C"));
    MenuItem(kMenuServicePassword)->setText(UiLabelByKey("ConnectionSetting.Menu.ServicePassword"));
    MenuItem(kMenuVersion)->setText(UiLabelByKey("ConnectionSetting.Menu.Version"));
    SetItemTextByKey(kHeadingId, "ConnectionSetting.ConnectSetting");
    if (auto* group = GetDlgItemAs<QGroupBox>(kModelGroupId)) {
        group->setTitle(UiTextByKey("ConnectionSetting.ModelName"));
    }

    // Type 32 starts hidden; SelectInitialModel offers it when it is the saved model.
    m_offer32 = 0;
    for (int series = 0; series < kSeriesCount; ++series) {
        m_series->button(series)->setText(UiLabelByKey(SeriesNameKey(series)));
    }

    for (CConnectTabPanelBase* panel : {static_cast<CConnectTabPanelBase*>(m_lanPanel),
                                        static_cast<CConnectTabPanelBase*>(m_rs232cPanel),
                                        static_cast<CConnectTabPanelBase*>(m_offlinePanel)}) {
        panel->InitDialog();
    }
    m_connectionTabs->setTabText(kTabLan, UiLabelByKey("ConnectionSetting.Tab.Lan"));
    m_connectionTabs->setTabText(kTabRs232c, UiLabelByKey("ConnectionSetting.Tab.Rs232c"));

    const UserSettings& settings = GetUserSettings();
    const int savedType = settings.tarselModelType;
    // Connection type 1 is RS-232C and 2 is LAN, as SaveSettings writes them. A saved choice the
    // model lacks gives way to the other: type 2 saved with LAN opens the RS-232C tab.
    if (settings.connectionType == 1) {
        SelectConnectionTab(ModelSupportsRs232c(savedType) ? kTabRs232c : kTabLan);
    } else if (settings.connectionType == 2) {
        SelectConnectionTab(ModelSupportsLan(savedType) ? kTabLan : kTabRs232c);
    } else {
        // The first tab stays selected; its panel shows at once.
        OnConnectionTabChange();
    }

    SelectInitialModel(savedType);
    // Needed although SelectInitialModel already ran the handler: that run saw the series' default
    // item, and setting the final item from code raises no activated signal.
    OnModelSelChange();

    SetItemTextByKey(IDOK, "Word.OK");
    SetItemTextByKey(IDCANCEL, "Word.Cancel");

    if (centre) {
        CentreOverMainWindow();
    }
    if (m_adding == 1) {
        ApplyAddingMode(settings.connectionType, savedType);
    }
    return true;
}

void CConnectSettingDialog::InsertSeriesButtons()
{
    auto* grid = static_cast<QGridLayout*>(m_seriesBox->layout());
    for (int series = 0; series < kSeriesCount; ++series) {
        auto* button = new QPushButton(m_seriesBox);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("series%1").arg(series));
        m_series->addButton(button, series);
        // Series 7 lands in row 1, column 2, counted from zero.
        grid->addWidget(button, series / kSeriesFirstRow, series % kSeriesFirstRow);
    }
}

void CConnectSettingDialog::SelectInitialModel(int savedModelType)
{
    // The flag must be set before the search and the combo fill, or type 32 would be found in no
    // series and the default would be used.
    if (savedModelType == kModelType32) {
        m_offer32 = 1;
    }
    int series = 0;
    int item = 3;
    // Unknown types fall back to series 0, item 3, which is type 4. A saved J variant finds its
    // base item: 7 is searched as 6 and gives series 1, item 1.
    if (savedModelType == 4 || !FindModelItem(savedModelType, m_offer32 != 0, series, item)) {
        series = 0;
        item = 3;
    }
    // Selecting the series refills the combo and picks its default item, so the wanted item has to
    // be set afterwards.
    SelectSeriesTab(series);
    if (item < m_modelCombo->count()) {
        m_modelCombo->setCurrentIndex(item);
    }
}

void CConnectSettingDialog::SelectSeriesTab(int series)
{
    if (QAbstractButton* button = m_series->button(series)) {
        // setChecked does not raise idClicked, hence the direct call. An index without a button is
        // ignored.
        button->setChecked(true);
        OnSeriesTabChange();
    }
}

// Reads the type by position from the model table, not from the combo's item data, so the combo
// must be filled in SeriesModelTypes order.
int CConnectSettingDialog::GetSelectedModelType() const
{
    const int series = m_series->checkedId();
    const int item = m_modelCombo->currentIndex();
    const std::span<const int> types = SeriesModelTypes(series, m_offer32 != 0);
    // With no series checked or no item selected, type 3 is reported.
    if (item < 0 || static_cast<size_t>(item) >= types.size()) {
        return 3;
    }
    return types[static_cast<size_t>(item)];
}

int CConnectSettingDialog::SelectedConnectionTab() const
{
    return m_connectionTabs->currentIndex();
}

void CConnectSettingDialog::FillModelCombo(int series)
{
    m_modelCombo->clear();
    for (int type : SeriesModelTypes(series, m_offer32 != 0)) {
        m_modelCombo->addItem(UiLabelByKey(ModelNameKey(type)), type);
    }
    if (m_modelCombo->count() > 0) {
        // Clamped to the last item, in case the series has fewer items than its default position.
        m_modelCombo->setCurrentIndex(std::min(SeriesDefaultItem(series), m_modelCombo->count() - 1));
    }
}

void CConnectSettingDialog::OnSeriesTabChange()
{
    FillModelCombo(m_series->checkedId());
    OnModelSelChange();
}

// Brings the panels, tabs and menu items in line with the selected model. It runs after a change
// of series or model, and may switch the connection tab.
void CConnectSettingDialog::OnModelSelChange()
{
    const int type = GetSelectedModelType();
    // A new connection sets the global model at once; when adding, the wall's model must stay as
    // it is.
    if (m_adding == 0) {
        ModelType.store(type);
    }
    m_lanPanel->SetModelType(type);
    m_rs232cPanel->SetModelType(type);
    m_offlinePanel->SetModelType(type);

    // A user on the offline tab is left there, whichever connections the model has.
    const bool offlineSelected = SelectedConnectionTab() == kTabOffline;
    QAction* autoSettings = MenuItem(kMenuAutoSettings);
    QAction* lanSetup = MenuItem(kMenuLanSetupByRs232c);
    if (!ModelSupportsLan(type)) {
        // The RS-232C tab an earlier LAN-only model disabled is the one to use now.
        m_connectionTabs->EnableTab(kTabRs232c, true);
        if (!offlineSelected) {
            SelectConnectionTab(kTabRs232c);
        }
        // LAN is disabled after the selection has moved away from it, so the bar does not keep a
        // disabled tab selected. Auto setup and LAN setup are of no use to a model without LAN.
        m_connectionTabs->EnableTab(kTabLan, false);
        autoSettings->setEnabled(false);
        lanSetup->setEnabled(false);
    } else if (!ModelSupportsRs232c(type)) {
        // The mirror case: a LAN-only model, such as type 18, gets LAN enabled and selected before
        // RS-232C is disabled.
        m_connectionTabs->EnableTab(kTabLan, true);
        if (!offlineSelected) {
            SelectConnectionTab(kTabLan);
        }
        m_connectionTabs->EnableTab(kTabRs232c, false);
    } else {
        m_connectionTabs->EnableTab(kTabLan, true);
        m_connectionTabs->EnableTab(kTabRs232c, true);
        autoSettings->setEnabled(ModelSupportsDisplayIdAutoSetup());
        const int current = ModelType.load();
        lanSetup->setEnabled(!((current >= 1 && current <= 3) || current == 13));
    }
    update();
}

// Selects a tab and makes sure its panel is shown, exactly once in either branch: selecting the
// current tab raises no signal, so the handler is called directly.
void CConnectSettingDialog::SelectConnectionTab(int index)
{
    if (m_connectionTabs->currentIndex() == index) {
        OnConnectionTabChange();
    } else {
        // The tab bar's change signal runs the change handling.
        m_connectionTabs->SelectTab(index);
    }
}

void CConnectSettingDialog::OnConnectionTabChange()
{
    const int tab = m_connectionTabs->currentIndex();
    // Hides two panels and shows the one of the current tab.
    m_lanPanel->setVisible(tab == kTabLan);
    m_rs232cPanel->setVisible(tab == kTabRs232c);
    m_offlinePanel->setVisible(tab == kTabOffline);
}

void CConnectSettingDialog::CentreOverMainWindow()
{
    ScreenRect reference = GetUserSettings().mainWindowBounds;
    // An empty or inverted saved rectangle cannot serve as a reference, so the primary monitor is
    // used when one is known.
    if (reference.right - reference.left < 1 || reference.bottom - reference.top < 1) {
        if (const MonitorInfo* primary = GetMonitorTable().FindPrimaryMonitor()) {
            reference = primary->monitor;
        }
    }
    // The size includes the window frame, which matches move(), as that positions the frame. With
    // a reference from 0 to 1000 and a width of 400, the left edge goes to 300.
    const QSize size = frameGeometry().size();
    move(reference.left + ((reference.right - reference.left) - size.width()) / 2,
         reference.top + ((reference.bottom - reference.top) - size.height()) / 2);
}

// Adding extends an existing wall, so the model is locked and the connection the wall does not use
// is disabled.
void CConnectSettingDialog::ApplyAddingMode(int savedConnectionType, int savedModelType)
{
    m_optionMenu->menuAction()->setEnabled(false);
    m_menuBar->update();
    m_modelCombo->setEnabled(false);
    for (QAbstractButton* button : m_series->buttons()) {
        button->setEnabled(false);
    }
    if (savedConnectionType == 1) {
        // Disables the tab opposite to the one OnInitDialog selected, using the same fallback:
        // saved RS-232C disables LAN, unless the model has no RS-232C, in which case RS-232C is
        // disabled.
        m_connectionTabs->EnableTab(ModelSupportsRs232c(savedModelType) ? kTabLan : kTabRs232c, false);
    } else if (savedConnectionType == 2) {
        m_connectionTabs->EnableTab(ModelSupportsLan(savedModelType) ? kTabRs232c : kTabLan, false);
    }
}

// Any other tab value maps to the LAN panel, as it does in RunConnectJob; the two must agree, or
// the snapshot would be taken from a different panel than the one that connects.
CConnectTabPanelBase* CConnectSettingDialog::PanelOfTab(int tab) const
{
    if (tab == kTabRs232c) {
        return m_rs232cPanel;
    }
    if (tab == kTabOffline) {
        return m_offlinePanel;
    }
    return m_lanPanel;
}

// Runs on the wait dialog's worker thread, so it works from its arguments and the panel's
// snapshot. The LAN panel also receives the wait dialog as owner.
int CConnectSettingDialog::RunConnectJob(QWidget* owner, int modelType, int tab)
{
    int result = 0;
    if (tab == kTabRs232c) {
        result = m_rs232cPanel->ConnectDisplays(modelType);
    } else if (tab == kTabOffline) {
        result = m_offlinePanel->CreateDisplays(modelType);
    } else {
        result = m_lanPanel->ConnectDisplays(modelType, owner);
    }
    // The panels report 0 for failure; the wait dialog's result uses a negative value for it.
    return result == 0 ? -1 : 0;
}

// Connects with the current choice. The dialog closes only on success; after a failure it stays
// open with the stored model, mode and settings not written by this method.
void CConnectSettingDialog::OnOK()
{
    // The job sees the choice as it stands now and the panels' snapshots, never a widget.
    const int selected = GetSelectedModelType();
    const int tab = SelectedConnectionTab();
    CConnectTabPanelBase* panel = PanelOfTab(tab);
    // Must happen here, on the user-interface thread, before the worker starts.
    panel->TakeSnapshot();

    CWaitDialog wait(nullptr);
    // wait is captured by reference, which holds because the wait dialog joins its worker before
    // it ends and outlives DoModal. cancellable stays 0, so the user cannot stop the job.
    wait.job = [this, &wait, selected, tab](int) { return RunConnectJob(&wait, selected, tab); };
    wait.DoModal();
    const bool succeeded = wait.Result() >= 0;

    const std::string message = panel->MessageText();
    // A panel may have something to say after a success too, so the text is shown before the
    // result is looked at.
    if (!message.empty()) {
        messageBox(this, StringKey("Word.ApplicationName"), message, MB_OK | MB_ICONEXCLAMATION);
    }
    if (!succeeded) {
        return;
    }

    // A J variant counts only when the panel that just connected found it.
    int modelType = selected;
    const int found = panel->TabModelType();
    // 7 counts for LAN and RS-232C, 24 and 27 for LAN alone, as those types have no RS-232C. With
    // 6 selected and 7 found, the wall runs as type 7.
    if (tab != kTabOffline && (found == 7 || (tab != kTabRs232c && (found == 24 || found == 27)))) {
        modelType = found;
    }
    ModelType.store(modelType);
    ConnectionMode.store(tab == kTabRs232c ? kConnectionModeRs232c
                                           : (tab == kTabOffline ? kConnectionModeOffline : kConnectionModeLan));
    // The selected type is saved, not the J variant found, so the next start shows the same combo
    // item and the variant is determined again on connect.
    SaveSettings(selected, tab);
    GetDisplayDeviceManager().ApplyModelDefaults();
    EndDialog(IDOK);
}

void CConnectSettingDialog::SaveSettings(int modelType, int tab)
{
    UserSettings& settings = GetUserSettings();
    settings.tarselModelType = modelType;
    // An offline run leaves the saved connection type unchanged, so the next start opens the last
    // real connection.
    if (tab == kTabRs232c) {
        settings.connectionType = 1;
    } else if (tab == kTabLan) {
        settings.connectionType = 2;
    }
    // The panels save whichever tab was used, so entries in the other tab are kept as well.
    m_lanPanel->SaveSettings(modelType);
    m_rs232cPanel->SaveSettings();
}

// Asks whether to leave the program, and remembers a yes so that a close passing through here
// again does not ask twice. When adding, leaving the dialog does not end the program, so no
// question is put.
bool CConnectSettingDialog::ConfirmExit()
{
    if (m_exitConfirmed || m_adding == 1) {
        m_exitConfirmed = 1;
        return true;
    }
    // The question belongs to the top-level window above this dialog; without a parent it has no
    // owner.
    QWidget* mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    const int answer = messageBox(mainWindow, StringKey("Word.ApplicationName"), StringKey("Question.ExitApp"),
                                  MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        m_exitConfirmed = 1;
    }
    return m_exitConfirmed != 0;
}

void CConnectSettingDialog::OnCancel()
{
    if (ConfirmExit()) {
        EndDialog(IDCANCEL);
    }
}

void CConnectSettingDialog::closeEvent(QCloseEvent* event)
{
    // Alt+F4 arrives as the same close request with the Alt key still held: it does nothing.
    const bool altF4 = event->spontaneous() && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
    // Alt+F4 is tested first, so it is dropped without a question.
    if (altF4 || !ConfirmExit()) {
        event->ignore();
        return;
    }
    CDialogBase::closeEvent(event);
}

// Collects the present entries of both connection panels for the auto setup, whichever tab is
// selected, so the user need not type them again. The texts are read from the controls, not from a
// snapshot.
void CConnectSettingDialog::OnAutoSettings()
{
    AutoSetupPreset preset;
    preset.modelType = GetSelectedModelType();
    preset.tabIndex = SelectedConnectionTab();
    // No address, or a malformed one, in the LAN tab: the auto setup starts from 0.0.0.0.
    preset.startAddress = ParseUserAddress(m_lanPanel->GetStartIpText().toStdString()).value_or(Ipv4Address{});
    // A port text that is not a number becomes 0.
    preset.port = m_lanPanel->GetPortText().toInt();
    preset.userName = m_lanPanel->GetUserNameText().toStdString();
    // The QString is a named variable so that it can be wiped once copied; the copy in preset is
    // wiped by its destructor.
    QString password = m_lanPanel->GetPasswordText();
    preset.password = password.toStdString();
    WipeSecret(password);
    preset.comPort = m_rs232cPanel->GetComPortNumber();
    if (openAutoSettings) {
        openAutoSettings(preset);
    }
}

// A free function, so the transfer can be used without opening the dialog. The fields must be set
// before DoModal.
void PresetAutoSetupDialog(CDisplayIdAutoSetupDialog& dialog, const AutoSetupPreset& preset)
{
    dialog.modelType = preset.modelType;
    dialog.tabIndex = preset.tabIndex;
    CDisplayIdAutoSetupTabLanPanel& lan = dialog.LanPanel();
    lan.SetStartAddress(preset.startAddress.a, preset.startAddress.b, preset.startAddress.c, preset.startAddress.d);
    lan.controlPort = preset.port;
    lan.userName = QString::fromStdString(preset.userName);
    lan.password = QString::fromStdString(preset.password);
    dialog.Rs232Panel().SetComPortNumber(preset.comPort);
}

void CConnectSettingDialog::OnLanSetupByRs232c()
{
    // An empty callback makes the menu item do nothing.
    if (openLanSetupByRs232c) {
        openLanSetupByRs232c(GetSelectedModelType(), m_rs232cPanel->GetComPortNumber());
    }
}

// Offers the password prompt and, if service mode is on afterwards, adds the offline tab and type
// 32.
void CConnectSettingDialog::OnServicePassword()
{
    // Once service mode is on there is nothing left to unlock.
    if (ServiceMode.load() != 0) {
        return;
    }
    if (runPasswordPrompt) {
        runPasswordPrompt();
    }
    // The prompt returns nothing; its outcome is read from ServiceMode, and a still cleared flag
    // means nothing changes.
    if (ServiceMode.load() == 0) {
        return;
    }
    // Disabled so that the offline tab is added once.
    MenuItem(kMenuServicePassword)->setEnabled(false);
    {
        // Signals are held back while the tab is added, so the panel switches through
        // SelectConnectionTab below, after the blocker has gone.
        const QSignalBlocker blocker(m_connectionTabs);
        m_connectionTabs->addTab(UiLabelByKey("ConnectionSetting.Tab.Offline"));
    }
    update();
    SelectConnectionTab(kTabOffline);
    // The combo is not refilled here: type 32 appears the next time series 3 is selected. Rows
    // already shown keep their meaning because 32 is last.
    m_offer32 = 1;
}

void CConnectSettingDialog::OnVersion()
{
    CAboutDlg about(this);
    about.DoModal();
}
