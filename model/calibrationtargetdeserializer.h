#pragma once
// Reader of the calibration-target file (.dsc). Names map to the codes of the current model's
// generation, so a file made for one generation reads on the other as far as its names exist
// there. Lenient: unknown sections, keys and names are skipped.

#include "model/calibrationtargetserializer.h"

class CCalibrationTargetDeserializer : public CCalibrationTargetSerializer {
public:
    // Appends to the record's lists and overwrites ModelType and Luminance when the file carries
    // them. S_OK at the end of the file; E_ACCESSDENIED without an open file or record; E_FAIL when
    // the file ends inside a section; E_DSC_READ_EXCEPTION when reading a line raised an error.
    int Read(CalibrationTarget* record);

    // 3 after a [FileInfo] that names the calibration-target file type, else 0.
    int GetFileKind() const { return m_fileKind; }

protected:
    int ReadFileInfo();
    int ReadDisplayInfo(CalibrationTarget& record);
    int ReadCalibrationParam(CalibrationTarget& record);
    int ReadColorTemperature(CalibrationTarget& record);
    int ReadUserColorTemperature(CalibrationTarget& record);
    // Sets *code when the name is known in the current generation.
    static void ParseColorTemperatureName(const std::string& name, int* code);
    static void AddGammaByName(const std::string& name, CalibrationTarget& record);

private:
    int m_fileKind = 0;
};
