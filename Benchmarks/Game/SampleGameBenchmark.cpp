// The whole game's cost: runs the built player on the sample game in batch
// mode without a graphics device ("-batchmode -nographics") with
// ORVEL_SAMPLE_SPINNERS = 1, 100, 10,000 and 100,000 scripted spinning objects
// and prints, for each count, one line per figure with the anchor measured on a
// peer engine's headless player running the same workload, and the ratio:
//   frame    per-frame cost from the driver's report of frame 60 to its report
//            of the last frame (both logged in its Update), over the frames
//            between them;
//   launch   from starting the process to the first frame (the driver's line
//            of frame 1, logged in the first Update, after Start has made the
//            copies of the spinner);
//   exit     from the last line ("Sample done after ...", logged once the last
//            frame is over) to the end of the process; the line also gives the
//            time from the last frame's report, in its Update, which holds
//            the rest of that frame (the other scripts' Update, the frame's
//            rendering) as well;
//   memory   the process's peak resident memory.
// Then the memory each extra spinner costs, how start-up grows from 10,000
// to 100,000 spinners, and, for one spinner, the exit with the graphics
// device ("-batchmode" alone), whose quit also writes the last frame's capture. Each figure is the median of the runs (--runs, 3).
// The player logs to its standard output; a line's time is its arrival here.
//
//   SampleGameBenchmark [--player PATH] [--spinners 1,100,...] [--runs N]
//                       [--timeout SECONDS]
//
// The anchors are the peer's figures as the game issue records them (medians of
// runs interleaved with ours on one machine); this program cannot run the peer,
// so on another machine only the ratios' direction means much.
#include "Benchmarks/PlayerProcess.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace
{
using Clock = std::chrono::steady_clock;

const int kFirstTimedFrame = 60;  // the driver's first report

/// The peer engine's figures for one spinner count.
struct PeerAnchor
{
    int spinners;
    double frameMicroseconds;
    double launchMilliseconds;
    double memoryMiB;
};
const PeerAnchor kPeerAnchors[] = {
    {1, 3.0, 105.0, 54.0},
    {100, 52.0, 116.0, 54.0},
    {10000, 7700.0, 248.0, 69.0},
    {100000, 62000.0, 4800.0, 211.0},
};

/// The goals the figures are held to.
const double kExitGoalMilliseconds = 100.0;
const double kMemoryPerObjectGoalKiB = 2.0;
const double kLaunchGrowthGoal = 10.0;  // launch at 100,000 over launch at 10,000

const PeerAnchor* FindAnchor(int spinners)
{
    for (const PeerAnchor& anchor : kPeerAnchors)
        if (anchor.spinners == spinners)
            return &anchor;
    return nullptr;
}

/// Frames timed after frame 60: enough for a steady figure, few enough that
/// 100,000 spinners finish in a minute. A multiple of the report interval.
/// Small scenes take many: 600 frames of one spinner last about 3 ms, in
/// which the arrival of one line through the pipe is a large share.
int TimedFrames(int spinners)
{
    if (spinners <= 1)
        return 30000;
    if (spinners <= 100)
        return 6000;
    if (spinners <= 10000)
        return 240;
    return 60;
}

struct RunFigures
{
    bool ok = false;
    std::string failure;
    double frameSeconds = 0.0;   // per frame
    double launchSeconds = 0.0;  // start to first frame
    double exitSeconds = 0.0;    // last line to the end of the process
    double exitFromUpdateSeconds = 0.0;  // the last frame's report to the end
    double peakMiB = 0.0;
};

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

RunFigures RunOnce(const std::string& player, int spinners, double timeoutSeconds, bool graphics = false)
{
    RunFigures figures;
    const std::string scratch = benchprocess::MakeScratchFolder("orvel-game-bench");
    if (scratch.empty())
    {
        figures.failure = "no temporary folder";
        return figures;
    }
    const int timed = TimedFrames(spinners);
    const std::vector<std::string> env = benchprocess::EnvironmentWith(
        {"HOME=", "TMPDIR=", "ORVEL_SAMPLE_"},
        {"HOME=" + scratch, "TMPDIR=" + scratch, "ORVEL_SAMPLE_SPINNERS=" + std::to_string(spinners),
         "ORVEL_SAMPLE_FRAMES=" + std::to_string(kFirstTimedFrame + timed)});
    pid_t pid = -1;
    int readEnd = -1;
    const Clock::time_point started = Clock::now();
    std::vector<std::string> command = {player, "-batchmode", "-nographics", "-logFile", "-"};
    if (graphics)
        command.erase(command.begin() + 2);
    const int spawned = benchprocess::SpawnWithOutputOnPipe(command, env, pid, readEnd);
    if (spawned != 0)
    {
        figures.failure = std::string("cannot start ") + player + ": " + std::strerror(spawned);
        std::system(("rm -rf '" + scratch + "'").c_str());
        return figures;
    }

    const std::string firstFrameMark = "Capture of frame 1:";
    const std::string reportMark = "Frame " + std::to_string(kFirstTimedFrame) + " (";
    const std::string lastReportMark = "Frame " + std::to_string(kFirstTimedFrame + timed) + " (";
    const std::string lastMark = "Sample done after";
    Clock::time_point firstFrame, report, lastReport, last;
    bool seenFirst = false, seenReport = false, seenLastReport = false, seenLast = false, timedOut = false;
    std::string pending;
    char buffer[8192];
    for (;;)
    {
        pollfd readable = {readEnd, POLLIN, 0};
        const double left = timeoutSeconds - Seconds(started, Clock::now());
        if (left <= 0.0)
        {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(&readable, 1, (int)std::min(left * 1000.0, 1000.0) + 1) <= 0)
            continue;
        const ssize_t got = read(readEnd, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        const Clock::time_point now = Clock::now();
        pending.append(buffer, (size_t)got);
        if (!seenFirst && pending.find(firstFrameMark) != std::string::npos)
        {
            firstFrame = now;
            seenFirst = true;
        }
        if (!seenReport && pending.find(reportMark) != std::string::npos)
        {
            report = now;
            seenReport = true;
        }
        if (!seenLastReport && pending.find(lastReportMark) != std::string::npos)
        {
            lastReport = now;
            seenLastReport = true;
        }
        if (!seenLast && pending.find(lastMark) != std::string::npos)
        {
            last = now;
            seenLast = true;
        }
        // Keep only a tail long enough to hold a mark cut by a read.
        if (pending.size() > 4096)
            pending.erase(0, pending.size() - 256);
    }
    close(readEnd);
    int status = 0;
    rusage usage;
    std::memset(&usage, 0, sizeof(usage));
    wait4(pid, &status, 0, &usage);
    const Clock::time_point ended = Clock::now();
    std::system(("rm -rf '" + scratch + "'").c_str());

    if (timedOut)
        figures.failure = "no end within " + std::to_string((int)timeoutSeconds) + " s";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        figures.failure = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                              : "exit status " + std::to_string(WEXITSTATUS(status));
    else if (!seenFirst || !seenReport || !seenLastReport || !seenLast)
        figures.failure = "the log lacks the lines of frame 1, frame 60, the last frame or the end";
    if (!figures.failure.empty())
        return figures;
    figures.ok = true;
    figures.launchSeconds = Seconds(started, firstFrame);
    figures.frameSeconds = Seconds(report, lastReport) / timed;
    figures.exitSeconds = Seconds(last, ended);
    figures.exitFromUpdateSeconds = Seconds(lastReport, ended);
    figures.peakMiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string Spinners(int count)
{
    char text[32];
    std::snprintf(text, sizeof(text), "N=%d", count);
    return text;
}

void PrintFigure(int spinners, const char* figure, double ours, double peer, const char* unit)
{
    if (peer > 0.0)
        std::printf("%-9s %-7s %12.3f %-3s  peer %12.3f %-3s  ratio %6.2f\n", Spinners(spinners).c_str(), figure,
                    ours, unit, peer, unit, ours / peer);
    else
        std::printf("%-9s %-7s %12.3f %-3s  no peer anchor\n", Spinners(spinners).c_str(), figure, ours, unit);
}

std::vector<int> ParseCounts(const char* text)
{
    std::vector<int> counts;
    const char* p = text;
    while (*p != '\0')
    {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || value <= 0 || value > 10000000 || (*end != ',' && *end != '\0'))
            return {};
        counts.push_back((int)value);
        p = *end == ',' ? end + 1 : end;
    }
    return counts;
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "%s\nusage: SampleGameBenchmark [--player PATH] [--spinners 1,100,10000,100000] "
                         "[--runs N] [--timeout SECONDS]\n",
                 problem);
    return 2;
}
}

