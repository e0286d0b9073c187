/*
 * Puts the calibration page on screen and turns its clicks into jobs of the page model. A handler
 * first reads what it needs from the controls and asks its questions, then runs the job inside a
 * modal dialog and turns the dialog's result into a message box. While a job runs, its reports
 * come back through Sink, which queues label changes, keeps the latest reading for a posted
 * message and passes progress to the open dialog. Handlers deliver the queued changes before they
 * show the outcome. BuildControls creates and connects the widgets; OnInitDialog then gives them
 * texts, limits and defaults, in an order that matters because later steps read what earlier ones
 * set.
 */
#include "view/calibration/subcalibrationpanel.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/utilities.h"
#include "model/calibrationtargets.h"
#include "model/calibrationtargetserializer.h"
#include "model/colorpanelwindows.h"
#include "model/command/calibrationdisplayportadapter.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/appmessages.h"
#include "platform/devicefailure.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/appmessage.h"
#include "view/common/editex.h"
#include "view/common/filedialog.h"
#include "view/common/progressdialog.h"
#include "view/common/waitdialog.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Hints put under the failure text of a zero calibration or a test measurement, in this order. The
// other handlers list their own because theirs differ: connecting also names the current model,
// and measuring the display also names its power state.
constexpr const char* kCheckKeys[] = {"Error.Check_ConnectSetting", "Error.Check_ConnectCable",
                                      "Error.Check_PowerStateColorSensor"};

QString KeyText(const char* key)
{
    // A key that yields no text is returned itself, so a missing entry shows up on the page as its
    // key and not as an empty control.
    std::string text;
    LoadStringByKey(key, text);
    return QString::fromStdString(text.empty() ? std::string(key) : text);
}

// The run's colour windows: the calculator sets their colour from the run's worker thread, and
// widgets are painted only on the thread that owns them, so the change is made there while the
// worker waits.
class UiThreadColorWindows final : public IColorPanelWindows {
public:
    // Keeps references only, so both the windows and the owner must outlive the run that uses this
    // object.
    UiThreadColorWindows(CColorPanelWindowHelper& windows, QObject& owner) : m_windows(windows), m_owner(owner) {}
    void SetColorMode(int mode, COLORREF colour) override
    {
        // A blocking queued call to the thread one is already on would wait for itself for ever,
        // so a call made on the owner's thread goes straight through. From the worker the call
        // returns only after the colour has been set, which is also why capturing this and the
        // arguments is enough.
        if (QThread::currentThread() == m_owner.thread())
            m_windows.SetColorMode(mode, colour);
        else
            QMetaObject::invokeMethod(
                &m_owner, [this, mode, colour] { m_windows.SetColorMode(mode, colour); },
                Qt::BlockingQueuedConnection);
    }

private:
    CColorPanelWindowHelper& m_windows;
    QObject& m_owner;
};

}  // namespace

// Builds one message from several keys, a line for each, in the order given: two keys with the
// texts A and B give "A", a line break, "B".
std::string JoinKeyTexts(std::initializer_list<const char*> keys)
{
    std::string joined;
    for (const char* key : keys) {
        // The break goes in front of a text and only when something is already there, so the
        // message neither starts nor ends with an empty line.
        if (!joined.empty())
            joined += '\n';
        joined += KeyText(key).toStdString();
    }
    return joined;
}

// Carries the jobs' reports to the page's own thread. Readings are coalesced: a meter that reads
// faster than the page paints shows its latest reading.
class CSubCalibrationPanel::Sink final : public ICalibrationPageSink {
public:
    // The page owns the sink and detaches it from the model in its destructor, so the reference
    // stays valid for as long as the model can report through it.
    explicit Sink(CSubCalibrationPanel& page) : m_page(page) {}

    void ConnectionChanged(bool connected) override
    {
        // The flag is captured by value because the action runs later, when the caller's argument
        // is gone.
        Post([this, connected] {
            m_page.SetTextByKey(kConnectedLabelId, connected ? "Calibration.Connected" : "Calibration.NotConnected");
        });
    }
    void ZeroCalibrationChanged(bool performed) override
    {
        Post([this, performed] {
            m_page.SetTextByKey(kZeroLabelId, performed ? "Calibration.Performed" : "Calibration.NotPerformed");
        });
    }
    void Reading(const SensorMeasurement& reading) override
    {
        // The mutex covers the reading and the flag together, since this runs on the job's thread
        // while TakeReading runs on the page's.
        std::lock_guard lock(m_mutex);
        m_latest = reading;
        // A message is already under way and will fetch whatever m_latest holds by then. If three
        // readings arrive before the page handles the first message, one message is posted and the
        // third reading is shown.
        if (m_pending)
            return;
        m_pending = true;
        PostAppMessage(&m_page, WM_METER_READING, 0, 0);
    }
    // Hands the latest reading to the page's thread; false when none is waiting, and then the
    // argument is left as it was. Clearing the flag under the same lock as the copy means that the
    // next Reading posts a new message, so no later reading is left lying without one.
    bool TakeReading(SensorMeasurement& reading)
    {
        std::lock_guard lock(m_mutex);
        if (!m_pending)
            return false;
        m_pending = false;
        reading = m_latest;
        return true;
    }
    void EstimateShown(int estimate) override
    {
        // An estimate of 0 or below stands for "none" and appears as dashes, as in
        // ShowEstimatedMaxLuminance.
        Post([this, estimate] {
            m_page.SetText(kEstimateId, estimate > 0 ? QString::number(estimate) : QStringLiteral("--"));
        });
    }
    void ProgressText(const char* key) override
    {
        // The dialog pointer is set only while OnCalibration runs its progress dialog. Reports
        // from jobs that run in a plain wait dialog find it null and are dropped.
        if (m_page.m_progress)
            m_page.m_progress->SendSetMessage(KeyText(key));
    }
    void ProgressPosition(int position) override
    {
        if (m_page.m_progress)
            m_page.m_progress->SendSetPos(position);
    }
    void ProgressReset(int maximum) override
    {
        if (m_page.m_progress)
            m_page.m_progress->ResetProgress(maximum);
    }

private:
    void Post(std::function<void()> action)
    {
        // Queued, so the job does not wait for the page. The action runs when the page's thread
        // next handles its events; handlers force that with sendPostedEvents after a job. With the
        // page as context object, Qt discards actions still queued when the page is destroyed.
        QMetaObject::invokeMethod(&m_page, std::move(action), Qt::QueuedConnection);
    }

    CSubCalibrationPanel& m_page;
    // Guards m_latest and m_pending, which the job's thread writes and the page's thread reads.
    std::mutex m_mutex;
    SensorMeasurement m_latest;
    // True from the moment a WM_METER_READING is posted until TakeReading has fetched the reading.
    bool m_pending = false;
};

// Sets up the model, its sink and the widgets, still without texts. A caller may hand in its own
// display port, which then stays the caller's; with a null port the page creates an adapter and
// owns it.
CSubCalibrationPanel::CSubCalibrationPanel(int pageCode, CDialogBase* owner, ICalibrationDisplayPort* port)
    : CSubPanelBase(kTemplateId, StringKey("Sub.Calibration"), owner), m_pageCode(pageCode)
{
    if (!port) {
        m_ownPort = std::make_unique<CCalibrationDisplayPortAdapter>();
        port = m_ownPort.get();
    }
    m_model = std::make_unique<CCalibrationPageModel>(port, GetDisplayDeviceManager());
    m_sink = std::make_unique<Sink>(*this);
    m_model->SetSink(m_sink.get());
    // Held in a replaceable function so that file questions can be answered without a real dialog.
    // The proposed path wins over the folder as the starting point; an empty result means that no
    // file was chosen.
    fileDialog = [this](bool save, const std::string& folder, const std::string& proposed) {
        const QString filter = QStringLiteral("Calibration Target File (*.dsc) (*.dsc)");
        const QString start = QString::fromStdString(proposed.empty() ? folder : proposed);
        return AskFilePath(this, save, start, filter).toStdString();
    };
    BuildControls();
}

