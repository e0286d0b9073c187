// The camera connection and camera setup pages against the stand-in camera library: the models
// are tried newest first, a missing library ends as "not found", the shutter list ends at 1/15,
// Manual Setup hands the camera settings to the run, and the wizard cannot close under the
// set-up worker.

#include "model/autoadjustment.h"
#include "tests/view/common/userinput.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/model/autoadjust/fakedovetal.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/common/qtenvironment.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/common/uitext.h"
#include "view/autoadjust/wizarddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

// The real camera-control library of the other tests of this program takes its time from here.
extern "C" __attribute__((visibility("default"))) IClock* DovetalHostClock()
{
    return &GetClock();
}

QUILVANE_QT_TEST_ENVIRONMENT();

namespace {

std::vector<std::string> CallsOf(const FakeCameraState& state, const std::string& name)
{
    std::vector<std::string> calls;
    std::copy_if(state.calls.begin(), state.calls.end(), std::back_inserter(calls),
                 [&name](const std::string& call) { return call.rfind(name, 0) == 0; });
    return calls;
}

// Two displays on loopback from the address, the stand-in camera library and the connection page
// shown in a wizard, Next closed as the wizard enters it.
struct ConnectionHost {
    explicit ConnectionHost(const std::string& firstAddress) : wall(5, 2, firstAddress)
    {
        wall.StartTraceLog();
        EXPECT_TRUE(fake.IsOpen());
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.GetCameraLibrary().SetLibraryFolder(fake.Folder());
        DressAsTheProgram(wizard);
        page = new CAutoAdjustCameraConnection(1, &adjustment, &wizard);
        page->SetNextActive(false);
        wizard.AddPage(page);
        wizard.show();
        PumpEvents();
    }
    AdjustWall wall;
    FakeDovetal fake;
    CAutoAdjustment adjustment;
    CWizardDialog wizard;
    CAutoAdjustCameraConnection* page = nullptr;
};

}  // namespace

TEST(AutoAdjustCameraConnection, ModelsAreTriedNewestFirstAndAMissingLibraryIsNotFound)
{
    ConnectionHost host("127.0.102.50");
    AdjustWall& wall = host.wall;
    FakeDovetal& fake = host.fake;
    CWizardDialog& wizard = host.wizard;
    CAutoAdjustCameraConnection* page = host.page;
    QWidget* next = wizard.GetDlgItem(CWizardDialog::kNextId);
    QWidget* connectButton = page->GetDlgItem(CAutoAdjustCameraConnection::kConnectId);

    fake.State().results["DVT_OpenDevice"] = 0;
    EXPECT_TRUE(quilvane::test::UserClick(connectButton));
    EXPECT_EQ(CallsOf(fake.State(), "DVT_OpenDevice"),
              (std::vector<std::string>{"DVT_OpenDevice 4", "DVT_OpenDevice 3", "DVT_OpenDevice 2", "DVT_OpenDevice 1",
                                        "DVT_OpenDevice 0"}));
    // The reason of the last model tried follows on a line of its own, in the status and the log.
    EXPECT_EQ(page->StatusText(), UiTextByKey("AutoAdjust.CameraConnection.LogNotFoundCamera") +
                                      "\nNo camera: no camera of model 0 found.");
    EXPECT_NE(wall.TraceLog().find("|No camera: no camera of model 0 found.|"), std::string::npos) << wall.TraceLog();
    EXPECT_FALSE(next->isEnabled());

    // A camera that answers: its text, locked, configured; a second press closes it first.
    fake.State().calls.clear();
    fake.State().results.erase("DVT_OpenDevice");
    EXPECT_TRUE(quilvane::test::UserClick(connectButton));
    EXPECT_EQ(page->StatusText(), UiTextByKey("AutoAdjust.CameraConnection.LogD5500OK"));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(CallsOf(fake.State(), "DVT_OpenDevice"), std::vector<std::string>{"DVT_OpenDevice 4"});
    EXPECT_FALSE(CallsOf(fake.State(), "DVT_SetLockCamera 1").empty());
    fake.State().calls.clear();
    EXPECT_TRUE(quilvane::test::UserClick(connectButton));
    ASSERT_GE(fake.State().calls.size(), 3U);
    EXPECT_EQ(fake.State().calls[0], "DVT_SetLockCamera 0");
    EXPECT_EQ(fake.State().calls[1], "DVT_CloseDevice");
    EXPECT_TRUE(SaveScreenshot(wizard, "autoadjust-cameraconnection.png"));

    // An error answer stops the search at that model.
    fake.State().calls.clear();
    fake.State().results["DVT_OpenDevice"] = -5;
    EXPECT_TRUE(quilvane::test::UserClick(connectButton));
    EXPECT_EQ(CallsOf(fake.State(), "DVT_OpenDevice"), std::vector<std::string>{"DVT_OpenDevice 4"});
    EXPECT_FALSE(next->isEnabled());
    fake.State().results.erase("DVT_OpenDevice");

    // No library: five loads, not found, one failure line per display.
    CAutoAdjustment without;
    without.SetSelectedDisplays(wall.devices);
    without.GetCameraLibrary().SetLibraryFolder(wall.folder.Path());
    CWizardDialog bareWizard;
    auto* bare = new CAutoAdjustCameraConnection(1, &without, &bareWizard);
    bareWizard.AddPage(bare);
    bareWizard.show();
    PumpEvents();
    EXPECT_TRUE(quilvane::test::UserClick(bare->GetDlgItem(CAutoAdjustCameraConnection::kConnectId)));
    EXPECT_FALSE(without.GetCameraLibrary().IsBound());
    EXPECT_EQ(bare->StatusText(), UiTextByKey("AutoAdjust.CameraConnection.LogNotFoundCamera"));
    const std::string log = wall.TraceLog();
    size_t failures = 0;
    for (size_t at = log.find(bare->StatusText().toStdString()); at != std::string::npos;
         at = log.find(bare->StatusText().toStdString(), at + 1)) {
        ++failures;
    }
    EXPECT_GE(failures, 2U);
}

