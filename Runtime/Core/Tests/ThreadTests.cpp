/*
 * Tests Thread and its platform layer: names, temporary stacks, quitting and joining, priorities,
 * processor affinity, sleeping and running time. The entry functions at the top run on the new
 * thread and report through the pointer given to Run, which is either a result to fill or the
 * Thread itself. Results in plain fields are read after a join, or after an atomic flag says they
 * are ready. The last test passes temporary memory between threads and checks that freeing it
 * elsewhere upsets neither stack.
 */
#include <gtest/gtest.h>

#include "Platform/Mach/MachThread.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadHelper.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <atomic>
#include <fstream>
#include <limits>
#include <thread>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Reads the name the kernel holds for the calling thread, so it has to run on the thread being
// tested. The result is empty if the file cannot be opened.
std::string CurrentThreadComm()
{
    std::ifstream comm("/proc/self/task/" + std::to_string((long)syscall(SYS_gettid)) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

void* ReadComm(void* result)
{
    *static_cast<std::string*>(result) = CurrentThreadComm();
    return nullptr;
}

// Keeps a thread alive until its quit flag is set, polling about every half millisecond. The
// argument must be the Thread that runs this entry.
void* WaitForQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.0005);
    return nullptr;
}

// Changes the priority from inside the running thread, which may happen before Run has returned on
// the creator's side.
void* SetOwnPriority(void* data)
{
    static_cast<Thread*>(data)->SetPriority(kBelowNormalPriority);
    return nullptr;
}

// Stores the affinity tag of the calling thread, or -100 if the system reports the default policy.
// The zero passed in isDefault asks for the policy in force; on return it tells whether that is
// the default.
void* ReadAffinityTag(void* result)
{
    thread_affinity_policy_data_t policy = {};
    mach_msg_type_number_t count = THREAD_AFFINITY_POLICY_COUNT;
    boolean_t isDefault = 0;
    thread_policy_get(mach_thread_self(), THREAD_AFFINITY_POLICY, reinterpret_cast<thread_policy_t>(&policy), &count, &isDefault);
    *static_cast<int*>(result) = isDefault ? -100 : policy.affinity_tag;
    return nullptr;
}

// What UseTempMemory saw on its own thread. A null stack means the thread had none, and the block
// fields then keep their defaults.
struct TempMemoryInfo
{
    StackAllocator* stack = nullptr;
    size_t blockSize = 0;
    bool fromOwnStack = false;
    size_t reservedDuring = 0;
};

void* UseTempMemory(void* data)
{
    TempMemoryInfo* info = static_cast<TempMemoryInfo*>(data);
    TLSAllocator<StackAllocator>* temp = GetMemoryManager().GetTempAllocator();
    info->stack = temp->GetCurrentAllocator();
    // Where the manager hands temporary blocks to the system heap, the stack is asked directly.
    void* p = kBlocksFromSystemHeap ? temp->Allocate(100, 16) : malloc_internal(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    if (info->stack != nullptr)
    {
        info->blockSize = info->stack->GetBlockSize();
        // Contains alone is not enough, because the block might have come from the overflow
        // allocator.
        info->fromOwnStack = info->stack->Contains(p) && !info->stack->IsOverflowAllocation(p);
    }
    // Has to be read here, since the stack leaves the total when the thread ends.
    info->reservedDuring = temp->GetReservedMemorySize();
    if (kBlocksFromSystemHeap)
        temp->Deallocate(p);
    else
        free_alloc_internal(p, kMemTempAlloc);
    return nullptr;
}

// Gives the entry both the Thread to join and the flag that tells it when the join may start.
struct SelfJoin
{
    Thread thread;
    std::atomic<bool> started{ false };
};

// Waits for the creator's go-ahead and then joins the thread it runs on, which must fail and
// return instead of blocking.
void* JoinSelf(void* data)
{
    SelfJoin* self = static_cast<SelfJoin*>(data);
    while (!self->started.load()) // until Run has stored the handle
        Thread::Sleep(0.0001);
    self->thread.WaitForExit(false);
    return nullptr;
}
}

