/*
 * Attaches script behaviours to one object, runs the render manager's OnRenderObject pass, and
 * reads from a managed journal which scripts were called and in what order. The scripts change
 * each other's enabled state in the middle of a pass, through static fields that SetStatic fills
 * with a behaviour's managed object. Taking the journal empties it, so each expected text
 * describes a single pass.
 */
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Rendering/RenderManager.h"

// OnRenderObject of script components through the render manager, with the
// scripting runtime started.

namespace
{
MonoClass* Fixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_RENDERING_TEST_SCRIPTS, "RenderFixtures", name);
}

std::string TakeRenderJournal()
{
    return TakeFixtureJournal(Fixture("Journal"));
}

/// Stores behaviour's managed object in the static field of a fixture class.
void SetStatic(const char* className, const char* field, DizoDadurized* behaviour)
{
    MonoClass* klass = Fixture(className);
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    // A null behaviour stores a null reference, which is how a field is cleared. For a
    // reference-type field Mono takes the object pointer itself, not the address of a variable
    // holding it.
    MonoObject* value = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    mono_field_static_set_value(vtable, mono_class_get_field_from_name(klass, field), value);
}

class RenderObjectScriptTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        ASSERT_NE(nullptr, Fixture("Journal"));
        TakeRenderJournal();
    }
    void TearDown() override
    {
        // Static fields outlive the test, so they are reset before the base class tears down the
        // objects they refer to.
        SetStatic("Disabler", "victim", nullptr);
        SetStatic("Enabler", "latecomer", nullptr);
        ScriptComponentTest::TearDown();
    }

    /// A behaviour of a fixture class, attached and awoken as loaded.
    DizoDadurized& Attach(GameObject& go, const char* className, bool enabled)
    {
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Set before the component is added and awoken, so a behaviour attached with false starts
        // out disabled instead of being switched off later.
        behaviour->SetEnabled(enabled);
        go.AddComponentInternal(behaviour);
        MonoScript* script = CreateMonoScriptFromScriptingType(Fixture(className));
        EXPECT_NE(nullptr, script) << className;
        m_Scripts.push_back(script);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        return *behaviour;
    }
};
} // namespace

TEST_F(RenderObjectScriptTest, AScriptTurnedOffDuringThePassIsNotCalled)
{
    GameObject& go = NewGameObject("Go");
    // The order of attachment matters: Disabler runs first, so the victim is still waiting for its
    // call in the same pass when it is turned off.
    Attach(go, "Disabler", true);
    DizoDadurized& victim = Attach(go, "Victim", true);
    SetStatic("Disabler", "victim", &victim);
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("Disabler", TakeRenderJournal());
    EXPECT_FALSE(victim.GetEnabled());

    // With no victim to turn off, Disabler leaves the other script alone and both are called.
    SetStatic("Disabler", "victim", nullptr);
    victim.SetEnabled(true);
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("Disabler,Victim", TakeRenderJournal());
}

TEST_F(RenderObjectScriptTest, AScriptRegisteredDuringThePassWaitsForTheNextPass)
{
    GameObject& go = NewGameObject("Go");
    Attach(go, "Enabler", true);
    DizoDadurized& latecomer = Attach(go, "Latecomer", false);
    SetStatic("Enabler", "latecomer", &latecomer);
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("Enabler", TakeRenderJournal());
    // Enabling took effect during the pass, yet the journal held Enabler alone. The second pass
    // then calls both.
    EXPECT_TRUE(latecomer.GetEnabled());
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("Enabler,Latecomer", TakeRenderJournal());
}
