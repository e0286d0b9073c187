/*
 * Owns one open meter and one calculator, and passes table sends on to the calculator. Whether the
 * current model is first generation decides which calculator class is built, and later calls
 * recover that choice from the object's type. SetDisplay must come before CreateCalculator, which
 * otherwise returns -1, and so must CreateSensor if the calculator is to receive a meter.
 */
#include "model/calibrationmanager.h"

#include <new>

#include "app/modelcatalog.h"
#include "model/calculatecalibrationorvel.h"
#include "model/calculatecalibrationpellar.h"
#include "model/calibrationsensorfactory.h"
#include "model/calibrationtargets.h"

CCalibrationManager::~CCalibrationManager()
{
    ReleaseSensor();
}

HRESULT CCalibrationManager::CreateSensor(int sensorType)
{
    if (m_sensor)
        return E_UNEXPECTED;
    if (sensorType < kFirstSensorType || sensorType > kLastSensorType)
        return E_INVALIDARG;
    // Held locally until Open succeeds, so a meter that does not open is destroyed on return and
    // m_sensor stays null.
    std::unique_ptr<CCalibrationSensorControl> sensor;
    try {
        sensor = GetCalibrationSensorFactory().CreateSensorControl(sensorType);
    } catch (const std::bad_alloc&) {
        sensor.reset();
    }
    if (!sensor)
        return E_OUTOFMEMORY;
    if (sensor->Open() < 0)
        return E_ACCESSDENIED;
    m_sensor = std::move(sensor);
    return S_OK;
}

void CCalibrationManager::ReleaseSensor()
{
    if (!m_sensor)
        return;
    // A failed Close does not keep the meter held; the object is deleted either way.
    m_sensor->Close();
    m_sensor.reset();
}

int CCalibrationManager::CreateCalculator(IColorPanelWindows* helper)
{
    // Emptied before the early returns, so that a run that never reaches Attach does not show an
    // earlier run's list.
    m_attachNotPutBack.clear();
    if (!m_port || !m_devices)
        return -1;
    CDisplayDevice* device = m_devices->GetCurrentDevice();
    const bool firstGeneration = IsFirstGenerationModel();
    std::unique_ptr<CCalculateCalibration> calculator;
    try {
        if (firstGeneration) {
            calculator = std::make_unique<CCalculateCalibrationOrvel>(*m_port, device);
        } else {
            auto pellar = std::make_unique<CCalculateCalibrationPellar>(*m_port, device);
            pellar->SetOpenGammaCode(-1);
            pellar->SetDefaultPictureValues(&m_devices->GetDefaultPictureValues());
            calculator = std::move(pellar);
        }
    } catch (const std::bad_alloc&) {
        m_calculator.reset();
        return -1;
    }
    double targets[kCalibrationTargets][2];
    // Target codes start at 1 or 256 by generation: t = 2 reads code 3 on the first and 258 on the
    // second.
    const int firstCode = firstGeneration ? 1 : 256;
    for (int t = 0; t < kCalibrationTargets; ++t) {
        GetTargetX(firstCode + t, &targets[t][0]);
        GetTargetY(firstCode + t, &targets[t][1]);
    }
    calculator->SetTargetTable(targets);
    const int result = calculator->Attach(helper, m_sensor.get());
    // Taken before the failure return, which destroys the new calculator.
    m_attachNotPutBack = calculator->NotPutBack();
    if (result < 0) {
        m_calculator.reset();
        return result;
    }
    m_calculator = std::move(calculator);
    return 0;
}

int CCalibrationManager::OpenGammaTableWrite(int gammaCode)
{
    if (!m_calculator)
        return -1;
    auto* pellar = dynamic_cast<CCalculateCalibrationPellar*>(m_calculator.get());
    return pellar ? pellar->OpenGammaTableWrite(gammaCode) : 0;
}

int CCalibrationManager::SendGamma22Channel(char channel, double* share)
{
    if (!m_calculator)
        return -1;
    switch (channel) {
    case 'B': case 'b': return m_calculator->SendGamma22Blue(share);
    case 'G': case 'g': return m_calculator->SendGamma22Green(share);
    case 'R': case 'r': return m_calculator->SendGamma22Red(share);
    default: return -1;
    }
}

int CCalibrationManager::SendGamma24Channel(char channel, double* share, int skip)
{
    if (!m_calculator)
        return -1;
    // Nothing is sent here, but the caller still gets a fixed share, 6.0 or 2.0 by calculator
    // class. Only the value 1 skips.
    if (skip == 1) {
        const bool firstGeneration = dynamic_cast<CCalculateCalibrationOrvel*>(m_calculator.get()) != nullptr;
        if (share)
            *share = firstGeneration ? 6.0 : 2.0;
        return 0;
    }
    switch (channel) {
    case 'B': case 'b': return m_calculator->SendGamma24Blue(share);
    case 'G': case 'g': return m_calculator->SendGamma24Green(share);
    case 'R': case 'r': return m_calculator->SendGamma24Red(share);
    default: return -1;
    }
}
