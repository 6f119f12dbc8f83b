#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <semaphore>
#include <thread>
#include <time.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
double ThreadCPUSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

const int kFrames = 300;
const double kFrameRate = 60.0;

/// Runs kFrames frames through limit() and reports how far each interval is
/// from 1/60 s (mean and maximum) and the CPU time the limiter burned.
template<class Limiter>
void ReportFrameHold(benchmark::State& state, Limiter limit)
{
    double errorSum = 0.0;
    double errorMax = 0.0;
    double cpu = 0.0;
    int intervals = 0;
    for (auto _ : state)
    {
        limit(); // settle on the cadence
        double previous = MonotonicSeconds();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const double cpuBefore = ThreadCPUSeconds();
            limit();
            cpu += ThreadCPUSeconds() - cpuBefore;
            const double now = MonotonicSeconds();
            const double error = std::fabs((now - previous) - 1.0 / kFrameRate);
            errorSum += error;
            errorMax = std::max(errorMax, error);
            previous = now;
            ++intervals;
        }
    }
    state.counters["mean_error_us"] = errorSum / intervals * 1e6;
    state.counters["max_error_us"] = errorMax * 1e6;
    state.counters["cpu_ms_per_frame"] = cpu / intervals * 1e3;
}
}

static void BM_GetTimeSinceStartup(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTimeSinceStartup());
}
BENCHMARK(BM_GetTimeSinceStartup);

// The baseline: one raw read of the calendar clock.
static void BM_ClockGettimeRealtime(benchmark::State& state)
{
    timespec now;
    for (auto _ : state)
    {
        clock_gettime(CLOCK_REALTIME, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_ClockGettimeRealtime);

// The time manager holding 60 frames a second for 300 frames: the sleep then
// spin of its limiter.
static void BM_TimeManagerSync60Hz(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    TimeManager* manager =
        static_cast<TimeManager*>(Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ReportFrameHold(state, [manager] { manager->Sync((float)kFrameRate); });
    DestroySingleObject(manager);
}
BENCHMARK(BM_TimeManagerSync60Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

// The baseline: a plain nanosleep until the next deadline.
static void BM_NanosleepLimiter60Hz(benchmark::State& state)
{
    double deadline = MonotonicSeconds();
    ReportFrameHold(state, [&deadline] {
        deadline += 1.0 / kFrameRate;
        const double wait = deadline - MonotonicSeconds();
        if (wait > 0.0)
        {
            timespec duration;
            duration.tv_sec = (time_t)wait;
            duration.tv_nsec = (long)((wait - (double)duration.tv_sec) * 1e9);
            nanosleep(&duration, nullptr);
        }
    });
}
BENCHMARK(BM_NanosleepLimiter60Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace
{
void Post(PlatformSemaphore& semaphore)
{
    semaphore.Signal();
}
void Await(PlatformSemaphore& semaphore)
{
    semaphore.WaitForSignal();
}
void Post(std::binary_semaphore& semaphore)
{
    semaphore.release();
}
void Await(std::binary_semaphore& semaphore)
{
    semaphore.acquire();
}

/// One round trip per iteration: this thread posts ping, a partner thread answers with pong.
template<class Semaphore>
void PingPong(benchmark::State& state, Semaphore& ping, Semaphore& pong)
{
    std::atomic<bool> running(true);
    std::thread partner([&] {
        for (;;)
        {
            Await(ping);
            if (!running)
                break;
            Post(pong);
        }
    });
    for (auto _ : state)
    {
        Post(ping);
        Await(pong);
    }
    running = false;
    Post(ping);
    partner.join();
}
}

// Over a pair of engine semaphores.
static void BM_PlatformSemaphorePingPong(benchmark::State& state)
{
    PlatformSemaphore ping;
    PlatformSemaphore pong;
    ping.Create();
    pong.Create();
    PingPong(state, ping, pong);
    ping.Destroy();
    pong.Destroy();
}
BENCHMARK(BM_PlatformSemaphorePingPong)->UseRealTime();

// The baseline: the same over the standard library's binary semaphores.
static void BM_BinarySemaphorePingPong(benchmark::State& state)
{
    std::binary_semaphore ping(0);
    std::binary_semaphore pong(0);
    PingPong(state, ping, pong);
}
BENCHMARK(BM_BinarySemaphorePingPong)->UseRealTime();
