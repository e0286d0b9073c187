#pragma once
// What the loopback tests of the two other-settings pages share: a simulated wall of three LAN
// displays of one model type, the real main window showing the other-settings tab of Page, and
// the frames the simulated displays received.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "sim/simdisplaywall.h"
#include "tests/view/mainwindowtestsupport.h"
#include "view/childview.h"
#include "view/maincontrolpanel.h"
#include "view/mainframe.h"
#include "view/subcontrolpanelbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The frames display received that contain command.
inline std::vector<std::string> FramesWith(CSimDisplay& display, const std::string& command)
{
    std::vector<std::string> frames;
    for (const std::vector<uint8_t>& request : display.Received()) {
        std::string text(request.begin(), request.end());
        if (text.find(command) != std::string::npos) {
            frames.push_back(std::move(text));
        }
    }
    return frames;
}

// Where a screenshot for a person to look at is saved (beside the test binaries' folder).
inline QString ScreenshotPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(name);
}

// Chooses the item with that code as a user would.
inline void ChooseCode(QComboBox* combo, int code)
{
    const int index = combo->findData(QVariant::fromValue<qint64>(code));
    ASSERT_GE(index, 0) << code;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

template <typename Page>
class OtherPageLoopbackTest : public MainWindowTest {
protected:
    void StartWall(int modelType, const char* firstAddress)
    {
        m_model.reset();  // the previous test type is given back first
        m_model = std::make_unique<ScopedModelType>(modelType);
        SimWallConfig config;
        config.modelType = modelType;
        config.count = 3;
        config.firstAddress = firstAddress;
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            std::unique_ptr<CDisplayDevice> device = devices.CreateDevice(modelType);
            ConnectionSettings settings;
            settings.SetLan(m_wall->Endpoint(i).Address(), m_wall->Endpoint(i).Port(), "", "", 1000);
            ASSERT_EQ(device->OpenLan(settings), 0);
            device->SetDisplayId(static_cast<int>(i) + 1);
            device->SelectInput(GetInputFamilyBase(GetInputFamily()));
            devices.AppendDevice(std::move(device));
        }
    }
    void TearDown() override
    {
        ClearDevices();
        if (m_wall) {
            m_wall->Stop();
        }
        MainWindowTest::TearDown();
    }

    // The main window up, the first display selected, the other-settings tab shown.
    Page& OpenOtherPage(CMainFrame& frame)
    {
        frame.show();
        EXPECT_TRUE(ProcessEventsUntil([&] { return !m_wall->Display(0).Received().empty(); }));
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        sub->messageBox = m_boxes.Box();
        for (size_t i = 0; i < sub->Pages().size(); ++i) {
            if (auto* page = dynamic_cast<Page*>(sub->Pages()[i])) {
                sub->SelectTabAsUser(static_cast<int>(i));
                EXPECT_TRUE(ProcessEventsUntil([&] { return page->isVisible(); }));
                return *page;
            }
        }
        ADD_FAILURE() << "no other-settings page";
        throw std::runtime_error("no page");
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
        ChooseCode(page.template ControlAs<QComboBox>(Page::kInputChangeModeId), 2);
        ChooseCode(page.template ControlAs<QComboBox>(Page::kPrimaryInputId), primary);
        ChooseCode(page.template ControlAs<QComboBox>(Page::kSecondaryInputId), secondary);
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

    CPellarDisplayDevice& Device(int index)
    {
        return static_cast<CPellarDisplayDevice&>(*GetDisplayDeviceManager().GetDeviceAt(index));
    }

    ScopedConnectionMode m_lan{kConnectionModeLan};
    std::unique_ptr<ScopedModelType> m_model;
    std::unique_ptr<CSimDisplayWall> m_wall;
    ScriptedBoxes m_boxes;
};
