#pragma once

// Test hooks of the procedural texture kit. Every entry is guarded by one
// lock: the engine calls the kit from its procedural-texture thread.

#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Substance/Substance.h"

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
/// The channel records of the outputs created since the last ClearCallLog, in order.
std::vector<SubstanceLinkerShuffle_> CreatedOutputRecords();
/// The next computing substanceHandleStart reports running out of memory
/// (callback 3) before it computes, as a kit over its budget does.
void ReportOutOfMemoryAtNextStart();

// Used by the kit's calls.
/// Records the call; returns the failure code set for it (consumed), else 0.
unsigned int EnterCall(const char* callName, const std::string& arguments);
void AddHints(int delta);
void RecordCreatedOutput(const SubstanceLinkerShuffle_& record);
/// Whether an out-of-memory report was asked for (the request is consumed).
bool TakeOutOfMemoryReport();
/// "a, b, c" for the call log.
std::string FormatCallArguments(std::initializer_list<unsigned long long> values);
} // namespace SubstanceStandIn
