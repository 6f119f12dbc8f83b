/*
 * Checks where console lines end up, depending on the loaded settings, HOME and ORVEL_LOG_FILE,
 * and when standard output and error follow them. Most cases make a temporary folder, then in a
 * child process set the environment and settings before logging, because the first line may
 * already open the console. The child reads the files back and reports through its ChildChecks
 * object. Settings reach the console through a callback that reads two globals, so a case can
 * change them between two lines.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Application/ApplicationSettingsQuery.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>

// Opening the console redirects standard output and standard error for the
// rest of the process, so every case runs in a child process.

namespace
{
// The settings as the settings library reports them once a game's are loaded;
// while gSettingsLoaded is false there are none yet.
bool gSettingsLoaded = false;
bool gUsePlayerLog = true;

// Returning false means that no settings exist yet and leaves the caller's structure untouched.
// That differs from loaded settings with the player log off.
bool QueryLoadedSettings(ApplicationSettings& settings)
{
    if (!gSettingsLoaded)
        return false;
    settings.usePlayerLog = gUsePlayerLog;
    return true;
}

// Installs the query with settings loaded (usePlayerLog as given) or not.
void LoadSettings(bool loaded, bool usePlayerLog = true)
{
    // Both values are in place before the callback is installed, so the first query already sees
    // them.
    gSettingsLoaded = loaded;
    gUsePlayerLog = usePlayerLog;
    SetApplicationSettingsQuery(&QueryLoadedSettings);
}

// A game's settings with the player log on, its home folder home and no log file of its own.
void UsePlayerLogUnderHome(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    // A value inherited from the environment of the test run would send the log to another file,
    // and the checks on Player.log would fail.
    unsetenv("ORVEL_LOG_FILE");
    LoadSettings(true);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    // A missing path makes stat fail, and the short circuit then keeps the unfilled info from
    // being read.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Points standard output at a file of the test so that what still goes there can be read.
void RedirectStdoutTo(const std::string& path)
{
    // Text still buffered belongs to the old destination. Without the flush it would come out in
    // the new file.
    std::fflush(stdout);
    // Truncating matters where a case runs several children on the same path: each starts with an
    // empty file.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only descriptor 1 is replaced. The stdout stream object stays the same, so a child can still
    // compare the result of OpenConsole with it.
    dup2(fd, STDOUT_FILENO);
    close(fd);
}
}

TEST(Console, WithoutPlayerSettingsLinesGoToStandardOutputAndNothingIsStored)
{
    testhelpers::TempFolder folder;
    const std::string out = folder / "stdout.txt";
    // The first line is logged with no settings, the second with settings that turn the player log
    // off. Both must reach standard output, and neither may create a folder under HOME or set a
    // console path.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        RedirectStdoutTo(out);
        setenv("HOME", folder.Path().c_str(), 1);
        LoadSettings(false);
        checks.Expect(OpenConsole() == stdout, "OpenConsole gives stdout");
        printf_console("early %d\n", 1);
        LoadSettings(true, false);
        printf_console("later\n");
        checks.ExpectEqual("early 1\nlater\n", testhelpers::ReadFile(out), "standard output");
        checks.Expect(!testhelpers::FileExists(folder / "Library"), "no log folder without usePlayerLog");
        checks.ExpectEqual("", GetConsoleLogPath(), "console path");
        checks.Exit();
    });
}

TEST(Console, PlayerLogUnderHomeTakesStandardOutputAndError)
{
    testhelpers::TempFolder folder;
    const std::string log = folder / "Library/Logs/Orvel/Player.log";
    // The expected text also fixes the order. Standard output is buffered once it goes to a file,
    // so it is flushed before the unbuffered standard error is written; otherwise "to stderr"
    // could come first. Nothing is flushed after the last line, so printf_console must have
    // delivered its text by the time it returns.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        UsePlayerLogUnderHome(folder.Path());
        printf_console("first %s\n", "line");
        std::printf("to stdout\n");
        std::fflush(stdout);
        std::fprintf(stderr, "to stderr\n");
        printf_console("last\n");
        checks.ExpectEqual(log, GetConsoleLogPath(), "console path");
        checks.ExpectEqual("first line\nto stdout\nto stderr\nlast\n", testhelpers::ReadFile(log), "player log");
        checks.Exit();
    });
}

namespace
{
// Starts threads that each log their first line at the same moment.
void LogFirstLinesAtOnce(int count)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
    {
        // The index is captured by value because the loop goes on changing it. The counter is
        // shared by reference and outlives the threads, which are joined before the function
        // returns.
        threads.emplace_back([i, count, &ready] {
            ready.fetch_add(1);
            // Each thread spins until all have arrived, so the first calls overlap as closely as
            // possible. The target must equal the number of threads started, or the wait never
            // ends.
            while (ready.load() < count)
                std::this_thread::yield();
            printf_console("thread %d\n", i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}
}

// The first lines of several threads at once open the player log once: no
// thread's line is lost to a second opening that truncates the file, and the
// standard streams are redirected once.
TEST(Console, FirstLinesOfManyThreadsAtOnceOpenThePlayerLogOnce)
{
    testhelpers::TempFolder folder;
    const std::string log = folder / "Library/Logs/Orvel/Player.log";
    // The size check catches repeated or foreign text that the searches would miss. "thread 0\n"
    // to "thread 7\n" are 9 bytes each and "to stdout\n" is 10, so the log must hold 8 * 9 + 10 =
    // 82 bytes. The sum relies on one-digit thread numbers.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        UsePlayerLogUnderHome(folder.Path());
        const int kThreads = 8;
        LogFirstLinesAtOnce(kThreads);
        std::printf("to stdout\n");
        std::fflush(stdout);
        const std::string text = testhelpers::ReadFile(log);
        for (int i = 0; i < kThreads; ++i)
        {
            const std::string line = "thread " + std::to_string(i) + "\n";
            checks.Expect(text.find(line) != std::string::npos, "line of thread " + std::to_string(i));
        }
        checks.Expect(text.find("to stdout\n") != std::string::npos, "standard output redirected");
        checks.ExpectEqual(std::to_string(kThreads * 9 + 10), std::to_string(text.size()), "log size");
        checks.Exit();
    });
}

TEST(Console, CustomLogFileIsUsedButTheLogFolderIsStillCreated)
{
    testhelpers::TempFolder folder;
    const std::string custom = folder / "custom.log";
    // The folder for Player.log is made under HOME even though the lines go elsewhere, but
    // Player.log itself must not appear in it.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("ORVEL_LOG_FILE", custom.c_str(), 1);
        LoadSettings(true);
        printf_console("hello\n");
        checks.ExpectEqual("hello\n", testhelpers::ReadFile(custom), "custom log");
        checks.Expect(IsFolder(folder / "Library/Logs/Orvel"), "log folder created");
        checks.Expect(!testhelpers::FileExists(folder / "Library/Logs/Orvel/Player.log"), "no Player.log");
        checks.Exit();
    });
}

TEST(Console, EmptyCustomLogFileMeansPlayerLog)
{
    testhelpers::TempFolder folder;
    // A variable set to an empty string is not the same as an unset one to getenv, yet the console
    // has to treat both alike and fall back to Player.log.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("ORVEL_LOG_FILE", "", 1);
        LoadSettings(true);
        printf_console("hello\n");
        checks.ExpectEqual("hello\n", testhelpers::ReadFile(folder / "Library/Logs/Orvel/Player.log"), "player log");
        checks.Exit();
    });
}

TEST(Console, WithoutHomeNothingOpensAndEachLineTriesAgain)
{
    testhelpers::TempFolder folder;
    const std::string out = folder / "stdout.txt";
    const std::string custom = folder / "custom.log";
    // Null stands for an unset HOME and "" for one that is set but empty; both must have the same
    // effect.
    const char* homes[] = { nullptr, "" };
    for (const char* home : homes)
    {
        // The first round ends with this file written. Left in place, it would make the second
        // round's "not opened" check fail.
        std::remove(custom.c_str());
        // The custom file lies in an existing folder and could be opened, so it is the lack of
        // HOME alone that keeps the console closed. The line logged meanwhile is dropped, not kept
        // for later: once HOME is set, the file holds "kept" and nothing else.
        EXPECT_IN_CHILD_PROCESS({
            testhelpers::ChildChecks checks;
            RedirectStdoutTo(out);
            if (home == nullptr)
                unsetenv("HOME");
            else
                setenv("HOME", home, 1);
            setenv("ORVEL_LOG_FILE", custom.c_str(), 1);
            LoadSettings(true);
            checks.Expect(OpenConsole() == nullptr, "console stays closed");
            printf_console("lost\n");
            checks.Expect(!testhelpers::FileExists(custom), "custom log not opened");
            checks.ExpectEqual("", testhelpers::ReadFile(out), "nothing on stdout");
            setenv("HOME", folder.Path().c_str(), 1);
            printf_console("kept\n");
            checks.ExpectEqual("kept\n", testhelpers::ReadFile(custom), "opened by a later line");
            checks.Exit();
        });
    }
}

TEST(Console, UnopenableLogFileLeavesTheConsoleClosed)
{
    testhelpers::TempFolder folder;
    const std::string out = folder / "stdout.txt";
    // The parent folders of the log file do not exist, so opening it fails. Three lines in a row
    // show that repeated attempts end the same way and that the lines are dropped instead of
    // falling back to standard output. The log folder under HOME is created all the same.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        RedirectStdoutTo(out);
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("ORVEL_LOG_FILE", (folder / "missing/dir/x.log").c_str(), 1);
        LoadSettings(true);
        for (int i = 0; i < 3; ++i)
            printf_console("lost\n");
        checks.Expect(OpenConsole() == nullptr, "console stays closed");
        checks.Expect(IsFolder(folder / "Library/Logs/Orvel"), "log folder created");
        checks.ExpectEqual("", testhelpers::ReadFile(out), "nothing on stdout");
        checks.Exit();
    });
}

TEST(Console, ResetStdoutRestoresTheOriginalDescriptorAndPosition)
{
    testhelpers::TempFolder folder;
    const std::string out = folder / "stdout.txt";
    const std::string log = folder / "log.txt";
    // The second redirection starts the log file afresh, which is why "redirected" and "console"
    // are gone at the end. ResetStdout gives back only standard output: "after" continues behind
    // "still" in the first file, while console lines keep going to the log file.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        RedirectStdoutTo(out);
        std::printf("before\n");
        ResetStdout(); // nothing saved yet: standard output stays where it is
        std::printf("still\n");
        LogOutputToSpecificFile(log.c_str());
        std::printf("redirected\n");
        std::fflush(stdout);
        printf_console("console\n");
        LogOutputToSpecificFile(log.c_str()); // a second redirection keeps the first saved stream
        ResetStdout();
        std::printf("after\n");
        std::fflush(stdout);
        printf_console("console again\n");
        checks.ExpectEqual("before\nstill\nafter\n", testhelpers::ReadFile(out), "standard output");
        checks.ExpectEqual("console again\n", testhelpers::ReadFile(log), "console file");
        checks.Exit();
    });
}

TEST(Console, LogOutputToEmptyPathKeepsStandardOutput)
{
    testhelpers::TempFolder folder;
    const std::string out = folder / "stdout.txt";
    // An empty path settles the choice of standard output for good. Settings that ask for the
    // player log and a valid HOME come afterwards and must not change it.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        RedirectStdoutTo(out);
        LogOutputToSpecificFile("");
        LoadSettings(true);
        setenv("HOME", folder.Path().c_str(), 1);
        printf_console("x\n");
        checks.ExpectEqual("x\n", testhelpers::ReadFile(out), "standard output");
        checks.Expect(!testhelpers::FileExists(folder / "Library"), "the player log is not opened");
        checks.Exit();
    });
}

namespace
{
int gHandled = 0;
// Counts the call and returns false, the result with which a handler asks for the line to be
// dropped.
bool Suppress(LogType, const char*, va_list)
{
    ++gHandled;
    return false;
}
}

TEST(Console, EntryHandlerCanSuppressLinesAndReleaseForgetsThePath)
{
    // Reset here so that the count also holds when the test is repeated in one process.
    gHandled = 0;
    SetLogEntryHandler(Suppress);
    printf_console("hidden\n");
    // The handler is removed before the checks, since this case runs in the test process itself
    // and later ones would otherwise log through it.
    SetLogEntryHandler(nullptr);
    EXPECT_EQ(1, gHandled);

    ReleaseLogHandlers();
    EXPECT_EQ("", GetConsoleLogPath());
}

TEST(Console, EnvironmentHelpers)
{
    setenv("ORVEL_TEST_VALUE", "v", 1);
    EXPECT_EQ("v", GetStringFromEnv("ORVEL_TEST_VALUE"));
    // Set but empty and not set at all both read back as an empty string, so callers cannot tell
    // them apart.
    setenv("ORVEL_TEST_VALUE", "", 1);
    EXPECT_EQ("", GetStringFromEnv("ORVEL_TEST_VALUE"));
    unsetenv("ORVEL_TEST_VALUE");
    EXPECT_EQ("", GetStringFromEnv("ORVEL_TEST_VALUE"));

    setenv("ORVEL_CLEANED_LOG_FILE", "c.log", 1);
    EXPECT_EQ("c.log", GetCleanedLogFile());
    // There is no child process here, so the variable would stay set for the tests that follow.
    unsetenv("ORVEL_CLEANED_LOG_FILE");
}

TEST(Console, OpenConsoleFileRunsTheViewerWithTheLogPath)
{
    testhelpers::TempFolder folder;
    const std::string tool = folder / "xdg-open";
    const std::string seen = folder / "seen.txt";
    {
        std::FILE* script = std::fopen(tool.c_str(), "w");
        // The script prints its first argument followed by a bar, so an empty argument still
        // leaves a visible "|". It writes to a temporary name and renames it, so the polling loop
        // never sees a half-written file. As PATH holds only the test folder, mv is called by its
        // full path.
        std::fprintf(script, "#!/bin/sh\nprintf '%%s|' \"$1\" > '%s.tmp' && /bin/mv '%s.tmp' '%s'\n", seen.c_str(), seen.c_str(), seen.c_str());
        std::fclose(script);
        // A file made by fopen is not executable, and the script could not be started without
        // this.
        chmod(tool.c_str(), 0755);
    }
    // The viewer runs on its own, so the child polls for its output for up to 200 * 10 ms, about
    // two seconds. No console file was opened, hence the empty argument. Afterwards waitpid must
    // fail with ECHILD: a result of 0 would mean a child still running, and a process id one that
    // had ended without being waited for.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        setenv("PATH", folder.Path().c_str(), 1);
        DeveloperConsole_OpenConsoleFile();
        for (int i = 0; i < 200 && !testhelpers::FileExists(seen); ++i)
            usleep(10000);
        checks.ExpectEqual("|", testhelpers::ReadFile(seen), "empty path argument");
        // The viewer is not left as a child of the player (no zombie per call).
        errno = 0;
        const pid_t child = waitpid(-1, nullptr, WNOHANG);
        checks.Expect(child == -1 && errno == ECHILD, "the player has no child left: " + std::to_string(child));
        checks.Exit();
    });
}
