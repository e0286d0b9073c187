/*
 * Gives dialogs one life cycle and one way out. Showing a dialog or calling DoModal runs
 * InitDialog, which lets the virtual OnInitDialog fill the controls once. Qt's accept, reject and
 * done are all routed to EndDialog, the first two through OnOK and OnCancel, so derived classes
 * can step in there and m_result holds the ending code. The free helpers find controls by numeric
 * id and set up texts, combo boxes and spin edits.
 */
#include "view/common/dialogbase.h"

#include "view/common/appmessage.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QScreen>
#include <QShowEvent>

#include <cmath>

namespace {

constexpr const char* kControlIdProperty = "quilvaneControlId";

QString WindowText(const QWidget* window)
{
    if (auto* label = qobject_cast<const QLabel*>(window)) {
        return label->text();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(window)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(window)) {
        return edit->text();
    }
    return window->windowTitle();
}

void SetWindowText(QWidget* window, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(window)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(window)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(window)) {
        edit->setText(text);
    } else {
        window->setWindowTitle(text);
    }
}

}  // namespace

void SetControlId(QWidget* control, int id)
{
    if (control) {
        // The id is stored twice: GetDlgItem searches by object name and GetControlId reads the
        // property, so the two must stay in step.
        control->setObjectName(QStringLiteral("ctl%1").arg(id));
        control->setProperty(kControlIdProperty, id);
    }
}

