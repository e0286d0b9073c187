// The calibration page as a user drives it (offscreen): meter choice, test measurement, targets,
// the run, the estimate and the target measurement, on a simulated panel through the recording
// display port, with simulated meters, the fake clock, scripted message boxes and file dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "model/calibrationsensorfactory.h"
#include "model/calibrationtargets.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/meter/simcalibrationdisplayport.h"
#include "tests/view/common/userinput.h"
#include "tests/model/calibrationsimfixture.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "tests/view/onemonitor.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/editex.h"
#include "view/common/waitdialog.h"
#include "view/calibration/subcalibrationpanel.h"

namespace {

std::string Text(const char* key)
{
    std::string text;
    LoadStringByKey(key, text);
    return text;
}

class SubCalibrationPanelTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_folder = std::filesystem::temp_directory_path() /
                   ("qv_calpage_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        m_page.reset();
        std::filesystem::remove_all(m_folder);
        MainWindowTest::TearDown();
    }

    CPellarDisplayDevice& AddCurrentDisplay()
    {
        auto& display = static_cast<CPellarDisplayDevice&>(*AddDevice(1));
        GetDisplayDeviceManager().SetCurrentDevice(&display);
        return display;
    }

    // A user's click on the page's button id.
    void Press(int id) { EXPECT_TRUE(quilvane::test::UserClick(m_page->GetDlgItem(id))) << id; }

    CSubCalibrationPanel& MakePage(int pageCode = 24)
    {
        m_page = std::make_unique<CSubCalibrationPanel>(pageCode, nullptr, &m_port);
        m_page->messageBox = m_boxes.Box();
        m_page->fileDialog = [this](bool save, const std::string& folder, const std::string& proposed) {
            startFolders.push_back(folder);
            proposedNames.push_back(proposed);
            if (chosenPaths.empty())
                return std::string();
            const std::string path = chosenPaths.front();
            chosenPaths.pop_front();
            (void)save;
            return path;
        };
        m_page->InitDialog();
        // The page as the main window shows it, on a laptop screen.
        m_page->setGeometry(0, 0, 640, 700);
        m_page->show();
        return *m_page;
    }

    template <typename T>
    T* Item(int id) const
    {
        return m_page->GetDlgItemAs<T>(id);
    }
    QString EditText(int id) const { return Item<QLineEdit>(id)->text(); }
    bool Shown(const std::string& textOrKey) const
    {
        return std::find(m_boxes.shown.begin(), m_boxes.shown.end(), textOrKey) != m_boxes.shown.end();
    }
    bool ShownContaining(const std::string& part) const
    {
        return std::any_of(m_boxes.shown.begin(), m_boxes.shown.end(),
                           [&](const std::string& s) { return s.find(part) != std::string::npos; });
    }
    std::string LastPortLine(const std::string& operation) const
    {
        const auto& c = m_port.Commands();
        for (auto it = c.rbegin(); it != c.rend(); ++it) {
            if (it->rfind(operation, 0) == 0)
                return *it;
        }
        return {};
    }
    void ChooseMeter(int type)
    {
        auto* combo = Item<QComboBox>(CSubCalibrationPanel::kMeterComboId);
        const int index = combo->findData(QVariant::fromValue<qint64>(type));
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QCoreApplication::processEvents();
    }
    // Presses Cancel on the wait dialog once it runs and the page has shown a reading.
    void CancelMeasurementSoon()
    {
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* wait = qobject_cast<CWaitDialog*>(w);
                if (wait && wait->isVisible() && EditText(CSubCalibrationPanel::kLvId) != "--") {
                    wait->CancelJob();
                    timer->deleteLater();
                    return;
                }
            }
        });
        timer->start();
    }

    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    SimPhotometricDisplay m_display{SimPhotometricDisplay::Generation::Second, SecondGenerationPanel()};
    CSimCalibrationDisplayPort m_port{m_display};
    CFakeMeterFactory m_factory{m_display};
    ScopedCalibrationSensorFactory m_useFactory{m_factory};
    ScriptedBoxes m_boxes;
    std::deque<std::string> chosenPaths;
    std::vector<std::string> proposedNames;
    // The folder each file dialog was to start in.
    std::vector<std::string> startFolders;
    std::unique_ptr<CSubCalibrationPanel> m_page;
    std::filesystem::path m_folder;
};

