#include "control/displayproperty.h"

#include <cstring>

CDisplayProperty::CDisplayProperty() = default;

CDisplayProperty::CDisplayProperty(int modelType) : m_modelType(modelType) {}

CDisplayProperty::~CDisplayProperty() = default;

int CDisplayProperty::GetSerialNumber() const { return m_serialNumber; }

void CDisplayProperty::SetSerialNumber(int serialNumber) { m_serialNumber = serialNumber; }

int CDisplayProperty::OpenSerial(const SerialPortSettings& settings)
{
    if (m_transport == Transport::Lan)
        return -1;
    m_transport = Transport::Serial;
    m_serialSettings = settings;
    return 0;
}

int CDisplayProperty::OpenLan(const ConnectionSettings& settings)
{
    if (m_transport == Transport::Serial)
        return -1;
    m_transport = Transport::Lan;
    m_settings = settings;
    m_settings.address[sizeof(m_settings.address) - 1] = '\0';
    m_ipAddressText = m_settings.address;
    return 0;
}

int CDisplayProperty::Close()
{
    m_transport = Transport::None;
    return 0;
}

bool CDisplayProperty::IsLan() const { return m_transport == Transport::Lan; }

bool CDisplayProperty::IsSerial() const { return m_transport == Transport::Serial; }

const ConnectionSettings* CDisplayProperty::GetLanSettings() const
{
    return IsLan() ? &m_settings : nullptr;
}

const SerialPortSettings* CDisplayProperty::GetSerialSettings() const
{
    return IsSerial() ? &m_serialSettings : nullptr;
}

std::string CDisplayProperty::GetIpAddressText() const { return m_ipAddressText; }

bool CDisplayProperty::HasSerialNumber(int serialNumber) const { return m_serialNumber == serialNumber; }
