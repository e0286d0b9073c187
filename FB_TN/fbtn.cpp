/*
 * Guards the C boundary of one pass: null arguments are refused first, the locale guard and debug
 * scope span the whole run, and lack of memory becomes a return code.
 */
#include "FB_TN/fbtn.h"

#include "Parvel/analysis/debugtext.h"
#include "Parvel/analysis/localeguard.h"
#include "FB_TN/whitebalancepass.h"

extern "C" int FB_TN(const char* pass, const char* initFile, const char* workFolder)
{
    if (pass == nullptr || initFile == nullptr || workFolder == nullptr)
        return kWhiteBalanceFormatError;
    CLocaleGuard locale;
    const CAnalysisDebugScope trace(workFolder);
    try {
        return RunWhiteBalancePassFiles(pass, initFile, workFolder);
    } catch (const std::bad_alloc&) {
        return kWhiteBalanceNoMemory;
    }
}
