// The animation module's functions, its IAnimation and the animator skin
// matrices computed from a global-space skeleton pose.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

using namespace OrvelEngine::Animation;

namespace
{
class RefusingBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char*, bool, void*) const override { return false; }
    int BindValue(Object&, const void*, BoundCurve&) const override { return -1; }
};

class AnimationModuleTest : public GameObjectTest
{
};

TEST_F(AnimationModuleTest, InitialisationInstallsTheInterfaceAndTheSkinningHook)
{
    IAnimation* previous = GetIAnimation();
    CalculateAnimatorSkinMatricesFunc* previousHook = gCalculateAnimatorSkinMatricesFunc;
    SetIAnimation(nullptr);

    InitializeModule_Animation();
    KinetraAnimation* animation = dynamic_cast<KinetraAnimation*>(GetIAnimation());
    ASSERT_NE(nullptr, animation);
    EXPECT_EQ(&DoCalculateAnimatorSkinMatrices, gCalculateAnimatorSkinMatricesFunc);

    // Registrations land in the binding cache; an empty registration puts the slot back.
    static RefusingBinding binding;
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    ASSERT_EQ(nullptr, cache.GetCustomBinding(19));
    animation->RegisterIAnimationBinding(20, 19, &binding);
    EXPECT_EQ(&binding, cache.GetCustomBinding(19));
    animation->RegisterIAnimationBinding(20, 19, nullptr);
    EXPECT_EQ(nullptr, cache.GetCustomBinding(19));
    uint16_t index = 7;
    const uint32_t hash = 1;
    Orvel::Component& component = NewGameObject("Go").GetComponentTransform();
    EXPECT_FALSE(animation->PathHashesToIndices(component, &hash, 1, &index));
    EXPECT_EQ(7, index);

    CleanupModule_Animation();
    EXPECT_EQ(nullptr, GetIAnimation());
    EXPECT_EQ(nullptr, gCalculateAnimatorSkinMatricesFunc);
    CleanupModule_Animation(); // nothing installed: nothing to free

    SetIAnimation(previous);
    gCalculateAnimatorSkinMatricesFunc = previousHook;
}

// Skin matrices.

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

void ExpectNear(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " element " << i;
}

CalculateSkinMatricesTask Task(const uint16_t* indices, int count, int root, bool global, Matrix4x4f* out)
{
    CalculateSkinMatricesTask task = {};
    task.skeletonIndices = indices;
    task.boneCount = count;
    task.rootIndex = root;
    task.useGlobalPoses = global;
    task.outMatrices = out;
    return task;
}

TEST(AnimatorSkinMatricesTest, BonesAreExpressedInTheRootBonesRigidFrame)
{
    // Node 0: the root bone, rotated 90 degrees about z, scaled 2 and moved; node 1: a bone beside it.
    Matrix4x4f pose[3];
    pose[0].SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), Vector3f(2, 2, 2));
    pose[1] = Translation(1, 5, 3);
    pose[2] = Translation(0, 0, 0);
    const uint16_t indices[2] = {1, 0};
    Matrix4x4f out[2];
    CalculateSkinMatricesTask task = Task(indices, 2, 0, false, out);
    CalculateSkinMatricesFromPose(task, pose);
    // Rotation and translation are removed, the root's scale is kept.
    Matrix4x4f expectedRoot;
    expectedRoot.SetScale(Vector3f(2, 2, 2));
    ExpectNear(expectedRoot, out[1], "root");
    // The other bone lies 3 along world y, which is the root's x axis, and
    // carries the inverse of the root's rotation.
    Matrix4x4f expectedBone = Translation(3, 0, 0);
    expectedBone.Get(0, 0) = 0.0f;
    expectedBone.Get(0, 1) = 1.0f;
    expectedBone.Get(1, 0) = -1.0f;
    expectedBone.Get(1, 1) = 0.0f;
    ExpectNear(expectedBone, out[0], "bone");

    // A root without an x axis: the identity rotation, the translation still removed.
    pose[2] = Translation(4, 4, 4);
    for (int r = 0; r < 3; ++r)
        pose[2].Get(r, 0) = 0.0f;
    const uint16_t one[1] = {1};
    task = Task(one, 1, 2, false, out);
    CalculateSkinMatricesFromPose(task, pose);
    ExpectNear(Translation(-3, 1, -1), out[0], "zero x axis");
}

TEST(AnimatorSkinMatricesTest, GlobalPosesGetAnAffineBottomRowAndNoPoseGivesIdentities)
{
    Matrix4x4f pose[2];
    pose[1] = Translation(1, 2, 3);
    pose[1].Get(3, 0) = 7.0f;
    pose[1].Get(3, 3) = 9.0f;
    const uint16_t indices[1] = {1};
    Matrix4x4f out[1];
    CalculateSkinMatricesTask task = Task(indices, 1, 0, true, out);
    CalculateSkinMatricesFromPose(task, pose);
    ExpectNear(Translation(1, 2, 3), out[0], "global");

    // The installed function without a pose: the error, identities, the task freed.
    CalculateSkinMatricesTask* owned = static_cast<CalculateSkinMatricesTask*>(
        ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16));
    *owned = Task(indices, 1, 0, false, out);
    LogCapture log;
    DoCalculateAnimatorSkinMatrices(owned);
    EXPECT_EQ(1, log.Count("no animated pose. thread failure."));
    ExpectNear(Matrix4x4f(), out[0], "no pose");
}
} // namespace
