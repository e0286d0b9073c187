/*
 * Exchanges text files with the correction libraries and keeps the run's CSV log. The two init
 * writers first collect a block per display, then build the text in memory and hand it over in one
 * write, so a display without data stops the call before anything is written. The result readers
 * go by line prefix and fixed column, the log functions by label and line position. The model type
 * chooses the gain scale, which must be the same when a pass is written and read back. Displays
 * are matched by index order, so lists, figures and file lines must all follow it.
 */
#include "model/analysisfiles.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "app/appglobals.h"
#include "model/displaydevice.h"
#include "platform/atomicfilewriter.h"
#include "platform/textfile.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
// Result files are small; anything larger is not one of them.
constexpr size_t kMaxResultFileBytes = 16u * 1024 * 1024;

// Model types 1-3, 33 and 34 carry their gains in 0..255 and the libraries read them scaled by 12.
bool IsEarlyFamily()
{
    // One load, so that all the comparisons judge the same value.
    const int type = ModelType.load();
    return (type >= 1 && type <= 3) || type == 33 || type == 34;
}

// Highest gain accepted from a result file. It is also the top of the written scale: 255 becomes
// 3572, 511 becomes 2048.
int GainLimit()
{
    return IsEarlyFamily() ? 255 : 511;
}

// Six decimals with a point whatever the locale, so no decimal comma can split a CSV field. A
// value too long for the buffer comes out as zero.
std::string Fixed(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000000");
}

