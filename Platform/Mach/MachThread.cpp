/*
 * Answers Mach thread calls with pthread handles. Affinity tags are only remembered in
 * thread-local variables, so setting one does not move a thread, and both policy calls refuse
 * other threads. CPU times are fetched from the system at each thread_info call, for the caller or
 * another thread.
 */
#include "Platform/Mach/MachThread.h"

#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace
{
thread_local integer_t tAffinityTag = THREAD_AFFINITY_TAG_NULL;
// Kept apart from the tag because a caller may set THREAD_AFFINITY_TAG_NULL itself, which then no
// longer counts as the default.
thread_local bool tAffinityTagSet = false;

time_value_t TimeValue(long long seconds, long long microseconds)
{
    time_value_t value;
    value.seconds = (integer_t)seconds;
    value.microseconds = (integer_t)microseconds;
    return value;
}
}

thread_act_t mach_thread_self()
{
    return pthread_self();
}

thread_act_t pthread_mach_thread_np(pthread_t thread)
{
    return thread;
}

kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                mach_msg_type_number_t count)
{
    // The count is in integer_t units; a buffer too short for the structure is refused before it
    // is touched.
    if (flavor != THREAD_AFFINITY_POLICY || policy == nullptr || count < THREAD_AFFINITY_POLICY_COUNT)
        return KERN_INVALID_ARGUMENT;
    // The thread-local tag of another thread cannot be reached from here.
    if (!pthread_equal(thread, pthread_self()))
        return KERN_INVALID_ARGUMENT;
    tAffinityTag = reinterpret_cast<thread_affinity_policy*>(policy)->affinity_tag;
    tAffinityTagSet = true;
    return KERN_SUCCESS;
}

kern_return_t thread_policy_get(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                mach_msg_type_number_t* count, boolean_t* get_default)
{
    if (flavor != THREAD_AFFINITY_POLICY || policy == nullptr || count == nullptr || *count < THREAD_AFFINITY_POLICY_COUNT)
        return KERN_INVALID_ARGUMENT;
    if (!pthread_equal(thread, pthread_self()))
        return KERN_INVALID_ARGUMENT;
    reinterpret_cast<thread_affinity_policy*>(policy)->affinity_tag = tAffinityTag;
    *count = THREAD_AFFINITY_POLICY_COUNT;
    if (get_default != nullptr)
        *get_default = tAffinityTagSet ? 0 : 1;
    return KERN_SUCCESS;
}

kern_return_t thread_info(thread_act_t thread, thread_flavor_t flavor, thread_info_t info, mach_msg_type_number_t* count)
{
    if (flavor != THREAD_BASIC_INFO || info == nullptr || count == nullptr || *count < THREAD_BASIC_INFO_COUNT)
        return KERN_INVALID_ARGUMENT;
    if (thread == 0)
        return KERN_INVALID_ARGUMENT;

    // Zeroed so that the fields not filled below reach the caller as 0.
    thread_basic_info result;
    std::memset(&result, 0, sizeof(result));
    // RUSAGE_THREAD splits user and system time but covers only the calling thread; others go by
    // their CPU clock, which gives one total.
    if (pthread_equal(thread, pthread_self()))
    {
        rusage usage;
        if (getrusage(RUSAGE_THREAD, &usage) != 0)
            return KERN_FAILURE;
        result.user_time = TimeValue(usage.ru_utime.tv_sec, usage.ru_utime.tv_usec);
        result.system_time = TimeValue(usage.ru_stime.tv_sec, usage.ru_stime.tv_usec);
    }
    else
    {
        clockid_t clock;
        timespec time;
        if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &time) != 0)
            return KERN_FAILURE;
        // Whole microseconds only: 1999 ns become 1.
        result.user_time = TimeValue(time.tv_sec, time.tv_nsec / 1000);
    }
    // Written only after success, so a failed call leaves info and count as they were.
    std::memcpy(info, &result, sizeof(result));
    *count = THREAD_BASIC_INFO_COUNT;
    return KERN_SUCCESS;
}
