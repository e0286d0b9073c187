#pragma once
// Formatted text of the work files must not follow the host's locale (a German desktop would
// write "0,350000"). Switches the calling thread to the "C" locale while it lives.

#include <clocale>
#include <locale.h>

class CLocaleGuard {
public:
    CLocaleGuard()
        : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))), m_previous(m_c ? uselocale(m_c) : locale_t(nullptr))
    {
    }
    ~CLocaleGuard()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;

private:
    locale_t m_c;
    locale_t m_previous;
};
