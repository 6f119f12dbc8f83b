#include "Runtime/Core/Jobs/JobQueue.h"

#include <chrono>
#include <climits>
#include <sched.h>
#include <new>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Thread.h"

AtomicStack* JobQueue::g_GroupPool = nullptr;
AtomicStack* JobQueue::g_JobPool = nullptr;

namespace
{
JobQueue* g_Queue = nullptr;
// Queues constructed and not yet shut down: the pools' contents are freed only
// when the last of them shuts down, as another queue may be popping from them.
int g_LiveQueueCount = 0;

const uint32_t kCountMask = 0x7fffffffu;

inline int64_t SteadyNanoseconds()
{
    return (int64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline uint32_t IDTag(uint64_t versionTag)
{
    return (uint32_t)versionTag + 2;
}

inline void Pause()
{
    AtomicList::Relax();
}

// A thread waiting on work that other threads hold (jobs they run, a take on
// its way into a stash) pauses, and after a while of it lets other threads
// run: on a busy machine the thread it waits for may be one that lost its
// processor, and a waiter that keeps its own gets it back later itself.
class IdleRounds
{
public:
    void Wait()
    {
        if (++m_Rounds < kPausesBeforeYield)
            Pause();
        else
        {
            m_Rounds = 0;
            sched_yield();
        }
    }

private:
    static const unsigned kPausesBeforeYield = 64;
    unsigned m_Rounds = 0;
};

inline JobGroup* GroupOfNode(const AtomicNode* node)
{
    return (JobGroup*)GetAtomicNodeData(node, 0);
}

void CreateJobPools()
{
    if (JobQueue::g_GroupPool == nullptr)
        JobQueue::g_GroupPool = CreateAtomicStack();
    if (JobQueue::g_JobPool == nullptr)
        JobQueue::g_JobPool = CreateAtomicStack();
}

void FreePoolContents()
{
    while (AtomicNode* node = JobQueue::g_GroupPool->Pop())
    {
        JobGroup* group = GroupOfNode(node);
        group->~JobGroup();
        free_alloc_internal(group, kMemThread);
        free_alloc_internal(node, kMemThread);
    }
    while (AtomicNode* job = JobQueue::g_JobPool->Pop())
        free_alloc_internal(job, kMemThread);
}

void DestroyJobPoolsIfUnused()
{
    if (__atomic_load_n(&g_LiveQueueCount, __ATOMIC_ACQUIRE) != 0)
        return;
    DestroyAtomicStack(JobQueue::g_GroupPool);
    DestroyAtomicStack(JobQueue::g_JobPool);
    JobQueue::g_GroupPool = nullptr;
    JobQueue::g_JobPool = nullptr;
}

// A worker's finished job records and group nodes, handed back to the shared
// pools a batch at a time: one exchange on a pool's head instead of one per
// job, which the scheduling thread would otherwise fight over with every
// worker. The worker returns what it holds before it sleeps and when it ends.
struct NodeBatch
{
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    unsigned count = 0;
};
struct WorkerBatches
{
    NodeBatch records;
    NodeBatch groups;
};
const unsigned kNodeBatch = 32;
__thread WorkerBatches* t_WorkerBatches = nullptr;

void FlushNodes(NodeBatch& batch, AtomicStack* pool)
{
    if (batch.first != nullptr)
        pool->PushAll(batch.first, batch.last);
    batch = NodeBatch();
}

void FlushWorkerBatches(WorkerBatches& batches)
{
    FlushNodes(batches.records, JobQueue::g_JobPool);
    FlushNodes(batches.groups, JobQueue::g_GroupPool);
}

// A thread that is not a worker batches what the jobs it runs while it waits
// give back as well; the batches go back to the pools before the wait returns.
// (A wait nested in a job keeps the batches of the thread it runs on.)
class WaiterBatches
{
public:
    WaiterBatches() : m_Own(t_WorkerBatches == nullptr)
    {
        if (m_Own)
            t_WorkerBatches = &m_Batches;
    }
    ~WaiterBatches()
    {
        if (!m_Own)
            return;
        t_WorkerBatches = nullptr;
        FlushWorkerBatches(m_Batches);
    }
    WaiterBatches(const WaiterBatches&) = delete;
    WaiterBatches& operator=(const WaiterBatches&) = delete;

private:
    WorkerBatches m_Batches;
    bool m_Own;
};

inline void ReleaseNode(AtomicNode* node, NodeBatch* batch, AtomicStack* pool)
{
    if (batch == nullptr)
    {
        pool->Push(node);
        return;
    }
    node->Link(batch->first);
    if (batch->first == nullptr)
        batch->last = node;
    batch->first = node;
    if (++batch->count == kNodeBatch)
        FlushNodes(*batch, pool);
}

inline void ReleaseJobRecord(JobInfo* job)
{
    WorkerBatches* batches = t_WorkerBatches;
    ReleaseNode(job, batches != nullptr ? &batches->records : nullptr, JobQueue::g_JobPool);
}

/// Returns the node of a group that is done with (its data word still points at the group).
inline void ReleaseGroupNode(AtomicNode* node)
{
    WorkerBatches* batches = t_WorkerBatches;
    ReleaseNode(node, batches != nullptr ? &batches->groups : nullptr, JobQueue::g_GroupPool);
}

// A worker takes up to this many jobs of one group off the high-priority stack
// in one exchange, and only while the group has enough jobs left for every
// thread to get that many twice over: small groups (a parallel for with one
// job per thread, say) still spread one job per thread. The jobs it does not
// run at once wait in its stash, where every other thread can still take them.
// A group's chain is cut into runs of this length when it is made, and every
// job notes where its run ends: a take from the middle of a run takes the rest
// of it without walking the jobs, so the exchange's window stays short however
// many threads take from the stack.
const unsigned kJobTakeBatch = 16;

// A group's records are taken off the pool up to this many at a time.
const unsigned kRecordTake = 32;

struct TakeContext
{
    unsigned threads;
};

const uintptr_t kRunLeftMask = 15;
static_assert(kJobTakeBatch - 1 <= kRunLeftMask, "a run's length must fit the run word's low bits");

inline uintptr_t RunWord(const JobInfo* end, unsigned left)
{
    return (uintptr_t)end | left;
}

// A record's run word and next pointer as a take reads them: the record may
// meanwhile have been taken and reused by another thread, or be a fresh block
// the allocator was still writing (the exchange then fails and the result is
// thrown away). The race detector's build reads them in plain, out of its
// sight as the stack's own read of a next pointer is (its instrumented atomic
// loads would be seen); the others with relaxed loads.
#if ORVEL_THREAD_SANITIZER
#define ORVEL_TAKE_READ(field) (field)
#else
#define ORVEL_TAKE_READ(field) __atomic_load_n(&(field), __ATOMIC_RELAXED)
#endif

// Kept out of the race detector's sight as a whole (see ORVEL_TAKE_READ).
#if ORVEL_THREAD_SANITIZER
__attribute__((no_sanitize("thread"), noipa))
#endif
const AtomicNode* JobRunToTake(const AtomicNode* top, unsigned most, unsigned& count, void* context)
{
    const JobInfo* job = (const JobInfo*)top;
    JobGroup* group = job->group;
    TakeContext* take = (TakeContext*)context;
    // The group's count is read once per take: every finishing job writes it.
    const unsigned spare = (__atomic_load_n(&group->remaining, __ATOMIC_RELAXED) & kCountMask) / (take->threads * 2);
    const unsigned limit = spare < most ? spare : most;
    if (limit <= 1)
    {
        count = 1;
        return top;
    }
    const uintptr_t run = ORVEL_TAKE_READ(job->run);
    const unsigned left = (unsigned)(run & kRunLeftMask);
    if (left < limit)
    {
        count = left + 1;
        return (const AtomicNode*)(run & ~kRunLeftMask);
    }
    // Fewer than the run holds: walked (the run's jobs are linked in order).
    const AtomicNode* end = top;
    count = 1;
    while (count < limit)
    {
        const AtomicNode* next = ORVEL_TAKE_READ(end->_next);
        if (next == nullptr)
            break;
        end = next;
        ++count;
    }
    return end;
}
#undef ORVEL_TAKE_READ

// The stash of the worker running on this thread, and the queue it belongs to.
__thread JobQueue* t_StashQueue = nullptr;
__thread AtomicStack* t_Stash = nullptr;

// Counts a chain of jobs and finds its last one.
unsigned CountChain(JobInfo* first, JobInfo*& last)
{
    unsigned count = 0;
    last = nullptr;
    for (JobInfo* job = first; job != nullptr; job = job->NextJob())
    {
        last = job;
        ++count;
    }
    return count;
}

inline void SetJobFunction(JobInfo* job, void* function, void* userData, uint32_t index)
{
    job->data[0] = function;
    job->data[1] = userData;
    job->data[2] = (void*)(uintptr_t)index;
}
}

// ---------------------------------------------------------------------------
// Construction and shut-down

JobQueue::JobQueue(unsigned workerCount, int firstProcessor, int flags, const char* queueName, const char* workerName)
    : m_HighPriorityStack(nullptr)
    , m_Queue(nullptr)
    , m_MainThreadQueue(nullptr)
    , m_DefaultGroup(nullptr)
    , m_DefaultGroupTag(0)
    , m_WorkerCount(workerCount)
    , m_WakeCeiling((int)workerCount)
    , m_ShutdownMode(kShutdownRunning)
    , m_Stashes(nullptr)
    , m_JobsAnnouncedUntil(0)
    , m_Threads(nullptr)
    , m_WorkerStarts(nullptr)
    , m_StashesClaimed(0)
    , m_QueueName(queueName)
    , m_WorkerName(workerName)
    , m_Flag((flags & 2) != 0)
    , m_ShutdownStarted(0)
    , m_BusyDequeuers(0)
    , m_Spinning(0)
    , m_JobsLeftToSpinners(0)
    , m_WakeCounter(0)
    , m_WakesOnTheirWay(0)
    , m_WakeUpsToPassOn(0)
    , m_SleepingWorkers(0)
{
    // A queue built without CreateJobQueue (the background queue, say) still finds pools.
    CreateJobPools();
    __atomic_add_fetch(&g_LiveQueueCount, 1, __ATOMIC_SEQ_CST);

    m_WakeSemaphore.Create();
    m_HighPriorityStack = CreateAtomicStack();
    m_Queue = CreateAtomicQueue();
    m_MainThreadQueue = CreateAtomicQueue();

    m_DefaultGroup = CreateGroup(0, JobGroupID{ nullptr, 0 });
    m_DefaultGroupTag = IDTag(m_DefaultGroup->jobs.Tag());

    if (workerCount == 0)
        return;
    // Each worker's stash on a line of its own: a worker's pushes and pops
    // of its stash then take no other worker's.
    static_assert(AtomicContainerBytes(sizeof(AtomicStack)) == kStashStride, "a stash per line");
    m_Stashes = (unsigned char*)malloc_internal(kStashStride * workerCount, (int)kAtomicContainerLine, kMemThread, 0,
                                                __FILE__, __LINE__);
    for (unsigned i = 0; i < workerCount; ++i)
        new (&Stash(i)) AtomicStack();
    m_Threads = (Thread*)malloc_internal(sizeof(Thread) * workerCount, 16, kMemThread, 0, __FILE__, __LINE__);
    m_WorkerStarts =
        (WorkerStart*)malloc_internal(sizeof(WorkerStart) * workerCount, 16, kMemThread, 0, __FILE__, __LINE__);
    for (unsigned i = 0; i < workerCount; ++i)
    {
        Thread* thread = new (&m_Threads[i]) Thread();
        thread->SetName(workerName);
        int processor = -1;
        // Distinct tags for each worker (and apart from the creating thread's);
        // beyond the 31 bits of the tag a worker gets none.
        if (firstProcessor >= 0 && firstProcessor + (int)i < 31)
            processor = 1 << (firstProcessor + (int)i);
        m_WorkerStarts[i] = WorkerStart{ this, i, processor };
    }
    // Each thread start costs its maker a stack mapping and a clone (a queue of
    // fourteen held its maker up for about 2 ms): this thread starts the first
    // worker only, and each worker starts the next two of the tree before it
    // looks for work. Nothing waits for a worker to be up: jobs scheduled
    // meanwhile are there for the workers that are, and for each one as it comes.
    StartWorker(0);
}

void JobQueue::StartWorker(unsigned index)
{
    m_Threads[index].Run(WorkLoop, &m_WorkerStarts[index], 0, m_WorkerStarts[index].processor);
    if (m_Threads[index].GetPlatformThread().GetHandle() != 0)
        return;
    for (unsigned next = 2 * index + 1; next <= 2 * index + 2 && next < m_WorkerCount; ++next)
        StartWorker(next);
}

JobQueue::~JobQueue()
{
    Shutdown(kShutdownImmediately);
    m_WakeSemaphore.Destroy();
}

void JobQueue::Shutdown(int mode)
{
    if (!__sync_bool_compare_and_swap(&m_ShutdownStarted, 0, 1))
        return;
    __atomic_store_n(&m_ShutdownMode, mode, __ATOMIC_SEQ_CST);
    if (m_WorkerCount != 0)
    {
        for (unsigned i = 0; i < m_WorkerCount; ++i)
            WakeOne();
        // In the order they were made: a worker has started the ones after
        // it before it can end, so each is running (or failed to) by its join.
        for (unsigned i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].WaitForExit(true);
        for (unsigned i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].~Thread();
        free_alloc_internal(m_Threads, kMemThread);
        m_Threads = nullptr;
        free_alloc_internal(m_WorkerStarts, kMemThread);
        m_WorkerStarts = nullptr;
        // Jobs a worker left in its stash (a stop "now") share the fate of those
        // left on the high-priority stack.
        for (unsigned i = 0; i < m_WorkerCount; ++i)
        {
            if (JobInfo* chain = (JobInfo*)Stash(i).PopAll())
            {
                // Part of a run may have stayed on the stack: each of these
                // jobs is a run of its own there.
                JobInfo* last = nullptr;
                for (JobInfo* job = chain; job != nullptr; job = job->NextJob())
                {
                    __atomic_store_n(&job->run, RunWord(job, 0), __ATOMIC_RELAXED);
                    last = job;
                }
                m_HighPriorityStack->PushAll(chain, last);
            }
            Stash(i).~AtomicStack();
        }
        free_alloc_internal(m_Stashes, kMemThread);
        m_Stashes = nullptr;
    }

    while (AtomicNode* node = m_MainThreadQueue->Dequeue())
        RunMainThreadGroup(node);
    // Groups still waiting in the normal queue are not run; the queue lets go of them.
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        JobGroup* group = GroupOfNode(node);
        group->queueNode = node;
        DropQueueReference(group);
    }

    g_GroupPool->Push(m_DefaultGroup->queueNode);
    m_DefaultGroup = nullptr;
    if (__atomic_sub_fetch(&g_LiveQueueCount, 1, __ATOMIC_SEQ_CST) == 0)
        FreePoolContents();

    DestroyAtomicQueue(m_Queue);
    DestroyAtomicStack(m_HighPriorityStack);
    DestroyAtomicQueue(m_MainThreadQueue);
    m_Queue = nullptr;
    m_HighPriorityStack = nullptr;
    m_MainThreadQueue = nullptr;
}

void JobQueue::SetThreadPriority(ThreadPriority priority)
{
    for (unsigned i = 0; i < m_WorkerCount && m_Threads != nullptr; ++i)
        m_Threads[i].SetPriority(priority);
}

// ---------------------------------------------------------------------------
// Groups

JobInfo* JobQueue::AllocateJob()
{
    JobInfo* job = (JobInfo*)g_JobPool->Pop();
    if (job == nullptr)
    {
        job = (JobInfo*)malloc_internal(sizeof(JobInfo), 16, kMemThread, 0, __FILE__, __LINE__);
        // A thread walking a stack from a node that was taken meanwhile may
        // follow that node's link to this record as soon as the caller links
        // it, and then this record's own link: it must be a node or null by
        // then, never the fresh block's leftover bytes.
        job->Link(nullptr);
        __atomic_store_n(&job->run, RunWord(job, 0), __ATOMIC_RELAXED);
#if ORVEL_THREAD_SANITIZER
        // The race detector refuses fences; its build keeps the order at the compiler.
        __atomic_signal_fence(__ATOMIC_RELEASE);
#else
        __atomic_thread_fence(__ATOMIC_RELEASE);
#endif
    }
    return job;
}

AtomicNode* JobQueue::AllocateGroupNode()
{
    AtomicNode* node = g_GroupPool->Pop();
    if (node != nullptr)
        return node;
    node = (AtomicNode*)malloc_internal(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    // As for a fresh job record: a stale walker may reach it.
    node->Link(nullptr);
    JobGroup* group = (JobGroup*)malloc_internal(sizeof(JobGroup), 16, kMemThread, 0, __FILE__, __LINE__);
    new (group) JobGroup();
    group->jobs.Init();
    node->data[1] = node->data[2] = nullptr;
    SetAtomicNodeData(node, 0, group);
    return node;
}

JobGroup* JobQueue::CreateGroup(unsigned jobCount, JobGroupID dependency)
{
    return CreateGroupOfJobs(jobCount, dependency, nullptr, nullptr);
}

JobGroup* JobQueue::CreateGroupOfJobs(unsigned jobCount, JobGroupID dependency, JobForEachFunc forEach, void* userData)
{
    AtomicNode* node = AllocateGroupNode();
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
    node->Link(nullptr);

    group->completionFunction = nullptr;
    group->completionArgument = nullptr;
    // A thread claiming a job of this group's node when it still belonged to
    // an earlier, finished group may read the dependency's pointer while it
    // is written here (its claim then fails on the tag and drops what it
    // read): the pointer is written and read as a whole.
    group->dependency.tag = dependency.tag;
    __atomic_store_n(&group->dependency.group, dependency.group, __ATOMIC_RELAXED);
    // Batch groups wait for their hand-over as normal groups: a stale priority
    // of the pooled group must not send a waiter down the main-thread path.
    group->SetSchedulePriority(kNormalJobPriority);
    jobCount &= kCountMask;
    if (jobCount == 0)
    {
        __atomic_store_n(&group->remaining, 0u, __ATOMIC_RELAXED);
        group->lastJob = nullptr;
        return group;
    }

    // The records come off the pool a run at a time, one exchange per run
    // instead of one per record, in the order single pops would give them; a
    // for-each job's function is written as its record is linked, so that a
    // large group's records are walked once.
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    unsigned made = 0;
    // The chain is cut into runs of kJobTakeBatch jobs from its start (the
    // last one shorter); each job learns its run's end once the run is made.
    JobInfo* run[kJobTakeBatch];
    unsigned inRun = 0;
    auto closeRun = [&run, &inRun] {
        for (unsigned k = 0; k < inRun; ++k)
            __atomic_store_n(&run[k]->run, RunWord(run[inRun - 1], inRun - 1 - k), __ATOMIC_RELAXED);
        inRun = 0;
    };
    while (made < jobCount)
    {
        const unsigned wanted = jobCount - made < kRecordTake ? jobCount - made : kRecordTake;
        AtomicNode* runLast;
        unsigned taken = 0;
        JobInfo* job = wanted > 1 ? (JobInfo*)g_JobPool->PopMany(wanted, runLast, taken) : nullptr;
        if (job == nullptr)
        {
            job = AllocateJob();
            taken = 1;
        }
        for (unsigned i = 0; i < taken; ++i, ++made)
        {
            // (The run's last record still links to the pool's next one.)
            JobInfo* next = i + 1 < taken ? job->NextJob() : nullptr;
            job->group = group;
            if (forEach != nullptr)
                SetJobFunction(job, (void*)forEach, userData, made | kForEachJobBit);
            if (last != nullptr)
                last->Link(job);
            else
                first = job;
            last = job;
            run[inRun++] = job;
            if (inRun == kJobTakeBatch)
                closeRun();
            job = next;
        }
    }
    closeRun();
    last->Link(nullptr);
    group->lastJob = last;
    __atomic_store_n(&group->remaining, jobCount, __ATOMIC_RELAXED);
    // The version tag stays: this use's ID tag is that tag + 2.
    group->jobs.Reset(first, group->jobs.Tag());
    return group;
}

JobGroup* JobQueue::CreateJob(JobFunc function, void* userData, JobGroupID dependency)
{
    JobGroup* group = CreateGroup(1, dependency);
    group->FirstJob()->SetJob(function, userData);
    return group;
}

JobGroup* JobQueue::CreateJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                                      JobGroupID dependency)
{
    JobGroup* group = CreateGroupOfJobs(count, dependency, function, userData);
    group->SetCompletionFunction(completion, userData);
    return group;
}

JobGroup* JobQueue::CreateJobBatch(JobFunc function, void* userData, JobGroupID dependency, JobGroup* previous)
{
    JobGroup* group = CreateJob(function, userData, dependency);
    __atomic_or_fetch(&group->remaining, kQueueReferenceBit, __ATOMIC_RELAXED);
    if (previous != nullptr)
        previous->queueNode->Link(group->queueNode);
    return group;
}

JobGroup* JobQueue::CreateForEachJobBatch(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                                          JobGroupID dependency, JobGroup* previous)
{
    // A batch without jobs still travels with its chain: the queue that takes
    // it drops this reference and returns the group to the pool.
    JobGroup* group = CreateJobsForEach(function, userData, count, completion, dependency);
    __atomic_or_fetch(&group->remaining, kQueueReferenceBit, __ATOMIC_RELAXED);
    if (previous != nullptr)
        previous->queueNode->Link(group->queueNode);
    return group;
}

JobGroupID JobQueue::GetJobGroupID(JobGroup* group) const
{
    // A group without jobs has nothing to wait for: its ID reads complete, as
    // ScheduleGroup's does for one.
    if (group->FirstJob() == nullptr && (__atomic_load_n(&group->remaining, __ATOMIC_ACQUIRE) & kCountMask) == 0)
        return JobGroupID{ nullptr, 0 };
    return JobGroupID{ group, IDTag(group->jobs.Tag()) };
}

bool JobQueue::HasRealDependency(const JobGroup* group) const
{
    const JobGroup* dependency = __atomic_load_n(&group->dependency.group, __ATOMIC_RELAXED);
    return dependency != nullptr && dependency != m_DefaultGroup;
}

bool JobQueue::PublishesJobsWhenClaimed(const JobGroup* group, const JobInfo* head) const
{
    // (The chain is read before the claim: a claim that succeeds finds it as read.)
    return m_WorkerCount != 0 && (head->NextJob() != nullptr || HasRealDependency(group));
}

void JobQueue::ReleaseUnusedGroup(JobGroup* group)
{
    // Moving the version on by a whole use makes any ID taken from this use read
    // as complete once the group is reused.
    uint64_t tag = group->jobs.Tag();
    group->jobs.Reset(nullptr, tag + 2);
    g_GroupPool->Push(group->queueNode);
}

// ---------------------------------------------------------------------------
// Scheduling

JobGroupID JobQueue::ScheduleGroup(JobGroup* group, int priority)
{
    JobInfo* first = group->FirstJob();
    unsigned count = __atomic_load_n(&group->remaining, __ATOMIC_RELAXED) & kCountMask;
    if (first == nullptr || count == 0)
    {
        ReleaseUnusedGroup(group);
        return JobGroupID{ nullptr, 0 };
    }

    uint64_t tag = group->jobs.Tag();
    JobGroupID id = { group, IDTag(tag) };
    group->SetSchedulePriority(priority);
    unsigned wake = count < m_WorkerCount ? count : m_WorkerCount;

    if (priority == kHighJobPriority)
    {
        JobInfo* chain = (JobInfo*)group->jobs.Touch(tag + 1);
        if (HasRealDependency(group))
            ScheduleDependencies(group, chain, group->lastJob);
        else
            m_HighPriorityStack->PushAll(chain, group->lastJob);
        Wake(wake);
    }
    else if (priority == kMainThreadJobPriority)
    {
        __atomic_or_fetch(&group->remaining, kQueueReferenceBit, __ATOMIC_SEQ_CST);
        m_MainThreadQueue->Enqueue(group->queueNode);
    }
    else
    {
        __atomic_or_fetch(&group->remaining, kQueueReferenceBit, __ATOMIC_SEQ_CST);
        m_Queue->Enqueue(group->queueNode);
        Wake(wake);
    }
    return id;
}

JobGroupID JobQueue::ScheduleJob(JobFunc function, void* userData, JobGroupID dependency, int priority)
{
    return ScheduleGroup(CreateJob(function, userData, dependency), priority);
}

JobGroupID JobQueue::ScheduleJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                                         JobGroupID dependency, int priority)
{
    return ScheduleGroup(CreateJobsForEach(function, userData, count, completion, dependency), priority);
}

