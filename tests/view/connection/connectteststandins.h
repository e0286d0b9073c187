/*
 * Lets a test run the real connection dialog without a network or a serial line.
 * ConnectDialogUnderTest gives the dialog a factory that builds the scripted panels and keeps
 * pointers to them; a test sets their scripts and texts, works the dialog and reads the recorded
 * boxes. ConnectDialogTest resets the settings and empties the device manager before a test and
 * cleans up after it, because both are shared by the whole program.
 */
#pragma once
// Stand-ins for the connection dialog's tests: LAN and RS-232C panels whose connect runs a
// script, scripted message boxes, and the program-wide values and settings restored after each
// test.

#include "app/appglobals.h"
#include "app/usersettings.h"
#include "model/displaydevicemanager.h"
#include "view/connection/connectsettingdialog.h"
#include "view/connection/connecttablanpanel.h"
#include "view/connection/connecttabrs232cpanel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedLanPanel : public CConnectTabLanPanel {
public:
    using CConnectTabLanPanel::CConnectTabLanPanel;
    std::function<int(ScriptedLanPanel& panel, int modelType, QWidget* owner)> script;
    QString startIp;
    QString port;
    QString userName;
    QString password;
    int connects = 0;

    // Clears the message of an earlier connect first, so that any text found afterwards comes from
    // this script. Without a script the result is 0, but the call is still counted.
    int ConnectDisplays(int modelType, QWidget* owner) override
    {
        ++connects;
        SetMessageText(std::string());
        return script ? script(*this, modelType, owner) : 0;
    }
    // The four texts come from the members above instead of the edit fields and are empty until a
    // test sets them.
    QString GetStartIpText() const override { return startIp; }
    QString GetPortText() const override { return port; }
    QString GetUserNameText() const override { return userName; }
    QString GetPasswordText() const override { return password; }
};

class ScriptedRs232cPanel : public CConnectTabRs232cPanel {
public:
    using CConnectTabRs232cPanel::CConnectTabRs232cPanel;
    std::function<int(ScriptedRs232cPanel& panel, int modelType)> script;
    int comPort = 7;

    int ConnectDisplays(int modelType) override
    {
        SetMessageText(std::string());
        return script ? script(*this, modelType) : 0;
    }
    int GetComPortNumber() const override { return comPort; }
};

// Answers message boxes from a queue (IDOK when empty) and records each one.
struct ScriptedMessageBoxes {
    struct Shown {
        std::string caption;
        std::string text;
        unsigned style;
    };
    std::deque<int> answers;
    std::vector<Shown> shown;

    // The callback holds a pointer to this object, which must therefore stay in place and outlive
    // the dialog using it. With answers {IDCANCEL}, the first box is cancelled and the second gets
    // IDOK.
    ConnectMessageBox Box()
    {
        return [this](QWidget*, std::string_view caption, std::string_view text, unsigned style) {
            // The views are copied into strings, since the caller's text may be gone when the test
            // reads the record.
            shown.push_back({std::string(caption), std::string(text), style});
            if (answers.empty()) {
                return 1;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

// The dialog with scripted panels and message boxes.
struct ConnectDialogUnderTest {
    explicit ConnectDialogUnderTest(int adding = 0)
        : dialog(nullptr, adding,
                 ConnectPanelFactory{
                     [this](CDialogBase* owner, int add) { return lan = new ScriptedLanPanel(owner, add); },
                     [this](CDialogBase* owner, int add) { return rs232c = new ScriptedRs232cPanel(owner, add); },
                 })
    {
        dialog.messageBox = boxes.Box();
    }
    // These members stand before dialog because its constructor receives the factory that fills
    // them. Declared after it, their nullptr initializers would run later and wipe pointers set
    // during construction.
    ScriptedLanPanel* lan = nullptr;
    ScriptedRs232cPanel* rs232c = nullptr;
    ScriptedMessageBoxes boxes;
    CConnectSettingDialog dialog;
};

// Keeps the program-wide values, settings and devices of one test to itself.
class ConnectDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings = GetUserSettings();
        GetUserSettings() = UserSettings{};
        // Differs from the 3 that ModelType starts with, so a dialog taking over the saved type is
        // visible as a change to 4.
        GetUserSettings().tarselModelType = 4;
        GetDisplayDeviceManager().DeleteAllDevices();
    }
    void TearDown() override
    {
        GetDisplayDeviceManager().DeleteAllDevices();
        GetUserSettings() = m_settings;
    }

    // These values are restored when the fixture is destroyed, which is after TearDown has deleted
    // the devices.
    ScopedAppValue m_modelType{ModelType, 3};
    ScopedAppValue m_connectionMode{ConnectionMode, kConnectionModeNone};
    ScopedAppValue m_serviceMode{ServiceMode, 0};
    UserSettings m_settings;
};