TEST_F(SubCalibrationPanelTest, FreshPageAndMeterChoice)
{
    CSubCalibrationPanel& page = MakePage();
    EXPECT_EQ(page.SensorType(), SensorTypeSpyder4);
    for (const int id : {CSubCalibrationPanel::kZeroButtonId, CSubCalibrationPanel::kZeroGroupId,
                         CSubCalibrationPanel::kZeroLabelId})
        EXPECT_FALSE(Item<QWidget>(id)->isEnabled()) << id;
    for (const int id : {CSubCalibrationPanel::kLvId, CSubCalibrationPanel::kTId, CSubCalibrationPanel::kDuvId,
                         CSubCalibrationPanel::kXId, CSubCalibrationPanel::kYId})
        EXPECT_EQ(EditText(id), "--") << id;
    EXPECT_EQ(Item<QWidget>(1038)->objectName(), "ctl1038");

    // Connect makes a fresh connection even with the same meter held.
    QTest::mouseClick(Item<QPushButton>(CSubCalibrationPanel::kConnectId), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shown("Calibration.CompletedConnectSensor"));
    EXPECT_EQ(Item<QLabel>(CSubCalibrationPanel::kConnectedLabelId)->text().toStdString(), Text("Calibration.Connected"));
    QTest::mouseClick(Item<QPushButton>(CSubCalibrationPanel::kConnectId), Qt::LeftButton);
    EXPECT_EQ(m_factory.CreatedCount(), 2);
    EXPECT_EQ(m_factory.AliveCount(), 1);

    // The CA-410 needs a zero calibration; choosing it closes the Spyder.
    ChooseMeter(SensorTypeCA410);
    for (const int id : {CSubCalibrationPanel::kZeroButtonId, CSubCalibrationPanel::kZeroGroupId,
                         CSubCalibrationPanel::kZeroLabelId})
        EXPECT_TRUE(Item<QWidget>(id)->isEnabled()) << id;
    EXPECT_EQ(m_factory.AliveCount(), 0);
    EXPECT_EQ(Item<QLabel>(CSubCalibrationPanel::kConnectedLabelId)->text().toStdString(),
              Text("Calibration.NotConnected"));

    // A meter that does not open gives the connect failure.
    m_factory.SetDetached(SensorTypeCA410);
    QTest::mouseClick(Item<QPushButton>(CSubCalibrationPanel::kConnectId), Qt::LeftButton);
    EXPECT_TRUE(ShownContaining(Text("Error.FailConnect_Sensor")));
    // The back-end's reason follows on a line of its own.
    EXPECT_TRUE(ShownContaining("\nNo instrument: no simulated meter is attached."));
}

TEST_F(SubCalibrationPanelTest, ReadingWithoutTemperatureShowsDashes)
{
    CSubCalibrationPanel& page = MakePage();
    SensorMeasurement m;
    m.Lv = 250.5f;
    m.T = -1;
    m.duv = -1.0f;
    m.x = 0.3f;
    m.y = 0.31f;
    // No control leads here: a reading is the meter's callback, handed to the page by itself.
    page.OnMeterReading(m);
    EXPECT_EQ(EditText(CSubCalibrationPanel::kLvId), "250.5000");
    EXPECT_EQ(EditText(CSubCalibrationPanel::kTId), "--");
    EXPECT_EQ(EditText(CSubCalibrationPanel::kDuvId), "--");
    EXPECT_EQ(EditText(CSubCalibrationPanel::kXId), "0.3000");
    EXPECT_EQ(EditText(CSubCalibrationPanel::kYId), "0.3100");
}

