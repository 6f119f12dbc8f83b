// The generic binding cache without the scripting runtime: hashes, muscles,
// the active state, component fields learnt from type trees, custom bindings,
// value access and the order of bindings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

using namespace OrvelEngine::Animation;

namespace
{
// Bindings are made from a path, class and attribute, bound to live objects and then read or
// written through the bound curve, with results checked against hashes computed by zlib. A shared
// fixture supplies a root and one child, and most tests use the global cache, while those that
// register custom bindings make a local one. Small fake bindings record which of them were asked
// and in what order. A failed bind returns -1, and marker values in the bound curve show whether
// it was written to. The last part covers the editor's conversions between property paths and
// curve attributes.
uint32_t ZlibCRC(const char* text)
{
    return (uint32_t)::crc32(0L, reinterpret_cast<const Bytef*>(text), (uInt)std::strlen(text));
}

// googletest makes a new fixture object for each test, so changes to the two objects do not carry
// over into the next one.
class GenericBindingCacheTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_NE(nullptr, GetGenericAnimationBindingCachePtr());
        m_Root = &NewGameObject("Root");
        m_Child = &NewGameObject("Child");
        // The child hangs directly below the root, so its path from there is \"Child\".
        Child().SetParent(&Root(), Transform::kKeepLocalPose);
    }
    Transform& Root() { return m_Root->GetComponentTransform(); }
    Transform& Child() { return m_Child->GetComponentTransform(); }
    // The path is just hashed here and not looked up. The object to bind to is passed separately
    // to the bind calls, so a test has to pass the Transform that fits the path.
    GenericBinding Binding(const char* path, int classID, const char* attribute, bool pptr = false)
    {
        GenericBinding binding;
        GetGenericAnimationBindingCache().CreateGenericBinding(path, classID, 0, attribute, pptr, binding);
        return binding;
    }
    /// A bound curve whose fields show whether a failed bind touched it.
    static BoundCurve Untouched()
    {
        BoundCurve bound;
        bound.bindType = 1234;
        // A marker address for comparison; it must not be followed.
        bound.targetPtr = reinterpret_cast<void*>(0x10);
        return bound;
    }

    Orvel::GameObject* m_Root = nullptr;
    Orvel::GameObject* m_Child = nullptr;
};

TEST_F(GenericBindingCacheTest, PathsHashAsTheirTextAndTheRootAsZero)
{
    GenericBinding binding;
    CreateTransformBinding("", 2, binding);
    // The CRC of an empty text is 0 too, so the root needs no value outside the hash's own rule.
    EXPECT_EQ(0u, binding.path);
    EXPECT_EQ(2u, binding.attribute);
    EXPECT_EQ(4, binding.classID);
    EXPECT_EQ(0, binding.customType);
    EXPECT_EQ(0, binding.isPPtrCurve);
    EXPECT_EQ(0, binding.script.GetInstanceID());
    // The same binding object is filled again, so fields left by the previous call must be
    // overwritten.
    CreateTransformBinding("A", 1, binding);
    EXPECT_EQ(ZlibCRC("A"), binding.path);
    CreateTransformBinding("A/B", 3, binding);
    EXPECT_EQ(ZlibCRC("A/B"), binding.path);

    // For an ordinary class the attribute is hashed just like the path, whereas a transform
    // binding stores a small number.
    const GenericBinding field = Binding("A/B", 20, "m_Depth");
    EXPECT_EQ(ZlibCRC("A/B"), field.path);
    EXPECT_EQ(ZlibCRC("m_Depth"), field.attribute);
    EXPECT_EQ(20, field.classID);
    // The hash kept by the cache must equal the one a curve gets from the name, or the active
    // state would not be recognized.
    EXPECT_EQ(GetGenericAnimationBindingCache().GetIsActiveHash(), ZlibCRC("m_IsActive"));
}

