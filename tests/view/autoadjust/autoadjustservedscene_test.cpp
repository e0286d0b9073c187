// The adjustment wizard as the run command's user meets it: the camera module knows nothing of
// the wall but what quilvane-sim's scene server (here in-process, block 127.0.106.x) serves it
// over loopback, as QUILVANE_SIM_SCENE names it.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "sim/simsceneserver.h"
#include "sim/simstrictsettings.h"
#include "tests/view/common/userinput.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/autoadjust/autoadjustcommand.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/autoadjust/autoadjustmsgbox.h"
#include "view/autoadjust/autoadjustnotify.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/common/uitext.h"
#include "view/autoadjust/wizarddialog.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

void Next(CWizardDialog& wizard)
{
    auto* next = wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId);
    ASSERT_TRUE(next->isEnabled()) << "page " << wizard.CurrentPage();
    EXPECT_TRUE(quilvane::test::UserClick(next));
    PumpEvents();
}

// The run command's wall (four displays of type 4 in a 2 x 2 grid, as quilvane-sim starts them)
// served to the simulated camera, and the wizard over it with its boxes answered.
class ServedWizard {
public:
    explicit ServedWizard(const std::string& firstAddress) : wall(4, 4, firstAddress)
    {
        EXPECT_TRUE(wall.WriteTiling(2, 2));
        std::vector<CSimDisplay*> displays;
        for (size_t i = 0; i < 4; ++i)
            displays.push_back(&wall.Display(i));
        server = std::make_unique<CSimSceneServer>(firstAddress, 0, displays);
        std::string error;
        EXPECT_TRUE(server->Start(error)) << error;
        setenv("QUILVANE_SIM_SCENE", (server->Address() + ":" + std::to_string(server->Port())).c_str(), 1);
        ClearStores();
        adjustment = std::make_unique<CAutoAdjustment>();
        adjustment->SetWorkFolder(wall.folder / "WorkTemp/");
        wizard = CAutoAdjustCommand::BuildWizard(nullptr, *adjustment);
        static_cast<CAutoAdjustDisplaySelectionPanel*>(wizard->Page(0))->messageBox = boxes.Seam();
        static_cast<CAutoAdjustLayoutPanel*>(wizard->Page(1))->messageBox = boxes.Seam();
        connection = static_cast<CAutoAdjustCameraConnection*>(wizard->Page(3));
        setup = static_cast<CAutoAdjustCameraSetup*>(wizard->Page(4));
        setup->showAutoFocusError = [this](QWidget*) { ++autoFocusErrors; };
        progress = static_cast<CAutoAdjustProgress*>(wizard->Page(6));
        progress->messageBox = boxes.Seam();
        progress->showRunMessage = [this](QWidget*, const QString&, const QString& text, int style) {
            runMessages.push_back(text);
            return style == CAutoAdjustMsgBox::kRetry ? CAutoAdjustMsgBox::kRetry : CAutoAdjustMsgBox::kFinish;
        };
        progress->runEndDialog = [this](QWidget*, CAutoAdjustment*) {
            ++endDialogs;
            return IDOK;
        };
    }
    ~ServedWizard()
    {
        // A run's end closes the wizard by a posted message.
        if (wizard->CurrentPage() == 6)
            PumpUntil([&] { return !wizard->isVisible(); }, 10000);
        const std::string shotFolder = setup->ShotFolder();
        wizard.reset();
        std::error_code ignored;
        std::filesystem::remove_all(shotFolder, ignored);
        adjustment.reset();
        unsetenv("QUILVANE_SIM_SCENE");
        ClearStores();
    }
    ServedWizard(const ServedWizard&) = delete;
    ServedWizard& operator=(const ServedWizard&) = delete;

    // Every display into the selection, through the layout and copy pages, the camera connected,
    // then Auto Setup pressed and waited for.
    void RunAutoSetup()
    {
        wizard->show();
        PumpEvents();
        EXPECT_TRUE(quilvane::test::UserClick(
            wizard->Page(0)->GetDlgItemAs<QPushButton>(CAutoAdjustDisplaySelectionPanel::kAddAllId)));
        Next(*wizard);
        Next(*wizard);
        Next(*wizard);
        ASSERT_EQ(wizard->CurrentPage(), 3);
        EXPECT_TRUE(
            quilvane::test::UserClick(connection->GetDlgItemAs<QPushButton>(CAutoAdjustCameraConnection::kConnectId)));
        Next(*wizard);
        ASSERT_EQ(wizard->CurrentPage(), 4);
        EXPECT_TRUE(quilvane::test::UserClick(setup->GetDlgItemAs<QPushButton>(CAutoAdjustCameraSetup::kAutoSetupId)));
        ASSERT_TRUE(PumpUntil([&] { return !setup->IsWorkerRunning(); }, 120000));
        PumpEvents();
    }
    // Auto Setup ended with a test shot in the preview and no word of a failure.
    void ExpectAutoSetupSucceeded() const
    {
        EXPECT_NE(setup->Preview(), nullptr);
        EXPECT_FALSE(setup->GetDlgItem(CAutoAdjustCameraSetup::kSetupFailedId)->isVisible());
        EXPECT_EQ(autoFocusErrors, 0);
    }

