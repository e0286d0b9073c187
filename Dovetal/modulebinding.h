#pragma once
#include "platform/camera/cameramodule.h"

#include <cstdint>
#include <list>

// One asynchronous command: raised by one per completion the module reports.
struct CompletionRecord {
    uint32_t count = 0;
    int32_t result = 0;
};

// The loaded camera module: the file's handle and its entry point; both empty while none is
// loaded. Every object record the library hands to the module carries a pointer to it.
struct ModuleBinding {
    void* handle = nullptr;
    maid::EntryPoint entry = nullptr;
    // The records of asynchronous commands. The module holds a record's address until it reports
    // the command complete, which may be after the caller stopped waiting (a failed idle call or
    // the time-out), so a record that has not been reported into stays here until the module is
    // unloaded; the list keeps every record at its address.
    std::list<CompletionRecord> completions;
};

// A module call on an object whose client reference is the binding; kResultFailed without an
// entry point.
int32_t CallModule(maid::ObjectRecord& object, uint32_t command, uint32_t param = 0,
                   uint32_t dataType = maid::kDataNone, intptr_t data = 0);
// The same with the library's completion procedure reporting into a record the binding keeps;
// record is null only when there is no binding to call.
int32_t CallModuleAsync(maid::ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType,
                        intptr_t data, CompletionRecord*& record);
// Forgets a record of CallModuleAsync whose command was reported complete. Any other record
// stays with the binding: even a module that refused the command keeps no promise not to report.
void ReleaseCompletion(maid::ObjectRecord& object, CompletionRecord* record);
