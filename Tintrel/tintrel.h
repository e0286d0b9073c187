#pragma once
// The export of the white-balance correction library: one pass that measures every monitor's
// colour in the wall image and computes new red, green and blue gains (mode 1), or only fills
// the record's averages (mode 0). Returns 0, 22 for a refused parameter file, 3005 for an
// unreadable image, 12 for no memory, else the system error number of a file.

#include "Parvel/analysis/colorrunparams.h"

extern "C" __attribute__((visibility("default"))) int Tintrel(ColorRunParams* record);
