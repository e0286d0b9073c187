// The colour-matching page inside the real main window against a simulated wall of three LAN
// displays on loopback (block 127.0.101.x), used as a person would: a red test pattern reaches the
// display with AutoTransfer on and locks the other tabs and the File items until Off, and the
// transfer button sends the pattern to every checked display. Screenshots of both layouts are
// saved for a person to look at.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "sim/simdisplaywall.h"
#include "tests/view/mainwindowtestsupport.h"
#include "view/childview.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/maincontrolpanel.h"
#include "view/mainframe.h"
#include "view/subcolormatchingcorrinpanel.h"
#include "view/subcontrolpanelbase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <memory>
#include <stdexcept>

namespace {

using Page = CSubColorMatchingCorrinPanel;

// Matches the command as a plain substring of each recorded request and keeps the order of
// arrival. The record reaches back to the last ClearReceived, so a test that counts frames has to
// clear it first, or the traffic of opening the page is counted as well.
std::vector<std::string> FramesWith(CSimDisplay& display, const std::string& command)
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

// Resolved against the folder above the executable's, so the place of the images does not depend
// on the working directory of the run.
QString ScreenshotPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(name);
}

void Choose(QComboBox* combo, int code)
{
    // The entry is found by its item data, so a code need not equal its position in the list. A
    // code that is absent gives -1, and the ASSERT then leaves only this helper: the calling test
    // goes on with the combo unchanged.
    const int index = combo->findData(QVariant::fromValue<qint64>(code));
    ASSERT_GE(index, 0) << code;
    combo->setCurrentIndex(index);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is raised
    // by hand to make this count as one.
    emit combo->activated(index);
}

