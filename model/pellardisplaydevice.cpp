/*
 * Holds what is known of one display: values per input, picture mode and colour temperature, and
 * values that belong to the whole device. An empty optional stands for "not known", and the
 * setters fill in values whether they come from a display, the user or the offline defaults.
 * Per-input and per-mode setters write to whatever input and picture mode are currently selected,
 * so a selection has to come first. The Refresh and Reload methods hand the asking to the cache
 * control, the Clear methods make values unknown again, and the completeness checks tell whether
 * something still has to be read. Methods that hold the lock call others that take it too, so Lock
 * must be re-entrant.
 */
#include "model/pellardisplaydevice.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/commandinfo.h"
#include "control/commandresult.h"
#include "control/textcommandsupport.h"
#include "model/cachecontrol.h"

namespace {

// Places are the numbered slots of a PictureSetting. Their order matters, because the completeness
// checks walk them as ranges. Place 8 has no constant here, yet the checks that start at place 1
// count it as well.
constexpr int kPlaceBackLight = 1;
constexpr int kPlaceContrast = 2;
constexpr int kPlaceBrightness = 3;
constexpr int kPlaceColor = 4;
constexpr int kPlaceTint = 5;
constexpr int kPlaceSharpness = 6;
constexpr int kPlaceGamma = 7;
constexpr int kPlaceDynamicContrast = 9;
constexpr int kPlaceColorEnhancementSwitch = 10;
constexpr int kPlaceColorEnhancement = 11;
constexpr int kPlaceRefineEnhancer = 12;
constexpr int kPlaceGradationSmoother = 13;
constexpr int kPlaceEnhanceLevel = 14;
constexpr int kPlaceColorMatchingFunction = 15;
constexpr int kPlaceBeamtagBacklight = 16;
// Six colours with three components each fill places 17 to 34, and twelve segments with three
// components each fill 35 to 70. The index arithmetic in the segment getters and setters depends
// on both blocks being contiguous.
constexpr int kPlaceSixColorFirst = 17;
constexpr int kPlaceSixColorLast = 34;
constexpr int kPlaceTwelveSegmentFirst = 35;
constexpr int kPlaceTwelveSegmentLast = 70;
// Upper bound for the value handed to SetColorMatchingValue. It is checked before the neutral
// offset is added for a colour's own primaries.
constexpr int kColorMatchingMax = 2048;

// Which of R, G, B are a colour's own primaries, for red, green, blue, cyan, magenta, yellow.
constexpr bool kPrimaries[6][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                                   {false, true, true},  {true, false, true},  {true, true, false}};

bool IsOneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}


// Besides the normal range, 99 passes as an hour and also as a minute, so a clock reading that
// carries it is stored and not dropped.
bool IsHour(int value) { return InRange(value, 0, 23) || value == 99; }
bool IsMinute(int value) { return InRange(value, 0, 59) || value == 99; }

// Turns a stored number into its enum type and keeps "not known" as it is. The cast checks
// nothing, so a number without an enumerator goes out to the caller unchanged; limits have to be
// applied when the value is stored.
template <typename E>
std::optional<E> AsEnum(const std::optional<int>& value)
{
    if (!value)
        return std::nullopt;
    return static_cast<E>(*value);
}

}  // namespace

CPellarDisplayDevice::CPellarDisplayDevice(int modelType, int serialNumber) : CDisplayDevice(modelType, serialNumber)
{
    // All four mode keys, 0 to 3, get an empty pair up front. The later lookups use find and never
    // insert, so a mode without an entry here could not hold backup inputs at all.
    for (int mode = 0; mode <= 3; ++mode)
        m_backupInputs[mode] = BackupInputPair{};
}

CPellarDisplayDevice::~CPellarDisplayDevice() = default;

// --- picture values ------------------------------------------------------------------------

std::optional<int> CPellarDisplayDevice::GetBackLight() const { return GetPicturePlace(kPlaceBackLight); }
// The picture setters hand their limits to SetPicturePlace together with the value. Everything
// here goes to the current picture setting, so the same call lands in another record after the
// input or picture mode changes.
void CPellarDisplayDevice::SetBackLight(int value) { SetPicturePlace(kPlaceBackLight, value, 0, 100); }
std::optional<int> CPellarDisplayDevice::GetContrast() const { return GetPicturePlace(kPlaceContrast); }
void CPellarDisplayDevice::SetContrast(int value) { SetPicturePlace(kPlaceContrast, value, 0, 100); }
std::optional<int> CPellarDisplayDevice::GetBrightness() const { return GetPicturePlace(kPlaceBrightness); }
void CPellarDisplayDevice::SetBrightness(int value) { SetPicturePlace(kPlaceBrightness, value, 0, 100); }
std::optional<int> CPellarDisplayDevice::GetColor() const { return GetPicturePlace(kPlaceColor); }
void CPellarDisplayDevice::SetColor(int value) { SetPicturePlace(kPlaceColor, value, 0, 100); }
std::optional<int> CPellarDisplayDevice::GetTint() const { return GetPicturePlace(kPlaceTint); }
void CPellarDisplayDevice::SetTint(int value) { SetPicturePlace(kPlaceTint, value, 0, 100); }
std::optional<int> CPellarDisplayDevice::GetSharpness() const { return GetPicturePlace(kPlaceSharpness); }
void CPellarDisplayDevice::SetSharpness(int value) { SetPicturePlace(kPlaceSharpness, value, 0, 100); }
std::optional<GammaType> CPellarDisplayDevice::GetGamma() const { return AsEnum<GammaType>(GetPicturePlace(kPlaceGamma)); }
std::optional<int> CPellarDisplayDevice::GetDynamicContrast() const { return GetPicturePlace(kPlaceDynamicContrast); }
void CPellarDisplayDevice::SetDynamicContrast(int value) { SetPicturePlace(kPlaceDynamicContrast, value, 0, 10); }
std::optional<int> CPellarDisplayDevice::GetColorEnhancementSwitch() const { return GetPicturePlace(kPlaceColorEnhancementSwitch); }
void CPellarDisplayDevice::SetColorEnhancementSwitch(int value) { SetPicturePlace(kPlaceColorEnhancementSwitch, value, 0, 1); }
std::optional<ColorEnhancementState> CPellarDisplayDevice::GetColorEnhancement() const { return AsEnum<ColorEnhancementState>(GetPicturePlace(kPlaceColorEnhancement)); }
// Colour enhancement, the refine enhancer and the enhance level are passed on without limits,
// unlike their neighbours. Their getters cast the number to an enum, so a caller must hand in a
// code that the enum knows.
void CPellarDisplayDevice::SetColorEnhancement(int value) { SetPicturePlace(kPlaceColorEnhancement, value); }
std::optional<RefineEnhancerState> CPellarDisplayDevice::GetRefineEnhancer() const { return AsEnum<RefineEnhancerState>(GetPicturePlace(kPlaceRefineEnhancer)); }
void CPellarDisplayDevice::SetRefineEnhancer(int value) { SetPicturePlace(kPlaceRefineEnhancer, value); }
std::optional<int> CPellarDisplayDevice::GetGradationSmoother() const { return GetPicturePlace(kPlaceGradationSmoother); }
void CPellarDisplayDevice::SetGradationSmoother(int value) { SetPicturePlace(kPlaceGradationSmoother, value, 0, 1); }
std::optional<EnhanceLevelState> CPellarDisplayDevice::GetEnhanceLevel() const { return AsEnum<EnhanceLevelState>(GetPicturePlace(kPlaceEnhanceLevel)); }
void CPellarDisplayDevice::SetEnhanceLevel(int value) { SetPicturePlace(kPlaceEnhanceLevel, value); }
std::optional<int> CPellarDisplayDevice::GetColorMatchingFunction() const { return GetPicturePlace(kPlaceColorMatchingFunction); }
void CPellarDisplayDevice::SetColorMatchingFunction(int value) { SetPicturePlace(kPlaceColorMatchingFunction, value, 0, 2); }

// Makes the value unknown again, which the setter cannot do since it takes a plain number.
// IsColorMatchingIncomplete then reports the colour matching as incomplete until the function is
// known again. Other picture modes keep their value.
void CPellarDisplayDevice::ClearColorMatchingFunction()
{
    const auto lock = Lock();
    if (PictureSetting* setting = GetCurrentPictureSetting())
        setting->Place(kPlaceColorMatchingFunction).reset();
}

