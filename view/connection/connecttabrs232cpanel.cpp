/*
 * Finds displays on a serial chain and connects the chosen ones, or connects a single start ID
 * without a search. Update copies the controls into a search snapshot, runs SearchDisplays behind
 * a wait dialog, and gets each result back as a queued call that fills the list. A connect works
 * from a second snapshot, so TakeSnapshot must run before ConnectDisplays. The search lock and the
 * published flag let a cancel from another thread reach a running search. The list rows and
 * m_entries are kept in step, since a selected row is turned into an ID by its index.
 */
#include "view/connection/connecttabrs232cpanel.h"

#include "app/appglobals.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/usersettings.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "platform/comports.h"
#include "view/common/comboex.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/connection/rs232cconnectjob.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <algorithm>

namespace {

constexpr int kSmallChainIds = 25;
constexpr int kLargeChainIds = 100;

bool IsFirstGenerationType(int modelType)
{
    return (modelType >= 1 && modelType <= 3) || modelType == 33 || modelType == 34;
}

// Returns the number stored as item data, not the index, and -1 when nothing is selected, as in an
// empty port list.
int ComboNumber(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

}  // namespace

QString ComPortName(int number)
{
    return ToQString(SubstituteText(TextByKey("ConnectionSetting.ComPortNameFormat"), {number}));
}

CConnectTabRs232cPanel::CConnectTabRs232cPanel(CDialogBase* owner, int adding)
    : CConnectTabPanelBase(kTemplateId, owner, adding),
      m_startLabel(new QLabel(this)),
      m_startId(new QComboBox(this)),
      m_endCheck(new QCheckBox(this)),
      m_endId(new QComboBox(this)),
      m_portLabel(new QLabel(this)),
      m_comPort(new CComboEx(this)),
      m_list(new QListWidget(this)),
      m_autoPowerOn(new QCheckBox(this)),
      m_update(new QPushButton(this)),
      m_caution(new QLabel(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 248, .cy = 158});
    const std::pair<QWidget*, int> ids[] = {
        {m_startLabel, kStartLabelId}, {m_startId, kStartIdId},     {m_endCheck, kEndCheckId},
        {m_endId, kEndIdId},           {m_portLabel, kPortLabelId}, {m_comPort, kComPortComboId},
        {m_list, kResultListId},       {m_autoPowerOn, kAutoPowerOnId}, {m_update, kUpdateId},
        {m_caution, kCautionId},
    };
    for (const auto& [widget, id] : ids) {
        SetControlId(widget, id);
    }
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    // Keeps Update from becoming the dialog's default button when it has the focus, so Enter does
    // not start a search by that route.
    m_update->setAutoDefault(false);
    m_caution->setWordWrap(true);
    m_caution->setVisible(false);
    // Sets up the job before any search, because the destructor releases it even if Update was
    // never used.
    InitSearchJob(m_job);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(m_startLabel, 0, 0);
    grid->addWidget(m_startId, 0, 1);
    grid->addWidget(m_endCheck, 1, 0);
    grid->addWidget(m_endId, 1, 1);
    grid->addWidget(m_portLabel, 2, 0);
    grid->addWidget(m_comPort, 2, 1);
    grid->addWidget(m_caution, 3, 0, 1, 2);
    grid->addWidget(m_list, 0, 2, 5, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(m_autoPowerOn, 5, 0, 1, 2);
    grid->addWidget(m_update, 5, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_endCheck, &QCheckBox::clicked, this, [this] { OnEndIdCheck(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnResultSelChange(); });
}

CConnectTabRs232cPanel::~CConnectTabRs232cPanel()
{
    // Asks a search that is still published to stop before its job is released.
    CancelSearch(this);
    ReleaseSearchJob(m_job);
}

bool CConnectTabRs232cPanel::OnInitDialog()
{
    CConnectTabPanelBase::OnInitDialog();
    ApplyScaler();
    const UserSettings& settings = GetUserSettings();
    // Must come before the saved IDs are applied: it fills both ID combos, and the clamps below
    // need at least one entry.
    SetModelType(settings.tarselModelType);

    SetItemTextByKey(kStartLabelId, "ConnectionSetting.TabRs232c.StartDisplayID");
    SetItemTextByKey(kEndCheckId, "ConnectionSetting.TabRs232c.EndDisplayID");
    SetItemTextByKey(kPortLabelId, "ConnectionSetting.TabRs232c.Port");
    SetItemTextByKey(kAutoPowerOnId, "ConnectionSetting.TabRs232c.AutoPowerOn");
    SetItemTextByKey(kUpdateId, "Word.Update");
    SetItemTextByKey(kCautionId, "ConnectionSetting.TabRs232c.CautionDravin");

    // Settings hold IDs from 1, the combo counts from 0. A saved ID of 40 in a list of 25 is
    // clamped to index 24, which is ID 25; a saved 0 gives index 0, ID 1.
    m_startId->setCurrentIndex(std::clamp(settings.startDisplayId - 1, 0, m_startId->count() - 1));
    m_endCheck->setChecked(settings.checkedEndDisplayId != 0);
    // setChecked does not emit clicked, so the handler is called by hand to bring the dependent
    // controls into line with the loaded state.
    OnEndIdCheck();
    m_endId->setCurrentIndex(std::clamp(settings.endDisplayId - 1, 0, m_endId->count() - 1));

    // Listing the ports again on a click picks up ports that came or went; passing the current
    // number keeps that port chosen if it is still there.
    m_comPort->SetClickCallback([this](int) { FillComPortCombo(GetComPortNumber()); }, 0);
    FillComPortCombo(settings.comPortNum);
    m_autoPowerOn->setChecked(settings.rs232cAutoPowerOn != 0);
    m_children.append(m_update);
    return true;
}

void CConnectTabRs232cPanel::FillIdCombo(QComboBox* combo, int count)
{
    // The index is read before clear() resets it. With no earlier selection, -1 is clamped to 0,
    // so a filled combo always has a choice; count must be at least 1.
    const int remembered = combo->currentIndex();
    combo->clear();
    for (int id = 1; id <= count; ++id) {
        combo->addItem(QString::number(id), id);
    }
    combo->setCurrentIndex(std::clamp(remembered, 0, count - 1));
}

// The length of the ID lists follows the global ModelType, while the stored tab type and the
// caution follow the argument. Results are dropped because they were accepted under the previous
// type.
void CConnectTabRs232cPanel::SetModelType(int modelType)
{
    const int current = ModelType.load();
    const int count = current >= 1 && current <= 3 ? kSmallChainIds : kLargeChainIds;
    FillIdCombo(m_startId, count);
    FillIdCombo(m_endId, count);
    ClearResultList();
    CConnectTabPanelBase::SetModelType(modelType);
    m_caution->setVisible(modelType == 33 || modelType == 34);
}

void CConnectTabRs232cPanel::FillComPortCombo(int wanted)
{
    // Rebuilding would otherwise emit index changes for passing states of the combo.
    const QSignalBlocker blocker(m_comPort);
    m_comPort->clear();
    for (int number : ListComPorts()) {
        // A 0 marks the end of the port list, so entries after it are not read.
        if (number == 0) {
            break;
        }
        m_comPort->addItem(ComPortName(number), number);
    }
    if (m_comPort->count() > 0) {
        // Looks up by port number, not by text or position. If the wanted port is gone, the first
        // listed one is taken; with no ports the combo stays empty and GetComPortNumber gives -1.
        const int found = m_comPort->findData(wanted);
        m_comPort->setCurrentIndex(found >= 0 ? found : 0);
    }
}

int CConnectTabRs232cPanel::GetComPortNumber() const
{
    // The item's own number: a translated name may carry other digits.
    return ComboNumber(m_comPort);
}

// The OK button belongs to the whole dialog, so a hidden tab must leave it alone. What is skipped
// here is made up for by showEvent, which works out the state again.
void CConnectTabRs232cPanel::EnableOwnerOkWhenVisible(bool enable)
{
    if (isVisible()) {
        EnableOwnerOk(enable);
    }
}

bool CConnectTabRs232cPanel::AnySelected() const
{
    return !m_list->selectedItems().isEmpty();
}

// Without a range the start ID alone is enough to connect, so OK is enabled and the search
// controls are disabled. With a range OK waits until a result is selected.
void CConnectTabRs232cPanel::OnEndIdCheck()
{
    const bool range = m_endCheck->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_endId), static_cast<QWidget*>(m_autoPowerOn),
                             static_cast<QWidget*>(m_update), static_cast<QWidget*>(m_list)}) {
        control->setEnabled(range);
    }
    m_list->clearSelection();
    // Must follow clearSelection: dropping a selection runs OnResultSelChange, which disables OK,
    // and in single mode this call enables it again.
    EnableOwnerOkWhenVisible(!range);
}

