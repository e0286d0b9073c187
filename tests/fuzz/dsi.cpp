// A display-information file (.dsi) into the readers of both generations.
#include "app/appglobals.h"
#include "model/displaydevicedeserializerorvel.h"
#include "model/displaydevicedeserializerpellar.h"
#include "tests/fuzz/fuzzinput.h"

// The model type holds until this call returns, so it covers opening, reading and every device
// lookup. The loop runs whatever Read made of the file and relies on the reader's own count.
template <typename Reader>
void ReadAs(int modelType, const std::string& path)
{
    ScopedModelType model(modelType);
    Reader reader;
    if (reader.Open(path, true) == S_OK) {
        reader.Read();
        for (int i = 0; i < reader.GetDeviceCount(); ++i) {
            reader.GetDevice(i);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile("wall.dsi", data, size);
    // Both readers open the same file, written once above.
    ReadAs<CDisplayDeviceDeserializerOrvel>(1, path);
    ReadAs<CDisplayDeviceDeserializerPellar>(24, path);
    return 0;
}
