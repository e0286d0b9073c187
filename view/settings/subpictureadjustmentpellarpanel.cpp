/*
 * Builds and runs a picture-adjustment page whose edits, lists and buttons show the current
 * display's values laid over a private edit copy of pending changes. The constructor creates the
 * controls and binds the edits, OnInitDialog then gives them texts, ranges and handlers, and
 * UpdateFromDevice refills them for the current input and picture mode. Most values leave through
 * their bindings, while colour temperature, Beamtag function and ambient light sensor are sent at
 * once through RunImmediateChange. The transfer buttons send what the page shows to the checked
 * displays. Code that takes command results itself must bracket that work with PauseCompletion and
 * ResumeCompletion. White-balance values belong to a colour temperature, so they are read and
 * stored together with it.
 */
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include "view/settings/subotherpanelbase.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/valuenames.h"
#include "model/cachecontrol.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/displaycommands.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "view/common/comboex.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/mainwindow/copyotherwbdialog.h"
#include "view/layout/layoutdialog.h"
#include "view/settings/localdimmingradios.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// The second-generation pages' helpers on the Pellar device model.
using namespace OtherPage;

namespace {

// Decides whether the Beamtag group is visible and takes part in the control states.
// UpdateFromDevice fills the two Beamtag lists by ModelHasBeamtag() instead, so a model added here
// must pass that test too, or its lists would show without being refreshed.
bool HasBeamtagControls() { return IsModel({9, 24, 27, 28}); }
bool HasAmbientLightControls() { return IsModelIn(23, 27); }

// Wraps a getter of the base device class in the form the show functions take. The member pointer
// is captured by value, so the result may outlive the call that made it.
SettingGetter BaseGetter(std::optional<int> (CDisplayDevice::*get)() const)
{
    return [get](const CDisplayDevice& device) { return (device.*get)(); };
}

// Gives null when the display has no command control or one of another class. Callers test the
// result and leave such a display out of the sending.
CDisplayCommandControlPellarEx* PellarControl(CDisplayDevice& display)
{
    return dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
}

// Reads the display's unknown picture values through its read-through cache, as one job: its
// brackets put back what the display showed in it.
void ReadMissingPictureValues(CDisplayDevice& display)
{
    // A display without a cache is left as it is, so its unknown values stay unknown and callers
    // must test them again after this call.
    if (CCacheControl* cache = display.GetCacheControl()) {
        const CCacheControl::ShownScope job(cache, &display);
        cache->ReadPictureValues(&display);
    }
}

// One entry of a list: the key of its text and the code stored as the item's data. Reading and
// selecting go by the code, so the rows may stand in any order.
struct ItemRow {
    const char* key;
    int code;
};

void FillCombo(QComboBox* combo, std::initializer_list<ItemRow> rows)
{
    if (combo == nullptr) {
        return;
    }
    // Blocks the list's signals while it is emptied and refilled, so that rebuilding it during a
    // refresh is not reported as a choice of the user.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const ItemRow& row : rows) {
        combo->insertItem(combo->count(), UiLabelByKey(row.key), QVariant::fromValue<qint64>(row.code));
    }
    // Selects the first row only as a start value; a caller that knows the display's value must
    // select that one afterwards. With no rows the index becomes -1, no selection.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

// The inputs on which the dynamic backlight control does nothing (USB, memory viewer,
// Castbridge, whiteboard), and those of them that also lock its transfer when any checked
// display uses them.
bool IsDynamicBacklightFreeInput(int input)
{
    static constexpr int kInputs[] = {306, 407, 507, 607, 706, 707, 805, 806, 907,
                                      908, 928, 929, 967, 968, 986, 987, 988, 989};
    return std::find(std::begin(kInputs), std::end(kInputs), input) != std::end(kInputs);
}

// These four codes are also in the longer list above. The longer list is tested against the
// current display's input, this one against the input of each checked display.
bool IsUsbTransferLockInput(int input) { return input == 306 || input == 407 || input == 507 || input == 607; }

std::optional<int> CurrentInputCode(const CDisplayDevice& display)
{
    // The pointer leads into the display's own record, so the code is copied out under the lock
    // and no pointer leaves the function. A display without a current input gives no value.
    const auto lock = display.Lock();
    const PictureAdjustment* input = display.GetCurrentInput();
    return input != nullptr ? std::optional<int>(input->code) : std::nullopt;
}

std::optional<int> CurrentPictureModeCode(const CDisplayDevice& display)
{
    const auto lock = display.Lock();
    const PictureSetting* setting = display.GetCurrentPictureSetting();
    return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
}

// Whether the display now shows another input, picture mode or colour temperature than the
// program last read of it; a key either side does not know is no difference.
bool ShowsOtherThanRead(const CDisplayDevice& display, int input, int pictureMode, int colorTemperature)
{
    // With input 105 read and 306 shown the answer is true; with 306 shown and nothing read, or
    // with -1 shown because the query gave nothing, it is false.
    const auto differs = [](std::optional<int> read, int shown) { return read && shown >= 0 && *read != shown; };
    return differs(CurrentInputCode(display), input) || differs(CurrentPictureModeCode(display), pictureMode) ||
           differs(display.GetColorTemperature(), colorTemperature);
}

bool IsUserColorTemperature(int code)
{
    return code == CSubPictureAdjustmentPellarPanel::kUser1ColorTemperature ||
           code == CSubPictureAdjustmentPellarPanel::kUser2ColorTemperature;
}

// The value of one white-balance field of the display's current input for colorTemperature
// (the display's own colour temperature), whichever record the object has selected.
SettingGetter WhiteBalanceGetter(std::optional<int> WhiteBalanceSetting::*field, std::optional<int> colorTemperature)
{
    // Field and colour temperature are captured by value, so one getter can be run on the edit
    // copy and on the display and looks up the same record in both.
    return [field, colorTemperature](const CDisplayDevice& device) -> std::optional<int> {
        if (!colorTemperature) {
            return std::nullopt;
        }
        // Held over both the input lookup and the record lookup, so that they belong together.
        // CurrentInputCode takes the device's lock again inside, so the lock must allow the same
        // thread to enter twice.
        const auto lock = device.Lock();
        const std::optional<int> input = CurrentInputCode(device);
        if (!input) {
            return std::nullopt;
        }
        // The lookup is called on a non-const device, hence the cast. A device without a record
        // for this input and colour temperature gives no value, not 0.
        const WhiteBalanceSetting* balance =
            const_cast<CDisplayDevice&>(device).FindWhiteBalanceSetting(*input, *colorTemperature);
        return balance != nullptr ? balance->*field : std::nullopt;
    };
}

// Ties one white-balance edit to its spin, its field in the record and its setter on the device.
// The gain flag picks the scale: half steps from 0 to 255 for a gain, whole steps from -127 to 128
// for an offset.
struct WhiteBalanceRow {
    int editId;
    int spinId;
    std::optional<int> WhiteBalanceSetting::*field;
    void (CDisplayDevice::*setter)(int);
    const char* label;
    bool gain;
};

// The order is fixed: gains red, green, blue, then offsets red, green, blue. BuildControls finds a
// row as column * 3 + colour, and OnWhiteBalanceTransfer pairs rows 0 to 5 with its six set
// commands, so a moved row would send a value to the wrong channel.
constexpr WhiteBalanceRow kWhiteBalanceRows[] = {
    {1256, 1257, &WhiteBalanceSetting::gainR, &CDisplayDevice::SetGainR, "WhiteBlance R Grain", true},
    {1258, 1259, &WhiteBalanceSetting::gainG, &CDisplayDevice::SetGainG, "WhiteBlance G Grain", true},
    {1260, 1261, &WhiteBalanceSetting::gainB, &CDisplayDevice::SetGainB, "WhiteBlance B Grain", true},
    {1262, 1263, &WhiteBalanceSetting::offsetR, &CDisplayDevice::SetOffsetR, "WhiteBlance R Offset", false},
    {1264, 1265, &WhiteBalanceSetting::offsetG, &CDisplayDevice::SetOffsetG, "WhiteBlance G Offset", false},
    {1266, 1267, &WhiteBalanceSetting::offsetB, &CDisplayDevice::SetOffsetB, "WhiteBlance B Offset", false},
};

// One picture value with its label, edit, spin and Default button, and the top of its range; the
// bottom is 0 for all rows.
struct PictureRow {
    int labelId;
    const char* labelKey;
    int editId;
    int spinId;
    int defaultId;
    int maximum;
};

// The row order gives m_edits[0] to m_edits[6], and BuildControls binds the setters by those
// indices, with white balance starting at index 7. A row added or moved here needs the bindings
// and that 7 changed with it. The row labelled PICTURE is the one bound to the contrast.
constexpr PictureRow kPictureRows[] = {
    {1152, StringKey("OSD.PICTURE.BACKLIGHT"), 1153, 1154, 1316, 100},
    {1245, StringKey("OSD.PICTURE.PICTURE"), 1246, 1247, 1317, 100},
    {1162, StringKey("OSD.PICTURE.BRIGHTNESS"), 1163, 1164, 1318, 100},
    {1113, StringKey("OSD.PICTURE.COLOR"), 1170, 1171, 1319, 100},
    {1166, StringKey("OSD.PICTURE.TINT"), 1167, 1168, 1320, 100},
    {1107, StringKey("OSD.PICTURE.SHARPNESS"), 1159, 1160, 1321, 100},
    {1176, StringKey("OSD.PICTURE.DYNAMICCONTRAST"), 1043, 1123, 1324, 10},
};

// The full list of colour temperatures; UpdateFromDevice replaces it by two of these rows while
// the DICOM picture mode is shown. The array behind an initializer list at namespace scope lives
// as long as the list, so it can be used at run time.
const std::initializer_list<ItemRow> kColorTemperatureRows = {
    {StringKey("OSD.PICTURE.TEMP3200K"), 256},  {StringKey("OSD.PICTURE.TEMP4000K"), 257},
    {StringKey("OSD.PICTURE.TEMP5000K"), 258},  {StringKey("OSD.PICTURE.TEMP6500K"), 259},
    {StringKey("OSD.PICTURE.TEMP7500K"), 260},  {StringKey("OSD.PICTURE.TEMP9300K"), 261},
    {StringKey("OSD.PICTURE.TEMP10700K"), 262}, {StringKey("OSD.PICTURE.TEMPNATIVE"), 263},
    {StringKey("OSD.PICTURE.TEMPUSER1"), 264},  {StringKey("OSD.PICTURE.TEMPUSER2"), 265},
};

}  // namespace