namespace {

// Two displays on loopback from the address, the stand-in camera library and the setup page in a
// wizard dressed as the program's, with a page after it for Next to go to and Back to come back
// from; Show() opens it as the user meets it.
struct SetupHost {
    explicit SetupHost(const std::string& firstAddress) : wall(5, 2, firstAddress)
    {
        EXPECT_TRUE(fake.IsOpen());
        adjustment.SetSelectedDisplays(wall.devices);
        adjustment.GetCameraLibrary().SetLibraryFolder(fake.Folder());
        EXPECT_EQ(adjustment.GetCameraLibrary().Load(), 1);
        wizard = std::make_unique<CWizardDialog>();
        DressAsTheProgram(*wizard);
        page = new CAutoAdjustCameraSetup(1, &adjustment, wizard.get());
        page->showAutoFocusError = [this](QWidget*) { ++autoFocusErrors; };
        wizard->AddPage(page);
        wizard->AddPage(new StandInPage(wizard.get(), 2));
    }
    // A click on one of the wizard's buttons.
    void Press(int id)
    {
        EXPECT_TRUE(quilvane::test::UserClick(wizard->GetDlgItem(id))) << id;
        PumpEvents();
    }
    // Auto Setup clicked; waits until its worker has ended and the page took its result.
    void RunAutoSetup()
    {
        auto* autoSetup = page->GetDlgItemAs<QPushButton>(CAutoAdjustCameraSetup::kAutoSetupId);
        EXPECT_TRUE(quilvane::test::UserClick(autoSetup));
        EXPECT_TRUE(PumpUntil([&] { return !page->IsWorkerRunning() && autoSetup->isEnabled(); }));
        PumpEvents();
    }
    void Show()
    {
        wizard->show();
        PumpEvents();
    }
    AdjustWall wall;
    FakeDovetal fake;
    CAutoAdjustment adjustment;
    std::unique_ptr<CWizardDialog> wizard;
    CAutoAdjustCameraSetup* page;
    int autoFocusErrors = 0;
};

}  // namespace

