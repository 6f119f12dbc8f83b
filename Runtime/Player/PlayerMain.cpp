#include "Runtime/Player/PlayerMain.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Carbon/ExitToShell.h"
#include "Platform/Foundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Player/PlayerCleanup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/SelectDataFolder.h"
#include "Runtime/WebRequest/WWW.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <unistd.h>
#include <string>
#include <vector>

int s_ArgC = 0;
const char** s_ArgV = nullptr;
bool g_ForceGLRefDevice = false;
bool g_PopUpWindow = false;
bool gIsConfiguring = false;

namespace
{
BatchFrameHook s_BatchFrameHook = nullptr;
int s_PlayerExitStatus = 0;

// A batch player has no shell to turn SIGTERM and SIGINT into the menu's
// Quit: killed at once, it would lose what its quit saves (the player
// preferences, what scripts write in OnApplicationQuit). The first of these
// signals asks for the quit, which the frame loop starts when the frame has
// ended; the quit then runs its passes and the process ends with status 0. A
// second signal ends the process at once, as the signal always did (a quit
// that hangs, or that a script cancelled, can still be stopped).
std::atomic<int> s_TerminateSignals(0);
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler only uses lock-free atomics");

void OnBatchTerminateSignal(int signal)
{
    if (s_TerminateSignals.fetch_add(1) == 0)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void InstallBatchTerminateSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnBatchTerminateSignal;
    sigemptyset(&action.sa_mask);
    // Blocking calls the signal interrupts go on: the quit waits for the frame anyway.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

/// Turns a terminating signal received since the last call into the quit flag, once.
void QuitOnTerminateSignal()
{
    static bool s_Asked = false;
    if (s_Asked || s_TerminateSignals.load() == 0)
        return;
    s_Asked = true;
    printf_console("A terminating signal asked the player to quit.\n");
    gPlayerServices.SetQuitRequested();
}

// Ends the process once the streams are flushed, with the status a script
// asked for (0 unless one did).
[[noreturn]] void EndProcess()
{
    // The process ends without its exit handlers: downloads nobody released
    // (a quit leaves the scene's objects to the process end) have their
    // threads stopped and joined here.
    WWWCurl::JoinLiveDownloadThreads();
    // So is a class library check a start that ended early never waited for.
    FinishClassLibraryCheckAhead();
    if (s_PlayerExitStatus == 0)
        ExitToShell();
    std::fflush(nullptr);
    _exit(s_PlayerExitStatus);
}

const char kScriptingStartFailed[] = "Failed to start the scripting runtime\n";

[[noreturn]] void ExitWithFailure(const char* line)
{
    printf_console("%s", line);
    std::fflush(nullptr);
    // The input device scan has a thread of its own: stopped first, it cannot
    // use the device list and its lock while exit destroys them.
    gPlayerServices.InputShutdown();
    std::exit(1);
}

// The screen options of a windowed start, written to the preferences.
struct ScreenOption
{
    const char* option;
    const char* key;
    long minimum;
};

void WriteScreenOptionsToPreferences()
{
    static const ScreenOption kOptions[] = {
        {"screen-fullscreen", "Screenmanager Is Fullscreen mode", 0},
        {"screen-width", "Screenmanager Resolution Width", 300},
        {"screen-height", "Screenmanager Resolution Height", 200},
        {"screen-quality", "OrvelGraphicsQuality", 1},
    };
    for (const ScreenOption& option : kOptions)
    {
        if (GetValuesForARGV(option.option).empty())
            continue;
        long value = std::atol(GetFirstValueForARGV(option.option).c_str());
        // A size the device cannot show is never stored: later starts would reuse it.
        const bool isWidth = std::strcmp(option.option, "screen-width") == 0;
        if (isWidth || std::strcmp(option.option, "screen-height") == 0)
            value = ClampScreenSize(value, isWidth, Format("-%s %ld", option.option, value).c_str());
        // Full screen takes any value.
        if (option.minimum == 0 || value >= option.minimum)
            gPlayerServices.PlayerPrefsSetInt(option.key, static_cast<int>(value));
    }
}

void ApplyLoggingOptions()
{
    if (HasARGV(kArgLogFile))
        LogOutputToSpecificFile(GetFirstValueForARGV(kArgLogFile).c_str());
    if (HasARGV(kArgCleanedLogFile))
    {
        const std::string path = GetFirstValueForARGV(kArgCleanedLogFile);
        if (FILE* file = std::fopen(path.c_str(), "w"))
            InitializeCleanedLogFile(file);
        else
            printf_console("Could not open the cleaned log file '%s'.\n", path.c_str());
    }
}

[[noreturn]] void ExitWithoutDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const bool named = display != nullptr && *display != '\0';
    std::fprintf(stderr,
                 "No display was found: the windowed player needs an X server, and %s.\n"
                 "To run without a display, start the player with -batchmode.\n",
                 named ? "the one DISPLAY names cannot be reached" : "DISPLAY is not set");
    std::fflush(nullptr);
    std::exit(1);
}

void DestroyGraphicsContexts()
{
    gPlayerServices.DestroyMainContextGL();
    if (gPlayerServices.IsMasterGraphicsContextValid())
        gPlayerServices.CleanupMasterContext();
}

[[noreturn]] void RunBatchMode(int argc, const char** argv)
{
    // Never drained: the process ends in this function.
    NSAutoreleasePool* pool = new NSAutoreleasePool();
    (void)pool;
    InstallBatchTerminateSignals();
    SetupOrvelPlayer(true, argc, argv);
    SetPlayerCleanupEndsProcess(true);
    for (int frame = 1;; ++frame)
    {
        PlayerLoop(true, true);
        if (s_BatchFrameHook != nullptr)
            s_BatchFrameHook(frame);
        QuitOnTerminateSignal();
        if (gPlayerServices.GetQuitRequested() && gPlayerServices.PlayerCleanup(false))
            break;
    }
    DestroyGraphicsContexts();
    RuntimeCleanup();
    EndProcess();
}
}

