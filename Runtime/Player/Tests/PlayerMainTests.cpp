/*
 * Runs the player's start-up, batch loop and quit in child processes through gtest's EXPECT_EXIT,
 * and checks the exit status and the text on stderr. A helper puts its values in file statics,
 * swaps functions into the injected services and calls PlayerMain, which then calls back into the
 * hooks. This happens in the child, so the parent's statics keep their initial values and one run
 * cannot disturb the next. Helpers that expect PlayerMain not to come back end with status 3,
 * which no test expects, so an unwanted return shows as a failure.
 */
#include "Runtime/Player/Tests/PlayerTestFixture.h"

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Player/PlayerMain.h"
#include "Tests/Support/ScopedEnv.h"
#include "Tests/Support/TemporaryFolder.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

namespace
{
// The quit flag of the simulated player: hooks raise it, and PlayerMain sees it through
// QuitRequested.
bool s_Quit = false;
// Frames that raise the quit flag. Frames count from 1, so a 0 in a slot never matches and means
// no quit from that slot.
int s_QuitFrames[2] = {0, 0};
int s_CleanupCalls = 0;
bool s_CancelFirstQuit = false;

void FrameHook(int frame)
{
    // Written to stderr because that is the stream EXPECT_EXIT matches.
    std::fprintf(stderr, "frame %d\n", frame);
    if (frame == s_QuitFrames[0] || frame == s_QuitFrames[1])
        s_Quit = true;
}

bool QuitRequested()
{
    return s_Quit;
}

bool Cleanup(bool)
{
    ++s_CleanupCalls;
    std::fprintf(stderr, "cleanup %d\n", s_CleanupCalls);
    // Refuses the first quit when asked to. With quits at frames 2 and 5, cleanup 1 returns false
    // and frames 3 to 5 still run; cleanup 2 then returns true and the process ends.
    if (s_CancelFirstQuit && s_CleanupCalls == 1)
    {
        // The flag has to drop as well, or QuitRequested would go on reporting the quit that was
        // just refused.
        s_Quit = false; // a script cancelled the quit
        return false;
    }
    return true;
}

[[noreturn]] void RunBatchPlayer(int firstQuit, int secondQuit, bool cancelFirst)
{
    s_QuitFrames[0] = firstQuit;
    s_QuitFrames[1] = secondQuit;
    s_CancelFirstQuit = cancelFirst;
    SetBatchFrameHookForTesting(&FrameHook);
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.GetQuitRequested = &QuitRequested;
    s.PlayerCleanup = &Cleanup;
    const char* args[] = {"player", "-batchmode"};
    PlayerMain(2, args);
    std::exit(3); // batch mode never returns
}
}

class PlayerMainTest : public PlayerBundleTest
{
};

TEST_F(PlayerMainTest, BatchLoopEndsAfterTheQuitFrame)
{
    MakeDataFolder();
    // The closing $ is what proves the end of the loop: a frame 4 or a second cleanup would break
    // the match. The front is left open, so start-up may print first.
    EXPECT_EXIT(RunBatchPlayer(3, 0, false), ::testing::ExitedWithCode(0),
                "frame 1\nframe 2\nframe 3\ncleanup 1\n$");
}

namespace
{
int s_SignalFrame = 0;
int s_Signal = 0;
// 0 means that no signal is raised during the cleanup.
int s_SignalInCleanup = 0;

void FrameHookSignalling(int frame)
{
    std::fprintf(stderr, "frame %d\n", frame);
    // raise returns after the signal has been handled, so the signal arrives inside this frame,
    // after its line was printed.
    if (frame == s_SignalFrame)
        raise(s_Signal);
}

// FrameHookSignalling never touches s_Quit, so in the signalled runs the quit can come about only
// if the signal leads to a call of this service.
void SetQuit()
{
    s_Quit = true;
}

bool CleanupSignalling(bool)
{
    std::fprintf(stderr, "cleanup\n");
    // With the default action back in force the process dies here, and the missing "cleanup done"
    // line shows it.
    if (s_SignalInCleanup != 0)
        raise(s_SignalInCleanup);
    std::fprintf(stderr, "cleanup done\n");
    return true;
}

[[noreturn]] void RunBatchPlayerSignalled(int frame, int signal, int signalInCleanup)
{
    s_SignalFrame = frame;
    s_Signal = signal;
    s_SignalInCleanup = signalInCleanup;
    SetBatchFrameHookForTesting(&FrameHookSignalling);
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.GetQuitRequested = &QuitRequested;
    s.SetQuitRequested = &SetQuit;
    s.PlayerCleanup = &CleanupSignalling;
    const char* args[] = {"player", "-batchmode"};
    PlayerMain(2, args);
    std::exit(3);
}
}

