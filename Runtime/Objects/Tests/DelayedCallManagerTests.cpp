/*
 * Drives DelayedCallManager with a fake clock and logs calls and cleanups as text, so that the
 * cases can compare their exact order. Schedule goes through CallDelayed to the manager that SetUp
 * puts into the context, and Pass runs one Update with a mode mask and returns the events of that
 * pass alone. In the cases, mode bits 1, 2 and 4 choose the passes a call runs in, 8 holds it back
 * until a later frame, and 64 makes it run when the manager is cleared.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Objects/DelayedCallManager.h"

namespace
{
typedef DelayedCallManager DCM;

std::vector<std::string> gEvents;
std::function<void(Object*, const char*)> gOnCall;

/// The callback of these tests: the user data is the call's name.
void Call(Object* object, void* userData)
{
    // Logged before the hook runs, so whatever the hook causes appears after the call's own entry.
    gEvents.push_back(std::string("call ") + static_cast<const char*>(userData));
    if (gOnCall)
        gOnCall(object, static_cast<const char*>(userData));
}
void OtherCall(Object*, void* userData)
{
    gEvents.push_back(std::string("other ") + static_cast<const char*>(userData));
}
void Cleanup(void* userData)
{
    gEvents.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}
bool SameName(void* callUserData, void* cancelUserData)
{
    // Compares the characters, so two equal names match even at different addresses.
    return std::string(static_cast<const char*>(callUserData)) == static_cast<const char*>(cancelUserData);
}

DCM::DelayedCallMode Mode(int bits)
{
    // An int does not convert to the enum by itself; the cast lets the cases combine bits, such as
    // 2 | 8 for 10.
    return (DCM::DelayedCallMode)bits;
}

/// The clocks of these tests, shaped as the time manager's.
struct FakeClock
{
    double m_CurFrameTime = 0.0;
};
struct FakeTime
{
    FakeClock m_FixedTime;
    FakeClock m_DynamicTime;
    FakeClock m_ActiveTime;
    int m_FrameCount = 0;
};
FakeTime gTime;

// Takes no argument, so the clocks it reads have to be global.
DelayedCallTimes ReadFakeTime()
{
    DelayedCallTimes times;
    times.fixedTime = gTime.m_FixedTime.m_CurFrameTime;
    times.frameTime = gTime.m_DynamicTime.m_CurFrameTime;
    times.activeTime = gTime.m_ActiveTime.m_CurFrameTime;
    times.frameCount = gTime.m_FrameCount;
    return times;
}

// Writable arrays, because user data is passed as void*, to which a string literal does not
// convert.
char kA[] = "a";
char kB[] = "b";
char kC[] = "c";
char kD[] = "d";

class DelayedCallTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gEvents.clear();
        gOnCall = nullptr;
        gTime = FakeTime();
        // The time source is global, so the former one is kept here and put back in TearDown for
        // the tests that follow.
        previousSource = GetDelayedCallTimeSource();
        SetDelayedCallTimeSource(&ReadFakeTime);
        manager = NewObject<DCM>(ClassTraits_DelayedCallManager::kClassID);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
        target = &NewGameObject("Target");
        // Each clock starts at 10, so a delay of 1 is due at 11 unless a case sets the clocks
        // apart.
        SetTime(10.0);
    }
    void TearDown() override
    {
        // The hook goes first, so that no call run during the teardown reaches a lambda of the
        // finished case. The base teardown still finds the manager slot and the fake clock in
        // place; both are taken away after it.
        gOnCall = nullptr;
        GameObjectTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        SetDelayedCallTimeSource(previousSource);
    }

    void SetTime(double seconds)
    {
        time->m_FixedTime.m_CurFrameTime = seconds;
        time->m_DynamicTime.m_CurFrameTime = seconds;
        time->m_ActiveTime.m_CurFrameTime = seconds;
    }
    void NextFrame() { ++time->m_FrameCount; }
    void Schedule(char* name, float delay, int mode, float repeatRate = 0.0f, Object* object = nullptr)
    {
        // A null object stands for target, so this helper cannot schedule a call without an
        // object.
        CallDelayed(&Call, PPtr<Object>(object != nullptr ? object : target), delay, name, repeatRate, &Cleanup, Mode(mode));
    }
    std::vector<std::string> Pass(int modeMask)
    {
        gEvents.clear();
        manager->Update(modeMask);
        return gEvents;
    }

    FakeTime* time = &gTime;
    DelayedCallTimeSource previousSource = nullptr;
    DCM* manager = nullptr;
    Orvel::GameObject* target = nullptr;
};

TEST_F(DelayedCallTest, EqualTimesRunInSchedulingOrderAndThePassStopsAtTheFirstCallNotDue)
{
    Schedule(kA, 1.0f, 2);
    Schedule(kB, 0.5f, 2);
    Schedule(kC, 1.0f, 2);
    Schedule(kD, 3.0f, 2);
    // At 11, b (due at 10.5) runs before a and c (both due at 11), which keep their scheduling
    // order. Only d, due at 13, is left.
    SetTime(11.0);
    EXPECT_EQ((std::vector<std::string>{"call b", "cleanup b", "call a", "cleanup a", "call c", "cleanup c"}), Pass(2));
    EXPECT_EQ(1u, manager->GetCallCount());
}

TEST_F(DelayedCallTest, TheDueTimeCountsFromTheClockOfTheMode)
{
    struct Case
    {
        int mode;
        double dueAt;
    };
    // Fixed clock 10, frame clock 20, active clock 30.
    for (const Case& c : {Case{1, 11.0}, Case{2, 21.0}, Case{3, 11.0}, Case{4, 31.0}})
    {
        // The clocks differ while scheduling, so the due time tells which one was read: mode 3,
        // which is 1 | 2, gives 11 from the fixed clock and not 21 from the frame clock.
        time->m_FixedTime.m_CurFrameTime = 10.0;
        time->m_DynamicTime.m_CurFrameTime = 20.0;
        time->m_ActiveTime.m_CurFrameTime = 30.0;
        Schedule(kA, 1.0f, c.mode);
        // Only the active clock moves from here on, so it alone decides whether a call is due,
        // whichever clock the due time was counted from. In mode 2 the call waits at 20.99 and
        // runs at 21.
        time->m_ActiveTime.m_CurFrameTime = c.dueAt - 0.01;
        EXPECT_TRUE(Pass(c.mode).empty()) << c.mode;
        time->m_ActiveTime.m_CurFrameTime = c.dueAt;
        EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a"}), Pass(c.mode)) << c.mode;
    }
}

TEST_F(DelayedCallTest, ACallScheduledDuringAPassWaitsForALaterPass)
{
    gOnCall = [this](Object*, const char* name) {
        if (std::string(name) == "a")
        {
            // Both calls are due at once, yet neither may run in the pass that schedules it;
            // otherwise a callback that schedules itself again could keep the pass from ending.
            Schedule(kB, 0.0f, 2);
            Schedule(kC, 0.0f, 2 | 8);
        }
    };
    Schedule(kA, 0.0f, 2);
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a"}), Pass(2));
    // The second frame pass of the same frame runs the frame call, not the next-frame one.
    EXPECT_EQ((std::vector<std::string>{"call b", "cleanup b"}), Pass(2));
    EXPECT_TRUE(Pass(2).empty());
    NextFrame();
    EXPECT_EQ((std::vector<std::string>{"call c", "cleanup c"}), Pass(2));
}

TEST_F(DelayedCallTest, NegativeDelaysAreDueInTheNextMatchingPass)
{
    Schedule(kA, -10.0f, 1 | 2 | 4);
    // 32 shares no bit with the call's mode, so the call stays in the list although it is long
    // due.
    EXPECT_TRUE(Pass(32).empty());
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a"}), Pass(4));
}

TEST_F(DelayedCallTest, ACallOfADestroyedObjectOnlyCleansUp)
{
    Object* doomed = NewObject(ClassTraits_GameObject::kClassID);
    Schedule(kA, 0.0f, 2, 0.0f, doomed);
    // The negative rate would keep b in the list, but with its object gone it is cleaned up and
    // dropped like the one-shot call.
    Schedule(kB, 0.0f, 2, -1.0f, doomed);
    DestroySingleObject(doomed);
    EXPECT_EQ((std::vector<std::string>{"cleanup a", "cleanup b"}), Pass(2));
    EXPECT_EQ(0u, manager->GetCallCount());
}

TEST_F(DelayedCallTest, RepeatingCalls)
{
    // A repeat rate of 0 is a one-shot call.
    Schedule(kA, 0.0f, 2, 0.0f);
    // A negative rate keeps the call due; with bit 8 it runs once per frame.
    Schedule(kB, 0.0f, 2 | 8, -1.0f);
    // A positive rate moves the due time on.
    Schedule(kC, 1.0f, 2, 2.0f);

    NextFrame();
    SetTime(11.0);
    // No cleanup follows b and c, since a repeating call still needs its user data. c moves from
    // 11 to 13, so it is missing from the pass at 12; b has to wait for the next frame.
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a", "call b", "call c"}), Pass(2));
    EXPECT_TRUE(Pass(2).empty());
    NextFrame();
    SetTime(12.0);
    EXPECT_EQ(std::vector<std::string>{"call b"}, Pass(2));
    NextFrame();
    SetTime(13.0);
    EXPECT_EQ((std::vector<std::string>{"call b", "call c"}), Pass(2));
    EXPECT_EQ(2u, manager->GetCallCount());
}

TEST_F(DelayedCallTest, ACallOfAnotherPassStaysWithoutBlockingLaterCalls)
{
    // Due at 10, a sorts before b at 10.5 but is not meant for pass 2. The pass has to step over
    // it, not stop as it does at a call that is not yet due.
    Schedule(kA, 0.0f, 1);
    Schedule(kB, 0.5f, 2);
    SetTime(11.0);
    EXPECT_EQ((std::vector<std::string>{"call b", "cleanup b"}), Pass(2));
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a"}), Pass(1));
}

TEST_F(DelayedCallTest, CancellingTheNextCallFromACallbackPreventsIt)
{
    gOnCall = [this](Object*, const char* name) {
        if (std::string(name) == "a")
            manager->CancelCallDelayed(PPtr<Object>(target), &Call, &SameName, kB);
    };
    Schedule(kA, 0.0f, 2);
    Schedule(kB, 0.0f, 2);
    Schedule(kC, 0.0f, 2);
    // Cancelling releases b's user data at once, in the middle of a's turn, while a's own is
    // released after its callback returns. The pass must then carry on with c and not with the
    // removed b.
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup b", "cleanup a", "call c", "cleanup c"}), Pass(2));
}

TEST_F(DelayedCallTest, CancellingAndLookingUpCalls)
{
    Object* other = NewObject(ClassTraits_GameObject::kClassID);
    Schedule(kA, 5.0f, 2);
    Schedule(kB, 4.0f, 2);
    CallDelayed(&OtherCall, PPtr<Object>(target), 6.0f, kC, 0.0f, &Cleanup, Mode(2));
    Schedule(kD, 1.0f, 2, 0.0f, other);

    EXPECT_TRUE(manager->HasDelayedCall(PPtr<Object>(target), &Call, nullptr, nullptr));
    EXPECT_TRUE(manager->HasDelayedCall(PPtr<Object>(target), &Call, &SameName, kA));
    // There is a call named d, but it belongs to the other object.
    EXPECT_FALSE(manager->HasDelayedCall(PPtr<Object>(target), &Call, &SameName, kD));
    EXPECT_FALSE(manager->HasDelayedCall(PPtr<Object>(other), &OtherCall, nullptr, nullptr));

    // Without a match function, each call of this callback on the object is cancelled. The
    // cleanups follow the due times, b at 14 and a at 15, not the scheduling order; c stays
    // because its callback differs.
    manager->CancelCallDelayed(PPtr<Object>(target), &Call, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"cleanup b", "cleanup a"}), gEvents);
    gEvents.clear();
    // Either of the two callbacks is enough for a match: no Call is left on the target, but c uses
    // OtherCall.
    manager->CancelCallDelayed2(PPtr<Object>(target), &Call, &OtherCall);
    EXPECT_EQ(std::vector<std::string>{"cleanup c"}, gEvents);
    gEvents.clear();
    manager->CancelAllCallDelayed(PPtr<Object>(other));
    EXPECT_EQ(std::vector<std::string>{"cleanup d"}, gEvents);
    EXPECT_EQ(0u, manager->GetCallCount());
}

TEST_F(DelayedCallTest, ClearingRunsClearTimeCallbacksOfLiveObjectsAndEveryCleanup)
{
    Object* gone = NewObject(ClassTraits_GameObject::kClassID);
    Schedule(kA, 2.0f, 2 | 64);
    Schedule(kB, 1.0f, 2);
    Schedule(kC, 3.0f, 2 | 64, 0.0f, gone);
    DestroySingleObject(gone);

    // Calls are cleared in order of due time: b at 11 has no bit 64 and is only cleaned up, a at
    // 12 is called first, and c at 13 has the bit but no object any more.
    manager->ClearAll();
    EXPECT_EQ((std::vector<std::string>{"cleanup b", "call a", "cleanup a", "cleanup c"}), gEvents);
    EXPECT_EQ(0u, manager->GetCallCount());
}

// A clear-time callback that cancels its own call (or the next one) while the
// manager clears: every user data is cleaned up exactly once.
TEST_F(DelayedCallTest, ClearTimeCallbacksMayCancelCallsWithoutADoubleCleanup)
{
    Schedule(kA, 1.0f, 2 | 64);
    Schedule(kB, 2.0f, 2 | 64);
    Schedule(kC, 3.0f, 2);
    gOnCall = [this](Object*, const char* name) {
        if (std::string(name) == "a")
            manager->CancelCallDelayed(PPtr<Object>(target), &Call, &SameName, kA);
        if (std::string(name) == "b")
            manager->CancelCallDelayed(PPtr<Object>(target), &Call, &SameName, kC);
    };
    manager->ClearAll();
    // a is cleaned up once although it cancels itself while running. b cancels c, so c's cleanup
    // comes before that of b, whose callback has not returned yet.
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a", "call b", "cleanup c", "cleanup b"}), gEvents);
    EXPECT_EQ(0u, manager->GetCallCount());
}

TEST_F(DelayedCallTest, DelayedDestructionHappensAtItsPassOrWhenCleared)
{
    Orvel::GameObject& soon = NewGameObject("Soon");
    Orvel::GameObject& never = NewGameObject("Never");
    // The IDs are taken now because the references dangle once the objects are destroyed; looking
    // up the ID of a destroyed object gives null.
    const int soonID = soon.GetInstanceID();
    const int neverID = never.GetInstanceID();
    DestroyObjectDelayed(&soon, 1.0f);
    DestroyObjectDelayed(&never, 100.0f);
    DestroyObjectDelayed(nullptr, 0.5f);
    DestroyObjectDelayed(nullptr, 200.0f);

    SetTime(11.0);
    manager->Update(1);
    EXPECT_EQ(nullptr, Object::IDToPointer(soonID));
    EXPECT_NE(nullptr, Object::IDToPointer(neverID));
    // A null object takes up a call as well. Those due at 10.5 and 11 are gone, which leaves the
    // ones due at 110 and 210.
    EXPECT_EQ(2u, manager->GetCallCount());

    manager->ClearAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(neverID));
    EXPECT_EQ(0u, manager->GetCallCount());
}

TEST_F(DelayedCallTest, DestroyingTheManagerClearsItAndItsSlot)
{
    Schedule(kA, 1.0f, 2 | 64);
    // Destruction has to clear the calls as ClearAll does: a carries bit 64, so it runs although
    // its due time of 11 has not come.
    DestroySingleObject(manager);
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a"}), gEvents);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));

    // Without a manager nothing is scheduled; the user data is released at once.
    gEvents.clear();
    Schedule(kB, 1.0f, 2);
    EXPECT_EQ(std::vector<std::string>{"cleanup b"}, gEvents);
}

TEST_F(DelayedCallTest, WithoutATimeSourceEveryClockReadsZero)
{
    SetDelayedCallTimeSource(nullptr);
    Schedule(kA, 0.0f, 2);
    Schedule(kB, 0.5f, 2);
    Schedule(kC, 0.0f, 2 | 8);
    // Were the fake clock (at 10) still read, b would be due at 10.5 and never now.
    SetTime(100.0);
    NextFrame();
    // a is due at 0 and runs. b at 0.5 never comes due, and c waits for a frame after 0, which
    // NextFrame cannot bring about because it only advances the fake clock; so two calls remain.
    EXPECT_EQ((std::vector<std::string>{"call a", "cleanup a"}), Pass(2));
    EXPECT_EQ(2u, manager->GetCallCount());
}
}
