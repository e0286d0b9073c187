#pragma once
// The main window's client: the main control panel on the left (256 pixels) and the
// sub-control panel on the right (from x 257 to the right edge), both chosen once by the model
// type. The one-pixel column between them shows the view's background.

#include "view/common/panelbase.h"

class CMainControlPanel;
class CSubControlPanelBase;
class IDisplayCommands;

class CChildView : public CPanelBase {
    Q_OBJECT

public:
    static constexpr int kSubPanelLeft = 257;

    explicit CChildView(IDisplayCommands& commands, QWidget* parent = nullptr);
    ~CChildView() override;

    CMainControlPanel* MainControlPanel() const { return m_mainPanel; }
    CSubControlPanelBase* SubControlPanel() const { return m_subPanel; }

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CMainControlPanel* m_mainPanel;
    CSubControlPanelBase* m_subPanel;
};
