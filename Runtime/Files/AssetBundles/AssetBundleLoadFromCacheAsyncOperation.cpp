#include "Runtime/Files/AssetBundles/AssetBundleLoadFromCacheAsyncOperation.h"

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"

AssetBundleLoadFromCacheAsyncOperation::AssetBundleLoadFromCacheAsyncOperation(const std::string& url)
    : AssetBundleLoadFromStreamAsyncOperation(url)
    , m_URL(url)
    , m_JobDone(false)
{
    SetThreadedConversion(true);
}

void AssetBundleLoadFromCacheAsyncOperation::Execute()
{
    SetCachePath(Cache::URLToPath(m_URL, m_Hash));
    // The cache must exist before the worker asks for it.
    GetCachingManager();
    // The job holds a reference of its own until the main thread integrates.
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    if (!queue.IsInitialized())
    {
        LoadCachedArchiveJob(this);
        return;
    }
    queue.ScheduleJob(&AssetBundleLoadFromCacheAsyncOperation::LoadCachedArchiveJob, this);
}

void AssetBundleLoadFromCacheAsyncOperation::LoadCachedArchiveJob(void* userData)
{
    AssetBundleLoadFromCacheAsyncOperation* operation = static_cast<AssetBundleLoadFromCacheAsyncOperation*>(userData);
    if (operation->GetResult() != kAssetBundleLoadCancelled)
        operation->LoadCachedArchive();
    operation->m_JobDone.store(true);
}

void AssetBundleLoadFromCacheAsyncOperation::ExecuteSynchronously()
{
    SetCachePath(Cache::URLToPath(m_URL, m_Hash));
    LoadCachedArchiveJob(this);
    Update();
}

void AssetBundleLoadFromCacheAsyncOperation::Update()
{
    if (IsDone() || !m_JobDone.load())
        return;
    // Integration drops the reference the job held; a miss has no reader and makes nothing.
    IntegrateImmediately();
    SetStatus(kIntegrated);
}