// Must not depend on the object, since the constructor calls it for the base class before the
// page's own members exist. Model types 1 to 4, 14 to 18 and from 32 up take template 325, others
// 384; BuildControls later tests for 384 to decide which further rows and groups to create.
int CSubPictureAdjustmentPellarPanel::TemplateForModel()
{
    const int model = ModelType.load();
    return (model >= 1 && model <= 4) || (model >= 14 && model <= 18) || model >= 32 ? 325 : 384;
}

int CSubPictureAdjustmentPellarPanel::GainToStored(float shown)
{
    return static_cast<int>(shown * 2.0F + 1.0F);
}

// The inverse of GainToStored: 26 is shown as 12.5 and 1 as 0.0. The two must be changed together,
// or a value would drift each time it is shown and sent back.
float CSubPictureAdjustmentPellarPanel::GainToShown(int stored)
{
    return static_cast<float>(stored - 1) * 0.5F;
}

// Moves the shown range of -127 to 128 onto 0 to 255, so 0 is stored as 127.
// OnWhiteBalanceTransfer adds the same 127 to the edit's integer by itself and must follow a
// change made here.
int CSubPictureAdjustmentPellarPanel::OffsetToStored(float shown)
{
    return static_cast<int>(shown + 127.0F);
}

float CSubPictureAdjustmentPellarPanel::OffsetToShown(int stored)
{
    return static_cast<float>(stored - 127);
}

// The page gets a private device object for its pending edits, made for the current model type. It
// must be a CPellarDisplayDevice, because EditCopy converts the page's edit device to that class.
CSubPictureAdjustmentPellarPanel::CSubPictureAdjustmentPellarPanel(IDisplayCommands& commands, int pageCode,
                                                                   CDialogBase* owner)
    : CSettingsPageBase(commands, TemplateForModel(), pageCode, StringKey("Sub.PictureAdjustment"),
                        std::make_unique<CPellarDisplayDevice>(ModelType.load(), -1), owner)
{
    BuildControls();
}

CSubPictureAdjustmentPellarPanel::~CSubPictureAdjustmentPellarPanel() = default;

CPellarDisplayDevice& CSubPictureAdjustmentPellarPanel::EditCopy() const
{
    return AsPellar(*GetEditDevice());
}

CEditEx* CSubPictureAdjustmentPellarPanel::AddEditRow(QGridLayout* grid, int labelId, int editId, int spinId,
                                                      int defaultId)
{
    // rowCount() is one past the last row, so each call appends below what the grid already holds.
    // An empty grid already counts one row, so its first entry goes to row 1.
    const int row = grid->rowCount();
    if (labelId != 0) {
        grid->addWidget(Register(labelId, new QLabel(this)), row, 0);
    }
    auto* edit = Register(editId, new CEditEx(this));
    edit->setMaximumWidth(70);
    auto* cell = new QHBoxLayout;
    cell->setSpacing(0);
    cell->addWidget(edit);
    auto* spin = Register(spinId, new CSpinButtonCtrl(this));
    spin->setFixedSize(18, edit->sizeHint().height());
    cell->addWidget(spin);
    grid->addLayout(cell, row, 1);
    // An id of 0 means that the row has no such control; the same holds for the label above.
    // Column 2 then stays free.
    if (defaultId != 0) {
        grid->addWidget(Register(defaultId, new QPushButton(this)), row, 2);
    }
    return edit;
}

QComboBox* CSubPictureAdjustmentPellarPanel::AddComboRow(QGridLayout* grid, int labelId, int comboId, int defaultId,
                                                         int transferId)
{
    const int row = grid->rowCount();
    if (labelId != 0) {
        grid->addWidget(Register(labelId, new QLabel(this)), row, 0);
    }
    auto* combo = Register(comboId, new CComboEx(this));
    // Never narrower than its widest item; beyond that the row's buttons need the room.
    combo->setMinimumWidth(90);
    grid->addWidget(combo, row, 1);
    if (defaultId != 0) {
        grid->addWidget(Register(defaultId, new QPushButton(this)), row, 2);
    }
    if (transferId != 0) {
        // The transfer button follows the last used column. Colour temperature has a Default
        // button in column 2 and its transfer in column 3; the dynamic backlight has no Default
        // button, so its transfer takes column 2.
        grid->addWidget(Register(transferId, new QPushButton(this)), row, defaultId != 0 ? 3 : 2);
    }
    return combo;
}

// Only creates and binds the controls; texts, ranges and list items come later from the Init
// methods. Each control is registered under its id, by which the other methods find it, so a
// control not created for template 325 is found as null there.
void CSubPictureAdjustmentPellarPanel::BuildControls()
{
    const bool large = TemplateId() == 384;
    const auto [left, right] = AddColumns();

    // Picture settings: the seven values, gamma, colour temperature and the enhancements.
    QGridLayout* picture = AddGroup(1102, left);
    // The running index fills m_edits[0] to m_edits[6] in the order of the table, which the
    // bindings further down rely on.
    size_t index = 0;
    for (const PictureRow& row : kPictureRows) {
        m_edits[index++] = AddEditRow(picture, row.labelId, row.editId, row.spinId, row.defaultId);
    }
    AddComboRow(picture, 1332, kGammaId, 1322);
    AddComboRow(picture, 1115, kColorTemperatureId, 1323, kColorTemperatureTransferId);
    AddComboRow(picture, 1177, kColorEnhancementId, 1325);
    if (large) {
        AddComboRow(picture, 1178, kRefineEnhancerId, 1326);
        AddComboRow(picture, 1179, kGradationSmootherId, 1327);
        AddComboRow(picture, 1181, kEnhanceLevelId, 1328);
    }
    left->addStretch(1);

    // White balance.
    QGridLayout* balance = AddGroup(kWhiteBalanceGroupId, right);
    balance->addWidget(Register(1269, new QLabel(this)), 0, 1);
    balance->addWidget(Register(1270, new QLabel(this)), 0, 2);
    for (int color = 0; color < 3; ++color) {
        const int row = color + 1;
        balance->addWidget(Register(1271 + color, new QLabel(this)), row, 0);
        for (int column = 0; column < 2; ++column) {
            // Column 0 holds the gains and column 1 the offsets. Green offset has column 1 and
            // colour 1, so it is row 4 of the table, sits in grid row 2, column 2, and becomes
            // m_edits[11].
            const WhiteBalanceRow& wb = kWhiteBalanceRows[static_cast<size_t>(column * 3 + color)];
            auto* edit = Register(wb.editId, new CEditEx(this));
            edit->setMaximumWidth(70);
            auto* cell = new QHBoxLayout;
            cell->setSpacing(0);
            cell->addWidget(edit);
            auto* spin = Register(wb.spinId, new CSpinButtonCtrl(this));
            spin->setFixedSize(18, edit->sizeHint().height());
            cell->addWidget(spin);
            balance->addLayout(cell, row, column + 1);
            m_edits[7 + static_cast<size_t>(column * 3 + color)] = edit;
        }
    }
    balance->addWidget(Register(kWhiteBalanceNoteId, new QLabel(this)), 4, 0, 1, 3);
    balance->addWidget(Register(kEnableEditingId, new QCheckBox(this)), 5, 0, 1, 2);
    balance->addWidget(Register(kApplyOtherWbId, new QPushButton(this)), 6, 0, 1, 3);
    balance->addWidget(Register(kWhiteBalanceTransferId, new QPushButton(this)), 7, 2);
    if (auto* note = ControlAs<QLabel>(kWhiteBalanceNoteId)) {
        note->setWordWrap(true);
    }

    if (large) {
        // The dynamic backlight control and local dimming never meet on one model: they share
        // one place, local dimming right below where the dynamic backlight would be.
        QGridLayout* dynamic = AddGroup(kDynamicBacklightGroupId, right);
        AddComboRow(dynamic, 0, kDynamicBacklightId, 0, kDynamicBacklightTransferId);
    }
    // Created for both templates; InitLocalDimming hides the group again when the model has no
    // local dimming or service mode is off.
    QGridLayout* dimming = AddGroup(kLocalDimmingGroupId, right);
    dimming->addWidget(Register(kLocalDimmingOnId, new QRadioButton(this)), 0, 0);
    dimming->addWidget(Register(kLocalDimmingOffId, new QRadioButton(this)), 0, 1);
    dimming->addWidget(Register(kLocalDimmingTransferId, new QPushButton(this)), 0, 2);
    if (large) {
        // Beamtag and sensor groups are created for the whole large template, whatever the model;
        // InitGroup4Controls hides those the model does not have.
        QGridLayout* beamtag = AddGroup(kBeamtagGroupId, right);
        AddComboRow(beamtag, 1509, kBeamtagFunctionId, 0);
        AddComboRow(beamtag, 1510, kBeamtagBacklightId, 0);
        beamtag->addWidget(Register(kBeamtagTransferId, new QPushButton(this)), beamtag->rowCount(), 1);
        QGridLayout* sensor = AddGroup(kAmbientLightGroupId, right);
        AddComboRow(sensor, 0, kAmbientLightSensorId, 0, kAmbientLightTransferId);
    }
    right->addWidget(Register(kRetouchId, new QPushButton(this)), 0, Qt::AlignRight);
    right->addStretch(1);

    // Bindings, one per edit, in the order of the edits.
    BindEdit(m_edits[0], Setter(&CPellarDisplayDevice::SetBackLight), "Backlight");
    BindEdit(m_edits[1], Setter(&CPellarDisplayDevice::SetContrast), "Contrast");
    BindEdit(m_edits[2], Setter(&CPellarDisplayDevice::SetBrightness), "Brightness");
    BindEdit(m_edits[3], Setter(&CPellarDisplayDevice::SetColor), "Color");
    BindEdit(m_edits[4], Setter(&CPellarDisplayDevice::SetTint), "Tint");
    BindEdit(m_edits[5], Setter(&CPellarDisplayDevice::SetSharpness), "Sharpness");
    BindEdit(m_edits[6], Setter(&CPellarDisplayDevice::SetDynamicContrast), "DynamicContrast");
    // Gives each white-balance edit its setter and the conversion from shown to stored value, so
    // that the setter receives the stored number: a typed gain of 12.5 reaches it as 26.
    for (size_t i = 0; i < std::size(kWhiteBalanceRows); ++i) {
        const WhiteBalanceRow& row = kWhiteBalanceRows[i];
        const auto setter = row.setter;
        ControlBinding& binding =
            BindEdit(m_edits[7 + i], [setter](CDisplayDevice& device, int value) { (device.*setter)(value); }, row.label,
                     row.gain ? StoredValueConverter(&GainToStored) : StoredValueConverter(&OffsetToStored));
        // The white balance belongs to the display's colour temperature: the value lands in
        // that colour temperature's record of the edit copy and of the settings object.
        ControlBinding* raw = &binding;
        // The callback keeps the address of the binding, so the bindings must stay where they are
        // in memory as long as the edits can report a change.
        m_edits[7 + i]->SetChangeCallback(
            [this, raw](int, CEditEx* edit) {
                // The colour temperature is asked for when the value changes and not when the page
                // is built, since the user may have switched it in between.
                const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
                const std::optional<int> temperature =
                    current != nullptr ? current->GetColorTemperature() : std::optional<int>();
                const SettingSetter plain = raw->setter;
                ControlBinding scoped = *raw;
                scoped.setter = [plain, temperature](CDisplayDevice& device, int value) {
                    // Selecting the colour temperature must come before the value is set, because
                    // it decides which record receives the value. When it is unknown, the value
                    // goes to the record the device object has selected already.
                    if (temperature) {
                        device.SetColorTemperature(*temperature);
                    }
                    plain(device, value);
                };
                OnBoundEditChanged(&scoped, edit);
            },
            0);
    }
    // Maps each gain spin to its edit. OnGainSpinDelta uses it, because the spin's handler is
    // given only the id of the spin.
    m_gainSpins = {{1257, kGainRId}, {1259, kGainGId}, {1261, kGainBId}};
}

