#pragma once

/// The kind of a message as log callbacks and handlers see it.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    /// Plain console output of printf_console; never produced by DebugStringToFile.
    kLogTypeDebug = 5
};

/// How much stack trace is attached to logged messages.
enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    /// Only what the log preprocessor supplies.
    kStackTraceLogScriptOnly = 1,
    /// A native stack trace is taken for every message.
    kStackTraceLogFull = 2
};
