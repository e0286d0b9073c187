/*
 * Collects a transport, a display ID and two flags, then runs the set-up exchange as one job
 * inside a wait dialog. OnStart copies the controls into an AutoSetupRequest; RunAutoSetup opens
 * the connection from it, passes it to SendSetupCommand and, for model type 4, on to PollStatus.
 * Those three are static and see only the request, no widget. They report 0 or a negative code,
 * which OnStart turns into the closing message.
 */
#include "view/connection/displayidautosetupdialog.h"

#include "app/ipv4address.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "control/commandresult.h"
#include "control/connectionsettings.h"
#include "control/displayproperty.h"
#include "control/textcommands.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "platform/clock.h"
#include "view/common/tabctrlex.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/connection/connectmodeltable.h"
#include "view/connection/displayidautosetuptablanpanel.h"
#include "view/connection/displayidautosetuptabrs232panel.h"
#include "view/connection/secrettext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

using Frame = std::array<uint8_t, kCommandFrameCapacity>;

// The intermediate byte array is zeroed before it is freed because the text may be a password. The
// returned string is the caller's to wipe.
std::string NarrowText(const QString& text)
{
    QByteArray bytes = text.toLocal8Bit();
    std::string narrow(bytes.constData(), static_cast<size_t>(bytes.size()));
    bytes.fill('\0');
    return narrow;
}

std::string IdField(int displayId)
{
    if (displayId == -1) {
        return "AUT";
    }
    std::string field;
    AppendDecimalField(&field, displayId, 3, false);
    return field;
}

// A frame that reached the line counts as sent even when no reply came: these models do not
// confirm the command.
bool ReachedTheLine(int result)
{
    // A malformed reply still proves that something answered, so kCommandTextMalformed and every
    // code below it count as sent, as a timeout does. The remaining negative codes mean failure.
    return result >= 0 || result == kCommandTimeout || result <= kCommandTextMalformed;
}

// replyLength goes in as the capacity of the reply buffer and comes back as the length to parse,
// so it has to be reset before each exchange.
int Send(CDisplayProperty& connection, const Frame& frame, int length, Frame& reply, int& replyLength)
{
    replyLength = static_cast<int>(reply.size());
    return connection.SendCommand(frame.data(), length, reply.data(), &replyLength);
}

}  // namespace

// Each copy of a request wipes its own password. Declaring this destructor also suppresses the
// implicit move operations, so passing a request on by value copies the password rather than
// moving it.
AutoSetupRequest::~AutoSetupRequest()
{
    WipeSecret(password);
}

// Both pages share one vertical layout and start hidden; OnTabChange shows the one that belongs to
// the current tab. The signals are connected here, before any tab exists, which is why
// OnInitDialog has to block them while it adds the tabs.
CDisplayIdAutoSetupDialog::CDisplayIdAutoSetupDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent),
      m_tabs(new CTabCtrlEx(this)),
      m_lanPanel(new CDisplayIdAutoSetupTabLanPanel(this)),
      m_rs232Panel(new CDisplayIdAutoSetupTabRS232Panel(this)),
      m_displayId(new QComboBox(this)),
      m_network(new QComboBox(this)),
      m_networkLabel(new QLabel(this)),
      m_interfaceLabel(new QLabel(this)),
      m_interface(new QComboBox(this)),
      m_start(new QPushButton(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 230, .cy = 220});
    auto* connectGroup = new QGroupBox(this);
    auto* setupGroup = new QGroupBox(this);
    auto* displayIdLabel = new QLabel(this);
    const std::pair<QWidget*, int> ids[] = {
        {connectGroup, kConnectGroupId},  {m_tabs, kTabsId},           {setupGroup, kSetupGroupId},
        {displayIdLabel, kDisplayIdLabelId}, {m_displayId, kDisplayIdComboId}, {m_networkLabel, kNetworkLabelId},
        {m_network, kNetworkComboId},     {m_interfaceLabel, kInterfaceLabelId}, {m_interface, kInterfaceComboId},
        {m_start, kStartId},
    };
    for (const auto& [widget, id] : ids) {
        SetControlId(widget, id);
    }
    auto* connectLayout = new QVBoxLayout(connectGroup);
    connectLayout->addWidget(m_tabs);
    connectLayout->addWidget(m_lanPanel);
    connectLayout->addWidget(m_rs232Panel);
    m_lanPanel->hide();
    m_rs232Panel->hide();
    auto* setupLayout = new QGridLayout(setupGroup);
    setupLayout->addWidget(displayIdLabel, 0, 0);
    setupLayout->addWidget(m_displayId, 0, 1);
    setupLayout->addWidget(m_networkLabel, 1, 0);
    setupLayout->addWidget(m_network, 1, 1);
    setupLayout->addWidget(m_interfaceLabel, 2, 0);
    setupLayout->addWidget(m_interface, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(connectGroup);
    layout->addWidget(setupGroup);
    AddCenteredButton(layout, m_start);

    connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { OnTabChange(); });
}