int main(int argc, char** argv)
{
    std::string player = ORVEL_SAMPLE_PLAYER;
    std::vector<int> counts = {1, 100, 10000, 100000};
    int runs = 3;
    double timeoutSeconds = 900.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage(("the option " + option + " needs a value").c_str());
        const char* value = argv[++i];
        if (option == "--player")
            player = value;
        else if (option == "--spinners")
        {
            counts = ParseCounts(value);
            if (counts.empty())
                return Usage("--spinners takes counts from 1 to 10000000 separated by commas");
        }
        else if (option == "--runs")
        {
            runs = std::atoi(value);
            if (runs < 1 || runs > 100)
                return Usage("--runs takes a count from 1 to 100");
        }
        else if (option == "--timeout")
        {
            timeoutSeconds = std::atof(value);
            if (!(timeoutSeconds > 0.0))
                return Usage("--timeout takes a positive number of seconds");
        }
        else
            return Usage(("unknown option " + option).c_str());
    }
    if (access(player.c_str(), X_OK) != 0)
        return Usage(("no player to run at " + player).c_str());

    std::printf("The player on the sample game, -batchmode -nographics, median of %d run%s per count; the machine's "
                "other load moves these figures.\n",
                runs, runs == 1 ? "" : "s");
    double launch10k = 0.0, launch100k = 0.0, memoryAtOne = 0.0;
    std::vector<std::pair<int, double> > memories;
    bool failed = false;
    for (int spinners : counts)
    {
        std::vector<double> frame, launch, exitTime, exitFromUpdate, memory;
        for (int r = 0; r < runs; ++r)
        {
            const RunFigures figures = RunOnce(player, spinners, timeoutSeconds);
            if (!figures.ok)
            {
                std::printf("%-9s run %d failed: %s\n", Spinners(spinners).c_str(), r + 1, figures.failure.c_str());
                failed = true;
                continue;
            }
            frame.push_back(figures.frameSeconds);
            launch.push_back(figures.launchSeconds);
            exitTime.push_back(figures.exitSeconds);
            exitFromUpdate.push_back(figures.exitFromUpdateSeconds);
            memory.push_back(figures.peakMiB);
        }
        if (frame.empty())
            continue;
        const PeerAnchor* anchor = FindAnchor(spinners);
        const double frameUs = Median(frame) * 1e6;
        const double launchMs = Median(launch) * 1e3;
        const double exitMs = Median(exitTime) * 1e3;
        const double exitFromUpdateMs = Median(exitFromUpdate) * 1e3;
        const double memoryMiB = Median(memory);
        if (frameUs >= 1000.0)
            PrintFigure(spinners, "frame", frameUs / 1000.0, anchor ? anchor->frameMicroseconds / 1000.0 : 0.0, "ms");
        else
            PrintFigure(spinners, "frame", frameUs, anchor ? anchor->frameMicroseconds : 0.0, "us");
        PrintFigure(spinners, "launch", launchMs, anchor ? anchor->launchMilliseconds : 0.0, "ms");
        std::printf("%-9s %-7s %12.3f %-3s  goal %12.3f %-3s  ratio %6.2f  from the last frame's Update %.3f ms\n",
                    Spinners(spinners).c_str(), "exit", exitMs, "ms", kExitGoalMilliseconds, "ms",
                    exitMs / kExitGoalMilliseconds, exitFromUpdateMs);
        PrintFigure(spinners, "memory", memoryMiB, anchor ? anchor->memoryMiB : 0.0, "MiB");
        if (spinners == 10000)
            launch10k = launchMs;
        if (spinners == 100000)
            launch100k = launchMs;
        if (spinners == 1)
            memoryAtOne = memoryMiB;
        memories.push_back(std::make_pair(spinners, memoryMiB));
    }
    for (const std::pair<int, double>& entry : memories)
    {
        if (entry.first <= 1 || memoryAtOne <= 0.0)
            continue;
        const double perObjectKiB = (entry.second - memoryAtOne) * 1024.0 / (entry.first - 1);
        const PeerAnchor* anchor = FindAnchor(entry.first);
        const PeerAnchor* one = FindAnchor(1);
        const double peerKiB = anchor && one ? (anchor->memoryMiB - one->memoryMiB) * 1024.0 / (entry.first - 1) : 0.0;
        std::printf("%-9s memory per extra spinner %8.3f KiB  goal %6.3f KiB  peer %6.3f KiB\n",
                    Spinners(entry.first).c_str(), perObjectKiB, kMemoryPerObjectGoalKiB, peerKiB);
    }
    if (launch10k > 0.0 && launch100k > 0.0)
        std::printf("launch growth N=100000 over N=10000 %8.2f  goal %6.2f  peer %6.2f\n", launch100k / launch10k,
                    kLaunchGrowthGoal, 4800.0 / 248.0);
    if (std::find(counts.begin(), counts.end(), 1) != counts.end())
    {
        std::vector<double> exitTime;
        for (int r = 0; r < runs; ++r)
        {
            const RunFigures figures = RunOnce(player, 1, timeoutSeconds, true);
            if (!figures.ok)
            {
                std::printf("N=1 with its graphics device, run %d failed: %s\n", r + 1, figures.failure.c_str());
                failed = true;
                continue;
            }
            exitTime.push_back(figures.exitSeconds);
        }
        if (!exitTime.empty())
            std::printf("%-9s %-7s %12.3f %-3s  with its graphics device, whose quit writes the last frame's capture\n",
                        Spinners(1).c_str(), "exit", Median(exitTime) * 1e3, "ms");
    }
    return failed ? 1 : 0;
}
