// The values the camera adjustment changes, read and written for each generation; the records
// and stores that keep them per display and input; the start values, the copy to the other
// inputs, the retouched values, and the tiling and display backups around the retouch page.

#include <algorithm>
#include <optional>
#include <string>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/tracelog.h"
#include "model/autoadjustment.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/showninput.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kInputSettleMs = 3000;
// Bounds how late a cancel is noticed during a pause: about a tenth of a second.
constexpr uint32_t kPauseSliceMs = 100;

// The model type is copied once, so both comparisons see the same value. Does not look at the
// command set; the accessors that send commands test for the second generation first.
bool IsDravin()
{
    const int type = ModelType;
    return type == 33 || type == 34;
}

// The command set decides the generation: displays without the binary set are driven through the
// Pellar control, the others through the Orvel control.
bool IsSecondGeneration() { return !UsesBinaryCommandSet(); }

// Folds a null display and a display without a control into one null result, so callers have a
// single check to make.
CDisplayCommandControl* ControlOf(CDisplayDevice* display)
{
    return display != nullptr ? display->GetCommandControl() : nullptr;
}

CDisplayCommandControlOrvelEx* OrvelControl(CDisplayDevice* display)
{
    return dynamic_cast<CDisplayCommandControlOrvelEx*>(ControlOf(display));
}

// Answers from the program's own copy without contacting the display. Empty when nothing is cached
// or the display is of neither class.
std::optional<int> CachedGamma(const CDisplayDevice* display)
{
    if (const auto* pellar = dynamic_cast<const CPellarDisplayDevice*>(display)) {
        const auto gamma = pellar->GetGamma();
        return gamma ? std::optional<int>(static_cast<int>(*gamma)) : std::nullopt;
    }
    if (const auto* orvel = dynamic_cast<const COrvelDisplayDevice*>(display))
        return orvel->GetGamma();
    return std::nullopt;
}

// Displays of the binary set other than types 33 and 34 keep the value in the brightness field.
// CacheBacklight has to choose the field in the same way, or a stored value would not be found
// again.
std::optional<int> CachedBacklight(const CDisplayDevice* display)
{
    if (const auto* pellar = dynamic_cast<const CPellarDisplayDevice*>(display))
        return pellar->GetBackLight();
    if (const auto* orvel = dynamic_cast<const COrvelDisplayDevice*>(display))
        return IsDravin() ? orvel->GetBackLight() : orvel->GetBrightness();
    return std::nullopt;
}

void CacheBacklight(CDisplayDevice* display, int value)
{
    if (auto* pellar = dynamic_cast<CPellarDisplayDevice*>(display))
        pellar->SetBackLight(value);
    else if (auto* orvel = dynamic_cast<COrvelDisplayDevice*>(display))
        IsDravin() ? orvel->SetBackLight(value) : orvel->SetBrightness(value);
}

std::string WithCode(const char* text, int code) { return std::string(text) + " (" + std::to_string(code) + ")"; }

}  // namespace

// Gives the input the program believes is shown, without asking the display. The lock is held
// while the input is dereferenced. With no current input the result is -1, which makes callers
// that compare it with a real input code switch or ask.
int CAutoAdjustment::CurrentInputCode(const CDisplayDevice* display)
{
    const auto lock = display->Lock();
    const PictureAdjustment* input = display->GetCurrentInput();
    return input != nullptr ? input->code : -1;
}

namespace {

// Switching reads the input's tiling back; the wall's tiling record must survive it.
template <typename Select>
int KeepingTiling(CDisplayDevice* display, Select select)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return E_POINTER;
    // A copy taken before the switch, because the record inside the display is what the switch may
    // overwrite.
    const std::optional<tagTilingInfo> tiling = display->GetTilingInfo();
    const int result = select(*control);
    // Put back even when the switch failed, as the tiling may have been read by then. Null is
    // passed when there was no record before.
    display->SetTilingInfo(tiling ? &*tiling : nullptr);
    return result;
}

}  // namespace

int CAutoAdjustment::SwitchInput(CDisplayDevice* display, int inputCode)
{
    return KeepingTiling(display,
                         [&](CDisplayCommandControl& control) { return control.SetInput(display, inputCode, true); });
}