// Ids without a control on the current template are passed over, so a caller can list a whole
// group without asking which template is loaded.
void CSubPictureAdjustmentPellarPanel::Hide(std::initializer_list<int> ids)
{
    for (int id : ids) {
        if (QWidget* control = Control(id)) {
            control->hide();
        }
    }
}

// The order matters: InitPictureValues fills colour enhancement with on and off, and
// InitGroup4Controls then replaces these by four levels. The label widths are taken after all
// texts are set, since the size hint follows the text. The handlers come last, after the lists
// have been filled.
bool CSubPictureAdjustmentPellarPanel::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    InitPictureValues();
    if (GetModelGroup() == 4) {
        InitGroup4Controls();
    }
    InitWhiteBalance();
    InitLocalDimming();
    SetItemTextByKey(kRetouchId, StringKey("PictureAdjustment.Retouch"));
    // Row labels keep their whole text; the edits and combos give way first.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setMinimumWidth(label->sizeHint().width());
    }
    ConnectHandlers();
    return true;
}

void CSubPictureAdjustmentPellarPanel::InitPictureValues()
{
    for (const PictureRow& row : kPictureRows) {
        SetItemTextByKey(row.labelId, row.labelKey);
        if (CEditEx* edit = Edit(row.editId)) {
            // The range of the spin comes from the table: 0 to 100, and 0 to 10 for dynamic
            // contrast.
            SetupIntegerSpin(*edit, row.spinId, 0, row.maximum);
            edit->integerOnly = 1;
        }
        SetItemTextByKey(row.defaultId, StringKey("OSD.Default"));
    }
    if (auto* box = ControlAs<QGroupBox>(1102)) {
        box->setTitle(UiLabelByKey(StringKey("PictureAdjustment.PictureSetting")));
    }
    SetItemTextByKey(1332, StringKey("OSD.PICTURE.GAMMA_SELECTION"));
    FillCombo(ControlAs<QComboBox>(kGammaId),
              {{StringKey("OSD.PICTURE.GAMMA20"), 256}, {StringKey("OSD.PICTURE.GAMMA22"), 257},
               {StringKey("OSD.PICTURE.GAMMA24"), 258}, {StringKey("OSD.PICTURE.GAMMA26"), 259}});
    SetItemTextByKey(1322, StringKey("OSD.Default"));
    SetItemTextByKey(1115, StringKey("OSD.PICTURE.COLOR_TEMPERATURE"));
    FillColorTemperatureCombo();
    SetItemTextByKey(1323, StringKey("OSD.Default"));
    SetItemTextByKey(kColorTemperatureTransferId, StringKey("Common.MultiTransfer"));
    SetItemTextByKey(1177, StringKey("OSD.PICTURE.COLORENHANCEMENT"));
    // The two-state list, kept by the models outside group 4, where the choice goes to
    // SetColorEnhancementSwitch. InitGroup4Controls fills the same list again with levels.
    FillCombo(ControlAs<QComboBox>(kColorEnhancementId), {{StringKey("OSD.On1"), 1}, {StringKey("OSD.Off1"), 0}});
    SetItemTextByKey(1325, StringKey("OSD.Default"));
}

void CSubPictureAdjustmentPellarPanel::FillColorTemperatureCombo()
{
    FillCombo(ControlAs<QComboBox>(kColorTemperatureId), kColorTemperatureRows);
}

// Runs after InitPictureValues and overrides part of it. Groups the model does not have are filled
// like the others and then hidden, so that visibility is settled in one place per group.
void CSubPictureAdjustmentPellarPanel::InitGroup4Controls()
{
    const std::initializer_list<ItemRow> levels = {
        {StringKey("OSD.Off1"), 0}, {StringKey("OSD.LOW"), 1}, {StringKey("OSD.MID"), 2}, {StringKey("OSD.HIGH"), 3}};
    const std::initializer_list<ItemRow> offOn = {{StringKey("OSD.Off1"), 0}, {StringKey("OSD.On1"), 1}};
    FillCombo(ControlAs<QComboBox>(kColorEnhancementId), levels);
    SetItemTextByKey(1178, StringKey("OSD.PICTURE.REFINEENHANCER"));
    FillCombo(ControlAs<QComboBox>(kRefineEnhancerId), levels);
    SetItemTextByKey(1179, StringKey("OSD.PICTURE.GRADATIONSMOOTHER"));
    FillCombo(ControlAs<QComboBox>(kGradationSmootherId), offOn);
    SetItemTextByKey(1181, StringKey("OSD.PICTURE.ENHANCELEVEL"));
    FillCombo(ControlAs<QComboBox>(kEnhanceLevelId), {{StringKey("OSD.LOW"), 0}, {StringKey("OSD.HIGH"), 1}});
    for (int id : {1326, 1327, 1328}) {
        SetItemTextByKey(id, StringKey("OSD.Default"));
    }

    if (auto* box = ControlAs<QGroupBox>(kDynamicBacklightGroupId)) {
        box->setTitle(UiLabelByKey(StringKey("PictureAdjustment.DynamicBacklight")));
    }
    FillCombo(ControlAs<QComboBox>(kDynamicBacklightId), offOn);
    SetItemTextByKey(kDynamicBacklightTransferId, StringKey("Common.MultiTransfer"));
    if (!ModelHasDynamicBacklightControl()) {
        Hide({kDynamicBacklightGroupId, kDynamicBacklightId, kDynamicBacklightTransferId});
    }

    if (auto* box = ControlAs<QGroupBox>(kBeamtagGroupId)) {
        box->setTitle(UiLabelByKey(StringKey("PictureAdjustment.BeamtagSetting")));
    }
    SetItemTextByKey(1509, StringKey("OSD.PICTURE.BeamtagFunction"));
    SetItemTextByKey(1510, StringKey("OSD.PICTURE.BeamtagBacklight"));
    FillCombo(ControlAs<QComboBox>(kBeamtagFunctionId), {{StringKey("OSD.Off1"), 0},
                                                         {StringKey("OSD.PICTURE.External"), 1},
                                                         {StringKey("OSD.PICTURE.Internal"), 2}});
    // Listed from high to low while the codes run 3, 2, 1. Items are found and sent by code, so
    // position 0 means code 3 here.
    FillCombo(ControlAs<QComboBox>(kBeamtagBacklightId),
              {{StringKey("OSD.HIGH"), 3}, {StringKey("OSD.MID"), 2}, {StringKey("OSD.LOW"), 1}});
    SetItemTextByKey(kBeamtagTransferId, StringKey("Common.MultiTransfer"));
    if (!HasBeamtagControls()) {
        Hide({kBeamtagGroupId, 1509, 1510, kBeamtagFunctionId, kBeamtagBacklightId, kBeamtagTransferId});
    }

    if (auto* box = ControlAs<QGroupBox>(kAmbientLightGroupId)) {
        box->setTitle(UiLabelByKey(StringKey("PictureAdjustment.AmbientLightSensorSetting")));
    }
    // The table with the middle level left out serves model types 20 and 25; the others get the
    // full one. The choice must be made before the display's value is shown, as a value can only
    // be selected when its item exists.
    FillComboFromTable(ControlAs<QComboBox>(kAmbientLightSensorId),
                       IsModel({20, 25}) ? OsdOptions::LevelOptionsNoMid : OsdOptions::LevelOptions);
    SetItemTextByKey(kAmbientLightTransferId, StringKey("Common.MultiTransfer"));
    if (!HasAmbientLightControls()) {
        Hide({kAmbientLightGroupId, kAmbientLightSensorId, kAmbientLightTransferId});
    }
}

