// The layout editor on its own, offscreen, as the layout dialog and the adjustment wizard host it:
// the wizard's reduced and hidden-control editors, the question when a count change leaves tiles
// outside, the greyed frame-control auto setup, a failed read that keeps the earlier record, and
// the tile label that shortens to its first character.

#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "tests/view/common/userinput.h"
#include "tests/view/layout/layouttestsupport.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/common/dialogbase.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/layout/multiinputpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Runs a layout panel without its dialog. Wall() adds displays that already hold tiling records,
// Show() hosts a panel over them and waits for its first layout, and the test then works the
// combos and tiles and looks at the records again. A test needing another connection mode declares
// its own scoped object, which takes over from m_offline until the test ends.
class LayoutPanelTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
    }
    void TearDown() override
    {
        // The base fixture is torn down while the display commands are still connected; they are
        // released last.
        MainWindowTest::TearDown();
        ReleaseDisplayCommands();
    }

    // Displays with stored records, offline (reads answer the stored record, sets store it).
    std::vector<CDisplayDevice*> Wall(int count, int h, int v, const std::vector<int>& positions)
    {
        std::vector<CDisplayDevice*> devices;
        for (int i = 0; i < count; ++i) {
            CDisplayDevice* device = AddDevice(i + 1);
            tagTilingInfo record;
            record.enable = 1;
            record.hDisplays = h;
            record.vDisplays = v;
            // An empty list numbers the displays 1, 2, 3 and so on. Otherwise the list needs at
            // least count entries, because it is indexed without a check: {4, 3, 2, 1} puts the
            // first display in cell 4.
            record.position = positions.empty() ? i + 1 : positions[i];
            device->SetTilingInfo(&record);
            device->SetSelectionBits(CDisplayDevice::kSelectionChecked, true);
            devices.push_back(device);
        }
        // Needs a wall of at least one display.
        GetDisplayDeviceManager().SetCurrentDevice(devices.front());
        return devices;
    }

    // A panel in a host window, shown and read once.
    std::unique_ptr<CLayoutPanel> Show(CDialogBase& host, const std::vector<CDisplayDevice*>& devices, int mode,
                                       const std::function<void(CLayoutPanel&)>& configure = {})
    {
        // The panel has both a parent and a unique_ptr, so a test must declare the host before the
        // panel. The panel then goes first and leaves its parent; the other way round, Qt would
        // delete it with the host and the pointer would delete it again.
        auto panel = std::make_unique<CLayoutPanel>(&host);
        panel->messageBox = m_boxes.Box();
        // The job runs directly in the caller and its result is passed straight back, so a read or
        // apply has finished when the call returns and no wait dialog gets in the way.
        panel->runWaitJob = [](QWidget*, std::function<int()> job) { return job(); };
        // Runs before the tiles are created, so they are built for an editor that already has its
        // reduced or hidden form.
        if (configure) {
            configure(*panel);
        }
        panel->CreateItems(devices, mode);
        panel->setGeometry(0, 0, 768, 500);
        host.resize(768, 500);
        host.show();
        panel->show();
        // A position above 0 means the first tile has been placed. The result of the wait is
        // dropped, so after a time-out the panel is returned all the same and the test's own
        // checks fail.
        ProcessEventsUntil([&] { return !panel->Items().empty() && panel->Items().front()->Position() > 0; });
        return panel;
    }

    // Qt counts a widget as visible only when its ancestors are shown too, so this tells something
    // only after Show().
    static bool Shown(const CLayoutPanel& panel, int id) { return panel.GetDlgItem(id)->isVisible(); }

    // Members are built before SetUp() and destroyed after TearDown(), so the offline mode covers
    // both.
    ScopedConnectionMode m_offline{kConnectionModeOffline};
    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_F(LayoutPanelTest, WizardEditorsShowCountsOnlyOrNothingAndStoreWithoutSending)
{
    ScopedModelType model(10);
    const std::vector<CDisplayDevice*> devices = Wall(4, 2, 2, {4, 3, 2, 1});
    CDialogBase host(0, nullptr);
    std::unique_ptr<CLayoutPanel> reduced = Show(host, devices, 0, [](CLayoutPanel& p) { p.SetFullEditor(false); });
    for (int id : {CLayoutPanel::kHComboId, CLayoutPanel::kVComboId, CLayoutPanel::kOrientationComboId}) {
        EXPECT_TRUE(Shown(*reduced, id)) << id;
    }
    for (int id : {CLayoutPanel::kBezelHEditId, CLayoutPanel::kFrameControlComboId, CLayoutPanel::kMultiComboId,
                   CLayoutPanel::kFrameControlAutoId}) {
        EXPECT_FALSE(Shown(*reduced, id)) << id;
    }
    EXPECT_EQ(reduced->TopMargin(), 55);
    EXPECT_FALSE(reduced->Items().front()->GetDlgItem(CLayoutItem::kCheckId)->isVisible());
    EXPECT_EQ(reduced->Items().front()->Position(), 4);

    // The wizard's layout page: a forced read, then an apply that only stores.
    tagTilingInfo moved = *devices[0]->GetTilingInfo();
    moved.position = 2;
    // The panel still holds the old cells here. With the third display's record changed as well,
    // the wall goes from 4, 3, 2, 1 to 2, 3, 4, 1, which the forced read must pick up.
    devices[0]->SetTilingInfo(&moved);
    moved.position = 4;
    devices[2]->SetTilingInfo(&moved);
    EXPECT_EQ(reduced->ReadLayout(true, true, true), 0);
    EXPECT_EQ(reduced->Items()[0]->Position(), 2);
    EXPECT_EQ(GetLastLayoutSettings().h, 2);
    // The first and fourth tiles trade cells 2 and 1, so the cells become 1, 3, 4, 2 and no two
    // tiles share one.
    reduced->Items()[0]->SetPosition(1);
    reduced->Items()[3]->SetPosition(2);
    EXPECT_EQ(reduced->ApplyLayout(false, false, false), 0);
    EXPECT_EQ(devices[0]->GetTilingInfo()->position, 1);
    EXPECT_EQ(devices[3]->GetTilingInfo()->position, 2);
    EXPECT_EQ(GetLastLayoutSettings(), reduced->CurrentSettings());

    // The retouch page with every control hidden and no dragging.
    CDialogBase other(0, nullptr);
    std::unique_ptr<CLayoutPanel> hidden = Show(other, devices, 0, [](CLayoutPanel& p) {
        p.SetControlsShown(false);
        p.SetDraggable(false);
        p.SetSelectByCurrent(false);
    });
    EXPECT_FALSE(Shown(*hidden, CLayoutPanel::kHComboId));
    EXPECT_EQ(hidden->TopMargin(), 10);
    CLayoutItem* tile = hidden->Items()[1];
    // The pointer moves 30 pixels each way with the button down, so the absent drag window comes
    // from SetDraggable(false), not from too short a move. The press must still select the tile,
    // although the first display is the current one.
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(tile, QPoint(40, 40));
    EXPECT_FALSE(tile->HasDragWindow());
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(40, 40));
    ProcessEventsUntil([&] { return hidden->SelectedDisplay() == devices[1]; });
    EXPECT_EQ(hidden->SelectedDisplay(), devices[1]);
    EXPECT_TRUE(tile->IsSelected());
}