CDisplayIdAutoSetupDialog::~CDisplayIdAutoSetupDialog() = default;

bool CDisplayIdAutoSetupDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiLabelByKey("AutoIDSetup.Title"));
    SetItemTextByKey(kConnectGroupId, "AutoIDSetup.ConnectSetting");
    SetItemTextByKey(kSetupGroupId, "AutoIDSetup.SetupSetting");
    SetItemTextByKey(kDisplayIdLabelId, "AutoIDSetup.DisplayID");
    // The LAN page uses the ids of these two labels too: they are set directly.
    m_networkLabel->setText(UiLabelByKey("AutoIDSetup.ChangingNetworkControl"));
    m_interfaceLabel->setText(UiLabelByKey("AutoIDSetup.ChangingInterface"));
    SetItemTextByKey(kStartId, "AutoIDSetup.Start");
    // The pages copy their preset port, login and COM port into their controls here, so the opener
    // must have set those values by now.
    m_lanPanel->InitDialog();
    m_rs232Panel->InitDialog();
    {
        // Adding the first tab to an empty strip makes it current and emits currentChanged.
        // Unblocked, OnTabChange would set tabIndex to 0 before it is read below, and an opener's
        // choice of 1 would be lost.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->addTab(UiLabelByKey("AutoIDSetup.Tab.Lan"));
        m_tabs->addTab(UiLabelByKey("AutoIDSetup.Tab.Rs232c"));
        m_tabs->setCurrentIndex(tabIndex == 1 ? 1 : 0);
    }
    // The tabs came after the layout was first measured; the strip keeps its own height.
    m_tabs->setMinimumHeight(m_tabs->sizeHint().height());
    // Called by hand because the signal was blocked: it shows the starting page and brings
    // tabIndex in line with the strip, for instance when the opener passed something other than 0
    // or 1.
    OnTabChange();

    for (int id = 1; id <= 100; ++id) {
        m_displayId->addItem(QString::number(id), id);
    }
    m_displayId->setCurrentIndex(0);
    const KeyedComboItem yesNo[2] = {{"Word.Yes", 1}, {"Word.No", 0}};
    AddKeyedComboItems(m_network, yesNo);
    AddKeyedComboItems(m_interface, yesNo);
    SelectComboItemByData(m_network, networkFlag, false);
    SelectComboItemByData(m_interface, interfaceFlag, false);
    // Only these model types have the interface flag in their command; for types 10 and 11
    // SendSetupCommand leaves it out, so the row is hidden.
    const bool hasInterface = modelType == 4 || (modelType >= 29 && modelType <= 31);
    m_interfaceLabel->setVisible(hasInterface);
    m_interface->setVisible(hasInterface);
    return true;
}

void CDisplayIdAutoSetupDialog::OnTabChange()
{
    tabIndex = m_tabs->currentIndex();
    m_lanPanel->setVisible(tabIndex == 0);
    m_rs232Panel->setVisible(tabIndex == 1);
}

// The types listed are the ones SendSetupCommand has a command for; keep the two switches in step.
std::string CDisplayIdAutoSetupDialog::RepresentativeModelName(int modelType)
{
    switch (modelType) {
    case 4:
    case 10:
    case 11:
    case 29:
    case 30:
    case 31: {
        const auto names = ListedModelNames(modelType);
        return names.empty() ? std::string() : std::string(names.front());
    }
    default: return {};
    }
}