std::optional<int> CPellarDisplayDevice::GetBeamtagBacklight() const { return GetPicturePlace(kPlaceBeamtagBacklight); }
// The range starts at 1 here, so 0 is not among the accepted levels.
void CPellarDisplayDevice::SetBeamtagBacklight(int value) { SetPicturePlace(kPlaceBeamtagBacklight, value, 1, 3); }

// A code without the second-generation flag is dropped silently and the gamma known before stays
// in place.
void CPellarDisplayDevice::SetGamma(int value)
{
    if (HasSecondGenerationFlag(value))
        SetPicturePlace(kPlaceGamma, value);
}

// Applies the same filter as SetGamma before the base class sees the code. A rejected code changes
// nothing, so white-balance values set afterwards still go to the temperature that was current
// before.
void CPellarDisplayDevice::SetColorTemperature(int code)
{
    if (HasSecondGenerationFlag(code))
        CDisplayDevice::SetColorTemperature(code);
}


// --- per input -----------------------------------------------------------------------------

std::optional<int> CPellarDisplayDevice::GetAspect() const
{
    const auto lock = Lock();
    return m_currentInput != nullptr ? m_currentInput->aspect : std::nullopt;
}

// Takes any number, even -1, which RefreshDeviceInfo treats as not known and asks for again.
// Without a current input the value is lost.
void CPellarDisplayDevice::SetAspect(int value)
{
    const auto lock = Lock();
    if (m_currentInput != nullptr)
        m_currentInput->aspect = value;
}

std::optional<int> CPellarDisplayDevice::GetDynamicBacklight() const
{
    const auto lock = Lock();
    return m_currentInput != nullptr ? m_currentInput->dynamicBacklight : std::nullopt;
}

// Ignored when no input is selected or the value is neither 0 nor 1; the old value then stays. The
// null test comes first because the value lives in the input's record.
void CPellarDisplayDevice::SetDynamicBacklight(int value)
{
    const auto lock = Lock();
    if (m_currentInput != nullptr && InRange(value, 0, 1))
        m_currentInput->dynamicBacklight = value;
}

std::optional<int> CPellarDisplayDevice::GetYUVRGBinSelect() const
{
    const auto lock = Lock();
    return m_currentInput != nullptr ? m_currentInput->yuvRgbInSelect : std::nullopt;
}

void CPellarDisplayDevice::SetYUVRGBinSelect(int value)
{
    const auto lock = Lock();
    if (m_currentInput != nullptr && InRange(value, 0, 2))
        m_currentInput->yuvRgbInSelect = value;
}

void CPellarDisplayDevice::ClearYUVRGBinSelect()
{
    const auto lock = Lock();
    if (m_currentInput != nullptr)
        m_currentInput->yuvRgbInSelect.reset();
}

// These one-line methods each forget one device value, so that it counts as not known and can be
// asked for again. Each takes the lock for its own reset, because other threads may be reading the
// same optional.
void CPellarDisplayDevice::ClearVeltrunkOutSelect() { const auto lock = Lock(); m_veltrunkOutSelect.reset(); }
void CPellarDisplayDevice::ClearPowerOnScreenDelay() { const auto lock = Lock(); m_powerOnDelay.reset(); }
void CPellarDisplayDevice::ClearOsdLanguage() { const auto lock = Lock(); m_osdLanguage.reset(); }
void CPellarDisplayDevice::ClearOnScreenDisplay() { const auto lock = Lock(); m_osd.reset(); }
void CPellarDisplayDevice::ClearPcInputMode() { const auto lock = Lock(); m_pcInputMode.reset(); }
void CPellarDisplayDevice::ClearAudioMute() { const auto lock = Lock(); m_audioMute.reset(); }

void CPellarDisplayDevice::ClearDynamicBacklight()
{
    const auto lock = Lock();
    if (m_currentInput != nullptr)
        m_currentInput->dynamicBacklight.reset();
}

// The two parts live in different spots: the function is one value for the device, the backlight
// level a place in the picture setting. Only the current picture mode loses its level; the other
// modes keep theirs.
void CPellarDisplayDevice::ClearBeamtagSettings()
{
    const auto lock = Lock();
    m_beamtagFunction.reset();
    if (PictureSetting* setting = GetCurrentPictureSetting())
        setting->Place(kPlaceBeamtagBacklight).reset();
}

void CPellarDisplayDevice::ClearAmbientLightSensor() { const auto lock = Lock(); m_ambientLightSensor.reset(); }

// --- colour adjustment and colour matching -------------------------------------------------

std::optional<int> CPellarDisplayDevice::Get6SegmentColorValue(int color, int component) const
{
    // Both indexes are checked before the place is computed, since a wrong one would point into a
    // neighbouring colour.
    if (!InRange(color, 0, 5) || !InRange(component, 0, 2))
        return std::nullopt;
    // Each colour takes three places in a row. Colour 2, component 1 is place 17 + 2 * 3 + 1 = 24.
    return GetPicturePlace(kPlaceSixColorFirst + color * 3 + component);
}

std::optional<int> CPellarDisplayDevice::Get12SegmentColorValue(int segment, int component) const
{
    if (!InRange(segment, 0, 11) || !InRange(component, 0, 2))
        return std::nullopt;
    // The highest segment and component, 11 and 2, give 35 + 33 + 2 = 70, which is exactly the
    // last place of the block.
    return GetPicturePlace(kPlaceTwelveSegmentFirst + segment * 3 + component);
}

// Shared by both segment setters. Components 0 to 2 write one place under the component limits,
// while component 3 writes the same value to all three places under the limits for all. Other
// component numbers do nothing.
void CPellarDisplayDevice::SetHsvValue(int firstPlace, int component, int value, int componentLow,
                                       int componentHigh, int allLow, int allHigh)
{
    // Held over the whole triple, so that another thread that takes the lock cannot see one place
    // changed and the next one still old.
    const auto lock = Lock();
    if (component == 3) {
        // The value is checked once before the loop, as the calls inside it pass no limits. A
        // value out of range therefore leaves all three places untouched.
        if (!InRange(value, allLow, allHigh))
            return;
        for (int place = firstPlace; place < firstPlace + 3; ++place)
            SetPicturePlace(place, value);
        return;
    }
    if (InRange(component, 0, 2))
        SetPicturePlace(firstPlace + component, value, componentLow, componentHigh);
}

void CPellarDisplayDevice::Set6SegmentColorValue(int color, int component, int value)
{
    // Without this test colour 6 would start at 17 + 18 = 35 and overwrite the first of the twelve
    // segments.
    if (!InRange(color, 0, 5))
        return;
    // Hue has the wider range; saturation and value share the narrow one.
    const int low = component == 0 ? -511 : -127;
    const int high = component == 0 ? 511 : 127;
    SetHsvValue(kPlaceSixColorFirst + color * 3, component, value, low, high, -511, 511);
}

void CPellarDisplayDevice::Set12SegmentColorValue(int segment, int component, int value)
{
    // Segment 12 would start at 35 + 36 = 71, past the last place, so it is turned away here.
    if (!InRange(segment, 0, 11))
        return;
    // All components share -127 to 127 here, and setting the three together uses the same limits.
    // That differs from the six colours, where component 0 reaches 511 either way.
    SetHsvValue(kPlaceTwelveSegmentFirst + segment * 3, component, value, -127, 127, -127, 127);
}

// The numbers are kept once for the device, not per picture mode, but they are given out only
// while a picture setting is current. Without one the answer is "not known", even if numbers are
// stored.
std::optional<int> CPellarDisplayDevice::GetColorMatchingValue(int color, int component) const
{
    const auto lock = Lock();
    if (!InRange(color, 0, 5) || !InRange(component, 0, 2) || GetCurrentPictureSetting() == nullptr)
        return std::nullopt;
    return m_colorMatching[static_cast<size_t>(color * 3 + component)];
}

// Components 0 to 2 store one number as given. Component 3 sets the colour's whole triple from a
// single value. Anything outside the ranges is ignored before the lock is taken.
void CPellarDisplayDevice::SetColorMatchingValue(int color, int component, int value)
{
    if (!InRange(color, 0, 5) || !InRange(component, 0, 3) || !InRange(value, 0, kColorMatchingMax))
        return;
    const auto lock = Lock();
    const auto index = static_cast<size_t>(color * 3);
    if (component < 3) {
        m_colorMatching[index + static_cast<size_t>(component)] = value;
        return;
    }
    // The colour's own primaries get the value on top of the neutral level, the others the value
    // alone. For cyan (colour 3) and value 100, slot 9 becomes 100 and slots 10 and 11 become 100
    // plus the neutral level. Value 0 gives the same triple as SetColorMatchingNeutral.
    for (size_t part = 0; part < 3; ++part)
        m_colorMatching[index + part] = kPrimaries[color][part] ? value + kColorMatchingNeutral : value;
}