TEST_F(SubCalibrationPanelTest, FreshCa210ZeroCalibratesBeforeItsFirstTestMeasurement)
{
    AddCurrentDisplay();
    CSubCalibrationPanel& page = MakePage();
    ChooseMeter(SensorTypeCA210);
    CancelMeasurementSoon();
    QTest::mouseClick(Item<QPushButton>(CSubCalibrationPanel::kMeasureId), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_GE(m_boxes.shown.size(), 2u);
    EXPECT_EQ(m_boxes.shown[0], "Calibration.WarningCA210StartZeroCal");
    EXPECT_EQ(m_boxes.shown[1], "Calibration.CompletedZeroCalibration");
    EXPECT_EQ(Item<QLabel>(CSubCalibrationPanel::kZeroLabelId)->text().toStdString(), Text("Calibration.Performed"));
    EXPECT_NE(EditText(CSubCalibrationPanel::kLvId), "--");
    EXPECT_FALSE(page.Model().IsTestMeasuring());

    // Zero-calibrated now: the next measurement starts without the warning.
    m_boxes.shown.clear();
    CancelMeasurementSoon();
    QTest::mouseClick(Item<QPushButton>(CSubCalibrationPanel::kMeasureId), Qt::LeftButton);
    EXPECT_TRUE(m_boxes.shown.empty());

    const QString shot = QString::fromStdString((std::filesystem::current_path() / "calibrationpage.png").string());
    EXPECT_TRUE(page.grab().save(shot));
}

// The Measure box of a running test measurement closes on Escape as on its Cancel: the
// measurement stops, and the box is gone with no message. The measurement only reads the meter:
// the display is left as it was.
TEST_F(SubCalibrationPanelTest, EscapeClosesTheMeasureBoxAsItsCancelDoes)
{
    AddCurrentDisplay();
    CSubCalibrationPanel& page = MakePage();
    const size_t commandsBefore = m_port.Commands().size();
    bool pressed = false;
    bool closedByEscape = false;
    QString title;
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<CWaitDialog*>(w);
            if (pressed || wait == nullptr || !wait->isVisible() || EditText(CSubCalibrationPanel::kLvId) == "--")
                continue;
            pressed = true;
            title = wait->windowTitle();
            QTest::keyClick(wait, Qt::Key_Escape);
            closedByEscape = !wait->isVisible();
            // Ignored, the box would stay for ever: its Cancel ends the test's measurement.
            if (!closedByEscape)
                wait->CancelJob();
            timer->deleteLater();
            return;
        }
    });
    timer->start();
    QTest::mouseClick(Item<QPushButton>(CSubCalibrationPanel::kMeasureId), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(title.toStdString(), Text("Calibration.Measure"));
    EXPECT_TRUE(closedByEscape) << "Escape left the Measure box open";
    EXPECT_FALSE(page.Model().IsTestMeasuring());
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(m_port.Commands().size(), commandsBefore) << "the measurement sent the display something";
}

TEST_F(SubCalibrationPanelTest, TargetDefaultsAndGuardedBoxes)
{
    ScopedModelType model(3);
    CSubCalibrationPanel& page = MakePage(2);
    EXPECT_EQ(EditText(CSubCalibrationPanel::kLuminanceId), "640");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Item<QCheckBox>(CSubCalibrationPanel::kFirstRowId + i)->isChecked(), i == 1) << i;
    EXPECT_TRUE(Item<QCheckBox>(1269)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(1270)->isChecked());
    EXPECT_TRUE(Item<QWidget>(CSubCalibrationPanel::kEvaluationGroupId)->isHidden());
    EXPECT_EQ(page.GetUserBaseColorTemperature(), 6);

    page.show();
    QTest::mouseClick(Item<QCheckBox>(1269), Qt::LeftButton);
    QTest::mouseClick(Item<QCheckBox>(CSubCalibrationPanel::kFirstRowId + 1), Qt::LeftButton);
    EXPECT_TRUE(Item<QCheckBox>(1269)->isChecked());
    EXPECT_TRUE(Item<QCheckBox>(CSubCalibrationPanel::kFirstRowId + 1)->isChecked());
}