AutoSetupRequest CDisplayIdAutoSetupDialog::TakeRequest() const
{
    AutoSetupRequest request;
    request.modelType = modelType;
    request.tabIndex = tabIndex;
    request.address = ParseDisplayAddress(m_lanPanel->AddressText().toStdString()).value_or(Ipv4Address{}).ToText();
    request.port = m_lanPanel->PortValue();
    request.userName = NarrowText(m_lanPanel->UserNameText());
    QString password = m_lanPanel->PasswordText();
    request.password = NarrowText(password);
    // The wide copy is wiped as soon as the narrow one exists; the narrow one is wiped when the
    // request is destroyed.
    WipeSecret(password);
    request.comPort = m_rs232Panel->ComPortNumber();
    // Without a selection the ID becomes -1, which is sent as "AUT", and both flags below fall
    // back to 1.
    request.displayId = m_displayId->currentIndex() < 0 ? -1 : m_displayId->currentData().toInt();
    request.networkFlag = m_network->currentIndex() < 0 ? 1 : m_network->currentData().toInt();
    request.interfaceFlag = m_interface->currentIndex() < 0 ? 1 : m_interface->currentData().toInt();
    return request;
}

void CDisplayIdAutoSetupDialog::OnStart()
{
    // A typo in the address is told as such before anything is asked or sent: filled up with
    // zeros, "10.0.0" would set up whatever answers at 10.0.0.0.
    if (tabIndex == 0 && !ParseDisplayAddress(m_lanPanel->AddressText().toStdString())) {
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("Error.LanAddressInvalid"),
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string question =
        SubstituteText(TextByKey("AutoIDSetup.QuestionIDAutoSetup"), {RepresentativeModelName(modelType)});
    if (messageBox(this, StringKey("Word.ApplicationName"), question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return;
    }
    const AutoSetupRequest request = TakeRequest();
    // The choices are written back to the public fields before the run, so the opener can read
    // them whether or not it succeeds.
    displayId = request.displayId;
    networkFlag = request.networkFlag;
    interfaceFlag = request.interfaceFlag;

    CWaitDialog wait(nullptr);
    // The job holds the request by reference, so the request has to outlive DoModal.
    wait.job = [&request](int) { return RunAutoSetup(request); };
    wait.DoModal();
    const int result = wait.Result();
    if (result < 0) {
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("Error.FailIDAutoSetup"), MB_OK | MB_ICONHAND);
    } else if (request.modelType == 4) {
        // For model type 4 a result of 0 means the display itself reported the set-up done. For
        // the other types it only means the command went out, hence the different text below.
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("AutoIDSetup.CompletedIDAutoSetup"),
                   MB_OK | MB_ICONASTERISK);
    } else {
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("AutoIDSetup.CompletedIDAutoSetupCmdSend"),
                   MB_OK | MB_ICONASTERISK);
    }
    // IDOK is returned after a failed run too; it tells the opener that a run was made, not how it
    // ended.
    EndDialog(IDOK);
}

int CDisplayIdAutoSetupDialog::RunAutoSetup(const AutoSetupRequest& request)
{
    CDisplayProperty connection(request.modelType);
    int opened = 0;
    if (request.tabIndex == 0) {
        ConnectionSettings settings;
        settings.SetLan(request.address, request.port, request.userName, request.password, kTimeoutMs);
        opened = connection.OpenLan(settings);
    } else {
        opened = connection.OpenSerial(SerialPortSettings{request.comPort, kTimeoutMs});
    }
    // A failed open becomes the result and nothing is sent. Close below is reached on every path,
    // and polling starts only after the set-up command was confirmed.
    int result = opened < 0 ? opened : SendSetupCommand(connection, request);
    if (result == 0 && request.modelType == 4) {
        result = PollStatus(connection, request);
    }
    connection.Close();
    return result;
}

