#pragma once

// The fixture of the tests that run script components: game objects, script
// assets made from the test classes, the journal the test scripts write, and
// the time and delayed-call managers of a frame.

#include <string>
#include <vector>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

using Orvel::GameObject;

inline void SetClock(double seconds)
{
    TimeManager& time = *static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    time.m_FixedTime.m_CurFrameTime = seconds;
    time.m_DynamicTime.m_CurFrameTime = seconds;
    time.m_ActiveTime.m_CurFrameTime = seconds;
}

/// The delayed-call passes of the player loop, in its order, for tests that
/// step frames by hand: a new frame (count and clock), the pass after the
/// updates, the pass after a fixed step, the pass after the late updates, the
/// end of the frame after rendering.
class TestFrameDriver
{
public:
    explicit TestFrameDriver(DelayedCallManager& calls) : m_Calls(calls) {}

    void BeginFrame(double seconds = 0.02)
    {
        TimeManager& time = *static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
        ++time.m_FrameCount;
        m_Clock += seconds;
        SetClock(m_Clock);
    }
    void AfterUpdate() { m_Calls.Update(DelayedCallManager::kDelayedCallFrame | DelayedCallManager::kDelayedCallAfterInput); }
    void AfterFixedStep() { m_Calls.Update(DelayedCallManager::kDelayedCallFixedStep); }
    void AfterLateUpdate() { m_Calls.Update(DelayedCallManager::kDelayedCallFrame); }
    void EndOfFrame() { m_Calls.Update(DelayedCallManager::kDelayedCallEndOfFrame); }
    /// A whole frame, with or without a fixed step.
    void Frame(bool fixedStep = false)
    {
        BeginFrame();
        AfterUpdate();
        if (fixedStep)
            AfterFixedStep();
        AfterLateUpdate();
        EndOfFrame();
    }
    double Clock() const { return m_Clock; }

private:
    DelayedCallManager& m_Calls;
    double m_Clock = 10.0;
};

inline std::string TakeJournal()
{
    return InvokeStaticString("Lifecycle", "Journal", "Take");
}

class ScriptComponentTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        TakeJournal();
        SetIsWorldPlaying(true);
    }

    void TearDown() override
    {
        GameObjectTest::TearDown();
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
        m_Scripts.clear();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        TakeJournal();
    }

    MonoScript& Script(const char* className, const char* nameSpace = "Lifecycle")
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(TestClass(nameSpace, className));
        EXPECT_NE(nullptr, script) << className;
        m_Scripts.push_back(script);
        return *script;
    }

    /// A behaviour as the loader makes it: attached, enabled or not, its script
    /// read, then awoken as loaded from a file.
    DizoDadurized& Loaded(GameObject& go, const char* className, bool enabled, const char* nameSpace = "Lifecycle")
    {
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetEnabled(enabled);
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(&Script(className, nameSpace)));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        return *behaviour;
    }

    DizoDadurized& Scriptable(const char* className)
    {
        DizoDadurized* behaviour = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
        behaviour->SetScript(PPtr<MonoScript>(&Script(className)));
        return *behaviour;
    }

    DelayedCallManager& WithDelayedCalls()
    {
        TimeManager* time = NewObject<TimeManager>(ClassTraits_TimeManager::kClassID);
        DelayedCallManager* calls = NewObject<DelayedCallManager>(ClassTraits_DelayedCallManager::kClassID);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
        return *calls;
    }

    std::vector<MonoScript*> m_Scripts;
};
