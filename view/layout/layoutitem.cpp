/*
 * Shows one display as a tile and turns mouse input into selection, ticking and moving. Press,
 * move and release form one sequence, tracked in static members shared by all tiles, so only one
 * tile can be pressed at a time. A drop changes the tiles' positions directly and then notifies
 * the panel, while selecting and ticking are only requested from the panel by message. Labels and
 * frame are derived from the display's current tiling record each time they are refreshed or
 * painted.
 */
#include "view/layout/layoutitem.h"

#include "app/ipv4address.h"
#include "app/modelcatalog.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "view/common/appmessage.h"
#include "view/layout/dragimagewindow.h"
#include "view/layout/layoutpanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

// The tile that took the press, null between presses. The move and release handlers ignore events
// on any other tile.
CLayoutItem* CLayoutItem::s_pressed = nullptr;
// In the pressed tile's own coordinates, like the move events it is compared with.
QPoint CLayoutItem::s_pressPoint;
// Owned here and created only once a press has become a drag. Each delete is followed by a reset
// to null, since the next press or tile destructor deletes it again.
CDragImageWindow* CLayoutItem::s_dragWindow = nullptr;

CLayoutItem::CLayoutItem(CLayoutPanel* owner, CDisplayDevice* device, bool showCheck, bool selectByCurrent,
                         bool draggable, bool showFcRs)
    : CPanelBase(kTemplateId, owner),
      m_panel(owner),
      m_device(device),
      m_showCheck(showCheck),
      m_selectByCurrent(selectByCurrent),
      m_draggable(draggable),
      m_showFcRs(showFcRs)
{
    setParent(owner);
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(false);
    m_label = new QLabel(this);
    SetControlId(m_label, kLabelId);
    m_frameControl = new QLabel(this);
    SetControlId(m_frameControl, kFrameControlId);
    m_reverseScan = new QLabel(this);
    SetControlId(m_reverseScan, kReverseScanId);
    m_check = new QCheckBox(this);
    SetControlId(m_check, kCheckId);
    // Qt emits clicked for user action but not for setChecked, so SyncCheck can update the box
    // without posting a request to the panel.
    connect(m_check, &QCheckBox::clicked, this, [this] { OnCheckClicked(); });
    // A new tile starts a clean drag state.
    s_pressed = nullptr;
    hide();
}

CLayoutItem::~CLayoutItem()
{
    if (s_pressed == this) {
        s_pressed = nullptr;
    }
    delete s_dragWindow;
    s_dragWindow = nullptr;
}

bool CLayoutItem::OnInitDialog()
{
    CaptureDpi();
    m_label->setText(FullLabelText());
    FitWindowToText(m_label);
    setToolTip(TooltipText());
    if (m_showCheck) {
        SyncCheck();
    } else {
        m_check->hide();
    }
    UpdateLabels();
    // UpdateLabels returns before its own layout call when the frame-control labels are off, so
    // the layout is done here as well.
    LayOutControls();
    return false;
}

QString CLayoutItem::FullLabelText() const
{
    // The width is far beyond any label, so the text is never shortened.
    return BuildLabelText(1 << 20, true);
}

QString CLayoutItem::TooltipText() const
{
    if (m_device != nullptr && m_device->IsLan() && !m_device->GetIpAddressText().empty()) {
        return QString::fromStdString(m_device->GetIpAddressText());
    }
    return FullLabelText();
}

QString CLayoutItem::BuildLabelText(int width, bool withPrefix) const
{
    if (m_device == nullptr) {
        return {};
    }
    std::string text;
    // A LAN display is labelled by the last part of its address, padded to three digits. One
    // without an address falls through to the display ID, and with neither the label is empty.
    if (m_device->IsLan() && !m_device->GetIpAddressText().empty()) {
        Ipv4Address address;
        address.FromText(m_device->GetIpAddressText());
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%03d", withPrefix ? "IP=" : "", address.d);
        text = buffer;
    } else if (const std::optional<int> id = m_device->GetDisplayId()) {
        text = (withPrefix ? "ID=" : "") + std::to_string(*id);
    }
    const QFontMetrics metrics(m_label->font());
    return QString::fromStdString(FitLayoutLabel(text, width, [&](const std::string& candidate) {
        return metrics.horizontalAdvance(QString::fromStdString(candidate));
    }));
}