void CSubPictureAdjustmentPellarPanel::InitWhiteBalance()
{
    if (auto* box = ControlAs<QGroupBox>(kWhiteBalanceGroupId)) {
        box->setTitle(UiLabelByKey(StringKey("PictureAdjustment.WhiteBalanceSetting")));
    }
    SetItemTextByKey(kWhiteBalanceNoteId, StringKey("PictureAdjustment.WhiteBalanceSettingNote"));
    SetItemTextByKey(kEnableEditingId, StringKey("OSD.PICTURE.ENABLEEDITING"));
    SetItemTextByKey(kApplyOtherWbId, StringKey("OSD.PICTURE.APPLYOTHERWBSETTING"));
    SetItemTextByKey(1271, StringKey("OSD.PICTURE.Char_Red"));
    SetItemTextByKey(1272, StringKey("OSD.PICTURE.Char_Green"));
    SetItemTextByKey(1273, StringKey("OSD.PICTURE.Char_Blue"));
    // The command form changes only the two column headings, Gain and Bias for form 4, else Drive
    // and Cutoff. Ranges, conversions and bindings are the same under either pair.
    const bool gainForm = GetWhiteBalanceCommandForm() == 4;
    SetItemTextByKey(1269, gainForm ? StringKey("OSD.PICTURE.Gain") : StringKey("OSD.PICTURE.Drive"));
    SetItemTextByKey(1270, gainForm ? StringKey("OSD.PICTURE.Bias") : StringKey("OSD.PICTURE.Cutoff"));
    SetItemTextByKey(kWhiteBalanceTransferId, StringKey("Common.MultiTransfer"));
    for (const WhiteBalanceRow& row : kWhiteBalanceRows) {
        CEditEx* edit = Edit(row.editId);
        if (edit == nullptr) {
            continue;
        }
        if (row.gain) {
            // Gains are shown in halves, so they need a decimal edit and a spin handler of their
            // own: OnGainSpinDelta moves the value by 0.5 per step. The handler holds only the
            // spin's id and finds the edit when it runs.
            SetupDecimalSpin(*this, 0.0, *edit, row.spinId, 255.0);
            if (auto* spin = ControlAs<CSpinButtonCtrl>(row.spinId)) {
                const int spinId = row.spinId;
                spin->deltaHandler = [this, spinId](int delta) { return OnGainSpinDelta(spinId, delta); };
            }
        } else {
            // These limits are the shown side of the stored range: -127 is stored as 0 and 128 as
            // 255.
            SetupIntegerSpin(*edit, row.spinId, -127, 128);
            edit->integerOnly = 1;
        }
    }
}

void CSubPictureAdjustmentPellarPanel::InitLocalDimming()
{
    if (auto* box = ControlAs<QGroupBox>(kLocalDimmingGroupId)) {
        box->setTitle(UiLabelByKey(StringKey("PictureAdjustment.LocalDimmingSetting")));
    }
    SetItemTextByKey(kLocalDimmingOnId, StringKey("OSD.On1"));
    SetItemTextByKey(kLocalDimmingOffId, StringKey("OSD.Off1"));
    // Neither is checked until the display's state is known: a radio that showed "on" for a
    // display that has it off would send "on" with the next transfer.
    ShowLocalDimming(std::nullopt);
    SetItemTextByKey(kLocalDimmingTransferId, StringKey("Common.MultiTransfer"));
    // Local dimming needs both a model that has it and service mode. The mode is looked at only
    // here, while the dialog is set up.
    if (!ModelHasLocalDimming() || ServiceMode.load() == 0) {
        Hide({kLocalDimmingGroupId, kLocalDimmingOnId, kLocalDimmingOffId, kLocalDimmingTransferId});
    }
}

// Lists whose value is merely stored and committed go through ConnectComboSetting with a setter
// and an allowed range. The three lists that must be sent at once get handlers of their own, which
// end in RunImmediateChange.
void CSubPictureAdjustmentPellarPanel::ConnectHandlers()
{
    const bool group4 = GetModelGroup() == 4;
    const auto name = [](std::string (*namer)(int)) { return std::function<std::string(int)>(namer); };
    ConnectComboSetting(ControlAs<QComboBox>(kGammaId),
                        {Setter(&CPellarDisplayDevice::SetGamma), 256, 259, true, "Change Gamma %s", name(&GetGammaName)});
    // One list serves two settings. In group 4 it sets the colour enhancement level with no limit
    // on the code; elsewhere it sets the on/off switch, limited to 0 and 1.
    ConnectComboSetting(ControlAs<QComboBox>(kColorEnhancementId),
                        {group4 ? Setter(&CPellarDisplayDevice::SetColorEnhancement)
                                : Setter(&CPellarDisplayDevice::SetColorEnhancementSwitch),
                         group4 ? std::numeric_limits<int>::min() : 0, group4 ? std::numeric_limits<int>::max() : 1, true,
                         "Change Color Enhancement %s", name(&GetColorEnhancementName)});
    const int any = std::numeric_limits<int>::min();
    const int all = std::numeric_limits<int>::max();
    ConnectComboSetting(ControlAs<QComboBox>(kRefineEnhancerId),
                        {Setter(&CPellarDisplayDevice::SetRefineEnhancer), any, all, true, nullptr, {}});
    ConnectComboSetting(ControlAs<QComboBox>(kGradationSmootherId),
                        {Setter(&CPellarDisplayDevice::SetGradationSmoother), 0, 1, true, nullptr, {}});
    ConnectComboSetting(ControlAs<QComboBox>(kEnhanceLevelId),
                        {Setter(&CPellarDisplayDevice::SetEnhanceLevel), any, all, true, nullptr, {}});
    ConnectComboSetting(ControlAs<QComboBox>(kDynamicBacklightId),
                        {Setter(&CPellarDisplayDevice::SetDynamicBacklight), 0, 1, true, nullptr, {}});
    ConnectComboSetting(ControlAs<QComboBox>(kBeamtagBacklightId),
                        {Setter(&CPellarDisplayDevice::SetBeamtagBacklight), 1, 3, true, nullptr, {}});

    ConnectChoice(kColorTemperatureId, [this] { OnColorTemperatureChanged(); });
    ConnectChoice(kBeamtagFunctionId, [this] { OnBeamtagFunctionChanged(); });
    ConnectChoice(kAmbientLightSensorId, [this] { OnAmbientLightSensorChanged(); });

    // Buttons missing on the current template are passed over. With the page as context object, Qt
    // ends the connections when the page is destroyed, so the captured pointer is not used after
    // that.
    const auto connectButton = [this](int id, auto handler) {
        if (auto* button = ControlAs<QAbstractButton>(id)) {
            connect(button, &QAbstractButton::clicked, this, handler);
        }
    };
    for (int id = kDefaultFirstId; id <= kDefaultLastId; ++id) {
        connectButton(id, [this, id] { OnDefaultButton(id); });
    }
    connectButton(kColorTemperatureTransferId, [this] { OnColorTemperatureTransfer(); });
    connectButton(kDynamicBacklightTransferId, [this] { OnDynamicBacklightTransfer(); });
    connectButton(kBeamtagTransferId, [this] { OnBeamtagTransfer(); });
    connectButton(kAmbientLightTransferId, [this] { OnAmbientLightSensorTransfer(); });
    connectButton(kLocalDimmingTransferId, [this] { OnLocalDimmingTransfer(); });
    // clicked comes from the user's click and not from setChecked, so the refresh can move the
    // radios without starting OnLocalDimmingChanged and its question.
    connectButton(kLocalDimmingOnId, [this] { OnLocalDimmingChanged(); });
    connectButton(kLocalDimmingOffId, [this] { OnLocalDimmingChanged(); });
    connectButton(kWhiteBalanceTransferId, [this] { OnWhiteBalanceTransfer(); });
    connectButton(kEnableEditingId, [this] { OnEnableEditingClicked(); });
    connectButton(kApplyOtherWbId, [this] { OnApplyOtherWhiteBalance(); });
    connectButton(kRetouchId, [this] { OnRetouch(); });
    // textChanged comes for typed text and for text set by the program alike, so OnGainEditChanged
    // is entered again by its own correction. The second pass finds a value already on a half step
    // and ends the chain.
    for (int id : {kGainRId, kGainGId, kGainBId}) {
        if (CEditEx* edit = Edit(id)) {
            connect(edit, &QLineEdit::textChanged, this, [this, id] { OnGainEditChanged(id); });
        }
    }
}

// ---- refresh, control states, Default buttons ------------------------------------------------

