#pragma once

#include <cstdint>

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Threads/AtomicList.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

class AtomicQueue;
class Thread;
struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

/// Names one use of a pooled job group: the group and its version tag at
/// creation plus 2. A null group is always complete.
struct JobGroupID
{
    JobGroup* group;
    uint32_t tag;

    bool IsNull() const { return group == nullptr; }
};

/// One job: the node's data words hold the function, the user data and the
/// index (bit 31 set for a for-each job); group is the owning group.
struct JobInfo : public AtomicNode
{
    JobGroup* group;
    /// Where the run of its group's chain this job lies in ends: the run's
    /// last job, with the number of jobs after this one up to it in the low
    /// four bits (records are 16-byte aligned). Workers take the rest of a run
    /// off the high-priority stack in one step instead of walking it.
    uintptr_t run;

    JobInfo* NextJob() const { return (JobInfo*)Next(); }
    /// Makes this a plain job calling function(userData).
    void SetJob(JobFunc function, void* userData)
    {
        data[0] = (void*)function;
        data[1] = userData;
        data[2] = nullptr;
    }
};

/// One use of a pooled group of jobs. Its list's tag is the version tag: the ID
/// tag minus 2 while scheduled, minus 1 once its jobs are claimed, equal once
/// complete; the next use starts from there, so old IDs stay complete.
struct alignas(16) JobGroup
{
    /// Head: the first unclaimed job (or, once claimed, chains parked on this group).
    AtomicList jobs;
    /// Bits 0-30: jobs not yet finished; bit 31: a queue still holds the group.
    uint32_t remaining;
    JobInfo* lastJob;
    JobFunc completionFunction;
    void* completionArgument;
    /// The node standing for the group in the queues and the pool (data word 0 points back).
    AtomicNode* queueNode;
    JobGroupID dependency;
    /// Where the group was scheduled; read by waiters that may hold an ID of an
    /// earlier use, hence accessed atomically (GetSchedulePriority).
    int schedulePriority;

    JobInfo* FirstJob() { return (JobInfo*)jobs.Peek(); }
    JobInfo* LastJob() { return lastJob; }
    void SetCompletionFunction(JobFunc function, void* argument)
    {
        completionFunction = function;
        completionArgument = argument;
    }
    void SetDependency(JobGroupID id) { dependency = id; }
    int GetSchedulePriority() const { return __atomic_load_n(&schedulePriority, __ATOMIC_RELAXED); }
    void SetSchedulePriority(int priority) { __atomic_store_n(&schedulePriority, priority, __ATOMIC_RELAXED); }
};

/// Runs short jobs on a fixed set of worker threads; any thread may wait for a
/// group and helps to run jobs meanwhile. Lock-free: jobs and groups come from
/// process-wide pools and move through a high-priority stack, a normal queue
/// and a main-thread queue.
class JobQueue
{
public:
    enum JobQueuePriority
    {
        kNormalJobPriority = 0,
        /// Straight onto the high-priority stack (or parked on the dependency).
        kHighJobPriority = 1,
        /// Into the main-thread queue; only the main thread runs it.
        kMainThreadJobPriority = 4
    };

    enum ShutdownMode
    {
        kShutdownRunning = 0,
        kShutdownImmediately = 1,
        kShutdownWhenIdle = 2
    };

    enum
    {
        kForEachJobBit = 0x80000000u,
        kQueueReferenceBit = 0x80000000u,
        kMaxWorkerThreads = 128
    };

