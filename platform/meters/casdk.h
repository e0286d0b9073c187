#pragma once
// The CA-SDK server of the CA-210 and CA-310 meters, as the meter thread uses it: an application
// object that connects to the meter, its meter collection, meter 1 with its output-probe list,
// and the probe "P1" with its last reading. Objects are shared and released by dropping them.
// Every call returns an HRESULT; a failing one ends the caller's operation.

#include <memory>
#include <string>

#include "platform/hresult.h"

// No CA-SDK server is installed.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);

class ICaSdkProbe {
public:
    virtual ~ICaSdkProbe() = default;
    virtual HRESULT GetTypeName(std::string* name) = 0;
    virtual HRESULT GetLv(float* value) = 0;
    virtual HRESULT GetT(int* value) = 0;
    virtual HRESULT GetDuv(float* value) = 0;
    virtual HRESULT GetX(float* value) = 0;
    virtual HRESULT GetY(float* value) = 0;
};

class ICaSdkOutputProbes {
public:
    virtual ~ICaSdkOutputProbes() = default;
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT Add(const std::string& name) = 0;
    // The probe of the named item; S_OK with a null probe when the item has no probe interface.
    virtual HRESULT GetItem(const std::string& name, std::shared_ptr<ICaSdkProbe>* probe) = 0;
};

class ICaSdkMeter {
public:
    virtual ~ICaSdkMeter() = default;
    virtual HRESULT GetOutputProbes(std::shared_ptr<ICaSdkOutputProbes>* probes) = 0;
    virtual HRESULT SetRemoteMode(int mode) = 0;
    virtual HRESULT CalZero() = 0;
    virtual HRESULT Measure(int mode) = 0;
};

class ICaSdkMeters {
public:
    virtual ~ICaSdkMeters() = default;
    virtual HRESULT GetItem(int index, std::shared_ptr<ICaSdkMeter>* meter) = 0;
};

class ICaSdkApplication {
public:
    virtual ~ICaSdkApplication() = default;
    virtual HRESULT AutoConnect() = 0;
    virtual HRESULT GetCas(std::shared_ptr<ICaSdkMeters>* meters) = 0;
};

// The server: creates and starts the application object.
class ICaSdkServer {
public:
    virtual ~ICaSdkServer() = default;
    virtual HRESULT CreateApplication(std::shared_ptr<ICaSdkApplication>* application) = 0;
};

// A started application object of the installed server; REGDB_E_CLASSNOTREG when none is.
HRESULT CreateCaSdkApplication(std::shared_ptr<ICaSdkApplication>* application);
void SetCaSdkServer(ICaSdkServer* server);  // nullptr uninstalls
