#pragma once
// The one object of each command generation for a kind of service (command control, cache
// control), registered by its owner and read from any thread.

#include <atomic>

template <typename T>
class GenerationObjects {
public:
    static void Set(T* orvel, T* pellar)
    {
        s_orvel = orvel;
        s_pellar = pellar;
    }
    static T* Orvel() { return s_orvel; }
    static T* Pellar() { return s_pellar; }

private:
    static inline std::atomic<T*> s_orvel{nullptr};
    static inline std::atomic<T*> s_pellar{nullptr};
};