void CConnectTabRs232cPanel::OnResultSelChange()
{
    EnableOwnerOkWhenVisible(AnySelected());
}

void CConnectTabRs232cPanel::showEvent(QShowEvent* event)
{
    CConnectTabPanelBase::showEvent(event);
    EnableOwnerOk(!m_endCheck->isChecked() || AnySelected());
}

void CConnectTabRs232cPanel::ClearResultList()
{
    // Both go together, because row n of the list stands for m_entries[n].
    m_entries.clear();
    m_list->clear();
    if (m_endCheck->isChecked()) {
        EnableOwnerOkWhenVisible(false);
    }
}

Rs232cTabSnapshot CConnectTabRs232cPanel::ReadControls() const
{
    Rs232cTabSnapshot snapshot;
    snapshot.comPort = GetComPortNumber();
    snapshot.rangeMode = m_endCheck->isChecked();
    snapshot.startId = ComboNumber(m_startId);
    snapshot.endId = ComboNumber(m_endId);
    snapshot.autoPowerOn = m_autoPowerOn->isChecked() ? 1 : 0;
    // Bounded by both the list and the entries, so a row without an entry is never looked up. The
    // cast to int8_t leaves IDs 1 to 100 unchanged.
    for (int row = 0; row < m_list->count() && static_cast<size_t>(row) < m_entries.size(); ++row) {
        if (m_list->item(row)->isSelected()) {
            snapshot.selectedIds.push_back(static_cast<int8_t>(m_entries[static_cast<size_t>(row)].detail));
        }
    }
    return snapshot;
}

