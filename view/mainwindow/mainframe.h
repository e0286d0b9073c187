#pragma once
// The main window: a localised menu bar (File, Edit, Version), one toolbar with the File and Edit
// buttons and the Auto Adjust button, and the child view with the two panels. It opens 1024 by
// 768, at the saved top-left corner or centred on the primary monitor (smaller, and moved onto
// the screen, where the screen's free area is smaller), and stores its rectangle in
// MainWindowBounds when it closes. The panels keep the size they have in a 1024 x 768 window; a
// shorter window (a laptop screen less its desktop panel) scrolls them instead of cutting them. Commands keep their numeric ids (action objectName
// "ctl<id>").

#include <QMainWindow>
#include <QMargins>

#include <functional>
#include <map>
#include <memory>

class CAutoAdjustment;
class CChildView;
class CMainFrameWallCommands;
class CWizardDialog;
class IDisplayCommands;
class QAction;
class QToolBar;
class QToolButton;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    // The window's least height: small enough for any laptop screen; the view scrolls inside it.
    static constexpr int kLeastHeight = 480;
    static constexpr int kAllNewId = 32783;
    static constexpr int kLoadAllId = 32777;
    static constexpr int kSaveAllId = 32778;
    static constexpr int kReloadId = 32781;
    static constexpr int kExitId = 32784;
    static constexpr int kUndoId = 57643;
    static constexpr int kRedoId = 57644;
    static constexpr int kVersionId = 32789;
    static constexpr int kAutoAdjustId = 32794;

    explicit CMainFrame(IDisplayCommands& commands, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CChildView* View() const { return m_view; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolButton* AutoAdjustButton() const { return m_autoAdjust; }
    // The menu item of a command id; null when the menu has none.
    QAction* MenuAction(int commandId) const;
    // The toolbar button of a command id; null when the toolbar has none.
    QWidget* ToolBarButton(int commandId) const;

    // A File item's two states: greyed and disabled; it (and its button) is enabled only while
    // neither is set.
    void SetFileItemGreyed(int commandId, bool greyed);
    void SetFileItemDisabled(int commandId, bool disabled);

    // Asked before the window closes; false keeps it open. Unset (tests), the window closes
    // without asking; the program sets it with EnableExitConfirmation.
    std::function<bool()> confirmExit;
    void EnableExitConfirmation();
    CMainFrameWallCommands* WallCommands() const { return m_wallCommands.get(); }

    // The Auto Adjust command (button 32794): the adjustment wizard.
    void OnAutoAdjust();
    // The wizard's modal run (tests drive the wizard in its place); unset, it runs modally.
    std::function<void(CWizardDialog& wizard, CAutoAdjustment& adjustment)> runAutoAdjustWizard;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // The margins of the window's frame (title bar and borders) as the window system reports
    // them. A window manager knows them only once it has framed the shown window; until then
    // they read zero.
    virtual QMargins FrameMargins() const;

private:
    QAction* AddCommand(QMenu* menu, int id, const char* key);
    void ApplyFileItemState(int commandId);
    void PlaceWindow();
    // Shrinks and moves the (normal) window so that its frame lies inside its screen's free area.
    void FitOnScreen();
    // Fits the window again once the frame it was fitted with has changed: a window manager
    // frames a window after it was shown, so the first fit may have counted no frame at all.
    void RefitWhenFrameChanged();
    QRect FreeScreenArea() const;
    void PlaceAutoAdjustButton();
    void OnVersion();

    CChildView* m_view;
    QToolBar* m_toolBar;
    QToolButton* m_autoAdjust;
    std::map<int, QAction*> m_actions;
    std::map<int, bool> m_greyed;
    std::map<int, bool> m_disabled;
    std::unique_ptr<CMainFrameWallCommands> m_wallCommands;
    bool m_fittedOnScreen = false;
    QMargins m_fittedMargins;
};
