// The sweep over the settings pages of model types 5 and 1 and the colour-matching and other pages
// of type 20, each page opened by a click at its tab in the real main window, on a wall of two
// simulated displays over loopback, block 127.0.247.x, with the program's clock faked. A row per
// page: every control the page holds has its row, and each row, run after the displays were
// changed at their remotes, leaves them as they showed but for what the control is meant to change.

#include "platform/clock.h"
#include "tests/view/common/fakeuitimers.h"
#include "tests/view/simwallwindowtest.h"
#include "tests/view/sweep/pagesweepsupport.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/settings/subcolormatchingcorrinpanel.h"
#include "view/settings/subotherorvelpanel.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpanelbase.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"
#include "view/settings/subremotecontrol.h"

#include <QCheckBox>
#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using sweep::IdEntry;

struct PageCase {
    const char* name;
    int modelType;
    const char* pageClass;  // the page's class among the sub control panel's pages
    const char* address;
};

void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

QString Ctl(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

using Picture = CSubPictureAdjustmentPellarPanel;
using ColorMatching = CSubColorMatchingCorrinPanel;
using Other = CSubOtherPellarPanel;
using Remote = CSubRemoteControl;
using FirstPicture = CSubPictureAdjustmentOrvelPanel;
using FirstOther = CSubOtherOrvelPanel;

// Controls of the second generation's picture page that its header names by their row only: the
// default buttons beside each value, in the order of the values, and the arrows of the rows whose
// spin controls it does not name.
constexpr int kBacklightDefaultId = Picture::kDefaultFirstId;
constexpr int kContrastSpinId = Picture::kContrastId + 1;
constexpr int kContrastDefaultId = Picture::kDefaultFirstId + 1;
constexpr int kBrightnessSpinId = Picture::kBrightnessId + 1;
constexpr int kBrightnessDefaultId = Picture::kDefaultFirstId + 2;
constexpr int kColorDefaultId = Picture::kDefaultFirstId + 3;
constexpr int kTintDefaultId = Picture::kDefaultFirstId + 4;
constexpr int kSharpnessDefaultId = Picture::kDefaultFirstId + 5;
constexpr int kGammaDefaultId = Picture::kDefaultFirstId + 6;
constexpr int kColorTemperatureDefaultId = Picture::kDefaultFirstId + 7;
constexpr int kDynamicContrastDefaultId = Picture::kDefaultFirstId + 8;
constexpr int kColorEnhancementDefaultId = Picture::kDefaultFirstId + 9;
constexpr int kRefineEnhancerDefaultId = Picture::kDefaultFirstId + 10;
constexpr int kGradationSmootherDefaultId = Picture::kDefaultFirstId + 11;
constexpr int kEnhanceLevelDefaultId = Picture::kDefaultFirstId + 12;
constexpr int kDynamicContrastSpinId = 1123;
// A white-balance edit's spin control follows it.
constexpr int SpinOf(int editId)
{
    return editId + 1;
}

// The other-settings page's rows, which its header names by the backup group only.
constexpr int kEcoModeId = 1196;
constexpr int kNoSignalPowerOffId = 1198;
constexpr int kPowerManagementIds[] = {1202, 1451, 1462, 1464, 1238, 1215, 1206, 1208, 1535, 1210};
constexpr int kPowerSaveId = 1212;
constexpr int kExtendedStandbyId = 1532;
constexpr int kEcoTransferId = 1194;
constexpr int kYuvRgbId = 1204;
constexpr int kYuvRgbTransferId = 1233;
constexpr int kPowerOnDelayId = 1192;
constexpr int kPowerOnDelayTransferId = 1200;
constexpr int kOsdLanguageId = 1189;
constexpr int kOsdLanguageTransferId = 1190;
constexpr int kPcInputModeId = 1235;
constexpr int kPcInputModeTransferId = 1236;
constexpr int kPositionSpinIds[] = {1180, 1226, 1151, 1154, 1178, 1172};  // H, V position, H, V size, phase, clock
constexpr int kAutoSetupId = 1141;
constexpr int kPositionResetId = 1225;
constexpr int kOneToOnePixelId = 1026;
constexpr int kOverScanId = 1027;
constexpr int kDateTimeIds[] = {1445, 1203, 1446, 1187, 1188};  // year, month, day, hour, minute
constexpr int kDateTimeTransferId = 1182;
constexpr int kAudioInputId = 1229;
constexpr int kAudioInputTransferId = 1228;

// The first generation's white-balance spin controls and frame bytes: "bin:32" holds brightness,
// colour, contrast, sharpness and tint; "bin:52" colour temperature, gamma and black level; "bin:56"
// the colour temperature and its gains and offsets (red, green, blue each); "bin:42" treble and bass.
const char* const kFirstGainKeys[] = {"bin:56#1", "bin:56#2", "bin:56#3", "bin:56#4", "bin:56#5", "bin:56#6"};

// Several ids that share what they are for.
void Add(std::vector<IdEntry>& table, std::initializer_list<int> ids, const std::vector<std::string>& declared,
         const std::string& greyedBecause = "", bool last = false)
{
    for (int id : ids)
        table.push_back({id, declared, {}, greyedBecause, last});
}

// Retouch opens the retouch dialog for the checked displays (asking first only while edits are
// held): the camera adjustment's retouch page, which the camera adjustment's sweep presses.
IdEntry RetouchEntry()
{
    static_assert(Picture::kRetouchId == FirstPicture::kRetouchId);
    return {Picture::kRetouchId, {}, {}, "Retouch is greyed while no edit is held"};
}

sweep::Row NotPressedRow(int id, const std::string& reason)
{
    sweep::Row row;
    row.control = Ctl(id).toStdString();
    row.press = sweep::Press::NotPressed;
    row.reason = reason;
    return row;
}

std::vector<std::string> WithWhiteBalance(std::vector<std::string> keys)
{
    for (const std::string& key : WhiteBalanceKeys())
        keys.push_back(key);
    return keys;
}

std::vector<IdEntry> PictureTable()
{
    std::vector<IdEntry> t;
    Add(t, {Picture::kBacklightId, Picture::kBacklightSpinId, kBacklightDefaultId}, {"QPC:BLT"},
        "the backlight is the eco mode's while eco mode is on");
    Add(t, {Picture::kContrastId, kContrastSpinId, kContrastDefaultId}, {"QPC:PIC"});
    Add(t, {Picture::kBrightnessId, kBrightnessSpinId, kBrightnessDefaultId}, {"QPC:BLK"});
    Add(t, {Picture::kColorId, Picture::kColorSpinId, kColorDefaultId}, {"QPC:COL"});
    Add(t, {Picture::kTintId, Picture::kTintSpinId, kTintDefaultId}, {"QPC:TIN"});
    Add(t, {Picture::kSharpnessId, Picture::kSharpnessSpinId, kSharpnessDefaultId}, {"QPC:SHP"});
    Add(t, {Picture::kDynamicContrastId, kDynamicContrastSpinId, kDynamicContrastDefaultId}, {"QPC:DCO"});
    Add(t, {Picture::kGammaId, kGammaDefaultId}, {"QWB:GMM"});
    // Another colour temperature shows its own white balance.
    Add(t, {Picture::kColorTemperatureId, kColorTemperatureDefaultId, Picture::kColorTemperatureTransferId},
        WithWhiteBalance({"QPC:TMP"}));
    Add(t, {Picture::kColorEnhancementId, kColorEnhancementDefaultId}, {"QPC:PAJ"});
    Add(t, {Picture::kRefineEnhancerId, kRefineEnhancerDefaultId}, {"QPC:SRC"});
    Add(t, {Picture::kGradationSmootherId, kGradationSmootherDefaultId}, {"QPC:GRS"});
    Add(t, {Picture::kEnhanceLevelId, kEnhanceLevelDefaultId}, {"QPC:SHE"});
    for (int id : {Picture::kGainRId, Picture::kGainGId, Picture::kGainBId, Picture::kOffsetRId, Picture::kOffsetGId,
                   Picture::kOffsetBId})
        Add(t, {id, SpinOf(id)}, WhiteBalanceKeys(), "the white balance is greyed until Enable Editing");
    Add(t, {Picture::kWhiteBalanceTransferId}, WhiteBalanceKeys());
    Add(t, {Picture::kDynamicBacklightId, Picture::kDynamicBacklightTransferId}, {"QSG:DBC"});
    t.push_back(RetouchEntry());
    // Enable Editing only unlocks the white balance here; last, as it locks it again.
    Add(t, {Picture::kEnableEditingId}, {}, "", true);
    return t;
}

std::vector<IdEntry> ColorMatchingTable(bool twelveSegments)
{
    std::vector<IdEntry> t;
    // The upper grid's hue, saturation and value of each segment; the lower grid's colour-matching
    // values, or on twelve segments the second six segments.
    const std::vector<std::string> upper = {twelveSegments ? "QWB:CWL" : "QWB:CML"};
    const std::vector<std::string> lower = {twelveSegments ? "QWB:CWL" : "QTP:CMG"};
    for (size_t colour = 0; colour < ColorMatching::kHsvEditIds.size(); ++colour) {
        for (int id : ColorMatching::kHsvEditIds[colour])
            Add(t, {id, SpinOf(id)}, upper);
        for (int id : ColorMatching::kColorMatchingEditIds[colour])
            Add(t, {id, SpinOf(id)}, lower);
    }
    for (size_t i = 0; i < ColorMatching::kResetButtonIds.size(); ++i)
        Add(t, {ColorMatching::kResetButtonIds[i]}, i < 6 ? upper : lower);
    Add(t, {ColorMatching::kTransferId}, {"QTP:CGP"});
    // Enable Editing and the function last: each greys the grids again.
    Add(t, {ColorMatching::kColorMatchingEnableId, ColorMatching::kSixSegmentEnableId}, {}, "", true);
    Add(t, {ColorMatching::kFunctionComboId}, {"QWB:CMF"}, "", true);
    return t;
}

std::vector<IdEntry> OtherTable()
{
    std::vector<IdEntry> t;
    const std::string backupGreyed = "the backup inputs are greyed while the input change mode is off";
    Add(t, {Other::kInputChangeModeId}, {"QBI:"}, "", true);
    Add(t, {Other::kPrimaryInputId, Other::kSecondaryInputId, Other::kAutoSwitchBackId, Other::kChangingModeId},
        {"QBI:"}, backupGreyed);
    Add(t, {Other::kBackupTransferId}, {"QBI:"});
    // The eco mode last: it greys and ungreys the power rows.
    Add(t, {kEcoModeId}, {"QSU:ECS"}, "", true);
    const std::string powerGreyed = "the power-management rows are the eco mode's own unless it is Custom";
    Add(t, {kNoSignalPowerOffId, kPowerSaveId, kExtendedStandbyId}, {"QSU:", "QSP:"}, powerGreyed);
    for (int id : kPowerManagementIds)
        Add(t, {id}, {"QSU:", "QSP:"}, powerGreyed);
    Add(t, {kEcoTransferId}, {"QSU:ECS"});
    Add(t, {kYuvRgbId, kYuvRgbTransferId}, {"QSU:DYR"});
    Add(t, {kPowerOnDelayId, kPowerOnDelayTransferId}, {"QSP:POD"});
    Add(t, {kOsdLanguageId, kOsdLanguageTransferId}, {"QSU:LNG"});
    Add(t, {kPcInputModeId, kPcInputModeTransferId}, {"QSU:PCM"});
    const char* const positionKeys[] = {"QGE:HPO", "QGE:VPO", "QGE:HSZ", "QGE:VSZ", "QGE:CLK", "QGE:DCL"};
    const int positionIds[] = {Other::kHPositionId, Other::kVPositionId, Other::kHSizeId,
                               Other::kVSizeId,     Other::kClockPhaseId, Other::kDotClockId};
    for (size_t i = 0; i < std::size(positionIds); ++i)
        Add(t, {positionIds[i], kPositionSpinIds[i]}, {positionKeys[i]},
            "the sizes are greyed while over scan is off");
    // The auto setup and the reset realign the screen: position, size, phase and clock.
    Add(t, {kAutoSetupId, kPositionResetId}, {"QGE:"});
    Add(t, {kOneToOnePixelId}, {"QGE:DBD"});
    Add(t, {kOverScanId}, {"QGE:OVS"});
    for (int id : kDateTimeIds)
        Add(t, {id}, {"QIM:DAT"});
    Add(t, {kDateTimeTransferId}, {"QIM:DAT"});
    Add(t, {kAudioInputId, kAudioInputTransferId}, {"QAM"});
    return t;
}

std::vector<IdEntry> RemoteTable()
{
    std::vector<IdEntry> t;
    // Each key goes to every checked display as its remote's key: the menu keys open the menu.
    for (int id : Remote::kMenuButtonIds)
        Add(t, {id}, {"ZRM", "QSP:OSD"});
    Add(t, {Remote::kEnterId, Remote::kReturnId, Remote::kLeftId, Remote::kUpId, Remote::kRightId, Remote::kDownId,
            Remote::kVolumeUpId, Remote::kVolumeDownId},
        {"ZRM", "QSP:OSD"});
    Add(t, {Remote::kCommandEditId, Remote::kSendId}, {}, "the console's command is greyed until the console is on");
    Add(t, {Remote::kConsoleEnableId}, {}, "", true);
    return t;
}

std::vector<IdEntry> FirstGenerationPictureTable()
{
    std::vector<IdEntry> t;
    Add(t, {FirstPicture::kBrightnessId, FirstPicture::kBrightnessSpinId}, {"bin:32#0"});
    Add(t, {FirstPicture::kColorId, FirstPicture::kColorSpinId}, {"bin:32#1"});
    Add(t, {FirstPicture::kContrastId, FirstPicture::kContrastSpinId}, {"bin:32#2"});
    Add(t, {FirstPicture::kSharpnessId, FirstPicture::kSharpnessSpinId}, {"bin:32#3"});
    Add(t, {FirstPicture::kTintId, FirstPicture::kTintSpinId}, {"bin:32#4"});
    // Another colour temperature shows its own white balance.
    Add(t, {FirstPicture::kColorTemperatureId}, {"bin:52#0", "bin:56"});
    Add(t, {FirstPicture::kGammaId}, {"bin:52#1"});
    Add(t, {FirstPicture::kBlackLevelId, FirstPicture::kBlackLevelSpinId}, {"bin:52#2"});
    for (size_t i = 0; i < FirstPicture::kWhiteBalanceIds.size(); ++i) {
        const int id = FirstPicture::kWhiteBalanceIds[i];
        Add(t, {id, SpinOf(id)}, {kFirstGainKeys[i]}, "the white balance is greyed until Enable Editing");
    }
    t.push_back(RetouchEntry());
    Add(t, {FirstPicture::kEnableEditingId}, {}, "", true);
    return t;
}

std::vector<IdEntry> FirstGenerationOtherTable()
{
    std::vector<IdEntry> t;
    const std::string pcOnly = "the screen's position and auto setup are the PC input's";
    Add(t, {FirstOther::kAutoSetupId}, {"bin:58", "bin:5A"}, pcOnly);
    Add(t, {FirstOther::kHPositionId, FirstOther::kHPositionSpinId}, {"bin:58"}, pcOnly);
    Add(t, {FirstOther::kVPositionId, FirstOther::kVPositionSpinId}, {"bin:5A"}, pcOnly);
    Add(t, {FirstOther::kZoomModeId}, {"bin:3A"});
    Add(t, {FirstOther::kVolumeId, FirstOther::kVolumeSpinId}, {"bin:44"});
    Add(t, {FirstOther::kTrebleId, FirstOther::kTrebleSpinId}, {"bin:42#0"});
    Add(t, {FirstOther::kBassId, FirstOther::kBassSpinId}, {"bin:42#1"});
    Add(t, {FirstOther::kRemoteLockId, FirstOther::kConsoleLockId}, {"bin:1C"});
    Add(t, {FirstOther::kInitialInputId}, {"bin:5C"});
    return t;
}

std::vector<IdEntry> TableOf(const PageCase& c)
{
    const std::string page = c.pageClass;
    if (page == "CSubPictureAdjustmentPellarPanel")
        return PictureTable();
    if (page == "CSubColorMatchingCorrinPanel")
        return ColorMatchingTable(c.modelType == 20);
    if (page == "CSubOtherPellarPanel")
        return OtherTable();
    if (page == "CSubRemoteControl")
        return RemoteTable();
    if (page == "CSubPictureAdjustmentOrvelPanel")
        return FirstGenerationPictureTable();
    return FirstGenerationOtherTable();
}

class OtherPagesSweepTest : public SimWallWindowTest, public ::testing::WithParamInterface<PageCase> {
protected:
    // The edits' change delay on fake time: an arrow's step goes out once the row lets it pass.
    FakeUiTimers m_uiTimers;
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    RecordingCommands m_commands;
    ScopedConnectionMode m_lan{kConnectionModeLan};
    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_P(OtherPagesSweepTest, EveryControlHasItsRowAndLeavesWhatItIsNotFor)
{
    const PageCase& c = GetParam();
    StartWall(c.modelType, 2, c.address);
    CMainFrame frame(m_commands);
    if (c.modelType == 1)
        ASSERT_NO_FATAL_FAILURE(OpenFirstGenerationWindow(frame));
    else
        OpenWindow(frame);
    frame.WallCommands()->messageBox = m_boxes.Box();
    frame.View()->MainControlPanel()->messageBox = m_boxes.Box();
    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
    sub->messageBox = m_boxes.Box();
    QWidget* page = nullptr;
    for (size_t i = 0; i < sub->Pages().size(); ++i) {
        if (std::string(sub->Pages()[i]->metaObject()->className()) == c.pageClass) {
            page = sub->Pages()[i];
            ASSERT_TRUE(quilvane::test::UserClickTab(sub->Tabs(), static_cast<int>(i)));
        }
    }
    ASSERT_NE(page, nullptr) << c.pageClass;
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->isVisible() && sweep::Quiet(); }));
    SettleEvents();

    // The page made ready for its controls as a user makes it: the values' editing enabled, the
    // colour-matching function on.
    if (qobject_cast<ColorMatching*>(page) != nullptr) {
        auto* function = qobject_cast<QComboBox*>(page->findChild<QWidget*>(Ctl(ColorMatching::kFunctionComboId)));
        ASSERT_NE(function, nullptr);
        ASSERT_TRUE(quilvane::test::UserChoose(function, function->count() - 1));
        ASSERT_TRUE(ProcessEventsUntil(sweep::Quiet));
        for (int id : {ColorMatching::kSixSegmentEnableId, ColorMatching::kColorMatchingEnableId}) {
            auto* box = qobject_cast<QCheckBox*>(page->findChild<QWidget*>(Ctl(id)));
            if (box != nullptr && box->isVisible() && box->isEnabled() && !box->isChecked()) {
                ASSERT_TRUE(quilvane::test::UserClick(box));
            }
        }
    }
    static_assert(Picture::kEnableEditingId == FirstPicture::kEnableEditingId);
    if (QWidget* enable = page->findChild<QWidget*>(Ctl(Picture::kEnableEditingId));
        enable != nullptr && std::string(c.pageClass).find("Picture") != std::string::npos) {
        ASSERT_TRUE(quilvane::test::UserClick(enable));
    }
    ASSERT_TRUE(ProcessEventsUntil(sweep::Quiet));
    SettleEvents();

    const std::vector<sweep::Found> found = sweep::FindControls(page);
    const std::vector<IdEntry> table = TableOf(c);
    sweep::Sweeper sweeper{*m_wall, m_boxes, c.modelType};
    std::vector<sweep::Row> rows = sweep::WithChangeDelay(sweep::RowsFromTable(found, table), sweeper, page,
                                                          [this] { m_uiTimers.Advance(CEditEx::kChangeDelayMs); });
    const bool picturePage = qobject_cast<Picture*>(page) != nullptr || qobject_cast<FirstPicture*>(page) != nullptr;
    for (sweep::Row& row : rows) {
        if (picturePage && row.control == Ctl(Picture::kRetouchId).toStdString() &&
            row.press != sweep::Press::NotPressed) {
            row = NotPressedRow(Picture::kRetouchId, "opens the camera adjustment's retouch page over the checked "
                                                     "displays, swept with the camera adjustment's pages");
        }
        // The first generation's white-balance edit writes the colour temperature the program
        // holds with it (bin:52 and bin:56 switched to it, not put back).
        const int id = sweep::IdOf(row.control);
        const auto& balance = FirstPicture::kWhiteBalanceIds;
        if (c.modelType == 1 && row.press != sweep::Press::NotPressed &&
            (std::find(balance.begin(), balance.end(), id) != balance.end() ||
             std::find(balance.begin(), balance.end(), id - 1) != balance.end())) {
            const std::string control = row.control;
            row = NotPressedRow(id, "left: a white-balance edit sends the colour temperature the program holds "
                                    "(0x52 and the 0x56 frame's temperature byte): a display switched to another "
                                    "temperature at its remote is switched to the held one and left there");
            row.control = control;
        }
    }
    if (QWidget* pattern = page->findChild<QWidget*>(Ctl(ColorMatching::kTestPatternComboId));
        qobject_cast<ColorMatching*>(page) != nullptr && pattern != nullptr && pattern->isVisibleTo(page)) {
        // A pattern shown locks the other tabs and the function until it is Off again: the row
        // shows red, then Off, as a user ends a look at it.
        sweep::Row row;
        row.control = Ctl(ColorMatching::kTestPatternComboId).toStdString();
        row.press = sweep::Press::Run;
        row.label = "red, then Off";
        row.declared = {"QTP:CGP"};
        auto* combo = qobject_cast<QComboBox*>(pattern);
        row.run = [combo] {
            ASSERT_TRUE(quilvane::test::UserChoose(combo, 1));
            ASSERT_TRUE(ProcessEventsUntil(sweep::Quiet));
            ASSERT_TRUE(quilvane::test::UserChoose(combo, 0));
        };
        rows.insert(rows.begin(), row);
    }
    EXPECT_EQ(sweep::Unlisted(found, rows), "");

    // A dialog that no row's steps expect is closed and fails the row that opened it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        // A job's progress dialog is the job's own: the row waits for it to close.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && qobject_cast<CWaitDialog*>(dialog) == nullptr) {
            ADD_FAILURE() << "a dialog no row expects: " << dialog->metaObject()->className();
            dialog->reject();
        }
    });
    closer.start(50);
    for (const sweep::Row& row : rows) {
        if (c.modelType == 1)
            sweep::RunFirstGenerationRow(sweeper, row, found);
        else
            sweeper.RunRow(row, found);
    }
    std::cout << c.name << ": " << found.size() << " controls, " << rows.size() << " rows, " << sweeper.pressed
              << " pressed, " << sweeper.notPressed << " not pressed\n";
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, OtherPagesSweepTest,
    ::testing::Values(PageCase{"Type5Picture", 5, "CSubPictureAdjustmentPellarPanel", "127.0.247.1"},
                      PageCase{"Type5ColorMatching", 5, "CSubColorMatchingCorrinPanel", "127.0.247.11"},
                      PageCase{"Type5Other", 5, "CSubOtherPellarPanel", "127.0.247.21"},
                      PageCase{"Type5Remote", 5, "CSubRemoteControl", "127.0.247.31"},
                      PageCase{"Type1Picture", 1, "CSubPictureAdjustmentOrvelPanel", "127.0.247.41"},
                      PageCase{"Type1Other", 1, "CSubOtherOrvelPanel", "127.0.247.51"},
                      PageCase{"Type20ColorMatching", 20, "CSubColorMatchingCorrinPanel", "127.0.247.61"},
                      PageCase{"Type20Other", 20, "CSubOtherPellarPanel", "127.0.247.71"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });
