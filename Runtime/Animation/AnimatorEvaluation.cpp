// The Animator's passes: the two Director stage callbacks and the script's
// manual update, each a call of UpdateAvatars over a batch of Animators. The FK
// pass collects its list, sets up and evaluates each Animator (the evaluation
// step, AnimatorEvaluationStep.cpp), then fires events and behaviours and
// applies the root motion on the main thread; the IK pass collects the visible
// and human lists, runs the retargeting, IK with "OnAnimatorIK" and the
// hierarchy writes (AnimatorPoseSteps.cpp) on worker threads, then the property
// writes and notifications on the main thread. Every step runs all Animators of
// the batch together: as one job group whose jobs are runs of consecutive
// Animators, or, when the step is too short to gain from the workers, on the
// calling thread.

#include "Runtime/Animation/Animator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
/// Scratch arrays up to this size live on the stack.
const size_t kAnimatorStackScratchBytes = 1999;

bool gAnimatorOneGroupPerAnimator = false;
/// Set while a pass uses the culled records of its job list (see AvatarUpdate).
bool gAnimatorRecordsInUse = false;

/// Refuses immediate object destruction while script callbacks run, restoring the previous setting.
struct AnimatorImmediateDestructionGuard
{
    AnimatorImmediateDestructionGuard() : previous(GetDisableImmediateDestruction())
    {
        SetDisableImmediateDestruction(true);
    }
    ~AnimatorImmediateDestructionGuard() { SetDisableImmediateDestruction(previous); }
    bool previous;
};

/// Consecutive jobs of a step that one worker runs one after the other.
struct AnimatorJobRun
{
    const Job* first;
    int count;
};

void AnimatorRunJobs(void* userData)
{
    const AnimatorJobRun& run = *static_cast<const AnimatorJobRun*>(userData);
    for (int i = 0; i < run.count; ++i)
        run.first[i].function(run.first[i].userData);
}

/// Handing a step to the workers moves every Animator's graph, data sets and transforms to another
/// processor and back to the main thread's next step, and wakes the workers; for small generic rigs that
/// costs more than their whole evaluation. The step's work is therefore estimated, in units of such a rig
/// (its avatar output's values, a humanoid's retargeting and IK), and a step of up to kAnimatorInlineWork
/// units runs on the calling thread. Longer steps go to the workers as one group whose jobs are runs of
/// consecutive Animators of at least kAnimatorRunWorkMinimum units, a few runs per thread so that the
/// threads even out Animators of different cost.
const int kAnimatorInlineWork = 1024;
const int kAnimatorRunWorkMinimum = 64;
const int kAnimatorRunsPerThread = 3;
const int kAnimatorRunsMaximum = 64;
const int kAnimatorHumanWork = 64;
/// The work estimates of a step of up to this many Animators live on the stack.
const size_t kAnimatorStackWorkCount = 256;

/// One step over the Animators of a list: the Animators that pass the filter, in list order, on the calling
/// thread or in runs of consecutive Animators as one group of jobs, waited for.
template<class Filter>
void AnimatorRunStep(Job* jobs, const dynamic_array<Animator*>& animators, JobFunc function, Filter filter)
{
    // Each Animator's work is estimated once, for the step's total and for the runs.
    int stackWorks[kAnimatorStackWorkCount];
    dynamic_array<int> heapWorks(kMemTempAlloc);
    int* works = stackWorks;
    if (animators.size() > kAnimatorStackWorkCount)
    {
        heapWorks.resize_uninitialized(animators.size());
        works = heapWorks.data();
    }
    int count = 0;
    int work = 0;
    for (Animator* animator : animators)
    {
        if (!filter(*animator))
            continue;
        works[count] = animator->GetStepWork();
        work += works[count];
        jobs[count++] = Job{function, animator};
    }
    if (count == 0)
        return;
    Animator::PassStatistics& statistics = Animator::GetPassStatistics();
    if (gAnimatorOneGroupPerAnimator)
    {
        dynamic_array<JobFence> fences(kMemTempAlloc);
        fences.resize_initialized((size_t)count, JobFence());
        for (int i = 0; i < count; ++i)
            ScheduleDifferentJobsConcurrent(fences[(size_t)i], &jobs[i], 1, kJobPriorityHigh);
        for (JobFence& fence : fences)
            CompleteFenceInternal(fence);
        statistics.jobGroups += count;
        return;
    }
    const int threads = (int)GetJobQueueThreadCount() + 1;
    if (work <= kAnimatorInlineWork || threads == 1)
    {
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        ++statistics.jobGroups;
        return;
    }
    int runWork = work / (threads * kAnimatorRunsPerThread);
    if (runWork < kAnimatorRunWorkMinimum)
        runWork = kAnimatorRunWorkMinimum;
    AnimatorJobRun runs[kAnimatorRunsMaximum];
    Job runJobs[kAnimatorRunsMaximum];
    int runCount = 0;
    int start = 0;
    int accumulated = 0;
    for (int i = 0; i < count; ++i)
    {
        accumulated += works[i];
        // The last run takes what is left once the runs are used up.
        if ((accumulated >= runWork && runCount < kAnimatorRunsMaximum - 1) || i == count - 1)
        {
            runs[runCount] = AnimatorJobRun{jobs + start, i + 1 - start};
            runJobs[runCount] = Job{&AnimatorRunJobs, &runs[runCount]};
            ++runCount;
            start = i + 1;
            accumulated = 0;
        }
    }
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, runJobs, runCount, kJobPriorityHigh);
    CompleteFenceInternal(fence);
    ++statistics.jobGroups;
}

