/*
 * Reads and writes the text file that carries a white-balance pass's header and its monitors'
 * placement, gains, scales and flags. Both directions use the same order of values, so a change to
 * one needs the same change in the other.
 */
#include "Tintrel/colorparams.h"

#include <cstdio>

#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/textscanner.h"

int ReadColorParams(const std::string& path, ColorParams& params)
{
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    // The header is checked before its count is used, as the count bounds the loop over the fixed
    // arrays.
    bool ok = ReadPassHeader(in, params) && IsValidPassHeader(params);
    // The read comes before "&& ok" so that it happens even after a failure, while ok can never
    // turn true again.
    auto readInt = [&](int& value) { ok = in.ReadInt(value) && ok; };
    auto readDouble = [&](double& value) { ok = in.ReadDouble(value) && ok; };
    for (int i = 0; i < params.count && ok; ++i) {
        MonitorRect& rect = params.rects[i];
        MonitorColor& color = params.colors[i];
        ok = ReadMonitorPlacement(in, rect) && ok;
        for (int& gain : color.gain) {
            readInt(gain);
        }
        for (double& scale : color.scale) {
            readDouble(scale);
        }
        readInt(rect.flags);
        ok = ok && IsUsableRect(rect);
        for (int ch = 0; ch < 3; ++ch) {
            // The marks describe the gain as read, before any correction: 2048 sets atUpper, 0
            // sets atLower and 1000 sets neither.
            color.atUpper[ch] = color.gain[ch] == 2048 ? 1 : 0;
            color.atLower[ch] = !color.atUpper[ch] && color.gain[ch] == 0 ? 1 : 0;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "*E* [%s] File Format Error\n", path.c_str());
        return 22;
    }
    return 0;
}

// The reference is passed separately because the one in params may have been changed since the
// file was read; the header gets the caller's value.
int WriteColorParams(const std::string& path, const ColorParams& params, int reference)
{
    CTextFileWriter file;
    if (const int error = file.Open(path)) {
        PrintOpenError(path, error);
        return error;
    }
    WritePassHeader(file, params, reference);
    for (int i = 0; i < params.count; ++i) {
        const MonitorRect& rect = params.rects[i];
        const MonitorColor& color = params.colors[i];
        WriteMonitorPlacement(file, rect);
        file.Print("%d\n%d\n%d\n", color.gain[0], color.gain[1], color.gain[2]);
        file.Print("%lf\n%lf\n%lf\n%d\n", color.scale[0], color.scale[1], color.scale[2], rect.flags);
    }
    const int error = file.Commit();
    if (error) {
        PrintOpenError(path, error);
    }
    return error;
}
