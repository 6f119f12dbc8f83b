/*
 * Writes log lines to a console file that is opened lazily by the first line that needs it. A line
 * first passes the current handler, which can stop it, and is then printed and flushed. Opening
 * picks standard output or a log file from the application settings and the environment, and
 * points the standard streams at that file. The original standard output is saved beforehand so
 * that it can be restored later. A separate list of handlers serves the cleaned log and does not
 * touch the console file.
 */
#include "Runtime/Core/Logging/Console.h"

#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <mutex>
#include <vector>

extern char** environ;

namespace
{
LogEntryHandler gCurrentLogEntryHandler = nullptr;
// Created by the first registration; null means that no handler was added since the start or the
// last release.
std::vector<LogEntryHandler>* gCleanLogEntryHandlers = nullptr;
FILE* gCleanedLogFile = nullptr;

// Read by every line without a lock; opened once, under ConsoleOpenLock: the
// first lines of two threads must not both open (and truncate) the file and
// redirect the standard streams.
std::atomic<FILE*> gConsoleFile{nullptr};
std::string* gConsolePath = nullptr;

// Recursive: opening may log (a folder that cannot be made).
std::recursive_mutex& ConsoleOpenLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Standard output as it was before the first redirection; -1 while nothing is saved.
int gStdoutFd = -1;
fpos_t gStdOutPosition;
bool gStdOutPositionSaved = false;

// Created on first use and never deleted, so it can still be used while static objects are being
// destroyed.
std::string& ConsolePath()
{
    if (gConsolePath == nullptr)
        gConsolePath = new std::string();
    return *gConsolePath;
}

// Keeps the first saved descriptor, so that a second redirection cannot make
// ResetStdout restore an already redirected stream (nor leak descriptors when
// opening the log file is retried line after line).
void SaveStdout()
{
    if (gStdoutFd >= 0)
        return;
    // Flushed first, so that text still buffered goes to the original output and the saved
    // position includes it.
    std::fflush(stdout);
    gStdOutPositionSaved = std::fgetpos(stdout, &gStdOutPosition) == 0;
    gStdoutFd = dup(fileno(stdout));
}

void RedirectStandardStreams(FILE* file, const char* path)
{
    int fd = fileno(file);
    if (dup2(fd, STDOUT_FILENO) < 0)
        std::fprintf(stderr, "Failed to redirect stdout to the console file %s.\n", path);
    if (dup2(fd, STDERR_FILENO) < 0)
        std::fprintf(stderr, "Failed to redirect stderr to the console file %s.\n", path);
}
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(kLogTypeDebug, format, args);
    va_end(args);
}

extern "C" void printf_console_log(const char* format, va_list args)
{
    printf_consolev(kLogTypeLog, format, args);
}