void CSubPictureAdjustmentPellarPanel::UpdateFromDevice()
{
    // The shared pointer keeps the display alive for the whole refresh even if the manager drops
    // it meanwhile. Without a current display the page keeps what it shows.
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (shared == nullptr) {
        return;
    }
    CPellarDisplayDevice& current = AsPellar(*shared);
    // Points the edit copy at the display's input and picture mode before any value is shown, so
    // that pending edits are looked up for the same keys as the display's own values.
    CopyCurrentInputAndPictureMode(&EditCopy());
    const int pictureMode = CurrentPictureModeCode(current).value_or(-1);
    // The control that has the focus is left out below, so a refresh does not overwrite what the
    // user is typing or choosing.
    const QWidget* focus = GetFocusAcrossThreads();
    const auto showEdit = [&](int id, const SettingGetter& getter, std::initializer_list<int> companions) {
        CEditEx* edit = Edit(id);
        if (edit != nullptr && edit != focus) {
            ShowBoundEditValue(edit, &current, getter, {}, companions);
        }
    };
    const auto showCombo = [&](int id, const SettingGetter& getter, std::initializer_list<int> companions) {
        auto* combo = ControlAs<QComboBox>(id);
        if (combo != nullptr && combo != focus) {
            ShowBoundComboValue(combo, &current, getter, companions);
        }
    };
    showEdit(kBacklightId, Getter(&CPellarDisplayDevice::GetBackLight), {1316});
    showEdit(kContrastId, Getter(&CPellarDisplayDevice::GetContrast), {1317});
    showEdit(kBrightnessId, Getter(&CPellarDisplayDevice::GetBrightness), {1318});
    showEdit(kColorId, Getter(&CPellarDisplayDevice::GetColor), {1319});
    showEdit(kTintId, Getter(&CPellarDisplayDevice::GetTint), {1320});
    showCombo(kGammaId, Getter(&CPellarDisplayDevice::GetGamma), {1322});
    // The list depends on the picture mode, so it is rebuilt at each refresh before the value is
    // selected: two entries in DICOM mode, 6500K and 9300K, otherwise all ten. Leaving DICOM mode
    // thus brings the full list back.
    if (auto* combo = ControlAs<QComboBox>(kColorTemperatureId); combo != nullptr && combo != focus) {
        if (pictureMode == kDicomPictureMode) {
            FillCombo(combo, {{StringKey("OSD.PICTURE.TEMP6500K"), 259}, {StringKey("OSD.PICTURE.TEMP9300K"), 261}});
        } else {
            FillColorTemperatureCombo();
        }
        ShowBoundComboValue(combo, &current, BaseGetter(&CDisplayDevice::GetColorTemperature), {1323});
    }
    showEdit(kSharpnessId, Getter(&CPellarDisplayDevice::GetSharpness), {1321});
    showEdit(kDynamicContrastId, Getter(&CPellarDisplayDevice::GetDynamicContrast), {1324});
    const int group = GetModelGroup();
    // Colour enhancement is read as a level in group 4 and as a switch in group 1, matching the
    // setter ConnectHandlers chose. For other groups the list is not refreshed here.
    if (group == 4) {
        showCombo(kColorEnhancementId, Getter(&CPellarDisplayDevice::GetColorEnhancement), {1325});
        showCombo(kRefineEnhancerId, Getter(&CPellarDisplayDevice::GetRefineEnhancer), {1326});
        showCombo(kGradationSmootherId, Getter(&CPellarDisplayDevice::GetGradationSmoother), {1327});
        showCombo(kEnhanceLevelId, Getter(&CPellarDisplayDevice::GetEnhanceLevel), {1328});
        if (ModelHasDynamicBacklightControl()) {
            showCombo(kDynamicBacklightId, Getter(&CPellarDisplayDevice::GetDynamicBacklight), {kDynamicBacklightId});
        }
        if (ModelHasBeamtag()) {
            showCombo(kBeamtagFunctionId, Getter(&CPellarDisplayDevice::GetBeamtagFunction), {});
            showCombo(kBeamtagBacklightId, Getter(&CPellarDisplayDevice::GetBeamtagBacklight), {});
        }
        if (HasAmbientLightControls()) {
            showCombo(kAmbientLightSensorId, Getter(&CPellarDisplayDevice::GetAmbientLightSensor), {});
        }
    } else if (group == 1) {
        showCombo(kColorEnhancementId, Getter(&CPellarDisplayDevice::GetColorEnhancementSwitch), {1325});
    }
    // Must come after the lists are shown, since UpdateControlStates judges Beamtag and the sensor
    // by what their lists show and whether they are enabled.
    RefreshWhiteBalance();
    UpdateControlStates(current);
    // After the control states: their read may just have learnt the display's local dimming.
    RefreshLocalDimming(current);
}

namespace {

constexpr LocalDimmingControls kLocalDimmingControls{CSubPictureAdjustmentPellarPanel::kLocalDimmingOnId,
                                                     CSubPictureAdjustmentPellarPanel::kLocalDimmingOffId,
                                                     CSubPictureAdjustmentPellarPanel::kLocalDimmingTransferId};

}  // namespace

// Turns the radios into 1 for on, 0 for off and no value when neither is checked. The leading ::
// calls the free function of the same name; without it the call would not reach that helper.
std::optional<int> CSubPictureAdjustmentPellarPanel::ShownLocalDimming() const
{
    const std::optional<bool> on = ::ShownLocalDimming(*this, kLocalDimmingControls);
    return on ? std::optional<int>(*on ? 1 : 0) : std::nullopt;
}

void CSubPictureAdjustmentPellarPanel::ShowLocalDimming(std::optional<int> state)
{
    ::ShowLocalDimming(*this, kLocalDimmingControls, state ? std::optional<bool>(*state != 0) : std::nullopt);
}

// A pending choice covers the display's own state until the edit copy is cleared of it. After a
// transfer has cleared it, the radios therefore show what the display's record holds, and neither
// is checked when that is unknown too.
void CSubPictureAdjustmentPellarPanel::RefreshLocalDimming(const CDisplayDevice& current)
{
    // The choice the page holds for the display, else what the display holds.
    std::optional<int> state = EditCopy().GetLocalDimmingState();
    if (!state) {
        state = current.GetLocalDimmingState();
    }
    ShowLocalDimming(state);
}

// Each rule disables its controls when the display's state rules them out, and otherwise enables
// them only when the value is known. A value still missing after the read leaves its controls as
// the showing step left them. The values of input, picture mode and colour temperature are taken
// once at the start and hold for the whole pass.
void CSubPictureAdjustmentPellarPanel::UpdateControlStates(CPellarDisplayDevice& display)
{
    const int model = ModelType.load();
    // One read fetches every unknown picture value; a rule that still misses its value after it
    // does not ask again in the same pass.
    bool read = false;
    const auto readMissing = [&] {
        if (!read) {
            read = true;
            ReadMissingPictureValues(display);
        }
    };
    const auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids) {
            EnableControl(id, on);
        }
    };
    const std::optional<int> temperature = display.GetColorTemperature();
    const std::optional<int> pictureMode = CurrentPictureModeCode(display);
    const std::optional<int> input = CurrentInputCode(display);

    // 1. Gamma: the native colour temperature and the DICOM mode have no gamma to choose.
    if ((temperature && *temperature == kNativeColorTemperature) || (pictureMode && *pictureMode == kDicomPictureMode)) {
        enable({kGammaId, 1322}, false);
    } else {
        // The value is tested a second time after the read, because the read may fail; a list
        // without a known value must not be opened for a choice.
        if (!display.GetGamma()) {
            readMissing();
        }
        if (display.GetGamma()) {
            enable({kGammaId, 1322}, true);
        }
    }

    // 2, 3. Beamtag and the ambient light sensor as the page shows them.
    const auto activeCombo = [this](int id) {
        auto* combo = ControlAs<QComboBox>(id);
        // A disabled list counts as off, whatever it shows, and so do a list without a selection
        // and the item with code 0.
        return combo != nullptr && combo->isEnabled() && combo->currentIndex() >= 0 &&
               combo->currentData().toLongLong() != 0;
    };
    const bool beamtagActive = HasBeamtagControls() && activeCombo(kBeamtagFunctionId);
    const bool sensorActive = HasAmbientLightControls() && activeCombo(kAmbientLightSensorId);

    // 4. Backlight.
    const std::optional<int> eco = display.GetEcoMode();
    // Unknown modes do not lock anything. Eco mode locks the backlight only at 1, power save at
    // any value but 0, and a Beamtag function that is on locks it too.
    const std::optional<int> powerSave = display.GetPowerSave();
    bool locked = (eco && *eco == 1) || (powerSave && *powerSave != 0) || beamtagActive;
    // On these model types a long-life mode other than 0 and an active ambient light sensor hold
    // the backlight as well.
    if (IsModel({23, 24, 26, 27, 29, 30, 31})) {
        const std::optional<int> longLife = display.GetLongLifeMode();
        locked = locked || (longLife && *longLife != 0) || sensorActive;
    }
    if (locked) {
        enable({kBacklightId, kBacklightSpinId, 1316}, false);
    } else {
        if (!display.GetBackLight()) {
            readMissing();
        }
        if (display.GetBackLight()) {
            enable({kBacklightId, kBacklightSpinId, 1316}, true);
        }
    }

    // 5. Sharpness, colour and tint mean nothing on model type 4's PC input.
    if (model == 4 && input && *input == 105) {
        enable({1321, kSharpnessId, kSharpnessSpinId, 1319, kColorId, kColorSpinId, 1320, kTintId, kTintSpinId}, false);
    } else {
        // One read serves all three values, but each is enabled by itself, so a display that
        // reports only sharpness still gets its sharpness edit.
        if (!display.GetSharpness() || !display.GetColor() || !display.GetTint()) {
            readMissing();
        }
        if (display.GetSharpness()) {
            enable({1321, kSharpnessId, kSharpnessSpinId}, true);
        }
        if (display.GetColor()) {
            enable({1319, kColorId, kColorSpinId}, true);
        }
        if (display.GetTint()) {
            enable({1320, kTintId, kTintSpinId}, true);
        }
    }

    // 6. Dynamic backlight control.
    if (IsModelIn(5, 9) || IsModel({12, 13}) || IsModelIn(19, 28)) {
        // The input rule looks at the current display and disables both the list and its transfer.
        // An active Beamtag function does the same on models that have Beamtag.
        if ((input && IsDynamicBacklightFreeInput(*input)) || (ModelHasBeamtag() && beamtagActive)) {
            enable({kDynamicBacklightId, kDynamicBacklightTransferId}, false);
        } else {
            if (!display.GetDynamicBacklight()) {
                readMissing();
            }
            if (display.GetDynamicBacklight()) {
                enable({kDynamicBacklightId, kDynamicBacklightTransferId}, true);
            }
        }
        // Has to run after the rule above, which may just have enabled the transfer. One checked
        // display on such an input is enough to disable it, while the list stays usable for the
        // current display.
        for (CDisplayDevice* checked : CheckedDisplays()) {
            const std::optional<int> checkedInput = CurrentInputCode(*checked);
            if (checkedInput && IsUsbTransferLockInput(*checkedInput)) {
                EnableControl(kDynamicBacklightTransferId, false);
                break;
            }
        }
    }

    // 7. Beamtag backlight: only while Beamtag is on and nothing saves power.
    if (HasBeamtagControls()) {
        // Needs all three: eco mode not 1, power save 0 or unknown, and a Beamtag function that is
        // on. With eco mode at 1 the list is disabled even while Beamtag is on.
        const bool free = !(eco && *eco == 1) && (!powerSave || *powerSave == 0) && beamtagActive;
        if (!free) {
            EnableControl(kBeamtagBacklightId, false);
        } else {
            if (!display.GetBeamtagBacklight()) {
                readMissing();
            }
            if (display.GetBeamtagBacklight()) {
                EnableControl(kBeamtagBacklightId, true);
            }
        }
    }
}