TEST_F(GenericBindingCacheTest, AnimatorFloatCurvesNamedLikeMusclesBecomeMuscles)
{
    // The muscle names come from these tables, so they must be filled before the name is asked
    // for.
    kinetra::animation::InitializeMuscleClipTables();
    const char* muscle = kinetra::animation::GetMuscleCurveName(20);
    GenericBinding binding = Binding("", 95, muscle);
    EXPECT_EQ(kBindMuscle, binding.customType);
    // For a muscle the attribute is its index, 20, and not a hash of its name; the custom type
    // tells the two meanings apart.
    EXPECT_EQ(20u, binding.attribute);
    EXPECT_TRUE(IsMuscleBinding(binding));

    binding = Binding("", 95, muscle, true);
    EXPECT_EQ(0, binding.customType) << "an object-reference curve is never a muscle";
    EXPECT_EQ(ZlibCRC(muscle), binding.attribute);
    // A name on the animator that matches no muscle keeps custom type 0 and the plain hash.
    binding = Binding("", 95, "GravityWeight");
    EXPECT_EQ(0, binding.customType);
    EXPECT_EQ(ZlibCRC("GravityWeight"), binding.attribute);

    // Animator values are not written to objects.
    BoundCurve bound = Untouched();
    // The bind reports a float although the bound curve is not filled in, so a result other than
    // -1 does not prove that there is a target to write to.
    EXPECT_EQ(kBindResultFloat, GetGenericAnimationBindingCache().BindGeneric(binding, Root(), bound));
    EXPECT_EQ(1234u, bound.bindType);
}

TEST_F(GenericBindingCacheTest, TheActiveStateBindsOnlyOffTheRoot)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    BoundCurve bound = Untouched();
    // The same attribute that binds on the child is refused for the root, whose path hash is 0.
    EXPECT_EQ(-1, cache.BindGeneric(Binding("", 1, "m_IsActive"), Root(), bound));
    EXPECT_EQ(1234u, bound.bindType);
    // Class 1 is the game object; a name other than the active state is refused on it.
    EXPECT_EQ(-1, cache.BindGeneric(Binding("Child", 1, "m_Name"), Child(), bound));

    ASSERT_EQ(kBindResultBool, cache.BindGeneric(Binding("Child", 1, "m_IsActive"), Child(), bound));
    EXPECT_EQ((uint32_t)kBindGameObjectActive, bound.bindType);
    EXPECT_EQ(m_Child, bound.targetObject);
    EXPECT_EQ(nullptr, bound.targetPtr);
    EXPECT_EQ(1.0f, GetBoundCurveFloatValue(bound));
    // The value is read as a bool by magnitude: 0.0005 counts as zero and switches the object off,
    // while -0.002 further down switches it on in spite of its sign. False is returned although
    // the state did change.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 0.0005f));
    EXPECT_FALSE(m_Child->IsSelfActive());
    EXPECT_EQ(0.0f, GetBoundCurveFloatValue(bound));
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, -0.002f)) << "the active state never reports a change";
    EXPECT_TRUE(m_Child->IsSelfActive());
}

