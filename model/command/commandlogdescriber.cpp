/*
 * Turns the record of a sent command into a log line made of an operation name and a result text.
 * DescribeCommand picks the decoder for the command set in use: one reads code bytes at fixed
 * places in the request, the other splits a text frame into command and sub-item and searches
 * tables. The tables hold string keys, which become text only when a record is described.
 * InstallCommandResultLog connects this to the message manager, after which control enters through
 * the registered callbacks. A false answer from a describer means the record yields no text.
 */
#include "model/command/commandlogdescriber.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "control/commandresult.h"
#include "control/textcalibration.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"

namespace {

// Query is the one value that changes behaviour: DescribeTextParts answers false for a query that
// got ER401. Set and Other are treated alike there.
enum class Kind { Set, Query, Other };

// The key names an entry of the string table and is not itself text for the user; Text resolves
// it.
struct ResultKey {
    int result;
    const char* key;
};

// Codes that are not listed, zero included, get kBinaryUnknown from ResultText, so a new result
// code needs a row here to have its own wording.
constexpr ResultKey kBinaryResults[] = {
    {-503, StringKey("Error.Orvel.Standby")},          {-502, StringKey("Error.Orvel.InvalidCommand")},
    {-501, StringKey("Error.Orvel.ResponseError")},    {-104, StringKey("Error.Orvel.NetworkConnect")},
    {-103, StringKey("Error.Orvel.NetworkDisconnect")}, {-102, StringKey("Error.Orvel.NetworkTimeout")},
    {-101, StringKey("Error.Orvel.NetworkError")},
};
constexpr const char* kBinaryUnknown = StringKey("Error.Orvel.Unknown");

// The network codes -104 to -101 appear in both result tables but lead to different keys: -102
// gives Error.Orvel.NetworkTimeout there and Error.Pellar.NetworkTimeout here. That is why the
// caller passes the table along with the code.
constexpr ResultKey kTextResults[] = {
    {-715, StringKey("Error.Pellar.ErrorA")},           {-714, StringKey("Error.Pellar.Error5")},
    {-713, StringKey("Error.Pellar.Error4")},           {-712, StringKey("Error.Pellar.Error3")},
    {-711, StringKey("Error.Pellar.Error2")},           {-710, StringKey("Error.Pellar.Error1")},
    {-702, StringKey("Error.Pellar.InvalidCommand")},   {-104, StringKey("Error.Pellar.NetworkConnect")},
    {-103, StringKey("Error.Pellar.NetworkDisconnect")}, {-102, StringKey("Error.Pellar.NetworkTimeout")},
    {-101, StringKey("Error.Pellar.NetworkError")},
};
constexpr const char* kTextUnknown = StringKey("Error.Pellar.Unknown");
// Stands outside the table because DescribeTextParts selects it by comparing with
// kCommandTextUnframed before any table search.
constexpr const char* kTextEr401 = StringKey("Error.Pellar.ErrorEr401");

// A null key gives an empty string, which is how an operation without a name passes through the
// describers without a special case.
std::string Text(const char* key) { return key != nullptr ? TextByKey(key) : std::string(); }

// Takes the first row whose code equals the result, so row order matters only if a code were
// listed twice. With kTextResults, -713 finds Error.Pellar.Error4, while -700 finds no row and
// gives the text of the unknown key.
std::string ResultText(std::span<const ResultKey> table, const char* unknown, int result)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const ResultKey& row) { return row.result == result; });
    return Text(found != table.end() ? found->key : unknown);
}

// First generation.

struct CodeKey {
    // Compared with the request byte at kBinaryCodeOffset, not with the data bytes that follow it.
    uint8_t code;
    const char* key;
};

// Holds the codes that name an operation by themselves. 0xA2 and 0xE0 need further bytes to be
// told apart, so BinaryOperationKey deals with them before it searches here; a row for either
// would never be reached.
constexpr CodeKey kBinaryOperations[] = {
    {0x18, StringKey("Error.Orvel.SetPowerState")},       {0x19, StringKey("Error.Orvel.GetPowerState")},
    {0x1C, StringKey("Error.Orvel.SetUserInputControl")}, {0x1D, StringKey("Error.Orvel.GetUserInputControl")},
    {0x22, StringKey("Error.Orvel.SetTiling")},           {0x23, StringKey("Error.Orvel.GetTiling")},
    {0x30, StringKey("Error.Orvel.SetBacklightLevel")},   {0x31, StringKey("Error.Orvel.GetBacklightLevel")},
    {0x32, StringKey("Error.Orvel.SetVideoParameters")},  {0x33, StringKey("Error.Orvel.GetVideoParameters")},
    {0x34, StringKey("Error.Orvel.SetColorTemperature")}, {0x35, StringKey("Error.Orvel.GetColorTemperature")},
    {0x36, StringKey("Error.Orvel.SetColorParameters")},  {0x37, StringKey("Error.Orvel.GetColorParameters")},
    {0x3A, StringKey("Error.Orvel.SetPictureFormat")},    {0x3B, StringKey("Error.Orvel.GetPictureFormat")},
    {0x42, StringKey("Error.Orvel.SetAudioParameters")},  {0x43, StringKey("Error.Orvel.GetAudioParameters")},
    {0x44, StringKey("Error.Orvel.SetVolume")},           {0x45, StringKey("Error.Orvel.GetVolume")},
    {0x50, StringKey("Error.Orvel.SetPictureMode")},      {0x51, StringKey("Error.Orvel.GetPictureMode")},
    {0x52, StringKey("Error.Orvel.SetVideoParameters2")}, {0x53, StringKey("Error.Orvel.GetVideoParameters2")},
    {0x54, StringKey("Error.Orvel.SetUserColor")},        {0x55, StringKey("Error.Orvel.GetUserColor")},
    {0x58, StringKey("Error.Orvel.SetHPosition")},        {0x59, StringKey("Error.Orvel.GetHPosition")},
    {0x5A, StringKey("Error.Orvel.SetVPosition")},        {0x5B, StringKey("Error.Orvel.GetVPosition")},
    {0x5C, StringKey("Error.Orvel.SetInitialInput")},     {0x5D, StringKey("Error.Orvel.GetInitialInput")},
    {0x64, StringKey("Error.Orvel.SetPictureStyle")},     {0x65, StringKey("Error.Orvel.GetPictureStyle")},
    {0x66, StringKey("Error.Orvel.SetGamma")},            {0x67, StringKey("Error.Orvel.GetGamma")},
    {0x0F, StringKey("Error.Orvel.GetMiscellaneousInfo")}, {0x15, StringKey("Error.Orvel.GetSerialCode")},
    {0x56, StringKey("Error.Orvel.SendColorTempRgb")},    {0x57, StringKey("Error.Orvel.GetColorTempRgb")},
    {0x5E, StringKey("Error.Orvel.GetH_V_Freq")},         {0x70, StringKey("Error.Orvel.VideoAlignment")},
    {0xA3, StringKey("Error.Orvel.SetPowerStateAtColdStart")}, {0xAC, StringKey("Error.Orvel.SetInputSource")},
    {0xAD, StringKey("Error.Orvel.GetCurrentSource")},    {0xB8, StringKey("Error.Orvel.SetVolumeLimits")},
};

