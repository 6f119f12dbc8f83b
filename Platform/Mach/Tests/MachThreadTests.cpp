/*
 * Drives the Mach thread calls from two threads to show that affinity tags belong to the thread
 * that set them, and reads the CPU times of the running thread. Structures are passed as integer_t
 * pointers together with their length in such units.
 */
#include <gtest/gtest.h>

#include "Platform/Mach/MachThread.h"

#include <thread>

TEST(MachThread, AffinityTagIsRecordedPerThread)
{
    std::thread worker([] {
        thread_affinity_policy_data_t policy = { 7 };
        EXPECT_EQ(KERN_SUCCESS, thread_policy_set(mach_thread_self(), THREAD_AFFINITY_POLICY,
                                                  reinterpret_cast<thread_policy_t>(&policy), THREAD_AFFINITY_POLICY_COUNT));
        thread_affinity_policy_data_t read = {};
        mach_msg_type_number_t count = THREAD_AFFINITY_POLICY_COUNT;
        // Starts at the opposite of the expected value, so the 0 below must come from the call.
        boolean_t isDefault = 1;
        EXPECT_EQ(KERN_SUCCESS, thread_policy_get(mach_thread_self(), THREAD_AFFINITY_POLICY,
                                                  reinterpret_cast<thread_policy_t>(&read), &count, &isDefault));
        EXPECT_EQ(7, read.affinity_tag);
        EXPECT_EQ(0, isDefault);
    });
    worker.join();

    // The worker's 7 must not show here. The values 99 and 0 are there to be overwritten, which
    // only works if this thread has not set a tag before.
    thread_affinity_policy_data_t read = { 99 };
    mach_msg_type_number_t count = THREAD_AFFINITY_POLICY_COUNT;
    boolean_t isDefault = 0;
    thread_policy_get(mach_thread_self(), THREAD_AFFINITY_POLICY, reinterpret_cast<thread_policy_t>(&read), &count, &isDefault);
    EXPECT_EQ(THREAD_AFFINITY_TAG_NULL, read.affinity_tag);
    EXPECT_EQ(1, isDefault);
}

TEST(MachThread, PolicyOfAnotherThreadIsRefused)
{
    // Taken outside the worker, where pthread_self would give the worker's own handle, which is
    // accepted.
    pthread_t self = pthread_self();
    std::thread worker([self] {
        thread_affinity_policy_data_t policy = { 1 };
        EXPECT_EQ(KERN_INVALID_ARGUMENT, thread_policy_set(pthread_mach_thread_np(self), THREAD_AFFINITY_POLICY,
                                                           reinterpret_cast<thread_policy_t>(&policy), THREAD_AFFINITY_POLICY_COUNT));
    });
    worker.join();
}

TEST(MachThread, BasicInfoGivesCpuTimes)
{
    // Volatile keeps the loop from being optimised away, so there is CPU time to measure.
    volatile double sink = 0;
    for (int i = 0; i < 3000000; ++i)
        sink = sink + i;
    thread_basic_info_data_t info;
    mach_msg_type_number_t count = THREAD_BASIC_INFO_COUNT;
    ASSERT_EQ(KERN_SUCCESS, thread_info(mach_thread_self(), THREAD_BASIC_INFO, reinterpret_cast<thread_info_t>(&info), &count));
    EXPECT_GT(info.user_time.seconds * 1000000 + info.user_time.microseconds + info.system_time.microseconds, 0);
    // Microseconds are the part below a full second: 1.25 s is 1 and 250000.
    EXPECT_LT(info.user_time.microseconds, 1000000);

    // The count goes in as the size of the buffer; 1 is too small for the whole structure, so
    // nothing is written.
    count = 1;
    EXPECT_EQ(KERN_INVALID_ARGUMENT, thread_info(mach_thread_self(), THREAD_BASIC_INFO, reinterpret_cast<thread_info_t>(&info), &count));
}
