/*
 * Exercises the skeleton code from building and lookup through pose conversion, joint angles, limb
 * solving and axis set-up to stored images. Most tests use Chain, a small straight skeleton with
 * its own allocator, changing local transforms and calling Global before anything that reads
 * global ones. The solvers take their goals in global space, and their effect is read from the
 * local rotations or after another Global. The approximate maths is checked separately, partly by
 * tolerance and partly bit by bit. Chain's destructor checks for leaks, so whatever a test takes
 * from its allocator is given back first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Skeleton.h"

using namespace kinetra;
using namespace kinetra::skeleton;
using math::_float4;

namespace
{
bool Finite(const _float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The axis is normalised here, so callers may pass one such as (1, 1, 0, 0). The half angle makes
// a rotation by pi about z come out as about (0, 0, 1, 0).
_float4 AxisAngle(const _float4& axis, float angle)
{
    const _float4 n = math::normalize3(axis);
    const float s = std::sin(angle / 2);
    return _float4(n.x * s, n.y * s, n.z * s, std::cos(angle / 2));
}

/// x applied first, then y, then z.
_float4 Euler(float x, float y, float z)
{
    // quatMul applies its right-hand rotation first, so x stands innermost.
    return math::quatMul(AxisAngle(_float4(0, 0, 1, 0), z), math::quatMul(AxisAngle(_float4(0, 1, 0, 0), y), AxisAngle(_float4(1, 0, 0, 0), x)));
}

/// A chain 0 <- 1 <- 2 <- 3 whose axes ids equal the node indices, ids 10, 11, 12, 13.
class Chain
{
public:
    Chain(int32_t count = 4)
    {
        skeleton = CreateSkeleton(count, count, alloc);
        for (int32_t i = 0; i < count; ++i)
        {
            // Node 0 gets parent -1 and becomes the root; each later node hangs from the one
            // before it.
            skeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_Node[i].m_AxesId = i;
            skeleton->m_ID[i] = 10 + i;
        }
        local = CreateSkeletonPose<math::trsX>(skeleton, alloc);
        global = CreateSkeletonPose<math::trsX>(skeleton, alloc);
        // Each node sits one unit along its parent's x axis, so in the untouched chain node i lies
        // at (i, 0, 0). Many expected positions below count on that.
        for (int32_t i = 1; i < count; ++i)
            local->m_X[i].t = _float4(1, 0, 0, 0);
    }
    ~Chain()
    {
        DestroySkeletonPose(local, alloc);
        DestroySkeletonPose(global, alloc);
        DestroySkeleton(skeleton, alloc);
        // Everything a test allocates from alloc must be destroyed before the chain goes out of
        // scope, or this check fails in that test.
        EXPECT_TRUE(alloc.live.empty());
    }
    // Global transforms do not follow changes to local ones: after editing local, a test calls
    // this before using global.
    void Global() { SkeletonPoseComputeGlobal(skeleton, local, global); }

    test::CountingAllocator alloc;
    Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
};
}

TEST(KinetraSkeleton, CreateSetsTheDefaults)
{
    test::CountingAllocator alloc;
    Skeleton* skeleton = CreateSkeleton(2, 1, alloc);
    EXPECT_EQ(-1, skeleton->m_Node[1].m_ParentId);
    EXPECT_EQ(-1, skeleton->m_Node[1].m_AxesId);
    EXPECT_EQ(0u, skeleton->m_ID[1]);
    const math::Axes& axes = skeleton->m_AxesArray[0];
    ExpectNear4(_float4(0, 0, 0, 1), axes.m_PreQ, 0);
    ExpectNear4(_float4(0, 0, 0, 1), axes.m_PostQ, 0);
    ExpectNear4(_float4(1, 1, 1, 1), axes.m_Sgn, 0);
    // The default limits are inverted, with the minimum 1 above the maximum -1, which no real
    // range can be.
    ExpectNear4(_float4(1, 1, 1, 1), axes.m_Limit.m_Min, 0);
    ExpectNear4(_float4(-1, -1, -1, -1), axes.m_Limit.m_Max, 0);
    EXPECT_EQ(1.0f, axes.m_Length);
    EXPECT_EQ(3u, axes.m_Type);
    EXPECT_EQ(16u, alloc.aligns[3]);
    // Zero counts give a valid skeleton whose array pointers are null, and it still has to be
    // destroyed.
    Skeleton* empty = CreateSkeleton(0, 0, alloc);
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull() && empty->m_AxesArray.IsNull());
    SkeletonPose* pose = CreateSkeletonPose<math::trsX>(skeleton, alloc);
    ExpectNear4(_float4(0, 0, 0, 1), pose->m_X[1].q, 0);
    DestroySkeletonPose(pose, alloc);
    DestroySkeleton(empty, alloc);
    DestroySkeleton(skeleton, alloc);
    // Destroying null is allowed and does nothing.
    DestroySkeleton(nullptr, alloc);
    DestroySkeletonPose<math::affineX>(nullptr, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraSkeleton, LookupsAndIndexArrays)
{
    Chain chain;
    EXPECT_EQ(2, SkeletonFindNode(chain.skeleton, 12));
    EXPECT_EQ(-1, SkeletonFindNode(chain.skeleton, 99));
    // The search climbs from the given node through its parents. Id 11 is above node 3 and is
    // found; id 13 lies below node 1 and is not.
    EXPECT_EQ(1, SkeletonFindNodeUp(chain.skeleton, 3, 11));
    EXPECT_EQ(-1, SkeletonFindNodeUp(chain.skeleton, 1, 13));

    // A subset with a duplicate id: 13, 11, 11.
    Skeleton* subset = CreateSkeleton(3, 0, chain.alloc);
    subset->m_ID[0] = 13;
    subset->m_ID[1] = 11;
    subset->m_ID[2] = 11;
    int32_t index[4], reverse[4];
    // The result has one entry per chain node, saying where its id is in the subset. Ids 10 to 13
    // give -1, 1, -1, 0; for the duplicated 11 the first match is taken.
    SkeletonBuildIndexArray(index, chain.skeleton, subset);
    EXPECT_EQ(-1, index[0]);
    EXPECT_EQ(1, index[1]);
    EXPECT_EQ(-1, index[2]);
    EXPECT_EQ(0, index[3]);
    int32_t fromSubset[3];
    // In this direction the subset's ids 13, 11, 11 give 3, 1, 1. The reverse table is built by
    // turning those entries round, so positions 1 and 2 both write entry 1.
    SkeletonBuildIndexArray(fromSubset, subset, chain.skeleton);
    SkeletonBuildReverseIndexArray(reverse, fromSubset, subset, chain.skeleton);
    EXPECT_EQ(-1, reverse[0]);
    EXPECT_EQ(2, reverse[1]); // the last duplicate wins
    EXPECT_EQ(-1, reverse[2]);
    EXPECT_EQ(0, reverse[3]);
    DestroySkeleton(subset, chain.alloc);
}

TEST(KinetraSkeleton, DirtyFlagsStopAtTheStopNode)
{
    Chain chain;
    uint32_t flags[4] = {0, 0, 0, 0};
    // The flag is set on the start node, on its parents and on the stop node itself, so 3 up to 0
    // marks all four.
    SkeletonPoseSetDirty(chain.skeleton, flags, 3, 0, 2);
    EXPECT_EQ(2u, flags[0] & flags[1] & flags[2] & flags[3]);
    uint32_t only[4] = {0, 0, 0, 0};
    // When start and stop are the same, that one node is marked and its parents are not.
    SkeletonPoseSetDirty(chain.skeleton, only, 2, 2, 4);
    EXPECT_EQ(0u, only[0] | only[1] | only[3]);
    EXPECT_EQ(4u, only[2]);
    uint32_t toRoot[4] = {0, 0, 0, 0};
    // A stop of -1 matches no node, so the climb ends after the root. Node 3 lies below the start
    // and stays clear.
    SkeletonPoseSetDirty(chain.skeleton, toRoot, 2, -1, 1);
    EXPECT_EQ(1u, toRoot[0] & toRoot[1] & toRoot[2]);
    EXPECT_EQ(0u, toRoot[3]);
}

TEST(KinetraSkeleton, GlobalAndLocalPosesConvertBothWays)
{
    Chain chain;
    chain.local->m_X[0] = math::trsX(_float4(1, 2, 3, 0), AxisAngle(_float4(0, 1, 0, 0), 0.4f), _float4(2, 2, 2, 1));
    chain.local->m_X[1].q = AxisAngle(_float4(0, 0, 1, 0), 0.5f);
    chain.local->m_X[2].q = AxisAngle(_float4(1, 1, 0, 0), -0.7f);
    // The uneven scale is put on the last node, so no child has to inherit it and the way back to
    // local values stays exact enough to compare.
    chain.local->m_X[3].s = _float4(1, 0.5f, 1, 1);
    chain.Global();
    // Node 1 sits at root.t + rotate(root.q, 2 x (1, 0, 0)).
    ExpectNear4(_float4(1 + 2 * std::cos(0.4f), 2, 3 - 2 * std::sin(0.4f), 0), chain.global->m_X[1].t, 1e-4f, 3);

    SkeletonPose* back = CreateSkeletonPose<math::trsX>(chain.skeleton, chain.alloc);
    SkeletonPoseComputeLocal(chain.skeleton, chain.global, back);
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear4(chain.local->m_X[i].t, back->m_X[i].t, 1e-4f, 3);
        // Rotations are compared as rotations, since a quaternion and its negative turn a vector
        // the same way.
        ExpectSameRotation(chain.local->m_X[i].q, back->m_X[i].q);
        ExpectNear4(chain.local->m_X[i].s, back->m_X[i].s, 1e-5f);
    }

    // Affine poses agree with the transforms.
    SkeletonPoseAffine* localA = CreateSkeletonPose<math::affineX>(chain.skeleton, chain.alloc);
    SkeletonPoseAffine* globalA = CreateSkeletonPose<math::affineX>(chain.skeleton, chain.alloc);
    SkeletonPoseAffine* backA = CreateSkeletonPose<math::affineX>(chain.skeleton, chain.alloc);
    // The affine pose is filled from the same local transforms, so its globals can be held against
    // the converted transform of node 3.
    SkeletonPoseCopy(chain.local, localA);
    SkeletonPoseComputeGlobal(chain.skeleton, localA, globalA);
    const math::affineX expected = math::trsToAffine(chain.global->m_X[3]);
    ExpectNear4(expected.t, globalA->m_X[3].t, 1e-4f);
    ExpectNear4(expected.c1, globalA->m_X[3].c1, 1e-4f);
    SkeletonPoseComputeLocal(chain.skeleton, globalA, backA);
    ExpectNear4(localA->m_X[2].c0, backA->m_X[2].c0, 1e-4f);
    ExpectNear4(localA->m_X[3].t, backA->m_X[3].t, 1e-4f);

    // A singular parent is taken as the identity.
    globalA->m_X[1].c2 = _float4(0, 0, 0, 0);
    // Naming node 2 as both node and stop converts that node alone. Only the parent's rotation and
    // scale part is replaced by the identity: its translation is still subtracted.
    SkeletonPoseComputeLocal(chain.skeleton, globalA, backA, 2, 2);
    ExpectNear4(globalA->m_X[2].c0, backA->m_X[2].c0, 0);
    ExpectNear4(globalA->m_X[2].t - globalA->m_X[1].t, backA->m_X[2].t, 1e-6f);

    // Rotation-only forms leave t and s alone and may work in place.
    SkeletonPose* rotations = CreateSkeletonPose<math::trsX>(chain.skeleton, chain.alloc);
    SkeletonPoseCopy(chain.local, rotations);
    // Source and destination are the same pose. Going to global each node needs its parent already
    // converted; going back it needs the parent's global rotation still in place, so the two
    // directions depend on opposite orders.
    SkeletonPoseComputeGlobalQ(chain.skeleton, rotations, rotations);
    ExpectSameRotation(chain.global->m_X[3].q, rotations->m_X[3].q);
    ExpectNear4(chain.local->m_X[3].t, rotations->m_X[3].t, 0);
    SkeletonPoseComputeLocalQ(chain.skeleton, rotations, rotations);
    ExpectSameRotation(chain.local->m_X[2].q, rotations->m_X[2].q);

    DestroySkeletonPose(rotations, chain.alloc);
    DestroySkeletonPose(backA, chain.alloc);
    DestroySkeletonPose(globalA, chain.alloc);
    DestroySkeletonPose(localA, chain.alloc);
    DestroySkeletonPose(back, chain.alloc);
}

TEST(KinetraSkeleton, AChainWithNodeEqualToStopRecomputesOnlyThatNode)
{
    Chain chain;
    chain.Global();
    chain.global->m_X[1].t = _float4(5, 5, 5, 0); // stale on purpose
    chain.global->m_X[0].t = _float4(9, 9, 9, 0);
    chain.local->m_X[2].t = _float4(0, 2, 0, 0);
    SkeletonPoseComputeGlobal(chain.skeleton, chain.local, chain.global, 2, 2);
    // The planted parent is used as it stands: (5, 5, 5) + (0, 2, 0) = (5, 7, 5). The planted root
    // is not repaired, since the range does not reach it.
    ExpectNear4(_float4(5, 7, 5, 0), chain.global->m_X[2].t, 1e-5f);
    ExpectNear4(_float4(9, 9, 9, 0), chain.global->m_X[0].t, 0);
    // With stop -1 the parents are recomputed from the root down, which removes the planted
    // values: (1, 0, 0) + (0, 2, 0) + (1, 0, 0) = (2, 2, 0).
    SkeletonPoseComputeGlobal(chain.skeleton, chain.local, chain.global, 3, -1);
    ExpectNear4(_float4(2, 2, 0, 0), chain.global->m_X[3].t, 1e-5f);
}

TEST(KinetraSkeleton, PoseCopies)
{
    Chain chain;
    for (int i = 0; i < 4; ++i)
        chain.local->m_X[i].t = _float4((float)i, 0, 0, 0);
    // Entry i names the destination node of source transform i: transform 0 goes to node 3 and
    // transform 1 to node 1.
    int32_t index[2] = {3, 1};
    SkeletonPoseCopy(chain.local, chain.global, 2, index);
    EXPECT_EQ(0.0f, chain.global->m_X[3].t.x);
    EXPECT_EQ(1.0f, chain.global->m_X[1].t.x);

    Chain other(3);
    other.skeleton->m_ID[0] = 12;
    other.skeleton->m_ID[1] = 99;
    other.skeleton->m_ID[2] = 10;
    other.local->m_X[1].t = _float4(7, 7, 7, 0);
    // Nodes are matched by id, not by position: id 12 is chain node 2, so node 0 of the other
    // skeleton receives 2, and id 10 gives its last node 0.
    SkeletonPoseCopy(chain.skeleton, chain.local, other.skeleton, other.local);
    EXPECT_EQ(2.0f, other.local->m_X[0].t.x);
    EXPECT_EQ(7.0f, other.local->m_X[1].t.x); // no matching id: unchanged
    EXPECT_EQ(0.0f, other.local->m_X[2].t.x);

    // This pose has three transforms while the source has four, so the counts of the two poses
    // differ in the copy below.
    SkeletonPoseAffine* affine = CreateSkeletonPose<math::affineX>(other.skeleton, chain.alloc);
    SkeletonPoseCopy(chain.local, affine);
    EXPECT_EQ(2.0f, affine->m_X[2].t.x);
    DestroySkeletonPose(affine, chain.alloc);
}

TEST(KinetraDoF, NodesWithoutAxesUseTheHalfAngleTangent)
{
    Chain chain;
    chain.skeleton->m_Node[1].m_AxesId = -1;
    ExpectNear4(_float4(0, 0, 0, 0), SkeletonGetDoF(chain.skeleton, chain.local, 1), 0);
    chain.local->m_X[1].q = _float4(0, 0, 0.5f, 0);
    // The angle is the vector part divided by w. Here w is 0 and is replaced by 1e-6, so the
    // result is large but finite: 0.5 / 1e-6 = 500000.
    EXPECT_NEAR(0.5f / 1e-6f, SkeletonGetDoF(chain.skeleton, chain.local, 1).z, 1.0f);
    SkeletonSetDoF(chain.skeleton, chain.local, _float4(0, 0, 0, 0), 1);
    ExpectNear4(_float4(0, 0, 0, 1), chain.local->m_X[1].q, 1e-6f);
}

TEST(KinetraDoF, DefaultAxesReadAndWriteEulerRadians)
{
    Chain chain;
    const float angles[][3] = {{0.3f, -0.2f, 0.5f}, {-1.0f, 0.7f, 2.0f}, {0.0f, 0.0f, -2.5f}, {1.2f, 1.3f, 0.1f}};
    for (const auto& a : angles)
    {
        chain.local->m_X[2].q = Euler(a[0], a[1], a[2]);
        // Reading goes through approximate inverse functions, hence the wide tolerance; writing is
        // compared far more tightly below.
        ExpectNear4(_float4(a[0], a[1], a[2], 0), SkeletonGetDoF(chain.skeleton, chain.local, 2), 1e-2f);
        // The rotation is cleared first, so the match below can come only from SkeletonSetDoF.
        chain.local->m_X[2].q = _float4(0, 0, 0, 1);
        SkeletonSetDoF(chain.skeleton, chain.local, _float4(a[0], a[1], a[2], 0), 2);
        ExpectSameRotation(Euler(a[0], a[1], a[2]), chain.local->m_X[2].q, 1e-5f);
    }
    // Gimbal lock takes the other branch.
    chain.local->m_X[2].q = Euler(0.0f, 1.5707964f, 0.0f);
    const _float4 dof = SkeletonGetDoF(chain.skeleton, chain.local, 2);
    // At a pitch of a quarter turn x and z describe the same turn and cannot be told apart, so
    // only y and finiteness are checked.
    EXPECT_TRUE(Finite(dof));
    EXPECT_NEAR(1.5708f, dof.y, 5e-3f);
}

TEST(KinetraDoF, TwistSwingAxesRoundTripWithinTheirLimits)
{
    for (uint32_t type : {1u, 2u, 4u})
    {
        SCOPED_TRACE(type);
        Chain chain;
        math::Axes& axes = chain.skeleton->m_AxesArray[2];
        axes.m_Type = type;
        // Turned frames before and after the joint, a flipped sign on y and limits that differ on
        // each side make sure that reading undoes every step of writing.
        axes.m_PreQ = AxisAngle(_float4(0, 1, 1, 0), 0.3f);
        axes.m_PostQ = AxisAngle(_float4(1, 0, 1, 0), -0.6f);
        axes.m_Sgn = _float4(1, -1, 1, 1);
        axes.m_Limit.m_Min = _float4(-1.0f, -1.2f, -0.8f, 0);
        axes.m_Limit.m_Max = _float4(1.1f, 0.9f, 1.3f, 0);
        // The values are fractions of the limit on their own side, not radians: 1.0 on y comes
        // back unchanged although the limit there is 0.9.
        const float values[][3] = {{0.5f, -0.5f, 0.25f}, {-0.9f, 0.8f, -1.0f}, {1.0f, 1.0f, 1.0f}, {0, 0, 0}};
        for (const auto& v : values)
        {
            SkeletonSetDoF(chain.skeleton, chain.local, _float4(v[0], v[1], v[2], 0), 2);
            ExpectNear4(_float4(v[0], v[1], v[2], 0), SkeletonGetDoF(chain.skeleton, chain.local, 2), 2e-3f);
        }
    // A limit of 0 maps its side to 0.
        axes.m_Limit.m_Max.x = 0.0f;
        SkeletonSetDoF(chain.skeleton, chain.local, _float4(0.7f, 0, 0, 0), 2);
        ExpectNear4(_float4(0, 0, 0, 0), SkeletonGetDoF(chain.skeleton, chain.local, 2), 1e-4f);
        // Builds a joint turned by 0.4 about x within the axes' frame. With a maximum of 0 on that
        // side the reading must be exactly 0, where dividing the angle by the limit would not be
        // finite.
        chain.local->m_X[2].q = math::normalize(math::quatMul(math::quatMul(axes.m_PreQ, AxisAngle(_float4(1, 0, 0, 0), 0.4f)),
                                                              math::quatConj(axes.m_PostQ)));
        EXPECT_EQ(0.0f, SkeletonGetDoF(chain.skeleton, chain.local, 2).x);
    }
}

TEST(KinetraMathApproximations, PowerOfFourIsExactAtTheEnds)
{
    EXPECT_EQ(0.0f, math::pow4Approx(0.0f));
    EXPECT_EQ(1.0f, math::pow4Approx(1.0f));
    for (float x : {0.1f, 0.3f, 0.5f, 0.75f, 0.9f})
        EXPECT_NEAR(std::pow(x, 4.0f), math::pow4Approx(x), 5e-3f) << x;
    // The angles stay within half a turn here; reduction of larger ones has a test of its own.
    for (float h : {-3.0f, -1.0f, 0.0f, 0.5f, 2.0f, 3.1f})
    {
        EXPECT_NEAR(std::sin(h), math::sinApprox(h), 1e-3f) << h;
        EXPECT_NEAR(std::cos(h), math::cosApprox(h), 1e-3f) << h;
    }
    for (float c : {-1.0f, -0.5f, 0.0f, 0.3f, 0.99f})
    {
        EXPECT_NEAR(std::asin(c), math::asinApprox(c), 1e-3f) << c;
        EXPECT_NEAR(std::acos(c), math::acosApprox(c), 1e-3f) << c;
    }
    // The arguments are given as sine, then cosine, and angles in all four quadrants have to come
    // back with their sign.
    for (float a : {-3.0f, -1.5f, -0.2f, 0.0f, 0.7f, 2.9f})
        EXPECT_NEAR(a, math::atan2Approx(std::sin(a), std::cos(a)), 6e-3f) << a;
    // Normalisation through the estimate with one Newton step.
    const _float4 n = math::normalize(_float4(3, 0, 4, 0));
    // The vector (3, 0, 4) has length 5, which gives 0.6 and 0.8.
    EXPECT_NEAR(0.6f, n.x, 1e-6f);
    EXPECT_NEAR(0.8f, n.z, 1e-6f);
}

// The half-angle sines and cosines of the Euler conversion reduce their
// argument by the nearest whole turn, ties to even: every pose converted from
// Euler curves depends on those bits. Swept over the evaluation's range and
// beyond it, with the quarter and half turns that land on ties.
TEST(KinetraMathApproximations, SinesAndCosinesReduceByTheNearestWholeTurnTiesToEven)
{
    // Turns per radian, so that whole turns can be removed by subtracting the nearest integer.
    const float turn = 1.0f / (2.0f * math::kPi);
    auto expectedSin = [&](float h) {
        // Shifting by a quarter turn lets the sine share the cosine's folding. At half pi t is 0,
        // the argument is 0.25 of a turn and the sine is 1.
        const float t = h * turn - 0.25f;
        return math::sinPolyS(0.25f - std::fabs(t - std::nearbyint(t)));
    };
    auto expectedCos = [&](float h) {
        const float t = h * turn;
        // Half a turn gives t = 0.5, which rounds to the even 0; the argument is 0.25 - 0.5 =
        // -0.25 of a turn and the cosine -1.
        return math::sinPolyS(0.25f - std::fabs(t - std::nearbyint(t)));
    };
    // Odd multiples of half a turn probe the ties. The largest angles are so big that their turn
    // count has no fraction left in a float.
    std::vector<float> angles = {0.0f, -0.0f, math::kPi, -math::kPi, math::kHalfPi, -math::kHalfPi,
                                 0.5f / turn, 1.5f / turn, -2.5f / turn, 1e5f, -3e7f, 1e30f};
    // The sweep covers about 12.4 radians either way, nearly two turns.
    for (int i = -4000; i <= 4000; ++i)
        angles.push_back((float)i * 0.0031f);
    for (float h : angles)
    {
        // Comparing the bits also tells 0.0 from -0.0, which a float comparison would let pass.
        EXPECT_EQ(math::FloatToBits(expectedSin(h)), math::FloatToBits(math::sinApprox(h))) << h;
        EXPECT_EQ(math::FloatToBits(expectedCos(h)), math::FloatToBits(math::cosApprox(h))) << h;
    }
}

// The Euler conversion is the half angles' approximate sines and cosines
// combined in the order's signs: the same bits as each taken on its own, for
// every order, over angles within a turn and far beyond it.
TEST(KinetraMathApproximations, EulerRotationsAreTheHalfAngleSinesAndCosinesCombinedBitForBit)
{
    auto reference = [](const _float4& euler, int order) {
        const float cx = math::cosApprox(euler.x * 0.5f), sx = math::sinApprox(euler.x * 0.5f);
        const float cy = math::cosApprox(euler.y * 0.5f), sy = math::sinApprox(euler.y * 0.5f);
        const float cz = math::cosApprox(euler.z * 0.5f), sz = math::sinApprox(euler.z * 0.5f);
        const _float4 p(cz * sx, sx * sz, sz * cx, cx * cz);
        // Exchanges the two halves of p, which lines up the products needed for the y sine part.
        const _float4 swapped(p.z, p.w, p.x, p.y);
        // The table holds two rows of signs for each order, so order 5 uses rows 10 and 11. The
        // grouping of the products matters, since other groupings may round differently.
        return p * math::kRotationOrderLUT[2 * order] * cy + math::kRotationOrderLUT[2 * order + 1] * swapped * sy;
    };
    const float k = 0.017453292f;
    std::vector<_float4> angles = {_float4(0, 0, 0, 0), _float4(-0.0f, 0, -0.0f, 0), _float4(180, -180, 360, 0) * k,
                                   _float4(90, 8, 9, 0) * k, _float4(1e5f, -3e7f, 1e30f, 0)};
    // The three angles advance at different rates. The remainder keeps the sign of i, so z runs
    // from -1620 to 1620 degrees, four and a half turns each way.
    for (int i = -300; i <= 300; ++i)
        angles.push_back(_float4((float)i * 1.7f, (float)i * -2.9f + 11.0f, (float)(i % 37) * 45.0f, 0) * k);
    for (const _float4& euler : angles)
    {
        for (int order = 0; order < 6; ++order)
        {
            const _float4 expected = reference(euler, order);
            const _float4 actual = math::eulerToQuat(euler, order);
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(math::FloatToBits(expected[lane]), math::FloatToBits(actual[lane]))
                    << euler.x << " " << euler.y << " " << euler.z << " order " << order << " lane " << lane;
        }
    }
}

TEST(KinetraMathApproximations, TheNearestIntegerIsNearbyintsInTheDefaultRounding)
{
    // Besides the ties, 0.49999997 catches rounding done by adding a half, and 8388607.5 is the
    // last float with a fraction, as from 8388608 on all floats are whole. Small negative values
    // must give -0.0.
    const float cases[] = {0.0f,   -0.0f,     0.3f,       -0.3f,      0.5f,       -0.5f,    1.5f,
                           2.5f,   -2.5f,     0.49999997f, 4194304.5f, 8388607.5f, 8388608.0f, -8388609.0f,
                           1e20f,  -1e-30f,   1.17549435e-38f, 123456.75f, -7.5f};
    for (float t : cases)
        EXPECT_EQ(math::FloatToBits(std::nearbyint(t)), math::FloatToBits(math::nearestInteger(t))) << t;
    // NaN is unequal to itself, so it needs its own check.
    EXPECT_TRUE(std::isnan(math::nearestInteger(std::nanf(""))));
    EXPECT_EQ(INFINITY, math::nearestInteger(INFINITY));
    EXPECT_EQ(-INFINITY, math::nearestInteger(-INFINITY));
}

// The clip values' positions, scales and Euler angles are three curve values
// and a fourth lane: loaded at once, they keep every float's bits (signed
// zeros, subnormals, infinities, NaN payloads), also the last three of a
// buffer.
TEST(KinetraMathApproximations, ThreeFloatsLoadIntoTheLanesWithTheirBits)
{
    // A NaN with extra payload bits shows whether the load merely moves the value or passes it
    // through arithmetic.
    const float nan = math::BitsToFloat(0x7FC01234u);
    const float cases[][3] = {{0.0f, -0.0f, 0.0f},          {1.0f, -2.5f, 3.25f},      {1e-40f, -1e-45f, 3e38f},
                              {INFINITY, -INFINITY, nan},    {nan, 0.5f, -0.0f},        {-1e30f, 7.0f, 1.17549435e-38f}};
    for (const auto& c : cases)
    {
        // Each case alone at the end of its own buffer.
        std::vector<float> buffer(c, c + 3);
        // The fourth lane comes from w and not from memory: a load of four floats would read past
        // the end of this three-element buffer.
        for (float w : {0.0f, 1.0f})
        {
            const _float4 loaded = math::loadFloat3(buffer.data(), w);
            const float expected[4] = {c[0], c[1], c[2], w};
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(math::FloatToBits(expected[lane]), math::FloatToBits(loaded[lane]))
                    << c[0] << " " << c[1] << " " << c[2] << " lane " << lane;
        }
    }
}

TEST(KinetraIK, AdjustLengthStretchesTowardsTheGoal)
{
    Chain chain;
    chain.Global();
    // The offsets are copied, because the second call changes the pose they are compared with.
    const math::trsX mid = chain.local->m_X[2], end = chain.local->m_X[3];
    // The limb is 2 long from the node at (1, 0, 0), so the goal is out of reach, but a stretch of
    // 0 leaves the lengths alone.
    Skeleton2BoneAdjustLength(chain.skeleton, 1, 2, 3, _float4(5, 0, 0, 0), math::_float1(0.0f), chain.local, chain.global);
    ExpectNear4(mid.t, chain.local->m_X[2].t, 0);
    const float k = 0.1f;
    // The goal lies just where the stretched limb ends, 1 + 2 * 1.1 = 3.2, so both bones grow by
    // the full tenth.
    Skeleton2BoneAdjustLength(chain.skeleton, 1, 2, 3, _float4(1 + 2 * (1 + k), 0, 0, 0), math::_float1(k), chain.local, chain.global);
    ExpectNear4(mid.t * (1 + k), chain.local->m_X[2].t, 1e-5f);
    ExpectNear4(end.t * (1 + k), chain.local->m_X[3].t, 1e-5f);
}

TEST(KinetraIK, TwoBoneIKReachesAReachableGoalAndKeepsRotationsAtWeightZero)
{
    Chain chain;
    // The limb is bent beforehand, because the solver takes its bend axis from the present pose.
    chain.local->m_X[2].q = AxisAngle(_float4(0, 0, 1, 0), 0.5f);
    chain.Global();
    // The offset (1.2, 0.7, 0.3) is about 1.42 long, within the limb's reach of 2.
    const _float4 goal(1.0f + 1.2f, 0.7f, 0.3f, 0); // from the top node at (1, 0, 0)
    const _float4 top = chain.local->m_X[1].q, mid = chain.local->m_X[2].q;
    Skeleton2BoneIK(chain.skeleton, 1, 2, 3, goal, 0.0f, chain.local, chain.global);
    ExpectSameRotation(top, chain.local->m_X[1].q);
    ExpectSameRotation(mid, chain.local->m_X[2].q);

    // The solver reads the global pose, so it is refreshed before the call; it is rebuilt
    // afterwards to find where the end went.
    chain.Global();
    Skeleton2BoneIK(chain.skeleton, 1, 2, 3, goal, 1.0f, chain.local, chain.global);
    chain.Global();
    ExpectNear4(goal, chain.global->m_X[3].t, 2e-2f, 3);

    // A straight limb has no bend axis: the bend is skipped, the rotations stay finite.
    Chain straight;
    straight.Global();
    Skeleton2BoneIK(straight.skeleton, 1, 2, 3, _float4(2, 1, 0, 0), 1.0f, straight.local, straight.global);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Finite(straight.local->m_X[i].q)) << i;
    // A goal straight behind the limb asks for a rotation between opposite directions.
    straight.Global();
    Skeleton2BoneIK(straight.skeleton, 1, 2, 3, _float4(-1, 0, 0, 0), 1.0f, straight.local, straight.global);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Finite(straight.local->m_X[i].q)) << i;
}

TEST(KinetraIK, ThreeBoneIKTurnsTheChainTowardsTheGoal)
{
    Chain chain;
    chain.Global();
    const _float4 before = chain.local->m_X[1].q;
    Skeleton3BoneIK(chain.skeleton, 1, 2, 3, _float4(2, 1, 0, 0), 0.0f, chain.local, chain.global);
    ExpectNear4(before, chain.local->m_X[1].q, 0);
    // The goal is straight above the top node at the limb's full length, so the chain, lying along
    // x, has to turn about z.
    Skeleton3BoneIK(chain.skeleton, 1, 2, 3, _float4(1, 2, 0, 0), 1.0f, chain.local, chain.global);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Finite(chain.local->m_X[i].q)) << i;
    EXPECT_GT(std::fabs(chain.local->m_X[1].q.z), 0.1f);
}

TEST(KinetraIK, AdjustHintTurnsOnlyABentLimbTowardsAHintOffTheLine)
{
    Chain chain;
    chain.Global();
    const _float4 top = chain.local->m_X[1].q;
    // A straight limb has no mid joint off the line from top to end, so there is nothing for the
    // hint to turn.
    Skeleton2BoneAdjustHint(chain.skeleton, 1, 2, 3, _float4(2, 1, 0, 0), 1.0f, chain.local, chain.global, 0.05f);
    ExpectNear4(top, chain.local->m_X[1].q, 0); // straight limb

    chain.local->m_X[2].q = AxisAngle(_float4(0, 0, 1, 0), 0.6f);
    chain.local->m_X[3].q = AxisAngle(_float4(0, 0, 1, 0), -1.2f);
    chain.Global();
    const _float4 A = chain.global->m_X[1].t, C = chain.global->m_X[3].t;
    // Halfway between top and end the hint gives no direction to turn towards.
    Skeleton2BoneAdjustHint(chain.skeleton, 1, 2, 3, A + (C - A) * 0.5f, 1.0f, chain.local, chain.global, 0.05f);
    ExpectNear4(top, chain.local->m_X[1].q, 0); // hint on the line

    // The bent limb lies in the plane z = 0, so a hint with z = 1 has to lift the mid joint out of
    // it.
    Skeleton2BoneAdjustHint(chain.skeleton, 1, 2, 3, _float4(1.5f, 0, 1, 0), 1.0f, chain.local, chain.global, 0.05f);
    chain.Global();
    EXPECT_GT(chain.global->m_X[2].t.z, 0.1f); // the mid joint swung towards the hint
    EXPECT_NEAR(0.0f, math::length3(chain.global->m_X[3].t - C), 1e-4f); // about the top-end axis

    // A hint exactly opposite the mid joint: a rotation between opposite directions.
    chain.Global();
    const _float4 B = chain.global->m_X[2].t;
    const _float4 u = math::normalize3(chain.global->m_X[3].t - A);
    // Removes the part of top-to-mid that runs along the line from top to end. What is left points
    // from that line to the mid joint, so A - p is a hint on the exact other side.
    const _float4 p = (B - A) - u * dot3(B - A, u);
    Skeleton2BoneAdjustHint(chain.skeleton, 1, 2, 3, A - p, 1.0f, chain.local, chain.global, 0.05f);
    EXPECT_TRUE(Finite(chain.local->m_X[1].q));
}

TEST(KinetraAxes, SetupWithoutAChildGivesTheIdentityFrame)
{
    Chain chain;
    chain.local->m_X[2].q = AxisAngle(_float4(0, 1, 0, 0), 0.3f);
    chain.Global();
    SetupAxesInfo info = {_float4(0, 0, 0, 1), {0, 0, 1}, {-40, -50, -60}, {40, 50, 60}, {1, -1, 1}, 1, 0};
    // No child is given, so the length comes from the last argument, stored without its sign as
    // 2.5.
    SetupAxes(chain.skeleton, chain.global, info, 2, -1, false, -2.5f);
    const math::Axes& axes = chain.skeleton->m_AxesArray[2];
    EXPECT_EQ(2.5f, axes.m_Length);
    ExpectSameRotation(math::quatConj(chain.global->m_X[2].q), axes.m_PostQ);
    ExpectNear4(_float4(-1, -1, -1, -1), axes.m_Sgn, 0);
    // The limits are given in degrees and stored in radians.
    EXPECT_NEAR(-40 * 0.017453292f, axes.m_Limit.m_Min.x, 1e-6f);
    EXPECT_EQ(1u, axes.m_Type);
    // At the set-up pose an identity pre-rotation reads 0 on every axis.
    ExpectNear4(_float4(0, 0, 0, 0), SkeletonGetDoF(chain.skeleton, chain.local, 2), 1e-4f);

    // With a child the length is the bone's; a node without axes is left alone.
    SetupAxes(chain.skeleton, chain.global, info, 1, 2, true, 1.0f);
    EXPECT_NEAR(1.0f, chain.skeleton->m_AxesArray[1].m_Length, 1e-5f);
    // The end point is one bone length from node 1, which is where node 2 sits.
    ExpectNear4(_float4(1, 0, 0, 0), SkeletonNodeEndPoint(chain.skeleton, 1, chain.global) - chain.global->m_X[1].t, 1e-4f, 3);
    chain.skeleton->m_Node[3].m_AxesId = -1;
    // The entry node 3 used before is copied, as a call that still reached it would store the
    // length 3.
    const math::Axes untouched = chain.skeleton->m_AxesArray[3];
    SetupAxes(chain.skeleton, chain.global, info, 3, -1, true, 3.0f);
    EXPECT_EQ(untouched.m_Length, chain.skeleton->m_AxesArray[3].m_Length);
}

TEST(KinetraAxes, AlignTurnsTheBoneOntoTheReferenceAndStaysFiniteWhenOpposite)
{
    Chain chain;
    _float4 rotation = AxisAngle(_float4(0, 0, 1, 0), 1.0f);
    // The rotation is changed in place. The bone starts one radian away from the reference and has
    // to point along x again.
    SkeletonAlign(chain.skeleton, _float4(0, 0, 0, 1), rotation, 2);
    ExpectNear4(_float4(1, 0, 0, 0), math::quatMulVec(rotation, _float4(1, 0, 0, 0)), 1e-4f, 3);
    // Half a turn puts the bone directly opposite the reference, where no single axis is the right
    // one to turn about; only a finite result is asked for.
    _float4 opposite = AxisAngle(_float4(0, 0, 1, 0), 3.14159265f);
    SkeletonAlign(chain.skeleton, _float4(0, 0, 0, 1), opposite, 2);
    EXPECT_TRUE(Finite(opposite));
}

#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

TEST(KinetraSkeleton, ACopyThroughATableSkipsEntriesThatNameNoNodeOfTheDestination)
{
    // An avatar's stored node table may hold -1 (a bone it does not map) or,
    // damaged, an index past the pose: those entries copy nothing, and no
    // transform around the destination's changes.
    Chain chain;
    for (int i = 0; i < 4; ++i)
        chain.local->m_X[i].t = _float4((float)(i + 1), 0, 0, 0);
    // Four transforms for the destination and one guard on each side.
    math::trsX around[6];
    for (math::trsX& x : around)
        x.t = _float4(-1, -1, -1, 0);
    SkeletonPose destination;
    destination.m_Count = 4;
    // The pose starts at the second element, so entry -1 would land in around[0] and entry 4 in
    // around[5]. The memory belongs to the array, so this pose is not destroyed through the
    // allocator.
    destination.m_X = &around[1];
    // Source 0, holding 1, goes to node 2, and source 3, holding 4, to node 0. Nodes 1 and 3 are
    // named by no entry and keep -1.
    const int32_t index[4] = {2, -1, 4, 0};
    SkeletonPoseCopy(chain.local, &destination, 4, index);
    EXPECT_EQ(1.0f, around[1 + 2].t.x);
    EXPECT_EQ(4.0f, around[1 + 0].t.x);
    EXPECT_EQ(-1.0f, around[0].t.x) << "the transform before the destination";
    EXPECT_EQ(-1.0f, around[5].t.x) << "the transform after the destination";
    EXPECT_EQ(-1.0f, around[1 + 1].t.x);
    EXPECT_EQ(-1.0f, around[1 + 3].t.x);
}

TEST(KinetraSkeleton, ALaterNodeWithoutAParentIsARootOfWholePoses)
{
    // A stored skeleton may give a node after the first no parent: the
    // whole-pose conversions take it as a root, as the one-node forms do,
    // instead of reading the transform before the pose.
    Chain chain;
    chain.skeleton->m_Node[2].m_ParentId = -1;
    for (int i = 0; i < 4; ++i)
    {
        chain.local->m_X[i].t = _float4((float)(i + 1), 0, 0, 0);
        chain.local->m_X[i].q = _float4(0, 0, 0, 1);
        chain.local->m_X[i].s = _float4(1, 1, 1, 1);
    }
    SkeletonPoseComputeGlobal(chain.skeleton, chain.local, chain.global);
    // As a root node 2 keeps its own 3, where under node 1 it would be 1 + 2 + 3 = 6. Node 3 still
    // has a parent and becomes 3 + 4 = 7.
    ExpectNear4(_float4(3, 0, 0, 0), chain.global->m_X[2].t, 1e-6f);
    ExpectNear4(_float4(7, 0, 0, 0), chain.global->m_X[3].t, 1e-5f);
    SkeletonPose* back = CreateSkeletonPose<math::trsX>(chain.skeleton, chain.alloc);
    SkeletonPoseComputeLocal(chain.skeleton, chain.global, back);
    ExpectNear4(_float4(3, 0, 0, 0), back->m_X[2].t, 1e-6f);
    ExpectNear4(_float4(4, 0, 0, 0), back->m_X[3].t, 1e-5f);
    // The rotation-only conversions have to treat node 2 as a root in the same way, in both
    // directions.
    SkeletonPoseComputeGlobalQ(chain.skeleton, chain.local, chain.global);
    SkeletonPoseComputeLocalQ(chain.skeleton, chain.global, back);
    ExpectNear4(_float4(0, 0, 0, 1), back->m_X[2].q, 1e-6f);
    DestroySkeletonPose(back, chain.alloc);
}

TEST(KinetraSkeleton, ABlobImageOfASkeletonWorksAtAnotherAddress)
{
    Chain chain;
    chain.skeleton->m_AxesArray[2].m_Length = 3.5f;
    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
    writer.Transfer(*chain.skeleton, "Base");
    // count, node pointer, id pointer (the shared count is stored once), axes count, axes pointer
    int64_t nodeOffset, idOffset;
    uint32_t axesCount;
    std::memcpy(&nodeOffset, blob.data() + 8, 8);
    std::memcpy(&idOffset, blob.data() + 16, 8);
    std::memcpy(&axesCount, blob.data() + 24, 4);
    // Each pointer is stored as the distance from its own field. The header is 40 bytes: nodes
    // start at 40 and their pointer is at 8, giving 32. Ids follow the four 8-byte nodes at 72 and
    // their pointer is at 16, giving 56.
    EXPECT_EQ(40 - 8, nodeOffset);
    EXPECT_EQ(40 + 4 * 8 - 16, idOffset);
    EXPECT_EQ(4u, axesCount);

    // A vector of _float4 provides the 16-byte alignment that the axes need, and the extra element
    // covers a size that is not a multiple of 16.
    std::vector<_float4> storage(blob.size() / 16 + 1);
    std::memcpy(storage.data(), blob.data(), blob.size());
    // The bytes are used in place with no pointers adjusted, which works because the distances
    // inside the image do not change when it moves as a whole.
    const Skeleton* moved = reinterpret_cast<const Skeleton*>(storage.data());
    EXPECT_EQ(3, SkeletonFindNode(moved, 13));
    EXPECT_EQ(2, moved->m_Node[3].m_ParentId);
    EXPECT_EQ(3.5f, moved->m_AxesArray[2].m_Length);
    EXPECT_EQ(0u, (uintptr_t)moved->m_AxesArray.Get() % 16);

    // The destination is created with the same counts as the image before its contents are copied.
    Skeleton* copy = CreateSkeleton(4, 4, chain.alloc);
    SkeletonCopy(moved, copy);
    EXPECT_EQ(12u, copy->m_ID[2]);
    EXPECT_EQ(3.5f, copy->m_AxesArray[2].m_Length);
    DestroySkeleton(copy, chain.alloc);

    const SkeletonMaskElement elements[2] = {};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, chain.alloc);
    EXPECT_EQ(2u, mask->m_Count);
    DestroySkeletonMask(mask, chain.alloc);
}

#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"

TEST(KinetraSkeleton, AStoredSkeletonWithNodeAndIdArraysOfDifferentLengthsKeepsTheShorter)
{
    Chain chain;
    dynamic_array<uint8_t> bytes = WriteStreamed(*chain.skeleton);
    // Streamed: node count (4), 4 nodes of 8 bytes, then the id count: make it 2.
    const uint32_t two = 2;
    // The id count follows the node count and 32 bytes of nodes, at byte 36.
    std::memcpy(bytes.data() + 4 + 4 * 8, &two, 4);
    // Bytes 48 to 56, the last two ids, are taken out to match the new count, so the axes data
    // still follows directly after the ids.
    bytes.erase(bytes.begin() + 4 + 4 * 8 + 4 + 2 * 4, bytes.begin() + 4 + 4 * 8 + 4 + 4 * 4);

    // The arrays read below come from this allocator, passed as the transfer's user data, and are
    // released together by Reset, so read must not be used after that.
    memory::ChainedAllocator chained(4096);
    Skeleton read;
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.SetUserData(static_cast<memory::Allocator*>(&chained));
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    read.Transfer(transfer);
    transfer.GetCachedReader().End();
    // Nodes and ids share one count, so 4 nodes with 2 ids leave 2. The axes count is still 4,
    // which shows that reading stayed in step after the shortened array.
    EXPECT_EQ(2u, read.m_Count);
    EXPECT_EQ(11u, read.m_ID[1]);
    EXPECT_EQ(4u, read.m_AxesCount);
    // Id 13 belonged to the fourth node, which the shared count no longer covers.
    EXPECT_EQ(-1, SkeletonFindNode(&read, 13));
    chained.Reset();
}
