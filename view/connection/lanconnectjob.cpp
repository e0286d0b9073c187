/*
 * Run gathers the addresses to contact and the login pairs to try, then sends the addresses one by
 * one through ConnectAddress, which opens a device, proves that it answers, checks its model name
 * and variant, and registers it. A step that fails closes the device and leaves its address in
 * m_failed, from which ComposeMessage builds the text for the user. The pair list, the user's
 * answer about stored pairs and the tab model type belong to the job, so what one address settles
 * carries over to the next.
 */
#include "view/connection/lanconnectjob.h"

#include "app/appglobals.h"
#include "app/ipv4address.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "control/commandresult.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "platform/textfile.h"
#include "view/connection/connecteddisplay.h"
#include "view/connection/connectmodeltable.h"
#include "view/connection/secrettext.h"

#include <algorithm>
#include <memory>

namespace {

// Counted in bytes, not characters: a text of multi-byte characters reaches the limit sooner.
constexpr size_t kLoginTextLimit = 99;

// The J-variant row of a tab model type: the model type whose names take part, and the variant.
struct VariantRow {
    int namesOf;
    int variant;
};

// A base type and its variant share one row, so the rule still applies once m_tabModelType holds
// the variant: 6 and 7 both give {6, 7}. Types without a variant give nullopt.
std::optional<VariantRow> VariantRowOf(int tabModelType)
{
    switch (tabModelType) {
    case 6:
    case 7: return VariantRow{6, 7};
    case 23:
    case 24: return VariantRow{23, 24};
    case 26:
    case 27: return VariantRow{26, 27};
    default: return std::nullopt;
    }
}

bool IsListedIgnoringCase(int modelType, const std::string& name)
{
    const auto names = ListedModelNames(modelType);
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view listed) { return EqualsIgnoreAsciiCase(listed, name); });
}

// Reads the global model type afresh on each call. 33 and 34 count as first generation here
// whatever IsFirstGenerationModel answers.
bool IsFirstGenerationNow()
{
    const int current = ModelType.load();
    return current == 33 || current == 34 || IsFirstGenerationModel();
}

}  // namespace

LanCredential::LanCredential(std::string user, std::string pass)
    : userName(CutLoginText(std::move(user))), password(CutLoginText(std::move(pass)))
{
}

LanCredential& LanCredential::operator=(const LanCredential& other)
{
    // Without this test a self-assignment would wipe the very texts it is about to copy.
    if (this != &other) {
        // Wiped before the copy, because assigning a string may leave old bytes behind in its
        // buffer or free that buffer uncleared.
        WipeSecret(userName);
        WipeSecret(password);
        userName = other.userName;
        password = other.password;
    }
    return *this;
}

// A string's own destructor releases its memory without clearing it, so the wipe has to come
// first.
LanCredential::~LanCredential()
{
    WipeSecret(userName);
    WipeSecret(password);
}

bool LanCredential::operator==(const LanCredential& other) const
{
    return userName == other.userName && password == other.password;
}

std::string CutLoginText(std::string text)
{
    if (text.size() > kLoginTextLimit) {
        // text[cut] is the first byte to be dropped. With 98 ASCII bytes and one two-byte
        // character, text[99] is a continuation byte, so the cut moves from 99 back to 98 and the
        // whole character goes.
        size_t cut = kLoginTextLimit;
        // Never half a character: back up over UTF-8 continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        // resize only moves the end of the string, so the dropped part of a secret is overwritten
        // first.
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(cut), text.end(), '\0');
        text.resize(cut);
    }
    return text;
}

std::string LanFailureMessage(std::string_view firstKey)
{
    std::string message = TextByKey(firstKey);
    for (const char* key : {StringKey("Error.Check_CurrentModel"), StringKey("Error.Check_ConnectSetting"),
                            StringKey("Error.Check_ConnectCable"), StringKey("Error.Check_PowerState"),
                            StringKey("Error.Check_ComunicationProtcol"), StringKey("Error.Check_NetworkPassword")}) {
        message += '\n';
        message += TextByKey(key);
    }
    return message;
}

// m_tabModelType reads m_request, not the moved-from parameter. This relies on m_request being
// declared before it in the class.
CLanConnectJob::CLanConnectJob(LanConnectRequest request, LanConnectHooks hooks)
    : m_request(std::move(request)), m_hooks(std::move(hooks)), m_tabModelType(m_request.modelType)
{
}

