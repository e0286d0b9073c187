#pragma once
// What the tests of the adjustment wizard's pages share: a message box that records the keys it
// was asked and answers from a script, a wait job run on the caller's thread, one PC monitor,
// event pumping and screenshots.

#include "app/monitortable.h"
#include "tests/view/onemonitor.h"
#include "view/common/dialogids.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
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