TEST_F(GenericBindingCacheTest, ComponentFieldsBindThroughTheirTypeTrees)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    BoundCurve bound;
    // The dotted name reaches a float inside a nested field, here the y of the local position.
    ASSERT_EQ(kBindResultFloat, cache.BindGeneric(Binding("Child", 4, "m_LocalPosition.y"), Child(), bound));
    EXPECT_EQ((uint32_t)OrvelEngine::Animation::kBindFloat, bound.bindType);
    EXPECT_EQ(&Child(), bound.targetObject);
    // For a field, the result tells whether the stored value changed: writing 3 gives true, and
    // writing 3 again gives false.
    EXPECT_TRUE(SetBoundCurveFloatValue(bound, 3.0f));
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 3.0f));
    EXPECT_EQ(3.0f, Child().GetLocalPosition().y);
    EXPECT_EQ(3.0f, GetBoundCurveFloatValue(bound));

    // The class entry is made once, sorted by hash.
    const CachedComponentBindings* entry = cache.GetComponentBindings(4);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(4, entry->classID);
    EXPECT_EQ(nullptr, entry->scriptClass);
    EXPECT_GE(entry->count, 10u);
    // Comparing neighbours is enough to prove the whole order. Equal hashes are allowed, since two
    // names can collide.
    for (uint64_t i = 1; i < entry->count; ++i)
        EXPECT_LE(entry->bindings[i - 1].propertyHash, entry->bindings[i].propertyHash);
    // The entry's address must be a multiple of 16.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(entry) % 16);

    Animation* animation = static_cast<Animation*>(
        AddComponentUnchecked(*m_Child, ClassTraits_Animation::kClassID, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, animation);
    // Starts from true, so that the near-zero write below is a real change.
    animation->SetPlayAutomatically(true);
    ASSERT_EQ(kBindResultBool, cache.BindGeneric(Binding("Child", 111, "m_PlayAutomatically"), Child(), bound));
    EXPECT_EQ((uint32_t)OrvelEngine::Animation::kBindFloatToBool, bound.bindType);
    EXPECT_EQ(animation, bound.targetObject);
    // The same magnitude rule as for the active state, but here a change is reported: 0.0005 turns
    // true into false and returns true, and the 0 after it changes nothing and returns false.
    EXPECT_TRUE(SetBoundCurveFloatValue(bound, 0.0005f));
    EXPECT_FALSE(animation->GetPlayAutomatically());
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 0.0f));
    EXPECT_TRUE(SetBoundCurveFloatValue(bound, -0.002f));
    EXPECT_TRUE(animation->GetPlayAutomatically());
    EXPECT_EQ(1.0f, GetBoundCurveFloatValue(bound));

    // An int field, an object-reference curve on a plain field, an unknown name.
    EXPECT_EQ(-1, cache.BindGeneric(Binding("Child", 111, "m_WrapMode"), Child(), bound));
    // The curve was last bound to the bool field, yet its type reads 0 after this refusal. Where
    // the component exists but the field cannot be bound, the type does not keep its earlier
    // value.
    EXPECT_EQ(0u, bound.bindType);
    bound = BoundCurve();
    EXPECT_EQ(-1, cache.BindPPtrGeneric(Binding("Child", 111, "m_PlayAutomatically", true), Child(), bound));
    EXPECT_EQ(0u, bound.bindType);
    // The direct component bind must refuse the object-reference flag by itself, even on a field
    // that would bind as a bool, and leave both targets null.
    EXPECT_EQ(-1, cache.BindGenericComponent(Binding("Child", 111, "m_PlayAutomatically", true), Child(), bound));
    EXPECT_EQ(0u, bound.bindType);
    EXPECT_EQ(nullptr, bound.targetObject);
    EXPECT_EQ(nullptr, bound.targetPtr);
    EXPECT_EQ(-1, cache.BindGeneric(Binding("Child", 111, "m_Nothing"), Child(), bound));

    // No component of the class: the bound curve is left alone.
    bound = Untouched();
    // The root has no such component, and in this case the earlier type survives, unlike after a
    // refused field.
    EXPECT_EQ(-1, cache.BindGeneric(Binding("", 111, "m_PlayAutomatically"), Root(), bound));
    EXPECT_EQ(1234u, bound.bindType);
}

