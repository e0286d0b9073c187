// A meter's readings into the calibration calculator of both generations: the Y, x, y of the
// grey and primary ramps and the white-point targets come from the input (any doubles, infinities
// and NaN included); the calculator derives the channel targets, gamma tables and white balance.
#include "app/appglobals.h"
#include "model/calculatecalibrationorvel.h"
#include "model/calculatecalibrationpellar.h"
#include "sim/meter/simcalibrationdisplayport.h"
#include "sim/simphotometricdisplay.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

template <typename Calculator>
void Run(int modelType, SimPhotometricDisplay::Generation generation, const uint8_t* data, size_t size)
{
    ScopedModelType model(modelType);
    SimPhotometricDisplay display(generation);
    CSimCalibrationDisplayPort port(display);
    Calculator calculator(port, nullptr);
    CalibrationData& d = calculator.Data();
    for (int ramp = 0; ramp < 4; ++ramp) {
        for (int level = 0; level < kRampLevels; ++level) {
            TakeInput(d.Y[ramp][level], data, size);
            TakeInput(d.x[ramp][level], data, size);
            TakeInput(d.y[ramp][level], data, size);
        }
    }
    TakeInput(d.targets, data, size);
    if (calculator.ComputeLevelDifferences() == 0 && calculator.SolveChannelTargets() == 0 &&
        calculator.BuildGammaTables() == 0) {
        calculator.ComputeWhiteBalanceTables();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run<CCalculateCalibrationOrvel>(1, SimPhotometricDisplay::Generation::First, data, size);
    Run<CCalculateCalibrationPellar>(21, SimPhotometricDisplay::Generation::Second, data, size);
    return 0;
}
