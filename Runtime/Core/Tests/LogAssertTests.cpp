/*
 * Exercises the logging entry points and checks what each sink receives for one message. A call to
 * DebugStringToFile passes through an optional preprocessor and then reaches the console, the
 * console hook, the cleaned log handlers and the registered log-message callbacks. The fixture
 * installs recording functions on these sinks, and they append to global vectors that the tests
 * read back. Since the sinks are process-wide, SetUp empties the vectors and TearDown unregisters
 * what a test may have left. File output is tested in a child process.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/TestHelpers.h"

#include <thread>

namespace
{
struct LoggedMessage
{
    std::string message;
    std::string stackTrace;
    LogType type;
    bool isMainThread;
};
// The recorders append without a lock. A test that logs from another thread must join it before it
// reads this vector.
std::vector<LoggedMessage> gLogged;

void RecordLogMessage(const std::string& message, const std::string& stackTrace, LogType type, bool isMainThread)
{
    gLogged.push_back({ message, stackTrace, type, isMainThread });
}

// Logs from inside a log callback. If the logger called its callbacks again for this message, the
// call would recurse without end.
void LogAgain(const std::string&, const std::string&, LogType, bool)
{
    DebugStringToFile("nested", 0, "n.cpp", 1, 1);
}

std::vector<std::string> gCleaned;
// Formats the handler's arguments into 1024 bytes. vsnprintf cuts longer text at 1023 characters,
// so a test with a long message cannot compare its full text through gCleaned.
bool RecordCleaned(LogType, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    gCleaned.push_back(buffer);
    return false;
}

std::vector<std::string> gHookTexts;
void RecordHook(const std::string& text, int, const char*, int, int, int, int, CppLogCallback)
{
    gHookTexts.push_back(text);
}
// Does nothing; it only gives HookRegistration a second function address to unregister.
void OtherHook(const std::string&, int, const char*, int, int, int, int, CppLogCallback) {}

// Supplies different full and stripped traces and a new location, so that a test can tell from the
// text which of them reached each sink.
void AddStackTrace(const std::string&, std::string& stackTrace, std::string& stripped, int, std::string& file, int* line, int, int)
{
    stackTrace = "full trace";
    stripped = "short trace";
    file = "rewritten.cpp";
    *line = 99;
}

// Captures the console, the cleaned log, the log-message list and the console
// hook for one test; puts every process-wide setting back afterwards.
class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLogged.clear();
        gCleaned.clear();
        gHookTexts.clear();
        GlobalCallbacks::Get().logMessage.Register(RecordLogMessage);
        AddCleanLogEntryHandler(RecordCleaned);
        // The expected console strings depend on this setting, so every test starts from the same
        // one.
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().logMessage.Unregister(RecordLogMessage);
        // Only one test registers LogAgain, but a failed ASSERT there returns before its own
        // Unregister. Removing it here keeps it out of the tests that follow.
        GlobalCallbacks::Get().logMessage.Unregister(LogAgain);
        RemoveCleanLogEntryHandler(RecordCleaned);
        UnregisterLogToConsole(RecordHook);
        RegisterLogPreprocessor(nullptr);
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }
    testhelpers::ConsoleCapture console;
};
}

TEST(LogTypeFromMode, FirstMatchingRuleWins)
{
    struct Case
    {
        int mode;
        LogType type;
    };
    // Single bits come first, then combinations that show precedence. 0x804 is 0x800 plus 0x4 and
    // gives error, not log; 0x20104 gives exception although 0x100 alone is an error; 0x1002 gives
    // assert over the warning of 0x1000. A mode with no matching bit, such as 0 or 0x8000, falls
    // back to log.
    const Case cases[] = {
        { 0x1, kLogTypeError }, { 0x2, kLogTypeAssert }, { 0x4, kLogTypeLog }, { 0x10, kLogTypeError },
        { 0x40, kLogTypeError }, { 0x80, kLogTypeWarning }, { 0x100, kLogTypeError }, { 0x200, kLogTypeWarning },
        { 0x400, kLogTypeLog }, { 0x800, kLogTypeError }, { 0x1000, kLogTypeWarning }, { 0x2000, kLogTypeError },
        { 0x20000, kLogTypeException }, { 0x100000, kLogTypeError }, { 0x200000, kLogTypeAssert },
        { 0, kLogTypeLog }, { 0x8000, kLogTypeLog }, { 0x804, kLogTypeError }, { 0x20104, kLogTypeException },
        { 0x8011, kLogTypeError }, { 0x40001, kLogTypeError }, { 0x1002, kLogTypeAssert },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << std::hex << c.mode;
}

TEST_F(LogAssertTest, ConsoleRoutineIsChosenSeparatelyFromTheLogType)
{
    struct Case
    {
        int mode;
        LogType callbackType;
        LogType consoleType;
    };
    // The two types come from different rules. Mode 0 is a log for callbacks but an error on the
    // console, and 0x804 is an error for callbacks but a log on the console. Code that derives one
    // type from the other fails here.
    const Case cases[] = {
        { 0x1000, kLogTypeWarning, kLogTypeError },
        { 0x804, kLogTypeError, kLogTypeLog },
        { 0x20104, kLogTypeException, kLogTypeLog },
        { 0x200, kLogTypeWarning, kLogTypeWarning },
        { 0x2, kLogTypeAssert, kLogTypeAssert },
        { 0x0, kLogTypeLog, kLogTypeError },
        { 0x20000, kLogTypeException, kLogTypeError },
    };
    for (const Case& c : cases)
    {
        // Both recorders are emptied for each mode, so the counts of one below also prove that a
        // message is delivered once.
        gLogged.clear();
        console.lines.clear();
        DebugStringToFile("m", 0, "f.cpp", 3, c.mode);
        ASSERT_EQ(1u, gLogged.size());
        EXPECT_EQ(c.callbackType, gLogged[0].type) << std::hex << c.mode;
        ASSERT_EQ(1u, console.lines.size());
        EXPECT_EQ(c.consoleType, console.lines[0].first) << std::hex << c.mode;
    }
}

TEST_F(LogAssertTest, ConsoleAndCleanedLogForms)
{
    // Five calls cover when the location is printed. With script-only traces it appears even for
    // error 0. With traces off it disappears, unless the mode forces it or the error number is not
    // zero.
    DebugStringToFile("abc", 0, "f.cpp", 12, 1);
    DebugStringToFile("abc", 7, "f.cpp", 12, 1);
    SetStackTraceLogType(kStackTraceLogNone);
    DebugStringToFile("abc", 0, "f.cpp", 12, 1);
    DebugStringToFile("abc", 0, "f.cpp", 12, 0x200); // 0x300 forces file and line
    DebugStringToFile("abc", 7, "f.cpp", 12, 1);

    // The line holding a single space is where the stack trace would end: message, newline, trace,
    // space, newline, location. Here the trace is empty.
    const std::vector<std::string> expectedConsole = {
        "abc\n \n(Filename: f.cpp Line: 12)\n\n",
        "abc\n \n(Error: 7 Filename: f.cpp Line: 12)\n\n",
        "abc\n",
        "abc\n \n(Filename: f.cpp Line: 12)\n\n",
        "abc\n \n(Error: 7 Filename: f.cpp Line: 12)\n\n",
    };
    ASSERT_EQ(expectedConsole.size(), console.lines.size());
    for (size_t i = 0; i < expectedConsole.size(); ++i)
        EXPECT_EQ(expectedConsole[i], console.lines[i].second) << i;
    // The cleaned log carries neither file nor line, whatever the stack trace setting; only a
    // non-zero error number is added to the text.
    EXPECT_EQ((std::vector<std::string>{ "abc\n\n", "abc (Error: 7)\n\n", "abc\n\n", "abc\n\n", "abc (Error: 7)\n\n" }), gCleaned);
}

TEST_F(LogAssertTest, DirectCallersWithoutStackTracesGetOneLineForms)
{
    // Null traces select the form with the location on the message's own line. The third call
    // passes traces, so it gets the multi-line form, and its null file name prints as nothing
    // between the two spaces.
    DebugStringToFilePostprocessedStacktrace("abc", nullptr, nullptr, 0, "f.cpp", 12, 1, 0, 0, nullptr);
    DebugStringToFilePostprocessedStacktrace("abc", nullptr, nullptr, 5, "f.cpp", 12, 1, 0, 0, nullptr);
    DebugStringToFilePostprocessedStacktrace("abc", "trace", "short", 0, nullptr, 12, 1, 0, 0, nullptr);
    ASSERT_EQ(3u, console.lines.size());
    EXPECT_EQ("abc (Filename: f.cpp Line: 12)\n", console.lines[0].second);
    EXPECT_EQ("abc (Error: 5 Filename: f.cpp Line: 12)\n", console.lines[1].second);
    EXPECT_EQ("abc\nshort \n(Filename:  Line: 12)\n\n", console.lines[2].second);
    ASSERT_EQ(3u, gLogged.size());
    // A null trace reaches callbacks as an empty string. When both traces exist, callbacks get the
    // full one while the console line above shows the stripped one.
    EXPECT_EQ("", gLogged[0].stackTrace);
    EXPECT_EQ("trace", gLogged[2].stackTrace);
}

TEST_F(LogAssertTest, CallbacksLearnTheThreadAndALoggingCallbackIsNotReentered)
{
    DebugStringToFile("main", 0, "f.cpp", 1, 4);
    std::thread worker([] { DebugStringToFile("worker", 0, "f.cpp", 1, 4); });
    // The join makes the worker's entry visible here and fixes the order of the two entries.
    worker.join();
    ASSERT_EQ(2u, gLogged.size());
    EXPECT_TRUE(gLogged[0].isMainThread);
    EXPECT_FALSE(gLogged[1].isMainThread);

    GlobalCallbacks::Get().logMessage.Register(LogAgain);
    gLogged.clear();
    console.lines.clear();
    // LogAgain logs "nested" while "outer" is being delivered. That inner message must leave no
    // trace at all: one callback entry and one console line remain.
    DebugStringToFile("outer", 0, "f.cpp", 1, 1);
    ASSERT_EQ(1u, gLogged.size());
    EXPECT_EQ("outer", gLogged[0].message);
    ASSERT_EQ(1u, console.lines.size());

    GlobalCallbacks::Get().logMessage.Unregister(LogAgain);
    DebugStringToFile("after", 0, "f.cpp", 1, 1); // the guard was released
    EXPECT_EQ(2u, gLogged.size());
}

TEST_F(LogAssertTest, PreprocessorAndStackTraceLogType)
{
    RegisterLogPreprocessor(AddStackTrace);
    RegisterLogToConsole(RecordHook);
    DebugStringToFile("msg", 0, "orig.cpp", 1, 1);
    ASSERT_EQ(1u, console.lines.size());
    // The console shows the stripped trace and the rewritten location, while the hook and the
    // callbacks receive the full trace.
    EXPECT_EQ("msg\nshort trace \n(Filename: rewritten.cpp Line: 99)\n\n", console.lines[0].second);
    ASSERT_EQ(1u, gHookTexts.size());
    EXPECT_EQ("msg\nfull trace", gHookTexts[0]);
    EXPECT_EQ("full trace", gLogged[0].stackTrace);

    SetStackTraceLogType(kStackTraceLogNone); // removes what the preprocessor supplied
    DebugStringToFile("msg", 0, "orig.cpp", 1, 1);
    EXPECT_EQ("msg\n", console.lines[1].second);
    // The newline between message and trace stays in the hook text even when the trace is empty.
    EXPECT_EQ("msg\n", gHookTexts[1]);

    SetStackTraceLogType(kStackTraceLogFull);
    DebugStringToFile("msg", 0, "orig.cpp", 1, 1);
    // Index 2 is the third message of this test. The trace is now that of the real call stack, so
    // the check looks for function names in it and needs them to be resolvable.
    EXPECT_NE(std::string::npos, gLogged[2].stackTrace.find("GetStacktrace"));
    EXPECT_NE(std::string::npos, console.lines[2].second.find("DebugStringToFile"));
}

TEST_F(LogAssertTest, LongMessagesAndStackTracesAreKeptWhole)
{
    // Both lengths exceed the 1024 bytes of RecordCleaned, so only the console and the hook, which
    // record whole strings, are compared.
    const std::string message(5000, 'm');
    const std::string trace(3000, 't');
    RegisterLogToConsole(RecordHook);
    DebugStringToFilePostprocessedStacktrace(message.c_str(), trace.c_str(), trace.c_str(), 0, "f.cpp", 1, 1, 0, 0, nullptr);
    ASSERT_EQ(1u, console.lines.size());
    EXPECT_EQ(message + "\n" + trace + " \n(Filename: f.cpp Line: 1)\n\n", console.lines[0].second);
    ASSERT_EQ(1u, gHookTexts.size());
    EXPECT_EQ(message + "\n" + trace, gHookTexts[0]);
}

TEST_F(LogAssertTest, HookRegistration)
{
    RegisterLogToConsole(RecordHook);
    UnregisterLogToConsole(OtherHook); // not the registered one: stays
    DebugStringToFile("x", 0, "f.cpp", 1, 1);
    EXPECT_EQ(1u, gHookTexts.size());
    UnregisterLogToConsole(RecordHook);
    DebugStringToFile("x", 0, "f.cpp", 1, 1);
    // The count stays at 1, because the second message came after the hook was removed.
    EXPECT_EQ(1u, gHookTexts.size());
}

TEST_F(LogAssertTest, CleanHandlersAreRemovedWithAllCopies)
{
    // SetUp already added this handler once, so the next message is recorded twice. One removal
    // then drops both entries, and the count stays at 2.
    AddCleanLogEntryHandler(RecordCleaned); // now twice
    DebugStringToFile("x", 0, "f.cpp", 1, 1);
    EXPECT_EQ(2u, gCleaned.size());
    RemoveCleanLogEntryHandler(RecordCleaned);
    DebugStringToFile("x", 0, "f.cpp", 1, 1);
    EXPECT_EQ(2u, gCleaned.size());
}

TEST_F(LogAssertTest, AssertionFailedAndNullArguments)
{
    __msl_assertion_failed("a > b", "f.cpp", "Function", 5);
    ASSERT_EQ(1u, gLogged.size());
    EXPECT_EQ(kLogTypeAssert, gLogged[0].type);
    // The location comes from the assertion's own arguments; the function name does not appear in
    // the console text.
    EXPECT_EQ("a > b\n \n(Filename: f.cpp Line: 5)\n\n", console.lines[0].second);

    // An empty message, null or not, is never logged: no console line, no callback.
    DebugStringToFile(nullptr, 0, nullptr, 0, 1);
    DebugStringToFile("", 0, "f.cpp", 6, 1);
    DebugStringToFilePostprocessedStacktrace("", "trace", "trace", 0, "f.cpp", 7, 1, 0, 0, nullptr);
    EXPECT_EQ(1u, console.lines.size());
    EXPECT_EQ(1u, gLogged.size());
    // The assertion left one cleaned entry, so the difference is 0. With no entry at all the
    // unsigned subtraction would wrap to a huge value and fail as well.
    EXPECT_EQ(0u, gCleaned.size() - 1);
}

namespace
{
int gRemoved = 0;
int gShown = 0;
void RemoveHook(int identifier) { gRemoved = identifier; }
void ShowHook(int mode) { gShown = mode; }
}

TEST(LogHooks, RemoveAndShowCallTheirHooksWhenRegistered)
{
    gRemoved = gShown = 0;
    RemoveErrorWithIdentifierFromConsole(3);
    ShowErrorWithMode(4);
    // Without a registered hook both calls do nothing, so the value set at the start must survive.
    EXPECT_EQ(0, gRemoved);
    RegisterRemoveImportErrorFromConsole(RemoveHook);
    RegisterShowErrorWithMode(ShowHook);
    RemoveErrorWithIdentifierFromConsole(3);
    ShowErrorWithMode(4);
    EXPECT_EQ(3, gRemoved);
    EXPECT_EQ(4, gShown);
    // This test has no fixture to clean up after it, so it clears the process-wide hooks itself.
    RegisterRemoveImportErrorFromConsole(nullptr);
    RegisterShowErrorWithMode(nullptr);
}

// The console lines as they reach a file, in a child process since the
// redirection also takes standard error and is never undone.
TEST(LogToFile, ConsoleLinesAndCleanedLog)
{
    testhelpers::TempFolder folder;
    const std::string consolePath = folder / "console.txt";
    const std::string cleanedPath = folder / "cleaned.txt";
    // Each LogOutputToSpecificFile call starts the console file afresh, so every read sees one
    // message. The cleaned log is opened once and collects all three, which is why it is compared
    // only at the end.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        InitializeCleanedLogFile(std::fopen(cleanedPath.c_str(), "w"));
        LogOutputToSpecificFile(consolePath.c_str());
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        DebugStringToFile("abc", 0, "f.cpp", 12, 1, 0, 0, nullptr);
        checks.ExpectEqual("abc\n \n(Filename: f.cpp Line: 12)\n\n", testhelpers::ReadFile(consolePath), "ScriptOnly");
        LogOutputToSpecificFile(consolePath.c_str());
        SetStackTraceLogType(kStackTraceLogNone);
        DebugStringToFile("abc", 0, "f.cpp", 12, 1, 0, 0, nullptr);
        checks.ExpectEqual("abc\n", testhelpers::ReadFile(consolePath), "None");
        LogOutputToSpecificFile(consolePath.c_str());
        DebugStringToFile("abc", 7, "f.cpp", 12, 1, 0, 0, nullptr);
        checks.ExpectEqual("abc\n \n(Error: 7 Filename: f.cpp Line: 12)\n\n", testhelpers::ReadFile(consolePath), "error 7");
        checks.ExpectEqual("abc\n\nabc\n\nabc (Error: 7)\n\n", testhelpers::ReadFile(cleanedPath), "cleaned log");
        checks.Exit();
    });
}
