/*
 * Plays the CA-SDK object tree in memory: an application hands out the meter list, which hands out
 * a meter, then its output probes, then a probe. Each object keeps a shared pointer to the
 * server's one State, through which it finds the faults, the display and the last reading. A call
 * passes through the fault step first and does its work only if that succeeds. Measure stores a
 * reading in State and the probe getters read it back, so a client has to measure before reading
 * values. State can outlive the server while a client holds objects, but the display is not owned
 * and must outlive its use.
 */
#include "sim/vendors/simcasdkserver.h"

#include <string>

#include "model/cctfromxyz.h"

namespace {

using State = CSimCaSdkServer::State;

// Counts itself among the server's live objects.
class Counted {
public:
    // The count goes up once per constructed object and down once per destroyed one. Copying is
    // deleted because a copied object would lower the count without ever having raised it.
    explicit Counted(std::shared_ptr<State> state) : m_state(std::move(state)) { ++m_state->live; }
    ~Counted() { --m_state->live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

protected:
    // The step is recorded even when it then fails. A failing or woken silent step becomes E_FAIL
    // here.
    HRESULT Result(const std::string& step, const std::string& argument = {})
    {
        return m_state->faults.Step(step, argument) ? S_OK : E_FAIL;
    }
    std::shared_ptr<State> m_state;
};

class Probe final : public ICaSdkProbe, Counted {
public:
    using Counted::Counted;
    HRESULT GetTypeName(std::string* name) override
    {
        const HRESULT result = Result("GetTypeName");
        if (Succeeded(result))
            *name = m_state->faults.TypeName();
        return result;
    }
    HRESULT GetLv(float* value) override { return Read(value, static_cast<float>(Light().Y)); }
    // The cast drops the fraction, so 6503.9 is reported as 6503. The start value of -1 is what
    // gets reported if the calculation writes nothing.
    HRESULT GetT(int* value) override
    {
        double t = -1.0;
        const SimXyz light = Light();
        ComputeCctAndDuvFromXYZ(light.X, light.Y, light.Z, &t, nullptr);
        return Read(value, static_cast<int>(t));
    }
    HRESULT GetDuv(float* value) override
    {
        double duv = -1.0;
        const SimXyz light = Light();
        ComputeCctAndDuvFromXYZ(light.X, light.Y, light.Z, nullptr, &duv);
        return Read(value, static_cast<float>(duv));
    }
    HRESULT GetX(float* value) override { return Read(value, Chromaticity(true)); }
    HRESULT GetY(float* value) override { return Read(value, Chromaticity(false)); }

private:
    const SimXyz& Light() const { return m_state->lastReading; }
    float Chromaticity(bool x) const
    {
        double cx = 0.0;
        double cy = 0.0;
        SimPhotometricDisplay::ToChromaticity(Light(), cx, cy);
        return static_cast<float>(x ? cx : cy);
    }
    // All five value getters share the step name "Read", so failing "Read" fails each of them. The
    // value is computed before the step, and the output stays untouched on failure.
    template <class T>
    HRESULT Read(T* out, T value)
    {
        const HRESULT result = Result("Read");
        if (Succeeded(result))
            *out = value;
        return result;
    }
};

class OutputProbes final : public ICaSdkOutputProbes, Counted {
public:
    using Counted::Counted;
    HRESULT RemoveAll() override
    {
        // Cleared before the step, so the probe is gone even when RemoveAll is made to fail.
        m_added = false;
        return Result("RemoveAll");
    }
    HRESULT Add(const std::string& name) override
    {
        const HRESULT result = Result("Add", name);
        // Once "P1" is added, a later failed Add or another name does not remove it; only
        // RemoveAll does.
        m_added = m_added || (Succeeded(result) && name == "P1");
        return result;
    }
    HRESULT GetItem(const std::string& name, std::shared_ptr<ICaSdkProbe>* probe) override
    {
        const HRESULT result = Result("GetProbe", name);
        if (Succeeded(result) && m_added && name == "P1")
            *probe = std::make_shared<Probe>(m_state);
        // A failed step keeps its own E_FAIL; E_INVALIDARG is for a step that worked before "P1"
        // was added.
        return Succeeded(result) && !m_added ? E_INVALIDARG : result;
    }

private:
    bool m_added = false;
};

class Meter final : public ICaSdkMeter, Counted {
public:
    using Counted::Counted;
    HRESULT GetOutputProbes(std::shared_ptr<ICaSdkOutputProbes>* probes) override
    {
        const HRESULT result = Result("GetOutputProbes");
        if (Succeeded(result))
            *probes = std::make_shared<OutputProbes>(m_state);
        return result;
    }
    HRESULT SetRemoteMode(int mode) override { return Result("SetRemoteMode", std::to_string(mode)); }
    HRESULT CalZero() override { return Result("CalZero"); }
    // The mode is only recorded. A failed step keeps the previous reading, which the probe then
    // goes on reporting.
    HRESULT Measure(int mode) override
    {
        const HRESULT result = Result("Measure", std::to_string(mode));
        if (Succeeded(result) && m_state->display)
            m_state->lastReading = m_state->display->Measure();
        return result;
    }
};

class Meters final : public ICaSdkMeters, Counted {
public:
    using Counted::Counted;
    HRESULT GetItem(int index, std::shared_ptr<ICaSdkMeter>* meter) override
    {
        const HRESULT result = Result("GetItem", std::to_string(index));
        // Items count from 1: index 1 is the single meter, while 0 or 2 gives E_INVALIDARG.
        if (Succeeded(result) && index == 1)
            *meter = std::make_shared<Meter>(m_state);
        return Succeeded(result) && index != 1 ? E_INVALIDARG : result;
    }
};

class Application final : public ICaSdkApplication, Counted {
public:
    using Counted::Counted;
    HRESULT AutoConnect() override
    {
        const HRESULT result = Result("AutoConnect");
        // Assigned on each call, so a failed or absent reconnect also undoes an earlier
        // connection.
        m_connected = Succeeded(result) && !m_state->faults.Absent();
        return m_connected ? S_OK : E_FAIL;
    }
    HRESULT GetCas(std::shared_ptr<ICaSdkMeters>* meters) override
    {
        const HRESULT result = Result("GetCas");
        if (Succeeded(result) && m_connected)
            *meters = std::make_shared<Meters>(m_state);
        // Without a connection the step is still recorded, but the answer is E_FAIL whatever the
        // step gave.
        return m_connected ? result : E_FAIL;
    }

private:
    bool m_connected = false;
};

}  // namespace

CSimCaSdkServer::CSimCaSdkServer(SimPhotometricDisplay& display) : m_state(std::make_shared<State>())
{
    m_state->display = &display;
    m_state->faults.SetTypeName("CA-210");
    SetCaSdkServer(this);
}

CSimCaSdkServer::~CSimCaSdkServer()
{
    SetCaSdkServer(nullptr);
}

// No fault step here: an absent meter still yields an application, and the absence shows at
// AutoConnect.
HRESULT CSimCaSdkServer::CreateApplication(std::shared_ptr<ICaSdkApplication>* application)
{
    *application = std::make_shared<Application>(m_state);
    return S_OK;
}
