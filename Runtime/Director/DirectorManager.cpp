/*
 * Drives playback from the player loop: hooks tick the controllers through OnAdvanceTime and
 * OnFixedAdvanceTime and run the stages through ExecuteStage. AddToManager turns each binding of a
 * controller into one prepare job and into process jobs for the stages its player names. A stage
 * first applies the queued removals, insertions and destructions, then runs its prepare jobs,
 * waits for them and calls the process callbacks. The job lists have no lock, so they must not
 * change while jobs run; other threads hand in work through the static Schedule functions. The
 * constructor creates the static pool and stacks, and the destructor drains them before it
 * destroys them.
 */
#include "Runtime/Director/DirectorManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"

// The free lists and the three stacks are null until InitializeClass creates them, so Allocate,
// Free and the Schedule functions work only between InitializeClass and CleanupClass.
DirectorManager::ConnectionPool DirectorManager::m_ConnectionPool = {1.0f, 0, {0}, {0}, {nullptr}};
AtomicStack* DirectorManager::m_PlayableControllersScheduledForRemoval = nullptr;
AtomicStack* DirectorManager::m_PlayablesBeingRemoved = nullptr;
AtomicStack* DirectorManager::m_PlayablesBeingAdded = nullptr;
int32_t DirectorManager::m_NextUniqueId = 0;
float DirectorManager::m_DeltaTime = 0.0f;
float DirectorManager::m_DspTime = 0.0f;
float DirectorManager::m_UnscaledDeltaTime = 0.0f;
float DirectorManager::m_FixedDeltaTime = 0.0f;

namespace
{
RuntimeStatic<DirectorManager> s_DirectorManager(kMemDirector, true, "Director", 0);

void DirectorUpdateHook() { GetDirectorManager().ExecuteStage(kStageUpdate); }
void DirectorLateUpdateHook() { GetDirectorManager().ExecuteStage(kStageLateUpdate); }
void DirectorFixedUpdateHook() { GetDirectorManager().ExecuteStage(kStageFixedUpdate); }
void DirectorUpdateAnimationBeginHook() { GetDirectorManager().ExecuteStage(kStageAnimationBegin); }
void DirectorUpdateAnimationEndHook() { GetDirectorManager().ExecuteStage(kStageAnimationEnd); }
void DirectorFixedUpdatePostPhysicsHook() { GetDirectorManager().ExecuteStage(kStageFixedUpdatePostPhysics); }
void DirectorRenderImageHook() { GetDirectorManager().ExecuteStage(kStageRenderImage); }
void DirectorAdvanceTimeHook() { GetDirectorManager().OnAdvanceTime(); }
void DirectorFixedAdvanceTimeHook() { GetDirectorManager().OnFixedAdvanceTime(); }

void DirectorReleaseScriptPlayables()
{
    // Registered for both world destruction and leaving play mode. A second call in a row finds
    // the playables already gone and has nothing left to destroy.
    GetDirectorManager().ReleaseResourcesCreatedViaScripting(false);
}

/// A node of the deferral stacks carrying one pointer.
AtomicNode* NewDirectorNode(void* payload)
{
    AtomicNode* node = static_cast<AtomicNode*>(ORVEL_MALLOC_ALIGNED(kMemDirector, sizeof(AtomicNode), 16));
    node->_next = nullptr;
    // Only the first slot carries the payload; the code that pops a node reads data[0] and then
    // frees the node itself.
    node->data[0] = payload;
    node->data[1] = nullptr;
    node->data[2] = nullptr;
    return node;
}

void FreeDirectorNode(AtomicNode* node)
{
    ORVEL_FREE(kMemDirector, node);
}

/// Runs function over count indices on the job system and waits; on the calling
/// thread when the job system does not exist (tools and tests without workers).
void RunDirectorJobsAndWait(JobForEachFunc function, void* userData, int count)
{
    if (count <= 0)
        return;
    if (!JobQueueCreated())
    {
        for (int i = 0; i < count; ++i)
            function(userData, (unsigned)i);
        return;
    }
    // The fence is completed before returning, so userData has to stay valid only for the length
    // of the call, and callers may read the results right after it.
    JobFence fence;
    ScheduleJobForEachInternal(fence, function, userData, count, nullptr, kJobPriorityNormal);
    CompleteFenceInternal(fence);
}

// Fills the gap with the last element, so removal moves one element but does not keep the order.
// Only the first match goes: removing A from [A, B, A] leaves [A, B].
template<class T>
bool SwapRemoveFirst(dynamic_array<T>& array, const T& value)
{
    for (size_t i = 0; i < array.size(); ++i)
    {
        if (array[i] != value)
            continue;
        array[i] = array.back();
        array.pop_back();
        return true;
    }
    return false;
}

int32_t AtomicAddDirectorCounter(int32_t& counter, int32_t delta)
{
    // Returns the value after the addition; a negative delta counts down.
    return __atomic_add_fetch(&counter, delta, __ATOMIC_ACQ_REL);
}
}