// Depending on how the tile was constructed, the selection comes from the device manager's current
// device or from the panel's own selected display.
bool CLayoutItem::IsSelected() const
{
    if (m_device == nullptr) {
        return false;
    }
    if (m_selectByCurrent) {
        return GetDisplayDeviceManager().GetCurrentDevice() == m_device;
    }
    return m_panel->SelectedDisplay() == m_device;
}

void CLayoutItem::SyncCheck()
{
    if (m_device == nullptr) {
        return;
    }
    // The current display is a target as much as a ticked one.
    const bool checked = m_device->IsSelected();
    if (m_check->isChecked() != checked) {
        m_check->setChecked(checked);
    }
}

void CLayoutItem::UpdateLabels()
{
    if (!m_showFcRs || m_device == nullptr) {
        m_frameControl->hide();
        m_reverseScan->hide();
        return;
    }
    const std::optional<tagTilingInfo> record = m_device->GetTilingInfo();
    // Without a record both texts stay empty, but the labels are still shown.
    QString frame;
    QString scan;
    if (record) {
        frame = record->frameControl != 0 ? QStringLiteral("FC=%1").arg(record->frameControl) : QStringLiteral("FC=Auto");
        scan = record->reverseScan != 0 ? QStringLiteral("RS=ON") : QStringLiteral("RS=OFF");
    }
    m_frameControl->setText(frame);
    FitWindowToText(m_frameControl);
    m_frameControl->show();
    if (ModelHasReverseScan()) {
        m_reverseScan->setText(scan);
        FitWindowToText(m_reverseScan);
        m_reverseScan->show();
    } else {
        m_reverseScan->hide();
    }
    LayOutControls();
}

void CLayoutItem::LayOutControls()
{
    const int w = width();
    const int h = height();
    int margin = 5;
    QString text;
    // Above 44 pixels the label has its prefix and a display not on the LAN needs no tooltip.
    // Narrower tiles drop the prefix, shrink the margin (40 pixels wide gives 5, 20 gives 3) and
    // show the full label as a tooltip. LAN tiles keep the address tooltip from OnInitDialog at
    // any width.
    if (w > 44) {
        text = BuildLabelText(w, true);
        if (m_device && !m_device->IsLan()) {
            setToolTip({});
        }
    } else {
        margin = w / 10 + 1;
        text = BuildLabelText(w - margin, false);
        if (m_device && !m_device->IsLan()) {
            setToolTip(TooltipText());
        }
    }
    m_label->setText(text);
    // Width reserved at the right for the check box; the labels' widths are clamped to 0 when a
    // tile is too narrow for both.
    const int checkWidth = m_showCheck ? m_check->sizeHint().width() : 0;
    if (m_showFcRs) {
        const int fcHeight = m_frameControl->sizeHint().height();
        // Sits two label heights above the bottom margin, leaving the last line to the
        // reverse-scan label.
        m_frameControl->setGeometry(margin, h - 2 * fcHeight - margin, std::max(0, w - 2 * margin - checkWidth),
                                    fcHeight);
        m_reverseScan->move(margin, h - m_reverseScan->height() - margin);
    }
    m_label->setGeometry(margin, margin, std::max(0, w - 2 * margin - checkWidth), m_label->sizeHint().height());
    if (m_showCheck) {
        m_check->resize(m_check->sizeHint());
        m_check->move(w - margin - m_check->width(), margin);
    }
}

void CLayoutItem::resizeEvent(QResizeEvent* event)
{
    CPanelBase::resizeEvent(event);
    LayOutControls();
}