// Prints one line, unless the current handler returns false. The log type goes only to that
// handler; the printed text carries no mark of it.
void printf_consolev(int logType, const char* format, va_list args)
{
    if (format == nullptr)
        return;
    if (gCurrentLogEntryHandler != nullptr)
    {
        // The handler gets a copy, because reading a va_list uses it up and the same arguments are
        // printed below.
        va_list copy;
        va_copy(copy, args);
        bool keepGoing = gCurrentLogEntryHandler((LogType)logType, format, copy);
        va_end(copy);
        if (!keepGoing)
            return;
    }

    FILE* stream = gConsoleFile.load(std::memory_order_acquire);
    if (stream == nullptr)
    {
        if (OpenConsole() == nullptr)
            return;
        // Loaded again because OpenConsole can return standard output without storing it, when the
        // settings cannot be queried yet. This line then goes to stdout, and the next one tries to
        // open the console again.
        FILE* opened = gConsoleFile.load(std::memory_order_acquire);
        stream = opened != nullptr ? opened : stdout;
    }
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

void SetLogEntryHandler(LogEntryHandler handler)
{
    gCurrentLogEntryHandler = handler;
}

void AddCleanLogEntryHandler(LogEntryHandler handler)
{
    if (gCleanLogEntryHandlers == nullptr)
        gCleanLogEntryHandlers = new std::vector<LogEntryHandler>();
    gCleanLogEntryHandlers->push_back(handler);
}

void RemoveCleanLogEntryHandler(LogEntryHandler handler)
{
    if (gCleanLogEntryHandlers == nullptr)
        return;
    std::vector<LogEntryHandler>& handlers = *gCleanLogEntryHandlers;
    // Goes backwards so that erasing an entry does not shift those still to be checked; a handler
    // added twice is removed twice.
    for (size_t i = handlers.size(); i-- > 0;)
        if (handlers[i] == handler)
            handlers.erase(handlers.begin() + (ptrdiff_t)i);
}

void InitializeCleanedLogFile(FILE* file)
{
    gCleanedLogFile = file;
    AddCleanLogEntryHandler(DefaultCleanLogHandlerv);
}

bool DefaultCleanLogHandlerv(LogType /*type*/, const char* format, va_list args)
{
    if (gCleanedLogFile != nullptr)
    {
        std::vfprintf(gCleanedLogFile, format, args);
        std::fflush(gCleanedLogFile);
    }
    return true;
}

// Passes the line to the clean handlers in the order they were added. Their return values are
// ignored, so none of them can stop the others.
void CleanLogHandler(LogType type, const char* format, ...)
{
    if (gCleanLogEntryHandlers == nullptr)
        return;
    va_list args;
    va_start(args, format);
    // The list and its size are read anew each round, since a handler may remove handlers or
    // release the whole list while it runs.
    for (size_t i = 0; gCleanLogEntryHandlers != nullptr && i < gCleanLogEntryHandlers->size(); ++i)
    {
        va_list copy;
        va_copy(copy, args);
        (*gCleanLogEntryHandlers)[i](type, format, copy);
        va_end(copy);
    }
    va_end(args);
}

void ReleaseLogHandlers()
{
    delete gCleanLogEntryHandlers;
    gCleanLogEntryHandlers = nullptr;
    ConsolePath().clear();
}

FILE* OpenConsole()
{
    if (FILE* open = gConsoleFile.load(std::memory_order_acquire))
        return open;
    std::lock_guard<std::recursive_mutex> lock(ConsoleOpenLock());
    // Checked again under the lock: another thread may have opened the console while this one
    // waited.
    if (FILE* open = gConsoleFile.load(std::memory_order_acquire))
        return open;

    ApplicationSettings settings;
    // Nothing is stored here, so the choice stays open until the settings can be read.
    if (!QueryApplicationSettings(settings))
        return stdout;
    if (!settings.usePlayerLog)
    {
        gConsoleFile = stdout;
        return gConsoleFile;
    }

    std::string path;
    std::string home = GetStringFromEnv("HOME");
    // Without a home folder the path stays empty: no file is opened, the result is null and the
    // caller drops its line.
    if (!home.empty())
    {
        std::string folder = AppendPathName(home, "Library/Logs/Orvel");
        folders::CreateRecursive(folder);
        path = GetCustomLogFile();
        if (path.empty())
            path = AppendPathName(folder, "Player.log");
    }

    ConsolePath() = path;
    if (!path.empty())
    {
        // Published once the streams point at it, so that no line of
        // another thread reaches the file before the redirection.
        FILE* file = std::fopen(path.c_str(), "w+");
        SaveStdout();
        if (file != nullptr)
            RedirectStandardStreams(file, path.c_str());
        // A failed open stores null, so the next line tries again.
        gConsoleFile.store(file, std::memory_order_release);
    }
    return gConsoleFile;
}

std::string GetConsoleLogPath()
{
    return ConsolePath();
}

// Sends the log to the given file, or to standard output when the path is null or empty. It takes
// the same lock as OpenConsole, so the two cannot redirect the streams at the same time.
void LogOutputToSpecificFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(ConsoleOpenLock());
    SaveStdout();
    if (path == nullptr || *path == '\0')
    {
        gConsoleFile = stdout;
        return;
    }
    FILE* file = std::fopen(path, "w");
    if (file != nullptr)
    {
        RedirectStandardStreams(file, path);
        gConsoleFile.store(file, std::memory_order_release);
        return;
    }
    // With no console file set, the next line goes through OpenConsole and gets the default log.
    gConsoleFile.store(nullptr, std::memory_order_release);
    // Said where the user looks, before any redirection: the log is not where
    // they asked for it.
    const int error = errno;
    std::fprintf(stderr, "Could not open the log file %s (%s); the log goes to %s instead.\n", path,
                 std::strerror(error), DefaultConsoleLogDescription().c_str());
}

std::string DefaultConsoleLogDescription()
{
    const std::string custom = GetCustomLogFile();
    if (!custom.empty())
        return custom + " (ORVEL_LOG_FILE)";
    const std::string home = GetStringFromEnv("HOME");
    if (home.empty())
        return "nowhere (HOME is not set)";
    return AppendPathName(home, "Library/Logs/Orvel/Player.log") +
           " (or standard output when the game turns the player log off)";
}

void ResetStdout()
{
    // Must come before the descriptor is switched back, or text buffered for the log file would
    // come out on the restored output.
    std::fflush(stdout);
    if (gStdoutFd >= 0)
    {
        dup2(gStdoutFd, STDOUT_FILENO);
        close(gStdoutFd);
        // Marks nothing as saved, so a later redirection saves the output afresh.
        gStdoutFd = -1;
    }
    std::clearerr(stdout);
    // A pipe or terminal has no position to save, so this is skipped for them.
    if (gStdOutPositionSaved)
    {
        std::fsetpos(stdout, &gStdOutPosition);
        gStdOutPositionSaved = false;
    }
}

std::string GetStringFromEnv(const char* name)
{
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

std::string GetCustomLogFile()
{
    return GetStringFromEnv("ORVEL_LOG_FILE");
}

std::string GetCleanedLogFile()
{
    return GetStringFromEnv("ORVEL_CLEANED_LOG_FILE");
}

void DeveloperConsole_OpenConsoleFile()
{
    // The viewer runs detached: a shell starts it in the background and exits at
    // once, so the viewer is never our child and the shell is reaped here.
    std::string path = ConsolePath();
    char shell[] = "/bin/sh";
    char option[] = "-c";
    // The path is passed as the shell's first argument and not pasted into the command, so spaces
    // and quotes in it are not interpreted by the shell.
    char command[] = "xdg-open \"$1\" &";
    char name[] = "sh";
    char* arguments[] = { shell, option, command, name, &path[0], nullptr };
    pid_t pid;
    if (posix_spawn(&pid, shell, nullptr, nullptr, arguments, environ) != 0)
        return;
    int status;
    // A signal can interrupt the wait before the shell has exited; only then is it repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}