// Zero-based, so the code is the eighth byte of the request and its first data byte is at index 8.
constexpr size_t kBinaryCodeOffset = 7;
// Introduces a second level of codes: the next byte selects a group, and within group 0x46 the
// byte after that selects the operation.
constexpr uint8_t kExtendedCode = 0xE0;
// One code shared by two queries, told apart by the first data byte: 1 for the platform label, 0
// for the version label.
constexpr uint8_t kLabelCode = 0xA2;

// Gives null when the request is too short or its code has no name. The pointer comes from
// constant tables and literals, so the caller neither frees nor copies it.
const char* BinaryOperationKey(const _CommandInfo& record)
{
    // The clamp comes before the cast because a negative length would turn into a huge size_t.
    // Afterwards the length lies between 0 and the frame capacity, so byteAt cannot index past the
    // request.
    const size_t length = static_cast<size_t>(std::clamp(record.requestLength, 0, kCommandFrameCapacity));
    // Returns int so that -1 can mean "beyond the end": no byte value from 0 to 255 equals it, and
    // comparisons with a real code simply fail on a short frame.
    const auto byteAt = [&](size_t index) -> int { return index < length ? record.request[index] : -1; };
    const int code = byteAt(kBinaryCodeOffset);
    // A request of seven bytes or fewer ends before the code byte.
    if (code < 0)
        return nullptr;
    // With exactly eight bytes the code is present but this is -1, which matches neither label
    // value and neither extended group.
    const int data0 = byteAt(kBinaryCodeOffset + 1);
    if (code == kLabelCode)
        return data0 == 1 ? StringKey("Error.Orvel.GetPlatformLabel")
               : data0 == 0 ? StringKey("Error.Orvel.GetVersionLabel")
                            : nullptr;
    if (code == kExtendedCode) {
        // This 0x66 is a data byte after 0xE0. The same value in the code position is a different
        // operation, SetGamma in kBinaryOperations, which is why the extended branch has to return
        // before the table search.
        if (data0 == 0x66)
            return StringKey("Error.Orvel.SendGammaTableData");
        if (data0 != 0x46)
            return nullptr;
        // For example, code 0xE0 followed by 0x46 and 5 is named SetGammaTable; followed by 0x46
        // and 3 it has no name and gives null.
        switch (byteAt(kBinaryCodeOffset + 2)) {
        // Both values share one name, so the log line does not tell which of the two states was
        // sent.
        case 0:
        case 1:
            return StringKey("Error.Orvel.SetPatternState");
        case 2:
            return StringKey("Error.Orvel.SetPattern");
        case 5:
            return StringKey("Error.Orvel.SetGammaTable");
        case 6:
            return StringKey("Error.Orvel.SendGammaTableStart");
        case 7:
            return StringKey("Error.Orvel.SendGammaTableEnd");
        case 8:
            // Only a zero in the next byte names the start. Any other value, and also a frame that
            // ends before this byte, takes the second name.
            return byteAt(kBinaryCodeOffset + 3) == 0 ? StringKey("Error.Orvel.StartCalibration")
                                                      : StringKey("Error.Orvel.EndCalibration");
        default:
            return nullptr;
        }
    }
    // Reached by ordinary codes alone, since both multi-level codes have returned by now. For
    // example, 0x44 gives SetVolume whatever data follows it.
    for (const CodeKey& row : kBinaryOperations) {
        if (row.code == code)
            return row.key;
    }
    return nullptr;
}

// Second generation.

// Commands whose row applies only without a sub-item.
struct PlainRow {
    // Matched against the whole command string, so these rows are exact names and not prefixes.
    const char* command;
    const char* key;
    Kind kind;
};