TEST_F(LayoutPanelTest, ACountThatLeavesTilesOutsideAsksFirst)
{
    ScopedModelType model(5);
    // The first two report the same cell: the first keeps it with the conflict mark.
    const std::vector<CDisplayDevice*> devices = Wall(3, 3, 2, {4, 4, 6});
    CDialogBase host(0, nullptr);
    std::unique_ptr<CLayoutPanel> panel = Show(host, devices, 1);
    auto* hCombo = panel->GetDlgItemAs<QComboBox>(CLayoutPanel::kHComboId);
    ASSERT_EQ(hCombo->currentText(), "3");
    ASSERT_TRUE(panel->Items()[0]->Conflict());

    // One answer is queued, and the first question uses it up. The second question finds none left
    // and is answered Yes.
    m_boxes.answers = {7};  // No
    // Two columns by two rows give four cells, so the tile in cell 6 would fall outside. After No,
    // the combo goes back to 3 and the tiles stay where they were.
    ASSERT_TRUE(quilvane::test::UserChoose(hCombo, "2"));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Layout.QUESTION_INITPOSITION"});
    EXPECT_EQ(hCombo->currentText(), "3");
    EXPECT_EQ(panel->Items()[0]->Position(), 4);

    ASSERT_TRUE(quilvane::test::UserChoose(hCombo, "2"));  // Yes
    EXPECT_EQ(panel->HCount(), 2);
    EXPECT_EQ(panel->VCount(), 2);
    // Yes numbers the tiles again in their own order, so the third goes from cell 6 to cell 3.
    EXPECT_EQ(panel->Items()[2]->Position(), 3);
    // Renumbering keeps the mark: only an apply clears it.
    EXPECT_TRUE(panel->Items()[0]->Conflict());
}

