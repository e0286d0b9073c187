#pragma once
// What the three Spyder meter classes share: the library's entry names and values of one model,
// and Open, Close and Measure over them.

#include <cstdint>

#include "model/calibrationsensorcontrol.h"
#include "model/sensorextension.h"
#include "model/sensormeasurement.h"

struct SpyderModel {
    const char* folder;  // below the program's folder
    const char* library;
    const char* startup;
    int startupValue;
    const char* useCalibration;
    int calibration;
    const char* getXyz;
    bool withIntegration;  // DC_GetXYZ takes an integration value and may read twice
    const char* shutdown;
    bool led;
};

extern const SpyderModel kSpyder4Model;
extern const SpyderModel kSpyder5Model;
extern const SpyderModel kSpyderXModel;

class SpyderMeter {
public:
    // Loads the model's library from its folder beside the program.
    static HRESULT Load(CDllLoader& library, const SpyderModel& model);
    // 0, or -1 when an entry is missing or refuses.
    static int Open(CSensorExtension& library, const SpyderModel& model);
    // Skips missing entries; always 0.
    static int Close(CSensorExtension& library, const SpyderModel& model);
    static int Measure(CSensorExtension& library, const SpyderModel& model, SensorMeasurement* measurement);

    // Readings dimmer than this at the first integration value are read again at the longer one.
    static constexpr double kDimLuminance = 4.0;
    static constexpr uint16_t kIntegrationUnit = 60;
};

// A Spyder meter class: the meter interface over its model's library.
template <class Extension>
class CSpyderMeterControl : public CCalibrationSensorControl, public Extension {
public:
    // Loads the library; a missing library shows as failing Open and Measure.
    CSpyderMeterControl(int sensorType, const SpyderModel& model) : CCalibrationSensorControl(sensorType), m_model(model)
    {
        SpyderMeter::Load(this->m_library, model);
    }

    int Open() override
    {
        if (m_opened)
            return 0;
        if (SpyderMeter::Open(*this, m_model) < 0)
            return -1;
        m_opened = 1;
        return 0;
    }
    int Close() override
    {
        if (!m_opened)
            return 0;
        SpyderMeter::Close(*this, m_model);
        m_opened = 0;
        return 0;
    }
    int NeedsZeroCalibration() override { return 0; }
    int IsZeroCalibrated() override { return 0; }
    int ZeroCalibrate() override { return -1; }
    int GetMeasureWait() override { return 100; }
    int GetMeasureDuration() override { return 300; }
    int Measure(SensorMeasurement* measurement) override
    {
        return m_opened ? SpyderMeter::Measure(*this, m_model, measurement) : -1;
    }

private:
    const SpyderModel& m_model;
};
