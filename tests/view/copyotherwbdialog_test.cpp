// The white-balance copy dialog: the preset steps of its kelvin spin, the values interpolated
// between neighbouring presets or copied from the other user, the last choice offered again,
// and a picture of the dialog.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/pictureadjustment.h"
#include "tests/view/mainwindowtestsupport.h"
#include "view/copyotherwbdialog.h"

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace {

// Gains R, G, B then offsets R, G, B of the presets of one test display.
void SetWhiteBalance(CDisplayDevice& device, int code, std::array<int, 6> v)
{
    // The reference is filled at once because a later emplace_back for another code may move the
    // records.
    WhiteBalanceSetting& record = device.GetCurrentInput()->whiteBalanceSettings.emplace_back(code);
    record.gainR = v[0];
    record.gainG = v[1];
    record.gainB = v[2];
    record.offsetR = v[3];
    record.offsetG = v[4];
    record.offsetB = v[5];
    // Proves the record can be found by its code. A failed ASSERT leaves only this helper; the
    // calling test carries on.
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
    // From a value between presets the step goes to the next preset in that direction, so 9999
    // rises to 10700 and 4500 falls to 4000. At either end, 3200 and 10700, the value stays put.
    for (const Step& s : {Step{3200, 1, 4000}, Step{9999, 1, 10700}, Step{10700, 1, 10700}, Step{4000, -1, 3200},
                          Step{4500, -1, 4000}, Step{3200, -1, 3200}, Step{9300, -1, 7500}, Step{6500, 1, 7500}}) {
        EXPECT_EQ(CCopyOtherWBDialog::StepKelvin(s.from, s.delta), s.to) << s.from << " " << s.delta;
    }
    // One kelvin outside the range at either end has no code, which is reported as -1.
    EXPECT_EQ(CCopyOtherWBDialog::CodeOfKelvin(3199), -1);
    EXPECT_EQ(CCopyOtherWBDialog::CodeOfKelvin(10701), -1);
}

TEST_F(MainWindowTest, WhiteBalanceIsInterpolatedBetweenPresetsOrCopiedAndMissingRecordsSendDefaults)
{
    CDisplayDevice* device = AddDevice(1, "One");
    // An input must be selected before any record is stored, since SetWhiteBalance dereferences
    // the current input unchecked.
    device->SelectInput(GetInputFamilyBase(GetInputFamily()));
    ASSERT_NE(device->GetCurrentInput(), nullptr);
    const std::array<int, 6> w3200{100, 110, 120, 10, 11, 12};
    const std::array<int, 6> w4000{200, 210, 220, 20, 21, 22};
    const std::array<int, 6> w7500{301, 303, 305, 31, 33, 35};
    const std::array<int, 6> w9300{400, 404, 409, 40, 44, 49};
    const std::array<int, 6> w10700{500, 505, 510, 50, 55, 60};
    // Codes 258 and 259 are left out on purpose, so that the presets between 4000 K and 7500 K
    // have no record to work from.
    SetWhiteBalance(*device, 256, w3200);
    SetWhiteBalance(*device, 257, w4000);
    SetWhiteBalance(*device, 260, w7500);
    SetWhiteBalance(*device, 261, w9300);
    SetWhiteBalance(*device, 262, w10700);
    SetWhiteBalance(*device, 265, {1, 2, 3, 4, 5, 6});

    // A code of -1 asks for the kelvin route. A kelvin that is itself a preset gives back its six
    // stored values unchanged.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 3200, -1), w3200);
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 9300, -1), w9300);
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 10700, -1), w10700);
    const std::array<int, 6> halfway = CCopyOtherWBDialog::ComputeWhiteBalance(*device, 8400, -1);
    for (size_t i = 0; i < 6; ++i) {
        // 8400 K lies 900 of the 1800 kelvin between 7500 and 9300, so each value is halfway.
        // Adding 0.5 before truncating rounds to nearest: the first gain is 301 + 49.5 + 0.5 =
        // 351.
        EXPECT_EQ(halfway[i], static_cast<int>(std::trunc((w9300[i] - w7500[i]) * 900.0 / 1800 + w7500[i] + 0.5)));
    }
    EXPECT_EQ(halfway[2], 357);  // (409 - 305) / 2 + 305 = 357, and 33 + 5.5 rounds half up
    EXPECT_EQ(halfway[5], 42);
    // With a code given, the record is copied as it stands and the kelvin of 0 plays no part.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 0, 265), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    // 5000 K and 6500 K hold nothing: the start values stay.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 6000, -1), (std::array<int, 6>{511, 511, 511, 127, 127, 127}));
    // Copying from a code without a record gives the same start values as the failed
    // interpolation.
    EXPECT_EQ(CCopyOtherWBDialog::ComputeWhiteBalance(*device, 0, 264), (std::array<int, 6>{511, 511, 511, 127, 127, 127}));
}

TEST_F(MainWindowTest, TheWhiteBalanceDialogOffersTheLastKelvinAndChoiceAndAsksOnlyAfterChanges)
{
    AddDevice(1, "One");
    ScriptedBoxes boxes;
    {
        CCopyOtherWBDialog dialog;
        dialog.messageBox = boxes.Box();
        dialog.InitDialog();
        EXPECT_EQ(dialog.KelvinValue(), 10700);
        EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(CCopyOtherWBDialog::kKelvinChoiceId)->isChecked());
        // Nothing was changed here, so closing must not ask. The empty list also matters later,
        // because the same boxes record the second dialog's questions.
        dialog.show();
        dialog.close();
        EXPECT_TRUE(boxes.shown.empty());
    }
    {
        CCopyOtherWBDialog dialog;
        dialog.editingUser1 = true;
        dialog.messageBox = boxes.Box();
        dialog.InitDialog();
        // One step down from the initial 10700 lands on the preset below it, 9300, and counts as a
        // change to ask about on closing.
        dialog.OnKelvinSpin(-1);
        EXPECT_EQ(dialog.KelvinValue(), 9300);
        dialog.GetDlgItemAs<QRadioButton>(CCopyOtherWBDialog::kCopyChoiceId)->click();
        EXPECT_FALSE(dialog.GetDlgItem(CCopyOtherWBDialog::kKelvinEditId)->isEnabled());
        dialog.show();
        // The picture is taken while the dialog is still open and lands one directory above the
        // test program.
        const QImage picture = dialog.grab().toImage();
        EXPECT_TRUE(picture.save(QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("wb-copy-dialog.png")));
        // The answers are used up in order, one for each close: 2 refuses the first, 1 lets the
        // second through.
        boxes.answers = {2, 1};  // Cancel keeps it open, OK closes it
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(boxes.shown, (std::vector<std::string>{"WhiteBalanceCopy.Close", "WhiteBalanceCopy.Close"}));
    }
    // A fresh object starts with the kelvin and choice of the dialog closed before it, so both are
    // remembered outside the instance. It is never shown, hence needs no scripted boxes.
    CCopyOtherWBDialog again;
    again.InitDialog();
    EXPECT_EQ(again.KelvinValue(), 9300);
    EXPECT_TRUE(again.GetDlgItemAs<QRadioButton>(CCopyOtherWBDialog::kCopyChoiceId)->isChecked());
}