// FindOperation stops at a matching command here, with or without a sub-item. A command listed
// here must therefore not also get a family in kFamilies, because that family would never be
// searched.
constexpr PlainRow kPlainRows[] = {
    {"PON", StringKey("Error.Pellar.PowerOn"), Kind::Set},
    {"POF", StringKey("Error.Pellar.PowerOff"), Kind::Set},
    {"QPW", StringKey("Error.Pellar.GetPowerState"), Kind::Query},
    {"IMS", StringKey("Error.Pellar.SetInputChange"), Kind::Set},
    {"QMI", StringKey("Error.Pellar.GetInputChange"), Kind::Query},
    {"AMT", StringKey("Error.Pellar.SetAudioMute"), Kind::Set},
    {"QAM", StringKey("Error.Pellar.GetAudioMute"), Kind::Query},
    {"DAM", StringKey("Error.Pellar.SetAspectChange"), Kind::Set},
    {"QAS", StringKey("Error.Pellar.GetAspectChange"), Kind::Query},
    {"AID", StringKey("Error.Pellar.StartAutoIDSetting"), Kind::Other},
    {"QAI", StringKey("Error.Pellar.GetAutoIDSetting"), Kind::Query},
    {"QMN", StringKey("Error.Pellar.GetModelName"), Kind::Query},
    {"QRV", StringKey("Error.Pellar.GetSoftVersionMain"), Kind::Query},
    {"QSN", StringKey("Error.Pellar.GetSerialNumber"), Kind::Query},
    {"QFR", StringKey("Error.Pellar.GetFrequency"), Kind::Query},
};

// The sub-item has meaning only together with its family's command: BLT is the backlight under VPC
// but the Beamtag backlight under BTG.
struct SubRow {
    const char* subItem;
    // May be null, in which case the sub-item is recognised and keeps its kind but contributes no
    // name to the text.
    const char* key;
    Kind kind;
};

// Ties a command to its sub-item rows. For a listed sub-item FindOperation returns the row's own
// kind; the kind here is used when no row matches and unlistedIsOther is false.
struct CommandFamily {
    const char* command;
    Kind kind;                 // kind of a listed row and of an unlisted sub-item
    bool unlistedIsOther;      // an unlisted sub-item (or none) is of kind other
    // Views one of the constant arrays below without copying it; those arrays have static
    // lifetime, so the view stays valid.
    std::span<const SubRow> rows;
};

