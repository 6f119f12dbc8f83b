#pragma once

#include <string>

#include "Runtime/MonoTypes/ScriptingTypes.h"

/// What the log needs of a managed exception.
struct StackTraceInfo
{
    std::string condition;          // the message as the managed helper formats it
    std::string strippedStackTrace; // after post-processing
    std::string stackTrace;         // raw, UTF-8; empty when none
    int errorNum = 0;
    std::string file;               // first usable frame, forward slashes
    int line = -1;
};

/// Fills info from the exception through the managed helper; when the helper
/// itself throws, logs the error and leaves info untouched.
void scripting_stack_trace_info_for(MonoObject* exception, StackTraceInfo& info);

/// The script file and line of the first usable frame of a managed stack
/// trace. Frames with a drive-letter path outside the current directory are
/// skipped (true is returned then); false when the first frame is kept or
/// there is none (and then, or without a mounted file system, nothing changes
/// when no frame was found).
bool ExceptionToLineAndPath(const std::string& stackTrace, int& line, std::string& path);

/// The exception's ToString(); empty on any failure.
std::string SimpleGetExceptionString(MonoObject* exception);