/// A custom binding that accepts attributes with its prefix and stores a marker as the attribute.
class PrefixBinding : public IAnimationBinding
{
public:
    PrefixBinding(const char* p, uint32_t m) : prefix(p), marker(m) {}
    float GetFloatValue(const BoundCurve& bind) const override
    {
        // Adding the target pointer to the value shows that both reach the binding: pointer 100
        // and value 2.5 read as 102.5.
        return (float)reinterpret_cast<uintptr_t>(bind.targetPtr) + value;
    }
    void SetFloatValue(const BoundCurve&, float v) const override { value = v; }
    void SetPPtrValue(const BoundCurve&, int instanceID) const override { reference = instanceID; }
    int GetPPtrValue(const BoundCurve&) const override { return reference; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, void* binding) const override
    {
        // Noted before the decision, so refusals are in the list as well.
        asked.push_back(prefix);
        // Compares no more than the prefix's length, so \"material.\" also accepts
        // \"material._Color.r\".
        if (pptrCurve || std::strncmp(attribute, prefix.c_str(), prefix.size()) != 0)
            return false;
        *static_cast<uint32_t*>(binding) = marker;
        return true;
    }
    int BindValue(Object&, const void* binding, BoundCurve& bound) const override
    {
        // The pointer leads to the 32-bit value that GenerateBinding stored, so another binding's
        // marker is refused.
        if (*static_cast<const uint32_t*>(binding) != marker)
            return -1;
        // A recognizable fake address; tests compare it, and nothing may follow it.
        bound.targetPtr = reinterpret_cast<void*>(uintptr_t(100));
        return result;
    }

    std::string prefix;
    uint32_t marker;
    // What BindValue returns; tests set it to -1 for a refusal or to a code of their own. The
    // fields below are mutable because the interface's methods are const.
    int result = kBindResultFloat;
    mutable float value = 0.0f;
    mutable int reference = 0;
    // Shared by all instances, so one list shows the order across bindings. Tests clear it before
    // the calls they check.
    static std::vector<std::string> asked;
};
std::vector<std::string> PrefixBinding::asked;

TEST_F(GenericBindingCacheTest, CustomBindingsAreAskedInRegistrationOrderForTheClassAndItsBases)
{
    // A local cache keeps these registrations out of the global one that other tests use.
    GenericAnimationBindingCache cache;
    PrefixBinding onRenderer("material.", 7);
    PrefixBinding onMeshRenderer("material._Color", 9);
    PrefixBinding onLight("light.", 11);
    // The arguments are class, custom type and binding. The base class 25 is registered before the
    // derived class 23, which the expectations below depend on.
    cache.RegisterIAnimationBinding(108, 25, &onLight);
    cache.RegisterIAnimationBinding(25, 22, &onRenderer);
    cache.RegisterIAnimationBinding(23, 21, &onMeshRenderer);
    // The cache returns the registered address itself, so a binding must stay alive for as long as
    // it may be asked.
    EXPECT_EQ(&onRenderer, cache.GetCustomBinding(22));
    EXPECT_EQ(nullptr, cache.GetCustomBinding(20));

    PrefixBinding::asked.clear();
    GenericBinding binding;
    // Both renderer prefixes match this attribute. The first one registered wins, although the
    // other is more specific and belongs to the exact class.
    cache.CreateGenericBinding("Child", 23, 0, "material._Color.r", false, binding);
    EXPECT_EQ(22, binding.customType) << "the base class's binding was registered first";
    EXPECT_EQ(7u, binding.attribute);
    EXPECT_EQ((std::vector<std::string>{"material."}), PrefixBinding::asked) << "the light's is not asked";

    PrefixBinding::asked.clear();
    cache.CreateGenericBinding("Child", 23, 0, "m_Enabled", false, binding);
    EXPECT_EQ(0, binding.customType);
    EXPECT_EQ(ZlibCRC("m_Enabled"), binding.attribute);
    // When no binding accepts the name, every one that fits the class has been asked, and the
    // attribute falls back to its plain hash with custom type 0.
    EXPECT_EQ((std::vector<std::string>{"material.", "material._Color"}), PrefixBinding::asked);

    // Binding: no renderer, then a renderer.
    cache.CreateGenericBinding("Child", 23, 0, "material._Glossiness", false, binding);
    BoundCurve bound = Untouched();
    EXPECT_EQ(-1, cache.BindGeneric(binding, Child(), bound));
    EXPECT_EQ(1234u, bound.bindType);
    Renderer* renderer = static_cast<Renderer*>(AddComponentUnchecked(*m_Child, 23, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    // From here the component exists, so a failure can come only from the binding itself.
    onRenderer.result = -1;
    EXPECT_EQ(-1, cache.BindGeneric(binding, Child(), bound));
    EXPECT_EQ(1234u, bound.bindType) << "a refused custom bind leaves the curve untouched";
    // The result comes back to the caller as it is, while bindType receives the custom type, 22.
    // The 21 here is just a chosen result, not the custom type of the other binding.
    onRenderer.result = 21;
    EXPECT_EQ(21, cache.BindPPtrGeneric(binding, Child(), bound));
    EXPECT_EQ(22u, bound.bindType);
    EXPECT_EQ(&onRenderer, bound.customBinding);
    EXPECT_EQ(renderer, bound.targetObject);
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(100)), bound.targetPtr);

    // A write through a custom binding returns false even though the value did change, as the next
    // read shows.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 2.5f));
    EXPECT_EQ(102.5f, GetBoundCurveFloatValue(bound));
    // Integers travel through the binding's object-reference methods, so they do not disturb the
    // float value.
    EXPECT_FALSE(SetBoundCurveIntValue(bound, 42));
    EXPECT_EQ(42, GetBoundCurveIntValue(bound));

    // A registered custom type without a component of its class binds nothing.
    cache.CreateGenericBinding("", 108, 0, "light.x", false, binding);
    EXPECT_EQ(25, binding.customType);
    EXPECT_EQ(-1, cache.BindGeneric(binding, Root(), bound));
}

