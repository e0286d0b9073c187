#pragma once
// The program-wide current values. The user-interface thread writes them (connection setup);
// any thread reads them, so each is an atomic int. They are constant-initialised, so code that
// runs during static construction already sees the initial values.

#include <atomic>

// Model type of the whole wall, 1-34 (see modelcatalog.h); any other value names no model.
// 3 until the connection setup chooses one.
extern std::atomic<int> ModelType;

// 0 none chosen yet, 1 RS-232C, 2 LAN, 3 offline.
extern std::atomic<int> ConnectionMode;

// 1 once the service password was accepted in the connection setup, else 0.
extern std::atomic<int> ServiceMode;

// 1 while the main panel's Auto Transfer box is checked: page edits are sent at once. Only
// that box's handler writes it; pages and the edit guard read it.
extern std::atomic<int> AutoTransfer;

inline constexpr int kInitialModelType = 3;

inline constexpr int kConnectionModeNone = 0;
inline constexpr int kConnectionModeRs232c = 1;
inline constexpr int kConnectionModeLan = 2;
inline constexpr int kConnectionModeOffline = 3;

// Sets one of the values above for a scope and restores the previous value at its end
// (tests).
class ScopedAppValue {
public:
    ScopedAppValue(std::atomic<int>& value, int newValue);
    ~ScopedAppValue();
    ScopedAppValue(const ScopedAppValue&) = delete;
    ScopedAppValue& operator=(const ScopedAppValue&) = delete;

private:
    std::atomic<int>& m_value;
    int m_saved;
};

class ScopedModelType : public ScopedAppValue {
public:
    explicit ScopedModelType(int modelType) : ScopedAppValue(ModelType, modelType) {}
};

class ScopedAutoTransfer : public ScopedAppValue {
public:
    explicit ScopedAutoTransfer(int on) : ScopedAppValue(AutoTransfer, on) {}
};

class ScopedConnectionMode : public ScopedAppValue {
public:
    explicit ScopedConnectionMode(int mode) : ScopedAppValue(ConnectionMode, mode) {}
};