TEST_F(SubCalibrationPanelTest, UserTargetEditsKeepFourPositiveDecimals)
{
    MakePage();
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"0.31237", "0.3124"}, Case{"-0.3", "0.2999"}, Case{"0.3", "0.3"},
                          Case{"0.12345", "0.12345"}}) {
        Item<QLineEdit>(CSubCalibrationPanel::kUser1XId)->setText(c.typed);
        EXPECT_EQ(EditText(CSubCalibrationPanel::kUser1XId).toStdString(), c.shown) << c.typed;
    }
}

// The file dialogs start in the folder of the last file read or written: a folder where the save
// or the read failed is not offered again (it may be no place for files, as /proc, whose listing
// can stop the program).
TEST_F(SubCalibrationPanelTest, TargetFileDialogsStartOnlyWhereAFileWasReadOrWritten)
{
    AddCurrentDisplay();
    MakePage();
    const std::filesystem::path other = m_folder / "other";
    // A folder in the file's place: the save cannot write it.
    std::filesystem::create_directories(other / "x.dsc");
    chosenPaths.push_back((m_folder / "mine.dsc").string());
    Press(CSubCalibrationPanel::kSaveTargetId);
    ASSERT_TRUE(Shown("Success.SavedEditFile"));
    chosenPaths.push_back((other / "x.dsc").string());
    Press(CSubCalibrationPanel::kSaveTargetId);
    ASSERT_TRUE(ShownContaining("The file could not be saved."));
    chosenPaths.push_back((other / "missing.dsc").string());
    Press(CSubCalibrationPanel::kLoadTargetId);
    ASSERT_TRUE(ShownContaining(TextByKey("Error.FileException")));
    Press(CSubCalibrationPanel::kLoadTargetId);
    ASSERT_EQ(startFolders.size(), 4u);
    EXPECT_EQ(startFolders[2], m_folder.string());
    EXPECT_EQ(startFolders[3], m_folder.string());
}

TEST_F(SubCalibrationPanelTest, TargetsSaveAndLoadBackAndRefuseOtherFiles)
{
    AddCurrentDisplay().SetSerialCode(" SN123 ");
    CSubCalibrationPanel& page = MakePage();
    Item<QCheckBox>(CSubCalibrationPanel::kFirstRowId + 4)->setChecked(true);
    Item<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("333");
    const std::string path = (m_folder / "mine.dsc").string();
    chosenPaths.push_back(path);
    Press(CSubCalibrationPanel::kSaveTargetId);
    EXPECT_TRUE(Shown("Success.SavedEditFile"));
    ASSERT_EQ(proposedNames.size(), 1u);
    EXPECT_NE(proposedNames[0].find("SN123_vw"), std::string::npos) << proposedNames[0];

    // Back to the defaults, then the file again.
    page.SetDefaultTargets();
    EXPECT_FALSE(Item<QCheckBox>(CSubCalibrationPanel::kFirstRowId + 4)->isChecked());
    chosenPaths.push_back(path);
    Press(CSubCalibrationPanel::kLoadTargetId);
    EXPECT_EQ(EditText(CSubCalibrationPanel::kLuminanceId), "333");
    EXPECT_TRUE(Item<QCheckBox>(CSubCalibrationPanel::kFirstRowId + 4)->isChecked());
    EXPECT_EQ(page.TargetFolder(), m_folder.string());

    // A file of another model changes nothing.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    page.SetDefaultTargets();
    const QString before = EditText(CSubCalibrationPanel::kLuminanceId);
    {
        ScopedModelType other(21);
        chosenPaths.push_back(path);
        Press(CSubCalibrationPanel::kLoadTargetId);
    }
    EXPECT_TRUE(Shown(Text("Error.FailCompatibleCalDifferentModel")));
    EXPECT_EQ(EditText(CSubCalibrationPanel::kLuminanceId), before);

    // A file cut inside a section shows the file error.
    const std::string cut = (m_folder / "cut.dsc").string();
    std::ofstream(cut, std::ios::binary) << text.substr(0, text.find("[/ColorTemperature"));
    chosenPaths.push_back(cut);
    Press(CSubCalibrationPanel::kLoadTargetId);
    EXPECT_TRUE(Shown(Text("Error.FileException")));
    EXPECT_EQ(EditText(CSubCalibrationPanel::kLuminanceId), before);

    // A save that cannot be written shows the four save lines.
    chosenPaths.push_back((m_folder / "missing" / "x.dsc").string());
    Press(CSubCalibrationPanel::kSaveTargetId);
    EXPECT_TRUE(ShownContaining(Text("Error.Check_SaveInhibit")));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing" / "x.dsc"));
}

