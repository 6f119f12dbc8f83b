#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <atomic>

namespace
{
AsyncUploadManager gDefaultUploadManager;
std::atomic<AsyncUploadManager*> gUploadManager{nullptr};
}

AsyncUploadManager& GetAsyncUploadManager()
{
    AsyncUploadManager* manager = gUploadManager.load(std::memory_order_acquire);
    return manager != nullptr ? *manager : gDefaultUploadManager;
}

void SetAsyncUploadManager(AsyncUploadManager* manager)
{
    gUploadManager.store(manager, std::memory_order_release);
}