void EndFailedScriptingStart()
{
    // Inside the runtime's half-made start: nothing of the process's exit
    // (the runtime's or the engine's exit handlers) may run there. No input
    // thread is running yet.
    printf_console("%s", kScriptingStartFailed);
    std::fflush(nullptr);
    _exit(1);
}

void SetPlayerExitStatus(int status)
{
    s_PlayerExitStatus = status;
}

int GetPlayerExitStatus()
{
    return s_PlayerExitStatus;
}

void SetBatchFrameHookForTesting(BatchFrameHook hook)
{
    s_BatchFrameHook = hook;
}

void SetupOrvelPlayer(bool batchmode, int argc, const char** argv)
{
    PlayerServices& s = gPlayerServices;
    const std::string bundle = MainBundle::BundlePath();
    s.ChangeCurrentDirectoryPath(DeleteLastPathNameComponent(bundle));

    const std::string dataFolder = SelectDataFolder();
    if (dataFolder.empty())
        ExitWithFailure(("Failed to locate data folder\n" + DescribeMissingDataFolder(bundle) + "\n").c_str());

    const std::vector<std::string> assemblyFolders = {AppendPathName(dataFolder, "Managed")};
    // Without the runtime no script can run; what stopped it is logged above.
    if (!s.InitializeMonoFromMain(assemblyFolders, AppendPathName(bundle, "Contents/Data/Managed/etc"), argc, argv,
                                  false))
        ExitWithFailure(kScriptingStartFailed);
    // After the runtime's start, whose class library check keeps the
    // processors busy, and beside the engine's single-threaded start.
    s.StartListingSoundDevices();

    if (!PlayerInitEngineNoGraphics(dataFolder, AppendPathName(bundle, "Contents")))
        ExitWithFailure("Failed to initialize engine\n");

    gIsConfiguring = true;
    if (!batchmode)
        s.DisplayScreenSelectorIfNecessary();
    gIsConfiguring = false;

    if (!PlayerInitEngineGraphics(batchmode))
        ExitWithFailure("Failed to initialize engine graphics\n");
    // The global managers loaded the assemblies: a game without its engine or
    // script assembly cannot run.
    const std::string assemblyError = s.RequiredAssemblyError();
    if (!assemblyError.empty())
        ExitWithFailure((assemblyError + "\n").c_str());

    s.OrvelDisplayManager_InitScripting();

    if (batchmode)
        SwitchToBatchmode();
    else
    {
        WriteScreenOptionsToPreferences();
        if (!SwitchToStandaloneDefaultSettings())
            ExitWithFailure("Orvel could not switch resolutions\n");
    }

    s.SetAllowCursorLock(true);
    PlayerLoadFirstScene();
    // A player without its first scene would run on with nothing to show.
    if (!GetFirstSceneLoadError().empty())
        ExitWithFailure((GetFirstSceneLoadError() + "\n").c_str());
    PlayerInitState();
}

bool DoQuit(bool endProcess)
{
    SetPlayerCleanupEndsProcess(endProcess);
    if (!gPlayerServices.PlayerCleanup(false))
        return false;
    DestroyGraphicsContexts();
    RuntimeCleanup();
    if (endProcess)
        EndProcess();
    return true;
}

int PlayerMain(int argc, const char** argv)
{
    // The loop's clock times the processor's counter against the monotonic
    // clock from its first read on: read here, its window is over before the
    // first frame, whose section reads then take the cheaper counter.
    GetTimestamp();
    // The input method composes text by the character type of the user's
    // locale (its compose table). Only that category follows the environment:
    // number formatting and parsing, and everything else, stay "C".
    std::setlocale(LC_CTYPE, "");
    SetupFileLimits();
    try
    {
        RuntimeInitialize();
        s_ArgC = argc;
        s_ArgV = argv;
        SetupArgv(argc, argv);
        NSUserDefaults::SetArguments(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>());
        ParseGfxDeviceArgs();

        if (HasARGV("force-gl-ref"))
            g_ForceGLRefDevice = true;
        if (HasARGV("popupwindow"))
            g_PopUpWindow = true;
        const bool batchmode = IsBatchmode();

        ApplyLoggingOptions();

        if (batchmode)
            RunBatchMode(argc, argv);

        // Without a window server the window would open on no screen and the
        // player would run unseen.
        if (!gPlayerServices.HasWindowServer())
            ExitWithoutDisplay();

        NSApplicationMain(argc, argv);
        RuntimeCleanup();
        return 0;
    }
    catch (...)
    {
        RuntimeCleanup();
        throw;
    }
}