// Keeps the order in which LogIn tries the pairs and drops duplicates. A stored pair equal to the
// typed one is not listed again, so it needs no consent. After a refusal, the same pair entered in
// the prompt is listed once more as Prompt, because LogIn skips the Stored entry.
void CLanConnectJob::AddCredential(const LanCredential& pair, Origin origin)
{
    const bool listed = std::any_of(m_credentials.begin(), m_credentials.end(), [&](const Entry& entry) {
        // A pair the user kept from this address still counts when typed into the prompt.
        const bool usable = entry.origin != Origin::Stored || m_storedUse != StoredUse::Refused;
        return entry.pair == pair && (usable || origin == Origin::Stored);
    });
    if (!listed) {
        m_credentials.push_back({pair, origin});
    }
}

// Nothing clears m_failed, the pair list or m_storedUse at the start, so a job serves one run.
LanConnectOutcome CLanConnectJob::Run()
{
    LanConnectOutcome outcome;
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();

    std::vector<std::string> targets;
    // Runs parallel to targets. The pointers lead into m_request.selected, which must not change
    // during the run; a single typed address has a null entry.
    std::vector<const DisplaySearchResult*> entries;
    // Why a single address was not contacted, when it was not.
    SingleRefusal refusal = SingleRefusal::None;
    if (m_request.rangeMode) {
        if (m_request.selected.empty()) {
            outcome.tabModelType = m_tabModelType;
            return outcome;
        }
        for (const DisplaySearchResult& entry : m_request.selected) {
            targets.push_back(entry.address);
            entries.push_back(&entry);
        }
    } else {
        // An address that is malformed, has a part beyond 255 or lies in 0.0.0.0/8 is reported,
        // never contacted.
        const std::optional<Ipv4Address> parsed = ParseDisplayAddress(m_request.startAddress);
        const std::string address = parsed ? parsed->ToText() : m_request.startAddress;
        if (!parsed) {
            m_failed.push_back(address);
            refusal = SingleRefusal::Malformed;
        } else if (manager.FindDeviceByIpAddress(address) != nullptr) {
            // Listed as failed although never contacted, since ComposeMessage returns an empty
            // text when m_failed is empty.
            m_failed.push_back(address);
            refusal = SingleRefusal::AlreadyKnown;
        } else {
            targets.push_back(address);
            entries.push_back(nullptr);
        }
    }

    // The typed pair goes in first: LogIn starts with it, and the user is asked about stored pairs
    // only after it was refused.
    AddCredential(m_request.typed, Origin::Typed);
    for (CDisplayDevice* device : manager.GetDevices()) {
        if (device->IsLan()) {
            if (const ConnectionSettings* settings = device->GetLanSettings()) {
                AddCredential(LanCredential(settings->user, settings->password), Origin::Stored);
            }
        }
    }

    bool added = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (ConnectAddress(targets[i], entries[i])) {
            added = true;
        } else {
            m_failed.push_back(targets[i]);
        }
    }

    // One added display is enough for 1; the message can still name addresses that failed.
    outcome.result = added ? 1 : 0;
    outcome.tabModelType = m_tabModelType;
    outcome.message = ComposeMessage(refusal);
    return outcome;
}

bool CLanConnectJob::ConnectAddress(const std::string& address, const DisplaySearchResult* entry)
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    std::unique_ptr<CDisplayDevice> device = manager.CreateDevice(m_request.modelType);
    if (!device) {
        return false;
    }
    // Several first-generation displays can answer behind one address: each keeps its own ID.
    if (entry != nullptr && entry->secondGeneration == 0 && entry->detail > 0) {
        device->SetDisplayId(entry->detail);
    }
    ConnectionSettings settings;
    settings.SetLan(address, m_request.port, m_request.typed.userName, m_request.typed.password, kTimeoutMs);
    // Closes the connection on every failure after the device exists; the unique_ptr then destroys
    // the device on return.
    const auto fail = [&device] {
        device->Close();
        return false;
    };
    if (device->OpenLan(settings) < 0) {
        return fail();
    }
    CDisplayCommandControl* control = device->GetCommandControl();
    if (control == nullptr) {
        return fail();
    }
    // First-generation models have no login step, so reading the power state only proves that the
    // display answers. For the others LogIn makes the same read to test each pair.
    if (IsFirstGenerationNow()) {
        int power = 0;
        if (control->GetPowerState(device.get(), &power) < 0) {
            return fail();
        }
    } else if (LogIn(*device, address) < 0) {
        return fail();
    }

    std::string modelName;
    // A missing hook counts as a refusal, since calling an empty std::function would throw.
    if (control->GetModelName(device.get(), &modelName) < 0 || !m_hooks.isAcceptedModelName ||
        !m_hooks.isAcceptedModelName(m_tabModelType, modelName.c_str())) {
        return fail();
    }
    if (!PassesVariantRule(*device, modelName)) {
        return fail();
    }

    // device is handed over without a move, and fail still closes through it, so it must still be
    // held here when the call returns false.
    if (!NameAndAddConnectedDisplay(device, m_hooks.registerDisplay)) {
        return fail();
    }
    return true;
}

