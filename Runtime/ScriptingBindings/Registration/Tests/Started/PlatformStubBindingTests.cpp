// Other platforms' native surface: the Java-bridge stubs answer zero values
// and are never registered by the player's registration; the advertising
// banner's functions do nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Core/PlatformStubBindings.h"
#include "Runtime/ScriptingBindings/Registration/RegisterAllInternalCalls.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// Filled by RecordStubCall while it is installed as the observer, in the order of registration.
// Both Java-bridge tests clear it before they record, so neither depends on what the other left
// behind.
std::vector<std::pair<std::string, const void*> > gStubCalls;
void RecordStubCall(const char* name, const void* function)
{
    gStubCalls.emplace_back(name, function);
}

/// The registered function of name, as a pointer the tests cast to its signature.
void* StubNamed(const std::string& name)
{
    // The first entry with the name wins. The tests call the result without testing it, so a name
    // that was not recorded ends in a call through null rather than in a failed expectation.
    for (const auto& entry : gStubCalls)
        if (entry.first == name)
            return const_cast<void*>(entry.second);
    return nullptr;
}

TEST(PlatformStubBindings, TheJavaBridgeIsNeverRegisteredByThePlayer)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    gStubCalls.clear();
    SetInternalCallObserver(&RecordStubCall);
    RegisterAllInternalCalls();
    // The observer is taken out before the list is read, so nothing registered later is added to
    // gStubCalls.
    SetInternalCallObserver(nullptr);
    // Searching backwards from position 0 can match only at the start, so the result is 0 exactly
    // when the name begins with the prefix. The prefix also covers the names of AndroidJNIHelper.
    for (const auto& entry : gStubCalls)
        EXPECT_NE(0u, entry.first.rfind("OrvelEngine.AndroidJNI", 0)) << entry.first;

    gStubCalls.clear();
    SetInternalCallObserver(&RecordStubCall);
    ExportAndroidJNIBindings();
    SetInternalCallObserver(nullptr);
    // An assertion and not an expectation, because front() and back() below need a list that is
    // not empty. The two names pin the order of the table at both ends.
    ASSERT_EQ(146u, gStubCalls.size());
    EXPECT_EQ("OrvelEngine.AndroidJNIHelper::get_debug", gStubCalls.front().first);
    EXPECT_EQ("OrvelEngine.AndroidJNI::SetObjectArrayElement", gStubCalls.back().first);
    for (const auto& entry : gStubCalls)
        EXPECT_NE(nullptr, entry.second) << entry.first;
}

TEST(PlatformStubBindings, TheJavaBridgeStubsAnswerZeroValues)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    gStubCalls.clear();
    SetInternalCallObserver(&RecordStubCall);
    ExportAndroidJNIBindings();
    SetInternalCallObserver(nullptr);
    int dummy = 0;
    // A non-null handle that points to real memory, so a stub that wrote through it would show up
    // in the last check.
    void* handle = &dummy;

    // Each typedef has to match the stub's real signature, since a call through a function pointer
    // of another type is undefined.
    typedef int32_t (*IntOfNothing)();
    EXPECT_EQ(0, reinterpret_cast<IntOfNothing>(StubNamed("OrvelEngine.AndroidJNI::GetVersion"))());
    typedef void* (*ObjectOfObject)(void*);
    EXPECT_EQ(nullptr, reinterpret_cast<ObjectOfObject>(StubNamed("OrvelEngine.AndroidJNI::NewGlobalRef"))(handle));
    typedef unsigned char (*BoolOfTwo)(void*, void*);
    // Even the same handle given twice answers 0: the stub does not compare its arguments.
    EXPECT_EQ(0, reinterpret_cast<BoolOfTwo>(StubNamed("OrvelEngine.AndroidJNI::IsSameObject"))(handle, handle));
    typedef double (*DoubleOfField)(void*, void*);
    EXPECT_EQ(0.0, reinterpret_cast<DoubleOfField>(StubNamed("OrvelEngine.AndroidJNI::GetDoubleField"))(handle, handle));
    typedef float (*FloatOfElement)(void*, int32_t);
    EXPECT_EQ(0.0f, reinterpret_cast<FloatOfElement>(StubNamed("OrvelEngine.AndroidJNI::GetFloatArrayElement"))(handle, 3));
    typedef int64_t (*LongOfCall)(void*, void*, MonoArray*);
    EXPECT_EQ(0, reinterpret_cast<LongOfCall>(StubNamed("OrvelEngine.AndroidJNI::CallStaticLongMethod"))(handle, handle, nullptr));
    typedef void (*SetLong)(void*, void*, int64_t);
    reinterpret_cast<SetLong>(StubNamed("OrvelEngine.AndroidJNI::SetLongField"))(handle, handle, 5);
    // The address of dummy was the handle of the calls above, so a zero here shows that none of
    // them left a value in it, the setter with its 5 included.
    EXPECT_EQ(0, dummy);
}

TEST(PlatformStubBindings, TheBannerFunctionsDoNothing)
{
    void* banner = OrvelAD_CreateBanner(1, 2);
    EXPECT_EQ(nullptr, banner);
    // Values other than zero, so that a function which cleared its output parameters would be
    // noticed.
    float x = 7.5f, y = -2.0f;
    OrvelAD_BannerPosition(banner, &x, &y);
    EXPECT_EQ(7.5f, x);
    EXPECT_EQ(-2.0f, y);
    OrvelAD_BannerSize(banner, &x, &y);
    EXPECT_EQ(7.5f, x);
    EXPECT_EQ(-2.0f, y);
    EXPECT_FALSE(OrvelAD_BannerTypeAvailable(0));
    EXPECT_FALSE(OrvelAD_BannerAdLoaded(banner));
    EXPECT_FALSE(OrvelAD_BannerAdVisible(banner));
    // These return nothing to compare; the test only needs them to come back when given the null
    // banner.
    OrvelAD_ShowBanner(banner, true);
    OrvelAD_MoveBanner(banner, 1, 2);
    OrvelAD_LayoutBanner(banner, 3);
    OrvelAD_DestroyBanner(banner);
    void* interstitial = OrvelAD_CreateInterstitial(true);
    EXPECT_EQ(nullptr, interstitial);
    EXPECT_FALSE(OrvelAD_InterstitialAvailable());
    EXPECT_FALSE(OrvelAD_InterstitialAdLoaded(interstitial));
    OrvelAD_ShowInterstitial(interstitial);
    OrvelAD_ReloadInterstitial(interstitial);
    OrvelAD_DestroyInterstitial(interstitial);
}
} // namespace
