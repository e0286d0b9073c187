#pragma once
// The RS-232C connect: turns the display ID typed on the RS-232C tab, or the search results the
// user selected, into connected displays on the one COM port. Each ID gets a device that is
// pointed at the port, identified in up to ten attempts 300 ms apart, checked by model name and
// the J-variant rule, named, added to the device manager and registered with the command send
// manager. Runs on a worker thread and reads only what it was given.

#include "control/connectionsettings.h"
#include "view/connection/connecteddisplay.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDisplayDevice;

// The text of firstKey and the five lines of what to check, joined by "\n".
std::string Rs232cFailureMessage(std::string_view firstKey);

struct Rs232cConnectRequest {
    int modelType = 0;  // the dialog's selection, never a J variant
    int adding = 0;     // 1: adding to a running wall
    int comPort = 0;    // the number of the chosen port item, never digits of its text
    bool rangeMode = false;
    int startId = 1;                 // single mode
    std::vector<int> selectedIds;    // range mode: the selected entries' IDs in list order
};

struct Rs232cConnectHooks {
    std::function<bool(int modelType, const char* name)> isAcceptedModelName;
    // Registers a new device with the command send manager; directly when not given.
    std::function<void(CDisplayDevice* device)> registerDisplay;
};

struct Rs232cConnectOutcome {
    int result = 0;        // 1 when a display was added
    int tabModelType = 0;  // the selection, or the J variant the connect decided for
    std::string message;   // empty when no ID failed
};

class CRs232cConnectJob {
public:
    static constexpr int kTimeoutMs = kDisplayReplyTimeoutMs;
    static constexpr int kAttempts = 10;
    static constexpr int kAttemptPauseMs = 300;

    CRs232cConnectJob(Rs232cConnectRequest request, Rs232cConnectHooks hooks);

    Rs232cConnectOutcome Run();

private:
    bool ConnectId(int displayId);
    bool Identify(CDisplayDevice& device);
    bool PassesVariantRule(CDisplayDevice& device, const std::string& modelName);
    std::string ComposeMessage(bool alreadyAdded) const;

    Rs232cConnectRequest m_request;
    Rs232cConnectHooks m_hooks;
    int m_tabModelType;
    std::vector<int> m_failed;
    CJVariantRule m_variantRule;
};