    AdjustWall wall;
    std::unique_ptr<CSimSceneServer> server;
    std::unique_ptr<CAutoAdjustment> adjustment;
    std::unique_ptr<CWizardDialog> wizard;
    ScriptedBox boxes;
    CAutoAdjustCameraConnection* connection = nullptr;
    CAutoAdjustCameraSetup* setup = nullptr;
    CAutoAdjustProgress* progress = nullptr;
    std::vector<QString> runMessages;
    int endDialogs = 0;
    int autoFocusErrors = 0;

private:
    static void ClearStores()
    {
        BeforeAdjustmentStore().clear();
        AdjustmentResultStore().clear();
        AdjustmentDataStore().clear();
        LastAdjustedDisplays().clear();
    }
};

}  // namespace

// The exposure search lands inside its band on the run command's wall whatever backlight the
// displays hold within the usual range.
TEST(AutoAdjustWizardServedScene, AutoSetupSucceedsOnTheRunCommandsWall)
{
    const struct {
        int backlight;
        const char* address;
    } cases[] = {{50, "127.0.106.71"}, {70, "127.0.106.81"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backlight);
        ServedWizard served(c.address);
        for (size_t i = 0; i < 4; ++i)
            served.wall.SetValue(i, "QPC:BLT", std::to_string(c.backlight));
        served.RunAutoSetup();
        served.ExpectAutoSetupSucceeded();
    }
}

TEST(AutoAdjustWizardServedScene, FindsAndAdjustsTheServedWall)
{
    ServedWizard served("127.0.106.61");
    served.RunAutoSetup();
    served.ExpectAutoSetupSucceeded();
    CWizardDialog* wizard = served.wizard.get();
    CSimSceneServer& server = *served.server;
    const std::vector<QString>& runMessages = served.runMessages;
    const int& endDialogs = served.endDialogs;
    Next(*wizard);
    ASSERT_EQ(wizard->CurrentPage(), 5);
    const QString notice = wizard->Page(5)->GetDlgItemAs<QLabel>(1376)->text();
    Next(*wizard);
    ASSERT_EQ(wizard->CurrentPage(), 6);
    ASSERT_TRUE(PumpUntil([&] { return endDialogs > 0 || !wizard->isVisible(); }, 240000));
    EXPECT_TRUE(runMessages.empty()) << runMessages.front().toStdString();
    EXPECT_EQ(endDialogs, 1);
    EXPECT_EQ(LastAdjustedDisplays().size(), 4U);
    EXPECT_FALSE(AdjustmentResultStore().empty());
    // The panels' whites, as the served camera saw them, within 3 % of each other.
    double dimmest = 1e9;
    double brightest = 0.0;
    for (size_t i = 0; i < 4; ++i) {
        const std::array<double, 3> white = server.Scene().PanelWhite(i);
        const double luminance = 0.299 * white[0] + 0.587 * white[1] + 0.114 * white[2];
        dimmest = std::min(dimmest, luminance);
        brightest = std::max(brightest, luminance);
    }
    EXPECT_LE(brightest / dimmest, 1.03);

    // The wall was at STANDARD and 6500K. The end puts STANDARD's defaults back, 9300K among them,
    // and writes the adjusted white balance into that preset; the run itself worked in User1.
    // The notice said so, and the displays hold it once the wizard has closed.
    EXPECT_EQ(notice.toStdString(), "9300K (factory white balance replaced by the adjustment; User1 is overwritten too)");
    ASSERT_TRUE(PumpUntil([&] { return !wizard->isVisible(); }, 10000));
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const SimDisplayState state = served.wall.Display(i).State();
        EXPECT_EQ(state.values.at("QPC:MEN"), "STD");
        EXPECT_EQ(state.values.at("QPC:TMP"), "093");
        const auto preset = [&state](const char* word) {
            std::map<std::string, std::string> held = SimFactoryWhiteBalance(4, word);
            const auto stored = state.scopedValues.find(std::string("temperature ") + word);
            const std::map<std::string, std::string>& source =
                state.values.at("QPC:TMP") == word ? state.values
                : stored != state.scopedValues.end() ? stored->second
                                                     : held;
            for (auto& [key, value] : held)
                value = source.at(key);
            return held;
        };
        EXPECT_NE(preset("093"), SimFactoryWhiteBalance(4, "093"));
        EXPECT_EQ(preset("065"), SimFactoryWhiteBalance(4, "065"));
        EXPECT_EQ(preset("U01"), preset("093"));
    }
}

