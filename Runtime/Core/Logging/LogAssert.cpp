/*
 * Takes each message through one path: an optional preprocessor, the choice of stack trace, then
 * the log callbacks, the clean log, the console and the console hook, in that order.
 * DebugStringToFile does the first two steps and hands over to
 * DebugStringToFilePostprocessedStacktrace, which callers with finished traces may enter directly.
 * A per-thread flag drops messages logged from inside the path, so handlers cannot recurse. The
 * hooks and the trace setting are process-wide atomics that may change while other threads log.
 */
#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Stacktrace.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstring>
#include <pthread.h>

namespace
{
// Any thread logs while the main thread installs and removes the hooks: each
// is read once per use.
std::atomic<StackTraceLogType> gStackTraceLogType{kStackTraceLogScriptOnly};
// Null in any of these means that no hook is installed, and its step is skipped.
std::atomic<LogPreprocessor> gPreprocessor{nullptr};
std::atomic<LogToConsoleFunc> gLogToConsoleFunc{nullptr};
std::atomic<RemoveLogFunc> gRemoveLog{nullptr};
std::atomic<ShowLogWithModeFunc> gShowLogWithMode{nullptr};

// Mode bits, first match wins (see LogAssert.h).
enum
{
    // Tested from the top down: mode 0x200 misses the first three sets and hits 0x1280, so it is a
    // warning; mode 4 hits none and is a plain log.
    kModeExceptionBits = 0x20000,
    kModeErrorBits = 0x102951,
    kModeAssertBits = 0x200002,
    kModeWarningBits = 0x1280,

    // A separate set of tests picks the console routine, and it can differ from the type: mode
    // 0x1000 is a warning to callbacks but prints through InternalErrorConsole.
    kRoutineLogBits = 0x404,
    kRoutineWarningBits = 0x280,
    kRoutineAssertBits = 0x200002,

