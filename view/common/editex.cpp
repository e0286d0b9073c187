/*
 * Line edit that repairs its own text and reports changes late and once. A text change runs
 * OnChange, which passes the text through FilterText, writes the result back if it differs and,
 * with notifyChanges set, marks the change pending and starts the timer. The timer, Enter or
 * leaving the field then hands the change to the owner's callback and clears the mark. Leaving a
 * numeric field first puts the minimum in where the text is empty or too small. Numbers are read
 * and written with a dot in every language.
 */
#include "view/common/editex.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double kIntMin = static_cast<double>(INT_MIN);
constexpr double kIntMax = static_cast<double>(INT_MAX);

// The limits are tested before the cast because converting a double outside the int range is
// undefined behaviour in C++.
int ClampToInt(double value)
{
    if (value <= kIntMin) {
        return INT_MIN;
    }
    if (value >= kIntMax) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

// Leading blanks, an optional sign and the digits that follow; 0 without digits.
long long ReadInteger(const QString& text)
{
    const std::string narrow = text.toStdString();
    // On overflow strtoll returns the nearest long long limit, so a later clamp to the int range
    // still lands on the right side.
    const long long value = std::strtoll(narrow.c_str(), nullptr, 10);
    return value;
}

// The dot is the decimal point whatever the desktop's language: from_chars never reads the locale.
// Leading blanks, an optional minus and the digits that follow; 0 without digits.
double ReadDouble(const QString& text)
{
    const std::string narrow = text.trimmed().toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Only a long run of digits gets here: before the dot it is huge, after it tiny.
        const bool tiny = narrow.find_first_of("123456789") > narrow.find('.');
        // Without a dot, find returns npos, which no digit position exceeds, so a long whole
        // number counts as huge.
        const double magnitude = tiny ? 0.0 : HUGE_VAL;
        return narrow.starts_with('-') ? -magnitude : magnitude;
    }
    return value;
}

QString FilterCharacters(const QString& raw, bool (*keep)(char32_t))
{
    QString result;
    for (char32_t character : raw.toUcs4()) {
        if (keep(character)) {
            result.append(QString::fromUcs4(&character, 1));
        }
    }
    return result;
}

bool IsPrintableAscii(char32_t character)
{
    return character >= 0x20 && character <= 0x7E;
}

bool IsHalfWidth(char32_t character)
{
    return !IsFullWidthCharacter(character);
}

}  // namespace