// The sink is detached first, so that nothing the model does while the meter is released reports
// to a page that is being torn down.
CSubCalibrationPanel::~CSubCalibrationPanel()
{
    m_model->SetSink(nullptr);
    m_model->Manager().ReleaseSensor();
}

void CSubCalibrationPanel::UpdateFromDevice()
{
    UpdateCalibrationButton();
    // Under these two page codes the estimate is read again from the device. Under others the edit
    // keeps what OnInitDialog or the sink last put there.
    if (m_pageCode == 13 || m_pageCode == 24)
        ShowEstimatedMaxLuminance();
}

// ---- Controls ----

void CSubCalibrationPanel::BuildControls()
{
    // Creates the widgets under their control ids and then connects them. The ids are what the
    // rest of the page works with: GetDlgItem finds a control by its id, so each one must exist
    // before the connections at the end look it up. Texts follow in OnInitDialog.
    auto* page = new QVBoxLayout(this);
    auto label = [](int id, QWidget* parent = nullptr) {
        auto* l = new QLabel(parent);
        SetControlId(l, id);
        return l;
    };
    auto button = [](int id) {
        auto* b = new QPushButton;
        SetControlId(b, id);
        return b;
    };
    auto valueEdit = [](int id) {
        auto* e = new CEditEx;
        SetControlId(e, id);
        e->setReadOnly(true);
        // Room for a whole reading ("300.6660"): a squeezed edit shows only the scrolled tail
        // of its value ("830" for x 0.2830).
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000.0000")) + 12);
        e->setMaximumWidth(90);
        return e;
    };
    auto group = [](int id) {
        auto* g = new QGroupBox;
        SetControlId(g, id);
        return g;
    };

    // Meter.
    QGroupBox* meter = group(1052);
    auto* meterGrid = new QGridLayout(meter);
    meterGrid->addWidget(label(1053), 0, 0);
    auto* meterCombo = new QComboBox;
    SetControlId(meterCombo, kMeterComboId);
    meterGrid->addWidget(meterCombo, 0, 1);
    meterGrid->addWidget(button(kConnectId), 0, 2);
    QGroupBox* status = group(1309);
    (new QHBoxLayout(status))->addWidget(label(kConnectedLabelId));
    meterGrid->addWidget(status, 0, 3);
    meterGrid->addWidget(button(kZeroButtonId), 1, 2);
    QGroupBox* zeroStatus = group(kZeroGroupId);
    (new QHBoxLayout(zeroStatus))->addWidget(label(kZeroLabelId));
    meterGrid->addWidget(zeroStatus, 1, 3);
    meterGrid->addWidget(button(kMeasureId), 1, 0);
    // The readings: Lv, T and duv on the left, x and y beside them.
    const int rows[5][3] = {{1071, kLvId, 1314}, {1305, kTId, 1313}, {1283, kDuvId, 0}, {1284, kXId, 0}, {1285, kYId, 0}};
    // The first three readings take grid rows 2 to 4 on the left. The last two go back up beside
    // them: i = 3 lands in row 2 and i = 4 in row 3, both from column 3 on. A unit id of 0 means
    // that the reading has no unit label.
    for (int i = 0; i < 5; ++i) {
        auto* reading = new QHBoxLayout;
        reading->addWidget(label(rows[i][0]));
        reading->addStretch(1);
        if (i >= 3) {
            // x and y take the status column's width with their one-letter labels, so that a
            // chromaticity ("0.2830") is shown whole.
            reading->addWidget(valueEdit(rows[i][1]), 4);
            meterGrid->addLayout(reading, 2 + i - 3, 3, 1, 2);
            continue;
        }
        meterGrid->addLayout(reading, 2 + i, 0);
        meterGrid->addWidget(valueEdit(rows[i][1]), 2 + i, 1);
        if (rows[i][2])
            meterGrid->addWidget(label(rows[i][2]), 2 + i, 2);
    }

    // Luminance evaluation.
    QGroupBox* evaluation = group(kEvaluationGroupId);
    auto* evaluationRow = new QHBoxLayout(evaluation);
    QPushButton* hidden = button(1058);
    hidden->hide();
    evaluationRow->addWidget(hidden);
    evaluationRow->addWidget(button(kEstimateButtonId));
    evaluationRow->addWidget(valueEdit(kEstimateId));
    evaluationRow->addWidget(label(1272));
    evaluationRow->addStretch();
    // The meter and the evaluation side by side on top, the targets below them.
    auto* top = new QHBoxLayout;
    top->addWidget(meter, 3);
    top->addWidget(evaluation, 2, Qt::AlignTop);
    page->addLayout(top);

    // Targets.
    QGroupBox* targets = group(1067);
    // The ways to set the targets, the luminance and the gamma on the left; the colour
    // temperatures and the run on the right.
    auto* targetBox = new QHBoxLayout(targets);
    auto* targetLeft = new QVBoxLayout;
    auto* targetRight = new QVBoxLayout;
    targetBox->addLayout(targetLeft, 2);
    targetBox->addLayout(targetRight, 3);
    targetLeft->addWidget(label(1073));
    for (int id : {kMeasureTargetId, kLoadTargetId, kDefaultTargetId, kSaveTargetId})
        targetLeft->addWidget(button(id));
    auto* luminanceGammaRow = targetLeft;
    QGroupBox* luminance = group(1286);
    auto* luminanceRow = new QHBoxLayout(luminance);
    auto* luminanceEdit = new CEditEx;
    SetControlId(luminanceEdit, kLuminanceId);
    luminanceEdit->setMaximumWidth(80);
    luminanceRow->addWidget(luminanceEdit);
    luminanceRow->addWidget(label(1268));
    luminanceGammaRow->addWidget(luminance);
    QGroupBox* gamma = group(1287);
    auto* gammaRow = new QGridLayout(gamma);
    int gammaIndex = 0;
    for (const int id : kGammaBoxIds) {
        auto* box = new QCheckBox;
        SetControlId(box, id);
        // Three boxes to a row: index 4 goes to row 1, column 1. Hidden boxes keep their cell
        // number, as the index counts them too.
        gammaRow->addWidget(box, gammaIndex / 3, gammaIndex % 3);
        ++gammaIndex;
    }
    luminanceGammaRow->addWidget(gamma);
    targetLeft->addStretch(1);
    QGroupBox* temperature = group(1288);
    auto* grid = new QGridLayout(temperature);
    // Nine rows of edits in the height the page leaves.
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(6, 4, 6, 4);
    // Rows 0 to 6 are the fixed presets, row 7 is the first user preset and row 8 the second. The
    // check box ids run on through row 7, while row 8 has an id of its own.
    for (int i = 0; i < 9; ++i) {
        const int checkId = i < 8 ? kFirstRowId + i : kUser2CheckId;
        auto* check = new QCheckBox;
        SetControlId(check, checkId);
        grid->addWidget(check, i, 0);
        // Label ids go in pairs, x then y: row 0 has 1479 and 1480, row 8 has 1495 and 1496.
        // SetupColorTemperatureChecks relies on the same arithmetic when it fills and hides them.
        const int xLabel = 1479 + 2 * i;
        int xId = 0;
        if (i < 7) {
            xId = kFirstRowEditId + 2 * i;
        } else {
            // The two user rows share one run of four edit ids from kUser1XId: x and y of the
            // first, then x and y of the second. ReadTargets, ShowTargets and the connections
            // below count on that order.
            xId = i == 7 ? kUser1XId : kUser1XId + 2;
            auto* combo = new QComboBox;
            SetControlId(combo, i == 7 ? kUserBaseComboId : kUser2ComboId);
            grid->addWidget(combo, i, 5);
        }
        grid->addWidget(label(xLabel), i, 1);
        auto* x = new CEditEx;
        SetControlId(x, xId);
        grid->addWidget(x, i, 2);
        grid->addWidget(label(xLabel + 1), i, 3);
        auto* y = new CEditEx;
        SetControlId(y, xId + 1);
        grid->addWidget(y, i, 4);
    }
    targetRight->addWidget(temperature);
    auto* run = button(kCalibrationId);
    run->setMinimumHeight(32);
    targetRight->addWidget(run);
    page->addWidget(targets);
    page->addStretch();

    // QComboBox sends activated only for a choice the user makes, not for setCurrentIndex, so
    // OnInitDialog has to call OnMeterChanged itself after filling the list.
    connect(meterCombo, &QComboBox::activated, this, [this] { OnMeterChanged(); });
    connect(GetDlgItemAs<QPushButton>(kConnectId), &QPushButton::clicked, this, [this] { OnConnect(); });
    connect(GetDlgItemAs<QPushButton>(kZeroButtonId), &QPushButton::clicked, this, [this] { OnZeroCalibration(); });
    connect(GetDlgItemAs<QPushButton>(kMeasureId), &QPushButton::clicked, this, [this] { OnTestMeasurement(); });
    connect(GetDlgItemAs<QPushButton>(kEstimateButtonId), &QPushButton::clicked, this,
            [this] { OnEstimateMaxLuminance(); });
    connect(GetDlgItemAs<QPushButton>(kMeasureTargetId), &QPushButton::clicked, this, [this] { OnMeasureTarget(); });
    connect(GetDlgItemAs<QPushButton>(kLoadTargetId), &QPushButton::clicked, this, [this] { OnLoadTarget(); });
    connect(GetDlgItemAs<QPushButton>(kDefaultTargetId), &QPushButton::clicked, this, [this] { OnDefaultTarget(); });
    connect(GetDlgItemAs<QPushButton>(kSaveTargetId), &QPushButton::clicked, this, [this] { OnSaveTarget(); });
    connect(run, &QPushButton::clicked, this, [this] { OnCalibration(); });
    // The signal clicked is not sent by setChecked, so the handler can tick the box again without
    // calling itself, and ShowTargets can set it without passing through here.
    connect(GetDlgItemAs<QCheckBox>(1269), &QCheckBox::clicked, this, [this] { OnGamma22Check(); });
    connect(GetDlgItemAs<QCheckBox>(kFirstRowId + 1), &QCheckBox::clicked, this, [this] { On9300KCheck(); });
    // Unlike textEdited, textChanged also comes from setText, so values put there by ShowTargets
    // are normalised in the same way as typed ones.
    for (int id = kUser1XId; id <= kUser1XId + 3; ++id) {
        connect(GetDlgItemAs<CEditEx>(id), &QLineEdit::textChanged, this, [this, id] { OnUserTargetEdited(id); });
    }
}

