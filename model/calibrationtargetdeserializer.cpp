/*
 * Reads a calibration-target text file line by line into a CalibrationTarget. Read finds the
 * top-level sections and hands each known one to its own reader, which consumes lines through the
 * closing one; colour temperature blocks nest one level deeper. The readers advance the same file
 * position, so a known section that is not closed runs to the end of the file and fails with
 * E_FAIL. Values go straight into the record, so whatever was stored before a failure stays there.
 */
#include "model/calibrationtargetdeserializer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>
#include <type_traits>

#include "app/modelcatalog.h"

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// std::from_chars skips no white space and takes no leading plus, so both are removed here: "
// +250" becomes "250".
std::string_view NumberStart(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

// A decimal number from the start of the text; 0 when there is none. "nan" and "inf" are no
// numbers: every range check after this would let a NaN through.
template <class Number>
Number ToNumber(std::string_view text)
{
    text = NumberStart(text);
    Number value{};
    // Parsing stops at the first character that does not fit, so "120 cd" gives 120 and, for an
    // int, "120.5" also gives 120. Numbers out of range give 0.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return Number{};
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))
            return Number{};
    }
    return value;
}

// One line of a section: its kind (0 other, 1 section, 2 value) and parts.
struct Line {
    int kind = 0;
    std::string token;
    std::string key;
    std::string value;
};

bool Next(CSerializer& file, Line& line)
{
    std::string text;
    if (!file.ReadLine(text))
        return false;
    // Callers reuse one Line, so the parts of the previous line are cleared first.
    line.token.clear();
    line.key.clear();
    line.value.clear();
    line.kind = CSerializer::ParseLine(text, line.token, line.key, line.value);
    return true;
}

bool Opens(const Line& line, std::string_view name)
{
    return line.kind == 1 && CSerializer::MatchSection(line.token, name) == 1;
}

bool Closes(const Line& line, std::string_view name)
{
    return line.kind == 1 && CSerializer::MatchSection(line.token, name) == 2;
}

bool IsKey(const Line& line, std::string_view key)
{
    return line.kind == 2 && EqualsNoCase(line.key, key);
}

// One [ColorTemperature] or [UserColorTemperature] block; the entry is appended only when the
// block closes.
template <class Entry>
int ReadEntry(CSerializer& file, std::string_view section, std::vector<Entry>& list,
              void (*parseName)(const std::string&, int*))
{
    // Keys absent from the block keep these defaults, and so does Code when parseName does not
    // know the name. If the file ends before the block closes, the entry is dropped.
    Entry entry;
    Line line;
    while (Next(file, line)) {
        if (Closes(line, section)) {
            list.push_back(entry);
            return S_OK;
        }
        // Only TRUE, in upper or lower case, counts as checked; "1" or "yes" gives 0.
        if (IsKey(line, "Checked"))
            entry.Checked = EqualsNoCase(line.value, "TRUE") ? 1 : 0;
        else if (IsKey(line, "ColorTemperature"))
            parseName(line.value, &entry.Code);
        else if (IsKey(line, "sx"))
            entry.Sx = ToNumber<double>(line.value);
        else if (IsKey(line, "sy"))
            entry.Sy = ToNumber<double>(line.value);
    }
    return E_FAIL;
}

struct NameCode {
    const char* name;
    int code;
};

// The same name has a different code in each generation: 6500 is 4 here and 259 in the next table.
constexpr NameCode kFirstGenerationColorTemperatures[] = {
    {"3000", 1}, {"4000", 2}, {"5000", 3}, {"6500", 4}, {"7500", 5},
    {"9300", 6}, {"10000", 7}, {"USER", 0}, {"NATIVE", 8},
};
constexpr NameCode kSecondGenerationColorTemperatures[] = {
    {"3200", 256}, {"4000", 257}, {"5000", 258}, {"6500", 259}, {"7500", 260}, {"9300", 261},
    {"10700", 262}, {"USER1", 264}, {"USER2", 265}, {"NATIVE", 263},
};
// Gamma codes depend on the model group: 2.2 is 4 in group 0 but 257 in groups 1 and 4.
constexpr NameCode kGammasGroup0[] = {{"2.2", 4}, {"2.4", 8}, {"S Gamma", 7}};
constexpr NameCode kGammasGroup1[] = {{"2.0", 256}, {"2.2", 257}, {"2.4", 258}, {"2.6", 259}};
constexpr NameCode kGammasGroup4[] = {{"2.0", 256}, {"2.2", 257}, {"2.4", 258}, {"2.6", 259}, {"DICOM", 261}};