class SubColorMatchingLoopbackTest : public MainWindowTest {
protected:
    void StartWall(int modelType, const char* firstAddress)
    {
        // Assignment alone would build the new object before destroying the old one, and the old
        // one's give-back would then come last and undo the new type.
        m_model.reset();  // the previous test type is given back first
        m_model = std::make_unique<ScopedModelType>(modelType);
        SimWallConfig config;
        config.modelType = modelType;
        config.count = 3;
        config.firstAddress = firstAddress;
        // No port is fixed here; the devices take theirs from the wall's endpoints once Start has
        // succeeded.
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
            // Ids count from 1 while the wall and the device manager count from 0: Display(0) and
            // Device(0) belong to id 1.
            device->SetDisplayId(static_cast<int>(i) + 1);
            device->SelectInput(GetInputFamilyBase(GetInputFamily()));
            // Ownership passes to the manager and the local pointer is null afterwards, so
            // connection, id and input are all set before this.
            devices.AppendDevice(std::move(device));
        }
    }
    void TearDown() override
    {
        // The devices hold connections into the wall, so they go before it stops. The wall may
        // already be gone here, because the screenshot test resets it itself.
        ClearDevices();
        if (m_wall) {
            m_wall->Stop();
        }
        MainWindowTest::TearDown();
    }

    // The main window up, the first display selected, the colour-matching tab shown with its
    // values read from the display.
    Page& OpenPage(CMainFrame& frame)
    {
        frame.show();
        // The first request to arrive at display 0 shows that the window has begun to talk to it.
        EXPECT_TRUE(ProcessEventsUntil([&] { return !m_wall->Display(0).Received().empty(); }));
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        sub->messageBox = m_boxes.Box();
        for (size_t i = 0; i < sub->Pages().size(); ++i) {
            // The page is found by its type, and its index in Pages() then serves as the tab
            // number, so the two orders have to agree.
            if (auto* page = dynamic_cast<Page*>(sub->Pages()[i])) {
                sub->SelectTabAsUser(static_cast<int>(i));
                // A visible page is not enough: its values arrive from the display later, and a
                // test that started sooner would act on half-read state.
                EXPECT_TRUE(ProcessEventsUntil([&] {
                    return page->isVisible() && !Device(0).IsColorMatchingIncomplete() &&
                           Device(0).GetColorMatchingTestPattern().has_value();
                }));
                // Lets events that are still queued run out, at most 10 ms a round, so that the
                // refresh below is the last one before the test acts.
                for (int k = 0; k < 10; ++k) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                }
                page->UpdateFromDevice();
                return *page;
            }
        }
        ADD_FAILURE() << "no colour-matching page";
        // A fatal assertion needs a void function, and this one has to return a page, so the
        // exception ends the test instead.
        throw std::runtime_error("no page");
    }

    CPellarDisplayDevice& Device(int index)
    {
        // The cast is unchecked: it relies on StartWall having appended this device type for the
        // chosen model, and on an index from 0 to 2.
        return static_cast<CPellarDisplayDevice&>(*GetDisplayDeviceManager().GetDeviceAt(index));
    }

    // Declared first and so destroyed last: LAN mode stays in force until the wall and the model
    // type are gone.
    ScopedConnectionMode m_lan{kConnectionModeLan};
    std::unique_ptr<ScopedModelType> m_model;
    std::unique_ptr<CSimDisplayWall> m_wall;
    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_F(SubColorMatchingLoopbackTest, ARedPatternReachesTheDisplayAndLocksTabsAndFileItemsUntilOff)
{
    StartWall(8, "127.0.101.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPage(frame);
    ASSERT_EQ(AutoTransfer.load(), 1);
    CTabCtrlEx* tabs = frame.View()->SubControlPanel()->Tabs();
    page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)->click();
    auto* pattern = page.ControlAs<QComboBox>(Page::kTestPatternComboId);
    // Records the unlocked state first; without it, items that were grey from the start would pass
    // the lock checks below.
    ASSERT_TRUE(pattern->isEnabled());
    ASSERT_TRUE(page.Control(Page::kFunctionComboId)->isEnabled());
    for (int id : CMainControlPanel::kFileCommandIds) {
        ASSERT_TRUE(frame.MenuAction(id) == nullptr || frame.MenuAction(id)->isEnabled()) << id;
    }
    // Opening the page has read the pattern already, so the record is emptied to leave only what
    // the choice below causes.
    m_wall->Display(0).ClearReceived();

    Choose(pattern, 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(m_wall->Display(0), "CGP").empty(); }));
    EXPECT_NE(FramesWith(m_wall->Display(0), "CGP").front().find("CGP"), std::string::npos);
    EXPECT_TRUE(FramesWith(m_wall->Display(1), "CGP").empty());
    EXPECT_FALSE(page.Control(Page::kFunctionComboId)->isEnabled());
    // Tab 1 is the page in use and has to stay reachable, or the pattern could not be turned off
    // again; tabs 0, 2 and later are locked.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        EXPECT_EQ(tabs->isTabEnabled(tab), tab == 1) << tab;
    }
    // Ids without a menu action are skipped, so the count proves that the loop checked at least
    // one item.
    int greyed = 0;
    for (int id : CMainControlPanel::kFileCommandIds) {
        if (QAction* action = frame.MenuAction(id)) {
            EXPECT_FALSE(action->isEnabled()) << id;
            ++greyed;
        }
    }
    EXPECT_GT(greyed, 0);
    EXPECT_TRUE(frame.View()->MainControlPanel()->IsColorMatchingOn());

    Choose(pattern, 0);
    // The record was not cleared after the first choice and still holds its frame, so the wait
    // asks for a second one, sent by Off.
    ASSERT_TRUE(ProcessEventsUntil([&] { return FramesWith(m_wall->Display(0), "CGP").size() >= 2; }));
    EXPECT_TRUE(page.Control(Page::kFunctionComboId)->isEnabled());
    for (int tab = 0; tab < tabs->count(); ++tab) {
        EXPECT_TRUE(tabs->isTabEnabled(tab)) << tab;
    }
    for (int id : CMainControlPanel::kFileCommandIds) {
        if (QAction* action = frame.MenuAction(id)) {
            EXPECT_TRUE(action->isEnabled()) << id;
        }
    }
    EXPECT_FALSE(frame.View()->MainControlPanel()->IsColorMatchingOn());
    frame.close();
}

