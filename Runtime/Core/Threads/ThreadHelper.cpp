/*
 * Wraps the system calls for sleeping, naming, processor tags and CPU time. Naming acts on the
 * calling thread, which is why a new thread names itself as it starts.
 */
#include "Runtime/Core/Threads/ThreadHelper.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Platform/Mach/MachThread.h"

#include <cstring>
#include <dlfcn.h>

namespace
{
// Linux keeps at most 15 bytes of a thread name (16 with the terminator).
enum { kMaxSystemThreadNameLength = 15 };

typedef int (*SetNameFunction)(pthread_t thread, const char* name);

SetNameFunction LookUpSetNameFunction()
{
    // Looked up at run time, once, so a system without the function leaves threads unnamed instead
    // of failing to load.
    static SetNameFunction function = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    return function;
}
}

timespec ThreadHelper::SleepDuration(double seconds)
{
    // NaN is the one value that differs from itself; it becomes a zero pause.
    float value = (float)seconds;
    // Out-of-range requests would overflow the conversion below.
    if (value != value)
        value = 0.0f;
    else if (value > 1e15f)
        value = 1e15f;
    else if (value < -1e15f)
        value = -1e15f;
    // Shifts negative values so that the cast rounds down and the fraction stays positive: -0.25
    // gives whole -1 and 750000 microseconds, while 1.5 gives 1 and 500000. nanosleep rejects
    // negative seconds, so such a request returns at once.
    float truncated = value < 0.0f ? value + -0.99999994f : value;
    long long whole = (long long)truncated;
    long long microseconds = (long long)((value - (float)whole) * 1000000.0);
    timespec duration;
    duration.tv_sec = (time_t)whole;
    duration.tv_nsec = (long)(microseconds * 1000);
    return duration;
}

void ThreadHelper::Sleep(double seconds)
{
    timespec duration = SleepDuration(seconds);
    nanosleep(&duration, nullptr);
}

void ThreadHelper::SetCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return;
    SetNameFunction setName = LookUpSetNameFunction();
    if (setName == nullptr)
        return;
    char shortName[kMaxSystemThreadNameLength + 1];
    std::strncpy(shortName, name, kMaxSystemThreadNameLength);
    // strncpy writes no terminator when the name has 15 or more bytes.
    shortName[kMaxSystemThreadNameLength] = '\0';
    setName(pthread_self(), shortName);
}

void ThreadHelper::SetThreadNameInternal(pthread_t /*thread*/, const char* name)
{
    SetCurrentThreadName(name);
}

void ThreadHelper::SetThreadName(const Thread* thread)
{
    if (thread != nullptr)
        SetCurrentThreadName(thread->GetName());
}

void ThreadHelper::SetThreadProcessor(const Thread* thread, int processor)
{
    if (processor == -1)
        return;
    // A null thread stands for the caller and skips this check, so no stored handle is needed.
    if (thread != nullptr && !pthread_equal(thread->GetPlatformThread().GetHandle(), pthread_self()))
        return;
    // Tag 0 means no affinity to Mach, so processor 0 must become tag 1.
    thread_affinity_policy_data_t policy = { processor + 1 };
    thread_policy_set(mach_thread_self(), THREAD_AFFINITY_POLICY, reinterpret_cast<thread_policy_t>(&policy),
                      THREAD_AFFINITY_POLICY_COUNT);
}

double ThreadHelper::GetThreadRunningTime(pthread_t thread)
{
    thread_basic_info_data_t info;
    mach_msg_type_number_t count = THREAD_BASIC_INFO_COUNT;
    if (thread_info(pthread_mach_thread_np(thread), THREAD_BASIC_INFO, reinterpret_cast<thread_info_t>(&info), &count) != KERN_SUCCESS)
        return 0.0;
    // User time of 1 s and 250000 us plus system time of 0 s and 500000 us gives 1.75.
    return info.user_time.seconds + info.user_time.microseconds / 1e6
        + info.system_time.seconds + info.system_time.microseconds / 1e6;
}
