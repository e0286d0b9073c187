// The white-balance copy dialog: the preset steps of its kelvin spin, the values interpolated
// between neighbouring presets or copied from the other user, what Apply sends to a simulated
// display on loopback (block 127.0.95.x), the last choice offered again, and a picture of the
// dialog.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/pictureadjustment.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/copyotherwbdialog.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

namespace {

// Gains R, G, B then offsets R, G, B of the presets of one test display.
void SetWhiteBalance(CDisplayDevice& device, int code, std::array<int, 6> v)
{
    // The record is appended to the current input's list, so an input must be selected before the
    // call. The lookup at the end proves that the device finds the record under its code. A failed
    // ASSERT here leaves only this helper, and the calling test goes on.
    WhiteBalanceSetting& record = device.GetCurrentInput()->whiteBalanceSettings.emplace_back(code);
    record.gainR = v[0];
    record.gainG = v[1];
    record.gainB = v[2];
    record.offsetR = v[3];
    record.offsetG = v[4];
    record.offsetB = v[5];
    ASSERT_NE(device.GetCurrentWhiteBalanceSetting(code), nullptr) << code;
}

}  // namespace

TEST(CopyOtherWBDialog, TheSpinStepsFromPresetToPreset)
{
    struct Step {
        int from;
        int delta;
        int to;
    };
    // A step goes to the nearest preset in its direction and adds no fixed amount: 4500 down gives
    // 4000, 9999 up gives 10700. At the ends the value stays, 3200 going down and 10700 going up.
    for (const Step& s : {Step{3200, 1, 4000}, Step{9999, 1, 10700}, Step{10700, 1, 10700}, Step{4000, -1, 3200},
                          Step{4500, -1, 4000}, Step{3200, -1, 3200}, Step{9300, -1, 7500}, Step{6500, 1, 7500}}) {
        EXPECT_EQ(CCopyOtherWBDialog::StepKelvin(s.from, s.delta), s.to) << s.from << " " << s.delta;
    }
    // One kelvin outside either end of the preset range has no code.
    EXPECT_EQ(CCopyOtherWBDialog::CodeOfKelvin(3199), -1);
    EXPECT_EQ(CCopyOtherWBDialog::CodeOfKelvin(10701), -1);
}

TEST_F(MainWindowTest, WhiteBalanceIsInterpolatedBetweenPresetsOrCopiedAndMissingRecordsSendDefaults)
{
    CDisplayDevice* device = AddDevice(1, "One");
    // SetWhiteBalance writes into the current input, so one has to be selected first.
    device->SelectInput(GetInputFamilyBase(GetInputFamily()));
    ASSERT_NE(device->GetCurrentInput(), nullptr);
    // The six numbers differ within each preset and from one preset to another, so a mixed-up
    // channel or neighbour shows in the result.
    const std::array<int, 6> w3200{100, 110, 120, 10, 11, 12};
    const std::array<int, 6> w4000{200, 210, 220, 20, 21, 22};
    const std::array<int, 6> w7500{301, 303, 305, 31, 33, 35};
    const std::array<int, 6> w9300{400, 404, 409, 40, 44, 49};
    const std::array<int, 6> w10700{500, 505, 510, 50, 55, 60};
    // Codes 258, 259 and 264 are left without a record for the last two checks.
    SetWhiteBalance(*device, 256, w3200);
    SetWhiteBalance(*device, 257, w4000);
    SetWhiteBalance(*device, 260, w7500);
    SetWhiteBalance(*device, 261, w9300);
    SetWhiteBalance(*device, 262, w10700);
    SetWhiteBalance(*device, 265, {1, 2, 3, 4, 5, 6});

    // With -1 as the code the kelvin value decides. On a preset the result is its record
    // unchanged, also at 3200 and 10700, which have a neighbour on one side only.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 3200, -1), w3200);
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 9300, -1), w9300);
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 10700, -1), w10700);
    // 8400 lies 900 above 7500, in a gap of 1800 up to 9300, so each value is halfway between the
    // two records. Adding 0.5 before the cut rounds halves up: the green gain is 303 + 50.5 =
    // 353.5 and becomes 354.
    const std::array<int, 6> halfway = CCopyOtherWBDialog::ComputeWhiteBalance(*device, 8400, -1);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(halfway[i], static_cast<int>(std::trunc((w9300[i] - w7500[i]) * 900.0 / 1800 + w7500[i] + 0.5)));
    }
    EXPECT_EQ(halfway[2], 357);  // (409 - 305) / 2 + 305 = 357, and 33 + 5.5 rounds half up
    // The blue offset comes out whole, (49 - 35) / 2 + 35 = 42, and the added 0.5 is cut off
    // again.
    EXPECT_EQ(halfway[5], 42);
    // With a code given, that code's record is copied and no interpolation takes place.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 0, 265), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    // 5000 K and 6500 K hold nothing: the start values stay.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 6000, -1), (std::array<int, 6>{511, 511, 511, 127, 127, 127}));
    // Copying from a code without a record gives the same start values, 511 for the gains and 127
    // for the offsets.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 0, 264), (std::array<int, 6>{511, 511, 511, 127, 127, 127}));
}