// Puts the default of the current picture mode into the control that belongs to the button.
// Without a current display or a known picture mode nothing happens, since the defaults are kept
// per picture mode.
void CSubPictureAdjustmentPellarPanel::OnDefaultButton(int id)
{
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (display == nullptr) {
        return;
    }
    const std::optional<int> pictureMode = CurrentPictureModeCode(*display);
    if (!pictureMode) {
        return;
    }
    // The defaults are counted from 0 in this method but asked for from 1: the backlight is entry
    // 0 and is requested as number 1, dynamic contrast is entry 8 and requested as number 9.
    const bool group4 = GetModelGroup() == 4;
    // Entry k of a picture mode's defaults.
    const auto entry = [&](int k) { return GetDisplayDeviceManager().GetDefaultPictureValue(*pictureMode, k + 1); };
    const auto toEdit = [&](int editId, std::optional<int> value) {
        CEditEx* edit = Edit(editId);
        // A mode without a default for this value leaves the control as it is. The click is the
        // whole choice, not typing to wait out: the default goes now, within this press, and not
        // a second later in the middle of whatever job the user starts next.
        if (edit != nullptr && value) {
            edit->SetValue(static_cast<float>(*value), 1);
            edit->ReportPendingChange();
        }
    };
    const auto toCombo = [&](int comboId, std::optional<int> value) {
        auto* combo = ControlAs<QComboBox>(comboId);
        if (combo != nullptr && value) {
            SelectComboItemByData(combo, *value, true);
        }
    };
    switch (id) {
    case 1316: toEdit(kBacklightId, entry(0)); break;
    case 1317: toEdit(kContrastId, entry(1)); break;
    case 1318: toEdit(kBrightnessId, entry(2)); break;
    case 1319: toEdit(kColorId, entry(3)); break;
    case 1320: toEdit(kTintId, entry(4)); break;
    case 1321: toEdit(kSharpnessId, entry(5)); break;
    case 1322: toCombo(kGammaId, entry(6)); break;
    case 1323: {
        // The colour temperature does not rely on the list alone: the value is also sent straight
        // to the current display. The command goes out even if the list, cut to two entries in
        // DICOM mode, has no item for it.
        const std::optional<int> value = entry(7);
        toCombo(kColorTemperatureId, value);
        if (value) {
            if (CDisplayCommandControlPellarEx* control = PellarControl(*display)) {
                control->SetColorTemperature(display.get(), *value);
            }
        }
        break;
    }
    case 1324: {
        const std::optional<int> input = CurrentInputCode(*display);
        // In group 4 on input 600 the default of dynamic contrast is 0, whatever the table says;
        // otherwise entry 8 applies.
        toEdit(kDynamicContrastId, group4 && input && *input == 600 ? std::optional<int>(0) : entry(8));
        break;
    }
    // Level and switch have separate defaults: entry 10 for group 4, entry 9 for the others.
    case 1325: toCombo(kColorEnhancementId, group4 ? entry(10) : entry(9)); break;
    case 1326:
        // The three enhancement values below belong to group 4 alone, so a press changes nothing
        // for the other groups.
        if (group4) {
            toCombo(kRefineEnhancerId, entry(11));
        }
        break;
    case 1327:
        if (group4) {
            toCombo(kGradationSmootherId, entry(12));
        }
        break;
    case 1328:
        if (group4) {
            toCombo(kEnhanceLevelId, entry(13));
        }
        break;
    default: break;
    }
}

// ---- value changes and transfers --------------------------------------------------------------

bool CSubPictureAdjustmentPellarPanel::PauseCompletion(bool& paused)
{
    // True means that the caller may go on, and paused tells whether there is something to undo.
    // Without a running completion thread that is true with paused still false. On false nothing
    // was paused, so the caller can simply return.
    paused = false;
    IDisplayCommands& commands = Commands();
    if (!commands.IsCompletionRunning()) {
        return true;
    }
    // The completion thread must not be applying an earlier batch while the page takes its own
    // record; a thread that never comes to rest is not waited for without end.
    for (int poll = 0; !commands.IsCompletionIdle(); ++poll) {
        if (poll >= kIdlePolls) {
            return false;
        }
        commands.WaitUntilIdle(10);
    }
    // The flag is set only once the thread is idle, so no earlier batch is cut off halfway. The
    // caller must then reach ResumeCompletion on every way out, or later results would stay
    // unapplied.
    GetDisplayCommandManager().SetPauseFlag(1);
    paused = true;
    return true;
}

void CSubPictureAdjustmentPellarPanel::ResumeCompletion(bool paused)
{
    // Lifts only a pause the caller's own PauseCompletion set, so it can be called with whatever
    // value came back from there.
    if (paused) {
        GetDisplayCommandManager().SetPauseFlag(0);
    }
}

// Sends one change at once and waits for its result on the calling thread. It builds a settings
// object from the edit copy, lets store put the change in, turns the object into a command list,
// queues it and takes the completion itself. False means the attempt was not made; true says only
// that it ran, not that the display took the value.
bool CSubPictureAdjustmentPellarPanel::RunImmediateChange(const std::function<void(CPellarDisplayDevice&)>& store,
                                                          bool readPictureValues)
{
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (display == nullptr) {
        return false;
    }
    bool paused = false;
    if (!PauseCompletion(paused)) {
        WriteOperationLog(*display, 2, std::string_view("The change was not sent: the display commands stay busy"),
                          __FILE__, __LINE__);
        return false;
    }
    // The change is stored in a separate object made from the edit copy, so the edit copy itself
    // is not altered here. Input and picture mode are set before store runs, so that the value
    // lands in the record of the current pair.
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(EditCopy());
    CopyCurrentInputAndPictureMode(settings.get());
    store(AsPellar(*settings));
    CommandInfoList list;
    CDisplayCommandControl* control = display->GetCommandControl();
    CWhiteBalanceBracketJob bracket(control, display.get());
    bracket.Ask(settings.get(), false);
    // Each step runs only if the one before it worked. With no command control, a negative result
    // or an empty list nothing is queued, and there is then nothing to wait for.
    if (control != nullptr && control->AppendPictureCommands(display.get(), settings.get(), list, false) >= 0 &&
        !list.empty() && Commands().QueueBatch(display.get(), list) >= 0) {
        // Works only while the completion thread is paused, otherwise that thread could take the
        // result first. A return of 3 polls again, other values end the loop, and 0 is the only
        // one followed by the read. The number of polls is bounded, so a silent display does not
        // hold the page forever.
        for (int poll = 0; poll < kCompletionPolls; ++poll) {
            const int taken = TakeCompletedCommand(display.get());
            if (taken == 3) {
                continue;
            }
            if (taken == 0 && readPictureValues) {
                ReadMissingPictureValues(*display);
            }
            break;
        }
    }
    ResumeCompletion(paused);
    return true;
}

void CSubPictureAdjustmentPellarPanel::OnColorTemperatureChanged()
{
    const int value = SelectedData(kColorTemperatureId, -1);
    LogAction("Change ColorTemperature %s", {GetColorTemperatureName(value)}, __FILE__, __LINE__);
    // When the change could not be attempted, the list already shows the new choice, so a refresh
    // puts the display's own value back.
    if (!RunImmediateChange([value](CPellarDisplayDevice& settings) { settings.SetColorTemperature(value); }, false)) {
        UpdateFromDevice();
        return;
    }
    // Taken afresh, because the current display may have changed during the wait. The code below
    // then works on the display that is current now.
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (display == nullptr) {
        return;
    }
    CPellarDisplayDevice& current = AsPellar(*display);
    // The six values belong to the colour temperature, so after a switch they may be unknown for
    // the new one. One missing value is enough to read the white balance.
    if (!current.GetGainR() || !current.GetGainG() || !current.GetGainB() || !current.GetOffsetR() ||
        !current.GetOffsetG() || !current.GetOffsetB()) {
        if (CCacheControl* cache = current.GetCacheControl()) {
            const CCacheControl::ShownScope job(cache, &current);
            cache->ReadWhiteBalance(&current);
        }
    }
    CopyCurrentInputAndPictureMode(&EditCopy());
    // The edit copy follows only if it already holds a colour temperature. Otherwise this change,
    // which has been sent already, would turn into a pending edit.
    if (EditCopy().GetColorTemperature()) {
        EditCopy().SetColorTemperature(value);
    }
    RefreshWhiteBalance();
    UpdateControlStates(current);
}

void CSubPictureAdjustmentPellarPanel::OnBeamtagFunctionChanged()
{
    const int value = SelectedData(kBeamtagFunctionId, -1);
    LogAction("Change BeamtagFunction ", {}, __FILE__, __LINE__);
    // 2 is the highest code the list offers: off is 0, external 1 and internal 2.
    ApplyDisplayModeChange(value, 2, &CPellarDisplayDevice::GetBeamtagFunction, &CPellarDisplayDevice::SetBeamtagFunction);
}

void CSubPictureAdjustmentPellarPanel::OnAmbientLightSensorChanged()
{
    const int value = SelectedData(kAmbientLightSensorId, -1);
    // The log tells on from off only, so the levels are not told apart there.
    LogAction("Ambient Light Sensor %s", {value != 0 ? "ON" : "OFF"}, __FILE__, __LINE__);
    ApplyDisplayModeChange(value, 3, &CPellarDisplayDevice::GetAmbientLightSensor,
                           &CPellarDisplayDevice::SetAmbientLightSensor);
}

// Shared by Beamtag function and ambient light sensor. A value outside 0 to high, such as the -1
// of an empty selection, is not stored in the object that is sent. The closing refresh runs
// whether or not the change went out, so the page falls back to what is recorded and the dependent
// controls are judged anew.
void CSubPictureAdjustmentPellarPanel::ApplyDisplayModeChange(int value, int high,
                                                              std::optional<int> (CPellarDisplayDevice::*get)() const,
                                                              void (CPellarDisplayDevice::*set)(int))
{
    RunImmediateChange(
        [=](CPellarDisplayDevice& settings) {
            if (value >= 0 && value <= high) {
                (settings.*set)(value);
            }
        },
        true);
    // The edit copy is brought up to date only when it holds this setting already, so a change
    // that was sent directly does not become a pending one.
    if ((EditCopy().*get)()) {
        (EditCopy().*set)(value);
    }
    UpdateFromDevice();
}

