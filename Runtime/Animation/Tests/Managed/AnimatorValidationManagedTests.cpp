// The Animator's validation of state machine behaviour callbacks: what a
// script cache keeps of a behaviour class, with the scripting runtime started.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Mono/MonoScriptCache.h"

namespace
{
// Builds a real script cache for a named fixture class and looks at what two outcomes leave
// behind: the numbered method slots and the logged messages. SetUp puts the Animator's validators
// in the table, Build creates the cache under a log recorder, and TearDown releases what Build
// collected, so a test gets a reference it must not release.
class AnimatorValidationManagedTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        // Other fixtures install permissive stand-ins in the same table: the Animator's come back here.
        Animator::RegisterStateMachineValidators();
        ScriptComponentTest::SetUp();
    }
    void TearDown() override
    {
        for (MonoScriptCache* cache : m_Caches)
            cache->Release();
        m_Caches.clear();
        ScriptComponentTest::TearDown();
    }

    MonoScriptCache& Build(const char* name, std::vector<std::string>& log)
    {
        MonoClass* klass = FixtureAssemblyClass(ORVEL_ANIMATION_TEST_SCRIPTS, "AnimatorValidationFixtures", name);
        EXPECT_NE(nullptr, klass) << name;
        // The recorder starts just before the cache is created, so the returned texts come from
        // that creation and not from the class look-up.
        LogRecorder recorder;
        MonoScriptCache* cache =
            CreateMonoScriptCache(std::string("Tests:AnimatorValidationFixtures:") + name, klass, 0, nullptr);
        log = recorder.texts();
        m_Caches.push_back(cache);
        return *cache;
    }

    std::vector<MonoScriptCache*> m_Caches;
};
}

TEST_F(AnimatorValidationManagedTest, AStateCallbackWithAWrongParameterIsReportedAndDropped)
{
    std::vector<std::string> log;
    MonoScriptCache& cache = Build("WrongStateInfo", log);
    // Slot 21 holds OnStateEnter; a rejected method leaves the slot null instead of failing the
    // whole cache.
    EXPECT_TRUE(cache.methods[21].IsNull());
    ASSERT_EQ(1u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("OnStateEnter")) << log[0];
    EXPECT_NE(std::string::npos, log[0].find("The function parameters have to be of type")) << log[0];
}

TEST_F(AnimatorValidationManagedTest, CallbacksWithoutParametersPassUnchecked)
{
    std::vector<std::string> log;
    MonoScriptCache& cache = Build("NoParameters", log);
    EXPECT_FALSE(cache.methods[22].IsNull()) << "OnStateExit";
    EXPECT_FALSE(cache.methods[26].IsNull()) << "OnStateMachineEnter";
    // The class lacks this method, so its slot is null too, but absence logs nothing.
    EXPECT_TRUE(cache.methods[21].IsNull()) << "no OnStateEnter";
    EXPECT_TRUE(log.empty());
}
