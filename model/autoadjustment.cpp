#include "model/autoadjustment.h"

#include "app/modelcatalog.h"
#include "app/tracelog.h"
#include "model/displaydevice.h"

CAutoAdjustment::CAutoAdjustment() = default;

CAutoAdjustment::~CAutoAdjustment()
{
    if (m_cameraLibrary.IsBound()) {
        m_cameraLibrary.Call(&CCameraLibrary::DVT_SetCompressionLevel, m_savedImageKind);
        m_cameraLibrary.Call(&CCameraLibrary::DVT_SetLockCamera, 0);
        m_cameraLibrary.Call(&CCameraLibrary::DVT_CloseDevice);
    }
}

void CAutoAdjustment::LogSelected(int level, const char* text, int line) const
{
    if (!IsTraceLogActive())
        return;
    for (const CDisplayDevice* device : m_selectedDisplays) {
        if (device == nullptr)
            continue;
        const std::string model = GetModelTypeName(device->GetModelType());
        if (device->IsLan())
            TraceLogLan(device->GetMacAddressText(), device->GetIpAddressText(), level, model, kTraceNoDirection,
                        text, "model/autoadjustment", line);
        else if (device->IsSerial())
            TraceLogSerial(device->GetDisplayId().value_or(-1), level, model, kTraceNoDirection, text,
                           "model/autoadjustment", line);
    }
}
