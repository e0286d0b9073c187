/*
 * Computes six white balance values for one user setting and writes them to the current display
 * from a wait dialog. The values come from the other user setting or from a straight line between
 * two colour temperature presets. Preset codes 256 to 262 index the kelvin table, and the upper
 * neighbour of a value decides both the spin steps and the interpolation. A modified flag, cleared
 * by a full write, decides whether closing asks first.
 */
#include "view/mainwindow/copyotherwbdialog.h"

#include "app/operationlog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydevicemanager.h"
#include "model/pictureadjustment.h"
#include "view/common/dialogids.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"

#include <QCloseEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kPresetKelvin[] = {3200, 4000, 5000, 6500, 7500, 9300, 10700};  // codes 256-262
constexpr int kUser1 = 264;
constexpr int kUser2 = 265;

// Outlive the dialog for the run of the program.
int g_lastKelvin = 10700;
int g_lastChoice = 0;

std::string Text(std::string_view key)
{
    std::string text;
    LoadStringByKey(key, text);
    return text;
}

}  // namespace

CCopyOtherWBDialog::CCopyOtherWBDialog(QWidget* parent) : CDialogBase(kTemplateId, parent)
{
    m_kelvinChoice = new QRadioButton(this);
    SetControlId(m_kelvinChoice, kKelvinChoiceId);
    m_copyChoice = new QRadioButton(this);
    SetControlId(m_copyChoice, kCopyChoiceId);
    m_kelvin = new QLineEdit(this);
    // The field takes more than the presets cover; a value outside 3200 to 10700 has no preset
    // code, and the spin buttons leave it unchanged.
    m_kelvin->setValidator(new QIntValidator(0, 99999, m_kelvin));
    SetControlId(m_kelvin, kKelvinEditId);
    auto* spin = new QWidget(this);
    SetControlId(spin, kKelvinSpinId);
    auto* up = new QToolButton(spin);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(spin);
    down->setArrowType(Qt::DownArrow);
    auto* unit = new QLabel(this);
    SetControlId(unit, kUnitId);
    auto* apply = new QPushButton(this);
    SetControlId(apply, kApplyId);
    auto* close = new QPushButton(this);
    SetControlId(close, kCloseId);

    m_kelvinChoice->setGeometry(15, 15, 300, 22);
    m_kelvin->setGeometry(35, 42, 90, 24);
    spin->setGeometry(125, 42, 18, 24);
    up->setGeometry(0, 0, 18, 12);
    down->setGeometry(0, 12, 18, 12);
    unit->setGeometry(150, 42, 40, 24);
    m_copyChoice->setGeometry(15, 75, 300, 22);
    apply->setGeometry(120, 110, 90, 26);
    close->setGeometry(220, 110, 90, 26);
    resize(325, 150);

    connect(m_kelvinChoice, &QRadioButton::clicked, this, [this] { OnChoiceChanged(); });
    connect(m_copyChoice, &QRadioButton::clicked, this, [this] { OnChoiceChanged(); });
    // Fires for text set by the program as well, which is why OnInitDialog clears the flag after
    // filling the field.
    connect(m_kelvin, &QLineEdit::textChanged, this, [this] { m_modified = true; });
    connect(up, &QToolButton::clicked, this, [this] { OnKelvinSpin(1); });
    connect(down, &QToolButton::clicked, this, [this] { OnKelvinSpin(-1); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] { OnOK(); });
}

bool CCopyOtherWBDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    const char* edited = editingUser1 ? "User1" : "User2";
    const char* source = editingUser1 ? "User2" : "User1";
    std::string title = Text("WhiteBalanceCopy.Title");
    if (title.find("%s") != std::string::npos) {
        title = SubstituteText(title, {edited});
    }
    setWindowTitle(QString::fromStdString(title));
    std::string copy = Text("WhiteBalanceCopy.StaticUserCopy");
    if (copy.find("%s") != std::string::npos) {
        copy = SubstituteText(copy, {source, edited});
    }
    m_copyChoice->setText(QString::fromStdString(copy));
    SetItemTextByKey(kCloseId, "Word.Close");
    SetItemTextByKey(kApplyId, "Word.Apply");
    SetItemTextByKey(kUnitId, "Word.Kelvin");
    SetItemTextByKey(kKelvinChoiceId, "OSD.PICTURE.COLOR_TEMPERATURE");
    m_kelvin->setText(QString::number(g_lastKelvin));
    (g_lastChoice == 1 ? m_copyChoice : m_kelvinChoice)->setChecked(true);
    m_kelvin->setEnabled(!m_copyChoice->isChecked());
    // Filling the field above has just set the flag through textChanged; without this reset an
    // untouched dialog would ask before closing.
    m_modified = false;
    return true;
}

