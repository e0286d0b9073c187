/*
 * Drives a meter through library entries looked up by name, with one table per model giving the
 * names, arguments and form of the reading call. Loading comes first, then startup, measurements
 * and shutdown; each measurement selects the calibration before it reads. Startup, calibration and
 * reading must each answer 1. No state is kept here between calls: the library stays with the
 * caller's object.
 */
#include "model/spydermeter.h"

#include "model/cctfromxyz.h"
#include "platform/meters/spyderentries.h"
#include "platform/programfolder.h"

const SpyderModel kSpyder4Model{kSpyder4Folder, kSpyderLibrary, "DC_Startup", 0x400, "DC_UseCalibration", 2, "DC_GetXYZ",
                                true, "DC_Shutdown", true};
const SpyderModel kSpyder5Model{kSpyder5Folder, kSpyderLibrary, "DC_Startup", 0x500, "DC_UseCalibration", 2, "DC_GetXYZ",
                                true, "DC_Shutdown", false};
const SpyderModel kSpyderXModel{kSpyderXFolder, kSpyderXLibrary, "DCX_Startup", 0xA00, "DCX_UseCalibration", 1, "DCX_GetXYZ",
                                false, "DCX_Shutdown", false};

HRESULT SpyderMeter::Load(CDllLoader& library, const SpyderModel& model)
{
    const std::string folder = GetProgramFolder();
    if (folder.empty())
        return E_FAIL;
    return library.LoadFromFolder(folder + model.folder, model.library);
}

int SpyderMeter::Open(CSensorExtension& library, const SpyderModel& model)
{
    const auto startup = library.Library().GetFunction<SpyderStartupFunction>(model.startup);
    if (!startup)
        return -1;
    uint8_t block[kSpyderStartupBlockSize] = {};
    if (startup(block, model.startupValue) != 1)
        return -1;
    if (model.led && !library.SetLed(1, 255))
        return -1;
    return 0;
}

int SpyderMeter::Close(CSensorExtension& library, const SpyderModel& model)
{
    // The LED is switched off before shutdown, and its result is ignored so that shutdown is still
    // tried.
    if (model.led)
        library.SetLed(0, 0);
    if (const auto shutdown = library.Library().GetFunction<SpyderShutdownFunction>(model.shutdown))
        shutdown();
    return 0;
}

int SpyderMeter::Measure(CSensorExtension& library, const SpyderModel& model, SensorMeasurement* measurement)
{
    const CDllLoader& dll = library.Library();
    const auto useCalibration = dll.GetFunction<SpyderUseCalibrationFunction>(model.useCalibration);
    if (!useCalibration || useCalibration(model.calibration) != 1)
        return -1;
    int x = 0;
    int y = 0;
    int z = 0;
    if (model.withIntegration) {
        int n = 2;
        for (;;) {
            const auto getXyz = dll.GetFunction<SpyderGetXyzFunction>(model.getXyz);
            if (!getXyz || getXyz(static_cast<uint16_t>(kIntegrationUnit * n), &x, &y, &z) != 1)
                return -1;
            // The first pass sends 60 * 2 = 120. With y = 3500, 3.5 is below 4.0, so a second and
            // last pass sends 60 * 5 = 300 and its values are the ones used; with y = 4000 the
            // first reading stands.
            if (n >= 5 || y / 1000.0 >= kDimLuminance)
                break;
            n = 5;
        }
    } else {
        const auto getXyz = dll.GetFunction<SpyderXGetXyzFunction>(model.getXyz);
        if (!getXyz || getXyz(&x, &y, &z) != 1)
            return -1;
    }
    // The integers are scaled by 1000, so 4000 is passed on as 4.0; with a null measurement the
    // reading is taken but dropped.
    if (measurement)
        StoreXyzReading(x / 1000.0, y / 1000.0, z / 1000.0, *measurement);
    return 0;
}