// Lists the same sub-items as kQpc, which names the matching reads. A sub-item added to one
// usually calls for a look at the other, as nothing ties the two together.
constexpr SubRow kVpc[] = {
    {"MEN", StringKey("Error.Pellar.SetPictureMode"), Kind::Set},
    {"BLT", StringKey("Error.Pellar.SetBackLight"), Kind::Set},
    {"PIC", StringKey("Error.Pellar.SetContrast"), Kind::Set},
    {"BLK", StringKey("Error.Pellar.SetBrightness"), Kind::Set},
    {"SHP", StringKey("Error.Pellar.SetSharpness"), Kind::Set},
    {"COL", StringKey("Error.Pellar.SetColor"), Kind::Set},
    {"TIN", StringKey("Error.Pellar.SetTint"), Kind::Set},
    {"TMP", StringKey("Error.Pellar.SetColorTemperature"), Kind::Set},
    {"DCO", StringKey("Error.Pellar.SetDynamicContrast"), Kind::Set},
    {"PAJ", StringKey("Error.Pellar.SetColorEnhancement"), Kind::Set},
    {"SRC", StringKey("Error.Pellar.SetRefineEnhancer"), Kind::Set},
    {"GRS", StringKey("Error.Pellar.SetGradationSmoother"), Kind::Set},
    {"SHE", StringKey("Error.Pellar.SetEnhanceLevel"), Kind::Set},
};
// Being of kind Query, these rows make DescribeTextParts answer false on an ER401 answer, whereas
// the same sub-item under VPC still produces a line.
constexpr SubRow kQpc[] = {
    {"MEN", StringKey("Error.Pellar.GetPictureMode"), Kind::Query},
    {"BLT", StringKey("Error.Pellar.GetBackLight"), Kind::Query},
    {"PIC", StringKey("Error.Pellar.GetContrast"), Kind::Query},
    {"BLK", StringKey("Error.Pellar.GetBrightness"), Kind::Query},
    {"SHP", StringKey("Error.Pellar.GetSharpness"), Kind::Query},
    {"COL", StringKey("Error.Pellar.GetColor"), Kind::Query},
    {"TIN", StringKey("Error.Pellar.GetTint"), Kind::Query},
    {"TMP", StringKey("Error.Pellar.GetColorTemperature"), Kind::Query},
    {"DCO", StringKey("Error.Pellar.GetDynamicContrast"), Kind::Query},
    {"PAJ", StringKey("Error.Pellar.GetColorEnhancement"), Kind::Query},
    {"SRC", StringKey("Error.Pellar.GetRefineEnhancer"), Kind::Query},
    {"GRS", StringKey("Error.Pellar.GetGradationSmoother"), Kind::Query},
    {"SHE", StringKey("Error.Pellar.GetEnhanceLevel"), Kind::Query},
};
// CAL, GMS and CMF are handled by SpecialRow, which runs first, because their names depend on the
// frame's value or on the model. Rows for them here would have no effect.
constexpr SubRow kVwb[] = {
    {"RDR", StringKey("Error.Pellar.SetRDrive"), Kind::Set},
    {"GDR", StringKey("Error.Pellar.SetGDrive"), Kind::Set},
    {"BDR", StringKey("Error.Pellar.SetBDrive"), Kind::Set},
    {"RCT", StringKey("Error.Pellar.SetRCutoff"), Kind::Set},
    {"GCT", StringKey("Error.Pellar.SetGCutoff"), Kind::Set},
    {"BCT", StringKey("Error.Pellar.SetBCutoff"), Kind::Set},
    {"RGN", StringKey("Error.Pellar.SetRGain"), Kind::Set},
    {"GGN", StringKey("Error.Pellar.SetGGain"), Kind::Set},
    {"BGN", StringKey("Error.Pellar.SetBGain"), Kind::Set},
    {"RBS", StringKey("Error.Pellar.SetRBias"), Kind::Set},
    {"GBS", StringKey("Error.Pellar.SetGBias"), Kind::Set},
    {"BBS", StringKey("Error.Pellar.SetBBias"), Kind::Set},
    {"GMM", StringKey("Error.Pellar.SetGamma"), Kind::Set},
    {"CML", StringKey("Error.Pellar.Set6SegmentColorValue"), Kind::Set},
    {"CWL", StringKey("Error.Pellar.Set12SegmentColorValue"), Kind::Set},
    {"GMD", StringKey("Error.Pellar.SendGammaTableData"), Kind::Set},
};
// GMD from kVwb has no row here, so a QWB frame with that sub-item comes out without a name but
// still as a query.
constexpr SubRow kQwb[] = {
    {"RDR", StringKey("Error.Pellar.GetRDrive"), Kind::Query},
    {"GDR", StringKey("Error.Pellar.GetGDrive"), Kind::Query},
    {"BDR", StringKey("Error.Pellar.GetBDrive"), Kind::Query},
    {"RCT", StringKey("Error.Pellar.GetRCutoff"), Kind::Query},
    {"GCT", StringKey("Error.Pellar.GetGCutoff"), Kind::Query},
    {"BCT", StringKey("Error.Pellar.GetBCutoff"), Kind::Query},
    {"RGN", StringKey("Error.Pellar.GetRGain"), Kind::Query},
    {"GGN", StringKey("Error.Pellar.GetGGain"), Kind::Query},
    {"BGN", StringKey("Error.Pellar.GetBGain"), Kind::Query},
    {"RBS", StringKey("Error.Pellar.GetRBias"), Kind::Query},
    {"GBS", StringKey("Error.Pellar.GetGBias"), Kind::Query},
    {"BBS", StringKey("Error.Pellar.GetBBias"), Kind::Query},
    {"GMM", StringKey("Error.Pellar.GetGamma"), Kind::Query},
    {"CML", StringKey("Error.Pellar.Get6SegmentColorValue"), Kind::Query},
    {"CWL", StringKey("Error.Pellar.Get12SegmentColorValue"), Kind::Query},
};
constexpr SubRow kDge[] = {
    {"HPO", StringKey("Error.Pellar.SetHorizontalPosition"), Kind::Set},
    {"HSZ", StringKey("Error.Pellar.SetHorizontalSize"), Kind::Set},
    {"VPO", StringKey("Error.Pellar.SetVerticalPosition"), Kind::Set},
    {"VSZ", StringKey("Error.Pellar.SetVerticalSize"), Kind::Set},
    {"CLK", StringKey("Error.Pellar.SetClockPhase"), Kind::Set},
    {"DCL", StringKey("Error.Pellar.SetDotClock"), Kind::Set},
    {"DBD", StringKey("Error.Pellar.Set11PixelMode"), Kind::Set},
    {"OVS", StringKey("Error.Pellar.SetOverScan"), Kind::Set},
    {"ASU", StringKey("Error.Pellar.AutoSetup"), Kind::Set},
};
constexpr SubRow kQge[] = {
    {"HPO", StringKey("Error.Pellar.GetHorizontalPosition"), Kind::Query},
    {"HSZ", StringKey("Error.Pellar.GetHorizontalSize"), Kind::Query},
    {"VPO", StringKey("Error.Pellar.GetVerticalPosition"), Kind::Query},
    {"VSZ", StringKey("Error.Pellar.GetVerticalSize"), Kind::Query},
    {"CLK", StringKey("Error.Pellar.GetClockPhase"), Kind::Query},
    {"DCL", StringKey("Error.Pellar.GetDotClock"), Kind::Query},
    {"DBD", StringKey("Error.Pellar.Get11PixelMode"), Kind::Query},
    {"OVS", StringKey("Error.Pellar.GetOverScan"), Kind::Query},
    {"ASU", StringKey("Error.Pellar.GetAutoSetup"), Kind::Query},
};
// A sub-item that is not listed still counts as Set through the family entry, so an ER401 answer
// to it is logged with the operation name left empty.
constexpr SubRow kSsu[] = {
    {"LNG", StringKey("Error.Pellar.SetOsdLanguage"), Kind::Set},
    {"ECS", StringKey("Error.Pellar.SetEcoMode"), Kind::Set},
    {"AOF", StringKey("Error.Pellar.SetNoSignalPowerOff"), Kind::Set},
    {"DPM", StringKey("Error.Pellar.SetPCPowerManagement"), Kind::Set},
    {"D1V", StringKey("Error.Pellar.SetDVI1PowerManagement"), Kind::Set},
    {"D2V", StringKey("Error.Pellar.SetDVI2PowerManagement"), Kind::Set},
    {"D1H", StringKey("Error.Pellar.SetHDMIPowerManagement"), Kind::Set},
    {"D2H", StringKey("Error.Pellar.SetHDMI2PowerManagement"), Kind::Set},
    {"D3H", StringKey("Error.Pellar.SetHDMI3PowerManagement"), Kind::Set},
    {"D1C", StringKey("Error.Pellar.SetUSBCPowerManagement"), Kind::Set},
    {"D1L", StringKey("Error.Pellar.SetVELTRUNKPowerManagement"), Kind::Set},
    {"D1P", StringKey("Error.Pellar.SetDisplayPortPowerManagement"), Kind::Set},
    {"D1S", StringKey("Error.Pellar.SetSLOTPowerManagement"), Kind::Set},
    {"ECO", StringKey("Error.Pellar.SetPowerSave"), Kind::Set},
    {"ESM", StringKey("Error.Pellar.SetStandbyPowerExtended"), Kind::Set},
    {"ALS", StringKey("Error.Pellar.SetAmbientLightSensor"), Kind::Set},
    {"VKO", StringKey("Error.Pellar.SetVeltrunkOutSelect"), Kind::Set},
    {"DOR", StringKey("Error.Pellar.SetDisplayOrientation"), Kind::Set},
    {"LDN", StringKey("Error.Pellar.SetDisplayName"), Kind::Set},
    {"DYR", StringKey("Error.Pellar.SetYUVRGBinSelect"), Kind::Set},
    {"PCM", StringKey("Error.Pellar.SetPcInputMode"), Kind::Set},
    {"ADN", StringKey("Error.Pellar.SetAutoDisplayName"), Kind::Set},
};
constexpr SubRow kQsu[] = {
    {"LNG", StringKey("Error.Pellar.GetOsdLanguage"), Kind::Query},
    {"ECS", StringKey("Error.Pellar.GetEcoMode"), Kind::Query},
    {"AOF", StringKey("Error.Pellar.GetNoSignalPowerOff"), Kind::Query},
    {"DPM", StringKey("Error.Pellar.GetPCPowerManagement"), Kind::Query},
    {"D1V", StringKey("Error.Pellar.GetDVI1PowerManagement"), Kind::Query},
    {"D2V", StringKey("Error.Pellar.GetDVI2PowerManagement"), Kind::Query},
    {"D1H", StringKey("Error.Pellar.GetHDMIPowerManagement"), Kind::Query},
    {"D2H", StringKey("Error.Pellar.GetHDMI2PowerManagement"), Kind::Query},
    {"D3H", StringKey("Error.Pellar.GetHDMI3PowerManagement"), Kind::Query},
    {"D1C", StringKey("Error.Pellar.GetUSBCPowerManagement"), Kind::Query},
    {"D1L", StringKey("Error.Pellar.GetVELTRUNKPowerManagement"), Kind::Query},
    {"D1P", StringKey("Error.Pellar.GetDisplayPortPowerManagement"), Kind::Query},
    {"D1S", StringKey("Error.Pellar.GetSLOTPowerManagement"), Kind::Query},
    {"ECO", StringKey("Error.Pellar.GetPowerSave"), Kind::Query},
    {"ESM", StringKey("Error.Pellar.GetStandbyPowerExtended"), Kind::Query},
    {"ALS", StringKey("Error.Pellar.GetAmbientLightSensor"), Kind::Query},
    {"VKO", StringKey("Error.Pellar.GetVeltrunkOutSelect"), Kind::Query},
    {"DOR", StringKey("Error.Pellar.GetDisplayOrientation"), Kind::Query},
    {"LDN", StringKey("Error.Pellar.GetDisplayName"), Kind::Query},
    {"DYR", StringKey("Error.Pellar.GetYUVRGBinSelect"), Kind::Query},
    {"PCM", StringKey("Error.Pellar.GetPcInputMode"), Kind::Query},
    {"ADN", StringKey("Error.Pellar.GetAutoDisplayName"), Kind::Query},
};
// Its family sets unlistedIsOther, so MDC with an unknown sub-item becomes Other rather than Set.
constexpr SubRow kMdc[] = {
    {"EXP", StringKey("Error.Pellar.SetMultiDisplaySetup"), Kind::Set},
    {"RVS", StringKey("Error.Pellar.SetReverseScan"), Kind::Set},
    {"FCT", StringKey("Error.Pellar.SetFrameDelay"), Kind::Set},
    {"MSC", StringKey("Error.Pellar.SetMultiSettingCurrent"), Kind::Set},
    {"4IN", StringKey("Error.Pellar.Set4Input"), Kind::Set},
    {"PIP", StringKey("Error.Pellar.SetPictureInPicture"), Kind::Set},
    {"PBP", StringKey("Error.Pellar.SetPictureByPicture"), Kind::Set},
};
// The flag makes a real difference for this family: QDC with an unlisted sub-item is Other, so its
// ER401 answer is still logged, while QDC with PIP is a query and its ER401 answer is not.
constexpr SubRow kQdc[] = {
    {"EXP", StringKey("Error.Pellar.GetMultiDisplaySetup"), Kind::Query},
    {"RVS", StringKey("Error.Pellar.GetReverseScanv"), Kind::Query},
    {"FCT", StringKey("Error.Pellar.GetFrameDelay"), Kind::Query},
    {"MSC", StringKey("Error.Pellar.GetMultiSettingCurrent"), Kind::Query},
    {"4IN", StringKey("Error.Pellar.Get4Input"), Kind::Query},
    {"PIP", StringKey("Error.Pellar.GetPictureInPicture"), Kind::Query},
    {"PBP", StringKey("Error.Pellar.GetPictureByPicture"), Kind::Query},
};
constexpr SubRow kTim[] = {
    {"DAY", StringKey("Error.Pellar.SetPresentDay"), Kind::Set},
    {"NOW", StringKey("Error.Pellar.SetPresentTime"), Kind::Set},
    {"DAT", StringKey("Error.Pellar.SetDateAndTime"), Kind::Set},
};
// Unlike TIM, the QIM family leaves unlistedIsOther false, so an unknown sub-item here remains a
// query.
constexpr SubRow kQim[] = {
    {"DAY", StringKey("Error.Pellar.GetPresentDay"), Kind::Query},
    {"NOW", StringKey("Error.Pellar.GetPresentTime"), Kind::Query},
    {"DAT", StringKey("Error.Pellar.GetDateAndTime"), Kind::Query},
};
// For OFF, QIC, NOR and ON the sub-item is the chosen mode itself, so each mode has its own name.
// Comparison is on the whole string, so ON does not match longer sub-items.
constexpr SubRow kSbi[] = {
    {"OFF", StringKey("Error.Pellar.SetInputChangeModeOff"), Kind::Set},
    {"QIC", StringKey("Error.Pellar.SetInputChangeModeQuick"), Kind::Set},
    {"NOR", StringKey("Error.Pellar.SetInputChangeModeNormal"), Kind::Set},
    {"ON", StringKey("Error.Pellar.SetInputChangeModeOn"), Kind::Set},
    {"CHM", StringKey("Error.Pellar.SetChangingMode"), Kind::Set},
};
constexpr SubRow kQbi[] = {
    {"", StringKey("Error.Pellar.GetInputChangeMode"), Kind::Query},
    {"CHM", StringKey("Error.Pellar.GetChangingMode"), Kind::Query},
};
constexpr SubRow kOsp[] = {
    {"LDM", StringKey("Error.Pellar.SetLocalDimming"), Kind::Set},
    {"POD", StringKey("Error.Pellar.SetPowerOnScreenDelay"), Kind::Set},
    {"OSD", StringKey("Error.Pellar.SetOnScreenDisplay"), Kind::Set},
    {"PTN", StringKey("Error.Pellar.SetPattern"), Kind::Set},
};
// LDM has a null key: the operation part of the text stays empty, yet the kind is still Query and
// an ER401 answer is treated accordingly.
constexpr SubRow kQsp[] = {
    {"LDM", nullptr, Kind::Query},
    {"POD", StringKey("Error.Pellar.GetPowerOnScreenDelay"), Kind::Query},
    {"OSD", StringKey("Error.Pellar.GetOnScreenDisplay"), Kind::Query},
};
// Even a single row is kept as an array, because CommandFamily views its rows through a span.
constexpr SubRow kSsg[] = {{"DBC", StringKey("Error.Pellar.SetDynamicBacklight"), Kind::Set}};
constexpr SubRow kQsg[] = {{"DBC", StringKey("Error.Pellar.GetDynamicBacklight"), Kind::Query}};
constexpr SubRow kCtp[] = {
    {"CGP", StringKey("Error.Pellar.SetColorMatchingTestPattern"), Kind::Set},
    {"CMG", StringKey("Error.Pellar.SetColorMatchingValue"), Kind::Set},
};
constexpr SubRow kQtp[] = {
    {"CGP", StringKey("Error.Pellar.GetColorMatchingTestPattern"), Kind::Query},
    {"CMG", StringKey("Error.Pellar.GetColorMatchingValue"), Kind::Query},
};
// BLT also occurs in kVpc. The two cannot be confused because FindOperation matches the command
// before it looks at sub-items.
constexpr SubRow kBtg[] = {
    {"MOD", StringKey("Error.Pellar.SetBeamtagFunction"), Kind::Set},
    {"BLT", StringKey("Error.Pellar.SetBeamtagBacklight"), Kind::Set},
};
constexpr SubRow kQbt[] = {
    {"MOD", StringKey("Error.Pellar.GetBeamtagFunction"), Kind::Query},
    {"BLT", StringKey("Error.Pellar.GetBeamtagBacklight"), Kind::Query},
};
constexpr SubRow kSci[] = {{"NIM", StringKey("Error.Pellar.SetNoSignalImageFunction"), Kind::Set}};
constexpr SubRow kQci[] = {{"NIM", StringKey("Error.Pellar.GetNoSignalImageFunction"), Kind::Query}};
constexpr SubRow kQls[] = {{"LLS", StringKey("Error.Pellar.GetLongLifeMode"), Kind::Query}};
// QST with PT is a query; QST with anything else is Other, because its family sets
// unlistedIsOther.
constexpr SubRow kQst[] = {{"PT", StringKey("Error.Pellar.GetMonitorUsedTime"), Kind::Query}};
// AUS and MAS share a key with the plain command AID, so the log words all three alike although
// AID is of kind Other and these are Set.
constexpr SubRow kSid[] = {
    {"SID", StringKey("Error.Pellar.SetSerialIDFunction"), Kind::Set},
    {"AUS", StringKey("Error.Pellar.StartAutoIDSetting"), Kind::Set},
    {"MAS", StringKey("Error.Pellar.StartAutoIDSetting"), Kind::Set},
};
constexpr SubRow kSus[] = {{"UMP", StringKey("Error.Pellar.SetUSBMediaPlayer"), Kind::Set}};
constexpr SubRow kSms[] = {{"SMS", StringKey("Error.Pellar.SetUSBMemoryViewer"), Kind::Set}};
// PTN uses the same key as PTN under OSP, so both commands read the same in the log.
constexpr SubRow kSp[] = {
    {"RST", StringKey("Error.Pellar.ResetFactoryState"), Kind::Set},
    {"PTN", StringKey("Error.Pellar.SetPattern"), Kind::Set},
};
// The kind is Query in this row and in the family entry, so an ER401 answer to this command makes
// DescribeTextParts answer false, as for the Q commands.
constexpr SubRow kSm[] = {{"QXR", StringKey("Error.Pellar.SetQXRBeginEnd"), Kind::Query}};

