#pragma once
// The widget tests' QApplication (offscreen unless a platform is named) and the program's string
// table, set up once per test binary. A binary includes this header in one source file and
// writes QUILVANE_QT_TEST_ENVIRONMENT() there. The offscreen screen is a laptop's, 1366 x 768,
// so that a window larger than a real screen fails the user's hands (tests/view/common/userinput.h).

#include "app/stringtable.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

class QtTestEnvironment : public testing::Environment {
public:
    static constexpr int kScreenWidth = 1366;
    static constexpr int kScreenHeight = 768;

    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        std::filesystem::path screens;
        if (platform == nullptr || std::strcmp(platform, "offscreen") == 0) {
            // The offscreen platform's own screen is 800 x 800; its configuration file sets another.
            screens = std::filesystem::temp_directory_path() /
                      ("quilvane-test-screen-" + std::to_string(getpid()) + ".json");
            std::ofstream(screens) << R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": )" << kScreenWidth
                                   << R"(, "height": )" << kScreenHeight << R"(, "logicalDpi": 96}]})";
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "quilvane-test";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        if (!screens.empty()) {
            // Programs a test starts get the plain platform, not a file that is gone.
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            std::filesystem::remove(screens);
        }
        ASSERT_EQ(LoadStringTable(GetStringTableFolder()), S_OK);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

#define QUILVANE_QT_TEST_ENVIRONMENT() \
    [[maybe_unused]] static testing::Environment* const quilvaneQtEnvironment = \
        testing::AddGlobalTestEnvironment(new QtTestEnvironment)
