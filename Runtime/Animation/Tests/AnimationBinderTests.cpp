/*
 * Checks how a curve's description (path, class ID, attribute and script) becomes something a
 * float can be written to. The first tests need no scene: they cover the curve hash, the lookup
 * that gives distinct curves dense indices, and the parsing and packing of material attributes.
 * The fixture tests then build small hierarchies, bind curves against a root transform and write
 * through the result. One index order ties the stages together: a curve's index in the lookup is
 * also its position in the bound array and in a state's curve array. The hash has to be calculated
 * before a curve is looked up or bound.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

namespace
{
/// The hash written out plainly, for comparison.
uint32_t ReferenceElf(const std::string& text)
{
    uint32_t h = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The cast through signed char makes bytes from 0x80 up negative whatever the platform's
        // plain char is. Byte 0xC3 is -61, so it adds 0xFFFFFFC3 modulo 2^32, not 0xC3; an
        // unsigned read would give other hashes for non-ASCII names.
        int32_t c = (signed char)text[i];
        h = (h << 4) + (uint32_t)c;
        // The top four bits would be shifted out by the next character, so they are folded into
        // bits 4 to 7 and then cleared. The running hash therefore stays below 2^28 after each
        // character.
        uint32_t g = h & 0xF0000000u;
        if (g != 0)
        {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

// The expected value is rebuilt from the plain hash. For "a" and "b" that is 0x61 ^ 4 ^ 0x62 = 7.
TEST(CurveIDTest, HashIsElfOfPathXorFourXorElfOfAttribute)
{
    // The cases are picked for the paths through the hash: plain ASCII, an empty path, bytes above
    // 0x7F for the sign extension, and a long path for the folding of the upper nibble.
    const std::vector<std::pair<std::string, std::string> > cases = {
        {"a", "b"},
        {"", "m_LocalPosition"},
        {"Root/Arm/Hand", "m_LocalRotation"},
        {"\xC3\xA9t\xC3\xA9/\xFF\x80", "m_Value.\xE2\x82\xAC"},
        {"a very long path that overflows the upper nibble many times over", "x"},
    };
    for (const auto& c : cases)
    {
        CurveID id(c.first.c_str(), 4, c.second.c_str(), nullptr, 0);
        id.CalculateHash();
        uint32_t expected = ReferenceElf(c.first) ^ 4u ^ ReferenceElf(c.second);
        // Mirrors the remapping of the two reserved keys, so that the comparison also holds for a
        // pair that happens to cancel out.
        if (expected < 2)
            expected = 2;
        EXPECT_EQ(expected, id.hash) << c.first << " " << c.second;
    }
    // The reserved keys are never produced: "" and "" would give 4; a result of 0 or 1 becomes 2.
    CurveID empty("", 1, "", nullptr, 0);
    empty.CalculateHash();
    // The class ID is 1 here and the hash is still 4, so the 4 in the formula is a constant and
    // not the class ID of the cases above.
    EXPECT_EQ(4u, empty.hash);
    // The one-character attribute hashes to 4, which cancels the constant: 0 ^ 4 ^ 4 = 0, and 0 is
    // moved up to 2.
    CurveID zero("", 1, "\x04", nullptr, 0);
    zero.CalculateHash();
    EXPECT_EQ(2u, zero.hash);
}

TEST(CurveIDTest, LookupGivesDenseIndicesAndSeparatesScripts)
{
    CurveIDLookup lookup;
    AnimationBinder::InitCurveIDLookup(lookup);
    // These pointers serve as identities to compare. No script object lives at either address, so
    // the lookup must not dereference them.
    MonoScript* scriptA = reinterpret_cast<MonoScript*>(0x1000);
    MonoScript* scriptB = reinterpret_cast<MonoScript*>(0x2000);
    CurveID a("Body", 114, "speed", scriptA, 0);
    // Differs from the first curve in the script pointer alone, so getting an index of its own
    // shows that the script is part of a curve's identity.
    CurveID b("Body", 114, "speed", scriptB, 0);
    CurveID c("Body", 4, "m_LocalPosition", nullptr, 0);
    a.CalculateHash();
    b.CalculateHash();
    c.CalculateHash();
    EXPECT_EQ(0u, AnimationBinder::InsertCurveIDIntoLookup(lookup, a));
    EXPECT_EQ(1u, AnimationBinder::InsertCurveIDIntoLookup(lookup, b));
    EXPECT_EQ(2u, AnimationBinder::InsertCurveIDIntoLookup(lookup, c));
    // Inserting a known curve returns the index it already has and adds nothing, which is why the
    // size below stays 3 after four insertions.
    EXPECT_EQ(0u, AnimationBinder::InsertCurveIDIntoLookup(lookup, a));
    EXPECT_EQ(3u, lookup.size());
}

// The packed type has three fields: the kind of target in bits 0 to 3, the property name's index
// in bits 4 to 27 and the component in bits 28 to 31. "[2]._Color.a" gives material index 2, kind
// 13 and component 3.
TEST(MaterialCurveTest, AttributesParseIntoIndexComponentAndType)
{
    Lumora::CommonPropertyNames::StaticInitialize();
    struct Case
    {
        const char* attribute;
        bool ok;
        // The number in brackets, or 0 when the attribute has none. "[-1]" is accepted and comes
        // out as 0xFFFFFFFF.
        uint32_t index;
        // In these cases 12 is a property without a suffix, 13 one with a single colour or vector
        // letter, and 14 one with a two-letter texture suffix.
        uint32_t type;
        // The letters r, g, b, a and x, y, z, w both count from 0 to 3. The texture suffixes run
        // sx, sy, ox, oy in the same range.
        uint32_t component;
        const char* property;
    };
    const Case cases[] = {
        {"[2]._Color.a", true, 2, 13, 3, "_Color"},
        {"[2", false, 0, 0, 0, ""},
        {"_MainTex_ST.sx", true, 0, 14, 0, "_MainTex_ST"},
        {"_MainTex_ST.sy", true, 0, 14, 1, "_MainTex_ST"},
        {"_MainTex_ST.ox", true, 0, 14, 2, "_MainTex_ST"},
        {"_MainTex_ST.oy", true, 0, 14, 3, "_MainTex_ST"},
        {"_Color.r", true, 0, 13, 0, "_Color"},
        {"_Color.rx", false, 0, 0, 0, ""},
        {"_Color.x", true, 0, 13, 0, "_Color"},
        {"_Color.g", true, 0, 13, 1, "_Color"},
        {"_Color.z", true, 0, 13, 2, "_Color"},
        {"_Color.w", true, 0, 13, 3, "_Color"},
        {"_Color.q", false, 0, 0, 0, ""},
        {"_Glossiness", true, 0, 12, 0, "_Glossiness"},
        {"[1]._Glossiness", true, 1, 12, 0, "_Glossiness"},
        {"[-1]._Glossiness", true, 0xFFFFFFFFu, 12, 0, "_Glossiness"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        // Both outputs start at 99, a value no case expects, so a result that was not written
        // shows up.
        uint32_t index = 99, type = 99;
        EXPECT_EQ(c.ok, ParseMaterialCurveAttribute(c.attribute, index, type));
        if (!c.ok)
        {
            // A refused attribute must reset the type to 0. The index is not checked in that case.
            EXPECT_EQ(0u, type);
            continue;
        }
        EXPECT_EQ(c.index, index);
        EXPECT_EQ(c.type, type & 15);
        EXPECT_EQ(c.component, type >> 28);
        EXPECT_EQ((uint32_t)Lumora::GetFastPropertyIndexByName(c.property), (type >> 4) & 0xFFFFFF);
    }
}

TEST(MaterialCurveTest, PropertyIndicesBeyond24BitsAreRefused)
{
    // An index of 2^24 or more would run into the component bits (reaching one
    // by name takes 16 million interned names, so the packing is asked directly).
    struct Case
    {
        int propertyIndex;
        bool ok;
    };
    // The accepted range ends at 2^24 - 1 = 0xFFFFFF, which fills the 24 bits exactly. Negative
    // indices are refused too, since their set upper bits would spill into the component.
    const Case cases[] = {
        {0, true}, {1, true}, {(1 << 24) - 1, true}, {1 << 24, false}, {(1 << 24) + 1, false},
        {1 << 28, false}, {INT_MAX, false}, {-1, false}, {INT_MIN, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.propertyIndex);
        uint32_t packed = 99;
        EXPECT_EQ(c.ok, PackMaterialTargetType(c.propertyIndex, kBindMaterialColor, 3, packed));
        if (!c.ok)
        {
            EXPECT_EQ(0u, packed);
            continue;
        }
        EXPECT_EQ((uint32_t)kBindMaterialColor, packed & 15);
        EXPECT_EQ((uint32_t)c.propertyIndex, (packed >> 4) & 0xFFFFFF);
        // Component 3 fills the lowest two of the top four bits. With property index 1 the word is
        // 0x30000010 plus the kind in its low four bits.
        EXPECT_EQ(3u, packed >> 28);
    }
}

class AnimationBinderTest : public GameObjectTest
{
protected:
    // Runs one curve through the same two steps as real binding, hash first and then bind. The
    // path is relative to root, and an empty path means root itself. No script is passed, so this
    // helper suits built-in classes.
    bool Bind(Transform& root, const char* path, int classID, const char* attribute, BoundCurveDeprecated& out)
    {
        CurveID id(path, classID, attribute, nullptr, 0);
        id.CalculateHash();
        return GetAnimationBinder().BindCurve(id, out, root);
    }
};

// Whole fields get a kind of their own (1 position, 3 scale, 4 Euler angles), while a single
// component such as ".x" binds as a plain float of kind 5.
TEST_F(AnimationBinderTest, TransformFieldsBindByNameAndComponentsThroughTheTypeTree)
{
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& child = NewGameObject("Child");
    Transform& rootT = root.GetComponentTransform();
    Transform& childT = child.GetComponentTransform();
    childT.SetParent(&rootT, Transform::kKeepLocalPose);

    BoundCurveDeprecated bound;
    ASSERT_TRUE(Bind(rootT, "Child", 4, "m_LocalPosition", bound));
    EXPECT_EQ(1u, bound.targetType);
    EXPECT_EQ(&childT, bound.targetObject);
    EXPECT_EQ(childT.GetInstanceID(), bound.targetInstanceID);
    // The binding points straight at the field inside the transform, so it must not be used after
    // that transform is gone.
    EXPECT_EQ((const void*)&childT.GetLocalPosition(), bound.targetPtr);

    ASSERT_TRUE(Bind(rootT, "", 4, "m_LocalPosition.x", bound));
    EXPECT_EQ(5u, bound.targetType);
    EXPECT_EQ((const void*)&rootT.GetLocalPosition().x, bound.targetPtr);
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound, 3.5f));
    EXPECT_EQ(3.5f, rootT.GetLocalPosition().x);

    ASSERT_TRUE(Bind(rootT, "", 4, "m_LocalEuler", bound));
    EXPECT_EQ(4u, bound.targetType);
    // Euler curves have no storage of their own: their pointer is the local rotation, and the kind
    // 4 tells them apart from a quaternion curve.
    EXPECT_EQ((const void*)&rootT.GetLocalRotation(), bound.targetPtr);
    ASSERT_TRUE(Bind(rootT, "", 4, "m_LocalScale", bound));
    EXPECT_EQ(3u, bound.targetType);
    EXPECT_FALSE(AnimationBinder::SetFloatValue(bound, 1.0f)); // transforms are written by the blend

    // A failed bind must leave the output as constructed. A fresh object is used because the one
    // above still holds the scale binding.
    BoundCurveDeprecated untouched;
    EXPECT_FALSE(Bind(rootT, "Nowhere", 4, "m_LocalPosition", untouched));
    EXPECT_FALSE(Bind(rootT, "", 4, "m_NoSuchField", untouched));
    EXPECT_EQ(0u, untouched.targetType);
    EXPECT_EQ(nullptr, untouched.targetObject);
}

// Guards the name match against near misses: one letter short, one letter long, other case, a bare
// prefix and an empty name.
TEST_F(AnimationBinderTest, AWholeTransformFieldBindsByItsExactNameOnly)
{
    Orvel::GameObject& root = NewGameObject("Root");
    Transform& rootT = root.GetComponentTransform();
    // Marks names that must not bind as a whole field. It is negative so that it cannot equal a
    // binding kind.
    const int kNotWhole = -1;
    const struct
    {
        const char* attribute;
        int type;
    } cases[] = {
        {"m_LocalPosition", kBindTransformPosition},
        {"m_LocalRotation", kBindTransformRotation},
        {"m_LocalScale", kBindTransformScale},
        {"m_LocalEuler", kBindTransformEuler},
        {"m_LocalPositio", kNotWhole},
        {"m_LocalPositionX", kNotWhole},
        {"m_LocalScal", kNotWhole},
        {"m_LocalScales", kNotWhole},
        {"m_LocalEulerAngles", kNotWhole},
        {"m_LocalEule", kNotWhole},
        {"M_LocalRotation", kNotWhole},
        {"m_localRotation", kNotWhole},
        {"m_LocalRotation.w", kNotWhole},
        {"m_Local", kNotWhole},
        {"", kNotWhole},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurveDeprecated bound;
        const bool found = Bind(rootT, "", 4, c.attribute, bound);
        if (c.type == kNotWhole)
        {
            // Two outcomes are fine here: no binding, or a binding of another kind.
            // "m_LocalRotation.w" names a real component and so may bind as a float.
            EXPECT_TRUE(!found || (bound.targetType != kBindTransformPosition && bound.targetType != kBindTransformRotation &&
                                    bound.targetType != kBindTransformScale && bound.targetType != kBindTransformEuler));
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ((uint32_t)c.type, bound.targetType);
        EXPECT_EQ(&rootT, bound.targetObject);
    }
}

// Floats become booleans by their distance from zero: 0.0005 counts as false and -0.002 as true,
// so small blending residue does not switch an object on, and the sign does not matter.
TEST_F(AnimationBinderTest, GameObjectActiveAndBoolTargets)
{
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&root.GetComponentTransform(), Transform::kKeepLocalPose);
    BoundCurveDeprecated bound;
    ASSERT_TRUE(Bind(root.GetComponentTransform(), "Child", 1, "m_IsActive", bound));
    EXPECT_EQ(8u, bound.targetType);
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound, 0.0005f));
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound, -0.002f));
    EXPECT_TRUE(child.IsSelfActive());

    // Starts at 7, neither 0 nor 1, so the checks show that the write stores exactly 0 or 1.
    uint8_t flag = 7;
    BoundCurveDeprecated boolTarget;
    // The binding is filled in by hand to reach the boolean write without a component that has
    // such a field.
    boolTarget.targetType = kBindFloatToBool;
    boolTarget.targetPtr = &flag;
    EXPECT_TRUE(AnimationBinder::SetFloatValue(boolTarget, 0.0005f));
    EXPECT_EQ(0, flag);
    EXPECT_TRUE(AnimationBinder::SetFloatValue(boolTarget, -0.002f));
    EXPECT_EQ(1, flag);
}

// The roots are the animated transforms with no animated ancestor. Hand lies below Arm and is
// dropped. Leg counts although just one component of its position is animated, and the missing
// path adds nothing.
TEST_F(AnimationBinderTest, BindCurvesMarksTheTopmostAnimatedTransforms)
{
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& arm = NewGameObject("Arm");
    Orvel::GameObject& hand = NewGameObject("Hand");
    Orvel::GameObject& leg = NewGameObject("Leg");
    Transform& rootT = root.GetComponentTransform();
    arm.GetComponentTransform().SetParent(&rootT, Transform::kKeepLocalPose);
    hand.GetComponentTransform().SetParent(&arm.GetComponentTransform(), Transform::kKeepLocalPose);
    leg.GetComponentTransform().SetParent(&rootT, Transform::kKeepLocalPose);

    CurveIDLookup lookup;
    AnimationBinder::InitCurveIDLookup(lookup);
    CurveID curves[] = {
        CurveID("Arm", 4, "m_LocalRotation", nullptr, 0),
        CurveID("Arm/Hand", 4, "m_LocalScale", nullptr, 0),
        CurveID("Leg", 4, "m_LocalPosition.y", nullptr, 0),
        CurveID("Missing", 4, "m_LocalPosition", nullptr, 0),
    };
    for (CurveID& curve : curves)
    {
        curve.CalculateHash();
        AnimationBinder::InsertCurveIDIntoLookup(lookup, curve);
    }
    dynamic_array<BoundCurveDeprecated> bound;
    std::vector<Transform*> roots;
    // Starts with all bits set, so the result below is reached only if BindCurves replaces the
    // mask; merging into it would leave -1.
    int mask = -1;
    AnimationBinder& binder = GetAnimationBinder();
    binder.BindCurves(lookup, rootT, bound, roots, mask);
    ASSERT_EQ(4u, bound.size());
    EXPECT_EQ(2u, bound[0].targetType);
    EXPECT_EQ(3u, bound[1].targetType);
    EXPECT_EQ(5u, bound[2].targetType);
    // A curve that finds no target still takes its slot, with kind 0. Skipping it would shift
    // later entries away from their lookup indices.
    EXPECT_EQ(0u, bound[3].targetType);
    EXPECT_EQ(2 | 8 | 1, mask);
    EXPECT_EQ((std::vector<Transform*>{&arm.GetComponentTransform(), &leg.GetComponentTransform()}), roots);

    // Rebinding keeps using the cached tree of the Transform class.
    const size_t trees = binder.GetCachedTypeTreeCount();
    binder.BindCurves(lookup, rootT, bound, roots, mask);
    EXPECT_EQ(trees, binder.GetCachedTypeTreeCount());
    AnimationBinder::RemoveUnboundCurves(lookup, bound);
    // The bound array is not compacted: the unbound fourth entry stays, so positions 0 to 3 keep
    // their meaning.
    EXPECT_EQ(4u, bound.size());
}

// A curve of class 21 is bound to the renderer on the game object. The material is looked up at
// write time, so an index without a material passes the bind and fails the write.
TEST_F(AnimationBinderTest, MaterialIndexBeyondTheRendererWritesNothing)
{
    Lumora::CommonPropertyNames::StaticInitialize();
    Orvel::GameObject& go = NewGameObject("Body");
    Orvel::Component* renderer =
        AddComponentUnchecked(go, 23 /* MeshRenderer */, (MonoScript*)nullptr, nullptr);
    ASSERT_NE(nullptr, renderer);
    BoundCurveDeprecated bound;
    ASSERT_TRUE(Bind(go.GetComponentTransform(), "", 21, "[3]._Color.a", bound));
    EXPECT_EQ(renderer, bound.targetObject);
    // For material curves the pointer field carries the material index as a number. It is not an
    // address and must not be dereferenced.
    EXPECT_EQ((void*)(uintptr_t)3, bound.targetPtr);
    EXPECT_FALSE(AnimationBinder::SetFloatValue(bound, 0.5f));
    // The index becomes 0xFFFFFFFF, as in the parsing test, and the write has to refuse it like
    // any other index out of range.
    ASSERT_TRUE(Bind(go.GetComponentTransform(), "", 21, "[-1]._Color.a", bound));
    EXPECT_FALSE(AnimationBinder::SetFloatValue(bound, 0.5f));
}
} // namespace

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/AnimationState.h"