// Puts one colour's triple at rest: its own primaries at the neutral level, the others at 0. It
// neither locks nor checks the colour, so the caller must hold the lock and pass 0 to 5, as both
// callers here do.
void CPellarDisplayDevice::SetColorMatchingNeutral(int color)
{
    const auto index = static_cast<size_t>(color * 3);
    for (size_t part = 0; part < 3; ++part)
        m_colorMatching[index + part] = kPrimaries[color][part] ? kColorMatchingNeutral : 0;
}

// One index covers two groups: 1 to 6 are the six colours in the picture setting, 7 to 12 the six
// colours of the colour matching. Other indexes do nothing.
void CPellarDisplayDevice::ResetColorMatchingColor(int index)
{
    const auto lock = Lock();
    if (InRange(index, 1, 6)) {
        // The index counts from 1 and the places from colour 0. Index 3 gives 17 + 2 * 3 = 23, so
        // places 23 to 25 are set to 0.
        const int first = kPlaceSixColorFirst + (index - 1) * 3;
        for (int place = first; place < first + 3; ++place)
            SetPicturePlace(place, 0);
    } else if (InRange(index, 7, 12)) {
        // Index 8 becomes colour 1, green: slots 3 and 5 go to 0 and slot 4 to the neutral level.
        // Zero in all three would not be this group's resting state.
        SetColorMatchingNeutral(index - 7);
    }
}

std::optional<int> CPellarDisplayDevice::GetColorMatchingTestPattern() const { return LockedGet(m_colorMatchingTestPattern); }
void CPellarDisplayDevice::SetColorMatchingTestPattern(int value) { LockedSet(m_colorMatchingTestPattern, value, 0, 6); }
void CPellarDisplayDevice::ClearColorMatchingTestPattern()
{
    const auto lock = Lock();
    m_colorMatchingTestPattern.reset();
}

// --- backup input --------------------------------------------------------------------------

CPellarDisplayDevice::BackupInputPair* CPellarDisplayDevice::CurrentBackupEntry()
{
    // The entry follows the current input change mode, so without a known mode there is no pair to
    // read or write. The method takes no lock; callers must hold it for as long as they use the
    // returned pointer.
    if (!m_inputChangeMode)
        return nullptr;
    const auto entry = m_backupInputs.find(*m_inputChangeMode);
    return entry != m_backupInputs.end() ? &entry->second : nullptr;
}

const CPellarDisplayDevice::BackupInputPair* CPellarDisplayDevice::CurrentBackupEntry() const
{
    // The shared lookup changes nothing, so casting the const away only saves a second copy of it.
    // The result is const again for the caller.
    return const_cast<CPellarDisplayDevice*>(this)->CurrentBackupEntry();
}

// Reads the pair of a given mode whatever mode is current. An unknown mode gives the same empty
// pair as a mode whose inputs have not been read, so the caller cannot tell the two apart.
std::pair<std::optional<int>, std::optional<int>> CPellarDisplayDevice::GetBackupInputSetting(int mode) const
{
    const auto lock = Lock();
    const auto entry = m_backupInputs.find(mode);
    return entry != m_backupInputs.end() ? entry->second : BackupInputPair{};
}

// Fills the pair of a given mode without making that mode current. A mode outside 0 to 3 has no
// entry and is ignored, so the map keeps its four keys. The input codes are stored as given,
// whereas the setters for the current mode limit them to 0 to 17.
void CPellarDisplayDevice::SetBackupInputSetting(int mode, int primary, int secondary)
{
    const auto lock = Lock();
    const auto entry = m_backupInputs.find(mode);
    if (entry != m_backupInputs.end())
        entry->second = BackupInputPair{primary, secondary};
}

std::optional<InputChangeMode> CPellarDisplayDevice::GetInputChangeMode() const { return AsEnum<InputChangeMode>(LockedGet(m_inputChangeMode)); }
// The limits match the keys made in the constructor, so a mode accepted here has an entry for
// CurrentBackupEntry to find.
void CPellarDisplayDevice::SetInputChangeMode(int value) { LockedSet(m_inputChangeMode, value, 0, 3); }

std::optional<BackupInputSource> CPellarDisplayDevice::GetPrimaryBackupInput() const
{
    const auto lock = Lock();
    const BackupInputPair* entry = CurrentBackupEntry();
    return entry != nullptr ? AsEnum<BackupInputSource>(entry->first) : std::nullopt;
}

// Writes into the pair of the current mode, so SetInputChangeMode has to come first; with no mode
// known the value is dropped.
void CPellarDisplayDevice::SetPrimaryBackupInput(int value)
{
    const auto lock = Lock();
    BackupInputPair* entry = CurrentBackupEntry();
    if (entry != nullptr && InRange(value, 0, 17))
        entry->first = value;
}

std::optional<BackupInputSource> CPellarDisplayDevice::GetSecondaryBackupInput() const
{
    const auto lock = Lock();
    const BackupInputPair* entry = CurrentBackupEntry();
    return entry != nullptr ? AsEnum<BackupInputSource>(entry->second) : std::nullopt;
}

void CPellarDisplayDevice::SetSecondaryBackupInput(int value)
{
    const auto lock = Lock();
    BackupInputPair* entry = CurrentBackupEntry();
    if (entry != nullptr && InRange(value, 0, 17))
        entry->second = value;
}

std::optional<int> CPellarDisplayDevice::GetAutoSwitchBackMode() const
{
    const auto lock = Lock();
    // There is one switch-back value for all modes, unlike the input pairs. It is shown only while
    // a mode is known, and the setter likewise refuses it without one.
    return m_inputChangeMode ? m_autoSwitchBack : std::nullopt;
}

void CPellarDisplayDevice::SetAutoSwitchBackMode(int value)
{
    const auto lock = Lock();
    if (m_inputChangeMode && InRange(value, 0, 1))
        m_autoSwitchBack = value;
}

std::optional<ChangingMode> CPellarDisplayDevice::GetChangingMode() const { return AsEnum<ChangingMode>(LockedGet(m_changingMode)); }
void CPellarDisplayDevice::SetChangingMode(int value) { LockedSet(m_changingMode, value, 0, 1); }

// Appends to the caller's list and does not empty it first. Model types 20 and 25 offer modes 3
// and 0, the others 1, 2 and 0.
int CPellarDisplayDevice::ListInputChangeModes(std::vector<int>& modes) const
{
    const int type = ModelType;
    if (type == 20 || type == 25)
        modes.insert(modes.end(), {3, 0});
    else
        modes.insert(modes.end(), {1, 2, 0});
    return 0;
}

// --- clock ---------------------------------------------------------------------------------

std::optional<WeekDays> CPellarDisplayDevice::GetPresentDay() const { return AsEnum<WeekDays>(LockedGet(m_presentDay)); }
// The Set methods store a clock value as known and the Assume methods store the same value marked
// as assumed. Both go through the Store methods, so the limits are the same, and a later Set takes
// the mark away.
void CPellarDisplayDevice::SetPresentDay(int value) { StorePresentDay(value, false); }
std::optional<int> CPellarDisplayDevice::GetPresentHour() const { return LockedGet(m_presentHour); }
std::optional<int> CPellarDisplayDevice::GetPresentMinute() const { return LockedGet(m_presentMinute); }
std::optional<int> CPellarDisplayDevice::GetPresentYear() const { return LockedGet(m_presentYear); }
std::optional<int> CPellarDisplayDevice::GetPresentMonth() const { return LockedGet(m_presentMonth); }
std::optional<int> CPellarDisplayDevice::GetPresentDate() const { return LockedGet(m_presentDate); }
void CPellarDisplayDevice::SetPresentTime(int hour, int minute) { StorePresentTime(hour, minute, false); }

void CPellarDisplayDevice::SetDateAndTime(int year, int month, int date, int hour, int minute)
{
    StoreDateAndTime(year, month, date, hour, minute, false);
}

void CPellarDisplayDevice::AssumePresentDay(int value) { StorePresentDay(value, true); }
void CPellarDisplayDevice::AssumePresentTime(int hour, int minute) { StorePresentTime(hour, minute, true); }

void CPellarDisplayDevice::AssumeDateAndTime(int year, int month, int date, int hour, int minute)
{
    StoreDateAndTime(year, month, date, hour, minute, true);
}

