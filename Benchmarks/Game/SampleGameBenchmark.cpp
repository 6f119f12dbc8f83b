// The whole game's cost: runs the built player on the sample game in batch
// mode with ORVEL_SAMPLE_SPINNERS = 1, 100, 10,000 and 100,000 scripted
// spinning objects, without a graphics device ("-batchmode -nographics") and
// with one ("-batchmode", as games run), and prints, for each count, one line
// per figure:
//   frame    per-frame cost between two of the driver's reports (both logged
//            in its Update): the driver reports every T frames
//            (ORVEL_SAMPLE_REPORT_EVERY), the window runs from frame T to
//            frame 2T, and no report's own logging falls inside it;
//   launch   from starting the process to the first frame (the driver's line
//            of frame 1, logged in the first Update, after Start has made the
//            copies of the spinner);
//   exit     from the last line ("Sample done after ...", logged once the last
//            frame is over) to the end of the process; the line also gives the
//            time from the last frame's report, in its Update, which holds
//            the rest of that frame (the other scripts' Update, the frame's
//            rendering) as well;
//   capture  the exit's first part, from the last line to the quit's start
//            (the driver's "Sample quitting after ..." line, logged in its
//            OnApplicationQuit): the driver captures its last frame at twice
//            the screen size, and with a device that capture is rendered
//            there, after the last line and before the quit begins (without
//            one it is refused at once); it also holds the quit message's walk
//            of the game objects up to the driver's;
//   quit     the exit's second part, from the quit's start to the end;
//   memory   the process's peak resident memory.
// Then the memory each extra spinner costs, and the device runs' memory over
// the same count's runs without a device.
//
// With --baseline PATH (another tree's player, scripts/bench.sh --game
// --baseline <commit> builds one) every run of this tree's player is followed
// or preceded by one of the baseline's on the same workload, alternating which
// goes first, and each figure is printed beside the baseline's from the same
// run with the ratio ours / baseline and its goal: on a shared machine the
// absolute times move several times over between hours, the interleaved
// ratios much less: the ratio printed is the median of the pairs' ratios,
// with their range. A baseline that does not know ORVEL_SAMPLE_REPORT_EVERY
// reports every 60 frames, inside its window; the frame goals count that in.
// Each figure is the median of the runs (--runs, 3).
// The player logs to its standard output; a line's time is its arrival here.
//
//   SampleGameBenchmark [--player PATH] [--baseline PATH] [--spinners 1,100,...]
//                       [--runs N] [--timeout SECONDS] [--device yes|no]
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

/// The goals the figures are held to: ratios of this tree over the baseline
/// measured in the same run (the baseline the goals were set against is the
/// tree of 82506b08, `bench.sh --game --baseline 82506b08`), and absolute ones.
struct RatioGoal
{
    int spinners;
    double frame;   // frame time ours / baseline, 0 where none
    double launch;  // launch ours / baseline, 0 where none
};
const RatioGoal kRatioGoals[] = {
    {1, 0.75, 0.78},
    {10000, 0.87, 0.68},
};
const double kExitGoalMilliseconds = 50.0;       // from the last frame, without a device
const double kDeviceQuitGoalMilliseconds = 100.0;  // from the quit's start, with a device
const double kMemoryPerSpinnerGoalKiB = 1.5;
const double kDeviceMemoryPerSpinnerGoalKiB = 3.0;
const double kDeviceMemoryOverNoDeviceGoal = 1.5;  // at one spinner

const RatioGoal* FindGoal(int spinners)
{
    for (const RatioGoal& goal : kRatioGoals)
        if (goal.spinners == spinners)
            return &goal;
    return nullptr;
}

/// Frames timed, T: the window runs from the driver's report of frame T to
/// that of frame 2T. Enough for a steady figure, few enough that 100,000
/// spinners finish in a minute; a multiple of 60, where a baseline that
/// reports every 60 frames has its reports too. Small scenes take many:
/// 600 frames of one spinner last about 3 ms, in which the arrival of one
/// line through the pipe is a large share.
int TimedFrames(int spinners)
{
    if (spinners <= 1)
        return 30000;
    if (spinners <= 100)
        return 6000;
    if (spinners <= 10000)
        return 240;
    return 120;
}

