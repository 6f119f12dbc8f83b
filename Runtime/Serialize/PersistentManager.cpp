#include "Runtime/Serialize/PersistentManager.h"

#include <cstdlib>

#include "Runtime/Core/Logging/LogAssert.h"

static PersistentManager* gPersistentManager = nullptr;

PersistentManager& GetPersistentManager()
{
    if (gPersistentManager == nullptr)
    {
        DebugStringToFile("The persistent manager is used before it exists.", 0, __FILE__, __LINE__, 1);
        std::abort();
    }
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    gPersistentManager = manager;
}
