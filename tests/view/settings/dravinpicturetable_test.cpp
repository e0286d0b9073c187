// The picture-page steps of model types 33 and 34 on a page with the controls of the
// first-generation picture page: the shown scales, the lists, the custom-tint white balance, the
// offsets of model type 33 and the backlight edit.

#include "app/pendrelhelper.h"
#include "model/orveldisplaydevice.h"
#include "platform/programfolder.h"
#include "sim/simserialchain.h"
#include "tests/platform/tempfolder.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/settings/dravinpicturetable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

using Table = CDravinPictureTable;

// The controls of the first-generation picture page the table works on, and its white-balance
// handler's rule: every enabled edit is stored.
class PicturePageDouble : public CSettingsPageBase {
public:
    // The edit device takes its type from ModelType at construction, so the model type must be set
    // before a page is built; MakePage therefore comes after UseDisplay.
    explicit PicturePageDouble(IDisplayCommands& commands)
        : CSettingsPageBase(commands, Table::kTemplateId, Table::kPageCode, "Sub.PictureAdjustment",
                            std::make_unique<COrvelDisplayDevice>(ModelType.load(), -1), nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        backlight = Table::CreateBacklightRow(*this, this);
        // Registering a control under its id is what lets the table and the tests find it again by
        // number, so an id left out here cannot be looked up on this page.
        const auto add = [&](int id, QWidget* widget) {
            layout->addWidget(Register(id, widget));
            return widget;
        };
        for (int id : {1111, 1115, 1109, 1268, 1253, 1254, 1255}) {
            add(id, new QLabel(this));
        }
        // These ids run in step with the spin buttons below: 1159 goes with 1160, 1256 with 1257,
        // 1262 with 1263.
        for (int id : {1159, 1037, 1036, 1256, 1258, 1260, 1262, 1264, 1266}) {
            auto* edit = new CEditEx(this);
            edit->numeric = 1;
            add(id, edit);
        }
        for (int id : {1160, 1110, 1108, 1257, 1259, 1261, 1263, 1265, 1267}) {
            add(id, new CSpinButtonCtrl(this));
        }
        add(1177, new QComboBox(this));
        add(1249, new QComboBox(this));
        add(1126, new QGroupBox(this));
        add(1395, new QGroupBox(this));
        add(1396, new QRadioButton(this));
        add(1397, new QRadioButton(this));
        for (int id : {1516, 1418, 1362}) {
            add(id, new QPushButton(this));
        }
    }

    CEditEx* EditOf(int id) const { return GetDlgItemAs<CEditEx>(id); }
    COrvelDisplayDevice& Edits() const { return static_cast<COrvelDisplayDevice&>(*GetEditDevice()); }

    // The white-balance change: the display's colour temperature selects the record, then the
    // enabled edits, the offsets read back through the table's scale.
    void ChangeWhiteBalance()
    {
        // Read from the current display and not from the edit copy, so a current device must
        // exist. It is captured by value below, and an unknown temperature is simply not set.
        const std::optional<int> temperature = GetDisplayDeviceManager().GetCurrentDevice()->GetColorTemperature();
        CommitChange(
            [this, temperature](CDisplayDevice& device) {
                if (temperature) {
                    device.SetColorTemperature(*temperature);
                }
                // The setters stand in the order red, green, blue and are picked by the same index
                // as the edit ids, so the order must match that of kGainEditIds and
                // kOffsetEditIds.
                const SettingSetter gains[] = {[](CDisplayDevice& d, int v) { d.SetGainR(v); },
                                               [](CDisplayDevice& d, int v) { d.SetGainG(v); },
                                               [](CDisplayDevice& d, int v) { d.SetGainB(v); }};
                const SettingSetter offsets[] = {[](CDisplayDevice& d, int v) { d.SetOffsetR(v); },
                                                 [](CDisplayDevice& d, int v) { d.SetOffsetG(v); },
                                                 [](CDisplayDevice& d, int v) { d.SetOffsetB(v); }};
                for (size_t i = 0; i < 3; ++i) {
                    if (CEditEx* gain = EditOf(Table::kGainEditIds[i]); gain->isEnabled()) {
                        gains[i](device, gain->GetIntValue());
                    }
                    // Being enabled is the only condition for storing. The table keeps offsets
                    // from being stored on model type 33 by leaving these edits disabled, not by a
                    // check here. An enabled edit showing 127 is stored as 255.
                    if (CEditEx* offset = EditOf(Table::kOffsetEditIds[i]); offset->isEnabled()) {
                        offsets[i](device, Table::ReadOffset(offset->GetFloatValue()));
                    }
                }
            },
            true);
    }

