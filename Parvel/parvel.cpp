/*
 * Runs one complete backlight pass behind a C interface: it fills a measurement record, prepares
 * the setup, runs the analysis and judges the result. The three stages must run in this order, and
 * the first error is returned unchanged. Setup and verdict link the first stage to the last; the
 * analysis receives only the record.
 */
#include "Parvel/parvel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Parvel/analysis/colorrunparams.h"
#include "Parvel/analysis/debugtext.h"
#include "Parvel/analysis/localeguard.h"
#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/backlightanalysis.h"

extern "C" int FB_PV(const char* pass, const char* initFile, const char* workFolder)
{
    CLocaleGuard locale;
    // The best pass is state kept outside this call, so it is cleared before each run.
    ResetBestPass();
    const std::string passText = pass ? pass : "01";
    const std::string work = workFolder ? workFolder : "";
    const CAnalysisDebugScope trace(work);
    // Without an explicit file the pass's own folder holds it, not whatever folder the caller is in.
    const std::string init = initFile ? initFile : work + "InitializeBR.dat";

    auto record = std::make_unique<ColorRunParams>();
    std::memset(record.get(), 0, sizeof(ColorRunParams));
    // Equality is refused too, since the terminating zero needs a byte of its own.
    if (work.size() >= sizeof record->workFolder) {
        PrintOpenError(work, ENAMETOOLONG);
        return ENAMETOOLONG;
    }
    record->mode = 1;
    // Pass text "02" gives "W02"; longer text is cut so that the terminating zero still fits.
    const std::string runId = ("W" + passText).substr(0, sizeof record->runId - 1);
    std::memcpy(record->runId, runId.c_str(), runId.size() + 1);
    std::memcpy(record->workFolder, work.c_str(), work.size() + 1);
    // Sets the diagonal of the zeroed matrix to 1, which makes it the identity.
    for (int i = 0; i < 3; ++i) {
        record->matrix[i][i] = 1.0;
    }
    record->gamma = 0.35;

    auto setup = std::make_unique<BacklightSetup>();
    auto verdict = std::make_unique<BacklightVerdict>();
    if (const int error = InitializePass(*setup, *verdict, passText, init, work)) {
        return error;
    }
    if (const int error = RunBacklightAnalysis(*record)) {
        return error;
    }
    return JudgeConvergence(*setup, *verdict, work);
}
