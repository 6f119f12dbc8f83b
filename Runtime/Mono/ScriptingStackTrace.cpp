/*
 * Turns a managed exception into text and a source position for native logging.
 * scripting_stack_trace_info_for has a managed method extract the message and trace,
 * post-processes the trace, then hands the stripped text to ExceptionToLineAndPath, which walks it
 * frame by frame through NextFrame. SimpleGetExceptionString is a separate route that calls the
 * exception's own ToString and gives an empty string on failure.
 */
#include "Runtime/Mono/ScriptingStackTrace.h"

#include <climits>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Mono/MonoManagerLookups.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
void LogError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}

// atoi's reading, clamped instead of overflowing: optional blanks, a sign, digits.
int ReadLineNumber(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Capping at INT_MAX + 1 after each digit keeps the next multiplication within long long and
    // still lets "-2147483648" come out exactly; "99999999999" returns 2147483647.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        return (int)-value;
    return value > INT_MAX ? INT_MAX : (int)value;
}

// The frame at or after from: its path (slashes turned forward) and line.
// Returns the position after the frame's colon, or npos when there is none.
size_t NextFrame(const std::string& trace, size_t from, std::string& path, int& line)
{
    const size_t at = trace.find("(at ", from);
    if (at == std::string::npos)
        return std::string::npos;
    const size_t colon = trace.find(':', at + 4);
    if (colon == std::string::npos)
        return std::string::npos;
    // A drive letter's colon is part of the path: the separator is the last
    // colon before the closing parenthesis.
    const size_t close = trace.find(')', at + 4);
    // The first colon serves only when no closing parenthesis or no later colon is found. "(at
    // C:\Game\A.cs:12)" splits at the second colon, giving "C:/Game/A.cs" and 12.
    size_t separator = colon;
    if (close != std::string::npos)
    {
        const size_t last = trace.rfind(':', close);
        if (last != std::string::npos && last > at + 4)
            separator = last;
    }
    path = trace.substr(at + 4, separator - (at + 4));
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    line = ReadLineNumber(trace.c_str() + separator + 1);
    return separator + 1;
}
}

bool ExceptionToLineAndPath(const std::string& stackTrace, int& line, std::string& path)
{
    // This return and the one for a trace without frames leave line and path untouched.
    if (!FileSystemIsMounted())
        return false;
    std::string framePath;
    int frameLine = 0;
    size_t position = NextFrame(stackTrace, 0, framePath, frameLine);
    if (position == std::string::npos)
        return false;
    // The first frame is stored before the checks below, so a false return from them still leaves
    // its position in the outputs.
    path = framePath;
    line = frameLine;
    const std::string currentDirectory = File::GetCurrentDirectory();
    const bool insideCurrent = !currentDirectory.empty() && path.compare(0, currentDirectory.size(), currentDirectory) == 0;
    if (insideCurrent || !IsAbsoluteFilePathSafe(path))
        return false;
    // The first frame is absolute and outside the current directory, so the first later frame with
    // a relative path replaces it: "/build/List.cs:40" followed by "Assets/Player.cs:12" reports
    // the latter. If none is relative, the first frame stands and the result is still true.
    while ((position = NextFrame(stackTrace, position, framePath, frameLine)) != std::string::npos)
    {
        if (!IsAbsoluteFilePathSafe(framePath))
        {
            path = framePath;
            line = frameLine;
            break;
        }
    }
    return true;
}

void scripting_stack_trace_info_for(MonoObject* exception, StackTraceInfo& info)
{
    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    MonoMethod* extract = GetExtractStringFromExceptionMethod();
    if (extract != nullptr && exception != nullptr)
    {
        // The exception is passed as the object itself, the two strings by address so that the
        // managed method can write them.
        void* arguments[3] = {exception, &message, &trace};
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(extract, nullptr, arguments, &thrown);
        if (thrown != nullptr)
        {
            LogError(std::string("Couldn't extract exception string from exception (another exception of class '") +
                     mono_class_get_name(mono_object_get_class(thrown)) +
                     "' was thrown while processing the stack trace)");
            // On this path info keeps whatever the caller had in it.
            return;
        }
    }
    info.condition = MonoStringToCpp(message);
    info.stackTrace = MonoStringToCpp(trace);
    info.strippedStackTrace.clear();
    info.file.clear();
    // Stays -1, with file empty, when the trace yields no frame.
    info.line = -1;
    if (!info.stackTrace.empty())
    {
        PostprocessStacktrace(info.stackTrace.c_str(), info.strippedStackTrace);
        // The result is ignored because line and file may have been filled even when it is false.
        ExceptionToLineAndPath(info.strippedStackTrace, info.line, info.file);
    }
    info.errorNum = 0;
}

std::string SimpleGetExceptionString(MonoObject* exception)
{
    if (exception == nullptr)
        return std::string();
    // Every runtime call aborts on a thread the runtime does not know.
    if (!mono_orvel_thread_is_attached())
    {
        LogError("Thread is not attached to scripting runtime");
        return std::string();
    }
    MonoClass* klass = mono_object_get_class(exception);
    if (klass == nullptr)
        return std::string();
    MonoClass* exceptionClass = mono_get_exception_class();
    MonoMethod* toString = exceptionClass != nullptr ? mono_class_get_method_from_name(exceptionClass, "ToString", 0)
                                                     : nullptr;
    if (toString == nullptr)
        return std::string();
    MonoObject* thrown = nullptr;
    // The lookup on System.Exception finds the base method; resolving it against the object
    // selects the override of the actual exception class. Passing thrown makes the runtime hand
    // back an exception raised inside ToString instead of letting it propagate.
    MonoObject* result = mono_runtime_invoke(mono_object_get_virtual_method(exception, toString), exception, nullptr,
                                             &thrown);
    if (thrown != nullptr || result == nullptr)
        return std::string();
    return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
}