    CEditEx* backlight;
};

// A test calls UseDisplay, then MakePage, then one of the refresh steps. Tests that loop over
// models, tints or inputs take the page, the devices and the chain down themselves at the end of
// each pass, in the same order as TearDown.
class DravinPictureTest : public SettingsPageTest {
protected:
    void TearDown() override
    {
        // The page goes before the devices it shows, and the devices before the chain, since their
        // serial port is open on it.
        m_page.reset();
        ClearDevices();
        // The chain is null in a test that never called UseDisplay, such as the one of the scales.
        if (m_chain) {
            m_chain->Stop();
        }
        unsetenv("QUILVANE_COM99");
        SettingsPageTest::TearDown();
    }

    // A first-generation display of the model on a serial port (nobody answers; nothing is sent
    // synchronously here), current and with a custom-or-not tint and a known white balance.
    COrvelDisplayDevice& UseDisplay(int modelType, int tint)
    {
        m_model.reset();  // the previous type is given back first
        // Assigning without the reset above would build the new scope while the old one still
        // lived; the old one would then put the earlier type back over the new one.
        m_model = std::make_unique<ScopedModelType>(modelType);
        m_chain = std::make_unique<CSimSerialChain>();
        std::string error;
        EXPECT_TRUE(m_chain->Start(error)) << error;
        // The variable's number must be the port number opened below (99), and it must be set
        // before OpenSerial looks for the port.
        setenv("QUILVANE_COM99", m_chain->SlavePath().c_str(), 1);
        auto device = std::make_unique<COrvelDisplayDevice>(modelType, 0);
        EXPECT_EQ(device->OpenSerial(SerialPortSettings{99, 500}), 0);
        device->SetDisplayId(3);
        device->SelectInput(4);
        device->SelectPictureMode(1);
        // The colour temperature is set before the gains and offsets because it selects the
        // white-balance record they go into.
        device->SetColorTemperature(tint);
        device->SetGainR(200);
        device->SetGainG(201);
        device->SetGainB(202);
        // The three offsets are the lower end, the centre and the upper end of the stored range,
        // shown as -128, 0 and 127.
        device->SetOffsetR(0);
        device->SetOffsetG(128);
        device->SetOffsetB(255);
        device->SetBackLight(40);
        // The manager takes the device over, so the returned reference holds only until
        // ClearDevices.
        CDisplayDevice* added = GetDisplayDeviceManager().AppendDevice(std::move(device));
        GetDisplayDeviceManager().SetCurrentDevice(added);
        return static_cast<COrvelDisplayDevice&>(*added);
    }

    PicturePageDouble& MakePage()
    {
        // A new page replaces the one before, so a reference from an earlier call is no longer
        // valid.
        m_page = std::make_unique<PicturePageDouble>(m_commands);
        m_page->InitDialog();
        Table::InitDialog(*m_page);
        return *m_page;
    }

    // The page's white-balance refresh: the offsets shown through the table's scale, then the
    // table's step.
    void RefreshWhiteBalance(PicturePageDouble& page, const COrvelDisplayDevice& display)
    {
        // Red, green, blue, in step with kOffsetEditIds.
        const SettingGetter offsets[] = {[](const CDisplayDevice& d) { return d.GetOffsetR(); },
                                         [](const CDisplayDevice& d) { return d.GetOffsetG(); },
                                         [](const CDisplayDevice& d) { return d.GetOffsetB(); }};
        for (size_t i = 0; i < 3; ++i) {
            page.ShowBoundEditValue(page.EditOf(Table::kOffsetEditIds[i]), &display, offsets[i], Table::ShowOffset);
        }
        // This comes last because it settles which edits are enabled, which is what
        // ChangeWhiteBalance goes by.
        Table::RefreshWhiteBalance(page);
    }

    std::unique_ptr<ScopedModelType> m_model;
    std::unique_ptr<CSimSerialChain> m_chain;
    std::unique_ptr<PicturePageDouble> m_page;
};