TEST(GenericBindingOrderTest, TransformsCompareByKindThenPathAndOthersFieldByField)
{
    // Parameters left out are 0, so a row in the tables below spells out no more than the fields
    // it needs.
    auto make = [](int classID, uint32_t path, uint32_t attribute, uint8_t customType = 0, uint8_t pptr = 0,
                   int script = 0) {
        GenericBinding b;
        b.classID = (uint16_t)classID;
        b.path = path;
        b.attribute = attribute;
        b.customType = customType;
        b.isPPtrCurve = pptr;
        b.script.SetInstanceID(script);
        return b;
    };
    // Quaternion and Euler rotations of one path are the same binding.
    const GenericBinding quaternion = make(4, 5, 2);
    const GenericBinding euler = make(4, 5, 4, 12);
    // Neither is less than the other, which makes them equivalent for sorting and ordered lookup
    // although their attributes and custom types differ.
    EXPECT_FALSE(quaternion < euler);
    EXPECT_FALSE(euler < quaternion);
    // Other classes tell attributes 2 and 4 apart.
    EXPECT_TRUE(make(114, 5, 2) < make(114, 5, 4));

    // Each list is in ascending order.
    const std::vector<std::vector<GenericBinding> > ordered = {
        {make(4, 9, 1), make(4, 1, 2), make(4, 0, 3)},              // position, rotation, scale first
        {make(4, 1, 1), make(4, 2, 1)},                              // then the path, unsigned
        {make(4, 0xFFFFFFFFu, 3), make(1, 0, 0)},                    // transforms rank before every class
        {make(1, 9, 9), make(95, 0, 0)},                             // class
        {make(95, 9, 9, 9), make(95, 0, 0, 0, 1)},                   // float before object-reference curves
        {make(95, 9, 9), make(95, 0, 0, 8)},                         // custom type
        {make(114, 1, 9), make(114, 0x80000000u, 0)},                // path, unsigned
        {make(114, 1, 9, 0, 0, -5), make(114, 1, 0, 0, 0, 3)},       // script, signed
        {make(114, 1, 1), make(114, 1, 0x90000000u)},                // attribute, unsigned
    };
    // Within most lists the fields of lower rank run against the expected order, so they cannot
    // produce it by accident: the first has paths 9, 1, 0 while the kinds rise. Values such as
    // 0x80000000 would sort first if the path were compared as signed, and -5 would sort last if
    // the script were compared as unsigned.
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        // Both directions of each pair are tried, and each entry against itself, so an operator
        // that calls an entry less than itself fails too.
        for (size_t a = 0; a < ordered[i].size(); ++a)
            for (size_t b = 0; b < ordered[i].size(); ++b)
                EXPECT_EQ(a < b, ordered[i][a] < ordered[i][b]) << "list " << i << " " << a << " " << b;
    }
}

