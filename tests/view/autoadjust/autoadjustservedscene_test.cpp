// The adjustment wizard as the run command's user meets it: the camera module knows nothing of
// the wall but what quilvane-sim's scene server (here in-process, block 127.0.106.x) serves it
// over loopback, as QUILVANE_SIM_SCENE names it.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "sim/simsceneserver.h"
#include "tests/view/common/userinput.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/autoadjust/autoadjustcommand.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/autoadjust/autoadjustmsgbox.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/common/uitext.h"
#include "view/autoadjust/wizarddialog.h"

#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

namespace {

void Next(CWizardDialog& wizard)
{
    auto* next = wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId);
    ASSERT_TRUE(next->isEnabled()) << "page " << wizard.CurrentPage();
    EXPECT_TRUE(quilvane::test::UserClick(next));
    PumpEvents();
}

}  // namespace

TEST(AutoAdjustWizardServedScene, FindsAndAdjustsTheServedWall)
{
    AdjustWall wall(4, 4, "127.0.106.61");
    for (size_t i = 0; i < 4; ++i) {
        tagTilingInfo tiling{};
        tiling.enable = 1;
        tiling.position = int(i) + 1;
        tiling.hDisplays = 2;
        tiling.vDisplays = 2;
        ASSERT_EQ(theDisplayCommandControlPellar.SetMultiDisplaySetup(wall.devices[i], tiling), 0);
    }
    std::vector<CSimDisplay*> displays;
    for (size_t i = 0; i < 4; ++i)
        displays.push_back(&wall.Display(i));
    CSimSceneServer server("127.0.106.61", 0, displays);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    setenv("QUILVANE_SIM_SCENE", (server.Address() + ":" + std::to_string(server.Port())).c_str(), 1);
    BeforeAdjustmentStore().clear();
    AdjustmentResultStore().clear();
    AdjustmentDataStore().clear();
    LastAdjustedDisplays().clear();

    auto adjustment = std::make_unique<CAutoAdjustment>();
    adjustment->SetWorkFolder(wall.folder / "WorkTemp/");
    std::unique_ptr<CWizardDialog> wizard = CAutoAdjustCommand::BuildWizard(nullptr, *adjustment);
    ScriptedBox boxes;
    static_cast<CAutoAdjustDisplaySelectionPanel*>(wizard->Page(0))->messageBox = boxes.Seam();
    static_cast<CAutoAdjustLayoutPanel*>(wizard->Page(1))->messageBox = boxes.Seam();
    auto* connection = static_cast<CAutoAdjustCameraConnection*>(wizard->Page(3));
    auto* setup = static_cast<CAutoAdjustCameraSetup*>(wizard->Page(4));
    setup->showAutoFocusError = [](QWidget*) {};
    auto* progress = static_cast<CAutoAdjustProgress*>(wizard->Page(6));
    progress->messageBox = boxes.Seam();
    std::vector<QString> runMessages;
    progress->showRunMessage = [&runMessages](QWidget*, const QString&, const QString& text, int style) {
        runMessages.push_back(text);
        return style == CAutoAdjustMsgBox::kRetry ? CAutoAdjustMsgBox::kRetry : CAutoAdjustMsgBox::kFinish;
    };
    int endDialogs = 0;
    progress->runEndDialog = [&endDialogs](QWidget*, CAutoAdjustment*) {
        ++endDialogs;
        return IDOK;
    };

    wizard->show();
    PumpEvents();
    EXPECT_TRUE(quilvane::test::UserClick(
        wizard->Page(0)->GetDlgItemAs<QPushButton>(CAutoAdjustDisplaySelectionPanel::kAddAllId)));
    Next(*wizard);
    Next(*wizard);
    Next(*wizard);
    ASSERT_EQ(wizard->CurrentPage(), 3);
    EXPECT_TRUE(quilvane::test::UserClick(connection->GetDlgItemAs<QPushButton>(CAutoAdjustCameraConnection::kConnectId)));
    Next(*wizard);
    ASSERT_EQ(wizard->CurrentPage(), 4);
    EXPECT_TRUE(quilvane::test::UserClick(setup->GetDlgItemAs<QPushButton>(CAutoAdjustCameraSetup::kAutoSetupId)));
    ASSERT_TRUE(PumpUntil([&] { return !setup->IsWorkerRunning(); }, 120000));
    PumpEvents();
    Next(*wizard);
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

    PumpUntil([&] { return !wizard->isVisible(); }, 10000);
    const std::string shotFolder = setup->ShotFolder();
    wizard.reset();
    std::error_code ignored;
    std::filesystem::remove_all(shotFolder, ignored);
    adjustment.reset();
    unsetenv("QUILVANE_SIM_SCENE");
    BeforeAdjustmentStore().clear();
    AdjustmentResultStore().clear();
    AdjustmentDataStore().clear();
    LastAdjustedDisplays().clear();
}
