// The job queue, the threaded stream buffer and the atomic stack against plain
// mutex-based counterparts, and the wake-up of a sleeping thread alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

namespace
{
const unsigned kTrivialJobs = 100000;

// Adds 1 for odd indices and 0 for even ones, so 100,000 jobs add 50,000 in total. Relaxed order
// is enough because no other data is published through the counter.
void TrivialJob(void* data, unsigned index)
{
    ((std::atomic<unsigned>*)data)->fetch_add(index & 1, std::memory_order_relaxed);
}

void BM_JobQueue_ScheduleJobsForEachAndWait(benchmark::State& state)
{
    CreateJobSystem();
    std::atomic<unsigned> sink(0);
    for (auto _ : state)
    {
        JobGroupID id = GetJobQueue().ScheduleJobsForEach(TrivialJob, &sink, kTrivialJobs, nullptr,
                                                          JobGroupID{ nullptr, 0 }, JobQueue::kNormalJobPriority);
        // Waiting inside the loop keeps one pass's jobs from running into the next, and ensures
        // that none still uses the sink when the function ends.
        GetJobQueue().WaitForJobGroup(id, false);
    }
    state.SetItemsProcessed(state.iterations() * kTrivialJobs);
    state.counters["workers"] = GetJobQueueThreadCount();
    DestroyJobSystem();
}
BENCHMARK(BM_JobQueue_ScheduleJobsForEachAndWait)->Unit(benchmark::kMillisecond)->UseRealTime();

// Worker counts of the sweeps: none, one, three and one per core but the caller's.
void WorkerCounts(benchmark::internal::Benchmark* b)
{
    // The standard lets this return 0 when the count is unknown; the sweep then goes up to one
    // worker.
    const unsigned hardware = std::thread::hardware_concurrency();
    const unsigned most = hardware > 1 ? hardware - 1 : 1;
    // Starts at a value no entry has, so the first count is accepted. The list can repeat only
    // next to an accepted equal value: with 4 cores most is 3 and gives 0, 1, 3; with 2 cores it
    // is 1 and gives 0, 1.
    unsigned last = ~0u;
    for (unsigned workers : { 0u, 1u, 3u, most })
        if (workers <= most && workers != last)
        {
            b->Arg(workers);
            last = workers;
        }
}

const unsigned kSeparateJobs = 1000;

void CountingJob(void* data)
{
    ((std::atomic<unsigned>*)data)->fetch_add(1, std::memory_order_relaxed);
}

// Separate jobs: 1,000 scheduled one by one, then waited for, on a queue with
// the given number of workers. Time per job is what the sweep shows.
void BM_JobQueue_SeparateJobs(benchmark::State& state)
{
    // With 0 workers only this thread is left to run the jobs, which makes that case the cost of
    // queueing without any parallelism.
    CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    std::atomic<unsigned> sink(0);
    // Sized once before timing, so storing the ids allocates nothing in the loop.
    std::vector<JobGroupID> ids(kSeparateJobs);
    for (auto _ : state)
    {
        for (unsigned i = 0; i < kSeparateJobs; ++i)
            ids[i] = GetJobQueue().ScheduleJob(CountingJob, &sink, JobGroupID{ nullptr, 0 },
                                               JobQueue::kNormalJobPriority);
        for (const JobGroupID& id : ids)
            GetJobQueue().WaitForJobGroup(id, false);
    }
    state.SetItemsProcessed(state.iterations() * kSeparateJobs);
    state.counters["workers"] = (double)state.range(0);
    // The benchmark runs again for each worker count, and the queue must be gone before the next
    // run creates its own.
    DestroyJobQueue();
}
BENCHMARK(BM_JobQueue_SeparateJobs)->Apply(WorkerCounts)->UseRealTime();

// The kernel's wake-up of a sleeping worker alone (info), with the queue's own
// semaphore type: the measured time is the signalling thread's time in one
// Signal that wakes a thread asleep in WaitForSignal (it had 50 µs to fall
// asleep); "round_trip_us" is the mean time from that signal until the woken
// thread's signal back has woken the first one in turn.
void BM_SemaphoreWakeOfASleeper(benchmark::State& state)
{
    // One semaphore per direction: the first wakes the sleeper, the second carries its answer.
    // Both are created before the thread starts, since it waits at once.
    PlatformSemaphore there, back;
    there.Create();
    back.Create();
    std::atomic<bool> stop(false);
    std::thread sleeper([&] {
        for (;;)
        {
            there.WaitForSignal();
            // Checked after waking and before answering, so the final signal ends the thread
            // without a reply.
            if (stop.load())
                break;
            back.Signal();
        }
    });
    double roundTrips = 0.0;
    for (auto _ : state)
    {
        // Spins instead of sleeping, so this thread stays awake and its own wake-up does not
        // disturb the measurement that follows.
        const auto asleep = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        while (std::chrono::steady_clock::now() < asleep)
        {
        }
        const auto start = std::chrono::steady_clock::now();
        there.Signal();
        const auto signalled = std::chrono::steady_clock::now();
        back.WaitForSignal();
        const auto answered = std::chrono::steady_clock::now();
        // Only the Signal call counts as iteration time. The 50 µs spin and the wait for the
        // answer are left out, which is why the benchmark is registered with UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(signalled - start).count());
        roundTrips += std::chrono::duration<double, std::micro>(answered - start).count();
    }
    // The flag must be set before the signal. In the other order the sleeper could wake, still see
    // false, answer and go back to sleep, and join would never return.
    stop = true;
    there.Signal();
    sleeper.join();
    state.counters["round_trip_us"] = state.iterations() > 0 ? roundTrips / (double)state.iterations() : 0.0;
    there.Destroy();
    back.Destroy();
}
BENCHMARK(BM_SemaphoreWakeOfASleeper)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A parallel for: one slice of real work per thread (the caller and every
// worker), through the queue and through plain std::thread started per call.
const unsigned kSliceValues = 1 << 18;

// Shared by all slices of one parallel for. Slices lie back to back in values, and each has its
// own entry in sums, so the threads need no lock.
struct ParallelWork
{
    std::vector<float> values;
    std::vector<double> sums;
};

void SumSlice(void* data, unsigned index)
{
    ParallelWork& work = *(ParallelWork*)data;
    const float* values = work.values.data() + (size_t)index * kSliceValues;
    // Summed in a local and stored once at the end, so threads do not keep writing to neighbouring
    // entries of sums that may share a cache line. With the prepared values a slice gives 262,144
    // * 2.25 = 589,824.
    double sum = 0;
    for (unsigned i = 0; i < kSliceValues; ++i)
        sum += values[i] * values[i];
    work.sums[index] = sum;
}

// The total work grows with the slice count: 4 slices hold 1,048,576 values. Perfect scaling
// therefore shows as a constant time over the sweep, not a falling one.
void PrepareWork(ParallelWork& work, unsigned slices)
{
    work.values.assign((size_t)slices * kSliceValues, 1.5f);
    work.sums.assign(slices, 0.0);
}

void BM_JobQueue_ParallelFor(benchmark::State& state)
{
    const unsigned workers = (unsigned)state.range(0);
    CreateJobQueueWithWorkerCountForTests(workers);
    ParallelWork work;
    // One slice more than there are workers, because the calling thread takes part while it waits.
    PrepareWork(work, workers + 1);
    for (auto _ : state)
    {
        JobGroupID id = GetJobQueue().ScheduleJobsForEach(SumSlice, &work, workers + 1, nullptr,
                                                          JobGroupID{ nullptr, 0 }, JobQueue::kNormalJobPriority);
        GetJobQueue().WaitForJobGroup(id, false);
        benchmark::DoNotOptimize(work.sums.data());
    }
    state.counters["workers"] = workers;
    DestroyJobQueue();
}
BENCHMARK(BM_JobQueue_ParallelFor)->Apply(WorkerCounts)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StdThread_ParallelFor(benchmark::State& state)
{
    const unsigned workers = (unsigned)state.range(0);
    ParallelWork work;
    PrepareWork(work, workers + 1);
    std::vector<std::thread> threads;
    for (auto _ : state)
    {
        // Starts at 1 because slice 0 runs on the calling thread below. With 0 workers no thread
        // is started and the call is a plain loop.
        for (unsigned i = 1; i <= workers; ++i)
            threads.emplace_back(SumSlice, &work, i);
        SumSlice(&work, 0);
        for (std::thread& thread : threads)
            thread.join();
        // Joined threads must leave the vector before the next pass, because joining them a second
        // time would throw.
        threads.clear();
        benchmark::DoNotOptimize(work.sums.data());
    }
    state.counters["workers"] = workers;
}
BENCHMARK(BM_StdThread_ParallelFor)->Apply(WorkerCounts)->Unit(benchmark::kMicrosecond)->UseRealTime();

// std::thread workers taking index jobs from a mutex-guarded queue.
class MutexJobPool
{
public:
    // Threads start in the constructor's body, when every member exists. Starting them in the
    // initialiser of m_Threads would let them use the mutex and condition variables before those
    // are constructed.
    explicit MutexJobPool(unsigned workers)
    {
        for (unsigned i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Work(); });
    }

    ~MutexJobPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex, so a worker that has just tested its wait condition cannot miss
            // the change and sleep through the notification.
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    // Blocks until all count jobs have finished, so data need only live as long as the call. Jobs
    // and pending count are added under one lock; otherwise a worker could finish a job before it
    // had been counted.
    void RunForEach(void (*function)(void*, unsigned), void* data, unsigned count)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (unsigned i = 0; i < count; ++i)
                m_Jobs.push_back(Item{ function, data, i });
            m_Pending += count;
        }
        m_Wake.notify_all();
        // The caller helps, as WaitForJobGroup does.
        while (RunOne())
        {
        }
        // An empty queue does not mean the work is done, since workers may still be running the
        // jobs they took. The wait covers those.
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [this] { return m_Pending == 0; });
    }