int CAutoAdjustment::SwitchToShownInput(CDisplayDevice* display, int shown)
{
    return KeepingTiling(display,
                         [&](CDisplayCommandControl& control) { return SelectShownInput(control, display, shown); });
}

// Sleeps in slices, so 250 ms becomes 100, 100 and 50, with a cancel check before each one. It
// does not tell the caller whether it was cut short.
void CAutoAdjustment::PauseUnlessCanceled(uint32_t milliseconds) const
{
    while (milliseconds > 0 && !IsCanceled()) {
        const uint32_t slice = std::min(milliseconds, kPauseSliceMs);
        GetClock().Sleep(slice);
        milliseconds -= slice;
    }
}

// ---- value accessors ----

int CAutoAdjustment::GetBacklight(CDisplayDevice* display, int& backlight, VideoCompanions* companions)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return E_POINTER;
    // Three ways to the same value: its own command in the second generation, another for types 33
    // and 34, and a combined command returning five values for the rest.
    if (IsSecondGeneration())
        return control->GetBackLight(display, &backlight);
    if (IsDravin())
        return control->GetBacklightLevel(display, &backlight);
    // The first value is the backlight. The other four are handed out as companions because the
    // matching set command writes them too. The two paths above leave the companions untouched.
    int values[5] = {};
    const int result = control->GetVideoParameters(display, &values[0], &values[1], &values[2], &values[3], &values[4]);
    if (result < 0)
        return result;
    backlight = values[0];
    if (companions != nullptr)
        *companions = {values[1], values[2], values[3], values[4]};
    return result;
}

// Returns a negative value on failure. Companions the caller already holds from GetBacklight save
// one read; they matter only for the combined command.
int CAutoAdjustment::SetBacklight(CDisplayDevice* display, int value, const VideoCompanions* companions)
{
    if (display == nullptr)
        return -1;
    if (IsSecondGeneration()) {
        CDisplayCommandControlPellarEx* control = PellarControl(display);
        return control != nullptr ? control->SetBackLight(display, value) : E_POINTER;
    }
    CDisplayCommandControlOrvelEx* control = OrvelControl(display);
    if (control == nullptr)
        return E_POINTER;
    if (IsDravin())
        return control->SetBacklightLevel(display, value);
    VideoCompanions values = companions != nullptr ? *companions : VideoCompanions{};
    // The combined command overwrites its other values as well, so they must be known first. If
    // one of the four is missing, the whole set is read from the display. GetBacklight takes its
    // combined path here and fills in the four that are dereferenced below.
    if (std::any_of(values.begin(), values.end(), [](const auto& v) { return !v.has_value(); })) {
        int ignored = 0;
        if (const int result = GetBacklight(display, ignored, &values); result < 0)
            return result;
    }
    return control->SetVideoParameters(display, value, *values[0], *values[1], *values[2], *values[3], 0);
}

// With the cache allowed and filled, the display is not contacted and the result is 0. Otherwise
// the value is read, and the output stays unchanged if that fails.
int CAutoAdjustment::GetBacklightCached(CDisplayDevice* display, int& backlight, bool useCache, bool updateCache)
{
    if (display == nullptr)
        return E_POINTER;
    if (useCache)
        if (const std::optional<int> cached = CachedBacklight(display)) {
            backlight = *cached;
            return 0;
        }
    int read = 0;
    const int result = GetBacklight(display, read, nullptr);
    if (result < 0)
        return result;
    backlight = read;
    bool hasSetting = false;
    {
        // Held just for the look at the picture setting, not while a command is under way.
        const auto lock = display->Lock();
        hasSetting = display->GetCurrentPictureSetting() != nullptr;
    }
    // The second generation ignores updateCache: it stores the value if a picture setting exists
    // and the value lies within 0 to 100. A reading of 120 is still returned but not cached. The
    // other displays follow the flag.
    if (IsSecondGeneration() ? (hasSetting && read >= 0 && read <= 100) : updateCache)
        CacheBacklight(display, read);
    return result;
}