// Reopens the device with one pair after another and judges each by a power-state read. Returns
// that read's result: zero or more once a pair works, otherwise the error that ended the attempts.
int CLanConnectJob::LogIn(CDisplayDevice& device, const std::string& address)
{
    CDisplayCommandControl* control = device.GetCommandControl();
    const size_t length = m_credentials.size();
    // Only moves forward, so a listed pair is tried at most once per address.
    size_t next = 0;
    // The next listed pair this address may try; the stored pairs only after the user agreed.
    const auto nextListed = [&](LanCredential& out) {
        while (next < length) {
            const Entry& entry = m_credentials[next++];
            if (entry.origin == Origin::Stored) {
                if (m_storedUse == StoredUse::Unasked) {
                    // Asked only when a stored pair is next in line. The answer stays in
                    // m_storedUse for the later addresses too, and a missing hook means no.
                    const bool yes = m_hooks.askTryStoredCredentials && m_hooks.askTryStoredCredentials(address);
                    m_storedUse = yes ? StoredUse::Allowed : StoredUse::Refused;
                }
                if (m_storedUse == StoredUse::Refused) {
                    continue;
                }
            }
            out = entry.pair;
            return true;
        }
        return false;
    };

    LanCredential attempt;
    bool fromPrompt = false;
    // Cannot come back empty: Run lists the typed pair first, and that one needs no consent.
    nextListed(attempt);
    for (;;) {
        ConnectionSettings settings;
        settings.SetLan(address, m_request.port, attempt.userName, attempt.password, kTimeoutMs);
        device.OpenLan(settings);
        int power = 0;
        const int result = control->GetPowerState(&device, &power);
        if (result >= 0) {
            if (fromPrompt) {
                // Remembered only after it worked, so the next addresses can use it without
                // another prompt.
                AddCredential(attempt, Origin::Prompt);
            }
            return result;
        }
        // Only this code leads on to another pair. Any other error, such as no answer, would not
        // be cured by a different login.
        if (result != kCommandErrA) {
            return result;
        }
        if (nextListed(attempt)) {
            fromPrompt = false;
            continue;
        }
        // With the list used up, the prompt returns after each refused pair until one works or the
        // user skips. It starts with the requested user name and an empty password.
        LanCredential typed(m_request.typed.userName, std::string());
        if (!m_hooks.promptLogin || !m_hooks.promptLogin(address, typed)) {
            return result;
        }
        attempt = typed;
        fromPrompt = true;
    }
}

// The rule concerns only names listed for the row's base type. With tab type 7, a name not listed
// for type 6 passes at once.
bool CLanConnectJob::PassesVariantRule(CDisplayDevice& device, const std::string& modelName)
{
    const std::optional<VariantRow> row = VariantRowOf(m_tabModelType);
    if (!row || !IsListedIgnoringCase(row->namesOf, modelName)) {
        return true;
    }
    return m_variantRule.Passes(device, row->variant, m_request.adding, m_tabModelType);
}

std::string CLanConnectJob::ComposeMessage(SingleRefusal refusal) const
{
    if (m_failed.empty()) {
        return {};
    }
    if (!m_request.rangeMode) {
        if (refusal == SingleRefusal::AlreadyKnown) {
            return TextByKey("Error.FailAlreadyAddedDisplay");
        }
        // A typo in the address is told as such: "check the cable and the display's power"
        // would send the user to the wrong place.
        if (refusal == SingleRefusal::Malformed) {
            return TextByKey("Error.LanAddressInvalid");
        }
        // Reached when the single address was contacted but did not become a device, so the full
        // list of things to check fits.
        return LanFailureMessage(StringKey("Error.FailConnect_Display"));
    }
    std::string message = TextByKey("Error.FailConnect_Display");
    for (const std::string& address : m_failed) {
        message += "\nIP Address " + address;
    }
    return message;
}
