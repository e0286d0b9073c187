/*
 * Lets the user reach displays over the network, either one start address or a range that is
 * searched first, and connects the chosen ones. A search goes from OnUpdate through a wait dialog
 * to SearchDisplays, which runs worker threads; their results are queued back to the panel's
 * thread, where OnSearchResult fills the list. Worker code reads no widgets but works on snapshots
 * taken beforehand, so TakeSnapshot has to precede ConnectDisplays. m_searchLock guards the job
 * records between the search and a cancel, and m_entries and the list rows are kept in step, since
 * a row number is the index of its result.
 */
#include "view/connection/connecttablanpanel.h"

#include "app/appglobals.h"
#include "app/ipv4address.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/usersettings.h"
#include "app/utilities.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "view/common/editex.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/connection/connectpassdialog.h"
#include "view/connection/needpassworddialog.h"
#include "view/connection/secrettext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QThread>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>

namespace {

// A range with this value at either end is given no search job.
constexpr uint32_t kInvalidAddress = 0xFFFFFFFFu;

// True for types 1 to 3, 33 and 34. It judges the type it is given, while SetModelType goes by the
// global ModelType.
bool IsFirstGenerationType(int modelType)
{
    return (modelType >= 1 && modelType <= 3) || modelType == 33 || modelType == 34;
}

// The edit's text in the locale's narrow form; the intermediate copy is wiped.
std::string NarrowSecret(const QString& text)
{
    QByteArray bytes = text.toLocal8Bit();
    std::string narrow = CutLoginText(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    bytes.fill('\0');
    return narrow;
}

// Runs call on the thread of context and hands its result back; at once when already there.
template <typename Call>
auto RunOnThreadOf(QObject* context, Call call)
{
    // A blocking queued call to the caller's own thread would wait for itself for ever, so that
    // case is a plain call.
    if (QThread::currentThread() == context->thread()) {
        return call();
    }
    // The result is created first and assigned later, so call must return a default-constructible
    // value and not void.
    decltype(call()) result{};
    // The caller sleeps until the context's thread has run the lambda, which is why capturing
    // locals by reference works here. That thread must be processing events, or the wait does not
    // end.
    QMetaObject::invokeMethod(context, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Text that Parse throws on becomes an empty optional. Stored in the settings, that makes
// OnInitDialog fall back to the address derived from the local network.
std::optional<Ipv4Address> ParsedOrNone(const QString& text)
{
    Ipv4Address address;
    try {
        address.Parse(text.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return address;
}

void SplitAddress(const std::string& text, int (&parts)[4])
{
    Ipv4Address address;
    address.FromText(text);
    parts[0] = address.a;
    parts[1] = address.b;
    parts[2] = address.c;
    parts[3] = address.d;
}

}  // namespace

CConnectTabLanPanel::CConnectTabLanPanel(CDialogBase* owner, int adding)
    : CConnectTabPanelBase(kTemplateId, owner, adding),
      m_startAddress(new QLineEdit(this)),
      m_endCheck(new QCheckBox(this)),
      m_endAddress(new QLineEdit(this)),
      m_port(new CEditEx(this)),
      m_userName(new QLineEdit(this)),
      m_password(new QLineEdit(this)),
      m_list(new QListWidget(this)),
      m_autoPowerOn(new QCheckBox(this)),
      m_update(new QPushButton(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 248, .cy = 158});
    auto* startLabel = new QLabel(this);
    auto* portLabel = new QLabel(this);
    auto* userLabel = new QLabel(this);
    auto* passwordLabel = new QLabel(this);
    // The four labels are not kept as members, so these ids are how OnInitDialog finds them later
    // to set their texts.
    const std::pair<QWidget*, int> ids[] = {
        {startLabel, kStartLabelId}, {m_startAddress, kStartAddressId}, {m_endCheck, kEndCheckId},
        {m_endAddress, kEndAddressId}, {portLabel, kPortLabelId},       {m_port, kPortId},
        {userLabel, kUserNameLabelId}, {m_userName, kUserNameId},       {passwordLabel, kPasswordLabelId},
        {m_password, kPasswordId},     {m_list, kResultListId},         {m_autoPowerOn, kAutoPowerOnId},
        {m_update, kUpdateId},
    };
    for (const auto& [widget, id] : ids) {
        SetControlId(widget, id);
    }

    static const QRegularExpression kDotted(QStringLiteral("^(\\d{1,3}(\\.\\d{0,3}){0,3})?$"));
    for (QLineEdit* address : {m_startAddress, m_endAddress}) {
        address->setValidator(new QRegularExpressionValidator(kDotted, address));
        // Four parts of three digits and three dots make 15 characters.
        address->setMaxLength(15);
    }
    m_password->setEchoMode(QLineEdit::Password);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    // Qt lets an auto-default button in a dialog answer the Enter key; without this, Enter could
    // start a search.
    m_update->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(startLabel, 0, 0);
    grid->addWidget(m_startAddress, 0, 1);
    grid->addWidget(m_endCheck, 1, 0);
    grid->addWidget(m_endAddress, 1, 1);
    grid->addWidget(portLabel, 2, 0);
    grid->addWidget(m_port, 2, 1);
    grid->addWidget(userLabel, 3, 0);
    grid->addWidget(m_userName, 3, 1);
    grid->addWidget(passwordLabel, 4, 0);
    grid->addWidget(m_password, 4, 1);
    grid->addWidget(m_list, 0, 2, 6, 1);
    grid->setRowStretch(5, 1);
    grid->addWidget(m_autoPowerOn, 6, 0, 1, 2);
    grid->addWidget(m_update, 6, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    // clicked is not emitted by setChecked, so code that sets the box itself has to call
    // OnEndIpCheck, as OnInitDialog does.
    connect(m_endCheck, &QCheckBox::clicked, this, [this] { OnEndIpCheck(); });
    connect(m_userName, &QLineEdit::textChanged, this, [this] { UpdateAutoPowerOnEnable(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnResultSelChange(); });
}

CConnectTabLanPanel::~CConnectTabLanPanel()
{
    // A search still running (the wait dialog ended abnormally) is stopped before its records go.
    CancelSearch(this);
    for (DisplaySearchJob& job : m_jobs) {
        ReleaseSearchJob(job);
    }
    m_entries.clear();
    m_password->clear();
}

bool CConnectTabLanPanel::OnInitDialog()
{
    CConnectTabPanelBase::OnInitDialog();
    ApplyScaler();

    std::string adapter;
    std::string mask;
    GetLocalAdapterAddress(adapter, mask);
    Ipv4Address network;
    network.FromText(ComputeNetworkAddress(adapter, mask));

    const UserSettings& settings = GetUserSettings();
    Ipv4Address start = network;
    start.d = 1;
    m_startAddress->setText(QString::fromStdString(settings.startIpAddress.value_or(start).ToText()));
    m_endCheck->setChecked(settings.checkedEndIpAddress != 0);
    OnEndIpCheck();
    Ipv4Address end = network;
    end.d = 255;
    m_endAddress->setText(QString::fromStdString(settings.endIpAddress.value_or(end).ToText()));

    m_port->numeric = 1;
    m_port->integerOnly = 1;
    m_port->minimum = kMinPort;
    m_port->maximum = kMaxPort;
    m_port->SetValue(static_cast<float>(std::clamp(settings.portNum, kMinPort, kMaxPort)), 0);
    // The port is also kept outside the edit, because SetModelType overwrites the edit with
    // kMinPort for first-generation models.
    m_keptPort = settings.portNum;

    m_userName->setMaxLength(kMaxLoginLength);
    m_password->setMaxLength(kMaxLoginLength);
    m_autoPowerOn->setChecked(settings.lanAutoPowerOn != 0);
    UpdateAutoPowerOnEnable();

    SetItemTextByKey(kStartLabelId, "ConnectionSetting.TabLan.StartIPAddress");
    SetItemTextByKey(kEndCheckId, "ConnectionSetting.TabLan.EndIPAddress");
    SetItemTextByKey(kPortLabelId, "ConnectionSetting.TabLan.Port");
    SetItemTextByKey(kUserNameLabelId, "ConnectionSetting.TabLan.UserName");
    SetItemTextByKey(kPasswordLabelId, "ConnectionSetting.TabLan.Password");
    SetItemTextByKey(kAutoPowerOnId, "ConnectionSetting.TabLan.AutoPowerOn");
    SetItemTextByKey(kUpdateId, "Word.Update");
    m_children.append(m_update);
    return true;
}

// Switches port and login between the two generations. The generation is read from the global
// ModelType, so that must already hold the new model; the argument is only passed on to the base
// class.
void CConnectTabLanPanel::SetModelType(int modelType)
{
    const int current = ModelType.load();
    const bool firstGeneration = current == 33 || current == 34 || IsFirstGenerationModel();
    if (firstGeneration) {
        // Only a port typed in second-generation mode is worth keeping. With 5000 typed, the first
        // switch keeps 5000 and shows kMinPort; a further first-generation model skips this step,
        // as it would otherwise replace 5000 with kMinPort.
        if (m_portMode == PortMode::Second) {
            m_keptPort = m_port->GetIntValue();
        }
        m_portMode = PortMode::First;
        m_port->SetValue(static_cast<float>(kMinPort), 0);
    } else {
        // Restored only on a change of mode. Going from one second-generation model to another
        // leaves the port the user has typed.
        if (m_portMode != PortMode::Second) {
            m_port->SetValue(static_cast<float>(m_keptPort), 0);
        }
        m_portMode = PortMode::Second;
    }
    m_port->setEnabled(!firstGeneration);
    m_userName->setEnabled(!firstGeneration);
    m_password->setEnabled(!firstGeneration);
    // The listed results were accepted for the former model type, so they do not carry over.
    ClearResultList();
    CConnectTabPanelBase::SetModelType(modelType);
}

int CConnectTabLanPanel::IsAcceptedModelName(int modelType, const char* modelName)
{
    // OnSearchResult passes no name for second-generation displays, so the generation alone
    // decides: type 2 refuses such a display, type 5 accepts it.
    if (modelName == nullptr) {
        return IsFirstGenerationType(modelType) ? 0 : 1;
    }
    return CConnectTabPanelBase::IsAcceptedModelName(modelType, modelName);
}

// The OK button belongs to the owner dialog and is shared with the other tabs, so a hidden panel
// must leave it alone. showEvent sets the right state once this panel appears.
void CConnectTabLanPanel::EnableOwnerOkWhenVisible(bool enable)
{
    if (isVisible()) {
        EnableOwnerOk(enable);
    }
}

bool CConnectTabLanPanel::AnySelected() const
{
    return !m_list->selectedItems().isEmpty();
}

// Switches between a single address, where OK is available at once, and a range, where OK waits
// for selected rows.
void CConnectTabLanPanel::OnEndIpCheck()
{
    const bool range = m_endCheck->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_endAddress), static_cast<QWidget*>(m_autoPowerOn),
                             static_cast<QWidget*>(m_update), static_cast<QWidget*>(m_list)}) {
        control->setEnabled(range);
    }
    m_list->clearSelection();
    // Has to follow clearSelection: if rows were selected, that call triggers OnResultSelChange,
    // which disables OK even in single-address mode.
    EnableOwnerOkWhenVisible(!range);
    // The loop above enabled the auto-power-on box by the range check alone; this applies the
    // second condition, a user name that is not empty.
    UpdateAutoPowerOnEnable();
}

void CConnectTabLanPanel::UpdateAutoPowerOnEnable()
{
    m_autoPowerOn->setEnabled(m_endCheck->isChecked() && !m_userName->text().isEmpty());
}

void CConnectTabLanPanel::OnResultSelChange()
{
    EnableOwnerOkWhenVisible(AnySelected());
}

void CConnectTabLanPanel::showEvent(QShowEvent* event)
{
    CConnectTabPanelBase::showEvent(event);
    // Another tab may have left OK in a different state, so it is worked out afresh: a single
    // address needs no selection, a range needs at least one selected row.
    EnableOwnerOk(!m_endCheck->isChecked() || AnySelected());
}

void CConnectTabLanPanel::ClearResultList()
{
    // Both are emptied together, because ReadControls uses the row number as the index into
    // m_entries.
    m_entries.clear();
    m_list->clear();
    if (m_endCheck->isChecked()) {
        EnableOwnerOkWhenVisible(false);
    }
}

// Copies the controls so that other threads need not touch widgets; call it on the panel's thread.
// The copy holds the login in plain form, so its users replace it with an empty one when done.
LanTabSnapshot CConnectTabLanPanel::ReadControls() const
{
    LanTabSnapshot snapshot;
    snapshot.startAddress = m_startAddress->text().toStdString();
    snapshot.endAddress = m_endAddress->text().toStdString();
    snapshot.rangeMode = m_endCheck->isChecked();
    // toInt yields 0 when the text is empty or not a number.
    snapshot.port = m_port->text().toInt();
    snapshot.autoPowerOn = m_autoPowerOn->isChecked() ? 1 : 0;
    snapshot.userNameText = m_userName->text();
    snapshot.login = LanCredential(NarrowSecret(m_userName->text()), NarrowSecret(m_password->text()));
    for (int row = 0; row < m_list->count() && static_cast<size_t>(row) < m_entries.size(); ++row) {
        if (m_list->item(row)->isSelected()) {
            snapshot.selected.push_back(m_entries[static_cast<size_t>(row)]);
        }
    }
    return snapshot;
}

// Needed before every ConnectDisplays call, not just the first, because ConnectDisplays empties
// the login of the snapshot it uses.
void CConnectTabLanPanel::TakeSnapshot()
{
    m_connectSnapshot = ReadControls();
}

// Runs one search from start to finish on the panel's thread. The list is emptied before the
// controls are read, so the search snapshot carries no old selection.
void CConnectTabLanPanel::OnUpdate()
{
    ClearResultList();
    m_searchSnapshot = ReadControls();
    uint32_t start = 0;
    uint32_t end = 0;
    // An end that names no address (a part missing or beyond 255) is told as such: searched, it
    // would only end in "no display was found".
    const char* refusal = nullptr;
    if (!ParseHostAddress(m_searchSnapshot.startAddress, start) || !ParseHostAddress(m_searchSnapshot.endAddress, end)) {
        refusal = StringKey("Error.LanSearchAddressInvalid");
    } else if (LanSearchAddressCount(start, end) > kMaxLanSearchAddresses) {
        refusal = StringKey("Error.LanSearchRangeTooLarge");
    }
    if (refusal != nullptr) {
        m_searchSnapshot.login = LanCredential();
        messageBox(this, StringKey("Word.ApplicationName"), refusal, MB_OK | MB_ICONEXCLAMATION);
        // The list was emptied above, so nothing is selected and OK ends up disabled.
        EnableOwnerOk(AnySelected());
        return;
    }

    CWaitDialog wait(this);
    wait.cancellable = 1;
    wait.job = [this](int) { return RunSearchJob(this); };
    wait.cancelJob = [this](int) { CancelSearch(this); };
    wait.DoModal();
    // Results still queued when the wait dialog closed count too.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The login can go only now, because SearchDisplays reads this snapshot by reference while the
    // wait dialog is open.
    m_searchSnapshot.login = LanCredential();

    // The "not found" message would mislead after a cancel, or when displays did answer but need
    // their own password; the latter are reported below.
    if (!m_cancelled.load() && m_entries.empty() && !m_needPassword) {
        messageBox(this, StringKey("Word.ApplicationName"), LanFailureMessage(StringKey("Error.NotFound_Display")),
                   MB_OK | MB_ICONEXCLAMATION);
    }
    // Everything found starts out selected, so OK connects all of it unless the user deselects
    // rows.
    m_list->selectAll();
    EnableOwnerOk(AnySelected());
    if (m_needPassword) {
        if (showNeedPassword) {
            showNeedPassword(*m_needPassword);
        } else {
            m_needPassword->DoModal();
        }
        // Dropped so that the next search starts with an empty address list.
        m_needPassword.reset();
    }
}

int CConnectTabLanPanel::RunSearchJob(CConnectTabLanPanel* panel)
{
    if (panel == nullptr) {
        return -1;
    }
    panel->SearchDisplays();
    return 0;
}

// Asks the running workers to stop but does not wait for them; SearchDisplays does the waiting.
// Records are touched only while published, since outside that time SearchDisplays may be filling
// or releasing them.
int CConnectTabLanPanel::CancelSearch(CConnectTabLanPanel* panel)
{
    if (panel == nullptr) {
        return -1;
    }
    const std::lock_guard lock(panel->m_searchLock);
    if (panel->m_published) {
        for (DisplaySearchJob& job : panel->m_jobs) {
            if (job.kind != kSearchKindNone) {
                job.cancel = 1;
            }
        }
        panel->m_cancelled = true;
    }
    return 0;
}

// Called on a worker thread. The result is captured by value, because the caller's object may be
// gone when the panel's thread gets to it, and Qt drops the queued call if the panel is destroyed
// first.
void CConnectTabLanPanel::PostSearchResult(const DisplaySearchResult& result, CConnectTabLanPanel* panel)
{
    if (panel == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(panel, [panel, result] { panel->OnSearchResult(result); }, Qt::QueuedConnection);
}

// Blocks until the whole search is over, in four steps: fill the job records under m_searchLock,
// start one thread for each used record, wait for the running count to reach zero, then release
// the records under the lock again.
void CConnectTabLanPanel::SearchDisplays()
{
    m_cancelled = false;
    const LanTabSnapshot& snapshot = m_searchSnapshot;
    uint32_t start = 0;
    uint32_t end = 0;
    if (!ParseHostAddress(snapshot.startAddress, start) || !ParseHostAddress(snapshot.endAddress, end)) {
        return;
    }
    const int tabModelType = TabModelType();
    const std::vector<LanSearchRange> ranges = SplitLanSearchRange(start, end);
    {
        const std::lock_guard lock(m_searchLock);
        for (size_t i = 0; i < m_jobs.size(); ++i) {
            DisplaySearchJob& job = m_jobs[i];
            InitSearchJob(job);
            // There may be fewer ranges than records. A record skipped here stays as InitSearchJob
            // left it, and the loops below pass over those of kind kSearchKindNone.
            if (i >= ranges.size() || ranges[i].first == kInvalidAddress || ranges[i].last == kInvalidAddress) {
                continue;
            }
            job.kind = kSearchKindLan;
            job.secondGeneration = IsFirstGenerationType(tabModelType) ? 0 : 1;
            job.autoPowerOn = static_cast<uint8_t>(snapshot.autoPowerOn);
            job.modelType = tabModelType;
            job.firstAddress = htonl(ranges[i].first);
            job.lastAddress = htonl(ranges[i].last);
            job.port = snapshot.port;
            job.probePort = probePort;
            job.userName = snapshot.login.userName;
            job.password = snapshot.login.password;
            job.callback = [this](const DisplaySearchResult& result) { PostSearchResult(result, this); };
        }
        // From here on CancelSearch can reach the jobs, even before their threads have started.
        m_published = true;
    }
    for (DisplaySearchJob& job : m_jobs) {
        if (job.kind == kSearchKindNone) {
            continue;
        }
        {
            const std::lock_guard lock(m_runningLock);
            // Counted before the thread starts. If the thread counted itself, the wait below could
            // see zero and release a job whose search had yet to begin.
            ++m_running;
        }
        // The thread holds a reference to its record, so m_jobs must not be rearranged or released
        // until the count is back to zero.
        job.thread = std::thread([this, &job] {
            SearchLan(job);
            const std::lock_guard lock(m_runningLock);
            --m_running;
            m_runningChanged.notify_all();
        });
    }
    {
        // Never an unbounded wait before the join: a look every 10 ms.
        std::unique_lock lock(m_runningLock);
        while (m_running > 0) {
            m_runningChanged.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    // The lock keeps CancelSearch away from records that are being released; clearing m_published
    // before unlocking turns later cancels into no-ops.
    const std::lock_guard lock(m_searchLock);
    for (DisplaySearchJob& job : m_jobs) {
        if (job.kind != kSearchKindNone) {
            job.cancel = 1;
            ReleaseSearchJob(job);
            job.kind = kSearchKindNone;
        }
        job.callback = nullptr;
    }
    m_published = false;
}

// Runs on the panel's thread, so it may change the list and m_entries without a lock.
void CConnectTabLanPanel::OnSearchResult(const DisplaySearchResult& result)
{
    Ipv4Address address;
    address.FromText(result.address);
    const QString text = QString::fromStdString(address.ToText());
    if (result.state == kSearchDisplayFound) {
        const char* name = result.secondGeneration == 0 ? result.label.c_str() : nullptr;
        // An address that already belongs to a registered device is left out, so that adding
        // displays does not offer one twice.
        if (IsAcceptedModelName(TabModelType(), name) != 0 &&
            GetDisplayDeviceManager().FindDeviceByIpAddress(result.address) == nullptr) {
            m_entries.push_back(result);
            m_list->addItem(text);
        }
    } else if (result.state == kSearchNeedsOwnPassword) {
        // Created at the first such result and shared by the later ones, so the user sees one
        // dialog listing the addresses together.
        if (!m_needPassword) {
            m_needPassword = std::make_unique<CNeedPasswordDialog>(nullptr);
        }
        m_needPassword->AddAddress(text);
    }
}

// Connects from the last snapshot and reads no controls, so it can run on a worker thread;
// questions to the user go through hooks that switch to the panel's thread. The outcome is left in
// the tab's model type and message text.
int CConnectTabLanPanel::ConnectDisplays(int modelType, QWidget* owner)
{
    // Clears the text of an earlier attempt, so that it cannot be taken for the result of this
    // one.
    SetMessageText(std::string());
    LanConnectRequest request;
    request.modelType = modelType;
    request.adding = Adding();
    request.rangeMode = m_connectSnapshot.rangeMode;
    request.startAddress = m_connectSnapshot.startAddress;
    request.selected = m_connectSnapshot.selected;
    request.port = m_connectSnapshot.port;
    request.typed = m_connectSnapshot.login;
    const QString presetUser = m_connectSnapshot.userNameText;
    // The request now has its own copy of the login, so the panel does not keep one during the
    // connection.
    m_connectSnapshot.login = LanCredential();

    LanConnectHooks hooks;
    hooks.isAcceptedModelName = [this](int type, const char* name) { return IsAcceptedModelName(type, name) != 0; };
    hooks.askTryStoredCredentials = [this, owner](const std::string& address) {
        return RunOnThreadOf(this, [&] {
            const std::string text = SubstituteText(TextByKey("Question.TryStoredCredentials"), {address});
            return messageBox(owner, StringKey("Word.ApplicationName"), text, MB_YESNO | MB_ICONQUESTION) == IDYES;
        });
    };
    // Returns false when the user cancels and leaves typed as it was; only OK replaces it.
    hooks.promptLogin = [this, owner, presetUser](const std::string& address, LanCredential& typed) {
        return RunOnThreadOf(this, [&] {
            CConnectPassDialog prompt(owner);
            SplitAddress(address, prompt.address);
            prompt.userName = presetUser;
            prompt.firstPaint = 1;
            const int answer = runLoginPrompt ? runLoginPrompt(prompt) : prompt.DoModal();
            if (answer == IDOK) {
                typed = LanCredential(NarrowSecret(prompt.userName), NarrowSecret(prompt.password));
            }
            return answer == IDOK;
        });
    };

    hooks.registerDisplay = [this](CDisplayDevice* device) {
        // The lambda returns the value of RegisterDisplay only because RunOnThreadOf needs a
        // result to store; it is dropped here.
        RunOnThreadOf(this, [device] { return GetDisplayCommandManager().GetSendMgr().RegisterDisplay(device); });
    };

    CLanConnectJob job(std::move(request), std::move(hooks));
    const LanConnectOutcome outcome = job.Run();
    SetTabModelType(outcome.tabModelType);
    SetMessageText(outcome.message);
    return outcome.result;
}

// Reads the controls directly and not a snapshot, so it belongs on the panel's thread.
void CConnectTabLanPanel::SaveSettings(int modelType)
{
    UserSettings& settings = GetUserSettings();
    settings.startIpAddress = ParsedOrNone(m_startAddress->text());
    settings.endIpAddress = ParsedOrNone(m_endAddress->text());
    settings.checkedEndIpAddress = m_endCheck->isChecked() ? 1 : 0;
    settings.lanAutoPowerOn = m_autoPowerOn->isChecked() ? 1 : 0;
    // For a first-generation model the edit shows kMinPort, so the kept port is saved; otherwise
    // the user's own port would be lost at the next start.
    settings.portNum = IsFirstGenerationType(modelType) ? m_keptPort : m_port->text().toInt();
}

// The text as typed; the validator allows incomplete addresses, so callers must expect one.
QString CConnectTabLanPanel::GetStartIpText() const
{
    return m_startAddress->text();
}

QString CConnectTabLanPanel::GetUserNameText() const
{
    return m_userName->text();
}

// The real password and not the masked characters on screen, so a caller should hold it no longer
// than needed.
QString CConnectTabLanPanel::GetPasswordText() const
{
    return m_password->text();
}

QString CConnectTabLanPanel::GetPortText() const
{
    return m_port->text();
}
