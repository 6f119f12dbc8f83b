#include "Runtime/Serialize/PreloadManager.h"

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
}

PreloadManager& GetPreloadManager()
{
    static PreloadManager manager;
    return manager;
}

void StopPreloadManager()
{
}
