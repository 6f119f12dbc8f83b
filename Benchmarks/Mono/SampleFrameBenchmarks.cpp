// The player's frame cost on the sample game, as a separate process:
// - SampleFrames: batch mode (nothing drawn) with 1, 100 and 10,000 spinner
//   components (the sample's driver copies its spinner as ORVEL_SAMPLE_SPINNERS
//   says);
// - SampleWindowedFrames: a 640x480 window on a private Xvfb, drawn through
//   the GL core device on Mesa's llvmpipe, with 1, 100 and 1,000 lit cubes
//   (the spinners stand on a grid in front of the camera);
// - HandWrittenGLFrames: the same frames (clear, lit ground, the lit cubes on
//   the same grid turning, the unlit ball, swap) issued directly to GL by a
//   small loop in a window of the same size on the same server. The ratio of
//   the two windowed rows is the engine's per-frame and per-draw overhead;
// - SampleWindowedFramesLegacyGL against SampleWindowedFramesGLCore: the same
//   windowed frames (100 cubes) forced onto the legacy device and onto the GL
//   core device.
// The player logs to its standard output; its time runs from the arrival of
// the driver's report of frame 60 to that of its last line, 500 frames later,
// so start-up and shut-down stay out; the loop also times 500 frames after 60.
// "items_per_second" is frames per second, "ms_per_frame" its inverse. The
// per-call cost of a scripted Update against a native one is in
// ScriptDispatchBenchmarks.
#include <benchmark/benchmark.h>

#include "Benchmarks/Mono/HandWrittenSampleFrames.h"
#include "Benchmarks/PlayerProcess.h"
#include "Platform/Quartz/Tests/XvfbServer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kFirstTimedFrame = 60;  // the driver's first report
const int kTimedFrames = 500;

using Clock = std::chrono::steady_clock;

/// Runs the player on the sample to its own end with its own home and
/// temporary folder; the seconds between the report of the first timed frame
/// and the last line, or a negative value when the run failed.
double TimedFrames(int spinners, bool windowed, const std::vector<std::string>& deviceArgs = {})
{
    const std::string scratch = benchprocess::MakeScratchFolder("orvel-frames");
    if (scratch.empty())
        return -1.0;
    const std::vector<std::string> env = benchprocess::EnvironmentWith(
        {"HOME=", "TMPDIR=", "ORVEL_SAMPLE_"},
        {"HOME=" + scratch, "TMPDIR=" + scratch, "ORVEL_SAMPLE_SPINNERS=" + std::to_string(spinners),
         "ORVEL_SAMPLE_FRAMES=" + std::to_string(kFirstTimedFrame + kTimedFrames)});
    std::vector<std::string> args = {ORVEL_SAMPLE_PLAYER, "-logFile", "-"};
    const std::vector<std::string> mode = windowed ? std::vector<std::string>{"-screen-fullscreen", "0", "-screen-width", "640",
                                                                              "-screen-height", "480"}
                                                   : std::vector<std::string>{"-batchmode"};
    args.insert(args.begin() + 1, mode.begin(), mode.end());
    args.insert(args.begin() + 1, deviceArgs.begin(), deviceArgs.end());
    pid_t pid = -1;
    int readEnd = -1;
    const int spawned = benchprocess::SpawnWithOutputOnPipe(args, env, pid, readEnd);

    const std::string firstMark = "Frame " + std::to_string(kFirstTimedFrame) + " (";
    const std::string lastMark = "Sample done after";
    Clock::time_point first;
    bool seenFirst = false;
    double seconds = -1.0;
    std::string pending;
    char buffer[4096];
    ssize_t got = 0;
    while (spawned == 0 && (got = read(readEnd, buffer, sizeof(buffer))) > 0)
    {
        const Clock::time_point now = Clock::now();
        pending.append(buffer, (size_t)got);
        if (!seenFirst && pending.find(firstMark) != std::string::npos)
        {
            first = now;
            seenFirst = true;
        }
        if (seenFirst && seconds < 0.0 && pending.find(lastMark) != std::string::npos)
            seconds = std::chrono::duration<double>(now - first).count();
        // Keep only a tail long enough to hold a mark cut by a read.
        if (pending.size() > 4096)
            pending.erase(0, pending.size() - 256);
    }
    if (readEnd >= 0)
        close(readEnd);
    int status = -1;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    std::system(("rm -rf '" + scratch + "'").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void RunSampleFrames(benchmark::State& state, bool windowed, const std::vector<std::string>& deviceArgs = {})
{
    double total = 0.0;
    for (auto _ : state)
    {
        const double seconds = TimedFrames((int)state.range(0), windowed, deviceArgs);
        if (seconds < 0.0)
        {
            state.SkipWithError("the player did not run the sample to its end with status 0");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const int64_t frames = state.iterations() * kTimedFrames;
    state.SetItemsProcessed(frames);
    state.counters["ms_per_frame"] = frames > 0 ? total * 1000.0 / (double)frames : 0.0;
}

void SampleFrames(benchmark::State& state)
{
    RunSampleFrames(state, false);
}
BENCHMARK(SampleFrames)->Arg(1)->Arg(100)->Arg(10000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void SampleWindowedFrames(benchmark::State& state)
{
    if (!XvfbServer::Shared().Running())
    {
        state.SkipWithError("no Xvfb");
        return;
    }
    RunSampleFrames(state, true);
}
BENCHMARK(SampleWindowedFrames)->Arg(1)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same windowed frames with the device forced: the legacy device against
// the GL core device, both on llvmpipe (the fixture shaders carry a program for each).
void SampleWindowedFramesDevice(benchmark::State& state, const char* device)
{
    if (!XvfbServer::Shared().Running())
    {
        state.SkipWithError("no Xvfb");
        return;
    }
    RunSampleFrames(state, true, {device});
}
void SampleWindowedFramesLegacyGL(benchmark::State& state) { SampleWindowedFramesDevice(state, "-force-opengl"); }
void SampleWindowedFramesGLCore(benchmark::State& state) { SampleWindowedFramesDevice(state, "-force-glcore"); }
BENCHMARK(SampleWindowedFramesLegacyGL)->Arg(100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SampleWindowedFramesGLCore)->Arg(100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void HandWrittenGLFrames(benchmark::State& state)
{
    if (!XvfbServer::Shared().Running())
    {
        state.SkipWithError("no Xvfb");
        return;
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const double seconds = HandWrittenFrames((int)state.range(0), kFirstTimedFrame, kTimedFrames);
        if (seconds < 0.0)
        {
            state.SkipWithError("no EGL window context on the X server");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const int64_t frames = state.iterations() * kTimedFrames;
    state.SetItemsProcessed(frames);
    state.counters["ms_per_frame"] = frames > 0 ? total * 1000.0 / (double)frames : 0.0;
}
BENCHMARK(HandWrittenGLFrames)->Arg(1)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