TEST_F(SubCalibrationPanelTest, RunQuestionsByModelAndPreset)
{
    ScopedModelType model(20);  // maximum 560 cd/m2
    AddCurrentDisplay();
    MakePage();
    // As a target measurement on this model (no luminance check) may leave it.
    Item<CEditEx>(CSubCalibrationPanel::kLuminanceId)->maximum = 10000;
    Item<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("600");
    m_boxes.answers = {IDNO};
    Press(CSubCalibrationPanel::kCalibrationId);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0], "Calibration.TargetLuminanceOverSpec");

    Item<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("300");
    Item<QCheckBox>(CSubCalibrationPanel::kUser1CheckId)->setChecked(true);
    Item<QLineEdit>(CSubCalibrationPanel::kUser1XId)->setText("0.5");
    Item<QLineEdit>(CSubCalibrationPanel::kUser1XId + 1)->setText("0.45");
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    Press(CSubCalibrationPanel::kCalibrationId);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0], SubstituteText(Text("Calibration.UserSxyIsOutrange"), {1}));
    EXPECT_NE(m_boxes.shown[0].find(" 1 "), std::string::npos);
}

TEST_F(SubCalibrationPanelTest, ModelThreeIsNeverAskedAboutLuminance)
{
    ScopedModelType model(3);
    AddCurrentDisplay();
    CSubCalibrationPanel& page = MakePage(2);
    Item<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("9000");
    ChooseMeter(SensorTypeSpyder5);
    m_boxes.answers = {IDNO};
    // The run button of models 1-3 waits for an HDMI or DVI input, which this display does not
    // report, so no click starts the run here: it is started directly.
    page.OnCalibration();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0], "Calibration.StartCalibration");
}

TEST_F(SubCalibrationPanelTest, RunsEndWithTheirMessageAndTheDisplayRestored)
{
    AddCurrentDisplay();
    m_port.SetPictureModeValue(304);
    MakePage();
    ChooseMeter(SensorTypeSpyderX);
    Item<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("");
    Press(CSubCalibrationPanel::kCalibrationId);
    // This port cannot be asked for the native white balance the run neutralised, so the message
    // names it after the failure.
    EXPECT_TRUE(ShownContaining(JoinKeyTexts({"Error.FailCalibration", "Error.Check_ConnectSetting",
                                              "Error.Check_ConnectCable", "Error.Check_PowerState",
                                              "Error.Check_PowerStateColorSensor"}) +
                                "\n"));
    EXPECT_TRUE(ShownContaining("RedDrive (Native)"));
    EXPECT_EQ(LastPortLine("SetTestPattern"), "SetTestPattern 0 1 1");
    EXPECT_EQ(LastPortLine("SetQXRBeginEnd"), "SetQXRBeginEnd 0");

    m_boxes.shown.clear();
    Item<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("300");
    Press(CSubCalibrationPanel::kCalibrationId);
    EXPECT_TRUE(Shown("Calibration.CompletedCalibration"));
    EXPECT_EQ(LastPortLine("SetPictureMode"), "SetPictureMode 304");
    EXPECT_EQ(LastPortLine("SetTestPattern"), "SetTestPattern 0 1 1");
}

