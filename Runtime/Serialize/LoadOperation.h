#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"

#include <string>

struct LoadProgress;

/// Loads a list of objects by instance ID on the loading thread; the main
/// thread integrates them in time slices while the load goes on.
class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();

    void Perform() override;
    bool IntegrateTimeSliced(int timeoutMS) override;
    void IntegrateMainThread() override;

    /// Done without being queued: progress 1, status performed then integrated.
    void SetNoWorkToDo();

    dynamic_array<int>& GetInstanceIDs() { return m_InstanceIDs; }
    TimeSliceAwakeFromLoadQueue& GetTimeSliceQueue() { return m_TimeSliceQueue; }

protected:
    /// A progress record writing to this operation, with maximum 0.9 and the
    /// time-slice queue's callback.
    void InitializeProgress(LoadProgress& progress, int totalItems);
    /// Moves what the persistent manager left waiting into the time-slice queue.
    void ExtractWaitingObjectsToTimeSliceQueue();

    dynamic_array<int> m_InstanceIDs;
    TimeSliceAwakeFromLoadQueue m_TimeSliceQueue;
};

/// An asynchronous load of Resources entries with their dependencies.
class LoadResourceOperation : public LoadOperation
{
public:
    /// The operation for every entry under path (all entries for an empty
    /// path); with nothing to load it is done at once and not queued. The
    /// caller owns one reference.
    static LoadResourceOperation* LoadResource(const std::string& path);
};

/// Closes idle file streams on the loading thread, then collects unused
/// assets on the main thread while the loading thread waits.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool scriptLiveness) : m_ScriptLiveness(scriptLiveness) {}

    void Perform() override;
    void IntegrateMainThread() override;
    bool GetAllowParallelExecution() const override { return false; }

private:
    bool m_ScriptLiveness;
};

/// Creates and queues the operation; the caller owns one reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool scriptLiveness);
