#pragma once
// The wall layout editor: a grid of H x V cells with one tile per display, and the wall-wide
// tiling values (counts, orientation, frame compensation or bezels, frame control, reverse scan,
// multi display). Hosted by the layout dialog (every control) and by the adjustment wizard's
// pages (the reduced editor with counts and orientation only, or every control hidden and no
// dragging; SetFullEditor, SetControlsShown, SetDraggable, SetSelectByCurrent before the panel
// is shown). The reads and the jobs run on a wait dialog's worker with the values taken here
// beforehand; the tiles and combos change on the user-interface thread.

#include "view/common/panelbase.h"
#include "view/connection/connectdialogmessagebox.h"
#include "view/layout/layoutgeometry.h"
#include "view/layout/layoutjobs.h"

#include <functional>
#include <optional>
#include <vector>

class CDisplayCommandControl;
class CDisplayDevice;
class CEditEx;
class CLayoutItem;
class QComboBox;
class QLabel;
class QPushButton;

class CLayoutPanel : public CPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 370;
    static constexpr int kHLabelId = 1290;
    static constexpr int kVLabelId = 1291;
    static constexpr int kOrientationLabelId = 1292;
    static constexpr int kHComboId = 1293;
    static constexpr int kBezelHLabelId = 1294;
    static constexpr int kBezelVLabelId = 1295;
    static constexpr int kFrameControlLabelId = 1296;
    static constexpr int kVComboId = 1297;
    static constexpr int kOrientationComboId = 1298;
    static constexpr int kFrameCompComboId = 1299;
    static constexpr int kFrameControlComboId = 1300;
    static constexpr int kReverseScanLabelId = 1301;
    static constexpr int kReverseScanComboId = 1302;
    static constexpr int kMultiComboId = 1303;
    static constexpr int kMultiLabelId = 1304;
    static constexpr int kBezelHSpinId = 1410;
    static constexpr int kBezelVSpinId = 1411;
    static constexpr int kBezelHEditId = 1412;
    static constexpr int kBezelVEditId = 1413;
    static constexpr int kReverseScanNoteId = 1476;
    static constexpr int kFrameControlNoteId = 1519;
    static constexpr int kFrameControlAutoId = 1552;
    static constexpr int kReverseScanAutoId = 1553;

    explicit CLayoutPanel(CDialogBase* owner);
    ~CLayoutPanel() override;

    // Host settings (before the panel is first shown).
    void SetFullEditor(bool on) { m_fullEditor = on; }
    void SetControlsShown(bool on) { m_controlsShown = on; }
    void SetDraggable(bool on) { m_draggable = on; }
    void SetSelectByCurrent(bool on) { m_selectByCurrent = on; }
    bool SelectByCurrent() const { return m_selectByCurrent; }

    // Shows a message box (scripted by tests).
    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    // Runs a job on a wait dialog (parent may be null); tests may run it directly.
    std::function<int(QWidget* parent, std::function<int()> job)> runWaitJob;

    // One tile per display in list order; mode 1 shows the check boxes (and FC/RS labels where
    // the model has frame control).
    void CreateItems(const std::vector<CDisplayDevice*>& displays, int mode);
    void DestroyItems();
    int ReadLayout(bool force, bool fromDisplays, bool inWaitDialog);
    // Applies the layout; onlyChecked, send, autoSetup as the callers need (the wizard's layout
    // page passes 0, 0, 0: the records are stored, nothing is sent).
    int ApplyLayout(bool onlyChecked, bool send, bool autoSetup);
    int InitializeLayout();
    void ArrangeItems();
    void OnFrameControlAutoSetup();
    void OnReverseScanAutoSetup();
    // The display's tiling record; read through its own control and stored when it has none.
    int GetTilingInfoOf(CDisplayDevice* device, tagTilingInfo* tiling) const;

    // The panel's current values (the bezel edits read now).
    LayoutPanelValues Values() const;
    LayoutSettings CurrentSettings() const { return LayoutSettingsFrom(Values()); }
    int HCount() const { return m_h; }
    int VCount() const { return m_v; }
    int Orientation() const { return m_orientation; }
    int TopMargin() const { return m_topMargin; }
    // Where the grid of tiles starts: below the top margin and below every shown control.
    int GridTop() const;
    const std::vector<CLayoutItem*>& Items() const { return m_items; }
    CDisplayDevice* SelectedDisplay() const { return m_selected; }
    // Grid position whose cell holds the point (panel client coordinates), 0 when none.
    int PositionAt(const QPoint& point) const;
    CLayoutItem* ItemAt(int position) const;
    LayoutRect CellOf(int position) const;

    // The combo handlers (also run by tests as a user's choice would).
    void OnHCountChanged();
    void OnVCountChanged();
    void OnOrientationChanged();
    void OnFrameControlChanged();

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void PlaceControls();
    void ScheduleFirstRead();
    void FirstRead();
    void OnCountChanged(bool horizontal);
    void ApplyPlacement(const LayoutPlacement& placement);
    void ShowRecord(const tagTilingInfo& record);
    void OnSelectDisplay(int listPosition, intptr_t lParam);
    void UpdateReverseScanEnable();
    void UpdateFrameControlAutoEnable();
    int RunJob(QWidget* parent, std::function<int()> job);
    // The jobs over the tiles as they stand, with the panel's values taken now.
    CLayoutJobs MakeJobs() const;
    void RunAutoSetup(void (*rule)(tagTilingInfo&, int, int));
    static int ComboValue(const QComboBox* combo);
    static int ComboTextValue(const QComboBox* combo);
    bool IsSecondGenerationLayout() const;

    CEditEx* m_bezelH = nullptr;
    CEditEx* m_bezelV = nullptr;
    int m_h = 0;
    int m_v = 0;
    int m_orientation = 0;
    int m_frameControl = 0;
    int m_reverseScan = 0;
    int m_multiDisplay = 0;
    int m_frameCompensation = 0;
    bool m_needsFirstRead = false;
    bool m_layoutRead = false;
    bool m_reading = false;
    std::vector<LayoutRect> m_cells;
    std::vector<CDisplayDevice*> m_displays;
    std::vector<CLayoutItem*> m_items;
    CDisplayDevice* m_selected = nullptr;
    bool m_selectByCurrent = true;
    bool m_controlsShown = true;
    bool m_fullEditor = true;
    int m_topMargin = 55;
    int m_controlsBottom = 0;
    bool m_draggable = true;
    int m_featureSet = 0;

    QLabel* m_hLabel = nullptr;
    QLabel* m_vLabel = nullptr;
    QLabel* m_orientationLabel = nullptr;
    QLabel* m_bezelHLabel = nullptr;
    QLabel* m_bezelVLabel = nullptr;
    QLabel* m_frameControlLabel = nullptr;
    QLabel* m_reverseScanLabel = nullptr;
    QLabel* m_multiLabel = nullptr;
    QLabel* m_frameControlNote = nullptr;
    QLabel* m_reverseScanNote = nullptr;
    QComboBox* m_hCombo = nullptr;
    QComboBox* m_vCombo = nullptr;
    QComboBox* m_orientationCombo = nullptr;
    QComboBox* m_frameCompCombo = nullptr;
    QComboBox* m_frameControlCombo = nullptr;
    QComboBox* m_reverseScanCombo = nullptr;
    QComboBox* m_multiCombo = nullptr;
    QPushButton* m_frameControlAuto = nullptr;
    QPushButton* m_reverseScanAuto = nullptr;
    QWidget* m_bezelHSpin = nullptr;
    QWidget* m_bezelVSpin = nullptr;
    // Rows of controls in display order, hidden rows left out when they are closed up.
    std::vector<std::vector<QWidget*>> m_rows;
};