// Where a separate command exists it is used directly. Otherwise temperature, gamma and black
// level travel together, so the last two are read first and sent back unchanged; if that read
// fails, nothing is sent.
int CAutoAdjustment::SetColorTemperature(CDisplayDevice* display, int code)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return E_POINTER;
    if (IsSecondGeneration() || IsDravin())
        return control->SetColorTemperature(display, code);
    int temperature = 0;
    int gamma = 0;
    int black = 0;
    if (const int result = control->GetVideoParameters2(display, &temperature, &gamma, &black); result < 0)
        return result;
    // The gamma goes back as the display reported it, also one the program does not list.
    return control->SetVideoParameters2ShownGamma(display, code, gamma, black);
}

// Reads gains and offsets together and returns a negative code on failure, unlike GetWhiteBalance,
// which returns 1 or 0 and lets the caller leave one half out.
int CAutoAdjustment::ReadWhiteBalance(CDisplayDevice* display, ColorQuad& gains, ColorQuad& offsets)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return E_POINTER;
    if (!IsSecondGeneration())
        return control->GetColorTempRgb(display, &gains, &offsets);
    using Getter = int (CDisplayCommandControl::*)(CDisplayDevice*, int*);
    // The order is tied to the indices below: three drives fill values 0 to 2, three cutoffs fill
    // 3 to 5.
    const Getter getters[] = {&CDisplayCommandControl::GetRedDrive,   &CDisplayCommandControl::GetGreenDrive,
                              &CDisplayCommandControl::GetBlueDrive,  &CDisplayCommandControl::GetRedCutoff,
                              &CDisplayCommandControl::GetGreenCutoff, &CDisplayCommandControl::GetBlueCutoff};
    int values[6] = {};
    for (size_t i = 0; i < std::size(getters); ++i)
        if (const int result = (control->*getters[i])(display, &values[i]); result < 0)
            return result;
    // Assigned after the six reads have succeeded, so a failure leaves the outputs as they were.
    // Position 0 has no counterpart in this generation and is set to 0; red, green and blue sit at
    // 1 to 3.
    gains = {0, values[0], values[1], values[2]};
    offsets = {0, values[3], values[4], values[5]};
    return 0;
}

// Returns 1 on success and 0 on failure. A null output is skipped, which in the second generation
// also saves its three commands; the binary set reads both halves with one command regardless.
int CAutoAdjustment::GetWhiteBalance(CDisplayDevice* display, ColorQuad* gains, ColorQuad* offsets)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return 0;
    if (!IsSecondGeneration()) {
        ColorQuad readGains{};
        ColorQuad readOffsets{};
        if (control->GetColorTempRgb(display, &readGains, &readOffsets) < 0)
            return 0;
        if (gains != nullptr)
            *gains = readGains;
        if (offsets != nullptr)
            *offsets = readOffsets;
        return 1;
    }
    using Getter = int (CDisplayCommandControl::*)(CDisplayDevice*, int*);
    // Collects into a local quad, so a failed colour leaves the caller's quad untouched.
    const auto read = [&](ColorQuad& quad, Getter red, Getter green, Getter blue) {
        ColorQuad values{};
        if ((control->*red)(display, &values[1]) < 0 || (control->*green)(display, &values[2]) < 0 ||
            (control->*blue)(display, &values[3]) < 0)
            return false;
        quad = values;
        return true;
    };
    if (gains != nullptr && !read(*gains, &CDisplayCommandControl::GetRedDrive, &CDisplayCommandControl::GetGreenDrive,
                                  &CDisplayCommandControl::GetBlueDrive))
        return 0;
    // Runs after the gains have been written out: if an offset cannot be read, the result is 0
    // although the gains already hold new values.
    if (offsets != nullptr &&
        !read(*offsets, &CDisplayCommandControl::GetRedCutoff, &CDisplayCommandControl::GetGreenCutoff,
              &CDisplayCommandControl::GetBlueCutoff))
        return 0;
    return 1;
}

