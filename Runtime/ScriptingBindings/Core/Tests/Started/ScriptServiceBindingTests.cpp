/*
 * Calls static methods of a managed class through Mono and checks that logging, time, random
 * numbers, preferences and asynchronous operations give scripts the answers the native side holds.
 * A test sets up native state, passes arguments through Call or CallText, then compares the
 * unboxed value or the returned line of text with native state or with a fixed expectation. The
 * random generator, the time manager slot and the HOME variable are shared by the process, so the
 * tests seed, set or restore them around their calls. The operation tests also place a native
 * pointer inside a managed object by hand and follow the reference count through explicit
 * destruction and garbage collection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Core/Jobs/ScriptingRand.h"
#include "Runtime/ScriptingBindings/Core/ScriptingRandom.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// The string is created in the current domain, so a domain must be active on the calling thread.
MonoString* Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

// Copies the value out of the boxed object without checking its type, so T must have the layout of
// what the managed method returned, such as int for a 32-bit integer.
template<class T>
T Unbox(MonoObject* boxed)
{
    return *static_cast<T*>(mono_object_unbox(boxed));
}

// Arguments follow Mono's invoke convention: a value type goes in as the address of a native
// variable, a reference type as the object pointer itself. That is why the tests keep numbers and
// flags in named locals.
MonoObject* Call(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStatic("ServiceCalls", "Calls", method, arguments);
}

std::string CallText(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("ServiceCalls", "Calls", method, arguments);
}

// The alias gives these tests a suite name of their own while they run on the shared fixture.
typedef ScriptComponentTest ScriptServiceBindingTest;

/// An operation whose answers the test sets and whose settings it reads.
class SettableOperation : public AsyncOperation
{
public:
    bool IsDone() override { return done; }
    float GetProgress() override { return progress; }
    int GetPriority() override { return priority; }
    void SetPriority(int value) override { priority = value; }
    bool GetAllowSceneActivation() override { return activation; }
    void SetAllowSceneActivation(bool value) override { activation = value; }
    bool done = false;
    float progress = 0.0f;
    int priority = 0;
    bool activation = true;
};
}

TEST_F(ScriptServiceBindingTest, LogTypesChooseTheModes)
{
    struct Case
    {
        int type;
        int mode;
    };
    // Type 9 lies outside the run from 0 to 4 and is expected to get the same mode as type 1,
    // 0x204000, so an unknown type still logs.
    const Case cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {9, 0x204000}};
    for (const Case& c : cases)
    {
        // A new recorder for each case keeps the count at one and the entry at index 0.
        LogRecorder log;
        int type = c.type;
        Call("Log", {&type, Text("from a script")});
        ASSERT_EQ(1u, log.entries().size()) << c.type;
        EXPECT_EQ("from a script", log.entries()[0].text) << c.type;
        EXPECT_EQ(c.mode, log.entries()[0].mode) << c.type;
    }
    GameObject& go = NewGameObject("Context");
    LogRecorder log;
    Call("LogWithContext", {Text("about it"), Scripting::ScriptingWrapperFor(&go)});
    Call("LogException", {Scripting::ScriptingWrapperFor(&go)});
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(go.GetInstanceID(), log.entries()[1].instanceID);
    EXPECT_NE(std::string::npos, log.entries()[1].text.find("logged from a script"));
    EXPECT_EQ("False False", CallText("Quiet")) << "no GUI module and no build settings";
}

TEST_F(ScriptServiceBindingTest, TimeReadsAndSetsTheTimeManager)
{
    WithDelayedCalls();
    TimeManager& time = GetTimeManager();
    time.SetFixedDeltaTime(0.02f);
    time.SetMaximumDeltaTime(0.1f);
    SetClock(2.5);
    // The fields are scaled by 10000 and printed as integers: 2.5 seconds reads 25000, a fixed
    // step of 0.02 reads 200, a maximum of 0.1 reads 1000 and a scale of 1 reads 10000. The
    // capture rate at the end is printed unscaled.
    EXPECT_EQ("25000 200 200 1000 10000 0 0", CallText("Times"));

    struct Case
    {
        const char* setter;
        float value;
        const char* times;
    };
    // The cases build on each other, so their order matters. A fixed step of 0 is raised to 0.0001
    // (1) and one of 50 is cut to 10 (100000), which lifts the maximum from 1000 to 100000 as
    // well. Going back to 0.02 leaves the maximum up there, and a maximum of 0.001 then stops at
    // the fixed step, 200. Scales 0 and 100 are both accepted.
    const Case cases[] = {
        {"SetFixed", 0.0f, "25000 200 1 1000 10000 0 0"},   {"SetFixed", 50.0f, "25000 200 100000 100000 10000 0 0"},
        {"SetFixed", 0.02f, "25000 200 200 100000 10000 0 0"}, {"SetMaximum", 0.001f, "25000 200 200 200 10000 0 0"},
        {"SetScale", 0.0f, "25000 200 200 200 0 0 0"},       {"SetScale", 100.0f, "25000 200 200 200 1000000 0 0"},
    };
    for (const Case& c : cases)
    {
        float value = c.value;
        Call(c.setter, {&value});
        EXPECT_EQ(c.times, CallText("Times")) << c.setter << " " << c.value;
    }
    // Both values lie just outside the accepted range. The scale stays at 100, which the last line
    // of the test confirms with 1000000.
    for (float bad : {-1.0f, 101.0f})
    {
        LogRecorder log;
        Call("SetScale", {&bad});
        EXPECT_EQ((std::vector<std::string>{"Time.timeScale is out of range. Needs to be between 0 and 100."}),
                  log.texts());
    }
    int capture = 30;
    Call("SetCapture", {&capture});
    EXPECT_EQ("25000 200 200 200 1000000 0 30", CallText("Times"));
}

// A script's Time.deltaTime is the active clock's delta of the manager in the
// slot, to the bit, whichever way the clock was last written: the frame's
// advance, each fixed step and the return to the frame clock, a time scale or
// fixed timestep changed in between, the overrides, a write by hand, and a
// manager replaced, put back or destroyed and followed by another.
TEST_F(ScriptServiceBindingTest, DeltaTimeIsTheActiveClocksDeltaWhereverItWasWritten)
{
    WithDelayedCalls();
    TimeManager* first = &GetTimeManager();
    std::vector<std::string> failures;
    int checks = 0;
    // Compares bit patterns because a float comparison would fail on equal NaNs and would take -0
    // for 0. The manager is fetched from the slot on each call, so the same check works after the
    // slot changes. Mismatches are collected under their label instead of ending the run.
    auto check = [&](const char* when) {
        ++checks;
        const float engine = GetTimeManager().GetDeltaTime();
        const float script = Unbox<float>(Call("DeltaTime"));
        uint32_t engineBits = 0, scriptBits = 0;
        memcpy(&engineBits, &engine, 4);
        memcpy(&scriptBits, &script, 4);
        if (engineBits != scriptBits)
            failures.push_back(std::string(when) + ": " + std::to_string(engine) + " from the engine, " +
                               std::to_string(script) + " from the script");
    };
    check("a new manager");
    first->ResetTime(true);
    check("reset");
    for (float scale : {1.0f, 0.5f, 0.0f, 3.0f})
    {
        first->SetTimeScale(scale);
        for (int frame = 0; frame < 3; ++frame)
        {
            // Lets at least 2 ms pass so that the frame has a real advance to compare.
            usleep(2000);
            first->Update();
            check("the frame's advance");
            // The cap bounds the loop, since the shorter timesteps set inside it let more fixed
            // steps fit into one frame.
            for (int step = 0; step < 4 && first->StepFixedTime(); ++step)
            {
                check("a fixed step");
                // Alternates between two values so that the timestep really changes from one step
                // to the next.
                first->SetFixedDeltaTime(step % 2 == 0 ? 0.001f : 0.0015f);
                check("the fixed timestep set in a fixed step");
                first->SetTimeScale(scale);
                check("the time scale set in a fixed step");
            }
            check("back on the frame clock");
        }
    }
    first->SetDeltaTimeHack(0.0f);
    check("the delta override");
    first->SetTime(123.0);
    check("the time set directly");
    first->SetPause(true);
    first->Update();
    check("the frame after a pause");
    first->DidFinishLoadingScene();
    first->Update();
    check("the frame after a load");
    // As floats these are negative zero, the smallest subnormal, a NaN with a payload, negative
    // infinity and 0.125. A conversion or arithmetic on the way to the script could change some of
    // them.
    const uint32_t oddBits[] = {0x80000000u, 0x00000001u, 0x7FC00123u, 0xFF800000u, 0x3E000000u};
    for (uint32_t bits : oddBits)
    {
        memcpy(&first->m_ActiveTime.m_DeltaTime, &bits, 4);
        check("a delta written by hand");
    }

    // Each later manager gets a delta of its own, 0.75 and then 0.375, so a read from the wrong
    // manager shows up as a different value.
    TimeManager* second = NewObject<TimeManager>(ClassTraits_TimeManager::kClassID);
    second->m_ActiveTime.m_DeltaTime = 0.75f;
    SetManagerPtrInContext(ManagerContext::kTimeManager, second);
    check("another manager in the slot");
    SetManagerPtrInContext(ManagerContext::kTimeManager, first);
    check("the first manager back");
    // The second manager takes the slot before the first is destroyed, so the slot does not point
    // at a dead object during the check.
    SetManagerPtrInContext(ManagerContext::kTimeManager, second);
    DestroySingleObject(first);
    check("the first manager destroyed");
    // The allocator may reuse the first manager's address here, so a script read tied to an old
    // address or an old manager would be caught.
    TimeManager* third = NewObject<TimeManager>(ClassTraits_TimeManager::kClassID);
    third->m_ActiveTime.m_DeltaTime = 0.375f;
    SetManagerPtrInContext(ManagerContext::kTimeManager, third);
    check("a manager made after one was destroyed");
    DestroySingleObject(second);
    check("the manager before it destroyed");
    EXPECT_EQ(std::vector<std::string>{}, failures);
    // Without any fixed step there would be 40 checks, and each fixed step adds three. Passing 60
    // therefore takes at least seven steps, which proves that the inner loop ran.
    EXPECT_LT(60, checks);
}

TEST_F(ScriptServiceBindingTest, RandomNumbers)
{
    int seed = 42;
    Call("SetSeed", {&seed});
    EXPECT_EQ(42, Unbox<int>(Call("Seed")));
    Unbox<float>(Call("Value"));
    // One draw moves the state along by a word, so the seed now reads what was the second word.
    // Unsigned arithmetic wraps: 42 * 1812433253 + 1 leaves 3107752595, which is -1187214701 as an
    // int.
    EXPECT_EQ((int)(42u * 1812433253u + 1u), Unbox<int>(Call("Seed"))) << "the former second word";

    // The managed draws follow the generator step by step.
    Call("SetSeed", {&seed});
    ScriptingRandState mirror;
    SeedScriptingRand(mirror, 42);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ScriptingRandom::GetFloat(mirror), Unbox<float>(Call("Value"))) << i;

    int five = 5, zero = 0, one = 1, three = 3, minusTwo = -2;
    // A copy of the whole state, so the comparison below notices a draw even if the returned
    // number is right.
    const ScriptingRandState before = GetScriptingRand();
    EXPECT_EQ(5, Unbox<int>(Call("RangeInt", {&five, &five})));
    EXPECT_EQ(0, std::memcmp(&before, &GetScriptingRand(), sizeof(before))) << "no draw for an empty range";
    bool seen[5] = {};
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(0, Unbox<int>(Call("RangeInt", {&zero, &one})));
        // The first bound is included and the second is not, also when they run downwards: 3 to -2
        // gives 3, 2, 1, 0 or -1. Adding 1 turns these into indexes 0 to 4, and the assertion
        // before the write keeps the index inside the array.
        const int value = Unbox<int>(Call("RangeInt", {&three, &minusTwo}));
        ASSERT_TRUE(value >= -1 && value <= 3) << value;
        seen[value + 1] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);

    // Range(a, b) = a * t + (1 - t) * b.
    ScriptingRandState state;
    // Drawing from a copy reveals the t that Range will use, since both states start equal. The
    // first bound is weighted by t, so t = 0 would give 2 and t = 1 would give 1.
    SeedScriptingRand(state, 7);
    ScriptingRandState copy = state;
    const float t = ScriptingRandom::GetFloat(copy);
    EXPECT_EQ(1.0f * t + (1.0f - t) * 2.0f, ScriptingRandom::Range(state, 1.0f, 2.0f));
    // An all-zero state draws 0.
    ScriptingRandState ends = {{0, 0, 0, 0}};
    EXPECT_EQ(0.0f, ScriptingRandom::GetFloat(ends));
    EXPECT_EQ("10000 True True 10000 True 10000 True", CallText("Shapes"));
}

TEST_F(ScriptServiceBindingTest, PreferencesGoThroughThePreferenceService)
{
    const char* oldHome = std::getenv("HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string previous = oldHome != nullptr ? oldHome : "";
    const testsupport::TemporaryFolder home("orvel-script-prefs");
    // Checked before HOME is changed, so a failure here leaves the environment as it was.
    ASSERT_FALSE(home.Path().empty());
    setenv("HOME", home.Path().c_str(), 1);
    // Resetting before and after the script call keeps earlier preference state out of the
    // expected line and this test's state out of later tests.
    NSUserDefaults::ResetForTesting();
    EXPECT_EQ("3 5000 orvel -1 -10000 shared True False False", CallText("Preferences"));
    NSUserDefaults::ResetForTesting();
    setenv("HOME", previous.c_str(), 1);
}

TEST_F(ScriptServiceBindingTest, AnAsynchronousOperationAnswersThroughItsWrapper)
{
    SettableOperation* operation = new SettableOperation();
    operation->Retain(); // the wrapper's reference, which InternalDestroy drops
    MonoObject* managed = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AsyncOperation"));
    AsyncOperation* pointer = operation;
    // On a 64-bit build Mono's object header takes two pointers, 16 bytes, so this writes the
    // first field of the wrapper. The pointer is converted to AsyncOperation* beforehand so that
    // the stored address is that of the base class. The offset must follow any change to the
    // managed layout.
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &pointer, sizeof(pointer));
    EXPECT_EQ("False 0 0 True", CallText("Operation", {managed}));
    operation->done = true;
    operation->progress = 0.9f;
    int priority = 3;
    Call("SetPriority", {managed, &priority});
    bool allow = false;
    Call("SetActivation", {managed, &allow});
    EXPECT_EQ("True 9000 3 False", CallText("Operation", {managed}));
    {
        LogRecorder log;
        // A negative priority logs an error and is stored as 0; the earlier value of 3 is not
        // kept.
        int negative = -5;
        Call("SetPriority", {managed, &negative});
        EXPECT_EQ((std::vector<std::string>{"Priority can't be set to negative value"}), log.texts());
        EXPECT_EQ(0, operation->priority);
    }
    EXPECT_EQ("GetRef", CallText("WithoutOperation")) << "a wrapper without an operation";
    EXPECT_EQ(2, operation->GetRefCount());
    // Takes the count from 2 to 1, leaving only the reference the test was created with.
    InvokeInstance(managed, "InternalDestroy");
    EXPECT_EQ(1, operation->GetRefCount());
    operation->Release();
}

namespace
{
/// An operation that tells when its last reference went (maybe on the
/// finalizer thread, and maybe after its test: the flag outlives both).
class CountedOperation : public AsyncOperation
{
public:
    explicit CountedOperation(std::atomic<bool>& gone) : m_Gone(gone) {}
    ~CountedOperation() override { m_Gone.store(true); }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

private:
    std::atomic<bool>& m_Gone;
};

/// A managed wrapper holding one reference on the operation, left for the collector.
__attribute__((noinline)) void WrapAndDrop(AsyncOperation* operation)
{
    operation->Retain(); // the wrapper's reference
    // The only pointer to the wrapper lives in this function's frame. Keeping the function out of
    // line stops that pointer from lingering in the test's own frame, where the conservative stack
    // scan could find it.
    MonoObject* managed = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AsyncOperation"));
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &operation, sizeof(operation));
}
}

// A wrapper nobody refers to any more gives its reference on the native
// operation back when it is collected: otherwise every operation a script
// started and forgot would live until the process ends.
TEST_F(ScriptServiceBindingTest, ACollectedOperationWrapperLetsItsReferenceGo)
{
    static std::atomic<bool> gone;
    // The flag is static and keeps its value if the test is repeated in one process, so it is
    // cleared first.
    gone.store(false);
    CountedOperation* operation = new CountedOperation(gone);
    WrapAndDrop(operation);
    ASSERT_EQ(2, operation->GetRefCount());
    // From here on the wrapper holds the last reference, so the flag can turn true only through
    // its collection.
    operation->Release(); // the engine's reference
    // The collector is conservative: a stale word may keep the wrapper one round longer.
    for (int round = 0; round < 10 && !gone.load(); ++round)
        CollectGarbageThoroughly();
    EXPECT_TRUE(gone.load());

    // A wrapper destroyed explicitly gives nothing back a second time when it is collected.
    static std::atomic<bool> second;
    second.store(false);
    CountedOperation* kept = new CountedOperation(second);
    kept->Retain();
    MonoObject* managed = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AsyncOperation"));
    AsyncOperation* pointer = kept;
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &pointer, sizeof(pointer));
    InvokeInstance(managed, "InternalDestroy");
    EXPECT_EQ(1, kept->GetRefCount());
    // Clears the local so that it does not keep the wrapper alive through the collection that
    // follows.
    managed = nullptr;
    CollectGarbageThoroughly();
    // A second release by the finalizer would have taken the count to zero and destroyed the
    // operation, which the flag below would show.
    EXPECT_EQ(1, kept->GetRefCount());
    EXPECT_FALSE(second.load());
    kept->Release();
    EXPECT_TRUE(second.load());
}
