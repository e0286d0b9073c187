#pragma once
// Small pieces the second-generation settings pages share: model-type tests, the device object
// seen as its series, and the device class's own getters and setters as bound-control callables.

#include "app/appglobals.h"
#include "model/pellardisplaydevice.h"
#include "view/settingspagebase.h"

#include <initializer_list>
#include <optional>

namespace PellarPage {

inline bool IsModel(std::initializer_list<int> types)
{
    const int model = ModelType.load();
    for (int type : types) {
        if (type == model) {
            return true;
        }
    }
    return false;
}

inline bool IsModelIn(int first, int last)
{
    const int model = ModelType.load();
    return model >= first && model <= last;
}

inline const CPellarDisplayDevice& AsPellar(const CDisplayDevice& device)
{
    return static_cast<const CPellarDisplayDevice&>(device);
}

inline CPellarDisplayDevice& AsPellar(CDisplayDevice& device)
{
    return static_cast<CPellarDisplayDevice&>(device);
}

template <typename T>
std::optional<int> AsInt(const std::optional<T>& value)
{
    if (!value) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// A getter of the device class as a bound-control getter.
template <typename T>
SettingGetter Getter(std::optional<T> (CPellarDisplayDevice::*get)() const)
{
    return [get](const CDisplayDevice& device) { return AsInt((AsPellar(device).*get)()); };
}

template <typename Member>
SettingSetter Setter(Member set)
{
    return [set](CDisplayDevice& device, int value) { (AsPellar(device).*set)(value); };
}

}  // namespace PellarPage
