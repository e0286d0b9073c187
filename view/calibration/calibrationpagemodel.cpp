/*
 * Does the work behind a display calibration page: it holds the colour meter, turns targets
 * between page text and file records, runs the calibration, and measures the luminance estimate
 * and the targets. The jobs get their meter through ConnectSensor, so one of the same type is
 * reused from job to job, and they report to m_sink when it is set. Each job that changes the
 * display first reads what it will put back, then does the work in a lambda that returns at the
 * first failure. One restore part after the lambda runs for success and failure alike.
 */
#include "view/calibration/calibrationpagemodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/valuenames.h"
#include "model/calculatecalibrationpellar.h"
#include "model/calibrationdisplayport.h"
#include "model/calibrationtargetdeserializer.h"
#include "model/calibrationtargets.h"
#include "model/calibrationtargetserializer.h"
#include "model/colorpanelwindows.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "model/showninput.h"
#include "platform/clock.h"

namespace {

// The page's lines carry its own source name, whichever file writes them.
constexpr const char* kLogSource = "view/subcalibrationpanel.cpp";

constexpr int kDicomPictureMode = 305;
constexpr int kStandardPictureMode = 302;
constexpr int kNativeColorTemperature = 263;
constexpr int k9300KFirst = 6;
constexpr int k9300KSecond = 261;

// True for types 1 to 3, 33 and 34. The `orvel` tests further down are narrower and take only 1 to
// 3, so the two are not interchangeable.
bool IsFirstGenerationType(int modelType)
{
    return (modelType >= 1 && modelType <= 3) || modelType == 33 || modelType == 34;
}

// The order of this list is the order of the page's rows: code i belongs to rowChecked[i], rowX[i]
// and rowY[i]. Loading, saving and measuring all rely on that.
std::vector<int> OfferedCodes()
{
    std::vector<int> codes;
    GetOfferedColorTemperatures(codes);
    return codes;
}

// Codes 4 and 257 share a box, as do 8 and 258, because RunCalibration picks one or the other of
// each pair by model type. An unknown code gives -1, which callers must test before using the
// result as an index.
int GammaBoxOfCode(int code)
{
    switch (code) {
    case 256: return kGammaBox20;
    case 4: case 257: return kGammaBox22;
    case 8: case 258: return kGammaBox24;
    case 259: return kGammaBox26;
    case 7: return kGammaBoxS;
    case 261: return kGammaBoxDicom;
    default: return -1;
    }
}

// The input a measurement selects with each pattern it shows and at its end: the one the display
// reports, asked once when the measurement starts, as a remote may have switched it since the
// program last asked. A display that does not answer gets the input the program holds.
class MeasuredInput {
public:
    // A null device leaves m_control null, so nothing is asked, m_shown stays empty and Select
    // falls back to m_held.
    MeasuredInput(ICalibrationDisplayPort& port, CDisplayDevice* device)
        : m_port(port),
          m_device(device),
          m_control(device ? device->GetCommandControl() : nullptr),
          m_held(HeldInput(device))
    {
        if (m_control)
            m_shown = AskShownInput(*m_control, device);
    }