unsigned JobQueue::EnqueueAllInternal(JobGroup* first, JobGroup* last, AtomicQueue* queue, const int* priority)
{
    // Everything is read before the chain is published: from then on workers
    // may complete and reuse the groups.
    unsigned total = 0;
    for (JobGroup* group = first;;)
    {
        if (priority != nullptr)
            group->SetSchedulePriority(*priority);
        total += __atomic_load_n(&group->remaining, __ATOMIC_RELAXED) & kCountMask;
        if (group == last)
            break;
        AtomicNode* next = group->queueNode->Next();
        if (next == nullptr)
            break;
        group = GroupOfNode(next);
    }
    queue->EnqueueAll(first->queueNode, last->queueNode);
    return total;
}

void JobQueue::ScheduleGroups(JobGroup* first, JobGroup* last)
{
    EnqueueAll(first, last);
}

void JobQueue::EnqueueAll(JobGroup* first, JobGroup* last)
{
    if (first == nullptr || last == nullptr)
        return;
    unsigned total = EnqueueAllInternal(first, last, m_Queue, nullptr);
    Wake(total);
}

void JobQueue::MainEnqueueAll(JobGroup* first, JobGroup* last)
{
    if (first == nullptr || last == nullptr)
        return;
    const int priority = kMainThreadJobPriority;
    EnqueueAllInternal(first, last, m_MainThreadQueue, &priority);
}

