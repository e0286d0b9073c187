#pragma once
// The main window until the real one exists: a titled window with the About command. Closing it
// ends the program.

#include <QMainWindow>

class CMainFrameStandIn : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrameStandIn(QWidget* parent = nullptr);

    // The About command.
    void OnAppAbout();
};