    kModeForceFileAndLineBits = 0x300
};

// Per-thread flag: set while the thread is inside the logging path.
pthread_key_t gRecursionLockKey;
// Lets the key be created on first use from any thread, so code that logs before this file's
// static constructors have run still gets a valid key.
pthread_once_t gRecursionLockOnce = PTHREAD_ONCE_INIT;

void CreateRecursionLockKey()
{
    pthread_key_create(&gRecursionLockKey, nullptr);
}

pthread_key_t RecursionLockKey()
{
    pthread_once(&gRecursionLockOnce, CreateRecursionLockKey);
    return gRecursionLockKey;
}

// Creates the key during static construction when nothing has logged by then.
struct RecursionLockInitializer
{
    RecursionLockInitializer() { RecursionLockKey(); }
} gRecursionLockInitializer;

bool IsRecursionLocked()
{
    return pthread_getspecific(RecursionLockKey()) != nullptr;
}

void SetRecursionLocked(bool locked)
{
    // Any non-null value means locked. A new thread starts with null, so it starts unlocked.
    pthread_setspecific(RecursionLockKey(), locked ? reinterpret_cast<void*>(1) : nullptr);
}

typedef void (*ConsoleRoutine)(const char* format, ...);

ConsoleRoutine ConsoleRoutineFromMode(int mode)
{
    if (mode & kRoutineLogBits)
        return InternalLogConsole;
    if (mode & kRoutineWarningBits)
        return InternalWarningConsole;
    if (mode & kRoutineAssertBits)
        return InternalAssertConsole;
    // Errors and exceptions land here, as does any mode with none of the bits above.
    return InternalErrorConsole;
}

// The message followed by "\n" and a stack trace. Short texts stay on the
// stack, so that the out-of-memory report itself can be logged; a long text
// that finds no memory is cut instead of lost.
class MessageWithStackTrace
{
public:
    MessageWithStackTrace(const char* message, const char* stackTrace)
        : m_Text(m_Local)
        , m_Owned(false)
    {
        const size_t messageLength = std::strlen(message);
        // Counts the joining newline along with the trace. A message of 5 characters and a trace
        // of 10 need 5 + 11 + 1 = 17 bytes with the terminator, which fits the local buffer.
        const size_t traceLength = stackTrace != nullptr ? std::strlen(stackTrace) + 1 : 0;
        size_t capacity = sizeof(m_Local);
        if (messageLength + traceLength + 1 > capacity)
        {
            void* memory = malloc_internal(messageLength + traceLength + 1, 16, kMemTempAlloc,
                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (memory != nullptr)
            {
                m_Text = static_cast<char*>(memory);
                m_Owned = true;
                capacity = messageLength + traceLength + 1;
            }
        }
        size_t used = Append(0, capacity, message, messageLength);
        if (stackTrace != nullptr)
        {
            used = Append(used, capacity, "\n", 1);
            used = Append(used, capacity, stackTrace, traceLength - 1);
        }
        m_Text[used] = '\0';
    }
    ~MessageWithStackTrace()
    {
        if (m_Owned)
            free_alloc_internal(m_Text, kMemTempAlloc);
    }
    // A copy would point into the other object's local buffer, or free the same block twice.
    MessageWithStackTrace(const MessageWithStackTrace&) = delete;
    MessageWithStackTrace& operator=(const MessageWithStackTrace&) = delete;

    const char* c_str() const { return m_Text; }

private:
    size_t Append(size_t used, size_t capacity, const char* text, size_t length)
    {
        // One byte is held back for the terminator. As used never passes capacity - 1, the
        // subtraction cannot wrap, and text that does not fit is cut.
        const size_t room = capacity - 1 - used;
        const size_t count = length < room ? length : room;
        std::memcpy(m_Text + used, text, count);
        return used + count;
    }

    char m_Local[1024];
    char* m_Text;
    bool m_Owned;
};

void LogFireCallbacks(const char* message, const char* stackTrace, LogType type)
{
    CallbackArray<GlobalCallbacks::logMessageCallback>& list = GlobalCallbacks::Get().logMessage;
    // Leaves before the strings are built, so a message costs no allocation here when nobody
    // listens.
    if (list.GetNumRegistered() == 0)
        return;
    const std::string messageString(message);
    const std::string stackTraceString(stackTrace != nullptr ? stackTrace : "");
    list.Invoke(messageString, stackTraceString, type, Thread::CurrentThreadIsMainThread());
}
}

LogType LogTypeFromMode(int mode)
{
    // The order decides for mixed modes: 0x201 has an error and a warning bit and counts as an
    // error.
    if (mode & kModeExceptionBits)
        return kLogTypeException;
    if (mode & kModeErrorBits)
        return kLogTypeError;
    if (mode & kModeAssertBits)
        return kLogTypeAssert;
    if (mode & kModeWarningBits)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID, int identifier, CppLogCallback callback)
{
    // A message from inside the logging path would be dropped below anyway;
    // leaving early also keeps a logging preprocessor from recursing.
    if (IsRecursionLocked())
        return;
    // An empty line tells a reader nothing and, repeated, floods the log.
    if (message == nullptr || *message == '\0')
        return;
    if (file == nullptr)
        file = "";

    std::string stackTrace;
    std::string strippedStackTrace;
    std::string fileCopy;
    const char* fileToUse = file;
    int lineToUse = line;

    if (LogPreprocessor preprocessor = gPreprocessor.load())
    {
        // The copy is declared at function level because fileToUse points into it until the final
        // call returns.
        fileCopy = file;
        // Whatever the preprocessor logs on this thread is dropped while the flag is set. It must
        // be cleared again before the second half, which would otherwise drop this message too.
        SetRecursionLocked(true);
        preprocessor(std::string(message), stackTrace, strippedStackTrace, errorNum, fileCopy, &lineToUse, mode, instanceID);
        SetRecursionLocked(false);
        fileToUse = fileCopy.c_str();
    }

    // Runs after the preprocessor, so Full replaces the traces it supplied and None discards them,
    // while its changes to file and line stay. Script-only keeps its traces, which are empty
    // without a preprocessor.
    switch (gStackTraceLogType)
    {
        case kStackTraceLogFull:
            stackTrace = GetStacktrace(0);
            strippedStackTrace = stackTrace;
            break;
        case kStackTraceLogNone:
            stackTrace.clear();
            strippedStackTrace.clear();
            break;
        default:
            break;
    }

    DebugStringToFilePostprocessedStacktrace(message, stackTrace.c_str(), strippedStackTrace.c_str(), errorNum,
                                             fileToUse, lineToUse, mode, instanceID, identifier, callback);
}

void DebugStringToFilePostprocessedStacktrace(const char* message, const char* stackTrace, const char* strippedStackTrace,
                                              int errorNum, const char* file, int line, int mode, int instanceID,
                                              int identifier, CppLogCallback callback)
{
    if (message == nullptr || *message == '\0')
        return;
    if (file == nullptr)
        file = "";
    const LogType type = LogTypeFromMode(mode);

    if (IsRecursionLocked())
        return;
    // Held until the end of the function. Every early return comes before this line, so none of
    // them leaves the thread locked; a return added further down must clear the flag first.
    SetRecursionLocked(true);

    LogFireCallbacks(message, stackTrace, type);

    // The console gets the stripped trace, while the callbacks and the hook get the full one.
    const MessageWithStackTrace consoleText(message, strippedStackTrace);

    if (errorNum != 0)
        CleanLogHandler(type, "%s (Error: %d)\n\n", message, errorNum);
    else
        CleanLogHandler(type, "%s\n\n", message);

    ConsoleRoutine routine = ConsoleRoutineFromMode(mode);
    // A trace that is empty but not null still adds the newline, so a one-line message from
    // DebugStringToFile normally takes the two-line form as well.
    const bool twoLines = std::strchr(consoleText.c_str(), '\n') != nullptr;
    if (errorNum != 0)
    {
        routine(twoLines ? "%s \n(Error: %i Filename: %s Line: %i)\n\n" : "%s (Error: %i Filename: %s Line: %i)\n",
                consoleText.c_str(), errorNum, file, line);
    }
    else if ((mode & kModeForceFileAndLineBits) != 0 || gStackTraceLogType != kStackTraceLogNone)
    {
        // With traces set to none, mode 0x200 still gets the file and line because of the 0x300
        // bits, while mode 4 falls through to the bare message.
        routine(twoLines ? "%s \n(Filename: %s Line: %i)\n\n" : "%s (Filename: %s Line: %i)\n",
                consoleText.c_str(), file, line);
    }
    else
    {
        routine("%s\n", message);
    }

    if (LogToConsoleFunc toConsole = gLogToConsoleFunc.load())
    {
        const MessageWithStackTrace hookText(message, stackTrace);
        toConsole(hookText.c_str(), errorNum, file, line, mode, instanceID, identifier, callback);
    }

    SetRecursionLocked(false);
}

void __msl_assertion_failed(const char* condition, const char* file, const char* /*function*/, int line)
{
    // Mode 2 gives the assert type and the assert console routine.
    DebugStringToFile(condition, 0, file, line, 2, 0, 0, nullptr);
}

void SetStackTraceLogType(StackTraceLogType type)
{
    gStackTraceLogType = type;
}

StackTraceLogType GetStackTraceLogType()
{
    return gStackTraceLogType;
}

void RegisterLogPreprocessor(LogPreprocessor preprocessor)
{
    gPreprocessor = preprocessor;
}

void RegisterLogToConsole(LogToConsoleFunc hook)
{
    gLogToConsoleFunc = hook;
}

void UnregisterLogToConsole(LogToConsoleFunc hook)
{
    LogToConsoleFunc expected = hook;
    // If another hook has been installed since, the exchange fails and that hook stays. The local
    // copy is needed because a failed exchange overwrites expected.
    gLogToConsoleFunc.compare_exchange_strong(expected, nullptr);
}

void RegisterRemoveImportErrorFromConsole(RemoveLogFunc hook)
{
    gRemoveLog = hook;
}

void RegisterShowErrorWithMode(ShowLogWithModeFunc hook)
{
    gShowLogWithMode = hook;
}

void RemoveErrorWithIdentifierFromConsole(int identifier)
{
    // Loaded once into a local, so a hook removed between the test and the call cannot turn into a
    // null call.
    if (RemoveLogFunc remove = gRemoveLog.load())
        remove(identifier);
}

void ShowErrorWithMode(int mode)
{
    if (ShowLogWithModeFunc show = gShowLogWithMode.load())
        show(mode);
}

// Each routine is variadic to match ConsoleRoutine, and packs its arguments into a va_list because
// printf_consolev takes them in that form.
#define DEFINE_CONSOLE_ROUTINE(name, logType) \
    void name(const char* format, ...) \
    { \
        va_list args; \
        va_start(args, format); \
        printf_consolev(logType, format, args); \
        va_end(args); \
    }
DEFINE_CONSOLE_ROUTINE(InternalErrorConsole, kLogTypeError)
DEFINE_CONSOLE_ROUTINE(InternalAssertConsole, kLogTypeAssert)
DEFINE_CONSOLE_ROUTINE(InternalWarningConsole, kLogTypeWarning)
DEFINE_CONSOLE_ROUTINE(InternalLogConsole, kLogTypeLog)
#undef DEFINE_CONSOLE_ROUTINE
