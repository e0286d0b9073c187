/*
 * Plays a connected colour analyser behind the CASDK2 interfaces. The backend registers itself on
 * construction, and AutoConnect() hands out one object that implements all the interfaces. Each
 * call passes its step name to the fault settings first and returns 1 if the step fails. Measure()
 * keeps one reading and the value getters derive their results from it, so it has to come before
 * them.
 */
#include "sim/vendors/simcasdk2backend.h"

#include <cstring>
#include <string>

#include "model/cctfromxyz.h"

namespace {

// The interface getters hand out this same object, so those pointers are valid only as long as the
// pointer from AutoConnect() owns it. The live counter goes up and down with the object's
// lifetime.
class Objects final : public CASDK2Cas, CASDK2Ca, CASDK2OutputProbes, CASDK2Probe, CASDK2Memory {
public:
    Objects(SimPhotometricDisplay& display, CSimMeterFaults& faults, std::atomic<int>& live)
        : m_display(display), m_faults(faults), m_live(live)
    {
        ++m_live;
    }
    ~Objects() override { --m_live; }

    int get_Item(int index, CASDK2Ca** ca) override
    {
        // The collection has a single item, numbered from 1. The step is passed on before the
        // index is checked, so a wrong index still counts as a call.
        if (!Step("get_Item", std::to_string(index)) || index != 1)
            return 1;
        *ca = this;
        return 0;
    }
    int get_OutputProbes(CASDK2OutputProbes** probes) override { return Give("get_OutputProbes", probes); }
    int get_SingleProbe(CASDK2Probe** probe) override { return Give("get_SingleProbe", probe); }
    int get_Memory(CASDK2Memory** memory) override { return Give("get_Memory", memory); }
    int put_RemoteMode(int mode) override { return Step("put_RemoteMode", std::to_string(mode)) ? 0 : 1; }
    int CalZero() override { return Step("CalZero") ? 0 : 1; }
    int Measure() override
    {
        if (!Step("Measure"))
            return 1;
        // Kept so that luminance, colour temperature, duv and chromaticity all describe the same
        // moment, even if the display changes between the getters.
        m_light = m_display.Measure();
        return 0;
    }
    int RemoveAll() override { return Step("RemoveAll") ? 0 : 1; }
    int Add(const char* name) override { return Step("Add", name) ? 0 : 1; }
    int get_TypeName(char* buffer, int* length) override
    {
        if (!Step("get_TypeName") || !buffer || !length || *length <= 0)
            return 1;
        const std::string name = m_faults.TypeName();
        // On entry length is the buffer size, on return the number of characters without the
        // terminator. One place is reserved for the terminator: "CA-P427" in a buffer of 5 becomes
        // "CA-P" with length 4.
        const size_t count = std::min(name.size(), static_cast<size_t>(*length - 1));
        std::memcpy(buffer, name.data(), count);
        buffer[count] = '\0';
        *length = static_cast<int>(count);
        return 0;
    }
    int get_Lv(double* value) override { return Read("get_Lv", value, m_light.Y); }
    int get_T(double* value) override
    {
        double t = -1.0;
        // Only the temperature is asked for; the null pointer leaves out the duv, which get_duv()
        // requests in the mirrored way.
        ComputeCctAndDuvFromXYZ(m_light.X, m_light.Y, m_light.Z, &t, nullptr);
        return Read("get_T", value, t);
    }
    int get_duv(double* value) override
    {
        double duv = -1.0;
        ComputeCctAndDuvFromXYZ(m_light.X, m_light.Y, m_light.Z, nullptr, &duv);
        return Read("get_duv", value, duv);
    }
    int get_sx(double* value) override { return Read("get_sx", value, Chromaticity(true)); }
    int get_sy(double* value) override { return Read("get_sy", value, Chromaticity(false)); }

private:
    bool Step(const char* step, const std::string& argument = {}) { return m_faults.Step(step, argument); }
    template <class T>
    int Give(const char* step, T** out)
    {
        // The step runs before the pointer test, so a call with a null pointer also reaches the
        // fault settings.
        if (!Step(step) || !out)
            return 1;
        *out = this;
        return 0;
    }
    int Read(const char* step, double* out, double value)
    {
        if (!Step(step) || !out)
            return 1;
        *out = value;
        return 0;
    }
    double Chromaticity(bool x) const
    {
        double cx = 0.0;
        double cy = 0.0;
        SimPhotometricDisplay::ToChromaticity(m_light, cx, cy);
        return x ? cx : cy;
    }

    SimPhotometricDisplay& m_display;
    CSimMeterFaults& m_faults;
    std::atomic<int>& m_live;
    SimXyz m_light;
};

}  // namespace

CSimCasdk2Backend::CSimCasdk2Backend(SimPhotometricDisplay& display) : m_display(display)
{
    m_faults.SetTypeName("CA-P427");
    SetCasdk2Backend(this);
}

CSimCasdk2Backend::~CSimCasdk2Backend()
{
    // Withdraws the registration so that no pointer to this backend remains after it is gone.
    SetCasdk2Backend(nullptr);
}

int CSimCasdk2Backend::AutoConnect(std::unique_ptr<CASDK2Cas>* cas)
{
    // The step comes first, so an attempt is passed on even when the meter is set as absent; both
    // cases look like no connection to the caller.
    if (!m_faults.Step("AutoConnect") || m_faults.Absent())
        return kCasdk2NotConnected;
    *cas = std::make_unique<Objects>(m_display, m_faults, m_live);
    return 0;
}
