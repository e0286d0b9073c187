#pragma once
// The widget tests' QApplication (offscreen unless a platform is named) and the program's string
// table, set up once per test binary. A binary includes this header in one source file and
// writes QUILVANE_QT_TEST_ENVIRONMENT() there.

#include "app/stringtable.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

class QtTestEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "quilvane-test";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        ASSERT_EQ(LoadStringTable(GetStringTableFolder()), S_OK);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

#define QUILVANE_QT_TEST_ENVIRONMENT() \
    [[maybe_unused]] static testing::Environment* const quilvaneQtEnvironment = \
        testing::AddGlobalTestEnvironment(new QtTestEnvironment)
