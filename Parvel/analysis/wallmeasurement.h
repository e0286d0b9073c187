#pragma once
// The measuring steps both correction passes share: the run id, the workers over the pass's
// images, the averages, the colour matrix and the lines of the result file.

#include <memory>
#include <string>
#include <vector>

#include "Parvel/analysis/colorrunparams.h"
#include "Parvel/analysis/passparams.h"
#include "Parvel/analysis/regionwork.h"
#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/wallgeometry.h"

struct WallMeasurement {
    std::vector<std::unique_ptr<RegionWork>> images;  // one per image, in order
    MonitorAverages averages[kMaxMonitors]{};          // over all images, no colour matrix
    int peakLevel = 0;
};

// A decimal number at the start of text (leading blanks and a sign allowed), 0 when there is none.
int ParseDecimal(const char* text);

// Splits "W01" into its letter and its pass number. runId is NUL-terminated.
void SplitRunId(const char* runId, char& letter, int& pass);

// The gamma the workers use: the run's when above 0.25, else 1.0.
double WorkerGamma(double runGamma);

// Runs one worker per image in batches of at most four and averages their results.
// 0, or the exit code of the first failed worker (after "Thread error (%d)").
int MeasureWall(const WallGeometry& geometry, double runGamma, int imageCount, int unreadableCode,
                WallMeasurement& measurement, const RawDecoderFactory& factory = CreateRawDecoder);

// Mode 0: the averages into the run record's five arrays.
void CopyAveragesToRecord(const WallMeasurement& measurement, int count, ColorRunParams& record);

// R' = R m00 + G m10 + B m20 and so on; negative results become 0.
Rgb ApplyColorMatrix(const double (&matrix)[3][3], const Rgb& value);
MonitorAverages ApplyColorMatrix(const double (&matrix)[3][3], const MonitorAverages& value);

// Per monitor the converted averages, then each image's own values and the region's extremes.
void WriteResultLines(CTextFileWriter& file, const WallMeasurement& measurement,
                      const MonitorAverages* converted, int count);

// Steps shared by both passes once their parameter file is read: measures the image (one image
// per pass) and, in mode 0, fills the record's arrays and sets measuredOnly; otherwise gives the
// colour-converted averages. 0 or the worker's exit code.
int MeasurePass(ColorRunParams& record, PassParams& params, int unreadableCode, WallMeasurement& measurement,
                MonitorAverages* converted, bool& measuredOnly);

// Chooses a reference when the parameters name none (true then) and gives every monitor's
// level over the reference: by the region averages when the grid shape is 1, else by the
// edge chain.
bool SettleReference(const MonitorAverages* converted, PassParams& params, Rgb* levels);

// The result file; with targetIndex >= 0 the target line of that monitor closes it.
int WriteResultFile(const std::string& path, const WallMeasurement& measurement, const MonitorAverages* converted,
                    int count, int targetIndex);

double Luminance(const Rgb& value);

// Truncates toward zero, saturating where an unbounded ratio would leave the int range.
int TruncateToInt(double value);

// numerator / denominator, or 0 where the denominator is 0 (no finite ratio).
double SafeRatio(double numerator, double denominator);

// Work file names: the folder names end in a separator, so names are joined by concatenation.
std::string WorkPath(const std::string& folder, const std::string& name);