void CConnectTabRs232cPanel::TakeSnapshot()
{
    m_connectSnapshot = ReadControls();
}

// Runs on the user-interface thread and stays in DoModal while the worker searches. The list is
// cleared before the snapshot, so the search snapshot carries no selected IDs.
void CConnectTabRs232cPanel::OnUpdate()
{
    ClearResultList();
    m_searchSnapshot = ReadControls();

    CWaitDialog wait(this);
    wait.cancellable = 1;
    wait.job = [this](int) { return RunSearchJob(this); };
    wait.cancelJob = [this](int) { CancelSearch(this); };
    wait.DoModal();
    // Results still queued when the wait dialog closed count too.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    // A cancelled search ends without a message. If displays answered but their model name was
    // refused, the text points to the model selection instead of a connection failure.
    if (!m_cancelled.load() && m_entries.empty()) {
        std::string text;
        if (m_modelMismatch.load()) {
            text = TextByKey("Error.NotFound_SelectedDisplay") + "\n" + TextByKey("Error.Check_CurrentModel");
        } else {
            text = Rs232cFailureMessage(StringKey("Error.NotFound_Display"));
        }
        messageBox(this, StringKey("Word.ApplicationName"), text, MB_OK | MB_ICONEXCLAMATION);
    }
    m_list->selectAll();
    // Called directly because selectAll on an empty list changes no selection and so emits no
    // signal; OK must still be disabled then.
    OnResultSelChange();
}

int CConnectTabRs232cPanel::RunSearchJob(CConnectTabRs232cPanel* panel)
{
    if (panel == nullptr) {
        return -1;
    }
    panel->SearchDisplays();
    return 0;
}

// Runs while the worker is inside the search, so it only sets flags under the lock. After the
// search has withdrawn its job, a late cancel leaves m_cancelled as it was, and OnUpdate treats
// the search as completed.
int CConnectTabRs232cPanel::CancelSearch(CConnectTabRs232cPanel* panel)
{
    if (panel == nullptr) {
        return -1;
    }
    const std::lock_guard lock(panel->m_searchLock);
    if (panel->m_published) {
        if (panel->m_job.kind != kSearchKindNone) {
            panel->m_job.cancel = 1;
        }
        panel->m_cancelled = true;
    }
    return 0;
}

void CConnectTabRs232cPanel::PostSearchResult(const DisplaySearchResult& result, CConnectTabRs232cPanel* panel)
{
    if (panel == nullptr) {
        return;
    }
    // The lambda holds its own copy of the result, since the call runs later on the panel's
    // thread. With the panel as context, Qt drops calls still queued when the panel is destroyed.
    QMetaObject::invokeMethod(panel, [panel, result] { panel->OnSearchResult(result); }, Qt::QueuedConnection);
}

