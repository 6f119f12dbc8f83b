#pragma once

// The one Director of the process: it advances every playing controller once
// a frame (or once a fixed step) on worker threads, prepares the bound graphs
// before each of the seven stages and hands each stage callback all its jobs
// in one call. Insertions and destructions of script playables and removals
// of stopped controllers are pushed, from any thread, on lock-free stacks and
// applied by the main thread at the start of the next stage. Connection lists
// come from a pool of five capacity buckets.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"

class AtomicStack;

/// A managed playable class's overrides, a null method where it has none.
struct PlayableScriptMethods
{
    enum Slot
    {
        kPrepareFrame = 0,
        kProcessFrame = 1,
        kOnSetTime = 2,
        kOnSetPlayState = 3,
        kSlotCount = 4
    };
    ScriptingMethodMono methods[kSlotCount];
};

/// One stage callback with all the jobs it receives in a stage.
struct ProcessFrameJobGroup
{
    DirectorStageCallback callback;
    dynamic_array<DirectorJob> jobs;
};

class DirectorManager
{
public:
    enum { kBucketCount = 5 };

    /// Connection lists in five buckets of capacity 4 << bucket. Counters
    /// change atomically and the free lists are lock-free, so Allocate, Free
    /// and SwitchBucket may run on any thread; GrowEmptyBuckets runs on the
    /// main thread only.
    struct ConnectionPool
    {
        float m_GrowthFactor;
        int32_t m_NeedsGrowth;
        int32_t m_CreatedCount[kBucketCount];
        int32_t m_InFlightCount[kBucketCount];
        AtomicStack* m_FreeLists[kBucketCount];

        /// A list of the bucket with both arrays empty; creates one (and asks
        /// for growth) when the bucket's free list is empty.
        ConnectionList* Allocate(int bucket);
        /// Back to its bucket's free list.
        void Free(ConnectionList* list);
        /// The list moved to the next bucket (contents copied, old list freed);
        /// a list of the last bucket doubles both capacities in place.
        ConnectionList* SwitchBucket(ConnectionList* list);
        /// When an Allocate found a bucket empty: refills every empty bucket that
        /// has created lists with created count × growth factor new lists.
        void GrowEmptyBuckets();
        /// Frees every list of the free lists (lists in use are untouched).
        void ClearUnsafe();
        int NumInFlightConnections() const;
        /// Creates the five empty free lists with zero counters; the count is not used.
        void InitializePool(unsigned long count, float growthFactor);
        /// ClearUnsafe, then destroys the five free lists.
        void DestroyPool();

    private:
        ConnectionList* CreateItem(int bucket);
    };

    DirectorManager();
    virtual ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    virtual void MainThreadCleanup() {}

    void AddToManager(PlayableController* controller);
    /// Unregisters a controller at once; nothing for an unregistered one.
    void RemoveFromManager(PlayableController* controller);
    /// Unregisters the per-frame controllers bound only to this player.
    void RemoveFromManager(DirectorPlayer* player);
    static void ScheduleForRemoval(PlayableController* controller);
    static void ScheduleForInsertion(Playable* playable);
    static void ScheduleForDestruction(Playable* playable);

    void ExecuteStage(DirectorStage stage);
    void OnAdvanceTime();
    void OnFixedAdvanceTime();
    /// Destroys every script playable inserted so far; the flag is not used.
    void ReleaseResourcesCreatedViaScripting(bool cleanup);

    /// The 1-based index of the class's overrides, -1 for a class that overrides none.
    int16_t CacheScriptingMethodsForClass(MonoClass* klass);
    /// The overrides of an index of at least 1.
    const PlayableScriptMethods& GetScriptMethods(int16_t index) const;

    static int32_t GenerateUniqueId();

    void InitializeClass();
    void CleanupClass();

    // What tests and benchmarks inspect.
    const dynamic_array<PlayableController*>& GetPlayableControllers() const { return m_PlayableControllers; }
    const dynamic_array<PlayableController*>& GetFixedPlayableControllers() const { return m_FixedPlayableControllers; }
    const dynamic_array<DirectorJob>& GetMultithreadedPrepareJobs(DirectorStage stage) const { return m_MultithreadedPrepareJobs[stage]; }
    const dynamic_array<DirectorJob>& GetMainThreadPrepareJobs(DirectorStage stage) const { return m_MainThreadPrepareJobs[stage]; }
    const std::vector<ProcessFrameJobGroup>& GetProcessFrameJobGroups(DirectorStage stage) const { return m_ProcessFrameJobGroups[stage]; }
    const dynamic_array<Playable*>& GetScriptPlayables() const { return m_ScriptPlayables; }
    /// Applies the queued controller removals (the first step of every stage).
    void StopPlayableControllersScheduledForRemoval();
    /// Applies the queued insertions and destructions (the second step of every stage).
    void InsertAndDestroyPendingPlayables();

    static ConnectionPool m_ConnectionPool;
    static AtomicStack* m_PlayableControllersScheduledForRemoval;
    static AtomicStack* m_PlayablesBeingRemoved;
    static AtomicStack* m_PlayablesBeingAdded;
    static int32_t m_NextUniqueId;
    static float m_DeltaTime;
    static float m_DspTime;
    static float m_UnscaledDeltaTime;
    static float m_FixedDeltaTime;

private:
    /// The stage's work once something is queued or registered for it.
    __attribute__((noinline)) void ExecuteStageWork(DirectorStage stage);
    static void PrepareJob(DirectorJob& job);
    static void PrepareFrameFunc(void* userData, unsigned index);
    static void AdvanceTimeFunc(void* userData, unsigned index);
    static void FixedAdvanceTimeFunc(void* userData, unsigned index);
    static void RemoveJobsOfController(dynamic_array<DirectorJob>& jobs, PlayableController* controller);

    dynamic_array<DirectorJob> m_MultithreadedPrepareJobs[kDirectorStageCount];
    dynamic_array<DirectorJob> m_MainThreadPrepareJobs[kDirectorStageCount];
    std::vector<ProcessFrameJobGroup> m_ProcessFrameJobGroups[kDirectorStageCount];
    dynamic_array<PlayableController*> m_PlayableControllers;
    dynamic_array<PlayableController*> m_FixedPlayableControllers;
    std::map<MonoClass*, int16_t> m_ScriptMethodIndexByClass;
    dynamic_array<PlayableScriptMethods> m_ScriptMethods;
    dynamic_array<Playable*> m_ScriptPlayables;
};

/// The process's Director (created on first use when the run-time start-up has not made it).
DirectorManager& GetDirectorManager();
