#pragma once

// The Mach thread calls the engine makes: the affinity policy and the basic
// thread information. A thread port is the thread's pthread handle here.
// Affinity tags are recorded per thread (the kernel has no such notion); the
// CPU times come from the kernel's per-thread clocks.

#include <pthread.h>

typedef int kern_return_t;
typedef int integer_t;
typedef unsigned int natural_t;
typedef natural_t mach_msg_type_number_t;
typedef int boolean_t;
typedef pthread_t thread_act_t;

enum
{
    KERN_SUCCESS = 0,
    KERN_INVALID_ARGUMENT = 4,
    KERN_FAILURE = 5
};

typedef natural_t thread_policy_flavor_t;
typedef integer_t* thread_policy_t;

enum { THREAD_AFFINITY_POLICY = 4 };
enum { THREAD_AFFINITY_TAG_NULL = 0 };

struct thread_affinity_policy
{
    integer_t affinity_tag;
};
typedef thread_affinity_policy thread_affinity_policy_data_t;
enum { THREAD_AFFINITY_POLICY_COUNT = sizeof(thread_affinity_policy_data_t) / sizeof(integer_t) };

typedef natural_t thread_flavor_t;
typedef integer_t* thread_info_t;

enum { THREAD_BASIC_INFO = 3 };

struct time_value_t
{
    integer_t seconds;
    integer_t microseconds;
};

struct thread_basic_info
{
    time_value_t user_time;
    time_value_t system_time;
    integer_t cpu_usage;
    integer_t policy;
    integer_t run_state;
    integer_t flags;
    integer_t suspend_count;
    integer_t sleep_time;
};
typedef thread_basic_info thread_basic_info_data_t;
enum { THREAD_BASIC_INFO_COUNT = sizeof(thread_basic_info_data_t) / sizeof(integer_t) };

/// The calling thread's port.
thread_act_t mach_thread_self();
/// The port of a POSIX thread.
thread_act_t pthread_mach_thread_np(pthread_t thread);

/// Sets a policy of the calling thread (only THREAD_AFFINITY_POLICY, only on
/// the calling thread).
kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                mach_msg_type_number_t count);
/// Reads a policy of the calling thread; get_default (may be null) tells
/// whether no tag was ever set.
kern_return_t thread_policy_get(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                mach_msg_type_number_t* count, boolean_t* get_default);

/// THREAD_BASIC_INFO of a live thread: its user and system CPU times. For
/// another thread the total CPU time is reported as user time.
kern_return_t thread_info(thread_act_t thread, thread_flavor_t flavor, thread_info_t info, mach_msg_type_number_t* count);