// Qt doesn't show a child that is added to a parent already on screen until it is told to. The
// panel is first shown with two of the four displays, so the later tiles meet exactly that case.
TEST_F(LayoutPanelTest, TilesCreatedOnAPanelOnScreenAreShownWithoutAResize)
{
    ScopedModelType model(5);
    const std::vector<CDisplayDevice*> devices = Wall(4, 2, 2, {});
    CDialogBase host(0, nullptr);
    std::unique_ptr<CLayoutPanel> panel = Show(host, {devices[0], devices[1]}, 0);
    ASSERT_TRUE(panel->Items()[1]->isVisible());
    const QSize size = panel->size();

    // As the wizard's layout page does when it is entered again.
    panel->CreateItems(devices, 0);
    EXPECT_EQ(panel->ReadLayout(true, true, true), 0);
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return std::all_of(panel->Items().begin(), panel->Items().end(),
                           [](CLayoutItem* item) { return item->isVisible(); });
    }));
    // The unchanged size proves that no resize helped to bring the new tiles up.
    EXPECT_EQ(panel->size(), size);
    EXPECT_EQ(panel->Items()[3]->Position(), 4);
}

TEST_F(LayoutPanelTest, SevenRowsGreyTheFrameControlAutoSetup)
{
    ScopedModelType model(10);
    CDialogBase host(0, nullptr);
    std::unique_ptr<CLayoutPanel> panel = Show(host, Wall(14, 2, 7, {}), 1);
    auto* button = panel->GetDlgItemAs<QPushButton>(CLayoutPanel::kFrameControlAutoId);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->isEnabled());
    auto* hCombo = panel->GetDlgItemAs<QComboBox>(CLayoutPanel::kHComboId);
    // Choosing three columns also changes the row count, without touching the row combo. The
    // fourteen tiles still fit, as 3 x 6 gives 18 cells.
    ASSERT_TRUE(quilvane::test::UserChoose(hCombo, "3"));
    EXPECT_TRUE(button->isEnabled());  // six rows
}

TEST_F(LayoutPanelTest, AFailedReadKeepsTheEarlierRecord)
{
    ScopedModelType model(5);
    ScopedConnectionMode lan(kConnectionModeLan);  // never opened: every read fails at once
    // The stored cells are the reverse of tile order, so the position check below can tell a
    // layout taken from the record from one that fell back to tile order.
    const std::vector<CDisplayDevice*> devices = Wall(2, 2, 1, {2, 1});
    const tagTilingInfo earlier = *devices[0]->GetTilingInfo();
    CDialogBase host(0, nullptr);
    std::unique_ptr<CLayoutPanel> panel = Show(host, devices, 1);
    EXPECT_EQ(devices[0]->GetTilingInfo(), earlier);
    // Unread, the wall is laid out in tile order.
    EXPECT_EQ(panel->Items()[0]->Position(), 1);
}