DirectorManager& GetDirectorManager()
{
    return *s_DirectorManager.Get();
}

// ---------------------------------------------------------------------------
// Connection pool

ConnectionList* DirectorManager::ConnectionPool::CreateItem(int bucket)
{
    ConnectionList* list = new (kMemDirector, 16, __FILE__, __LINE__) ConnectionList();
    // Bucket 0 reserves 4 entries, bucket 1 reserves 8, and the last one, bucket 4, reserves 64.
    const size_t capacity = (size_t)4 << bucket;
    list->m_Inputs.reserve(capacity);
    list->m_Outputs.reserve(capacity);
    list->m_Bucket = bucket;
    AtomicAddDirectorCounter(m_CreatedCount[bucket], 1);
    // A new list counts as in flight at once because Allocate hands it straight out;
    // GrowEmptyBuckets takes this count back for the lists it puts on a free list.
    AtomicAddDirectorCounter(m_InFlightCount[bucket], 1);
    return list;
}

ConnectionList* DirectorManager::ConnectionPool::Allocate(int bucket)
{
    // The stack holds pointers to m_Node, so this cast is right only while m_Node is the first
    // member of ConnectionList. An empty stack gives null, which leads to CreateItem below.
    ConnectionList* list = reinterpret_cast<ConnectionList*>(m_FreeLists[bucket]->Pop());
    if (list != nullptr)
    {
        AtomicAddDirectorCounter(m_InFlightCount[bucket], 1);
    }
    else
    {
        list = CreateItem(bucket);
        int32_t expected = __atomic_load_n(&m_NeedsGrowth, __ATOMIC_ACQUIRE);
        // Leaves the flag at 1 whatever it was before; a failed exchange reloads expected and
        // tries again. The growth itself waits for the main thread in GrowEmptyBuckets.
        while (!__atomic_compare_exchange_n(&m_NeedsGrowth, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        {
        }
    }
    // Free pushes lists back with their old contents, so a recycled list has to be emptied here.
    list->m_Inputs.clear();
    list->m_Outputs.clear();
    return list;
}

void DirectorManager::ConnectionPool::Free(ConnectionList* list)
{
    if (list == nullptr)
        return;
    // Everything that reads the list comes before the push completes: once it is on the free list,
    // another thread may pop it and fill it.
    AtomicAddDirectorCounter(m_InFlightCount[list->m_Bucket], -1);
    m_FreeLists[list->m_Bucket]->Push(&list->m_Node);
}

ConnectionList* DirectorManager::ConnectionPool::SwitchBucket(ConnectionList* list)
{
    // There is no larger bucket to move to, so the list grows in place, for example from 64 to
    // 128, and keeps its bucket number. In this case the caller gets the same pointer back.
    if (list->m_Bucket >= kBucketCount - 1)
    {
        list->m_Inputs.reserve(list->m_Inputs.capacity() * 2);
        list->m_Outputs.reserve(list->m_Outputs.capacity() * 2);
        return list;
    }
    // A list of bucket 0 with 4 inputs moves to a list of bucket 1 with room for 8. The old
    // pointer goes back to the pool below, so callers must continue with the returned one.
    ConnectionList* next = Allocate(list->m_Bucket + 1);
    next->m_Inputs.assign(list->m_Inputs.begin(), list->m_Inputs.end());
    next->m_Outputs.assign(list->m_Outputs.begin(), list->m_Outputs.end());
    Free(list);
    return next;
}

void DirectorManager::ConnectionPool::GrowEmptyBuckets()
{
    DebugAssertMainThread();
    if (__atomic_load_n(&m_NeedsGrowth, __ATOMIC_ACQUIRE) == 0)
        return;
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        const int32_t created = __atomic_load_n(&m_CreatedCount[bucket], __ATOMIC_ACQUIRE);
        // A bucket that never created a list has shown no demand, and one that still has free
        // lists needs none, so both are skipped.
        if (created <= 0 || !m_FreeLists[bucket]->IsEmpty())
            continue;
        // With a factor of 1.0 and 6 lists created so far, 6 more are made and the created count
        // becomes 12, so the next refill of this bucket adds 12. The cast drops fractions.
        const int count = (int)((float)created * m_GrowthFactor);
        for (int i = 0; i < count; ++i)
        {
            ConnectionList* list = CreateItem(bucket);
            // CreateItem counted the list as in use, but it goes to the free list, so the count is
            // taken back.
            AtomicAddDirectorCounter(m_InFlightCount[bucket], -1);
            m_FreeLists[bucket]->Push(&list->m_Node);
        }
    }
    __atomic_store_n(&m_NeedsGrowth, 0, __ATOMIC_RELEASE);
}

void DirectorManager::ConnectionPool::ClearUnsafe()
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        // Free lists are null before InitializePool and after DestroyPool.
        if (m_FreeLists[bucket] == nullptr)
            continue;
        while (AtomicNode* node = m_FreeLists[bucket]->Pop())
            ORVEL_DELETE(reinterpret_cast<ConnectionList*>(node), kMemDirector);
    }
}

