#pragma once
// The export of the white-balance correction library: one pass over the wall image of the pass
// folder. pass is the pass number in digits, initFile the path of Initialize.dat, workFolder the
// analysis folder ending in '/'. Returns 0 when every display is within 1.5 % of the target's
// colour in every channel, 3006 when not yet, 3007 when a display needs a gain past 2048, 3008
// when the target is too dark to measure; 22 for a malformed argument or file, 3005 for an
// unreadable image, 12 for no memory, else the system error number of a file.

extern "C" __attribute__((visibility("default"))) int FB_TN(const char* pass, const char* initFile,
                                                            const char* workFolder);
