// The main panel's display information text, its rule for reading values a page still lacks, and
// the rename of a display whose model names itself: the text headless, the rule as a table, the
// rename through the real window against a simulated LAN display on loopback (block 127.0.177.x).

#include "model/pellardisplaydevice.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/checklistboxex.h"
#include "view/common/dialogids.h"
#include "view/common/editex.h"
#include "view/common/renamedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace quilvane::test;

namespace {

// Every identity value the information text shows, and a name (identity complete).
void FillIdentity(CDisplayDevice& device)
{
    device.SetDisplayName("North");
    device.SetModelName("DR-55VA08");
    device.SetSerialCode("12345678");
    device.SetHorizontalFrequency(67.5);
    device.SetVerticalFrequency(60.04);
    device.SetAccumulatedTime(1234);
    device.SetVersion("V1.00");
}

}  // namespace

TEST_F(MainWindowTest, DisplayInformationTextShowsKnownValuesAndBareLabelsForTheRest)
{
    CDisplayDevice* known = AddDevice(7);
    FillIdentity(*known);
    CDisplayDevice* unknown = AddDevice(std::nullopt);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    EXPECT_EQ(panel->FormatDisplayInfo(*known),
              "Model Name: DR-55VA08\r\nSerial Number: 12345678\r\nDisplay ID: 007\r\nH Frequency: 67.5 kHz\r\n"
              "V Frequency: 60.0 Hz\r\nUsed Time: 1234 h\r\nVersion: V1.00");
    EXPECT_EQ(panel->FormatDisplayInfo(*unknown),
              "Model Name: \r\nSerial Number: \r\nDisplay ID: \r\nH Frequency: \r\nV Frequency: \r\nUsed Time: \r\n"
              "Version: ");
    {
        // The Dravin models show no frequencies.
        ScopedModelType dravin(33);
        EXPECT_EQ(panel->FormatDisplayInfo(*known),
                  "Model Name: DR-55VA08\r\nSerial Number: 12345678\r\nDisplay ID: 007\r\nUsed Time: 1234 h\r\n"
                  "Version: V1.00");
    }

    // The selected display's text fills control 1033.
    frame.show();
    auto* info = panel->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !info->toPlainText().isEmpty(); }));
    EXPECT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), unknown);  // listed first: no ID
    EXPECT_TRUE(info->toPlainText().startsWith("Model Name: \nSerial Number: \n")) << info->toPlainText().toStdString();
}

TEST_F(MainWindowTest, ReadIsNeededByPageWhileTheIdentityIsCompleteAndAlwaysWhileItIsNot)
{
    std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(5);
    FillIdentity(*device);
    ASSERT_FALSE(device->IsDeviceInfoIncomplete());
    ASSERT_TRUE(device->IsPictureInfoIncomplete());
    ASSERT_TRUE(device->IsOtherInfoIncomplete());
    ASSERT_TRUE(device->IsColorMatchingIncomplete());
    struct Case {
        int page;
        bool needed;
    };
    // Picture pages ask about the picture values, other-settings pages about the tiling and
    // the rest, the colour-matching page about its values; remote and calibration pages never
    // read; a page the rule does not know always reads.
    const Case cases[] = {{0, true},   {10, true},  {20, true},  {1, true},   {11, true},  {22, true},
                          {21, true},  {2, false},  {12, false}, {13, false}, {23, false}, {24, false},
                          {100, true}, {104, true}, {-1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(CMainControlPanel::IsReadNeeded(device.get(), c.page), c.needed) << c.page;
    }
    EXPECT_FALSE(CMainControlPanel::IsReadNeeded(nullptr, 0));

    // An incomplete identity is read on every page.
    std::unique_ptr<CDisplayDevice> fresh = GetDisplayDeviceManager().CreateDevice(5);
    fresh->SetModelName("DR-55VA08");
    for (int page : {2, 12, 13, 23, 24}) {
        EXPECT_TRUE(CMainControlPanel::IsReadNeeded(fresh.get(), page)) << page;
    }
    // A model outside the groups always reads.
    ScopedModelType dravin(33);
    EXPECT_TRUE(CMainControlPanel::IsReadNeeded(device.get(), 2));
}

namespace {

class RenameAutoNameTest : public SimWallWindowTest {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        SimWallSetup setup;
        // A display that names itself (its automatic name is its own setting, kept in the display):
        // the program reads the name as it connects, the way it meets such a display at a user's.
        setup.prepare = [](size_t, CSimDisplay& display) {
            display.UpdateState([](SimDisplayState& s) { s.values["QSU:LDN"] = "LOBBY01"; });
        };
        StartWall(8, 2, "127.0.177.1", setup);
    }

    // Renames the current display through the Rename button; answer fills the dialog as a user.
    void Rename(CMainControlPanel* panel, const std::function<void(CRenameDialog&)>& answer)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CRenameDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answered = true;
            answer(*dialog);
        });
        ASSERT_TRUE(UserClick(panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kRenameId)));
        EXPECT_TRUE(answered);
    }

    ScopedConnectionMode m_lan{kConnectionModeLan};
};

}  // namespace

TEST_F(RenameAutoNameTest, TheAutomaticNameIsTakenFromTheDisplayAndTurningItOffSendsTheTypedName)
{
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    CSimDisplay& display = m_wall->Display(0);

    // The display names itself: the box shows it; OK keeps it on and the list takes its name.
    bool shownOn = false;
    Rename(panel, [&](CRenameDialog& dialog) {
        shownOn = dialog.AutoNameCheck()->isChecked();
        EXPECT_TRUE(UserClick(dialog.GetDlgItemAs<QPushButton>(IDOK)));
    });
    EXPECT_TRUE(shownOn);
    EXPECT_EQ(CountReceived(display, "SSU"), 1) << CountReceived(display, "SSU");
    EXPECT_EQ(CountReceived(display, "ADN1"), 1);
    EXPECT_EQ(CountReceived(display, "LDN"), 1);  // the read of its own name, no name sent
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetDisplayName(), "LOBBY01");
    EXPECT_EQ(panel->DisplayList()->item(0)->text(), " LOBBY01 (127.0.177.1)");

    // Turned off, the typed name goes to the display after the switch.
    display.ClearReceived();
    Rename(panel, [&](CRenameDialog& dialog) {
        EXPECT_TRUE(UserClick(dialog.AutoNameCheck()));
        EXPECT_TRUE(UserType(dialog.NameEdit(), "North"));
        EXPECT_TRUE(UserClick(dialog.GetDlgItemAs<QPushButton>(IDOK)));
    });
    const std::vector<std::string> sets = FramesWith(display, "SSU");
    ASSERT_EQ(sets.size(), 2U);
    EXPECT_NE(sets[0].find("ADN0"), std::string::npos) << sets[0];
    EXPECT_NE(sets[1].find("North"), std::string::npos) << sets[1];
    EXPECT_EQ(panel->DisplayList()->item(0)->text(), " North (127.0.177.1)");
    frame.close();
}