TEST_F(LayoutPanelTest, TileLabelShortensToItsFirstCharacter)
{
    ScopedModelType model(5);
    const std::vector<CDisplayDevice*> devices = Wall(1, 2, 1, {});
    devices[0]->SetDisplayId(12);
    CDialogBase host(0, nullptr);
    std::unique_ptr<CLayoutPanel> panel = Show(host, devices, 1);
    CLayoutItem* tile = panel->Items()[0];
    const int width = QFontMetrics(tile->GetDlgItem(CLayoutItem::kLabelId)->font()).horizontalAdvance("12");
    // The exact width of "12" still fits; one pixel less cuts the label to its first character and
    // a star.
    EXPECT_EQ(tile->BuildLabelText(width, false), "12");
    EXPECT_EQ(tile->BuildLabelText(width - 1, false), "1*");
    EXPECT_EQ(tile->BuildLabelText(200, true), "ID=12");
    tile->resize(40, 30);
    const QString shown = tile->GetDlgItemAs<QLabel>(CLayoutItem::kLabelId)->text();
    // The font decides whether "12" fits a tile this narrow, so both forms are accepted. The
    // tooltip carries the full text either way.
    EXPECT_TRUE(shown == "12" || shown == "1*") << shown.toStdString();
    EXPECT_EQ(tile->toolTip(), "ID=12");
}

TEST_F(LayoutPanelTest, MultiInputListsAndAModeChangeStartsFromOff)
{
    // Types 21 and 22 list the same inputs, each with the code of its own family.
    for (const auto& [type, expected] : {std::pair{21, std::vector<int>{900, 901, 902, 904, 905, 906}},
                                         std::pair{22, std::vector<int>{920, 921, 922, 924, 925, 926}}}) {
        // The input list depends on the model type in force, so each type is set only for its own
        // pass.
        ScopedModelType model(type);
        std::vector<int> codes;
        for (const auto& [key, code] : CMultiInputPanel::InputEntries()) {
            codes.push_back(code);
        }
        EXPECT_EQ(codes, expected) << "type " << type;
    }
    ScopedModelType model(23);
    std::vector<int> codes;
    for (const auto& [key, code] : CMultiInputPanel::InputEntries()) {
        codes.push_back(code);
    }
    // The codes are not in ascending order, so this comparison checks the order of the list as
    // well as its content.
    EXPECT_EQ(codes, (std::vector<int>{960, 961, 964, 962, 965}));

    CDisplayDevice* device = AddDevice(1);
    GetDisplayDeviceManager().SetCurrentDevice(device);
    MultiInputInfo info;
    info.type = 1;
    info.sources = {961, 964, 962, 965};
    info.sound = 4;
    dynamic_cast<CPellarDisplayDevice*>(device)->SetMultiInputInfo(info);
    CDialogBase host(0, nullptr);
    CMultiInputPanel page(&host);
    page.setGeometry(0, 0, 660, 420);
    host.resize(660, 420);
    // The page takes its choices from the current display, so the display and its settings must be
    // in place before this call.
    page.InitDialog();
    host.show();
    EXPECT_EQ(page.Choice().type, 1);
    EXPECT_EQ(page.Choice().sound, 4);
    EXPECT_EQ(page.Choice().sources, (std::array<int, 4>{961, 964, 962, 965}));
    auto* mode = page.GetDlgItemAs<QComboBox>(CMultiInputPanel::kModeId);
    ASSERT_TRUE(quilvane::test::UserChoose(mode, 7));  // PBP left and right
    EXPECT_EQ(page.Choice().sound, 0);
    // The earlier sources are not carried over: all four return to 960, the first entry of this
    // type's list, and the sound returns to 0.
    EXPECT_EQ(page.Choice().sources, (std::array<int, 4>{960, 960, 960, 960}));
    // Two pictures need two input areas, so the third is hidden. isVisibleTo() asks about the area
    // within the page, whether or not the page itself is on screen.
    EXPECT_FALSE(page.GetDlgItem(CMultiInputPanel::kAreaIds[2])->isVisibleTo(&page));
    ASSERT_TRUE(quilvane::test::UserChoose(mode, 0));
    EXPECT_FALSE(page.GetDlgItem(CMultiInputPanel::kSoundId)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(CMultiInputPanel::kInputIds[0])->isEnabled());
}
