/*
 * Keeps the cached settings of one display and fills them, either with offline defaults or by
 * asking the display through the cache and command controls. The picture setters work on the
 * current input and picture mode, so a caller selects those first. Locked methods call each other,
 * so the lock must let the same thread in again. On model types 33 and 34 several input codes lead
 * to one record, which the input lookups resolve before they fall back to the base class.
 * RefreshWhiteBalances switches the display while it reads and then works to put it back.
 */
#include "model/orveldisplaydevice.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/cachecontrol.h"
#include "model/displayinfovalues.h"

namespace {

bool IsDravinModel(int modelType) { return modelType == 33 || modelType == 34; }

// On the Dravin series these inputs share one settings record, in this order of precedence.
const std::vector<std::vector<int>>& DravinInputGroups()
{
    // ResolveInputCode takes the first member that has a record, so the order decides: with
    // records for 7 and 2, a request for 2 gets the record of 7.
    static const std::vector<std::vector<int>> kGroups = {{4, 7, 9, 2, 1}, {5, 3}};
    return kGroups;
}

// Numbers handed to PictureSetting::Place. HasAnySettings and IsPictureInfoIncomplete loop from
// brightness up to gamma or backlight, so the numbers must stay without gaps and backlight must
// stay the highest.
constexpr int kPlaceBrightness = 1;
constexpr int kPlaceContrast = 2;
constexpr int kPlaceSharpness = 3;
constexpr int kPlaceBlackLevel = 4;
constexpr int kPlaceTint = 5;
constexpr int kPlaceColor = 6;
// Place 7 is the colour temperature, kept by CDisplayDevice as a code.
constexpr int kPlaceGamma = 8;
constexpr int kPlaceBackLight = 9;

}  // namespace

COrvelDisplayDevice::COrvelDisplayDevice(int modelType, int serialNumber) : CDisplayDevice(modelType, serialNumber) {}

COrvelDisplayDevice::~COrvelDisplayDevice() = default;

// --- accessors -----------------------------------------------------------------------------