/// Whether a step of this much work runs on the calling thread (AnimatorRunStep's choice).
bool AnimatorStepRunsInline(int work)
{
    return !gAnimatorOneGroupPerAnimator && (work <= kAnimatorInlineWork || GetJobQueueThreadCount() == 0);
}

bool AnimatorIsInitialized(const Animator& animator)
{
    return animator.IsInitialized();
}

/// The advance of the job's controller clock, 0 without a controller.
float AnimatorFrameDelta(const DirectorJob& job)
{
    if (job.controller == nullptr)
        return 0.0f;
    const FrameData& frame = job.controller->GetFrameData();
    return (float)(frame.m_CurrentTime - frame.m_PreviousTime);
}

/// The time manager's unscaled delta of the frame, 0 without a time manager.
float AnimatorUnscaledDelta()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    return timeManager != nullptr ? (float)timeManager->GetUnscaledDeltaTime() : 0.0f;
}
}

uint32_t Animator::s_PassStamp = 0;
int Animator::s_TopologyRebuildsPending = 0;
uint32_t Animator::s_SetUpEpoch = 1;
uint32_t Animator::s_CullingEpoch = 0;

inline bool Animator::IsCulledFromBothPasses(bool marked) const
{
    return m_CullingMode == kCullingSkipAll && !m_Visible &&
           (marked || m_AvatarDataSet.m_FirstEvalDone || !m_AvatarDataSet.m_AvatarMemory->m_FirstEval);
}

// At the start of a cache line: the loop's time still changed by a third (0.53 against 0.69-0.74 µs for 500 culled
// Animators) with where in its line the linker placed the function, 32 bytes past a line's start being the slow one,
// as unrelated code moved.
__attribute__((aligned(64))) size_t Animator::SkipCulledJobs(const DirectorJob* jobs, const CulledJobRecord* records,
                                                             size_t begin, size_t count)
{
    // Nothing runs for a skipped job, so the epochs hold for the whole run.
    const CullingKey key = GetCullingKey();
    // One branch a job: the record's two pointers and three epochs are compared in two vector compares, as
    // one test. With a branch per field the loop's time changed up to twofold with
    // where the linker happened to place it.
    static_assert(sizeof(CulledJobRecord) == 32 && offsetof(CulledJobRecord, key) == 16 &&
                      offsetof(CulledJobRecord, playable) == 8,
                  "a record is its two pointers, then its three epochs and four bytes of padding");
    const __m128i keyNow = _mm_setr_epi32((int)key.setUp, (int)key.culling, (int)key.input, 0);
    // The padding's bytes always compare equal.
    const __m128i padding = _mm_setr_epi32(0, 0, 0, -1);
    size_t i = begin;
    for (; i < count; ++i)
    {
        const char* record = reinterpret_cast<const char*>(records + i);
        const __m128i jobPointers =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&jobs[i].player)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&jobs[i].playable)));
        const __m128i pointers =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(record)), jobPointers);
        const __m128i epochs =
            _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(record + 16)), keyNow),
                         padding);
        if (_mm_movemask_epi8(_mm_and_si128(pointers, epochs)) != 0xFFFF)
            break;
    }
    return i;
}

Animator::CulledJobRecord* Animator::CulledJobRecordsFor(const DirectorJob* jobs, size_t count, bool*& anyRecorded)
{
    // By list: the FK and IK stages (and each update mode) hand lists of their own. A list that moved takes
    // the oldest entry; records of another list or of jobs that moved do not match their job.
    struct List
    {
        const DirectorJob* jobs = nullptr;
        std::vector<CulledJobRecord> records;
        bool anyRecorded = false;
    };
    static List lists[8];
    static size_t nextList = 0;
    anyRecorded = nullptr;
    if (count < 2)
        return nullptr;
    List* list = nullptr;
    for (List& candidate : lists)
    {
        if (candidate.jobs == jobs)
        {
            list = &candidate;
            break;
        }
    }
    if (list == nullptr)
    {
        list = &lists[nextList];
        nextList = (nextList + 1) % (sizeof(lists) / sizeof(lists[0]));
        list->jobs = jobs;
        list->records.clear();
        list->anyRecorded = false;
    }
    if (list->records.size() != count)
        list->records.resize(count, CulledJobRecord{nullptr, nullptr, CullingKey{0, 0, 0}});
    anyRecorded = &list->anyRecorded;
    return list->records.data();
}

Animator::PassStatistics& Animator::GetPassStatistics()
{
    static PassStatistics statistics = {0, 0, 0};
    return statistics;
}

void Animator::SetScheduleOneGroupPerAnimator(bool perAnimator)
{
    gAnimatorOneGroupPerAnimator = perAnimator;
}

int Animator::EstimateStepWork()
{
    const uint32_t epoch = GetSetUpEpoch();
    int work = 1;
    const kinetra::animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    if (output != nullptr && output->m_Values != nullptr)
    {
        const kinetra::ValueArray& values = *output->m_Values;
        work += (int)((values.m_PositionCount + values.m_QuaternionCount + values.m_ScaleCount +
                       values.m_FloatCount / 4) /
                      8);
    }
    if (IsHuman())
        work += kAnimatorHumanWork;
    m_StepWork = work;
    m_StepWorkEpoch = epoch;
    return work;
}

// Stage callbacks.

