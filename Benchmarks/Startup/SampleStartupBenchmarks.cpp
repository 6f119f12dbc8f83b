// Process-level start-up of the player on the sample game, against /bin/true
// started the same way. The sample's driver quits after the frame count in
// ORVEL_SAMPLE_FRAMES, so with 1 the run ends right after its first frame.
// The counters show where the time goes: each phase ends when the log line
// that closes it arrives.
#include <benchmark/benchmark.h>

#include "Benchmarks/PlayerProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string MakeTempFolder()
{
    const std::string made = benchprocess::MakeScratchFolder("orvel-startup");
    return made.empty() ? std::string("/tmp") : made;
}

using Clock = std::chrono::steady_clock;

// The log lines that close each phase of start-up, in the order they come.
const char* const kPhaseEnds[] = {
    "Initialize engine version",        // runtime and data folder
    "OPENGL LOG: Creating OpenGL",      // graphics device
    "- Completed reload",               // script assemblies
    "Sample started",                   // first scene loaded and awake
    "Sample done after",                // first frame played
};
const char* const kPhaseNames[] = {"runtime_ms", "device_ms", "assemblies_ms", "scene_ms", "firstFrame_ms"};
const int kPhaseCount = 5;

// Starts the program with its standard output (and errors) on a pipe and
// HOME and ORVEL_SAMPLE_FRAMES replaced by extraEnv; returns the process, or -1.
pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int& readEnd)
{
    pid_t pid = -1;
    const std::vector<std::string> env = benchprocess::EnvironmentWith({"HOME=", "ORVEL_SAMPLE_FRAMES="}, extraEnv);
    return benchprocess::SpawnWithOutputOnPipe(args, env, pid, readEnd) == 0 ? pid : -1;
}

int Finish(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Start-up to the end of the first frame: the time at which the line that
// reports the first frame arrives. Each phase is timed by the arrival of the
// line that closes it. The shut-down after the frame is not timed.
void BM_PlayerStartupToFirstFrame(benchmark::State& state)
{
    const std::string home = MakeTempFolder();
    double phaseTotals[kPhaseCount] = {};
    int runs = 0;
    for (auto _ : state)
    {
        int readEnd = -1;
        const Clock::time_point start = Clock::now();
        const pid_t pid = Start({ORVEL_SAMPLE_PLAYER, "-batchmode", "-logFile", "-"},
                                {"HOME=" + home, "ORVEL_SAMPLE_FRAMES=1"}, readEnd);
        if (pid < 0)
        {
            state.SkipWithError("the player could not be started");
            break;
        }
        double arrivals[kPhaseCount];
        for (double& a : arrivals)
            a = -1.0;
        std::string pending;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(readEnd, buffer, sizeof(buffer))) > 0)
        {
            const double now = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            pending.append(buffer, (size_t)got);
            for (int i = 0; i < kPhaseCount; ++i)
                if (arrivals[i] < 0.0 && pending.find(kPhaseEnds[i]) != std::string::npos)
                    arrivals[i] = now;
            if (arrivals[kPhaseCount - 1] >= 0.0)
                break;
            if (pending.size() > (1u << 20))
                pending.erase(0, pending.size() - 4096);
        }
        close(readEnd);
        const int status = Finish(pid);
        if (arrivals[kPhaseCount - 1] < 0.0 || status != 0)
        {
            state.SkipWithError("the player did not report its first frame and end with status 0");
            break;
        }
        state.SetIterationTime(arrivals[kPhaseCount - 1] / 1000.0);
        double previous = 0.0;
        for (int i = 0; i < kPhaseCount; ++i)
        {
            const double at = arrivals[i] >= 0.0 ? arrivals[i] : previous;
            phaseTotals[i] += at - previous;
            previous = at;
        }
        ++runs;
    }
    if (runs > 0)
        for (int i = 0; i < kPhaseCount; ++i)
            state.counters[kPhaseNames[i]] = phaseTotals[i] / runs;
}
BENCHMARK(BM_PlayerStartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BinTrueStartedTheSameWay(benchmark::State& state)
{
    const std::string home = MakeTempFolder();
    for (auto _ : state)
    {
        int readEnd = -1;
        const Clock::time_point start = Clock::now();
        const pid_t pid = Start({"/bin/true"}, {"HOME=" + home, "ORVEL_SAMPLE_FRAMES=1"}, readEnd);
        if (pid < 0)
        {
            state.SkipWithError("/bin/true could not be started");
            break;
        }
        char buffer[256];
        while (read(readEnd, buffer, sizeof(buffer)) > 0)
        {
        }
        close(readEnd);
        const int status = Finish(pid);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (status != 0)
        {
            state.SkipWithError("/bin/true did not end with status 0");
            break;
        }
    }
}
BENCHMARK(BM_BinTrueStartedTheSameWay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