int CCopyOtherWBDialog::KelvinOfCode(int code)
{
    return code >= 256 && code <= 262 ? kPresetKelvin[code - 256] : -1;
}

int CCopyOtherWBDialog::CodeOfKelvin(int kelvin)
{
    if (kelvin < 3200 || kelvin > 10700) {
        return -1;
    }
    // Finds the first preset strictly above the value. 3200 gives 257 (4000 K), 5000 gives 259
    // (6500 K) and 9300 gives 262. Since 10700 has nothing above it, it shares 262. The result is
    // never 256, so code - 1 is always a valid lower neighbour.
    for (int code = 257; code < 262; ++code) {
        if (kelvin < KelvinOfCode(code)) {
            return code;
        }
    }
    return 262;
}

int CCopyOtherWBDialog::StepKelvin(int value, int delta)
{
    // Uses the upper neighbour as the anchor of both directions. From 5200 the code is 259: up
    // gives 6500, down gives 258, that is 5000. Values outside the preset range come back
    // unchanged.
    const int code = CodeOfKelvin(value);
    if (code < 0) {
        return value;
    }
    if (delta > 0) {
        return KelvinOfCode(code);
    }
    // On a preset the upper neighbour lies two codes above the preset below: 5000 has code 259, so
    // 257 gives 4000. 10700 is not listed because its code is its own, and one step down already
    // reaches 9300. 3200 has code 257 and stays at 3200.
    const bool onPreset = value == 4000 || value == 5000 || value == 6500 || value == 7500 || value == 9300;
    const int below = KelvinOfCode(onPreset ? code - 2 : code - 1);
    return below < 0 ? 3200 : below;
}

void CCopyOtherWBDialog::OnKelvinSpin(int delta)
{
    m_kelvin->setText(QString::number(StepKelvin(KelvinValue(), delta)));
}

int CCopyOtherWBDialog::KelvinValue() const
{
    return m_kelvin->text().toInt();
}

void CCopyOtherWBDialog::OnChoiceChanged()
{
    m_kelvin->setEnabled(!m_copyChoice->isChecked());
    m_modified = true;
}

std::array<int, 6> CCopyOtherWBDialog::ComputeWhiteBalance(const CDisplayDevice& device, int kelvin, int sourceCode)
{
    std::array<int, 6> values{511, 511, 511, 127, 127, 127};
    // The record lookup is not a const method, hence the cast; nothing is written to the device
    // here.
    CDisplayDevice& display = const_cast<CDisplayDevice&>(device);
    const auto fields = [](const WhiteBalanceSetting& record) {
        return std::array<std::optional<int>, 6>{record.gainR,   record.gainG,   record.gainB,
                                                 record.offsetR, record.offsetG, record.offsetB};
    };
    if (sourceCode == -1) {
        const int upper = CodeOfKelvin(kelvin);
        // Outside the preset range there are no neighbours to interpolate between, and the
        // starting values are returned.
        if (upper < 257) {
            return values;
        }
        const int lower = upper - 1;
        const WhiteBalanceSetting* high = display.GetCurrentWhiteBalanceSetting(upper);
        const WhiteBalanceSetting* low = display.GetCurrentWhiteBalanceSetting(lower);
        if (high == nullptr || low == nullptr) {
            return values;
        }
        const double ku = KelvinOfCode(upper);
        const double kl = KelvinOfCode(lower);
        const auto h = fields(*high);
        const auto l = fields(*low);
        for (size_t i = 0; i < values.size(); ++i) {
            if (h[i] && l[i]) {
                // Linear interpolation with 0.5 added before truncation, which rounds to the
                // nearest for positive values. With gains 400 at 5000 K and 430 at 6500 K, 5750 K
                // gives 30 * 750 / 1500 + 400.5 = 415.5, stored as 415. A field missing in either
                // record keeps its default.
                values[i] = static_cast<int>((*h[i] - *l[i]) * (kelvin - kl) / (ku - kl) + *l[i] + 0.5);
            }
        }
    } else if (const WhiteBalanceSetting* source = display.GetCurrentWhiteBalanceSetting(sourceCode)) {
        const auto s = fields(*source);
        for (size_t i = 0; i < values.size(); ++i) {
            if (s[i]) {
                values[i] = *s[i];
            }
        }
    }
    return values;
}