void Animator::BatchedFKPass(const dynamic_array<DirectorJob>& jobs)
{
    UpdateAvatars(jobs.data(), jobs.size(), true, false, false);
}

void Animator::BatchedIKPass(const dynamic_array<DirectorJob>& jobs)
{
    UpdateAvatars(jobs.data(), jobs.size(), false, true, false);
}

void Animator::WriteSpeedToControllerInputAgain()
{
    kinetra::animation::ControllerInput* input = m_ControllerPlayable->GetMemory().m_ControllerInput;
    if (input == nullptr)
        return;
    input->m_Speed = m_Speed;
    m_SpeedWritten = m_Speed;
    m_SpeedWrittenGeneration = AnimatorControllerPlayable::GetControllerInputGeneration();
    m_SpeedWrittenPlayable = m_ControllerPlayable;
}

// One call of UpdateAvatars.

/// One call of UpdateAvatars: the jobs it was handed, what its two passes share (the pass stamp, the deltas,
/// the job array, the culled records of the job list) and the passes' steps, in the order the passes run them.
class Animator::AvatarUpdate
{
public:
    AvatarUpdate(const DirectorJob* jobList, size_t jobCount, bool force);
    ~AvatarUpdate()
    {
        if (m_RecordsHeld)
            gAnimatorRecordsInUse = false;
    }
    AvatarUpdate(const AvatarUpdate&) = delete;
    AvatarUpdate& operator=(const AvatarUpdate&) = delete;

    /// The FK pass: the FK list collected, set up and evaluated, its events and behaviours fired, its root
    /// motion applied. An IK pass that follows reads the jobs again after this pass's script callbacks.
    void RunFKPass(bool ikPassFollows);
    /// The IK pass: the visible and human lists collected, the humans retargeted, solved and written with
    /// their IK layers' callbacks, every visible Animator written, then its properties and notifications
    /// applied on the main thread.
    void RunIKPass();

private:
    /// The job array of a pass: on the stack while it fits, else from "TempAlloc".
    class JobArray
    {
    public:
        explicit JobArray(size_t count) : m_Heap(nullptr)
        {
            Animator::PassStatistics& statistics = Animator::GetPassStatistics();
            if (count * sizeof(Job) + 15 <= kAnimatorStackScratchBytes)
            {
                const uintptr_t address = reinterpret_cast<uintptr_t>(m_Stack);
                m_Jobs = reinterpret_cast<Job*>((address + 15) & ~uintptr_t(15));
                ++statistics.stackJobArrays;
            }
            else
            {
                m_Heap = malloc_internal(count * sizeof(Job), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
                m_Jobs = static_cast<Job*>(m_Heap);
                ++statistics.heapJobArrays;
            }
        }
        ~JobArray()
        {
            if (m_Heap != nullptr)
                free_alloc_internal(m_Heap, kMemTempAlloc);
        }
        JobArray(const JobArray&) = delete;
        JobArray& operator=(const JobArray&) = delete;

        Job* Get() const { return m_Jobs; }

    private:
        char m_Stack[kAnimatorStackScratchBytes];
        void* m_Heap;
        Job* m_Jobs;
    };

    /// What the FK list's collection found: the list's work, the set-up epoch it was summed at, and whether
    /// an Animator of the list plays back.
    struct FKCollection
    {
        int work;
        uint32_t setUpEpoch;
        bool anyPlayback;
    };
    /// The visible list's work and the set-up epoch it was summed at.
    struct IKCollection
    {
        int work;
        uint32_t setUpEpoch;
    };

    /// The job of a controller replaced during this stage (destroyed, its removal still queued) is stale.
    /// (The controllers are looked at only while one is destroyed somewhere: scripts of this pass may destroy
    /// one.)
    static bool IsStale(const DirectorJob& job)
    {
        return job.player == nullptr || (PlayableController::AnyDestroyed() && job.controller != nullptr &&
                                         job.controller->IsDestroyed());
    }
    /// Copies the jobs before the first call that may move the caller's array: rebuilding an Animator plays
    /// its controller again, and scripts may add Animators, both adding jobs to the manager's lists. A frame of
    /// Animators that need no rebuild reads the caller's array and copies nothing.
    void OwnJobs()
    {
        if (m_Jobs != m_JobList)
            return;
        m_JobCopy.assign(m_JobList, m_JobList + m_JobCount);
        m_Jobs = m_JobCopy.data();
    }
    float DeltaOf(const Animator& animator) const
    {
        return animator.m_UpdateMode == kUpdateModeUnscaledTime && m_WorldPlaying ? m_UnscaledDelta : m_FrameDelta;
    }
    /// The records a collection skips the runs of culled jobs by: none while no pass wrote a record of the
    /// list, since no job's record holds then (its Animator is null; a job's null Animator meets the epochs of
    /// none). (Each collection writes only the record of the job at hand, behind the runs it looks for.)
    const CulledJobRecord* RecordsToSkip() const
    {
        return m_Culled != nullptr && *m_AnyRecorded ? m_Culled : nullptr;
    }

    /// A list of Animators that a collection writes in place: sized to the jobs, since an Animator joins each
    /// list once (stamped for the pass), and cut to what was added when the collection ends.
    class ListWriter
    {
    public:
        ListWriter(dynamic_array<Animator*>& list, size_t jobCount) : m_List(list)
        {
            list.resize_uninitialized(jobCount);
            m_Slots = list.data();
            m_SlotCount = list.size();
        }
        void Add(Animator* animator)
        {
            if (m_Count < m_SlotCount)
                m_Slots[m_Count++] = animator;
        }
        void End() { m_List.resize_uninitialized(m_Count); }