int DirectorManager::ConnectionPool::NumInFlightConnections() const
{
    // The buckets are read one after another, so while other threads allocate or free, the sum may
    // mix counts from slightly different moments.
    int total = 0;
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        total += __atomic_load_n(&m_InFlightCount[bucket], __ATOMIC_ACQUIRE);
    return total;
}

void DirectorManager::ConnectionPool::InitializePool(unsigned long, float growthFactor)
{
    // Overwrites the free list pointers without releasing what they held, so it belongs on a pool
    // that is new or has been through DestroyPool.
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        m_CreatedCount[bucket] = 0;
        m_InFlightCount[bucket] = 0;
        m_FreeLists[bucket] = CreateAtomicStack();
    }
    m_GrowthFactor = growthFactor;
    m_NeedsGrowth = 0;
}

void DirectorManager::ConnectionPool::DestroyPool()
{
    // The free lists are emptied while their stacks still exist. Lists still in use are not
    // reached from here.
    ClearUnsafe();
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        if (m_FreeLists[bucket] != nullptr)
            DestroyAtomicStack(m_FreeLists[bucket]);
        m_FreeLists[bucket] = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Life cycle

DirectorManager::DirectorManager()
{
    InitializeClass();
}

DirectorManager::~DirectorManager()
{
    // Order matters: stopped controllers leave the job lists first, then the script playables are
    // destroyed through the removal stack, and only then does CleanupClass destroy the stacks both
    // steps use.
    StopPlayableControllersScheduledForRemoval();
    ReleaseResourcesCreatedViaScripting(true);
    CleanupClass();
}

void DirectorManager::InitializeClass()
{
    gPlayerLoopCallbacks.DirectorUpdate = &DirectorUpdateHook;
    gPlayerLoopCallbacks.DirectorLateUpdate = &DirectorLateUpdateHook;
    gPlayerLoopCallbacks.DirectorFixedUpdate = &DirectorFixedUpdateHook;
    gPlayerLoopCallbacks.DirectorUpdateAnimationBegin = &DirectorUpdateAnimationBeginHook;
    gPlayerLoopCallbacks.DirectorUpdateAnimationEnd = &DirectorUpdateAnimationEndHook;
    gPlayerLoopCallbacks.DirectorFixedUpdatePostPhysics = &DirectorFixedUpdatePostPhysicsHook;
    gPlayerLoopCallbacks.DirectorRenderImage = &DirectorRenderImageHook;
    gPlayerLoopCallbacks.DirectorAdvanceTime = &DirectorAdvanceTimeHook;
    gPlayerLoopCallbacks.DirectorFixedAdvanceTime = &DirectorFixedAdvanceTimeHook;
    GlobalCallbacks::Get().didDestroyWorld.RegisterOnce(&DirectorReleaseScriptPlayables);
    GlobalCallbacks::Get().exitPlayMode.RegisterOnce(&DirectorReleaseScriptPlayables);

    // The growth factor of 1.0 makes a refill add as many lists as the bucket has created so far.
    m_ConnectionPool.InitializePool(0, 1.0f);
    m_PlayableControllersScheduledForRemoval = CreateAtomicStack();
    m_PlayablesBeingRemoved = CreateAtomicStack();
    m_PlayablesBeingAdded = CreateAtomicStack();
    m_NextUniqueId = 0;
}

void DirectorManager::CleanupClass()
{
    m_ConnectionPool.DestroyPool();
    AtomicStack** stacks[] = {&m_PlayableControllersScheduledForRemoval, &m_PlayablesBeingRemoved,
                              &m_PlayablesBeingAdded};
    for (AtomicStack** stack : stacks)
    {
        if (*stack == nullptr)
            continue;
        // Frees just the nodes that are left; the controllers or playables they point to are not
        // deleted here.
        while (AtomicNode* node = (*stack)->Pop())
            FreeDirectorNode(node);
        DestroyAtomicStack(*stack);
        *stack = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Registration

void DirectorManager::AddToManager(PlayableController* controller)
{
    // The prepare stage decides the clock: kStageFixedUpdate puts the controller on the fixed-step
    // list, while all other stages, kStageFixedUpdatePostPhysics included, put it on the per-frame
    // list.
    const DirectorStage prepareStage = controller->GetPrepareStage();
    if (prepareStage == kStageFixedUpdate)
        m_FixedPlayableControllers.push_back(controller);
    else
        m_PlayableControllers.push_back(controller);

    dynamic_array<DirectorPlayer*> players;
    dynamic_array<Playable*> playables;
    dynamic_array<int32_t> outputIndices;
    // The three arrays run in parallel, one entry for each binding, and are read below with the
    // same index.
    controller->GetBindingInfo(players, playables, outputIndices);
    const dynamic_array<uint64_t>& hashes = controller->GetTopologyHashes();
    const bool multithreaded = controller->GetFrameData().m_GraphMultithreadable != 0;

    dynamic_array<StageDesc> stages;
    for (size_t i = 0; i < players.size(); ++i)
    {
        // A binding without a stored hash starts at 0, so the first prepare that yields another
        // hash is treated as a topology change.
        DirectorJob job = {controller, players[i], outputIndices[i], playables[i], i < hashes.size() ? hashes[i] : 0};
        // The choice is made once, at registration; a later change of m_GraphMultithreadable does
        // not move jobs already in a list.
        if (multithreaded)
            m_MultithreadedPrepareJobs[prepareStage].push_back(job);
        else
            m_MainThreadPrepareJobs[prepareStage].push_back(job);

        // The array is reused for every player and GetStages appends to it, so stages of the
        // previous player have to go first.
        stages.clear();
        players[i]->GetStages(stages);
        for (const StageDesc& desc : stages)
        {
            // The stage indexes a fixed array below, so a description outside its range is
            // ignored.
            if ((int)desc.stage < 0 || (int)desc.stage >= kDirectorStageCount)
                continue;
            std::vector<ProcessFrameJobGroup>& groups = m_ProcessFrameJobGroups[desc.stage];
            ProcessFrameJobGroup* group = nullptr;
            for (ProcessFrameJobGroup& candidate : groups)
            {
                // Jobs are grouped by callback: two players that name the same callback for a
                // stage share one group with two jobs, and the callback runs once for both.
                if (candidate.callback == desc.callback)
                {
                    group = &candidate;
                    break;
                }
            }
            if (group == nullptr)
            {
                groups.push_back(ProcessFrameJobGroup{desc.callback, dynamic_array<DirectorJob>()});
                group = &groups.back();
            }
            // Process jobs carry a hash of 0 because only PrepareJob compares hashes.
            group->jobs.push_back(DirectorJob{controller, players[i], outputIndices[i], playables[i], 0});
        }
    }
}

void DirectorManager::RemoveJobsOfController(dynamic_array<DirectorJob>& jobs, PlayableController* controller)
{
    for (size_t i = 0; i < jobs.size();)
    {
        if (jobs[i].controller != controller)
        {
            ++i;
            continue;
        }
        // The index stays put, since the job moved in from the back may belong to the same
        // controller. Removing A from [A, B, A] gives [A, B], then [B], and only then does the
        // index advance.
        jobs[i] = jobs.back();
        jobs.pop_back();
    }
}

void DirectorManager::RemoveFromManager(PlayableController* controller)
{
    bool found = SwapRemoveFirst(m_PlayableControllers, controller);
    if (!found)
        found = SwapRemoveFirst(m_FixedPlayableControllers, controller);
    if (!found)
        return;
    // A controller stopped and played again before the stage sits in the list
    // twice; its removal must not leave an entry behind.
    while (SwapRemoveFirst(m_PlayableControllers, controller) || SwapRemoveFirst(m_FixedPlayableControllers, controller))
    {
    }
    // The prepare jobs are looked up under the stage the controller reports now, so that stage
    // must not change between AddToManager and this call; otherwise its jobs would stay behind
    // with a stale pointer.
    const DirectorStage prepareStage = controller->GetPrepareStage();
    RemoveJobsOfController(m_MultithreadedPrepareJobs[prepareStage], controller);
    RemoveJobsOfController(m_MainThreadPrepareJobs[prepareStage], controller);
    // Process jobs may sit in whatever stages the players named, so every stage is searched. A
    // group stays when its last job goes, and its callback may then receive an empty array.
    for (int stage = 0; stage < kDirectorStageCount; ++stage)
    {
        for (ProcessFrameJobGroup& group : m_ProcessFrameJobGroups[stage])
            RemoveJobsOfController(group.jobs, controller);
    }
}

void DirectorManager::RemoveFromManager(DirectorPlayer* player)
{
    dynamic_array<PlayableController*> collected(kMemTempAlloc);
    for (PlayableController* controller : m_PlayableControllers)
    {
        const dynamic_array<DirectorPlayer*>& players = controller->GetPlayers();
        // Starts false for a controller without players, which is therefore kept. Bound to {P, P}
        // it is collected for P, bound to {P, Q} it is not.
        bool onlyThisPlayer = !players.empty();
        for (DirectorPlayer* bound : players)
            onlyThisPlayer = onlyThisPlayer && bound == player;
        if (onlyThisPlayer)
            collected.push_back(controller);
    }
    // Removal happens in a second pass because it reorders the list the first loop walks.
    for (PlayableController* controller : collected)
        RemoveFromManager(controller);
}

// ---------------------------------------------------------------------------
// Deferred work

void DirectorManager::ScheduleForRemoval(PlayableController* controller)
{
    // The pending flag allows one node per controller on the stack, so a destroyed controller is
    // not deleted twice.
    if (controller == nullptr || controller->IsRemovalPending())
        return;
    // Set before the push: the main thread may pop the node at once and clear the flag, and
    // setting it afterwards would leave it on and block later removals.
    controller->SetRemovalPending(true);
    m_PlayableControllersScheduledForRemoval->Push(NewDirectorNode(controller));
}

void DirectorManager::ScheduleForInsertion(Playable* playable)
{
    // Has no check for duplicates, and destruction removes a single entry, so a playable must be
    // scheduled for insertion only once.
    m_PlayablesBeingAdded->Push(NewDirectorNode(playable));
}

void DirectorManager::ScheduleForDestruction(Playable* playable)
{
    if (playable == nullptr || !playable->MarkScheduledForDestruction())
        return;
    // Must precede the push, after which the main thread may delete the playable at any moment.
    playable->ClearScriptObjectNativePointer();
    m_PlayablesBeingRemoved->Push(NewDirectorNode(playable));
}

void DirectorManager::StopPlayableControllersScheduledForRemoval()
{
    while (AtomicNode* node = m_PlayableControllersScheduledForRemoval->Pop())
    {
        PlayableController* controller = static_cast<PlayableController*>(node->data[0]);
        FreeDirectorNode(node);
        // Cleared before the removal so that a controller that lives on can be scheduled again.
        controller->SetRemovalPending(false);
        RemoveFromManager(controller);
        // A controller that was only stopped remains alive. A destroyed one is deleted here, after
        // RemoveFromManager has taken it out of the controller and job lists.
        if (controller->IsDestroyed())
            ORVEL_DELETE(controller, kMemDirector);
    }
}

void DirectorManager::InsertAndDestroyPendingPlayables()
{
    // Insertions come first: a playable created and destroyed between two stages is on both
    // stacks, and the other order would add its pointer to the list after its deletion.
    while (AtomicNode* node = m_PlayablesBeingAdded->Pop())
    {
        m_ScriptPlayables.push_back(static_cast<Playable*>(node->data[0]));
        FreeDirectorNode(node);
    }
    while (AtomicNode* node = m_PlayablesBeingRemoved->Pop())
    {
        Playable* playable = static_cast<Playable*>(node->data[0]);
        FreeDirectorNode(node);
        SwapRemoveFirst(m_ScriptPlayables, playable);
        playable->DeallocateResources();
        ORVEL_DELETE(playable, kMemDirector);
    }
}

void DirectorManager::ReleaseResourcesCreatedViaScripting(bool)
{
    // The map holds positions in the array, so both are cleared together. Indices handed out
    // earlier are no longer valid afterwards.
    m_ScriptMethodIndexByClass.clear();
    m_ScriptMethods.clear_dealloc();
    dynamic_array<Playable*> playables(kMemTempAlloc);
    playables = m_ScriptPlayables;
    for (Playable* playable : playables)
    {
        // One already handed over for destruction is on the stack once already.
        if (!playable->MarkScheduledForDestruction())
            continue;
        playable->ClearScriptObjectNativePointer();
        m_PlayablesBeingRemoved->Push(NewDirectorNode(playable));
    }
    // Destroys the playables pushed above right away instead of leaving them to the next stage.
    InsertAndDestroyPendingPlayables();
}

// ---------------------------------------------------------------------------
// Frame

void DirectorManager::PrepareJob(DirectorJob& job)
{
    // PrepareFrame fills in the hash while it walks the graph. With 0 stored and 7 returned, the
    // player is told of the change and 7 is kept; the next frame returns 7 again and ends at the
    // comparison.
    unsigned long long hash = 0;
    job.controller->PrepareFrame(job.playable, hash);
    if (hash == job.topologyHash)
        return;
    FrameData& frameData = job.controller->GetFrameData();
    frameData.m_Flags |= FrameData::kTopologyChanged;
    job.player->PostProcessTopologyChangeMultithreaded(frameData, job.playable, job.outputIndex);
    job.topologyHash = hash;
}

void DirectorManager::PrepareFrameFunc(void* userData, unsigned index)
{
    PrepareJob(static_cast<DirectorJob*>(userData)[index]);
}

// The three stacks belong to no stage, so whichever stage runs next applies them, even one without
// jobs of its own.
void DirectorManager::ExecuteStage(DirectorStage stage)
{
    // Seven stages a frame, and most games register nothing in any of them:
    // a stage with nothing queued, no job of either kind and no player group
    // reads its lists and ends there.
    if (m_PlayableControllersScheduledForRemoval->IsEmpty() && m_PlayablesBeingAdded->IsEmpty() &&
        m_PlayablesBeingRemoved->IsEmpty() && m_MultithreadedPrepareJobs[stage].empty() &&
        m_MainThreadPrepareJobs[stage].empty() && m_ProcessFrameJobGroups[stage].empty())
        return;
    ExecuteStageWork(stage);
}

void DirectorManager::ExecuteStageWork(DirectorStage stage)
{
    // Both steps run before a job is touched, so no prepare or process job works on a controller
    // that is about to be deleted.
    StopPlayableControllersScheduledForRemoval();
    InsertAndDestroyPendingPlayables();

    dynamic_array<DirectorJob>& multithreaded = m_MultithreadedPrepareJobs[stage];
    dynamic_array<DirectorJob>& mainThread = m_MainThreadPrepareJobs[stage];
    std::vector<ProcessFrameJobGroup>& groups = m_ProcessFrameJobGroups[stage];
    JobFence fence;
    bool scheduled = false;
    if (!multithreaded.empty())
    {
        if (JobQueueCreated())
        {
            // Workers get a raw pointer into the array, so nothing may add or remove multithreaded
            // prepare jobs of this stage until the fence completes.
            ScheduleJobForEachInternal(fence, &DirectorManager::PrepareFrameFunc, multithreaded.data(),
                                       (int)multithreaded.size(), nullptr, kJobPriorityNormal);
            scheduled = true;
        }
        else
        {
            for (DirectorJob& job : multithreaded)
                PrepareJob(job);
        }
    }
    // Runs while the workers are still busy with the other list, so the two kinds of prepare jobs
    // overlap.
    for (DirectorJob& job : mainThread)
        PrepareJob(job);
    // The callbacks below use the frame data that the prepare jobs write, so all of these must
    // have finished.
    if (scheduled)
        CompleteFenceInternal(fence);

    for (size_t i = 0; i < groups.size(); ++i)
        groups[i].callback(groups[i].jobs);
}

namespace
{
float DirectorDeltaForMode(DirectorUpdateMode mode)
{
    switch (mode)
    {
    case kDirectorUpdateDspTime:
        return DirectorManager::m_DspTime;
    case kDirectorUpdateDeltaTime:
        return DirectorManager::m_DeltaTime;
    case kDirectorUpdateUnscaledDeltaTime:
        return DirectorManager::m_UnscaledDeltaTime;
    default:
        // A mode without a clock of its own yields 0, so Tick is still called but with no time
        // passed.
        return 0.0f;
    }
}
}

void DirectorManager::AdvanceTimeFunc(void* userData, unsigned index)
{
    PlayableController* controller = static_cast<PlayableController**>(userData)[index];
    controller->Tick(DirectorDeltaForMode(controller->GetTimeUpdateMode()));
}

void DirectorManager::FixedAdvanceTimeFunc(void* userData, unsigned index)
{
    // The fixed step applies to each controller of this list, whatever its time update mode.
    static_cast<PlayableController**>(userData)[index]->Tick(m_FixedDeltaTime);
}

void DirectorManager::OnAdvanceTime()
{
    // Comes before the early return so that the pool is refilled even in frames where no per-frame
    // controller is registered.
    m_ConnectionPool.GrowEmptyBuckets();
    if (m_PlayableControllers.empty())
        return;
    TimeManager* timeManager = GetTimeManagerPtr();
    // The deltas are stored before the jobs start because the workers read them from the static
    // fields. Without a time manager they are 0.
    m_DeltaTime = timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
    m_DspTime = m_DeltaTime;
    m_UnscaledDeltaTime = timeManager != nullptr ? (float)timeManager->GetUnscaledDeltaTime() : 0.0f;
    RunDirectorJobsAndWait(&DirectorManager::AdvanceTimeFunc, m_PlayableControllers.data(),
                           (int)m_PlayableControllers.size());
}

void DirectorManager::OnFixedAdvanceTime()
{
    if (m_FixedPlayableControllers.empty())
        return;
    TimeManager* timeManager = GetTimeManagerPtr();
    m_FixedDeltaTime = timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.0f;
    RunDirectorJobsAndWait(&DirectorManager::FixedAdvanceTimeFunc, m_FixedPlayableControllers.data(),
                           (int)m_FixedPlayableControllers.size());
}

// ---------------------------------------------------------------------------
// Script classes and ids

int16_t DirectorManager::CacheScriptingMethodsForClass(MonoClass* klass)
{
    std::map<MonoClass*, int16_t>::const_iterator found = m_ScriptMethodIndexByClass.find(klass);
    if (found != m_ScriptMethodIndexByClass.end())
        return found->second;
    MonoClass* playableClass = GetCoreScriptingClasses().playable;
    // A generic class shares the entry of its first non-generic parent. The result is stored under
    // that parent only, so the first lookup misses for the generic class each time and the second
    // one finds it.
    MonoClass* key = Scripting::GetFirstNonGenericParentClass(klass, playableClass);
    found = m_ScriptMethodIndexByClass.find(key);
    if (found != m_ScriptMethodIndexByClass.end())
        return found->second;

    // The names must stay in the order of PlayableScriptMethods::Slot, since the position in this
    // array is the slot number.
    static const char* const kMethodNames[PlayableScriptMethods::kSlotCount] = {"PrepareFrame", "ProcessFrame",
                                                                                "OnSetTime", "OnSetPlayState"};
    PlayableScriptMethods methods;
    bool any = false;
    for (int slot = 0; slot < PlayableScriptMethods::kSlotCount; ++slot)
    {
        methods.methods[slot] = Scripting::GetOverrideMethodOnly(kMethodNames[slot], key, playableClass);
        any = any || !methods.methods[slot].IsNull();
    }
    if (!any)
    {
        // The negative result is cached too, which spares later calls the search for overrides.
        m_ScriptMethodIndexByClass[key] = -1;
        return -1;
    }
    m_ScriptMethods.push_back(methods);
    // Taken after the push, so the first class gets 1 and 0 is never handed out; GetScriptMethods
    // subtracts the 1 again.
    const int16_t index = (int16_t)m_ScriptMethods.size();
    m_ScriptMethodIndexByClass[key] = index;
    return index;
}

const PlayableScriptMethods& DirectorManager::GetScriptMethods(int16_t index) const
{
    // Callers must rule out -1 first, as the index is not checked here.
    return m_ScriptMethods[(size_t)(index - 1)];
}

int32_t DirectorManager::GenerateUniqueId()
{
    // Threads calling at the same time get different ids; the first id after InitializeClass is 1.
    return __atomic_add_fetch(&m_NextUniqueId, 1, __ATOMIC_ACQ_REL);
}