void CLayoutItem::paintEvent(QPaintEvent*)
{
    if (m_device == nullptr) {
        return;
    }
    const std::optional<tagTilingInfo> record = m_device->GetTilingInfo();
    // Without a record nothing is drawn, not even the frame.
    if (!record) {
        return;
    }
    QPainter painter(this);
    const bool solid = m_position == record->position && record->enable != 0 && !m_conflict;
    QPen pen(IsSelected() ? QColor(255, 0, 0) : QColor(0, 0, 0));
    pen.setStyle(solid ? Qt::SolidLine : Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    // With a one-pixel pen drawRect reaches one pixel past the given size, so the rectangle is
    // reduced to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

int CLayoutItem::ListPosition() const
{
    return m_device ? GetDisplayDeviceManager().GetDevicePosition(m_device->GetSerialNumber()) : -1;
}

void CLayoutItem::OnCheckClicked()
{
    if (m_device == nullptr) {
        return;
    }
    // Qt has already flipped the box when this runs, so unticking the current display must be
    // undone here, and no message is posted.
    if (GetDisplayDeviceManager().GetCurrentDevice() == m_device) {
        // The current display is always a target.
        m_check->setChecked(true);
        return;
    }
    PostAppMessage(m_panel, WM_LAYOUT_CHECK_DISPLAY, static_cast<uintptr_t>(ListPosition()),
                   m_check->isChecked() ? 1 : 0);
}

bool CLayoutItem::HasDragWindow() const
{
    return s_dragWindow != nullptr;
}

// Records the press for tiles that cannot be dragged too, because the release handler needs it to
// select the display.
void CLayoutItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || s_pressed != nullptr) {
        return;
    }
    s_pressed = this;
    s_pressPoint = event->position().toPoint();
    delete s_dragWindow;
    s_dragWindow = nullptr;
    if (m_draggable) {
        // Keeps move and release events coming to this tile while the cursor is over other tiles
        // or outside the window.
        grabMouse();
    }
}

void CLayoutItem::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_draggable || s_pressed != this) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (s_dragWindow == nullptr) {
        // Exceeding the threshold on one axis is enough: a move of (5, 0) starts the drag, (4, 4)
        // does not. Once the drag window exists the test is skipped, so returning to the start
        // point does not end the drag.
        if (std::abs(point.x() - s_pressPoint.x()) <= kDragThreshold &&
            std::abs(point.y() - s_pressPoint.y()) <= kDragThreshold) {
            return;
        }
        s_dragWindow = new CDragImageWindow(QRect(mapToGlobal(QPoint(0, 0)), size()));
    }
    s_dragWindow->CentreOn(mapToGlobal(point));
}

void CLayoutItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (s_pressed != this) {
        return;
    }
    if (m_draggable) {
        releaseMouse();
        if (s_dragWindow != nullptr) {
            delete s_dragWindow;
            s_dragWindow = nullptr;
            const QPoint inPanel = m_panel->mapFromGlobal(mapToGlobal(event->position().toPoint()));
            const int target = m_panel->PositionAt(inPanel);
            if (target > 0 && target != m_position) {
                // The swap must come before m_position changes, as the other tile takes over the
                // old value: dropping tile 2 on an occupied cell 5 sends that tile to 2, then this
                // one to 5.
                if (CLayoutItem* other = m_panel->ItemAt(target)) {
                    other->SetPosition(m_position);
                }
                m_position = target;
                PostAppMessage(m_panel, WM_LAYOUT_ITEM_DROPPED);
            }
        }
    }
    // Runs after a drop as well as a plain click, so a dragged tile's display also becomes
    // selected.
    if (!IsSelected()) {
        PostAppMessage(m_panel, WM_LAYOUT_SELECT_DISPLAY, static_cast<uintptr_t>(ListPosition()), 0);
    }
    // Until this is cleared, mousePressEvent ignores presses on every tile.
    s_pressed = nullptr;
}
