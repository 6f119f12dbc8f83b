/*
 * Runs the player's start-up against services that record their calls by name and can be replaced
 * one by one, then compares the calls, the printed text and the exit code. Failures end the
 * process, so those cases run in death test children, where replaced services and redirected
 * output do not reach the parent. The rest run in the test process and share global state: the
 * recorded calls, the injected services, the stored arguments, the remembered data folder and the
 * statics below, some of which tests clear before use.
 */
#include "Runtime/Player/Tests/PlayerTestFixture.h"

#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Runtime/Player/NativePluginPaths.h"
#include "Runtime/Player/PlayerMain.h"
#include "Tests/Support/CaptureStandardOutput.h"
#include "Tests/Support/ScopedEnv.h"

#include <utility>

namespace
{
using Strings = std::vector<std::string>;

// Start-up prints to standard output; death tests read standard error.
void StdoutToStderr()
{
    // Flushed first, so text already in the buffer still goes to the old standard output and not
    // into the text a death test matches.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The complete list of service calls for a batch mode start, compared item by item. A step added,
// dropped or moved in start-up needs the same change here, and repeated names stand for repeated
// calls, such as IsFileCreated on both sides of MountDataFolderFileSystem.
const Strings kBatchSetupSequence = {
    "ChangeCurrentDirectoryPath",
    "InitializeMonoFromMain",
    "StartListingSoundDevices",
    // PlayerInitEngineNoGraphics
    "SetFileCurrentDirectory", "InitPathNamePersistentManager", "SetPathRemap", "SetPathRemap",
    "InitializeEngineNoGraphics",
    "SetCurrentThreadAsMainThread", "InitializeBatchDelete", "RegisterAllClasses", "InitializeClassTree",
    "InitializeAsyncReadManager", "InitializeMessageIdentifiers", "ManagerContextInitializeClasses",
    "InitRenderBufferManager", "LoadAndInitializeModules", "InitScreenManager", "InitDisplayManager",
    "InitFloatingPointExceptions", "InputInit", "CallInitializeClass",
    "IsFileCreated", "MountDataFolderFileSystem", "IsFileCreated", "PlayerLoadSettingsAndInput",
    "InvokeSettingsLoadedCallbacks",
    // PlayerInitEngineGraphics
    "InitializeEngineGraphics",
    "SetBatchModeForGLContext", "CreateGfxDevice", "GetGfxDeviceRenderer", "CreateJobSystem", "InitializeLumora",
    "CallPostInitializeClass", "InitializeMessageHandlers", "InitializeBuiltinResources", "LoadDefaultShaders",
    "WarmupPreloadedShaders", "InvokeGraphicsInitializedCallbacks",
    "CheckGPUSupported", "SendHardwareInfoReport", "PlayerLoadGlobalManagers", "ResourceFiles",
    "UpdateGlobalShaderProperties",
    "RequiredAssemblyError",
    "OrvelDisplayManager_InitScripting",
    // SwitchToBatchmode
    "QualitySettingsApplyDefaults", "ScreenManagerSwitchToBatchmode",
    "SetAllowCursorLock",
    // PlayerLoadFirstScene, PlayerStartFirstScene, PlayerInitState
    "PrepareNewBootstrapScene", "CreateVRSplashScreen", "ClearPendingScenes", "ResetTime", "GetBuildSceneName",
    "LoadScene", "DataFileProblem", "SceneLoadError",
    "GetPlayerPause", "SendPlayerPauseToEveryone", "ScreenManagerGetIsFocused", "SetPlayerFocus",
};

// Services are plain function pointers and carry no state, so the replacement leaves its arguments
// in these statics.
std::vector<std::string> s_MonoPaths;
std::string s_MonoConfig;
// Keeps the assembly paths and the configuration path, and reports success so that start-up goes
// on to its last step.
bool CaptureMonoArguments(const std::vector<std::string>& paths, const std::string& config, int, const char**, bool)
{
    s_MonoPaths = paths;
    s_MonoConfig = config;
    return true;
}

// Gives the same scene whatever the index, so start-up has a first scene to load.
std::string FirstScene(int)
{
    return "Assets/Main.orvel";
}
}

class SetupOrvelPlayerTest : public PlayerBundleTest
{
};

TEST_F(SetupOrvelPlayerTest, BatchSetupCallsEveryStepInOrder)
{
    const std::string data = MakeDataFolder();
    // A replaced service is still recorded: both names injected here appear in the expected
    // sequence.
    RecordingPlayerServices::Injected().InitializeMonoFromMain = &CaptureMonoArguments;
    RecordingPlayerServices::Injected().GetBuildSceneName = &FirstScene;
    const char* args[] = {"player", "-batchmode"};

    SetupOrvelPlayer(true, 2, args);

    EXPECT_EQ(kBatchSetupSequence, Calls());
    EXPECT_EQ(Strings{data + "/Managed"}, s_MonoPaths);
    EXPECT_EQ(m_Bundle + "/Contents/Data/Managed/etc", s_MonoConfig);
    // Start-up has settled on the folder made above, and later callers get the same one.
    EXPECT_EQ(data, SelectDataFolder());
}

TEST_F(SetupOrvelPlayerTest, MissingDataFolderExitsBeforeScriptingStarts)
{
    // The pattern is anchored at both ends, so nothing else may be printed, and it fixes the order
    // in which the three candidate folders are listed.
    EXPECT_EXIT(
        {
            StdoutToStderr();
            const char* args[] = {"player"};
            SetupOrvelPlayer(true, 1, args);
            // Reaching here would mean the missing folder went unnoticed.
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "^Failed to locate data folder\nFailed to find \"globalgamemanagers\" or \"data.orvel3d\" in a data folder; "
        "looked in:\n  [^\n]*/Contents/Resources/Data \\([^\n]*\\)\n  [^\n]*/Contents/Data \\([^\n]*\\)\n  [^\n]*/Data "
        "\\([^\n]*\\)\n$");
    EXPECT_TRUE(Calls().empty() || Calls() == Strings{"ChangeCurrentDirectoryPath"});
}

namespace
{
bool ReturnFalse()
{
    return false;
}
bool ReturnFalseWithFlag(bool)
{
    return false;
}
bool NoFiles(const std::string&)
{
    return false;
}
// The short answers of these replacements come back inside the expected lines, which proves that
// the service's own reason is printed and not a fixed text.
std::string SettingsError(const std::string&)
{
    return "E";
}
std::string GPUAnswer()
{
    return "R";
}
std::string ManagersError(const char*, const char*)
{
    return "E";
}
bool ResolutionFails(int, int, bool, int)
{
    return false;
}
bool ScriptingFails(const std::vector<std::string>&, const std::string&, int, const char**, bool)
{
    return false;
}
// The runtime refuses its class library from inside its own start, where it
// cannot return: the player's hook ends the process there.
bool ScriptingRefusedInsideItsStart(const std::vector<std::string>&, const std::string&, int, const char**, bool)
{
    EndFailedScriptingStart();
}
std::string AssemblyError()
{
    return "The engine assembly \"Managed/OrvelEngine.dll\" could not be loaded: the file is missing.";
}
// Blames a single file, so the message shows that start-up asked about the right one.
std::string EmptyFile(const std::string& file)
{
    return file == "globalgamemanagers" ? "the file is empty" : "";
}
// Two files, so that a problem in the second is found after the first has passed, and the reverse.
std::vector<std::string> TwoResourceFiles()
{
    return {"resources.assets", "more.assets"};
}
std::string DamagedMoreAssets(const std::string& file)
{
    return file == "more.assets" ? "the file is damaged" : "";
}
std::string MissingResourcesAssets(const std::string& file)
{
    return file == "resources.assets" ? "the file is missing" : "";
}
// Any name but level0 gets a different reason, so asking about the wrong file would show in the
// printed line.
std::string SceneMissing(const std::string& file)
{
    return file == "level0" ? "the file is missing" : "wrong file";
}

// One way for start-up to fail: the change that causes it and the text it must print.
struct FailureCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing; it is called in the
    // child process.
    void (*inject)(PlayerServices& services);
    bool batchmode;
    // A piece of a regular expression that is placed between anchors, which is why literal
    // brackets in it are escaped.
    const char* expectedOutput;
};
}

TEST_F(SetupOrvelPlayerTest, EachFailurePrintsItsLinesAndExits1)
{
    // Where a step reports an error, its own line comes first, then the data file at fault if
    // there is one, then the line of the stage that gave up.
    const FailureCase cases[] = {
        {"engine without graphics", [](PlayerServices& s) { s.InitializeEngineNoGraphics = &ReturnFalse; }, true,
         "PlayerInitEngineNoGraphics: InitializeEngine failed\nFailed to initialize engine\n"},
        {"no global settings", [](PlayerServices& s) { s.IsFileCreated = &NoFiles; }, true,
         "No GlobalGameManagers file was found, quitting player!\nFailed to initialize engine\n"},
        {"settings error", [](PlayerServices& s) { s.PlayerLoadSettingsAndInput = &SettingsError; }, true,
         "PlayerInitEngineNoGraphics settings: E\nThe data file \"globalgamemanagers\" holds data this player cannot "
         "use.\nFailed to initialize engine\n"},
        {"settings file damaged",
         [](PlayerServices& s) {
             // The same settings error as in the case before, but now the file itself has a
             // problem, so the second line changes from data the player cannot use to a file that
             // could not be read.
             s.PlayerLoadSettingsAndInput = &SettingsError;
             s.DataFileProblem = &EmptyFile;
         },
         true,
         "PlayerInitEngineNoGraphics settings: E\nThe data file \"globalgamemanagers\" could not be read: the file is "
         "empty.\nFailed to initialize engine\n"},
        {"engine graphics", [](PlayerServices& s) { s.InitializeEngineGraphics = &ReturnFalseWithFlag; }, true,
         "PlayerInitEngineGraphics: InitializeEngineGraphics failed\nFailed to initialize engine graphics\n"},
        {"GPU check", [](PlayerServices& s) { s.CheckGPUSupported = &GPUAnswer; }, true,
         "PlayerInitEngineGraphics: GPU not supported; R\nFailed to initialize engine graphics\n"},
        {"global managers", [](PlayerServices& s) { s.PlayerLoadGlobalManagers = &ManagersError; }, true,
         "PlayerInitEngineGraphics: E\nThe data file \"globalgamemanagers.assets\" holds data this player cannot "
         "use.\nFailed to initialize engine graphics\n"},
        // A file of the game's Resources that is there but does not open, or
        // is not there: each named once.
        {"Resources file damaged",
         [](PlayerServices& s) {
             // The first file passes and the second is damaged, so the search must not stop at the
             // first.
             s.ResourceFiles = &TwoResourceFiles;
             s.DataFileProblem = &DamagedMoreAssets;
         },
         true,
         "PlayerInitEngineGraphics: Loading the game's Resources failed\nThe data file \"more.assets\" could not be "
         "read: the file is damaged.\nFailed to initialize engine graphics\n"},
        {"Resources file missing",
         [](PlayerServices& s) {
             // Here the first file fails and the second is fine; the single line proves that the
             // good one is not named.
             s.ResourceFiles = &TwoResourceFiles;
             s.DataFileProblem = &MissingResourcesAssets;
         },
         true,
         "PlayerInitEngineGraphics: Loading the game's Resources failed\nThe data file \"resources.assets\" could not "
         "be read: the file is missing.\nFailed to initialize engine graphics\n"},
        {"resolution", [](PlayerServices& s) { s.SetResolutionImmediate = &ResolutionFails; }, false,
         "Orvel could not switch resolutions\n"},
        {"scripting runtime", [](PlayerServices& s) { s.InitializeMonoFromMain = &ScriptingFails; }, true,
         "Failed to start the scripting runtime\n"},
        {"scripting runtime refused inside its start",
         [](PlayerServices& s) { s.InitializeMonoFromMain = &ScriptingRefusedInsideItsStart; }, true,
         "Failed to start the scripting runtime\n"},
        {"required assembly", [](PlayerServices& s) { s.RequiredAssemblyError = &AssemblyError; }, true,
         "The engine assembly \"Managed/OrvelEngine.dll\" could not be loaded: the file is missing.\n"},
        {"first scene",
         [](PlayerServices& s) {
             // The scene's name comes from one service and its fault from another; the message
             // must join the two with the file name.
             s.GetBuildSceneName = &FirstScene;
             s.SceneLoadError = &SceneMissing;
         },
         true, "The first scene \"Assets/Main.orvel\" \\(file \"level0\"\\) could not be loaded: the file is missing\n"},
    };
    // Without a data folder the cases would stop at the folder search, before reaching the step
    // that should fail.
    MakeDataFolder();
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The service is replaced inside the child, so one case does not leak into the next. The
        // version and host lines are optional in the pattern because some failures come before
        // they are printed. A start that wrongly succeeds leaves with code 0 and fails the case.
        EXPECT_EXIT(
            {
                c.inject(RecordingPlayerServices::Injected());
                StdoutToStderr();
                const char* args[] = {"player"};
                SetupOrvelPlayer(c.batchmode, 1, args);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1),
            std::string("^(Initialize engine version: [^\n]*\nHost system: [^\n]*\n)?") + c.expectedOutput + "$");
    }
}