// A batch player told to terminate (SIGTERM, or SIGINT from a terminal) ends
// its frame and quits through its passes, with status 0, so that what the
// quit saves is saved; a second signal during the quit ends it at once.
TEST_F(PlayerMainTest, ATerminatingSignalQuitsTheBatchPlayerAfterItsFrame)
{
    MakeDataFolder();
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(RunBatchPlayerSignalled(2, signal, 0), ::testing::ExitedWithCode(0),
                    "frame 1\nframe 2\ncleanup\ncleanup done\n$");
        // KilledBySignal demands death by the signal itself; an exit with some status would not
        // satisfy it.
        EXPECT_EXIT(RunBatchPlayerSignalled(2, signal, signal), ::testing::KilledBySignal(signal),
                    "frame 2\ncleanup\n$");
    }
}

TEST_F(PlayerMainTest, CancelledQuitKeepsTheLoopRunning)
{
    MakeDataFolder();
    EXPECT_EXIT(RunBatchPlayer(2, 5, true), ::testing::ExitedWithCode(0),
                "frame 1\nframe 2\ncleanup 1\nframe 3\nframe 4\nframe 5\ncleanup 2\n$");
}

namespace
{
void FrameHookAskingForStatus(int frame)
{
    // A script's quit with a status: Application.QuitWithExitCode.
    if (frame == 2)
    {
        // The status is stored before the quit flag goes up, so it is in place whenever the loop
        // notices the quit. The test expects 7 in place of the usual 0.
        SetPlayerExitStatus(7);
        s_Quit = true;
    }
}

[[noreturn]] void RunBatchPlayerQuittingWithStatus()
{
    SetBatchFrameHookForTesting(&FrameHookAskingForStatus);
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.GetQuitRequested = &QuitRequested;
    const char* args[] = {"player", "-batchmode"};
    PlayerMain(2, args);
    std::exit(3);
}

bool NoWindowServer()
{
    return false;
}

// A null display leaves DISPLAY unset, while a name such as ":99" sets it to a server that
// HasWindowServer then reports as missing. The two cases have different messages.
[[noreturn]] void RunWindowedWithoutDisplay(const char* display)
{
    ScopedEnv env("DISPLAY", display);
    RecordingPlayerServices::Injected().HasWindowServer = &NoWindowServer;
    const char* args[] = {"player"};
    PlayerMain(1, args);
    std::exit(3);
}
}

TEST_F(PlayerMainTest, AStatusAskedForBeforeTheQuitIsTheProcessStatus)
{
    MakeDataFolder();
    EXPECT_EXIT(RunBatchPlayerQuittingWithStatus(), ::testing::ExitedWithCode(7), "");
}

TEST_F(PlayerMainTest, WindowedStartWithoutDisplaySaysHowToRunAndExits1)
{
    MakeDataFolder();
    EXPECT_EXIT(RunWindowedWithoutDisplay(nullptr), ::testing::ExitedWithCode(1),
                "No display was found: the windowed player needs an X server, and DISPLAY is not set.\n"
                "To run without a display, start the player with -batchmode.\n");
    EXPECT_EXIT(RunWindowedWithoutDisplay(":99"), ::testing::ExitedWithCode(1),
                "the one DISPLAY names cannot be reached.*-batchmode");
}