int GetControlId(const QWidget* control)
{
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

CDialogBase::CDialogBase(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId)
{
}

CDialogBase::~CDialogBase()
{
    // Runs while the child controls still exist; QWidget's destructor deletes them later.
    m_scaler.Restore();
}

int CDialogBase::DoModal()
{
    // Reset so that a dialog shown again cannot return the result of its previous run.
    m_result = IDCANCEL;
    InitDialog();
    exec();
    return m_result;
}

void CDialogBase::EndDialog(int result)
{
    m_result = result;
    // Calls the QDialog version by name, because the override of done below calls EndDialog and
    // would recurse without end.
    QDialog::done(result);
}

void CDialogBase::done(int result)
{
    EndDialog(result);
}

void CDialogBase::InitDialog()
{
    if (m_initialized) {
        return;
    }
    // Set before the virtual call, so that a show triggered from inside OnInitDialog does not
    // start it again.
    m_initialized = true;
    OnInitDialog();
}

bool CDialogBase::OnInitDialog()
{
    CaptureDpi();
    const QSize size = DialogDpiScaler::TemplateClientSize(m_templateId);
    // A dialog embedded in another widget is not a window and keeps the size its parent gives it.
    // A window grows beyond the template where its layout needs more: a 300x200 template with a
    // 320x180 minimum gives 320x200.
    if (size.isValid() && isWindow()) {
        resize(size.expandedTo(minimumSizeHint()));
    }
    return false;
}

void CDialogBase::ApplyScaler()
{
    m_scaler.Apply(this, m_templateId, static_cast<int>(std::lround(m_dpiX)), kDesignDpi);
}

void CDialogBase::CaptureDpi()
{
    m_dpiX = logicalDpiX();
    m_dpiY = logicalDpiY();
    m_dpiScaleX = m_dpiX / kDesignDpi;
    m_dpiScaleY = m_dpiY / kDesignDpi;
}

void CDialogBase::OnOK()
{
    EndDialog(IDOK);
}

void CDialogBase::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool CDialogBase::OnAppMessage(unsigned, uintptr_t, intptr_t)
{
    return false;
}

void CDialogBase::accept()
{
    OnOK();
}

void CDialogBase::reject()
{
    OnCancel();
}

bool CDialogBase::event(QEvent* event)
{
    if (event->type() == CAppMessage::EventType()) {
        auto* message = static_cast<CAppMessage*>(event);
        OnAppMessage(message->Message(), message->WParam(), message->LParam());
        // The event counts as handled whatever OnAppMessage returns.
        return true;
    }
    return QDialog::event(event);
}

void CDialogBase::showEvent(QShowEvent* event)
{
    // Comes before the base handler so that texts and size are settled when the dialog appears.
    // After DoModal it does nothing, since the dialog is already initialised.
    InitDialog();
    QDialog::showEvent(event);
}

void CDialogBase::keyPressEvent(QKeyEvent* event)
{
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    const bool altF4 = event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier);
    if (escape || altF4) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDialogBase::closeEvent(QCloseEvent* event)
{
    // The desktop turns Alt+F4 into the same close request as the close box; the Alt key still
    // held down tells them apart.
    if (event->spontaneous() && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) {
        event->ignore();
        return;
    }
    // The base handler calls reject, so the close box ends in OnCancel; an override that leaves
    // the dialog visible keeps it open.
    QDialog::closeEvent(event);
}

QWidget* CDialogBase::GetDlgItem(int id) const
{
    // Searches all descendants and returns the first match, so an id has to be unique within the
    // dialog, nested panels included.
    return findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
}

void CDialogBase::SetItemTextByKey(int id, std::string_view key, const std::optional<QString>& fallback)
{
    QWidget* control = GetDlgItem(id);
    if (!control) {
        return;
    }
    const QString text = UiTextByKey(key);
    if (!text.isEmpty()) {
        SetWindowText(control, text);
    } else if (fallback) {
        SetWindowText(control, *fallback);
    }
}

int CDialogBase::SelectComboItemByData(QComboBox* combo, qint64 data, bool notify)
{
    if (!combo) {
        return 0;
    }
    const int count = combo->count();
    if (count < 1) {
        return count;
    }
    const int previous = combo->currentIndex();
    int index = combo->findData(QVariant::fromValue(data));
    if (index < 0) {
        index = 0;
    }
    {
        // Blocks the combo's signals during the change, so listeners hear of it only through the
        // posted signal below. With data 1, 2, 3 and the first item selected, asking for 3 selects
        // index 2 and posts activated(2); asking for 9 falls back to index 0, which is no change,
        // and posts nothing.
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(index);
    }
    if (notify && index != previous) {
        QPointer<QComboBox> target(combo);
        QMetaObject::invokeMethod(
            combo,
            [target, index] {
                if (target) {
                    emit target->activated(index);
                }
            },
            Qt::QueuedConnection);
    }
    return index;
}

CEditEx& CDialogBase::SetupIntegerSpin(CEditEx& edit, int spinId, int minimum, int maximum)
{
    if (auto* spin = GetDlgItemAs<CSpinButtonCtrl>(spinId)) {
        spin->SetRange(minimum, maximum);
        spin->SetBuddy(&edit);
    }
    edit.numeric = 1;
    if (minimum < 0) {
        edit.unsignedOnly = 0;
    }
    // An empty or reversed range leaves the edit's own limits untouched, although the spin control
    // has already been given it.
    if (minimum < maximum) {
        edit.minimum = static_cast<float>(minimum);
        edit.maximum = static_cast<float>(maximum);
    }
    return edit;
}

void SetupDecimalSpin(CDialogBase& dialog, double minimum, CEditEx& edit, int spinId, double maximum)
{
    if (auto* spin = dialog.GetDlgItemAs<CSpinButtonCtrl>(spinId)) {
        // The spin control counts in whole numbers, so its range is widened outwards: -0.5 to 2.5
        // becomes -1 to 3, while the edit keeps the exact limits.
        spin->SetRange(static_cast<int>(std::floor(minimum)), static_cast<int>(std::ceil(maximum)));
        spin->SetBuddy(&edit);
    }
    edit.numeric = 1;
    if (minimum < 0) {
        edit.unsignedOnly = 0;
    }
    edit.integerOnly = 0;
    edit.decimals = 1;
    if (minimum < maximum) {
        edit.minimum = static_cast<float>(minimum);
        edit.maximum = static_cast<float>(maximum);
    }
}

void AddComboItem(QComboBox* combo, const QString& text, qint64 data)
{
    if (combo) {
        // Stored as qint64, the type SelectComboItemByData searches with.
        combo->addItem(text, QVariant::fromValue(data));
    }
}

void AddKeyedComboItems(QComboBox* combo, const KeyedComboItem (&items)[2])
{
    for (const KeyedComboItem& item : items) {
        AddComboItem(combo, UiLabelByKey(item.key), item.data);
    }
}

void AddCenteredButton(QBoxLayout* layout, QWidget* button)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);
}

void FitWindowToText(QWidget* window)
{
    if (!window) {
        return;
    }
    const QFontMetrics metrics(window->font());
    const QStringList lines = WindowText(window).split(QLatin1Char('\n'));
    int width = 0;
    int lineHeight = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QSize extent = metrics.size(Qt::TextSingleLine, lines[i]);
        width = std::max(width, extent.width());
        if (i + 1 < lines.size()) {
            lineHeight = std::max(lineHeight, extent.height());
        }
    }
    // A single line takes its height from a sample word, so an empty text still gets a full line.
    // With several lines the tallest line except the last sets the height: widths 40, 90 and 60 at
    // 15 pixels a line give 90x45.
    if (lines.size() == 1) {
        lineHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("DUMMY")).height();
    }
    window->resize(std::max(width, 1), lineHeight * static_cast<int>(lines.size()));
}