// Each command appears once, and FindOperation does not look beyond the first match. The dollar
// sign in the last two is part of the compared string, so the split command has to contain it as
// well.
constexpr CommandFamily kFamilies[] = {
    {"VPC", Kind::Set, false, kVpc},   {"QPC", Kind::Query, false, kQpc}, {"VWB", Kind::Set, false, kVwb},
    {"QWB", Kind::Query, false, kQwb}, {"DGE", Kind::Set, false, kDge},   {"QGE", Kind::Query, false, kQge},
    {"SSU", Kind::Set, false, kSsu},   {"QSU", Kind::Query, false, kQsu}, {"MDC", Kind::Set, true, kMdc},
    {"QDC", Kind::Query, true, kQdc},  {"TIM", Kind::Set, true, kTim},    {"QIM", Kind::Query, false, kQim},
    {"SBI", Kind::Set, false, kSbi},   {"QBI", Kind::Query, false, kQbi}, {"OSP", Kind::Set, false, kOsp},
    {"QSP", Kind::Query, false, kQsp}, {"SSG", Kind::Set, false, kSsg},   {"QSG", Kind::Query, false, kQsg},
    {"CTP", Kind::Set, false, kCtp},   {"QTP", Kind::Query, false, kQtp}, {"BTG", Kind::Set, false, kBtg},
    {"QBT", Kind::Query, false, kQbt}, {"SCI", Kind::Set, false, kSci},   {"QCI", Kind::Query, false, kQci},
    {"QLS", Kind::Query, false, kQls}, {"QST", Kind::Query, true, kQst},  {"SID", Kind::Set, true, kSid},
    {"SUS", Kind::Set, false, kSus},   {"SMS", Kind::Set, false, kSms},   {"$SP", Kind::Set, false, kSp},
    {"$SM", Kind::Query, false, kSm},
};

