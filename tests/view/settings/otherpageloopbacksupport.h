#pragma once
// What the loopback tests of the two other-settings pages share beyond the settings-page
// fixture: the other-settings tab of Page and the Normal backup transfer both pages make.

#include "tests/view/common/userinput.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include <optional>
#include <utility>

template <typename Page>
class OtherPageLoopbackTest : public SettingsPageLoopbackTest {
protected:
    // The main window up, the first display selected, the other-settings tab shown.
    Page& OpenOtherPage(CMainFrame& frame) { return OpenPage<Page>(frame); }

    // Each of the position group's six edits has its spin buttons beside it, and a user's click
    // on the upper one steps the value up.
    void ExpectPositionSpinButtons(Page& page)
    {
        const int edits[] = {1179, 1222, 1173, 1152, 1227, 1338};
        const int spins[] = {1180, 1226, 1151, 1154, 1178, 1172};
        for (size_t i = 0; i < std::size(edits); ++i) {
            auto* spin = page.template ControlAs<CSpinButtonCtrl>(spins[i]);
            ASSERT_NE(spin, nullptr) << "spin " << spins[i];
            EXPECT_EQ(spin->Buddy(), page.template ControlAs<CEditEx>(edits[i])) << "spin " << spins[i];
        }
        auto* edit = page.template ControlAs<CEditEx>(1179);
        const QList<QToolButton*> arrows = page.template ControlAs<CSpinButtonCtrl>(1180)->template findChildren<QToolButton*>();
        ASSERT_EQ(arrows.size(), 2);
        QToolButton* up = arrows[0]->y() < arrows[1]->y() ? arrows[0] : arrows[1];
        const int before = edit->text().toInt();
        ASSERT_TRUE(quilvane::test::UserClick(up));
        EXPECT_EQ(edit->text().toInt(), before + 1);
    }

    // The first display's backup-input values as the page is to find them, then a refresh.
    void ShowBackupInput(Page& page, int mode, int primary, int secondary, int autoSwitchBack, int changingMode)
    {
        {
            const auto lock = Device(0).Lock();
            Device(0).SetInputChangeMode(mode);
            Device(0).SetBackupInputSetting(mode, primary, secondary);
            Device(0).SetAutoSwitchBackMode(autoSwitchBack);
            Device(0).SetChangingMode(changingMode);
        }
        page.UpdateFromDevice();
    }

    // With the first and third display checked and AutoTransfer off, Normal with these inputs is
    // chosen and transferred: both checked displays get the mode and the Normal parameters and no
    // changing mode, the unchecked one nothing.
    void ExpectNormalBackupTransfer(CMainFrame& frame, Page& page, int primary, int secondary)
    {
        Device(0).SetSelected(true);
        Device(1).SetSelected(false);
        Device(2).SetSelected(true);
        frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId)->click();
        ASSERT_EQ(AutoTransfer.load(), 0);
        ChooseItem(page.template ControlAs<QComboBox>(Page::kInputChangeModeId), 2);
        ChooseItem(page.template ControlAs<QComboBox>(Page::kPrimaryInputId), primary);
        ChooseItem(page.template ControlAs<QComboBox>(Page::kSecondaryInputId), secondary);
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            m_wall->Display(i).ClearReceived();
        }
        page.template ControlAs<QPushButton>(Page::kBackupTransferId)->click();
        for (int i : {0, 2}) {
            CSimDisplay& sim = m_wall->Display(static_cast<size_t>(i));
            const std::vector<std::string> frames = FramesWith(sim, "SBI");
            ASSERT_EQ(frames.size(), 2U) << i;
            EXPECT_EQ(frames[1].find("NOR"), frames[1].find("SBI") + 4) << frames[1];
            EXPECT_TRUE(FramesWith(sim, "SBI:CHM").empty()) << i;
            EXPECT_EQ(Device(i).GetInputChangeMode(), InputChangeMode::Normal);
            EXPECT_EQ(Device(i).GetBackupInputSetting(2),
                      std::make_pair(std::optional<int>(primary), std::optional<int>(secondary)));
        }
        EXPECT_TRUE(m_wall->Display(1).Received().empty());
        EXPECT_FALSE(page.EditCopy().GetInputChangeMode());
    }
};