// Writes *code only on a match, so the caller's default survives an unknown name.
template <size_t N>
bool Find(const NameCode (&table)[N], std::string_view name, int* code)
{
    for (const NameCode& entry : table) {
        if (EqualsNoCase(entry.name, name)) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

}  // namespace

int CCalibrationTargetDeserializer::Read(CalibrationTarget* record)
{
    // Reset before the checks so that a failed call does not report the kind of an earlier file.
    m_fileKind = 0;
    if (!IsOpen() || !record)
        return E_ACCESSDENIED;
    try {
        Line line;
        while (Next(*this, line)) {
            int result = S_OK;
            if (Opens(line, "FileInfo"))
                result = ReadFileInfo();
            else if (Opens(line, "DisplayInfo"))
                result = ReadDisplayInfo(*record);
            else if (Opens(line, "CalibrationParam"))
                result = ReadCalibrationParam(*record);
            if (result < 0)
                return result;
        }
    } catch (const std::exception&) {
        return E_DSC_READ_EXCEPTION;
    }
    return S_OK;
}

int CCalibrationTargetDeserializer::ReadFileInfo()
{
    std::string fileType;
    Line line;
    while (Next(*this, line)) {
        if (Closes(line, "FileInfo")) {
            // Decided at the closing line from the last FileType seen. Another type is not an
            // error here, so Read can return S_OK with kind 0, and the caller has to ask
            // GetFileKind.
            if (EqualsNoCase(fileType, "DisplayInformationCalibration"))
                m_fileKind = 3;
            return S_OK;
        }
        // Version and StringCode are kept by the format but decide nothing.
        if (IsKey(line, "FileType"))
            fileType = line.value;
    }
    return E_FAIL;
}

int CCalibrationTargetDeserializer::ReadDisplayInfo(CalibrationTarget& record)
{
    std::string modelName;
    Line line;
    while (Next(*this, line)) {
        if (Closes(line, "DisplayInfo")) {
            // The name is resolved only when the section closes. A name that matches no named type
            // leaves ModelType as the caller had it.
            for (int type = kModelTypeFirst; type <= kModelTypeLast; ++type) {
                if (IsNamedModelType(type) && EqualsNoCase(GetModelTypeName(type), modelName)) {
                    record.ModelType = type;
                    break;
                }
            }
            return S_OK;
        }
        if (IsKey(line, "ModelType"))
            modelName = line.value;
    }
    return E_FAIL;
}

int CCalibrationTargetDeserializer::ReadCalibrationParam(CalibrationTarget& record)
{
    Line line;
    while (Next(*this, line)) {
        int result = S_OK;
        if (Closes(line, "CalibrationParam"))
            return S_OK;
        // The nested reader consumes its block through the closing line, so this loop goes on with
        // the line after it.
        if (Opens(line, "ColorTemperature"))
            result = ReadColorTemperature(record);
        else if (Opens(line, "UserColorTemperature"))
            result = ReadUserColorTemperature(record);
        else if (IsKey(line, "Luminance"))
            record.Luminance = ToNumber<int>(line.value);
        else if (IsKey(line, "Gamma"))
            AddGammaByName(line.value, record);
        if (result < 0)
            return result;
    }
    return E_FAIL;
}

int CCalibrationTargetDeserializer::ReadColorTemperature(CalibrationTarget& record)
{
    return ReadEntry(*this, "ColorTemperature", record.ColorTemperatures, ParseColorTemperatureName);
}

int CCalibrationTargetDeserializer::ReadUserColorTemperature(CalibrationTarget& record)
{
    return ReadEntry(*this, "UserColorTemperature", record.UserColorTemperatures, ParseColorTemperatureName);
}

void CCalibrationTargetDeserializer::ParseColorTemperatureName(const std::string& name, int* code)
{
    // The current model picks the table, not the ModelType read from the file.
    if (IsSecondGenerationModel())
        Find(kSecondGenerationColorTemperatures, name, code);
    else
        Find(kFirstGenerationColorTemperatures, name, code);
}

void CCalibrationTargetDeserializer::AddGammaByName(const std::string& name, CalibrationTarget& record)
{
    int code = 0;
    bool known = false;
    switch (GetModelGroup()) {
    case 0: known = Find(kGammasGroup0, name, &code); break;
    case 1: known = Find(kGammasGroup1, name, &code); break;
    case 4: known = Find(kGammasGroup4, name, &code); break;
    default: break;
    }
    // A name unknown to the group is dropped, and groups other than 0, 1 and 4 add nothing, so
    // Gammas can stay empty though Read succeeds. A repeated name is appended again.
    if (known)
        record.Gammas.push_back(code);
}
