#pragma once
// Writer of the calibration-target file (.dsc): sectioned UTF-8 text holding one CalibrationTarget.
// Colour temperatures and gammas are stored by name so that the reader can map them to the codes
// of the model it runs for.

#include <string>

#include "app/serializer.h"
#include "model/calibrationtarget.h"

// The reader caught an error while reading a line.
inline constexpr HRESULT E_DSC_READ_EXCEPTION = MakeHresult(0x80000201u);

class CCalibrationTargetSerializer : public CSerializer {
public:
    // The whole file into the file opened for writing: E_ACCESSDENIED when none is open; S_OK
    // (nothing written) for a null record. A failing write shows at Close, which keeps the old file.
    int Write(const CalibrationTarget* record);

    // Open, Write and Close in one: the first failure, with any old file left whole.
    static HRESULT Save(const std::string& path, const CalibrationTarget& record);

    // The name of a colour-temperature code or gamma code whatever the generation; null when the
    // code has none.
    static const char* ColorTemperatureName(int code);
    static const char* GammaName(int code);
    // Whether the file names the model type (the others write an empty [DisplayInfo]).
    static bool IsNamedModelType(int modelType);

protected:
    int WriteDisplayInfo(const CalibrationTarget* record);
    int WriteColorTemperatures(const CalibrationTarget& record);
    int WriteUserColorTemperatures(const CalibrationTarget& record);
    int WriteColorTemperatureName(int code);
};