    // Gives 0, which callers take as success, when neither the display nor the program knows an
    // input; the measurement then goes on with whatever input is showing. m_shown can only hold a
    // value if m_control was not null, so the dereference needs no test of its own.
    int Select() const
    {
        if (m_shown)
            return SelectShownInput(*m_control, m_device, *m_shown);
        return m_held ? m_port.SetInput(m_device, *m_held, 1) : 0;
    }

private:
    ICalibrationDisplayPort& m_port;
    CDisplayDevice* m_device;
    CDisplayCommandControl* m_control;
    std::optional<int> m_held;
    std::optional<int> m_shown;
};

// Only spaces and tabs count as blank. An empty string is blank too, as the search then finds
// nothing.
bool IsTrimmedEmpty(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

// Rounds rather than cuts: 0.28316 becomes "0.2832". The decimal mark follows the C locale, as it
// does for strtod in ParseReal, so text written here can be read back there.
std::string FormatFourDecimals(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

// Reads the number at the start of the text and ignores the rest, so "0.28abc" gives 0.28. Text
// without a number, "nan", "inf" and values too large for a double all give 0.0, so callers never
// get a value that is not finite.
double ParseReal(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    return end == start || !std::isfinite(value) ? 0.0 : value;
}

// Results -1 to -6 have a line of their own. Any other value, E_UNEXPECTED included, gets the
// general failure line followed by the list of things to check, one per line. When settings could
// not be put back, a last line names them, joined by commas.
std::string CalibrationFailureMessage(int result, const std::vector<std::string>& notPutBack)
{
    // A key whose text comes back empty is shown as the key itself, so the message still has
    // something to say.
    const auto keyText = [](const char* key) {
        std::string text;
        LoadStringByKey(key, text);
        return text.empty() ? std::string(key) : text;
    };
    const char* key = nullptr;
    switch (result) {
    case -1: key = "Error.FailTargetLuminanceTooHigh"; break;
    case -2: key = "Error.FailTargetLuminanceTooLow"; break;
    case -3: key = "Error.FailSetGammaTable"; break;
    case -4: key = "Error.FailAdjustmentColorTemparature"; break;
    case -5: key = "Error.FailCalcGammaTable"; break;
    case -6: key = "Error.FailMeasureTheEmission"; break;
    default: break;
    }
    std::string text;
    if (key) {
        text = keyText(key);
    } else {
        for (const char* line : {"Error.FailCalibration", "Error.Check_ConnectSetting", "Error.Check_ConnectCable",
                                 "Error.Check_PowerState", "Error.Check_PowerStateColorSensor"}) {
            if (!text.empty())
                text += '\n';
            text += keyText(line);
        }
    }
    if (!notPutBack.empty()) {
        std::string names;
        for (const std::string& name : notPutBack) {
            if (!names.empty())
                names += ", ";
            names += name;
        }
        text += '\n';
        text += SubstituteText(keyText("Calibration.NotPutBack"), {names});
    }
    return text;
}

// Each value has its own sign for "nothing measured". Luminance may be 0 but not negative, while
// duv may be negative and is taken as absent only at exactly -1. The others must be above 0.
std::array<std::string, 5> FormatReading(const SensorMeasurement& reading)
{
    const std::string none = "--";
    return {reading.Lv >= 0.0f ? FormatFourDecimals(reading.Lv) : none,
            reading.T > 0 ? std::to_string(reading.T) : none,
            reading.duv != -1.0f ? FormatFourDecimals(reading.duv) : none,
            reading.x > 0.0f ? FormatFourDecimals(reading.x) : none,
            reading.y > 0.0f ? FormatFourDecimals(reading.y) : none};
}

// Estimates how bright the display can be at the white point 0.2831, 0.2971, from readings of
// white, red, green and blue in that order. It finds how red and blue must change against green to
// get from the measured white to that point, lowers all channels until none exceeds its measured
// level, and adds them up. Five percent is held back and the rest cut to tens: a sum of 437 gives
// 415.15 and so 410.
int EstimateMaxLuminance(const std::array<SensorMeasurement, 4>& readings)
{
    const SensorMeasurement& w = readings[0];
    const SensorMeasurement& r = readings[1];
    const SensorMeasurement& g = readings[2];
    const SensorMeasurement& b = readings[3];
    // Solves for the mix of the three measured primaries that produces the point xP, yP, and gives
    // the red and blue amounts relative to green. Readings that are all zero, or primaries on one
    // line, make the division yield infinity or NaN; that carries through to `margin` and is
    // caught there.
    auto ratios = [&](float xP, float yP, float& kR, float& kB) {
        const float den = (xP - r.x) * (yP - b.y) - (yP - r.y) * (xP - b.x);
        kR = (r.y / g.y) * ((yP - g.y) * (xP - b.x) - (xP - g.x) * (yP - b.y)) / den;
        kB = (b.y / g.y) * ((xP - g.x) * (yP - r.y) - (yP - g.y) * (xP - r.x)) / den;
    };
    float kRT = 0.0f, kBT = 0.0f, kRW = 0.0f, kBW = 0.0f;
    ratios(0.2831f, 0.2971f, kRT, kBT);
    ratios(w.x, w.y, kRW, kBW);
    const float red = kRT / kRW;
    const float blue = kBT / kBW;
    // The divisor is at least 1 and at least as large as both ratios, so no channel is asked for
    // more than it was measured at. With red 1.25 and blue 0.8 it is 1.25, and the factors become
    // 1.0 for red, 0.8 for green and 0.64 for blue.
    const float f = std::max(std::max(red, 1.0f), blue);
    const float sum = g.Lv * (1.0f / f) + r.Lv * (red / f) + b.Lv * (blue / f);
    const double margin = static_cast<double>(sum) * 0.95;
    // Has to come before the cast, since converting a NaN or a value beyond the range of int is
    // undefined behaviour.
    if (!std::isfinite(margin) || margin <= 0.0 || margin > 1e9)
        return 0;
    return 10 * (static_cast<int>(margin) / 10);
}

// Rounds to four decimals by adding half a step and cutting, so 0.28314 gives 0.2831; fabs drops
// the sign, so the result is never negative. The return value tells whether the first four
// decimals of the rounded value differ from those of the value given. `normalised` may be null
// when only that answer is wanted.
bool NormaliseUserTarget(float value, float* normalised)
{
    const float w = std::fabs(std::trunc(-10000.0f * (value + 0.00005f))) / 10000.0f;
    if (normalised)
        *normalised = w;
    // Compared in double: a float product would round 0.1235 up to 1235 and cut 0.12345 needlessly.
    return std::trunc(10000.0 * static_cast<double>(w)) != std::trunc(10000.0 * static_cast<double>(value));
}

// A result of -1 for either value means that none could be computed, and counts as out of range.
// Otherwise 2000 to 20000 and a duv of up to 0.02 either way are accepted, limits included, and
// the two coordinates may add up to 0.9 at most: 0.5 with 0.45 is refused.
bool IsUserPresetOutOfRange(double sx, double sy)
{
    double cct = -1.0, duv = -1.0;
    ComputeCctAndDuv(sx, sy, &cct, &duv);
    return cct == -1.0 || duv == -1.0 || cct > 20000.0 || cct < 2000.0 || std::fabs(duv) > 0.02 || sy > 0.9 - sx;
}

// A type that is not listed gives 0, and DefaultTargets then puts "0" on the page, so a new model
// needs its entry here.
int DefaultTargetLuminance(int modelType)
{
    switch (modelType) {
    case 3: return 640;
    case 4: case 5: case 9: case 10: case 25: case 28: case 29: case 30: return 560;
    case 8: return 360;
    case 14: case 15: case 16: case 17: case 18: case 19: case 32: return 280;
    case 1: case 2: case 6: case 7: case 11: case 12: case 13: case 20: case 21: case 22: case 31: return 400;
    default: return 0;
    }
}

CCalibrationPageModel::CCalibrationPageModel(ICalibrationDisplayPort* port, CDisplayDeviceManager& devices)
    : m_port(port), m_devices(devices)
{
    // The manager receives the addresses of the port and the device manager, so both must outlive
    // this object. The jobs use m_port without testing it, so it must not be null once they run.
    m_manager.SetDisplay(port, &devices);
}

// Goes straight to the manager instead of through DisconnectSensor, so the sink is not called
// while the model is being destroyed.
CCalibrationPageModel::~CCalibrationPageModel()
{
    m_manager.ReleaseSensor();
}

// Returns a shared owner. The jobs keep it in `holder` until they end, so the raw pointer they
// hand to the port stays valid even if another display becomes current meanwhile.
std::shared_ptr<CDisplayDevice> CCalibrationPageModel::CurrentDevice() const
{
    return m_devices.AcquireCurrentDevice();
}

// Without a current display nothing is written. __LINE__ is taken here, so each entry carries this
// line's number and not the caller's; the text is what tells entries apart.
void CCalibrationPageModel::Log(int severity, const std::string& text) const
{
    if (const auto device = CurrentDevice())
        WriteOperationLog(*device, severity, text, kLogSource, __LINE__);
}

// Zero and negative times return at once. The test also protects the cast, which would turn -1
// into a sleep of about 49 days.
int CCalibrationPageModel::Wait(int milliseconds) const
{
    if (milliseconds > 0)
        GetClock().Sleep(static_cast<uint32_t>(milliseconds));
    return 0;
}

// ---- Meter ----

CCalibrationSensorControl* CCalibrationPageModel::ConnectForMeasuring(int sensorType)
{
    // The meter remains the property of m_manager, and the pointer must not be used after the
    // sensor is released. A newly connected or already held meter gets one waiting period before
    // the caller's first measurement.
    if (ConnectSensor(sensorType) < 0)
        return nullptr;
    CCalibrationSensorControl* meter = m_manager.GetSensor();
    if (meter)
        Wait(meter->GetMeasureWait());
    return meter;
}

// The zero calibration is reported as lost along with the connection, because it only counts for a
// meter that is held.
int CCalibrationPageModel::DisconnectSensor()
{
    m_manager.ReleaseSensor();
    if (m_sink) {
        m_sink->ConnectionChanged(false);
        m_sink->ZeroCalibrationChanged(false);
    }
    return 0;
}

// Makes a meter of this type the held one. If one is held already it is kept as it is, zero
// calibration included, and the result is 0; a caller that wants a fresh connection must release
// the sensor first. A meter of another type is let go before the new one is created, so if
// creation fails none is held. Type 0 is refused without touching the held meter.
int CCalibrationPageModel::ConnectSensor(int sensorType)
{
    if (sensorType == 0)
        return -1;
    if (const CCalibrationSensorControl* held = m_manager.GetSensor(); held && held->GetSensorType() == sensorType)
        return 0;
    DisconnectSensor();
    Log(1, "Connect Sensor " + GetSensorTypeName(sensorType));
    const int result = m_manager.CreateSensor(sensorType);
    if (result >= 0 && m_sink)
        m_sink->ConnectionChanged(true);
    return result;
}

// Only the answer 1 counts as calibrated; any other value is treated like having no meter.
bool CCalibrationPageModel::IsHeldMeterZeroCalibrated() const
{
    CCalibrationSensorControl* held = m_manager.GetSensor();
    return held && held->IsZeroCalibrated() == 1;
}

bool CCalibrationPageModel::NeedsZeroCalibrationFirst(int sensorType) const
{
    return SensorTypeNeedsZeroCalibration(sensorType) == 1 && !IsHeldMeterZeroCalibrated();
}

int CCalibrationPageModel::ZeroCalibrationJob(int sensorType)
{
    Log(1, "Zero Calibration");
    int result = ConnectSensor(sensorType);
    if (result >= 0) {
        if (CCalibrationSensorControl* held = m_manager.GetSensor(); !held) {
            result = E_UNEXPECTED;
        } else if ((result = held->ZeroCalibrate()) < 0) {
            // Releasing comes first because ConnectSensor would otherwise find the same type still
            // held and do nothing. The result of reconnecting is dropped on purpose of the return
            // value: the caller gets the code of the failed zero calibration.
            m_manager.ReleaseSensor();
            ConnectSensor(sensorType);
        }
    }
    // Sent after success and failure alike, and taken from the meter held now, which after a
    // failure is a new one or none.
    if (m_sink)
        m_sink->ZeroCalibrationChanged(IsHeldMeterZeroCalibrated());
    return result;
}

// Has to be called before TestMeasurementJob starts. The job never sets the flag itself, so a stop
// that comes before its first reading is not overwritten; without this call the job ends after a
// single reading.
void CCalibrationPageModel::BeginTestMeasurement()
{
    m_testMeasuring.store(1);
}

// Measures over and over until StopTestMeasurement clears the flag or a measurement fails. The
// flag is tested only after a reading has been handed to the sink, so a successful job delivers at
// least one reading, and a stop takes effect when the measurement in progress is done.
int CCalibrationPageModel::TestMeasurementJob(int sensorType)
{
    Log(1, "Measure");
    int result = ConnectSensor(sensorType);
    if (result < 0) {
        m_testMeasuring.store(0);
        return result;
    }
    SensorMeasurement reading{};
    for (;;) {
        CCalibrationSensorControl* held = m_manager.GetSensor();
        if (!held) {
            result = E_UNEXPECTED;
            break;
        }
        result = held->Measure(&reading);
        if (result < 0)
            break;
        if (m_sink)
            m_sink->Reading(reading);
        if (m_testMeasuring.load() == 0)
            return result;
    }
    // Only failures get here, as a stop returns from inside the loop. The meter is replaced by a
    // new connection, while `result` keeps the code of the failure.
    m_testMeasuring.store(0);
    m_manager.ReleaseSensor();
    ConnectSensor(sensorType);
    return result;
}

// Does not wait for the job to end: a reading already in progress can still reach the sink after
// this returns.
void CCalibrationPageModel::StopTestMeasurement()
{
    Log(1, "MeasureStop");
    m_testMeasuring.store(0);
}

// ---- Targets ----

CalibrationPageTargets CCalibrationPageModel::DefaultTargets(const CalibrationPageTargets& shown)
{
    // Starting from the shown values keeps everything that has no default: which boxes and rows
    // are visible, for instance, or the S gamma box on later models.
    CalibrationPageTargets targets = shown;
    targets.luminance = std::to_string(DefaultTargetLuminance(ModelType.load()));
    const bool first = IsFirstGenerationModel();
    if (first) {
        targets.gammaChecked[kGammaBox22] = true;
        targets.gammaChecked[kGammaBox24] = false;
        targets.gammaChecked[kGammaBoxS] = false;
    } else {
        targets.gammaChecked[kGammaBox20] = false;
        targets.gammaChecked[kGammaBox22] = true;
        targets.gammaChecked[kGammaBox24] = false;
        targets.gammaChecked[kGammaBox26] = false;
    }
    const std::vector<int> codes = OfferedCodes();
    // A model may offer fewer codes than there are rows, and then the remaining rows keep their
    // shown values. Of the offered ones only the second, index 1, ends up checked.
    for (size_t i = 0; i < codes.size() && i < kTargetRows; ++i) {
        double x = 0.0, y = 0.0;
        GetTargetX(codes[i], &x);
        GetTargetY(codes[i], &y);
        targets.rowChecked[i] = i == 1;
        targets.rowX[i] = FormatFourDecimals(x);
        targets.rowY[i] = FormatFourDecimals(y);
    }
    targets.user1Checked = false;
    if (IsFirstGenerationType(ModelType.load())) {
        targets.userBaseCode = k9300KFirst;
    } else {
        targets.user2Checked = false;
        targets.user1X = targets.user2X = "0.2751";
        targets.user1Y = targets.user2Y = "0.2875";
    }
    return targets;
}

// Tests a record against the limits of the current model; the ModelType stored in the record is
// not compared. Limits themselves are accepted. Codes the model does not offer are passed over
// rather than refused, which fits ApplyRecord, where they have no effect.
bool CCalibrationPageModel::IsTargetInRange(const CalibrationTarget& record)
{
    double minimum = 0.0, maximum = 0.0;
    GetLuminanceRange(&minimum, &maximum);
    if (record.Luminance < minimum || record.Luminance > maximum)
        return false;
    const std::vector<int> codes = OfferedCodes();
    for (const ColorTemperatureTarget& entry : record.ColorTemperatures) {
        if (std::find(codes.begin(), codes.end(), entry.Code) == codes.end())
            continue;
        double xFrom = 0.0, xTo = 0.0, yFrom = 0.0, yTo = 0.0;
        GetAcceptedXRange(&entry.Code, &xFrom, &xTo);
        GetAcceptedYRange(&entry.Code, &yFrom, &yTo);
        // Written so that a NaN fails as well.
        if (!(entry.Sx >= xFrom && entry.Sx <= xTo && entry.Sy >= yFrom && entry.Sy <= yTo))
            return false;
    }
    if (!IsFirstGenerationType(ModelType.load())) {
        for (const UserColorTemperatureTarget& user : record.UserColorTemperatures) {
            // Only entries with code 0 carry coordinates of their own, the same condition under
            // which ApplyRecord uses them. The negated form refuses NaN here too.
            if (user.Code == 0 && !(user.Sx >= 0.2 && user.Sx <= 0.6 && user.Sy >= 0.2 && user.Sy <= 0.5))
                return false;
        }
    }
    return true;
}

// Copies a record to the page values without checking ranges; that is the task of IsTargetInRange.
// The gamma boxes are cleared first, so the record alone decides them, whereas rows and user
// entries the record does not contain keep what `targets` held.
void CCalibrationPageModel::ApplyRecord(const CalibrationTarget& record, CalibrationPageTargets& targets)
{
    targets.luminance = std::to_string(record.Luminance);
    targets.gammaChecked.fill(false);
    for (const int code : record.Gammas) {
        if (const int box = GammaBoxOfCode(code); box >= 0)
            targets.gammaChecked[static_cast<size_t>(box)] = true;
    }
    const std::vector<int> codes = OfferedCodes();
    for (const ColorTemperatureTarget& entry : record.ColorTemperatures) {
        const auto found = std::find(codes.begin(), codes.end(), entry.Code);
        // For an unknown code this index is one past the end of the list; the test that follows
        // skips the entry before the index is used.
        const size_t i = static_cast<size_t>(found - codes.begin());
        if (found == codes.end() || i >= kTargetRows)
            continue;
        targets.rowChecked[i] = entry.Checked != 0;
        targets.rowX[i] = FormatFourDecimals(entry.Sx);
        targets.rowY[i] = FormatFourDecimals(entry.Sy);
    }
    const bool first = IsFirstGenerationModel();
    for (size_t k = 0; k < record.UserColorTemperatures.size(); ++k) {
        const UserColorTemperatureTarget& user = record.UserColorTemperatures[k];
        // Entry 0 fills the first user row and any later entry the second, so with three entries
        // the last would win.
        const bool isFirstRow = k == 0;
        (isFirstRow ? targets.user1Checked : targets.user2Checked) = user.Checked != 0;
        if (first) {
            // Here the user row has no coordinates. Its code names the colour temperature it is
            // based on, and a negative code leaves the present choice alone.
            if (isFirstRow && user.Code >= 0)
                targets.userBaseCode = user.Code;
        } else if (user.Code == 0) {
            (isFirstRow ? targets.user1X : targets.user2X) = FormatFourDecimals(user.Sx);
            (isFirstRow ? targets.user1Y : targets.user2Y) = FormatFourDecimals(user.Sy);
        }
    }
}

// The counterpart of ApplyRecord. A hidden gamma box is left out even if checked, and the second
// user row is stored only when visible, but the offered colour temperature rows are stored whether
// checked or not, with their state. Text that is not a number becomes 0 without any report.
CalibrationTarget CCalibrationPageModel::BuildRecord(const CalibrationPageTargets& targets)
{
    CalibrationTarget record;
    record.ModelType = ModelType.load();
    record.Luminance = std::atoi(targets.luminance.c_str());
    for (size_t box = 0; box < kGammaBoxCount; ++box) {
        if (targets.gammaVisible[box] && targets.gammaChecked[box])
            record.Gammas.push_back(kGammaBoxCodes[box]);
    }
    const std::vector<int> codes = OfferedCodes();
    for (size_t i = 0; i < codes.size() && i < kTargetRows; ++i) {
        ColorTemperatureTarget entry;
        entry.Checked = targets.rowChecked[i] ? 1 : 0;
        entry.Code = codes[i];
        entry.Sx = ParseReal(targets.rowX[i]);
        entry.Sy = ParseReal(targets.rowY[i]);
        record.ColorTemperatures.push_back(entry);
    }
    UserColorTemperatureTarget user1;
    user1.Checked = targets.user1Checked ? 1 : 0;
    if (IsFirstGenerationModel()) {
        user1.Code = targets.userBaseCode;
    } else {
        user1.Sx = ParseReal(targets.user1X);
        user1.Sy = ParseReal(targets.user1Y);
    }
    record.UserColorTemperatures.push_back(user1);
    if (targets.user2Visible) {
        UserColorTemperatureTarget user2;
        user2.Checked = targets.user2Checked ? 1 : 0;
        user2.Sx = ParseReal(targets.user2X);
        user2.Sy = ParseReal(targets.user2Y);
        record.UserColorTemperatures.push_back(user2);
    }
    return record;
}

// Any failure to open becomes E_DSC_READ_EXCEPTION, while a failure to read keeps its own code.
// Results of 0 and above are all turned into 0.
int CCalibrationPageModel::LoadTargetFile(const std::string& path, CalibrationTarget& record)
{
    CCalibrationTargetDeserializer reader;
    if (reader.Open(path, true) < 0)
        return E_DSC_READ_EXCEPTION;
    const int result = reader.Read(&record);
    reader.Close();
    return result < 0 ? result : 0;
}

int CCalibrationPageModel::SaveTargetFile(const std::string& path, const CalibrationTarget& record)
{
    const HRESULT result = CCalibrationTargetSerializer::Save(path, record);
    return result < 0 ? result : 0;
}

// ---- Calibration run ----

int CCalibrationPageModel::SendGammaTables(int gammaCode, const CalibrationPageTargets& targets, double* progress)
{
    // Handles one gamma curve, channel by channel. A curve whose box is hidden or unchecked is not
    // skipped outright: 2.2 still goes to the manager in full, 2.4 goes there with a flag saying
    // it is not selected, and the remaining curves send nothing and only add to the progress.
    const int box = GammaBoxOfCode(gammaCode);
    const bool sent = box >= 0 && targets.gammaVisible[static_cast<size_t>(box)] &&
                      targets.gammaChecked[static_cast<size_t>(box)];
    if (sent)
        m_manager.OpenGammaTableWrite(gammaCode);
    CCalculateCalibration* calc = m_manager.GetCalculator();
    const bool first = IsFirstGenerationModel();
    int result = 0;
    for (const char channel : {'r', 'g', 'b'}) {
        double share = 0.0;
        if (gammaCode == 4 || gammaCode == 257) {
            result = m_manager.SendGamma22Channel(channel, &share);
        } else if (gammaCode == 8 || gammaCode == 258) {
            result = m_manager.SendGamma24Channel(channel, &share, sent ? 0 : 1);
        } else if (!calc) {
            result = -1;
        } else if (!sent) {
            // Progress for a curve that is not sent, counted per channel: on the first generation
            // code 7 adds 6.0 three times, 18 in all, and on later models codes 256 and 259 add 6
            // each.
            switch (gammaCode) {
            case 7: share = first ? 6.0 : 0.0; break;
            case 256: case 259: share = first ? 0.0 : 2.0; break;
            case 261: share = GetModelGroup() == 4 ? 2.0 : 0.0; break;
            default: break;
            }
            result = 0;
        } else {
            using Send = int (CCalculateCalibration::*)(double*);
            // The row is `kind` and the column `c`, so the order must match the two expressions
            // below: code 259 with channel 'g' gives row 2, column 1, SendGamma26Green. Row 3 is
            // the fallback but is reached only by 261, because an unknown code has no box and is
            // never `sent`.
            static constexpr Send kSends[4][3] = {
                {&CCalculateCalibration::SendSGammaRed, &CCalculateCalibration::SendSGammaGreen,
                 &CCalculateCalibration::SendSGammaBlue},
                {&CCalculateCalibration::SendGamma20Red, &CCalculateCalibration::SendGamma20Green,
                 &CCalculateCalibration::SendGamma20Blue},
                {&CCalculateCalibration::SendGamma26Red, &CCalculateCalibration::SendGamma26Green,
                 &CCalculateCalibration::SendGamma26Blue},
                {&CCalculateCalibration::SendDicomRed, &CCalculateCalibration::SendDicomGreen,
                 &CCalculateCalibration::SendDicomBlue}};
            const int kind = gammaCode == 7 ? 0 : gammaCode == 256 ? 1 : gammaCode == 259 ? 2 : 3;
            const int c = channel == 'r' ? 0 : channel == 'g' ? 1 : 2;
            result = (calc->*kSends[kind][c])(&share);
        }
        // Leaves the loop instead of returning, so that the table write opened above is still
        // closed after a failed channel.
        if (result < 0)
            break;
        *progress += share;
        if (m_sink)
            m_sink->ProgressPosition(static_cast<int>(*progress));
    }
    // Closes only if the calculator reports this very code as the open one. A null calculator, or
    // one of another kind, makes the cast give null and nothing is closed.
    if (sent && !first) {
        if (auto* pellar = dynamic_cast<CCalculateCalibrationPellar*>(calc); pellar && pellar->GetOpenGammaCode() == gammaCode)
            pellar->CloseGammaTableWrite(gammaCode);
    }
    return result;
}

void CCalibrationPageModel::RestoreAfterFailedAttach(CDisplayDevice* device, int pictureMode,
                                                     std::optional<int> firstGenerationDimming)
{
    // The calculator undoes its own preparation only in part; what the run read is put back.
    m_notPutBack = m_manager.AttachNotPutBack();
    // Kept in an optional because it can only be built with a device. It stays in place for all
    // commands below and ends with the function.
    std::optional<CDisplayProperty::PutBack> putBack;
    if (device)
        putBack.emplace(*device);
    // Records a command that failed and lets the function carry on, so one setting that refuses
    // does not keep the others from being restored.
    const auto named = [this](int result, const std::string& name) {
        if (result < 0)
            m_notPutBack.push_back(name);
    };
    if (IsFirstGenerationModel()) {
        named(EndCalibrationKeepingLocalDimming(*m_port, device, firstGenerationDimming),
              "WhiteBalanceCalibration=OFF");
        return;
    }
    named(m_port->SetTestPattern(device, 0, 1, 1.0f), "TestPattern=OFF");
    if (pictureMode >= 0)
        named(m_port->SetPictureMode(device, pictureMode), "PictureMode=" + GetPictureModeName(pictureMode));
    if (ModelHasLocalDimming()) {
        // If the former state is unknown, local dimming is switched on, and the name noted on
        // failure matches the value that was sent.
        const std::optional<int> dimming = device ? device->GetLocalDimmingState() : std::nullopt;
        named(m_port->SetLocalDimming(device, dimming.value_or(1)),
              dimming.value_or(1) != 0 ? "LocalDimming=ON" : "LocalDimming=OFF");
    }
}

// Connects the meter, reads the user's settings, creates the calculator, runs `steps`, then
// finishes and restores. Until the calculator is requested a failure may simply return, as no
// setting has been changed here. Once it exists, each way out must pass Finish and
// DeleteCalculator. Only 0 is success: a positive result from the steps also counts as a failed
// run.
int CCalibrationPageModel::RunCalibration(int sensorType, const CalibrationPageTargets& targets,
                                          IColorPanelWindows* windows)
{
    if (m_sink) {
        m_sink->ProgressReset(100);
        m_sink->ProgressText("Calibration.Initializing");
    }
    const std::vector<int> codes = OfferedCodes();
    m_notPutBack.clear();
    int result = ConnectSensor(sensorType);
    if (result < 0)
        return result;
    Log(1, "Start Calibration");
    const auto holder = CurrentDevice();
    CDisplayDevice* device = holder.get();
    const bool first = IsFirstGenerationModel();
    int pictureMode = -1;
    if (!first && (result = m_port->GetPictureMode(device, &pictureMode)) < 0)
        return result;
    // Read so that a run that fails can put it back: finishing would otherwise leave a default
    // backlight.
    int backlight = -1;
    // Unlike the picture mode, a backlight that cannot be read does not stop the run; -1 marks
    // that there is none to put back.
    if (!first && m_port->GetBackLight(device, &backlight) < 0)
        backlight = -1;
    // The first generation's local dimming as the user had it, before the run's calibration
    // switch is stored over it.
    const std::optional<int> firstDimming = first && device ? device->GetLocalDimmingState() : std::nullopt;
    if ((result = m_manager.CreateCalculator(first ? windows : nullptr)) < 0) {
        RestoreAfterFailedAttach(device, pictureMode, firstDimming);
        return result;
    }
    CCalculateCalibration* calc = m_manager.GetCalculator();
    std::optional<int> userTemperature;
    bool userModeAdjusted = false;
    double progress = 0.0;
    auto setBar = [this](double value) {
        if (m_sink)
            m_sink->ProgressPosition(static_cast<int>(value));
    };
    auto text = [this](const char* key) {
        if (m_sink)
            m_sink->ProgressText(key);
    };
    // Keeps every step that can fail in one place, so a plain return leads to the restore part
    // below. `userTemperature` and `userModeAdjusted` tell that part how far the steps got.
    auto steps = [&]() -> int {
        int mask = 0;
        double pairs[kTargetRows][2] = {};
        // The table runs opposite to the page: row n goes to entry 6 - n and to mask bit 6 - n.
        // Row 0 sets bit 6, value 64, and row 1 sets 32, so both together give 96. The fixed 6
        // fits only a kTargetRows of 7; with any other count the index would leave `pairs`.
        for (int n = kTargetRows - 1; n >= 0; --n) {
            if (targets.rowChecked[static_cast<size_t>(n)])
                mask |= 1 << (6 - n);
            pairs[6 - n][0] = ParseReal(targets.rowX[static_cast<size_t>(n)]);
            pairs[6 - n][1] = ParseReal(targets.rowY[static_cast<size_t>(n)]);
        }
        calc->SetTargetTable(pairs);
        if (!first) {
            const double users[2][2] = {{ParseReal(targets.user1X), ParseReal(targets.user1Y)},
                                        {ParseReal(targets.user2X), ParseReal(targets.user2Y)}};
            calc->SetUserTargets(users);
        }
        // A blank field is refused here, before the luminance is touched, because atoi would turn
        // it into a target of 0.
        if (IsTrimmedEmpty(targets.luminance))
            return E_UNEXPECTED;
        const double luminance = std::atoi(targets.luminance.c_str());
        double share = 0.0;
        // Comes before the ramps so that they are measured at the target luminance. The same
        // adjustment is made once more as the last step, after the gamma and white balance tables
        // have been written.
        int r = calc->AdjustLuminance(luminance, &share, 0);
        if (r < 0)
            return r;
        progress = share;
        setBar(progress);
        text("Calibration.MeasuringEmissionLevel");
        for (auto ramp : {&CCalculateCalibration::MeasureGreyRamp, &CCalculateCalibration::MeasureRedRamp,
                          &CCalculateCalibration::MeasureGreenRamp, &CCalculateCalibration::MeasureBlueRamp}) {
            // Each ramp reports its own portion of the bar, so it is reset first and added only
            // after success.
            share = 0.0;
            if ((r = (calc->*ramp)(&share)) < 0)
                return r;
            progress += share;
            setBar(progress);
        }
        // These steps return only a result code and leave what they compute inside `calc`, so they
        // must stay in this order, after the ramps and before the tables are sent.
        for (auto step : {&CCalculateCalibration::ComputeLevelDifferences, &CCalculateCalibration::SolveChannelTargets,
                          &CCalculateCalibration::BuildGammaTables, &CCalculateCalibration::ComputeWhiteBalanceTables}) {
            if ((r = (calc->*step)()) < 0)
                return r;
        }
        // On the first generation a solid white window on screen takes the place of the display's
        // own test pattern. Without windows the pattern is used there as well.
        if (windows && first) {
            windows->SetColorMode(kColorModeSolid, 0xFFFFFF);
        } else if ((r = m_port->SetTestPattern(device, 1, 2, 1.0f)) < 0) {
            return r;
        }
        text("Calibration.UpdatingGammaTable");
        if (!first)
            m_port->SetColorTemperature(device, 262);
        const int model = ModelType.load();
        const bool orvel = model >= 1 && model <= 3;
        // Each curve is passed on, checked or not; SendGammaTables decides what is really sent and
        // keeps the bar moving. Types 1 to 3 use codes 4 and 8 where the others use 257 and 258.
        for (const int code : {256, orvel ? 4 : 257, orvel ? 8 : 258, 259, 7, 261}) {
            if ((r = SendGammaTables(code, targets, &progress)) < 0)
                return r;
        }
        text("Calibration.UpdatingWhiteBalance");
        share = 0.0;
        if ((r = calc->WriteWhiteBalance(mask, &share)) < 0)
            return r;
        setBar(progress + share);
        // A checked user row is written only if it is also visible. The first generation writes
        // the white balance of the chosen base code, later models write a preset of their own for
        // each user row.
        if (targets.user1Visible && targets.user1Checked) {
            r = first ? calc->WriteUserWhiteBalance(targets.userBaseCode, 0) : calc->WriteUserPreset(264);
            if (r < 0)
                return r;
        }
        if (targets.user2Visible && targets.user2Checked && (r = calc->WriteUserPreset(265)) < 0)
            return r;
        text("Calibration.AdjustingLuminance");
        if (first) {
            const WhiteBalanceValues neutral{0, 128, 128, 128};
            m_port->SendColorTempRgb(device, k9300KFirst, neutral, neutral);
        } else {
            auto* pellar = dynamic_cast<CCalculateCalibrationPellar*>(calc);
            if (pellar && (r = pellar->RestoreAdjustmentPictureDefaults(true)) < 0)
                return r;
            if ((r = m_port->SetPictureMode(device, pictureMode)) < 0)
                return r;
            // The user's picture mode is adjusted from here on: its colour temperature, asked
            // before it is changed, goes back if the run fails.
            int shown = 0;
            // A colour temperature that cannot be read does not end the run. It leaves
            // userTemperature empty, and if the run fails later the setting is listed as not put
            // back.
            if (m_port->GetColorTemperature(device, &shown) == 0)
                userTemperature = shown;
            // Set before the command is sent, so the old value is restored even if that command
            // itself fails.
            userModeAdjusted = true;
            if ((r = m_port->SetColorTemperature(device, k9300KSecond)) < 0)
                return r;
        }
        share = 0.0;
        return calc->AdjustLuminance(luminance, &share, 5);
    };
    result = steps();
    // The run's last step set the luminance at 9300K in the user's picture mode; that backlight is
    // what the run is for.
    const int reached = result == 0 ? calc->ReachedLuminanceControl() : -1;
    const bool failed = result != 0;
    // A run that failed gives back what it set up, as the display showed it before; what does not
    // go back is named.
    if (failed)
        calc->NoteRunFailed();
    // The order counts: the calculator must know of the failure before it finishes, its list of
    // what did not go back is fetched after finishing, and it is deleted only after that.
    calc->Finish();
    if (failed)
        m_notPutBack = calc->NotPutBack();
    m_manager.DeleteCalculator();
    std::optional<CDisplayProperty::PutBack> putBack;
    if (failed && device)
        putBack.emplace(*device);
    // A failed command is noted only after a failed run; after a good one it does not appear in
    // the list.
    const auto named = [this, failed](int sent, const std::string& name) {
        if (failed && sent < 0)
            m_notPutBack.push_back(name);
    };
    // Finishing leaves the display in the picture mode the tables were made for, and puts the
    // picture mode's default backlight and colour temperature back. The user's own mode comes
    // back; a run that succeeded keeps the white and the backlight its last adjustment reached,
    // any other run gets the colour temperature and backlight read before it changed them.
    if (!first && pictureMode >= 0)
        named(m_port->SetPictureMode(device, pictureMode), "PictureMode=" + GetPictureModeName(pictureMode));
    if (!first && reached >= 0) {
        m_port->SetColorTemperature(device, k9300KSecond);
        m_port->SetBackLight(device, reached);
    } else if (!first) {
        // Passing -1 when the old value was never read makes `named` list the setting, then
        // without a value.
        if (userModeAdjusted)
            named(userTemperature ? m_port->SetColorTemperature(device, *userTemperature) : -1,
                  userTemperature ? "ColorTemperature=" + GetColorTemperatureName(*userTemperature)
                                  : std::string("ColorTemperature"));
        if (backlight >= 0)
            named(m_port->SetBackLight(device, backlight), "BackLight=" + std::to_string(backlight));
    }
    // Leaves the full bar on show for a second before the method returns.
    if (result == 0) {
        setBar(100);
        GetClock().Sleep(1000);
    }
    return result;
}

// ---- Maximum luminance estimate ----

int CCalibrationPageModel::EstimateMaxLuminanceJob(int sensorType, int* estimate)
{
    // Gives only 0 or -1; the reason for a failure is not passed on. Without a device it stops
    // before changing anything, and from the first change onwards the restore part below is always
    // reached.
    Log(1, "Measure And Estimate");
    const auto holder = CurrentDevice();
    CDisplayDevice* device = holder.get();
    if (!device)
        return -1;
    const bool dimming = ModelHasLocalDimming();
    // Asked before it is switched off below, so that the user's setting comes back.
    const std::optional<int> formerDimming = dimming ? FormerLocalDimming(*m_port, device) : std::nullopt;
    const bool pictureFamily4 = GetPictureModeFamily() == 4;
    int formerTemperature = -1;
    int formerBacklight = 0;
    int formerPicture = -1;
    bool temperatureRead = false;
    bool backlightRead = false;
    bool pictureRead = false;
    bool success = false;
    const MeasuredInput input(*m_port, device);

    // Returns at the first failure. The three `...Read` flags tell the restore part which former
    // values were really read and may be written back.
    auto measure = [&]() -> bool {
        if (dimming && m_port->SetLocalDimming(device, 0) < 0)
            return false;
        if (pictureFamily4) {
            if (m_port->GetPictureMode(device, &formerPicture) < 0)
                return false;
            pictureRead = true;
            // DICOM mode is left for the measurement, and this happens before colour temperature
            // and backlight are read, so those two values belong to the mode used for measuring.
            if (formerPicture == kDicomPictureMode && m_port->SetPictureMode(device, kStandardPictureMode) < 0)
                return false;
        }
        if (m_port->GetColorTemperature(device, &formerTemperature) < 0)
            return false;
        temperatureRead = true;
        backlightRead = m_port->GetBackLight(device, &formerBacklight) >= 0;
        if (m_port->SetTestPattern(device, 1, 2, 1.0f) < 0)
            return false;
        if (input.Select() < 0)
            return false;
        // The results of these two commands are not checked, so a display that refuses them is
        // measured with the settings it has.
        m_port->SetBackLight(device, 100);
        m_port->SetColorTemperature(device, kNativeColorTemperature);
        CCalibrationSensorControl* meter = ConnectForMeasuring(sensorType);
        if (!meter)
            return false;
        m_port->ClearOnScreenDisplay(device);
        std::array<SensorMeasurement, 4> readings{};
        // Patterns 2 to 5 fill readings 0 to 3, which EstimateMaxLuminance takes as white, red,
        // green and blue, so the order must not change. The wait after each switch lets the new
        // picture settle before the meter reads it.
        for (int i = 0; i < 4; ++i) {
            if (m_port->SetTestPattern(device, 1, 2 + i, 1.0f) < 0)
                return false;
            if (input.Select() < 0)
                return false;
            Wait(meter->GetMeasureWait());
            SensorMeasurement reading{};
            if (meter->Measure(&reading) < 0)
                return false;
            readings[static_cast<size_t>(i)] = reading;
        }
        const int e = EstimateMaxLuminance(readings);
        if (estimate)
            *estimate = e;
        if (m_sink)
            m_sink->EstimateShown(e);
        // An estimate of 0, from readings that cannot be used, is still shown and the job still
        // succeeds, but it is not stored. As estimates are whole tens, stored values run from 10
        // to 1000.
        if (e >= 1 && e <= 1000) {
            if (auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device))
                pellar->SetEstimatedMaxLuminance(e);
        }
        return true;
    };
    success = measure();

    // Results are ignored from here on, so each setting gets its attempt even if an earlier one
    // fails.
    m_port->SetTestPattern(device, 0, 1, 1.0f);
    input.Select();
    // Colour temperature and backlight were read after a possible switch out of DICOM mode, so
    // they go back while that mode is still set; the former picture mode follows.
    if (temperatureRead)
        m_port->SetColorTemperature(device, formerTemperature);
    if (backlightRead)
        m_port->SetBackLight(device, formerBacklight);
    if (pictureFamily4 && pictureRead)
        m_port->SetPictureMode(device, formerPicture);
    if (dimming)
        m_port->SetLocalDimming(device, formerDimming.value_or(1));
    m_port->ClearOnScreenDisplay(device);
    return success ? 0 : -1;
}

// ---- Target measurement ----

int CCalibrationPageModel::MeasureTargetJob(int sensorType, CalibrationPageTargets& targets)
{
    // Takes what the display shows now as the new targets, by measuring each offered colour
    // temperature and, on later models, the two user presets. `targets` is changed only after the
    // whole measurement has succeeded, so a failure leaves the page's values as they were.
    Log(1, "Set Target by use of Color Sensor");
    const auto holder = CurrentDevice();
    CDisplayDevice* device = holder.get();
    const int model = ModelType.load();
    const bool orvel = model >= 1 && model <= 3;
    const bool dimming = !orvel && ModelHasLocalDimming();
    // Asked before it is switched off below, so that the user's setting comes back.
    const std::optional<int> formerDimming = dimming ? FormerLocalDimming(*m_port, device) : std::nullopt;
    // The first generation's local dimming is its calibration switch, which the measurement turns
    // on: the state recorded before is put back.
    const std::optional<int> orvelDimming = orvel && device ? device->GetLocalDimmingState() : std::nullopt;
    // The first generation's measurement selects no input: it is not asked.
    const std::unique_ptr<const MeasuredInput> input =
        orvel ? nullptr : std::make_unique<const MeasuredInput>(*m_port, device);
    int formerTemperature = -1;
    int formerGamma = -1;
    int formerBlack = 0;
    bool temperatureRead = false;
    bool calibrationStarted = false;
    bool luminanceFlag = false;
    bool colourFlag = false;
    bool dicomFlag = false;
    std::vector<SensorMeasurement> readings;
    std::vector<SensorMeasurement> userReadings;
    SensorMeasurement reading9300{};

    auto measure = [&]() -> bool {
        if (orvel) {
            if (m_port->StartCalibration(device) < 0)
                return false;
            // Set at once, so the calibration is ended below even if the very next read fails.
            calibrationStarted = true;
            if (m_port->GetVideoParameters2(device, &formerTemperature, &formerGamma, &formerBlack) < 0)
                return false;
            temperatureRead = true;
        } else {
            if (dimming && m_port->SetLocalDimming(device, 0) < 0)
                return false;
            if (m_port->GetColorTemperature(device, &formerTemperature) < 0)
                return false;
            temperatureRead = true;
            if (m_port->SetTestPattern(device, 1, 2, 1.0f) < 0)
                return false;
            // `input` is null for types 1 to 3, so it may be used only in the branches for the
            // other models.
            if (input->Select() < 0)
                return false;
            if (GetPictureModeFamily() == 4) {
                int picture = -1;
                if (m_port->GetPictureMode(device, &picture) < 0)
                    return false;
                // DICOM mode ends the measurement here, whereas the luminance estimate switches to
                // another mode and goes on. The flag picks the message for the user.
                if (picture == kDicomPictureMode) {
                    dicomFlag = true;
                    return false;
                }
            }
        }
        CCalibrationSensorControl* meter = ConnectForMeasuring(sensorType);
        if (!meter)
            return false;
        double minimum = 0.0, maximum = 0.0;
        GetLuminanceRange(&minimum, &maximum);
        for (const int code : OfferedCodes()) {
            if (orvel) {
                if (m_port->SetVideoParameters2(device, code, formerGamma, formerBlack) < 0)
                    return false;
            } else {
                if (m_port->SetColorTemperature(device, code) < 0)
                    return false;
                m_port->ClearOnScreenDisplay(device);
            }
            Wait(meter->GetMeasureWait());
            SensorMeasurement reading{};
            meter->Measure(&reading);
            // The 9300K reading supplies the luminance target, so it alone is held against the
            // luminance range. The code is 6 on some models and 261 on others.
            if (code == k9300KFirst || code == k9300KSecond) {
                reading9300 = reading;
                if (ModelHasLuminanceLimit() && (reading.Lv < minimum || reading.Lv > maximum)) {
                    luminanceFlag = true;
                    return false;
                }
            }
            double xFrom = 0.0, xTo = 0.0, yFrom = 0.0, yTo = 0.0;
            GetAcceptedXRange(&code, &xFrom, &xTo);
            GetAcceptedYRange(&code, &yFrom, &yTo);
            if (reading.x < xFrom || reading.x > xTo || reading.y < yFrom || reading.y > yTo) {
                colourFlag = true;
                return false;
            }
            // From one offered code to the next at least one coordinate must rise. After 0.283,
            // 0.297 a reading of 0.280, 0.290 is refused, while 0.285, 0.295 passes because x went
            // up.
            if (!readings.empty() && reading.x <= readings.back().x && reading.y <= readings.back().y) {
                colourFlag = true;
                return false;
            }
            readings.push_back(reading);
        }
        if (!IsFirstGenerationModel()) {
            // The two user presets have no accepted range of their own by code; the fixed limits
            // are the ones IsTargetInRange applies to user entries.
            for (int i = 0; i < 2; ++i) {
                if (m_port->SetColorTemperature(device, kColorTemperatureUser1 + i) < 0)
                    return false;
                m_port->ClearOnScreenDisplay(device);
                Wait(meter->GetMeasureWait());
                SensorMeasurement reading{};
                meter->Measure(&reading);
                if (reading.x < 0.2f || reading.x > 0.6f || reading.y < 0.2f || reading.y > 0.5f) {
                    colourFlag = true;
                    return false;
                }
                userReadings.push_back(reading);
            }
        }
        return true;
    };
    const bool success = measure();
    if (success) {
        // Cut to a whole number and held between 0 and 10000, so 412.7 becomes "412".
        targets.luminance = std::to_string(std::clamp(static_cast<int>(reading9300.Lv), 0, 10000));
        // Readings were added in the order of the offered codes, so reading i belongs to row i.
        for (size_t i = 0; i < readings.size() && i < kTargetRows; ++i) {
            targets.rowX[i] = FormatFourDecimals(readings[i].x);
            targets.rowY[i] = FormatFourDecimals(readings[i].y);
        }
        // Empty on the first generation, whose user row is based on a code and not on coordinates.
        if (userReadings.size() == 2) {
            targets.user1X = FormatFourDecimals(userReadings[0].x);
            targets.user1Y = FormatFourDecimals(userReadings[0].y);
            targets.user2X = FormatFourDecimals(userReadings[1].x);
            targets.user2Y = FormatFourDecimals(userReadings[1].y);
        }
    }

    // Only what was read is written back; local dimming returns to its state before when known.
    if (orvel) {
        // Ends only a calibration that did start, and does so before the former video parameters
        // are written.
        if (calibrationStarted)
            EndCalibrationKeepingLocalDimming(*m_port, device, orvelDimming);
        if (temperatureRead)
            m_port->SetVideoParameters2(device, formerTemperature, formerGamma, formerBlack);
    } else {
        m_port->SetTestPattern(device, 0, 1, 1.0f);
        input->Select();
        if (dimming)
            m_port->SetLocalDimming(device, formerDimming.value_or(1));
        if (temperatureRead)
            m_port->SetColorTemperature(device, formerTemperature);
    }
    // Cleared first, so a failure without a flag, such as a meter that does not connect, leaves no
    // key from an earlier measurement. At most one flag is set, because `measure` returns right
    // after setting one.
    m_measureErrorKey.clear();
    if (luminanceFlag)
        m_measureErrorKey = "Error.FailMeasureOutofRangeLuminance";
    else if (colourFlag)
        m_measureErrorKey = "Error.FailMeasureOutofRangeColorTemp";
    else if (dicomFlag)
        m_measureErrorKey = "Error.FailMeasureTargetDicom";
    return success ? 0 : -1;
}