TEST_F(GenericBindingCacheTest, TheCacheListensForDomainReloadsAndKeepsItsSlotsInRange)
{
    // The callback is a static function, so it can be found in the list without a cache object.
    EXPECT_TRUE(GlobalCallbacks::Get().didReloadMonoDomain.Contains(&GenericAnimationBindingCache::DidReloadDomain));
    GenericAnimationBindingCache cache;
    // Nothing is registered in this new cache. The queries probe high class and type numbers, and
    // null is the expected answer.
    EXPECT_EQ(nullptr, cache.GetComponentBindings(326));
    EXPECT_EQ(nullptr, cache.GetComponentBindings(327));
    EXPECT_EQ(nullptr, cache.GetCustomBinding(26));
    // A class ID beyond the class table binds nothing.
    BoundCurve bound = Untouched();
    EXPECT_EQ(-1, cache.BindGeneric(Binding("Child", 0xFFFF, "m_Enabled"), Child(), bound));
    EXPECT_EQ(-1, cache.BindGenericComponent(Binding("Child", 327, "m_Enabled"), Child(), bound));
}

// An empty function that serves to fill the callback list.
void NotAReloadCallback() {}

TEST(GenericBindingCacheLifetimeTest, AFullReloadListKeepsTheCacheWithoutItsCallbackAndSaysSo)
{
    // The body runs in a child process, so dropping the global cache and filling the callback list
    // do not reach other tests. The old cache goes first, then the list is filled with the same
    // function until no slot is left, and then the cache is made anew. The exit code is 0 only if
    // the cache exists, its callback is missing and exactly the one error was logged. _Exit leaves
    // without running destructors of static objects.
    EXPECT_EXIT(
        {
            CleanupGenericAnimationBindingCache();
            CallbackArray<GlobalCallbacks::didReloadMonoDomainCallback>& list =
                GlobalCallbacks::Get().didReloadMonoDomain;
            while (list.GetNumRegistered() < (uint32_t)kMaxCallback)
                list.Register(&NotAReloadCallback);
            LogRecorder log;
            InitializeGenericAnimationBindingCache();
            const bool ok =
                GetGenericAnimationBindingCachePtr() != nullptr &&
                !list.Contains(&GenericAnimationBindingCache::DidReloadDomain) &&
                log.texts() == std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."} &&
                LogTypeFromMode(log.entries()[0].mode) == kLogTypeError;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
/// A custom binding that also answers the editor's conversions.
class EditorPathBinding : public PrefixBinding
{
public:
    EditorPathBinding(const char* p, uint32_t m, const char* attribute, const char* path)
        : PrefixBinding(p, m), m_Attribute(attribute), m_Path(path)
    {
    }
    // An empty m_Attribute means that this binding has no answer. The property path is added to
    // the shared list, so a test sees both who was asked and for what.
    std::string SerializedPropertyPathToCurveAttribute(Object&, const char* propertyPath) const override
    {
        asked.push_back(prefix + " " + propertyPath);
        return m_Attribute;
    }
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override
    {
        // Answers for a curve that went through BindValue, which sets the pointer to 100. A path
        // in the result thus proves that the cache bound the curve before asking.
        return bound.targetPtr == reinterpret_cast<void*>(uintptr_t(100)) ? m_Path : std::string();
    }

private:
    std::string m_Attribute;
    std::string m_Path;
};

// Unlike the generic binding, this one keeps path and attribute as text.
EditorCurveBinding EditorBinding(const char* path, int classID, const char* attribute)
{
    EditorCurveBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = classID;
    return binding;
}
} // namespace

// The editor's conversions: the animated object found by its text path, and
// the custom bindings asked in registration order for their class and bases.
TEST_F(GenericBindingCacheTest, EditorConversionsFindTheObjectAndAskTheBindingsOfItsClass)
{
    // The class decides what is returned for the same path: the game object itself for class 1,
    // its component for others such as 4.
    EXPECT_EQ(m_Child, FindAnimatedObject(*m_Root, EditorBinding("Child", 1, "m_IsActive")));
    EXPECT_EQ(&Child(), FindAnimatedObject(*m_Root, EditorBinding("Child", 4, "m_LocalPosition.x")));
    EXPECT_EQ(m_Root, FindAnimatedObject(*m_Root, EditorBinding("", 1, "m_IsActive")));
    EXPECT_EQ(nullptr, FindAnimatedObject(*m_Root, EditorBinding("Child", 23, "m_Enabled"))) << "no renderer yet";
    EXPECT_EQ(nullptr, FindAnimatedObject(*m_Root, EditorBinding("Nobody", 1, "m_IsActive")));
    EXPECT_EQ(nullptr, FindAnimatedObject(*m_Root, EditorBinding("Child", 114, "speed"))) << "no script";
    Renderer* renderer = static_cast<Renderer*>(AddComponentUnchecked(*m_Child, 23, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    // The query that gave null above now succeeds, so an earlier miss is not remembered.
    EXPECT_EQ(renderer, FindAnimatedObject(*m_Root, EditorBinding("Child", 23, "m_Enabled")));

    GenericAnimationBindingCache cache;
    PrefixBinding plain("light.", 11);
    // The attribute is empty and the path is set, the other way round from the next binding, so
    // each conversion has one binding with an answer.
    EditorPathBinding onRenderer("material.", 7, "", "m_Materials.Array.data[0]");
    EditorPathBinding onMeshRenderer("material._Color", 9, "material._Color.r", "");
    cache.RegisterIAnimationBinding(108, 25, &plain);
    cache.RegisterIAnimationBinding(25, 22, &onRenderer);
    cache.RegisterIAnimationBinding(23, 21, &onMeshRenderer);

    // Both of the mesh renderer's bindings are asked, the base's first; the
    // first non-empty answer wins. The light's is not asked.
    PrefixBinding::asked.clear();
    // The base's binding is asked first but answers with an empty text, so the search goes on to
    // the second.
    EXPECT_EQ("material._Color.r", cache.SerializedPropertyPathToCurveAttribute(*renderer, "m_Color"));
    EXPECT_EQ((std::vector<std::string>{"material. m_Color", "material._Color m_Color"}), PrefixBinding::asked);
    EXPECT_EQ("", cache.SerializedPropertyPathToCurveAttribute(*m_Child, "m_Name")) << "no binding for game objects";

    // A special binding's curve gives its binding's path; a plain field's,
    // a missing path's or an object not there gives none.
    EXPECT_EQ("m_Materials.Array.data[0]",
              cache.CurveAttributeToSerializedPath(*m_Root, EditorBinding("Child", 23, "material._Glossiness")));
    // No registered prefix accepts this name, so it stays a plain field and has no custom path,
    // although the renderer is there.
    EXPECT_EQ("", cache.CurveAttributeToSerializedPath(*m_Root, EditorBinding("Child", 23, "m_Enabled")));
    EXPECT_EQ("", cache.CurveAttributeToSerializedPath(*m_Root, EditorBinding("Nobody", 23, "material._Glossiness")));
    // The root exists but has no renderer, so there is nothing to bind the curve to.
    EXPECT_EQ("", cache.CurveAttributeToSerializedPath(*m_Root, EditorBinding("", 23, "material._Glossiness")));

    // A binding that does not answer the conversions gives empty texts.
    BoundCurve bound;
    // PrefixBinding does not override these two methods, so the answers come from the interface's
    // own defaults.
    EXPECT_EQ("", plain.SerializedPropertyPathToCurveAttribute(*renderer, "m_Intensity"));
    EXPECT_EQ("", plain.CurveAttributeToSerializedPath(bound));
}
