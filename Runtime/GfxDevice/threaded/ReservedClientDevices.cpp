/*
 * Lends graphics devices out and takes them back through two lists guarded by one mutex. A device
 * leaves the released list when it is reserved and returns there when it is released, so it can
 * serve many borrowers in turn.
 */
#include "Runtime/GfxDevice/threaded/ReservedClientDevices.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
struct Registry
{
    Mutex mutex;
    std::vector<GfxDevice*> reserved;
    std::vector<GfxDevice*> released;
};

Registry& GetRegistry()
{
    // Built on first use; C++ makes that initialization happen once even when threads race for it.
    static Registry registry;
    return registry;
}
}

GfxDevice* ReserveClientDevice()
{
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    GfxDevice* device = nullptr;
    if (!registry.released.empty())
    {
        device = registry.released.back();
        registry.released.pop_back();
    }
    else
    {
        device = InitializeGfxDevice(kGfxCreateSecondaryClient);
    }
    // A failed creation is passed on as null and not recorded.
    if (device != nullptr)
        registry.reserved.push_back(device);
    return device;
}

void ReleaseClientDevice(GfxDevice* device)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    // The search makes a second release of the same device do nothing.
    std::vector<GfxDevice*>::iterator found = std::find(registry.reserved.begin(), registry.reserved.end(), device);
    if (found == registry.reserved.end())
        return;
    registry.released.push_back(device);
    registry.reserved.erase(found);
}

void ReleaseThreadedDevices()
{
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    registry.reserved.clear();
    registry.released.clear();
}

int GetReservedClientDeviceCount()
{
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    return (int)registry.reserved.size();
}

int GetReleasedClientDeviceCount()
{
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    return (int)registry.released.size();
}
