/*
 * Writes an address, subnet mask, gateway and DHCP switch to a display through a serial port. The
 * dialog fills its fields from the user settings; each Apply turns them into a checked
 * LanSetupRequest, opens the port and runs SendLanSetup as the job of a wait dialog. Success adds
 * a line to the list and can advance the address and ID, while failure leads to a power-state
 * query that picks the error text. The functions that build and send frames work on their
 * arguments and touch no widget. The field values return to the settings only when the user
 * confirms closing.
 */
#include "view/connection/lansetupbyrs232cdialog.h"

#include "app/appglobals.h"
#include "app/stringtable.h"
#include "app/usersettings.h"
#include "app/utilities.h"
#include "control/connectionsettings.h"
#include "control/displayproperty.h"
#include "control/textcommands.h"
#include "control/textframe.h"
#include "platform/comports.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/connection/displayidautosetuptabrs232panel.h"
#include "view/mainwindow/messageedit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <array>

namespace {


std::string AddressParts(const Ipv4Address& address)
{
    return address.ToText();
}

// Pads with zeros to at least three digits: 8 becomes "008" and 192 stays as it is. The size test
// comes before the subtraction because an unsigned 3 - 4 would wrap to a huge count. Longer
// numbers are not cut, so callers that need a fixed width must check the range first.
std::string ThreeDigits(int value)
{
    std::string text = std::to_string(value);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

// Keeps each part within three digits, which the fixed-width parameter in BuildLanSetupFrame
// depends on.
bool PartsInRange(const Ipv4Address& address)
{
    for (int part : {address.a, address.b, address.c, address.d}) {
        if (part < 0 || part > 255) {
            return false;
        }
    }
    return true;
}

}  // namespace

CLANSetupByRS232CDialog::CLANSetupByRS232CDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent),
      m_portPanel(new CDisplayIdAutoSetupTabRS232Panel(this)),
      m_displayId(new CEditEx(this)),
      m_address(new QLineEdit(this)),
      m_mask(new QLineEdit(this)),
      m_gateway(new QLineEdit(this)),
      m_dhcp(new QComboBox(this)),
      m_autoIncrement(new QCheckBox(this)),
      m_applyList(new CMessageEdit(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 425, .cy = 240});
    auto* frame = new QWidget(this);
    auto* displayIdLabel = new QLabel(this);
    auto* spin = new CSpinButtonCtrl(this);
    auto* apply = new QPushButton(this);
    auto* group = new QGroupBox(this);
    auto* addressLabel = new QLabel(this);
    auto* maskLabel = new QLabel(this);
    auto* gatewayLabel = new QLabel(this);
    auto* dhcpLabel = new QLabel(this);
    auto* listLabel = new QLabel(this);
    auto* close = new QPushButton(this);
    const std::pair<QWidget*, int> ids[] = {
        {frame, kPanelFrameId},          {displayIdLabel, kDisplayIdLabelId}, {m_displayId, kDisplayIdId},
        {spin, kSpinId},                 {apply, kApplyId},                   {group, kGroupId},
        {addressLabel, kAddressLabelId}, {m_address, kAddressId},             {maskLabel, kMaskLabelId},
        {m_mask, kMaskId},               {gatewayLabel, kGatewayLabelId},     {m_gateway, kGatewayId},
        {dhcpLabel, kDhcpLabelId},       {m_dhcp, kDhcpId},                   {m_autoIncrement, kAutoIncrementId},
        {listLabel, kApplyListLabelId},  {m_applyList, kApplyListId},         {close, kCloseId},
    };
    // The labels and buttons created here are not kept as members; OnInitDialog finds them again
    // by these IDs to set their texts.
    for (const auto& [widget, id] : ids) {
        SetControlId(widget, id);
    }
    // Accepts what may still become an address while typing, such as an empty field or "192.168.".
    // It does not limit the parts to 255, so "999" gets through and the parsers in TakeRequest
    // have the last word. The maximum length of 15 is four parts of three digits and three dots.
    static const QRegularExpression kDotted(QStringLiteral("^(\\d{1,3}(\\.\\d{0,3}){0,3})?$"));
    for (QLineEdit* edit : {m_address, m_mask, m_gateway}) {
        edit->setValidator(new QRegularExpressionValidator(kDotted, edit));
        edit->setMaxLength(15);
    }
    m_applyList->setReadOnly(true);
    m_applyList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keeps Apply from becoming the default button when it has the focus, so that Enter belongs to
    // Close and does not send a setup by accident.
    apply->setAutoDefault(false);
    close->setDefault(true);

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_portPanel);

    auto* groupLayout = new QGridLayout(group);
    int row = 0;
    for (const auto& [label, control] : std::array<std::pair<QWidget*, QWidget*>, 4>{
             {{addressLabel, m_address}, {maskLabel, m_mask}, {gatewayLabel, m_gateway}, {dhcpLabel, m_dhcp}}}) {
        groupLayout->addWidget(label, row, 0);
        groupLayout->addWidget(control, row, 1);
        ++row;
    }
    groupLayout->addWidget(m_autoIncrement, row, 0, 1, 2);

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(displayIdLabel);
    idRow->addWidget(m_displayId);
    idRow->addWidget(spin);
    idRow->addStretch(1);
    idRow->addWidget(apply);

    auto* left = new QVBoxLayout;
    left->addWidget(frame);
    left->addLayout(idRow);
    left->addWidget(group);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(listLabel);
    right->addWidget(m_applyList, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

CLANSetupByRS232CDialog::~CLANSetupByRS232CDialog() = default;

bool CLANSetupByRS232CDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiLabelByKey("LANSetupByRS232C.Title"));
    m_portPanel->InitDialog();
    m_portPanel->show();

    UserSettings& settings = GetUserSettings();
    // The correction is written into the settings themselves, not just into the field.
    if (settings.setupDisplayId > kMaxDisplayId || settings.setupDisplayId < 0) {
        settings.setupDisplayId = 1;
    }
    // A saved 0 is shown as it is; Apply refuses it.
    m_displayId->setText(QString::number(settings.setupDisplayId));
    SetupIntegerSpin(*m_displayId, kSpinId, 1, kMaxDisplayId);
    m_displayId->integerOnly = 1;

    SetItemTextByKey(kDisplayIdLabelId, "LANSetupByRS232C.DisplayID");
    SetItemTextByKey(kApplyId, "Word.Apply");
    SetItemTextByKey(kCloseId, "Word.Close");
    SetItemTextByKey(kGroupId, "LANSetupByRS232C.LANSettingGROUP");
    SetItemTextByKey(kAddressLabelId, "LANSetupByRS232C.IPAddress");
    SetItemTextByKey(kMaskLabelId, "LANSetupByRS232C.Subnetmask");
    SetItemTextByKey(kGatewayLabelId, "LANSetupByRS232C.Gateway");
    SetItemTextByKey(kDhcpLabelId, "LANSetupByRS232C.DHCP");

    // The fixed addresses are only starting values for settings that hold none yet; a saved
    // address takes precedence.
    m_address->setText(ToQString(AddressParts(settings.setupIpAddress.value_or(Ipv4Address{192, 168, 0, 8}))));
    m_mask->setText(ToQString(AddressParts(settings.setupSubnetmask.value_or(Ipv4Address{255, 255, 255, 0}))));
    m_gateway->setText(ToQString(AddressParts(settings.setupGateway.value_or(Ipv4Address{192, 168, 0, 1}))));

    const KeyedComboItem dhcp[2] = {{"OSD.On1", 1}, {"OSD.Off1", 0}};
    AddKeyedComboItems(m_dhcp, dhcp);
    // Sorted by the visible text, so the position of On and Off depends on the language. The
    // selection and the later reads therefore go by the item data, 1 or 0, and not by index.
    m_dhcp->model()->sort(0);
    SelectComboItemByData(m_dhcp, settings.setupDhcp, false);

    SetItemTextByKey(kAutoIncrementId, "LANSetupByRS232C.AutoIncrement");
    m_autoIncrement->setChecked(settings.setupAutoIncrement != 0);
    SetItemTextByKey(kApplyListLabelId, "LANSetupByRS232C.ApplyList");
    return true;
}