// Switching off needs a confirmation, switching on does not. The radios have already moved when
// the click arrives, so a refusal must set them back and must not commit anything.
void CSubPictureAdjustmentPellarPanel::OnLocalDimmingChanged()
{
    auto* on = ControlAs<QRadioButton>(kLocalDimmingOnId);
    const bool dimming = on != nullptr && on->isChecked();
    LogAction("Change Local Dimming %s", {dimming ? "ON" : "OFF"}, __FILE__, __LINE__);
    if (!dimming && MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.LocalDimmingOFF"),
                                 MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // Back to what the page showed before: the display's state, or neither when unknown.
        if (const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice()) {
            RefreshLocalDimming(*current);
        } else {
            ShowLocalDimming(EditCopy().GetLocalDimmingState());
        }
        return;
    }
    // There is now a state to send, so the transfer button is opened even if the display's own
    // state was never known.
    EnableControl(kLocalDimmingTransferId, true);
    CommitChange([dimming](CDisplayDevice& device) { device.SetLocalDimmingState(dimming ? 1 : 0); }, false);
}

std::vector<CDisplayDevice*> CSubPictureAdjustmentPellarPanel::CheckedDisplays()
{
    std::vector<CDisplayDevice*> displays;
    GetDisplayDeviceManager().GetSelectedDevices(displays);
    // Null entries are removed here so that callers can dereference each pointer without a test.
    // The list does not own the displays.
    std::erase(displays, nullptr);
    return displays;
}

// Calls send once for each checked display, one after the other; a display whose command control
// is of another class is skipped without a message.
void CSubPictureAdjustmentPellarPanel::ForEachCheckedDisplay(
    const std::function<void(CDisplayDevice&, CDisplayCommandControlPellarEx&)>& send)
{
    for (CDisplayDevice* display : CheckedDisplays()) {
        if (CDisplayCommandControlPellarEx* control = PellarControl(*display)) {
            send(*display, *control);
        }
    }
}

void CSubPictureAdjustmentPellarPanel::OnColorTemperatureTransfer()
{
    // A list that shows nothing (the display did not tell) has nothing to send.
    const std::optional<int> shown = ShownData(kColorTemperatureId);
    if (!shown) {
        return;
    }
    const int value = *shown;
    bool paused = false;
    // If the commands do not come to rest the click has no effect. Nothing has been paused in that
    // case, so there is nothing to resume.
    if (!PauseCompletion(paused)) {
        return;
    }
    TransferToCheckedDisplays(
        "Click ColorTemperature Transfer",
        [value](CDisplayDevice& display) {
            if (CDisplayCommandControlPellarEx* control = PellarControl(display)) {
                control->SetColorTemperature(&display, value);
            }
        },
        [](CDisplayDevice&) {});
    ResumeCompletion(paused);
}

void CSubPictureAdjustmentPellarPanel::OnDynamicBacklightTransfer()
{
    const std::optional<int> shown = ShownData(kDynamicBacklightId);
    if (!shown) {
        return;
    }
    const int value = *shown;
    ForEachCheckedDisplay([value](CDisplayDevice& display, CDisplayCommandControlPellarEx& control) {
        control.SetDynamicBacklight(&display, value);
    });
    // The keys are set first, so that the value is cleared from the record of the current input
    // and picture mode. Once cleared, the page shows the display's own value again and no longer
    // treats the choice as pending.
    CopyCurrentInputAndPictureMode(&EditCopy());
    EditCopy().ClearDynamicBacklight();
}

void CSubPictureAdjustmentPellarPanel::OnBeamtagTransfer()
{
    // The backlight goes with a function that is on, and only when the page shows one.
    const std::optional<int> shownFunction = ShownData(kBeamtagFunctionId);
    if (!shownFunction) {
        return;
    }
    const int function = *shownFunction;
    const std::optional<int> backlight = ShownData(kBeamtagBacklightId);
    ForEachCheckedDisplay([function, backlight](CDisplayDevice& display, CDisplayCommandControlPellarEx& control) {
        // The function goes out before its backlight level. With function 0, or with no level
        // shown, a display gets only this first command.
        control.SetBeamtagFunction(&display, function);
        if (function != 0 && backlight) {
            control.SetBeamtagBacklight(&display, *backlight);
        }
    });
    CopyCurrentInputAndPictureMode(&EditCopy());
    EditCopy().ClearBeamtagSettings();
}

void CSubPictureAdjustmentPellarPanel::OnAmbientLightSensorTransfer()
{
    // Sent to every checked display like its sister transfers (the mode alone used to be read
    // and dropped from the edits without reaching any display).
    const std::optional<int> shown = ShownData(kAmbientLightSensorId);
    if (!shown) {
        return;
    }
    const int value = *shown;
    ForEachCheckedDisplay([value](CDisplayDevice& display, CDisplayCommandControlPellarEx& control) {
        control.SetAmbientLightSensor(&display, value);
    });
    EditCopy().ClearAmbientLightSensor();
}

