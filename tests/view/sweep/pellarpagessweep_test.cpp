// The sweep over the settings pages of the second generation's model types 4 and 24: every page of
// the sub control panel, opened by a click on its tab, with Auto Transfer ticked in the main
// window so that a change goes to the display as the user makes it. Each control the page holds
// has its row; each row changes both displays at their remotes, presses the control and compares
// each display with what it showed before but for the row's declared keys. A wall of two
// simulated displays over loopback, block 127.0.250.x, with the program's clock faked.

#include "platform/clock.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "tests/view/sweep/controlsweep.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/autoadjust/retouchdialog.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/mainwindow/copyotherwbdialog.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/subcolormatchingcorrinpanel.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpanelbase.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"
#include "view/settings/subremotecontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Picture = CSubPictureAdjustmentPellarPanel;
using Other = CSubOtherPellarPanel;
using Remote = CSubRemoteControl;
using ColorMatching = CSubColorMatchingCorrinPanel;
using sweep::Press;
using sweep::Row;

enum class Kind { Picture, ColorMatching, Other, Remote };

struct PageRow {
    const char* name;
    int modelType;
    Kind kind;
    const char* address;
    // The first display on its User1 colour temperature as the wall starts: the picture page then
    // offers Apply Other WB Setting and Retouch, and hides Enable Editing.
    bool user1 = false;
};

void PrintTo(const PageRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string Ctl(int id)
{
    return "ctl" + std::to_string(id);
}

// A spin control's arrows as the sweep names them.
std::string Arrow(int spinId, int which)
{
    return Ctl(spinId) + "/QToolButton#" + std::to_string(which);
}

// The picture page's controls its header does not name: the spins and Default buttons of the
// rows it builds from its own numbers.
namespace PictureIds {
constexpr int kContrastSpinId = 1247;
constexpr int kBrightnessSpinId = 1164;
constexpr int kDynamicContrastSpinId = 1123;
constexpr int kGainGSpinId = 1259;
constexpr int kGainBSpinId = 1261;
constexpr int kOffsetGSpinId = 1265;
constexpr int kOffsetBSpinId = 1267;
constexpr int kBacklightDefaultId = Picture::kDefaultFirstId;
constexpr int kContrastDefaultId = Picture::kDefaultFirstId + 1;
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
}  // namespace PictureIds

// The other-settings page's controls, which its class names by number only.
namespace OtherIds {
constexpr int kBackupChangingModeId = Other::kChangingModeId;
constexpr int kEcoModeId = 1196;
constexpr int kNoSignalPowerOffId = 1198;
constexpr int kHdmiPowerId = 1202;
constexpr int kHdmi2PowerId = 1451;
constexpr int kDisplayPortPowerId = 1238;
constexpr int kVeltrunkPowerId = 1215;
constexpr int kDviPowerId = 1206;
constexpr int kDvi2PowerId = 1208;
constexpr int kPcPowerId = 1210;
constexpr int kPowerSaveId = 1212;
constexpr int kStandbyExtendedId = 1532;
constexpr int kEcoTransferId = 1194;
constexpr int kYuvRgbId = 1204;
constexpr int kYuvRgbTransferId = 1233;
constexpr int kVeltrunkOutId = 1220;
constexpr int kVeltrunkOutTransferId = 1232;
constexpr int kPowerOnDelayId = 1192;
constexpr int kPowerOnDelayTransferId = 1200;
constexpr int kOsdLanguageId = 1189;
constexpr int kOsdLanguageTransferId = 1190;
constexpr int kHPositionSpinId = 1180;
constexpr int kVPositionSpinId = 1226;
constexpr int kHSizeSpinId = 1151;
constexpr int kVSizeSpinId = 1154;
constexpr int kClockPhaseSpinId = 1178;
constexpr int kDotClockSpinId = 1172;
constexpr int kAutoSetupId = 1141;
constexpr int kPositionDefaultId = 1225;
constexpr int kPixelModeId = 1026;
constexpr int kOverScanId = 1027;
constexpr int kPresentDayId = 1185;
constexpr int kPresentYearId = 1445;
constexpr int kPresentMonthId = 1203;
constexpr int kPresentDateId = 1446;
constexpr int kPresentHourId = 1187;
constexpr int kPresentMinuteId = 1188;
constexpr int kPresentTimeTransferId = 1182;
constexpr int kAudioMuteId = 1229;
constexpr int kAudioMuteTransferId = 1228;
}  // namespace OtherIds

Row Make(std::string control, Press press, std::vector<std::string> declared)
{
    Row row;
    row.control = std::move(control);
    row.press = press;
    row.declared = std::move(declared);
    return row;
}

Row Click(int id, std::vector<std::string> declared)
{
    return Make(Ctl(id), Press::Click, std::move(declared));
}

Row Choose(int id, std::vector<std::string> declared)
{
    return Make(Ctl(id), Press::ChooseOther, std::move(declared));
}

Row Type(int id, std::vector<std::string> declared)
{
    return Make(Ctl(id), Press::TypeOther, std::move(declared));
}

Row Steps(std::string control, std::vector<std::string> declared, std::function<void()> run)
{
    Row row = Make(std::move(control), Press::Run, std::move(declared));
    row.run = std::move(run);
    return row;
}

// An edit with its spin's arrows: a value typed, one step up, one step down.
void AddEditRows(std::vector<Row>& rows, int editId, int spinId, const std::vector<std::string>& declared)
{
    rows.push_back(Type(editId, declared));
    rows.push_back(Make(Arrow(spinId, 0), Press::Click, declared));
    rows.push_back(Make(Arrow(spinId, 1), Press::Click, declared));
}

// The lines of changed (Changed's lines) of a white-balance value kept for a colour temperature
// other than the two user settings: Apply Other WB Setting is for User1 or User2 only, and the
// sweep's declared keys name a value in every store.
std::string PresetWhiteBalanceWrites(const std::string& changed)
{
    std::istringstream lines(changed);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        const bool preset = line.rfind("temperature ", 0) == 0 && line.rfind("temperature U0", 0) != 0;
        if (preset && line.find(" / QWB:") != std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

// While it lives, each message box that comes up modal is answered OK (or Yes), as a user who
// agrees presses it.
class AgreeToQuestions {
public:
    AgreeToQuestions()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(button);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                    EXPECT_TRUE(quilvane::test::UserClick(button)) << box->text().toStdString();
                    return;
                }
            }
            ADD_FAILURE() << "no OK or Yes on: " << box->text().toStdString();
            box->buttons().front()->click();
        });
        m_poll.start();
    }
    AgreeToQuestions(const AgreeToQuestions&) = delete;
    AgreeToQuestions& operator=(const AgreeToQuestions&) = delete;

