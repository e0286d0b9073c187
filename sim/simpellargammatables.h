#pragma once
// A second-generation simulated display keeps the gamma tables it is sent: "VWB:GMS1" opens a
// load for the gamma selected at the time ("QWB:GMM"), "VWB:GMD" frames bring entries (count,
// start, channel, the entries and a checksum, all decimal), "VWB:GMS0" keeps the table.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/simdisplay.h"

// Wraps the table's "VWB" handler: what it accepts is also kept as a table.
void AddSimGammaTableStore(std::map<std::string, SimTextHandler>& table);

// The entries kept for a gamma word ("20", "22", "24", "26", "NT", "DC") and channel 0-2; empty
// when none are.
std::vector<uint16_t> SimGammaTableEntries(const SimDisplayState& state, const std::string& gammaWord, int channel);
