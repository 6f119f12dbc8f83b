// Process-level start-up of the player on the sample game, against /bin/true
// started the same way. The sample's driver quits after the frame count in
// ORVEL_SAMPLE_FRAMES, so with 1 the run ends right after its first frame.
// The counters show where the time goes: each phase ends when the log line
// that closes it arrives.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace
{
std::string MakeTempFolder()
{
    char pattern[] = "/tmp/orvel-startup-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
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

std::vector<std::string> Environment(const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const bool replaced = std::strncmp(*e, "HOME=", 5) == 0 || std::strncmp(*e, "ORVEL_SAMPLE_FRAMES=", 20) == 0;
        if (!replaced)
            envStore.emplace_back(*e);
    }
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    return envStore;
}

// Starts the program with its standard output (and errors) on a pipe; returns
// the process, or -1.
pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int& readEnd)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore = Environment(extraEnv);
    std::vector<char*> envp;
    for (std::string& e : envStore)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        return -1;
    }
    readEnd = fds[0];
    return pid;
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