// The defaults describe an unknown operation: no name, and a kind that never holds back an ER401
// line.
struct Operation {
    const char* key = nullptr;
    Kind kind = Kind::Other;
};

// Rows whose name depends on the frame's value or the model.
std::optional<Operation> SpecialRow(const std::string& command, const std::string& subItem,
                                    const _CommandInfo& record)
{
    // Bounds the length to the request buffer before it is passed to the parsers together with the
    // raw pointer; a negative length becomes 0.
    const int length = std::clamp(record.requestLength, 0, kCommandFrameCapacity);
    // Filled in by the parsers. Their return value is tested first in each condition, so the flag
    // counts only after a successful parse.
    int flag = 0;
    // The sent frame is read with the parser for replies to learn which way calibration was
    // switched. A flag of 1 names the start; any other flag, or a frame the parser rejects, names
    // the end.
    if (command == "VWB" && subItem == "CAL") {
        const bool start = ParseCalibrationReply(record.request.data(), length, &flag) >= 0 && flag == 1;
        return Operation{start ? StringKey("Error.Pellar.StartCalibration") : StringKey("Error.Pellar.EndCalibration"),
                         Kind::Other};
    }
    // Works like the CAL case, but compares the flag with kGammaTableStart. The kind is Other, so
    // an ER401 answer to either step is still logged.
    if (command == "VWB" && subItem == "GMS") {
        const bool start =
            ParseGammaTableStateReply(record.request.data(), length, &flag) >= 0 && flag == kGammaTableStart;
        return Operation{start ? StringKey("Error.Pellar.SendGammaTableStart")
                               : StringKey("Error.Pellar.SendGammaTableEnd"),
                         Kind::Other};
    }
    // The same frame gets a color management name or a six-segment name depending on the model
    // when the line is written, not when the command was sent; the record itself does not hold the
    // model.
    if ((command == "VWB" || command == "QWB") && subItem == "CMF") {
        const bool set = command == "VWB";
        const char* key = ModelHasColorMatching()
                              ? (set ? StringKey("Error.Pellar.SetColorManagementFunction")
                                     : StringKey("Error.Pellar.GetColorManagementFunction"))
                              : (set ? StringKey("Error.Pellar.Set6SegmentColorFunction")
                                     : StringKey("Error.Pellar.Get6SegmentColorFunction"));
        return Operation{key, set ? Kind::Set : Kind::Query};
    }
    // The sub-item is ignored, so any VDO frame gets this name.
    if (command == "VDO")
        return Operation{StringKey("Error.Pellar.ClearOnScreenDisplay"), Kind::Other};
    // Means "not a special case" and lets FindOperation go on to its tables. An empty Operation
    // would instead end the search there.
    return std::nullopt;
}

