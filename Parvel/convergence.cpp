/*
 * Judges one backlight pass: it reads the measured result, updates the brightness files, writes
 * FINISH or RETRY for each monitor, prepares the next parameters and turns the outcome into a
 * return code. Data passes through the setup, the verdict and files in the work folder, so the
 * order of the steps matters.
 */
#include <cstdio>

#include "Parvel/analysis/debugtext.h"
#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/wallmeasurement.h"
#include "Parvel/backlightanalysis.h"

int JudgeConvergence(BacklightSetup& setup, BacklightVerdict& verdict, const std::string& workFolder)
{
    if (const int error = ReadGeoPro(setup, verdict, workFolder)) {
        return error;
    }
    const std::string bright = WorkPath(workFolder, "bright.flp");
    const std::string brightLast = WorkPath(workFolder, "bright_last.flp");
    const std::string brightBest = WorkPath(workFolder, "bright_best.flp");
    if (setup.pass == 1) {
        if (const int error = WriteBestFromBefore(setup, verdict, workFolder)) {
            return error;
        }
    } else {
        // Must run before WriteBrightFile, so that bright_last.flp keeps bright.flp as it stood
        // when the pass began.
        CopyTextFile(bright, brightLast);
    }
    if (const int error = WriteBrightFile(setup, verdict, workFolder)) {
        return error;
    }
    // What made this pass the best is the setting it started with, hence the copy from
    // bright_last.flp.
    if (setup.pass > 1 && BestPass() == setup.pass) {
        CopyTextFile(brightLast, brightBest);
    }

    char name[64];
    std::snprintf(name, sizeof name, "b_test/b_conv_result%02d.csv", setup.pass);
    const std::string convPath = WorkPath(workFolder, name);
    CTextFileWriter conv;
    if (const int error = conv.Open(convPath)) {
        std::fprintf(stderr, "file open error");
        return error;
    }
    bool retry = false;
    bool bestRestored = false;
    for (int i = 0; i < setup.count; ++i) {
        const double ratio = verdict.ratio[i];
        // A ratio of 1.01 finishes in any pass, 1.08 only in the last one; 1.2 is retried even
        // there.
        const bool finished = (ratio >= 0.985 && ratio <= 1.015) ||
                              (setup.pass == setup.lastPass && ratio >= 0.9 && ratio <= 1.1);
        if (finished) {
            conv.Print("Monitor%d FINISH!\n", i);
            continue;
        }
        conv.Print("Monitor%d RETRY!\n", i);
        retry = true;
        // The last pass will start from the best setting seen so far.
        if ((long long)setup.pass == (long long)setup.lastPass - 1 && !bestRestored) {
            CopyTextFile(brightBest, bright);
            bestRestored = true;
        }
    }
    if (const int error = conv.Commit()) {
        std::fprintf(stderr, "file open error");
        return error;
    }
    if (const int error = WriteNextParam(setup, verdict, workFolder)) {
        return error;
    }
    // Once all monitors have finished the pass returns 0, whatever limitFlag holds.
    if (!retry) {
        AnalysisDebugText("FINISH!");
        return 0;
    }
    if (verdict.limitFlag == 1) {
        AnalysisDebugText("UPPER LIMIT OVER!");
        AnalysisDebugText("Recommended setting is %d", verdict.referenceBacklight);
        return kPassUpperLimit;
    }
    if (verdict.limitFlag == 2) {
        AnalysisDebugText("LOWER LIMIT OVER!");
        return kPassLowerLimit;
    }
    AnalysisDebugText("RETRY!");
    return kPassRetry;
}
