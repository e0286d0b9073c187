#pragma once
// The single-line edit of every dialog and settings page. Text mode can hold back characters
// outside a chosen set; numeric mode repairs the text while the user types (clamping, dropping
// extra decimals, completing a leading dot), puts the minimum in when left empty or too small,
// and reports a change once, 1000 ms after the last edit, or at once when the user presses Enter
// or the focus leaves.

#include "view/common/uitimer.h"

#include <QLineEdit>

#include <functional>
#include <memory>

class CEditEx : public QLineEdit {
    Q_OBJECT

public:
    using Callback = std::function<void(int context, CEditEx* edit)>;

    static constexpr int kChangeDelayMs = 1000;

    explicit CEditEx(QWidget* parent = nullptr);
    ~CEditEx() override;

    void SetChangeCallback(Callback callback, int context);
    void SetKillFocusCallback(Callback callback, int context);

    // Numeric mode: the text read as an integer (0 without digits); text mode: 0.
    int GetIntValue() const;
    // Numeric mode: the text read as a decimal number with a dot whatever the desktop's language
    // (leading blanks skipped, reading stops at the first character that does not fit, 0.0
    // without a number); text mode: 0.0.
    float GetFloatValue() const;
    // Shows value clamped to minimum..maximum (maximum wins when they cross); notify 0 changes
    // the text without a later change callback.
    void SetValue(float value, int notify);

    bool IsChangePending() const { return changePending != 0; }
    // The change waiting for the typing pause is reported now; nothing is pending afterwards.
    void ReportPendingChange();

    // The owner writes these directly.
    int numeric = 0;
    int unsignedOnly = 1;
    int integerOnly = 1;
    int halfWidthOnly = 0;
    float minimum = -2147483648.0f;
    float maximum = 2147483648.0f;
    int decimals = 3;
    int printableAsciiOnly = 0;
    int changePending = 0;
    int notifyChanges = 1;

    // The repaired form of raw under the current mode and limits (what a change leaves).
    QString FilterText(const QString& raw) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnChange();
    void OnTimer();
    void OnKillFocus();
    QString FormatDecimal(double value, int digits) const;

    Callback m_changeCallback;
    int m_changeContext = 0;
    Callback m_killFocusCallback;
    int m_killFocusContext = 0;
    std::unique_ptr<IUiTimer> m_timer;
    bool m_settingMinimum = false;
};

// True for a character that is not half-width (full-width forms, CJK, kana, Hangul).
bool IsFullWidthCharacter(char32_t character);
