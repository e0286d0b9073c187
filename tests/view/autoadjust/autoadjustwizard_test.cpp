// The whole adjustment wizard as a user goes through it: a 2 x 2 wall of simulated displays on
// loopback (block 127.0.102.x), the camera-control library with the simulated camera photographing
// a scene whose light follows the displays, and the real correction libraries. Every page is
// clicked through, the run completes, one display is retouched and the wizard closes with every
// display given back its on-screen display.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "sim/camera/simcameracontrol.h"
#include "sim/simstrictsettings.h"
#include "sim/simwallscene.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/autoadjust/autoadjustcommand.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/autoadjust/autoadjustend.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/autoadjust/autoadjustmsgbox.h"
#include "view/autoadjust/autoadjustnotify.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/common/uitext.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/autoadjust/wizarddialog.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

// Holds the simulated camera module the library loads for the newest model, which the connection
// page tries first, for its control.
class SimCamera {
public:
    SimCamera() : m_handle(dlopen((GetProgramFolder() + "NkCam/D7500/Type0021.md3").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle != nullptr) {
            const auto control = reinterpret_cast<SimCameraControlFunction>(dlsym(m_handle, kSimCameraControlSymbol));
            m_control = control != nullptr ? control() : nullptr;
        }
        if (m_control != nullptr) {
            m_control->Reset();
        }
    }
    ~SimCamera()
    {
        if (m_control != nullptr) {
            m_control->SetRenderer(nullptr);
            m_control->SetMeter(nullptr);
        }
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    SimCamera(const SimCamera&) = delete;
    SimCamera& operator=(const SimCamera&) = delete;
    ISimCameraControl* operator->() { return m_control; }
    bool IsOpen() const { return m_control != nullptr; }

private:
    void* m_handle = nullptr;
    ISimCameraControl* m_control = nullptr;
};

void ClickNext(CWizardDialog& wizard)
{
    auto* next = wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId);
    ASSERT_TRUE(quilvane::test::UserClick(next)) << "page " << wizard.CurrentPage();
    PumpEvents();
}

void Shoot(CWizardDialog& wizard)
{
    const std::string name = "autoadjust-wizard-page" + std::to_string(wizard.CurrentPage() + 1) + ".png";
    EXPECT_TRUE(SaveScreenshot(wizard, name.c_str()));
}

}  // namespace