// Collects a whole file in memory, one value per line; Line returns the object so that calls can
// be chained in file order.
class TextOut {
public:
    TextOut& Line(const std::string& text)
    {
        m_text += text;
        m_text += kLineEnd;
        return *this;
    }
    TextOut& Line(int value) { return Line(std::to_string(value)); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Position, area and current values of every display in index order; false when one is missing.
struct DisplayBlock {
    int column = 0;
    int row = 0;
    ImageRect area;
};

// Figures are paired by counting along the map, not by its key. On false, blocks may already hold
// the displays before the missing one and must not be used.
bool CollectBlocks(const DisplayIndexMap& indexMap, int columns, const DisplayAreaFigureList& figures,
                   std::vector<DisplayBlock>& blocks)
{
    // Keeps the remainder and division below from dividing by zero.
    if (columns < 1)
        return false;
    size_t index = 0;
    for (const auto& [key, device] : indexMap) {
        if (device == nullptr || index >= figures.size() || figures[index] == nullptr ||
            figures[index]->area.IsEmpty())
            return false;
        const std::optional<tagTilingInfo> tiling = device->GetTilingInfo();
        if (!tiling || tiling->position < 1)
            return false;
        // Positions count from 1 along the rows, columns and rows from 0: position 5 with 3
        // columns gives column 1, row 1.
        blocks.push_back({(tiling->position - 1) % columns, (tiling->position - 1) / columns, figures[index]->area});
        ++index;
    }
    return true;
}

// The values carry no labels, so the order of these calls is the file format. The count must equal
// the number of blocks that follow.
void WriteInitHead(TextOut& out, size_t count, int columns, int rows, int targetIndex)
{
    out.Line(int(count)).Line(columns).Line(rows).Line("1.5").Line("1.0").Line("0.1").Line("250").Line("0");
    out.Line(targetIndex);
}

void WriteBlockHead(TextOut& out, const DisplayBlock& block)
{
    out.Line(block.column).Line(block.row).Line(block.area.left).Line(block.area.top).Line(block.area.Width());
    out.Line(block.area.Height());
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string content;
    if (!ReadWholeFile(path, content, kMaxResultFileBytes))
        return false;
    lines = SplitTextLines(content);
    return true;
}

// A line shorter than the prefix compares as different; it does not throw.
bool StartsWith(const std::string& line, std::string_view prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The digits of the text from offset, at most maxDigits of them and nothing else but white space.
std::optional<int> ReadDigits(const std::string& line, size_t offset, size_t maxDigits)
{
    // substr throws when the offset lies past the end. An offset equal to the length gives empty
    // text, which is refused below.
    if (offset > line.size())
        return std::nullopt;
    const std::string_view text = TrimWhiteSpace(std::string_view(line).substr(offset));
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Callers allow at most 9 digits, so the largest value, 999999999, still fits an int.
        value = value * 10 + (c - '0');
    }
    return value;
}

// The leading number of a field, as the result files of the libraries hold them.
std::optional<double> LeadingNumber(std::string_view text)
{
    text = TrimWhiteSpace(text);
    // from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    // Parsing stops at the first character that does not belong to the number, so "12.5 x" gives
    // 12.5.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr == text.data())
        return std::nullopt;
    return value;
}

// A format with one number may leave b out, because snprintf ignores surplus arguments. Text
// beyond 63 characters is cut.
std::string Label(const char* format, int a, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

struct Signals {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

// The "FPnn's WB average:" lines of a pass result, one per display in order.
bool ReadSignals(const std::string& path, size_t count, std::vector<Signals>& signals)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    for (const std::string& line : lines) {
        if (signals.size() >= count)
            break;
        const std::vector<std::string_view> fields = [&] {
            std::vector<std::string_view> parts;
            size_t start = 0;
            for (;;) {
                const size_t comma = line.find(',', start);
                // Without a further comma the length exceeds the rest, and substr stops at the
                // line's end. The views point into line, which outlives them.
                parts.push_back(std::string_view(line).substr(start, comma - start));
                if (comma == std::string::npos)
                    return parts;
                start = comma + 1;
            }
        }();
        // The number of signals found so far is also the display expected next, so the vector must
        // come in empty. After FP00 only FP01 matches; other lines are passed over.
        if (TrimWhiteSpace(fields[0]) != Label("FP%02d's WB average:", int(signals.size())))
            continue;
        if (fields.size() < 4)
            return false;
        const std::optional<double> red = LeadingNumber(fields[1]);
        const std::optional<double> green = LeadingNumber(fields[2]);
        const std::optional<double> blue = LeadingNumber(fields[3]);
        if (!red || !green || !blue)
            return false;
        signals.push_back({*red, *green, *blue});
    }
    return signals.size() == count;
}

// Pairs of numbers after a number of ignored lines: per display for the backlight convergence,
// once for the white-balance convergence.
bool ReadRatioBlocks(const std::string& path, size_t blocks, std::vector<std::pair<double, double>>& pairs)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    for (size_t block = 0; block < blocks; ++block) {
        const size_t first = block * 4 + 2;
        if (first + 1 >= lines.size())
            return false;
        const std::optional<double> high = LeadingNumber(lines[first]);
        const std::optional<double> low = LeadingNumber(lines[first + 1]);
        if (!high || !low)
            return false;
        pairs.emplace_back(*high, *low);
    }
    return true;
}

// Must hold before the rows are built, since indexing a span does no check of its own. Longer
// lists are accepted.
bool ValuesCover(size_t count, std::span<const int> red, std::span<const int> green, std::span<const int> blue,
                 std::span<const int> backlights)
{
    return red.size() >= count && green.size() >= count && blue.size() >= count && backlights.size() >= count;
}

// The field order must match the column titles that both append functions write.
std::string Row(int index, int pass, const Signals& signal, int red, int green, int blue, int backlight,
                const std::pair<double, double>& ratios)
{
    std::string row = Label("FP%02d_%02d,", index, pass);
    row += Fixed(signal.red) + "," + Fixed(signal.green) + "," + Fixed(signal.blue) + ",";
    row += std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + "," +
           std::to_string(backlight) + ",";
    row += Fixed(ratios.first) + "," + Fixed(ratios.second) + ",";
    // The libraries weigh blue with 0.11; the log keeps their figure.
    row += Fixed(0.299 * signal.red + 0.587 * signal.green + 0.11 * signal.blue);
    return row + kLineEnd;
}

// Owns the log's handle for one append call. Append mode creates a missing file, and binary mode
// keeps CR LF unchanged. A failed open does not throw; IsOpen and Write report it.
class LogFile {
public:
    explicit LogFile(const std::string& folder) : m_file(std::fopen((folder + "AutoAdjustmentLog.csv").c_str(), "ab"))
    {
    }
    ~LogFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // A copy would close the same handle twice.
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    bool Write(const std::string& text)
    {
        // Flushing brings out write errors here that buffering would hold back until the file is
        // closed.
        return m_file != nullptr && std::fwrite(text.data(), 1, text.size(), m_file) == text.size() &&
               std::fflush(m_file) == 0;
    }

private:
    std::FILE* m_file;
};

}  // namespace

bool WriteBacklightInitFile(const std::string& folder, const DisplayIndexMap& indexMap, int columns, int rows,
                            int targetIndex, const std::vector<int>& backlights, const DisplayAreaFigureList& figures,
                            int, int)
{
    std::vector<DisplayBlock> blocks;
    // After success there are as many blocks as map entries, so the count in the head is right and
    // the loop can index both lists.
    if (!CollectBlocks(indexMap, columns, figures, blocks) || backlights.size() < blocks.size())
        return false;
    TextOut out;
    WriteInitHead(out, indexMap.size(), columns, rows, targetIndex);
    const char* const lastLine = IsEarlyFamily() ? "0.3" : "0.1";
    for (size_t i = 0; i < blocks.size(); ++i) {
        WriteBlockHead(out, blocks[i]);
        out.Line(backlights[i]).Line("100").Line("0").Line(lastLine);
    }
    out.Line("10");
    return CAtomicFileWriter::WriteWholeFile(folder + "InitializeBR.dat", out.Text());
}

bool WriteWhiteBalanceInitFile(const std::string& folder, const DisplayIndexMap& indexMap, int columns, int rows,
                               int targetIndex, const std::vector<GainItem>& gains,
                               const DisplayAreaFigureList& figures, int, int)
{
    std::vector<DisplayBlock> blocks;
    if (!CollectBlocks(indexMap, columns, figures, blocks) || gains.size() < blocks.size())
        return false;
    TextOut out;
    WriteInitHead(out, indexMap.size(), columns, rows, targetIndex);
    // Asked once, so that all blocks of the file share one scale.
    const bool early = IsEarlyFamily();
    for (size_t i = 0; i < blocks.size(); ++i) {
        WriteBlockHead(out, blocks[i]);
        for (size_t channel = 1; channel <= 3; ++channel) {
            const long long gain = gains[i][channel];
            // Early types: 0 becomes 512 and 255 becomes 3572. Others: 511 becomes 2048. The
            // product is formed in long long so that it cannot overflow.
            out.Line(int(early ? gain * 12 + 512 : gain * 2048 / 511));
        }
    }
    return CAtomicFileWriter::WriteWholeFile(folder + "Initialize.dat", out.Text());
}

int WriteBeforeFile(const std::string& folder, const std::string& kind, int count, const std::vector<int>& backlights,
                    const std::vector<GainItem>& gains)
{
    // A count of 0 is valid and writes just that line; entries beyond count are ignored.
    if (count < 0 || backlights.size() < size_t(count) || gains.size() < size_t(count))
        return 0;
    TextOut out;
    out.Line(count);
    for (size_t i = 0; i < size_t(count); ++i)
        out.Line(backlights[i]).Line(gains[i][1]).Line(gains[i][2]).Line(gains[i][3]);
    return CAtomicFileWriter::WriteWholeFile(folder + "Before_" + kind + ".dat", out.Text()) ? 1 : 0;
}

int ReadBacklightResult(const std::string& folder, std::vector<int>& backlights, int* recommended)
{
    std::vector<std::string> lines;
    if (!ReadLines(folder + "bright.flp", lines))
        return 1;
    backlights.clear();
    if (recommended != nullptr)
        *recommended = -1;
    for (const std::string& line : lines) {
        // The first other line ends the list; nothing after it is read.
        if (!StartsWith(line, "Backlight_"))
            break;
        const bool target = StartsWith(line, "Backlight_Target");
        // Offset 17 skips "Backlight_Target" and one separator; on display lines the value starts
        // at 14. Three digits are needed for 100, and the next test refuses 101 to 999.
        const std::optional<int> value = ReadDigits(line, target ? 17 : 14, 3);
        if (!value || *value > 100)
            return 0;
        if (target) {
            if (recommended != nullptr)
                *recommended = *value;
        } else {
            backlights.push_back(*value);
        }
    }
    return 1;
}

// Like ReadBacklightResult, answers 1 with the outputs untouched when the file cannot be read.
int ReadWhiteBalanceResult(const std::string& folder, std::vector<GainItem>& gains, int& targetIndex,
                           const DisplayIndexMap& indexMap, std::vector<int>& overLimits)
{
    std::vector<std::string> lines;
    if (!ReadLines(folder + "color.flp", lines))
        return 1;
    // From here on the outputs change, so after a 0 they may hold only part of the file.
    gains.clear();
    overLimits.clear();
    const size_t count = indexMap.size();
    const bool early = IsEarlyFamily();
    const int limit = GainLimit();
    size_t line = 0;
    // Takes three lines per display, R, G, B, and stops at count or at the first incomplete
    // triple; gains.size() tells how many were read.
    while (gains.size() < count && line + 2 < lines.size() && StartsWith(lines[line], "Color_") &&
           StartsWith(lines[line + 1], "Color_") && StartsWith(lines[line + 2], "Color_")) {
        GainItem item{};
        for (size_t channel = 1; channel <= 3; ++channel) {
            const std::optional<int> value = ReadDigits(lines[line + channel - 1], 12, 4);
            if (!value)
                return 0;
            // Reverses the scaling of WriteWhiteBalanceInitFile. Early types: 3572 gives 255, 500
            // gives -1, and 501 to 511 give 0, because division drops the fraction towards zero.
            // Others: 1024 gives 255.
            const long long gain = early ? (long long)(*value - 512) * 128 / 1536 : (long long)*value * 511 / 2048;
            // A first-generation gain below 0 is the run's to clamp (and to stop on when it comes
            // again); above the device's range it is never usable.
            if ((!early && gain < 0) || gain > limit)
                return 0;
            // Only elements 1 to 3 are filled; the lead word stays 0.
            item[channel] = int(gain);
        }
        gains.push_back(item);
        line += 3;
    }
    while (line < lines.size() && !StartsWith(lines[line], "TID_"))
        ++line;
    if (line >= lines.size())
        return 0;
    const std::optional<int> target = ReadDigits(lines[line], 5, 9);
    // The target counts from 1, unlike the map's index order. With an empty map no target passes.
    if (!target || *target < 1 || size_t(*target) > count)
        return 0;
    targetIndex = *target;
    ++line;
    for (size_t display = 0; display < count; ++display) {
        // Flags are taken in file order, whatever display number the line carries. The step past
        // each line after reading keeps the next display from finding the same one again.
        while (line < lines.size() && !StartsWith(lines[line], "OverLimit_"))
            ++line;
        if (line >= lines.size())
            return 0;
        const std::optional<int> flag = ReadDigits(lines[line], 14, 9);
        if (!flag)
            return 0;
        overLimits.push_back(*flag);
        ++line;
    }
    return 1;
}

bool ReadBacklightRatios(const std::string& passFolder, int passNumber, size_t count, std::vector<double>& ratios)
{
    std::vector<std::pair<double, double>> pairs;
    if (!ReadRatioBlocks(passFolder + Label("b_GeoProW%02d.csv", passNumber), count, pairs))
        return false;
    // Replaced only after the whole file was read, so a false answer leaves the caller's ratios as
    // they were.
    ratios.clear();
    for (const auto& [luminance, smallestChannel] : pairs)
        ratios.push_back(luminance);
    return true;
}

bool AppendBacklightLog(const std::string& folder, int passesDone, const DisplayIndexMap& indexMap,
                        std::span<const int> red, std::span<const int> green, std::span<const int> blue,
                        std::span<const int> backlights, int round, bool retry, int passNumber)
{
    const size_t count = indexMap.size();
    // Opening creates the log even when the checks after it end the call.
    LogFile log(folder);
    if (!log.IsOpen() || !ValuesCover(count, red, green, blue, backlights))
        return false;
    std::string head;
    if (passesDone == 0)
        head = std::string("Backlight Control") + kLineEnd +
               "FP,R_signal,G_signal,B_signal,R_gain,G_gain,B_gain,Backlight,Max_ratio,Min_ratio,Luminance" + kLineEnd;
    else
        head = kLineEnd;
    if (retry)
        head += std::string("Retry") + kLineEnd;
    // The head goes out before the pass files are read, so a pass whose files cannot be read still
    // leaves its head in the log.
    if (!log.Write(head))
        return false;
    // After a re-initialisation the library's files of the round were moved to b_test<round>.
    const std::string passFolder = round > 0 ? folder + Label("b_test%02d/", round) : folder + "b_test/";
    std::vector<Signals> signals;
    std::vector<std::pair<double, double>> ratios;
    // passNumber names the library's files, passesDone + 1 the log rows. With passesDone 4,
    // passNumber 1 and round 1, the row FP00_05 comes from b_test01/b_ResultW01.csv.
    if (!ReadSignals(passFolder + Label("b_ResultW%02d.csv", passNumber), count, signals) ||
        !ReadRatioBlocks(passFolder + Label("b_GeoProW%02d.csv", passNumber), count, ratios))
        return false;
    std::string rows;
    for (size_t i = 0; i < count; ++i)
        rows += Row(int(i), passesDone + 1, signals[i], red[i], green[i], blue[i], backlights[i], ratios[i]);
    return log.Write(rows);
}

bool AppendWhiteBalanceLog(const std::string& folder, int passesDone, const DisplayIndexMap& indexMap,
                           std::span<const int> red, std::span<const int> green, std::span<const int> blue,
                           std::span<const int> backlights)
{
    const size_t count = indexMap.size();
    LogFile log(folder);
    if (!log.IsOpen() || !ValuesCover(count, red, green, blue, backlights))
        return false;
    // The empty line comes before the first pass too, since backlight passes may already stand
    // above it in the same log.
    std::string head = kLineEnd;
    if (passesDone == 0)
        head += std::string("WhiteBarance Control") + kLineEnd +
                "FP,R_signal,G_signal,B_signal,R_gain,G_gain,B_gain,Backlight,conv_bright,conv_dark,Luminance" +
                kLineEnd;
    if (!log.Write(head))
        return false;
    // Here one number names folder, files and rows: pass 3 reads ResultW03.csv and
    // conv_result03.csv in test003/.
    const int pass = passesDone + 1;
    const std::string passFolder = folder + Label("test%03d/", pass);
    std::vector<Signals> signals;
    std::vector<std::pair<double, double>> convergence;
    if (!ReadSignals(passFolder + Label("ResultW%02d.csv", pass), count, signals) ||
        !ReadRatioBlocks(passFolder + Label("conv_result%02d.csv", pass), 1, convergence))
        return false;
    std::string rows;
    // The convergence file gives one pair for the whole pass, so it is repeated on each display's
    // row.
    for (size_t i = 0; i < count; ++i)
        rows += Row(int(i), pass, signals[i], red[i], green[i], blue[i], backlights[i], convergence[0]);
    return log.Write(rows);
}