namespace
{
// Leaves a mark in the same stream as the error text, so the pattern can check which came first.
void ReportInputStopped()
{
    std::fputs("input stopped\n", stderr);
}
}

// The scan thread that InputInit starts must not outlive a failed start.
TEST_F(SetupOrvelPlayerTest, AFailedStartStopsTheInputDeviceScanBeforeExiting)
{
    MakeDataFolder();
    // The missing settings file stops start-up after InputInit has run. The pattern ends with the
    // mark, so the input shutdown must come after the error line and be the last thing printed.
    EXPECT_EXIT(
        {
            PlayerServices& s = RecordingPlayerServices::Injected();
            s.IsFileCreated = &NoFiles;
            s.InputShutdown = &ReportInputStopped;
            StdoutToStderr();
            const char* args[] = {"player"};
            SetupOrvelPlayer(true, 1, args);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Failed to initialize engine\ninput stopped\n$");
}

namespace
{
// Counted apart from the recorded calls, so that a second alert is noticed.
int s_Alerts = 0;
void CountAlert(const char*)
{
    ++s_Alerts;
    // Puts the alert into the list of service calls, which lets its place among the start-up steps
    // be compared.
    RecordingPlayerServices::Calls().push_back("alert");
}
// Asks for the alert from inside the scripting start. If start-up asks again later, that must not
// show a second one, because the count has to stay at 1.
bool ScriptingStartAsksForDebugger(const std::vector<std::string>&, const std::string&, int, const char**, bool)
{
    GiveDebuggerChanceToAttachIfRequired();
    return true;
}
}

namespace
{
// Runs in the child and ends it with the verdict as exit code, since the parent cannot see the
// child's counters: 0 for success and 2 for a failed check, which stays apart from the 1 of a
// failed start.
[[noreturn]] void RunSetupCountingAlerts()
{
    ScopedEnv env("ORVEL_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "");
    CFUserNotificationSetAlertHook(&CountAlert);
    RecordingPlayerServices::Injected().InitializeMonoFromMain = &ScriptingStartAsksForDebugger;
    const char* args[] = {"player"};
    SetupOrvelPlayer(true, 1, args);
    // CallsAmong keeps just the recorded calls with these names, so equality means that each came
    // once and in this order. SetFileCurrentDirectory is the first service call of the engine
    // start.
    const Strings expected = {"InitializeMonoFromMain", "alert", "SetFileCurrentDirectory"};
    const bool ordered = RecordingPlayerServices::CallsAmong(expected) == expected;
    std::exit(s_Alerts == 1 && ordered ? 0 : 2);
}
}

TEST_F(SetupOrvelPlayerTest, DebuggerAlertIsShownOnceBetweenScriptingAndEngineStart)
{
    MakeDataFolder();
    // The alert is remembered for the whole process, so this runs in a child.
    EXPECT_EXIT(RunSetupCountingAlerts(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SetupOrvelPlayerTest, NoAlertWithoutTheEnvironmentVariable)
{
    // Takes the variable away for this test, so a value set in the developer's shell cannot change
    // the result.
    ScopedEnv env("ORVEL_GIVE_CHANCE_TO_ATTACH_DEBUGGER", nullptr);
    // The count is shared by the whole file, so it is reset before use.
    s_Alerts = 0;
    CFUserNotificationSetAlertHook(&CountAlert);
    GiveDebuggerChanceToAttachIfRequired();
    // The hook is global and would go on counting alerts in later tests.
    CFUserNotificationSetAlertHook(nullptr);
    EXPECT_EQ(0, s_Alerts);
}

namespace
{
// A list and not a map, so the order of the writes and any double write are checked too.
std::vector<std::pair<std::string, int>> s_Prefs;
void RecordPref(const char* key, int value)
{
    s_Prefs.emplace_back(key, value);
}
}

TEST_F(SetupOrvelPlayerTest, WindowedScreenOptionsWrittenToPreferences)
{
    using Prefs = std::vector<std::pair<std::string, int>>;
    // Arguments and the preferences they should write. The cases sit on either side of the limits:
    // width counts from 300, height from 200 and quality 0 is ignored, while fullscreen 0 is a
    // real value and is written. The last case mixes order and letter case: names match regardless
    // of case, and the writes keep a fixed order of fullscreen, width, height, quality.
    const struct
    {
        Strings args;
        Prefs expected;
    } cases[] = {
        {{"-screen-width", "299"}, {}},
        {{"-screen-width", "300"}, {{"Screenmanager Resolution Width", 300}}},
        {{"-screen-height", "199"}, {}},
        {{"-screen-height", "200"}, {{"Screenmanager Resolution Height", 200}}},
        {{"-screen-quality", "0"}, {}},
        {{"-screen-quality", "3"}, {{"OrvelGraphicsQuality", 3}}},
        {{"-screen-fullscreen", "0"}, {{"Screenmanager Is Fullscreen mode", 0}}},
        {{"-screen-fullscreen"}, {}},
        // Sizes the device cannot show are clamped to [1, the largest it shows], here 16384.
        {{"-screen-width", "100000"}, {{"Screenmanager Resolution Width", 16384}}},
        {{"-screen-height", "20000"}, {{"Screenmanager Resolution Height", 16384}}},
        {{"-screen-width", "-5"}, {}},
        {{"-screen-quality", "2", "-screen-height", "600", "-SCREEN-WIDTH", "800", "-screen-fullscreen", "1"},
         {{"Screenmanager Is Fullscreen mode", 1},
          {"Screenmanager Resolution Width", 800},
          {"Screenmanager Resolution Height", 600},
          {"OrvelGraphicsQuality", 2}}},
    };
    MakeDataFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        // Holds pointers into the strings of the case, which must outlive the call; the table
        // does.
        std::vector<const char*> argv = {"player"};
        for (const std::string& arg : c.args)
            argv.push_back(arg.c_str());
        // The arguments are stored as well as passed on, so both copies must belong to this case
        // and not to the one before.
        SetupArgv(static_cast<int>(argv.size()), argv.data());
        // The folder is remembered for the whole process; forgetting it makes this pass search
        // again, as a new player would.
        ResetDataFolderForTesting();
        RecordingPlayerServices::Injected().PlayerPrefsSetInt = &RecordPref;
        s_Prefs.clear();
        // Leaves just this pass's calls for the order check below.
        Calls().clear();

        SetupOrvelPlayer(false, static_cast<int>(argv.size()), argv.data());

        EXPECT_EQ(c.expected, s_Prefs);
        const Strings windowed = RecordingPlayerServices::CallsAmong(
            {"DisplayScreenSelectorIfNecessary", "InitializeEngineGraphics", "PlayerPrefsSetInt",
             "QualitySettingsApplyDefaults", "SetResolutionImmediate", "ScreenManagerSwitchToBatchmode"});
        // The selector has to come before the graphics start, and the preference writes after it,
        // when there is a device. The resolution is set last, so it can take account of what was
        // written.
        EXPECT_EQ("DisplayScreenSelectorIfNecessary", windowed.front());
        EXPECT_EQ("InitializeEngineGraphics", windowed[1]);
        EXPECT_EQ("SetResolutionImmediate", windowed.back());
    }
}

TEST_F(SetupOrvelPlayerTest, BatchModeReadsNoScreenOptionAndShowsNoSelector)
{
    MakeDataFolder();
    // These options would be written in a windowed start, so an empty list is due to batch mode
    // and not to rejected values.
    const char* args[] = {"player", "-batchmode", "-screen-width", "800", "-screen-fullscreen", "1"};
    SetupArgv(6, args);
    RecordingPlayerServices::Injected().PlayerPrefsSetInt = &RecordPref;
    s_Prefs.clear();

    SetupOrvelPlayer(true, 6, args);

    // Batch mode skips three things here: the preference writes, the selector and the change of
    // resolution.
    EXPECT_TRUE(s_Prefs.empty());
    EXPECT_TRUE(RecordingPlayerServices::CallsAmong({"DisplayScreenSelectorIfNecessary", "SetResolutionImmediate"})
                    .empty());
}

namespace
{
int s_CleanupAnswers = 0;
// Answers false, which stands for a quit that was called off during cleanup.
bool CleanupCancelled(bool)
{
    ++s_CleanupAnswers;
    return false;
}
}

TEST_F(SetupOrvelPlayerTest, DoQuitReturnsWhetherTheQuitWentThrough)
{
    // The graphics context goes after the player's cleanup, and DoQuit then returns true instead
    // of ending the process.
    EXPECT_TRUE(DoQuit(false)); // the process runs on
    EXPECT_EQ((Strings{"PlayerCleanup", "DestroyMainContextGL", "IsMasterGraphicsContextValid"}), Calls());

    Calls().clear();
    // With the cleanup refused, the recorded calls must stop there: a player that runs on still
    // needs its graphics context.
    RecordingPlayerServices::Injected().PlayerCleanup = &CleanupCancelled;
    EXPECT_FALSE(DoQuit(false));
    EXPECT_EQ(Strings{"PlayerCleanup"}, Calls());
}