namespace
{
// Follows a clip from its curve lists to a state. The lookup numbers rotations first, then
// positions, then floats, whatever order they were added in: Arm rotation 0, Leg position 1, Arm
// scale.x 2, Leg scale.y 3.
TEST_F(AnimationBinderTest, ClipCurvesGetIndicesInBindingOrderAndStatesGetTheirCurves)
{
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& arm = NewGameObject("Arm");
    Orvel::GameObject& leg = NewGameObject("Leg");
    Transform& rootT = root.GetComponentTransform();
    arm.GetComponentTransform().SetParent(&rootT, Transform::kKeepLocalPose);
    leg.GetComponentTransform().SetParent(&rootT, Transform::kKeepLocalPose);

    AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    AnimationCurveTpl<float> keyed;
    keyed.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    AnimationCurveTpl<Vector3f> positions;
    positions.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    AnimationCurveTpl<Quaternionf> rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    clip->AddFloatCurve(keyed, "Arm", 4, "m_LocalScale.x");
    clip->AddPositionCurve(positions, "Leg");
    clip->AddQuaternionCurve(rotations, "Arm");
    clip->AddFloatCurve(AnimationCurveTpl<float>(), "Leg", 4, "m_LocalScale.y"); // no keys: indexed, never assigned

    CurveIDLookup lookup;
    AnimationBinder::InitCurveIDLookup(lookup);
    InsertAnimationClipCurveIDs(lookup, *clip);
    ASSERT_EQ(4u, lookup.size());
    EXPECT_NE(0u, clip->GetRotationCurves()[0].hash); // cached in the clip
    CurveID rotation("Arm", 4, "m_LocalRotation", nullptr, 0);
    rotation.CalculateHash();
    EXPECT_EQ(0u, lookup.find(rotation)->second); // rotations first
    CurveID position("Leg", 4, "m_LocalPosition", nullptr, 0);
    position.CalculateHash();
    EXPECT_EQ(1u, lookup.find(position)->second);

    dynamic_array<BoundCurveDeprecated> bound;
    std::vector<Transform*> roots;
    int mask = 0;
    GetAnimationBinder().BindCurves(lookup, rootT, bound, roots, mask);

    AnimationState state;
    state.Init(OrvelStr("S"), clip, 0.0, kWrapOnce, false);
    // The state needs one slot per lookup entry before the assignment, because AssignStateCurves
    // addresses the slots by lookup index.
    state.AllocateCurves((int)lookup.size());
    // Limits the state to Arm and, through the second argument, what lies below it. Curves on
    // other transforms then keep a null slot.
    state.AddMixingTransform(arm.GetComponentTransform(), true);
    AssignStateCurves(lookup, bound, state);
    // The state holds addresses of curves inside the clip's own lists, not copies. Anything that
    // reallocates those lists leaves such pointers dangling.
    EXPECT_EQ(&clip->GetRotationCurves()[0].curve, state.GetCurves()[0]);
    EXPECT_EQ(nullptr, state.GetCurves()[1]); // the leg is not mixed in
    EXPECT_EQ(&clip->GetFloatCurves()[0].curve, state.GetCurves()[2]);
    EXPECT_EQ(nullptr, state.GetCurves()[3]);
}
} // namespace