bool IsFullWidthCharacter(char32_t c)
{
    // The gap from U+FF61 to U+FFDF holds the half-width katakana and Hangul forms, which
    // therefore count as half-width.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent)
{
    m_timer = CreateUiTimer([this] { OnTimer(); });
    connect(this, &QLineEdit::textChanged, this, [this] { OnChange(); });
}

CEditEx::~CEditEx() = default;

void CEditEx::SetChangeCallback(Callback callback, int context)
{
    m_changeCallback = std::move(callback);
    m_changeContext = context;
}

void CEditEx::SetKillFocusCallback(Callback callback, int context)
{
    m_killFocusCallback = std::move(callback);
    m_killFocusContext = context;
}

QString CEditEx::FormatDecimal(double value, int digits) const
{
    return QString::number(value, 'f', std::max(0, digits));
}

QString CEditEx::FilterText(const QString& raw) const
{
    if (!numeric) {
        if (printableAsciiOnly) {
            return FilterCharacters(raw, IsPrintableAscii);
        }
        if (halfWidthOnly) {
            return FilterCharacters(raw, IsHalfWidth);
        }
        return raw;
    }

    QString result;
    bool dotSeen = false;
    int decimalsTyped = 0;
    for (const QChar character : raw) {
        const char16_t c = character.unicode();
        if (c >= u'0' && c <= u'9') {
            // Extra decimals are dropped, not rounded: with decimals 3, "1.2345" becomes "1.234".
            if (dotSeen && decimalsTyped >= decimals) {
                continue;
            }
            result.append(character);
            if (dotSeen) {
                ++decimalsTyped;
            }
        } else if (c == u'-') {
            if (!unsignedOnly && result.isEmpty()) {
                result.append(character);
            }
        } else if (c == u'.') {
            if (!integerOnly && !dotSeen) {
                if (result.isEmpty() || result == QLatin1String("-")) {
                    result.append(QLatin1Char('0'));
                }
                result.append(character);
                dotSeen = true;
            }
        }
    }

    // Unfinished input goes back without formatting or limits. Turning "5." into a number would
    // give "5", and the user could never type the decimals.
    const bool waitingForDecimal = dotSeen && decimalsTyped == 0;
    if (result.isEmpty() || result == QLatin1String("-") || result == QLatin1String("-0") || waitingForDecimal) {
        return result;
    }
    if (integerOnly) {
        long long value = ReadInteger(result);
        value = std::clamp<long long>(value, INT_MIN, INT_MAX);
        // Only a maximum of 0 or more and a minimum below 0 are applied while typing. A minimum of
        // 10 must let the "1" of "12" through, so OnKillFocus enforces it later.
        if (maximum >= 0) {
            value = std::min<long long>(value, ClampToInt(maximum));
        }
        if (minimum < 0) {
            value = std::max<long long>(value, ClampToInt(minimum));
        }
        return QString::number(value);
    }
    double value = ReadDouble(result);
    if (maximum >= 0) {
        value = std::min(value, static_cast<double>(maximum));
    }
    if (minimum < 0) {
        value = std::max(value, static_cast<double>(minimum));
    }
    int digits = decimalsTyped;
    // With maximum 0.5, a typed "3" is cut to 0.5, which needs one decimal to show as "0.5" and
    // not as a rounded whole number.
    if (maximum < 1 && decimalsTyped == 0 && value != 0) {
        digits = 1;
    }
    return FormatDecimal(value, digits);
}

void CEditEx::OnChange()
{
    const QString raw = text();
    const QString result = m_settingMinimum ? raw : FilterText(raw);
    if (result != raw) {
        // Taken before setText, which drops the selection and moves the cursor to the end.
        int start = cursorPosition();
        int end = start;
        if (hasSelectedText()) {
            start = selectionStart();
            end = selectionEnd();
        }
        // This emits textChanged, so OnChange runs again inside this call on the repaired text.
        setText(result);
        const int length = static_cast<int>(result.size());
        if (length < start) {
            setCursorPosition(length);
        } else {
            // Text grows when a zero is put before a leading dot: "." with the cursor at 1 becomes
            // "0." with the cursor at 2.
            const int shift = result.size() > raw.size() ? 1 : 0;
            const int newStart = std::min(start + shift, length);
            const int newEnd = std::min(end + shift, length);
            if (newEnd > newStart) {
                setSelection(newStart, newEnd - newStart);
            } else {
                setCursorPosition(newStart);
            }
        }
    }
    if (notifyChanges) {
        changePending = 1;
        m_timer->Start(kChangeDelayMs);
    }
}

void CEditEx::OnTimer()
{
    ReportPendingChange();
}

void CEditEx::ReportPendingChange()
{
    m_timer->Stop();
    if (m_changeCallback && changePending) {
        // Cleared before the call, so an edit the callback makes can set it again.
        changePending = 0;
        m_changeCallback(m_changeContext, this);
    }
}

// The order matters: the text is repaired first, so both callbacks find the final value, and a
// pending change is reported before the loss of focus.
void CEditEx::OnKillFocus()
{
    m_timer->Stop();
    if (numeric) {
        const QString current = text();
        if (current.isEmpty() || current == QLatin1String("-") || ReadDouble(current) < minimum) {
            // The minimum is shown as it is, also where the filter would refuse its sign.
            m_settingMinimum = true;
            setText(integerOnly ? QString::number(ClampToInt(minimum)) : FormatDecimal(minimum, decimals));
            m_settingMinimum = false;
            // Repairing the text is part of leaving the field, not a new edit to wait for.
            m_timer->Stop();
        }
    }
    if (m_changeCallback && changePending) {
        changePending = 0;
        m_changeCallback(m_changeContext, this);
    }
    if (m_killFocusCallback) {
        m_killFocusCallback(m_killFocusContext, this);
    }
}

void CEditEx::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The edit's own context menu takes the focus only for a moment (a paste may follow).
    if (event->reason() != Qt::PopupFocusReason) {
        OnKillFocus();
    }
}

void CEditEx::keyPressEvent(QKeyEvent* event)
{
    // A key press with a full-width character is accepted but not passed on, so it reaches neither
    // the text nor the parent widget. Pasted text does not come this way and is left to
    // FilterText.
    if (halfWidthOnly && !event->text().isEmpty()) {
        for (char32_t character : event->text().toUcs4()) {
            if (IsFullWidthCharacter(character)) {
                event->accept();
                return;
            }
        }
    }
    // Enter confirms the typed value: it goes now, not after the typing pause, so that what
    // follows (an Undo, a refresh of the page) finds it sent and nothing pending.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ReportPendingChange();
    }
    QLineEdit::keyPressEvent(event);
}

int CEditEx::GetIntValue() const
{
    if (!numeric) {
        return 0;
    }
    // The limits are not applied here, so while the user is still typing this can return a number
    // below a positive minimum.
    return ClampToInt(static_cast<double>(ReadInteger(text())));
}

float CEditEx::GetFloatValue() const
{
    if (!numeric) {
        return 0.0f;
    }
    return static_cast<float>(ReadDouble(text()));
}

void CEditEx::SetValue(float value, int notify)
{
    double v = std::max(static_cast<double>(value), static_cast<double>(minimum));
    v = std::min(v, static_cast<double>(maximum));
    const QString shown = integerOnly ? QString::number(ClampToInt(v)) : FormatDecimal(v, decimals);
    // setText runs OnChange before it returns, so notifyChanges needs its new value only around
    // this call. A change already pending stays pending even with notify 0.
    const int saved = notifyChanges;
    notifyChanges = notify;
    setText(shown);
    notifyChanges = saved;
}