struct RunFigures
{
    bool ok = false;
    std::string failure;
    double frameSeconds = 0.0;   // per frame
    double launchSeconds = 0.0;  // start to first frame
    double exitSeconds = 0.0;    // last line to the end of the process
    double exitFromUpdateSeconds = 0.0;  // the last frame's report to the end
    double exitFromQuitSeconds = -1.0;   // the quit's start to the end; < 0 without its line
    double captureSeconds = -1.0;        // the last line to the quit's start; < 0 without its line
    double peakMiB = 0.0;
};

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

RunFigures RunOnce(const std::string& player, int spinners, double timeoutSeconds, bool graphics)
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
         "ORVEL_SAMPLE_FRAMES=" + std::to_string(2 * timed), "ORVEL_SAMPLE_REPORT_EVERY=" + std::to_string(timed)});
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
    const std::string reportMark = "Frame " + std::to_string(timed) + " (";
    const std::string lastReportMark = "Frame " + std::to_string(2 * timed) + " (";
    const std::string lastMark = "Sample done after";
    const std::string quitMark = "Sample quitting after";
    Clock::time_point firstFrame, report, lastReport, last, quit;
    bool seenFirst = false, seenReport = false, seenLastReport = false, seenLast = false, seenQuit = false;
    bool timedOut = false;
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
        if (!seenQuit && pending.find(quitMark) != std::string::npos)
        {
            quit = now;
            seenQuit = true;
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
        figures.failure = "the log lacks the lines of frame 1, the window's two reports or the end";
    if (!figures.failure.empty())
        return figures;
    figures.ok = true;
    figures.launchSeconds = Seconds(started, firstFrame);
    figures.frameSeconds = Seconds(report, lastReport) / timed;
    figures.exitSeconds = Seconds(last, ended);
    figures.exitFromUpdateSeconds = Seconds(lastReport, ended);
    if (seenQuit)
    {
        figures.exitFromQuitSeconds = Seconds(quit, ended);
        figures.captureSeconds = Seconds(last, quit);
    }
    figures.peakMiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    return figures;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/// The medians of one player's runs at one count, in one mode.
struct Medians
{
    bool ok = false;
    double frameUs = 0.0, launchMs = 0.0, exitMs = 0.0, exitFromUpdateMs = 0.0, memoryMiB = 0.0;
    double exitFromQuitMs = -1.0;  // < 0 when a run lacked the quit's line
    double captureMs = -1.0;       // likewise
};

/// The ratios ours / baseline of the runs made one beside the other; their
/// medians are the figures held to the goals (a pair ran within seconds, so
/// that the machine's load moves both alike).
struct PairRatios
{
    std::vector<double> frame, launch, exitTime, capture, quit, memory;

    void Add(const RunFigures& ours, const RunFigures& baseline)
    {
        frame.push_back(ours.frameSeconds / baseline.frameSeconds);
        launch.push_back(ours.launchSeconds / baseline.launchSeconds);
        exitTime.push_back(ours.exitSeconds / baseline.exitSeconds);
        // A baseline whose driver does not log the quit gives the exit whole;
        // two lines that came in one read have no time between them.
        if (ours.exitFromQuitSeconds >= 0.0 && baseline.exitFromQuitSeconds > 0.0)
            quit.push_back(ours.exitFromQuitSeconds / baseline.exitFromQuitSeconds);
        if (ours.captureSeconds >= 0.0 && baseline.captureSeconds > 0.0)
            capture.push_back(ours.captureSeconds / baseline.captureSeconds);
        memory.push_back(ours.peakMiB / baseline.peakMiB);
    }
};

struct Series
{
    std::vector<double> frame, launch, exitTime, exitFromUpdate, exitFromQuit, capture, memory;
    bool everyQuitSeen = true;

    void Add(const RunFigures& figures)
    {
        if (figures.exitFromQuitSeconds < 0.0)
            everyQuitSeen = false;
        else
        {
            exitFromQuit.push_back(figures.exitFromQuitSeconds);
            capture.push_back(figures.captureSeconds);
        }
        frame.push_back(figures.frameSeconds);
        launch.push_back(figures.launchSeconds);
        exitTime.push_back(figures.exitSeconds);
        exitFromUpdate.push_back(figures.exitFromUpdateSeconds);
        memory.push_back(figures.peakMiB);
    }
    Medians Take() const
    {
        Medians m;
        m.ok = !frame.empty();
        m.frameUs = Median(frame) * 1e6;
        m.launchMs = Median(launch) * 1e3;
        m.exitMs = Median(exitTime) * 1e3;
        m.exitFromUpdateMs = Median(exitFromUpdate) * 1e3;
        if (everyQuitSeen && !exitFromQuit.empty())
        {
            m.exitFromQuitMs = Median(exitFromQuit) * 1e3;
            m.captureMs = Median(capture) * 1e3;
        }
        m.memoryMiB = Median(memory);
        return m;
    }
};

std::string Label(int spinners, bool graphics)
{
    char text[48];
    std::snprintf(text, sizeof(text), "N=%d%s", spinners, graphics ? " device" : "");
    return text;
}

std::string Verdict(double ratio, double goal)
{
    if (goal <= 0.0)
        return "";
    char text[64];
    std::snprintf(text, sizeof(text), "  goal <= %.2f %s", goal, ratio <= goal ? "met" : "short");
    return text;
}

/// One figure: ours, the baseline's from the same run and the median of the
/// pairs' ratios (with their range) and its goal where there are any.
void PrintFigure(const std::string& label, const char* figure, double ours, double baseline,
                 const std::vector<double>* ratios, const char* unit, double ratioGoal, const std::string& extra = "")
{
    std::printf("%-16s %-7s %12.3f %-3s", label.c_str(), figure, ours, unit);
    if (ratios != nullptr && !ratios->empty())
    {
        const double ratio = Median(*ratios);
        std::printf("  baseline %12.3f %-3s  ratio %6.3f (%.2f-%.2f)%s", baseline, unit, ratio,
                    *std::min_element(ratios->begin(), ratios->end()),
                    *std::max_element(ratios->begin(), ratios->end()), Verdict(ratio, ratioGoal).c_str());
    }
    std::printf("%s\n", extra.c_str());
}

void PrintLoad(const char* when)
{
    char text[128] = "unknown";
    if (FILE* file = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fgets(text, sizeof(text), file) == nullptr)
            std::snprintf(text, sizeof(text), "unknown\n");
        std::fclose(file);
    }
    std::printf("Load average %s: %s", when, text);
    if (std::strchr(text, '\n') == nullptr)
        std::printf("\n");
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
    std::fprintf(stderr,
                 "%s\nusage: SampleGameBenchmark [--player PATH] [--baseline PATH] [--spinners 1,100,10000,100000] "
                 "[--runs N] [--timeout SECONDS] [--device yes|no]\n",
                 problem);
    return 2;
}