TEST_F(MainWindowTest, TheWhiteBalanceDialogOffersTheLastKelvinAndChoiceAndAsksOnlyAfterChanges)
{
    AddDevice(1, "One");
    ScriptedBoxes boxes;
    {
        // This block has to run before the next one: a dialog starts from the kelvin and the
        // choice that the last one left, so 10700 would no longer be offered afterwards.
        CCopyOtherWBDialog dialog;
        dialog.messageBox = boxes.Box();
        dialog.InitDialog();
        EXPECT_EQ(dialog.KelvinValue(), 10700);
        EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(CCopyOtherWBDialog::kKelvinChoiceId)->isChecked());
        dialog.show();
        // Nothing was changed, so closing asks no question.
        dialog.close();
        EXPECT_TRUE(boxes.shown.empty());
    }
    {
        CCopyOtherWBDialog dialog;
        dialog.editingUser1 = true;
        dialog.messageBox = boxes.Box();
        dialog.InitDialog();
        dialog.show();
        // The spin's lower arrow steps down to the next colour temperature.
        QToolButton* down = nullptr;
        // The spin's two arrows are looked up among its child buttons and told apart by the
        // direction they show.
        for (auto* arrow : dialog.GetDlgItem(CCopyOtherWBDialog::kKelvinSpinId)->findChildren<QToolButton*>()) {
            if (arrow->arrowType() == Qt::DownArrow) {
                down = arrow;
            }
        }
        EXPECT_TRUE(quilvane::test::UserClick(down));
        // One preset below the 10700 it started from.
        EXPECT_EQ(dialog.KelvinValue(), 9300);
        EXPECT_TRUE(quilvane::test::UserClick(dialog.GetDlgItemAs<QRadioButton>(CCopyOtherWBDialog::kCopyChoiceId)));
        // The kelvin value plays no part in a copy from the other user, so its edit is greyed.
        EXPECT_FALSE(dialog.GetDlgItem(CCopyOtherWBDialog::kKelvinEditId)->isEnabled());
        const QImage picture = dialog.grab().toImage();
        EXPECT_TRUE(picture.save(QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("wb-copy-dialog.png")));
        boxes.answers = {2, 1};  // Cancel keeps it open, OK closes it
        // The first close meets the scripted Cancel and is refused. The second asks again, because
        // the changes are still there, and gets OK. That makes two questions in all.
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(boxes.shown, (std::vector<std::string>{"WhiteBalanceCopy.Close", "WhiteBalanceCopy.Close"}));
    }
    // The last dialog was closed without Apply, yet its kelvin and choice are offered again:
    // InitDialog loads them, and the dialog need not be shown for it.
    CCopyOtherWBDialog again;
    again.InitDialog();
    EXPECT_EQ(again.KelvinValue(), 9300);
    EXPECT_TRUE(again.GetDlgItemAs<QRadioButton>(CCopyOtherWBDialog::kCopyChoiceId)->isChecked());
}