// Returns 1 or 0. The binary set sends gains and offsets in one command and therefore needs both
// pointers; in the second generation a null half is left as it is on the display.
int CAutoAdjustment::SetWhiteBalance(CDisplayDevice* display, const ColorQuad* gains, const ColorQuad* offsets)
{
    if (!IsSecondGeneration()) {
        CDisplayCommandControl* control = ControlOf(display);
        if (control == nullptr || gains == nullptr || offsets == nullptr)
            return 0;
        // The command also carries the colour temperature, so the cached one goes along, or 0 when
        // none is known. Refresh the cache after changing the temperature and before calling this
        // if the new value is to be sent.
        const int temperature = display->GetColorTemperature().value_or(0);
        return control->SendColorTempRgb(display, temperature, *gains, *offsets) >= 0 ? 1 : 0;
    }
    CDisplayCommandControlPellarEx* control = PellarControl(display);
    if (control == nullptr)
        return 0;
    bool ok = true;
    if (gains != nullptr) {
        // The call stands before "&& ok" on purpose: in the other order, one refused colour would
        // keep the remaining ones from being sent.
        ok = control->SetRedDrive(display, (*gains)[1]) >= 0 && ok;
        ok = control->SetGreenDrive(display, (*gains)[2]) >= 0 && ok;
        ok = control->SetBlueDrive(display, (*gains)[3]) >= 0 && ok;
    }
    if (offsets != nullptr) {
        ok = control->SetRedCutoff(display, (*offsets)[1]) >= 0 && ok;
        ok = control->SetGreenCutoff(display, (*offsets)[2]) >= 0 && ok;
        ok = control->SetBlueCutoff(display, (*offsets)[3]) >= 0 && ok;
    }
    return ok ? 1 : 0;
}

int CAutoAdjustment::GetPictureSettings(CDisplayDevice* display, int& colorTemperature, int& gamma, int& blackLevel)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return 0;
    // One command answers for the three values together here, so no combination with a cached part
    // is needed.
    if (!IsSecondGeneration())
        return control->GetVideoParameters2(display, &colorTemperature, &gamma, &blackLevel) >= 0 ? 1 : 0;
    int temperature = 0;
    if (control->GetColorTemperature(display, &temperature) < 0)
        return 0;
    colorTemperature = temperature;
    // The black level is not queried in this generation; 0 fills the field.
    blackLevel = 0;
    constexpr int kNativeTemperature = 263;
    // At temperature code 263 the gamma is not asked for, and the output keeps what the caller had
    // put in it. When the gamma read does fail, temperature and black level have already been
    // written.
    if (temperature != kNativeTemperature && control->GetGamma(display, &gamma) < 0)
        return 0;
    return 1;
}

// Asks the display and updates the cached temperature on success; after a failure the old cached
// value stays. The display's result code is passed on.
int CAutoAdjustment::RefreshColorTemperature(CDisplayDevice* display)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return E_POINTER;
    int temperature = 0;
    // The remaining binary-set displays are asked with a different command from the one for types
    // 33 and 34.
    const int result = IsSecondGeneration() || IsDravin() ? control->GetColorTemperature(display, &temperature)
                                                         : control->GetColorTemperatureCode(display, &temperature);
    if (result >= 0)
        display->SetColorTemperature(temperature);
    return result;
}

// Brings the cached temperature, gamma and black level in line with the display. Returns 0, or -1
// if something could not be read.
int CAutoAdjustment::RefreshPictureSettings(CDisplayDevice* display)
{
    CDisplayCommandControl* control = ControlOf(display);
    if (control == nullptr)
        return -1;
    // A single command delivers the values, so after a failure none of the cached ones has been
    // touched.
    if (!IsSecondGeneration()) {
        int temperature = 0;
        int gamma = 0;
        int black = 0;
        if (control->GetVideoParameters2(display, &temperature, &gamma, &black) < 0)
            return -1;
        display->SetColorTemperature(temperature);
        if (auto* orvel = dynamic_cast<COrvelDisplayDevice*>(display)) {
            orvel->SetGamma(gamma);
            orvel->SetBlackLevel(black);
        }
        return 0;
    }
    // Two separate commands: a failure of the first does not keep the second from refreshing its
    // value, and one failure is enough for a result of -1.
    int result = 0;
    int temperature = 0;
    if (control->GetColorTemperature(display, &temperature) >= 0)
        display->SetColorTemperature(temperature);
    else
        result = -1;
    int gamma = 0;
    if (control->GetGamma(display, &gamma) >= 0) {
        if (auto* pellar = dynamic_cast<CPellarDisplayDevice*>(display))
            pellar->SetGamma(gamma);
    } else {
        result = -1;
    }
    return result;
}

