/*
 * Checks when script coroutines start, resume, stop and are freed, by running managed test methods
 * on a runner component and stepping the frame passes by hand. The scripts write short entries
 * into a journal; TakeJournal hands them over and empties it, so a comparison covers just what ran
 * since the last take. Errors are compared through a LogRecorder, and lifetime through reference
 * counts and the process-wide live count. The last test starts no script: it sets two native
 * release paths against each other on two threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/CoroutineDownloadHooks.h"
#include "Runtime/Mono/Tests/Support/CoroutineTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace
{
// Native side of the managed Runner.DestroySelf. It takes an instance ID and looks the object up,
// so a script can ask for its own destruction while its coroutine is still running.
void Coroutines_DestroySelf(int instanceID)
{
    DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
}

void ExportCoroutineTestBindings()
{
    // The string has to match the managed namespace, class and method exactly, since the runtime
    // finds the native function by that name.
    scripting_add_internal_call("Coroutines.Runner::DestroySelf", ORVEL_ICALL(Coroutines_DestroySelf));
}

// A namespace-scope object, so its constructor hands over the export function during static
// initialisation, before a test body runs.
ManagedTestInternalCalls gRegistration(&ExportCoroutineTestBindings);

/// An operation the test completes by hand.
class ManualOperation : public AsyncOperation
{
public:
    // Setting done resumes nothing by itself: the test must also call InvokeCoroutine to wake the
    // waiting coroutine.
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    bool done = false;
};


/// The collector is conservative: a stale word on a stack or in a register can keep a
/// managed coroutine, and so its native one, alive past one collection. Collect again,
/// a bounded number of times, until the count is down to the expected figure.
int LiveCoroutinesAfterCollecting(int atMost)
{
    CollectGarbageThoroughly();
    int live = Coroutine::GetLiveCount();
    // Ten more rounds at most, so eleven collections in total. The result can still be above
    // atMost, or below it when older coroutines go too, so the caller has to compare it.
    for (int round = 0; round < 10 && live > atMost; ++round)
    {
        CollectGarbageThoroughly();
        live = Coroutine::GetLiveCount();
    }
    return live;
}
}

using namespace CoroutineTestSupport;

// Runs one frame pass at a time and empties the journal after each, so the name gathered in
// resumedIn tells where the second step ran. A coroutine that resumed in two passes would give a
// joined name such as "fixedend" and fail the comparison.
TEST_F(CoroutineTest, YieldedValuesResumeInTheirPass)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    struct Case
    {
        const char* coroutine;
        const char* pass;
    };
    // The pass of the next frame in which the second step runs.
    const Case cases[] = {{"YieldNull", "update"}, {"WaitZero", "update"},  {"YieldInt", "update"},
                          {"Fixed", "fixed"},      {"EndOfFrame", "end"},   {"Nested", "update"}};
    for (const Case& c : cases)
    {
        Start(runner, c.coroutine);
        const std::string first = TakeJournal();
        EXPECT_FALSE(first.empty()) << c.coroutine;
        // Runs the frame's delayed calls once more without beginning a new frame: a coroutine that
        // yielded in this frame must not be picked up by it.
        m_Calls->Update(DelayedCallManager::kDelayedCallFrame);
        EXPECT_EQ("", TakeJournal()) << c.coroutine << ": nothing more in the frame it started in";
        std::string resumedIn;
        m_Frames->BeginFrame();
        m_Frames->AfterUpdate();
        if (!TakeJournal().empty())
            resumedIn = "update";
        m_Frames->AfterFixedStep();
        if (!TakeJournal().empty())
            resumedIn += "fixed";
        m_Frames->AfterLateUpdate();
        if (!TakeJournal().empty())
            resumedIn += "late";
        m_Frames->EndOfFrame();
        if (!TakeJournal().empty())
            resumedIn += "end";
        EXPECT_EQ(c.pass, resumedIn) << c.coroutine;
        // One further whole frame lets the coroutine run out, and its entries are thrown away.
        // Otherwise a late step would show up in the next case, or leave a coroutine active for
        // the check after the loop.
        m_Frames->Frame(true);
        TakeJournal();
    }
    EXPECT_TRUE(runner.GetActiveCoroutines().empty());
}

// A frame here lasts 0.02 seconds: 20 frames make 0.4, short of the 0.5 asked for, and 6 more make
// 0.52, just past it.
TEST_F(CoroutineTest, WaitForSecondsWaitsForTheTime)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    float seconds = 0.5f;
    // StartWith passes its argument on as an object, so the float has to be boxed first; the
    // strings of the other tests are objects already.
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_single_class(), &seconds);
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitSeconds"), boxed});
    EXPECT_EQ("sec0", TakeJournal());
    for (int i = 0; i < 20; ++i)
        m_Frames->Frame();
    EXPECT_EQ("", TakeJournal()) << "0.4 seconds later";
    for (int i = 0; i < 6; ++i)
        m_Frames->Frame();
    EXPECT_EQ("sec1", TakeJournal());
}

TEST_F(CoroutineTest, StartResultsAndWaitingForCoroutines)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    Start(runner, "Quick");
    EXPECT_EQ("quick", TakeJournal());
    EXPECT_TRUE(StartedIsNull(runner)) << "a coroutine that ends in its first step gives null";
    // The method itself does run, as the entry "plain" shows, but it gives nothing to resume, so
    // the start result is null as well.
    Start(runner, "NotACoroutine");
    EXPECT_TRUE(StartedIsNull(runner));
    EXPECT_EQ("plain", TakeJournal());

    // Yielding a finished coroutine continues inside the same call.
    InvokeInstance(runner.GetInstance(), "StartKept", {Text("Once")});
    // One frame finishes the kept coroutine while the script still holds its object; the next
    // start then waits for one that is already over.
    m_Frames->Frame();
    EXPECT_EQ("once0,once1", TakeJournal());
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitKept"), reinterpret_cast<MonoObject*>(Text("k"))});
    EXPECT_EQ("k0,k1", TakeJournal());

    // Only one coroutine may wait for another.
    InvokeInstance(runner.GetInstance(), "StartKept", {Text("Long")});
    LogRecorder log;
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitKept"), reinterpret_cast<MonoObject*>(Text("a"))});
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitKept"), reinterpret_cast<MonoObject*>(Text("b"))});
    EXPECT_EQ((std::vector<std::string>{"Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                        "coroutine can wait for another coroutine!"}),
              log.texts());
    for (int i = 0; i < 4; ++i)
        m_Frames->Frame();
    // There is no b1: the refused waiter is not resumed, neither at once nor when Long ends, and
    // the next check shows that it does not stay active either. a1 follows long1, the last entry
    // of the coroutine it waits for.
    EXPECT_EQ("long0,a0,b0,long1,a1", TakeJournal());
    EXPECT_TRUE(runner.GetActiveCoroutines().empty());
}

// Follows the reference count through the whole life of one operation: 1 from creation, 2 with the
// wrapper's, 3 while a coroutine waits, 2 after it is resumed, 1 after the wrapper is destroyed,
// and then the test's own release. A refused second waiter must not add to it.
TEST_F(CoroutineTest, AnOperationIsYieldedOnce)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    ManualOperation* operation = new ManualOperation();
    operation->Retain(); // the managed wrapper's reference, as the engine hands one over
    MonoObject* managed = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AsyncOperation"));
    AsyncOperation* pointer = operation;
    // Creating the object through mono_object_new runs no constructor, so the native pointer is
    // stored by hand, directly behind the object header, which is two pointers long on a 64-bit
    // platform.
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &pointer, sizeof(pointer));
    // The static is how the WaitOperation coroutine gets at the wrapper, and it also keeps the
    // wrapper reachable for the collector.
    SetStatic("operation", managed);

    LogRecorder log;
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitOperation"), reinterpret_cast<MonoObject*>(Text("x"))});
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitOperation"), reinterpret_cast<MonoObject*>(Text("y"))});
    EXPECT_EQ((std::vector<std::string>{"This asynchronous operation is already being yielded from another coroutine. "
                                        "An asynchronous operation can only be yielded once."}),
              log.texts());
    EXPECT_EQ(3, operation->GetRefCount()) << "the waiting coroutine holds the operation";
    // Unlike a second waiter for a coroutine, a second waiter for an operation carries on: y1
    // comes one frame later, while x still waits.
    m_Frames->Frame();
    EXPECT_EQ("x0,y0,y1", TakeJournal()) << "the second resumes next frame";
    operation->done = true;
    // The resume happens inside this call, so x1 is in the journal without another frame, and the
    // coroutine's reference is gone as well.
    operation->InvokeCoroutine();
    EXPECT_EQ("x1", TakeJournal());
    EXPECT_EQ(2, operation->GetRefCount()) << "the test's and the wrapper's";
    SetStatic("operation", nullptr);
    InvokeInstance(managed, "InternalDestroy");
    EXPECT_EQ(1, operation->GetRefCount());
    operation->Release();
}


TEST_F(CoroutineTest, WithoutTheDownloadHooksAYieldedDownloadResumesNextFrame)
{
    // As in a program without web requests: the download is not looked at,
    // whether or not it has a native object.
    const CoroutineDownloadHooks installed = gCoroutineDownloadHooks;
    // The hooks are global, so they must be put back at the end or later tests would run without
    // them. The checks in between are EXPECTs, which do not return early, so a failure still
    // reaches the restore.
    gCoroutineDownloadHooks = CoroutineDownloadHooks{nullptr, nullptr, nullptr};
    // An address that is no download at all: code that looked into it would read an unrelated int.
    int notADownload = 0;
    void* const natives[] = {nullptr, &notADownload};
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    for (void* native : natives)
    {
        SetStatic("download", ManagedDownload(native));
        InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitDownload"), reinterpret_cast<MonoObject*>(Text("d"))});
        EXPECT_EQ("d0", TakeJournal());
        m_Frames->Frame();
        EXPECT_EQ("d1", TakeJournal()) << "native " << native;
        EXPECT_TRUE(runner.GetActiveCoroutines().empty());
            SetStatic("download", nullptr);
    }
    // Comes before the hooks are restored, so that no coroutine started without them is still
    // waiting when they return.
    runner.StopAllCoroutines();
    gCoroutineDownloadHooks = installed;
}

// Covers four ways a coroutine ends or never starts: stopped by name, stopped through its object,
// ended by deactivation, and refused at the start.
TEST_F(CoroutineTest, StoppingCoroutines)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("Loop"), reinterpret_cast<MonoObject*>(Text("n"))});
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("Loop"), reinterpret_cast<MonoObject*>(Text("n"))});
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("Loop"), reinterpret_cast<MonoObject*>(Text("m"))});
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("Loop"), reinterpret_cast<MonoObject*>(Text("o"))});
    m_Frames->Frame();
    // The first four entries come from the starts themselves and the last four from the one frame,
    // both in starting order.
    EXPECT_EQ("n,n,m,o,n,n,m,o", TakeJournal());
    // The name is the method's, not the argument's, so this ends all four loops although they were
    // started with n, n, m and o.
    InvokeInstance(runner.GetInstance(), "StopByName", {Text("Loop")});
    m_Frames->Frame();
    EXPECT_EQ("", TakeJournal()) << "every waiting coroutine of the name ends";
    EXPECT_TRUE(runner.GetActiveCoroutines().empty());

    InvokeInstance(runner.GetInstance(), "StartWith", {Text("Loop"), reinterpret_cast<MonoObject*>(Text("p"))});
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("Loop"), reinterpret_cast<MonoObject*>(Text("q"))});
    InvokeInstance(runner.GetInstance(), "StopLast");
    m_Frames->Frame();
    // p and q are written by the two starts; after StopLast the frame adds p alone.
    EXPECT_EQ("p,q,p", TakeJournal()) << "the coroutine object stops only its own coroutine";

    go.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_TRUE(runner.GetActiveCoroutines().empty());
    // Activating again must not bring the loop back, so the frame that follows has to leave the
    // journal empty.
    go.Activate();
    m_Frames->Frame();
    EXPECT_EQ("", TakeJournal()) << "deactivating the game object stops all coroutines";

    LogRecorder log;
    go.Deactivate(Orvel::kNormalDeactivate);
    Start(runner, "Once");
    EXPECT_EQ((std::vector<std::string>{"Coroutine 'Once' couldn't be started because the the game object 'Go' is "
                                        "inactive!"}),
              log.texts());
    go.Activate();
    Start(runner, "Missing");
    EXPECT_EQ("Coroutine 'Missing' couldn't be started!", log.texts().back());
    EXPECT_EQ("", TakeJournal());
}

TEST_F(CoroutineTest, ExceptionsAndSelfDestruction)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    LogRecorder log;
    Start(runner, "Throws");
    m_Frames->Frame();
    // The second frame shows that the coroutine is not resumed after its exception: it would add a
    // journal entry or a second log line.
    m_Frames->Frame();
    EXPECT_EQ("throw0", TakeJournal());
    EXPECT_EQ(1u, log.texts().size());
    EXPECT_TRUE(runner.GetActiveCoroutines().empty()) << "a throwing coroutine ends";

    // Collects first, so that coroutines which are already garbage do not raise the figure the end
    // of the test is compared with.
    CollectGarbageThoroughly();
    const int before = Coroutine::GetLiveCount();
    GameObject& other = NewGameObject("Other");
    DizoDadurized& doomed = Runner(other);
    // The ID is taken while the component exists, since the reference must not be used after the
    // destruction. Looking the ID up later shows whether the object is gone.
    const int doomedID = doomed.GetInstanceID();
    Start(doomed, "DestroysItself");
    for (int i = 0; i < 3; ++i)
        m_Frames->Frame();
    EXPECT_EQ("destroy0,destroy1", TakeJournal());
    EXPECT_EQ(nullptr, Object::IDToPointer(doomedID));
    // No delayed call may be left behind that would later resume a coroutine of the destroyed
    // component.
    EXPECT_EQ(0u, m_Calls->GetCallCount());
    // Less or equal, because a leftover of an earlier test may be collected here too and bring the
    // count below the starting figure.
    EXPECT_LE(LiveCoroutinesAfterCollecting(before), before);
}

TEST_F(CoroutineTest, ManagedCoroutineObjectsReleaseTheNativeOnes)
{
    // The live count is the whole process's: a coroutine of an earlier test that a stale word kept through the
    // collections before the count was read can still go in the middle of a round (a collection during the
    // starts finds it), which lowers the count by one. Such a straggler only ever leaves, and once gone it is
    // gone: a round that sees exactly its own two coroutines kept and then released is the proof, and a round a
    // straggler disturbed is played again. A native coroutine that is not kept, or not released, fails every round.
    std::string outcome;
    for (int round = 0; round < 3; ++round)
    {
        CollectGarbageThoroughly();
        const int before = Coroutine::GetLiveCount();
        GameObject& go = NewGameObject("Go");
        DizoDadurized& runner = Runner(go);
        InvokeInstance(runner.GetInstance(), "StartKept", {Text("Once")});
        InvokeInstance(runner.GetInstance(), "StartEnumerator");
        const int started = Coroutine::GetLiveCount() - before;
        m_Frames->Frame();
        EXPECT_EQ("once0,once0,once1,once1", TakeJournal());
        // Both coroutines have finished by now, so what still keeps the native ones is the managed
        // objects alone.
        const int kept = Coroutine::GetLiveCount() - before;
        InvokeStatic("Coroutines", "Runner", "Forget");
        InvokeInstance(runner.GetInstance(), "Begin", {Text("Quick")});
        EXPECT_EQ("quick", TakeJournal());
        // This can be negative when a straggler goes during the round; the text below shows that
        // as 0.
        const int left = LiveCoroutinesAfterCollecting(before) - before;
        outcome = "started " + std::to_string(started) + ", kept while managed objects point at them " +
                  std::to_string(kept) + ", left after collecting " + std::to_string(std::max(left, 0));
        // The same three conditions as in the expected text. If no round meets them, the
        // comparison after the loop prints the figures of the last one.
        if (started == 2 && kept == 2 && left <= 0)
            break;
    }
    EXPECT_EQ("started 2, kept while managed objects point at them 2, left after collecting 0", outcome);
}

// TryStart returns "started" or the exception's type and message as text. The message tells the
// two failures apart: "(null)" stands for a missing name or enumerator, and an empty one for a
// destroyed receiver.
TEST_F(CoroutineTest, ManagedStartAndStopArguments)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    MonoObject* self = runner.GetInstance();
    EXPECT_EQ("started", InvokeStaticString("Coroutines", "Runner", "TryStart", {self, Text("Quick")}));
    EXPECT_EQ("NullReferenceException: (null)", InvokeStaticString("Coroutines", "Runner", "TryStart", {self, nullptr}));
    EXPECT_EQ("NullReferenceException: (null)", InvokeStaticString("Coroutines", "Runner", "TryStartEnumerator", {self}));
    // Only the native component goes; self still points at the managed object, which is then a
    // receiver without a native side.
    DestroyObjectHighLevel(&runner, true);
    EXPECT_EQ("NullReferenceException: (null)", InvokeStaticString("Coroutines", "Runner", "TryStart", {self, nullptr}))
        << "the name is checked before the receiver";
    EXPECT_EQ("NullReferenceException: ", InvokeStaticString("Coroutines", "Runner", "TryStart", {self, Text("Quick")}));
    TakeJournal();
}

TEST(CoroutineRelease, LastReleaseAndFinaliserDeleteExactlyOnce)
{
    // The finaliser of the managed object runs on another thread while the
    // main thread lets go of the last reference: whatever the interleaving,
    // the coroutine is deleted once.
    const int before = Coroutine::GetLiveCount();
    for (int round = 0; round < 2000; ++round)
    {
        Coroutine* coroutine = new Coroutine();
        // The coroutine has two owners here, one native reference and the managed object. Each
        // thread gives up one of them, and whichever comes last has to delete.
        coroutine->m_RefCount = 1;
        coroutine->m_IsReferencedByMono = 1;
        // The thread spins on this flag so that both releases begin at nearly the same moment;
        // otherwise thread start-up would mostly decide the order.
        std::atomic<bool> go(false);
        std::thread finaliser([&] {
            while (!go.load())
            {
            }
            Coroutine::CleanupCoroutineGC(coroutine);
        });
        go.store(true);
        Coroutine::CleanupCoroutine(coroutine);
        // The thread uses go and coroutine by reference, so it has to finish before they leave
        // scope at the end of the round.
        finaliser.join();
    }
    // A coroutine that was never deleted leaves the count too high, and one deleted twice leaves
    // it too low.
    EXPECT_EQ(before, Coroutine::GetLiveCount());
}