TEST_F(SimWallWindowTest, ApplySendsThePresetOrInterpolatedValuesAsFineValues)
{
    StartWall(5, 1, "127.0.95.51");
    CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(0);
    // The dialog's constructor takes no device, so the simulated one is made current before the
    // dialog is set up.
    GetDisplayDeviceManager().SetCurrentDevice(device);
    SetWhiteBalance(*device, 256, {200, 210, 220, 130, 140, 150});
    SetWhiteBalance(*device, 257, {220, 230, 240, 135, 145, 155});
    SetWhiteBalance(*device, 260, {300, 302, 304, 150, 152, 154});
    SetWhiteBalance(*device, 261, {400, 405, 409, 160, 165, 169});
    SetWhiteBalance(*device, 262, {500, 505, 510, 170, 175, 180});

    CCopyOtherWBDialog dialog;
    ScriptedBoxes boxes;
    dialog.messageBox = boxes.Box();
    dialog.InitDialog();
    dialog.show();
    // Chosen explicitly, since the dialog starts from the last choice made, which may be the copy.
    EXPECT_TRUE(quilvane::test::UserClick(dialog.GetDlgItemAs<QRadioButton>(CCopyOtherWBDialog::kKelvinChoiceId)));
    // Halving a gain drops the remainder: at 8400 K the blue gain 357 sends 178, and at 10700 K
    // the green gain 505 sends 252. An offset of 155 sends 155 - 127 = 28.
    struct Case {
        const char* kelvin;
        std::vector<std::string> sent;  // gains (drive / 2), then offsets (offset - 127)
    };
    // 8400 K: trunc((v9300 - v7500) * 900 / 1800 + v7500 + 0.5), e.g. green gain 354 sends 177.
    for (const Case& c : {Case{"8400", {"RGN0175", "GGN0177", "BGN0178", "RBS0028", "GBS0032", "BBS0035"}},
                          Case{"3200", {"RGN0100", "GGN0105", "BGN0110", "RBS0003", "GBS0013", "BBS0023"}},
                          Case{"9300", {"RGN0200", "GGN0202", "BGN0204", "RBS0033", "GBS0038", "BBS0042"}},
                          Case{"10700", {"RGN0250", "GGN0252", "BGN0255", "RBS0043", "GBS0048", "BBS0053"}}}) {
        SCOPED_TRACE(c.kelvin);
        // Forgets the requests of the previous round, so that only what this Apply sends is
        // collected.
        m_wall->Display(0).ClearReceived();
        dialog.GetDlgItemAs<QLineEdit>(CCopyOtherWBDialog::kKelvinEditId)->setText(QString::fromLatin1(c.kelvin));
        EXPECT_TRUE(quilvane::test::UserClick(dialog.GetDlgItemAs<QPushButton>(CCopyOtherWBDialog::kApplyId)));
        std::vector<std::string> sent;
        for (const std::vector<uint8_t>& request : m_wall->Display(0).Received()) {
            const std::string text(request.begin(), request.end());
            // The text after "VWB:" is a three-letter command and four digits. Every request with
            // that prefix is collected, so the comparison also fails on an additional command or a
            // different order.
            if (const size_t at = text.find("VWB:"); at != std::string::npos) {
                sent.push_back(text.substr(at + 4, 7));
            }
        }
        EXPECT_EQ(sent, c.sent);
        // Apply leaves nothing pending, which is why the close after the loop asks no question.
        EXPECT_FALSE(dialog.IsModified());
    }
    dialog.close();
    EXPECT_TRUE(boxes.shown.empty());
}
