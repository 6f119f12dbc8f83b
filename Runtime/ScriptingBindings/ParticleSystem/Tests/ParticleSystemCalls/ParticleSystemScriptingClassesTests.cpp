// The particle system bindings' cache of managed classes: made on first use,
// refilled and cleared with the other modules' tables.

#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/ScriptingBindings/ParticleSystem/ParticleSystemScriptingClasses.h"

TEST(ParticleSystemScriptingClassesTest, TheTableIsMadeOnFirstUseAndMadeAgainAfterAClear)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    CleanupParticleSystemScriptingClasses();
    ASSERT_EQ(nullptr, s_ParticleSystemScriptingClasses);

    ParticleSystemScriptingClasses* table = GetParticleSystemScriptingClassesPtr();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(table, &GetParticleSystemScriptingClasses()) << "later calls return the same table";
    EXPECT_EQ(table, s_ParticleSystemScriptingClasses);
    MonoClass* particle = OptionalType("OrvelEngine.dll", "OrvelEngine", "Particle");
    ASSERT_NE(nullptr, particle) << "the engine assembly holds the script particle";
    EXPECT_EQ(particle, table->particle);

    // The registered clear frees the table; the next use makes it again.
    ClearModuleScriptingClasses();
    EXPECT_EQ(nullptr, s_ParticleSystemScriptingClasses);
    EXPECT_EQ(particle, GetParticleSystemScriptingClasses().particle);

    // The registered fill replaces the table with a freshly filled one.
    ParticleSystemScriptingClasses* before = s_ParticleSystemScriptingClasses;
    FillModuleScriptingClasses();
    ASSERT_NE(nullptr, s_ParticleSystemScriptingClasses);
    EXPECT_NE(before, s_ParticleSystemScriptingClasses);
    EXPECT_EQ(particle, s_ParticleSystemScriptingClasses->particle);
}
