#pragma once
// One tile of the wall layout: a display at its grid position. A click selects the display, the
// check box checks it in the main panel's list, and a draggable tile can be dropped on another
// cell (an occupied cell swaps the two tiles). The frame is solid while the tile stands where
// the display's record says and the record is enabled and uncontested, dotted otherwise; red
// when the tile's display is the selected one.

#include "view/common/panelbase.h"

#include <QPoint>

class CDisplayDevice;
class CDragImageWindow;
class CLayoutPanel;
class QCheckBox;
class QLabel;

class CLayoutItem : public CPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 336;
    static constexpr int kCheckId = 1299;
    static constexpr int kLabelId = 1300;
    static constexpr int kFrameControlId = 1301;
    static constexpr int kReverseScanId = 1302;
    // A press moves this far on both axes before it becomes a drag.
    static constexpr int kDragThreshold = 4;

    CLayoutItem(CLayoutPanel* owner, CDisplayDevice* device, bool showCheck, bool selectByCurrent, bool draggable,
                bool showFcRs);
    ~CLayoutItem() override;

    CDisplayDevice* Device() const { return m_device; }
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    bool Conflict() const { return m_conflict; }
    void SetConflict(bool conflict) { m_conflict = conflict; }

    // Whether the tile counts as selected (red frame).
    bool IsSelected() const;
    // The check box follows the display's checked flag.
    void SyncCheck();
    void UpdateLabels();
    // "IP=007" / "ID=12" (or without prefix); first character and "*" when wider than width.
    QString BuildLabelText(int width, bool withPrefix) const;
    // "IP=007" / "ID=12" at full length.
    QString FullLabelText() const;
    // The whole address of a LAN display, else the full label.
    QString TooltipText() const;
    bool HasDragWindow() const;

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnCheckClicked();
    int ListPosition() const;
    void LayOutControls();

    CLayoutPanel* m_panel;
    CDisplayDevice* m_device;
    bool m_showCheck;
    bool m_selectByCurrent;
    bool m_draggable;
    bool m_conflict = false;
    bool m_showFcRs;
    int m_position = 0;
    QLabel* m_label = nullptr;
    QLabel* m_frameControl = nullptr;
    QLabel* m_reverseScan = nullptr;
    QCheckBox* m_check = nullptr;

    // One drag for all tiles.
    static CLayoutItem* s_pressed;
    static QPoint s_pressPoint;
    static CDragImageWindow* s_dragWindow;
};