TEST_F(DravinPictureTest, TintAndOffsetsAreShownOnTheirCentredScales)
{
    // Tint is shown as stored minus 50 and offset as stored minus 128: 100 gives 50 and -28. The
    // 255 row gives a tint of 205, beyond the edit's range, so the conversion itself does not
    // clamp.
    const struct {
        int stored;
        float tint;
        float offset;
    } cases[] = {{50, 0, -78}, {0, -50, -128}, {100, 50, -28}, {255, 205, 127}, {128, 78, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Table::ShowTint(c.stored), c.tint) << c.stored;
        EXPECT_EQ(Table::ShowOffset(c.stored), c.offset) << c.stored;
        EXPECT_EQ(Table::ReadOffset(c.offset), c.stored) << c.stored;
    }
    EXPECT_EQ(Table::ReadTint(-50), 0);
    EXPECT_EQ(Table::ReadTint(0), 50);
    EXPECT_EQ(Table::ReadOffset(127), 255);
    EXPECT_EQ(Table::ReadOffset(-128), 0);
}

TEST_F(DravinPictureTest, TheLayoutTakesTheDravinListsRangesAndHiddenControls)
{
    for (const int model : {34, 33}) {
        SCOPED_TRACE(model);
        UseDisplay(model, Table::kTintCustom);
        PicturePageDouble& page = MakePage();
        // The order matters as well as the codes: 9 comes last in the list although it is the
        // lowest.
        EXPECT_EQ(Codes(page.ControlAs<QComboBox>(1177)), (std::vector<int>{10, 11, 12, 9}));
        EXPECT_EQ(page.ControlAs<QComboBox>(1177)->currentIndex(), 0);
        QComboBox* gamma = page.ControlAs<QComboBox>(1249);
        EXPECT_EQ(Codes(gamma), (std::vector<int>{9, 10, 11, 12, 13}));
        // The number in front is the item's place in the list, not its code: code 9 reads 0 (2.2)
        // and code 13 reads 4 (2.6).
        EXPECT_EQ(gamma->itemText(0), "0 (2.2)");
        EXPECT_EQ(gamma->itemText(4), "4 (2.6)");
        EXPECT_EQ(page.ControlAs<QLabel>(1111)->text(), "Hue");
        EXPECT_EQ(page.ControlAs<QLabel>(1115)->text(), "TINT");
        EXPECT_EQ(page.GetDlgItemAs<QLabel>(Table::kBacklightLabelId)->text(), "BACKLIGHT");
        // The limit is held twice, in the edit and in its spin button, and the two must agree.
        EXPECT_EQ(page.EditOf(1159)->maximum, 20.0f);
        EXPECT_EQ(page.GetDlgItemAs<CSpinButtonCtrl>(1160)->Upper(), 20);
        EXPECT_EQ(page.EditOf(1037)->minimum, -50.0f);
        // The shown tint goes down to -50, so the edit has to accept a minus sign.
        EXPECT_EQ(page.EditOf(1037)->unsignedOnly, 0);
        EXPECT_EQ(page.backlight->maximum, 100.0f);
        // isHidden is asked and not isVisible, because the page itself is never shown and
        // isVisible would be false for every control.
        for (int id : {1109, 1036, 1108, 1268, 1516, 1395, 1396, 1397, 1362}) {
            EXPECT_TRUE(page.Control(id)->isHidden()) << id;
        }
        EXPECT_FALSE(page.Control(1418)->isHidden());
        // The offset controls are hidden on model type 33 only.
        for (int id : {1253, 1262, 1263, 1266, 1267}) {
            EXPECT_EQ(page.Control(id)->isHidden(), model == 33) << id;
        }
        if (model == 34) {
            // -128 to 127 on the screen is 0 to 255 as stored.
            EXPECT_EQ(page.EditOf(1262)->minimum, -128.0f);
            EXPECT_EQ(page.EditOf(1262)->maximum, 127.0f);
            EXPECT_EQ(page.GetDlgItemAs<CSpinButtonCtrl>(1263)->Lower(), -128);
        }
        m_page.reset();
        ClearDevices();
        // After the last pass TearDown stops the same chain a second time.
        m_chain->Stop();
    }
}

TEST_F(DravinPictureTest, WhiteBalanceIsEditableOnlyWhileTheTintIsCustom)
{
    for (const int tint : {Table::kTintCool, Table::kTintNormal, Table::kTintWarm, Table::kTintCustom}) {
        SCOPED_TRACE(tint);
        const COrvelDisplayDevice& display = UseDisplay(34, tint);
        PicturePageDouble& page = MakePage();
        RefreshWhiteBalance(page, display);
        const bool custom = tint == Table::kTintCustom;
        for (int id : {1256, 1257, 1258, 1261, 1262, 1263, 1264, 1266, 1267, 1418}) {
            EXPECT_EQ(page.Control(id)->isEnabled(), custom) << id;
        }
        EXPECT_EQ(page.ControlAs<QGroupBox>(1126)->title(), "Custom Tint");
        // The offsets are shown for every tint, also while their edits are disabled: stored 0, 128
        // and 255 read -128, 0 and 127.
        EXPECT_EQ(page.EditOf(1262)->text(), "-128");
        EXPECT_EQ(page.EditOf(1264)->text(), "0");
        EXPECT_EQ(page.EditOf(1266)->text(), "127");
        m_page.reset();
        ClearDevices();
        m_chain->Stop();
    }
}