bool CSubCalibrationPanel::OnInitDialog()
{
    CSubPanelBase::OnInitDialog();
    for (const auto& [id, key] : std::initializer_list<std::pair<int, const char*>>{
             {1052, "Calibration.ColorSensorSetting"}, {1053, "Calibration.ColorSensor"}}) {
        SetTextByKey(id, key);
    }
    // The list must be filled before OnMeterChanged, which reads the selected type to decide
    // whether the zero calibration controls are enabled.
    FillMeterCombo();
    OnMeterChanged();
    for (const auto& [id, key] : std::initializer_list<std::pair<int, const char*>>{
             {kConnectId, "Calibration.Connect"}, {1309, "Calibration.Status"},
             {kConnectedLabelId, "Calibration.NotConnected"}, {kZeroButtonId, "Calibration.ZeroCalibration"},
             {kZeroGroupId, "Calibration.Status"}, {kZeroLabelId, "Calibration.NotPerformed"},
             {kMeasureId, "Calibration.Measure"}}) {
        SetTextByKey(id, key);
    }
    const int model = ModelType.load();
    // Models 1 to 3 get no luminance evaluation: the group is hidden here and the stored estimate
    // is not looked up further down.
    const bool noEvaluation = model >= 1 && model <= 3;
    if (QWidget* group = GetDlgItem(kEvaluationGroupId); group && noEvaluation)
        group->hide();
    for (const auto& [id, key] : std::initializer_list<std::pair<int, const char*>>{
             {1071, "Calibration.Luminance"}, {1314, "Calibration.UnitCDM2"}, {1305, "Calibration.ColorTemperature"},
             {1313, "Word.Kelvin"}, {1283, "Calibration.DUV"}, {1284, "Calibration.SX"}, {1285, "Calibration.SY"},
             {kEvaluationGroupId, "Calibration.LuminanceEvaluation"}, {kEstimateButtonId, "Calibration.EstimateLuminance"},
             {1272, "Calibration.UnitCDM2"}, {1067, "Calibration.TargetSetting"},
             {1073, "Calibration.TargetValueChange"}, {kMeasureTargetId, "Calibration.UseColorSensor"},
             {kLoadTargetId, "Calibration.UserSavedFile"}, {kDefaultTargetId, "Calibration.DefaultSetting"},
             {kSaveTargetId, "Calibration.SaveTargetSetting"}, {1286, "Calibration.LuminanceSetting"},
             {1268, "Calibration.UnitCDM2"}}) {
        SetTextByKey(id, key);
    }
    ClearReadings();
    auto* luminance = GetDlgItemAs<CEditEx>(kLuminanceId);
    luminance->numeric = 1;
    luminance->SetValue(0, 0);
    double minimum = 0.0, maximum = 0.0;
    GetLuminanceRange(&minimum, &maximum);
    // Both limits are cut to whole numbers before they are compared, because whole numbers are
    // what the edit gets. A range of 0.2 to 0.8 becomes 0 to 0, counts as none, and the edit keeps
    // the limits it had.
    if (static_cast<int>(minimum) < static_cast<int>(maximum)) {
        luminance->minimum = static_cast<float>(static_cast<int>(minimum));
        luminance->maximum = static_cast<float>(static_cast<int>(maximum));
    }
    SetupGammaChecks();
    SetupColorTemperatureChecks();
    UpdateCalibrationButton();
    if (!noEvaluation)
        ShowEstimatedMaxLuminance();
    // Has to come last: it reads the page's controls, including which gamma boxes and user rows
    // the two setup steps left visible, and puts the luminance through the limits set above.
    SetDefaultTargets();
    return true;
}