std::optional<int> COrvelDisplayDevice::GetBrightness() const { return GetPicturePlace(kPlaceBrightness); }
void COrvelDisplayDevice::SetBrightness(int value) { SetPicturePlace(kPlaceBrightness, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetContrast() const { return GetPicturePlace(kPlaceContrast); }
void COrvelDisplayDevice::SetContrast(int value) { SetPicturePlace(kPlaceContrast, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetSharpness() const { return GetPicturePlace(kPlaceSharpness); }
void COrvelDisplayDevice::SetSharpness(int value) { SetPicturePlace(kPlaceSharpness, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetBlackLevel() const { return GetPicturePlace(kPlaceBlackLevel); }
void COrvelDisplayDevice::SetBlackLevel(int value) { SetPicturePlace(kPlaceBlackLevel, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetTint() const { return GetPicturePlace(kPlaceTint); }
void COrvelDisplayDevice::SetTint(int value) { SetPicturePlace(kPlaceTint, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetColor() const { return GetPicturePlace(kPlaceColor); }
void COrvelDisplayDevice::SetColor(int value) { SetPicturePlace(kPlaceColor, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetGamma() const { return GetPicturePlace(kPlaceGamma); }
std::optional<int> COrvelDisplayDevice::GetBackLight() const { return GetPicturePlace(kPlaceBackLight); }
void COrvelDisplayDevice::SetBackLight(int value) { SetPicturePlace(kPlaceBackLight, value, 0, 100); }

void COrvelDisplayDevice::SetGamma(int value)
{
    // A code missing from the gamma map is not stored: the gamma held before stays, and only
    // gammaUnlisted on the current picture setting tells that the display has something else. A
    // listed code clears that flag again.
    const auto lock = Lock();
    const bool listed = GetGammaCodeMap().contains(value);
    if (PictureSetting* setting = GetCurrentPictureSetting())
        setting->gammaUnlisted = !listed;
    if (listed)
        SetPicturePlace(kPlaceGamma, value);
}

void COrvelDisplayDevice::SetColorTemperature(int code)
{
    // A code outside the map is dropped without a report, and the colour temperature held before
    // stays.
    if (GetColorTemperatureCodeMap().contains(code))
        CDisplayDevice::SetColorTemperature(code);
}


std::optional<int> COrvelDisplayDevice::GetRemoteControlLock() const { return LockedGet(m_remoteControlLock); }
void COrvelDisplayDevice::SetRemoteControlLock(int value) { LockedSet(m_remoteControlLock, value); }
std::optional<int> COrvelDisplayDevice::GetConsoleButtonLock() const { return LockedGet(m_consoleButtonLock); }
void COrvelDisplayDevice::SetConsoleButtonLock(int value) { LockedSet(m_consoleButtonLock, value); }
std::optional<int> COrvelDisplayDevice::GetInitialInput() const { return LockedGet(m_initialInput); }
void COrvelDisplayDevice::SetInitialInput(int value) { LockedSet(m_initialInput, value, 0, 5); }
std::optional<int> COrvelDisplayDevice::GetHPosition() const { return LockedGet(m_hPosition); }
void COrvelDisplayDevice::SetHPosition(int value) { LockedSet(m_hPosition, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetVPosition() const { return LockedGet(m_vPosition); }
void COrvelDisplayDevice::SetVPosition(int value) { LockedSet(m_vPosition, value, 0, 100); }
std::optional<uint8_t> COrvelDisplayDevice::GetZoomMode() const { return LockedGet(m_zoomMode); }
std::optional<int> COrvelDisplayDevice::GetVolume() const { return LockedGet(m_volume); }
void COrvelDisplayDevice::SetVolume(int value) { LockedSet(m_volume, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetTreble() const { return LockedGet(m_treble); }
void COrvelDisplayDevice::SetTreble(int value) { LockedSet(m_treble, value, 0, 100); }
std::optional<int> COrvelDisplayDevice::GetBass() const { return LockedGet(m_bass); }
void COrvelDisplayDevice::SetBass(int value) { LockedSet(m_bass, value, 0, 100); }

void COrvelDisplayDevice::SetZoomMode(int value)
{
    // The range is tested before the cast, because a cast to a byte wraps: 257 would become 1 and
    // could pass as a listed mode.
    if (!InRange(value, 0, 255) || !GetAspectCodeMap().contains(static_cast<uint8_t>(value)))
        return;
    LockedSet(m_zoomMode, static_cast<uint8_t>(value));
}

// --- inputs --------------------------------------------------------------------------------

PictureAdjustment* COrvelDisplayDevice::ResolveInputCode(int inputCode)
{
    // Null means that no shared record applies: another series, no inputs yet, a code in neither
    // group, or a group without a record. The callers then go on with the code as given.
    const auto lock = Lock();
    if (m_inputs.empty() || !IsDravinModel(ModelType))
        return nullptr;
    for (const std::vector<int>& group : DravinInputGroups()) {
        if (std::find(group.begin(), group.end(), inputCode) == group.end())
            continue;
        for (const int member : group) {
            // The base lookup is named on purpose. The override in this class calls
            // ResolveInputCode itself, so using it here would recurse without end.
            PictureAdjustment* record = CDisplayDevice::FindInput(member);
            if (record != nullptr)
                return record;
        }
        return nullptr;
    }
    return nullptr;
}

PictureAdjustment* COrvelDisplayDevice::FindInput(int inputCode)
{
    const auto lock = Lock();
    PictureAdjustment* record = ResolveInputCode(inputCode);
    if (record == nullptr)
        return CDisplayDevice::FindInput(inputCode);
    // The shared record takes the code last asked for. A record held as 4 becomes 7 after
    // FindInput(7); a later request for 4 still finds it, through member 7 of the group, and names
    // it 4 again.
    record->code = inputCode;
    return record;
}

bool COrvelDisplayDevice::HoldsInput(int inputCode)
{
    const auto lock = Lock();
    // Asks without FindInput of this class, so a mere question does not rename a shared record.
    return ResolveInputCode(inputCode) != nullptr || CDisplayDevice::FindInput(inputCode) != nullptr;
}

PictureSetting* COrvelDisplayDevice::FindPictureSetting(int inputCode, int pictureModeCode)
{
    const auto lock = Lock();
    // The base class is asked with the code the shared record carries at the moment, which may
    // differ from the one passed in: if the record is held as 4, a request for 7 is looked up as
    // 4. The record keeps its code.
    if (const PictureAdjustment* record = ResolveInputCode(inputCode))
        inputCode = record->code;
    return CDisplayDevice::FindPictureSetting(inputCode, pictureModeCode);
}

WhiteBalanceSetting* COrvelDisplayDevice::FindWhiteBalanceSetting(int inputCode, int colorTemperatureCode)
{
    const auto lock = Lock();
    // Same translation as in FindPictureSetting, so both lookups land on the same shared record.
    if (const PictureAdjustment* record = ResolveInputCode(inputCode))
        inputCode = record->code;
    return CDisplayDevice::FindWhiteBalanceSetting(inputCode, colorTemperatureCode);
}

void COrvelDisplayDevice::ApplyTilingInfo(const tagTilingInfo& tiling)
{
    const auto lock = Lock();
    // The values go to the selected input alone; to give them to several inputs, select each in
    // turn, as SetVirtualDefaults does. Without a selected input nothing is stored.
    if (m_currentInput == nullptr)
        return;
    m_currentInput->tilingEnable = tiling.enable;
    m_currentInput->frameCompensation = tiling.frameCompensation;
    m_currentInput->position = tiling.position;
    m_currentInput->vDisplays = tiling.vDisplays;
    m_currentInput->hDisplays = tiling.hDisplays;
}

// --- clearing and completeness -------------------------------------------------------------

void COrvelDisplayDevice::ClearAllSettings()
{
    const auto lock = Lock();
    // This loop and the one in ClearPictureSettings walk m_inputs, so both come before
    // ClearAllInputs.
    for (PictureAdjustment& input : m_inputs)
        input.ClearTilingValues();
    ClearPictureSettings();
    ClearOtherSettings();
    ClearAllInputs();
}

void COrvelDisplayDevice::ClearPictureSettings()
{
    const auto lock = Lock();
    for (PictureAdjustment& input : m_inputs)
        input.ClearPictureAndWhiteBalances();
    // The local-dimming state stays: the display cannot be asked for it, so it is what this
    // program's own commands set, not a value read. Forgotten at Reload or a re-read, a later
    // calibration would end with local dimming on where the user had switched it off. It goes
    // with the connection (Close).
}

int COrvelDisplayDevice::Close()
{
    // The local-dimming state is dropped whatever the base class answers, and that answer is
    // passed on unchanged.
    const int closed = CDisplayDevice::Close();
    ClearLocalDimmingState();
    return closed;
}

void COrvelDisplayDevice::ClearOtherSettings()
{
    // Covers the values IsOtherInfoIncomplete asks for except m_tilingInfo, which stays.
    const auto lock = Lock();
    m_remoteControlLock.reset();
    m_consoleButtonLock.reset();
    m_initialInput.reset();
    m_hPosition.reset();
    m_vPosition.reset();
    m_zoomMode.reset();
    m_volume.reset();
    m_treble.reset();
    m_bass.reset();
}

bool COrvelDisplayDevice::HasAnySettings() const
{
    // One known value is enough. Of the picture values only those of the current input, mode and
    // white balance count; records of other inputs are not looked at. A remembered local-dimming
    // state counts too, so the answer can stay true after the picture and other settings were
    // cleared.
    const auto lock = Lock();
    if (const PictureSetting* setting = GetCurrentPictureSetting()) {
        for (int place = kPlaceBrightness; place <= kPlaceBackLight; ++place) {
            // Tests whether a value is held, not what it is: a stored 0 counts as known.
            if (setting->Place(place))
                return true;
        }
    }
    if (m_currentInput != nullptr && m_currentInput->currentWhiteBalance != nullptr &&
        m_currentInput->currentWhiteBalance->HasAnyValue())
        return true;
    return m_remoteControlLock || m_consoleButtonLock || m_initialInput || m_hPosition || m_vPosition ||
           m_zoomMode || m_volume || m_treble || m_bass || m_tilingInfo || m_localDimmingState;
}

bool COrvelDisplayDevice::IsPictureInfoIncomplete() const
{
    const auto lock = Lock();
    const PictureSetting* setting = GetCurrentPictureSetting();
    if (setting == nullptr || m_currentInput->currentWhiteBalance == nullptr)
        return true;
    // Model types 1 to 3 are complete without a backlight, which neither SetVirtualDefaults nor
    // RefreshPictureSettings sets for them; asking for it here would leave them incomplete for
    // good.
    const int lastPlace = (GetModelType() >= 1 && GetModelType() <= 3) ? kPlaceGamma : kPlaceBackLight;
    for (int place = kPlaceBrightness; place <= lastPlace; ++place) {
        if (!setting->Place(place))
            return true;
    }
    return !m_currentInput->currentWhiteBalance->IsComplete();
}

bool COrvelDisplayDevice::IsOtherInfoIncomplete() const
{
    const auto lock = Lock();
    // The local-dimming state is left out, though HasAnySettings counts it: the display cannot be
    // asked for it, so waiting for it could keep this true for ever.
    return !(m_remoteControlLock && m_consoleButtonLock && m_initialInput && m_hPosition && m_vPosition &&
             m_zoomMode && m_volume && m_treble && m_bass && m_tilingInfo);
}

// --- offline defaults ----------------------------------------------------------------------

void COrvelDisplayDevice::SetVirtualDefaults()
{
    // Uses the ordinary setters, which write to whatever is current. Each value therefore needs
    // its input, mode and, for gains and offsets, its colour temperature selected first; changing
    // that order would file values under the wrong record.
    const auto lock = Lock();
    ApplyBaseVirtualDefaults();
    const bool orvel = GetModelGeneration() == 0;

    std::vector<int> inputs;
    ListInputCodes(inputs);
    for (const int input : inputs) {
        SelectInput(input);
        std::vector<int> modes;
        ListPictureModes(input, modes);
        // Repeated for each input, since ApplyTilingInfo reaches only the one just selected.
        if (m_tilingInfo)
            ApplyTilingInfo(*m_tilingInfo);
        for (const int mode : modes) {
            SelectPictureMode(mode);
            SetBrightness(50);
            SetContrast(50);
            SetSharpness(20);
            SetTint(50);
            SetColor(50);
            if (orvel) {
                SetBlackLevel(50);
                SetGamma(4);
                std::vector<int> temperatures;
                ListColorTemperatures(temperatures);
                // Gains and offsets belong to a colour temperature, so each listed one is made
                // current before its six values are set.
                for (const int code : temperatures) {
                    SetColorTemperature(code);
                    SetGainR(128);
                    SetGainG(128);
                    SetGainB(128);
                    SetOffsetR(128);
                    SetOffsetG(128);
                    SetOffsetB(128);
                }
                // The walk leaves the last listed temperature current; this settles on 6 instead.
                SetColorTemperature(6);
            } else {
                SetGamma(9);
                // Here a single white balance is filled, the one of code 9, before 11 becomes the
                // current colour temperature.
                SetColorTemperature(9);
                SetGainR(128);
                SetGainG(128);
                SetGainB(128);
                // Type 34 starts its offsets at 128, like the gains; the other types of this
                // branch start at 0.
                const int offset = GetModelType() == 34 ? 128 : 0;
                SetOffsetR(offset);
                SetOffsetG(offset);
                SetOffsetB(offset);
                SetColorTemperature(11);
            }
            if (!(GetModelType() >= 1 && GetModelType() <= 3))
                SetBackLight(50);
        }
        // The loop ends on the last mode, so the first one is made current again. The test is
        // needed because front() on an empty list is undefined.
        if (!modes.empty())
            SelectPictureMode(modes.front());
    }
    SelectInput(4);

    if (GetModelType() >= 1 && GetModelType() <= 3) {
        // The state is the calibration switch (1 while calibrating, local dimming off): a display
        // as it leaves the factory is not calibrating, and its local dimming is on.
        SetLocalDimmingState(0);
        SetHPosition(50);
        SetVPosition(50);
    }
    const ZoomByteMap& zoomModes = GetAspectCodeMap();
    // Takes the last entry of the map. Its key comes from the same map that SetZoomMode checks, so
    // it passes the membership test there.
    if (!zoomModes.empty())
        SetZoomMode(zoomModes.rbegin()->first);
    SetRemoteControlLock(0);
    SetConsoleButtonLock(0);
    if (GetModelType() >= 1 && GetModelType() <= 3)
        SetInitialInput(3);
    SetVolume(50);
    SetTreble(50);
    SetBass(50);
}

// --- cache and command control -------------------------------------------------------------

CCacheControl* COrvelDisplayDevice::GetCacheControl() const { return GetOrvelCacheControl(); }

CDisplayCommandControl* COrvelDisplayDevice::GetCommandControl() const { return GetOrvelCommandControl(); }

int COrvelDisplayDevice::RefreshDeviceInfo()
{
    CCacheControl* cache = GetCacheControl();
    // A missing cache control and a failed fill both give 0.
    return cache != nullptr && cache->FillDeviceInfo(this) ? 1 : 0;
}

int COrvelDisplayDevice::RefreshOtherSettings()
{
    AskShownIfUnasked();
    CCacheControl* cache = GetCacheControl();
    return cache != nullptr ? cache->ReadOtherSettings(this) : 0;
}

// Reads nothing and reports success.
int COrvelDisplayDevice::RefreshOsdSettings() { return 1; }

int COrvelDisplayDevice::ReloadPictureSettings()
{
    CCacheControl* cache = GetCacheControl();
    return cache != nullptr ? cache->ReloadPictureSettings(this) : 0;
}

int COrvelDisplayDevice::ReloadOtherSettings()
{
    CCacheControl* cache = GetCacheControl();
    return cache != nullptr ? cache->ReloadOtherSettings(this) : 0;
}

int COrvelDisplayDevice::RefreshPictureSettings()
{
    // Reads in order: picture values, colour temperature and gamma, white balance, then backlight.
    // A 0 does not mean that nothing was read: model types 1 to 3 and devices whose backlight is
    // already known return 0 after the first three reads. A 1 needs the backlight read here and
    // all three earlier results at 1.
    AskShownIfUnasked();
    CCacheControl* cache = GetCacheControl();
    if (cache == nullptr)
        return 0;
    const int r1 = cache->ReadPictureValues(this);
    const bool orvel = GetModelType() >= 1 && GetModelType() <= 3;
    int r2 = 0;
    if (orvel) {
        r2 = cache->ReadColorTemperatureAndGamma(this);
    } else if (CDisplayCommandControl* control = GetCommandControl()) {
        int value = 0;
        // The display is asked only for a value not yet held; with one held, the left side is
        // false and no command goes out. Only a gamma read here sets r2, not the colour
        // temperature.
        if (!GetColorTemperature() && control->GetColorTemperatureCode(this, &value) >= 0) {
            SetColorTemperature(value);
            cache->NoteShownColorTemperature(this, value);
        }
        if (!GetGamma() && control->GetGamma(this, &value) >= 0) {
            SetGamma(value);
            r2 = 1;
        }
    }
    // Comes after the colour temperature, because the values read belong to the one that is
    // current.
    const int r3 = cache->ReadWhiteBalance(this);
    // The display cannot be asked for its local dimming (its calibration switch). The state a
    // local-dimming command that went through recorded is kept; without one the state stays
    // unknown, so that settings sent back from the page leave the display's local dimming alone.

    if (orvel || GetBackLight())
        return 0;
    CDisplayCommandControl* control = GetCommandControl();
    int backlight = 0;
    if (control == nullptr || control->GetBacklightLevel(this, &backlight) < 0)
        return 0;
    SetBackLight(backlight);
    return (r1 == 1 && r2 == 1 && r3 == 1) ? 1 : 0;
}

int COrvelDisplayDevice::RefreshWhiteBalances()
{
    // Fills the missing white balances by switching the display through their colour temperatures.
    // It lists the incomplete ones, finds out what the display shows now, switches and reads one
    // by one, then puts back first the display and then the device. Two values are kept apart:
    // remembered is what the device holds, displayed is what the display shows. With 6 remembered,
    // 3 displayed and 1 and 2 wanted, the display goes 1, 2, 3 and the device ends on 6.
    CCacheControl* cache = GetCacheControl();
    CDisplayCommandControl* control = GetCommandControl();
    const std::optional<int> remembered = GetColorTemperature();
    // Without a known colour temperature the display could not be put back: read nothing.
    if (cache == nullptr || control == nullptr || !remembered)
        return 0;
    std::vector<int> codes;
    ListColorTemperatures(codes);
    std::vector<int> wanted;
    for (const int code : codes) {
        // Held for one look at a time and released before any switching command goes out.
        const auto lock = Lock();
        const WhiteBalanceSetting* balance = GetCurrentWhiteBalanceSetting(code);
        if (balance == nullptr || !balance->IsComplete())
            wanted.push_back(code);
    }
    // With nothing missing the display is neither asked nor switched.
    if (wanted.empty())
        return 0;
    // The walk ends on the colour temperature the display shows. The one held may be older than
    // the display's (a remote changed it since it was read): unless this read asked it here, the
    // display is asked. What the device holds stays as read. Not answered, nothing is switched.
    int displayed = *remembered;
    // Where a switch also sets the gamma and black level, it carries the display's for the walk.
    struct Held {
        std::optional<int> gamma;
        std::optional<int> blackLevel;
        bool gammaUnlisted = false;
    };
    std::optional<Held> held;
    if (!cache->ShowsColorTemperature(this, *remembered)) {
        if (GetModelType() >= 1 && GetModelType() <= 3) {
            int gamma = -1;
            int blackLevel = 0;
            const int answer = control->GetVideoParameters2(this, &displayed, &gamma, &blackLevel);
            if (answer < 0)
                return 0;
            // The switches carry the display's gamma byte, also one the program does not list
            // (which the device does not take); an acknowledgement without data tells none.
            if (answer > 0)
                cache->NoteShownGamma(this, gamma);
            const auto lock = Lock();
            const PictureSetting* setting = GetCurrentPictureSetting();
            // Saved before the two setters below overwrite them with the display's values. Being
            // optional, they also remember that a value was unknown.
            held.emplace(Held{GetGamma(), GetBlackLevel(), setting != nullptr && setting->gammaUnlisted});
            SetGamma(gamma);
            SetBlackLevel(blackLevel);
        } else if (control->GetColorTemperatureCode(this, &displayed) < 0) {
            return 0;
        }
    }
    // shown follows the display: it starts at displayed and moves with each switch that went
    // through. If 1 is taken and 2 refused, it stays 1, which is then the name reported should the
    // way back be refused as well.
    bool switched = false;
    int shown = displayed;
    for (const int code : wanted) {
        // Compared after a failure: an unchanged count means that no command left, so the display
        // cannot have switched.
        const uint64_t sent = SentCount();
        if (cache->SelectColorTemperature(this, code) < 0) {
            // A switch whose link failed as it went out may have been taken: the display is
            // named with it.
            if (SentCount() != sent && TransportLinkFailed()) {
                switched = true;
                shown = code;
            }
            // A refused code is skipped and the remaining ones are still tried.
            continue;
        }
        switched = true;
        shown = code;
        // Set before the read, so that the values are filed under this colour temperature and not
        // under the previous one.
        SetColorTemperature(code);
        cache->ReadWhiteBalance(this);
    }
    // The device returns to remembered, not to displayed; the two differ when a remote changed the
    // display since the last read.
    SetColorTemperature(*remembered);
    {
        // Lives until the closing brace, so it spans the command that switches back and the note
        // about a refusal.
        const PutBack putBack(*this, switched);
        // The display is put back only when it was switched away.
        // Refused back: the display shows a colour temperature the read chose, which the save names
        // and does not write as any picture mode's own.
        if (switched && cache->SelectColorTemperature(this, displayed) < 0 && shown != displayed) {
            // A code without a text is written as its number, since building a std::string from a
            // null pointer is undefined: 9 without a text gives "ColorTemperature=9".
            const char* text = GetColorTemperatureText(shown);
            NoteLeftSwitched("ColorTemperature=" + (text != nullptr ? std::string(text) : std::to_string(shown)));
        }
    }
    // A switch files what it set: the device keeps what it held.
    SetColorTemperature(*remembered);
    // Written straight into the places instead of through the setters: those take an int and could
    // not make a value unknown again, and SetGamma would change gammaUnlisted by its own rule.
    if (held) {
        const auto lock = Lock();
        if (PictureSetting* setting = GetCurrentPictureSetting()) {
            setting->Place(kPlaceGamma) = held->gamma;
            setting->Place(kPlaceBlackLevel) = held->blackLevel;
            setting->gammaUnlisted = held->gammaUnlisted;
        }
    }
    // 1 when at least one switch was taken, or may have been before the link failed; it does not
    // tell whether every wanted white balance was read.
    return switched ? 1 : 0;
}