private:
    QTimer m_poll;
};

// A combo and the button that sends its value to every checked display.
void AddWithTransfer(std::vector<Row>& rows, int comboId, int transferId, const std::vector<std::string>& declared)
{
    rows.push_back(Choose(comboId, declared));
    rows.push_back(Click(transferId, declared));
}

class PellarPagesSweepTest : public SettingsPageLoopbackTest, public ::testing::WithParamInterface<PageRow> {
protected:
    static constexpr size_t kDisplays = 2;
    // The user's mode, not the service mode an earlier test of the process may have left on: the
    // service mode shows the local-dimming controls, which the tables do not list.
    ScopedAppValue m_serviceMode{ServiceMode, 0};

    // The picture page's table: each picture value changes itself in the mode the display shows;
    // a Transfer sends the page's value of its row to every checked display.
    std::vector<Row> PictureRows(Picture& page, int modelType, bool user1)
    {
        using namespace PictureIds;
        const bool group4 = modelType != 4;
        std::vector<Row> rows;
        if (user1) {
            // First, while the display shows User1 as the program last read it.
            rows = CopyDialogRows(page);
        }
        AddEditRows(rows, Picture::kBacklightId, Picture::kBacklightSpinId, {"QPC:BLT"});
        rows.push_back(Click(kBacklightDefaultId, {"QPC:BLT"}));
        AddEditRows(rows, Picture::kContrastId, kContrastSpinId, {"QPC:PIC"});
        rows.push_back(Click(kContrastDefaultId, {"QPC:PIC"}));
        AddEditRows(rows, Picture::kBrightnessId, kBrightnessSpinId, {"QPC:BLK"});
        rows.push_back(Click(kBrightnessDefaultId, {"QPC:BLK"}));
        AddEditRows(rows, Picture::kColorId, Picture::kColorSpinId, {"QPC:COL"});
        rows.push_back(Click(kColorDefaultId, {"QPC:COL"}));
        AddEditRows(rows, Picture::kTintId, Picture::kTintSpinId, {"QPC:TIN"});
        rows.push_back(Click(kTintDefaultId, {"QPC:TIN"}));
        AddEditRows(rows, Picture::kSharpnessId, Picture::kSharpnessSpinId, {"QPC:SHP"});
        rows.push_back(Click(kSharpnessDefaultId, {"QPC:SHP"}));
        AddEditRows(rows, Picture::kDynamicContrastId, kDynamicContrastSpinId, {"QPC:DCO"});
        rows.push_back(Click(kDynamicContrastDefaultId, {"QPC:DCO"}));
        AddWithTransfer(rows, Picture::kGammaId, kGammaDefaultId, {"QWB:GMM"});
        // Another colour temperature: the display then shows that temperature's white balance.
        std::vector<std::string> temperature = WhiteBalanceKeys();
        temperature.push_back("QPC:TMP");
        rows.push_back(Choose(Picture::kColorTemperatureId, temperature));
        rows.push_back(Click(kColorTemperatureDefaultId, temperature));
        rows.push_back(Click(Picture::kColorTemperatureTransferId, temperature));
        AddWithTransfer(rows, Picture::kColorEnhancementId, kColorEnhancementDefaultId, {"QPC:PAJ"});
        if (group4) {
            AddWithTransfer(rows, Picture::kRefineEnhancerId, kRefineEnhancerDefaultId, {"QPC:SRC"});
            AddWithTransfer(rows, Picture::kGradationSmootherId, kGradationSmootherDefaultId, {"QPC:GRS"});
            AddWithTransfer(rows, Picture::kEnhanceLevelId, kEnhanceLevelDefaultId, {"QPC:SHE"});
            AddWithTransfer(rows, Picture::kDynamicBacklightId, Picture::kDynamicBacklightTransferId, {"QSG:DBC"});
            rows.push_back(Choose(Picture::kBeamtagFunctionId, {"QBT:MOD"}));
            // Greyed while the Beamtag function is off: the function chosen on first, as a user must.
            rows.push_back(Steps(Ctl(Picture::kBeamtagBacklightId), {"QBT:"}, [&page] {
                auto* function = page.ControlAs<QComboBox>(Picture::kBeamtagFunctionId);
                auto* backlight = page.ControlAs<QComboBox>(Picture::kBeamtagBacklightId);
                if (!backlight->isEnabled()) {
                    ASSERT_TRUE(quilvane::test::UserChoose(function, function->currentIndex() == 0 ? 1 : 0));
                    ASSERT_TRUE(ProcessEventsUntil([backlight] { return backlight->isEnabled() && sweep::Quiet(); }));
                }
                ASSERT_TRUE(quilvane::test::UserChoose(backlight, backlight->currentIndex() == 0 ? 1 : 0));
            }));
            rows.push_back(Click(Picture::kBeamtagTransferId, {"QBT:"}));
            AddWithTransfer(rows, Picture::kAmbientLightSensorId, Picture::kAmbientLightTransferId, {"QSU:ALS"});
        }
        // The white balance of the colour temperature shown: its edits take a click on Enable
        // Editing first while that is a preset.
        const std::vector<std::string> whiteBalance = WhiteBalanceKeys();
        const struct {
            int edit;
            int spin;
        } balance[] = {{Picture::kGainRId, Picture::kGainRSpinId}, {Picture::kOffsetRId, Picture::kOffsetRSpinId},
                       {Picture::kGainGId, kGainGSpinId},          {Picture::kOffsetGId, kOffsetGSpinId},
                       {Picture::kGainBId, kGainBSpinId},          {Picture::kOffsetBId, kOffsetBSpinId}};
        for (const auto& field : balance) {
            const int gain = field.edit;
            const auto editing = [&page, gain] {
                QWidget* edit = page.Edit(gain);
                if (!edit->isEnabled()) {
                    ASSERT_TRUE(quilvane::test::UserClick(page.Control(Picture::kEnableEditingId)));
                }
                ASSERT_TRUE(ProcessEventsUntil([edit] { return edit->isEnabled() && sweep::Quiet(); }));
            };
            const int edit = field.edit;
            rows.push_back(Steps(Ctl(edit), whiteBalance, [&page, editing, edit] {
                                   editing();
                                   CEditEx* box = page.Edit(edit);
                                   ASSERT_TRUE(ProcessEventsUntil([box] { return box->isEnabled(); }));
                                   const int value = static_cast<int>(box->GetFloatValue());
                                   ASSERT_TRUE(quilvane::test::UserType(box, QString::number(value > 0 ? value - 1 : 1)));
                                   ASSERT_TRUE(quilvane::test::UserKey(box, Qt::Key_Return));
                               }));
            for (int which : {0, 1}) {
                const std::string arrow = Arrow(field.spin, which);
                rows.push_back(Steps(arrow, whiteBalance, [&page, editing, arrow, edit] {
                                       editing();
                                       QWidget* button = sweep::Sweeper::Locate(sweep::FindControls(&page), arrow).widget;
                                       ASSERT_TRUE(quilvane::test::UserClick(button));
                                       // The arrow's value goes when the typing pause ends: that
                                       // is this press's job, not the next row's.
                                       CEditEx* box = page.Edit(edit);
                                       ASSERT_TRUE(ProcessEventsUntil([box] { return !box->IsChangePending(); }));
                                   }));
            }
        }
        if (!user1) {
            rows.push_back(Click(Picture::kEnableEditingId, {}));
        }
        rows.push_back(Click(Picture::kWhiteBalanceTransferId, whiteBalance));
        for (Row& row : RetouchRows(page)) {
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Retouch opens its dialog over the checked displays (greyed on a preset colour temperature
    // until Enable Editing is ticked). Each row opens it, presses its control there (a display's
    // tile picked first where the control needs one) and finishes, answering the question OK: the
    // displays hold what they showed but the white balance the retouch lowers. The opening row
    // checks that each control of the dialog has its row.
    std::vector<Row> RetouchRows(Picture& page)
    {
        using Panel = CAutoAdjustRetouchPanel;
        const auto inRetouch = [&page](const std::function<void(CRetouchDialog&)>& act) {
            QWidget* retouch = page.Control(Picture::kRetouchId);
            if (!retouch->isEnabled()) {
                ASSERT_TRUE(quilvane::test::UserClick(page.Control(Picture::kEnableEditingId)));
                ASSERT_TRUE(ProcessEventsUntil([retouch] { return retouch->isEnabled() && sweep::Quiet(); }));
            }
            bool finished = false;
            const AgreeToQuestions agree;
            const WhenModalShown finish([] { return qobject_cast<CRetouchDialog*>(QApplication::activeModalWidget()); },
                                        [&finished, &act](QWidget* shown) {
                                            auto* dialog = static_cast<CRetouchDialog*>(shown);
                                            act(*dialog);
                                            finished = true;
                                            EXPECT_TRUE(quilvane::test::UserClick(dialog->GetDlgItem(CRetouchDialog::kFinishId)));
                                        });
            ASSERT_TRUE(quilvane::test::UserClick(retouch));
            ASSERT_TRUE(ProcessEventsUntil([&finished] { return finished && QApplication::activeModalWidget() == nullptr; }));
        };
        const std::vector<std::string> whiteBalance = WhiteBalanceKeys();
        std::vector<Row> dialogRows;
        const auto add = [&](int id, std::vector<std::string> declared, bool pickTile, bool choose) {
            dialogRows.push_back(Steps(Ctl(id), std::move(declared), [inRetouch, id, pickTile, choose] {
                inRetouch([id, pickTile, choose](CRetouchDialog& dialog) {
                    Panel& panel = dialog.Page();
                    if (pickTile) {
                        ASSERT_FALSE(panel.Layout().Items().empty());
                        ASSERT_TRUE(quilvane::test::UserClick(panel.Layout().Items().front()));
                        ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.GetDlgItem(Panel::kFirstColorId)->isEnabled(); }));
                    }
                    // The amount and Reset wait for a first colour lowered.
                    if (!dialog.GetDlgItem(id)->isEnabled()) {
                        ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Panel::kFirstColorId)));
                        ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.GetDlgItem(id)->isEnabled(); }));
                    }
                    QWidget* control = dialog.GetDlgItem(id);
                    if (choose) {
                        auto* combo = qobject_cast<QComboBox*>(control);
                        ASSERT_NE(combo, nullptr);
                        ASSERT_TRUE(quilvane::test::UserChoose(combo, combo->currentIndex() == 0 ? 1 : 0));
                    } else {
                        ASSERT_TRUE(quilvane::test::UserClick(control));
                    }
                    // Its job done: no wait dialog over the retouch dialog, the sender idle.
                    ASSERT_TRUE(ProcessEventsUntil([] {
                        return OpenWaitDialogs() == 0 && !GetDisplayCommandManager().GetSendMgr().IsSenderBusy();
                    }));
                });
            }));
        };
        // The wall's shape in the picture the user picks a display on: the editor's own.
        add(CLayoutPanel::kHComboId, {}, false, true);
        add(CLayoutPanel::kVComboId, {}, false, true);
        add(CLayoutPanel::kOrientationComboId, {}, false, true);
        add(Panel::kAmountComboId, whiteBalance, true, true);
        // A colour button lowers the picked display's gains of its colour; Reset puts them back.
        for (int id = Panel::kFirstColorId; id <= Panel::kLastColorId; ++id) {
            add(id, whiteBalance, true, false);
        }
        add(Panel::kResetId, whiteBalance, true, false);
        dialogRows.push_back(Steps(Ctl(CRetouchDialog::kFinishId), {}, [inRetouch] { inRetouch([](CRetouchDialog&) {}); }));
        std::vector<Row> rows;
        rows.push_back(Steps(Ctl(Picture::kRetouchId), {}, [inRetouch, dialogRows] {
            inRetouch([&dialogRows](CRetouchDialog& dialog) {
                const std::vector<sweep::Found> found = sweep::FindControls(&dialog);
                EXPECT_EQ(sweep::Unlisted(found, dialogRows), "");
                EXPECT_FALSE(found.empty());
            });
        }));
        for (Row& row : dialogRows) {
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Apply Other WB Setting shows on a user colour temperature only: its rows choose User1 first
    // as a user must (the display then shows User1 and its white balance), open the dialog, press
    // their control in it and close it. The opening row checks that each control of the dialog
    // has its row.
    std::vector<Row> CopyDialogRows(Picture& page)
    {
        std::vector<std::string> user = WhiteBalanceKeys();
        user.push_back("QPC:TMP");
        using Dialog = CCopyOtherWBDialog;
        std::vector<Row> rows;
        const auto inDialog = [this, &page](const std::function<void(Dialog&)>& act) {
            auto* temperature = page.ControlAs<QComboBox>(Picture::kColorTemperatureId);
            const int user1 = temperature->findData(QVariant::fromValue<qint64>(Picture::kUser1ColorTemperature));
            ASSERT_GE(user1, 0);
            QWidget* apply = page.Control(Picture::kApplyOtherWbId);
            // On the fake clock the page's immediate path may stop looking for the display's
            // answer before it comes, and leave the page as it was: the user chooses again.
            for (int tries = 0; tries < 2 && !apply->isVisible(); ++tries) {
                ASSERT_TRUE(quilvane::test::UserChoose(temperature, user1));
                ASSERT_TRUE(ProcessEventsUntil([] {
                    const std::shared_ptr<CDisplayDevice> shown = GetDisplayDeviceManager().AcquireCurrentDevice();
                    return sweep::Quiet() && shown != nullptr &&
                           shown->GetColorTemperature() == Picture::kUser1ColorTemperature;
                }));
                SettleEvents();
            }
            ASSERT_TRUE(apply->isVisible());
            bool acted = false;
            const WhenModalShown press([] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()); },
                                       [this, &acted, &act](QWidget* shown) {
                                           auto* dialog = static_cast<Dialog*>(shown);
                                           act(*dialog);
                                           acted = true;
                                           // Closed whatever the row did, so that the sweep goes on.
                                           for (int tries = 0; dialog->isVisible() && tries < 3; ++tries) {
                                               if (tries > 0) {
                                                   ADD_FAILURE() << "the dialog stayed open at Close";
                                                   m_boxes.answers.push_back(1);
                                               }
                                               EXPECT_TRUE(quilvane::test::UserClick(dialog->GetDlgItem(Dialog::kCloseId)));
                                           }
                                           if (dialog->isVisible()) {
                                               dialog->close();
                                           }
                                       });
            std::vector<SimDisplayState> before;
            for (size_t i = 0; i < kDisplays; ++i) {
                before.push_back(m_wall->Display(i).State());
            }
            ASSERT_TRUE(quilvane::test::UserClick(apply));
            ASSERT_TRUE(ProcessEventsUntil([&acted] { return acted && QApplication::activeModalWidget() == nullptr; }));
            for (size_t i = 0; i < kDisplays; ++i) {
                EXPECT_EQ(PresetWhiteBalanceWrites(WithoutFirstFills(Changed(before[i], m_wall->Display(i).State()))), "")
                    << "display " << i;
            }
        };
        std::vector<Row> dialogRows;
        const auto dialogRow = [&](std::string control, std::string label, std::deque<int> answers,
                                   std::function<void(Dialog&)> act) {
            Row row = Steps(std::move(control), user, [inDialog, act] { inDialog(act); });
            row.label = std::move(label);
            row.answers = std::move(answers);
            dialogRows.push_back(row);
        };
        const auto click = [](int id) {
            return [id](Dialog& dialog) { ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(id))); };
        };
        const auto typeKelvin = [](Dialog& dialog) {
            QWidget* edit = dialog.GetDlgItem(Dialog::kKelvinEditId);
            if (!edit->isEnabled()) {
                ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Dialog::kKelvinChoiceId)));
            }
            ASSERT_TRUE(quilvane::test::UserType(edit, QStringLiteral("7000")));
            ASSERT_TRUE(quilvane::test::UserKey(edit, Qt::Key_Tab));
        };
        // A choice may count as a change, which Close asks about: OK.
        dialogRow(Ctl(Dialog::kKelvinChoiceId), "", {1}, click(Dialog::kKelvinChoiceId));
        dialogRow(Ctl(Dialog::kCopyChoiceId), "", {1}, click(Dialog::kCopyChoiceId));
        // A changed value asks at Close whether to leave it unapplied: OK.
        dialogRow(Ctl(Dialog::kKelvinEditId), "", {1}, typeKelvin);
        for (int which : {0, 1}) {
            const std::string arrow = Arrow(Dialog::kKelvinSpinId, which);
            dialogRow(arrow, "", {1}, [arrow](Dialog& dialog) {
                if (!dialog.GetDlgItem(Dialog::kKelvinEditId)->isEnabled()) {
                    ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Dialog::kKelvinChoiceId)));
                }
                ASSERT_TRUE(quilvane::test::UserClick(sweep::Sweeper::Locate(sweep::FindControls(&dialog), arrow).widget));
            });
        }
        dialogRow(Ctl(Dialog::kApplyId), "a kelvin value", {}, [typeKelvin](Dialog& dialog) {
            typeKelvin(dialog);
            ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Dialog::kApplyId)));
        });
        dialogRow(Ctl(Dialog::kApplyId), "the other user setting", {}, [](Dialog& dialog) {
            ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Dialog::kCopyChoiceId)));
            ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Dialog::kApplyId)));
        });
        dialogRow(Ctl(Dialog::kCloseId), "nothing changed", {}, click(Dialog::kCloseId));
        dialogRow(Ctl(Dialog::kCloseId), "a change left, Cancel then OK", {2, 1}, [typeKelvin](Dialog& dialog) {
            typeKelvin(dialog);
            ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Dialog::kCloseId)));
            ASSERT_TRUE(dialog.isVisible());
            ASSERT_TRUE(quilvane::test::UserClick(dialog.GetDlgItem(Dialog::kCloseId)));
        });
        // The button's own row: the dialog opened and closed, each of its controls listed.
        rows.push_back(Steps(Ctl(Picture::kApplyOtherWbId), user, [inDialog, dialogRows] {
            inDialog([&dialogRows](Dialog& dialog) {
                EXPECT_EQ(sweep::Unlisted(sweep::FindControls(&dialog), dialogRows), "");
            });
        }));
        for (Row& row : dialogRows) {
            rows.push_back(std::move(row));
        }
        return rows;

    }

    std::vector<Row> OtherRows(int modelType)
    {
        using namespace OtherIds;
        const bool type4 = modelType == 4;
        std::vector<Row> rows;
        rows.push_back(Choose(Other::kInputChangeModeId, {"QBI:"}));
        rows.push_back(Choose(Other::kPrimaryInputId, {"QBI:"}));
        rows.push_back(Choose(Other::kSecondaryInputId, {"QBI:"}));
        rows.push_back(Choose(Other::kAutoSwitchBackId, {"QBI:"}));
        if (!type4) {
            // Greyed while the backup input is off or in quick mode: the input change mode that
            // has it chosen first, as a user must.
            rows.push_back(Steps(Ctl(kBackupChangingModeId), {"QBI:"}, [this] {
                auto* mode = ControlAs<QComboBox>(Other::kInputChangeModeId);
                auto* changing = ControlAs<QComboBox>(kBackupChangingModeId);
                for (int i = 0; i < mode->count() && !changing->isEnabled(); ++i) {
                    if (i != mode->currentIndex()) {
                        ASSERT_TRUE(quilvane::test::UserChoose(mode, i));
                        ASSERT_TRUE(ProcessEventsUntil(sweep::Quiet));
                    }
                }
                ASSERT_TRUE(changing->isEnabled());
                ASSERT_TRUE(quilvane::test::UserChoose(changing, changing->currentIndex() == 0 ? 1 : 0));
            }));
        }
        rows.push_back(Click(Other::kBackupTransferId, {"QBI:"}));
        if (!type4) {
            // Greyed while the eco mode is input detection, which the eco row below may choose.
            rows.push_back(Choose(kStandbyExtendedId, {"QSU:ESM"}));
        }
        rows.push_back(Choose(kEcoModeId, {"QSU:ECS"}));
        rows.push_back(Choose(kNoSignalPowerOffId, {"QSU:AOF"}));
        rows.push_back(Choose(kHdmiPowerId, {"QSU:D1H"}));
        if (type4) {
            rows.push_back(Choose(kDviPowerId, {"QSU:D1V"}));
            rows.push_back(Choose(kDvi2PowerId, {"QSU:D2V"}));
            rows.push_back(Choose(kPcPowerId, {"QSU:DPM"}));
        } else {
            rows.push_back(Choose(kHdmi2PowerId, {"QSU:D2H"}));
            rows.push_back(Choose(kDisplayPortPowerId, {"QSU:D1P"}));
            rows.push_back(Choose(kVeltrunkPowerId, {"QSU:D1L"}));
            rows.push_back(Choose(kDviPowerId, {"QSU:D1V"}));
        }
        rows.push_back(Choose(kPowerSaveId, {"QSU:ECO"}));
        rows.push_back(Click(kEcoTransferId, {"QSU:"}));
        AddWithTransfer(rows, kYuvRgbId, kYuvRgbTransferId, {"QSU:DYR"});
        if (type4) {
            AddWithTransfer(rows, kVeltrunkOutId, kVeltrunkOutTransferId, {"QSU:VKO"});
        }
        AddWithTransfer(rows, kPowerOnDelayId, kPowerOnDelayTransferId, {"QSP:POD"});
        AddWithTransfer(rows, kOsdLanguageId, kOsdLanguageTransferId, {"QSU:LNG"});
        rows.push_back(Type(Other::kHPositionId, {"QGE:HPO"}));
        rows.push_back(Type(Other::kVPositionId, {"QGE:VPO"}));
        rows.push_back(Type(Other::kHSizeId, {"QGE:HSZ"}));
        rows.push_back(Type(Other::kVSizeId, {"QGE:VSZ"}));
        rows.push_back(Type(Other::kClockPhaseId, {"QGE:CLK"}));
        rows.push_back(Type(Other::kDotClockId, {"QGE:DCL"}));
        for (const auto& [spin, key] : {std::pair{kHPositionSpinId, "QGE:HPO"}, std::pair{kVPositionSpinId, "QGE:VPO"},
                                        std::pair{kHSizeSpinId, "QGE:HSZ"}, std::pair{kVSizeSpinId, "QGE:VSZ"},
                                        std::pair{kClockPhaseSpinId, "QGE:CLK"}, std::pair{kDotClockSpinId, "QGE:DCL"}}) {
            rows.push_back(Make(Arrow(spin, 0), Press::Click, {key}));
            rows.push_back(Make(Arrow(spin, 1), Press::Click, {key}));
        }
        rows.push_back(Click(kAutoSetupId, {"QGE:"}));
        rows.push_back(Click(kPositionDefaultId, {"QGE:"}));
        if (type4) {
            rows.push_back(Choose(kPixelModeId, {"QGE:DBD"}));
        }
        rows.push_back(Choose(kOverScanId, {"QGE:OVS"}));
        if (type4) {
            rows.push_back(Choose(kPresentDayId, {"QIM:"}));
        } else {
            rows.push_back(Choose(kPresentYearId, {"QIM:"}));
            rows.push_back(Choose(kPresentMonthId, {"QIM:"}));
            rows.push_back(Choose(kPresentDateId, {"QIM:"}));
        }
        rows.push_back(Choose(kPresentHourId, {"QIM:"}));
        AddWithTransfer(rows, kPresentMinuteId, kPresentTimeTransferId, {"QIM:"});
        AddWithTransfer(rows, kAudioMuteId, kAudioMuteTransferId, {"QAM"});
        return rows;
    }

    std::vector<Row> RemoteRows(int modelType)
    {
        std::vector<Row> rows;
        // A menu button opens the display's own menu, which shows only with its on-screen display
        // on: the button switches that on and leaves it so. A key is the remote's key pressed at
        // the display ("ZRM": the last key it took).
        for (int id : Remote::kMenuButtonIds) {
            if (id != Remote::kMenuButtonIds[Remote::kOptionIndex] || modelType == 4) {
                rows.push_back(Click(id, {"QSP:OSD", "ZRM"}));
            }
        }
        for (int id : {Remote::kUpId, Remote::kLeftId, Remote::kEnterId, Remote::kRightId, Remote::kDownId,
                       Remote::kReturnId}) {
            rows.push_back(Click(id, {"ZRM"}));
        }
        rows.push_back(Click(Remote::kConsoleEnableId, {}));
        // The console, ticked on first: what is typed is sent to every checked display; a query
        // changes nothing, a set changes what it sets.
        const auto console = [this](const char* text, bool send) {
            auto* enable = ControlAs<QCheckBox>(Remote::kConsoleEnableId);
            if (!enable->isChecked()) {
                ASSERT_TRUE(quilvane::test::UserClick(enable));
            }
            QWidget* edit = ControlAs<QWidget>(Remote::kCommandEditId);
            ASSERT_TRUE(ProcessEventsUntil([edit] { return edit->isEnabled(); }));
            ASSERT_TRUE(quilvane::test::UserType(edit, QString::fromLatin1(text)));
            if (send) {
                ASSERT_TRUE(quilvane::test::UserClick(ControlAs<QWidget>(Remote::kSendId)));
            } else {
                ASSERT_TRUE(quilvane::test::UserKey(edit, Qt::Key_Return));
            }
        };
        rows.push_back(Steps(Ctl(Remote::kCommandEditId), {}, [console] { console("QPC:BLT", false); }));
        Row query = Steps(Ctl(Remote::kSendId), {}, [console] { console("QPC:BLT", true); });
        query.label = "a query";
        rows.push_back(query);
        Row set = Steps(Ctl(Remote::kSendId), {"QPC:BLT"}, [console] { console("VPC:BLT040", true); });
        set.label = "a set";
        rows.push_back(set);
        return rows;
    }

    // The colour-matching page: the function of the shown input and picture mode, and each colour
    // axis's values (typed, stepped, reset) in it. The values are greyed while the function is
    // off: their rows switch it on first, as a user must.
    std::vector<Row> ColorMatchingRows(ColorMatching& page)
    {
        const std::vector<std::string> values = {"QWB:CM", "QWB:CW"};
        std::vector<Row> rows;
        rows.push_back(Choose(ColorMatching::kFunctionComboId, {"QWB:CMF"}));
        const auto functionOn = [&page](int id) {
            QWidget* control = page.Control(id);
            if (!control->isEnabled()) {
                auto* function = page.ControlAs<QComboBox>(ColorMatching::kFunctionComboId);
                const int on = function->findData(QVariant::fromValue<qint64>(2));
                ASSERT_GE(on, 0);
                ASSERT_TRUE(quilvane::test::UserChoose(function, on));
                ASSERT_TRUE(ProcessEventsUntil([control] { return control->isEnabled() && sweep::Quiet(); }));
            }
        };
        const auto addEdit = [&](int edit) {
            rows.push_back(Steps(Ctl(edit), values, [&page, functionOn, edit] {
                functionOn(edit);
                CEditEx* box = page.Edit(edit);
                const int value = static_cast<int>(box->GetFloatValue());
                ASSERT_TRUE(quilvane::test::UserType(box, QString::number(value > 0 ? value - 1 : 1)));
                ASSERT_TRUE(quilvane::test::UserKey(box, Qt::Key_Return));
            }));
            for (int which : {0, 1}) {
                const std::string arrow = Arrow(edit + 1, which);
                rows.push_back(Steps(arrow, values, [&page, functionOn, edit, arrow] {
                    functionOn(edit);
                    ASSERT_TRUE(quilvane::test::UserClick(sweep::Sweeper::Locate(sweep::FindControls(&page), arrow).widget));
                }));
            }
        };
        for (const auto& colour : ColorMatching::kHsvEditIds) {
            for (int edit : colour) {
                addEdit(edit);
            }
        }
        for (const auto& colour : ColorMatching::kColorMatchingEditIds) {
            for (int edit : colour) {
                addEdit(edit);
            }
        }
        for (int reset : ColorMatching::kResetButtonIds) {
            rows.push_back(Steps(Ctl(reset), values, [&page, functionOn, reset] {
                functionOn(reset);
                ASSERT_TRUE(quilvane::test::UserClick(page.Control(reset)));
            }));
        }
        return rows;
    }

    // A control of the page under test.
    template <typename T>
    T* ControlAs(int id) const
    {
        auto* page = dynamic_cast<CSettingsPageBase*>(m_page);
        return page != nullptr ? qobject_cast<T*>(page->Control(id)) : nullptr;
    }

    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
    RecordingCommands m_commands;
    CSubPanelBase* m_page = nullptr;
};

}  // namespace