TEST(AutoAdjustCameraSetup, ShutterListEndsAt1Over15AndManualSetupKeepsTheUsersSettings)
{
    SetupHost host("127.0.102.55");
    FakeDovetal& fake = host.fake;
    std::vector<CameraModeEntry> shutter;
    for (int i = 0; i < 30; ++i) {
        CameraModeEntry entry{};
        entry.value = i;
        std::snprintf(entry.name, sizeof entry.name, "%s", i == 20 ? "1/15" : ("1/" + std::to_string(4000 - i)).c_str());
        shutter.push_back(entry);
    }
    fake.State().lists["DVT_GetShutterSpeedList"] = shutter;
    fake.State().currents["DVT_GetShutterSpeedList"] = 25;
    fake.State().lists["DVT_GetISOList"] = FakeDovetal::List({"100", "200"});
    host.Show();
    QComboBox* combo = host.page->Combo(CAutoAdjustCameraSetup::kShutterId);
    EXPECT_EQ(combo->count(), 21);
    EXPECT_EQ(combo->currentIndex(), 20);
    EXPECT_FALSE(CallsOf(fake.State(), "DVT_SetShutterSpeed 20").empty());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(host.wizard->GetDlgItem(CWizardDialog::kNextId)->isEnabled());

    EXPECT_TRUE(quilvane::test::UserClick(host.page->GetDlgItemAs<QCheckBox>(CAutoAdjustCameraSetup::kManualId)));
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(host.wizard->GetDlgItem(CWizardDialog::kNextId)->isEnabled());
    fake.State().calls.clear();
    QComboBox* iso = host.page->Combo(CAutoAdjustCameraSetup::kIsoId);
    EXPECT_TRUE(quilvane::test::UserChoose(iso, 1));
    EXPECT_EQ(CallsOf(fake.State(), "DVT_SetISO"), std::vector<std::string>{"DVT_SetISO 1"});
    EXPECT_TRUE(SaveScreenshot(*host.wizard, "autoadjust-camerasetup.png"));

    // Manual Setup off again: Next waits for an automatic set-up, and after one hands on that the
    // camera is set automatically.
    EXPECT_TRUE(quilvane::test::UserClick(host.page->GetDlgItemAs<QCheckBox>(CAutoAdjustCameraSetup::kManualId)));
    EXPECT_FALSE(host.wizard->GetDlgItem(CWizardDialog::kNextId)->isEnabled());
    host.RunAutoSetup();
    host.Press(CWizardDialog::kNextId);
    ASSERT_EQ(host.wizard->CurrentPage(), 1);
    EXPECT_EQ(host.adjustment.GetAutoCameraSetup(), 1);

    // Back, Manual Setup on again: Next hands the user's settings on.
    host.Press(CWizardDialog::kBackId);
    ASSERT_EQ(host.wizard->CurrentPage(), 0);
    EXPECT_TRUE(quilvane::test::UserClick(host.page->GetDlgItemAs<QCheckBox>(CAutoAdjustCameraSetup::kManualId)));
    host.Press(CWizardDialog::kNextId);
    EXPECT_EQ(host.wizard->CurrentPage(), 1);
    EXPECT_EQ(host.adjustment.GetAutoCameraSetup(), 0);
}

TEST(AutoAdjustCameraSetup, TheWizardCannotCloseUnderTheWorkerAndTheWorkerEndsCleanly)
{
    SetupHost host("127.0.102.60");
    FakeDovetal& fake = host.fake;
    host.Show();
    QWidget* autoSetup = host.page->GetDlgItem(CAutoAdjustCameraSetup::kAutoSetupId);
    EXPECT_TRUE(quilvane::test::UserClick(autoSetup));
    ASSERT_TRUE(host.page->IsWorkerRunning());
    EXPECT_FALSE(autoSetup->isEnabled());
    // The close request goes to the page, which refuses while its worker waits on it. The page
    // shows no Cancel, and in the program's wizard its Back goes to the page before without
    // closing: the window manager's close box is the only way out, and a test has no window
    // manager to press, so the close box's request is made directly.
    EXPECT_FALSE(host.wizard->OnClose());
    EXPECT_TRUE(host.wizard->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return !host.page->IsWorkerRunning(); }));
    PumpEvents();
    EXPECT_TRUE(host.page->GetDlgItem(CAutoAdjustCameraSetup::kAutoSetupId)->isEnabled());
    EXPECT_TRUE(host.wizard->GetDlgItem(CWizardDialog::kNextId)->isEnabled());
    // The stand-in offers no exposure lists: the set-up ends before the autofocus, without a box.
    EXPECT_TRUE(CallsOf(fake.State(), "DVT_AutoFocus").empty());
    EXPECT_EQ(host.autoFocusErrors, 0);

    // Destroyed while a worker waits on the page (the program ending under it): no hang, no use
    // of the page afterwards; the page's shot folder goes with it.
    const std::string folder = host.page->ShotFolder();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(quilvane::test::UserClick(autoSetup));
    ASSERT_TRUE(host.page->IsWorkerRunning());
    host.wizard.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A failed Auto Setup says so on the page, in place of the preview it could not take: no box,