// Reads the complete set from the display for its present input, stopping at the first failure.
// The record is reset at the start, so after a failure it holds a mix of defaults and values
// already read and must not be stored.
int CAutoAdjustment::ReadAdjustmentRecord(CDisplayDevice* display, AdjustmentRecord& record)
{
    record = AdjustmentRecord{};
    if (const int result = GetBacklight(display, record.backlight, nullptr); result < 0)
        return result;
    if (GetPictureSettings(display, record.colorTemperature, record.gamma, record.blackLevel) == 0)
        return -1;
    const int result = ReadWhiteBalance(display, record.gain, record.offset);
    return result < 0 ? result : 0;
}

// Fills the same record as ReadAdjustmentRecord but prefers cached values. Backlight, picture
// settings and white balance are decided separately, so one missing group costs commands for that
// group alone.
int CAutoAdjustment::ReadCachedAdjustmentRecord(CDisplayDevice* display, AdjustmentRecord& record)
{
    record = AdjustmentRecord{};
    if (display == nullptr)
        return E_POINTER;
    if (const std::optional<int> backlight = CachedBacklight(display)) {
        record.backlight = *backlight;
    } else if (const int result = GetBacklight(display, record.backlight, nullptr); result < 0) {
        return result;
    }

    const std::optional<int> temperature = display->GetColorTemperature();
    const std::optional<int> gamma = CachedGamma(display);
    // Starts as a known 0 because the second generation has no cached black level to wait for. For
    // a binary-set display it is replaced by the cached value, which may be empty.
    std::optional<int> black = 0;
    if (!IsSecondGeneration())
        if (const auto* orvel = dynamic_cast<const COrvelDisplayDevice*>(display))
            black = orvel->GetBlackLevel();
    // The three are used together or not at all: if just the gamma is unknown, temperature and
    // black level are read again with it.
    if (temperature && gamma && black) {
        record.colorTemperature = *temperature;
        record.gamma = *gamma;
        record.blackLevel = *black;
    } else if (GetPictureSettings(display, record.colorTemperature, record.gamma, record.blackLevel) == 0) {
        return -1;
    }

    const std::optional<int> values[] = {display->GetGainR(),   display->GetGainG(),   display->GetGainB(),
                                         display->GetOffsetR(), display->GetOffsetG(), display->GetOffsetB()};
    // One unknown colour value is enough to read the white balance from the display as a whole.
    const bool known = std::all_of(std::begin(values), std::end(values), [](const auto& v) { return v.has_value(); });
    // Model type 33 keeps lead words the cache does not hold: always read.
    if (known && ModelType != 33) {
        record.gain = {0, *values[0], *values[1], *values[2]};
        record.offset = {0, *values[3], *values[4], *values[5]};
        return 0;
    }
    return ReadWhiteBalance(display, record.gain, record.offset);
}

// Collects gains and backlight for a measuring pass, one entry per display in the map's iteration
// order. The position is not the map's key: displays under keys 3 and 7 land at 0 and 1. On
// failure the result is 0 and the entries not reached are still 0.
int CAutoAdjustment::ReadPassValues(const DisplayIndexMap& indexMap, std::vector<int>& red, std::vector<int>& green,
                                    std::vector<int>& blue, std::vector<int>& backlight)
{
    const size_t count = indexMap.size();
    red.assign(count, 0);
    green.assign(count, 0);
    blue.assign(count, 0);
    backlight.assign(count, 0);
    size_t i = 0;
    for (const auto& [index, display] : indexMap) {
        ColorQuad gains{};
        // Offsets are not needed here; passing null avoids reading them where they take commands
        // of their own.
        if (GetBacklight(display, backlight[i], nullptr) < 0 || GetWhiteBalance(display, &gains, nullptr) == 0)
            return 0;
        red[i] = gains[1];
        green[i] = gains[2];
        blue[i] = gains[3];
        ++i;
    }
    return 1;
}

// ---- stores ----

void CAutoAdjustment::ClearAdjustmentMaps()
{
    // Emptied together, so that a new run does not mix its records with those of an earlier one.
    BeforeAdjustmentStore().clear();
    AdjustmentResultStore().clear();
    AdjustmentDataStore().clear();
    m_startValues.clear();
}