// Stores the meter type with each entry; SensorType reads it back, so the order of the list can
// change without touching the jobs. The first entry, type 4, is selected at the start.
void CSubCalibrationPanel::FillMeterCombo()
{
    auto* combo = GetDlgItemAs<QComboBox>(kMeterComboId);
    combo->clear();
    static constexpr std::pair<const char*, int> kMeters[] = {
        {"ColorSensor.Model.Spyder4", 4}, {"ColorSensor.Model.Spyder5", 5}, {"ColorSensor.Model.SpyderX", 6},
        {"ColorSensor.Model.i1Pro2", 7},  {"ColorSensor.Model.CA410", 3},   {"ColorSensor.Model.CA310", 2},
        {"ColorSensor.Model.CA210", 1}};
    for (const auto& [key, type] : kMeters)
        AddComboItem(combo, KeyText(key), type);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void CSubCalibrationPanel::SetupGammaChecks()
{
    SetTextByKey(1287, "Calibration.GammaSetting");
    static constexpr const char* kKeys[kGammaBoxCount] = {"OSD.PICTURE.GAMMA20", "OSD.PICTURE.GAMMA22",
                                                          "OSD.PICTURE.GAMMA24", "OSD.PICTURE.GAMMA26",
                                                          "OSD.PICTURE.GAMMAS",  "OSD.PICTURE.GAMMADICOM"};
    // Same order as the gamma boxes and the captions above. Model group 0, for instance, shows
    // 2.2, 2.4 and S.
    std::array<bool, kGammaBoxCount> shown{};
    switch (GetModelGroup()) {
    case 0: shown = {false, true, true, false, true, false}; break;
    case 1: shown = {true, true, true, true, false, false}; break;
    case 4: shown = {true, true, true, true, false, true}; break;
    // A model group not listed here leaves at once, so captions, visibility and ticks of the boxes
    // stay as BuildControls made them.
    default: return;
    }
    for (size_t i = 0; i < kGammaBoxCount; ++i) {
        SetTextByKey(kGammaBoxIds[i], kKeys[i]);
        GetDlgItem(kGammaBoxIds[i])->setVisible(shown[i]);
    }
    // The gamma that is ticked from the start; OnGamma22Check keeps the user from clearing it.
    GetDlgItemAs<QCheckBox>(1269)->setChecked(true);
}

void CSubCalibrationPanel::SetupColorTemperatureChecks()
{
    SetTextByKey(1288, "Calibration.ColorTemperatureSetting");
    // Both generations have seven fixed rows. Their captions differ only in the first (10000K or
    // 10700K) and the last (3000K or 3200K), so the ids are shared and row i means the same place
    // in the targets for both.
    const bool first = IsFirstGenerationModel();
    static constexpr const char* kFirst[] = {"OSD.PICTURE.TEMP10000K", "OSD.PICTURE.TEMP9300K", "OSD.PICTURE.TEMP7500K",
                                             "OSD.PICTURE.TEMP6500K",  "OSD.PICTURE.TEMP5000K", "OSD.PICTURE.TEMP4000K",
                                             "OSD.PICTURE.TEMP3000K"};
    static constexpr const char* kSecond[] = {"OSD.PICTURE.TEMP10700K", "OSD.PICTURE.TEMP9300K", "OSD.PICTURE.TEMP7500K",
                                              "OSD.PICTURE.TEMP6500K",  "OSD.PICTURE.TEMP5000K", "OSD.PICTURE.TEMP4000K",
                                              "OSD.PICTURE.TEMP3200K"};
    for (int i = 0; i < kTargetRows; ++i) {
        SetTextByKey(kFirstRowId + i, first ? kFirst[i] : kSecond[i]);
        SetText(kFirstRowEditId + 2 * i, QStringLiteral("0.0"));
        SetText(kFirstRowEditId + 2 * i + 1, QStringLiteral("0.0"));
    }
    for (int i = 0; i < 9; ++i) {
        SetText(1479 + 2 * i, QStringLiteral("x"));
        SetText(1480 + 2 * i, QStringLiteral("y"));
    }
    // Row 1 is 9300K in both lists. On9300KCheck puts the tick back when the user clicks it away.
    GetDlgItemAs<QCheckBox>(kFirstRowId + 1)->setChecked(true);
    // The first generation has one user preset, chosen by a base colour temperature in the combo
    // box. The second has two, given as x and y, so there the combo boxes are hidden instead.
    if (first) {
        SetTextByKey(kUser1CheckId, "OSD.PICTURE.TEMPUSER");
        FillUserBaseCombo();
        // Besides the whole second user row, this hides the x and y edits and labels of the first:
        // 1493 and 1494 are the labels of row 7, as 1479 + 2 * 7 = 1493. Its check box and base
        // combo box stay.
        for (int id : {kUser2CheckId, kUser2ComboId, 1103, 1104, 1495, 1496, 1101, 1102, 1493, 1494})
            GetDlgItem(id)->hide();
        return;
    }
    SetTextByKey(kUser1CheckId, "OSD.PICTURE.TEMPUSER1");
    GetDlgItem(kUserBaseComboId)->hide();
    SetTextByKey(kUser2CheckId, "OSD.PICTURE.TEMPUSER2");
    GetDlgItem(kUser2ComboId)->hide();
    // Free text: OnUserTargetEdited keeps them to four positive decimals as they are typed, and
    // the run and the file check their range.
    for (int id = kUser1XId; id <= kUser1XId + 3; ++id)
        GetDlgItemAs<CEditEx>(id)->setText(QStringLiteral("0.0"));
}

// Lists the colour temperatures the model offers as a base for the user preset, and selects the
// first when there is one.
void CSubCalibrationPanel::FillUserBaseCombo()
{
    auto* combo = GetDlgItemAs<QComboBox>(kUserBaseComboId);
    combo->clear();
    std::vector<int> codes;
    GetOfferedColorTemperatures(codes);
    for (const int code : codes) {
        const char* key = nullptr;
        // The codes come in two numberings, 1 to 7 and 256 to 262, which share the captions from
        // 4000K to 9300K: codes 2 and 257 both read 4000K. The entry keeps the code it came with,
        // so the two are not mixed up later. Codes without a caption are left out.
        switch (code) {
        case 1: key = "OSD.PICTURE.TEMP3000K"; break;
        case 2: case 257: key = "OSD.PICTURE.TEMP4000K"; break;
        case 3: case 258: key = "OSD.PICTURE.TEMP5000K"; break;
        case 4: case 259: key = "OSD.PICTURE.TEMP6500K"; break;
        case 5: case 260: key = "OSD.PICTURE.TEMP7500K"; break;
        case 6: case 261: key = "OSD.PICTURE.TEMP9300K"; break;
        case 7: key = "OSD.PICTURE.TEMP10000K"; break;
        case 256: key = "OSD.PICTURE.TEMP3200K"; break;
        case 262: key = "OSD.PICTURE.TEMP10700K"; break;
        default: continue;
        }
        AddComboItem(combo, KeyText(key), code);
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

// Sets whatever a control calls its text: an edit's content, a label, a button's or check box's
// caption, a group's title. The casts give null for a null control, so when the lookup finds
// nothing, or a widget of another kind, nothing happens.
void CSubCalibrationPanel::SetText(int id, const QString& text)
{
    QWidget* control = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* labelControl = qobject_cast<QLabel*>(control))
        labelControl->setText(text);
    else if (auto* buttonControl = qobject_cast<QAbstractButton*>(control))
        buttonControl->setText(text);
    else if (auto* groupControl = qobject_cast<QGroupBox*>(control))
        groupControl->setTitle(text);
}

void CSubCalibrationPanel::SetTextByKey(int id, const char* key)
{
    SetText(id, KeyText(key));
}

void CSubCalibrationPanel::ClearReadings()
{
    for (const int id : {kLvId, kTId, kDuvId, kXId, kYId})
        SetText(id, QStringLiteral("--"));
}

void CSubCalibrationPanel::OnMeterReading(const SensorMeasurement& reading)
{
    const std::array<std::string, 5> texts = FormatReading(reading);
    // Must stay in the order in which FormatReading returns its texts: Lv, T, duv, x, y.
    const int ids[5] = {kLvId, kTId, kDuvId, kXId, kYId};
    for (size_t i = 0; i < 5; ++i)
        SetText(ids[i], QString::fromStdString(texts[i]));
}

bool CSubCalibrationPanel::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // The message carries no data; the reading waits in the sink. It counts as handled even when
    // there is nothing left to take.
    if (message == WM_METER_READING) {
        SensorMeasurement reading;
        if (m_sink->TakeReading(reading))
            OnMeterReading(reading);
        return true;
    }
    return CSubPanelBase::OnAppMessage(message, wParam, lParam);
}

// Shows a message and returns the button pressed. The text may be a key or a finished text;
// callers pass both.
int CSubCalibrationPanel::Box(const std::string& textOrKey, unsigned style)
{
    // The page's own replacement comes first, then that of the control panel that owns the page,
    // then the default. With the first or second set, questions can be answered without a box on
    // screen.
    if (messageBox)
        return messageBox(this, "Word.ApplicationName", textOrKey, style);
    auto* panel = qobject_cast<CSubControlPanelBase*>(Owner());
    const ConnectMessageBox box = panel ? panel->messageBox : DefaultConnectMessageBox();
    return box(this, "Word.ApplicationName", textOrKey, style);
}

void CSubCalibrationPanel::ShowError(const std::string& text)
{
    Box(text, MB_OK | MB_ICONHAND);
}

// For failures that belong in the operation log as well as on screen; the log line has the
// severity used for errors on this page.
void CSubCalibrationPanel::LogAndShowError(const std::string& text)
{
    m_model->Log(3, text);
    ShowError(text);
}

// Asks the owner to switch its measurement pattern. Jobs that measure the display switch it off
// before they start and on again afterwards, whatever their result, so a new early return between
// the two calls would leave it off.
void CSubCalibrationPanel::RelayPattern(bool on)
{
    if (!Owner())
        return;
    // sendEvent delivers at once and does not take ownership, so the message can live on the stack
    // and the owner has dealt with it before the job starts.
    CAppMessage message(WM_SUBPAGE_EDITED, on ? WM_MEASURE_PATTERN_ON : WM_MEASURE_PATTERN_OFF, 0);
    QCoreApplication::sendEvent(Owner(), &message);
}

// Runs a job in a modal wait dialog and returns the dialog's result, which callers treat as a
// failure when it is negative. A null message or title key leaves the dialog's own text in place.
int CSubCalibrationPanel::RunWaitJob(const std::function<int()>& job, const char* messageKey, const char* titleKey,
                                     bool cancellable)
{
    CWaitDialog dialog;
    // The job is captured by reference, which holds because DoModal ends before this function
    // returns.
    dialog.job = [&job](int) { return job(); };
    if (messageKey)
        dialog.message = KeyText(messageKey);
    if (titleKey)
        dialog.title = KeyText(titleKey);
    // Cancelling is tied to the test measurement: the button asks that job to stop. Another job
    // passed as cancellable would not be stopped by it.
    if (cancellable) {
        dialog.cancellable = 1;
        dialog.cancelJob = [this](int) { m_model->StopTestMeasurement(); };
    }
    dialog.DoModal();
    return dialog.Result();
}

// The type stored with the selected meter, or 0 when nothing is selected. It reads a widget, so
// handlers call it before a job starts and capture the value.
int CSubCalibrationPanel::SensorType() const
{
    auto* combo = GetDlgItemAs<QComboBox>(kMeterComboId);
    return combo && combo->currentIndex() >= 0 ? static_cast<int>(combo->currentData().toLongLong()) : 0;
}

// ---- Meter ----

int CSubCalibrationPanel::ConnectSensor()
{
    return m_model->ConnectSensor(SensorType());
}

// Sets both labels directly and not through the sink, so they are right as soon as this returns.
// The result is 0 even if the model reports a failure.
int CSubCalibrationPanel::DisconnectSensor()
{
    m_model->DisconnectSensor();
    SetTextByKey(kConnectedLabelId, "Calibration.NotConnected");
    SetTextByKey(kZeroLabelId, "Calibration.NotPerformed");
    return 0;
}

void CSubCalibrationPanel::OnMeterChanged()
{
    // A meter held for the previous choice is let go before the new type takes effect, and its
    // readings are cleared below, so the page does not show values from another meter.
    DisconnectSensor();
    const bool zero = SensorTypeNeedsZeroCalibration(SensorType()) == 1;
    for (const int id : {kZeroButtonId, kZeroGroupId, kZeroLabelId})
        GetDlgItem(id)->setEnabled(zero);
    ClearReadings();
}

void CSubCalibrationPanel::OnConnect()
{
    m_model->Log(0, "Click Connect");
    // Starts from a released meter, so a failed attempt leaves the page showing "not connected"
    // and not the state of an earlier connection.
    DisconnectSensor();
    const int type = SensorType();
    TakeDeviceFailure();  // an older failure's reason is not this one's
    const int result = RunWaitJob([this, type] { return m_model->ConnectSensor(type); }, nullptr);
    // Delivers the sink's queued label changes now. Otherwise they would wait until the message
    // box below runs its own event loop.
    QCoreApplication::sendPostedEvents(this);
    if (result < 0) {
        const std::string text = JoinKeyTexts({"Error.FailConnect_Sensor", "Error.Check_CurrentModel",
                                               "Error.Check_ConnectCable", "Error.Check_PowerStateColorSensor"});
        // The meter back-end's own reason: a log line of its own, and a line of its own under the
        // message.
        const std::string reason = TakeDeviceFailure();
        if (reason.empty()) {
            LogAndShowError(text);
            return;
        }
        m_model->Log(3, text);
        m_model->Log(3, reason);
        ShowError(text + "\n" + reason);
        return;
    }
    Box("Calibration.CompletedConnectSensor", MB_OK | MB_ICONASTERISK);
}

// Runs the zero calibration for the selected meter, with its warning and its outcome shown.
// Returns true when the caller may go on, which includes meters that need none, and false only
// after a failed job whose error has already been shown.
bool CSubCalibrationPanel::RunZeroCalibration()
{
    const int type = SensorType();
    // Types 4, 5 and 6 have no zero calibration: no job, no message, and the caller goes on.
    if (type == 4 || type == 5 || type == 6)
        return true;
    if (type == 7)
        Box("Calibration.WarningI1Pro2StartZeroCal", MB_OK | MB_ICONEXCLAMATION);
    else if (type >= 1 && type <= 3)
        Box("Calibration.WarningCA210StartZeroCal", MB_OK | MB_ICONEXCLAMATION);
    const int result =
        RunWaitJob([this, type] { return m_model->ZeroCalibrationJob(type); }, "Calibration.WaitForZeroCalibration");
    QCoreApplication::sendPostedEvents(this);
    if (result < 0) {
        LogAndShowError(JoinKeyTexts({"Error.FailZeroCalibration", kCheckKeys[0], kCheckKeys[1], kCheckKeys[2]}));
        return false;
    }
    Box("Calibration.CompletedZeroCalibration", MB_OK | MB_ICONASTERISK);
    return true;
}

void CSubCalibrationPanel::OnZeroCalibration()
{
    m_model->Log(0, "Click Zero Calibration");
    RunZeroCalibration();
}

void CSubCalibrationPanel::OnTestMeasurement()
{
    const int type = SensorType();
    m_model->Log(0, "Click Test Measurement");
    // RunZeroCalibration is reached only when the model asks for it. If it fails, the measurement
    // is dropped without a second message, as the first has explained why.
    if (m_model->NeedsZeroCalibrationFirst(type) && !RunZeroCalibration())
        return;
    m_model->BeginTestMeasurement();
    const int result = RunWaitJob([this, type] { return m_model->TestMeasurementJob(type); },
                                  "Calibration.NowMeasuring", "Calibration.Measure", true);
    QCoreApplication::sendPostedEvents(this);
    if (result < 0)
        LogAndShowError(JoinKeyTexts({"Error.FailMeasure", kCheckKeys[0], kCheckKeys[1], kCheckKeys[2]}));
}

// Decides whether a calibration can be started in the display's present state. If it cannot, the
// button is disabled and its caption gets a second line saying what to change.
void CSubCalibrationPanel::UpdateCalibrationButton()
{
    auto* run = GetDlgItemAs<QPushButton>(kCalibrationId);
    QString caption = KeyText("Calibration.Calibration");
    CDisplayDeviceManager& devices = GetDisplayDeviceManager();
    const auto device = devices.AcquireCurrentDevice();
    // Stays -1 when there is no device or no current input or picture setting, which matches none
    // of the codes tested below.
    int input = -1;
    int picture = -1;
    if (device) {
        // The pointers returned here belong to the device, so the codes are copied out while it is
        // locked. The block ends the lock before the queries below, which may have to go to the
        // display.
        const auto lock = device->Lock();
        if (const PictureAdjustment* current = device->GetCurrentInput())
            input = current->code;
        if (const PictureSetting* setting = device->GetCurrentPictureSetting())
            picture = setting->code;
    }
    const int model = ModelType.load();
    bool enabled = true;
    const char* warning = nullptr;
    // The cast of a null device gives null, so the tests on pellar below also cover the case
    // without a display.
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device.get());
    if (model >= 1 && model <= 3) {
        // Both conditions must hold: input code 4 or 5, and picture code 4. Input 5 with picture 3
        // disables the button; so does having no device, since both codes are then -1.
        enabled = (input == 4 || input == 5) && picture == 4;
        warning = "Calibration.WarningSwitchToStandard";
    } else if (ModelHasBeamtag()) {
        // Without a device nothing is asked and the button stays enabled.
        if (device) {
            // Starts at 1, the blocking side: if there is no cached value and no control to ask,
            // the button is disabled. A cached value saves a query to the display.
            int value = 1;
            if (const auto cached = pellar ? pellar->GetBeamtagFunction() : std::nullopt)
                value = *cached;
            else if (CDisplayCommandControl* control = GetPellarCommandControl())
                control->GetBeamtagFunction(device.get(), &value);
            enabled = value == 0;
            warning = "Calibration.WarningBeamtagToOff";
        }
    } else if (ModelHasLongLifeMode()) {
        if (device) {
            // Starts at 0, the permitting side, unlike the case above: with neither a cached value
            // nor a control to ask, the button stays enabled. Only the value 1 blocks.
            int value = 0;
            if (const auto cached = pellar ? pellar->GetLongLifeMode() : std::nullopt)
                value = *cached;
            else if (CDisplayCommandControl* control = GetPellarCommandControl())
                control->GetLongLifeMode(device.get(), &value);
            enabled = value != 1;
            warning = "Calibration.WarningLongLifeModeToOff";
        }
    }
    if (!enabled && warning)
        caption += QStringLiteral("\n") + KeyText(warning);
    run->setText(caption);
    run->setEnabled(enabled);
}