// Runs as the job of the wait dialog. The result is 0 even after a failure; what tells the two
// apart is the modified flag, which stays set unless all six writes succeeded, so that closing
// still asks.
int CCopyOtherWBDialog::ApplyWhiteBalance(int kelvin, int sourceCode)
{
    CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    if (device == nullptr) {
        return 0;
    }
    const std::array<int, 6> values = ComputeWhiteBalance(*device, kelvin, sourceCode);
    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    // The values belong to the user setting the dialog edits, and a white balance is written to
    // the colour temperature the display shows. A display switched at its remote since the
    // program read it may show another one, whose values these would overwrite: it is asked as
    // the job begins, switched to the edited setting for the writes and put back to what it
    // showed.
    const int edited = editingUser1 ? kUser1 : kUser2;
    int shown = edited;
    if (control.GetColorTemperature(device, &shown) < 0) {
        return 0;
    }
    if (shown != edited && control.SetColorTemperature(device, edited) < 0) {
        return 0;
    }
    const int written = WriteWhiteBalance(control, *device, values);
    // Put back after a failed write too, so the display does not stay on the edited setting.
    if (shown != edited) {
        control.SetColorTemperature(device, shown);
    }
    if (written == 0) {
        m_modified = false;
    }
    return 0;
}

int CCopyOtherWBDialog::WriteWhiteBalance(CDisplayCommandControlPellarEx& control, CDisplayDevice& device,
                                         const std::array<int, 6>& values)
{
    using Setter = int (CDisplayCommandControlPellarEx::*)(CDisplayDevice*, int);
    // The order must match that of the array from ComputeWhiteBalance: gains red, green, blue,
    // then offsets red, green, blue.
    static constexpr Setter kSetters[] = {
        &CDisplayCommandControlPellarEx::SetRedDriveFine,  &CDisplayCommandControlPellarEx::SetGreenDriveFine,
        &CDisplayCommandControlPellarEx::SetBlueDriveFine, &CDisplayCommandControlPellarEx::SetRedCutoffFine,
        &CDisplayCommandControlPellarEx::SetGreenCutoffFine, &CDisplayCommandControlPellarEx::SetBlueCutoffFine};
    // Walked without an index: g++ 12's bounds check misreads an indexed array of member
    // pointers and stops the sanitized build here.
    const int* value = values.data();
    for (const Setter setter : kSetters) {
        if ((control.*setter)(&device, *value++) < 0) {
            return -1;
        }
    }
    return 0;
}

void CCopyOtherWBDialog::OnApply()
{
    // The controls are read here, before the job starts, and the job gets copies.
    const int kelvin = KelvinValue();
    if (CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice()) {
        WriteOperationLog(*device, 0, "Click Apply to set %dK", {kelvin}, "copyotherwbdialog", 388);
    }
    // -1 asks for interpolation; otherwise the source is the user setting that is not being
    // edited.
    const int source = !m_copyChoice->isChecked() ? -1 : editingUser1 ? kUser2 : kUser1;
    CWaitDialog dialog(this);
    dialog.job = [this, kelvin, source](int) { return ApplyWhiteBalance(kelvin, source); };
    dialog.DoModal();
}

bool CCopyOtherWBDialog::ConfirmClose()
{
    // Only a modified dialog asks. Refusing keeps it open and leaves the remembered kelvin value
    // and choice untouched.
    if (m_modified && messageBox(this, "Word.ApplicationName", "WhiteBalanceCopy.Close", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return false;
    }
    g_lastKelvin = KelvinValue();
    g_lastChoice = m_copyChoice->isChecked() ? 1 : 0;
    return true;
}

void CCopyOtherWBDialog::OnOK()
{
    if (CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice()) {
        WriteOperationLog(*device, 0, "Click Finish", "copyotherwbdialog", 138);
    }
    if (ConfirmClose()) {
        // Set before the dialog ends, so that a cancel or close event arriving while it closes
        // does not ask a second time.
        m_closing = true;
        EndDialog(IDOK);
    }
}

void CCopyOtherWBDialog::OnCancel()
{
    if (m_closing || ConfirmClose()) {
        m_closing = true;
        EndDialog(IDCANCEL);
    }
}

void CCopyOtherWBDialog::closeEvent(QCloseEvent* event)
{
    if (m_closing || ConfirmClose()) {
        m_closing = true;
        CDialogBase::closeEvent(event);
    } else {
        // An ignored close event keeps the dialog on the screen.
        event->ignore();
    }
}
