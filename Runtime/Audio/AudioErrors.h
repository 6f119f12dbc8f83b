#pragma once

// The two checks every audio operation shares: the report of a failed kit
// call ("<file>(<line>) : Error executing <call> (<kit text>)", logged as an
// error; the operation goes on) and the main-thread check.

#include "Platform/FMOD/FMOD.h"

/// The kit's text of a result; codes past its table read "Unknown error.".
const char* FMODResultText(FMOD_RESULT result);

/// Logs "<file>(<line>) : Error executing <call> (<kit text>)" as an error
/// when result is not FMOD_OK.
void ReportFMODError(FMOD_RESULT result, const char* file, int line, const char* call);

/// Off the main thread: logs "Function <function> may only be called from main
/// thread!" as an error and, under a debugger, raises SIGTRAP. The caller goes on.
void __audio_mainthread_check_internal(const char* function);

/// Runs call and reports a failure with the call's own text.
#define FMOD_CHECKED(call) ReportFMODError((call), __FILE__, __LINE__, #call)
/// Reports a failed result with the given text of the call.
#define FMOD_REPORT(result, text) ReportFMODError((result), __FILE__, __LINE__, (text))
#define AUDIO_MAINTHREAD_CHECK(text) __audio_mainthread_check_internal(text)
