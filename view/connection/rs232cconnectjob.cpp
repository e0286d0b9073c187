/*
 * Connects displays over one COM port and reports which IDs failed. Run settles the list of IDs,
 * ConnectId takes each one through opening, identifying and adding, and ComposeMessage turns the
 * collected failures into text. The IDs are tried one after another, and a failed one does not
 * stop the rest. m_tabModelType, m_variantRule and m_failed carry over from one ID to the next;
 * m_failed is not emptied, so a job object serves one Run.
 */
#include "view/connection/rs232cconnectjob.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "control/connectionsettings.h"
#include "control/displayproperty.h"
#include "control/textcommands.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "platform/clock.h"
#include "platform/textfile.h"
#include "view/connection/connecteddisplay.h"
#include "view/connection/connectmodeltable.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Model types 6 and 7 share one series; 7 is its J variant.
constexpr int kSharedSeriesType = 6;
constexpr int kJVariantType = 7;

bool IsSharedSeriesName(const std::string& name)
{
    const auto names = ListedModelNames(kSharedSeriesType);
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view listed) { return EqualsIgnoreAsciiCase(listed, name); });
}

bool IsFirstGenerationNow()
{
    const int current = ModelType.load();
    return current == 33 || current == 34 || IsFirstGenerationModel();
}

// "SID:SID1" to the chain, unprefixed, through a connection of its own; the answer is not looked at.
void EnableSerialIdFunction(const SerialPortSettings& settings)
{
    std::array<uint8_t, 512> frame{};
    int length = 0;
    if (BuildSetSerialIdFunctionCommand(0, frame.data(), &length) != 0) {
        return;
    }
    CDisplayProperty connection(4);
    if (connection.OpenSerial(settings) >= 0) {
        std::array<uint8_t, 512> reply{};
        int replyLength = static_cast<int>(reply.size());
        connection.SendCommand(frame.data(), length, reply.data(), &replyLength);
    }
    connection.Close();
}

}  // namespace

std::string Rs232cFailureMessage(std::string_view firstKey)
{
    std::string message = TextByKey(firstKey);
    for (const char* key : {StringKey("Error.Check_CurrentModel"), StringKey("Error.Check_ConnectSetting"),
                            StringKey("Error.Check_ConnectCable"), StringKey("Error.Check_PowerState"),
                            StringKey("Error.Check_ComunicationProtcol")}) {
        message += '\n';
        message += TextByKey(key);
    }
    return message;
}

// m_tabModelType is taken from m_request, which is declared first and so already filled; the
// parameter itself has been moved from by then.
CRs232cConnectJob::CRs232cConnectJob(Rs232cConnectRequest request, Rs232cConnectHooks hooks)
    : m_request(std::move(request)), m_hooks(std::move(hooks)), m_tabModelType(m_request.modelType)
{
}

Rs232cConnectOutcome CRs232cConnectJob::Run()
{
    std::vector<int> ids;
    bool alreadyAdded = false;
    if (m_request.rangeMode) {
        ids = m_request.selectedIds;
    } else if (GetDisplayDeviceManager().FindDeviceByDisplayId(m_request.startId) != nullptr) {
        // In single mode a known ID counts as failed without opening the port; range mode does not
        // make this check.
        alreadyAdded = true;
        m_failed.push_back(m_request.startId);
    } else {
        ids.push_back(m_request.startId);
    }

    bool added = false;
    for (int id : ids) {
        if (ConnectId(id)) {
            added = true;
        } else {
            m_failed.push_back(id);
        }
    }
    Rs232cConnectOutcome outcome;
    // One added display is enough: with IDs 3, 4 and 5 of which 4 fails, result is 1 and the
    // message still names ID 4.
    outcome.result = added ? 1 : 0;
    outcome.tabModelType = m_tabModelType;
    outcome.message = ComposeMessage(alreadyAdded);
    return outcome;
}

bool CRs232cConnectJob::ConnectId(int displayId)
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    std::unique_ptr<CDisplayDevice> device = manager.CreateDevice(m_request.modelType);
    if (!device) {
        return false;
    }
    const SerialPortSettings settings{m_request.comPort, kTimeoutMs};
    // Closes the device before the unique_ptr destroys it. It dereferences device, so
    // NameAndAddConnectedDisplay has to leave the pointer filled when it returns false.
    const auto fail = [&device] {
        device->Close();
        return false;
    };
    if (device->OpenSerial(settings) < 0) {
        return fail();
    }
    // An ID outside 1 to 100, such as 0 or 101, leaves the device's own ID unchanged.
    if (displayId >= 1 && displayId <= 100) {
        device->SetDisplayId(displayId);
    }
    if (!IsFirstGenerationNow()) {
        EnableSerialIdFunction(settings);
    }
    if (!Identify(*device)) {
        return fail();
    }

    if (!NameAndAddConnectedDisplay(device, m_hooks.registerDisplay)) {
        return fail();
    }
    return true;
}

// Each attempt needs a power answer (its value is not used), a model name, an accepted name and
// the variant rule in turn; a miss at any step starts the next attempt. The pause comes before
// every attempt but the first, so ten failed attempts spend 9 x 300 ms = 2.7 s pausing, on top of
// the replies.
bool CRs232cConnectJob::Identify(CDisplayDevice& device)
{
    CDisplayCommandControl* control = device.GetCommandControl();
    if (control == nullptr) {
        return false;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            GetClock().Sleep(kAttemptPauseMs);
        }
        int power = 0;
        if (control->GetPowerState(&device, &power) < 0) {
            continue;
        }
        std::string modelName;
        if (control->GetModelName(&device, &modelName) < 0) {
            continue;
        }
        // Without the hook no name is accepted, so the ID fails after the last attempt.
        if (!m_hooks.isAcceptedModelName || !m_hooks.isAcceptedModelName(m_tabModelType, modelName.c_str())) {
            continue;
        }
        if (PassesVariantRule(device, modelName)) {
            return true;
        }
    }
    return false;
}

// The rule concerns only a tab type of 6 or 7 with a name from type 6's list; every other
// combination passes without asking m_variantRule.
bool CRs232cConnectJob::PassesVariantRule(CDisplayDevice& device, const std::string& modelName)
{
    if ((m_tabModelType != kSharedSeriesType && m_tabModelType != kJVariantType) || !IsSharedSeriesName(modelName)) {
        return true;
    }
    return m_variantRule.Passes(device, kJVariantType, m_request.adding, m_tabModelType);
}

std::string CRs232cConnectJob::ComposeMessage(bool alreadyAdded) const
{
    if (m_failed.empty()) {
        return {};
    }
    if (!m_request.rangeMode) {
        if (alreadyAdded) {
            return TextByKey("Error.FailAlreadyAddedDisplay");
        }
        return Rs232cFailureMessage(StringKey("Error.FailConnect_Display"));
    }
    std::string message = TextByKey("Error.FailConnect_Display");
    for (int id : m_failed) {
        message += "\nDisplay ID " + std::to_string(id);
    }
    return message;
}
