#pragma once
// The read-through cache: fills a device's unknown values from its display through the command
// control of its generation. Read operations ask the display only for values the device does not
// hold; Reload operations ask again only for values it holds. Each returns 1 when something was
// read, else 0, unless said otherwise. A failed query leaves the value as it was (the command
// control logs it) and the reader goes on. The one control of each generation is registered here
// by the cache manager.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

class CDisplayDevice;
class CDisplayCommandControl;

class CCacheControl {
public:
    virtual ~CCacheControl() = default;

    // Identity values, frequencies, used time and power state when unknown, then the display's
    // current input and picture mode. True when anything was read or both were selected.
    virtual bool FillDeviceInfo(CDisplayDevice* device);
    // Reads the tiling record through the given control when the device holds none, stores it
    // and applies it to the current input: 1 when read, else 0.
    virtual int FillTilingInfoFrom(CDisplayDevice* device, CDisplayCommandControl* control);
    virtual int FillTilingInfo(CDisplayDevice* device);
    // Asks the display's input (always with force, else only without a current input) and
    // selects it: 1 when selected.
    virtual int FillCurrentInputForced(CDisplayDevice* device, int force);
    virtual int FillCurrentInput(CDisplayDevice* device);
    // This generation's command control; null in the base.
    virtual CDisplayCommandControl* GetCommandControl() const;

    virtual int ReadPictureValues(CDisplayDevice* device) = 0;
    virtual int ReadOtherSettings(CDisplayDevice* device) = 0;
    virtual int ReloadPictureSettings(CDisplayDevice* device) = 0;
    virtual int ReloadOtherSettings(CDisplayDevice* device) = 0;

    // First generation.
    virtual int ReadColorTemperatureAndGamma(CDisplayDevice* device) = 0;
    virtual int ReadWhiteBalance(CDisplayDevice* device) = 0;
    // The command's result: negative on failure.
    virtual int SelectColorTemperature(CDisplayDevice* device, int code) = 0;

    // Second generation.
    virtual int ReadColorMatching(CDisplayDevice* device) = 0;
    virtual int ReloadColorMatching(CDisplayDevice* device) = 0;
    virtual int ReadAllWhiteBalances(CDisplayDevice* device) = 0;
    virtual int ReadOnScreenDisplay(CDisplayDevice* device) = 0;
    virtual int ReadNoSignalImageFunction(CDisplayDevice* device) = 0;
    virtual int ReadLongLifeMode(CDisplayDevice* device) = 0;
    virtual int ReadPositionSize(CDisplayDevice* device) = 0;
    // The unknown eco and power-management values (the command batches read them before they
    // switch those features off); 0 on a generation without them.
    virtual int ReadEcoSettings(CDisplayDevice* /*device*/) { return 0; }