// Weekday, time and date each carry their own assumed mark. Storing the weekday leaves the marks
// of the other two as they were.
void CPellarDisplayDevice::StorePresentDay(int value, bool assumed)
{
    if (!InRange(value, 0, 6))
        return;
    const auto lock = Lock();
    m_presentDay = value;
    m_presentDayAssumed = assumed;
}

// Both parts must pass before either is stored, so hour and minute cannot come from two different
// readings. For example, 12:60 changes nothing, not even the mark.
void CPellarDisplayDevice::StorePresentTime(int hour, int minute, bool assumed)
{
    if (!IsHour(hour) || !IsMinute(minute))
        return;
    const auto lock = Lock();
    m_presentHour = hour;
    m_presentMinute = minute;
    m_presentTimeAssumed = assumed;
}

// Stores all five parts or none: a year of 2014 also keeps the hour and minute from being stored.
// The weekday and its mark are not touched, as they are kept apart from the date.
void CPellarDisplayDevice::StoreDateAndTime(int year, int month, int date, int hour, int minute, bool assumed)
{
    if (!InRange(year, 2015, 2099) || !InRange(month, 1, 12) || !InRange(date, 1, 31) || !IsHour(hour) ||
        !IsMinute(minute))
        return;
    const auto lock = Lock();
    m_presentYear = year;
    m_presentMonth = month;
    m_presentDate = date;
    m_presentHour = hour;
    m_presentMinute = minute;
    // The call replaces the time as well as the date, so both marks must change together.
    // Otherwise a time that was just stored would keep the mark of an earlier one.
    m_presentDateAssumed = assumed;
    m_presentTimeAssumed = assumed;
}

bool CPellarDisplayDevice::IsPresentDayAssumed() const
{
    const auto lock = Lock();
    return m_presentDayAssumed;
}

bool CPellarDisplayDevice::IsPresentTimeAssumed() const
{
    const auto lock = Lock();
    return m_presentTimeAssumed;
}

bool CPellarDisplayDevice::IsPresentDateAssumed() const
{
    const auto lock = Lock();
    return m_presentDateAssumed;
}

// --- other device values -------------------------------------------------------------------

std::optional<MultiInputInfo> CPellarDisplayDevice::GetMultiInputInfo() const { return LockedGet(m_multiInput); }
void CPellarDisplayDevice::SetMultiInputInfo(const MultiInputInfo& info) { LockedSet(m_multiInput, info); }

