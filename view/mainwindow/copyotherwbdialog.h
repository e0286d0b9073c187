#pragma once
// Fills the white balance of a user colour temperature (User1 or User2) of the current display
// in one step: with the other user's values, or with values interpolated for a kelvin value
// between the two neighbouring presets. The values go to the display at once. The kelvin value
// and the choice of the last close are offered again on the next opening.

#include "view/common/dialogbase.h"
#include "view/connection/connectdialogmessagebox.h"

#include <array>

class CDisplayCommandControlPellarEx;
class CDisplayDevice;
class QLineEdit;
class QRadioButton;

class CCopyOtherWBDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 399;
    static constexpr int kKelvinChoiceId = 1443;
    static constexpr int kCopyChoiceId = 1444;
    static constexpr int kKelvinEditId = 1522;
    static constexpr int kKelvinSpinId = 1521;
    static constexpr int kUnitId = 1313;
    static constexpr int kApplyId = 1296;
    static constexpr int kCloseId = 1507;

    explicit CCopyOtherWBDialog(QWidget* parent = nullptr);

    // Set by the creating page: User1 is being edited (User2 is the copy source), else User2.
    bool editingUser1 = false;
    ConnectMessageBox messageBox = DefaultConnectMessageBox();

    // The kelvin value of a preset code (256-262), -1 for any other.
    static int KelvinOfCode(int code);
    // The next preset at or above a kelvin value: 257 for 3200-3999 ... 262 for 9300-10700; -1
    // outside 3200-10700.
    static int CodeOfKelvin(int kelvin);
    // One spin step from value: up to the next preset above, down to the next one below.
    static int StepKelvin(int value, int delta);
    // Gains R, G, B and offsets R, G, B for kelvin (sourceCode -1) or copied from sourceCode;
    // missing records leave 511 and 127.
    static std::array<int, 6> ComputeWhiteBalance(const CDisplayDevice& device, int kelvin, int sourceCode);
    // Sends the six values to the current display, stopping at the first failure, in the user
    // setting the dialog edits (selected for the writes when the display shows another colour
    // temperature, and put back after them); 0.
    int ApplyWhiteBalance(int kelvin, int sourceCode);

    void OnApply();
    void OnKelvinSpin(int delta);
    bool IsModified() const { return m_modified; }
    int KelvinValue() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnChoiceChanged();
    // The six values sent in order; -1 at the first that fails.
    static int WriteWhiteBalance(CDisplayCommandControlPellarEx& control, CDisplayDevice& device,
                                 const std::array<int, 6>& values);
    bool ConfirmClose();

    QRadioButton* m_kelvinChoice;
    QRadioButton* m_copyChoice;
    QLineEdit* m_kelvin;
    bool m_modified = false;
    bool m_closing = false;
};
