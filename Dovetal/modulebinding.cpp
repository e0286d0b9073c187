#include "Dovetal/modulebinding.h"

namespace {

void CompletionProc(maid::ObjectRecord*, uint32_t, uint32_t, uint32_t, intptr_t, void* reference, int32_t result)
{
    if (auto* record = static_cast<CompletionRecord*>(reference)) {
        ++record->count;
        record->result = result;
    }
}

int32_t Call(maid::ObjectRecord& object, uint32_t command, uint32_t param, uint32_t dataType, intptr_t data,
             maid::CompletionFunction completion, void* reference)
{
    const auto* binding = static_cast<const ModuleBinding*>(object.clientRef);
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
                        intptr_t data, CompletionRecord& record)
{
    return Call(object, command, param, dataType, data, &CompletionProc, &record);
}
