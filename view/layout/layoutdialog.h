#pragma once
// The modeless wall layout window opened by the main panel's Tiling button. It hosts the layout
// editor and, for the multi-input models, the multi-input page (chosen with the mode combo),
// carries Initialize, Close, Apply, Check All and Uncheck All, and relays the tiles' requests to
// the main panel by posted messages. Its rectangle is kept for the run and written back to the
// user settings when it closes.

#include "app/screenrect.h"
#include "view/common/dialogbase.h"
#include "view/connection/connectdialogmessagebox.h"

#include <atomic>

class CLayoutPanel;
class CMultiInputPanel;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// 1 while a layout dialog is open (the settings pages read it).
extern std::atomic<int> LayoutDialogOpen;
// The rectangle the next layout dialog opens at: the saved one at first, then the last closed
// dialog's. Empty (width or height below 1) gives 768 x 640 at the default place.
ScreenRect GetLayoutDialogBounds();
void SetLayoutDialogBounds(const ScreenRect& bounds);
// Forgets the rectangle of this run so the next dialog starts from the user settings again.
void ResetLayoutDialogBounds();

class CLayoutDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 319;
    static constexpr int kModeLabelId = 1536;
    static constexpr int kModeId = 1537;
    static constexpr int kPageFrameId = 1394;
    static constexpr int kInitializeId = 1306;
    static constexpr int kApplyId = 1296;
    static constexpr int kCheckAllId = 1307;
    static constexpr int kUncheckAllId = 1308;
    static constexpr int kDefaultWidth = 768;
    static constexpr int kDefaultHeight = 640;
    static constexpr int kMinWidth = 572;
    static constexpr int kMinHeightLandscape = 341;
    static constexpr int kMinHeightPortrait = 432;

    // mainPanel receives the dialog's messages.
    explicit CLayoutDialog(QWidget* mainPanel);
    ~CLayoutDialog() override;

    static bool IsMultiInputModel();

    CLayoutPanel* LayoutPanel() const { return m_panel; }
    CMultiInputPanel* MultiInputPage() const { return m_multiInput; }
    QComboBox* ModeCombo() const { return m_mode; }
    bool ReopenFlag() const { return m_reopen; }

    // Shows a message box (scripted by tests); handed on to the pages.
    void SetMessageBox(ConnectMessageBox box);

    void OnApply();
    void OnInitialize();
    void OnCheckAll();
    void OnUncheckAll();
    void ShowPageForMode();

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void OnCancel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CloseLayout();
    void PlaceControls();
    int MinimumHeight() const;
    bool AnyOrientationDiffers(int orientation) const;
    bool ConfirmRestart(int orientation);

    CLayoutPanel* m_panel = nullptr;
    bool m_reopen = false;
    bool m_closed = false;
    CMultiInputPanel* m_multiInput = nullptr;
    QComboBox* m_mode = nullptr;
    QLabel* m_modeLabel = nullptr;
    QFrame* m_pageFrame = nullptr;
    QPushButton* m_initialize = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_uncheckAll = nullptr;
    QWidget* m_mainPanel = nullptr;
    ConnectMessageBox m_messageBox = DefaultConnectMessageBox();
};