// The wall switched at the displays' own keys to another picture mode than the one the run ends
// in, with the user's own contrast and gamma there: the notice names the preset the displays end
// in and says that the picture mode changes to it after the backlight, colour temperature and
// gamma of the mode shown are reset to their factory values, its other values kept. After the run
// each display, asked over its own protocol, holds what the notice said.
TEST(AutoAdjustWizardServedScene, TheNoticeSaysWhatTheDisplaysHoldAfterTheRun)
{
    const std::map<std::string, std::string> kTemperatures{{"050", "5000K"}, {"065", "6500K"}, {"093", "9300K"}};
    const std::map<std::string, std::string> kModes{{"STD", "STANDARD"}, {"DYN", "DYNAMIC"}, {"CNM", "CINEMA"}};
    const struct {
        const char* name;
        const char* address;
        std::vector<std::string> atTheKeys;  // on every display, before the wizard opens
        const char* shown;                   // the mode shown when the run starts
        const char* factoryBacklight;        // that mode's, on type 4
        const char* factoryTemperature;
    } cases[] = {
        {"CINEMA", "127.0.106.91", {"VPC:MENCNM"}, "CNM", "040", "065"},
        {"DYNAMIC, STANDARD at 5000K", "127.0.106.101", {"VPC:TMP050", "VPC:MENDYN"}, "DYN", "100", "107"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServedWizard served(c.address);
        for (size_t i = 0; i < 4; ++i) {
            for (const std::string& change : c.atTheKeys)
                ASSERT_EQ(served.wall.Ask(i, change), change);
            // The user's own contrast and gamma in the mode shown.
            for (const std::string change : {"VPC:PIC060", "VWB:GMM24"})
                ASSERT_EQ(served.wall.Ask(i, change), change);
        }
        served.RunAutoSetup();
        served.ExpectAutoSetupSucceeded();
        CWizardDialog* wizard = served.wizard.get();
        Next(*wizard);
        ASSERT_EQ(wizard->CurrentPage(), 5);
        const std::string notice = wizard->Page(5)->GetDlgItemAs<QLabel>(1376)->text().toStdString();
        const std::string pictureMode =
            wizard->Page(5)->GetDlgItemAs<QLabel>(CAutoAdjustNotify::kPictureModeId)->text().toStdString();
        // Reading for the notice left the displays as they were.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(served.wall.Ask(i, "QPC:MEN"), c.shown);
        Next(*wizard);
        ASSERT_EQ(wizard->CurrentPage(), 6);
        ASSERT_TRUE(PumpUntil([&] { return served.endDialogs > 0 || !wizard->isVisible(); }, 240000));
        EXPECT_TRUE(served.runMessages.empty()) << served.runMessages.front().toStdString();
        EXPECT_EQ(served.endDialogs, 1);
        ASSERT_TRUE(PumpUntil([&] { return !wizard->isVisible(); }, 10000));

        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::string mode = served.wall.Ask(i, "QPC:MEN");
            const std::string temperature = served.wall.Ask(i, "QPC:TMP");
            ASSERT_EQ(kModes.count(mode), 1U) << mode;
            ASSERT_EQ(kTemperatures.count(temperature), 1U) << temperature;
            EXPECT_EQ(notice, kTemperatures.at(temperature) +
                                  " (factory white balance replaced by the adjustment; User1 is overwritten too)");
            EXPECT_EQ(pictureMode, "changes to " + kModes.at(mode) + " after the backlight, colour temperature and "
                                   "gamma of " + kModes.at(c.shown) +
                                       " are reset to factory values; its other values are kept");
            // The preset it ends in holds the adjusted white balance, not the factory's.
            std::map<std::string, std::string> held = SimFactoryWhiteBalance(4, temperature);
            for (auto& [key, value] : held)
                value = served.wall.Ask(i, key);
            EXPECT_NE(held, SimFactoryWhiteBalance(4, temperature));
            // The mode shown before holds its factory values.
            ASSERT_EQ(served.wall.Ask(i, std::string("VPC:MEN") + c.shown), std::string("VPC:MEN") + c.shown);
            EXPECT_EQ(served.wall.Ask(i, "QPC:BLT"), c.factoryBacklight);
            EXPECT_EQ(served.wall.Ask(i, "QPC:TMP"), c.factoryTemperature);
            // As the notice says: its gamma too, but nothing else.
            EXPECT_EQ(served.wall.Ask(i, "QWB:GMM"), "22");
            EXPECT_EQ(served.wall.Ask(i, "QPC:PIC"), "060");
        }
    }
}
