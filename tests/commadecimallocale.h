#pragma once
// Switches the C library's number format to German (a comma as decimal point) for one scope, as
// QApplication does on a German desktop, and restores it afterwards. Tests that need it skip with
// a clear message when the locale is not installed (scripts/deps.sh generates it).

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

class CommaDecimalLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    CommaDecimalLocale() : m_saved(std::setlocale(LC_NUMERIC, nullptr))
    {
        m_active = std::setlocale(LC_NUMERIC, kName) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool Active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};

#define QUILVANE_SKIP_WITHOUT_COMMA_LOCALE(locale)                                                                  \
    if (!(locale).Active())                                                                                         \
    GTEST_SKIP() << CommaDecimalLocale::kName << " is not installed; run scripts/deps.sh to generate it"