TEST_F(AnimationBinderTest, LightCurvesAreWrittenThroughTheGenericBindingCache)
{
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& lamp = NewGameObject("Lamp");
    Transform& lampT = lamp.GetComponentTransform();
    lampT.SetParent(&root.GetComponentTransform(), Transform::kKeepLocalPose);

    // The curve binds whether or not the light is there: it is resolved on every write.
    BoundCurveDeprecated bound;
    ASSERT_TRUE(Bind(root.GetComponentTransform(), "Lamp", 108, "m_BounceIntensity", bound));
    EXPECT_EQ((uint32_t)kBindGenericFloat, bound.targetType);
    // The target is the lamp's transform, not the light, which is why binding works before the
    // component exists and the pointer stays null.
    EXPECT_EQ(&lampT, bound.targetObject);
    EXPECT_EQ(lampT.GetInstanceID(), bound.targetInstanceID);
    EXPECT_EQ(nullptr, bound.targetPtr);
    EXPECT_EQ(108, bound.binding.classID);
    EXPECT_EQ(0, bound.binding.isPPtrCurve);
    EXPECT_EQ(kinetra::processCRC32("Lamp"), bound.binding.path);
    EXPECT_EQ(kinetra::processCRC32("m_BounceIntensity"), bound.binding.attribute);
    EXPECT_EQ(bound.binding.attribute, bound.bindingAttribute);
    EXPECT_FALSE(AnimationBinder::SetFloatValue(bound, 2.5f)) << "no light yet";

    Light* light = static_cast<Light*>(AddComponentUnchecked(lamp, 108, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, light);
    // The same binding that failed above now succeeds without binding again, because the light is
    // looked up during the write.
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound, 2.5f));
    EXPECT_EQ(2.5f, light->GetBounceIntensity());

    BoundCurveDeprecated unknown;
    // An unknown property is not noticed when binding, as the binding merely stores the hashed
    // name. The failure appears at the write, so callers have to check that result.
    ASSERT_TRUE(Bind(root.GetComponentTransform(), "Lamp", 108, "m_NoSuchProperty", unknown));
    EXPECT_FALSE(AnimationBinder::SetFloatValue(unknown, 1.0f));

    // Other classes keep an empty generic binding.
    BoundCurveDeprecated position;
    ASSERT_TRUE(Bind(root.GetComponentTransform(), "Lamp", 4, "m_LocalPosition.x", position));
    EXPECT_EQ(0u, position.bindingAttribute);
    EXPECT_EQ(0, position.binding.classID);
}