TEST_P(PellarPagesSweepTest, EveryControlLeavesWhatItIsNotMeantToChange)
{
    const PageRow& param = GetParam();
    // Over-scan on as the wall starts, so that the size edits are not greyed for it, and for the
    // picture page eco mode off, so that the backlight is not (the other page's power rows want
    // the custom eco mode the display starts in); the remote changes the eco mode each round.
    SimWallSetup setup;
    setup.prepare = [&param](size_t, CSimDisplay& display) {
        if (param.kind == Kind::Picture) {
            AskText(display, "SSU:ECS0");
        }
        if (param.user1) {
            AskText(display, "VPC:TMPU01");
        }
        AskText(display, "DGE:OVS1");
    };
    SimWallWindowTest::StartWall(param.modelType, kDisplays, param.address, setup);
    CMainFrame frame(m_commands);
    OpenWindow(frame);
    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
    sub->messageBox = m_boxes.Box();
    frame.WallCommands()->messageBox = m_boxes.Box();
    frame.View()->MainControlPanel()->messageBox = m_boxes.Box();
    // Auto Transfer ticked as a user ticks it: a change goes to the display at once.
    auto* autoTransfer = frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
    ASSERT_NE(autoTransfer, nullptr);
    if (!autoTransfer->isChecked()) {
        ASSERT_TRUE(quilvane::test::UserClick(autoTransfer));
    }
    ASSERT_TRUE(ProcessEventsUntil([] { return AutoTransfer.load() != 0; }));

    CSubPanelBase* page = nullptr;
    size_t index = 0;
    for (; index < sub->Pages().size(); ++index) {
        CSubPanelBase* candidate = sub->Pages()[index];
        const bool match = (param.kind == Kind::Picture && dynamic_cast<Picture*>(candidate) != nullptr) ||
                           (param.kind == Kind::Other && dynamic_cast<Other*>(candidate) != nullptr) ||
                           (param.kind == Kind::Remote && dynamic_cast<Remote*>(candidate) != nullptr) ||
                           (param.kind == Kind::ColorMatching && dynamic_cast<ColorMatching*>(candidate) != nullptr);
        if (match) {
            page = candidate;
            break;
        }
    }
    ASSERT_NE(page, nullptr);
    m_page = page;
    ASSERT_TRUE(quilvane::test::UserClickTab(sub->Tabs(), static_cast<int>(index)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->isVisible() && sweep::Quiet(); }));
    SettleEvents();

    std::vector<Row> rows;
    switch (param.kind) {
    case Kind::Picture:
        rows = PictureRows(static_cast<Picture&>(*page), param.modelType, param.user1);
        break;
    case Kind::Other:
        rows = OtherRows(param.modelType);
        break;
    case Kind::Remote:
        rows = RemoteRows(param.modelType);
        break;
    case Kind::ColorMatching:
        rows = ColorMatchingRows(static_cast<ColorMatching&>(*page));
        break;
    default:
        break;
    }
    const std::vector<sweep::Found> found = sweep::FindControls(page);
    EXPECT_EQ(sweep::Unlisted(found, rows), "");

    sweep::Sweeper sweeper{*m_wall, m_boxes, param.modelType};
    for (const Row& row : rows) {
        sweeper.RunRow(row, sweep::FindControls(page));
    }
    std::cout << param.name << ": " << found.size() << " controls found, " << rows.size() << " rows, "
              << sweeper.pressed << " pressed, " << sweeper.notPressed << " not pressed\n";
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Pages, PellarPagesSweepTest,
                         ::testing::Values(PageRow{"Type4Picture", 4, Kind::Picture, "127.0.250.1"},
                                           PageRow{"Type4PictureUser1", 4, Kind::Picture, "127.0.250.6", true},
                                           PageRow{"Type4Other", 4, Kind::Other, "127.0.250.11"},
                                           PageRow{"Type4Remote", 4, Kind::Remote, "127.0.250.21"},
                                           PageRow{"Type24Picture", 24, Kind::Picture, "127.0.250.41"},
                                           PageRow{"Type24PictureUser1", 24, Kind::Picture, "127.0.250.46", true},
                                           PageRow{"Type24ColorMatching", 24, Kind::ColorMatching, "127.0.250.51"},
                                           PageRow{"Type24Other", 24, Kind::Other, "127.0.250.61"},
                                           PageRow{"Type24Remote", 24, Kind::Remote, "127.0.250.71"}),
                         [](const ::testing::TestParamInfo<PageRow>& info) { return std::string(info.param.name); });