    private:
        dynamic_array<Animator*>& m_List;
        Animator** m_Slots;
        size_t m_SlotCount;
        size_t m_Count = 0;
    };

    /// Calls visit (job index, job, culling key) for each job in order but the stale ones and the runs of culled
    /// jobs whose records still hold, which are skipped without loading their Animators (a stale job would be
    /// skipped too). The key is read per job: a CreateObject or SetPlayable for an earlier job moves its
    /// epochs. The job is read into a copy: the call that copies the jobs may come before its last read.
    template<class Visit>
    __attribute__((always_inline)) void ForEachJobToCollect(Visit visit)
    {
        const size_t jobCount = m_JobCount;
        const CulledJobRecord* const skips = RecordsToSkip();
        for (size_t i = 0; i < jobCount; ++i)
        {
            if (skips != nullptr && (i = SkipCulledJobsFrom(m_Jobs, skips, i, jobCount)) == jobCount)
                break;
            const CullingKey key = GetCullingKey();
            const DirectorJob job = m_Jobs[i];
            if (IsStale(job))
                continue;
            visit(i, job, key);
        }
    }
    /// Sets up an Animator that is not (one marked culled at this set-up epoch is known to be) and writes its
    /// speed into its controller input; whether it is set up. (Writing the speed sets up nothing and tears
    /// nothing down: only a set-up made here is looked at again.)
    __attribute__((always_inline)) bool SetUpWithItsSpeed(Animator& animator, bool marked)
    {
        const bool setUp = marked || animator.IsInitialized();
        if (!setUp)
        {
            OwnJobs();
            animator.CreateObject();
        }
        animator.WriteSpeedToControllerInput();
        return setUp || animator.IsInitialized();
    }

    // The FK pass's steps.
    void RunRebuildsDue();
    FKCollection CollectFKList(dynamic_array<Animator*>& list);
    bool SetUpAndEvaluate(const dynamic_array<Animator*>& list, const FKCollection& collected);
    bool SetUpAndEvaluateEachInTurn(const dynamic_array<Animator*>& list);
    void SetUpFKList(const dynamic_array<Animator*>& list);
    static void FireEventsAndBehaviours(const dynamic_array<Animator*>& list);
    static void ApplyMovesAndClearFirstEvaluations(const dynamic_array<Animator*>& list);

    // The IK pass's steps.
    IKCollection CollectIKLists(dynamic_array<Animator*>& visible, dynamic_array<Animator*>& humans);
    void RunHumanSteps(const dynamic_array<Animator*>& visible, const dynamic_array<Animator*>& humans);
    static void CallIKCallbacksOfLayer(const dynamic_array<Animator*>& humans, int layer);
    static void WriteEachOnTheCallingThread(const dynamic_array<Animator*>& visible);
    void SetPropertiesAndNotify(const dynamic_array<Animator*>& visible);

