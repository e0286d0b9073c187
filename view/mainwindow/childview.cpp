/*
 * Builds the main window's client from two panels and keeps them side by side. The model type read
 * at construction picks the class of the sub-control panel, and the main panel is given its
 * pointer before either is initialised. Later size changes only stretch the height of both and the
 * width of the right one.
 */
#include "view/mainwindow/childview.h"

#include "app/appglobals.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/subcontrolpanel.h"
#include "view/settings/subcontrolpaneldravin.h"

#include <QPainter>
#include <QPalette>

namespace {

CSubControlPanelBase* CreateSubControlPanel(IDisplayCommands& commands, CDialogBase* owner)
{
    const int model = ModelType.load();
    if (model == 33 || model == 34) {
        return new CSubControlPanelDravin(commands, owner);
    }
    return new CSubControlPanel(commands, owner);
}

}  // namespace

CChildView::CChildView(IDisplayCommands& commands, QWidget* parent)
    : CPanelBase(0, nullptr), m_mainPanel(new CMainControlPanel(commands, this)),
      m_subPanel(CreateSubControlPanel(commands, this))
{
    setParent(parent);
    setWindowFlags(Qt::Widget);
    m_mainPanel->SetSubControlPanel(m_subPanel);
}

CChildView::~CChildView()
{
    // The sub-control panel goes first, then the main control panel.
    delete m_subPanel;
    delete m_mainPanel;
}

bool CChildView::OnInitDialog()
{
    CPanelBase::OnInitDialog();
    // The sub-control panel is initialised first because the main panel's initialisation already
    // calls into it: setting up the transfer check box there runs UpdatePage on this page set.
    m_subPanel->setGeometry(kSubPanelLeft, 0, 762, 693);
    m_subPanel->InitDialog();
    m_subPanel->show();
    m_mainPanel->setGeometry(0, 0, CMainControlPanel::kPanelWidth, 693);
    m_mainPanel->InitDialog();
    m_mainPanel->show();
    m_subPanel->SetMainControlPanel(m_mainPanel);
    m_subPanel->UpdatePage();
    // Replaces the fixed design sizes with the view's real ones; the handler never looks at its
    // event, so null will do.
    resizeEvent(nullptr);
    return true;
}

void CChildView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}

void CChildView::resizeEvent(QResizeEvent*)
{
    m_mainPanel->setGeometry(0, 0, CMainControlPanel::kPanelWidth, height());
    m_subPanel->setGeometry(kSubPanelLeft, 0, std::max(0, width() - kSubPanelLeft), height());
}
