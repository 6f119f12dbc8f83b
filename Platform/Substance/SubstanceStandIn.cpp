/*
 * Keeps one process-wide, mutex-guarded record of the calls made to the generator and lets
 * failures be arranged ahead of time. Entry points pass their name and formatted arguments to
 * EnterCall, which logs them and returns a pending failure code or 0. Separate hooks hold
 * created-output records, a hint count and a one-time out-of-memory report that the next Start
 * with queued work picks up.
 */
#include "Platform/Substance/SubstanceStandIn.h"

#include <map>

#include "Runtime/Core/Threads/Mutex.h"

namespace
{
struct SubstanceHookState
{
    Mutex lock;
    std::vector<std::string> calls;
    std::map<std::string, unsigned int> failures;
    std::vector<SubstanceLinkerShuffle_> createdOutputs;
    bool reportOutOfMemory = false;
    int hints = 0;
};

SubstanceHookState& SubstanceHooks()
{
    // Allocated once and not deleted, so the hooks still work while other static objects are being
    // destroyed.
    static SubstanceHookState* state = new SubstanceHookState();
    return *state;
}
} // namespace

namespace SubstanceStandIn
{
std::vector<std::string> CallLog()
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    return state.calls;
}

void ClearCallLog()
{
    // Pending failures, the out-of-memory report and the hint count are kept.
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    state.calls.clear();
    state.createdOutputs.clear();
}

void FailNext(const char* callName, unsigned int code)
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    // One code is held per name, so a second request before the call happens replaces the first.
    state.failures[callName] = code;
}

void ClearFailures()
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    state.failures.clear();
    state.reportOutOfMemory = false;
}

std::vector<SubstanceLinkerShuffle_> CreatedOutputRecords()
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    return state.createdOutputs;
}

void RecordCreatedOutput(const SubstanceLinkerShuffle_& record)
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    state.createdOutputs.push_back(record);
}

void ReportOutOfMemoryAtNextStart()
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    state.reportOutOfMemory = true;
}

bool TakeOutOfMemoryReport()
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    // Reading and clearing under one lock means that just one caller gets the report.
    const bool report = state.reportOutOfMemory;
    state.reportOutOfMemory = false;
    return report;
}

int GetHintCount()
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    return state.hints;
}

unsigned int EnterCall(const char* callName, const std::string& arguments)
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    // A long-running player would otherwise grow the log without bound.
    const size_t kMaxKeptCalls = 65536;
    // Drops the oldest half at once, 32768 entries, so the costly shift of the vector happens
    // rarely.
    if (state.calls.size() >= kMaxKeptCalls)
        state.calls.erase(state.calls.begin(), state.calls.begin() + kMaxKeptCalls / 2);
    state.calls.push_back(std::string(callName) + "(" + arguments + ")");
    auto failure = state.failures.find(callName);
    if (failure == state.failures.end())
        return 0;
    // The code is copied first because erase invalidates the iterator. Erasing makes the failure
    // apply to one call only.
    const unsigned int code = failure->second;
    state.failures.erase(failure);
    return code;
}

std::string FormatCallArguments(std::initializer_list<unsigned long long> values)
{
    std::string text;
    for (unsigned long long value : values)
    {
        // Numbers are not empty text, so this is false just for the first value: 7 and 0 give "7,
        // 0".
        if (!text.empty())
            text += ", ";
        text += std::to_string(value);
    }
    return text;
}

void AddHints(int delta)
{
    SubstanceHookState& state = SubstanceHooks();
    Mutex::AutoLock guard(state.lock);
    state.hints += delta;
}
} // namespace SubstanceStandIn