// First saves what the displays show now, then brings the selected displays, except the target
// display, to the target's values. Both steps need m_target to be filled in beforehand.
bool CAutoAdjustment::BackupAndApplyStartValues(const DisplayIndexMap& indexMap)
{
    ClearAdjustmentMaps();
    for (const auto& [index, display] : indexMap) {
        AdjustmentRecord record;
        if (const int result = ReadAdjustmentRecord(display, record); result < 0) {
            LogSelected(kTraceError, WithCode("Colud not get backup parameter.", result), __LINE__);
            NoteFailure(display, "its adjustment values could not be read (" + std::to_string(result) + ").",
                        __LINE__);
            // A backup that covers part of the displays is discarded rather than left for a later
            // restore.
            ClearAdjustmentMaps();
            return false;
        }
        int input = 0;
        CDisplayCommandControl* control = ControlOf(display);
        // Asks the display itself, since this code becomes the key under which the backup is
        // stored.
        const int result = control != nullptr ? control->GetInput(display, &input) : E_POINTER;
        if (result < 0) {
            LogSelected(kTraceError, WithCode("Colud not get input source.", result), __LINE__);
            NoteFailure(display, "its input could not be read (" + std::to_string(result) + ").", __LINE__);
            ClearAdjustmentMaps();
            return false;
        }
        StoreAdjustmentRecord(display, input, record, BeforeAdjustmentStore());
    }

    // One record built from the target's values serves as the starting point for the other
    // displays.
    AdjustmentRecord start;
    start.colorTemperature = m_target.colorTemperature;
    start.gamma = m_target.gamma;
    start.blackLevel = m_target.blackLevel;
    start.gain = m_target.gain;
    start.offset = m_target.offset;
    start.backlight = m_target.backlight;
    m_startValues.clear();
    // Walking the backup gives the start values the same displays and inputs that were saved. The
    // target display is left out, because the others are adjusted towards it.
    for (const auto& [display, inputs] : BeforeAdjustmentStore()) {
        if (display == m_targetDisplay)
            continue;
        for (const auto& [input, record] : inputs)
            StoreAdjustmentRecord(display, input, start, m_startValues);
    }
    // Displays without a start record are skipped there, which keeps the target display unchanged.
    // A cancel also comes back as 0, so true does not mean that the values were written; check
    // IsCanceled as well.
    return ApplyAdjustmentData(m_selectedDisplays, m_startValues, true) == 0;
}

// Writes the stored records to the listed displays, visiting the inputs recorded for each and then
// returning to the input it started on. Returns 0 on success and on a cancel. The first refusal is
// noted and ends the run, so later displays are not reached.
int CAutoAdjustment::ApplyAdjustmentData(const std::vector<CDisplayDevice*>& list, const AdjustmentStore& store,
                                         bool cancellable)
{
    // Uses the control without a null check; the loop below has tested it before calling.
    const auto applyOne = [this](CDisplayDevice* display, const AdjustmentRecord& record) {
        CDisplayCommandControl* control = ControlOf(display);
        if (!IsSecondGeneration()) {
            // The record's gamma is a display's answer: sent as it came, also one the program does
            // not list (refused, the display would not be put back).
            if (control->SetVideoParameters2ShownGamma(display, record.colorTemperature, record.gamma,
                                                       record.blackLevel) < 0)
                return false;
        } else {
            if (SetColorTemperature(display, record.colorTemperature) < 0)
                return false;
            if (CDisplayCommandControlPellarEx* pellar = PellarControl(display)) {
                constexpr int kDefaultGamma = 257;
                // A gamma of -1 in the record is replaced by the default code. A refusal of this
                // command is not counted as a failure, unlike the other values.
                pellar->SetGamma(display, record.gamma == -1 ? kDefaultGamma : record.gamma);
            }
        }
        if (SetWhiteBalance(display, &record.gain, &record.offset) == 0)
            return false;
        return SetBacklight(display, record.backlight, nullptr) >= 0;
    };

    for (CDisplayDevice* display : list) {
        if (cancellable && IsCanceled())
            return 0;
        // A display without a record is passed over before the first command goes out to it.
        const auto inputs = store.find(display);
        if (inputs == store.end())
            continue;
        // Notes the reason and yields the error code, so that the checks below can report and
        // return in one statement.
        const auto failed = [this, display](const std::string& why, int line) {
            NoteFailure(display, why, line);
            return kAutoAdjustDisplayCommandFailed;
        };
        CDisplayCommandControl* control = ControlOf(display);
        // Remembered so that the display can be put back on this input after its records are
        // written.
        int original = 0;
        if (control == nullptr || control->GetInput(display, &original) < 0)
            return failed("its input could not be read.", __LINE__);
        for (const auto& [input, record] : inputs->second) {
            if (cancellable && IsCanceled())
                return 0;
            // Skips the switch when the program already has this input as the current one.
            if (CurrentInputCode(display) != input && SwitchInput(display, input) < 0)
                return failed("it did not switch to input " + std::to_string(input) + ".", __LINE__);
            if (!applyOne(display, record))
                return failed("it refused the adjustment values.", __LINE__);
        }
        if (CurrentInputCode(display) != original && SwitchInput(display, original) < 0)
            return failed("it did not switch back to input " + std::to_string(original) + ".", __LINE__);
    }
    return 0;
}