TEST_F(PlayerMainTest, LogFileInAMissingFolderSaysWhereTheLogGoes)
{
    // The expected text contains the fallback path under HOME, so both variables are pinned here
    // to keep the machine's own environment out of the match. The child inherits them.
    ScopedEnv custom("ORVEL_LOG_FILE", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EXIT(
        {
            LogOutputToSpecificFile("/nonexistent-folder/player.log");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^Could not open the log file /nonexistent-folder/player.log \\(No such file or directory\\); the log goes "
        "to /home/someone/Library/Logs/Orvel/Player.log \\(or standard output when the game turns the player log "
        "off\\) instead.\n$");
}

namespace
{
[[noreturn]] void RunWithArguments(std::vector<const char*> args)
{
    // Text still buffered for stdout would otherwise come out after the switch and land in the
    // stderr that the patterns are matched against.
    std::fflush(stdout);
    // Console output on stdout now goes to stderr, where EXPECT_EXIT can see it.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    PlayerMain(static_cast<int>(args.size()), args.data());
    std::exit(3);
}
}

TEST_F(PlayerMainTest, BatchModeWithoutDataFails)
{
    // MakeDataFolder is deliberately not called, so start-up stops at the search for data with
    // status 1. Several tests below use this as a quick, known end to a run.
    EXPECT_EXIT(RunWithArguments({"player", "-batchmode"}), ::testing::ExitedWithCode(1),
                "Failed to locate data folder\nFailed to find .*\n$");
}

// Expects the same text as BatchModeWithoutDataFails: the messages still arrive through the
// redirected stdout.
TEST_F(PlayerMainTest, LogFileWithoutValueKeepsTheConsole)
{
    // "logfile" without a value keeps the console on standard output; the
    // name is compared without regard to case.
    EXPECT_EXIT(RunWithArguments({"player", "-batchmode", "-LOGFILE"}), ::testing::ExitedWithCode(1),
                "Failed to locate data folder\nFailed to find .*\n$");
}

TEST_F(PlayerMainTest, LogFileTakesTheConsole)
{
    // Children of death tests make their own bundle folder, so the log goes to a fixed place.
    const std::string log = testsupport::TemporaryRoot() + "/orvel-player-logfile-test.log";
    // Clears a file left by an earlier run, so that one found afterwards must come from this
    // child.
    std::remove(log.c_str());
    // The empty pattern accepts whatever is on stderr; the log file read below holds the evidence.
    EXPECT_EXIT(RunWithArguments({"player", "-batchmode", "-LogFile", log.c_str()}), ::testing::ExitedWithCode(1),
                "");
    FILE* f = std::fopen(log.c_str(), "r");
    ASSERT_NE(nullptr, f);
    char buffer[256] = {};
    // Reads at most 255 bytes, so the message has to appear that early in the log.
    const size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, f);
    std::fclose(f);
    std::remove(log.c_str());
    EXPECT_NE(std::string::npos, std::string(buffer, n).find("Failed to locate data folder"));
}

TEST_F(PlayerMainTest, UnopenableCleanedLogIsReported)
{
    // An unopenable cleaned log file is reported and start-up goes on.
    EXPECT_EXIT(RunWithArguments({"player", "-batchmode", "-cleanedLogFile", "/nonexistent-folder/clean.log"}),
                ::testing::ExitedWithCode(1),
                "Could not open the cleaned log file '/nonexistent-folder/clean.log'.\n.*Failed to locate data "
                "folder\nFailed to find .*\n$");
}

namespace
{
[[noreturn]] void RunWithLowFileLimit()
{
    // The two values are the soft and the hard limit. Lowering the soft one alone would leave room
    // to raise it again, and the failure would not occur.
    rlimit low = {256, 256};
    setrlimit(RLIMIT_NOFILE, &low); // the hard limit can no longer be raised
    RunWithArguments({"player", "-batchmode"});
}

[[noreturn]] void RunWindowedWithModeOptions()
{
    const char* args[] = {"player", "-FORCE-GL-REF", "-popupwindow"};
    // Status 0 needs every check to hold, 2 means one did not. s_ArgV is compared by address: it
    // must point at this very array, not at a copy. The upper-case option must set its flag too.
    const int result = PlayerMain(3, args);
    // Windowed: the application returns at once and PlayerMain returns 0.
    std::exit(result == 0 && g_ForceGLRefDevice && g_PopUpWindow && s_ArgC == 3 && s_ArgV == args ? 0 : 2);
}
}

namespace
{
// The environment names a UTF-8 locale for everything, numbers included.
[[noreturn]] void RunWindowedInAUTF8Environment()
{
    // LC_ALL overrides the other locale variables, so adopting the environment's locale for every
    // category would change LC_NUMERIC as well.
    setenv("LC_ALL", "C.UTF-8", 1);
    const char* args[] = {"player"};
    if (PlayerMain(1, args) != 0)
        std::exit(2);
    // A null locale name queries the current setting without changing it.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    char formatted[32];
    // 1234.5 must give "1234.50". C.UTF-8 also writes a decimal point, so the printed LC_NUMERIC
    // name is what tells it from "C".
    std::snprintf(formatted, sizeof(formatted), "%.2f", 1234.5);
    const bool numbersPlain = std::string(formatted) == "1234.50" && std::strtod("2.5", nullptr) == 2.5 &&
                              std::string(std::localeconv()->decimal_point) == ".";
    std::fprintf(stderr, "ctype %s numeric %s numbers %s\n", ctype, numeric, numbersPlain ? "plain" : "changed");
    std::exit(0);
}
}

// The input method composes by the character type of the environment's
// locale; everything else, number formatting and parsing first, stays "C".
TEST_F(PlayerMainTest, TheEnvironmentsCharacterTypeReachesTheInputMethodAndNumbersStayPlain)
{
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    // Undoes the probe above. A child that inherited C.UTF-8 would pass even if PlayerMain never
    // set the character type.
    std::setlocale(LC_CTYPE, "C");
    MakeDataFolder();
    EXPECT_EXIT(RunWindowedInAUTF8Environment(), ::testing::ExitedWithCode(0),
                "ctype C.UTF-8 numeric C numbers plain\n");
}

TEST_F(PlayerMainTest, OpenFileLimitFailureIsReportedAndStartUpGoesOn)
{
    // The order matters: the setrlimit report comes first, then the missing data folder ends the
    // run, which shows that start-up went on past the failure.
    EXPECT_EXIT(RunWithLowFileLimit(), ::testing::ExitedWithCode(1), "setrlimit\\(\\) failed with errno=[0-9]+\n.*Failed to locate data folder\nFailed to find .*\n$");
}

TEST_F(PlayerMainTest, ModeOptionsSetTheirFlags)
{
    MakeDataFolder();
    EXPECT_EXIT(RunWindowedWithModeOptions(), ::testing::ExitedWithCode(0), "");
}

namespace
{
// Takes the place of the scripting start, so the exception comes from the middle of PlayerMain's
// start-up.
bool ScriptingStartThrows(const std::vector<std::string>&, const std::string&, int, const char**, bool)
{
    throw std::runtime_error("scripting");
}

[[noreturn]] void RunWithThrowingStep()
{
    RecordingPlayerServices::Injected().InitializeMonoFromMain = &ScriptingStartThrows;
    const char* args[] = {"player", "-batchmode"};
    // Status 0 means the exception arrived with the run-time down, 2 that it was still up, and 3
    // that PlayerMain returned without throwing.
    try
    {
        PlayerMain(2, args);
    }
    catch (const std::runtime_error&)
    {
        // The run-time was taken down before the exception left PlayerMain.
        std::exit(IsRuntimeInitialized() ? 2 : 0);
    }
    std::exit(3);
}
}

TEST_F(PlayerMainTest, ExceptionRunsTheRuntimeCleanupFirst)
{
    MakeDataFolder();
    EXPECT_EXIT(RunWithThrowingStep(), ::testing::ExitedWithCode(0), "");
}
