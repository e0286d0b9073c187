#pragma once
// The export of the backlight-correction library: one pass of the camera-based backlight
// balancing of a wall. Returns 0 converged, 4006 retry, 4007 above an upper limit with a
// user-chosen reference, 4008 below a lower limit, 22 a malformed file, 4005 an unreadable
// image, 12 no memory, else the system error number of a file.

extern "C" __attribute__((visibility("default"))) int FB_PV(const char* pass, const char* initFile,
                                                            const char* workFolder);