// Works in two stages: it first walks the copy-to inputs of each display, saving what they hold
// and noting the adjusted values for them, and then writes the noted values out in one go. The
// write cannot be cancelled.
int CAutoAdjustment::CopyAdjustmentData(const DisplayIndexMap& indexMap)
{
    LogSelected(kTraceInformation, "Copy Adjustment Data", __LINE__);
    bool failed = false;
    for (const auto& [index, display] : indexMap) {
        AdjustmentRecord adjusted;
        CDisplayCommandControl* control = ControlOf(display);
        int start = 0;
        // The control needs no check of its own: ReadAdjustmentRecord fails when there is none,
        // and the second call is then not made.
        if (ReadAdjustmentRecord(display, adjusted) < 0 || control->GetInput(display, &start) < 0) {
            NoteFailure(display, "its adjusted values could not be read.", __LINE__);
            failed = true;
            break;
        }
        std::vector<int> inputs = m_copyToInputs;
        // The starting input is added if the copy list lacks it, so the result store also holds
        // the adjusted values for that input. With a list of 3 and a start on 5, inputs 3 and 5
        // are visited.
        if (std::find(inputs.begin(), inputs.end(), start) == inputs.end())
            inputs.push_back(start);
        for (const int input : inputs) {
            if (CurrentInputCode(display) != input && SwitchInput(display, input) < 0) {
                NoteFailure(display, "it did not switch to input " + std::to_string(input) + ".", __LINE__);
                failed = true;
                break;
            }
            // The display needs a moment on the new input before its values can be read.
            PauseUnlessCanceled(kInputSettleMs);
            // The starting input already shows adjusted values; storing those as its "before"
            // record would overwrite the real backup.
            if (input != start) {
                AdjustmentRecord before;
                if (ReadAdjustmentRecord(display, before) < 0) {
                    NoteFailure(display, "its values on input " + std::to_string(input) + " could not be read.",
                                __LINE__);
                    failed = true;
                    break;
                }
                StoreAdjustmentRecord(display, input, before, BeforeAdjustmentStore());
            }
            StoreAdjustmentRecord(display, input, adjusted, AdjustmentResultStore());
        }
        // Reached after a failure in the inner loop too, so the display is returned to its
        // starting input before the outer loop stops.
        if (CurrentInputCode(display) != start && SwitchInput(display, start) < 0) {
            NoteFailure(display, "it did not switch back to input " + std::to_string(start) + ".", __LINE__);
            failed = true;
        }
        if (failed)
            break;
    }
    // What was gathered goes out even after a failure, so no visited input keeps stray values.
    const int result = ApplyAdjustmentData(m_selectedDisplays, AdjustmentResultStore(), false);
    // A failure while gathering takes precedence, even if the values gathered so far were applied
    // without trouble.
    return failed ? kAutoAdjustDisplayCommandFailed : result;
}