TEST(AutoAdjustWizard, ClickThroughAllPagesAdjustsRetouchesAndRestoresATwoByTwoWall)
{
    AdjustWall wall(5, 4, "127.0.102.100");
    SimCamera camera;
    ASSERT_TRUE(camera.IsOpen());
    CSimWallScene scene(480, 320);
    const double luminance[4] = {1.0, 0.9, 0.85, 0.95};
    ASSERT_TRUE(wall.WriteTiling(2, 2));
    for (size_t i = 0; i < 4; ++i) {
        scene.AddPanel({&wall.Display(i), 30 + 215 * int(i % 2), 20 + 145 * int(i / 2), 200, 130, luminance[i],
                        {1.0, 1.0, 1.0}});
    }
    camera->SetRenderer([&scene](const SimCameraShot& shot) { return scene.Render(shot); });
    camera->SetMeter([&scene](const SimCameraShot& shot) { return scene.ExposureStatus(shot); });
    BeforeAdjustmentStore().clear();
    AdjustmentResultStore().clear();
    AdjustmentDataStore().clear();
    LastAdjustedDisplays().clear();

    auto adjustment = std::make_unique<CAutoAdjustment>();
    adjustment->SetWorkFolder(wall.folder / "WorkTemp/");
    std::unique_ptr<CWizardDialog> wizard = CAutoAdjustCommand::BuildWizard(nullptr, *adjustment);
    ScriptedBox boxes;
    auto* selection = static_cast<CAutoAdjustDisplaySelectionPanel*>(wizard->Page(0));
    selection->messageBox = boxes.Seam();
    auto* layout = static_cast<CAutoAdjustLayoutPanel*>(wizard->Page(1));
    layout->messageBox = boxes.Seam();
    auto* connection = static_cast<CAutoAdjustCameraConnection*>(wizard->Page(3));
    auto* setup = static_cast<CAutoAdjustCameraSetup*>(wizard->Page(4));
    int autoFocusErrors = 0;
    setup->showAutoFocusError = [&autoFocusErrors](QWidget*) { ++autoFocusErrors; };
    auto* progress = static_cast<CAutoAdjustProgress*>(wizard->Page(6));
    progress->messageBox = boxes.Seam();
    // The run's questions are answered with Retry, as a patient user would.
    std::vector<QString> runMessages;
    progress->showRunMessage = [&runMessages](QWidget*, const QString&, const QString& text, int style) {
        runMessages.push_back(text);
        return style == CAutoAdjustMsgBox::kRetry ? CAutoAdjustMsgBox::kRetry : CAutoAdjustMsgBox::kFinish;
    };
    // The end dialog for real: Retouch the first time, OK the second.
    int endDialogs = 0;
    progress->runEndDialog = [&](QWidget* owner, CAutoAdjustment* run) {
        CAutoAdjustEnd end(owner);
        end.adjustment = run;
        end.messageBox = boxes.Seam();
        const int id = endDialogs++ == 0 ? CAutoAdjustEnd::kRetouchId : IDOK;
        // Pressed once the dialog is the active modal window (its own wait dialogs have ended).
        auto* press = new QTimer(&end);
        QObject::connect(press, &QTimer::timeout, &end, [&end, id, press] {
            if (QApplication::activeModalWidget() != &end) {
                return;
            }
            press->stop();
            EXPECT_TRUE(SaveScreenshot(end, id == IDOK ? "autoadjust-wizard-end2.png" : "autoadjust-wizard-end1.png"));
            ASSERT_TRUE(quilvane::test::UserClick(end.GetDlgItemAs<QPushButton>(id)));
        });
        press->start(20);
        return end.DoModal();
    };
    auto* retouch = static_cast<CAutoAdjustRetouchPanel*>(wizard->Page(7));
    retouch->messageBox = boxes.Seam();

    wizard->show();
    PumpEvents();

    // Page 1: every display, each (known by neither ID nor name) by its address alone as the main
    // window's list shows it.
    ASSERT_EQ(wizard->CurrentPage(), 0);
    ASSERT_TRUE(quilvane::test::UserClick(selection->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kAddAllId)));
    const QStringList addresses{"127.0.102.100", "127.0.102.101", "127.0.102.102", "127.0.102.103"};
    for (QListWidget* list : {selection->Connected(), selection->Adjusted()}) {
        QStringList shown;
        for (int row = 0; row < list->count(); ++row) {
            shown << list->item(row)->text();
        }
        EXPECT_EQ(shown.join('|').toStdString(), addresses.join('|').toStdString());
    }
    Shoot(*wizard);
    ClickNext(*wizard);
    // Page 2: the wall's own 2 x 2 layout, the automatic target.
    ASSERT_EQ(wizard->CurrentPage(), 1);
    EXPECT_EQ(layout->Layout().HCount(), 2);
    Shoot(*wizard);
    ClickNext(*wizard);
    EXPECT_EQ(adjustment->GetLayoutColumns(), 2);
    EXPECT_EQ(adjustment->GetLayoutRows(), 2);
    EXPECT_TRUE(boxes.asked.empty());
    // Page 3: HDMI too.
    ASSERT_EQ(wizard->CurrentPage(), 2);
    ASSERT_TRUE(quilvane::test::UserClick(wizard->Page(2)->GetDlgItemAs<QCheckBox>(1353)));
    Shoot(*wizard);
    ClickNext(*wizard);
    // Page 4: the camera.
    ASSERT_EQ(wizard->CurrentPage(), 3);
    ASSERT_TRUE(quilvane::test::UserClick(connection->GetDlgItemAs<QPushButton>(CAutoAdjustCameraConnection::kConnectId)));
    EXPECT_EQ(connection->StatusText(), UiTextByKey("AutoAdjust.CameraConnection.LogD5500OK"));
    Shoot(*wizard);
    ClickNext(*wizard);
    // Page 5: Auto Setup, which ends with a test shot in the page's own folder.
    ASSERT_EQ(wizard->CurrentPage(), 4);
    EXPECT_FALSE(wizard->GetDlgItem(CWizardDialog::kNextId)->isEnabled());
    ASSERT_TRUE(quilvane::test::UserClick(setup->GetDlgItemAs<QPushButton>(CAutoAdjustCameraSetup::kAutoSetupId)));
    ASSERT_TRUE(PumpUntil([&] { return !setup->IsWorkerRunning(); }, 120000));
    PumpEvents();
    EXPECT_TRUE(wizard->GetDlgItem(CWizardDialog::kNextId)->isEnabled());
    const std::string shotFolder = setup->ShotFolder();
    const std::string shot = setup->ShotPath();
    EXPECT_EQ(shot, shotFolder + "/IMG_001.jpg");
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_NE(setup->Preview(), nullptr);
    Shoot(*wizard);
    ClickNext(*wizard);
    EXPECT_EQ(adjustment->GetAutoCameraSetup(), 1);
    // Page 6: Start, below what the run sets.
    ASSERT_EQ(wizard->CurrentPage(), 5);
    const QString noticedTemperature = wizard->Page(5)->GetDlgItemAs<QLabel>(1376)->text();
    Shoot(*wizard);
    ClickNext(*wizard);
    // Page 7: the run, then the end dialog's Retouch leads to page 8.
    ASSERT_EQ(wizard->CurrentPage(), 6);
    Shoot(*wizard);
    ASSERT_TRUE(PumpUntil([&] { return wizard->CurrentPage() == 7 || !wizard->isVisible(); }, 240000));
    ASSERT_EQ(wizard->CurrentPage(), 7)
        << (runMessages.empty() ? std::string() : runMessages.back().toStdString());
    EXPECT_EQ(endDialogs, 1);
    EXPECT_EQ(LastAdjustedDisplays().size(), 4U);
    EXPECT_FALSE(AdjustmentResultStore().empty());

    // Page 8: one display a little less red, then Finish.
    // The tiles appear once the page's layout panel has placed them.
    ASSERT_TRUE(PumpUntil([&] { return retouch->Layout().Items().at(0)->isVisible(); }));
    ASSERT_TRUE(quilvane::test::UserClick(retouch->Layout().Items().at(0)));
    PumpEvents();
    ASSERT_NE(retouch->Layout().SelectedDisplay(), nullptr);
    ASSERT_TRUE(quilvane::test::UserClick(retouch->GetDlgItemAs<QPushButton>(1362)));
    Shoot(*wizard);
    wall.TakeAll();
    ASSERT_TRUE(quilvane::test::UserClick(wizard->GetDlgItemAs<QPushButton>(CWizardDialog::kNextId)));
    ASSERT_TRUE(PumpUntil([&] { return !wizard->isVisible(); }));
    EXPECT_EQ(endDialogs, 2);
    EXPECT_EQ(AdjustmentDataStore().size(), 4U);

    // The wizard goes, then the adjustment, which gives every display its on-screen display back.
    // Only the camera's own shot is deleted with the page; anything else in its folder stays.
    const std::string stray = shotFolder + "/keep.txt";
    std::FILE* file = std::fopen(stray.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    wizard.reset();
    EXPECT_FALSE(std::filesystem::exists(shot));
    EXPECT_TRUE(std::filesystem::exists(stray));
    std::error_code ignored;
    std::filesystem::remove_all(shotFolder, ignored);
    adjustment.reset();
    for (size_t i = 0; i < 4; ++i) {
        const Frames frames = wall.Take(i);
        ASSERT_FALSE(frames.empty()) << i;
        EXPECT_EQ(frames.back(), "VDO") << i;
    }

    // The notice named what the run set: the colour temperature each display now answers with
    // first, and every colour temperature whose white balance is no longer the factory's.
    static const std::map<std::string, int> kTemperatureCodes{
        {"032", 256}, {"040", 257}, {"050", 258}, {"065", 259}, {"075", 260},
        {"093", 261}, {"107", 262}, {"NTV", 263}, {"U01", 264}, {"U02", 265}};
    for (size_t i = 0; i < 4; ++i) {
        int code = 0;
        ASSERT_GE(theDisplayCommandControlPellar.GetColorTemperature(wall.devices[i], &code), 0) << i;
        EXPECT_TRUE(noticedTemperature.startsWith(CAutoAdjustNotify::ColorTemperatureText(code)))
            << i << ": the display answers " << CAutoAdjustNotify::ColorTemperatureText(code).toStdString()
            << ", the notice said " << noticedTemperature.toStdString();
        const SimDisplayState state = wall.Display(i).State();
        for (const auto& [word, temperatureCode] : kTemperatureCodes) {
            const auto stored = state.scopedValues.find("temperature " + word);
            const bool current = state.values.count("QPC:TMP") != 0 && state.values.at("QPC:TMP") == word;
            const std::map<std::string, std::string>* holds =
                current ? &state.values : stored != state.scopedValues.end() ? &stored->second : nullptr;
            if (holds == nullptr) {
                continue;  // never shown: still the factory's
            }
            bool changed = false;
            for (const auto& [key, factory] : SimFactoryWhiteBalance(5, word)) {
                const auto held = holds->find(key);
                changed = changed || (held != holds->end() && held->second != factory);
            }
            if (changed) {
                EXPECT_TRUE(noticedTemperature.contains(CAutoAdjustNotify::ColorTemperatureText(temperatureCode)))
                    << i << ": the white balance of " << word << " was changed, the notice said "
                    << noticedTemperature.toStdString();
            }
        }
    }
    BeforeAdjustmentStore().clear();
    AdjustmentResultStore().clear();
    AdjustmentDataStore().clear();
    LastAdjustedDisplays().clear();
}

TEST(AutoAdjustWizard, RunInWaitDialogRunsTheOperationInTheWaitDialog)
{
    AdjustWall wall(5, 1, "127.0.102.110");
    CAutoAdjustment adjustment;
    InstallAutoAdjustWaitRunner();
    wall.devices[0]->ClearPictureSettings();
    EXPECT_EQ(CAutoAdjustment::RunInWaitDialog(&adjustment, &CAutoAdjustment::RefreshColorTemperature, wall.devices[0]),
              0);
    EXPECT_FALSE(wall.Take(0).empty());
    EXPECT_EQ(CAutoAdjustment::RunInWaitDialog(nullptr, &CAutoAdjustment::RefreshColorTemperature, wall.devices[0]), 0);
}