// Fills request from the fields and shows at most one message, for the ID before the addresses. On
// false the request may be half filled and must not be sent.
bool CLANSetupByRS232CDialog::TakeRequest(LanSetupRequest& request)
{
    request.displayId = m_displayId->GetIntValue();
    // No selection counts as DHCP off; SaveLastValues applies the same rule.
    request.dhcp = m_dhcp->currentIndex() < 0 ? 0 : m_dhcp->currentData().toInt();
    const char* refusal = nullptr;
    if (request.displayId < 1 || request.displayId > kMaxDisplayId) {
        refusal = StringKey("LANSetupByRS232C.InvalidDisplayID");
    } else {
        // The display's own address goes through the same parser as the LAN connect, so one that
        // the connect would refuse as malformed is not written to a display. All three addresses
        // must parse even with DHCP on, because the frame carries them in either case.
        const std::optional<Ipv4Address> address = ParseDisplayAddress(m_address->text().toStdString());
        const std::optional<Ipv4Address> mask = ParseUserAddress(m_mask->text().toStdString());
        const std::optional<Ipv4Address> gateway = ParseUserAddress(m_gateway->text().toStdString());
        if (address && mask && gateway) {
            request.address = *address;
            request.subnetMask = *mask;
            request.gateway = *gateway;
        } else {
            refusal = StringKey("LANSetupByRS232C.InvalidAddress");
        }
    }
    if (refusal != nullptr) {
        messageBox(this, StringKey("Word.ApplicationName"), refusal, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CLANSetupByRS232CDialog::OnApply()
{
    const int comPort = m_portPanel->ComPortNumber();
    if (comPort <= 0 || GetComPortDevicePath(comPort).empty()) {
        // Silence here would leave the user guessing why nothing happened.
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("LANSetupByRS232C.GeneralError"),
                   MB_OK | MB_ICONHAND);
        return;
    }
    LanSetupRequest request;
    if (!TakeRequest(request)) {
        return;
    }
    CDisplayProperty connection(modelType);
    if (connection.OpenSerial(SerialPortSettings{comPort, kTimeoutMs}) < 0) {
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("LANSetupByRS232C.GeneralError"),
                   MB_OK | MB_ICONHAND);
        return;
    }

    // The job borrows connection and request by reference. Both are locals that outlive DoModal,
    // and Result is read only after it has returned.
    CWaitDialog send(nullptr);
    send.job = [&connection, &request](int) { return SendLanSetup(connection, request); };
    send.DoModal();
    // Only 0 is success; any other result takes the error branch.
    if (send.Result() == 0) {
        std::string line;
        if (request.dhcp != 0) {
            line = "ID:" + ThreeDigits(request.displayId) + "   DHCP:ON\r\n";
        } else {
            line = "ID:" + ThreeDigits(request.displayId) + "   IP:" + ThreeDigits(request.address.a) + "." +
                   ThreeDigits(request.address.b) + "." + ThreeDigits(request.address.c) + "." +
                   ThreeDigits(request.address.d) + "\r\n";
        }
        // The user may have clicked somewhere in the list, and text goes in at the cursor, so it
        // is moved to the end first.
        QTextCursor cursor = m_applyList->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromStdString(line));
        m_applyList->setTextCursor(cursor);
        m_applyList->ensureCursorVisible();
        if (m_autoIncrement->isChecked()) {
            Ipv4Address next = request.address;
            // Only the last part moves on: 8 becomes 9, and 254 wraps to 2 without a carry into
            // the third part, which leaves out 0, 1 and 255. The ID below wraps from kMaxDisplayId
            // to 1. This also happens with DHCP on.
            next.d = next.d + 1 > 254 ? 2 : next.d + 1;
            m_address->setText(ToQString(AddressParts(next)));
            const int nextId = request.displayId + 1 > kMaxDisplayId ? 1 : request.displayId + 1;
            m_displayId->setText(QString::number(nextId));
        }
    } else {
        // Asks the same display over the connection that is still open, purely to choose the
        // message: 0 selects the standby text, 1 the power-on text, and anything else, including a
        // failed query, the general one.
        CWaitDialog query(nullptr);
        const int displayId = request.displayId;
        query.job = [&connection, displayId](int) { return QueryPowerState(connection, displayId); };
        query.DoModal();
        const int state = query.Result();
        const char* key = state == 0   ? StringKey("LANSetupByRS232C.StanbyError")
                          : state == 1 ? StringKey("LANSetupByRS232C.PowerONError")
                                       : StringKey("LANSetupByRS232C.GeneralError");
        messageBox(this, StringKey("Word.ApplicationName"), key, MB_OK | MB_ICONHAND);
    }
    // Comes after both branches because the query needs the port too.
    connection.Close();
}

