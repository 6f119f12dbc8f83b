// The generic binding cache on script components with the scripting runtime
// started: which script fields bind, object references, and the entries of
// script classes across a domain reload.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/Transform.h"

using namespace OrvelEngine::Animation;

namespace
{
// Binds animation curves to fields of script components and checks the writes by reading the
// managed objects directly. AddScript makes a component with a live instance, Bind takes a field
// name through the generic cache, and Field bypasses the cache to see what was stored. The cache
// is shared by all tests, so those that use it first drop its script entries with DidReloadDomain.
// The last test runs the same fixture classes through the older AnimationBinder.
MonoClass* AnimationFixtureClass(const char* name)
{
    return FixtureAssemblyClass(ORVEL_ANIMATION_TEST_SCRIPTS, "AnimationFixtures", name);
}

class GenericBindingManagedTest : public ScriptComponentTest
{
protected:
    DizoDadurized& AddScript(GameObject& go, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(AnimationFixtureClass(className));
        EXPECT_NE(nullptr, script);
        m_Scripts.push_back(script);
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The component is attached before it gets its script, and it is woken last; the tests
        // then expect GetInstance to be non-null.
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        return *behaviour;
    }
    int Bind(const char* attribute, bool pptr, int script, GameObject& go, BoundCurve& bound)
    {
        GenericBinding binding;
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        cache.CreateGenericBinding("", 114, script, attribute, pptr, binding);
        Transform& transform = go.GetComponentTransform();
        // One flag both marks the binding and picks the bind function, so the two cannot disagree.
        // The result is -1 when nothing binds.
        return pptr ? cache.BindPPtrGeneric(binding, transform, bound) : cache.BindGeneric(binding, transform, bound);
    }
    template<class T>
    T Field(DizoDadurized& behaviour, const char* name)
    {
        // T must have the size of the managed field, because mono copies the field's bytes
        // straight into the local. For a reference field the copied value is the object pointer.
        // The name must exist, as the field look-up is not checked.
        MonoObject* instance = behaviour.GetInstance();
        T value{};
        mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), name), &value);
        return value;
    }
};