private:
    struct Item
    {
        void (*function)(void*, unsigned);
        void* data;
        unsigned index;
    };

    // Returns false when nothing is queued. The lock is released before the job runs, both to let
    // jobs overlap and because Finish locks the same non-recursive mutex.
    bool RunOne()
    {
        Item item;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Jobs.empty())
                return false;
            item = m_Jobs.front();
            m_Jobs.pop_front();
        }
        Finish(item);
        return true;
    }

    void Finish(const Item& item)
    {
        item.function(item.data, item.index);
        // Taken only after the job has run. Whoever brings the count to 0 wakes the caller, and
        // changing it under the lock keeps that wake-up from being lost.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (--m_Pending == 0)
            m_Done.notify_all();
    }

    void Work()
    {
        for (;;)
        {
            Item item;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                // The condition is tested before sleeping and after each wake, which handles
                // spurious wake-ups and jobs queued while no worker was waiting.
                m_Wake.wait(lock, [this] { return m_Quit || !m_Jobs.empty(); });
                // Quitting comes before any queued job. RunForEach returns only when nothing is
                // pending, so no work is dropped once it has returned.
                if (m_Quit)
                    return;
                item = m_Jobs.front();
                m_Jobs.pop_front();
            }
            Finish(item);
        }
    }

    std::vector<std::thread> m_Threads;
    std::deque<Item> m_Jobs;
    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Done;
    // Jobs queued or still running, guarded by m_Mutex; it can be above 0 while m_Jobs is empty.
    unsigned m_Pending = 0;
    bool m_Quit = false;
};