    // A bulk read asks no question twice: while one runs for a device, a query whose answer the
    // device refused (or that failed) in the input and picture mode shown is not asked again
    // there, nor in a later bulk read of the same held values. A read into an empty device
    // forgets them first. Outside a bulk read every query is asked. Bulk reads of different
    // devices may run side by side.
    void BeginBulkRead(const CDisplayDevice* device);
    void EndBulkRead(const CDisplayDevice* device);
    void ForgetRefusals(const CDisplayDevice* device);
    // Whether the query (a command code of the generation) was refused for the device in its
    // current input and picture mode during the running bulk read.
    bool WasRefused(CDisplayDevice* device, int query) const;
    void NoteRefused(CDisplayDevice* device, int query);
    // The colour temperature (first generation) the display reported or accepted last during the
    // running bulk read, in the input and picture mode it showed then: a white-balance read there
    // does not switch the display to the colour temperature it already shows. Forgotten when the
    // bulk read ends; outside a bulk read no display is known to show anything.
    void NoteShownColorTemperature(CDisplayDevice* device, int code);
    bool ShowsColorTemperature(CDisplayDevice* device, int code) const;
    // The gamma (first generation) the display reported during the running bulk read in the input
    // and picture mode it shows, as its own byte: also one the program does not list, which the
    // device does not file. A switch of the colour temperature there carries it, so that the
    // display keeps its gamma. Forgotten when the bulk read ends, as the colour temperature.
    void NoteShownGamma(CDisplayDevice* device, int gammaByte);
    std::optional<int> ShownGamma(CDisplayDevice* device) const;
    // A value a read switches off and puts back (eco mode, on-screen display, white-balance
    // calibration mode, the power-management values), as the display reported it during the
    // running bulk read or shown scope (below): the put-back returns the display to it even where
    // the device holds an older one. Forgotten when the last of them ends; outside them nothing is
    // noted and nothing is known. Calibration is -1 once the display did not answer it. The power-management
    // values follow PowerValue, one each in the order of the eco group's entries; PowerValuesAsked
    // marks that this read asked them, BackupInputsWalked that it walked the backup inputs and
    // BackupInputsUnread that the walk ended without some mode's backup inputs (the display did
    // not give them): the read is then not whole.
    enum class Shown {
        EcoMode,
        OnScreenDisplay,
        Calibration,
        BackupInputsWalked,
        BackupInputsUnread,
        PowerValuesAsked,
        PowerValue
    };
    static Shown ShownPowerValue(int index) { return static_cast<Shown>(static_cast<int>(Shown::PowerValue) + index); }
    void NoteShownValue(CDisplayDevice* device, Shown which, int value);
    std::optional<int> ShownValue(CDisplayDevice* device, Shown which) const;
    bool InBulkRead(const CDisplayDevice* device) const;

    // A settings page's read of one display (outside a save) is one job too: while a scope is open
    // for the device, the shown values above are noted and known as during a bulk read, so that
    // each bracket of the job puts back what the display reported, asked once the job. Nothing
    // else of a bulk read applies (refusals and colour temperatures are not remembered). Scopes
    // may nest and may run inside a bulk read; the values are forgotten when the last scope and
    // bulk read of the device end.
    class ShownScope {
    public:
        // A null cache opens nothing.
        ShownScope(CCacheControl* cache, const CDisplayDevice* device);
        ~ShownScope();
        ShownScope(const ShownScope&) = delete;
        ShownScope& operator=(const ShownScope&) = delete;

    private:
        CCacheControl* m_cache;
        const CDisplayDevice* m_device;
    };
    // Whether the shown values of the device are kept now: during a bulk read or a shown scope.
    bool KeepsShownValues(const CDisplayDevice* device) const;

private:
    using RefusalKey = std::tuple<const CDisplayDevice*, int, int, int>;
    static RefusalKey KeyOf(CDisplayDevice* device, int query);
    // Notes value as shown by the device in its current input and picture mode (during a bulk read).
    void NoteShown(std::map<const CDisplayDevice*, RefusalKey>& shown, CDisplayDevice* device, int value);

    mutable std::mutex m_refusalLock;
    // With m_refusalLock held.
    bool KeepsShownValuesLocked(const CDisplayDevice* device) const;
    void ForgetShownValuesIfUnkept(const CDisplayDevice* device);

    std::multiset<const CDisplayDevice*> m_bulkReads;
    std::multiset<const CDisplayDevice*> m_shownScopes;
    std::set<RefusalKey> m_refused;
    std::map<const CDisplayDevice*, RefusalKey> m_shownColorTemperatures;
    std::map<const CDisplayDevice*, RefusalKey> m_shownGammas;
    std::map<std::pair<const CDisplayDevice*, Shown>, int> m_shownValues;
};

// The one cache control of each generation; null until the cache manager registers them.
void SetGenerationCacheControls(CCacheControl* orvel, CCacheControl* pellar);
CCacheControl* GetOrvelCacheControl();
CCacheControl* GetPellarCacheControl();

// Called before every synchronous send to a display, on the sending thread: a bulk read of a
// display whose values are held switches the display's input and picture mode only when a query
// goes out. One observer per display; a null observer removes it.
void SetSendObserver(CDisplayDevice* device, std::function<void()> observer);
void NotifySend(CDisplayDevice* device);