int CDisplayIdAutoSetupDialog::SendSetupCommand(CDisplayProperty& connection, const AutoSetupRequest& request)
{
    if (!ModelSupportsDisplayIdAutoSetup()) {
        return -1;
    }
    if (request.displayId < -1 || request.displayId > 100) {
        return -1;
    }
    Frame frame{};
    Frame reply{};
    int length = 0;
    int replyLength = 0;
    const std::string id = IdField(request.displayId);
    const std::string network = request.networkFlag != 0 ? "1" : "0";
    const std::string interfaceFlag = request.interfaceFlag != 0 ? "1" : "0";
    switch (request.modelType) {
    case 4: {
        // This model type has its own builder, which takes the plain numbers; the text fields
        // prepared above serve the other types.
        if (BuildStartAutoIdSettingCommand(request.displayId, request.networkFlag, request.interfaceFlag, frame.data(),
                                           &length) != 0) {
            return -1;
        }
        const int sent = Send(connection, frame, length, reply, replyLength);
        if (sent < 0) {
            return sent;
        }
        std::string parameter;
        // Whatever the parser objects to is reported as one code, and the parameter it extracts is
        // not used.
        return ParseTextReply("AID", {}, reply.data(), replyLength, &parameter, false) < 0 ? kCommandTextMalformed : 0;
    }
    case 10:
    case 11:
        // ID and network flag are joined without a separator: ID -1 with the flag set gives
        // "AUT1". Types 29 to 31 append the interface flag as well, so with that one cleared they
        // send "AUT10".
        if (BuildTextFrame("SID", "AUS", id + network, frame.data(), &length) != 0) {
            return -1;
        }
        break;
    case 29:
    case 30:
    case 31:
        if (BuildTextFrame("SID", "MAS", id + network + interfaceFlag, frame.data(), &length) != 0) {
            return -1;
        }
        break;
    default: return -1;
    }
    // No confirmation is expected here, so a timeout yields 0 and any real send failure is reduced
    // to -1.
    return ReachedTheLine(Send(connection, frame, length, reply, replyLength)) ? 0 : -1;
}

// Builds the query once and repeats it until the display reports an end state, an exchange fails
// or the time limit is reached.
int CDisplayIdAutoSetupDialog::PollStatus(CDisplayProperty& connection, const AutoSetupRequest& request)
{
    Frame frame{};
    int length = 0;
    if (BuildTextFrame("QAI", {}, {}, frame.data(), &length) != 0) {
        return -1;
    }
    if (request.tabIndex == 1) {
        // Over RS-232C the query is addressed to one display ID. The prefix is added in place: the
        // same buffer and length serve as input and output.
        const int prefixed = AddDisplayIdPrefix(request.displayId, frame.data(), length, frame.data(), &length);
        if (prefixed < 0) {
            return prefixed;
        }
    }
    IClock& clock = GetClock();
    uint64_t previous = clock.TickCount64();
    uint64_t elapsed = 0;
    for (;;) {
        // The time the last exchange took counts towards the interval: after one of 1200 ms the
        // pause is 1800 ms. The first query also waits the full 3000 ms, giving the display time
        // to begin.
        const uint64_t since = clock.TickCount64() - previous;
        if (since < static_cast<uint64_t>(kPollIntervalMs)) {
            clock.Sleep(static_cast<uint32_t>(kPollIntervalMs - since));
        }
        const uint64_t now = clock.TickCount64();
        // Each round counts for at least 3000 ms even if the clock shows less, so the limit of
        // 120000 ms is reached after 40 rounds at the latest and the loop is sure to end.
        elapsed += std::max<uint64_t>(kPollIntervalMs, now - previous);
        previous = now;

        Frame reply{};
        int replyLength = 0;
        const int sent = Send(connection, frame, length, reply, replyLength);
        // A failed exchange, a timeout included, ends the polling at once; there is no retry.
        if (sent < 0) {
            return sent;
        }
        std::string status;
        if (ReadTextParameter("QAI", {}, reply.data(), replyLength, &status) < 0 || status.size() != 1) {
            return kCommandTextMalformed;
        }
        if (status == "0") {
            return 0;
        }
        if (status == "2") {
            return kSetupFailed;
        }
        if (status != "1") {
            return kCommandTextMalformed;
        }
        // Tested only after the status was read, so a display that finishes in the last round
        // still counts as done. Reaching this point means status "1", still running.
        if (elapsed >= static_cast<uint64_t>(kPollLimitMs)) {
            return kSetupFailed;
        }
    }
}
