#pragma once
// CASDK2, the library of the CA-410 meter, as the meter thread uses it. The control creates and
// frees the CASDK2Ca200 object; every other object belongs to the library and lives until the
// CASDK2Ca200 object that reached it is freed. Every member returns 0 for success.

#include <memory>

inline constexpr int kCasdk2NotConnected = 1;  // no meter answered AutoConnect

class CASDK2Memory {
public:
    virtual ~CASDK2Memory() = default;
};

class CASDK2Probe {
public:
    virtual ~CASDK2Probe() = default;
    // The probe's type name into a buffer of *length characters (terminated when it fits).
    virtual int get_TypeName(char* buffer, int* length) = 0;
    virtual int get_Lv(double* value) = 0;
    virtual int get_T(double* value) = 0;
    virtual int get_duv(double* value) = 0;
    virtual int get_sx(double* value) = 0;
    virtual int get_sy(double* value) = 0;
};

class CASDK2OutputProbes {
public:
    virtual ~CASDK2OutputProbes() = default;
    virtual int RemoveAll() = 0;
    virtual int Add(const char* name) = 0;
};

class CASDK2Ca {
public:
    virtual ~CASDK2Ca() = default;
    virtual int get_OutputProbes(CASDK2OutputProbes** probes) = 0;
    virtual int get_SingleProbe(CASDK2Probe** probe) = 0;
    virtual int get_Memory(CASDK2Memory** memory) = 0;
    virtual int put_RemoteMode(int mode) = 0;
    virtual int CalZero() = 0;
    virtual int Measure() = 0;
};

class CASDK2Cas {
public:
    virtual ~CASDK2Cas() = default;
    virtual int get_Item(int index, CASDK2Ca** ca) = 0;
};

// What stands behind the library: makes the connection of one CASDK2Ca200 object.
class ICasdk2Backend {
public:
    virtual ~ICasdk2Backend() = default;
    virtual int AutoConnect(std::unique_ptr<CASDK2Cas>* cas) = 0;
};
void SetCasdk2Backend(ICasdk2Backend* backend);  // nullptr uninstalls

class CASDK2Ca200 {
public:
    CASDK2Ca200();
    ~CASDK2Ca200();
    CASDK2Ca200(const CASDK2Ca200&) = delete;
    CASDK2Ca200& operator=(const CASDK2Ca200&) = delete;

    int AutoConnect();
    int get_Cas(CASDK2Cas** cas);

private:
    std::unique_ptr<CASDK2Cas> m_cas;
};