/// The per-spinner memory lines: each count's peak over the one-spinner
/// peak, in the same mode.
void PrintMemoryPerSpinner(const std::vector<int>& counts, const std::vector<Medians>& ours,
                           const std::vector<Medians>& baseline, bool hasBaseline, bool graphics, double goalKiB)
{
    size_t one = counts.size();
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] == 1 && ours[i].ok)
            one = i;
    if (one == counts.size())
        return;
    for (size_t i = 0; i < counts.size(); ++i)
    {
        if (counts[i] <= 1 || !ours[i].ok)
            continue;
        const double perSpinner = (ours[i].memoryMiB - ours[one].memoryMiB) * 1024.0 / (counts[i] - 1);
        std::printf("%-16s memory per extra spinner %8.3f KiB", Label(counts[i], graphics).c_str(), perSpinner);
        if (hasBaseline && baseline[i].ok && baseline[one].ok)
            std::printf("  baseline %8.3f KiB",
                        (baseline[i].memoryMiB - baseline[one].memoryMiB) * 1024.0 / (counts[i] - 1));
        std::printf("  goal <= %.2f KiB %s\n", goalKiB, perSpinner <= goalKiB ? "met" : "short");
    }
}
}

int main(int argc, char** argv)
{
    std::string player = ORVEL_SAMPLE_PLAYER;
    std::string baselinePlayer;
    std::vector<int> counts = {1, 100, 10000, 100000};
    int runs = 3;
    bool device = true;
    double timeoutSeconds = 900.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage(("the option " + option + " needs a value").c_str());
        const char* value = argv[++i];
        if (option == "--player")
            player = value;
        else if (option == "--baseline")
            baselinePlayer = value;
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
        else if (option == "--device")
        {
            if (std::strcmp(value, "yes") != 0 && std::strcmp(value, "no") != 0)
                return Usage("--device takes yes or no");
            device = std::strcmp(value, "yes") == 0;
        }
        else
            return Usage(("unknown option " + option).c_str());
    }
    if (access(player.c_str(), X_OK) != 0)
        return Usage(("no player to run at " + player).c_str());
    const bool hasBaseline = !baselinePlayer.empty();
    if (hasBaseline && access(baselinePlayer.c_str(), X_OK) != 0)
        return Usage(("no baseline player to run at " + baselinePlayer).c_str());

    std::printf("The player on the sample game, -batchmode -nographics%s, median of %d run%s per count%s.\n",
                device ? " and -batchmode with its graphics device" : "", runs, runs == 1 ? "" : "s",
                hasBaseline ? ", each beside a run of the baseline, alternating which goes first" : "");
    std::printf("This tree: %s\n", player.c_str());
    if (hasBaseline)
        std::printf("Baseline:  %s\n", baselinePlayer.c_str());
    PrintLoad("at the start");
    std::fflush(stdout);

    std::vector<bool> modes = {false};
    if (device)
        modes.push_back(true);
    bool failed = false;
    // Medians per mode (no device, device), per count.
    std::vector<std::vector<Medians> > ours(2, std::vector<Medians>(counts.size()));
    std::vector<std::vector<Medians> > baseline(2, std::vector<Medians>(counts.size()));
    for (size_t c = 0; c < counts.size(); ++c)
    {
        const int spinners = counts[c];
        Series oursSeries[2], baselineSeries[2];
        PairRatios pairs[2];
        for (int r = 0; r < runs; ++r)
            for (bool graphics : modes)
            {
                RunFigures pair[2];  // ours, the baseline's
                for (int turn = 0; turn < (hasBaseline ? 2 : 1); ++turn)
                {
                    const bool isBaseline = hasBaseline && (turn == 0) == (r % 2 == 1);
                    const RunFigures figures =
                        RunOnce(isBaseline ? baselinePlayer : player, spinners, timeoutSeconds, graphics);
                    if (!figures.ok)
                    {
                        std::printf("%-16s %s run %d failed: %s\n", Label(spinners, graphics).c_str(),
                                    isBaseline ? "baseline" : "this tree's", r + 1, figures.failure.c_str());
                        failed = true;
                        continue;
                    }
                    (isBaseline ? baselineSeries : oursSeries)[graphics ? 1 : 0].Add(figures);
                    pair[isBaseline ? 1 : 0] = figures;
                }
                if (pair[0].ok && pair[1].ok)
                    pairs[graphics ? 1 : 0].Add(pair[0], pair[1]);
            }
        const RatioGoal* goal = FindGoal(spinners);
        for (bool graphics : modes)
        {
            const int m = graphics ? 1 : 0;
            const Medians o = oursSeries[m].Take();
            const Medians b = baselineSeries[m].Take();
            ours[m][c] = o;
            baseline[m][c] = b;
            if (!o.ok)
                continue;
            const PairRatios& ratios = pairs[m];
            const bool withBaseline = hasBaseline && b.ok && !ratios.frame.empty();
            const std::string label = Label(spinners, graphics);
            if (o.frameUs >= 1000.0)
                PrintFigure(label, "frame", o.frameUs / 1000.0, b.frameUs / 1000.0, withBaseline ? &ratios.frame : nullptr,
                            "ms", goal && !graphics ? goal->frame : 0.0);
            else
                PrintFigure(label, "frame", o.frameUs, b.frameUs, withBaseline ? &ratios.frame : nullptr, "us",
                            goal && !graphics ? goal->frame : 0.0);
            PrintFigure(label, "launch", o.launchMs, b.launchMs, withBaseline ? &ratios.launch : nullptr, "ms",
                        goal && !graphics ? goal->launch : 0.0);
            // Without a device the exit is held from the last frame; with one,
            // whose last capture is rendered before the quit begins, the quit
            // from its start (where the player logs it).
            char exitExtra[160];
            if (graphics)
                std::snprintf(exitExtra, sizeof(exitExtra), "  from the last frame's Update %.3f ms", o.exitFromUpdateMs);
            else
                std::snprintf(exitExtra, sizeof(exitExtra), "  goal <= %.0f ms %s  from the last frame's Update %.3f ms",
                              kExitGoalMilliseconds, o.exitMs <= kExitGoalMilliseconds ? "met" : "short",
                              o.exitFromUpdateMs);
            PrintFigure(label, "exit", o.exitMs, b.exitMs, withBaseline ? &ratios.exitTime : nullptr, "ms", 0.0, exitExtra);
            if (o.exitFromQuitMs >= 0.0)
            {
                const bool quitPairs = withBaseline && b.exitFromQuitMs >= 0.0;
                PrintFigure(label, "capture", o.captureMs, b.captureMs, quitPairs ? &ratios.capture : nullptr, "ms", 0.0,
                            graphics ? "  the last frame's capture, to the quit's start"
                                     : "  to the quit's start (no capture without a device)");
                char quitExtra[96] = "";
                if (graphics)
                    std::snprintf(quitExtra, sizeof(quitExtra), "  goal <= %.0f ms %s", kDeviceQuitGoalMilliseconds,
                                  o.exitFromQuitMs <= kDeviceQuitGoalMilliseconds ? "met" : "short");
                PrintFigure(label, "quit", o.exitFromQuitMs, b.exitFromQuitMs, quitPairs ? &ratios.quit : nullptr, "ms",
                            0.0, quitExtra);
            }
            std::string memoryExtra;
            if (graphics && ours[0][c].ok)
            {
                const double over = o.memoryMiB / ours[0][c].memoryMiB;
                char text[96];
                if (spinners == 1)
                    std::snprintf(text, sizeof(text), "  over no device %.2f  goal <= %.2f %s", over,
                                  kDeviceMemoryOverNoDeviceGoal, over <= kDeviceMemoryOverNoDeviceGoal ? "met" : "short");
                else
                    std::snprintf(text, sizeof(text), "  over no device %.2f", over);
                memoryExtra = text;
            }
            PrintFigure(label, "memory", o.memoryMiB, b.memoryMiB, withBaseline ? &ratios.memory : nullptr, "MiB", 0.0,
                        memoryExtra);
        }
        std::fflush(stdout);
    }
    PrintMemoryPerSpinner(counts, ours[0], baseline[0], hasBaseline, false, kMemoryPerSpinnerGoalKiB);
    if (device)
        PrintMemoryPerSpinner(counts, ours[1], baseline[1], hasBaseline, true, kDeviceMemoryPerSpinnerGoalKiB);
    PrintLoad("at the end");
    return failed ? 1 : 0;
}
