// A calibration-target file (.dsc) into its reader, on a first- and a second-generation model.
#include "app/appglobals.h"
#include "model/calibrationtargetdeserializer.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile("target.dsc", data, size);
    for (int modelType : {2, 20}) {
        ScopedModelType model(modelType);
        CCalibrationTargetDeserializer reader;
        CalibrationTarget record;
        if (reader.Open(path, true) == S_OK) {
            reader.Read(&record);
            reader.Close();
        }
    }
    return 0;
}