void BM_MutexQueue_ForEachAndWait(benchmark::State& state)
{
    unsigned hardware = std::thread::hardware_concurrency();
    // Falls back to 0 workers on a single core or an unknown count, which works because the caller
    // drains the queue itself.
    unsigned workers = hardware > 1 ? hardware - 1 : 0;
    MutexJobPool pool(workers);
    std::atomic<unsigned> sink(0);
    for (auto _ : state)
        pool.RunForEach(TrivialJob, &sink, kTrivialJobs);
    state.SetItemsProcessed(state.iterations() * kTrivialJobs);
    state.counters["workers"] = workers;
}
BENCHMARK(BM_MutexQueue_ForEachAndWait)->Unit(benchmark::kMillisecond)->UseRealTime();

const uint32_t kStreamValues = 1000000;

void BM_ThreadedStreamBuffer_Throughput(benchmark::State& state)
{
    for (auto _ : state)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 1 << 20);
        std::thread writer([&] {
            for (uint32_t i = 0; i < kStreamValues; ++i)
            {
                stream.WriteValueType(i);
                // Submits in batches of 256 values, or 1,024 bytes, to spread the cost of
                // publishing; the reader releases at the same interval.
                if ((i & 255) == 255)
                    stream.WriteSubmitData();
            }
            // 1,000,000 values make 3,906 full batches and 64 left over. This submit publishes
            // those 64, without which the reader would wait for them.
            stream.WriteSubmitData();
        });
        // Needs 64 bits: the values add up to 499,999,500,000. Using the sum afterwards keeps the
        // reads from being optimised away.
        uint64_t sum = 0;
        for (uint32_t i = 0; i < kStreamValues; ++i)
        {
            sum += stream.ReadValueType<uint32_t>();
            if ((i & 255) == 255)
                stream.ReadReleaseData();
        }
        stream.ReadReleaseData();
        // The writer must be joined before the stream it refers to goes out of scope.
        writer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kStreamValues);
}
BENCHMARK(BM_ThreadedStreamBuffer_Throughput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutexConditionQueue_Throughput(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<uint32_t> queue;
        std::thread writer([&] {
            for (uint32_t i = 0; i < kStreamValues; ++i)
            {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.push_back(i);
                }
                // Notifies once per 256 values to match the stream benchmark's batches, though the
                // lock is still taken for each value.
                if ((i & 255) == 255)
                    ready.notify_one();
            }
            ready.notify_one();
        });
        uint64_t sum = 0;
        for (uint32_t i = 0; i < kStreamValues; ++i)
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return !queue.empty(); });
            sum += queue.front();
            queue.pop_front();
        }
        writer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kStreamValues);
}
BENCHMARK(BM_MutexConditionQueue_Throughput)->Unit(benchmark::kMillisecond)->UseRealTime();