TEST(Thread, NameIsCutTo15BytesForTheSystem)
{
    Thread thread;
    // The name has 16 characters. The kernel keeps 15 and a terminator, while GetName still
    // returns the whole name.
    thread.SetName("BackgroundWorker");
    std::string comm;
    thread.Run(ReadComm, &comm);
    thread.WaitForExit(false);
    EXPECT_EQ("BackgroundWorke", comm);
    EXPECT_STREQ("BackgroundWorker", thread.GetName());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, EntryGetsItsOwnTemporaryStackUntilItEnds)
{
    TLSAllocator<StackAllocator>* temp = GetMemoryManager().GetTempAllocator();
    ASSERT_NE(nullptr, temp);
    const size_t reservedBefore = temp->GetReservedMemorySize();
    TempMemoryInfo info;
    Thread thread;
    thread.Run(UseTempMemory, &info);
    thread.WaitForExit(false);
    ASSERT_NE(nullptr, info.stack);
    // The worker must not have been given the stack of the thread that runs this test.
    EXPECT_NE(temp->GetCurrentAllocator(), info.stack);
    EXPECT_EQ(65536u, info.blockSize);
    EXPECT_TRUE(info.fromOwnStack);
    EXPECT_EQ(reservedBefore + 65536u, info.reservedDuring);
    EXPECT_EQ(reservedBefore, temp->GetReservedMemorySize()); // gone with the thread
}

TEST(Thread, WaitForExitSignalsQuitOnlyWhenAsked)
{
    Thread thread;
    thread.Run(WaitForQuit, &thread);
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
    // A zero handle marks the thread as joined, so a later wait has nothing to join.
    EXPECT_EQ((pthread_t)0, thread.GetPlatformThread().GetHandle());

    // A thread may be run again after it has been joined; Run clears the request.
    thread.Run(WaitForQuit, &thread);
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.SignalQuit();
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, WaitForExitOnAThreadNeverRunReturnsAtOnce)
{
    Thread thread;
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    // The quit request is not recorded for a thread that was never run, although the argument asks
    // for it.
    EXPECT_FALSE(thread.IsQuitSignaled());
}

TEST(Thread, JoiningItselfLogsBothErrors)
{
    SelfJoin data;
    data.thread.SetName("SelfJoiner");
    // Installed before Run so that both errors land in the list, which is read after the thread
    // has been joined.
    testhelpers::ConsoleCapture console;
    data.thread.Run(JoinSelf, &data);
    // Copied before the entry may go on, so the real join below does not depend on what the failed
    // one does to the stored handle.
    const pthread_t handle = data.thread.GetPlatformThread().GetHandle();
    data.started.store(true);
    pthread_join(handle, nullptr); // its own join failed, so the thread is still joinable
    EXPECT_FALSE(data.thread.IsRunning());
    ASSERT_EQ(2u, console.lines.size());
    EXPECT_EQ(kLogTypeError, console.lines[0].first);
    // A position of 0 means the line begins with this text; whatever follows it is left open.
    EXPECT_EQ(0u, console.lines[0].second.find("***Thread 'SelfJoiner' tried to join itself!***"));
    EXPECT_EQ(0u, console.lines[1].second.find("Error joining threads: 35"));
}

TEST(Thread, AThreadTheSystemRefusesIsNotRunning)
{
#if ORVEL_ADDRESS_SANITIZER || ORVEL_THREAD_SANITIZER
    GTEST_SKIP() << "the sanitizers need more address space than the test allows";
#endif
    // The address space limit applies to the whole process, and lowering the hard limit cannot
    // normally be undone, hence the child. The limit is 2 GiB and the requested stack 3 GiB, so
    // the system cannot create the thread.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        // A stack larger than the address space the process may still map.
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = 2ull << 30;
        setrlimit(RLIMIT_AS, &limit);
        Thread thread;
        std::string comm;
        thread.Run(ReadComm, &comm, 3u << 30);
        checks.Expect(!thread.IsRunning(), "not running");
        checks.Expect(thread.GetPlatformThread().GetHandle() == (pthread_t)0, "no handle");
        thread.WaitForExit(true); // returns at once
        checks.Expect(comm.empty(), "entry never ran");
        checks.Exit();
    });
}

TEST(Thread, ProcessorBecomesTheAffinityTagOfTheNewThread)
{
    int tag = 0;
    Thread thread;
    // The tag is the processor plus one: processor 3 gives 4, and processor 0 would give 1, which
    // keeps it apart from the null tag 0.
    thread.Run(ReadAffinityTag, &tag, 0, 3);
    thread.WaitForExit(false);
    EXPECT_EQ(4, tag);

    // A negative processor sets no affinity, so the entry reports -100. It also replaces the 4
    // left in tag by the first run.
    thread.Run(ReadAffinityTag, &tag, 0, -1);
    thread.WaitForExit(false);
    EXPECT_EQ(-100, tag); // no affinity set
}

