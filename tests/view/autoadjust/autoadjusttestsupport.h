#pragma once
// What the tests of the adjustment wizard's pages share: a message box that records the keys it
// was asked and answers from a script, a wait job run on the caller's thread, one PC monitor,
// a wizard dressed as the program dresses it, a page that only lets the user move on, event
// pumping and screenshots.

#include "app/monitortable.h"
#include "tests/view/onemonitor.h"
#include "view/autoadjust/wizarddialog.h"
#include "view/autoadjust/wizardpanel.h"
#include "view/common/dialogids.h"
#include "view/common/uitext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ScriptedBox {
    std::vector<std::string> asked;
    std::deque<int> answers;
    int fallback = IDOK;
    int operator()(QWidget*, std::string_view, std::string_view text, unsigned)
    {
        asked.emplace_back(text);
        if (answers.empty()) {
            return fallback;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // A callable that records into this box (the box outlives the page).
    auto Seam()
    {
        return [this](QWidget* owner, std::string_view caption, std::string_view text, unsigned style) {
            return (*this)(owner, caption, text, style);
        };
    }
};

inline int RunJobDirectly(QWidget*, std::function<int()> job)
{
    return job();
}

inline void PumpEvents(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Serves events until the condition holds or a real-time limit passes.
inline bool PumpUntil(const std::function<bool()>& condition, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Saves a picture of the window beside the test program's folder.
inline bool SaveScreenshot(QWidget& window, const char* name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(QString::fromUtf8(name));
    return window.grab().save(path);
}

// The caption, button texts and step labels the program's adjustment command gives its wizard
// (from the program's string table), so that a test's wizard looks and reads as the user's does.
inline void DressAsTheProgram(CWizardDialog& wizard)
{
    wizard.caption = UiTextByKey("AutoAdjust.Title");
    wizard.SetNextText(UiTextByKey("AutoAdjust.Next"));
    wizard.SetBackText(UiTextByKey("AutoAdjust.Back"));
    wizard.SetCancelText(UiTextByKey("AutoAdjust.Cancel"));
    for (const char* key : {"AutoAdjust.TargetSetting", "AutoAdjust.CameraSetting", "AutoAdjust.DisplaySetting"}) {
        wizard.AddStepLabel(UiTextByKey(key));
    }
}

// A page with nothing on it: placed before or after the page under test so that the user's
// Next and Back lead to that page and away from it as in the program's wizard.
class StandInPage : public CWizardPanel {
public:
    explicit StandInPage(CDialogBase* parent, int step = 0) : CWizardPanel(step, 900, parent) {}
    int GetDialogId() const override { return 900; }
};

// While it lives: once the modal dialog `find` returns is on top (looked for while the dialog's
// own loop runs), hands it to `act`, which answers it as a user would. Waits for the dialog, not
// for a time; gone with the scope, it looks no more (a test that failed leaves nothing behind).
class WhenModalShown {
public:
    WhenModalShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this, find = std::move(find), act = std::move(act)] {
            QWidget* dialog = find();
            if (dialog == nullptr || !dialog->isVisible() || QApplication::activeModalWidget() != dialog) {
                return;
            }
            m_poll.stop();
            act(dialog);
        });
        m_poll.start();
    }
    WhenModalShown(const WhenModalShown&) = delete;
    WhenModalShown& operator=(const WhenModalShown&) = delete;

private:
    QTimer m_poll;
};