    const DirectorJob* const m_JobList;
    const size_t m_JobCount;
    /// The jobs as the passes read them: the caller's array, or its copy once OwnJobs made one.
    const DirectorJob* m_Jobs;
    dynamic_array<DirectorJob> m_JobCopy;
    const bool m_Force;
    /// Stamps each Animator the passes list, so that an Animator joins each list once.
    const uint32_t m_Stamp;
    float m_FrameDelta;
    float m_UnscaledDelta;
    bool m_WorldPlaying;
    JobArray m_JobArray;
    Job* const m_Scheduled;
    /// The culled records of the job list and its flag of whether any was written. A forced pass takes every
    /// Animator it is handed: it neither reads nor writes the records. Nor does a pass that scripts of another
    /// start (a new list could take the entry of the outer one's).
    bool* m_AnyRecorded;
    CulledJobRecord* const m_Culled;
    const bool m_RecordsHeld;
};

Animator::AvatarUpdate::AvatarUpdate(const DirectorJob* jobList, size_t jobCount, bool force)
    : m_JobList(jobList),
      m_JobCount(jobCount),
      m_Jobs(jobList),
      m_JobCopy(kMemTempAlloc),
      m_Force(force),
      m_Stamp(++s_PassStamp),
      m_FrameDelta(AnimatorFrameDelta(jobList[0])),
      m_UnscaledDelta(AnimatorUnscaledDelta()),
      m_WorldPlaying(IsWorldPlaying()),
      m_JobArray(jobCount),
      m_Scheduled(m_JobArray.Get()),
      m_AnyRecorded(nullptr),
      m_Culled(force || gAnimatorRecordsInUse ? nullptr : CulledJobRecordsFor(jobList, jobCount, m_AnyRecorded)),
      m_RecordsHeld(m_Culled != nullptr)
{
    if (m_RecordsHeld)
        gAnimatorRecordsInUse = true;
}

void Animator::UpdateAvatars(const DirectorJob* jobList, size_t jobCount, bool doFK, bool doIK, bool force)
{
    if (jobCount == 0 || jobList == nullptr)
        return;
    AvatarUpdate update(jobList, jobCount, force);
    if (doFK)
        update.RunFKPass(doIK);
    if (doIK)
        update.RunIKPass();
}

// The FK pass.

void Animator::AvatarUpdate::RunFKPass(bool ikPassFollows)
{
    RunRebuildsDue();
    dynamic_array<Animator*> list(kMemTempAlloc);
    const FKCollection collected = CollectFKList(list);
    if (list.empty())
        return;
    // The IK pass below reads the jobs again after the script callbacks of this one.
    if (ikPassFollows)
        OwnJobs();
    if (SetUpAndEvaluate(list, collected))
        FireEventsAndBehaviours(list);
    ApplyMovesAndClearFirstEvaluations(list);
}

void Animator::AvatarUpdate::RunRebuildsDue()
{
    // Rebuilds that a worker-thread prepare of this stage found due run here, on the main thread.
    for (size_t i = 0; i < m_JobCount && __atomic_load_n(&s_TopologyRebuildsPending, __ATOMIC_RELAXED) != 0; ++i)
    {
        if (m_Jobs[i].player == nullptr || !static_cast<Animator*>(m_Jobs[i].player)->m_TopologyRebuildPending ||
            IsStale(m_Jobs[i]))
            continue;
        OwnJobs();
        static_cast<Animator*>(m_Jobs[i].player)->RebuildAfterTopologyChange();
    }
}

// The Animators of the jobs with a playable, in job order, each bound to its job's playable, set up and given its
// speed; those enabled (or all, in a forced pass) and not culled from both passes make the list.
Animator::AvatarUpdate::FKCollection Animator::AvatarUpdate::CollectFKList(dynamic_array<Animator*>& list)
{
    const uint32_t stamp = m_Stamp;
    const bool force = m_Force;
    CulledJobRecord* const culled = m_Culled;
    ListWriter writer(list, m_JobCount);
    // What decides whether the evaluation may run Animator by Animator right after each one's set-up: nothing
    // of the set-up runs a controller's state machine (no forced pass, no playback), and the step is short
    // enough for the calling thread. The step's work is summed as the list is made; a set-up epoch moved by a
    // later CreateObject makes the sum be taken again.
    bool anyPlayback = false;
    int work = 0;
    const uint32_t collectEpoch = GetSetUpEpoch();
    ForEachJobToCollect([&](size_t i, const DirectorJob& job, const CullingKey& key) __attribute__((always_inline)) {
        if (job.playable == nullptr)
            return;
        Animator& animator = *static_cast<Animator*>(job.player);
        if (animator.m_ForwardStamp == stamp)
            return;
        AnimationPlayable* playable = static_cast<AnimationPlayable*>(job.playable);
        if (animator.m_BoundPlayable != playable)
        {
            OwnJobs();
            animator.SetPlayable(playable);
        }
        if (!animator.GetEnabled() && !force)
            return;
        // A culled Animator marked at this set-up epoch is known to be set up and past its first evaluation:
        // the pass reads nothing of it beyond its first cache lines.
        const bool marked = animator.m_CulledSetUpEpoch == key.setUp;
        if (!SetUpWithItsSpeed(animator, marked))
            return;
        // The avatar memory (another object) is read only for an invisible Animator that skips all, and only
        // while the Animator did not clear its first-evaluation flag itself.
        if (!animator.IsCulledFromBothPasses(marked))
        {
            animator.m_ForwardStamp = stamp;
            writer.Add(&animator);
            anyPlayback = anyPlayback || animator.IsPlayingBack();
            work += animator.GetStepWork();
        }
        else
        {
            animator.m_CulledSetUpEpoch = key.setUp;
            if (culled != nullptr)
            {
                culled[i] = CulledJobRecord{job.player, job.playable, key};
                *m_AnyRecorded = true;
            }
        }
    });
    writer.End();
    return FKCollection{work, collectEpoch, anyPlayback};
}

// Each Animator's avatar input set up for the frame and its graph evaluated; whether events may fire or
// behaviours be called.
bool Animator::AvatarUpdate::SetUpAndEvaluate(const dynamic_array<Animator*>& list, const FKCollection& collected)
{
    int work = collected.work;
    if (GetSetUpEpoch() != collected.setUpEpoch)
    {
        work = 0;
        for (Animator* animator : list)
            work += animator->GetStepWork();
    }
    if (!m_Force && !collected.anyPlayback && AnimatorStepRunsInline(work))
        return SetUpAndEvaluateEachInTurn(list);
    SetUpFKList(list);
    AnimatorRunStep(m_Scheduled, list, &Animator::ProcessAnimationsJob, &AnimatorIsInitialized);
    return true;
}

// The set-up of an Animator touches only its own avatar input and memory and the evaluation reads only its own:
// each Animator is set up and evaluated in one visit, in list order, as the step on the calling thread would
// evaluate them.
bool Animator::AvatarUpdate::SetUpAndEvaluateEachInTurn(const dynamic_array<Animator*>& list)
{
    bool evaluated = false;
    bool anyEvents = false;
    for (Animator* animator : list)
    {
        animator->InitStep(DeltaOf(*animator));
        animator->m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady = false;
        if (!animator->IsInitialized())
            continue;
        ProcessAnimationsJob(animator);
        evaluated = true;
        // (An event list never filled needs no firing nor freeing.)
        anyEvents = anyEvents || animator->m_AnimationEvents.capacity() != 0;
    }
    if (evaluated)
        ++GetPassStatistics().jobGroups;
    return anyEvents || AnimatorControllerPlayable::GetPlayablesWithBehaviours() != 0;
}

// The set-up of every Animator of the list, before the evaluation step runs over them all. A forced pass and a
// playback advance the controller's state machines here (in an ordinary frame the Director's prepare does).
void Animator::AvatarUpdate::SetUpFKList(const dynamic_array<Animator*>& list)
{
    for (Animator* animator : list)
    {
        animator->InitStep(DeltaOf(*animator));
        animator->m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady = false;
        if ((m_Force || animator->IsPlayingBack()) && animator->m_ControllerPlayable != nullptr)
            animator->EvaluateController(animator->m_AvatarDataSet.m_AvatarInput->m_DeltaTime);
    }
}

void Animator::AvatarUpdate::FireEventsAndBehaviours(const dynamic_array<Animator*>& list)
{
    AnimatorImmediateDestructionGuard guard;
    for (Animator* animator : list)
    {
        if (!animator->IsInitialized())
            continue;
        animator->FireAnimationEvents();
        if (animator->IsInitialized())
            animator->FireBehaviours(kinetra::statemachine::kOnStateEnter | kinetra::statemachine::kOnStateExit |
                                     kinetra::statemachine::kOnStateUpdate);
    }
}

void Animator::AvatarUpdate::ApplyMovesAndClearFirstEvaluations(const dynamic_array<Animator*>& list)
{
    for (Animator* animator : list)
    {
        if (!animator->IsInitialized())
            continue;
        animator->ApplyOnAnimatorMove();
        for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
            playable->ClearFirstEvaluationFlag();
    }
}

// The IK pass.

void Animator::AvatarUpdate::RunIKPass()
{
    dynamic_array<Animator*> visible(kMemTempAlloc);
    dynamic_array<Animator*> humans(kMemTempAlloc);
    const IKCollection collected = CollectIKLists(visible, humans);
    if (!humans.empty())
        RunHumanSteps(visible, humans);
    if (humans.empty() && GetSetUpEpoch() == collected.setUpEpoch && AnimatorStepRunsInline(collected.work))
        WriteEachOnTheCallingThread(visible);
    else
        AnimatorRunStep(m_Scheduled, visible, &Animator::WriteJob, &AnimatorIsInitialized);
    SetPropertiesAndNotify(visible);
}

// The Animators of every job, in job order, set up and given their speed; those enabled (or all, in a forced
// pass) and visible make the visible list, the humans among them the human list, each with its workspace's
// flags set for the steps.
Animator::AvatarUpdate::IKCollection Animator::AvatarUpdate::CollectIKLists(dynamic_array<Animator*>& visible,
                                                                            dynamic_array<Animator*>& humans)
{
    const uint32_t stamp = m_Stamp;
    const bool force = m_Force;
    CulledJobRecord* const culled = m_Culled;
    ListWriter writer(visible, m_JobCount);
    int work = 0;
    const uint32_t collectEpoch = GetSetUpEpoch();
    ForEachJobToCollect([&](size_t i, const DirectorJob& job, const CullingKey& key) __attribute__((always_inline)) {
        Animator& animator = *static_cast<Animator*>(job.player);
        if (animator.m_InverseStamp == stamp || (!animator.GetEnabled() && !force))
            return;
        const bool marked = animator.m_CulledSetUpEpoch == key.setUp;
        if (!SetUpWithItsSpeed(animator, marked))
            return;
        if (!animator.m_Visible)
        {
            // The FK pass would skip it too (the record holds only while nothing it tests changes).
            if (culled != nullptr && job.playable != nullptr && animator.m_BoundPlayable == job.playable &&
                animator.IsCulledFromBothPasses(marked))
            {
                culled[i] = CulledJobRecord{job.player, job.playable, key};
                *m_AnyRecorded = true;
            }
            return;
        }
        animator.m_InverseStamp = stamp;
        writer.Add(&animator);
        kinetra::animation::AvatarWorkspace& workspace = *animator.m_AvatarDataSet.m_AvatarWorkspace;
        if (animator.IsHuman())
        {
            humans.push_back(&animator);
            workspace.m_HintsFromPose = true;
            workspace.m_RunIK = true;
        }
        workspace.m_WritePending = true;
        // The pose's readers of the last frame are waited for while the Animator is at hand (nothing later in
        // the list reads or writes its pose).
        // (Completing a fence that holds no group only clears it: one already clear is left as it is.)
        if (!animator.m_GlobalPoseFence.IsClear())
            CompleteFenceInternal(animator.m_GlobalPoseFence);
        work += animator.GetStepWork();
    });
    writer.End();
    return IKCollection{work, collectEpoch};
}

// The humans retargeted, solved and written, then, layer by layer up to the most layers of any visible
// Animator's controllers, their "OnAnimatorIK" callbacks and the IK and write steps again for those whose
// controllers have an IK pass on the layer.
void Animator::AvatarUpdate::RunHumanSteps(const dynamic_array<Animator*>& visible,
                                           const dynamic_array<Animator*>& humans)
{
    int layerMaximum = 0;
    for (Animator* animator : visible)
    {
        for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
        {
            const int layers = playable->GetLayerCount();
            if (layers > layerMaximum)
                layerMaximum = layers;
        }
    }
    AnimatorRunStep(m_Scheduled, humans, &Animator::RetargeterJob, &AnimatorIsInitialized);
    AnimatorRunStep(m_Scheduled, humans, &Animator::IKJob, &AnimatorIsInitialized);
    AnimatorRunStep(m_Scheduled, humans, &Animator::WriteJob, &AnimatorIsInitialized);
    for (int layer = 0; layer < layerMaximum; ++layer)
    {
        CallIKCallbacksOfLayer(humans, layer);
        AnimatorRunStep(m_Scheduled, humans, &Animator::IKJob, &AnimatorIsInitialized);
        AnimatorRunStep(m_Scheduled, humans, &Animator::WriteJob, &AnimatorIsInitialized);
    }
}

// Each human whose controllers have an IK pass on the layer gets its callbacks; every human's workspace then
// asks the IK and write steps for another round only when it did.
void Animator::AvatarUpdate::CallIKCallbacksOfLayer(const dynamic_array<Animator*>& humans, int layer)
{
    for (Animator* animator : humans)
    {
        bool anyIK = false;
        for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
        {
            if (!animator->IsInitialized())
                break;
            if (!playable->IsInitialized())
                continue;
            const kinetra::animation::ControllerConstant* controller = playable->GetMemory().m_ControllerConstant;
            if (controller != nullptr && (uint32_t)layer < controller->m_LayerCount &&
                controller->m_LayerArray[(size_t)layer]->m_IKPass)
                anyIK = true;
        }
        if (anyIK)
            animator->ApplyOnAnimatorIK(layer);
        if (!animator->IsInitialized())
            continue;
        kinetra::animation::AvatarWorkspace& workspace = *animator->m_AvatarDataSet.m_AvatarWorkspace;
        workspace.m_HintsFromPose = false;
        workspace.m_RunIK = anyIK;
        workspace.m_WritePending = anyIK;
    }
}

// The write step on the calling thread, without its job list: no human ran the steps on the workers, nothing
// was set up since the list was made, and the step is short.
void Animator::AvatarUpdate::WriteEachOnTheCallingThread(const dynamic_array<Animator*>& visible)
{
    bool written = false;
    for (Animator* animator : visible)
    {
        if (!animator->IsInitialized())
            continue;
        animator->WriteStep();
        written = true;
    }
    if (written)
        ++GetPassStatistics().jobGroups;
}

// On the main thread, with immediate destruction refused: each visible Animator's float and object property
// values, the transform notifications that the worker-thread writes left out, the recorder's frame, and the
// end of its avatar's first evaluation once time moved.
void Animator::AvatarUpdate::SetPropertiesAndNotify(const dynamic_array<Animator*>& visible)
{
    AnimatorImmediateDestructionGuard guard;
    for (Animator* animator : visible)
    {
        Orvel::GameObject* gameObject = animator->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActive() || !animator->IsInitialized())
            continue;
        const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic =
            animator->m_BindingsDataSet.m_GenericBindingConstant;
        const kinetra::animation::AvatarOutput* output = animator->m_AvatarDataSet.m_AvatarOutput;
        // (Without bindings of a kind its writer has nothing to do.)
        if (output->m_Values != nullptr && generic->genericBindingsCount != 0)
            OrvelEngine::Animation::SetGenericFloatPropertyValues(*generic, *output->m_Values);
        if (!animator->IsInitialized())
            continue;
        generic = animator->m_BindingsDataSet.m_GenericBindingConstant;
        output = animator->m_AvatarDataSet.m_AvatarOutput;
        if (output->m_Values != nullptr && generic->genericPPtrBindingsCount != 0)
            OrvelEngine::Animation::SetGenericPPtrPropertyValues(*generic, *output->m_Values);
        if (!animator->IsInitialized())
            continue;
        Transform* root = gameObject->QueryComponentTransform();
        if (root != nullptr)
        {
            if (animator->m_HasTransformHierarchy)
                OrvelEngine::Animation::SetTransformPropertyApplyMainThread(
                    *root, animator->m_BindingsDataSet.m_GenericBindingConstant,
                    animator->m_AvatarDataSet.m_AvatarBindingConstant);
            else if (animator->m_AvatarDataSet.m_AvatarConstant != nullptr)
                OrvelEngine::Animation::SetFlattenedSkeletonTransformsMainThread(
                    *root, animator->m_AvatarDataSet.m_AvatarBindingConstant);
        }
        const float delta = DeltaOf(*animator);
        if (animator->m_RecorderMode == kRecorderRecord)
            animator->Record(delta);
        if (delta != 0.0f && animator->m_AvatarDataSet.m_AvatarMemory != nullptr)
        {
            animator->m_AvatarDataSet.m_AvatarMemory->m_FirstEval = false;
            animator->m_AvatarDataSet.m_FirstEvalDone = true;
        }
    }
}