// Searches from the most specific rule to the most general: special cases, plain commands, then
// families. For example, VPC with PIC passes the first two and ends as SetContrast of kind Set.
Operation FindOperation(const std::string& command, const std::string& subItem, const _CommandInfo& record)
{
    if (const std::optional<Operation> special = SpecialRow(command, subItem, record))
        return *special;
    for (const PlainRow& row : kPlainRows) {
        // Returns on a matching command either way: QPW alone is GetPowerState, while QPW with a
        // sub-item is an unnamed operation of kind Other and is not looked up among the families.
        if (command == row.command)
            return subItem.empty() ? Operation{row.key, row.kind} : Operation{};
    }
    for (const CommandFamily& family : kFamilies) {
        if (command != family.command)
            continue;
        for (const SubRow& row : family.rows) {
            if (subItem == row.subItem)
                return Operation{row.key, row.kind};
        }
        // The command is known but the sub-item is not. The name stays empty while the kind is
        // still decided: QPC gives Query, MDC gives Other.
        return Operation{nullptr, family.unlistedIsOther ? Kind::Other : family.kind};
    }
    // The command is in none of the tables. Its line consists of the result text with no name
    // before it, and an ER401 answer is still reported.
    return Operation{};
}

// Supplies extra advice for a refused input change, chosen by the input the request asked for. An
// empty string means there is nothing to add, so the caller can append the answer unconditionally.
std::string InputChangeHint(const _CommandInfo& record, CDisplayCommandControlPellar& control)
{
    const int length = std::clamp(record.requestLength, 0, kCommandFrameCapacity);
    // Checks the request and not the answer, since the refusal does not need to say which input
    // was wanted. The clamped length bounds the read.
    const auto changesTo = [&](const char* code) { return control.IsInputChangeTo(record.request.data(), length, code); };
    if (changesTo("MV1"))
        return TextByKey("Error.Pellar.CheckDisplaySettingMV1");
    if (changesTo("UD1"))
        return TextByKey("Error.Pellar.CheckDisplaySettingUD1");
    if (changesTo("NW1"))
        return TextByKey("Error.Pellar.CheckDisplaySettingNW1");
    // The model is tested first, so on other models the frame is not checked for VK1 and no hint
    // is given for it.
    if (ModelType.load() == 8 && changesTo("VK1"))
        return TextByKey("Error.Pellar.InputChangeVeltrunk");
    return {};
}

}  // namespace

