#pragma once
#include "platform/camera/cameramodule.h"

#include <cstdint>

// The loaded camera module: the file's handle and its entry point; both empty while none is
// loaded. Every object record the library hands to the module carries a pointer to it.
struct ModuleBinding {
    void* handle = nullptr;
    maid::EntryPoint entry = nullptr;
};

// One asynchronous command: raised by one per completion the module reports.
struct CompletionRecord {
    uint32_t count = 0;
    int32_t result = 0;
};

// A module call on an object whose client reference is the binding; kResultFailed without an
// entry point.
int32_t CallModule(maid::ObjectRecord& object, uint32_t command, uint32_t param = 0,
                   uint32_t dataType = maid::kDataNone, intptr_t data = 0);
// The same with the library's completion procedure reporting into record.
int32_t CallModuleAsync(maid::ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType,
                        intptr_t data, CompletionRecord& record);