void Animator::UpdateWithDelta(float deltaTime)
{
    if (!IsInitialized())
        CreateObject();
    WriteSpeedToControllerInput();
    PlayableController controller;
    controller.Tick(deltaTime);
    dynamic_array<DirectorJob> jobs(kMemTempAlloc);
    jobs.push_back(DirectorJob{&controller, this, 0, m_BoundPlayable, 0});
    UpdateAvatars(jobs.data(), jobs.size(), true, true, true);
}

// Per-Animator steps.

void Animator::ProcessAnimationsJob(void* animator)
{
    Animator& self = *static_cast<Animator*>(animator);
    self.ProcessAnimationsStep();
    self.PrepareAnimationEvents();
}

void Animator::RetargeterJob(void* animator)
{
    static_cast<Animator*>(animator)->RetargetStep();
}

void Animator::IKJob(void* animator)
{
    static_cast<Animator*>(animator)->IKStep();
}

void Animator::WriteJob(void* animator)
{
    static_cast<Animator*>(animator)->WriteStep();
}

void Animator::InitStep(float deltaTime)
{
    kinetra::animation::AvatarInput* input = m_AvatarDataSet.m_AvatarInput;
    if (IsAutoPlayingBack())
        SetPlaybackTimeInternal(m_PlaybackTime + deltaTime);
    else
        input->m_DeltaTime = deltaTime;
    if (IsPlayingBack())
    {
        input->m_DeltaTime = m_PlaybackDeltaTime;
        m_PlaybackDeltaTime = 0.0f;
    }
    input->m_LinearVelocityBlending = m_LinearVelocityBlending;
}