TEST_F(SubCalibrationPanelTest, FirstGenerationRunPaintsItsPatchesInTheColourWindows)
{
    ScopedModelType model(3);
    const ScopedOneMonitor monitor;
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::First, FirstGenerationPanel());
    CSimCalibrationDisplayPort port(display);
    CFakeMeterFactory factory(display);
    ScopedCalibrationSensorFactory use(factory);
    AddCurrentDisplay();
    m_page = std::make_unique<CSubCalibrationPanel>(2, nullptr, &port);
    m_page->messageBox = m_boxes.Box();
    m_page->InitDialog();
    Item<QLineEdit>(CSubCalibrationPanel::kLuminanceId)->setText("300");
    // The meter looks at what the PC's colour window shows: its picture, painted into an image.
    std::set<uint32_t> patches;
    size_t windowCount = 0;
    factory.SetBeforeReading([&] {
        CColorPanelWindowHelper* windows = m_page->ColorWindows();
        if (!windows || windows->Windows().empty())
            return;
        windowCount = windows->Windows().size();
        QImage image(8, 8, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintColorPanel(painter, 8, 8, windows->Windows().front()->state);
        painter.end();
        const QRgb pixel = image.pixel(4, 4);
        patches.insert(pixel & 0xFFFFFFu);
        display.ShowPcColor(qRed(pixel), qGreen(pixel), qBlue(pixel));
    });
    // The run button of models 1-3 waits for an HDMI or DVI input, which this display does not
    // report, so no click starts the run here: it is started directly.
    m_page->OnCalibration();
    ASSERT_FALSE(m_boxes.shown.empty());
    EXPECT_EQ(m_boxes.shown.back(), "Calibration.CompletedCalibration");
    EXPECT_GE(windowCount, 1u);
    EXPECT_GT(patches.size(), 8u);  // grey, red, green and blue ramps
    EXPECT_EQ(m_page->ColorWindows(), nullptr);  // closed after the run
    EXPECT_TRUE(std::find(port.Commands().begin(), port.Commands().end(), "SetGammaTable 4") != port.Commands().end());
    EXPECT_EQ(port.CalibrationMode(), 0);
}

TEST_F(SubCalibrationPanelTest, EstimateShowsAndStoresItsResult)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    CSubCalibrationPanel& page = MakePage();
    EXPECT_EQ(EditText(CSubCalibrationPanel::kEstimateId), "--");
    Press(CSubCalibrationPanel::kEstimateButtonId);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shown("Calibration.QuestionGetMaxLuminance"));
    EXPECT_TRUE(Shown("Calibration.CompletedMeasurePleaseTakeOut"));
    ASSERT_TRUE(display.GetEstimatedMaxLuminance().has_value());
    EXPECT_EQ(EditText(CSubCalibrationPanel::kEstimateId), QString::number(*display.GetEstimatedMaxLuminance()));
    EXPECT_EQ(*display.GetEstimatedMaxLuminance() % 10, 0);
    EXPECT_EQ(LastPortLine("SetTestPattern"), "SetTestPattern 0 1 1");

    // Shown again by a later refresh of the page.
    page.SetDefaultTargets();
    Item<QLineEdit>(CSubCalibrationPanel::kEstimateId)->setText("x");
    page.UpdateFromDevice();
    EXPECT_EQ(EditText(CSubCalibrationPanel::kEstimateId), QString::number(*display.GetEstimatedMaxLuminance()));
}

