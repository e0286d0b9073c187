#pragma once
// A display under calibration for the calculator tests: a simulated panel, its meter, its colour
// windows and a display port on it, with calculators that load their tables into the panel the
// way the table transfer would.

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/calculatecalibrationorvel.h"
#include "model/calculatecalibrationpellar.h"
#include "model/calibrationtargets.h"
#include "platform/clock.h"
#include "sim/meter/fakemeter.h"
#include "sim/meter/simcalibrationdisplayport.h"
#include "sim/meter/simcolorpanelwindows.h"
#include "sim/simphotometricdisplay.h"

template <class Base>
class SimTransferCalculator : public Base {
public:
    SimTransferCalculator(ICalibrationDisplayPort& port, SimPhotometricDisplay& display)
        : Base(port, nullptr), m_display(display)
    {
    }

    int SendGammaTable(int gammaCode, char channel, const uint16_t* table, double*) override
    {
        const int c = channel == 'r' ? 0 : channel == 'g' ? 1 : 2;
        std::vector<uint16_t> entries;
        double scale = 0.0;
        if (m_display.GetGeneration() == SimPhotometricDisplay::Generation::First) {
            // The first generation's entries are big-endian in memory.
            for (int k = 0; k < CCalculateCalibrationOrvel::kTableEntries; ++k) {
                uint8_t bytes[2];
                std::memcpy(bytes, &table[k], 2);
                entries.push_back(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
            }
            scale = 1023.0;
        } else {
            entries.assign(table, table + CCalculateCalibrationPellar::TableEntries());
            scale = CCalculateCalibrationPellar::InputScale();
        }
        m_display.LoadGammaTable(gammaCode, c, entries, scale);
        ++sent;
        return 0;
    }

    int sent = 0;

private:
    SimPhotometricDisplay& m_display;
};

// Panels of two makes: a first-generation panel with a bluish native white and a second-generation
// panel with other primaries and a steeper native gamma.
inline SimPhotometricDisplay::Panel FirstGenerationPanel()
{
    SimPhotometricDisplay::Panel panel;
    panel.whiteLuminance = 420.0;
    panel.relativeAtControlZero = 0.3;
    panel.nativeGamma = 2.4;
    return panel;
}

inline SimPhotometricDisplay::Panel SecondGenerationPanel()
{
    SimPhotometricDisplay::Panel panel;
    panel.red = {0.655, 0.335};
    panel.green = {0.285, 0.620};
    panel.blue = {0.150, 0.055};
    panel.white = {0.2800, 0.2900};
    panel.whiteLuminance = 500.0;
    panel.nativeGamma = 2.3;
    return panel;
}

// The default targets of the current generation, in target-index order.
inline void DefaultTargets(double targets[7][2])
{
    const int first = IsSecondGenerationModel() ? 256 : 1;
    for (int t = 0; t < 7; ++t) {
        GetTargetX(first + t, &targets[t][0]);
        GetTargetY(first + t, &targets[t][1]);
    }
}

struct CalibrationRig {
    CalibrationRig(int modelType, SimPhotometricDisplay::Generation generation, const SimPhotometricDisplay::Panel& panel)
        : model(modelType), display(generation, panel), port(display), windows(display), meter(SensorTypeCA410, display)
    {
        meter.Open();
    }

    FakeClock clock;
    ScopedClock useClock{clock};
    ScopedModelType model;
    SimPhotometricDisplay display;
    CSimCalibrationDisplayPort port;
    CSimColorPanelWindows windows;
    CFakeMeter meter;
};

// The luminance adjustment, the four ramps and the calculation; the first failing step's result.
inline int Calculate(CCalculateCalibration& calc, double targetLuminance)
{
    double share = 0.0;
    int (CCalculateCalibration::*ramps[])(double*) = {
        &CCalculateCalibration::MeasureGreyRamp, &CCalculateCalibration::MeasureRedRamp,
        &CCalculateCalibration::MeasureGreenRamp, &CCalculateCalibration::MeasureBlueRamp};
    int r = calc.AdjustLuminance(targetLuminance, &share, 0);
    for (auto ramp : ramps)
        if (r == 0)
            r = (calc.*ramp)(&share);
    int (CCalculateCalibration::*steps[])() = {
        &CCalculateCalibration::ComputeLevelDifferences, &CCalculateCalibration::SolveChannelTargets,
        &CCalculateCalibration::BuildGammaTables, &CCalculateCalibration::ComputeWhiteBalanceTables};
    for (auto step : steps)
        if (r == 0)
            r = (calc.*step)();
    return r;
}


// A meter that answers a script of readings (the last one repeats) and can fail.
class ScriptedMeter : public CCalibrationSensorControl {
public:
    ScriptedMeter() : CCalibrationSensorControl(SensorTypeCA410) { m_opened = 1; }

    int Open() override { return 0; }
    int Close() override { return 0; }
    int NeedsZeroCalibration() override { return 1; }
    int IsZeroCalibrated() override { return 1; }
    int ZeroCalibrate() override { return 0; }
    int Measure(SensorMeasurement* m) override
    {
        ++readings;
        if (fails || script.empty())
            return -1;
        if (m)
            *m = script.front();
        if (script.size() > 1)
            script.pop_front();
        return 0;
    }

    void Answer(float lv, float x, float y) { script.push_back({lv, 0, 0.0f, x, y}); }

    std::deque<SensorMeasurement> script;
    bool fails = false;
    int readings = 0;
};