// Returns 0 with the finished frame, or a negative value with frame left untouched. Nothing is
// sent here.
int CLANSetupByRS232CDialog::BuildLanSetupFrame(const LanSetupRequest& request, std::string& frame)
{
    // The global model type is read at the time of the call; types 1 to 3 and 13 are refused
    // before anything is built.
    const int current = ModelType.load();
    if ((current >= 1 && current <= 3) || current == 13) {
        return -1;
    }
    // Checked again although TakeRequest has looked at the fields, so that the function holds for
    // any request: a part of 1000 would shift every digit after it.
    if (request.displayId < 1 || request.displayId > kMaxDisplayId || !PartsInRange(request.address) ||
        !PartsInRange(request.subnetMask) || !PartsInRange(request.gateway)) {
        return -1;
    }
    std::string parameter;
    for (const Ipv4Address* address : {&request.address, &request.subnetMask, &request.gateway}) {
        for (int part : {address->a, address->b, address->c, address->d}) {
            parameter += ThreeDigits(part);
        }
    }
    parameter += request.dhcp != 0 ? "1" : "0";
    std::array<uint8_t, 512> bytes{};
    // Goes in as the size of the buffer and is used afterwards as the length of the frame.
    int length = static_cast<int>(bytes.size());
    if (FrameTextCommand("SSU", "NET", parameter, bytes.data(), &length) != 0) {
        return -1;
    }
    // Source and target are the same buffer, so the prefix is added in place and length is updated
    // to include it.
    const int prefixed = AddDisplayIdPrefix(request.displayId, bytes.data(), length, bytes.data(), &length);
    if (prefixed < 0) {
        return prefixed;
    }
    // The explicit length keeps the frame whole even if it contains zero bytes.
    frame.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(length));
    return 0;
}