// The two flags choose target and source. With create set, the record is kept for the current
// input alone, otherwise for the copy-to inputs as well. With fromStore set, it comes from the
// retouch store instead of the display. The displays are written to when both flags are 0. The
// result is 1 in each case.
int CAutoAdjustment::StoreRetouchParameters(int create, int fromStore)
{
    LogSelected(kTraceInformation, create != 0 ? "Create After Retouch Parameters" : "Copy After Retouch Parameters",
                __LINE__);
    for (CDisplayDevice* display : m_selectedDisplays) {
        CDisplayCommandControl* control = ControlOf(display);
        if (control == nullptr)
            break;
        int current = CurrentInputCode(display);
        // The cached input is enough when there is one; the display is asked only if the program
        // has none. If that fails too, the remaining displays are not handled.
        if (current < 0 && control->GetInput(display, &current) < 0)
            break;
        AdjustmentRecord record;
        if (fromStore != 0) {
            const AdjustmentRecord* stored = FindAdjustmentRecord(AdjustmentDataStore(), display, current);
            // Nothing retouched for this display: a zero record would put backlight 0 and invalid
            // codes on every input.
            if (stored == nullptr)
                continue;
            // Copied by value, because the loop below writes to the same store and may replace the
            // entry the pointer refers to.
            record = *stored;
        } else if (ReadCachedAdjustmentRecord(display, record) < 0) {
            break;
        }
        std::vector<int> inputs;
        if (create == 0)
            inputs = m_copyToInputs;
        // The current input is included even if it is not among the copy-to inputs, and it is not
        // entered twice.
        if (std::find(inputs.begin(), inputs.end(), current) == inputs.end())
            inputs.push_back(current);
        for (const int input : inputs)
            StoreAdjustmentRecord(display, input, record, AdjustmentDataStore());
    }
    if (create != 0 || fromStore != 0)
        return 1;
    // The values are written and the pattern is shown between begin and end, so both happen while
    // the displays are set up for retouching. The results of these calls are not evaluated.
    BeginRetouchDisplay();
    ApplyAdjustmentData(m_selectedDisplays, AdjustmentDataStore(), false);
    ShowTestPattern(1.0F, 1, nullptr);
    EndRetouchDisplay();
    return 1;
}

// Replaces the backup's former contents. A display without a tiling record gets no entry, and
// RestoreTilingInfos will then leave it as it finds it.
void CAutoAdjustment::SaveTilingInfos(TilingBackup& backup) const
{
    backup.clear();
    for (CDisplayDevice* display : m_selectedDisplays)
        if (display != nullptr)
            if (const std::optional<tagTilingInfo> tiling = display->GetTilingInfo())
                backup[display] = *tiling;
}

// A nonzero argument selects backup A, zero backup B. The backup is not consumed, so it can be
// restored more than once.
void CAutoAdjustment::RestoreTilingInfos(int fromA)
{
    const TilingBackup& backup = fromA != 0 ? m_tilingBackupA : m_tilingBackupB;
    for (CDisplayDevice* display : m_selectedDisplays)
        if (const auto found = backup.find(display); found != backup.end())
            display->SetTilingInfo(&found->second);
}

// Gets the selected displays ready for the retouch page. One that fails is logged and the rest are
// still handled; the result is then 0 instead of 1. Pair it with EndRetouchDisplay.
int CAutoAdjustment::BeginRetouchDisplay()
{
    // Dropped before the first display is prepared, so settings kept from an earlier retouch do
    // not linger.
    m_savedSettings.clear();
    int result = 1;
    for (CDisplayDevice* display : m_selectedDisplays) {
        if (display == nullptr)
            continue;
        EnsureCurrentInputAndMode(display);
        // With the binary command set the condition is already true and PrepareDisplay is not
        // called; such displays just get their input and mode ensured.
        if (UsesBinaryCommandSet() || PrepareDisplay(display))
            continue;
        LogDisplay(display, kTraceError, "Failed to begin retouch display", __LINE__);
        result = 0;
    }
    return result;
}

// Counterpart of BeginRetouchDisplay, to be called after it. It goes on past a display that cannot
// be restored and reports that with 0.
int CAutoAdjustment::EndRetouchDisplay()
{
    int result = 1;
    for (CDisplayDevice* display : m_selectedDisplays) {
        if (display == nullptr)
            continue;
        // Displays with the binary command set were not prepared at the beginning, so there is
        // nothing to restore for them.
        if (UsesBinaryCommandSet() || RestoreDisplay(display))
            continue;
        LogDisplay(display, kTraceError, "Failed to end retouch display", __LINE__);
        result = 0;
    }
    return result;
}
