#pragma once
// What the calibration page does, without its widgets: the meter connection, zero calibration
// and test measurement, the targets (defaults, file, ranges), the calibration run, the maximum
// luminance estimate and the target measurement. The page copies its controls into
// CalibrationPageTargets before a job starts; jobs hand their results back as values and through
// ICalibrationPageSink, never through a widget. Jobs run on a dialog's worker thread while the
// user-interface thread runs only that dialog's loop.

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/calibrationmanager.h"
#include "model/calibrationtarget.h"
#include "model/sensormeasurement.h"

class CDisplayDevice;
class CDisplayDeviceManager;
class ICalibrationDisplayPort;
class IColorPanelWindows;

// The gamma boxes of the page, in the order the file lists them.
enum CalibrationGammaBox { kGammaBox20, kGammaBox22, kGammaBox24, kGammaBox26, kGammaBoxS, kGammaBoxDicom };
inline constexpr int kGammaBoxCount = 6;
inline constexpr std::array<int, kGammaBoxCount> kGammaBoxCodes{256, 4, 8, 259, 7, 261};
inline constexpr int kTargetRows = 7;

// The target controls of the page as texts and flags.
struct CalibrationPageTargets {
    std::string luminance;  // edit 1072
    std::array<bool, kGammaBoxCount> gammaVisible{};
    std::array<bool, kGammaBoxCount> gammaChecked{};
    std::array<bool, kTargetRows> rowChecked{};
    std::array<std::string, kTargetRows> rowX;
    std::array<std::string, kTargetRows> rowY;
    bool user1Visible = true;
    bool user1Checked = false;
    int userBaseCode = -1;  // first generation: item data of combo 1282, -1 none
    std::string user1X;
    std::string user1Y;
    bool user2Visible = false;
    bool user2Checked = false;
    std::string user2X;
    std::string user2Y;
};

// Where jobs report what the page shows. Called from the job's thread.
class ICalibrationPageSink {
public:
    virtual ~ICalibrationPageSink() = default;
    virtual void ConnectionChanged(bool connected) = 0;
    virtual void ZeroCalibrationChanged(bool performed) = 0;
    // One test-measurement reading (the page shows it later, on its own thread).
    virtual void Reading(const SensorMeasurement& reading) = 0;
    virtual void EstimateShown(int estimate) = 0;
    // The run's progress: a text by key, the bar's position, the bar reset to 0..maximum.
    virtual void ProgressText(const char* key) = 0;
    virtual void ProgressPosition(int position) = 0;
    virtual void ProgressReset(int maximum) = 0;
};

// The five texts a reading shows in 1036 (Lv), 1033 (T), 1035 (duv), 1034 (x), 1037 (y).
std::array<std::string, 5> FormatReading(const SensorMeasurement& reading);
// The estimate from white, red, green and blue readings (Lv, x, y): the luminance the primaries
// give mixed to 9300K without a channel above full drive, less 5 %, down to 10 cd/m2; 0 when it
// cannot be computed.
int EstimateMaxLuminance(const std::array<SensorMeasurement, 4>& readings);
// The user x/y edit's value to four decimals, positive; true when the text must change to it.
bool NormaliseUserTarget(float value, float* normalised);
// Whether a user preset's chromaticity lies outside what the run accepts.
bool IsUserPresetOutOfRange(double sx, double sy);
// The default target luminance of a model type.
int DefaultTargetLuminance(int modelType);
// "%.4f" of a number, locale-independent.
std::string FormatFourDecimals(double value);
// A text read as a decimal real (0 when it is none).
double ParseReal(const std::string& text);
// The message of a calibration run that failed with result: the failure's text, then on a line
// of its own the settings it could not put back, when there are any.
std::string CalibrationFailureMessage(int result, const std::vector<std::string>& notPutBack);

class CCalibrationPageModel {
public:
    CCalibrationPageModel(ICalibrationDisplayPort* port, CDisplayDeviceManager& devices);
    ~CCalibrationPageModel();
    CCalibrationPageModel(const CCalibrationPageModel&) = delete;
    CCalibrationPageModel& operator=(const CCalibrationPageModel&) = delete;

    CCalibrationManager& Manager() { return m_manager; }
    void SetSink(ICalibrationPageSink* sink) { m_sink = sink; }

    // One operation-log line for the current display (none without one).
    void Log(int severity, const std::string& text) const;

    // Meter.
    int ConnectSensor(int sensorType);
    int DisconnectSensor();
    bool IsHeldMeterZeroCalibrated() const;
    // Whether a command must run the zero calibration first.
    bool NeedsZeroCalibrationFirst(int sensorType) const;
    int ZeroCalibrationJob(int sensorType);
    // The test measurement runs from BeginTestMeasurement until StopTestMeasurement; Begin comes
    // before the job's thread starts, so a stop pressed at once is never undone by the job.
    void BeginTestMeasurement();
    int TestMeasurementJob(int sensorType);
    void StopTestMeasurement();
    bool IsTestMeasuring() const { return m_testMeasuring.load() != 0; }

    // Targets.
    static CalibrationPageTargets DefaultTargets(const CalibrationPageTargets& shown);
    static bool IsTargetInRange(const CalibrationTarget& record);
    static void ApplyRecord(const CalibrationTarget& record, CalibrationPageTargets& targets);
    static CalibrationTarget BuildRecord(const CalibrationPageTargets& targets);
    // Reads a .dsc: 0 with the record, else a negative result (E_DSC_READ_EXCEPTION when the
    // file cannot be opened or a line cannot be read).
    static int LoadTargetFile(const std::string& path, CalibrationTarget& record);
    // Writes a .dsc whole or not at all: 0 or a negative result.
    static int SaveTargetFile(const std::string& path, const CalibrationTarget& record);

    // The calibration run on the current display with the targets; windows are the first
    // generation's colour windows (null on the second).
    int RunCalibration(int sensorType, const CalibrationPageTargets& targets, IColorPanelWindows* windows);
    // What the last run that failed could not put back as the display showed it ("Name=value");
    // empty after a run that finished or put everything back.
    const std::vector<std::string>& NotPutBack() const { return m_notPutBack; }
    int SendGammaTables(int gammaCode, const CalibrationPageTargets& targets, double* progress);
    // The estimate on the current display; the estimate shown is handed back in *estimate.
    int EstimateMaxLuminanceJob(int sensorType, int* estimate);
    // The target measurement; on success the measured texts are written into targets.
    int MeasureTargetJob(int sensorType, CalibrationPageTargets& targets);
    const std::string& MeasureErrorKey() const { return m_measureErrorKey; }

private:
    std::shared_ptr<CDisplayDevice> CurrentDevice() const;
    int Wait(int milliseconds) const;
    // Connects the meter and waits its measure wait; null when no meter is held.
    CCalibrationSensorControl* ConnectForMeasuring(int sensorType);
    void RestoreAfterFailedAttach(CDisplayDevice* device, int pictureMode, std::optional<int> firstGenerationDimming);

    CCalibrationManager m_manager;
    ICalibrationDisplayPort* m_port;
    CDisplayDeviceManager& m_devices;
    ICalibrationPageSink* m_sink = nullptr;
    std::atomic<int> m_testMeasuring{0};
    std::string m_measureErrorKey;
    std::vector<std::string> m_notPutBack;
};