TEST(Thread, StackSizeAndPriorityAreApplied)
{
    Thread thread;
    thread.SetPriority(kHighPriority); // not running: only stored
    EXPECT_EQ(kHighPriority, thread.GetPriority());
    thread.Run(WaitForQuit, &thread, 256 * 1024);
    pthread_attr_t attributes;
    size_t stackSize = 0;
    // The handle must belong to a live thread, which is why the entry waits for the quit signal.
    ASSERT_EQ(0, pthread_getattr_np(thread.GetPlatformThread().GetHandle(), &attributes));
    pthread_attr_getstacksize(&attributes, &stackSize);
    pthread_attr_destroy(&attributes);
    // The system may round the size up, so the test accepts a range from 256 KiB to just below 1
    // MiB.
    EXPECT_GE(stackSize, 256u * 1024u);
    EXPECT_LT(stackSize, 1024u * 1024u);
    thread.SetPriority(kBelowNormalPriority);
    thread.WaitForExit(true);
}

// A thread may set its own priority as soon as it starts, while its creator is
// still storing the handle and the default priority the change is made from.
TEST(Thread, AThreadSettingItsOwnPriorityAtStartSeesItsHandle)
{
    // Whether the entry overtakes its creator depends on timing, so the start is repeated 20
    // times.
    for (int i = 0; i < 20; ++i)
    {
        Thread thread;
        thread.Run(SetOwnPriority, &thread);
        thread.WaitForExit(false);
        // If Run stored the default priority after the entry's change, the default would show up
        // here.
        EXPECT_EQ(kBelowNormalPriority, thread.GetPriority());
    }
}

TEST(Thread, PriorityMapping)
{
    struct Case
    {
        ThreadPriority priority;
        int expected;
    };
    const Case cases[] = { { kHighPriority, 20 }, { kNormalPriority, 10 }, { kBelowNormalPriority, 5 }, { kLowPriority, 0 } };
    // High, normal and low map to the maximum, default and minimum. Below normal lies halfway
    // between minimum and default: 0 + (10 - 0) / 2 = 5.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlatformThread::MapPriority(c.priority, 0, 10, 20)) << c.priority;
    EXPECT_EQ(2, PlatformThread::MapPriority(kBelowNormalPriority, 1, 4, 9)); // 1 + (4 - 1) / 2
    // The value 3 maps to the minimum, 1.
    EXPECT_EQ(1, PlatformThread::MapPriority((ThreadPriority)3, 1, 4, 9));
}

TEST(Thread, SleepConvertsToMicrosecondResolution)
{
    struct Case
    {
        double seconds;
        long long wholeSeconds;
        long nanoseconds;
    };
    // Seconds are cut, not rounded, to whole microseconds: 0.0000015 s is 1.5 microseconds, which
    // leaves 1, or 1000 ns.
    const Case cases[] = {
        { 0.0000015, 0, 1000 },
        { 2.5, 2, 500000000 },
        { 0.000001, 0, 0 }, // in single precision just below one microsecond
        { 0.0, 0, 0 },
        { 0.0000004, 0, 0 },
    };
    for (const Case& c : cases)
    {
        timespec duration = ThreadHelper::SleepDuration(c.seconds);
        EXPECT_EQ(c.wholeSeconds, (long long)duration.tv_sec) << c.seconds;
        EXPECT_EQ(c.nanoseconds, duration.tv_nsec) << c.seconds;
    }
    EXPECT_EQ(-1, (long long)ThreadHelper::SleepDuration(-0.5).tv_sec); // refused by the system: no pause
    // Neither a negative time nor a NaN may block; the test passes by getting past both calls.
    Thread::Sleep(-0.5);
    Thread::Sleep(std::numeric_limits<double>::quiet_NaN());
}

TEST(Thread, RunningTimeOfTheCallingAndAnotherThread)
{
    // volatile keeps the compiler from dropping the loop, which is there to use measurable
    // processor time.
    volatile double sink = 0;
    for (int i = 0; i < 2000000; ++i)
        sink = sink + i * 0.5;
    EXPECT_GT(Thread::GetThreadRunningTime(Thread::GetCurrentThreadID()), 0.0);
    // A zero handle names no thread and yields zero.
    EXPECT_EQ(0.0, Thread::GetThreadRunningTime((pthread_t)0));

    Thread thread;
    thread.Run(WaitForQuit, &thread);
    // Zero is accepted because this thread mostly sleeps and may have used too little time to
    // measure. It is stopped afterwards, so the handle is valid during the call.
    EXPECT_GE(Thread::GetThreadRunningTime(thread.GetPlatformThread().GetHandle()), 0.0);
    thread.WaitForExit(true);
}

TEST(Thread, MainThreadIdentity)
{
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    bool otherIsMain = true;
    std::thread other([&] { otherIsMain = Thread::CurrentThreadIsMainThread(); });
    other.join();
    EXPECT_FALSE(otherIsMain);
}