void Animator::EvaluateController(float deltaTime)
{
    kinetra::animation::ControllerMemory* memory = m_ControllerPlayable->GetMemory().m_ControllerMemory;
    if (memory != nullptr && memory->m_FirstEval == 0 && (deltaTime != 0.0f || !GetEnabled()))
        memory->m_FirstEval = 1;
    m_ControllerPlayable->UpdateGraph(deltaTime);
    m_ControllerPlayable->AnimationPlayableAllocateRecursive(&m_EvaluationConstant);
}

void Animator::FireAnimationEvents()
{
    if (m_FireEvents && m_BoundPlayable != nullptr)
    {
        for (size_t i = 0; i < m_AnimationEvents.size() && IsInitialized(); ++i)
        {
            AnimationClipEventInfo& record = m_AnimationEvents[i];
            if (record.m_Clip == nullptr)
                continue;
            record.m_Clip->FireAnimationEvents(record.m_PreviousTime, record.m_Time, *this, &record.m_StateInfo,
                                               &record.m_ClipInfo, std::signbit(record.m_Speed));
        }
    }
    // Emptied whether or not events fire: the evaluation appends every frame.
    m_AnimationEvents.clear_dealloc();
}

bool Animator::FireBehaviours(uint32_t messageMask)
{
    using namespace kinetra::statemachine;
    if (m_BoundPlayable == nullptr || AnimatorControllerPlayable::GetPlayablesWithBehaviours() == 0)
        return false;
    // Without a behaviour in any controller no message has anyone to go to: no copy, no state look-ups.
    bool anyBehaviour = false;
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
        anyBehaviour = anyBehaviour || playable->HasStateMachineBehaviour();
    if (!anyBehaviour)
        return false;
    dynamic_array<AnimatorControllerPlayable*> playables(kMemTempAlloc);
    playables.assign(m_ControllerPlayables.begin(), m_ControllerPlayables.end());
    bool called = false;
    for (AnimatorControllerPlayable* playable : playables)
    {
        if (!IsInitialized())
            break;
        const AnimatorControllerPlayable::Memory& memory = playable->GetMemory();
        const kinetra::animation::ControllerConstant* controller = memory.m_ControllerConstant;
        if (controller == nullptr || memory.m_ControllerMemory == nullptr || memory.m_ControllerWorkspace == nullptr ||
            !playable->GetBehaviourPlayer().IsSenderEnabled() || memory.m_ControllerMemory->m_FirstEval == 0)
            continue;
        for (uint32_t machine = 0; machine < controller->m_StateMachineCount && IsInitialized(); ++machine)
        {
            for (uint32_t layer = 0; layer < controller->m_LayerCount && IsInitialized(); ++layer)
            {
                if (controller->m_LayerArray[layer]->m_StateMachineIndex != machine)
                    continue;
                // The playable's memory may have changed in a callback.
                const AnimatorControllerPlayable::Memory& current = playable->GetMemory();
                if (current.m_ControllerMemory == nullptr || current.m_ControllerWorkspace == nullptr)
                    break;
                const StateMachineOutput* output = current.m_ControllerWorkspace->m_StateMachineOutput[machine];
                const StateMachineMemory* stateMemory = current.m_ControllerMemory->m_StateMachineMemory[machine].Get();
                const bool exiting = (output->m_CurrentMessage & kOnStateExit) != 0;
                const uint32_t states[2] = {exiting ? stateMemory->m_ExitStateIndex : stateMemory->m_CurrentStateIndex,
                                            exiting ? stateMemory->m_CurrentStateIndex : stateMemory->m_NextStateIndex};
                const uint32_t masks[2] = {output->m_CurrentMessage, output->m_NextMessage};
                for (int k = 0; k < 2 && IsInitialized(); ++k)
                {
                    const uint32_t messages = masks[k] & messageMask;
                    if (messages == 0)
                        continue;
                    AnimatorStateInfo info;
                    std::memset(&info, 0, sizeof(info));
                    if (!playable->GetAnimatorStateInfoFromStateIndex((int)layer, (int)states[k], info))
                        continue;
                    if (playable->GetBehaviourPlayer().FireStateBehaviour(info, (int)layer,
                                                                          (StateMachineMessage)messages))
                        called = true;
                }
            }
        }
    }
    return called;
}

void Animator::ApplyOnAnimatorIK(int layer)
{
    m_PassFlags |= kPassInIK;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & Orvel::kSupportsAnimatorIK) != 0)
    {
        MessageData data;
        data.SetData(layer);
        gameObject->SendMessageAny(kAnimatorIK, data);
    }
    {
        AnimatorImmediateDestructionGuard guard;
        FireBehaviours(kinetra::statemachine::kOnStateIK);
    }
    m_PassFlags &= (uint8_t)~kPassInIK;
}

bool Animator::IsPlayingBack() const
{
    return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f);
}

bool Animator::IsAutoPlayingBack() const
{
    return m_RecorderMode == kRecorderRecord && m_Speed < 0.0f;
}