// ---------------------------------------------------------------------------
// Waking and the workers

bool JobQueue::CountWakeUp()
{
    __sync_synchronize();
    for (;;)
    {
        int count = __atomic_load_n(&m_WakeCounter, __ATOMIC_SEQ_CST);
        // Enough wake-ups are pending already.
        if (count == m_WakeCeiling)
            return false;
        if (__sync_bool_compare_and_swap(&m_WakeCounter, count, count + 1))
        {
            if (count < 0)
            {
                // Counted before the signal, so that the woken worker's count
                // back never comes first.
                __atomic_add_fetch(&m_WakesOnTheirWay, 1, __ATOMIC_SEQ_CST);
                return true;
            }
            return false;
        }
    }
}

void JobQueue::WakeOne()
{
    if (CountWakeUp())
        m_WakeSemaphore.Signal();
}

bool JobQueue::TakeWakeUpToPassOn()
{
    int left = __atomic_load_n(&m_WakeUpsToPassOn, __ATOMIC_SEQ_CST);
    while (left > 0)
        if (__atomic_compare_exchange_n(&m_WakeUpsToPassOn, &left, left - 1, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            return true;
    return false;
}

void JobQueue::Wake(unsigned n)
{
    if (n > m_WorkerCount)
        n = m_WorkerCount;
    if (n == 0)
        return;
    // Workers awake and looking for work take the new jobs without a wake-up:
    // wake only as many others as there are jobs beyond them, and leave those
    // jobs to the spinners, which pass wake-ups on for the ones they cannot
    // take (see SpinForWork). The jobs were published before this point; the
    // fence pairs with the one a spinning worker passes before it looks at the
    // queues for the last time.
    __sync_synchronize();
    const int spinning = __atomic_load_n(&m_Spinning, __ATOMIC_SEQ_CST);
    if (spinning > 0)
    {
        const unsigned left = (unsigned)spinning >= n ? n : (unsigned)spinning;
        __atomic_add_fetch(&m_JobsLeftToSpinners, (int)left, __ATOMIC_SEQ_CST);
        n -= left;
    }
    // So do workers woken before and not back from their wait yet: each looks
    // at the queues once it is back (after its count back and a fence), before
    // it can sleep again. Without this, jobs scheduled one at a time while the
    // workers sleep keep them asleep: each job's wake-up, a system call that
    // takes the scheduling thread longer than the job, spaces the jobs out
    // beyond what a woken worker's spin waits for.
    if (n > 0)
    {
        const int onTheirWay = __atomic_load_n(&m_WakesOnTheirWay, __ATOMIC_SEQ_CST);
        if (onTheirWay > 0)
        {
            const unsigned left = (unsigned)onTheirWay >= n ? n : (unsigned)onTheirWay;
            __atomic_add_fetch(&m_JobsLeftToSpinners, (int)left, __ATOMIC_SEQ_CST);
            n -= left;
        }
    }
    WakeSleepers(n);
}

void JobQueue::WakeSleepers(unsigned n)
{
    // Each signal is a system call that takes the scheduling thread as long
    // as a few jobs would: it signals one sleeper itself and leaves the other
    // signals to the woken workers, which pass them on before they look for
    // work (see ProcessJobs). Every signal left is counted before the one
    // signal is sent, so the worker it wakes sees it.
    unsigned signals = 0;
    for (unsigned i = 0; i < n; ++i)
        if (CountWakeUp())
            ++signals;
    if (signals == 0)
        return;
    if (signals > 1)
        __atomic_add_fetch(&m_WakeUpsToPassOn, (int)signals - 1, __ATOMIC_SEQ_CST);
    m_WakeSemaphore.Signal();
}

void JobQueue::AnnounceJobs(unsigned n, unsigned microseconds)
{
    if (n > m_WorkerCount)
        n = m_WorkerCount;
    if (n == 0)
        return;
    const int64_t until = SteadyNanoseconds() + (int64_t)microseconds * 1000;
    int64_t current = __atomic_load_n(&m_JobsAnnouncedUntil, __ATOMIC_SEQ_CST);
    while (current < until &&
           !__atomic_compare_exchange_n(&m_JobsAnnouncedUntil, &current, until, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
    {
    }
    // Sleepers only, and no job left to spinners (there is none yet): workers
    // awake find the jobs anyway, and keep looking now. The woken ones look
    // for work, find none yet and wait for it in SpinForWork.
    __sync_synchronize();
    const int sleepers = -__atomic_load_n(&m_WakeCounter, __ATOMIC_SEQ_CST);
    if (sleepers <= 0)
        return;
    WakeSleepers((unsigned)sleepers < n ? (unsigned)sleepers : n);
}

bool JobQueue::JobsAnnounced()
{
    // Without an announcement (0) the clock is not read: every worker asks
    // here each time it starts to spin. The first to find an announcement
    // over sets it back to 0 unless a newer one came meanwhile.
    int64_t until = __atomic_load_n(&m_JobsAnnouncedUntil, __ATOMIC_RELAXED);
    if (until == 0)
        return false;
    if (SteadyNanoseconds() < until)
        return true;
    __atomic_compare_exchange_n(&m_JobsAnnouncedUntil, &until, 0, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    return false;
}

bool JobQueue::HasQueuedWork() const
{
    return !m_HighPriorityStack->IsEmpty() || !m_Queue->IsEmpty() || HasStashedJobs();
}

bool JobQueue::HasStashedJobs() const
{
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        if (!Stash(i).IsEmpty())
            return true;
    return false;
}

JobInfo* JobQueue::StealStashedJob()
{
    for (unsigned i = 0; i < m_WorkerCount; ++i)
    {
        AtomicStack& stash = Stash(i);
        if (&stash == t_Stash || stash.IsEmpty())
            continue;
        if (JobInfo* job = (JobInfo*)stash.Pop())
            return job;
    }
    return nullptr;
}

// Stashed jobs were taken off the top of the high-priority stack, above what
// it still holds: they are taken before it (a worker's own first), so that
// jobs leave in nearly the order the one stack would give them. A job that
// blocks until the one after it has started then finds it started by the next
// thread that looks for work, as with the stack alone.
//
// Jobs on their way from the stack into a worker's stash are out of
// everyone's reach for a moment; the stack is held meanwhile. A thread that
// took the job below them then would start it before them: with one worker,
// that worker and the waiting thread could each run a job waiting for one
// the other has to start. So this thread reads the stack's hold stamp before
// it looks at the stashes and takes from the stack only while no hold is under
// way and none began since (jobs may have gone into a stash it had passed);
// else it looks again. That is the only way jobs travel between the stack and
// the stashes: from another worker's stash a worker takes one job, which it
// runs at once, never several into its own: nothing would keep this thread
// off the stack while those are on their way, and with two workers, each
// could then wait on a job in its own stash while this thread waits on one
// still on the stack.
JobInfo* JobQueue::PopReadyJob()
{
    IdleRounds idle;
    for (;;)
    {
        const uint64_t stamp = m_HighPriorityStack->HoldStamp();
        if (t_StashQueue == this)
            if (JobInfo* job = (JobInfo*)t_Stash->Pop())
                return job;
        if (JobInfo* job = StealStashedJob())
            return job;
        if (!AtomicStack::IsHeldStamp(stamp))
        {
            bool refused;
            JobInfo* job = (JobInfo*)m_HighPriorityStack->PopUnlessHeld(stamp, refused);
            if (!refused)
                return job;
        }
        // The jobs in the way arrive in a stash within a few instructions
        // (unless their thread lost its processor meanwhile).
        idle.Wait();
    }
}

JobInfo* JobQueue::TakeReadyJobs(UncountedJobs& uncounted)
{
    // The own stash holds jobs of the group being run (taken with the last job
    // from elsewhere). A job from anywhere else may be of another group, and
    // counting the jobs run so far can complete theirs and run its completion,
    // which may wait for that very job: they are counted before it is taken,
    // while it is still where every thread can take it.
    if (JobInfo* job = (JobInfo*)t_Stash->Pop())
        return job;
    CountUncountedJobs(uncounted);
    // The stack, several jobs of a large group at once (the stack stays held
    // until they are in this worker's stash, see PopReadyJob); only then the
    // other workers' stashes, one job at a time: taking from those first would
    // have every worker that runs out fight over single jobs while the stack
    // still holds whole batches.
    AtomicNode* last = nullptr;
    unsigned taken = 0;
    TakeContext take = { m_WorkerCount + 1 };
    JobInfo* job = (JobInfo*)m_HighPriorityStack->PopRunAndHold(kJobTakeBatch, last, taken, &JobRunToTake, &take);
    if (job == nullptr)
        return StealStashedJob();
    if (taken > 1)
    {
        t_Stash->PushAll(job->Next(), last);
        m_HighPriorityStack->Release();
        // A worker that looked for work while these were on their way into the
        // stash and went to sleep is woken to take its share (a sleeper looks
        // again once it has announced itself, see ProcessJobs).
        __sync_synchronize();
        if (__atomic_load_n(&m_WakeCounter, __ATOMIC_SEQ_CST) < 0)
            WakeOne();
    }
    return job;
}

bool JobQueue::TakeJobLeftToSpinners()
{
    int left = __atomic_load_n(&m_JobsLeftToSpinners, __ATOMIC_SEQ_CST);
    while (left > 0)
        if (__atomic_compare_exchange_n(&m_JobsLeftToSpinners, &left, left - 1, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            return true;
    return false;
}

bool JobQueue::SpinForWork()
{
    const int kSpinChecks = 256;
    // While announced jobs may come, the clock is read once per this many checks.
    const int kChecksPerClockRead = 64;
    // A few spinning workers take new jobs as fast as more would; every one
    // more reads the lines the scheduling thread writes and slows it down.
    // Announced jobs are waited for by every worker out of work: the
    // announcing thread is not scheduling yet, and each of them is to get
    // a share.
    const int kMostSpinningWorkers = 2;
    bool announced = JobsAnnounced();
    if (__atomic_add_fetch(&m_Spinning, 1, __ATOMIC_SEQ_CST) > kMostSpinningWorkers && !announced)
    {
        __atomic_sub_fetch(&m_Spinning, 1, __ATOMIC_SEQ_CST);
        __sync_synchronize();
        return ExecuteOneJob();
    }
    bool found = false;
    for (int i = 0; !found; ++i)
    {
        if (__atomic_load_n(&m_ShutdownMode, __ATOMIC_RELAXED) != kShutdownRunning)
            break;
        if (i >= kSpinChecks)
        {
            if (i % kChecksPerClockRead == 0)
                announced = JobsAnnounced();
            if (!announced)
                break;
        }
        found = HasQueuedWork();
        if (!found)
            Pause();
    }
    __atomic_sub_fetch(&m_Spinning, 1, __ATOMIC_SEQ_CST);
    // A scheduler that saw this worker spinning woke nobody for its jobs: once
    // it no longer counts as spinning, it tries to take a job for real (the
    // emptiness test above is only a hint).
    __sync_synchronize();
    if (!found)
    {
        if (!ExecuteOneJob())
            return false;
        TakeJobLeftToSpinners();
        return true;
    }
    // This worker takes one of the jobs left to spinners; for another one it
    // passes a wake-up on to a sleeper. Work it found that no scheduler left to
    // spinners (a group whose wake-ups went to workers now on their way to
    // it) wakes nobody more.
    TakeJobLeftToSpinners();
    if (__atomic_load_n(&m_WakeCounter, __ATOMIC_SEQ_CST) < 0 && TakeJobLeftToSpinners())
        WakeOne();
    return true;
}

void* JobQueue::WorkLoop(void* start)
{
    const WorkerStart& worker = *(const WorkerStart*)start;
    JobQueue* queue = worker.queue;
    for (unsigned next = 2 * worker.index + 1; next <= 2 * worker.index + 2 && next < queue->m_WorkerCount; ++next)
        queue->StartWorker(next);
    queue->ProcessJobs();
    return nullptr;
}

void JobQueue::ProcessJobs()
{
    WorkerBatches batches;
    t_WorkerBatches = &batches;
    const unsigned stash = __atomic_fetch_add(&m_StashesClaimed, 1, __ATOMIC_SEQ_CST);
    t_StashQueue = this;
    t_Stash = &Stash(stash);
    UncountedJobs uncounted;
    const unsigned kBusyLooksBeforeYield = 16;
    unsigned busyLooks = 0;
    while (__atomic_load_n(&m_ShutdownMode, __ATOMIC_SEQ_CST) != kShutdownImmediately)
    {
        if (JobInfo* job = TakeReadyJobs(uncounted))
        {
            RunFromHighPriorityStack(job, uncounted);
            continue;
        }
        // (TakeReadyJobs found nothing, and counted the jobs run before.)
        if (ExecuteJobFromQueue())
            continue;
        // A thread in the middle of a dequeue may be about to publish jobs.
        // (A plain load with a full barrier: a compare-and-swap of 0 by 0 reads
        // the same, but writes the line every idle worker reads.)
        if (__atomic_load_n(&m_BusyDequeuers, __ATOMIC_SEQ_CST) != 0)
        {
            // With many workers one of them is nearly always mid-dequeue, and
            // the others would keep every processor busy looking: after a
            // while of it a worker lets other threads run (the thread
            // scheduling the jobs among them) before it looks again.
            if (++busyLooks < kBusyLooksBeforeYield)
                Pause();
            else
            {
                busyLooks = 0;
                sched_yield();
            }
            continue;
        }
        busyLooks = 0;
        if (__atomic_load_n(&m_ShutdownMode, __ATOMIC_SEQ_CST) == kShutdownWhenIdle)
            break;
        if (SpinForWork())
            continue;
        FlushWorkerBatches(batches);
        // Take one wake-up; sleep when none is pending.
        int count;
        for (;;)
        {
            count = __atomic_load_n(&m_WakeCounter, __ATOMIC_SEQ_CST);
            if (count == INT_MIN || __sync_bool_compare_and_swap(&m_WakeCounter, count, count - 1))
                break;
        }
        if (count < 1)
        {
            // Announced as a sleeper: a look at the work once more closes the
            // gap to a worker that stashed jobs before it saw the announcement
            // (it wakes a sleeper only when it sees one). Finding some, this
            // worker wakes one (itself, as like as not) instead of sleeping.
            __sync_synchronize();
            if (HasQueuedWork())
                WakeOne();
            else
                // Whatever was left to spinners has been taken.
                __atomic_store_n(&m_JobsLeftToSpinners, 0, __ATOMIC_SEQ_CST);
            __atomic_add_fetch(&m_SleepingWorkers, 1, __ATOMIC_SEQ_CST);
            m_WakeSemaphore.WaitForSignal();
            // Signals a scheduler left to woken workers go on at once (two at
            // most per worker, so that the wake-ups spread like a tree): each
            // is sent by a worker a signal woke, and that worker looks here
            // again, so none is left behind while another worker sleeps.
            for (int passed = 0; passed < kWakeUpsPassedOn && TakeWakeUpToPassOn(); ++passed)
                m_WakeSemaphore.Signal();
            __atomic_sub_fetch(&m_WakesOnTheirWay, 1, __ATOMIC_SEQ_CST);
            __atomic_sub_fetch(&m_SleepingWorkers, 1, __ATOMIC_SEQ_CST);
        }
        __sync_synchronize();
    }
    CountUncountedJobs(uncounted);
    t_StashQueue = nullptr;
    t_Stash = nullptr;
    t_WorkerBatches = nullptr;
    FlushWorkerBatches(batches);
}

void JobQueue::RunFromHighPriorityStack(JobInfo* job, UncountedJobs& uncounted)
{
    JobGroup* group = job->group;
    if (group != uncounted.group)
        CountUncountedJobs(uncounted);
    // Only the group's last job could complete it, and while jobs of the group
    // run here uncounted it has at least one more (this one): counting them
    // together later changes nothing anyone can see except the count itself.
    // The jobs counted together are of one use of the group (it cannot
    // complete meanwhile): the first one's resolve of the dependency, which
    // returns once the dependency is complete, holds for the others. The group's
    // dependency sits on the line of its count, which every finishing job writes.
    const bool resolved = uncounted.count != 0;
    if (!resolved)
    {
        uncounted.group = group;
        uncounted.completeTag = (uint32_t)group->jobs.Tag() + 1;
    }
    RunJob(job, resolved);
    ReleaseJobRecord(job);
    if (++uncounted.count == kMostUncountedJobs)
        CountUncountedJobs(uncounted);
}

void JobQueue::CountUncountedJobs(UncountedJobs& uncounted)
{
    if (uncounted.count == 0)
        return;
    JobGroup* group = uncounted.group;
    const uint32_t count = uncounted.count;
    uncounted.group = nullptr;
    uncounted.count = 0;
    CountFinishedJobs(group, uncounted.completeTag, count);
}

// ---------------------------------------------------------------------------
// Running jobs

void JobQueue::RunJob(JobInfo* job, bool dependencyResolved)
{
    JobGroup* group = job->group;
    if (!dependencyResolved && HasRealDependency(group))
        ResolveDependency(group);

    uint32_t index = (uint32_t)(uintptr_t)job->data[2];
    if (index & kForEachJobBit)
        ((JobForEachFunc)job->data[0])(job->data[1], index & kCountMask);
    else
        ((JobFunc)job->data[0])(job->data[1]);
}

bool JobQueue::Exec(JobInfo* job, uint32_t completeTag, uint32_t decrement)
{
    JobGroup* group = job->group;
    RunJob(job);
    const bool finished = CountFinishedJobs(group, completeTag, decrement);
    ReleaseJobRecord(job);
    return finished;
}

bool JobQueue::CountFinishedJobs(JobGroup* group, uint32_t completeTag, uint32_t decrement)
{
    uint32_t remaining = __atomic_sub_fetch(&group->remaining, decrement, __ATOMIC_SEQ_CST);
    if ((remaining & kCountMask) != 0)
        return false;

    if (group->completionFunction != nullptr)
        group->completionFunction(group->completionArgument);
    // Completes the group and releases the chains parked on it.
    if (JobInfo* parked = (JobInfo*)group->jobs.Touch(completeTag))
    {
        JobInfo* last;
        unsigned count = CountChain(parked, last);
        m_HighPriorityStack->PushAll(parked, last);
        Wake(count);
    }
    if (remaining == 0)
        ReleaseGroupNode(group->queueNode);
    return true;
}

void JobQueue::DropQueueReference(JobGroup* group)
{
    uint32_t remaining = __atomic_add_fetch(&group->remaining, kQueueReferenceBit, __ATOMIC_SEQ_CST);
    if (remaining != 0)
        return;
    // The completing thread may still be finishing with the group.
    while (group->jobs.Tag() & 1)
        Pause();
    ReleaseGroupNode(group->queueNode);
}

bool JobQueue::ExecuteJobFromHighPriorityStack()
{
    bool finished;
    return RunOneHighPriorityJob(finished) != nullptr;
}

JobGroup* JobQueue::RunOneHighPriorityJob(bool& finished)
{
    finished = false;
    JobInfo* job = PopReadyJob();
    if (job == nullptr)
        return nullptr;
    JobGroup* group = job->group;
    finished = Exec(job, (uint32_t)group->jobs.Tag() + 1, 1);
    return group;
}

bool JobQueue::ExecuteJobFromQueue()
{
    // Idle threads call this over and over: an empty queue is told without a
    // write to the shared count (a group enqueued meanwhile is found by the
    // next call; only a dequeuer that may publish jobs has to be counted).
    if (m_Queue->IsEmpty())
        return false;
    __atomic_add_fetch(&m_BusyDequeuers, 1, __ATOMIC_SEQ_CST);
    AtomicNode* node = m_Queue->Dequeue();
    if (node != nullptr)
    {
        JobGroup* group = GroupOfNode(node);
        group->queueNode = node;
        uint64_t tag;
        JobInfo* head = (JobInfo*)group->jobs.Load(tag);
        if (head != nullptr && (tag & 1) == 0)
        {
            // Steal stops counting this thread as a dequeuer once the group's
            // jobs are published, before it runs the first one.
            Steal(group, head, tag, kQueueReferenceBit + 1, &m_BusyDequeuers);
            return true;
        }
        DropQueueReference(group);
    }
    __atomic_sub_fetch(&m_BusyDequeuers, 1, __ATOMIC_SEQ_CST);
    return node != nullptr;
}

bool JobQueue::ExecuteOneJob()
{
    if (ExecuteJobFromHighPriorityStack())
        return true;
    return ExecuteJobFromQueue();
}

bool JobQueue::ExecuteJobFromMainQueue()
{
    AtomicNode* node = m_MainThreadQueue->Dequeue();
    if (node == nullptr)
        return false;
    RunMainThreadGroup(node);
    return true;
}

void JobQueue::RunMainThreadGroup(AtomicNode* node)
{
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
    uint64_t tag;
    JobInfo* head = (JobInfo*)group->jobs.Load(tag);
    // Claimed like any group (the tag moves to "running"), so that groups
    // depending on it park until it completes and nobody else runs it twice.
    if (head == nullptr || (tag & 1) != 0 || group->jobs.Clear(head, tag) == nullptr)
    {
        DropQueueReference(group);
        return;
    }
    // Every job runs, in order; the last one also drops the queue's reference.
    for (JobInfo* job = head; job != nullptr;)
    {
        JobInfo* next = job->NextJob();
        Exec(job, (uint32_t)tag + 2, next != nullptr ? 1 : kQueueReferenceBit + 1);
        job = next;
    }
}

int JobQueue::Steal(JobGroup* group, JobInfo* head, uint64_t tag, uint32_t decrement, int* busy)
{
    // Once the jobs are where others can find them (or parked), the thread no
    // longer counts as a dequeuer that may be about to publish some.
    auto published = [busy] {
        if (busy != nullptr)
            __atomic_sub_fetch(busy, 1, __ATOMIC_SEQ_CST);
    };
    if (group->jobs.Clear(head, tag) != nullptr)
    {
        if (!HasRealDependency(group))
        {
            JobInfo* rest = head->NextJob();
            if (rest == nullptr)
            {
                published();
                Exec(head, (uint32_t)tag + 2, decrement);
                return 1;
            }
            m_HighPriorityStack->PushAll(rest, group->lastJob);
            published();
            Exec(head, (uint32_t)tag + 2, decrement);
            return -1;
        }
        ScheduleDependencies(group, head, group->lastJob);
    }
    published();
    if ((decrement & kQueueReferenceBit) == 0)
        return 0;
    DropQueueReference(group);
    return 0;
}

void JobQueue::ResolveDependency(JobGroup* group)
{
    JobGroup* dependency = group->dependency.group;
    const uint32_t id = group->dependency.tag;

    uint64_t tag;
    JobInfo* head = (JobInfo*)dependency->jobs.Load(tag);
    if ((uint32_t)tag == id - 2 && head != nullptr)
    {
        // Claimed here, a dependency still in the normal queue is found taken
        // by the worker woken for it: as in WaitForJobGroup, this thread counts
        // as a busy dequeuer until the jobs it does not run itself are published.
        const bool publishes = PublishesJobsWhenClaimed(dependency, head);
        if (publishes)
            __atomic_add_fetch(&m_BusyDequeuers, 1, __ATOMIC_SEQ_CST);
        auto published = [this, publishes] {
            if (publishes)
                __atomic_sub_fetch(&m_BusyDequeuers, 1, __ATOMIC_SEQ_CST);
        };
        if (dependency->jobs.Clear(head, tag) == nullptr)
        {
            published();
        }
        else if (!HasRealDependency(dependency))
        {
            // Not started: run it here.
            JobInfo* rest = head->NextJob();
            if (rest != nullptr)
                m_HighPriorityStack->PushAll(rest, dependency->lastJob);
            published();
            Exec(head, (uint32_t)tag + 2, 1);
            if (rest == nullptr)
                return;
        }
        else
        {
            ScheduleDependencies(dependency, head, dependency->lastJob);
            published();
        }
    }
    // Running elsewhere: help until it completes.
    IdleRounds idle;
    while ((uint32_t)dependency->jobs.Tag() == id - 1)
    {
        bool finished;
        JobGroup* ran = RunOneHighPriorityJob(finished);
        if (ran == nullptr)
            idle.Wait();
        else if (ran == dependency && finished)
            break;
    }
}

void JobQueue::ScheduleDependencies(JobGroup* group, JobInfo* first, JobInfo* last)
{
    JobGroup* current = group;
    while (first != nullptr)
    {
        JobGroup* dependency = current->dependency.group;
        const uint32_t id = current->dependency.tag;
        if (dependency == nullptr || dependency == m_DefaultGroup)
            break;
        uint64_t tag;
        JobInfo* head = (JobInfo*)dependency->jobs.Load(tag);
        if ((uint32_t)tag != id - 2)
        {
            // Running: park the chain; its completion releases it. Complete: run now.
            if ((uint32_t)tag == id - 1 && dependency->jobs.Add(first, last, tag))
                return;
            break;
        }
        if (head == nullptr || dependency->jobs.Clear(head, tag) == nullptr)
        {
            if (dependency->jobs.Add(first, last, tag + 1))
                return;
            break;
        }
        // Claimed the dependency's own jobs: park ours on it and carry on with its chain.
        dependency->jobs.Add(first, last, tag + 1);
        first = head;
        last = dependency->lastJob;
        current = dependency;
    }
    if (first != nullptr)
        m_HighPriorityStack->PushAll(first, last);
}

// ---------------------------------------------------------------------------
// Waiting

bool JobQueue::HasJobGroupCompleted(JobGroupID id) const
{
    if (id.group == nullptr)
        return true;
    uint32_t tag = (uint32_t)id.group->jobs.Tag();
    return tag != id.tag - 2 && tag != id.tag - 1;
}

void JobQueue::WaitForJobGroup(JobGroupID id, bool helpMainThreadQueue)
{
    JobGroup* group = id.group;
    if (group != nullptr)
    {
        WaiterBatches batches;
        const uint32_t scheduled = id.tag - 2;
        const uint32_t running = id.tag - 1;
        const bool isMainThread = Thread::CurrentThreadIsMainThread();
        const bool mainThreadGroup = group->GetSchedulePriority() == kMainThreadJobPriority;
        uint64_t tag;
        JobInfo* head = (JobInfo*)group->jobs.Load(tag);

        if (mainThreadGroup)
        {
            IdleRounds idle;
            while ((uint32_t)group->jobs.Tag() == scheduled || (uint32_t)group->jobs.Tag() == running)
            {
                if (isMainThread && ExecuteJobFromMainQueue())
                    continue;
                bool finished;
                JobGroup* ran = RunOneHighPriorityJob(finished);
                if (ran == nullptr)
                    idle.Wait();
                else if (ran == group && finished)
                    break;
            }
        }
        else
        {
            bool done = false;
            if ((uint32_t)tag == scheduled && head != nullptr)
            {
                // Claimed here, the group's node stays in the normal queue: a
                // worker woken for it finds it taken, and must not go back to
                // sleep before the jobs this thread does not run itself are
                // where it can find them. This thread counts as a busy
                // dequeuer until then.
                int* busy = PublishesJobsWhenClaimed(group, head) ? &m_BusyDequeuers : nullptr;
                if (busy != nullptr)
                    __atomic_add_fetch(busy, 1, __ATOMIC_SEQ_CST);
                done = Steal(group, head, tag, 1, busy) > 0;
            }
            IdleRounds idle;
            while (!done && (uint32_t)group->jobs.Tag() == running)
            {
                if (isMainThread && helpMainThreadQueue)
                    ExecuteJobFromMainQueue();
                bool finished;
                JobGroup* ran = RunOneHighPriorityJob(finished);
                if (ran == nullptr)
                    idle.Wait();
                else if (ran == group && finished)
                    break;
            }
        }
    }
    if (m_WorkerCount == 0)
        Cleanup();
}

void JobQueue::Cleanup()
{
    AtomicNode* node = m_Queue->Dequeue();
    if (node == nullptr)
        return;
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
    uint64_t tag;
    JobInfo* head = (JobInfo*)group->jobs.Load(tag);
    if (head != nullptr && (tag & 1) == 0 && group->jobs.Clear(head, tag) != nullptr)
    {
        // Jobs whose dependency is unfinished are parked on it, as Steal does:
        // on the high-priority stack a helping thread could run one nested
        // inside a job of that very dependency and wait for itself.
        if (HasRealDependency(group))
            ScheduleDependencies(group, head, group->lastJob);
        else
            m_HighPriorityStack->PushAll(head, group->lastJob);
    }
    DropQueueReference(group);
}

// ---------------------------------------------------------------------------
// The main queue

namespace
{
void InstallMainQueue(unsigned workerCount, const char* queueName, const char* workerName)
{
    CreateJobPools();
    Thread::SetCurrentThreadProcessor(0);
    if (workerCount > JobQueue::kMaxWorkerThreads)
        workerCount = JobQueue::kMaxWorkerThreads;
    g_Queue = new JobQueue(workerCount, 1, 3, queueName, workerName);
}
}

void CreateJobQueue(const char* queueName, const char* workerName)
{
    int workers = systeminfo::GetPhysicalProcessorCount() - 1;
    InstallMainQueue(workers > 0 ? (unsigned)workers : 0u, queueName, workerName);
}

void CreateJobQueueWithWorkerCountForTests(unsigned workerCount)
{
    InstallMainQueue(workerCount, "Orvel Job System", "Worker Thread");
}

void DestroyJobQueue()
{
    if (g_Queue == nullptr)
        return;
    delete g_Queue;
    g_Queue = nullptr;
    DestroyJobPoolsIfUnused();
}

bool JobQueueCreated()
{
    return g_Queue != nullptr;
}

JobQueue& GetJobQueue()
{
    return *g_Queue;
}

void CreateJobSystem()
{
    CreateJobQueue("Orvel Job System", "Worker Thread");
}

void DestroyJobSystem()
{
    DestroyJobQueue();
}

unsigned GetJobQueueThreadCount()
{
    return g_Queue != nullptr ? g_Queue->GetWorkerCount() : 0;
}

void AnnounceJobQueueJobs(unsigned workers, unsigned microseconds)
{
    if (g_Queue != nullptr)
        g_Queue->AnnounceJobs(workers, microseconds);
}

bool ExecuteOneJobQueueJob()
{
    return g_Queue != nullptr && g_Queue->ExecuteOneJob();
}
