/*
 * Writes a calibration record as nested named sections. Save opens a writer, hands the record to
 * Write and closes it; Write emits the file header, the display section and the calibration
 * parameters in a fixed order, with the protected helpers filling the parts between. Section calls
 * must pair up, and the results of single writes are not examined here, so a writing error is left
 * for Close to report.
 */
#include "model/calibrationtargetserializer.h"

#include "app/modelcatalog.h"

// Codes of both generations meet in one name: 4 and 259 both give 6500. A name such as 3000 or
// 3200 belongs to one generation alone.
const char* CCalibrationTargetSerializer::ColorTemperatureName(int code)
{
    switch (code) {
    case 1: return "3000";
    case 256: return "3200";
    case 2: case 257: return "4000";
    case 3: case 258: return "5000";
    case 4: case 259: return "6500";
    case 5: case 260: return "7500";
    case 6: case 261: return "9300";
    case 7: return "10000";
    case 262: return "10700";
    default: return nullptr;
    }
}

const char* CCalibrationTargetSerializer::GammaName(int code)
{
    switch (code) {
    case 256: return "2.0";
    case 4: case 257: return "2.2";
    case 8: case 258: return "2.4";
    case 259: return "2.6";
    case 7: return "S Gamma";
    case 261: return "DICOM";
    default: return nullptr;
    }
}

bool CCalibrationTargetSerializer::IsNamedModelType(int modelType)
{
    // Within 1 to 32 this leaves out 23, 24, 26 and 27, the same types for which GetLuminanceRange
    // sets nothing.
    return (modelType >= 1 && modelType <= 22) || modelType == 25 || (modelType >= 28 && modelType <= 32);
}

int CCalibrationTargetSerializer::Write(const CalibrationTarget* record)
{
    if (!IsOpen())
        return E_ACCESSDENIED;
    if (!record)
        return S_OK;
    BeginSection("FileInfo");
    WriteText("Version", "1.0");
    WriteText("StringCode", "UTF-8");
    WriteText("FileType", "DisplayInformationCalibration");
    EndSection("FileInfo");
    WriteDisplayInfo(record);
    BeginSection("CalibrationParam");
    WriteInt("Luminance", record->Luminance);
    // One Gamma line per entry, so the key repeats, in the order of the record.
    for (int code : record->Gammas)
        WriteText("Gamma", GammaName(code));
    WriteColorTemperatures(*record);
    WriteUserColorTemperatures(*record);
    EndSection("CalibrationParam");
    return S_OK;
}

HRESULT CCalibrationTargetSerializer::Save(const std::string& path, const CalibrationTarget& record)
{
    CCalibrationTargetSerializer writer;
    HRESULT result = writer.Open(path, false);
    if (Failed(result))
        return result;
    result = writer.Write(&record);
    if (Failed(result))
        return result;  // the unclosed writer discards its half-written file
    return writer.Close();
}

int CCalibrationTargetSerializer::WriteDisplayInfo(const CalibrationTarget* record)
{
    if (!record)
        return E_POINTER;
    BeginSection("DisplayInfo");
    if (IsNamedModelType(record->ModelType))
        WriteString("ModelType", GetModelTypeName(record->ModelType));
    EndSection("DisplayInfo");
    return S_OK;
}

int CCalibrationTargetSerializer::WriteColorTemperatures(const CalibrationTarget& record)
{
    for (const ColorTemperatureTarget& entry : record.ColorTemperatures) {
        BeginSection("ColorTemperature");
        WriteText("Checked", entry.Checked ? "TRUE" : "FALSE");
        WriteColorTemperatureName(entry.Code);
        WriteDouble("sx", entry.Sx);
        WriteDouble("sy", entry.Sy);
        EndSection("ColorTemperature");
    }
    return S_OK;
}

int CCalibrationTargetSerializer::WriteUserColorTemperatures(const CalibrationTarget& record)
{
    // First-generation files name the user temperatures without their chromaticity; the model is
    // asked once so that the entries of one file agree.
    const bool withChromaticity = !IsFirstGenerationModel();
    for (const UserColorTemperatureTarget& entry : record.UserColorTemperatures) {
        BeginSection("UserColorTemperature");
        WriteText("Checked", entry.Checked ? "TRUE" : "FALSE");
        WriteColorTemperatureName(entry.Code);
        if (withChromaticity) {
            WriteDouble("sx", entry.Sx);
            WriteDouble("sy", entry.Sy);
        }
        EndSection("UserColorTemperature");
    }
    return S_OK;
}

int CCalibrationTargetSerializer::WriteColorTemperatureName(int code)
{
    // Writing the name instead of the code keeps generation-specific numbers out of the file; a
    // code without a name hands null to WriteText.
    WriteText("ColorTemperature", ColorTemperatureName(code));
    return S_OK;
}