TEST_F(SubColorMatchingLoopbackTest, TheTransferSendsThePatternToEveryCheckedDisplay)
{
    StartWall(8, "127.0.101.11");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPage(frame);
    // The click toggles the setting from its starting 1 to 0; from here on a choice stays in the
    // page until the transfer button is pressed.
    frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId)->click();
    ASSERT_EQ(AutoTransfer.load(), 0);
    page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)->click();
    Choose(page.ControlAs<QComboBox>(Page::kTestPatternComboId), 3);
    ASSERT_EQ(page.EditCopy().GetColorMatchingTestPattern(), 3);
    Device(0).SetSelected(true);
    // The unchecked display sits between two checked ones, so neither "first only" nor "all up to
    // the last" could pass.
    Device(1).SetSelected(false);
    Device(2).SetSelected(true);
    // Cleared after the choice and right before the click, so each frame counted below comes from
    // the button.
    for (size_t i = 0; i < 3; ++i) {
        m_wall->Display(i).ClearReceived();
    }
    page.ControlAs<QPushButton>(Page::kTransferId)->click();
    // No event loop runs between the click and these checks, so the transfer has to be complete
    // when click() returns.
    for (size_t i : {0U, 2U}) {
        const std::vector<std::string> frames = FramesWith(m_wall->Display(i), "CGP");
        ASSERT_EQ(frames.size(), 1U) << i;
        EXPECT_NE(frames[0].find("B1"), std::string::npos) << frames[0];
        EXPECT_EQ(Device(static_cast<int>(i)).GetColorMatchingTestPattern(), 3);
    }
    EXPECT_TRUE(FramesWith(m_wall->Display(1), "CGP").empty());
    // A sent change leaves the edit copy, so a further transfer would not repeat pattern 3.
    EXPECT_FALSE(page.EditCopy().GetColorMatchingTestPattern().has_value());
    // Back to Off for the next window.
    Choose(page.ControlAs<QComboBox>(Page::kTestPatternComboId), 0);
    // AutoTransfer is still 0, so choosing Off sends nothing until this click.
    page.ControlAs<QPushButton>(Page::kTransferId)->click();
    frame.close();
}

TEST_F(SubColorMatchingLoopbackTest, ScreenshotsOfTheStandardAndTwelveSegmentLayouts)
{
    const struct {
        int model;
        const char* address;
        const char* file;
    } cases[] = {{8, "127.0.101.21", "colormatching-page-model8.png"},
                 {20, "127.0.101.31", "colormatching-page-model20.png"}};
    for (const auto& c : cases) {
        // Adds the model number to any failure message, since both layouts run through the same
        // lines.
        SCOPED_TRACE(c.model);
        StartWall(c.model, c.address);
        {
            // The inner scope destroys the window before its devices and wall are taken down. The
            // commands come first because the frame refers to them.
            RecordingCommands commands;
            CMainFrame frame(commands);
            frame.resize(1280, 900);
            Page& page = OpenPage(frame);
            // The function On (twelve segments where there are twelve), so that the grids open.
            Choose(page.ControlAs<QComboBox>(Page::kFunctionComboId), page.IsTwelveSegmentLayout() ? 2 : 1);
            if (!page.IsTwelveSegmentLayout()) {
                // The simulated display answers 2048 for every component; a real one starts neutral.
                for (int colour = 0; colour < 6; ++colour) {
                    // Sets component 3 of all six colours to 0 in the device object, before the
                    // enable click opens the grid.
                    Device(0).SetColorMatchingValue(colour, 3, 0);
                }
                page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)->click();
            }
            // Gives the newly opened grids time to be laid out and painted before the page is
            // grabbed.
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            EXPECT_TRUE(page.Control(Page::kHsvEditIds[0][0])->isEnabled());
            EXPECT_TRUE(page.Control(Page::kColorMatchingEditIds[0][0])->isEnabled());
            const QImage image = page.grab().toImage();
            EXPECT_GT(image.width(), 300);
            EXPECT_TRUE(image.save(ScreenshotPath(QString::fromLatin1(c.file))));
            frame.close();
        }
        ClearDevices();
        m_wall->Stop();
        // Leaves nothing for the next model's StartWall to collide with, and after the last round
        // TearDown finds a null wall and skips it.
        m_wall.reset();
    }
}