// Always answers true, so no result suppresses the line. When the operation has no name, the text
// begins with the separating space.
bool DescribeBinaryCommand(_CommandInfo& record, std::string* text)
{
    *text = Text(BinaryOperationKey(record)) + " " + ResultText(kBinaryResults, kBinaryUnknown, record.result);
    return true;
}

namespace {

// The second generation's operation and result; false for an ER401 answer to a query.
bool DescribeTextParts(_CommandInfo& record, std::string* operationText, std::string* resultText)
{
    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    // Runs before the record is read because it receives a writable pointer: the result and the
    // frame used below are those it leaves behind.
    control.CheckCommandInfo(&record);
    std::string command;
    std::string subItem;
    control.SplitCommandFrame(record, command, subItem);
    // Needs the record besides the two strings because SpecialRow reads the frame's value again.
    const Operation operation = FindOperation(command, subItem, record);
    *operationText = Text(operation.key);
    if (record.result == kCommandTextUnframed) {
        *resultText = Text(kTextEr401);
        // Limited to a plain input change; an IMS frame with a sub-item gets the ER401 text alone.
        if (command == "IMS" && subItem.empty())
            *resultText += InputChangeHint(record, control);
    } else {
        *resultText = ResultText(kTextResults, kTextUnknown, record.result);
    }
    // Both strings are already filled when this is decided, so false is a verdict on logging and
    // not a failure. DescribeCommandParts relies on that order.
    return !(record.result == kCommandTextUnframed && operation.kind == Kind::Query);
}

}  // namespace

// Builds the parts in local strings, so the caller's text is left untouched when the answer is
// false.
bool DescribeTextCommand(_CommandInfo& record, std::string* text)
{
    std::string operation;
    std::string result;
    if (!DescribeTextParts(record, &operation, &result))
        return false;
    *text = operation + " " + result;
    return true;
}

// Gives the two parts separately and for any record, including those DescribeCommand turns down,
// such as a query answered with ER401 or a command that was not sent.
void DescribeCommandParts(const _CommandInfo& record, std::string* operation, std::string* result)
{
    // DescribeTextParts needs a writable record for CheckCommandInfo; working on a copy keeps the
    // caller's record unchanged.
    _CommandInfo copy = record;
    if (UsesBinaryCommandSet()) {
        *operation = Text(BinaryOperationKey(copy));
        *result = ResultText(kBinaryResults, kBinaryUnknown, copy.result);
        return;
    }
    // The answer is not used: both strings are set even when it is false, so an ER401 query still
    // shows its parts here.
    DescribeTextParts(copy, operation, result);
}

bool DescribeCommand(_CommandInfo& record, std::string* text)
{
    // The failure that ended the conversation has its line already; the commands left unsent
    // after it would only bury it.
    if (record.result == kCommandNotSent)
        return false;
    // The command set is asked for at this moment and is not stored in the record, so a record
    // described after a change of model would be read by the new model's rules.
    return UsesBinaryCommandSet() ? DescribeBinaryCommand(record, text) : DescribeTextCommand(record, text);
}

// Registers both callbacks the log needs: one to identify the display behind a serial number, one
// to word the command.
void InstallCommandResultLog(CMessageManager& log, const CDisplayDeviceManager& devices)
{
    // Captures the device manager by reference, so it has to live for as long as the log may call
    // this lookup.
    log.SetDeviceLookup([&devices](int serialNumber, CommandLogSource* source) {
        // Held while it is read: the UI thread may delete the device meanwhile.
        const std::shared_ptr<const CDisplayDevice> device = devices.FindDeviceBySerial(serialNumber);
        // An unknown serial number, for instance of a device removed since, leaves the source
        // untouched.
        if (device == nullptr)
            return false;
        source->displayName = device->GetDisplayName();
        source->displayId = device->GetDisplayId();
        // Without LAN settings the address keeps whatever value the source came with, and the
        // lookup still succeeds.
        if (const ConnectionSettings* lan = device->GetLanSettings())
            source->lanAddress = std::string(lan->address, strnlen(lan->address, sizeof lan->address));
        return true;
    });
    // A plain function with no captured state, so unlike the lookup it places no lifetime demand
    // on other objects.
    log.SetCommandDescriber(DescribeCommand);
}
