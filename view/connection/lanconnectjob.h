#pragma once
// The LAN connect: turns the start address, or the search results the user selected, into
// connected displays, one address after the other. Each display that answers, logs in, reports
// an accepted model name and passes the J-variant rule becomes a device of the device manager,
// registered with the command send manager. Runs on a worker thread and reads only what it was
// given; questions and the login prompt go through the hooks, which run them on the
// user-interface thread while the worker waits.
//
// A login pair of a display already in the wall goes to a new address only after the user
// agreed, asked once per connect when the typed pair was refused. User names and passwords are
// wiped when released and reach no log.

#include "control/connectionsettings.h"
#include "control/displaysearch.h"
#include "view/connection/connecteddisplay.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDisplayDevice;

// One user name and password, narrow texts of at most 99 bytes each; wiped on release.
struct LanCredential {
    std::string userName;
    std::string password;

    LanCredential() = default;
    LanCredential(std::string user, std::string pass);
    LanCredential(const LanCredential& other) = default;
    LanCredential& operator=(const LanCredential& other);
    ~LanCredential();
    bool operator==(const LanCredential& other) const;
};

// The text of firstKey and the six lines of what to check, joined by "\n".
std::string LanFailureMessage(std::string_view firstKey);

// At most 99 bytes, cut at a character boundary of UTF-8 text.
std::string CutLoginText(std::string text);

struct LanConnectRequest {
    int modelType = 0;        // the dialog's selection, never a J variant
    int adding = 0;           // 1: adding to a running wall
    bool rangeMode = false;
    std::string startAddress;  // as typed
    std::vector<DisplaySearchResult> selected;  // range mode: the selected entries in list order
    int port = 0;
    LanCredential typed;
};

struct LanConnectHooks {
    // The model-name check of the tab.
    std::function<bool(int modelType, const char* name)> isAcceptedModelName;
    // Yes (true) lets the stored pairs be tried on the address.
    std::function<bool(const std::string& address)> askTryStoredCredentials;
    // The login prompt: true with the pair typed, false for Skip.
    std::function<bool(const std::string& address, LanCredential& typed)> promptLogin;
    // Registers a new device with the command send manager, whose registrations belong to the
    // user-interface thread; directly when not given.
    std::function<void(CDisplayDevice* device)> registerDisplay;
};

struct LanConnectOutcome {
    int result = 0;        // 1 when a display was added
    int tabModelType = 0;  // the selection, or the J variant the connect decided for
    std::string message;   // empty when no address failed
};

class CLanConnectJob {
public:
    static constexpr int kTimeoutMs = kDisplayReplyTimeoutMs;

    CLanConnectJob(LanConnectRequest request, LanConnectHooks hooks);

    LanConnectOutcome Run();

private:
    enum class Origin { Typed, Stored, Prompt };
    struct Entry {
        LanCredential pair;
        Origin origin;
    };

    // True when the display at address became a device of the wall.
    bool ConnectAddress(const std::string& address, const DisplaySearchResult* entry);
    int LogIn(CDisplayDevice& device, const std::string& address);
    bool PassesVariantRule(CDisplayDevice& device, const std::string& modelName);
    void AddCredential(const LanCredential& pair, Origin origin);
    enum class SingleRefusal { None, Malformed, AlreadyKnown };
    std::string ComposeMessage(SingleRefusal refusal) const;

    LanConnectRequest m_request;
    LanConnectHooks m_hooks;
    int m_tabModelType;
    std::vector<Entry> m_credentials;
    std::vector<std::string> m_failed;
    enum class StoredUse { Unasked, Allowed, Refused } m_storedUse = StoredUse::Unasked;
    CJVariantRule m_variantRule;
};