TEST_F(GenericBindingManagedTest, ScriptFieldsBindByTypeAndEngineReferencesByClass)
{
    GameObject& go = NewGameObject("Animated");
    DizoDadurized& behaviour = AddScript(go, "AnimatedFields");
    ASSERT_NE(nullptr, behaviour.GetInstance());
    const int script = m_Scripts.back()->GetInstanceID();
    GenericAnimationBindingCache::DidReloadDomain(); // entries of earlier tests go

    BoundCurve speed;
    ASSERT_EQ(kBindResultFloat, Bind("speed", false, script, go, speed));
    EXPECT_EQ((uint32_t)OrvelEngine::Animation::kBindFloat, speed.bindType);
    EXPECT_EQ(&behaviour, speed.targetObject);
    // The starting value comes from the fixture script, so reading it proves that the binding
    // points at the right field before anything is written.
    EXPECT_EQ(1.5f, GetBoundCurveFloatValue(speed));
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 4.0f));
    EXPECT_EQ(4.0f, Field<float>(behaviour, "speed"));

    BoundCurve flag;
    ASSERT_EQ(kBindResultBool, Bind("flag", false, script, go, flag));
    // A bool field is animated through the float functions; zero is stored as false.
    EXPECT_TRUE(SetBoundCurveFloatValue(flag, 0.0f));
    EXPECT_FALSE(Field<bool>(behaviour, "flag"));

    // One curve serves the three failing binds, so its type and target must still be empty at the
    // end.
    BoundCurve none;
    EXPECT_EQ(-1, Bind("count", false, script, go, none)) << "an int field";
    EXPECT_EQ(0u, none.bindType);
    EXPECT_EQ(-1, Bind("partner", true, script, go, none)) << "a reference to another script class";
    EXPECT_EQ(-1, Bind("target", false, script, go, none)) << "a reference bound as a float curve";
    EXPECT_EQ(0u, none.bindType);
    EXPECT_EQ(nullptr, none.targetObject);

    BoundCurve texture;
    // For an object reference the success result is the class number of the field's declared type:
    // 28 here, 21 for the material and 4 for the transform below. Float and bool fields return
    // their kBindResult constants.
    EXPECT_EQ(28, Bind("texture", true, script, go, texture)) << "the referenced class";
    EXPECT_EQ((uint32_t)kBindScriptObjectReference, texture.bindType);
    BoundCurve material;
    EXPECT_EQ(21, Bind("material", true, script, go, material)) << "a material reference";
    EXPECT_EQ((uint32_t)kBindScriptObjectReference, material.bindType);
    EXPECT_EQ(&behaviour, material.targetObject);

    // Object references are stored as the object's managed wrapper.
    BoundCurve target;
    ASSERT_EQ(4, Bind("target", true, script, go, target));
    Transform& transform = go.GetComponentTransform();
    // A null reference reads as instance ID 0, and writing 0 further down stores null again.
    EXPECT_EQ(0, GetBoundCurveIntValue(target));
    EXPECT_TRUE(SetBoundCurveIntValue(target, transform.GetInstanceID()));
    // The second write of the same ID returns false because the field already holds that object;
    // the result says whether something changed.
    EXPECT_FALSE(SetBoundCurveIntValue(target, transform.GetInstanceID()));
    EXPECT_EQ(transform.GetInstanceID(), GetBoundCurveIntValue(target));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(&transform), Field<MonoObject*>(behaviour, "target"));
    EXPECT_TRUE(SetBoundCurveIntValue(target, 0));
    EXPECT_EQ(nullptr, Field<MonoObject*>(behaviour, "target"));

    // A script that is not on the object, or no script at all.
    BoundCurve missing;
    // A stale value set on purpose, so the zero seen after the failed bind shows that the function
    // resets the type itself.
    missing.bindType = 77;
    AddScript(NewGameObject("Other"), "OtherAnimatedFields");
    // The script exists and has a component, but on another object. The binding has to search the
    // given transform's object, so it finds nothing.
    EXPECT_EQ(-1, Bind("speed", false, m_Scripts.back()->GetInstanceID(), go, missing));
    EXPECT_EQ(0u, missing.bindType);
    EXPECT_EQ(-1, Bind("speed", false, 0, go, missing));
}