void CSubPictureAdjustmentPellarPanel::OnLocalDimmingTransfer()
{
    LogAction("Click Local Dimming Multi Transfer", {}, __FILE__, __LINE__);
    // Neither radio checked: the display's state is unknown and the user chose none.
    const std::optional<int> shown = ShownLocalDimming();
    if (!shown) {
        return;
    }
    const int dimming = *shown;
    // Every checked display gets the state shown, also one the program believes holds it already:
    // a display switched at its own keys since it was read holds something else, and sending a
    // state a display holds changes nothing on it.
    const std::vector<CDisplayDevice*> targets = CheckedDisplays();
    // The question is put once for all checked displays, and only when the state is off and at
    // least one display would receive it.
    if (!targets.empty() && dimming == 0 &&
        MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.LocalDimmingOFF"),
                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    for (CDisplayDevice* display : targets) {
        CDisplayCommandControlPellarEx* control = PellarControl(*display);
        // What went through is recorded, so that a later calibration or transfer puts back this.
        if (control != nullptr && control->SetLocalDimming(display, dimming) >= 0) {
            display->SetLocalDimmingState(dimming);
        }
    }
    // The choice is no longer pending, so the radios go back to the current display's record. If
    // that display was not checked or refused the command, they show its former state and not the
    // one just transferred.
    EditCopy().ClearLocalDimmingState();
    if (const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice()) {
        RefreshLocalDimming(*current);
    }
}

// ---- white balance ---------------------------------------------------------------------------

void CSubPictureAdjustmentPellarPanel::RefreshWhiteBalance()
{
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (display == nullptr) {
        return;
    }
    const std::optional<int> temperature = display->GetColorTemperature();
    if (temperature) {
        if (auto* box = ControlAs<QGroupBox>(kWhiteBalanceGroupId)) {
            const std::string format = TextByKey(StringKey("PictureAdjustment.WhiteBalanceSettingWithColorTemp"));
            box->setTitle(ToQString(SubstituteText(format, {GetColorTemperatureName(*temperature)})));
        }
        // A user temperature offers the button that copies another white balance; the others show
        // the note and the editing box in its place.
        const bool user = IsUserColorTemperature(*temperature);
        if (QWidget* apply = Control(kApplyOtherWbId)) {
            apply->setVisible(user);
        }
        for (int id : {kWhiteBalanceNoteId, kEnableEditingId}) {
            if (QWidget* control = Control(id)) {
                control->setVisible(!user);
            }
        }
        // On these two model types both transfer buttons appear only for a user temperature.
        if (IsModel({30, 31})) {
            for (int id : {kColorTemperatureTransferId, kWhiteBalanceTransferId}) {
                if (QWidget* control = Control(id)) {
                    control->setVisible(user);
                }
            }
        }
    }
    CopyCurrentInputAndPictureMode(&EditCopy());
    EnableControl(kRetouchId, true);
    const QWidget* focus = GetFocusAcrossThreads();
    for (const WhiteBalanceRow& row : kWhiteBalanceRows) {
        CEditEx* edit = Edit(row.editId);
        if (edit == nullptr) {
            continue;
        }
        // All edits are enabled first and locked again below if needed, so an earlier lock does
        // not outlive a switch to a user temperature. The focused edit is enabled too but keeps
        // the text being typed.
        edit->setEnabled(true);
        if (edit != focus) {
            ShowBoundEditValue(edit, display.get(), WhiteBalanceGetter(row.field, temperature),
                               row.gain ? ShownValueConverter(&GainToShown) : ShownValueConverter(&OffsetToShown));
        }
    }
    // An unknown colour temperature is not locked by this rule. The retouch button is closed
    // together with the edits.
    if (temperature && !IsUserColorTemperature(*temperature) && !m_editingEnabled) {
        EnableControl(kRetouchId, false);
        for (const WhiteBalanceRow& row : kWhiteBalanceRows) {
            EnableControl(row.editId, false);
        }
    }
    update();
}

bool CSubPictureAdjustmentPellarPanel::OnGainSpinDelta(int spinId, int delta)
{
    const auto found = m_gainSpins.find(spinId);
    if (found != m_gainSpins.end()) {
        if (CEditEx* edit = Edit(found->second)) {
            // One step is worth 0.5, so a delta of -3 takes 12.5 to 11.0. The result is held
            // between 0 and 255, the range given to the edit, which keeps the stored number
            // between 1 and 511.
            const float value = std::clamp(edit->GetFloatValue() + 0.5F * static_cast<float>(delta), 0.0F, 255.0F);
            edit->SetValue(value, 1);
        }
    }
    return true;
}

void CSubPictureAdjustmentPellarPanel::OnGainEditChanged(int editId)
{
    if (editId != kGainRId && editId != kGainGId && editId != kGainBId) {
        return;
    }
    CEditEx* edit = Edit(editId);
    if (edit == nullptr) {
        return;
    }
    const float value = edit->GetFloatValue();
    // Cuts the value down to the half step below it and drops a minus sign: 12.3 gives -24.6, is
    // cut to -24 and becomes 12.0, while 12.5 stays 12.5. Only a value that changes is written
    // back, which ends the chain of textChanged signals.
    const float halves = std::fabs(std::trunc(value * -2.0F)) * 0.5F;
    if (halves != value) {
        edit->SetValue(halves, 1);
    }
}

// The box has already flipped when its click is handled, so after a refusal it is set back to the
// mode in force. Its signals are blocked so that this is not reported as a new change.
void CSubPictureAdjustmentPellarPanel::RestoreEnableEditingCheck()
{
    if (auto* check = ControlAs<QCheckBox>(kEnableEditingId)) {
        const QSignalBlocker blocker(check);
        check->setChecked(m_editingEnabled);
    }
}

void CSubPictureAdjustmentPellarPanel::OnEnableEditingClicked()
{
    auto* check = ControlAs<QCheckBox>(kEnableEditingId);
    const bool ticked = check != nullptr && check->isChecked();
    // With nothing pending, or with AutoTransfer on, the mode can switch without loss and only the
    // white balance is drawn again. Otherwise switching discards the pending picture values, which
    // needs the user's consent first.
    if (!EditCopy().HasAnySettings() || AutoTransfer.load() != 0) {
        m_editingEnabled = ticked;
        RefreshWhiteBalance();
        return;
    }
    if (MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"),
                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        RestoreEnableEditingCheck();
        return;
    }
    EditCopy().ClearPictureSettings();
    // The new mode must be set before the refresh, which uses it to lock or open the edits. The
    // whole page is refreshed here because the clearing drops more than the white balance.
    m_editingEnabled = ticked;
    UpdateFromDevice();
}

// Fills in the three keys from the display's record and asks the display itself only for those
// that are missing. The result is false if one of them stays negative, in which case the keys must
// not be used for a comparison.
bool CSubPictureAdjustmentPellarPanel::CurrentWhiteBalanceKeys(CPellarDisplayDevice& display, int& input,
                                                               int& pictureMode, int& colorTemperature)
{
    input = CurrentInputCode(display).value_or(-1);
    pictureMode = CurrentPictureModeCode(display).value_or(-1);
    colorTemperature = display.GetColorTemperature().value_or(-1);
    CDisplayCommandControlPellarEx* control = PellarControl(display);
    if (control != nullptr) {
        if (input < 0) {
            control->GetInput(&display, &input);
        }
        if (pictureMode < 0) {
            control->GetPictureMode(&display, &pictureMode);
        }
        if (colorTemperature < 0) {
            control->GetColorTemperature(&display, &colorTemperature);
        }
    }
    return input >= 0 && pictureMode >= 0 && colorTemperature >= 0;
}

// Works in two passes. The first asks every checked display for its input, picture mode and colour
// temperature and gives up at the first one that differs, before any value has been sent. The
// second sends the shown values to all of them. Completion stays paused throughout, so each way
// out after the pause must resume it.
void CSubPictureAdjustmentPellarPanel::OnWhiteBalanceTransfer()
{
    bool paused = false;
    if (!PauseCompletion(paused)) {
        return;
    }
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (shared == nullptr) {
        ResumeCompletion(paused);
        return;
    }
    // The values go to the other displays' records of the same input, picture mode and colour
    // temperature; unknown keys of the current display would make every comparison pass.
    int input = -1;
    int pictureMode = -1;
    int temperature = -1;
    const bool known = CurrentWhiteBalanceKeys(AsPellar(*shared), input, pictureMode, temperature);
    const std::vector<CDisplayDevice*> displays = CheckedDisplays();
    for (CDisplayDevice* display : displays) {
        WriteOperationLog(*display, 0, std::string_view("Click White Balance Transfer"), __FILE__, __LINE__);
        int otherInput = -1;
        int otherMode = -1;
        int otherTemperature = -1;
        // A display without a suitable command control keeps -1 for its three keys. It therefore
        // fails the comparison below and stops the transfer for all displays.
        if (CDisplayCommandControlPellarEx* control = PellarControl(*display)) {
            control->GetInput(display, &otherInput);
            control->GetPictureMode(display, &otherMode);
            control->GetColorTemperature(display, &otherTemperature);
        }
        if (!known || otherInput != input || otherMode != pictureMode || otherTemperature != temperature) {
            WriteOperationLog(*display, 0, std::string_view("WhiteBalance Transfer : unabale to set"), __FILE__,
                              __LINE__);
            // A display switched at its remote since the program read it (the current display among
            // them, whose record the page shows) is not told apart by what the program shows of it:
            // the user learns that it changed and how to read it again.
            const bool switched =
                known && ShowsOtherThanRead(*display, otherInput, otherMode, otherTemperature);
            MessageBox()(this, StringKey("Word.ApplicationName"),
                         switched ? StringKey("Error.Pellar.WhiteBalanceTransferSwitched")
                                  : StringKey("Error.Pellar.WhiteBalanceTransfer"),
                         MB_OK | MB_ICONEXCLAMATION);
            ResumeCompletion(paused);
            return;
        }
    }
    // A row whose value neither the page holds nor the display gave, and which the user has not
    // typed into, shows no value of the display (its edit keeps an older text, greyed): nothing
    // goes out for it.
    std::array<bool, std::size(kWhiteBalanceRows)> rowShown{};
    {
        const std::optional<int> shownTemperature = shared->GetColorTemperature();
        // A row counts as shown when the edit copy or the current display holds a value for it, or
        // when a typed change is still waiting for its timer. The rows keep the table's order,
        // which the six send steps below rely on.
        for (size_t i = 0; i < rowShown.size(); ++i) {
            const SettingGetter getter = WhiteBalanceGetter(kWhiteBalanceRows[i].field, shownTemperature);
            const CEditEx* edit = Edit(kWhiteBalanceRows[i].editId);
            rowShown[i] = FirstKnown(getter(EditCopy()), getter(*shared)).has_value() ||
                          (edit != nullptr && edit->IsChangePending());
        }
    }
    // With no known row there is nothing to send, so the displays are not put into calibration at
    // all.
    if (std::none_of(rowShown.begin(), rowShown.end(), [](bool shown) { return shown; })) {
        ResumeCompletion(paused);
        return;
    }
    // What the edits show now, also when their change timers have not fired yet.
    const auto gain = [this](int id) { return Edit(id) != nullptr ? GainToStored(Edit(id)->GetFloatValue()) : 0; };
    // The same shift as OffsetToStored, taken on the whole number: -127 gives 0 and 128 gives 255.
    // The 0 for a missing edit only fills the place.
    const auto offset = [this](int id) { return Edit(id) != nullptr ? Edit(id)->GetIntValue() + 127 : 0; };
    // Collected once before the loop, so all displays get the same numbers even if the edits
    // change while the commands run.
    const int gains[] = {gain(kGainRId), gain(kGainGId), gain(kGainBId)};
    const int offsets[] = {offset(kOffsetRId), offset(kOffsetGId), offset(kOffsetBId)};
    for (CDisplayDevice* display : displays) {
        CDisplayCommandControlPellarEx* control = PellarControl(*display);
        if (control == nullptr) {
            continue;
        }
        int switched = 0;
        // A display found in calibration mode is left in it.
        const bool calibrationShown = control->AskShownBeforeMeasurement(display);
        // Notes in switched whether something has to be put back at the end. It comes after the
        // question about calibration and before calibration starts; the end of the loop undoes
        // these steps in reverse.
        control->SuspendDisturbingFeatures(display, &switched);
        if (!calibrationShown) {
            control->StartCalibration(display);
        }
        if (rowShown[0]) {
            control->SetRedDrive(display, gains[0]);
        }
        if (rowShown[1]) {
            control->SetGreenDrive(display, gains[1]);
        }
        if (rowShown[2]) {
            control->SetBlueDrive(display, gains[2]);
        }
        if (rowShown[3]) {
            control->SetRedCutoff(display, offsets[0]);
        }
        if (rowShown[4]) {
            control->SetGreenCutoff(display, offsets[1]);
        }
        if (rowShown[5]) {
            control->SetBlueCutoff(display, offsets[2]);
        }
        // Calibration is ended only if it was started here. If the record holds 0 for the
        // on-screen display, that 0 is sent once more after the end of calibration; an unknown
        // state sends nothing.
        if (!calibrationShown) {
            control->EndCalibration(display);
            const std::optional<int> osd = AsPellar(*display).GetOnScreenDisplay();
            if (osd && *osd == 0) {
                control->SetOnScreenDisplay(display, 0);
            }
        }
        // Runs last, after calibration has ended, and only when the suspend step reported a
        // change. If the restore list cannot be built, nothing is sent.
        if (switched != 0) {
            CommandInfoList list;
            if (control->AppendRestoreCommands(display, list) >= 0) {
                GetDisplayCommandManager().SendCommandList(&list, display);
            }
        }
        WriteOperationLog(*display, 0, std::string_view(" end White Balance Transfer"), __FILE__, __LINE__);
    }
    ResumeCompletion(paused);
}

void CSubPictureAdjustmentPellarPanel::OnApplyOtherWhiteBalance()
{
    // While the layout dialog is open the question about pending edits is left out; otherwise a
    // refusal ends the action here.
    if (LayoutDialogOpen.load() == 0 && !ConfirmDiscardPageEdits()) {
        return;
    }
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (display == nullptr) {
        return;
    }
    WriteOperationLog(*display, 0, std::string_view("Click Apply Other WB Setting"), __FILE__, __LINE__);
    const std::optional<int> temperature = display->GetColorTemperature();
    // Only the two user temperatures can take over another white balance. The button is hidden for
    // the others, but the display may have changed since the page was drawn, so it is tested
    // again.
    if (!temperature || !IsUserColorTemperature(*temperature)) {
        return;
    }
    CCopyOtherWBDialog dialog(this);
    dialog.editingUser1 = *temperature == kUser1ColorTemperature;
    dialog.messageBox = MessageBox();
    // The dialog needs the white balances of more than the current colour temperature, so missing
    // ones are read first. A read that ends with 0, as it does without a cache, stops the action
    // before the dialog opens.
    if (display->IsWhiteBalanceIncomplete()) {
        CWaitDialog wait(this);
        // The read runs on the wait dialog's worker and touches no widget. It is one job, as the
        // page's other reads: its bracket puts back what the display showed in it.
        wait.job = [display](int) {
            CCacheControl* cache = display->GetCacheControl();
            if (cache == nullptr) {
                return 0;
            }
            const CCacheControl::ShownScope job(cache, display.get());
            return cache->ReadAllWhiteBalances(display.get());
        };
        wait.DoModal();
        if (wait.Result() == 0) {
            return;
        }
    }
    // A caller can set this hook to run the prepared dialog in its own way; without it the dialog
    // runs modally. Either way the page is refreshed afterwards, however the dialog was closed.
    if (runCopyOtherWbDialog) {
        runCopyOtherWbDialog(dialog);
    } else {
        dialog.DoModal();
    }
    UpdateFromDevice();
}