// Fills the job and publishes it in one locked step, so a cancel finds either no job or a complete
// one. The flags of the previous search are reset first, as OnUpdate reads them afterwards.
void CConnectTabRs232cPanel::SearchDisplays()
{
    m_cancelled = false;
    m_modelMismatch = false;
    const int tabModelType = TabModelType();
    {
        const std::lock_guard lock(m_searchLock);
        InitSearchJob(m_job);
        m_job.kind = kSearchKindSerial;
        m_job.secondGeneration = IsFirstGenerationType(tabModelType) ? 0 : 1;
        m_job.autoPowerOn = static_cast<uint8_t>(m_searchSnapshot.autoPowerOn);
        m_job.modelType = tabModelType;
        m_job.comPort = m_searchSnapshot.comPort;
        m_job.firstId = static_cast<uint8_t>(m_searchSnapshot.startId);
        m_job.lastId = static_cast<uint8_t>(m_searchSnapshot.endId);
        m_job.callback = [this](const DisplaySearchResult& result) { PostSearchResult(result, this); };
        m_published = true;
    }
    // Called with the lock released: the mutex is not recursive, so a hook that cancels the search
    // would otherwise block on it. The search below runs unlocked for the same reason, to let
    // CancelSearch in.
    if (onSearchStarted) {
        onSearchStarted(m_job);
    }
    // The chain is searched on this worker; the cancel job reaches it through the job's flag.
    SearchSerial(m_job);
    // Withdraws the job under the lock, so that a later cancel no longer touches it, and drops the
    // callback that refers to this panel.
    const std::lock_guard lock(m_searchLock);
    m_job.cancel = 1;
    m_job.kind = kSearchKindNone;
    m_job.callback = nullptr;
    m_published = false;
}

// Runs on the panel's thread, where the list may be changed. A refused model name only sets the
// mismatch flag for OnUpdate's message, and an ID that the device manager already holds is left
// out, so it is not offered a second time.
void CConnectTabRs232cPanel::OnSearchResult(const DisplaySearchResult& result)
{
    if (result.state != kSearchDisplayFound) {
        return;
    }
    if (IsAcceptedModelName(TabModelType(), result.label.c_str()) == 0) {
        m_modelMismatch = true;
        return;
    }
    const int id = static_cast<int8_t>(result.detail);
    if (GetDisplayDeviceManager().FindDeviceByDisplayId(id) != nullptr) {
        return;
    }
    // The entry is added before its row, so a row never lacks the result it was made from.
    m_entries.push_back(result);
    m_list->addItem(ToQString(SubstituteText("Display ID = %d", {id})));
}

// Reads m_connectSnapshot and no controls, so it may run on a worker. The end ID is not passed on:
// it bounds the search, while the connect gets the start ID and the IDs selected in the list.
int CConnectTabRs232cPanel::ConnectDisplays(int modelType)
{
    SetMessageText(std::string());
    Rs232cConnectRequest request;
    request.modelType = modelType;
    request.adding = Adding();
    request.comPort = m_connectSnapshot.comPort;
    request.rangeMode = m_connectSnapshot.rangeMode;
    request.startId = m_connectSnapshot.startId;
    request.selectedIds = m_connectSnapshot.selectedIds;

    Rs232cConnectHooks hooks;
    hooks.isAcceptedModelName = [this](int type, const char* name) { return IsAcceptedModelName(type, name) != 0; };
    hooks.registerDisplay = [this](CDisplayDevice* device) {
        // A blocking queued call to the caller's own thread would deadlock, so on the panel's
        // thread the display is registered directly. From a worker the call waits until
        // registration is done, and the job goes on only after that.
        if (QThread::currentThread() == thread()) {
            GetDisplayCommandManager().GetSendMgr().RegisterDisplay(device);
            return;
        }
        QMetaObject::invokeMethod(
            this, [device] { GetDisplayCommandManager().GetSendMgr().RegisterDisplay(device); },
            Qt::BlockingQueuedConnection);
    };
    CRs232cConnectJob job(std::move(request), std::move(hooks));
    const Rs232cConnectOutcome outcome = job.Run();
    // The job reports the tab type back, and it may differ from the requested one; later name
    // checks in this tab then use the reported type.
    SetTabModelType(outcome.tabModelType);
    SetMessageText(outcome.message);
    return outcome.result;
}

void CConnectTabRs232cPanel::SaveSettings()
{
    UserSettings& settings = GetUserSettings();
    // Stores the IDs themselves, not combo indexes: ID 7 is saved as 7, and OnInitDialog turns it
    // back into index 6.
    settings.startDisplayId = ComboNumber(m_startId);
    settings.endDisplayId = ComboNumber(m_endId);
    settings.checkedEndDisplayId = m_endCheck->isChecked() ? 1 : 0;
    // -1 when no port is listed: a port that is not there is not remembered as the user's choice.
    settings.comPortNum = GetComPortNumber();
    settings.rs232cAutoPowerOn = m_autoPowerOn->isChecked() ? 1 : 0;
}