TEST_F(DravinPictureTest, OnModelType33AWhiteBalanceChangeStoresNoOffset)
{
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    for (const int model : {33, 34}) {
        SCOPED_TRACE(model);
        const COrvelDisplayDevice& display = UseDisplay(model, Table::kTintCustom);
        PicturePageDouble& page = MakePage();
        RefreshWhiteBalance(page, display);
        page.EditOf(1256)->SetValue(210, 0);
        // The offset edit gets a value on model type 33 too, so a missing offset there cannot come
        // from an empty edit.
        page.EditOf(1262)->SetValue(127, 0);
        m_sink.batches.clear();
        page.ChangeWhiteBalance();
        EXPECT_EQ(page.Edits().GetGainR(), 210);
        // The edit copy starts without an offset, so on model type 33 it must still have none
        // after the change.
        EXPECT_EQ(page.Edits().GetOffsetR().has_value(), model == 34);
        if (model == 34) {
            EXPECT_EQ(page.Edits().GetOffsetR(), 255);
        }
        m_page.reset();
        ClearDevices();
        m_chain->Stop();
    }
}

TEST_F(DravinPictureTest, ABacklightAbove100IsLoggedButNeitherStoredNorSent)
{
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    UseDisplay(34, Table::kTintCool);
    PicturePageDouble& page = MakePage();
    // Fills the backlight edit from the display; the 40 is the value UseDisplay stored.
    Table::UpdateFromDevice(page);
    ASSERT_TRUE(page.backlight->isEnabled());
    EXPECT_EQ(page.backlight->text(), "40");
    TempFolder folder;
    CPendrelHelper& trace = GetPendrelHelper();
    ASSERT_TRUE(trace.LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    ASSERT_TRUE(trace.StartLogger(folder.Path()));

    m_sink.batches.clear();
    // With the edit's own limit out of the way, only the check in OnBacklightChanged can turn 150
    // down.
    page.backlight->maximum = 1000;  // as if the limit were typed past
    page.backlight->setText("150");
    Table::OnBacklightChanged(page, *page.backlight);
    EXPECT_FALSE(page.Edits().GetBackLight().has_value());
    EXPECT_TRUE(m_sink.batches.empty());

    page.backlight->setText("70");
    Table::OnBacklightChanged(page, *page.backlight);
    EXPECT_EQ(page.Edits().GetBackLight(), 70);
    // Automatic transfer is on, so the accepted value goes out at once, as a single batch.
    EXPECT_EQ(m_sink.batches.size(), 1u);
    // The trace is released before its file is read. Both values must be in it, as the change is
    // logged whether or not the value is accepted.
    trace.Release();
    const std::string log = TempFolder::ReadFile(folder / "trace.log");
    EXPECT_NE(log.find("|Change Backlight 150|"), std::string::npos) << log;
    EXPECT_NE(log.find("|Change Backlight 70|"), std::string::npos) << log;
}

TEST_F(DravinPictureTest, SharpnessIsOffForPcAndDvi)
{
    for (const int input : {3, 5, 4}) {
        SCOPED_TRACE(input);
        COrvelDisplayDevice& display = UseDisplay(34, Table::kTintCool);
        // Replaces input 4, which UseDisplay selected, before the page is refreshed from the
        // display.
        display.SelectInput(input);
        PicturePageDouble& page = MakePage();
        // Enabled by hand first, so that for inputs 3 and 5 the disabled state can only come from
        // UpdateFromDevice, while input 4 must leave it enabled.
        page.EditOf(1159)->setEnabled(true);
        Table::UpdateFromDevice(page);
        EXPECT_EQ(page.EditOf(1159)->isEnabled(), input == 4);
        EXPECT_EQ(page.Control(1160)->isEnabled(), input == 4);
        m_page.reset();
        ClearDevices();
        m_chain->Stop();
    }
}

}  // namespace