TEST_F(SubCalibrationPanelTest, TargetMeasurementOnDicomIsRefusedWithItsMessage)
{
    ScopedModelType model(10);
    AddCurrentDisplay();
    m_port.SetPictureModeValue(305);
    MakePage();
    const QString before = EditText(CSubCalibrationPanel::kFirstRowEditId);
    Press(CSubCalibrationPanel::kMeasureTargetId);
    EXPECT_TRUE(Shown(Text("Error.FailMeasureTargetDicom")));
    EXPECT_EQ(EditText(CSubCalibrationPanel::kFirstRowEditId), before);
    EXPECT_EQ(LastPortLine("SetLocalDimming"), "SetLocalDimming 1");
}

// The run button by the model's rules, first matching rule wins: models 1-3 want HDMI or DVI in
// STANDARD, Beamtag models want the Beamtag function off (a state that cannot be read counts as
// on), long-life models want the long-life mode off (one that cannot be read counts as off), a
// model with both is judged by the Beamtag alone, and every other model may always run. Without a
// display only models 1-3 are held back.
TEST_F(SubCalibrationPanelTest, RunButtonFollowsTheModelsRules)
{
    struct Case {
        const char* what;
        int model;
        bool display;
        std::function<void(CDisplayDevice&)> state;
        const char* warning;  // null: enabled with the one-line caption
    };
    const auto input = [](int code, int picture) {
        return [=](CDisplayDevice& d) {
            d.SelectInput(code);
            d.SelectPictureMode(picture);
        };
    };
    const auto beamtag = [](int value) {
        return [=](CDisplayDevice& d) { static_cast<CPellarDisplayDevice&>(d).SetBeamtagFunction(value); };
    };
    const auto longLife = [](int value) {
        return [=](CDisplayDevice& d) { static_cast<CPellarDisplayDevice&>(d).SetLongLifeMode(value); };
    };
    const auto none = [](CDisplayDevice&) {};
    const char* standard = "Calibration.WarningSwitchToStandard";
    const char* beamtagOn = "Calibration.WarningBeamtagToOff";
    const char* longLifeOn = "Calibration.WarningLongLifeModeToOff";
    const Case cases[] = {
        {"type 2 without a display", 2, false, none, standard},
        {"type 2, HDMI in STANDARD", 2, true, input(4, 4), nullptr},
        {"type 1, DVI in STANDARD", 1, true, input(5, 4), nullptr},
        {"type 3, HDMI in another mode", 3, true, input(4, 3), standard},
        {"type 2, another input in STANDARD", 2, true, input(1, 4), standard},
        {"Beamtag model without a display", 9, false, none, nullptr},
        {"Beamtag off", 9, true, beamtag(0), nullptr},
        {"Beamtag on", 9, true, beamtag(1), beamtagOn},
        {"Beamtag that cannot be read", 9, true, none, beamtagOn},
        {"long-life model without a display", 23, false, none, nullptr},
        {"long-life mode on", 23, true, longLife(1), longLifeOn},
        {"long-life mode off", 23, true, longLife(0), nullptr},
        {"long-life mode that cannot be read", 23, true, none, nullptr},
        {"both, Beamtag off and long-life on", 24, true,
         [&](CDisplayDevice& d) {
             beamtag(0)(d);
             longLife(1)(d);
         },
         nullptr},
        {"both, Beamtag on and long-life off", 27, true,
         [&](CDisplayDevice& d) {
             beamtag(1)(d);
             longLife(0)(d);
         },
         beamtagOn},
        {"any other model", 10, true, none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedModelType model(c.model);
        m_page.reset();
        ClearDevices();
        if (c.display) {
            CDisplayDevice* device = AddDevice(1);  // never opened: a query fails at once
            GetDisplayDeviceManager().SetCurrentDevice(device);
            c.state(*device);
        }
        MakePage();
        auto* run = Item<QPushButton>(CSubCalibrationPanel::kCalibrationId);
        QString caption = QString::fromStdString(Text("Calibration.Calibration"));
        if (c.warning)
            caption += "\n" + QString::fromStdString(Text(c.warning));
        EXPECT_EQ(run->isEnabled(), c.warning == nullptr);
        EXPECT_EQ(run->text(), caption);
    }
}

}  // namespace
