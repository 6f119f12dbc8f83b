#pragma once

// DebugAssert(condition): states an invariant the surrounding code relies on
// (one writer of a stream, a call made only on the main thread, a node linked
// into its list). Checked where ORVEL_DEBUG_ASSERTIONS is 1 (every tree but
// Release: the test and sanitizer trees check them), compiled out otherwise:
// the condition is then not evaluated, so it must have no effect of its own.
// A failed check writes "Debug assertion failed: <condition> (<file>:<line>)"
// to standard error and aborts, so that the test that broke the invariant
// stops where it broke it.

#ifndef ORVEL_DEBUG_ASSERTIONS
#define ORVEL_DEBUG_ASSERTIONS 0
#endif

/// Reports a failed debug assertion and aborts the process.
[[noreturn]] void DebugAssertionFailed(const char* condition, const char* file, int line);

#if ORVEL_DEBUG_ASSERTIONS
#define DebugAssert(condition) \
    ((condition) ? static_cast<void>(0) : DebugAssertionFailed(#condition, __FILE__, __LINE__))
#else
#define DebugAssert(condition) static_cast<void>(sizeof(!(condition)))
#endif

/// The calling thread is the main thread (the one that started the process).
#define DebugAssertMainThread() DebugAssert(Thread::CurrentThreadIsMainThread())