    /// Starts workerCount workers named workerName; worker i gets the processor
    /// tag 2^(firstProcessor + i), or none when firstProcessor is negative.
    JobQueue(unsigned workerCount, int firstProcessor, int flags, const char* queueName, const char* workerName);
    /// Shuts down with mode 1 and destroys the semaphore.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    /// A group of jobCount jobs (functions still to fill in) from the pool.
    JobGroup* CreateGroup(unsigned jobCount, JobGroupID dependency);
    JobGroup* CreateJob(JobFunc function, void* userData, JobGroupID dependency);
    /// count jobs calling function(userData, i); completion(userData) once all ran.
    JobGroup* CreateJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                                JobGroupID dependency);
    /// As CreateJob, linked behind previous (if any) for ScheduleGroups.
    JobGroup* CreateJobBatch(JobFunc function, void* userData, JobGroupID dependency, JobGroup* previous);
    /// As CreateJobsForEach, linked behind previous (if any) for ScheduleGroups.
    JobGroup* CreateForEachJobBatch(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                                    JobGroupID dependency, JobGroup* previous);

    /// Schedules the group at priority 0 (normal), 1 (high) or 4 (main thread).
    /// A group without jobs is returned to the pool and gives the null ID.
    JobGroupID ScheduleGroup(JobGroup* group, int priority);
    JobGroupID ScheduleJob(JobFunc function, void* userData, JobGroupID dependency, int priority);
    JobGroupID ScheduleJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                                   JobGroupID dependency, int priority);
    /// Puts a chain of batch groups on the normal queue and wakes workers (EnqueueAll).
    void ScheduleGroups(JobGroup* first, JobGroup* last);
    /// Enqueues a chain of batch groups on the normal queue in one exchange and
    /// wakes min(workers, jobs of the chain) workers.
    void EnqueueAll(JobGroup* first, JobGroup* last);
    /// Puts a chain of batch groups on the main-thread queue; wakes nobody.
    void MainEnqueueAll(JobGroup* first, JobGroup* last);
    /// Sets each group's priority when one is given, enqueues the chain on queue
    /// and returns its number of jobs.
    unsigned EnqueueAllInternal(JobGroup* first, JobGroup* last, AtomicQueue* queue, const int* priority);

    JobGroupID GetJobGroupID(JobGroup* group) const;
    bool HasJobGroupCompleted(JobGroupID id) const;
    /// Returns once the group is complete, running jobs meanwhile; main-thread
    /// groups run only on the main thread.
    void WaitForJobGroup(JobGroupID id, bool helpMainThreadQueue);

    /// Runs one job of the high-priority stack, else one from the normal queue.
    bool ExecuteOneJob();
    bool ExecuteJobFromHighPriorityStack();
    bool ExecuteJobFromQueue();
    bool ExecuteJobFromMainQueue();
    bool ExecuteOneJobOnMainThread() { return ExecuteJobFromMainQueue(); }

    /// Wakes up to min(n, worker count) workers.
    void Wake(unsigned n);
    /// Tells the queue that the calling thread will schedule jobs for about
    /// n workers within the given time: up to n sleeping workers are woken
    /// now, and every worker out of work keeps looking for new jobs until then
    /// instead of sleeping, so the jobs find them awake. Nothing is scheduled.
    void AnnounceJobs(unsigned n, unsigned microseconds);
    void SetThreadPriority(ThreadPriority priority);
    /// Only the first call acts: stops the workers (1: now, 2: once idle), runs
    /// the main-thread groups left and releases the queues.
    void Shutdown(int mode);
    /// Releases one group left in the normal queue; used when there are no workers.
    void Cleanup();

    unsigned GetWorkerCount() const { return m_WorkerCount; }
    JobGroupID GetDefaultGroupID() const { return JobGroupID{ m_DefaultGroup, m_DefaultGroupTag }; }
    /// Negative: sleeping workers; positive: wake-ups not yet taken. For diagnostics.
    int GetWakeCounter() const { return __atomic_load_n(&m_WakeCounter, __ATOMIC_ACQUIRE); }
    /// Workers past their last look for work, waiting (or about to wait) for a
    /// wake-up; the wake counter counts a worker as a sleeper a little earlier. For diagnostics.
    int GetSleepingWorkerCount() const { return __atomic_load_n(&m_SleepingWorkers, __ATOMIC_ACQUIRE); }
    const char* GetQueueName() const { return m_QueueName; }

    /// Free group nodes and free jobs, shared by every queue.
    static AtomicStack* g_GroupPool;
    static AtomicStack* g_JobPool;

