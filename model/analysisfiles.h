#pragma once
// The exchange files between the adjustment run and the correction libraries in the analysis
// folder: the initialisation and before files written for a pass, the result files read back
// and the run's own AutoAdjustmentLog.csv. Files are 8-bit text with CR LF line ends. Folders end
// in '/'.

#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/displayareafigure.h"

class CDisplayDevice;

// Index order of the run (0, 1, 2 ... by ascending tiling position) -> display.
using DisplayIndexMap = std::map<int, CDisplayDevice*>;
// One figure per display in index order; null where no area was found.
using DisplayAreaFigureList = std::vector<std::unique_ptr<DisplayAreaFigure>>;
// {lead, R, G, B} of one display.
using GainItem = std::array<int, 4>;

// InitializeBR.dat. False when the file cannot be written, or when a display has no area, no
// tiling position or no backlight in the list: a block missing would make the count lie.
bool WriteBacklightInitFile(const std::string& folder, const DisplayIndexMap& indexMap, int columns, int rows,
                            int targetIndex, const std::vector<int>& backlights, const DisplayAreaFigureList& figures,
                            int unused1, int unused2);
// Initialize.dat, the same rules, with the scaled gains.
bool WriteWhiteBalanceInitFile(const std::string& folder, const DisplayIndexMap& indexMap, int columns, int rows,
                               int targetIndex, const std::vector<GainItem>& gains,
                               const DisplayAreaFigureList& figures, int unused1, int unused2);
// Before_<kind>.dat: the count, then backlight and R, G, B gain per display. 1 written, 0 not.
int WriteBeforeFile(const std::string& folder, const std::string& kind, int count, const std::vector<int>& backlights,
                    const std::vector<GainItem>& gains);

// bright.flp. A file that cannot be opened leaves the outputs as they were and answers 1; a value
// that is not 0..100 in digits answers 0. recommended (may be null) becomes -1 without a target
// line.
int ReadBacklightResult(const std::string& folder, std::vector<int>& backlights, int* recommended);
// color.flp. 0 when the "TID_" line or an "OverLimit_" line is missing, or a value is not digits,
// a gain falls outside the device range or the target index outside 1..count.
int ReadWhiteBalanceResult(const std::string& folder, std::vector<GainItem>& gains, int& targetIndex,
                           const DisplayIndexMap& indexMap, std::vector<int>& overLimits);

// The luminance ratios to the target (1 on target) of one backlight pass, one per display in index
// order, from the pass's b_GeoProWnn.csv in passFolder; false when the file does not hold count.
bool ReadBacklightRatios(const std::string& passFolder, int passNumber, size_t count, std::vector<double>& ratios);

// Appends one backlight pass to AutoAdjustmentLog.csv. The arrays hold one value per display in
// index order.
bool AppendBacklightLog(const std::string& folder, int passesDone, const DisplayIndexMap& indexMap,
                        std::span<const int> red, std::span<const int> green, std::span<const int> blue,
                        std::span<const int> backlights, int round, bool retry, int passNumber);
bool AppendWhiteBalanceLog(const std::string& folder, int passesDone, const DisplayIndexMap& indexMap,
                           std::span<const int> red, std::span<const int> green, std::span<const int> blue,
                           std::span<const int> backlights);