// and Next stays open for a camera set by hand. The next start takes the text away.
TEST(AutoAdjustCameraSetup, AFailedAutoSetupIsShownOnThePage)
{
    SetupHost host("127.0.102.65");
    host.Show();
    QWidget* failure = host.page->GetDlgItem(CAutoAdjustCameraSetup::kSetupFailedId);
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(failure->isVisible());
    auto* autoSetup = host.page->GetDlgItemAs<QPushButton>(CAutoAdjustCameraSetup::kAutoSetupId);
    // The stand-in offers no exposure lists: the exposure search cannot start.
    EXPECT_TRUE(quilvane::test::UserClick(autoSetup));
    ASSERT_TRUE(PumpUntil([&] { return !host.page->IsWorkerRunning() && autoSetup->isEnabled(); }));
    PumpEvents();
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(failure)->text(), UiTextByKey("AutoAdjust.CameraSetup.AutoSetupFailed"));
    EXPECT_FALSE(UiTextByKey("AutoAdjust.CameraSetup.AutoSetupFailed").isEmpty());
    EXPECT_TRUE(host.wizard->GetDlgItem(CWizardDialog::kNextId)->isEnabled());
    EXPECT_EQ(host.autoFocusErrors, 0);
    EXPECT_TRUE(SaveScreenshot(*host.wizard, "autoadjust-camerasetup-failed.png"));

    EXPECT_TRUE(quilvane::test::UserClick(autoSetup));
    EXPECT_FALSE(failure->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return !host.page->IsWorkerRunning() && autoSetup->isEnabled(); }));
    // With the worker ended the page lets the wizard close (the close box's request, made
    // directly as above).
    EXPECT_TRUE(host.wizard->OnClose());
    EXPECT_FALSE(host.wizard->isVisible());
}

// The reason under "not found" is the one of this connection: a reason an earlier connection left
// behind (a model that was not there before the next one answered) never shows under a later
// failure that gave none, and a later failure's own reason shows in place of an earlier one's.
TEST(AutoAdjustCameraConnection, AFailureShowsItsOwnReasonNotAnEarlierOne)
{
    ConnectionHost host("127.0.102.70");
    FakeDovetal& fake = host.fake;
    CAutoAdjustCameraConnection* page = host.page;
    auto* connect = page->GetDlgItemAs<QPushButton>(CAutoAdjustCameraConnection::kConnectId);
    const QString notFound = UiTextByKey("AutoAdjust.CameraConnection.LogNotFoundCamera");

    // Model 4 is not there (its reason is noted), model 3 answers.
    fake.State().openResults = {0, 1};
    EXPECT_TRUE(quilvane::test::UserClick(connect));
    EXPECT_EQ(page->StatusText(), UiTextByKey("AutoAdjust.CameraConnection.LogD5500OK"));

    // The camera answers with an error and says nothing more.
    fake.State().openResults = {-5};
    EXPECT_TRUE(quilvane::test::UserClick(connect));
    EXPECT_EQ(page->StatusText(), notFound);

    // Every model is missing: the reason of this connection's last model.
    fake.State().openResults = {0, 0, 0, 0, 0};
    EXPECT_TRUE(quilvane::test::UserClick(connect));
    EXPECT_EQ(page->StatusText(), notFound + "\nNo camera: no camera of model 0 found.");
}