private:
    /// What a worker's thread is started with.
    struct WorkerStart
    {
        JobQueue* queue;
        unsigned index;
        int processor;
    };
    static void* WorkLoop(void* start);
    /// Starts worker index's thread; should that fail, the workers it would
    /// have started are started from here.
    void StartWorker(unsigned index);
    void ProcessJobs();
    /// A worker out of work looks for new jobs for a short while before it
    /// sleeps; true when some turned up.
    bool SpinForWork();
    /// Counts one job left to spinners as taken; false when none is left.
    bool TakeJobLeftToSpinners();
    /// Whether the high-priority stack, the normal queue or a worker's stash holds work.
    bool HasQueuedWork() const;
    bool HasStashedJobs() const;
    /// A job from another worker's stash; null when all are empty.
    JobInfo* StealStashedJob();
    /// The next job to run on this thread: its own stash (a worker of this
    /// queue), the other workers' stashes, then the high-priority stack (never
    /// a job behind jobs on their way into a stash).
    JobInfo* PopReadyJob();
    /// PopReadyJob for a worker: its own stash, then the high-priority stack,
    /// whose jobs of a large group it takes several at a time and stashes all
    /// but the first, then one job of another worker's stash. Before it takes
    /// a job from anywhere but its own stash, the jobs it ran uncounted are counted.
    struct UncountedJobs;
    JobInfo* TakeReadyJobs(UncountedJobs& uncounted);
    static constexpr size_t kStashStride = kAtomicContainerLine;
    /// Worker i's stash.
    AtomicStack& Stash(unsigned i) const { return *reinterpret_cast<AtomicStack*>(m_Stashes + (size_t)i * kStashStride); }
    void WakeOne();
    /// Whether jobs announced by AnnounceJobs may still come.
    bool JobsAnnounced();
    /// Counts n wake-ups (none past the ceiling) and signals the sleepers that
    /// need it: one here, the others passed on by the woken workers.
    void WakeSleepers(unsigned n);
    /// Counts one wake-up (none past the ceiling); true when a sleeper needs a signal for it.
    bool CountWakeUp();
    /// Takes one signal left to woken workers to send; false when none is left.
    bool TakeWakeUpToPassOn();
    enum
    {
        kWakeUpsPassedOn = 2
    };
    bool HasRealDependency(const JobGroup* group) const;
    /// Whether claiming the group's chain (head first) outside the normal queue
    /// puts jobs where workers find them: more than one job, or a real
    /// dependency (the chain is then parked or pushed). Without workers, nobody looks.
    bool PublishesJobsWhenClaimed(const JobGroup* group, const JobInfo* head) const;
    JobInfo* AllocateJob();
    /// CreateGroup; with forEach given, job i calls forEach(userData, i).
    JobGroup* CreateGroupOfJobs(unsigned jobCount, JobGroupID dependency, JobForEachFunc forEach, void* userData);
    AtomicNode* AllocateGroupNode();
    /// Runs the job; true when it finished its group.
    bool Exec(JobInfo* job, uint32_t completeTag, uint32_t decrement);
    /// Resolves the job's dependency (unless an earlier job of the same use of
    /// its group run on this thread already has) and calls its function.
    void RunJob(JobInfo* job, bool dependencyResolved = false);
    /// Subtracts decrement from the group's count and completes the group when
    /// no job is left (completion function, parked chains, pool); true when it did.
    bool CountFinishedJobs(JobGroup* group, uint32_t completeTag, uint32_t decrement);
    /// Jobs of one group a worker has run and not yet subtracted from its count.
    struct UncountedJobs
    {
        JobGroup* group = nullptr;
        uint32_t completeTag = 0;
        uint32_t count = 0;
    };
    enum
    {
        kMostUncountedJobs = 32
    };
    /// A worker's job from the high-priority stack: run, and counted with the
    /// next ones of its group that the worker runs.
    void RunFromHighPriorityStack(JobInfo* job, UncountedJobs& uncounted);
    void CountUncountedJobs(UncountedJobs& uncounted);
    /// Claims the group's chain (head, tag) and runs it; 1 when the group is
    /// complete, -1 when jobs were left on the high-priority stack, 0 otherwise.
    /// busy (if given) is decremented once the jobs are published, before any runs.
    int Steal(JobGroup* group, JobInfo* head, uint64_t tag, uint32_t decrement, int* busy = nullptr);
    void ResolveDependency(JobGroup* group);
    void ScheduleDependencies(JobGroup* group, JobInfo* first, JobInfo* last);
    void DropQueueReference(JobGroup* group);
    void RunMainThreadGroup(AtomicNode* node);
    void ReleaseUnusedGroup(JobGroup* group);
    /// Pops one job of the high-priority stack and runs it; the job's group, or
    /// null when the stack was empty. finished tells whether it completed that group.
    JobGroup* RunOneHighPriorityJob(bool& finished);

    // What the scheduling thread reads for every job and nobody writes while
    // the queue runs comes first; each group of counters that threads write
    // as they look for work, sleep and wake has a cache line of its own, so
    // that those writes do not take the other fields' lines from the threads
    // that only read them (a scheduling thread would otherwise fetch the queue
    // pointers and the worker count anew for every job).
    AtomicStack* m_HighPriorityStack;
    AtomicQueue* m_Queue;
    AtomicQueue* m_MainThreadQueue;
    JobGroup* m_DefaultGroup;
    uint32_t m_DefaultGroupTag;
    unsigned m_WorkerCount;
    int m_WakeCeiling;
    int m_ShutdownMode;
    PlatformSemaphore m_WakeSemaphore;
    /// One stack per worker of the jobs it took off the high-priority stack
    /// and has not run yet; any thread looking for work takes from them.
    /// Each starts a line of its own, kStashStride bytes apart (see Stash).
    unsigned char* m_Stashes;
    /// Until when (steady clock, nanoseconds) announced jobs may come.
    int64_t m_JobsAnnouncedUntil;
    Thread* m_Threads;
    WorkerStart* m_WorkerStarts;
    unsigned m_StashesClaimed;
    const char* m_QueueName;
    // Kept with the queue's state though nothing reads them back: the workers
    // take their name when created, and the flag (bit 1 of the creation
    // flags) changes nothing here.
    [[maybe_unused]] const char* m_WorkerName;
    [[maybe_unused]] bool m_Flag;
    int m_ShutdownStarted;

    /// Threads in the middle of a dequeue from the normal queue.
    alignas(64) int m_BusyDequeuers;

    /// Workers awake without a job, looking for one: they take new jobs without a wake-up.
    alignas(64) int m_Spinning;
    /// Jobs scheduled while workers were spinning, for which nobody was woken:
    /// a spinner that finds work takes one and passes a wake-up on for another.
    int m_JobsLeftToSpinners;

    alignas(64) int m_WakeCounter;
    /// Wake-ups signalled whose worker is not back from its wait yet: that
    /// worker looks for work before it can sleep again.
    int m_WakesOnTheirWay;
    /// Signals for sleepers that a scheduler left to the workers it woke.
    int m_WakeUpsToPassOn;
    int m_SleepingWorkers;
};

/// Creates the pools and the main queue: physical processors - 1 workers (at
/// most 128), named workerName; the calling thread takes processor 0.
void CreateJobQueue(const char* queueName, const char* workerName);
/// Shuts the main queue down, frees it and destroys the pools.
void DestroyJobQueue();
/// Test support: as CreateJobQueue, with exactly workerCount workers.
void CreateJobQueueWithWorkerCountForTests(unsigned workerCount);
bool JobQueueCreated();
JobQueue& GetJobQueue();
/// The main queue: "Orvel Job System" with "Worker Thread" workers.
void CreateJobSystem();
void DestroyJobSystem();
/// The main queue's worker count (0 without a main queue).
unsigned GetJobQueueThreadCount();
/// AnnounceJobs on the main queue, if it exists.
void AnnounceJobQueueJobs(unsigned workers, unsigned microseconds);
/// ExecuteOneJob on the main queue, if it exists.
bool ExecuteOneJobQueueJob();
