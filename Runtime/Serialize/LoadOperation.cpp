/*
 * Carries loads and asset cleanup through two stages: Perform reads objects or closes streams, and
 * the Integrate methods finish on the main thread. A load hands m_InstanceIDs to the persistent
 * manager, and what it reads reaches the main thread through m_TimeSliceQueue. That queue is given
 * to the progress callback for each object read, then topped up with whatever the manager still
 * holds waiting. The factory functions at the end build the operations and queue those that have
 * work.
 */
#include "Runtime/Serialize/LoadOperation.h"

#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Serialize/SubstanceSystemHooks.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceManager.h"

namespace
{
// Reading stops short of 1 so that only finished work reports 1: 50 of 200 items give 50 x 0.9 /
// 200 = 0.225.
const float kLoadProgressMaximum = 0.9f;
}

LoadOperation::LoadOperation() : m_InstanceIDs(kMemDynamicArray)
{
}

void LoadOperation::InitializeProgress(LoadProgress& progress, int totalItems)
{
    // The record keeps raw pointers to this operation's members, so the operation must outlive it.
    progress.progress = &m_Progress;
    progress.maximum = kLoadProgressMaximum;
    progress.totalItems = (float)totalItems;
    progress.itemsDone = 0.0f;
    progress.callbacks.push_back(std::make_pair(&AddToTimeSliceAwakeFromLoadQueueProgressCallback, (void*)&m_TimeSliceQueue));
}

void LoadOperation::ExtractWaitingObjectsToTimeSliceQueue()
{
    dynamic_array<int> waiting(kMemSerialization);
    GetPersistentManager().ExtractTimeSliceAwakeFromLoadQueue(waiting);
    for (size_t i = 0; i < waiting.size(); ++i)
        m_TimeSliceQueue.AddReady(waiting[i]);
}

void LoadOperation::Perform()
{
    LoadProgress progress;
    InitializeProgress(progress, (int)m_InstanceIDs.size());
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    manager.LoadObjectsThreaded(m_InstanceIDs.data(), (int)m_InstanceIDs.size(), progress);
    // Still under the lock taken before the read, so no other holder of it can run between the two
    // steps.
    ExtractWaitingObjectsToTimeSliceQueue();
    manager.Unlock();
    m_InstanceIDs.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int timeoutMS)
{
    if (!m_TimeSliceQueue.IntegrateTimeSliced(timeoutMS))
        return false;
    // A drained queue is not enough: the load stays unfinished while the hook reports processing.
    // An unset hook counts as idle.
    if (gSubstanceSystemHooks.isProcessing != nullptr && gSubstanceSystemHooks.isProcessing())
        return false;
    return true;
}

void LoadOperation::IntegrateMainThread()
{
    m_TimeSliceQueue.FreeBlocks();
}

void LoadOperation::SetNoWorkToDo()
{
    SetProgress(1.0f);
    SetStatus(kPerformed);
    SetStatus(kIntegrated);
}

LoadResourceOperation* LoadResourceOperation::LoadResource(const std::string& path)
{
    LoadResourceOperation* operation = new LoadResourceOperation();
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
    {
        operation->SetNoWorkToDo();
        return operation;
    }
    ResourceManager::range range = path.empty() ? resources->GetAll() : resources->GetPathRange(path);
    if (range.first == range.second)
    {
        operation->SetNoWorkToDo();
        return operation;
    }
    // The list must be complete before AddToQueue, because Perform reads it and then empties it.
    for (ResourceManager::iterator it = range.first; it != range.second; ++it)
        resources->FindDependencies(it->second.GetInstanceID(), operation->m_InstanceIDs);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(m_ScriptLiveness);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool scriptLiveness)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(scriptLiveness);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
