#include "model/adjustmentstore.h"

#include <algorithm>

#include "model/displaydevicemanager.h"

namespace {

struct Stores {
    Stores()
    {
        CDisplayDeviceManager::AddDeviceDeletedListener(
            [](const CDisplayDevice* device) { ForgetAdjustedDisplay(device); });
    }
    AdjustmentStore before;
    AdjustmentStore result;
    AdjustmentStore data;
    std::vector<CDisplayDevice*> lastAdjusted;
};

// Built on first use, which is also when the stores start listening for deleted devices: a store
// that was never used has nothing to forget. Never destroyed, so that the device manager may still
// delete devices during the program's exit.
Stores& TheStores()
{
    static auto* const stores = new Stores;
    return *stores;
}

}  // namespace

AdjustmentStore& BeforeAdjustmentStore() { return TheStores().before; }
AdjustmentStore& AdjustmentResultStore() { return TheStores().result; }
AdjustmentStore& AdjustmentDataStore() { return TheStores().data; }
std::vector<CDisplayDevice*>& LastAdjustedDisplays() { return TheStores().lastAdjusted; }

void StoreAdjustmentRecord(CDisplayDevice* display, int inputCode, const AdjustmentRecord& record,
                           AdjustmentStore& store)
{
    store[display][inputCode] = record;
}

const AdjustmentRecord* FindAdjustmentRecord(const AdjustmentStore& store, CDisplayDevice* display, int inputCode)
{
    const auto inputs = store.find(display);
    if (inputs == store.end())
        return nullptr;
    const auto found = inputs->second.find(inputCode);
    return found != inputs->second.end() ? &found->second : nullptr;
}

void ForgetAdjustedDisplay(const CDisplayDevice* display)
{
    Stores& stores = TheStores();
    for (AdjustmentStore* store : {&stores.before, &stores.result, &stores.data})
        store->erase(const_cast<CDisplayDevice*>(display));
    std::erase(stores.lastAdjusted, display);
}
