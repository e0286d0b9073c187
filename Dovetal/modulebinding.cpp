/*
 * Carries commands to the camera module through the binding that an object's client reference
 * points to. An asynchronous call adds a record to the binding, and the module reports into it
 * through CompletionProc. The caller watches the record's count and then hands it to
 * ReleaseCompletion.
 */
#include "Dovetal/modulebinding.h"

namespace {

// reference is the record sent along with the command. A second report raises count again and
// overwrites result.
void CompletionProc(maid::ObjectRecord*, uint32_t, uint32_t, uint32_t, intptr_t, void* reference, int32_t result)
{
    if (auto* record = static_cast<CompletionRecord*>(reference)) {
        ++record->count;
        record->result = result;
    }
}

ModuleBinding* BindingOf(const maid::ObjectRecord& object)
{
    return static_cast<ModuleBinding*>(object.clientRef);
}

int32_t Call(maid::ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType, intptr_t data,
             maid::CompletionFunction completion, void* reference)
{
    const ModuleBinding* binding = BindingOf(object);
    if (binding == nullptr || binding->entry == nullptr) {
        return maid::kResultFailed;
    }
    return binding->entry(&object, command, param, dataType, data, completion, reference);
}

}  // namespace

int32_t CallModule(maid::ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType, intptr_t data)
{
    return Call(object, command, param, dataType, data, nullptr, nullptr);
}

int32_t CallModuleAsync(maid::ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType,
                        intptr_t data, CompletionRecord*& record)
{
    ModuleBinding* binding = BindingOf(object);
    if (binding == nullptr || binding->entry == nullptr) {
        record = nullptr;
        return maid::kResultFailed;
    }
    // The record exists before the call, since the module may report completion before its entry
    // point returns.
    record = &binding->completions.emplace_back();
    return Call(object, command, param, dataType, data, &CompletionProc, record);
}

void ReleaseCompletion(maid::ObjectRecord& object, CompletionRecord* record)
{
    ModuleBinding* binding = BindingOf(object);
    if (binding == nullptr || record == nullptr || record->count == 0) {
        return;
    }
    // Matched by address, because several records can hold equal values.
    binding->completions.remove_if([record](const CompletionRecord& kept) { return &kept == record; });
}
