/*
 * Checks how animation curves are bound to a small object hierarchy and how animated values are
 * then written back to it. The usual path is Set, which compiles curves into clips and builds
 * their set bindings, then Bind, which resolves those against the rig, then Values, which fills a
 * value array that the property writers push into the scene. The fixture keeps each result in a
 * member, so these calls need that order, and TearDown releases the bindings. Bindings are sorted
 * by kind and then by path hash, so many tests work out at run time which slot a path received.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AvatarHierarchyMatching.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

using namespace OrvelEngine::Animation;
using BoundClipFixture::Curve;
namespace bcf = BoundClipFixture;

namespace
{
// Compares exactly, without a tolerance, so it suits values that were copied and not computed. The
// w component counts too: the tests expect 0 there for positions and 1 for scales.
bool Same4(const math::_float4& a, const math::_float4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Hashes the whole path in one go, as in "Hips/Spine", so the result can be compared with the path
// of a binding or with a skeleton node ID. For the flattened rig the same function is given bare
// names.
uint32_t PathHash(const char* path)
{
    return kinetra::processCRC32(path);
}

// Pairs a path hash with a weight. Listing a path is not enough to switch it on: the layer test
// expects weight 0 to count as absent.
kinetra::skeleton::SkeletonMaskElement HierarchyMaskElement(const char* path, float weight)
{
    kinetra::skeleton::SkeletonMaskElement element;
    element.m_PathHash = PathHash(path);
    element.m_Weight = weight;
    return element;
}

/// A rig "Rig" with children "Hips" (with "Hips/Spine") and "Prop", the set
/// bindings of clips over it, and avatars and controllers made for it.
class AnimatorGenericBindingsTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Rig = &NewGameObject("Rig");
        m_Hips = &NewGameObject("Hips");
        m_Spine = &NewGameObject("Spine");
        m_Prop = &NewGameObject("Prop");
        Attach(*m_Hips, *m_Rig);
        Attach(*m_Spine, *m_Hips);
        Attach(*m_Prop, *m_Rig);
    }
    // Tests that build no bindings reach this with null members, and tests that destroy something
    // themselves have to reset the member to null first, or it would be destroyed twice.
    void TearDown() override
    {
        // The bindings go before the set and before the asset allocator is reset, because their
        // controller binding constant still points at the animation set and the controller.
        DestroyAnimatorGenericBindings(m_Constant, m_Alloc);
        DestroyAvatarBindingConstant(m_AvatarBinding, m_Alloc);
        DestroyAnimationSetBindings(m_Set, m_Alloc);
        // Checked before the asset allocator is reset, as only m_Alloc counts its blocks. A value
        // array that a test forgot to release with FreeValues also shows up here.
        EXPECT_TRUE(m_Alloc.live.empty()) << m_Alloc.live.size() << " blocks left";
        m_AssetAlloc.Reset();
        GameObjectTest::TearDown();
    }

    Transform& T(Orvel::GameObject* go) { return go->GetComponentTransform(); }

    // Each inner vector holds the curves of one clip. The result replaces m_Set without releasing
    // the old one, so a test that calls this twice must destroy the first set in between.
    AnimationSetBindings& Set(const std::vector<std::vector<Curve> >& clips,
                              const kinetra::animation::ControllerConstant* controller = nullptr)
    {
        dynamic_array<AnimationClip*> list(kMemDynamicArray);
        for (const std::vector<Curve>& curves : clips)
        {
            AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
            bcf::Compile(clip, curves);
            list.push_back(&clip);
        }
        m_Set = controller != nullptr ? CreateAnimationSetBindings(controller, list, m_Alloc)
                                      : CreateAnimationSetBindings(list, m_Alloc);
        return *m_Set;
    }

    // Needs an earlier call of Set, as it dereferences m_Set. Paths are resolved relative to the
    // Rig transform, and m_Constant is overwritten, so an earlier constant has to be destroyed
    // first.
    AnimatorGenericBindingConstant& Bind(bool optimise = false, const kinetra::animation::AvatarConstant* avatar = nullptr,
                                         const kinetra::animation::ControllerConstant* controller = nullptr)
    {
        m_Constant = CreateAnimatorGenericBindings(*m_Set, T(m_Rig), avatar, controller, optimise, m_Alloc, nullptr);
        return *m_Constant;
    }

    /// An avatar whose skeleton is the rig (root, Hips, Hips/Spine, Prop); with
    /// human set, Hips and Hips/Spine are the bones of its human.
    kinetra::animation::AvatarConstant* Avatar(bool human, int rootMotionNode = -1)
    {
        using namespace kinetra;
        // Parallel to the parents array, where a parent comes before its children. The node
        // numbers recur in the tests: 1 is Hips, 2 is Hips/Spine and 3 is Prop.
        const char* paths[] = {"", "Hips", "Hips/Spine", "Prop"};
        const int parents[] = {-1, 0, 1, 0};
        skeleton::Skeleton* skeleton = skeleton::CreateSkeleton(4, 0, m_AssetAlloc);
        for (int i = 0; i < 4; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = PathHash(paths[i]);
        }
        skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<math::trsX>(skeleton, m_AssetAlloc);
        skeleton::SkeletonPose* defaults = skeleton::CreateSkeletonPose<math::trsX>(skeleton, m_AssetAlloc);
        human::Human* humanRig = nullptr;
        if (human)
        {
            skeleton::Skeleton* bones = skeleton::CreateSkeleton(2, 0, m_AssetAlloc);
            // The bones carry the same path hashes as nodes 1 and 2 of the avatar skeleton. Their
            // own indices differ (0 and 1), so the hash is what links the two skeletons.
            bones->m_ID[0] = PathHash("Hips");
            bones->m_ID[1] = PathHash("Hips/Spine");
            bones->m_Node[1].m_ParentId = 0;
            humanRig = human::CreateHuman(bones, skeleton::CreateSkeletonPose<math::trsX>(bones, m_AssetAlloc), 0, 0,
                                          m_AssetAlloc);
        }
        animation::AvatarConstant* avatar =
            animation::CreateAvatarConstant(skeleton, pose, defaults, humanRig, nullptr, -1, math::trsX(), m_AssetAlloc);
        // An index into the four avatar nodes, not into the human bones: 1 selects Hips, and the
        // default -1 names no node.
        avatar->m_RootMotionBoneIndex = rootMotionNode;
        return avatar;
    }

    /// A controller with the float parameter "Lift" (default 2) and one layer per mask.
    const kinetra::animation::ControllerConstant* Controller(
        const std::vector<std::vector<kinetra::skeleton::SkeletonMaskElement> >& masks)
    {
        using namespace kinetra;
        const uint32_t types[] = {kValueFloat};
        ValueArrayConstant* values = CreateValueArrayConstant(types, 1, m_AssetAlloc);
        // The ID is the hash of the parameter name, which lets a float curve called "Lift" find
        // the parameter and take its default of 2.
        values->m_ValueArray[0].m_ID = PathHash("Lift");
        ValueArray* defaults = CreateValueArray(values, m_AssetAlloc);
        defaults->m_FloatValues[0] = 2.0f;
        std::vector<animation::LayerConstant*> layers;
        for (const auto& elements : masks)
        {
            // An empty element list leaves the layer without a mask, which differs from a mask
            // that lists nothing relevant: the layer test expects the first to carry root motion
            // and the second not to.
            animation::LayerConstant* layer = animation::CreateLayerConstant(0, 0, m_AssetAlloc);
            if (!elements.empty())
                layer->m_SkeletonMask = skeleton::CreateSkeletonMask((uint32_t)elements.size(), elements.data(), m_AssetAlloc);
            layers.push_back(layer);
        }
        return animation::CreateControllerConstant((uint32_t)layers.size(), layers.data(), 0, nullptr, values, defaults,
                                                   m_AssetAlloc);
    }

    /// Values of the bound layout, with position i = (i + 1, 0, 0) and every rotation a quarter turn about z.
    kinetra::ValueArray& Values()
    {
        // The layout comes from the bound constant, so Bind must have run. The array is taken from
        // the counting allocator and has to be given back with FreeValues before the test ends.
        m_Values = kinetra::CreateValueArray(m_Constant->controllerBindingConstant->m_ValuesConstant, m_Alloc);
        for (uint32_t i = 0; i < m_Values->m_PositionCount; ++i)
            m_Values->m_PositionValues[i] = math::_float4((float)i + 1, 0, 0, 0);
        // The length is the square root of 8, so after normalising z and w are each 2 / 2.828 =
        // 0.7071. A writer that skipped the normalising would leave 2 in the transform.
        for (uint32_t i = 0; i < m_Values->m_QuaternionCount; ++i)
            m_Values->m_QuaternionValues[i] = math::_float4(0, 0, 2, 2); // normalised when written
        for (uint32_t i = 0; i < m_Values->m_ScaleCount; ++i)
            m_Values->m_ScaleValues[i] = math::_float4(2, 2, 2, 1);
        return *m_Values;
    }
    // Called by the tests themselves, since TearDown does not release m_Values and would report it
    // as a leftover block.
    void FreeValues()
    {
        kinetra::DestroyValueArray(m_Values, m_Alloc);
        m_Values = nullptr;
    }

    Orvel::GameObject* m_Rig = nullptr;
    Orvel::GameObject* m_Hips = nullptr;
    Orvel::GameObject* m_Spine = nullptr;
    Orvel::GameObject* m_Prop = nullptr;
    // Holds the bindings and value arrays, whose release is checked block by block.
    kinetra::test::CountingAllocator m_Alloc;
    // Holds avatars, controllers, masks and poses, which are never freed one by one but dropped
    // together in TearDown.
    kinetra::memory::ChainedAllocator m_AssetAlloc{4096};
    AnimationSetBindings* m_Set = nullptr;
    AnimatorGenericBindingConstant* m_Constant = nullptr;
    AvatarBindingConstant* m_AvatarBinding = nullptr;
    kinetra::ValueArray* m_Values = nullptr;
};
}

TEST_F(AnimatorGenericBindingsTest, PathHashesJoinNamesWithSlashes)
{
    // Starting from an empty hash must not add a leading slash, while extending "Hips" must add
    // one. The zlib call over all 10 bytes of "Hips/Spine" proves that the stepwise hash equals
    // the hash of the joined path.
    const kinetra::crc32 hips = AppendPathToHash(kinetra::crc32(), "Hips");
    EXPECT_EQ((uint32_t)::crc32(0, reinterpret_cast<const Bytef*>("Hips"), 4), hips.checksum());
    EXPECT_EQ((uint32_t)::crc32(0, reinterpret_cast<const Bytef*>("Hips/Spine"), 10),
              AppendPathToHash(hips, "Spine").checksum());
    EXPECT_EQ(0u, kinetra::crc32().checksum());
}

TEST_F(AnimatorGenericBindingsTest, TheAvatarRootIsTheBestAndFirstMatchOfTheSkeleton)
{
    // The skeleton's first-level nodes hang below a child W of the Animator's transform.
    Orvel::GameObject& animator = NewGameObject("Animator");
    Orvel::GameObject& w = NewGameObject("W");
    Attach(w, animator);
    Attach(*m_Rig, w);
    Orvel::GameObject& other = NewGameObject("Other");
    Attach(other, animator);
    Attach(NewGameObject("Hips"), other); // a partial match, later in depth-first order
    kinetra::animation::AvatarConstant* avatar = Avatar(false);
    const kinetra::skeleton::Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    // Rig sits two levels below the start and wins over Other, which has only a Hips child to
    // offer.
    EXPECT_EQ(&T(m_Rig), FindAvatarRoot(skeleton, nullptr, T(&animator), true));
    // Three matches for a skeleton of four nodes: Hips, Hips/Spine and Prop count, the root node
    // itself does not.
    EXPECT_EQ(3, HiearchyMatches(&T(m_Rig), skeleton, 0, kinetra::crc32()));

    // Children looked at from the start index, wrapping around.
    kinetra::crc32 childHash;
    EXPECT_EQ(&T(m_Prop), FindChildWithID(&T(m_Rig), kinetra::crc32(), PathHash("Prop"), childHash, 1));
    EXPECT_EQ(PathHash("Prop"), childHash.checksum());
    EXPECT_EQ(&T(m_Hips), FindChildWithID(&T(m_Rig), kinetra::crc32(), PathHash("Hips"), childHash, 1));
    // Spine is a grandchild of Rig, and its path from there is "Hips/Spine", so a search among
    // direct children for the bare name finds nothing.
    EXPECT_EQ(nullptr, FindChildWithID(&T(m_Rig), kinetra::crc32(), PathHash("Spine"), childHash, 0));
    // A flattened hierarchy matches names alone.
    const unsigned int names[] = {PathHash("Rig"), PathHash("Hips"), PathHash("Spine"), PathHash("Prop")};
    // The result is 2 although three objects below Rig bear a listed name: Hips and Prop are
    // direct children, while Spine lies one level deeper.
    EXPECT_EQ(2, HiearchyMatchesOpt(&T(m_Rig), skeleton, names));
    // Spine has no children, so nothing can match and no root is returned.
    EXPECT_EQ(nullptr, FindAvatarRoot(skeleton, names, T(m_Spine), false));
}

TEST_F(AnimatorGenericBindingsTest, MissingPathsAndHumanBonesStayUnboundAndAreNeverWritten)
{
    // The second argument of Transform selects the property: 1 is position, 2 is rotation and 3 is
    // scale.
    Set({{{bcf::Transform("Prop", 2), false, {}},
          {bcf::Transform("Hips/Spine", 2), false, {}},
          {bcf::Transform("Missing", 1), false, {}},
          {bcf::Transform("", 1), false, {}}}});
    kinetra::animation::AvatarConstant* avatar = Avatar(true);
    AnimatorGenericBindingConstant& constant = Bind(false, avatar);
    // Paths that cannot be bound still take up a binding, so all four remain and each index keeps
    // matching its value slot.
    ASSERT_EQ(4u, constant.transformBindingsCount);
    std::vector<Object*> targets;
    for (uint64_t i = 0; i < 4; ++i)
        targets.push_back(constant.transformBindings[i].targetObject);
    // Positions first ("" and "Missing" by hash), then rotations.
    int rootPosition = m_Set->transformBindings[0].path == 0 ? 0 : 1;
    EXPECT_EQ(&T(m_Rig), targets[rootPosition]);
    EXPECT_EQ(nullptr, targets[1 - rootPosition]);
    EXPECT_EQ(rootPosition, constant.rootPositionIndex);
    EXPECT_EQ(-1, constant.rootRotationIndex);
    // The two rotations occupy slots 2 and 3 in hash order, so 5 - propRotation is the other one,
    // just as 1 - rootPosition is the other position.
    const int propRotation = m_Set->transformBindings[2].path == PathHash("Prop") ? 2 : 3;
    EXPECT_EQ(&T(m_Prop), targets[propRotation]);
    EXPECT_EQ(nullptr, targets[5 - propRotation]); // the human bone
    // The mask joins the position and rotation bits of what is bound, which together make 3.
    EXPECT_EQ(3u, constant.transformChangedMask);
    // The generic rig's skeleton map records the Prop rotation.
    EXPECT_EQ((uint32_t)(propRotation - 2), constant.controllerBindingConstant->m_SkeletonTQSMap[3].m_QIndex);
    // All bits set means that the node has no value. Hips/Spine does have a rotation curve, but as
    // a human bone it is left out of the map.
    EXPECT_EQ(0xFFFFFFFFu, constant.controllerBindingConstant->m_SkeletonTQSMap[2].m_QIndex);

    // Serves two checks: the generic write must leave this position alone, and the avatar binding
    // created further down must pick it up from the scene into its skeleton pose.
    T(m_Spine).SetLocalPosition(Vector3f(0, 5, 0));
    kinetra::ValueArray& values = Values();
    SetGenericTransformPropertyValues(constant, values, nullptr);
    EXPECT_EQ(Vector3f(0, 5, 0), T(m_Spine).GetLocalPosition());
    EXPECT_EQ(Quaternionf(), T(m_Spine).GetLocalRotation());
    EXPECT_NEAR(0.70710678f, T(m_Prop).GetLocalRotation().z, 1e-6f); // normalised
    EXPECT_EQ(Transform::kChangedRotation, T(m_Prop).m_PendingChangeMask & Transform::kChangedRotation);
    // Values stores i + 1 in position slot i, so the x found on Rig tells which slot was read.
    EXPECT_EQ((float)rootPosition + 1, T(m_Rig).GetLocalPosition().x);
    FreeValues();

    // The human bones are the avatar binding's: the root, Hips and its ancestors, and the human nodes.
    m_AvatarBinding = CreateAvatarBindingConstant(T(m_Rig), avatar, m_Alloc);
    ASSERT_EQ(4u, m_AvatarBinding->skeletonBindingsCount);
    EXPECT_EQ(&T(m_Rig), m_AvatarBinding->skeletonBindings[0]);
    EXPECT_EQ(&T(m_Hips), m_AvatarBinding->skeletonBindings[1]);
    EXPECT_EQ(&T(m_Spine), m_AvatarBinding->skeletonBindings[2]);
    // There is still one entry per skeleton node, but Prop is neither a human node nor an ancestor
    // of one, so its entry stays null.
    EXPECT_EQ(nullptr, m_AvatarBinding->skeletonBindings[3]);
    EXPECT_EQ(3u, m_AvatarBinding->transformChangedMask);
    EXPECT_EQ(5.0f, m_AvatarBinding->skeletonPose->m_X[2].t.y);
    EXPECT_EQ(m_Rig->GetInstanceID(), m_AvatarBinding->rootGameObjectInstanceID);
}

// Bindings can only be cut off from the end, where the constant curves lie. In the second case the
// last one, the Prop scale, differs from the scene by 0.0001, so the Hips position before it stays
// bound as well although it equals the scene.
TEST_F(AnimatorGenericBindingsTest, ConstantOptimisationDropsTrailingConstantsEqualToTheScene)
{
    struct Case
    {
        const char* name;
        float propScaleY;
        // Number of transform bindings expected with optimisation on: 1 leaves just the animated
        // root position, 3 means that nothing was dropped.
        uint64_t bound;
        bool allowed;
    };
    const Case cases[] = {
        {"within the tolerance", 1.000005f, 1, true},
        {"beyond it", 1.0001f, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One animated position, then constant: the Hips position (equal to the scene) and the Prop scale.
        Set({{{bcf::Transform("", 1), false, {}},
              {bcf::Transform("Hips", 1), true, {0, 0, 0}},
              {bcf::Transform("Prop", 3), true, {1, 1, 1}}}});
        ASSERT_EQ(1u, m_Set->animatedTransformBindingsCount);
        ASSERT_EQ(3u, m_Set->transformBindingsCount);
        // Has to come before Bind, which compares the constant curves with the scene as it stands
        // at that moment. A scale of 1.000005 is off by 0.000005 and still counts as equal to 1.
        T(m_Prop).SetLocalScale(Vector3f(1, c.propScaleY, 1));
        AnimatorGenericBindingConstant& constant = Bind(true);
        EXPECT_EQ(c.bound, constant.transformBindingsCount);
        EXPECT_EQ(c.allowed, constant.allowConstantCurveOptimization);
        // The bound value layout keeps exactly the bound transform values.
        EXPECT_EQ((uint32_t)c.bound, constant.controllerBindingConstant->m_ValuesConstant->m_Count);
        EXPECT_EQ(c.bound == 3 ? 1u : 0u, constant.controllerBindingConstant->m_DefaultValues->m_ScaleCount);
        // Without optimisation everything is bound, and optimisation is not allowed.
        DestroyAnimatorGenericBindings(m_Constant, m_Alloc);
        // Bind replaces m_Constant, hence the destroy call just above it. The scene is unchanged,
        // so the flag alone makes the difference.
        AnimatorGenericBindingConstant& whole = Bind(false);
        EXPECT_EQ(3u, whole.transformBindingsCount);
        EXPECT_FALSE(whole.allowConstantCurveOptimization);
        DestroyAnimatorGenericBindings(m_Constant, m_Alloc);
        // Both members are set to null because TearDown destroys whatever they point at after the
        // last case.
        m_Constant = nullptr;
        DestroyAnimationSetBindings(m_Set, m_Alloc);
        m_Set = nullptr;
    }
}

TEST_F(AnimatorGenericBindingsTest, DefaultsHoldTheSceneAndTheControllersParameterDefaults)
{
    Animation* animation = static_cast<Animation*>(
        AddComponentUnchecked(*m_Prop, ClassTraits_Animation::kClassID, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, animation);
    // A true flag yields a default of 1, which can be told apart from the 0 that the unbound slot
    // holds.
    animation->SetPlayAutomatically(true);
    T(m_Hips).SetLocalPosition(Vector3f(1, 2, 3));
    T(m_Hips).SetLocalScale(Vector3f(4, 5, 6));
    const kinetra::animation::ControllerConstant* controller = Controller({{}});
    Set({{{bcf::Transform("Hips", 1), false, {}},
          {bcf::Transform("Hips", 3), false, {}},
          {bcf::Float("Prop", 111, "m_PlayAutomatically"), false, {}},
          {bcf::Float("", 95, "Lift"), false, {}},
          {bcf::Float("Missing", 111, "m_PlayAutomatically"), false, {}}}},
        controller);
    AnimatorGenericBindingConstant& constant = Bind(false, nullptr, controller);
    const kinetra::ValueArray& defaults = *constant.controllerBindingConstant->m_DefaultValues;
    EXPECT_TRUE(Same4(math::_float4(1, 2, 3, 0), defaults.m_PositionValues[0]));
    EXPECT_TRUE(Same4(math::_float4(4, 5, 6, 1), defaults.m_ScaleValues[0]));
    // The curve with the missing path keeps its float slot, so there are three defaults although
    // only two have a source.
    ASSERT_EQ(3u, defaults.m_FloatCount);
    // Floats in set order: the Animator's (class 95) first, then class 111 by path.
    EXPECT_EQ(2.0f, defaults.m_FloatValues[0]);
    // The two class 111 curves take slots 1 and 2 in hash order, so 3 - prop is the unbound one.
    const int prop = m_Set->genericBindings[1].path == PathHash("Prop") ? 1 : 2;
    EXPECT_EQ(1.0f, defaults.m_FloatValues[prop]);
    EXPECT_EQ((uint32_t)OrvelEngine::Animation::kBindFloatToBool, constant.genericBindings[prop].bindType);
    EXPECT_EQ((uint32_t)OrvelEngine::Animation::kBindUnbound, constant.genericBindings[3 - prop].bindType);
    EXPECT_EQ(0.0f, defaults.m_FloatValues[3 - prop]);

    // Destroying the component clears its entries; the next write skips them.
    DestroyObjectHighLevel(animation, true);
    // The constant was not rebuilt in between: destroying the component altered the existing
    // bindings in place.
    EXPECT_EQ((uint32_t)OrvelEngine::Animation::kBindUnbound, constant.genericBindings[prop].bindType);
    EXPECT_EQ(nullptr, constant.genericBindings[prop].targetObject);
    kinetra::ValueArray& values = Values();
    // No expectation follows. The point is that the write gets through without touching the
    // destroyed component.
    SetGenericFloatPropertyValues(constant, values);
    FreeValues();
}

// Only neighbouring bindings of the same object share one awake. The order a, b, a therefore
// awakes A twice, while an unbound entry between two bindings of A does not break the run.
TEST_F(AnimatorGenericBindingsTest, FloatWritesAwakeEachObjectOncePerRunOfChanges)
{
    JournalComponent* a = NewJournalComponent("A");
    JournalComponent* b = NewJournalComponent("B");
    struct Case
    {
        std::vector<JournalComponent*> targets;
        std::vector<std::string> awakes;
    };
    const Case cases[] = {
        {{a, a, b}, {"awake A 16", "awake B 16"}},
        {{a, b, a}, {"awake A 16", "awake B 16", "awake A 16"}},
        {{a, nullptr, a}, {"awake A 16"}},
    };
    for (const Case& c : cases)
    {
        // Plain floats stand in for component members: the value is written through targetPtr,
        // while targetObject is the component that gets the awake.
        float fields[3] = {0, 0, 0};
        std::vector<BoundCurve> curves(3);
        for (size_t i = 0; i < 3; ++i)
        {
            // The entry keeps its default state without a target, as an unbound curve would.
            if (c.targets[i] == nullptr)
                continue;
            curves[i].bindType = OrvelEngine::Animation::kBindFloat;
            curves[i].targetPtr = &fields[i];
            curves[i].targetObject = c.targets[i];
        }
        AnimatorGenericBindingConstant constant = {};
        constant.genericBindingsCount = 3;
        // Built by hand on top of the vector, which keeps ownership, so this constant is not
        // handed to DestroyAnimatorGenericBindings.
        constant.genericBindings = curves.data();
        kinetra::test::CountingAllocator alloc;
        const uint32_t types[] = {kinetra::kValueFloat, kinetra::kValueFloat, kinetra::kValueFloat};
        kinetra::ValueArrayConstant* layout = kinetra::CreateValueArrayConstant(types, 3, alloc);
        kinetra::ValueArray* values = kinetra::CreateValueArray(layout, alloc);
        values->m_FloatValues[0] = values->m_FloatValues[1] = values->m_FloatValues[2] = 7.0f;

        Journal().clear();
        SetGenericFloatPropertyValues(constant, *values);
        EXPECT_EQ(c.awakes, Journal());
        EXPECT_EQ(7.0f, fields[0]);
        // Unchanged values awake nothing.
        Journal().clear();
        // The fields already hold 7, so the writer finds no difference and must not awake the
        // objects again.
        SetGenericFloatPropertyValues(constant, *values);
        EXPECT_TRUE(Journal().empty());
        kinetra::DestroyValueArray(values, alloc);
        kinetra::DestroyValueArrayConstant(layout, alloc);
    }
}

TEST_F(AnimatorGenericBindingsTest, TheRootSkipFlagKeepsPositionAndRotationAndChangesWaitForTheMainThread)
{
    Set({{{bcf::Transform("", 1), false, {}},
          {bcf::Transform("", 2), false, {}},
          {bcf::Transform("", 3), false, {}},
          {bcf::Transform("Prop", 1), false, {}}}});
    AnimatorGenericBindingConstant& constant = Bind();
    EXPECT_TRUE(HasGenericRootTransformPropertyValues(constant, true));
    // Position and rotation make 3, and the root scale adds 8.
    EXPECT_EQ(11u, constant.transformChangedMask);
    kinetra::ValueArray& values = Values();
    // A marker that Values never produces, as its positions lie on the x axis. If the root were
    // written in spite of the skip, y would no longer be 9.
    T(m_Rig).SetLocalPosition(Vector3f(0, 9, 0));
    // Building the rig and moving the root may already have set these flags, so they are cleared
    // to show only what the writers do.
    for (Orvel::GameObject* go : {m_Rig, m_Prop})
    {
        T(go).m_HasChanged = false;
        T(go).m_PendingChangeMask = 0;
    }

    // The write job skips the root; its changes are only recorded.
    SetGenericTransformPropertyValues(constant, values, &T(m_Rig));
    EXPECT_EQ(Vector3f(0, 9, 0), T(m_Rig).GetLocalPosition());
    // Two position curves exist, for the root and for Prop, so the slot of the root is 1 - prop.
    const int prop = m_Set->transformBindings[0].path == 0 ? 1 : 0;
    EXPECT_EQ(Vector3f((float)prop + 1, 0, 0), T(m_Prop).GetLocalPosition());
    // The write records the change in the pending mask but does not raise the public flag, which
    // is left to the main thread.
    EXPECT_FALSE(T(m_Prop).m_HasChanged);
    EXPECT_EQ(Transform::kChangedPosition, T(m_Prop).m_PendingChangeMask);

    // With the flag set, only the scale reaches the root, as the three checks below show.
    SetGenericRootTransformPropertyValues(constant, values, T(m_Rig), true);
    EXPECT_EQ(Vector3f(0, 9, 0), T(m_Rig).GetLocalPosition());
    EXPECT_EQ(Quaternionf(), T(m_Rig).GetLocalRotation());
    EXPECT_EQ(Vector3f(2, 2, 2), T(m_Rig).GetLocalScale());
    // The root writer sends the recorded changes of the hierarchy.
    EXPECT_TRUE(T(m_Rig).m_HasChanged);
    EXPECT_EQ(0, T(m_Prop).m_PendingChangeMask);

    // Without the flag, position and rotation are written too, and the marker at y = 9 disappears.
    SetGenericRootTransformPropertyValues(constant, values, T(m_Rig), false);
    EXPECT_EQ(Vector3f((float)(1 - prop) + 1, 0, 0), T(m_Rig).GetLocalPosition());
    EXPECT_NEAR(0.70710678f, T(m_Rig).GetLocalRotation().w, 1e-6f);

    T(m_Prop).m_HasChanged = false;
    SetGenericTransformPropertyValues(constant, values, nullptr);
    EXPECT_FALSE(T(m_Prop).m_HasChanged);
    // The second half of a write: the values are already in the transforms, and this call
    // publishes the recorded changes.
    SetTransformPropertyApplyMainThread(T(m_Rig), &constant, nullptr);
    EXPECT_TRUE(T(m_Prop).m_HasChanged);
    FreeValues();
}

// The root motion bone is node 1, Hips. A layer without a mask carries root motion, a mask with
// only Prop does not, and Hips itself counts with weight 1 but not with weight 0.
TEST_F(AnimatorGenericBindingsTest, LayersCarryRootMotionWhenTheirMaskHasTheRootMotionBone)
{
    Set({{{bcf::Transform("Hips", 1), false, {}}}});
    const kinetra::animation::ControllerConstant* controller =
        Controller({{}, {HierarchyMaskElement("Prop", 1)}, {HierarchyMaskElement("Hips", 1)}, {HierarchyMaskElement("Hips", 0)}});
    AnimatorGenericBindingConstant& constant = Bind(false, Avatar(false, 1), controller);
    // One flag per layer, in the order in which the masks were passed to Controller.
    const bool* flags = constant.controllerBindingConstant->m_LayerRootMotionMask;
    ASSERT_NE(nullptr, flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
    EXPECT_TRUE(flags[2]);
    EXPECT_FALSE(flags[3]);
    // The controller and the animation set are referenced and not copied, so both have to outlive
    // the binding constant.
    EXPECT_EQ(controller, constant.controllerBindingConstant->m_Controller);
    EXPECT_EQ(m_Set->animationSet, constant.controllerBindingConstant->m_AnimationSet);
}

TEST_F(AnimatorGenericBindingsTest, DestroyedTransformsLeaveBothBindings)
{
    Set({{{bcf::Transform("Hips/Spine", 1), false, {}}, {bcf::Transform("Prop", 1), false, {}}}});
    kinetra::animation::AvatarConstant* avatar = Avatar(true);
    // Bound without the avatar on purpose: with it, Hips/Spine would be a human bone and stay
    // unbound here, and its destruction would not touch this binding.
    AnimatorGenericBindingConstant& constant = Bind(false, nullptr);
    m_AvatarBinding = CreateAvatarBindingConstant(T(m_Rig), avatar, m_Alloc);
    ASSERT_EQ(&T(m_Spine), m_AvatarBinding->skeletonBindings[2]);

    DestroyObjectHighLevel(m_Spine, true);
    EXPECT_EQ(nullptr, m_AvatarBinding->skeletonBindings[2]);
    int bound = 0;
    for (uint64_t i = 0; i < constant.transformBindingsCount; ++i)
        bound += constant.transformBindings[i].targetObject != nullptr ? 1 : 0;
    // Only the binding of Prop keeps its target. The count of bindings is not expected to shrink.
    EXPECT_EQ(1, bound);
    kinetra::ValueArray& values = Values();
    SetGenericTransformPropertyValues(constant, values, nullptr);
    FreeValues();
}

TEST_F(AnimatorGenericBindingsTest, ADestroyedTransformKeepsItsPlaceSoTheOthersReadTheirOwnValues)
{
    // Two position bindings: the transform of the first is destroyed. Its
    // binding stays a position binding without a target, as an unbound path
    // is, so the second still reads and defaults the second position.
    Set({{{bcf::Transform("Hips/Spine", 1), false, {}}, {bcf::Transform("Prop", 1), false, {}}}});
    AnimatorGenericBindingConstant& constant = Bind(false, nullptr);
    ASSERT_EQ(2u, constant.transformBindingsCount);
    // Which of the two paths comes first depends on their hashes, so the test asks the bindings
    // and destroys whichever object is in slot 0.
    Object* first = constant.transformBindings[0].targetObject;
    Transform* second = static_cast<Transform*>(constant.transformBindings[1].targetObject);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    DestroyObjectHighLevel(first == &T(m_Spine) ? m_Spine : m_Prop, true);
    EXPECT_EQ(nullptr, constant.transformBindings[0].targetObject);
    // The value 1 still marks a position, which is what makes the writer step over one position
    // value for this entry.
    EXPECT_EQ(1u, constant.transformBindings[0].bindType);

    kinetra::ValueArray& values = Values();
    SetGenericTransformPropertyValues(constant, values, nullptr);
    // Slot 1 holds x = 2. If the entry without a target were no longer counted, the second binding
    // would read slot 0 and end up at x = 1.
    EXPECT_EQ(Vector3f(2, 0, 0), second->GetLocalPosition());
    FreeValues();

    second->SetLocalPosition(Vector3f(0, 7, 0));
    // Reads the defaults from the scene again, so the new position at y = 7 must land in slot 1
    // and not move up into slot 0.
    InitializeDefaultValues(constant, nullptr, true);
    const kinetra::ValueArray& defaults = *constant.controllerBindingConstant->m_DefaultValues;
    ASSERT_EQ(2u, defaults.m_PositionCount);
    EXPECT_TRUE(Same4(math::_float4(0, 7, 0, 0), defaults.m_PositionValues[1]));
}

TEST_F(AnimatorGenericBindingsTest, TheOptimisedFormBindsThroughTheSkeletonAndTheAvatarPose)
{
    // A flattened rig: only Prop is left under the root; Hips lives in the avatar pose.
    DestroyObjectHighLevel(m_Hips, true);
    kinetra::animation::AvatarConstant* avatar = Avatar(false);
    // Taken from the asset allocator because the avatar keeps the pointer and must find the names
    // for as long as it is used.
    uint32_t* names = static_cast<uint32_t*>(m_AssetAlloc.Allocate(4 * sizeof(uint32_t), 4));
    // Bare names in node order, unlike the path hashes in m_ID: node 2 is "Spine" here, not
    // "Hips/Spine", since a flattened rig has lost its parents.
    names[0] = PathHash("Rig");
    names[1] = PathHash("Hips");
    names[2] = PathHash("Spine");
    names[3] = PathHash("Prop");
    avatar->m_SkeletonNameIDCount = 4;
    avatar->m_SkeletonNameIDArray = names;
    // Hips has no transform to read a default from, so this pose value is what must appear as the
    // default of its position curve.
    avatar->m_AvatarSkeletonPose->m_X[1].t = math::_float4(0, 1, 0, 0);
    Animation* animation = static_cast<Animation*>(
        AddComponentUnchecked(*m_Prop, ClassTraits_Animation::kClassID, (MonoScript*)nullptr, nullptr));
    animation->SetPlayAutomatically(true);

    Set({{{bcf::Transform("Hips", 1), false, {}},
          {bcf::Transform("Hips/Spine", 3), false, {}},
          {bcf::Transform("", 3), false, {}},
          {bcf::Float("Prop", 111, "m_PlayAutomatically"), false, {}},
          {bcf::Float("Hips", 111, "m_PlayAutomatically"), false, {}}}});
    // Must exist before the generic bindings, which take it as an argument.
    m_AvatarBinding = CreateAvatarBindingConstantOpt(T(m_Rig), avatar, m_Alloc);
    EXPECT_EQ(0u, m_AvatarBinding->skeletonBindingsCount);
    ASSERT_EQ(1u, m_AvatarBinding->exposedTransformCount);
    EXPECT_EQ(&T(m_Prop), m_AvatarBinding->exposedTransforms[0].transform);
    EXPECT_EQ(3, m_AvatarBinding->exposedTransforms[0].skeletonIndex);

    m_Constant = CreateAnimatorGenericBindingsOpt(*m_Set, T(m_Rig), avatar, nullptr, *m_AvatarBinding, false, m_Alloc, nullptr);
    AnimatorGenericBindingConstant& constant = *m_Constant;
    // Transform curves get no bindings of their own in this form. They reach the skeleton through
    // the node map that is checked below.
    EXPECT_EQ(0u, constant.transformBindingsCount);
    EXPECT_FALSE(constant.hasRectTransform);
    ASSERT_NE(nullptr, constant.exposedTransformHasScale);
    EXPECT_TRUE(constant.exposedTransformHasScale[0]); // the root's scale is animated, and Prop hangs below it
    const int prop = m_Set->genericBindings[0].path == PathHash("Prop") ? 0 : 1;
    // Float curves still need a real component, and Prop is the exposed object that has one.
    EXPECT_EQ(animation, constant.genericBindings[prop].targetObject);
    EXPECT_EQ(nullptr, constant.genericBindings[1 - prop].targetObject); // Hips has no transform
    // Defaults and node map from the avatar pose.
    const kinetra::animation::ControllerBindingConstant& binding = *constant.controllerBindingConstant;
    // The indices count within each kind of value: the single position has index 0, and the two
    // scales have 0 and 1. Prop has no scale curve, so its entry is all bits set.
    EXPECT_EQ(0u, binding.m_SkeletonTQSMap[1].m_TIndex);
    EXPECT_EQ(0u, binding.m_SkeletonTQSMap[0].m_SIndex); // the root's path hash 0 comes first
    EXPECT_EQ(1u, binding.m_SkeletonTQSMap[2].m_SIndex);
    EXPECT_EQ(0xFFFFFFFFu, binding.m_SkeletonTQSMap[3].m_SIndex);
    EXPECT_TRUE(Same4(math::_float4(0, 1, 0, 0), binding.m_DefaultValues->m_PositionValues[0]));
    EXPECT_EQ(1.0f, binding.m_DefaultValues->m_FloatValues[prop]);
}

TEST_F(AnimatorGenericBindingsTest, TheHumanPoseWriterCanLeaveTheFirstNodeAndNeverWritesScale)
{
    kinetra::animation::AvatarConstant* avatar = Avatar(true);
    m_AvatarBinding = CreateAvatarBindingConstant(T(m_Rig), avatar, m_Alloc);
    kinetra::skeleton::SkeletonPose* pose =
        kinetra::skeleton::CreateSkeletonPose<math::trsX>(avatar->m_AvatarSkeleton.Get(), m_AssetAlloc);
    // The rotation (0, 3, 0, 4) has length 5 and normalises to y = 0.6 and w = 0.8. The scale of 5
    // is a decoy that must never show up in a transform.
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        pose->m_X[i] = math::trsX(math::_float4((float)i + 1, 0, 0, 0), math::_float4(0, 3, 0, 4), math::_float4(5, 5, 5, 1));
    // The skipping pass comes first and the full pass last, so the read-back after the loop sees a
    // scene in which every bound node was written.
    for (bool skip : {true, false})
    {
        SCOPED_TRACE(skip);
        for (Orvel::GameObject* go : {m_Rig, m_Hips, m_Spine})
        {
            // Clears what the previous pass or the setup left behind, so that a skipped root can
            // be recognised by its zero position.
            T(go).SetLocalPosition(Vector3f(0, 0, 0));
            T(go).m_PendingChangeMask = 0;
        }
        SetHumanTransformPropertyValues(*m_AvatarBinding, *pose, skip);
        EXPECT_EQ(skip ? Vector3f(0, 0, 0) : Vector3f(1, 0, 0), T(m_Rig).GetLocalPosition());
        EXPECT_EQ(Vector3f(2, 0, 0), T(m_Hips).GetLocalPosition());
        EXPECT_NEAR(0.6f, T(m_Spine).GetLocalRotation().y, 1e-6f);
        EXPECT_EQ(Vector3f(1, 1, 1), T(m_Spine).GetLocalScale());
        EXPECT_EQ(Transform::kChangedPosition | Transform::kChangedRotation, (int)T(m_Spine).m_PendingChangeMask);
        // The skip affects the first node alone: Hips and Spine are written in both passes.
        EXPECT_EQ(skip ? 0 : 3, (int)T(m_Rig).m_PendingChangeMask);
    }
    // Reading back gives the written local values.
    kinetra::skeleton::SkeletonPose* back =
        kinetra::skeleton::CreateSkeletonPose<math::trsX>(avatar->m_AvatarSkeleton.Get(), m_AssetAlloc);
    GetHumanTransformPropertyValues(*m_AvatarBinding, *back);
    EXPECT_TRUE(Same4(math::_float4(3, 0, 0, 0), back->m_X[2].t));
    EXPECT_NEAR(0.8f, back->m_X[2].q.w, 1e-6f);
    // The source pose had x = 4 for this node, so a zero shows that it was neither written to the
    // scene nor read back.
    EXPECT_TRUE(Same4(math::_float4(0, 0, 0, 0), back->m_X[3].t)); // Prop is not a bound node
}