// Shows the estimate stored with the current device. No device, a device of another kind, no
// stored estimate and a stored 0 all appear as dashes.
void CSubCalibrationPanel::ShowEstimatedMaxLuminance()
{
    const auto device = GetDisplayDeviceManager().AcquireCurrentDevice();
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device.get());
    const std::optional<int> estimate = pellar ? pellar->GetEstimatedMaxLuminance() : std::nullopt;
    SetText(kEstimateId, estimate && *estimate != 0 ? QString::number(*estimate) : QStringLiteral("--"));
}

// The code stored with the selected base temperature, -1 for no selection; ShowTargets leaves the
// selection alone when it gets a negative code.
int CSubCalibrationPanel::GetUserBaseColorTemperature() const
{
    auto* combo = GetDlgItemAs<QComboBox>(kUserBaseComboId);
    return combo && combo->currentIndex() >= 0 ? static_cast<int>(combo->currentData().toLongLong()) : -1;
}

void CSubCalibrationPanel::SelectComboItemByData(int id, int value)
{
    auto* combo = GetDlgItemAs<QComboBox>(id);
    if (!combo)
        return;
    // Looked up by stored code and not by position. A code this model does not offer gives -1, and
    // the current selection stays.
    const int index = combo->findData(QVariant::fromValue<qint64>(value));
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// ---- Targets ----

bool CSubCalibrationPanel::IsVisibleControl(int id) const
{
    QWidget* control = GetDlgItem(id);
    // Asks whether the control itself was hidden. isVisible would also be false while the page
    // around it is not yet shown, and OnInitDialog reads the targets through this.
    return control && !control->isHidden();
}

bool CSubCalibrationPanel::IsChecked(int id) const
{
    auto* box = GetDlgItemAs<QCheckBox>(id);
    return box && box->isChecked();
}

// Copies the target controls into a value, so that a job can work on it from its own thread while
// the widgets are left alone. The edits are used without a null test and must all have been built.
CalibrationPageTargets CSubCalibrationPanel::ReadTargets() const
{
    auto text = [this](int id) { return GetDlgItemAs<QLineEdit>(id)->text().toStdString(); };
    CalibrationPageTargets t;
    t.luminance = text(kLuminanceId);
    for (size_t i = 0; i < kGammaBoxCount; ++i) {
        t.gammaVisible[i] = IsVisibleControl(kGammaBoxIds[i]);
        t.gammaChecked[i] = IsChecked(kGammaBoxIds[i]);
    }
    for (int i = 0; i < kTargetRows; ++i) {
        t.rowChecked[static_cast<size_t>(i)] = IsChecked(kFirstRowId + i);
        t.rowX[static_cast<size_t>(i)] = text(kFirstRowEditId + 2 * i);
        t.rowY[static_cast<size_t>(i)] = text(kFirstRowEditId + 2 * i + 1);
    }
    t.user1Visible = IsVisibleControl(kUser1CheckId);
    t.user1Checked = IsChecked(kUser1CheckId);
    // On the second generation the combo box is hidden and the code is -1, whatever might be
    // selected in it.
    t.userBaseCode = IsVisibleControl(kUserBaseComboId) ? GetUserBaseColorTemperature() : -1;
    t.user1X = text(kUser1XId);
    t.user1Y = text(kUser1XId + 1);
    t.user2Visible = IsVisibleControl(kUser2CheckId);
    t.user2Checked = IsChecked(kUser2CheckId);
    t.user2X = text(kUser1XId + 2);
    t.user2Y = text(kUser1XId + 3);
    return t;
}

// The counterpart of ReadTargets. It sets texts, ticks and the base selection but ignores the
// visibility flags, which SetupGammaChecks and SetupColorTemperatureChecks decide from the model.
void CSubCalibrationPanel::ShowTargets(const CalibrationPageTargets& t)
{
    auto set = [this](int id, const std::string& value) {
        GetDlgItemAs<QLineEdit>(id)->setText(QString::fromStdString(value));
    };
    set(kLuminanceId, t.luminance);
    for (size_t i = 0; i < kGammaBoxCount; ++i)
        GetDlgItemAs<QCheckBox>(kGammaBoxIds[i])->setChecked(t.gammaChecked[i]);
    for (int i = 0; i < kTargetRows; ++i) {
        GetDlgItemAs<QCheckBox>(kFirstRowId + i)->setChecked(t.rowChecked[static_cast<size_t>(i)]);
        set(kFirstRowEditId + 2 * i, t.rowX[static_cast<size_t>(i)]);
        set(kFirstRowEditId + 2 * i + 1, t.rowY[static_cast<size_t>(i)]);
    }
    GetDlgItemAs<QCheckBox>(kUser1CheckId)->setChecked(t.user1Checked);
    GetDlgItemAs<QCheckBox>(kUser2CheckId)->setChecked(t.user2Checked);
    if (t.userBaseCode >= 0)
        SelectComboItemByData(kUserBaseComboId, t.userBaseCode);
    set(kUser1XId, t.user1X);
    set(kUser1XId + 1, t.user1Y);
    set(kUser1XId + 2, t.user2X);
    set(kUser1XId + 3, t.user2Y);
}

void CSubCalibrationPanel::SetDefaultTargets()
{
    // The present state goes in because the model function is static and can learn which controls
    // are visible only from this argument.
    const CalibrationPageTargets targets = CCalibrationPageModel::DefaultTargets(ReadTargets());
    ShowTargets(targets);
    // The default goes through the edit's limits.
    GetDlgItemAs<CEditEx>(kLuminanceId)->SetValue(static_cast<float>(std::atoi(targets.luminance.c_str())), 0);
}

void CSubCalibrationPanel::OnDefaultTarget()
{
    m_model->Log(0, "Click By Adapting the Default Setting");
    if (Box("Calibration.QuestionChangedTargetSetting", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        SetDefaultTargets();
        return;
    }
    m_model->Log(1, KeyText("Calibration.QuestionChangedTargetSetting").toStdString() + " => NO");
}

// Starts in the user's documents folder until a target file has been loaded or saved, then in that
// file's folder.
std::string CSubCalibrationPanel::InitialFolder() const
{
    if (!m_targetFolder.empty())
        return m_targetFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

// Takes the folder out of a file's path, cut to 259 characters. It lasts as long as the page does.
void CSubCalibrationPanel::RememberTargetFolder(const std::string& path)
{
    m_targetFolder = std::filesystem::path(path).parent_path().string().substr(0, 259);
}

void CSubCalibrationPanel::OnLoadTarget()
{
    m_model->Log(0, "Click By Loading the Calibration Setting");
    // Reads, checks, asks, and only then changes the page: each return before the last three lines
    // leaves the targets as they were.
    const std::string path = fileDialog ? fileDialog(false, InitialFolder(), std::string()) : std::string();
    if (path.empty())
        return;
    m_model->Log(1, "Calibration Target File = " + path);
    CalibrationTarget record;
    const int result = CCalibrationPageModel::LoadTargetFile(path, record);
    // Only a folder a file was read from or written to is offered again: a failed one may be no
    // place for files at all, and listing it could hang the dialog.
    if (result >= 0)
        RememberTargetFolder(path);
    if (result < 0) {
        // Every failed read is reported: a cut file must not pass in silence.
        if (result != E_DSC_READ_EXCEPTION)
            m_model->Log(3, "Failed Deserialize");
        LogAndShowError(KeyText("Error.FileException").toStdString());
        return;
    }
    // Targets are tied to a model type, so a file saved for another one is refused before its
    // values are looked at.
    if (record.ModelType != ModelType.load()) {
        LogAndShowError(KeyText("Error.FailCompatibleCalDifferentModel").toStdString());
        return;
    }
    if (!CCalibrationPageModel::IsTargetInRange(record)) {
        LogAndShowError(KeyText("Error.FailCompatibleCalAbnormalValue").toStdString());
        return;
    }
    if (Box("Calibration.QuestionChangedTargetSetting", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_model->Log(1, KeyText("Calibration.QuestionChangedTargetSetting").toStdString() + " => NO");
        return;
    }
    // Starts from what the page shows, so that whatever the record does not set keeps its present
    // value.
    CalibrationPageTargets targets = ReadTargets();
    CCalibrationPageModel::ApplyRecord(record, targets);
    ShowTargets(targets);
}

void CSubCalibrationPanel::OnSaveTarget()
{
    m_model->Log(0, "Click Save Calibration setting");
    const std::string folder = InitialFolder();
    // The proposed name begins with the display's serial code when there is one: " 123 " gives
    // "123_". A code made of blanks adds nothing, not even the underscore.
    std::string prefix;
    if (const auto device = GetDisplayDeviceManager().AcquireCurrentDevice()) {
        if (const auto serial = device->GetSerialCode()) {
            const QString trimmed = QString::fromStdString(*serial).trimmed();
            if (!trimmed.isEmpty())
                prefix = trimmed.toStdString() + "_";
        }
    }
    const std::string proposed = MakeTimestampedFileName(folder, "*.dsc", prefix.c_str());
    const std::string path = fileDialog ? fileDialog(true, folder, proposed) : std::string();
    if (path.empty())
        return;
    m_model->Log(1, "Calibration Target File = " + path);
    // The controls are read after the file has been chosen, so a cancelled dialog costs nothing.
    const CalibrationTarget record = CCalibrationPageModel::BuildRecord(ReadTargets());
    if (CCalibrationPageModel::SaveTargetFile(path, record) < 0) {
        LogAndShowError(JoinKeyTexts({"Error.FailSave_EditingFile", "Error.Check_SaveSpace",
                                      "Error.Check_SavePermission", "Error.Check_SaveInhibit"}));
        return;
    }
    RememberTargetFolder(path);
    Box("Success.SavedEditFile", MB_OK | MB_ICONASTERISK);
}

// ---- Run ----

void CSubCalibrationPanel::OnGamma22Check()
{
    // By the time clicked arrives the box has already changed, so this puts the tick back; to the
    // user the box simply cannot be cleared.
    GetDlgItemAs<QCheckBox>(1269)->setChecked(true);
}

void CSubCalibrationPanel::On9300KCheck()
{
    GetDlgItemAs<QCheckBox>(kFirstRowId + 1)->setChecked(true);
}

void CSubCalibrationPanel::OnUserTargetEdited(int id)
{
    auto* edit = GetDlgItemAs<CEditEx>(id);
    const float value = static_cast<float>(ParseReal(edit->text().toStdString()));
    float normalised = 0.0f;
    // setText sends textChanged, so this method runs again inside the call. That ends because
    // NormaliseUserTarget answers true only when the text has to change.
    if (NormaliseUserTarget(value, &normalised))
        edit->setText(QString::fromStdString(FormatFourDecimals(normalised)));
}

void CSubCalibrationPanel::OnCalibration()
{
    m_model->Log(0, "Click Calibration");
    const int type = SensorType();
    if (m_model->NeedsZeroCalibrationFirst(type) && !RunZeroCalibration())
        return;
    // Taken after the zero calibration and used for the checks as well as for the run, so the
    // values checked are the values calibrated.
    const CalibrationPageTargets targets = ReadTargets();
    // Becomes true when the user accepts one of the warnings below. That already is consent to
    // start, so the general question at the end is skipped.
    bool confirmed = false;
    if (!IsFirstGenerationModel()) {
        const std::pair<bool, std::pair<std::string, std::string>> presets[2] = {
            {targets.user1Checked, {targets.user1X, targets.user1Y}},
            {targets.user2Checked, {targets.user2X, targets.user2Y}}};
        for (int n = 0; n < 2; ++n) {
            // Only ticked presets are checked, as the others take no part in the run. Each one out
            // of range gets its own question, numbered from 1, and a single "no" ends the whole
            // command.
            if (!presets[n].first ||
                !IsUserPresetOutOfRange(ParseReal(presets[n].second.first), ParseReal(presets[n].second.second)))
                continue;
            const std::string question =
                SubstituteText(KeyText("Calibration.UserSxyIsOutrange").toStdString(), {n + 1});
            if (Box(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            confirmed = true;
        }
    }
    const int model = ModelType.load();
    // Model types 9, 19 to 27 and those outside 1 to 34 are checked against the luminance range;
    // the rest go straight to the start question.
    if (model == 9 || (model >= 19 && model <= 27) || model < 1 || model > 34) {
        double minimum = 0.0, maximum = 0.0;
        GetLuminanceRange(&minimum, &maximum);
        // An empty edit or a range without a positive maximum asks nothing. With a maximum of 350,
        // a target of 400 asks and 350 itself does not.
        if (!targets.luminance.empty() && maximum > 0.0 && std::atoi(targets.luminance.c_str()) > maximum) {
            if (Box("Calibration.TargetLuminanceOverSpec", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            confirmed = true;
        }
    }
    if (!confirmed && Box("Calibration.StartCalibration", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::unique_ptr<UiThreadColorWindows> windows;
    // The first generation is measured on colour windows of this application, opened here on the
    // page's thread. The run gets them through the wrapper, since it changes their colour from its
    // worker. On the second generation the pointer stays null.
    if (IsFirstGenerationModel()) {
        m_colorWindows = std::make_unique<CColorPanelWindowHelper>();
        m_colorWindows->SetColorMode(2, 0);
        m_colorWindows->OpenWindows();
        windows = std::make_unique<UiThreadColorWindows>(*m_colorWindows, *this);
    }
    RelayPattern(false);
    CProgressDialog progress;
    // The run offers no cancel, so the dialog closes when the job has ended.
    progress.cancelDisabled = 1;
    // Set before the dialog starts and cleared before it goes out of scope, so the sink finds
    // either a live dialog or null.
    m_progress = &progress;
    // The references to targets and windows hold because both live in this function, which waits
    // in DoModal until the run is over.
    progress.job = [this, type, &targets, &windows] { return m_model->RunCalibration(type, targets, windows.get()); };
    progress.DoModal();
    m_progress = nullptr;
    const int result = progress.Result();
    RelayPattern(true);
    // Closed only now, after the job, because the wrapper given to the run refers to this object.
    if (m_colorWindows) {
        m_colorWindows->CloseWindows();
        m_colorWindows.reset();
    }
    QCoreApplication::sendPostedEvents(this);
    // Success here is exactly 0; a positive result counts as a failure too, whereas the
    // wait-dialog jobs on this page fail only on negative ones.
    if (result == 0) {
        Box("Calibration.CompletedCalibration", MB_OK | MB_ICONASTERISK);
        return;
    }
    LogAndShowError(CalibrationFailureMessage(result, m_model->NotPutBack()));
}

// ---- Estimate and target measurement ----

void CSubCalibrationPanel::OnEstimateMaxLuminance()
{
    const int type = SensorType();
    m_model->Log(0, "Click Measure And Estimate");
    if (m_model->NeedsZeroCalibrationFirst(type) && !RunZeroCalibration())
        return;
    const int model = ModelType.load();
    // The question depends on the model: types 9, 24, 27 and 28 get the beamtag wording, types 23,
    // 26 and 29 to 31 the long-life wording, the rest the plain one. The job that follows is the
    // same.
    const char* question = "Calibration.QuestionGetMaxLuminance";
    if (model == 9 || model == 24 || model == 27 || model == 28)
        question = "Calibration.QuestionGetMaxLuminanceBeamtag";
    else if (model == 23 || model == 26 || (model >= 29 && model <= 31))
        question = "Calibration.QuestionGetMaxLuminanceLongLife";
    if (Box(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Box("Calibration.WarningPlaceColorSensor", MB_OK | MB_ICONASTERISK);
    RelayPattern(false);
    // Null because no value is wanted back here; the estimate reaches its edit through the sink's
    // EstimateShown.
    const int result =
        RunWaitJob([this, type] { return m_model->EstimateMaxLuminanceJob(type, nullptr); }, "Calibration.WaitForMeasure");
    RelayPattern(true);
    QCoreApplication::sendPostedEvents(this);
    if (result < 0) {
        LogAndShowError(JoinKeyTexts({"Error.FailMeasure", "Error.Check_ConnectSetting", "Error.Check_ConnectCable",
                                      "Error.Check_PowerState", "Error.Check_PowerStateColorSensor"}));
        return;
    }
    Box("Calibration.CompletedMeasurePleaseTakeOut", MB_OK | MB_ICONASTERISK);
}

void CSubCalibrationPanel::OnMeasureTarget()
{
    const int type = SensorType();
    m_model->Log(0, "Click By Measuring the Selected Display");
    if (m_model->NeedsZeroCalibrationFirst(type) && !RunZeroCalibration())
        return;
    if (Box("Calibration.QuestionGetColorTempInfo", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_model->Log(1, KeyText("Calibration.QuestionGetColorTempInfo").toStdString() + " => NO");
        return;
    }
    Box("Calibration.WarningPlaceColorSensor", MB_OK | MB_ICONASTERISK);
    RelayPattern(false);
    // Here the job is given no access to the windows, so they keep the mode and colour set before
    // they are opened.
    if (IsFirstGenerationModel()) {
        m_colorWindows = std::make_unique<CColorPanelWindowHelper>();
        m_colorWindows->SetColorMode(2, 0);
        m_colorWindows->OpenWindows();
    }
    // The job writes its results into this copy on the worker thread. It is shown only after
    // success, so a failed measurement leaves the page's targets unchanged.
    CalibrationPageTargets targets = ReadTargets();
    const int result = RunWaitJob([this, type, &targets] { return m_model->MeasureTargetJob(type, targets); },
                                  "Calibration.WaitForMeasure");
    if (m_colorWindows) {
        m_colorWindows->CloseWindows();
        m_colorWindows.reset();
    }
    RelayPattern(true);
    QCoreApplication::sendPostedEvents(this);
    if (result < 0) {
        // The model may name a more exact reason; the general text with its list of checks is used
        // only when it names none.
        const std::string& errorKey = m_model->MeasureErrorKey();
        LogAndShowError(!errorKey.empty() ? KeyText(errorKey.c_str()).toStdString()
                                          : JoinKeyTexts({"Error.FailMeasure", "Error.Check_ConnectSetting",
                                                          "Error.Check_ConnectCable", "Error.Check_PowerState",
                                                          "Error.Check_PowerStateColorSensor"}));
        return;
    }
    // The measured luminance is shown as measured (up to 10000); the model's range limits the
    // edit again only for what the user types next.
    auto* luminance = GetDlgItemAs<CEditEx>(kLuminanceId);
    luminance->minimum = 0.0f;
    luminance->maximum = 10000.0f;
    ShowTargets(targets);
    double minimum = 0.0, maximum = 0.0;
    GetLuminanceRange(&minimum, &maximum);
    // As in OnInitDialog, an empty range is not applied; the edit then keeps 0 to 10000.
    if (static_cast<int>(minimum) < static_cast<int>(maximum)) {
        luminance->minimum = static_cast<float>(static_cast<int>(minimum));
        luminance->maximum = static_cast<float>(static_cast<int>(maximum));
    }
    Box("Calibration.CompletedMeasurePleaseTakeOut", MB_OK | MB_ICONASTERISK);
}
