// Playables of managed classes: the script callbacks the engine calls and the
// manager's cache of a class's overrides, with the scripting runtime started.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <string>

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/Tests/DirectorTestSupport.h"
#include "Runtime/Mono/ScriptingMarshalling.h"

namespace
{
MonoClass* PlayableFixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_DIRECTOR_TEST_SCRIPTS, "PlayableFixtures", name);
}

// Taking also empties the managed journal, so each call returns only what the scripts wrote since
// the one before.
std::string TakePlayableJournal()
{
    return TakeFixtureJournal(PlayableFixture("Journal"));
}

class PlayableManagedTest : public ScriptComponentTest
{
protected:
    void TearDown() override
    {
        // Runs a stage first, so that playables the test scheduled are destroyed while the base
        // fixture's set-up is still in place.
        GetDirectorManager().ExecuteStage(kStageRenderImage);
        ScriptComponentTest::TearDown();
    }
    Playable* NewScriptPlayable(const char* className)
    {
        MonoClass* klass = PlayableFixture(className);
        EXPECT_NE(nullptr, klass) << className;
        // Carries the Director label because the manager destroys it: each test ends by calling
        // ScheduleForDestruction and leaves the rest to TearDown.
        return new (kMemDirector, 16, __FILE__, __LINE__) Playable(klass);
    }
};

TEST_F(PlayableManagedTest, APrepareOnlyClassIsCalledWithTheFrameAndKeepsItsInputsTime)
{
    // Discards entries left by earlier tests, which would otherwise precede the text compared
    // below.
    TakePlayableJournal();
    Playable* playable = NewScriptPlayable("PrepareOnly");
    ASSERT_NE(nullptr, playable->GetScriptObject());
    EXPECT_GE(playable->GetScriptMethodIndex(), 1);
    // Having a script method keeps the playable off the workers.
    EXPECT_FALSE(playable->IsMultithreadable());

    DirectorTestJournal journal;
    RecordingPlayable input("input", &journal);
    ASSERT_TRUE(Playable::Connect(&input, playable, 0, -1));
    FrameData frame;
    frame.m_FrameCounter = 3;
    frame.m_CurrentTime = 0.5;
    frame.m_PreviousTime = 0.25;
    frame.m_TimeScale = 2.0f;
    playable->PrepareFrame(frame, nullptr);
    // The script writes the counter as it is and the other values times 100: 0.5 gives 50, 0.25
    // gives 25 and 2.0 gives 200.
    EXPECT_EQ("prepare 3 50 25 200", TakePlayableJournal());
    playable->SetTime(1.0);
    EXPECT_TRUE(journal.timesSet.empty()) << "no \"OnSetTime\" override: the inputs keep their time";
    EXPECT_EQ("", TakePlayableJournal());

    // The input lives on the stack and goes before the playable does, so the link has to be cut
    // first.
    playable->Disconnect(0);
    // The managed side's pointer field is cleared as the playable is handed back.
    ScriptingObjectWithIntPtrField<Playable>(playable->GetScriptObject()).SetPtr(playable);
    playable->ScheduleForDestruction();
    // Already cleared by the schedule itself, before a stage destroys the native object.
    EXPECT_EQ(nullptr, ScriptingObjectWithIntPtrField<Playable>(playable->GetScriptObject()).GetPtr());
}

TEST_F(PlayableManagedTest, TheOverrideCacheSharesGenericClassesAndMarksClassesWithoutOverrides)
{
    DirectorManager& director = GetDirectorManager();
    const int16_t prepareOnly = director.CacheScriptingMethodsForClass(PlayableFixture("PrepareOnly"));
    EXPECT_GE(prepareOnly, 1);
    // The generic class gets the same index back instead of an entry of its own.
    EXPECT_EQ(prepareOnly, director.CacheScriptingMethodsForClass(PlayableFixture("GenericPrepare`1")));
    EXPECT_FALSE(director.GetScriptMethods(prepareOnly).methods[PlayableScriptMethods::kPrepareFrame].IsNull());
    EXPECT_TRUE(director.GetScriptMethods(prepareOnly).methods[PlayableScriptMethods::kOnSetTime].IsNull());
    // Classes with an override get an index from 1 up, and -1 stands for none.
    EXPECT_EQ(-1, director.CacheScriptingMethodsForClass(PlayableFixture("Quiet")));

    Playable* quiet = NewScriptPlayable("Quiet");
    EXPECT_EQ(-1, quiet->GetScriptMethodIndex());
    // With no override to call, no script code ties the playable to the main thread.
    EXPECT_TRUE(quiet->IsMultithreadable());
    quiet->ScheduleForDestruction();
}
}
