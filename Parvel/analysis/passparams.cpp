/*
 * Reads, checks and writes the head and placement lines; readers and writers share one field
 * order, so a field added to one needs the same place in the other. Reading checks no ranges, so
 * IsValidPassHeader has to run before the grid values are relied on.
 */
#include "Parvel/analysis/passparams.h"

bool ReadPassHeader(CTextScanner& in, PassParams& params)
{
    bool ok = in.ReadLine(params.imagePath, 4095);
    // The read stands left of the && so that it is attempted even after an earlier failure; one
    // failure still makes the result false.
    ok = in.ReadInt(params.count) && ok;
    ok = in.ReadInt(params.columns) && ok;
    ok = in.ReadInt(params.rows) && ok;
    ok = in.ReadDouble(params.firstFactor) && ok;
    ok = in.ReadDouble(params.secondFactor) && ok;
    ok = in.ReadDouble(params.stripFraction) && ok;
    ok = in.ReadInt(params.gridShape) && ok;
    ok = in.ReadInt(params.reference) && ok;
    return ok;
}

bool IsValidPassHeader(const PassParams& params)
{
    // A grid of 3 by 2 needs count 6; count 5 passes only with gridShape 1.
    return params.count >= 2 && params.count <= kMaxMonitors && params.firstFactor > 0.0 &&
           params.secondFactor > 0.0 && params.columns >= 1 && params.columns <= 10 && params.rows >= 1 &&
           params.rows <= 10 && params.reference >= 0 && params.reference <= params.count &&
           (params.gridShape == 1 || params.columns * params.rows == params.count);
}

void WritePassHeader(CTextFileWriter& out, const PassParams& params, int reference)
{
    out.Print("%s\n", params.imagePath.c_str());
    out.Print("%d\n%d\n%d\n", params.count, params.columns, params.rows);
    out.Print("%lf\n%lf\n%lf\n", params.firstFactor, params.secondFactor, params.stripFraction);
    out.Print("%d\n%d\n", params.gridShape, reference);
}

bool ReadMonitorPlacement(CTextScanner& in, MonitorRect& rect)
{
    bool ok = in.ReadInt(rect.column);
    ok = in.ReadInt(rect.row) && ok;
    ok = in.ReadInt(rect.left) && ok;
    ok = in.ReadInt(rect.top) && ok;
    ok = in.ReadInt(rect.width) && ok;
    ok = in.ReadInt(rect.height) && ok;
    return ok;
}

void WriteMonitorPlacement(CTextFileWriter& out, const MonitorRect& rect)
{
    out.Print("%d\n%d\n%d\n%d\n%d\n%d\n", rect.column, rect.row, rect.left, rect.top, rect.width, rect.height);
}
