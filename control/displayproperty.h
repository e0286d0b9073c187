#pragma once
// One display's connection: how it is reached (LAN or RS-232C), its serial number and model type.
// Only the parts the device model needs so far; the transports come with the connection layer.

#include <cstdint>
#include <string>

struct SerialPortSettings {
    int portNumber = 0;
    int timeout = 0;
};

struct ConnectionSettings {
    char address[20] = {};
    int port = 1024;
    char user[100] = {};
    char password[100] = {};
    int timeout = 0;
};

class CDisplayProperty {
public:
    CDisplayProperty();
    explicit CDisplayProperty(int modelType);
    virtual ~CDisplayProperty();

    virtual int GetSerialNumber() const;
    virtual void SetSerialNumber(int serialNumber);
    virtual int OpenSerial(const SerialPortSettings& settings);
    virtual int OpenLan(const ConnectionSettings& settings);
    virtual int Close();
    virtual bool IsLan() const;
    virtual bool IsSerial() const;
    virtual const ConnectionSettings* GetLanSettings() const;
    virtual const SerialPortSettings* GetSerialSettings() const;
    virtual std::string GetIpAddressText() const;
    virtual bool HasSerialNumber(int serialNumber) const;

protected:
    int m_serialNumber = -1;
    ConnectionSettings m_settings;
    SerialPortSettings m_serialSettings;
    enum class Transport { None, Serial, Lan } m_transport = Transport::None;
    int m_modelType = 0;
    std::string m_ipAddressText;
};