// Runs as the wait dialog's job. A frame that cannot be built returns its negative code without
// touching the port. The reply is received but not examined, so the result of SendCommand alone
// decides whether OnApply reports success.
int CLANSetupByRS232CDialog::SendLanSetup(CDisplayProperty& connection, const LanSetupRequest& request)
{
    std::string frame;
    const int built = BuildLanSetupFrame(request, frame);
    if (built < 0) {
        return built;
    }
    std::array<uint8_t, 512> reply{};
    int replyLength = static_cast<int>(reply.size());
    return connection.SendCommand(reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int>(frame.size()),
                                  reply.data(), &replyLength);
}

// Returns 0 or 1 for the two states OnApply has a text for and a negative value for everything
// else. Here 0 is a state, not a general sign of success.
int CLANSetupByRS232CDialog::QueryPowerState(CDisplayProperty& connection, int displayId)
{
    std::array<uint8_t, 512> frame{};
    int length = 0;
    int result = BuildGetPowerStateCommand(frame.data(), &length);
    if (result < 0) {
        return result;
    }
    result = AddDisplayIdPrefix(displayId, frame.data(), length, frame.data(), &length);
    if (result < 0) {
        return result;
    }
    std::array<uint8_t, 512> reply{};
    int replyLength = static_cast<int>(reply.size());
    result = connection.SendCommand(frame.data(), length, reply.data(), &replyLength);
    if (result < 0) {
        return result;
    }
    int state = 0;
    result = ParseGetPowerStateReply(reply.data(), replyLength, &state);
    if (result < 0) {
        return result;
    }
    // Shifts the parsed value to the numbering OnApply expects: 1 becomes 0, 2 becomes 1, and any
    // other state becomes -1, which ends in the general message.
    return state == 1 ? 0 : (state == 2 ? 1 : -1);
}

// Shared by the Close button and closeEvent, so both ask the same question and save in the same
// way. Cancel keeps the dialog open and saves nothing.
bool CLANSetupByRS232CDialog::ConfirmClose()
{
    if (messageBox(this, StringKey("Word.ApplicationName"), StringKey("WhiteBalanceCopy.Close"),
                   MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return false;
    }
    SaveLastValues();
    return true;
}

void CLANSetupByRS232CDialog::OnCloseButton()
{
    if (ConfirmClose()) {
        EndDialog(IDOK);
    }
}

void CLANSetupByRS232CDialog::closeEvent(QCloseEvent* event)
{
    // Alt+F4 never closes a dialog, so it asks nothing either.
    const bool altF4 = event->spontaneous() && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
    if (altF4 || !ConfirmClose()) {
        event->ignore();
        return;
    }
    CDialogBase::closeEvent(event);
}

void CLANSetupByRS232CDialog::SaveLastValues()
{
    UserSettings& settings = GetUserSettings();
    const auto parts = [](const QLineEdit* edit) {
        Ipv4Address address;
        address.FromText(edit->text().toStdString());
        return address;
    };
    settings.setupIpAddress = parts(m_address);
    settings.setupSubnetmask = parts(m_mask);
    settings.setupGateway = parts(m_gateway);
    settings.setupDhcp = m_dhcp->currentIndex() < 0 ? 0 : m_dhcp->currentData().toInt();
    settings.setupDisplayId = ParseDecimalPrefix(m_displayId->text().toStdString());
    settings.setupAutoIncrement = m_autoIncrement->isChecked() ? 1 : 0;
}