namespace
{
// Shared by the maker of a text and the thread that frees it. The maker fills first, text and
// fromItsStack before setting made; the other side sets released when it has freed both blocks.
// stackStillWorks is read after the join.
struct TextOnAnotherThread
{
    void* first = nullptr;
    char* text = nullptr;
    bool fromItsStack = false;
    std::atomic<bool> made{false};
    std::atomic<bool> released{false};
    bool stackStillWorks = false;
};

// Makes a temporary block of text the way a string does, hands it out, and
// (while asked to live on) waits for it to be released elsewhere before using
// its own stack again.
void* MakeTextAndHandItOut(void* data)
{
    TextOnAnotherThread* out = static_cast<TextOnAnotherThread*>(data);
    // Two blocks, so that the text's header links to the one below it.
    out->first = malloc_internal(24, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    out->text = static_cast<char*>(malloc_internal(200, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    // 199 letters and the terminator fill the 200 bytes exactly.
    memset(out->text, 'q', 199);
    out->text[199] = 0;
    StackAllocator* stack = GetMemoryManager().GetTempAllocator()->GetCurrentAllocator();
    out->fromItsStack = stack != nullptr && stack->Contains(out->text) && !stack->IsOverflowAllocation(out->text);
    // Set last, so whoever sees the flag also sees the pointers and the text.
    out->made.store(true);
    return nullptr;
}

// Stays alive while its blocks are freed elsewhere, then allocates from its stack again. It must
// not touch the stack before released is set, or the test would not show the effect of the foreign
// release.
void* MakeTextWaitAndUseTheStackAgain(void* data)
{
    TextOnAnotherThread* out = static_cast<TextOnAnotherThread*>(data);
    MakeTextAndHandItOut(data);
    while (!out->released.load())
        Thread::Sleep(0.0001);
    void* more = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    // The new block must exist and must not lie at the address of the text.
    out->stackStillWorks = more != nullptr && more != out->text;
    free_alloc_internal(more, kMemTempAlloc);
    return nullptr;
}
}

// The text of a string made on one thread is released on another (an object
// loaded on the loading thread keeps its names there): whether that thread
// still runs or has ended, the text stays readable until then, and releasing
// it disturbs neither this thread's stack nor the overflow allocator, which
// would read a header of another kind in front of it.
TEST(Thread, TemporaryTextMadeOnAnotherThreadIsReleasedHereWithoutHarm)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    // This thread's own stack, used to read the overflow count and to check the block allocated at
    // the end of each round.
    StackAllocator* own = GetMemoryManager().GetTempAllocator()->GetCurrentAllocator();
    ASSERT_NE(nullptr, own);
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempJobAlloc);
    // Covers both orders: the blocks are freed after their thread has ended, and while it still
    // runs.
    for (const bool threadEndsFirst : {true, false})
    {
        SCOPED_TRACE(threadEndsFirst ? "the thread has ended" : "the thread still runs");
        const long long overflowInUse = own->GetOverflowInUse();
        const size_t overflowBytes = overflow->GetAllocatedMemorySize();
        TextOnAnotherThread text;
        Thread thread;
        thread.Run(threadEndsFirst ? MakeTextAndHandItOut : MakeTextWaitAndUseTheStackAgain, &text);
        // Joining first means the thread and its stack are finished before the text is read. The
        // second WaitForExit below then finds nothing left to join.
        if (threadEndsFirst)
            thread.WaitForExit(false);
        while (!text.made.load())
            Thread::Sleep(0.0001);
        ASSERT_TRUE(text.fromItsStack);
        EXPECT_EQ(std::string(199, 'q'), std::string(text.text));
        // The text was made last and is freed first, then the block below it.
        free_alloc_internal(text.text, kMemTempAlloc);
        free_alloc_internal(text.first, kMemTempAlloc);
        // Lets the waiting maker use its stack again, so it must follow both releases. In the
        // round where the thread has ended, nobody waits for it.
        text.released.store(true);
        thread.WaitForExit(false);
        // Had the foreign blocks been taken for overflow blocks, the count or the byte total would
        // have changed.
        EXPECT_EQ(overflowInUse, own->GetOverflowInUse());
        EXPECT_EQ(overflowBytes, overflow->GetAllocatedMemorySize());
        if (!threadEndsFirst)
        {
            EXPECT_TRUE(text.stackStillWorks);
        }
        // This thread's stack goes on as before.
        void* mine = malloc_internal(32, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        EXPECT_TRUE(own->Contains(mine) && !own->IsOverflowAllocation(mine));
        free_alloc_internal(mine, kMemTempAlloc);
    }
}
