#pragma once
// The calibration page (template 318) of the sub-control panel: the colour meter (choose,
// connect, zero calibration, continuous test measurement), the maximum-luminance estimate, the
// calibration targets (defaults, load, save, measure on the display) and the calibration run.
// The jobs run in the page model on a wait or progress dialog's worker; the page copies its
// controls into the model's targets before a job and shows what comes back.

#include "view/calibration/calibrationpagemodel.h"
#include "view/connection/connectdialogmessagebox.h"
#include "view/settings/subpanelbase.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CColorPanelWindowHelper;
class CEditEx;
class CProgressDialog;
class ICalibrationDisplayPort;
class QCheckBox;
class QComboBox;

class CSubCalibrationPanel : public CSubPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 318;
    static constexpr int kMeterComboId = 1054;
    static constexpr int kConnectId = 1308;
    static constexpr int kConnectedLabelId = 1311;
    static constexpr int kZeroButtonId = 1056;
    static constexpr int kZeroGroupId = 1310;
    static constexpr int kZeroLabelId = 1312;
    static constexpr int kMeasureId = 1057;
    static constexpr int kLvId = 1036;
    static constexpr int kTId = 1033;
    static constexpr int kDuvId = 1035;
    static constexpr int kXId = 1034;
    static constexpr int kYId = 1037;
    static constexpr int kEvaluationGroupId = 1074;
    static constexpr int kEstimateButtonId = 1059;
    static constexpr int kEstimateId = 1038;
    static constexpr int kMeasureTargetId = 1068;
    static constexpr int kLoadTargetId = 1069;
    static constexpr int kDefaultTargetId = 1070;
    static constexpr int kSaveTargetId = 1078;
    static constexpr int kLuminanceId = 1072;
    static constexpr int kFirstRowId = 1274;
    static constexpr int kUser1CheckId = 1281;
    static constexpr int kUserBaseComboId = 1282;
    static constexpr int kUser2CheckId = 1289;
    static constexpr int kUser2ComboId = 1290;
    static constexpr int kFirstRowEditId = 1087;
    static constexpr int kUser1XId = 1101;
    static constexpr int kCalibrationId = 1079;
    // The gamma boxes in CalibrationGammaBox order.
    static constexpr std::array<int, kGammaBoxCount> kGammaBoxIds{1400, 1269, 1270, 1402, 1271, 1403};

    // pageCode: the sub-control panel's code of the page (2, 13 or 24). port: where the jobs
    // send their display commands; null for the command controls of the display's generation.
    CSubCalibrationPanel(int pageCode, CDialogBase* owner, ICalibrationDisplayPort* port = nullptr);
    ~CSubCalibrationPanel() override;

    int GetPageCode() const override { return m_pageCode; }
    // The panel's refresh: the run button, and on the second generation the stored estimate.
    void UpdateFromDevice() override;

    CCalibrationPageModel& Model() { return *m_model; }

    // Meter.
    int ConnectSensor();
    int DisconnectSensor();
    bool RunZeroCalibration();
    void OnMeterChanged();
    void OnConnect();
    void OnZeroCalibration();
    void OnTestMeasurement();
    int SensorType() const;
    // A test-measurement reading in the five value edits, "--" for a value that does not qualify.
    void OnMeterReading(const SensorMeasurement& reading);

    void UpdateCalibrationButton();
    void ShowEstimatedMaxLuminance();
    int GetUserBaseColorTemperature() const;
    void SelectComboItemByData(int id, int value);

    // Targets.
    void SetDefaultTargets();
    void OnDefaultTarget();
    void OnLoadTarget();
    void OnSaveTarget();
    CalibrationPageTargets ReadTargets() const;
    void ShowTargets(const CalibrationPageTargets& targets);

    // Run, estimate, target measurement.
    void OnCalibration();
    void OnGamma22Check();
    void On9300KCheck();
    void OnUserTargetEdited(int id);
    void OnEstimateMaxLuminance();
    void OnMeasureTarget();

    // Seams for tests: the message box (answers by key or ready text) and the file dialogs
    // (the chosen path, empty for Cancel).
    ConnectMessageBox messageBox;
    std::function<std::string(bool save, const std::string& folder, const std::string& proposed)> fileDialog;
    // The first generation's colour windows of a run or a target measurement, while they are open.
    CColorPanelWindowHelper* ColorWindows() const { return m_colorWindows.get(); }
    const std::string& TargetFolder() const { return m_targetFolder; }

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

private:
    class Sink;

    void BuildControls();
    void SetupGammaChecks();
    void SetupColorTemperatureChecks();
    void FillMeterCombo();
    void FillUserBaseCombo();
    void ClearReadings();
    void SetText(int id, const QString& text);
    void SetTextByKey(int id, const char* key);
    int Box(const std::string& textOrKey, unsigned style);
    void ShowError(const std::string& text);
    void LogAndShowError(const std::string& text);
    void RelayPattern(bool on);
    std::string InitialFolder() const;
    void RememberTargetFolder(const std::string& path);
    bool IsVisibleControl(int id) const;
    bool IsChecked(int id) const;
    int RunWaitJob(const std::function<int()>& job, const char* messageKey, const char* titleKey = nullptr,
                   bool cancellable = false);

    std::unique_ptr<ICalibrationDisplayPort> m_ownPort;
    std::unique_ptr<CCalibrationPageModel> m_model;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<CColorPanelWindowHelper> m_colorWindows;
    CProgressDialog* m_progress = nullptr;
    std::string m_targetFolder;
    int m_pageCode;
};

// The text of each key, joined by line feeds.
std::string JoinKeyTexts(std::initializer_list<const char*> keys);