const int kContendingThreads = 8;
const int kStackRounds = 100000;

// Starts and joins the threads on each call, so both stack benchmarks include that same cost.
// Joining before return keeps the references captured by body valid.
void RunContended(const std::function<void(int)>& body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kContendingThreads; ++t)
        threads.emplace_back(body, t);
    for (std::thread& thread : threads)
        thread.join();
}

void BM_AtomicStack_PushPopContended(benchmark::State& state)
{
    AtomicStack stack;
    // 8 * 4 = 32 nodes for 8 threads. A thread holds one node at most, so at least 24 stay on the
    // stack and the contest is over its top, not over an empty stack. The vector must not be
    // resized, as the stack links the nodes by address.
    std::vector<AtomicNode> nodes(kContendingThreads * 4);
    for (AtomicNode& node : nodes)
        stack.Push(&node);
    for (auto _ : state)
    {
        RunContended([&](int) {
            for (int i = 0; i < kStackRounds; ++i)
                if (AtomicNode* node = stack.Pop())
                    stack.Push(node);
        });
    }
    state.SetItemsProcessed(state.iterations() * kContendingThreads * kStackRounds);
}
BENCHMARK(BM_AtomicStack_PushPopContended)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mutex-guarded stack we compare with (the engine's MutexLockedStack has no push or pop).
class LockedStack
{
public:
    // Links through the node itself, so nothing is allocated and a node may be on only one stack
    // at a time.
    void Push(AtomicNode* node)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        node->_next = m_Top;
        m_Top = node;
    }

    // Returns null when empty. A popped node keeps its old _next, which the next Push overwrites.
    AtomicNode* Pop()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        AtomicNode* top = m_Top;
        if (top != nullptr)
            m_Top = top->_next;
        return top;
    }

private:
    std::mutex m_Mutex;
    AtomicNode* m_Top = nullptr;
};

void BM_MutexStack_PushPopContended(benchmark::State& state)
{
    LockedStack stack;
    // The same node count and rounds as the atomic version, so the 800,000 pop and push pairs per
    // pass compare directly.
    std::vector<AtomicNode> nodes(kContendingThreads * 4);
    for (AtomicNode& node : nodes)
        stack.Push(&node);
    for (auto _ : state)
    {
        RunContended([&](int) {
            for (int i = 0; i < kStackRounds; ++i)
                if (AtomicNode* node = stack.Pop())
                    stack.Push(node);
        });
    }
    state.SetItemsProcessed(state.iterations() * kContendingThreads * kStackRounds);
}
BENCHMARK(BM_MutexStack_PushPopContended)->Unit(benchmark::kMillisecond)->UseRealTime();
}
