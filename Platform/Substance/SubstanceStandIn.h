#pragma once

// Test hooks of the procedural texture kit. Every entry is guarded by one
// lock: the engine calls the kit from its procedural-texture thread.

#include <initializer_list>
#include <string>
#include <vector>

namespace SubstanceStandIn
{
/// Every kit call since the last ClearCallLog, in order, as "name(arguments)"
/// with the call's integer arguments (flags, indices, UIDs, counts, modes,
/// formats, numbers) in argument order; pointers are left out.
std::vector<std::string> CallLog();
void ClearCallLog();
/// The next call of that name returns code (non-zero) and does nothing.
void FailNext(const char* callName, unsigned int code);
void ClearFailures();
/// Hints recorded by live handles and not flushed yet.
int GetHintCount();

// Used by the kit's calls.
/// Records the call; returns the failure code set for it (consumed), else 0.
unsigned int EnterCall(const char* callName, const std::string& arguments);
void AddHints(int delta);
/// "a, b, c" for the call log.
std::string FormatCallArguments(std::initializer_list<unsigned long long> values);
} // namespace SubstanceStandIn