TEST_F(GenericBindingManagedTest, ScriptEntriesAreRegeneratedAfterADomainReload)
{
    GameObject& go = NewGameObject("Animated");
    DizoDadurized& first = AddScript(go, "AnimatedFields");
    DizoDadurized& second = AddScript(go, "OtherAnimatedFields");
    // The list keeps the order of the AddScript calls, so index 0 belongs to the first component
    // and index 1 to the second.
    const int firstScript = m_Scripts[0]->GetInstanceID();
    const int secondScript = m_Scripts[1]->GetInstanceID();
    GenericAnimationBindingCache::DidReloadDomain(); // entries of earlier tests go
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();

    BoundCurve bound;
    ASSERT_EQ(kBindResultFloat, Bind("speed", false, firstScript, go, bound));
    EXPECT_EQ(&first, bound.targetObject);
    ASSERT_EQ(kBindResultFloat, Bind("speed", false, secondScript, go, bound));
    EXPECT_EQ(&second, bound.targetObject);
    // Both classes have a field called speed; 2.5 is the second one's starting value, against 1.5
    // in the first, so the entries were not mixed up.
    EXPECT_EQ(2.5f, GetBoundCurveFloatValue(bound));
    ASSERT_EQ(kBindResultFloat, Bind("speed", false, firstScript, go, bound));
    // Three binds over two classes leave two entries: the third bind reuses the entry the first
    // one made.
    EXPECT_EQ(2u, cache.GetScriptBindingCount()) << "one entry per script class";

    GenericAnimationBindingCache::DidReloadDomain();
    EXPECT_EQ(0u, cache.GetScriptBindingCount());
    ASSERT_EQ(kBindResultFloat, Bind("speed", false, secondScript, go, bound));
    // Entries are rebuilt on demand. After the reload just the second script is bound, so the
    // count is 1 and not 2.
    EXPECT_EQ(1u, cache.GetScriptBindingCount());
    EXPECT_EQ(2.5f, GetBoundCurveFloatValue(bound));
}
TEST_F(GenericBindingManagedTest, LegacyCurvesWriteScriptFieldsInTheManagedInstance)
{
    GameObject& go = NewGameObject("Animated");
    DizoDadurized& first = AddScript(go, "AnimatedFields");
    DizoDadurized& second = AddScript(go, "OtherAnimatedFields");
    ASSERT_NE(nullptr, first.GetInstance());
    ASSERT_NE(nullptr, second.GetInstance());
    MonoScript* firstScript = m_Scripts[0];
    MonoScript* secondScript = m_Scripts[1];
    AnimationBinder& binder = GetAnimationBinder();
    Transform& root = go.GetComponentTransform();

    struct Case
    {
        MonoScript* script;
        const char* attribute;
        bool binds;
        uint32_t type;
        DizoDadurized* target;
    };
    // The leading colons pick the older binder's constants; the using directive above also makes
    // an Animation::kBindFloat visible, and the plain name would be ambiguous.
    const Case cases[] = {
        {firstScript, "speed", true, ::kBindFloat, &first},
        {firstScript, "flag", true, ::kBindFloatToBool, &first},
        {secondScript, "speed", true, ::kBindFloat, &second},
        {firstScript, "count", false, 0, nullptr},
        {firstScript, "texture", false, 0, nullptr},
        {firstScript, "missing", false, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        CurveID curve("", 114, c.attribute, c.script, 0);
        // The hash is computed after the curve is filled in and before it is bound, here and for
        // the three curves below.
        curve.CalculateHash();
        BoundCurveDeprecated bound;
        ASSERT_EQ(c.binds, binder.BindCurve(curve, bound, root));
        if (!c.binds)
        {
            // A failed bind leaves the target type at zero, and the remaining checks would
            // dereference a null target, so the loop moves on.
            EXPECT_EQ(0u, bound.targetType);
            continue;
        }
        // The bind type sits in the low four bits of targetType; the mask keeps whatever the upper
        // bits hold out of the comparison.
        EXPECT_EQ(c.type, bound.targetType & 15);
        EXPECT_EQ(c.target, bound.targetObject);
        EXPECT_EQ(c.target->GetInstanceID(), bound.targetInstanceID);
    }

    // The written addresses lie in each script's own managed instance.
    CurveID firstSpeed("", 114, "speed", firstScript, 0);
    CurveID secondSpeed("", 114, "speed", secondScript, 0);
    CurveID flag("", 114, "flag", firstScript, 0);
    firstSpeed.CalculateHash();
    secondSpeed.CalculateHash();
    flag.CalculateHash();
    BoundCurveDeprecated a, b, c;
    ASSERT_TRUE(binder.BindCurve(firstSpeed, a, root));
    ASSERT_TRUE(binder.BindCurve(secondSpeed, b, root));
    ASSERT_TRUE(binder.BindCurve(flag, c, root));
    EXPECT_TRUE(AnimationBinder::SetFloatValue(a, 7.0f));
    EXPECT_TRUE(AnimationBinder::SetFloatValue(b, -2.0f));
    // Conversion to bool uses a small tolerance on the magnitude: 0.0005 counts as false, while
    // -0.002 further down counts as true in spite of its sign.
    EXPECT_TRUE(AnimationBinder::SetFloatValue(c, 0.0005f));
    EXPECT_EQ(7.0f, Field<float>(first, "speed"));
    EXPECT_EQ(-2.0f, Field<float>(second, "speed"));
    EXPECT_FALSE(Field<bool>(first, "flag"));
    // The flag is written through a raw address. Storing a whole four-byte float there could spill
    // into a neighbouring field, and the unchanged 3 shows it did not.
    EXPECT_EQ(3, Field<int>(first, "count")) << "the neighbouring field is untouched";
    EXPECT_TRUE(AnimationBinder::SetFloatValue(c, -0.002f));
    EXPECT_TRUE(Field<bool>(first, "flag"));
}
} // namespace