// Most device values from here on are stored with fixed limits passed next to the value. They
// belong to the device, so changing the input or picture mode does not change which value is read
// or written.
std::optional<int> CPellarDisplayDevice::GetEcoMode() const { return LockedGet(m_ecoMode); }
void CPellarDisplayDevice::SetEcoMode(int value) { LockedSet(m_ecoMode, value, 0, 2); }
std::optional<int> CPellarDisplayDevice::GetNoSignalPowerOff() const { return LockedGet(m_noSignalPowerOff); }
void CPellarDisplayDevice::SetNoSignalPowerOff(int value) { LockedSet(m_noSignalPowerOff, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetHDMIPowerManagement() const { return LockedGet(m_hdmiPowerManagement); }
void CPellarDisplayDevice::SetHDMIPowerManagement(int value) { LockedSet(m_hdmiPowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetHDMI2PowerManagement() const { return LockedGet(m_hdmi2PowerManagement); }
void CPellarDisplayDevice::SetHDMI2PowerManagement(int value) { LockedSet(m_hdmi2PowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetHDMI3PowerManagement() const { return LockedGet(m_hdmi3PowerManagement); }
void CPellarDisplayDevice::SetHDMI3PowerManagement(int value) { LockedSet(m_hdmi3PowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetUSBCPowerManagement() const { return LockedGet(m_usbcPowerManagement); }
void CPellarDisplayDevice::SetUSBCPowerManagement(int value) { LockedSet(m_usbcPowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetDVI1PowerManagement() const { return LockedGet(m_dvi1PowerManagement); }
void CPellarDisplayDevice::SetDVI1PowerManagement(int value) { LockedSet(m_dvi1PowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetDVI2PowerManagement() const { return LockedGet(m_dvi2PowerManagement); }
void CPellarDisplayDevice::SetDVI2PowerManagement(int value) { LockedSet(m_dvi2PowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetPCPowerManagement() const { return LockedGet(m_pcPowerManagement); }
void CPellarDisplayDevice::SetPCPowerManagement(int value) { LockedSet(m_pcPowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetVELTRUNKPowerManagement() const { return LockedGet(m_veltrunkPowerManagement); }
void CPellarDisplayDevice::SetVELTRUNKPowerManagement(int value) { LockedSet(m_veltrunkPowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetDisplayPortPowerManagement() const { return LockedGet(m_displayPortPowerManagement); }
void CPellarDisplayDevice::SetDisplayPortPowerManagement(int value) { LockedSet(m_displayPortPowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetSLOTPowerManagement() const { return LockedGet(m_slotPowerManagement); }
void CPellarDisplayDevice::SetSLOTPowerManagement(int value) { LockedSet(m_slotPowerManagement, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetPowerSave() const { return LockedGet(m_powerSave); }
void CPellarDisplayDevice::SetPowerSave(int value) { LockedSet(m_powerSave, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetStandbyPowerExtended() const { return LockedGet(m_standbyPowerExtended); }
void CPellarDisplayDevice::SetStandbyPowerExtended(int value) { LockedSet(m_standbyPowerExtended, value); }
std::optional<VeltrunkOutSelect> CPellarDisplayDevice::GetVeltrunkOutSelect() const { return AsEnum<VeltrunkOutSelect>(LockedGet(m_veltrunkOutSelect)); }
void CPellarDisplayDevice::SetVeltrunkOutSelect(int value) { LockedSet(m_veltrunkOutSelect, value, 0, 6); }
std::optional<int> CPellarDisplayDevice::GetPowerOnScreenDelay() const { return LockedGet(m_powerOnDelay); }
// The lower limit is -1, so -1 is a value that can be stored and read back; it must not be used as
// a sign for "not known", which is the empty optional.
void CPellarDisplayDevice::SetPowerOnScreenDelay(int value) { LockedSet(m_powerOnDelay, value, -1, 30); }
std::optional<OSDLanguage> CPellarDisplayDevice::GetOsdLanguage() const { return AsEnum<OSDLanguage>(LockedGet(m_osdLanguage)); }
void CPellarDisplayDevice::SetOsdLanguage(int value) { LockedSet(m_osdLanguage, value, 0, 8); }
std::optional<int> CPellarDisplayDevice::GetPcInputMode() const { return LockedGet(m_pcInputMode); }
void CPellarDisplayDevice::SetPcInputMode(int value) { LockedSet(m_pcInputMode, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetPosSizeInput() const { return LockedGet(m_posSizeInput); }
void CPellarDisplayDevice::SetPosSizeInput(int value) { LockedSet(m_posSizeInput, value); }
std::optional<int> CPellarDisplayDevice::GetHorizontalPosition() const { return LockedGet(m_hPosition); }
void CPellarDisplayDevice::SetHorizontalPosition(int value) { LockedSet(m_hPosition, value, -100, 100); }
std::optional<int> CPellarDisplayDevice::GetVerticalPosition() const { return LockedGet(m_vPosition); }
void CPellarDisplayDevice::SetVerticalPosition(int value) { LockedSet(m_vPosition, value, -100, 100); }
std::optional<int> CPellarDisplayDevice::GetHorizontalSize() const { return LockedGet(m_hSize); }
void CPellarDisplayDevice::SetHorizontalSize(int value) { LockedSet(m_hSize, value, -100, 100); }
std::optional<int> CPellarDisplayDevice::GetVerticalSize() const { return LockedGet(m_vSize); }
void CPellarDisplayDevice::SetVerticalSize(int value) { LockedSet(m_vSize, value, -100, 100); }
std::optional<int> CPellarDisplayDevice::GetClockPhase() const { return LockedGet(m_clockPhase); }
void CPellarDisplayDevice::SetClockPhase(int value) { LockedSet(m_clockPhase, value, 0, 30); }
std::optional<int> CPellarDisplayDevice::GetDotClock() const { return LockedGet(m_dotClock); }
void CPellarDisplayDevice::SetDotClock(int value) { LockedSet(m_dotClock, value, -5, 5); }
std::optional<int> CPellarDisplayDevice::Get11PixelMode() const { return LockedGet(m_pixelMode11); }
void CPellarDisplayDevice::Set11PixelMode(int value) { LockedSet(m_pixelMode11, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetOverScan() const { return LockedGet(m_overScan); }
void CPellarDisplayDevice::SetOverScan(int value) { LockedSet(m_overScan, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetAudioMute() const { return LockedGet(m_audioMute); }
void CPellarDisplayDevice::SetAudioMute(int value) { LockedSet(m_audioMute, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetOnScreenDisplay() const { return LockedGet(m_osd); }
void CPellarDisplayDevice::SetOnScreenDisplay(int value) { LockedSet(m_osd, value, 0, 2); }

// Remembers that a job of the program left the on-screen display in another state than it found.
// When the two are equal nothing is recorded, and a note made earlier stays.
void CPellarDisplayDevice::NoteOnScreenDisplayLeftByOwnJob(int left, int before)
{
    const auto lock = Lock();
    if (left != before)
        m_osdLeftByOwnJob = OwnLeftover{left, before};
}

// Gives the earlier state only if the display still shows what the job left. With 0 left and 1
// before, shown 0 answers 1, while shown 1 answers nothing, since the display has moved on since
// then.
std::optional<int> CPellarDisplayDevice::OnScreenDisplayBeforeOwnJob(int shown) const
{
    const auto lock = Lock();
    if (!m_osdLeftByOwnJob || m_osdLeftByOwnJob->left != shown)
        return std::nullopt;
    return m_osdLeftByOwnJob->before;
}

// Watches the frames a display has taken and drops the leftover note once one of them shows
// another on-screen display state. The base class sees each frame first, whether or not a note
// exists.
void CPellarDisplayDevice::NoteTakenFrame(const _CommandInfo& record)
{
    CDisplayDevice::NoteTakenFrame(record);
    const auto lock = Lock();
    if (!m_osdLeftByOwnJob)
        return;
    // A switch the display took ("OSP:OSD1"), or its answer to the question ("QSP:OSD0").
    const auto length = [](int bytes) { return std::clamp(bytes, 0, kCommandFrameCapacity); };
    std::string parameter;
    // The reply is looked at only when the request is not a switch command. The lengths are
    // clamped to the frame capacity because they are plain numbers next to fixed buffers, and a
    // negative or too large one would read outside them.
    if (ReadTextParameter("OSP", "OSD", record.request.data(), length(record.requestLength), &parameter) < 0 &&
        ReadTextParameter("QSP", "OSD", record.reply.data(), length(record.replyLength), &parameter) < 0)
        return;
    // With 0 left by the job, "OSP:OSD1" drops the note and "OSP:OSD0" keeps it. Parameters other
    // than 0 and 1 say nothing here and are passed over.
    if ((parameter == "0" || parameter == "1") && parameter != std::to_string(m_osdLeftByOwnJob->left))
        m_osdLeftByOwnJob.reset();
}

std::optional<int> CPellarDisplayDevice::GetSavedOnScreenDisplay() const { return LockedGet(m_savedOsd); }
void CPellarDisplayDevice::SetSavedOnScreenDisplay(std::optional<int> value)
{
    const auto lock = Lock();
    // An empty or out-of-range value clears the saved state and does not keep the old one, so this
    // setter also serves to forget it.
    m_savedOsd = value && InRange(*value, 0, 2) ? value : std::nullopt;
}
std::optional<int> CPellarDisplayDevice::GetBeamtagFunction() const { return LockedGet(m_beamtagFunction); }
void CPellarDisplayDevice::SetBeamtagFunction(int value) { LockedSet(m_beamtagFunction, value, 0, 2); }
std::optional<int> CPellarDisplayDevice::GetAmbientLightSensor() const { return LockedGet(m_ambientLightSensor); }
void CPellarDisplayDevice::SetAmbientLightSensor(int value) { LockedSet(m_ambientLightSensor, value, 0, 3); }
std::optional<int> CPellarDisplayDevice::GetNoSignalImageFunction() const { return LockedGet(m_noSignalImage); }
void CPellarDisplayDevice::SetNoSignalImageFunction(int value) { LockedSet(m_noSignalImage, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetLongLifeMode() const { return LockedGet(m_longLifeMode); }
void CPellarDisplayDevice::SetLongLifeMode(int value) { LockedSet(m_longLifeMode, value, 0, 1); }
std::optional<int> CPellarDisplayDevice::GetEstimatedMaxLuminance() const { return LockedGet(m_estimatedMaxLuminance); }
void CPellarDisplayDevice::SetEstimatedMaxLuminance(int value) { LockedSet(m_estimatedMaxLuminance, value, 1, 1000); }

// Copies the values into the record of the current input, so each input can hold its own tiling.
// Without a selected input there is no record and nothing happens.
void CPellarDisplayDevice::ApplyTilingInfo(const tagTilingInfo& tiling)
{
    const auto lock = Lock();
    if (m_currentInput == nullptr)
        return;
    m_currentInput->tilingEnable = tiling.enable;
    m_currentInput->bezelH = tiling.bezelH;
    m_currentInput->bezelV = tiling.bezelV;
    m_currentInput->frameControl = tiling.frameControl;
    m_currentInput->reverseScan = tiling.reverseScan;
    m_currentInput->position = tiling.position;
    m_currentInput->vDisplays = tiling.vDisplays;
    m_currentInput->hDisplays = tiling.hDisplays;
}

// The DisplayPort input, and the USB input but on model type 29.
bool CPellarDisplayDevice::InputHasTiling(int inputCode) const
{
    // Input 205 is excluded on all model types. Input 108 has tiling on type 29 and not on type
    // 20, for instance; inputs with other codes have it.
    return inputCode != 205 && (inputCode != 108 || ModelType.load() == 29);
}

// --- cache and command control -------------------------------------------------------------

CCacheControl* CPellarDisplayDevice::GetCacheControl() const { return GetPellarCacheControl(); }

// The result may be null, and the methods here that use it check for that before they ask the
// display anything.
CDisplayCommandControl* CPellarDisplayDevice::GetCommandControl() const { return GetPellarCommandControl(); }

// Each macro writes out a whole method that differs from its siblings only in the cache call.
// Without a cache control the method does nothing and returns 0.
#define QV_CACHE_READ(Operation, CacheOperation)            \
    int CPellarDisplayDevice::Operation()                   \
    {                                                       \
        CCacheControl* cache = GetCacheControl();           \
        return cache != nullptr ? cache->CacheOperation(this) : 0; \
    }

// A settings page's read or reload is one job: the brackets in it put back the eco mode, the
// on-screen display and the power-management values the display reported in the job, each asked
// once, not the older ones the device may hold.
#define QV_PAGE_RELOAD(Operation, CacheOperation)                  \
    int CPellarDisplayDevice::Operation()                          \
    {                                                              \
        CCacheControl* cache = GetCacheControl();                  \
        const CCacheControl::ShownScope job(cache, this);          \
        return cache != nullptr ? cache->CacheOperation(this) : 0; \
    }

// The page reads file what they read under the input and picture mode the display shows.
#define QV_PAGE_READ(Operation, CacheOperation)                    \
    int CPellarDisplayDevice::Operation()                          \
    {                                                              \
        AskShownIfUnasked();                                       \
        CCacheControl* cache = GetCacheControl();                  \
        const CCacheControl::ShownScope job(cache, this);          \
        return cache != nullptr ? cache->CacheOperation(this) : 0; \
    }

// In the page reads the shown input and mode are asked before the job scope is opened. The scope
// object lives until the cache call has returned its result, because locals are destroyed after
// the return expression has been computed; a temporary in its place would end the job too early.
QV_PAGE_READ(RefreshPictureSettings, ReadPictureValues)
QV_PAGE_READ(RefreshColorMatching, ReadColorMatching)
QV_PAGE_READ(RefreshOtherSettings, ReadOtherSettings)
QV_CACHE_READ(RefreshWhiteBalances, ReadAllWhiteBalances)
QV_PAGE_RELOAD(ReloadPictureSettings, ReloadPictureSettings)
QV_CACHE_READ(ReloadColorMatching, ReloadColorMatching)
QV_CACHE_READ(ReloadOtherSettings, ReloadOtherSettings)

#undef QV_CACHE_READ
#undef QV_PAGE_RELOAD
#undef QV_PAGE_READ

int CPellarDisplayDevice::RefreshDeviceInfo()
{
    // The cache fills in what it can first, so that the aspect is asked directly only if it is
    // still missing afterwards.
    if (CCacheControl* cache = GetCacheControl())
        cache->FillDeviceInfo(this);
    const std::optional<int> aspect = GetAspect();
    CDisplayCommandControl* control = GetCommandControl();
    // An empty aspect and a stored -1 both count as not known. The answer is taken only if the
    // call did not fail and really changed the -1 it started with, so a failed question leaves the
    // old state. Its failure does not show in the result, which comes from the on-screen display
    // reads.
    if (control != nullptr && (!aspect || *aspect == -1)) {
        int answer = -1;
        if (control->GetAspect(this, &answer) >= 0 && answer != -1)
            SetAspect(answer);
    }
    return RefreshOsdSettings();
}

int CPellarDisplayDevice::RefreshOsdSettings()
{
    CCacheControl* cache = GetCacheControl();
    if (cache == nullptr)
        return 0;
    // The model type is copied once, so that the tests below all work with the same number.
    const int type = ModelType;
    // Up to three reads follow each other and the result is that of the last one made. Type 8
    // makes the first two, type 29 the first and third, type 23 all three.
    int result = cache->ReadOnScreenDisplay(this);
    if (IsOneOf(type, {8, 9, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27}))
        result = cache->ReadNoSignalImageFunction(this);
    if (IsOneOf(type, {23, 24, 26, 27, 29, 30, 31}))
        result = cache->ReadLongLifeMode(this);
    return result;
}

int CPellarDisplayDevice::ReloadPositionSize()
{
    CDisplayCommandControl* control = GetCommandControl();
    CCacheControl* cache = GetCacheControl();
    if (control == nullptr || cache == nullptr)
        return 0;
    // The horizontal position is asked before anything is cleared, so that a display that cannot
    // be reached costs none of the values already held. Without a command control or cache the
    // method also leaves the group alone and returns 0.
    int position = 0;
    const int probe = control->GetHorizontalPosition(this, &position);
    // Only a display that does not answer keeps the group as read before. One that refuses the
    // probe is there: its group is read again on the input it shows now, as after a probe it
    // answers, so that the group's input and values stay one input's.
    if (IsTransportFailure(probe))
        return probe;
    // This must come before the probe's answer is stored, because the group it clears includes the
    // horizontal position.
    ClearPosSizeSettings();
    // The probe's answer is the horizontal position: the group's read does not ask it again.
    if (probe >= 0)
        SetHorizontalPosition(position);
    return cache->ReadPositionSize(this);
}

// --- clearing ------------------------------------------------------------------------------

void CPellarDisplayDevice::ClearAllSettings()
{
    // Taken once around all steps, so that other threads do not see a half-cleared device between
    // the nested calls.
    const auto lock = Lock();
    ClearPictureSettings();
    ClearOtherSettings();
    m_osd.reset();
    // ClearOtherSettings resets the YUV/RGB choice of the current input only, and
    // ClearPictureSettings leaves aspect, dynamic backlight and tiling alone. This loop forgets
    // them for all inputs and has to run while the records are still there, hence before
    // ClearAllInputs.
    for (PictureAdjustment& input : m_inputs) {
        input.aspect.reset();
        input.dynamicBacklight.reset();
        input.yuvRgbInSelect.reset();
        input.ClearTilingValues();
    }
    ClearAllInputs();
}

void CPellarDisplayDevice::ClearPictureSettings()
{
    const auto lock = Lock();
    for (PictureAdjustment& input : m_inputs)
        input.ClearPictureAndWhiteBalances();
    // What the display answered is asked again. What the program itself sent stays in its place
    // as the state to fall back on: a display that refuses the query would otherwise lose it at
    // Reload, and the next calibration or measurement would put local dimming back on.
    m_localDimmingState = m_sentLocalDimming;
    // Suppose the program sent 0. After a clear the state is still 0 but the flag is set, so
    // LocalDimmingNeedsAsking says yes. If nothing was sent, the state is empty and that alone
    // makes it ask, so the flag can stay false.
    m_askLocalDimming = m_sentLocalDimming.has_value();
    // The colour matching numbers and the values below are kept for the device and not in the
    // input records, so the loop above does not reach them.
    m_colorMatching.fill(std::nullopt);
    m_colorMatchingTestPattern.reset();
    m_beamtagFunction.reset();
    m_ambientLightSensor.reset();
}

// Forgets the sent value too, unlike ClearPictureSettings, which falls back on it. Without that,
// the next clear would bring the old state back from m_sentLocalDimming.
void CPellarDisplayDevice::ClearLocalDimmingState()
{
    const auto lock = Lock();
    CDisplayDevice::ClearLocalDimmingState();
    m_sentLocalDimming.reset();
    m_askLocalDimming = false;
}

int CPellarDisplayDevice::Close()
{
    // The base class closes first and its result is what the caller gets. The local-dimming state
    // is forgotten whatever that result is, so nothing sent in this session serves as a fallback
    // in the next.
    const int closed = CDisplayDevice::Close();
    ClearLocalDimmingState();
    return closed;
}

// For a value the program itself has sent to the display. It becomes the fallback that survives
// ClearPictureSettings, and there is no need to ask for it again until such a clear.
void CPellarDisplayDevice::RecordSentLocalDimming(int value)
{
    const auto lock = Lock();
    SetLocalDimmingState(value);
    m_sentLocalDimming = value;
    m_askLocalDimming = false;
}

void CPellarDisplayDevice::SetReadLocalDimming(int value)
{
    const auto lock = Lock();
    SetLocalDimmingState(value);
    // A display that reports something else than what was sent shows that the sent value no longer
    // holds. With 0 sent, a reading of 0 keeps the fallback, while a reading of 1 drops it, so a
    // later clear leaves the state unknown. If nothing was sent, the reset changes nothing.
    if (m_sentLocalDimming != value)
        m_sentLocalDimming.reset();
    m_askLocalDimming = false;
}

// True when no state is known, and also when the known one is merely the sent value kept over a
// clear.
bool CPellarDisplayDevice::LocalDimmingNeedsAsking() const
{
    const auto lock = Lock();
    return !m_localDimmingState || m_askLocalDimming;
}

// Forgets the values of the settings page other than the picture. The on-screen display state is
// left alone here; ClearAllSettings resets it separately.
void CPellarDisplayDevice::ClearOtherSettings()
{
    const auto lock = Lock();
    m_multiInput.reset();
    ClearBackupInputSettings();
    ClearEcoSettings();
    if (m_currentInput != nullptr)
        m_currentInput->yuvRgbInSelect.reset();
    m_veltrunkOutSelect.reset();
    m_powerOnDelay.reset();
    m_osdLanguage.reset();
    ClearDateTime();
    ClearPosSizeSettings();
    m_audioMute.reset();
    m_pcInputMode.reset();
}

// The pairs are emptied but their keys stay, since the setters look entries up and do not create
// them. The mode goes as well, so no pair is current until a mode is set again.
void CPellarDisplayDevice::ClearBackupInputSettings()
{
    const auto lock = Lock();
    for (auto& [mode, inputs] : m_backupInputs)
        inputs = BackupInputPair{};
    m_autoSwitchBack.reset();
    m_inputChangeMode.reset();
    m_changingMode.reset();
}

// A new eco or power-management value belongs in this list as well as in the one in
// HasAnySettings. If the model types differ in it, IsOtherInfoIncomplete needs a line too.
void CPellarDisplayDevice::ClearEcoSettings()
{
    const auto lock = Lock();
    for (std::optional<int>* value :
         {&m_ecoMode, &m_noSignalPowerOff, &m_hdmiPowerManagement, &m_hdmi2PowerManagement, &m_hdmi3PowerManagement,
          &m_usbcPowerManagement, &m_dvi1PowerManagement, &m_dvi2PowerManagement, &m_pcPowerManagement,
          &m_veltrunkPowerManagement, &m_displayPortPowerManagement, &m_slotPowerManagement, &m_powerSave,
          &m_standbyPowerExtended})
        value->reset();
}

void CPellarDisplayDevice::ClearDateTime()
{
    const auto lock = Lock();
    for (std::optional<int>* value :
         {&m_presentDay, &m_presentHour, &m_presentMinute, &m_presentYear, &m_presentMonth, &m_presentDate})
        value->reset();
    // The marks describe the values just removed. Left standing, they would call an unknown clock
    // value assumed.
    m_presentDayAssumed = false;
    m_presentTimeAssumed = false;
    m_presentDateAssumed = false;
}

// The input the group was read on is forgotten together with its values, because position and size
// mean nothing without knowing which input they belong to.
void CPellarDisplayDevice::ClearPosSizeSettings()
{
    const auto lock = Lock();
    for (std::optional<int>* value : {&m_posSizeInput, &m_hPosition, &m_vPosition, &m_hSize, &m_vSize,
                                      &m_clockPhase, &m_dotClock, &m_pixelMode11, &m_overScan})
        value->reset();
}

void CPellarDisplayDevice::ClearChangingMode()
{
    const auto lock = Lock();
    m_changingMode.reset();
}

// --- completeness --------------------------------------------------------------------------

bool CPellarDisplayDevice::HasAnySettings() const
{
    // Answers as soon as one known value is found. Of the input records only the current one is
    // looked at, with its current picture setting and white balance; the device values follow in
    // one list.
    const auto lock = Lock();
    if (m_currentInput != nullptr) {
        const PictureAdjustment& input = *m_currentInput;
        if (input.aspect || input.dynamicBacklight || input.yuvRgbInSelect)
            return true;
        if (const PictureSetting* setting = input.currentPictureSetting) {
            // The twelve-segment places, 35 to 70, are searched only on models with colour
            // matching. On the others the search ends at place 34.
            const int lastPlace = ModelHasColorMatching() ? kPlaceTwelveSegmentLast : kPlaceSixColorLast;
            for (int place = 1; place <= lastPlace; ++place) {
                if (setting->Place(place))
                    return true;
            }
        }
        if (input.currentWhiteBalance != nullptr && input.currentWhiteBalance->HasAnyValue())
            return true;
    }
    if (m_tilingInfo || m_multiInput)
        return true;
    if (std::any_of(m_colorMatching.begin(), m_colorMatching.end(), [](const auto& v) { return v.has_value(); }))
        return true;
    for (const std::optional<int>* value :
         {&m_inputChangeMode, &m_changingMode, &m_ecoMode, &m_noSignalPowerOff, &m_hdmiPowerManagement,
          &m_hdmi2PowerManagement, &m_hdmi3PowerManagement, &m_usbcPowerManagement, &m_dvi1PowerManagement,
          &m_dvi2PowerManagement, &m_pcPowerManagement, &m_veltrunkPowerManagement, &m_displayPortPowerManagement,
          &m_slotPowerManagement, &m_powerSave, &m_standbyPowerExtended, &m_veltrunkOutSelect, &m_powerOnDelay,
          &m_osdLanguage, &m_pcInputMode, &m_presentDay, &m_presentHour, &m_presentMinute, &m_presentYear,
          &m_presentMonth, &m_presentDate, &m_hPosition, &m_vPosition, &m_hSize, &m_vSize, &m_clockPhase,
          &m_dotClock, &m_pixelMode11, &m_overScan, &m_audioMute, &m_localDimmingState,
          &m_colorMatchingTestPattern, &m_beamtagFunction, &m_ambientLightSensor}) {
        if (value->has_value())
            return true;
    }
    return false;
}

bool CPellarDisplayDevice::IsPictureInfoIncomplete() const
{
    const auto lock = Lock();
    const int group = GetModelGroup();
    // Models outside groups 1 and 4 are never reported as incomplete, so for them this check does
    // not call for a read.
    if (group != 1 && group != 4)
        return false;
    const PictureSetting* setting = GetCurrentPictureSetting();
    // The order of the tests matters: the input record is used only once a picture setting has
    // been found, which the code takes as proof that an input is selected. The white balance must
    // exist before it is asked whether it is complete.
    if (setting == nullptr || m_currentInput->currentWhiteBalance == nullptr ||
        !m_currentInput->currentWhiteBalance->IsComplete())
        return true;
    const auto known = [setting](int first, int last) {
        for (int place = first; place <= last; ++place) {
            if (!setting->Place(place))
                return false;
        }
        return true;
    };
    // For group 1, places 1 to 10 must all be known, up to and including the colour enhancement
    // switch.
    if (group == 1)
        return !known(1, kPlaceColorEnhancementSwitch);
    // Group 4 needs places 1 to 9 and 11 to 14. Place 10, the switch, is left out because it
    // belongs to group 1; SetVirtualDefaults fills it for that group alone. Places 15 and 17
    // onwards are the business of IsColorMatchingIncomplete.
    if (!known(1, kPlaceDynamicContrast) || !known(kPlaceColorEnhancement, kPlaceEnhanceLevel))
        return true;
    if (ModelHasDynamicBacklightControl() && !m_currentInput->dynamicBacklight)
        return true;
    // The backlight level counts only on models that have the feature; on the others the empty
    // place must not make the page look unread for ever.
    return ModelHasBeamtag() && !setting->Place(kPlaceBeamtagBacklight);
}

bool CPellarDisplayDevice::IsOtherInfoIncomplete() const
{
    const auto lock = Lock();
    // Missing tiling information is enough for "incomplete" on all model types, so it is tested
    // before the type is looked at.
    if (!m_tilingInfo)
        return true;
    const int type = ModelType;
    // For these types the multi-input state alone decides and none of the tests below is reached.
    if (IsOneOf(type, {21, 22, 23, 24, 26, 27}))
        return !m_multiInput.has_value();

    if (ModelHasBackupInput()) {
        const BackupInputPair* entry = CurrentBackupEntry();
        // Only the pair of the current mode has to be known; the pairs of other modes may be
        // empty. A missing mode gives no entry and so counts as incomplete.
        if (entry == nullptr || !entry->first || !entry->second || !m_autoSwitchBack)
            return true;
        if (ModelHasBackupChangingMode() && !m_changingMode)
            return true;
    }

    if (!m_ecoMode || !m_noSignalPowerOff || !m_hdmiPowerManagement)
        return true;
    // Pairs each value with whether the model has that input. A value for an input that does not
    // exist would stay empty, so the loop below skips it instead of calling for a read again and
    // again.
    const std::pair<bool, const std::optional<int>*> powerManagement[] = {
        {ModelHasHdmi2Input(), &m_hdmi2PowerManagement},
        {ModelHasHdmi3AndUsbCInputs(), &m_hdmi3PowerManagement},
        {ModelHasHdmi3AndUsbCInputs(), &m_usbcPowerManagement},
        {ModelHasVeltrunkInput(), &m_veltrunkPowerManagement},
        {ModelHasDviInput(), &m_dvi1PowerManagement},
        {ModelHasSecondDviInput(), &m_dvi2PowerManagement},
        {ModelHasPcInput(), &m_pcPowerManagement},
        {ModelHasDisplayPortInput(), &m_displayPortPowerManagement},
        {ModelHasSlotInput(), &m_slotPowerManagement},
    };
    for (const auto& [present, value] : powerManagement) {
        if (present && !value->has_value())
            return true;
    }
    if (!m_powerSave || !m_powerOnDelay || !m_osdLanguage)
        return true;

    // The YUV/RGB choice belongs to an input, so it is demanded only when one is selected.
    if (m_currentInput != nullptr && !m_currentInput->yuvRgbInSelect)
        return true;
    if (ModelHasSecondDviInput() && !m_veltrunkOutSelect)
        return true;

    // The clock variant decides which parts are needed: variant 1 the weekday and time, variants 4
    // and 8 the date and time without the weekday. Variants that have no case of their own need
    // none.
    switch (GetPresentTimeVariant()) {
    case 1:
        if (!m_presentDay || !m_presentHour || !m_presentMinute)
            return true;
        break;
    case 4:
    case 8:
        if (!m_presentHour || !m_presentMinute || !m_presentYear || !m_presentMonth || !m_presentDate)
            return true;
        break;
    case 7:
        return true;
    default:
        break;
    }

    if (!m_hPosition || !m_vPosition || !m_hSize || !m_vSize || !m_clockPhase || !m_dotClock || !m_pixelMode11 ||
        !m_overScan || !m_audioMute)
        return true;
    return ModelHasPcInputMode() && !m_pcInputMode;
}

bool CPellarDisplayDevice::IsColorMatchingIncomplete() const
{
    const auto lock = Lock();
    // Three sets must be known: the function place, the colour places up to 34 or 70 depending on
    // the model, and the device's own colour matching numbers. The last are checked on all models
    // that get this far.
    const PictureSetting* setting = GetCurrentPictureSetting();
    if (setting == nullptr || !setting->Place(kPlaceColorMatchingFunction))
        return true;
    const int lastPlace = ModelHasColorMatching() ? kPlaceTwelveSegmentLast : kPlaceSixColorLast;
    for (int place = kPlaceSixColorFirst; place <= lastPlace; ++place) {
        if (!setting->Place(place))
            return true;
    }
    return std::any_of(m_colorMatching.begin(), m_colorMatching.end(), [](const auto& v) { return !v.has_value(); });
}

// --- offline defaults ----------------------------------------------------------------------

void CPellarDisplayDevice::SetVirtualDefaults()
{
    // Fills the record as if a display had been read, by calling the normal setters. Since those
    // write to the current selection, the loops select each input, then each picture mode, then
    // each colour temperature before storing. The lock is held throughout, so no other thread can
    // change the selection in between.
    const auto lock = Lock();
    ApplyBaseVirtualDefaults();
    const int type = ModelType;
    const int group = GetModelGroup();

    std::vector<int> inputs;
    ListInputCodes(inputs);
    std::vector<int> temperatures;
    ListColorTemperatures(temperatures);
    for (const int input : inputs) {
        SelectInput(input);
        std::vector<int> modes;
        ListPictureModes(input, modes);
        // Tiling is stored per input, so the device's tiling information is copied once for each
        // input in the list.
        if (m_tilingInfo)
            ApplyTilingInfo(*m_tilingInfo);
        // USB, memory viewer, Castbridge and whiteboard inputs have no dynamic backlight.
        if (ModelHasDynamicBacklightControl() &&
            !IsOneOf(input, {108, 205, 306, 407, 507, 607, 706, 707, 805, 806, 907, 908, 928, 929, 967, 968, 986,
                             987, 988, 989}))
            SetDynamicBacklight(1);
        SetYUVRGBinSelect(0);

        for (const int mode : modes) {
            SelectPictureMode(mode);
            SetBackLight(50);
            SetContrast(50);
            SetBrightness(50);
            SetColor(50);
            SetTint(50);
            SetSharpness(50);
            SetGamma(257);
            SetDynamicContrast(3);
            if (group == 4)
                SetColorEnhancement(0);
            if (group == 1)
                SetColorEnhancementSwitch(1);
            if (group == 4) {
                SetRefineEnhancer(3);
                SetGradationSmoother(1);
                SetEnhanceLevel(0);
                SetColorMatchingFunction(1);
                // Component 3 sets all three places of a colour at once, so six calls fill places
                // 17 to 34.
                for (int color = 0; color < 6; ++color)
                    Set6SegmentColorValue(color, 3, 0);
                if (ModelHasColorMatching()) {
                    // Replaces the 1 set above on models that also have the twelve segments; the
                    // loop after it fills places 35 to 70.
                    SetColorMatchingFunction(2);
                    for (int segment = 0; segment < 12; ++segment)
                        Set12SegmentColorValue(segment, 3, 0);
                }
            }
            if (ModelHasBeamtag()) {
                SetBeamtagFunction(1);
                SetBeamtagBacklight(3);
            }
            if (InRange(type, 23, 27))
                SetAmbientLightSensor(0);
            for (const int code : temperatures) {
                // The temperature has to be set first, because the gains and offsets are stored
                // for whichever one is current.
                SetColorTemperature(code);
                SetGainR(257);
                SetGainG(257);
                SetGainB(257);
                SetOffsetR(127);
                SetOffsetG(127);
                SetOffsetB(127);
            }
            // The loop ends on the last temperature of the list, so the one that should remain for
            // this picture mode is set afterwards.
            SetColorTemperature(261);
        }
        SetAspect(0);
        // After the loop the last picture mode is still selected. The input goes back to its
        // default mode, unless there is none, which -1 says.
        const int defaultMode = GetDefaultPictureMode();
        if (defaultMode != -1)
            SelectPictureMode(defaultMode);
    }

    const int firstInput = GetInputFamilyBase(GetInputFamily());
    // Moves the selection from the last input of the list to the family's first one. The code
    // below reads the current input, so this must happen before it. With a negative base the last
    // input stays selected.
    if (firstInput >= 0)
        SelectInput(firstInput);

    if (IsOneOf(type, {21, 22, 23, 24, 26, 27}) && m_currentInput != nullptr) {
        MultiInputInfo multiInput;
        multiInput.type = 0;
        // All four windows show the current input, so the sources name an input the model has.
        multiInput.sources.assign(4, m_currentInput->code);
        multiInput.sound = 0;
        SetMultiInputInfo(multiInput);
    }

    // Stored as a plain state and not through RecordSentLocalDimming, because nothing was sent to
    // a display. ClearPictureSettings therefore does not keep it.
    if (IsOneOf(type, {4, 10, 11, 15, 16, 29, 30, 31}))
        SetLocalDimmingState(1);

    if (InRange(type, 4, 13) || InRange(type, 19, 31)) {
        std::vector<int> changeModes;
        ListInputChangeModes(changeModes);
        for (const int mode : changeModes) {
            // Makes the mode current so that the two setters after it fill that mode's pair.
            SetInputChangeMode(mode);
            SetPrimaryBackupInput(1);
            SetSecondaryBackupInput(1);
            SetAutoSwitchBackMode(0);
            SetChangingMode(0);
        }
        // The lists end with mode 0, so the starting mode is chosen after the loop: 3 for types 20
        // and 25, 2 for the others. Its pair was filled above.
        SetInputChangeMode(type == 20 || type == 25 ? 3 : 2);
    }

    SetEcoMode(0);
    SetNoSignalPowerOff(1);
    SetHDMIPowerManagement(0);
    if (InRange(type, 5, 28) || type == 32)
        SetHDMI2PowerManagement(0);
    // Types 20 and 25 get HDMI 3, USB-C and slot values, and the others DVI 1 in their place.
    // These lists of types decide what is known offline, so a new model type has to be entered in
    // each one that applies to it.
    if (type == 20 || type == 25) {
        SetHDMI3PowerManagement(0);
        SetUSBCPowerManagement(0);
        SetSLOTPowerManagement(0);
    } else {
        SetDVI1PowerManagement(0);
    }
    if (IsOneOf(type, {5, 7, 8, 9, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31}))
        SetVELTRUNKPowerManagement(0);
    if (IsOneOf(type, {4, 29, 30, 31}))
        SetDVI2PowerManagement(0);
    if (!IsOneOf(type, {23, 24, 26, 27}))
        SetPCPowerManagement(0);
    if (IsOneOf(type, {21, 22, 23, 24, 26, 27}))
        SetDisplayPortPowerManagement(0);
    SetPowerSave(0);
    if (IsOneOf(type, {8, 9, 19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31}))
        SetStandbyPowerExtended(0);
    if (IsOneOf(type, {4, 29, 30, 31}))
        SetVeltrunkOutSelect(4);
    SetPowerOnScreenDelay(0);
    SetOsdLanguage(5);

    // Type 4 gets a weekday and time without a date; the others get a date and time without a
    // weekday. The plain Set methods are used, so the values are not marked as assumed.
    if (type == 4) {
        SetPresentDay(6);
        SetPresentTime(0, 0);
    } else {
        // Types not listed below, such as 15, keep 2016. A year put in here must lie between 2015
        // and 2099, otherwise StoreDateAndTime drops the whole date and time.
        int year = 2016;
        if (IsOneOf(type, {5, 6, 7, 10, 11, 12, 13, 32}))
            year = 2015;
        else if (IsOneOf(type, {8, 9, 17}))
            year = 2017;
        else if (type == 19 || type == 21)
            year = 2018;
        else if (IsOneOf(type, {22, 30, 31}))
            year = 2019;
        else if (IsOneOf(type, {23, 24, 26, 27}))
            year = 2020;
        else if (type == 20 || type == 25)
            year = 2022;
        SetDateAndTime(year, 1, 1, 0, 0);
    }

    SetHorizontalPosition(0);
    SetVerticalPosition(0);
    SetHorizontalSize(0);
    SetVerticalSize(0);
    SetClockPhase(0);
    SetDotClock(0);
    Set11PixelMode(0);
    SetOverScan(0);
    SetAudioMute(0);
    SetPcInputMode(0);

    if (group == 4) {
        // The neutral triples are written directly, without a lock of their own, which the lock
        // taken at the start of this method makes good.
        for (int color = 0; color < 6; ++color)
            SetColorMatchingNeutral(color);
        SetColorMatchingTestPattern(0);
    }

    SetOnScreenDisplay(1);
    // The two lists match those in RefreshOsdSettings, so that a virtual display knows the same
    // values a real one of its type is asked for. They should be changed together.
    if (IsOneOf(type, {8, 9, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27}))
        SetNoSignalImageFunction(0);
    if (IsOneOf(type, {23, 24, 26, 27, 29, 30, 31}))
        SetLongLifeMode(0);
}
