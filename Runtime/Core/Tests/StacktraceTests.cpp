/*
 * Captures the running stack as text, as raw addresses with a hash and as a SavedStacktrace, and
 * checks that the forms agree on skipping, cutting and hashing. The skip count starts at the
 * capture function itself: 0 keeps its own frame, 1 begins at the caller. Managed frames are found
 * through a resolver shared by the whole process, so the last test installs one and takes it out
 * again.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Diagnostics/Stacktrace.h"
#include "Runtime/Core/Misc/Sanitizers.h"

#include <cstring>

TEST(Stacktrace, FirstLineNamesGetStacktraceItself)
{
#if ORVEL_ADDRESS_SANITIZER || ORVEL_THREAD_SANITIZER
    GTEST_SKIP() << "the sanitizers add their own frame to backtrace";
#endif
    std::string trace = GetStacktrace(0);
    std::string first = trace.substr(0, trace.find('\n'));
    EXPECT_NE(std::string::npos, first.find("GetStacktrace")) << trace;
    // The mangled name pins down the overload: the one that takes an int and returns a
    // std::string, which libstdc++ marks with the cxx11 tag.
    EXPECT_NE(std::string::npos, first.find("_Z13GetStacktraceB5cxx11i")) << trace;
    EXPECT_EQ("0   ", first.substr(0, 4));

    std::string skipped = GetStacktrace(1);
    EXPECT_EQ(std::string::npos, skipped.find("_Z13GetStacktraceB5cxx11i")) << skipped;
    EXPECT_NE(std::string::npos, skipped.substr(0, skipped.find('\n')).find("FirstLineNamesGetStacktraceItself"));
    // Skipping does not renumber the frames: the first line left keeps its number 1.
    EXPECT_EQ("1   ", skipped.substr(0, 4));
}

TEST(Stacktrace, SkipPastTheDepthGivesNothing)
{
    EXPECT_EQ("", GetStacktrace(10000));
    void* addresses[64];
    EXPECT_EQ(0u, GetStacktrace(addresses, 64, 10000));
    EXPECT_EQ(0u, GetStacktrace(addresses, 0, 0));
}

TEST(Stacktrace, AddressFormsHashWhatTheyKeep)
{
    void* addresses[64];
    uint32_t hash = GetStacktrace(addresses, 64, 1);
    EXPECT_NE(0u, hash);

    void* sample[3] = { (void*)0x100000001ull, (void*)0x2, (void*)0x3 };
    uint32_t h = 0;
    // Only the low 32 bits of an address count. Traced: 0x100000001 gives 1, then 128 ^ 1 ^ 2 =
    // 131, then 16768 ^ 131 ^ 3 = 16640.
    for (void* address : sample)
        h = (h >> 21) ^ (h << 7) ^ h ^ (uint32_t)(uintptr_t)address;
    EXPECT_EQ(h, HashStacktraceAddresses(sample, 3));
    EXPECT_EQ(0u, HashStacktraceAddresses(sample, 0));
}

TEST(Stacktrace, ReadableTextIsCutToTheBuffer)
{
    void* addresses[16];
    GetStacktrace(addresses, 16, 0);
    char text[16];
    std::memset(text, 'x', sizeof(text));
    GetReadableStackTrace(text, sizeof(text), addresses, 4);
    EXPECT_EQ(15u, std::strlen(text));

    char big[8192];
    GetReadableStackTrace(big, sizeof(big), addresses, 2);
    EXPECT_EQ(2, std::count(big, big + std::strlen(big), '\n'));

    // The buffer still holds the cut text from above, so even zero frames must write a terminator.
    GetReadableStackTrace(text, sizeof(text), addresses, 0);
    EXPECT_STREQ("", text);
}

TEST(Stacktrace, TextFormTakesAtMostTheFramesAsked)
{
    char text[8192];
    GetStacktrace(text, sizeof(text), 3);
    EXPECT_EQ(3, std::count(text, text + std::strlen(text), '\n'));

    char tiny[10];
    GetStacktrace(tiny, sizeof(tiny), 128);
    EXPECT_EQ(9u, std::strlen(tiny));
}

TEST(Stacktrace, SavedStacktraceAppendsFramesWithTheirHash)
{
    SavedStacktrace trace;
    GetStacktrace(trace, 64, 0);
    ASSERT_GT(trace.frames.size(), 2u);
    EXPECT_EQ(HashStacktraceAddresses(trace.frames.data(), (int)trace.frames.size()), trace.hash);
    const size_t first = trace.frames.size();
    GetStacktrace(trace, 300, 1); // a buffer too big for the stack
    // The second capture appends and skips one frame: 10 frames first, then 9 more, make 19. This
    // needs a stack of fewer than 64 frames, or the first capture would be cut short.
    EXPECT_EQ(2 * first - 1, trace.frames.size());

    SavedStacktrace none;
    GetStacktrace(none, 64, 10000);
    EXPECT_EQ(0u, none.hash);
    EXPECT_TRUE(none.frames.empty());

    EXPECT_EQ("", GetReadableStackTrace(trace));
    EXPECT_TRUE(GetManagedStacktraceDetails(trace).empty()); // no managed code runs
}

namespace
{
void* gManagedAddress = nullptr;

bool DescribeOnlyTheManagedAddress(void* address, std::string& description)
{
    description = "Game.Update ()";
    return address == gManagedAddress;
}

bool DetailsOfOnlyTheManagedAddress(void* address, ManagedStackFrame& frame)
{
    if (address != gManagedAddress)
        return false;
    frame.methodName = "Update";
    frame.sourceFile = "Assets/Game.cs";
    frame.line = 12;
    return true;
}
}

TEST(Stacktrace, ManagedFramesComeFromTheInstalledResolverOnly)
{
    SavedStacktrace trace;
    GetStacktrace(trace, 32, 0);
    ASSERT_GE(trace.frames.size(), 2u);
    // One native frame is passed off as managed. Expecting a single result below relies on this
    // address occurring once in the trace.
    gManagedAddress = trace.frames[1];

    // Without a resolver, nothing counts as managed.
    ASSERT_EQ(nullptr, GetManagedFrameResolver().getFrameDetails);
    EXPECT_TRUE(GetManagedStacktraceDetails(trace).empty());

    SetManagedFrameResolver(ManagedFrameResolver{&DescribeOnlyTheManagedAddress, &DetailsOfOnlyTheManagedAddress});
    ManagedStackFrameArray frames = GetManagedStacktraceDetails(trace);
    // Removed before the first assertion on the result, because a failing ASSERT returns at once
    // and would leave the resolver installed for later tests.
    SetManagedFrameResolver(ManagedFrameResolver{nullptr, nullptr});
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ("Update", frames[0].methodName);
    EXPECT_EQ("Assets/Game.cs", frames[0].sourceFile);
    EXPECT_EQ(12, frames[0].line);
    EXPECT_TRUE(GetManagedStacktraceDetails(trace).empty());
}
