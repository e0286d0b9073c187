#pragma once
// The base of every dialog. It captures the screen's DPI when the dialog initialises, keeps the
// controls' numeric ids (objectName "ctl<id>"), takes texts from the string table by key, and
// never lets Esc or Alt+F4 close the dialog. Modal results are the familiar button ids (IDOK,
// IDCANCEL, ...). Derived dialogs build their controls in the constructor and fill them in
// OnInitDialog, which runs once, just before the dialog is first shown.

#include "view/common/dialogdpiscaler.h"
#include "view/common/dialogids.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

class QBoxLayout;
class QComboBox;
class CEditEx;

// Gives a control its numeric id.
void SetControlId(QWidget* control, int id);
// The numeric id of a control, 0 when it has none.
int GetControlId(const QWidget* control);

class CDialogBase : public QDialog {
    Q_OBJECT

public:
    CDialogBase(int templateId, QWidget* parent);
    ~CDialogBase() override;

    // Shows the dialog modally and returns the result it ended with.
    int DoModal();
    // Ends a modal dialog (or hides a modeless one) with result.
    void EndDialog(int result);

    int TemplateId() const { return m_templateId; }
    bool IsInitialized() const { return m_initialized; }
    // Runs OnInitDialog once (showing the dialog does this by itself).
    void InitDialog();

    // The descendant control with that id, or nullptr.
    QWidget* GetDlgItem(int id) const;
    template <typename T>
    T* GetDlgItemAs(int id) const
    {
        return qobject_cast<T*>(GetDlgItem(id));
    }

    // Sets a control's text from the string table; an empty text leaves it alone unless a
    // fallback is given.
    void SetItemTextByKey(int id, std::string_view key, const std::optional<QString>& fallback = std::nullopt);

    // Selects the item with that data (the first item when none has it) and, with notify set and
    // a changed selection, posts the combo's activated signal as a user's choice would. Returns
    // the item count when it is below 1, else the index selected.
    int SelectComboItemByData(QComboBox* combo, qint64 data, bool notify);

    // Binds the spin control of that id to an integer edit with the range minimum..maximum.
    CEditEx& SetupIntegerSpin(CEditEx& edit, int spinId, int minimum, int maximum);

    double DpiScaleX() const { return m_dpiScaleX; }
    double DpiScaleY() const { return m_dpiScaleY; }
    double DpiX() const { return m_dpiX; }
    double DpiY() const { return m_dpiY; }
    DialogDpiScaler& Scaler() { return m_scaler; }

    void CaptureDpi();

protected:
    // Fills the controls; the base captures the DPI and gives the dialog its template size.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // An application message posted to this dialog; true when handled.
    virtual bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
    // The scaler for this dialog's template at the captured DPI.
    void ApplyScaler();

    void accept() override;
    void reject() override;
    void done(int result) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int m_templateId;
    bool m_initialized = false;
    int m_result = IDCANCEL;
    double m_dpiScaleX = 1.0;
    double m_dpiScaleY = 1.0;
    double m_dpiX = kDesignDpi;
    double m_dpiY = kDesignDpi;
    DialogDpiScaler m_scaler;
};

// Appends an item with its data.
void AddComboItem(QComboBox* combo, const QString& text, qint64 data);

struct KeyedComboItem {
    const char* key;
    qint64 data;
};
// Appends two items whose texts come from the string table (the key itself when it has none).
void AddKeyedComboItems(QComboBox* combo, const KeyedComboItem (&items)[2]);

// Adds a row to layout with button centred in it.
void AddCenteredButton(QBoxLayout* layout, QWidget* button);

// Sizes a label-like window to its text: the widest line by the number of lines.
void FitWindowToText(QWidget* window);

// Binds the spin control of that id in dialog to a decimal edit (one decimal) with the range
// minimum..maximum.
void SetupDecimalSpin(CDialogBase& dialog, double minimum, CEditEx& edit, int spinId, double maximum);
